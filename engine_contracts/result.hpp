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

  // The strict reader: shape only. An absent or null optional member reads
  // as absent.
  static quor_json::Result<EngineResultV1> read_json(quor_base::ByteView text);
  // The canonical form without validation: compact, declaration order,
  // absent optional members left out, no trailing LF.
  void write_json(quor_json::Sink& sink) const;
  [[nodiscard]] std::string json_bytes() const;
  // Validates, then the canonical form.
  [[nodiscard]] std::expected<std::string, EngineContractError> canonical_json_bytes() const;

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

template <>
struct quor_json::Describe<quor_engine_contracts::EngineFailureV1> {
  using T = quor_engine_contracts::EngineFailureV1;
  static constexpr auto json = record<T>("EngineFailureV1", field<&T::code>("code"), field<&T::message>("message"),
                                         field<&T::retryable>("retryable"));
};
template <>
struct quor_json::Describe<quor_engine_contracts::EngineCancellationOutcomeV1> {
  using T = quor_engine_contracts::EngineCancellationOutcomeV1;
  static constexpr auto json = record<T>("EngineCancellationOutcomeV1",
                                         field<&T::cancellation_id>("cancellation_id"), field<&T::state>("state"));
};
template <>
struct quor_json::Describe<quor_engine_contracts::EngineExecutionProvenanceV1> {
  using T = quor_engine_contracts::EngineExecutionProvenanceV1;
  static constexpr auto json = record<T>(
      "EngineExecutionProvenanceV1", field<&T::runner_build_id>("runner_build_id"),
      field<&T::engine_build_id>("engine_build_id"), field<&T::resolved_placement>("resolved_placement"),
      field<&T::resolved_device_class>("resolved_device_class"), field<&T::backend_id>("backend_id"),
      field<&T::device_fingerprint>("device_fingerprint"), field<&T::runtime_fingerprint>("runtime_fingerprint"),
      field<&T::numeric_policy_id>("numeric_policy_id"), field<&T::job_sha256>("job_sha256"),
      field<&T::fallback_reason>("fallback_reason"));
};
template <>
struct quor_json::Describe<quor_engine_contracts::EngineResultV1> {
  using T = quor_engine_contracts::EngineResultV1;
  static constexpr auto json = record<T>(
      "EngineResultV1", field<&T::schema>("schema"), field<&T::job_id>("job_id"), field<&T::status>("status"),
      field<&T::outputs>("outputs"), field<&T::failure>("failure"), field<&T::cancellation>("cancellation"),
      field<&T::provenance>("provenance"));
};
