#include "cli/rtl_args.hpp"

#include <array>

#include "cli/choice.hpp"
#include "cli/value_parsers.hpp"

namespace quor_cli::rtl {

using command_tree::kU32;
using command_tree::kU64;
using command_tree::need_custom;
using command_tree::need_flag;
using command_tree::need_path;
using command_tree::need_text;
using command_tree::need_unsigned;
using command_tree::need_word;
using command_tree::path;
using command_tree::group;
using command_tree::leaf;
using command_tree::text;
using command_tree::unsigned_in;
using command_tree::words;

namespace {

struct IdentityRow {
  std::string_view word, about;
};
constexpr auto kCompileRows = std::to_array<ChoiceRow>({
    {"check", "Check saved SystemVerilog sources"},
    {"coverage", "Report what the checker did and did not inspect"},
    {"hierarchy", "Elaborate and report the bounded design hierarchy"},
    {"rules", "List the installed compiler rule catalogue"},
    {"explain", "Explain one installed compiler rule"},
});

constexpr auto kTargetAnalysisRows = std::to_array<ChoiceRow>({
    {"capabilities", "Report the fixed target-analysis contract and executor availability"},
    {"readiness", "Report pathless, read-only target-analysis execution readiness"},
    {"admit", "Validate one typed target-analysis admission from canonical source-bundle JSON on stdin"},
    {"preflight", "Run structural target-analysis preflight from canonical source-bundle JSON on stdin"},
});

constexpr auto kSimulateRows = std::to_array<ChoiceRow>({{"admit", ""}, {"preflight", ""}, {"run", ""}});

constexpr auto kSimulateV2Rows = std::to_array<ChoiceRow>({
    {"capabilities", "Report the fixed four-state multi-clock simulation contract"},
    {"admit", ""},
    {"preflight", ""},
    {"run", ""},
});

constexpr auto kIdentityRows = std::to_array<IdentityRow>({
    {"fanout-free-committed-identities", "Discover and reread verified fanout-free committed identities"},
    {"global-sharing-committed-identities", "Discover and reread verified global-sharing committed identities"},
    {"mapped-timing-committed-identities", "Discover and reread verified mapped-timing committed identities"},
    {"mapped-register-timing-committed-identities",
     "Discover and reread verified mapped-register-timing committed identities"},
});

}  // namespace

Command& RtlCompileCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kCompileRows);
}

Result<RtlCompileCommand> RtlCompileCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(RtlCompileCommand::choice)>(m, kCompileRows));
  return RtlCompileCommand{std::move(*choice)};
}

Command& RtlCompileArgs::declare_args(Command& c) {
  RtlCompileCommand::declare_subcommands(c);
  return c
      .arg(Arg::option("runner", "RUNNER", words<ExecutionPlacement>())
               .help("Compatibility runner for the original `rtl compile -- ...` check path"))
      .arg(Arg::option("project", "PROJECT", text())
               .help("Compatibility project for the original `rtl compile -- ...` check path"))
      .arg(Arg::positional("engine_args", "ENGINE_ARG", text())
               .list(0)
               .last()
               .hyphen_values()
               .help("Compatibility arguments passed to native `check` after `--`"));
}

Result<RtlCompileArgs> RtlCompileArgs::from_parsed_args(Matches& m) {
  RtlCompileArgs out;
  if (m.subcommand_matches() != nullptr) {
    QUOR_CLI_TRY(command, RtlCompileCommand::from_parsed_args(m));
    out.command = std::move(*command);
  }
  out.runner = m.take_word<ExecutionPlacement>("runner");
  out.project = m.take_text("project");
  out.engine_args = m.take_all_text("engine_args");
  return out;
}

Command& RtlSchematicArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::option("top", "TOP", top_parser()))
      .arg(Arg::option("format", "FORMAT", words<JsonTextFormat>()).default_value("json"))
      .arg(Arg::option("include_dirs", "DIR", path()).no_long().short_name('I').repeatable())
      .arg(Arg::option("defines", "NAME[=VALUE]", define_parser()).no_long().short_name('D').repeatable())
      .arg(Arg::positional("files", "FILE", path()).required().list(1));
}

Result<RtlSchematicArgs> RtlSchematicArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  auto top = m.take_custom("top", tags::kTopIdentifier);
  QUOR_CLI_TRY(format, need_word<JsonTextFormat>(m, "format"));
  auto include_dirs = m.take_all_path("include_dirs");
  auto defines = m.take_all_custom("defines", tags::kDefine);
  auto files = m.take_all_path("files");
  return RtlSchematicArgs{std::move(*local), std::move(top),         *format,
                          std::move(include_dirs), std::move(defines), std::move(files)};
}

Command& RtlAnalysisArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c).arg(Arg::positional("paths", "PATH", path()).required().list(1));
}

Result<RtlAnalysisArgs> RtlAnalysisArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  return RtlAnalysisArgs{std::move(*local), m.take_all_path("paths")};
}

Command& RtlSynthArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::option("top", "TOP", text()).required())
      .arg(Arg::flag("pretty"))
      .arg(Arg::flag("netlist_only"))
      .arg(Arg::option("source", "LOGICAL_PATH", text()).value_names("LOGICAL_PATH", "DISK_PATH").repeatable())
      .arg(Arg::positional("files", "FILE", path()).list(0));
}

Result<RtlSynthArgs> RtlSynthArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(top, need_text(m, "top"));
  QUOR_CLI_TRY(pretty, need_flag(m, "pretty"));
  QUOR_CLI_TRY(netlist_only, need_flag(m, "netlist_only"));
  auto source = m.take_all_text("source");
  return RtlSynthArgs{std::move(*local), std::move(*top), *pretty, *netlist_only, std::move(source),
                      m.take_all_path("files")};
}

Command& RtlMapArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::option("netlist", "NETLIST", path()).required())
      .arg(Arg::option("liberty", "LIBERTY", path()).required())
      .arg(Arg::flag("pretty"));
}

Result<RtlMapArgs> RtlMapArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(netlist, need_path(m, "netlist"));
  QUOR_CLI_TRY(liberty, need_path(m, "liberty"));
  QUOR_CLI_TRY(pretty, need_flag(m, "pretty"));
  return RtlMapArgs{std::move(*local), std::move(*netlist), std::move(*liberty), *pretty};
}

Command& RtlTargetAnalysisArgs::declare_args(Command& c) {
  return c.arg(Arg::option("module", "NAME", text()).required())
      .arg(Arg::option("top", "NAME", text()).required())
      .arg(Arg::option("targets", "CSV", target_list_parser())
               .required()
               .help("Comma-separated allowlist: generic-asic, sky130-asic, xc7-fpga"))
      .arg(Arg::option("primary_target", "ID", words<TargetProfileChoice>()).required())
      .arg(Arg::option("tools", "CSV", tool_list_parser())
               .required()
               .help("Comma-separated allowlist: waveform, schematic, roofline, perf, timing, ppa, evidence"))
      .arg(Arg::option("report_detail", "LEVEL", words<ReportDetailLevel>()).required())
      .arg(Arg::flag("cell_decomposition"))
      .arg(Arg::option("profile", "ID", text()).required())
      .arg(Arg::option("cpu_slots", "N", unsigned_in(32, 0, UINT32_MAX)).required())
      .arg(Arg::option("memory_bytes", "N", unsigned_in(64, 0, UINT64_MAX)).required())
      .arg(Arg::option("max_wall_time_ms", "N", unsigned_in(64, 0, UINT64_MAX)).required())
      .arg(Arg::option("deadline_unix_ms", "N", unsigned_in(64, 0, UINT64_MAX)).required());
}

Result<RtlTargetAnalysisArgs> RtlTargetAnalysisArgs::from_parsed_args(Matches& m) {
  RtlTargetAnalysisArgs a;
  QUOR_CLI_TRY(module, need_text(m, "module"));
  QUOR_CLI_TRY(top, need_text(m, "top"));
  QUOR_CLI_TRY(targets, need_custom(m, "targets", tags::kTargetList));
  QUOR_CLI_TRY(primary, need_word<TargetProfileChoice>(m, "primary_target"));
  QUOR_CLI_TRY(tools, need_custom(m, "tools", tags::kToolList));
  QUOR_CLI_TRY(detail, need_word<ReportDetailLevel>(m, "report_detail"));
  QUOR_CLI_TRY(cells, need_flag(m, "cell_decomposition"));
  QUOR_CLI_TRY(profile, need_text(m, "profile"));
  QUOR_CLI_TRY(cpu, need_unsigned(m, "cpu_slots", kU32));
  QUOR_CLI_TRY(memory, need_unsigned(m, "memory_bytes", kU64));
  QUOR_CLI_TRY(wall, need_unsigned(m, "max_wall_time_ms", kU64));
  QUOR_CLI_TRY(deadline, need_unsigned(m, "deadline_unix_ms", kU64));
  a.module = std::move(*module);
  a.top = std::move(*top);
  a.targets = std::move(*targets);
  a.primary_target = *primary;
  a.tools = std::move(*tools);
  a.report_detail = *detail;
  a.cell_decomposition = *cells;
  a.profile = std::move(*profile);
  a.cpu_slots = static_cast<std::uint32_t>(*cpu);
  a.memory_bytes = *memory;
  a.max_wall_time_ms = *wall;
  a.deadline_unix_ms = *deadline;
  return a;
}

Command& RtlTargetAnalysisCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kTargetAnalysisRows);
}

Result<RtlTargetAnalysisCommand> RtlTargetAnalysisCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(RtlTargetAnalysisCommand::choice)>(m, kTargetAnalysisRows));
  return RtlTargetAnalysisCommand{std::move(*choice)};
}

Command& RtlSimulationArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c).arg(Arg::positional("request", "REQUEST_JSON", path())
                                                   .required()
                                                   .help("Project-relative tessavirn.rtl.operation-request.v1 JSON file"));
}

Result<RtlSimulationArgs> RtlSimulationArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(request, need_path(m, "request"));
  return RtlSimulationArgs{std::move(*local), std::move(*request)};
}

Command& RtlSimulateCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kSimulateRows);
}

Result<RtlSimulateCommand> RtlSimulateCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(RtlSimulateCommand::choice)>(m, kSimulateRows));
  return RtlSimulateCommand{std::move(*choice)};
}

Command& RtlSimulateV2Command::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kSimulateV2Rows);
}

Result<RtlSimulateV2Command> RtlSimulateV2Command::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(RtlSimulateV2Command::choice)>(m, kSimulateV2Rows));
  return RtlSimulateV2Command{std::move(*choice)};
}

Command& RtlArtifactCommand::declare_subcommands(Command& c) {
  Command store = leaf("store");
  LocalProjectArgs::declare_args(store)
      .arg(Arg::flag("schematic").help("Persist a complete quor-rtl-schematic.v1 receipt in the fixed schematic store"))
      .arg(Arg::positional("result", "RESULT_JSON_OR_DASH", path()).required());
  c.subcommand(std::move(store));
  Command list = leaf("list");
  LocalProjectArgs::declare_args(list).arg(
      Arg::flag("schematic").help("List the fixed schematic receipt store rather than RTL operation results"));
  c.subcommand(std::move(list));
  Command show = leaf("show");
  LocalProjectArgs::declare_args(show)
      .arg(Arg::flag("schematic").help("Read from the fixed schematic receipt store rather than RTL operation results"))
      .arg(Arg::positional("entry_id", "ENTRY_ID", text()).required());
  c.subcommand(std::move(show));
  return c;
}

Result<RtlArtifactCommand> RtlArtifactCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  const std::string& n = sc->name;
  if (n != "store" && n != "list" && n != "show") return std::unexpected(CliError::invalid_subcommand(n));
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(s));
  QUOR_CLI_TRY(schematic, need_flag(s, "schematic"));
  if (n == "store") {
    QUOR_CLI_TRY(result, need_path(s, "result"));
    return RtlArtifactCommand{Store{std::move(*local), *schematic, std::move(*result)}};
  }
  if (n == "list") return RtlArtifactCommand{List{std::move(*local), *schematic}};
  QUOR_CLI_TRY(id, need_text(s, "entry_id"));
  return RtlArtifactCommand{Show{std::move(*local), *schematic, std::move(*id)}};
}

Command& RtlCommittedIdentityCommand::declare_subcommands(Command& c) {
  Command list = leaf("list", "List the bounded verified identities in the fixed owner-private registry");
  c.subcommand(std::move(LocalProjectArgs::declare_args(list)));
  Command read = leaf("read", "Reread one identity selected from the current verified list");
  LocalProjectArgs::declare_args(read).arg(Arg::option("entry_id", "SHA256", entry_id_parser()).required());
  c.subcommand(std::move(read));
  return c;
}

Result<RtlCommittedIdentityCommand> RtlCommittedIdentityCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  if (sc->name == "list") {
    QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(s));
    return RtlCommittedIdentityCommand{List{std::move(*local)}};
  }
  if (sc->name == "read") {
    QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(s));
    QUOR_CLI_TRY(id, need_custom(s, "entry_id", tags::kEntryId));
    return RtlCommittedIdentityCommand{Read{std::move(*local), std::move(*id)}};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

Command& RtlCommand::declare_subcommands(Command& c) {
  Command compile = leaf("compile");
  c.subcommand(std::move(RtlCompileArgs::declare_args(compile)));
  Command schematic = leaf("schematic", "Emit the compiler-proven schematic contract for saved RTL sources");
  c.subcommand(std::move(RtlSchematicArgs::declare_args(schematic)));
  Command target = group("target-analysis",
                         "Admit or preflight one typed target-analysis request from source-bundle JSON on stdin");
  c.subcommand(std::move(RtlTargetAnalysisCommand::declare_subcommands(target)));
  Command analysis = leaf("analysis");
  c.subcommand(std::move(RtlAnalysisArgs::declare_args(analysis)));
  Command synth = leaf("synth");
  c.subcommand(std::move(RtlSynthArgs::declare_args(synth)));
  Command map = leaf("map");
  c.subcommand(std::move(RtlMapArgs::declare_args(map)));
  Command simulate = group("simulate", "Admit, preflight, or execute one bounded saved RTL simulation request");
  c.subcommand(std::move(RtlSimulateCommand::declare_subcommands(simulate)));
  Command simulate_v2 =
      group("simulate-v2", "Inspect, admit, preflight, or execute one bounded four-state multi-clock simulation");
  c.subcommand(std::move(RtlSimulateV2Command::declare_subcommands(simulate_v2)));
  Command artifact = group("artifact");
  c.subcommand(std::move(RtlArtifactCommand::declare_subcommands(artifact)));
  for (const auto& row : kIdentityRows) {
    Command identities = group(row.word, row.about);
    c.subcommand(std::move(RtlCommittedIdentityCommand::declare_subcommands(identities)));
  }
  Command synthesize = leaf("synthesize", "Compatibility spelling for the original raw local synth delegation");
  c.subcommand(std::move(ExecutionArgs::declare_args(synthesize)));
  return c;
}

Result<RtlCommand> RtlCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  const std::string& n = sc->name;
  auto wrap = [](auto r) -> Result<RtlCommand> {
    if (!r) return std::unexpected(std::move(r).error());
    return RtlCommand{std::move(*r)};
  };
  if (n == "compile") return wrap(RtlCompileArgs::from_parsed_args(s));
  if (n == "schematic") return wrap(RtlSchematicArgs::from_parsed_args(s));
  if (n == "target-analysis") return wrap(RtlTargetAnalysisCommand::from_parsed_args(s));
  if (n == "analysis") return wrap(RtlAnalysisArgs::from_parsed_args(s));
  if (n == "synth") return wrap(RtlSynthArgs::from_parsed_args(s));
  if (n == "map") return wrap(RtlMapArgs::from_parsed_args(s));
  if (n == "simulate") return wrap(RtlSimulateCommand::from_parsed_args(s));
  if (n == "simulate-v2") return wrap(RtlSimulateV2Command::from_parsed_args(s));
  if (n == "artifact") return wrap(RtlArtifactCommand::from_parsed_args(s));
  auto identities = [&](auto tag) -> Result<RtlCommand> {
    QUOR_CLI_TRY(c, RtlCommittedIdentityCommand::from_parsed_args(s));
    return RtlCommand{decltype(tag){std::move(*c)}};
  };
  if (n == kIdentityRows[0].word) return identities(FanoutFreeCommittedIdentities{});
  if (n == kIdentityRows[1].word) return identities(GlobalSharingCommittedIdentities{});
  if (n == kIdentityRows[2].word) return identities(MappedTimingCommittedIdentities{});
  if (n == kIdentityRows[3].word) return identities(MappedRegisterTimingCommittedIdentities{});
  if (n == "synthesize") {
    QUOR_CLI_TRY(a, ExecutionArgs::from_parsed_args(s));
    return RtlCommand{Synthesize{std::move(*a)}};
  }
  return std::unexpected(CliError::invalid_subcommand(n));
}

}  // namespace quor_cli::rtl
