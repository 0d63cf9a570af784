#pragma once
// The root of quor's command tree: the global --json flag, the root
// subcommands in declaration order, and the records read from them.
#include <span>

#include "cli/compute_args.hpp"
#include "cli/engine_args.hpp"
#include "cli/record.hpp"
#include "cli/release_args.hpp"
#include "cli/rtl_args.hpp"
#include "cli/sv_args.hpp"
#include "cli/trace_args.hpp"
#include "cli/value_words.hpp"
#include "cli/xls_args.hpp"

namespace quor_cli {

inline constexpr std::string_view kProgramName = "quor";
inline constexpr std::string_view kVersion = "0.1.9";

struct LoginArgs {
  std::string profile = "default";
  bool no_browser = false;
  static Command& declare_args(Command& c);
  static Result<LoginArgs> from_parsed_args(Matches& m);
};

struct ProfileArgs {
  std::string profile = "default";
  static Command& declare_args(Command& c);
  static Result<ProfileArgs> from_parsed_args(Matches& m);
};

// A namespace whose commands are declared by its own command family. Until
// that family is wired in, the namespace only shows its help.
template <class Tag>
struct PendingNamespace {
  static Command& declare_subcommands(Command& c) { return c; }
  static Result<PendingNamespace> from_parsed_args(Matches& m) {
    QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
    return std::unexpected(CliError::invalid_subcommand(sc->name));
  }
};
using JobCommand = PendingNamespace<struct JobTag>;
using rtl::RtlCommand;
using sv::SvCommand;
using verification::VerificationCommand;
using trace::TraceCommand;
using labs::LabsCommand;
using TclCommand = PendingNamespace<struct TclTag>;
using ZoduCommand = PendingNamespace<struct ZoduTag>;
using EdaCommand = PendingNamespace<struct EdaTag>;
using ReportsCommand = PendingNamespace<struct ReportsTag>;
using AnalyzeCommand = PendingNamespace<struct AnalyzeTag>;
using RoderoCommand = PendingNamespace<struct RoderoTag>;
using PhysicalCommand = PendingNamespace<struct PhysicalTag>;
using QjCommand = PendingNamespace<struct QjTag>;
using IsaCommand = PendingNamespace<struct IsaTag>;
using IdeCommand = PendingNamespace<struct IdeTag>;

struct CliCommand {
  struct Capabilities {};
  struct Logout {
    ProfileArgs args;
  };
  struct Whoami {
    ProfileArgs args;
  };
  // One alternative per root subcommand, in declaration order.
  std::variant<release::ReleaseCommand, xls::XlsCommand, compute::ComputeCommand, Capabilities, LoginArgs, Logout,
               Whoami, JobCommand, RtlCommand, SvCommand, VerificationCommand, TraceCommand, LabsCommand, TclCommand,
               ZoduCommand, EdaCommand, ReportsCommand, AnalyzeCommand, RoderoCommand, PhysicalCommand, QjCommand,
               IsaCommand, IdeCommand>
      choice;
  static Command& declare_subcommands(Command& c);
  static Result<CliCommand> from_parsed_args(Matches& m);
  // The root word of the chosen alternative.
  std::string_view word() const;
};

struct Cli {
  bool json = false;
  CliCommand command;
  static Command& declare_args(Command& c);
  // argv[0] is the program name ("quor").
  static Result<Cli> try_parse_from(std::span<const std::string> argv);
  // Frames a reader error with the root command's usage.
  static CliError format_error(CliError e);
};

// The finalized tree, built once.
const Command& cli_root();

}  // namespace quor_cli
