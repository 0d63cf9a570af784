#pragma once
// A verification or analysis run on a command result stored earlier in the
// workspace's physical artifact store, without running the producing command
// again: the entry is loaded (and re-validated by the store), checked to be
// of the command the operation belongs to, read back into its typed record,
// and handed to the owning verifier or analysis. The record it returns is
// carried as the payload of a follow-up result document whose provenance
// binds it to the stored entry and to the request. Reads only; no clock, no
// process, no network: the same request on the same entry gives the same
// bytes.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/artifact_store/store_error.hpp"

namespace quor_physical_local_runner::artifact_followup {

enum class PhysicalArtifactFollowupOperationV1 : std::uint8_t {
  MultiNetObstacleRouteVerify,
  MultiNetRouteMetrics,
  MultiNetObstacleRouteBendAwareVerify,
  MultiNetUniformCapacityRouteVerify,
  MultiNetEdgeCapacityRouteVerify,
  MultiNetCongestionCostRouteVerify,
  MultiNetCongestionCostRouteImproveVerify,
  MultiNetCongestionCostRouteImproveTwoPassVerify,
  MultiNetCongestionCostRouteImproveBoundedVerify,
  PlacementPipelineAnalyze,
  PlacementPipelineVerify,
  TwoPinManhattanRouteVerify,
  TwoPinObstacleRouteVerify,
};

// The constants of one operation.
struct FollowupMember {
  std::string_view command;
  std::string_view operation_id;
  std::string_view source_command;
  std::string_view payload_schema;
};
extern const std::array<FollowupMember, 13> kFollowupMembers;
[[nodiscard]] const FollowupMember& member_of(PhysicalArtifactFollowupOperationV1 op);

inline constexpr std::string_view kFollowupRequestSchema = "tessavirn.physical.artifact-followup-request.v1";
inline constexpr std::string_view kFollowupResultSchema = "tessavirn.physical.artifact-followup-result.v1";
inline constexpr std::string_view kFollowupImplementation =
    "quor_physical_local_runner::artifact_followup::execute_artifact_followup_v1";
inline constexpr std::string_view kFollowupExecutionSemantics =
    "Exact deterministic rematerialization of a trusted persisted Physical receipt; no optimizer or signoff "
    "authority.";

struct PhysicalArtifactFollowupRequestV1 {
  std::string schema;
  std::uint32_t version = 0;
  PhysicalArtifactFollowupOperationV1 operation_id = PhysicalArtifactFollowupOperationV1::MultiNetObstacleRouteVerify;
  std::string source_entry_id;
};

struct PhysicalArtifactFollowupArtifactV1 {
  std::string artifact_id;
  std::string artifact_schema;
  std::string media_type;
  std::string content_sha256;
  std::uint64_t size_bytes = 0;
  std::string execution_semantics;
  quor_json::Value payload;
  bool operator==(const PhysicalArtifactFollowupArtifactV1&) const = default;
};

struct PhysicalArtifactFollowupProvenanceV1 {
  std::uint32_t contract_version = 0;
  std::string engine;
  std::string engine_version;
  std::string implementation;
  std::string operation_id;
  std::string source_entry_id;
  std::string source_envelope_sha256;
  std::string request_sha256;
  bool deterministic = false;
  bool workspace_read_used = false;
  bool network_used = false;
  bool external_process_used = false;
  bool optimization_authority = false;
  bool signoff_authority = false;
  bool operator==(const PhysicalArtifactFollowupProvenanceV1&) const = default;
};

struct PhysicalArtifactFollowupResultV1 {
  std::string schema;
  std::uint32_t version = 0;
  std::string operation_id;
  std::string command;
  std::string source_command;
  std::string source_entry_id;
  PhysicalArtifactFollowupArtifactV1 artifact;
  PhysicalArtifactFollowupProvenanceV1 provenance;
  bool operator==(const PhysicalArtifactFollowupResultV1&) const = default;
};

enum class PhysicalArtifactFollowupErrorKind : std::uint8_t {
  Store,                // opening the store or loading the entry failed
  InvalidRequest,       // the request's schema, version or entry id
  InvalidSource,        // the stored text, its command, or its payload
  OperationFailed,      // the verifier or analysis refused
  SerializationFailed,  // the request, the record or the payload could not be written
  // The stored result type or its operation is not part of this build; the
  // command line answers that the command is not available.
  NotBuilt,
};

struct PhysicalArtifactFollowupError {
  PhysicalArtifactFollowupErrorKind kind = PhysicalArtifactFollowupErrorKind::InvalidRequest;
  std::string message;
  artifact_store::PhysicalArtifactStoreError store;
};

template <class T>
using FollowupResult = std::expected<T, PhysicalArtifactFollowupError>;

// Builds the request; validates nothing.
[[nodiscard]] PhysicalArtifactFollowupRequestV1 artifact_followup_request_v1(PhysicalArtifactFollowupOperationV1 op,
                                                                            std::string source_entry_id);
// Schema and version first, then the entry id.
[[nodiscard]] FollowupResult<void> validate_request(const PhysicalArtifactFollowupRequestV1& request);
// The compact bytes whose SHA-256 is the request identity.
[[nodiscard]] std::string request_canonical_bytes(const PhysicalArtifactFollowupRequestV1& request);
[[nodiscard]] std::string sha256_hex(quor_base::ByteView bytes);

[[nodiscard]] FollowupResult<PhysicalArtifactFollowupResultV1> execute_artifact_followup_v1(
    quor_base::ByteView workspace_root, PhysicalArtifactFollowupRequestV1 request);

// The result document: compact, declared key order, the payload sorted.
[[nodiscard]] std::string result_json_bytes(const PhysicalArtifactFollowupResultV1& result);

}  // namespace quor_physical_local_runner::artifact_followup

template <>
struct quor_base::EnumTable<quor_physical_local_runner::artifact_followup::PhysicalArtifactFollowupOperationV1> {
  static constexpr std::array<EnumRow, 13> rows{{
      {"tessavirn.physical.cli.multi-net-obstacle-route-verify.v1", ""},
      {"tessavirn.physical.cli.multi-net-route-metrics.v1", ""},
      {"tessavirn.physical.cli.multi-net-obstacle-route-bend-aware-verify.v1", ""},
      {"tessavirn.physical.cli.multi-net-uniform-capacity-route-verify.v1", ""},
      {"tessavirn.physical.cli.multi-net-edge-capacity-route-verify.v1", ""},
      {"tessavirn.physical.cli.multi-net-congestion-cost-route-verify.v1", ""},
      {"tessavirn.physical.cli.multi-net-congestion-cost-route-improve-verify.v1", ""},
      {"tessavirn.physical.cli.multi-net-congestion-cost-route-improve-two-pass-verify.v1", ""},
      {"tessavirn.physical.cli.multi-net-congestion-cost-route-improve-bounded-verify.v1", ""},
      {"tessavirn.physical.cli.placement-pipeline-analyze.v1", ""},
      {"tessavirn.physical.cli.placement-pipeline-verify.v1", ""},
      {"tessavirn.physical.cli.two-pin-manhattan-route-verify.v1", ""},
      {"tessavirn.physical.cli.two-pin-obstacle-route-verify.v1", ""},
  }};
};

template <>
struct quor_json::Describe<quor_physical_local_runner::artifact_followup::PhysicalArtifactFollowupRequestV1> {
  using T = quor_physical_local_runner::artifact_followup::PhysicalArtifactFollowupRequestV1;
  static constexpr auto json = record<T>("PhysicalArtifactFollowupRequestV1", field<&T::schema>("schema"),
                                         field<&T::version>("version"), field<&T::operation_id>("operationId"),
                                         field<&T::source_entry_id>("sourceEntryId"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::artifact_followup::PhysicalArtifactFollowupArtifactV1> {
  using T = quor_physical_local_runner::artifact_followup::PhysicalArtifactFollowupArtifactV1;
  static constexpr auto json = record<T>(
      "PhysicalArtifactFollowupArtifactV1", field<&T::artifact_id>("artifactId"),
      field<&T::artifact_schema>("artifactSchema"), field<&T::media_type>("mediaType"),
      field<&T::content_sha256>("contentSha256"), field<&T::size_bytes>("sizeBytes"),
      field<&T::execution_semantics>("executionSemantics"), field<&T::payload>("payload"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::artifact_followup::PhysicalArtifactFollowupProvenanceV1> {
  using T = quor_physical_local_runner::artifact_followup::PhysicalArtifactFollowupProvenanceV1;
  static constexpr auto json = record<T>(
      "PhysicalArtifactFollowupProvenanceV1", field<&T::contract_version>("contractVersion"),
      field<&T::engine>("engine"), field<&T::engine_version>("engineVersion"),
      field<&T::implementation>("implementation"), field<&T::operation_id>("operationId"),
      field<&T::source_entry_id>("sourceEntryId"), field<&T::source_envelope_sha256>("sourceEnvelopeSha256"),
      field<&T::request_sha256>("requestSha256"), field<&T::deterministic>("deterministic"),
      field<&T::workspace_read_used>("workspaceReadUsed"), field<&T::network_used>("networkUsed"),
      field<&T::external_process_used>("externalProcessUsed"),
      field<&T::optimization_authority>("optimizationAuthority"), field<&T::signoff_authority>("signoffAuthority"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::artifact_followup::PhysicalArtifactFollowupResultV1> {
  using T = quor_physical_local_runner::artifact_followup::PhysicalArtifactFollowupResultV1;
  static constexpr auto json = record<T>(
      "PhysicalArtifactFollowupResultV1", field<&T::schema>("schema"), field<&T::version>("version"),
      field<&T::operation_id>("operationId"), field<&T::command>("command"),
      field<&T::source_command>("sourceCommand"), field<&T::source_entry_id>("sourceEntryId"),
      field<&T::artifact>("artifact"), field<&T::provenance>("provenance"));
};
