#pragma once
// Logic netlist equivalence on top of the semantic verification: the source
// netlist comes on standard input, must be its own canonical writing, and
// every net's logical endpoints derived from it must be exactly the endpoints
// the committed layout lists for that net.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "physical_local_runner/routed_layout_ir_semantic_verify/semantic_verify.hpp"

namespace quor_physical_local_runner::semantic_verify {

inline constexpr std::string_view kLogicNetlistReceiptSchema =
    "tessavirn.physical.local-routed-layout-ir-logic-netlist-verification.v0";
inline constexpr std::string_view kSourceEndpointProjectionSchema =
    "tessavirn.physical.routed-layout-ir-source-endpoint-projection.v0";
inline constexpr std::uint64_t kSourceNetlistMaxBytes = 4194304;
inline constexpr std::size_t kSourceMaxNets = 65536;
inline constexpr std::size_t kSourceMaxCells = 4096;
inline constexpr std::size_t kSourceMaxText = 256;
inline constexpr std::size_t kSourceMaxPortBits = 65536;
inline constexpr std::uint64_t kSourceMaxTotalPortBits = 262144;
inline constexpr std::uint64_t kSourceMaxEndpoints = 262144;
inline constexpr std::uint64_t kSourceMaxComparedEndpoints = 524288;

struct PhysicalRoutedLayoutIrSourceLogicNetlistV0 {
  std::string schema;
  std::string top;
  std::string input_sha256;
  std::string content_sha256;
  std::uint64_t size_bytes = 0;
  std::uint32_t port_count = 0;
  std::uint64_t port_bit_count = 0;
  std::uint32_t net_count = 0;
  std::uint32_t cell_count = 0;
};
struct SemanticSourceEndpointProjectionNetV0 {
  std::uint32_t logic_net = 0;
  std::vector<SemanticLayoutEndpointV0> endpoints;
};
// Only hashed, never written to disk.
struct SemanticSourceEndpointProjectionV0 {
  std::string schema;
  PhysicalRoutedLayoutIrSourceLogicNetlistV0 source_logic_netlist;
  std::vector<SemanticSourceEndpointProjectionNetV0> nets;
};
struct PhysicalRoutedLayoutIrLogicNetlistVerifyReceiptV0 {
  std::string schema;
  PhysicalRoutedLayoutIrSemanticVerifyReceiptV0 semantic_verification;
  PhysicalRoutedLayoutIrSourceLogicNetlistV0 source_logic_netlist;
  std::uint64_t source_endpoint_count = 0;
  std::string source_endpoint_projection_sha256;
  PhysicalRoutedLayoutIrSemanticVerifyAuthorityV0 authority;
};

struct SemanticSourceLogicNetlist {
  PhysicalRoutedLayoutIrSourceLogicNetlistV0 record;
  std::vector<std::vector<SemanticLayoutEndpointV0>> endpoints;  // one sorted list per net
  std::string source_endpoint_projection_sha256;
  std::uint64_t endpoint_count = 0;
};

enum class SourceKind : std::uint8_t { SourceIo, SourceLimitExceeded, SourceInvalid, SourceNonCanonicalJson, SourceMismatch };
// Either a semantic kind or one of the source kinds.
using PhysicalRoutedLayoutIrLogicNetlistVerifyError = std::variant<VerifyError, SourceKind>;
using LogicNetlistError = PhysicalRoutedLayoutIrLogicNetlistVerifyError;
// Kinds of the preflight and the equivalence check, as the command reports them.
[[nodiscard]] SourceKind source_kind(VerifyError kind);

[[nodiscard]] Verified<SemanticSourceLogicNetlist> preflight_source_logic_netlist(std::string_view bytes);
[[nodiscard]] Verified<void> push_source_endpoint(std::vector<std::vector<SemanticLayoutEndpointV0>>& lists,
                                                  std::uint64_t& count, std::uint64_t net,
                                                  SemanticLayoutEndpointV0 endpoint);
[[nodiscard]] Verified<void> validate_source_logic_netlist_equivalence(const SemanticSourceLogicNetlist& source,
                                                                       const SemanticLayoutIrV0& layout);
[[nodiscard]] Verified<PhysicalRoutedLayoutIrLogicNetlistVerifyReceiptV0> build_logic_netlist_verification_receipt(
    const SemanticSourceLogicNetlist& source, PhysicalRoutedLayoutIrSemanticVerifyReceiptV0 semantic);

// The whole command: pins the set, then reads standard input (`in`) once.
[[nodiscard]] std::expected<PhysicalRoutedLayoutIrLogicNetlistVerifyReceiptV0, LogicNetlistError>
verify_physical_routed_layout_ir_logic_netlist(std::string_view workspace_root, std::string_view job_sha256,
                                               std::string_view set_sha256, int in);
// The same past the argument checks, for a workspace root given as a path.
[[nodiscard]] std::expected<PhysicalRoutedLayoutIrLogicNetlistVerifyReceiptV0, LogicNetlistError>
verify_physical_routed_layout_ir_logic_netlist_pinned_root(std::string_view workspace_root,
                                                           std::string_view job_sha256, std::string_view set_sha256,
                                                           int in);

}  // namespace quor_physical_local_runner::semantic_verify

#define QUOR_SEM_RECORD(Type, ...)                                                  \
  template <>                                                                       \
  struct quor_json::Describe<quor_physical_local_runner::semantic_verify::Type> {   \
    using T = quor_physical_local_runner::semantic_verify::Type;                    \
    static constexpr auto json = record<T>(#Type, __VA_ARGS__);                     \
  };
QUOR_SEM_RECORD(PhysicalRoutedLayoutIrSourceLogicNetlistV0, field<&T::schema>("schema"), field<&T::top>("top"),
                field<&T::input_sha256>("input_sha256"), field<&T::content_sha256>("content_sha256"),
                field<&T::size_bytes>("size_bytes"), field<&T::port_count>("port_count"),
                field<&T::port_bit_count>("port_bit_count"), field<&T::net_count>("net_count"),
                field<&T::cell_count>("cell_count"))
QUOR_SEM_RECORD(SemanticSourceEndpointProjectionNetV0, field<&T::logic_net>("logic_net"),
                field<&T::endpoints>("endpoints"))
QUOR_SEM_RECORD(SemanticSourceEndpointProjectionV0, field<&T::schema>("schema"),
                field<&T::source_logic_netlist>("source_logic_netlist"), field<&T::nets>("nets"))
QUOR_SEM_RECORD(PhysicalRoutedLayoutIrLogicNetlistVerifyReceiptV0, field<&T::schema>("schema"),
                field<&T::semantic_verification>("semantic_verification"),
                field<&T::source_logic_netlist>("source_logic_netlist"),
                field<&T::source_endpoint_count>("source_endpoint_count"),
                field<&T::source_endpoint_projection_sha256>("source_endpoint_projection_sha256"),
                field<&T::authority>("authority"))
#undef QUOR_SEM_RECORD
