#pragma once
// One stored result named by its entry id, below an optional working
// directory: the shape shared by the artifact show commands and the
// follow-ups of stored results. Each command declares it with its own value
// name for the entry id; all read it the same way.
#include <array>
#include <variant>

#include "cli/choice.hpp"
#include "cli/engine_args.hpp"

namespace quor_cli {

struct LocalArtifactShowArgs {
  LocalProjectArgs project;
  std::string entry_id;
  // --project, then the required --entry-id shown as `value_name`.
  static Command& declare_entry_option(Command& c, std::string_view value_name);
  static Result<LocalArtifactShowArgs> from_parsed_args(Matches& m);
};

// store | list | show of a namespace's inspection receipts: only what
// store reads differs from one namespace to another.
template <class StoreArgs>
struct ReceiptArtifactCommand {
  struct Store {
    StoreArgs args;
  };
  struct List {
    LocalProjectArgs args;
  };
  struct Show {
    LocalArtifactShowArgs args;
    static Command& declare_args(Command& c) { return LocalArtifactShowArgs::declare_entry_option(c, "SHA256"); }
  };
  std::variant<Store, List, Show> choice;

  static constexpr auto kRows = std::to_array<ChoiceRow>({
      {"store", ""},
      {"list", ""},
      {"show", ""},
  });
  static Command& declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kRows); }
  static Result<ReceiptArtifactCommand> from_parsed_args(Matches& m) {
    QUOR_CLI_TRY(choice, read_choice<decltype(ReceiptArtifactCommand::choice)>(m, kRows));
    return ReceiptArtifactCommand{std::move(*choice)};
  }
};

}  // namespace quor_cli
