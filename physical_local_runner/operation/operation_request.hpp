#pragma once
// The two read-only workspace operations behind `readback` and
// `committed-identities`, framed as typed requests with a request identity
// and results whose payload carries a content identity.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "base/bytes.hpp"
#include "physical_local_runner/operation/operation_error.hpp"
#include "physical_local_runner/readback_summary.hpp"

namespace quor_physical_local_runner::operation {

inline constexpr std::string_view kOperationRequestSchema = "tessavirn.physical.operation-request.v1";
inline constexpr std::string_view kOperationResultSchema = "tessavirn.physical.operation-result.v1";
inline constexpr std::string_view kOperationImplementation =
    "quor_physical_local_runner::operation::execute_operation_v1";

enum class PhysicalOperationIdV1 : std::uint8_t { CommittedIdentityList, OutputSetReadback };

// The JSON spelling of an operation id.
[[nodiscard]] std::string_view operation_id_text(PhysicalOperationIdV1 id);

struct PhysicalCommittedIdentityListRequestV1 {};
struct PhysicalOutputSetReadbackRequestV1 {
  std::string job_sha256;
  std::string set_sha256;
};
// Written untagged: the operation id says which one is meant.
using PhysicalOperationRequestPayloadV1 =
    std::variant<PhysicalCommittedIdentityListRequestV1, PhysicalOutputSetReadbackRequestV1>;

struct PhysicalOperationRequestV1 {
  std::string schema;
  std::uint32_t version = 0;
  PhysicalOperationIdV1 operation_id = PhysicalOperationIdV1::CommittedIdentityList;
  PhysicalOperationRequestPayloadV1 request;
};

[[nodiscard]] PhysicalOperationRequestV1 output_set_readback_request_v1(std::string job_sha256,
                                                                        std::string set_sha256);
[[nodiscard]] PhysicalOperationRequestV1 committed_identity_list_request_v1();

// Compact, keys schema, version, operationId, request; the readback payload
// as jobSha256 then setSha256, the list payload as {}.
[[nodiscard]] std::string operation_request_canonical_bytes(const PhysicalOperationRequestV1& request);

// The committed identity list travels as the compact bytes of its own writer.
struct CommittedIdentityListDocument {
  std::string compact;
};
using PhysicalOperationPayloadV1 = std::variant<PhysicalLocalReadbackSummaryV0, CommittedIdentityListDocument>;

struct PhysicalOperationArtifactV1 {
  std::string artifact_id;
  std::string artifact_schema;
  std::string media_type;
  std::string content_sha256;
  std::uint64_t size_bytes = 0;
  PhysicalOperationPayloadV1 payload;
};

struct PhysicalOperationProvenanceV1 {
  std::string engine;
  std::string engine_version;
  std::string implementation;
  std::string request_sha256;
  std::uint32_t contract_version = 0;
  PhysicalOperationIdV1 operation_id = PhysicalOperationIdV1::CommittedIdentityList;
  bool deterministic = false;
  bool workspace_read_used = false;
  bool network_used = false;
  bool outside_process_used = false;
};

// Kept in memory only; the runner prints the payload, never this record.
struct PhysicalOperationResultV1 {
  std::string schema;
  std::uint32_t version = 0;
  PhysicalOperationIdV1 operation_id = PhysicalOperationIdV1::CommittedIdentityList;
  PhysicalOperationArtifactV1 artifact;
  PhysicalOperationProvenanceV1 provenance;
};

// The two operations against a workspace root; each fails with a runner
// error, which passes through as Runner.
struct OperationBackends {
  std::function<std::expected<PhysicalLocalReadbackSummaryV0, PhysicalLocalRunnerError>(
      const quor_base::Bytes& root, std::string_view job_sha256, std::string_view set_sha256)>
      readback_summary;
  std::function<std::expected<CommittedIdentityListDocument, PhysicalLocalRunnerError>(const quor_base::Bytes& root)>
      committed_identity_list;
};

// Checks schema and version, identifies the request, checks that the payload
// fits the operation id, runs the operation and identifies its payload.
[[nodiscard]] std::expected<PhysicalOperationResultV1, PhysicalOperationError> execute_operation_v1(
    const quor_base::Bytes& workspace_root, PhysicalOperationRequestV1 request, const OperationBackends& backends);

// The compact bytes of an operation's payload (what the command line prints).
[[nodiscard]] std::string operation_payload_bytes(const PhysicalOperationPayloadV1& payload);

}  // namespace quor_physical_local_runner::operation
