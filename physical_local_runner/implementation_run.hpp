#pragma once
// One admitted physical implementation job, run to its end inside the
// worker: read the five inputs from the workspace, run the placement stage of
// the job's run kind, check what it returned, commit the output set and
// answer with the engine result. Nothing here returns an error: every
// failure, refusal or cancellation is a failed or cancelled result.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/engine_results.hpp"
#include "physical_local_runner/implementation_job.hpp"
#include "physical_local_runner/output_set_manifest.hpp"

namespace quor_physical_local_runner {

using quor_physical_runner_bridge::PhysicalBridgeOutputV0;

// Byte limits of the five inputs, in role order, and of all five together.
inline constexpr std::array<std::uint64_t, 5> kImplementationInputLimits{65536, 268435456, 67108864, 67108864,
                                                                         67108864};
inline constexpr std::uint64_t kImplementationInputTotalLimit = 268435456;

// The five input documents, in role order, exactly as read.
struct ResolvedPhysicalInputs {
  std::array<quor_base::Bytes, 5> bytes;
};

// The outputs of a stage after their identities were checked.
struct StageOutputs {
  PhysicalBridgeOutputV0 layout;
  std::optional<PhysicalBridgeOutputV0> pin_access;
  std::optional<PhysicalBridgeOutputV0> pin_track;
};

// The parts of a run that the stage bridge and the document libraries
// provide. A part that is missing fails the run like a failing stage: the
// run kind's code, attempted.
struct ImplementationRunParts {
  // The placement stage of each run kind: its outputs, or nothing on failure.
  using Stage = std::optional<std::vector<PhysicalBridgeOutputV0>> (*)(const quor_engine_contracts::EngineJobV1& job,
                                                                       const ResolvedPhysicalInputs& inputs);
  // Parses the documents and checks them against the inputs and each other.
  using DocumentChecks = bool (*)(const quor_engine_contracts::EngineJobV1& job, PhysicalLocalRunKind kind,
                                  const ResolvedPhysicalInputs& inputs, const StageOutputs& outputs);
  // The run envelope's canonical bytes.
  using RunEnvelope = std::optional<quor_base::Bytes> (*)(const quor_engine_contracts::EngineJobV1& job,
                                                          PhysicalLocalRunKind kind,
                                                          const ResolvedPhysicalInputs& inputs,
                                                          const StageOutputs& outputs, std::string_view job_sha256);
  std::array<Stage, 9> stages{};
  DocumentChecks check_documents = nullptr;
  RunEnvelope run_envelope = nullptr;
};

// The parts wired into this build.
[[nodiscard]] const ImplementationRunParts& implementation_run_parts();

// The job carries a cancellation deadline and the system clock, in whole
// milliseconds since the epoch (0 before it), is at or past it.
[[nodiscard]] bool deadline_elapsed(const quor_engine_contracts::EngineJobV1& job);

// The five inputs, each from the first job input of its role, under its own
// limit and the running total; any failure is nothing.
[[nodiscard]] std::optional<ResolvedPhysicalInputs> read_implementation_inputs(
    const quor_engine_contracts::EngineJobV1& job, quor_base::ByteView workspace_root);

// The stage's outputs hold exactly the documents of the run kind, each with
// its fixed identity and a digest that matches its bytes.
[[nodiscard]] std::optional<StageOutputs> check_stage_outputs(PhysicalLocalRunKind kind,
                                                              std::vector<PhysicalBridgeOutputV0> outputs);

// The manifest of the set, entries in file order.
[[nodiscard]] PhysicalLocalOutputSetManifestV0 output_set_manifest(PhysicalLocalRunKind kind,
                                                                   std::string_view job_sha256,
                                                                   const StageOutputs& outputs,
                                                                   std::string_view envelope_sha256,
                                                                   std::uint64_t envelope_size);

[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_admitted_job(const quor_engine_contracts::EngineJobV1& job,
                                                                         quor_base::ByteView workspace_root);
[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_admitted_job_with(
    const quor_engine_contracts::EngineJobV1& job, quor_base::ByteView workspace_root,
    const ImplementationRunParts& parts);

}  // namespace quor_physical_local_runner
