#include "cli/compute_args.hpp"

namespace quor_cli::compute {

using command_tree::path;
using command_tree::text;

Command& PackedArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("request", "REQUEST", path())
               .required()
               .help("Native request/result JSON file, or - for stdin. Rodero paths are local; --project selects "
                     "their working directory. No source is uploaded"))
      .arg(Arg::option("project", "PROJECT", text()));
}

Result<PackedArgs> PackedArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(request, command_tree::need_path(m, "request"));
  return PackedArgs{std::move(*request), m.take_text("project")};
}

Command& ComputeCommand::declare_subcommands(Command& c) {
  c.subcommand(Command("capabilities").about("Discover device availability without running a GPU kernel"));
  c.subcommand(Command("rtl-capabilities").about("Inspect the native packed RTL CPU/CUDA execution contract"));
  Command simulate("rtl-simulate");
  simulate.about("Execute a bounded combinational RTL request on its explicit backend");
  c.subcommand(std::move(PackedArgs::declare_args(simulate)));
  Command rodero("rtl-rodero");
  rodero.about("Run bounded RTL evolution with an explicit CPU or CUDA packed-activity backend");
  c.subcommand(std::move(PackedArgs::declare_args(rodero)));
  Command verify("rtl-verify");
  verify.about("Verify a stored packed RTL result without loading CUDA");
  c.subcommand(std::move(PackedArgs::declare_args(verify)));
  return c;
}

Result<ComputeCommand> ComputeCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  if (sc->name == "capabilities") return ComputeCommand{Capabilities{}};
  if (sc->name == "rtl-capabilities") return ComputeCommand{RtlCapabilities{}};
  auto packed = [&](auto tag) -> Result<ComputeCommand> {
    QUOR_CLI_TRY(a, PackedArgs::from_parsed_args(*sc->matches));
    return ComputeCommand{decltype(tag){std::move(*a)}};
  };
  if (sc->name == "rtl-simulate") return packed(RtlSimulate{});
  if (sc->name == "rtl-rodero") return packed(RtlRodero{});
  if (sc->name == "rtl-verify") return packed(RtlVerify{});
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

}  // namespace quor_cli::compute
