#pragma once
// The source logic netlist that quor hands to the physical runner, read
// strictly and re-validated from scratch: identity, counts and the endpoint
// projection that the logic-netlist verification receipt must state.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "cli/dispatch/physical_records.hpp"

namespace quor_cli::dispatch::physical_readback {

inline constexpr std::uint64_t kSourceNetlistMaxBytes = 4194304;
inline constexpr std::size_t kSourceMaxNets = 65536;
inline constexpr std::size_t kSourceMaxCells = 4096;
inline constexpr std::size_t kSourceMaxPortBits = 65536;
inline constexpr std::uint64_t kSourceMaxTotalPortBits = 262144;
inline constexpr std::uint64_t kSourceMaxEndpoints = 262144;

struct SourceRevalidation {
  physical::PublicPhysicalRoutedLayoutIrSourceLogicNetlistV0 source;
  std::uint64_t endpoints = 0;
  std::string projection_sha256;
};

// The netlist bytes exactly as streamed to the runner; the message of the
// first failing rule, or the JSON reader's own message.
std::expected<SourceRevalidation, std::string> revalidate_source_logic_netlist(std::string_view bytes);

}  // namespace quor_cli::dispatch::physical_readback
