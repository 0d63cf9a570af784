#include "cli/root.hpp"

#include <array>

namespace quor_cli {

using command_tree::need_flag;
using command_tree::need_text;
using command_tree::text;

namespace {

constexpr std::string_view kProfileDefault = "default";

struct RootRow {
  std::string_view word;
  std::string_view about;
};

// Declaration order is the order of help and of CliCommand's alternatives.
constexpr auto kRootRows = std::to_array<RootRow>({
    {"release", "Install or uninstall an independently authenticated release as root"},
    {"xls", "Inspect and evaluate the supported native XLS IR subset"},
    {"compute", "Inspect local compute backend availability"},
    {"capabilities", "Discover canonical engine-local user CLI capabilities from the installed signed release"},
    {"login", "Sign in through the system browser"},
    {"logout", "Revoke and remove the saved login"},
    {"whoami", "Show the current identity and organization"},
    {"job", "Client-preflight, inspect, or control engine jobs"},
    {"rtl", "RTL compile and synthesis operations"},
    {"sv", "SystemVerilog frontend inspection and symbol operations"},
    {"verification", "Verification operations"},
    {"trace", "Trace inspection and export operations"},
    {"labs", "Read-only Labs descriptors and validation. Workflow execution is not exposed"},
    {"tcl", "Tcl runtime descriptors and installed-qualified bounded evaluation"},
    {"zodu", "ZODU readback plus Tessavirn-owned R1 create and portable export boundaries"},
    {"eda", "Read-only inspection of bounded EDA artifacts and parser subsets"},
    {"reports", "Parse one supported implementation report through the local reports engine"},
    {"analyze", "Analysis operations"},
    {"rodero", "Rodero search operations"},
    {"physical", "Physical implementation operations"},
    {"qj", "Power and performance analysis operations"},
    {"isa", "ISA operations"},
    {"ide", "Desktop host operations; computation remains in engine namespaces"},
});

template <class Record>
Command namespace_command(const RootRow& row) {
  Command c(row.word);
  c.about(row.about).subcommand_required();
  Record::declare_subcommands(c);
  return c;
}

Command build_root() {
  Command root(kProgramName);
  Cli::declare_args(root);
  return root;
}

// Reads the alternative at index I of CliCommand's variant from the chosen
// namespace's matches.
template <std::size_t I>
Result<CliCommand> read_alternative(Matches& m) {
  using Alt = std::variant_alternative_t<I, decltype(CliCommand::choice)>;
  QUOR_CLI_TRY(r, Alt::from_parsed_args(m));
  return CliCommand{decltype(CliCommand::choice)(std::in_place_index<I>, std::move(*r))};
}

}  // namespace

Command& LoginArgs::declare_args(Command& c) {
  return c.arg(Arg::option("profile", "PROFILE", text()).default_value(kProfileDefault))
      .arg(Arg::flag("no_browser").help("Prepare login without opening the system browser"));
}

Result<LoginArgs> LoginArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(profile, need_text(m, "profile"));
  QUOR_CLI_TRY(no_browser, need_flag(m, "no_browser"));
  return LoginArgs{std::move(*profile), *no_browser};
}

Command& ProfileArgs::declare_args(Command& c) {
  return c.arg(Arg::option("profile", "PROFILE", text()).default_value(kProfileDefault));
}

Result<ProfileArgs> ProfileArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(profile, need_text(m, "profile"));
  return ProfileArgs{std::move(*profile)};
}

Command& CliCommand::declare_subcommands(Command& c) {
  {
    Command release = namespace_command<release::ReleaseCommand>(kRootRows[0]);
    release.after_help(release::kReleaseWarning);
    c.subcommand(std::move(release));
  }
  c.subcommand(namespace_command<xls::XlsCommand>(kRootRows[1]));
  c.subcommand(namespace_command<compute::ComputeCommand>(kRootRows[2]));
  c.subcommand(std::move(Command(kRootRows[3].word).about(kRootRows[3].about)));
  {
    Command login(kRootRows[4].word);
    login.about(kRootRows[4].about);
    c.subcommand(std::move(LoginArgs::declare_args(login)));
  }
  for (std::size_t i : {5u, 6u}) {
    Command profile(kRootRows[i].word);
    profile.about(kRootRows[i].about);
    c.subcommand(std::move(ProfileArgs::declare_args(profile)));
  }
  c.subcommand(namespace_command<JobCommand>(kRootRows[7]));
  c.subcommand(namespace_command<RtlCommand>(kRootRows[8]));
  c.subcommand(namespace_command<SvCommand>(kRootRows[9]));
  c.subcommand(namespace_command<VerificationCommand>(kRootRows[10]));
  c.subcommand(namespace_command<TraceCommand>(kRootRows[11]));
  c.subcommand(namespace_command<LabsCommand>(kRootRows[12]));
  c.subcommand(namespace_command<TclCommand>(kRootRows[13]));
  c.subcommand(namespace_command<ZoduCommand>(kRootRows[14]));
  c.subcommand(namespace_command<EdaCommand>(kRootRows[15]));
  c.subcommand(namespace_command<ReportsCommand>(kRootRows[16]));
  c.subcommand(namespace_command<AnalyzeCommand>(kRootRows[17]));
  c.subcommand(namespace_command<RoderoCommand>(kRootRows[18]));
  c.subcommand(namespace_command<PhysicalCommand>(kRootRows[19]));
  c.subcommand(namespace_command<QjCommand>(kRootRows[20]));
  c.subcommand(namespace_command<IsaCommand>(kRootRows[21]));
  c.subcommand(namespace_command<IdeCommand>(kRootRows[22]));
  return c;
}

Command& Cli::declare_args(Command& c) {
  c.arg(Arg::flag("json").global().help("Emit machine-readable output"));
  CliCommand::declare_subcommands(c);
  return c.subcommand_required().version(kVersion).about("Tessavirn product CLI");
}

Result<CliCommand> CliCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  const std::string& n = sc->name;
  if (n == "capabilities") return CliCommand{Capabilities{}};
  if (n == "login") return read_alternative<4>(s);
  if (n == "logout") {
    QUOR_CLI_TRY(p, ProfileArgs::from_parsed_args(s));
    return CliCommand{Logout{std::move(*p)}};
  }
  if (n == "whoami") {
    QUOR_CLI_TRY(p, ProfileArgs::from_parsed_args(s));
    return CliCommand{Whoami{std::move(*p)}};
  }
  if (n == "release") return read_alternative<0>(s);
  if (n == "xls") return read_alternative<1>(s);
  if (n == "compute") return read_alternative<2>(s);
  if (n == "job") return read_alternative<7>(s);
  if (n == "rtl") return read_alternative<8>(s);
  if (n == "sv") return read_alternative<9>(s);
  if (n == "verification") return read_alternative<10>(s);
  if (n == "trace") return read_alternative<11>(s);
  if (n == "labs") return read_alternative<12>(s);
  if (n == "tcl") return read_alternative<13>(s);
  if (n == "zodu") return read_alternative<14>(s);
  if (n == "eda") return read_alternative<15>(s);
  if (n == "reports") return read_alternative<16>(s);
  if (n == "analyze") return read_alternative<17>(s);
  if (n == "rodero") return read_alternative<18>(s);
  if (n == "physical") return read_alternative<19>(s);
  if (n == "qj") return read_alternative<20>(s);
  if (n == "isa") return read_alternative<21>(s);
  if (n == "ide") return read_alternative<22>(s);
  return std::unexpected(CliError::invalid_subcommand(n));
}

std::string_view CliCommand::word() const { return kRootRows[choice.index()].word; }

Result<Cli> Cli::try_parse_from(std::span<const std::string> argv) {
  auto parsed = command_tree::parse(cli_root(), argv);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  auto json = need_flag(*parsed, "json");
  if (!json) return std::unexpected(format_error(std::move(json).error()));
  auto command = CliCommand::from_parsed_args(*parsed);
  if (!command) return std::unexpected(format_error(std::move(command).error()));
  return Cli{*json, std::move(*command)};
}

CliError Cli::format_error(CliError e) { return std::move(e).with_usage_of(cli_root()); }

const Command& cli_root() {
  static const Command root = command_tree::finalize(build_root());
  return root;
}

}  // namespace quor_cli
