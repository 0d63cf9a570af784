#pragma once
// Backend and working workspace of the qj numerical fixture commands.
#include "cli/record.hpp"
#include "cli/value_words.hpp"

namespace quor_cli::qj {

struct FixtureArgs {
  NumericalBackend backend = NumericalBackend::Cpu;
  std::optional<std::string> project;
  static Command& declare_args(Command& c);
  static Result<FixtureArgs> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::qj
