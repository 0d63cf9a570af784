#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/err/error.hpp"
#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/field_rules.hpp"

namespace quor_engine_contracts {

inline constexpr std::string_view kEngineJobSchema = "tessavirn.engine.job.v1";

// Identities are lowercase hexadecimal SHA-256 digests.
using quor_base::hash::hex_lower;

// `EngineOperationV1`: equal when all three ids are byte-equal.
struct EngineOperationV1 {
  std::string engine_id;
  std::string operation_id;
  std::string contract_id;

  bool operator==(const EngineOperationV1&) const = default;
  // Byte order of engine, operation, then contract id.
  auto operator<=>(const EngineOperationV1&) const = default;
};

enum class ExecutionPlacementV1 : std::uint8_t { Local, Cloud, Private };
enum class DeviceClassV1 : std::uint8_t { Cpu, PortableGpu, SpecializedGpu };
enum class DeviceFallbackPolicyV1 : std::uint8_t { Deny, AllowCpuReference };

// Device selection: "auto", a device class, or one named backend (its id).
struct DeviceSelectionAuto {
  bool operator==(const DeviceSelectionAuto&) const = default;
};
using DeviceSelectionV1 = std::variant<DeviceSelectionAuto, DeviceClassV1, std::string>;

struct DevicePreferenceV1 {
  DeviceSelectionV1 selection;
  DeviceFallbackPolicyV1 fallback = DeviceFallbackPolicyV1::Deny;

  bool operator==(const DevicePreferenceV1&) const = default;
};

struct EngineResourceRequestV1 {
  std::uint32_t cpu_slots = 0;
  std::uint64_t memory_bytes = 0;
  std::uint16_t device_slots = 0;
  std::uint64_t device_memory_bytes = 0;
  std::uint64_t max_wall_time_ms = 0;

  bool operator==(const EngineResourceRequestV1&) const = default;
};

struct EngineCancellationV1 {
  std::string cancellation_id;
  std::optional<std::uint64_t> deadline_unix_ms;

  [[nodiscard]] ContractCheck validate() const;
  bool operator==(const EngineCancellationV1&) const = default;
};

struct EngineJobV1 {
  std::string schema;
  std::string job_id;
  EngineOperationV1 operation;
  ExecutionPlacementV1 execution_placement = ExecutionPlacementV1::Local;
  DevicePreferenceV1 device_preference;
  EngineResourceRequestV1 resources;
  std::vector<EngineArtifactRefV1> inputs;
  EngineCancellationV1 cancellation;

  // The strict reader: shape only, no validation. Accepts any member order,
  // white space, escapes, null for the absent deadline, the positional
  // array form of records and {"name": null} for enumeration values.
  static quor_json::Result<EngineJobV1> read_json(quor_base::ByteView text);

  // First violation in the fixed check order.
  [[nodiscard]] ContractCheck validate() const;
  // Validates, then writes the compact canonical form (no trailing LF).
  [[nodiscard]] std::expected<std::string, EngineContractError> canonical_json_bytes() const;
  // The job SHA-256: 64 lowercase hex over the canonical bytes.
  [[nodiscard]] std::expected<std::string, EngineContractError> content_sha256() const;
  // The one job that may carry no inputs: the RTL engine's simulation
  // capability probe, with its exact resources and no deadline.
  [[nodiscard]] bool is_capability_probe() const;

  bool operator==(const EngineJobV1&) const = default;
};

// Selection queries that keep callers independent of the variant layout.
inline bool is_auto(const DeviceSelectionV1& s) { return std::holds_alternative<DeviceSelectionAuto>(s); }
inline std::optional<DeviceClassV1> selected_class(const DeviceSelectionV1& s) {
  if (auto* c = std::get_if<DeviceClassV1>(&s)) return *c;
  return std::nullopt;
}
inline const std::string* selected_backend(const DeviceSelectionV1& s) {
  return std::get_if<std::string>(&s);
}

}  // namespace quor_engine_contracts

template <>
struct quor_base::EnumTable<quor_engine_contracts::ExecutionPlacementV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"local", ""}, {"cloud", ""}, {"private", ""}}};
};
template <>
struct quor_base::EnumTable<quor_engine_contracts::DeviceClassV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"cpu", ""}, {"portable_gpu", ""}, {"specialized_gpu", ""}}};
};
template <>
struct quor_base::EnumTable<quor_engine_contracts::DeviceFallbackPolicyV1> {
  static constexpr std::array<EnumRow, 2> rows{{{"deny", ""}, {"allow_cpu_reference", ""}}};
};

// JSON forms: keys in declaration order, absent optional members left out.
template <>
struct quor_json::Describe<quor_engine_contracts::EngineArtifactRefV1> {
  using T = quor_engine_contracts::EngineArtifactRefV1;
  static constexpr auto json =
      record<T>("EngineArtifactRefV1", field<&T::artifact_id>("artifact_id"), field<&T::role>("role"),
                field<&T::artifact_schema>("artifact_schema"), field<&T::uri>("uri"), field<&T::sha256>("sha256"));
};
template <>
struct quor_json::Describe<quor_engine_contracts::EngineOperationV1> {
  using T = quor_engine_contracts::EngineOperationV1;
  static constexpr auto json = record<T>("EngineOperationV1", field<&T::engine_id>("engine_id"),
                                         field<&T::operation_id>("operation_id"),
                                         field<&T::contract_id>("contract_id"));
};
template <>
struct quor_json::Describe<quor_engine_contracts::EngineResourceRequestV1> {
  using T = quor_engine_contracts::EngineResourceRequestV1;
  static constexpr auto json = record<T>(
      "EngineResourceRequestV1", field<&T::cpu_slots>("cpu_slots"), field<&T::memory_bytes>("memory_bytes"),
      field<&T::device_slots>("device_slots"), field<&T::device_memory_bytes>("device_memory_bytes"),
      field<&T::max_wall_time_ms>("max_wall_time_ms"));
};
template <>
struct quor_json::Describe<quor_engine_contracts::EngineCancellationV1> {
  using T = quor_engine_contracts::EngineCancellationV1;
  static constexpr auto json = record<T>("EngineCancellationV1", field<&T::cancellation_id>("cancellation_id"),
                                         field<&T::deadline_unix_ms>("deadline_unix_ms"));
};
template <>
struct quor_json::Describe<quor_engine_contracts::DeviceSelectionV1> {
  // "mode" then "value"; other members are skipped when read.
  static constexpr auto json =
      adjacent<quor_engine_contracts::DeviceSelectionV1>("DeviceSelectionV1", "mode", "value", unit("auto"),
                                                         newtype<quor_engine_contracts::DeviceClassV1>("class"),
                                                         newtype<std::string>("exact_backend"));
};
template <>
struct quor_json::Describe<quor_engine_contracts::DevicePreferenceV1> {
  using T = quor_engine_contracts::DevicePreferenceV1;
  static constexpr auto json =
      record<T>("DevicePreferenceV1", field<&T::selection>("selection"), field<&T::fallback>("fallback"));
};
template <>
struct quor_json::Describe<quor_engine_contracts::EngineJobV1> {
  using T = quor_engine_contracts::EngineJobV1;
  static constexpr auto json = record<T>(
      "EngineJobV1", field<&T::schema>("schema"), field<&T::job_id>("job_id"), field<&T::operation>("operation"),
      field<&T::execution_placement>("execution_placement"), field<&T::device_preference>("device_preference"),
      field<&T::resources>("resources"), field<&T::inputs>("inputs"), field<&T::cancellation>("cancellation"));
};
