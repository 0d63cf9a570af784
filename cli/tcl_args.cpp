#include "cli/tcl_args.hpp"

namespace quor_cli::tcl {

namespace {
constexpr auto kRows = std::to_array<ChoiceRow>({
    {"capabilities", ""},
    {"environment", ""},
    {"commands", ""},
    {"readiness", "Return the fixed signed-runtime readiness receipt without loading Tcl"},
    {"evaluate", "Evaluate one bounded Tcl script from stdin through the installed-qualified runner"},
});
}  // namespace

Command& TclCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kRows); }

Result<TclCommand> TclCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(TclCommand::choice)>(m, kRows));
  return TclCommand{std::move(*choice)};
}

}  // namespace quor_cli::tcl
