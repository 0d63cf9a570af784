#include "physical_local_runner/operation/operation_request.hpp"

#include "base/err/error.hpp"
#include "physical_local_runner/operation/command_documents.hpp"

namespace quor_physical_local_runner::operation {

namespace {

constexpr std::string_view kListArtifactId = "physical-committed-identities";
constexpr std::string_view kListArtifactSchema = "tessavirn.physical.local-committed-identity-list.v0";
constexpr std::string_view kReadbackArtifactId = "physical-output-set-readback";

}  // namespace

std::string_view operation_id_text(PhysicalOperationIdV1 id) {
  switch (id) {
    case PhysicalOperationIdV1::CommittedIdentityList: return "tessavirn.physical.committed-identity-list.v1";
    case PhysicalOperationIdV1::OutputSetReadback: return "tessavirn.physical.output-set-readback.v1";
  }
  return "";
}

PhysicalOperationRequestV1 output_set_readback_request_v1(std::string job_sha256, std::string set_sha256) {
  return {std::string(kOperationRequestSchema), 1, PhysicalOperationIdV1::OutputSetReadback,
          PhysicalOutputSetReadbackRequestV1{std::move(job_sha256), std::move(set_sha256)}};
}

PhysicalOperationRequestV1 committed_identity_list_request_v1() {
  return {std::string(kOperationRequestSchema), 1, PhysicalOperationIdV1::CommittedIdentityList,
          PhysicalCommittedIdentityListRequestV1{}};
}

std::string operation_request_canonical_bytes(const PhysicalOperationRequestV1& request) {
  quor_json::StringSink sink;
  sink.out.reserve(128);
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("schema");
    w.string(request.schema);
    w.key("version");
    w.u64(request.version);
    w.key("operationId");
    w.string(operation_id_text(request.operation_id));
    w.key("request");
    w.begin_object();
    if (const auto* readback = std::get_if<PhysicalOutputSetReadbackRequestV1>(&request.request)) {
      w.key("jobSha256");
      w.string(readback->job_sha256);
      w.key("setSha256");
      w.string(readback->set_sha256);
    }
    w.end_object();
    w.end_object();
  }
  return std::move(sink.out);
}

std::string operation_payload_bytes(const PhysicalOperationPayloadV1& payload) {
  if (const auto* summary = std::get_if<PhysicalLocalReadbackSummaryV0>(&payload)) {
    return quor_json::to_compact(*summary);
  }
  return std::get<CommittedIdentityListDocument>(payload).compact;
}

std::expected<PhysicalOperationResultV1, PhysicalOperationError> execute_operation_v1(
    const quor_base::Bytes& workspace_root, PhysicalOperationRequestV1 request, const OperationBackends& backends) {
  if (request.schema != kOperationRequestSchema) {
    return std::unexpected(
        PhysicalOperationError{SchemaMismatch{request.schema, std::string(kOperationRequestSchema)}});
  }
  if (request.version != 1) return std::unexpected(PhysicalOperationError{UnsupportedVersion{1, request.version}});
  const std::string request_sha256 = sha256_hex(operation_request_canonical_bytes(request));
  const bool readback = request.operation_id == PhysicalOperationIdV1::OutputSetReadback;
  if (readback != std::holds_alternative<PhysicalOutputSetReadbackRequestV1>(request.request)) {
    return std::unexpected(PhysicalOperationError{Contract{contract::kPayloadMismatch}});
  }

  PhysicalOperationResultV1 result;
  if (readback) {
    if (!backends.readback_summary) quor_base::internal_fault("the output-set readback is wired");
    const auto& ids = std::get<PhysicalOutputSetReadbackRequestV1>(request.request);
    auto summary = backends.readback_summary(workspace_root, ids.job_sha256, ids.set_sha256);
    if (!summary) return std::unexpected(PhysicalOperationError{Runner{summary.error(), {}}});
    result.artifact.artifact_id = std::string(kReadbackArtifactId);
    result.artifact.artifact_schema = std::string(kReadbackSummarySchema);
    result.artifact.payload = std::move(*summary);
  } else {
    if (!backends.committed_identity_list) quor_base::internal_fault("the committed identity list is wired");
    auto list = backends.committed_identity_list(workspace_root);
    if (!list) return std::unexpected(PhysicalOperationError{Runner{list.error(), {}}});
    result.artifact.artifact_id = std::string(kListArtifactId);
    result.artifact.artifact_schema = std::string(kListArtifactSchema);
    result.artifact.payload = std::move(*list);
  }
  const std::string payload = operation_payload_bytes(result.artifact.payload);
  result.schema = std::string(kOperationResultSchema);
  result.version = 1;
  result.operation_id = request.operation_id;
  result.artifact.media_type = std::string(kMediaTypeJson);
  result.artifact.content_sha256 = sha256_hex(payload);
  result.artifact.size_bytes = payload.size();
  result.provenance.engine = std::string(kEngineName);
  result.provenance.engine_version = std::string(kEngineVersion);
  result.provenance.implementation = std::string(kOperationImplementation);
  result.provenance.request_sha256 = request_sha256;
  result.provenance.contract_version = 1;
  result.provenance.operation_id = request.operation_id;
  result.provenance.deterministic = true;
  result.provenance.workspace_read_used = true;
  return result;
}

}  // namespace quor_physical_local_runner::operation
