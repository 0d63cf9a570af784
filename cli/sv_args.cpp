#include "cli/sv_args.hpp"

#include <array>

#include "cli/choice.hpp"
#include "cli/value_parsers.hpp"

namespace quor_cli::sv {

using command_tree::kPositive;
using command_tree::kU16;
using command_tree::kU32;
using command_tree::kU64;
using command_tree::need_custom;
using command_tree::need_flag;
using command_tree::need_path;
using command_tree::need_text;
using command_tree::need_unsigned;
using command_tree::path;
using command_tree::positive_u64;
using command_tree::group;
using command_tree::leaf;
using command_tree::text;
using command_tree::unsigned_in;

namespace {

constexpr auto kFrontendRows = std::to_array<ChoiceRow>({
    {"index", ""},
    {"symbols", ""},
    {"symbols-v2", ""},
    {"definition", ""},
    {"hover", ""},
    {"complete", ""},
    {"references", ""},
    {"rename-plan", ""},
    {"rename-apply", ""},
});

constexpr auto kReviewRows = std::to_array<ChoiceRow>({
    {"immediate", "Review immediate assertions without compiling or simulating them"},
    {"interprocess", "Review inter-process synchronization without compiling or simulating it"},
});

constexpr auto kLibraryCatalogRows = std::to_array<ChoiceRow>({{"list", ""}, {"show", ""}});

constexpr auto kUvmSimulationRows = std::to_array<ChoiceRow>({
    {"capabilities", ""},
    {"readiness", "Report pathless implementation and external execution-authority readiness"},
    {"admit", ""},
    {"preflight", ""},
});

// path, line, column: the location every query and rename starts from.
Command& declare_location(Command& c) {
  return c.arg(Arg::positional("path", "PATH", path()).required())
      .arg(Arg::positional("line", "LINE", positive_u64()).required())
      .arg(Arg::positional("column", "COLUMN", positive_u64()).required());
}

struct Location {
  std::string path;
  std::uint64_t line, column;
};

Result<Location> read_location(Matches& m) {
  QUOR_CLI_TRY(p, need_path(m, "path"));
  QUOR_CLI_TRY(line, need_unsigned(m, "line", kPositive));
  QUOR_CLI_TRY(column, need_unsigned(m, "column", kPositive));
  return Location{std::move(*p), *line, *column};
}

}  // namespace

Command& SvPathsArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c).arg(Arg::positional("paths", "PATH", path()).list(0));
}

Result<SvPathsArgs> SvPathsArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  return SvPathsArgs{std::move(*local), m.take_all_path("paths")};
}

Command& SvQueryArgs::declare_args(Command& c) {
  LocalProjectArgs::declare_args(c);
  return declare_location(c).arg(Arg::positional("analysis_paths", "ANALYSIS_PATH", command_tree::path()).list(0));
}

Result<SvQueryArgs> SvQueryArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(at, read_location(m));
  return SvQueryArgs{std::move(*local), std::move(at->path), at->line, at->column, m.take_all_path("analysis_paths")};
}

Command& SvCompleteArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::positional("prefix", "PREFIX", completion_prefix_parser()).required())
      .arg(Arg::positional("paths", "PATH", path()).list(0));
}

Result<SvCompleteArgs> SvCompleteArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(prefix, need_custom(m, "prefix", tags::kCompletionPrefix));
  return SvCompleteArgs{std::move(*local), std::move(*prefix), m.take_all_path("paths")};
}

Command& SvRenamePlanArgs::declare_args(Command& c) {
  LocalProjectArgs::declare_args(c);
  return declare_location(c)
      .arg(Arg::positional("replacement", "REPLACEMENT", replacement_parser()).required())
      .arg(Arg::positional("analysis_paths", "ANALYSIS_PATH", command_tree::path()).list(0));
}

Result<SvRenamePlanArgs> SvRenamePlanArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(at, read_location(m));
  QUOR_CLI_TRY(replacement, need_custom(m, "replacement", tags::kReplacementIdentifier));
  return SvRenamePlanArgs{std::move(*local), std::move(at->path), at->line, at->column, std::move(*replacement),
                          m.take_all_path("analysis_paths")};
}

Command& SvRenameApplyArgs::declare_args(Command& c) {
  LocalProjectArgs::declare_args(c);
  return declare_location(c)
      .arg(Arg::positional("replacement", "REPLACEMENT", replacement_parser()).required())
      .arg(Arg::positional("expected_plan_sha256", "REVIEWED_PLAN_SHA256", plan_sha256_parser()).required());
}

Result<SvRenameApplyArgs> SvRenameApplyArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(at, read_location(m));
  QUOR_CLI_TRY(replacement, need_custom(m, "replacement", tags::kReplacementIdentifier));
  QUOR_CLI_TRY(digest, need_custom(m, "expected_plan_sha256", tags::kReviewedPlanSha256));
  return SvRenameApplyArgs{std::move(*local),       std::move(at->path), at->line, at->column,
                           std::move(*replacement), std::move(*digest)};
}

Command& SvFrontendCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kFrontendRows);
}

Result<SvFrontendCommand> SvFrontendCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(SvFrontendCommand::choice)>(m, kFrontendRows));
  return SvFrontendCommand{std::move(*choice)};
}

Command& SvReviewCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kReviewRows);
}

Result<SvReviewCommand> SvReviewCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(SvReviewCommand::choice)>(m, kReviewRows));
  return SvReviewCommand{std::move(*choice)};
}

Command& SvLibraryListArgs::declare_args(Command& c) {
  return c.arg(Arg::option("category", "CATEGORY", command_tree::words<SvLibraryCategory>()))
      .arg(Arg::option("filter", "FILTER", sv_library_filter_parser()))
      .arg(Arg::option("limit", "LIMIT", sv_library_limit_parser()).default_value("64"));
}

Result<SvLibraryListArgs> SvLibraryListArgs::from_parsed_args(Matches& m) {
  auto category = m.take_word<SvLibraryCategory>("category");
  auto filter = m.take_custom("filter", tags::kSvLibraryFilter);
  QUOR_CLI_TRY(limit, need_unsigned(m, "limit", kU64));
  return SvLibraryListArgs{category, std::move(filter), *limit};
}

Command& SvLibraryShowArgs::declare_args(Command& c) {
  return c.arg(Arg::positional("stable_id", "STABLE_ID", sv_library_stable_id_parser()).required());
}

Result<SvLibraryShowArgs> SvLibraryShowArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(id, need_custom(m, "stable_id", tags::kSvLibraryStableId));
  return SvLibraryShowArgs{std::move(*id)};
}

Command& SvLibraryCatalogCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kLibraryCatalogRows);
}

Result<SvLibraryCatalogCommand> SvLibraryCatalogCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(SvLibraryCatalogCommand::choice)>(m, kLibraryCatalogRows));
  return SvLibraryCatalogCommand{std::move(*choice)};
}

Command& SvLibraryCommand::declare_subcommands(Command& c) {
  for (std::string_view word : {"constrained-random", "sva"}) {
    Command catalog = group(word);
    c.subcommand(std::move(SvLibraryCatalogCommand::declare_subcommands(catalog)));
  }
  return c;
}

Result<SvLibraryCommand> SvLibraryCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  auto read = [&](auto tag) -> Result<SvLibraryCommand> {
    QUOR_CLI_TRY(c, SvLibraryCatalogCommand::from_parsed_args(*sc->matches));
    return SvLibraryCommand{decltype(tag){std::move(*c)}};
  };
  if (sc->name == "constrained-random") return read(ConstrainedRandom{});
  if (sc->name == "sva") return read(Sva{});
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

Command& SvUvmSimulationRequestArgs::declare_args(Command& c) {
  return c.arg(Arg::option("bundle_id", "BUNDLE_ID", text()).required())
      .arg(Arg::option("bundle_sha256", "BUNDLE_SHA256", text()).required())
      .arg(Arg::option("source_count", "SOURCE_COUNT", unsigned_in(32, 0, UINT32_MAX)).required())
      .arg(Arg::option("source_bytes", "SOURCE_BYTES", unsigned_in(64, 0, UINT64_MAX)).required())
      .arg(Arg::option("test", "TEST", text()).required())
      .arg(Arg::option("top", "TOP", text()).required())
      .arg(Arg::option("clock", "CLOCK", text()).required())
      .arg(Arg::option("period_ps", "PERIOD_PS", unsigned_in(64, 0, UINT64_MAX)).required())
      .arg(Arg::option("cycles", "CYCLES", unsigned_in(64, 0, UINT64_MAX)).required())
      .arg(Arg::option("max_wall_time_ms", "MAX_WALL_TIME_MS", unsigned_in(64, 0, UINT64_MAX)).required())
      .arg(Arg::option("max_cpu_cores", "MAX_CPU_CORES", unsigned_in(16, 0, UINT16_MAX)).required())
      .arg(Arg::option("max_memory_bytes", "MAX_MEMORY_BYTES", unsigned_in(64, 0, UINT64_MAX)).required())
      .arg(Arg::option("max_artifact_bytes", "MAX_ARTIFACT_BYTES", unsigned_in(64, 0, UINT64_MAX)).required());
}

Result<SvUvmSimulationRequestArgs> SvUvmSimulationRequestArgs::from_parsed_args(Matches& m) {
  SvUvmSimulationRequestArgs a;
  QUOR_CLI_TRY(bundle_id, need_text(m, "bundle_id"));
  QUOR_CLI_TRY(bundle_sha256, need_text(m, "bundle_sha256"));
  QUOR_CLI_TRY(source_count, need_unsigned(m, "source_count", kU32));
  QUOR_CLI_TRY(source_bytes, need_unsigned(m, "source_bytes", kU64));
  QUOR_CLI_TRY(test, need_text(m, "test"));
  QUOR_CLI_TRY(top, need_text(m, "top"));
  QUOR_CLI_TRY(clock, need_text(m, "clock"));
  QUOR_CLI_TRY(period_ps, need_unsigned(m, "period_ps", kU64));
  QUOR_CLI_TRY(cycles, need_unsigned(m, "cycles", kU64));
  QUOR_CLI_TRY(wall, need_unsigned(m, "max_wall_time_ms", kU64));
  QUOR_CLI_TRY(cores, need_unsigned(m, "max_cpu_cores", kU16));
  QUOR_CLI_TRY(memory, need_unsigned(m, "max_memory_bytes", kU64));
  QUOR_CLI_TRY(artifact, need_unsigned(m, "max_artifact_bytes", kU64));
  a.bundle_id = std::move(*bundle_id);
  a.bundle_sha256 = std::move(*bundle_sha256);
  a.source_count = static_cast<std::uint32_t>(*source_count);
  a.source_bytes = *source_bytes;
  a.test = std::move(*test);
  a.top = std::move(*top);
  a.clock = std::move(*clock);
  a.period_ps = *period_ps;
  a.cycles = *cycles;
  a.max_wall_time_ms = *wall;
  a.max_cpu_cores = static_cast<std::uint16_t>(*cores);
  a.max_memory_bytes = *memory;
  a.max_artifact_bytes = *artifact;
  return a;
}

Command& SvUvmSimulationPreflightArgs::declare_args(Command& c) {
  return SvUvmSimulationRequestArgs::declare_args(c)
      .arg(Arg::option("attempt_id", "ATTEMPT_ID", text()).required())
      .arg(Arg::option("observed_at_unix_ms", "OBSERVED_AT_UNIX_MS", unsigned_in(64, 0, UINT64_MAX)).required())
      .arg(Arg::option("deadline_unix_ms", "DEADLINE_UNIX_MS", unsigned_in(64, 0, UINT64_MAX)).required())
      .arg(Arg::flag("cancellation_requested"));
}

Result<SvUvmSimulationPreflightArgs> SvUvmSimulationPreflightArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(request, SvUvmSimulationRequestArgs::from_parsed_args(m));
  QUOR_CLI_TRY(attempt, need_text(m, "attempt_id"));
  QUOR_CLI_TRY(observed, need_unsigned(m, "observed_at_unix_ms", kU64));
  QUOR_CLI_TRY(deadline, need_unsigned(m, "deadline_unix_ms", kU64));
  QUOR_CLI_TRY(cancel, need_flag(m, "cancellation_requested"));
  return SvUvmSimulationPreflightArgs{std::move(*request), std::move(*attempt), *observed, *deadline, *cancel};
}

Command& SvUvmSimulationCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kUvmSimulationRows);
}

Result<SvUvmSimulationCommand> SvUvmSimulationCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(SvUvmSimulationCommand::choice)>(m, kUvmSimulationRows));
  return SvUvmSimulationCommand{std::move(*choice)};
}

Command& SvUvmCommand::declare_subcommands(Command& c) {
  c.subcommand(leaf("capabilities"));
  c.subcommand(leaf("environment"));
  c.subcommand(leaf("readiness", "Return the signed fixed-component readiness receipt without loading or running it"));
  c.subcommand(leaf("abi"));
  Command simulation = group("simulation", "Inspect or validate the bounded fail-closed UVM simulation request");
  c.subcommand(std::move(SvUvmSimulationCommand::declare_subcommands(simulation)));
  return c;
}

Result<SvUvmCommand> SvUvmCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  if (sc->name == "capabilities") return SvUvmCommand{Capabilities{}};
  if (sc->name == "environment") return SvUvmCommand{Environment{}};
  if (sc->name == "readiness") return SvUvmCommand{Readiness{}};
  if (sc->name == "abi") return SvUvmCommand{Abi{}};
  if (sc->name == "simulation") {
    QUOR_CLI_TRY(s, SvUvmSimulationCommand::from_parsed_args(*sc->matches));
    return SvUvmCommand{std::move(*s)};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

Command& SvCommand::declare_subcommands(Command& c) {
  Command frontend = group("frontend", "Run one bounded quor-sv-frontend operation");
  c.subcommand(std::move(SvFrontendCommand::declare_subcommands(frontend)));
  Command review = group("review", "Run one bounded read-only review over SystemVerilog source from stdin");
  c.subcommand(std::move(SvReviewCommand::declare_subcommands(review)));
  Command library = group("library", "Query deterministic read-only constrained-random and SVA reference catalogs");
  c.subcommand(std::move(SvLibraryCommand::declare_subcommands(library)));
  Command uvm = group("uvm", "Inspect the compiled UVM bridge contract without loading or running it");
  c.subcommand(std::move(SvUvmCommand::declare_subcommands(uvm)));
  return c;
}

Result<SvCommand> SvCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  auto wrap = [](auto r) -> Result<SvCommand> {
    if (!r) return std::unexpected(std::move(r).error());
    return SvCommand{std::move(*r)};
  };
  if (sc->name == "frontend") return wrap(SvFrontendCommand::from_parsed_args(s));
  if (sc->name == "review") return wrap(SvReviewCommand::from_parsed_args(s));
  if (sc->name == "library") return wrap(SvLibraryCommand::from_parsed_args(s));
  if (sc->name == "uvm") return wrap(SvUvmCommand::from_parsed_args(s));
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

}  // namespace quor_cli::sv
