#include "engine_contracts/capabilities.hpp"

#include <algorithm>

#include "engine_contracts/result.hpp"

namespace quor_engine_contracts {

void LocalRunnerCapabilitiesV1::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }

std::string LocalRunnerCapabilitiesV1::json_bytes() const { return quor_json::to_compact(*this); }

LocalRunnerCapabilitiesV1 capabilities() {
  LocalRunnerCapabilitiesV1 doc;
  doc.schema = std::string(kLocalRunnerCapabilitiesSchema);
  doc.runner_version = std::string(kLocalRunnerVersion);
  doc.execution_placements = {ExecutionPlacementV1::Local};
  doc.supported_job_schemas = {std::string(kEngineJobSchema)};
  doc.supported_result_schemas = {std::string(kEngineResultSchema)};
  doc.max_job_bytes = kMaxJobBytes;
  return doc;
}

std::expected<LocalRunnerCapabilitiesV1, LocalRunnerCapabilityError> capabilities_with_operations(
    std::vector<EngineOperationV1> operations) {
  for (const EngineOperationV1& op : operations) {
    if (!is_identifier(op.engine_id) || !is_identifier(op.operation_id) || !is_identifier(op.contract_id)) {
      return std::unexpected(LocalRunnerCapabilityError::InvalidOperation);
    }
  }
  // std::string compares unsigned bytes, a proper prefix first.
  std::sort(operations.begin(), operations.end());
  operations.erase(std::unique(operations.begin(), operations.end()), operations.end());
  LocalRunnerCapabilitiesV1 doc = capabilities();
  doc.wired_operations = std::move(operations);
  return doc;
}

}  // namespace quor_engine_contracts
