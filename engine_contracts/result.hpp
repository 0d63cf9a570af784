#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/field_rules.hpp"
#include "engine_contracts/job.hpp"

namespace quor_engine_contracts {

inline constexpr std::string_view kEngineResultSchema = "tessavirn.engine.result.v1";

enum class EngineResultStatusV1 : std::uint8_t { Succeeded, Failed, Cancelled };
enum class EngineCancellationStateV1 : std::uint8_t { NotRequested, Requested, Acknowledged };

struct EngineFailureV1 {
  std::string code;
  std::string message;
  bool retryable = false;

  [[nodiscard]] ContractCheck validate() const;
  bool operator==(const EngineFailureV1&) const = default;
};

struct EngineCancellationOutcomeV1 {
  std::string cancellation_id;
  EngineCancellationStateV1 state = EngineCancellationStateV1::NotRequested;

  bool operator==(const EngineCancellationOutcomeV1&) const = default;
};

struct EngineExecutionProvenanceV1 {
  std::string runner_build_id;
  std::string engine_build_id;
  ExecutionPlacementV1 resolved_placement = ExecutionPlacementV1::Local;
  DeviceClassV1 resolved_device_class = DeviceClassV1::Cpu;
  std::string backend_id;
  std::string device_fingerprint;
  std::string runtime_fingerprint;
  std::string numeric_policy_id;
  std::string job_sha256;
  std::optional<std::string> fallback_reason;

  bool operator==(const EngineExecutionProvenanceV1&) const = default;
};

struct EngineResultV1 {
  std::string schema;
  std::string job_id;
  EngineResultStatusV1 status = EngineResultStatusV1::Succeeded;
  std::vector<EngineArtifactRefV1> outputs;
  std::optional<EngineFailureV1> failure;
  EngineCancellationOutcomeV1 cancellation;
  EngineExecutionProvenanceV1 provenance;

  // Self-contained checks, first violation only.
  [[nodiscard]] ContractCheck validate() const;
  // Job, then result, then the bindings between them.
  [[nodiscard]] ContractCheck validate_against(const EngineJobV1& job) const;

  bool operator==(const EngineResultV1&) const = default;
};

// The device-fallback rule between a job's preference and a result's provenance.
[[nodiscard]] ContractCheck validate_device_resolution(const DevicePreferenceV1& preference,
                                                       const EngineExecutionProvenanceV1& provenance);

// Reasons carried by InvalidResultState and InvalidFallback.
namespace reason {
inline constexpr std::string_view kAcknowledgedNotCancelled = "an acknowledged cancellation must end as cancelled";
inline constexpr std::string_view kSucceededWithFailure = "a successful result cannot carry failure";
inline constexpr std::string_view kSucceededWithoutOutput = "a successful result requires an output";
inline constexpr std::string_view kFailedWithoutFailure = "a failed result requires failure";
inline constexpr std::string_view kCancelledWithFailure = "a cancelled result cannot carry failure";
inline constexpr std::string_view kCancelledNotAcknowledged = "a cancelled result requires acknowledged cancellation";
inline constexpr std::string_view kFallbackOnlyToCpu = "v1 permits fallback only to the CPU reference class";
inline constexpr std::string_view kFallbackNeedsReason = "fallback provenance requires a reason";
inline constexpr std::string_view kFallbackWithoutMismatch = "fallback provenance is present without a selection mismatch";
}  // namespace reason

}  // namespace quor_engine_contracts

template <>
struct quor_base::EnumTable<quor_engine_contracts::EngineResultStatusV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"succeeded", ""}, {"failed", ""}, {"cancelled", ""}}};
};
template <>
struct quor_base::EnumTable<quor_engine_contracts::EngineCancellationStateV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"not_requested", ""}, {"requested", ""}, {"acknowledged", ""}}};
};
