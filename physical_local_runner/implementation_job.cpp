#include "physical_local_runner/implementation_job.hpp"

#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_local_runner {

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;

namespace {

constexpr std::uint32_t kMaxCpuSlots = 1024;
constexpr std::uint64_t kMaxMemoryBytes = 1125899906842624;  // 2^50

bool accepted_schema(std::string_view role, std::string_view schema) {
  if (role == "physical_request") return schema == "physical-implementation-request.v0";
  if (role == "logic_netlist") return br::is_logic_netlist_schema(schema);
  for (const RunKindRow& row : kRunKinds) {
    if (role == "constraints" && schema == row.constraints_schema) return true;
    if (role == "library" && schema == row.library_schema) return true;
    if (role == "process_target" && schema == row.process_target_schema) return true;
  }
  return false;
}

}  // namespace

std::expected<void, PhysicalLocalRunnerError> validate_supported_physical_job(const ec::EngineJobV1& job) {
  const auto refuse = std::unexpected(PhysicalLocalRunnerError::InvalidJob);
  if (job.operation != br::physical_implementation_operation_v0()) return refuse;
  if (ec::selected_class(job.device_preference.selection) != ec::DeviceClassV1::Cpu) return refuse;
  if (job.device_preference.fallback != ec::DeviceFallbackPolicyV1::Deny) return refuse;
  const ec::EngineResourceRequestV1& r = job.resources;
  if (r.cpu_slots < 1 || r.cpu_slots > kMaxCpuSlots) return refuse;
  if (r.memory_bytes < 1 || r.memory_bytes > kMaxMemoryBytes) return refuse;
  if (r.device_slots != 0 || r.device_memory_bytes != 0) return refuse;
  if (job.inputs.size() != kImplementationRoles.size()) return refuse;
  std::array<std::string_view, 5> schemas{};
  for (std::size_t role = 0; role < kImplementationRoles.size(); ++role) {
    const ec::EngineArtifactRefV1* found = nullptr;
    for (const ec::EngineArtifactRefV1& in : job.inputs) {
      if (in.role != kImplementationRoles[role]) continue;
      if (found != nullptr) return refuse;  // the role again
      found = &in;
    }
    if (found == nullptr || !accepted_schema(kImplementationRoles[role], found->artifact_schema)) return refuse;
    schemas[role] = found->artifact_schema;
  }
  for (const RunKindRow& row : kRunKinds) {
    if (schemas[2] == row.constraints_schema && schemas[3] == row.library_schema &&
        schemas[4] == row.process_target_schema) {
      return {};
    }
  }
  return refuse;
}

PhysicalLocalRunKind local_run_kind(std::span<const ec::EngineArtifactRefV1> inputs) {
  struct Test {
    std::string_view role;
    std::string_view schema;
    PhysicalLocalRunKind kind;
  };
  using K = PhysicalLocalRunKind;
  static constexpr std::array<Test, 8> kPrecedence{{
      {"process_target", "physical-synthetic-track-via-process-target.v0",
       K::SyntheticStandardCellPinTrackAccessQualification},
      {"library", "physical-synthetic-standard-cell-pin-access-library.v0",
       K::SyntheticStandardCellPinAccessProjection},
      {"constraints", "physical-synthetic-io-pad-placement-constraints.v0", K::SyntheticIoPadPlacement},
      {"constraints", "physical-synthetic-io-terminal-placement-constraints.v0", K::SyntheticIoTerminalPlacement},
      {"constraints", "physical-synthetic-io-edge-reservation-placement-constraints.v0",
       K::SyntheticIoEdgeReservationPlacement},
      {"constraints", "physical-synthetic-multi-row-macro-placement-constraints.v0",
       K::SyntheticMultiRowMacroPlacement},
      {"constraints", "physical-synthetic-placement-blockage-constraints.v0",
       K::BlockageAwareSyntheticUnitSitePlacement},
      {"library", "physical-unit-site-cell-library.v0", K::SyntheticUnitSitePlacement},
  }};
  for (const Test& t : kPrecedence) {
    for (const ec::EngineArtifactRefV1& in : inputs) {
      if (in.role == t.role && in.artifact_schema == t.schema) return t.kind;
    }
  }
  return K::FixedFloorplan;
}

}  // namespace quor_physical_local_runner
