#pragma once
// The engine result of a physical job, whatever happened to it: succeeded
// with its committed documents, failed with a code, or cancelled; each with
// the provenance of how far the run got.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine_contracts/result.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_local_runner {

// How far a run got.
enum class RunProgress : std::uint8_t { NotStarted, Attempted, Completed };

inline constexpr std::string_view kRunnerBuildId = "physical-local-runner-0.1.0-source-unqualified";
inline constexpr std::string_view kBuildSuffix = "-0.1.0-source-unqualified";

// General failure codes of a run.
namespace failure_code {
inline constexpr std::string_view kWorkspaceInput = "physical.local_runner.workspace_input";
inline constexpr std::string_view kMaxWallTime = "physical.local_runner.max_wall_time";
inline constexpr std::string_view kOutputExists = "physical.local_runner.output_exists";
inline constexpr std::string_view kOutputWrite = "physical.local_runner.output_write";
}  // namespace failure_code

// What a committed run hands to its succeeded result.
struct ValidatedOutputSet {
  quor_physical_runner_bridge::PhysicalBridgeOutputV0 layout;
  std::optional<quor_physical_runner_bridge::PhysicalBridgeOutputV0> pin_access;
  std::optional<quor_physical_runner_bridge::PhysicalBridgeOutputV0> pin_track;
  quor_base::Bytes envelope_bytes;
  std::string envelope_sha256;
  quor_base::Bytes manifest_bytes;
  std::string set_sha256;
  std::string job_sha256;
};

// The job's identity, or 64 "0" when the job cannot be written (never for an
// admitted job).
[[nodiscard]] std::string job_sha256_or_zero(const quor_engine_contracts::EngineJobV1& job);

// A result of this job with its status and cancellation state; outputs,
// failure and provenance are the caller's to fill.
[[nodiscard]] quor_engine_contracts::EngineResultV1 job_result(const quor_engine_contracts::EngineJobV1& job,
                                                               quor_engine_contracts::EngineResultStatusV1 status,
                                                               quor_engine_contracts::EngineCancellationStateV1 state);

[[nodiscard]] quor_engine_contracts::EngineExecutionProvenanceV1 provenance(
    const quor_engine_contracts::EngineJobV1& job, RunProgress progress);
[[nodiscard]] quor_engine_contracts::EngineResultV1 failed_result(const quor_engine_contracts::EngineJobV1& job,
                                                                  std::string_view code, RunProgress progress);
[[nodiscard]] quor_engine_contracts::EngineResultV1 cancelled_result(const quor_engine_contracts::EngineJobV1& job,
                                                                     RunProgress progress);
[[nodiscard]] quor_engine_contracts::EngineResultV1 succeeded_result(const quor_engine_contracts::EngineJobV1& job,
                                                                     ValidatedOutputSet set);

// "workspace://outputs/<job>/<set>/<file>"
[[nodiscard]] std::string output_uri(std::string_view job_sha256, std::string_view set_sha256,
                                     std::string_view file_name);

}  // namespace quor_physical_local_runner
