#pragma once
// The root of quor's command tree: the global --json flag, the root
// subcommands in declaration order, and the records read from them.
#include <span>

#include "cli/compute_args.hpp"
#include "cli/eda_args.hpp"
#include "cli/engine_args.hpp"
#include "cli/ide_args.hpp"
#include "cli/isa_args.hpp"
#include "cli/job_args.hpp"
#include "cli/physical_args.hpp"
#include "cli/qj_args.hpp"
#include "cli/record.hpp"
#include "cli/release_args.hpp"
#include "cli/reports_args.hpp"
#include "cli/rodero_args.hpp"
#include "cli/rtl_args.hpp"
#include "cli/sv_args.hpp"
#include "cli/tcl_args.hpp"
#include "cli/trace_args.hpp"
#include "cli/value_words.hpp"
#include "cli/xls_args.hpp"
#include "cli/zodu_args.hpp"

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

using job::AnalyzeCommand;
using job::JobCommand;
using rtl::RtlCommand;
using sv::SvCommand;
using verification::VerificationCommand;
using trace::TraceCommand;
using labs::LabsCommand;
using tcl::TclCommand;
using zodu::ZoduCommand;
using eda::EdaCommand;
using reports::ReportsCommand;
using rodero::RoderoCommand;
using physical::PhysicalCommand;
using qj::QjCommand;
using isa::IsaCommand;
using ide::IdeCommand;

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
