#include "physical_local_runner/run_command.hpp"

#include <vector>

#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "physical_local_runner/worker_modes.hpp"

namespace quor_physical_local_runner {

namespace {

namespace ec = quor_engine_contracts;

// Writes one document line; a failed write is the runner's output error.
std::expected<void, CommandFailure> write_line(int out, std::string line) {
  line += '\n';
  if (!quor_base::io::write_all(out, line)) return std::unexpected(PhysicalLocalRunnerError::OutputIo);
  return {};
}

}  // namespace

ec::LocalRunnerCapabilitiesV1 capabilities() {
  std::vector<ec::EngineOperationV1> ops;
  ops.reserve(kWorkerStages.size());
  for (const WorkerStageRow& row : kWorkerStages) {
    ops.push_back({std::string(kStageEngineId), std::string(row.operation_id), std::string(row.contract_id)});
  }
  auto doc = ec::capabilities_with_operations(std::move(ops));
  if (!doc) {
    quor_base::internal_fault(std::string("the static Physical operation identity is valid: ") +
                              std::string(quor_base::enum_name(doc.error())));
  }
  doc->runner_version = std::string(ec::kLocalRunnerVersion);
  return std::move(*doc);
}

std::expected<void, CommandFailure> run_command_inner(const PhysicalLocalRunnerCommand& command, int in, int out,
                                                      const quor_base::Bytes& executable) {
  (void)in;
  (void)executable;
  switch (command.kind) {
    case CommandKind::Capabilities:
      return write_line(out, capabilities().json_bytes());
    default:
      return std::unexpected(CommandUnavailable{command.word});
  }
}

std::string failure_line(const CommandFailure& failure) {
  if (const auto* e = std::get_if<PhysicalLocalRunnerError>(&failure)) return json_line(*e);
  const auto& unavailable = std::get<CommandUnavailable>(failure);
  return quor_local_runner::error_line(quor_local_runner::kLocalRunnerErrorSchema,
                                      category(PhysicalLocalRunnerError::Usage),
                                      "quor-physical-runner: " + unavailable.word + " is not available in this build yet");
}

std::uint8_t failure_exit_code(const CommandFailure& failure) {
  if (const auto* e = std::get_if<PhysicalLocalRunnerError>(&failure)) return exit_code(*e);
  return exit_code(PhysicalLocalRunnerError::Usage);
}

}  // namespace quor_physical_local_runner
