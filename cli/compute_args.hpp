#pragma once
// The compute namespace: device discovery and the packed RTL operations.
#include "cli/record.hpp"

namespace quor_cli::compute {

// Request (or stored result) file of a packed RTL operation.
struct PackedArgs {
  std::string request;  // path bytes; "-" stays "-"
  std::optional<std::string> project;
  static Command& declare_args(Command& c);
  static Result<PackedArgs> from_parsed_args(Matches& m);
};

struct ComputeCommand {
  struct Capabilities {};
  struct RtlCapabilities {};
  struct RtlSimulate {
    PackedArgs args;
  };
  struct RtlRodero {
    PackedArgs args;
  };
  struct RtlVerify {
    PackedArgs args;
  };
  std::variant<Capabilities, RtlCapabilities, RtlSimulate, RtlRodero, RtlVerify> choice;  // declared order = tag
  static Command& declare_subcommands(Command& c);
  static Result<ComputeCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::compute
