#include "physical_local_runner/operation/command_documents.hpp"

namespace quor_physical_local_runner::operation {

PhysicalCommandRequestV1 physical_command_request_v1(PhysicalCommandPayloadV1 payload) {
  return {std::string(kCommandRequestSchema), kCommandContractVersion, std::move(payload)};
}

std::string request_canonical_bytes(const PhysicalCommandRequestV1& request) {
  quor_json::StringSink sink;
  sink.out.reserve(128 + request.request.input_json.size());
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("schema");
    w.string(request.schema);
    w.key("version");
    w.u64(request.version);
    w.key("request");
    w.begin_object();
    w.key("command");
    w.string(request.request.command);
    w.key("input");
    w.raw(request.request.input_json);
    w.end_object();
    w.end_object();
  }
  return std::move(sink.out);
}

std::string command_operation_id(std::string_view word) {
  std::string id(kOperationIdPrefix);
  id.append(word);
  id.append(kOperationIdSuffix);
  return id;
}

std::string command_artifact_id(std::string_view word, std::string_view content_sha256) {
  std::string id(kArtifactIdPrefix);
  id.append(word);
  id.push_back(':');
  id.append(content_sha256);
  return id;
}

quor_json::Result<PhysicalCommandResultV1> read_physical_command_result(quor_base::ByteView text) {
  return quor_json::read<PhysicalCommandResultV1>(text);
}

std::string result_canonical_bytes(const PhysicalCommandResultV1& result) { return quor_json::to_compact(result); }

}  // namespace quor_physical_local_runner::operation
