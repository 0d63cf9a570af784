#pragma once
// Typed command results as the runner's dispatcher writes them, built
// directly for the artifact store tests: any storable command around a
// given payload, with every identity field consistent.
#include <string>
#include <string_view>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/cli_capabilities.hpp"
#include "physical_local_runner/operation/command_documents.hpp"

namespace stored_result_fixture {

namespace op = quor_physical_local_runner::operation;

inline op::PhysicalCommandResultV1 result(std::string command, std::string_view payload_json,
                                          std::string request = "request") {
  op::PhysicalCommandResultV1 r;
  const auto* row = quor_physical_local_runner::find_cli_command(command);
  auto payload = quor_json::parse_value(payload_json);
  const std::string sorted = quor_json::to_compact(*payload);
  r.schema = std::string(op::kCommandResultSchema);
  r.version = 1;
  r.operation_id = op::command_operation_id(command);
  r.input_schema = row ? std::string(row->input_schema) : "";
  r.artifact.content_sha256 = quor_base::hash::sha256_hex(sorted);
  r.artifact.artifact_id = op::command_artifact_id(command, r.artifact.content_sha256);
  r.artifact.artifact_schema = row ? std::string(row->output_schema) : "";
  r.artifact.media_type = std::string(op::kMediaTypeJson);
  r.artifact.size_bytes = sorted.size();
  r.artifact.execution_semantics = "Deterministic local computation; no signoff authority.";
  r.artifact.payload = std::move(*payload);
  auto& p = r.provenance;
  p.contract_version = 1;
  p.engine = "physical";
  p.engine_version = "0.1.0";
  p.implementation = std::string(op::kDispatcherImplementation);
  if (command == "verify-detailed-route" || command == "optimize-detailed-route") {
    const std::string module = command == "verify-detailed-route" ? "verify_detailed_route" : "optimize_detailed_route";
    p.implementation = "quor_physical_local_runner::" + module + "::execute_" + module + "_v1";
    p.workspace_read_used = true;
  }
  p.operation_id = r.operation_id;
  p.request_sha256 = quor_base::hash::sha256_hex(request);
  p.deterministic = true;
  r.command = std::move(command);
  return r;
}

inline std::string bytes(const op::PhysicalCommandResultV1& r) { return op::result_canonical_bytes(r); }

}  // namespace stored_result_fixture
