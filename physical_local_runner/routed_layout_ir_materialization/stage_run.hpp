#pragma once
// The routed layout IR materialisation stage, run in the runner's own
// process: six bounded input reads, the bridge's projection and
// materialisation, and the result the command prints.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "engine_contracts/job.hpp"
#include "engine_contracts/result.hpp"

namespace quor_physical_local_runner::routed_layout_ir_materialization {

namespace code {
inline constexpr std::string_view kInvalidContract = "physical.local_runner.routed_layout_ir.invalid_contract";
inline constexpr std::string_view kLimit = "physical.local_runner.routed_layout_ir.limit";
inline constexpr std::string_view kUnsupported = "physical.local_runner.routed_layout_ir.unsupported";
inline constexpr std::string_view kInternal = "physical.local_runner.routed_layout_ir.internal";
inline constexpr std::string_view kOutputExists = "physical.local_runner.routed_layout_ir.output_exists";
}  // namespace code

inline constexpr std::string_view kFailureMessage =
    "local routed LayoutIR materialization failed within the requested boundary";
inline constexpr std::string_view kNumericPolicyId =
    "physical-zero-overflow-single-layer-centerline-to-layout-ir-exact.v0";
inline constexpr std::uint64_t kInputBound = 4194304;
inline constexpr std::uint64_t kInputsBound = 16777216;

// "completed", "failed" or "cancelled".
[[nodiscard]] quor_engine_contracts::EngineExecutionProvenanceV1 provenance(std::string_view job_sha256,
                                                                          std::string_view runtime_word);
[[nodiscard]] quor_engine_contracts::EngineResultV1 failed(const quor_engine_contracts::EngineJobV1& job,
                                                           std::string_view code);
[[nodiscard]] quor_engine_contracts::EngineResultV1 cancelled(const quor_engine_contracts::EngineJobV1& job,
                                                              std::string_view job_sha256);

struct OutputSet;
[[nodiscard]] quor_engine_contracts::EngineResultV1 succeeded(const quor_engine_contracts::EngineJobV1& job,
                                                              const OutputSet& set);

// Never fails as a call: every problem is a failed or cancelled result.
[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_linux(const quor_engine_contracts::EngineJobV1& job,
                                                                  quor_base::ByteView workspace_root,
                                                                  int pinned_root);

}  // namespace quor_physical_local_runner::routed_layout_ir_materialization
