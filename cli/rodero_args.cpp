#include "cli/rodero_args.hpp"

#include "cli/value_parsers.hpp"

namespace quor_cli::rodero {

using command_tree::need_custom;
using command_tree::need_flag;
using command_tree::need_path;
using command_tree::need_text;
using command_tree::need_word;
using command_tree::path;
using command_tree::text;
using command_tree::words;

namespace {

constexpr auto kRows = std::to_array<ChoiceRow>({
    {"capabilities", "Report the stable Rodero operation surface"},
    {"analyze", "Run one saved RTL module through the focused deterministic analyzer"},
    {"run", "Execute one typed Rodero operation envelope from a JSON file or stdin"},
    {"cx-search", "Execute only an `tessavirn.rodero.cx-search.v1` request from JSON or stdin"},
    {"measured-ppa", "Admit or preflight the CX measured-PPA contract without producing measurements"},
    {"artifact", ""},
});

constexpr auto kMeasuredPpaRows = std::to_array<ChoiceRow>({
    {"capabilities", "Report honest measured-PPA admission/projection availability"},
    {"readiness", "Report pathless implementation and installed-authority readiness"},
    {"admit", "Validate one digest-bound EngineJob submission from stdin"},
    {"preflight", "Run canonical CX elaboration/RTL projection preflight from stdin"},
});

constexpr std::string_view kRunLongAbout =
    "Execute one typed Rodero operation envelope from a JSON file or stdin.\n"
    "\n"
    "Fixed operation IDs: `tessavirn.rodero.rtl-ep-readiness.v1`, `tessavirn.rodero.rtl-analysis.v1`, and "
    "`tessavirn.rodero.cx-search.v1`.";

}  // namespace

Command& RoderoAnalyzeArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::positional("module", "SAVED_RTL", path()).required())
      .arg(Arg::option("sources", "PROJECT_RELATIVE_RTL", path())
               .long_name("source")
               .repeatable()
               .help("Project-relative immutable companion RTL translation unit; repeatable"))
      .arg(Arg::option("top", "TOP", top_parser()).required())
      .arg(Arg::option("target", "TARGET", words<TargetProfileChoice>()).default_value("generic-asic"))
      .arg(Arg::option("mapped_register_timing", "PROJECT_RELATIVE_REQUEST_JSON", path())
               .help("Project-relative typed clock constraint and mapped-register timing options JSON"))
      .arg(Arg::option("trace", "PROJECT_RELATIVE_QUORTRACE", path())
               .help("Project-relative bounded `.quortrace` workload observation for roofline analysis"))
      .arg(Arg::flag("cell_decomposition")
               .help("Add replay-verified P5c cell-decomposition evidence for eligible ASIC targets"))
      .arg(Arg::flag("pretty"));
}

Result<RoderoAnalyzeArgs> RoderoAnalyzeArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(module, need_path(m, "module"));
  auto sources = m.take_all_path("sources");
  QUOR_CLI_TRY(top, need_custom(m, "top", tags::kTopIdentifier));
  QUOR_CLI_TRY(target, need_word<TargetProfileChoice>(m, "target"));
  auto mapped = m.take_path("mapped_register_timing");
  auto trace = m.take_path("trace");
  QUOR_CLI_TRY(cells, need_flag(m, "cell_decomposition"));
  QUOR_CLI_TRY(pretty, need_flag(m, "pretty"));
  return RoderoAnalyzeArgs{std::move(*project),
                           std::move(*module),
                           std::move(sources),
                           std::move(*top),
                           *target,
                           std::move(mapped),
                           std::move(trace),
                           *cells,
                           *pretty};
}

Command& RoderoRunArgs::declare_args(Command& c) {
  return c.arg(Arg::option("request", "PATH_OR_DASH", text())
                   .required()
                   .help("`tessavirn.rodero.operation-request.v1` path, or `-` to read stdin"));
}

Result<RoderoRunArgs> RoderoRunArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(request, need_text(m, "request"));
  return RoderoRunArgs{std::move(*request)};
}

Command& RoderoMeasuredPpaCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kMeasuredPpaRows);
}

Result<RoderoMeasuredPpaCommand> RoderoMeasuredPpaCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(RoderoMeasuredPpaCommand::choice)>(m, kMeasuredPpaRows));
  return RoderoMeasuredPpaCommand{std::move(*choice)};
}

Command& RoderoCommand::Run::declare_args(Command& c) {
  c.long_about(kRunLongAbout);
  return RoderoRunArgs::declare_args(c);
}

Command& RoderoCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kRows); }

Result<RoderoCommand> RoderoCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(RoderoCommand::choice)>(m, kRows));
  return RoderoCommand{std::move(*choice)};
}

}  // namespace quor_cli::rodero
