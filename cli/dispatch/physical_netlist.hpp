#pragma once
// The source logic netlist that quor hands to the physical runner, read
// strictly and re-validated from scratch: identity, counts and the endpoint
// projection that the logic-netlist verification receipt must state.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "cli/dispatch/physical_readback.hpp"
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

// The logic-netlist verification receipt: the whole semantic receipt of the
// output set, the source netlist's identity and counts, its endpoint count and
// projection digest, and the claims of the verification.
struct PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0 {
  std::string schema;
  PublicPhysicalRoutedLayoutIrSemanticReceiptV0 semantic_verification;
  physical::PublicPhysicalRoutedLayoutIrSourceLogicNetlistV0 source_logic_netlist;
  std::uint64_t source_endpoint_count = 0;
  std::string source_endpoint_projection_sha256;
  physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 authority;
  static std::expected<PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0, std::string> from_json_bytes(
      std::string_view bytes);
  void write_json(quor_json::Writer& w) const;
};

inline constexpr std::uint64_t kLogicReceiptMaxBytes = 65536;
inline constexpr std::uint64_t kForwardedSourceMaxBytes = kSourceNetlistMaxBytes + 1;

// The runner's output and the netlist bytes quor streamed to it: size, one
// final line feed, exact canonical form, the embedded semantic receipt, the
// receipt's own claims, then the source binding against the recomputed
// netlist.
std::expected<void, std::string> check_logic_netlist_verification_output(std::string_view out,
                                                                         std::string_view source,
                                                                         std::string_view job_sha256,
                                                                         std::string_view set_sha256);
// Streams quor's standard input (at most 4194305 bytes) to the runner beside
// quor and prints the receipt only once it passed every check.
Outcome verify_logic_netlist_receipt(const Context& ctx, const std::string& canonical_project,
                                     const std::string& job_sha256, const std::string& set_sha256);

}  // namespace quor_cli::dispatch::physical_readback

namespace quor_cli::dispatch::physical_readback {

// The first six claims true: semantic verification plus source equivalence.
physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 logic_netlist_expected_authority();

// The terminal-anchor readback: it reports the run itself with a status line
// on standard error, and a rejected receipt as "error: " and status 126.
Outcome read_terminal_anchor_receipt(const Context& ctx, const std::string& canonical_project,
                                     const std::string& job_sha256, const std::string& set_sha256,
                                     const std::string& logic_netlist_path, const std::string& demand_graph_path,
                                     const std::string& route_tree_path);

}  // namespace quor_cli::dispatch::physical_readback

template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0;
  static constexpr auto json =
      record<T>("PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0", field<&T::schema>("schema"),
                field<&T::semantic_verification>("semantic_verification"),
                field<&T::source_logic_netlist>("source_logic_netlist"),
                field<&T::source_endpoint_count>("source_endpoint_count"),
                field<&T::source_endpoint_projection_sha256>("source_endpoint_projection_sha256"),
                field<&T::authority>("authority").codec<quor_cli::dispatch::physical_readback::SemanticAuthorityCodec>());
};

