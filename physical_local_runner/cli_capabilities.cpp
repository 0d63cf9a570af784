#include "physical_local_runner/cli_capabilities.hpp"

#include "base/err/error.hpp"
#include "physical_local_runner/worker_modes.hpp"

namespace quor_physical_local_runner {

namespace ec = quor_engine_contracts;

const CliCommandRow* find_cli_command(std::string_view word) {
  for (const CliCommandRow& row : kCliCommands) {
    if (row.subcommand == word) return &row;
  }
  return nullptr;
}

PhysicalLocalCliCapabilitiesV0 cli_capabilities() {
  PhysicalLocalCliCapabilitiesV0 doc;
  doc.schema = std::string(kCliCapabilitiesSchema);
  doc.runner_version = std::string(kRunnerVersion);
  doc.commands.reserve(kCliCommands.size());
  for (const CliCommandRow& row : kCliCommands) {
    doc.commands.push_back({std::string(row.subcommand), std::string(row.input_schema),
                            std::string(row.output_schema), row.max_input_bytes});
  }
  return doc;
}

ec::LocalRunnerCapabilitiesV1 capabilities() {
  std::vector<ec::EngineOperationV1> ops;
  ops.reserve(kWorkerStages.size());
  for (const WorkerStageRow& row : kWorkerStages) {
    ops.push_back({std::string(kStageEngineId), std::string(row.operation_id), std::string(row.contract_id)});
  }
  auto doc = ec::capabilities_with_operations(std::move(ops));
  if (!doc) quor_base::internal_fault("the static Physical operation identity is valid");
  doc->runner_version = std::string(kRunnerVersion);
  return std::move(*doc);
}

}  // namespace quor_physical_local_runner
