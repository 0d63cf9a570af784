#include "engine_contracts/job.hpp"

namespace quor_engine_contracts {

namespace {

// The RTL engine's simulation capability probe, the only job without inputs.
constexpr std::string_view kProbeEngineId = "rtl-engine";
constexpr std::string_view kProbeOperationId = "simulate-v2-capabilities";
constexpr std::string_view kProbeContractId = "tessavirn.rtl.simulation-capabilities.v2";
constexpr std::uint32_t kProbeCpuSlots = 1;
constexpr std::uint64_t kProbeMemoryBytes = 536870912;  // 512 MiB
constexpr std::uint64_t kProbeMaxWallTimeMs = 30000;

ContractCheck fail(std::string_view field, std::string_view why) {
  return std::unexpected(EngineContractError::invalid_field(field, why));
}

}  // namespace

ContractCheck EngineCancellationV1::validate() const {
  if (auto r = validate_identifier("cancellation.cancellation_id", cancellation_id); !r) return r;
  if (deadline_unix_ms && *deadline_unix_ms == 0) return fail("cancellation.deadline_unix_ms", reason::kNonZeroWhenPresent);
  return {};
}

bool EngineJobV1::is_capability_probe() const {
  return operation.engine_id == kProbeEngineId && operation.operation_id == kProbeOperationId &&
         operation.contract_id == kProbeContractId && execution_placement == ExecutionPlacementV1::Cloud &&
         selected_class(device_preference.selection) == DeviceClassV1::Cpu &&
         device_preference.fallback == DeviceFallbackPolicyV1::Deny && resources.cpu_slots == kProbeCpuSlots &&
         resources.memory_bytes == kProbeMemoryBytes && resources.device_slots == 0 &&
         resources.device_memory_bytes == 0 && resources.max_wall_time_ms == kProbeMaxWallTimeMs &&
         !cancellation.deadline_unix_ms.has_value();
}

ContractCheck EngineJobV1::validate() const {
  if (schema != kEngineJobSchema) {
    return std::unexpected(EngineContractError::unsupported_schema("job.schema", schema));
  }
  if (auto r = validate_identifier("job.job_id", job_id); !r) return r;
  if (auto r = validate_identifier("operation.engine_id", operation.engine_id); !r) return r;
  if (auto r = validate_identifier("operation.operation_id", operation.operation_id); !r) return r;
  if (auto r = validate_identifier("operation.contract_id", operation.contract_id); !r) return r;

  const DeviceSelectionV1& selection = device_preference.selection;
  if (const std::string* backend = selected_backend(selection)) {
    if (auto r = validate_identifier("device_preference.selection.value", *backend); !r) return r;
  }
  const std::optional<DeviceClassV1> cls = selected_class(selection);
  if (cls == DeviceClassV1::Cpu && device_preference.fallback == DeviceFallbackPolicyV1::AllowCpuReference) {
    return fail("device_preference.fallback", reason::kCpuFallback);
  }
  if (resources.cpu_slots == 0) return fail("resources.cpu_slots", reason::kNonZero);
  if (resources.memory_bytes == 0) return fail("resources.memory_bytes", reason::kNonZero);
  if (resources.max_wall_time_ms == 0) return fail("resources.max_wall_time_ms", reason::kNonZero);
  if (resources.device_slots != 0 && cls == DeviceClassV1::Cpu) {
    return fail("resources.device_slots", reason::kCpuDeviceSlots);
  }
  if (resources.device_slots == 0 && resources.device_memory_bytes != 0) {
    return fail("resources.device_memory_bytes", reason::kDeviceMemoryWithoutSlot);
  }
  if (resources.device_slots == 0 &&
      (cls == DeviceClassV1::PortableGpu || cls == DeviceClassV1::SpecializedGpu)) {
    return fail("resources.device_slots", reason::kAcceleratorNeedsSlot);
  }
  if (auto r = validate_artifacts("job.inputs", inputs, !is_capability_probe()); !r) return r;
  return cancellation.validate();
}

quor_json::Result<EngineJobV1> EngineJobV1::read_json(quor_base::ByteView text) {
  return quor_json::read<EngineJobV1>(text);
}

std::expected<std::string, EngineContractError> EngineJobV1::canonical_json_bytes() const {
  if (auto r = validate(); !r) return std::unexpected(std::move(r.error()));
  return quor_json::to_compact(*this);
}

std::expected<std::string, EngineContractError> EngineJobV1::content_sha256() const {
  if (auto r = validate(); !r) return std::unexpected(std::move(r.error()));
  // The digest of exactly the canonical bytes, hashed as they are written.
  return quor_json::content_sha256(*this);
}

}  // namespace quor_engine_contracts
