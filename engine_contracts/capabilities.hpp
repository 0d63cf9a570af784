#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "engine_contracts/job.hpp"

namespace quor_engine_contracts {

inline constexpr std::string_view kLocalRunnerCapabilitiesSchema = "tessavirn.localRunner.capabilities.v1";
inline constexpr std::string_view kLocalRunnerVersion = "0.1.0";
// The largest job document a local runner reads (32 MiB).
inline constexpr std::uint64_t kMaxJobBytes = 33554432;

// What a local engine runner accepts. Written for callers and people; never
// read back by the suite.
struct LocalRunnerCapabilitiesV1 {
  std::string schema;
  std::string runner_version;
  std::vector<ExecutionPlacementV1> execution_placements;
  std::vector<std::string> supported_job_schemas;
  std::vector<std::string> supported_result_schemas;
  std::uint64_t max_job_bytes = 0;
  std::vector<EngineOperationV1> wired_operations;  // sorted, unique

  // Compact JSON, keys in declaration order, no trailing LF.
  void write_json(quor_json::Sink& sink) const;
  [[nodiscard]] std::string json_bytes() const;

  bool operator==(const LocalRunnerCapabilitiesV1&) const = default;
};

// Its only alternative has no message; the name is its rendering.
enum class LocalRunnerCapabilityError : std::uint8_t { InvalidOperation };

// The fixed document with no wired operations.
[[nodiscard]] LocalRunnerCapabilitiesV1 capabilities();
// Checks every id of every operation, then sorts and de-duplicates them.
[[nodiscard]] std::expected<LocalRunnerCapabilitiesV1, LocalRunnerCapabilityError> capabilities_with_operations(
    std::vector<EngineOperationV1> operations);

}  // namespace quor_engine_contracts

template <>
struct quor_base::EnumTable<quor_engine_contracts::LocalRunnerCapabilityError> {
  static constexpr std::array<EnumRow, 1> rows{{{"InvalidOperation", "InvalidOperation"}}};
};
template <>
struct quor_json::Describe<quor_engine_contracts::LocalRunnerCapabilitiesV1> {
  using T = quor_engine_contracts::LocalRunnerCapabilitiesV1;
  static constexpr auto json = record<T>(
      "LocalRunnerCapabilitiesV1", field<&T::schema>("schema"), field<&T::runner_version>("runner_version"),
      field<&T::execution_placements>("execution_placements"),
      field<&T::supported_job_schemas>("supported_job_schemas"),
      field<&T::supported_result_schemas>("supported_result_schemas"), field<&T::max_job_bytes>("max_job_bytes"),
      field<&T::wired_operations>("wired_operations"));
};
