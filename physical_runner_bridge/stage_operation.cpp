#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge {

namespace ec = quor_engine_contracts;

ec::EngineOperationV1 physical_implementation_operation_v0() {
  return {std::string(kPhysicalEngineId), std::string(kImplementOperationId), std::string(kImplementContractId)};
}

bool is_logic_netlist_schema(std::string_view schema) {
  return schema == "logic-netlist-0" || schema == "logic-netlist-1" || schema == "logic-netlist-2";
}

namespace detail {

std::string_view code_word(RouteValidationKind kind) {
  switch (kind) {
    case RouteValidationKind::InvalidJob: return "invalid_job";
    case RouteValidationKind::UnsupportedOperation: return "unsupported_operation";
    case RouteValidationKind::UnsupportedPlacement: return "unsupported_placement";
    case RouteValidationKind::UnsupportedResources: return "unsupported_resources";
    case RouteValidationKind::InputIdentity: return "input_identity";
  }
  return "";
}

ec::EngineOperationV1 route_stage_operation(const RouteStageSpec& spec) {
  return {std::string(kPhysicalEngineId), std::string(spec.word), std::string(spec.contract_id)};
}

namespace {

constexpr std::uint64_t kSingleSlotMemoryMax = 536870912;

std::unexpected<RouteValidation> refuse(RouteValidationKind kind) { return std::unexpected(RouteValidation{kind, {}}); }

bool cpu_only(const ec::EngineJobV1& job) {
  const auto cls = ec::selected_class(job.device_preference.selection);
  return cls == ec::DeviceClassV1::Cpu && job.device_preference.fallback == ec::DeviceFallbackPolicyV1::Deny &&
         job.resources.device_slots == 0 && job.resources.device_memory_bytes == 0;
}

}  // namespace

std::expected<void, RouteValidation> validate_route_stage_job(const ec::EngineJobV1& job, const RouteStageSpec& spec) {
  if (auto ok = job.validate(); !ok) return std::unexpected(RouteValidation{RouteValidationKind::InvalidJob, ok.error()});
  const ec::EngineOperationV1& op = job.operation;
  if (op.engine_id != kPhysicalEngineId || op.operation_id != spec.word || op.contract_id != spec.contract_id) {
    return refuse(RouteValidationKind::UnsupportedOperation);
  }
  if (spec.checks_placement && job.execution_placement != ec::ExecutionPlacementV1::Local) {
    return refuse(RouteValidationKind::UnsupportedPlacement);
  }
  if (!cpu_only(job)) return refuse(RouteValidationKind::UnsupportedResources);
  if (spec.single_slot_half_gib &&
      (job.resources.cpu_slots != 1 || job.resources.memory_bytes > kSingleSlotMemoryMax)) {
    return refuse(RouteValidationKind::UnsupportedResources);
  }
  if (job.inputs.size() != spec.positions.size()) return refuse(RouteValidationKind::UnsupportedResources);
  for (std::size_t i = 0; i < spec.positions.size(); ++i) {
    const RoutePosition& want = spec.positions[i];
    const ec::EngineArtifactRefV1& got = job.inputs[i];
    if (!want.artifact_id.empty() && got.artifact_id != want.artifact_id) {
      return refuse(RouteValidationKind::InputIdentity);
    }
    if (got.role != want.role) return refuse(RouteValidationKind::InputIdentity);
    const bool schema_ok =
        want.schema.empty() ? is_logic_netlist_schema(got.artifact_schema) : got.artifact_schema == want.schema;
    if (!schema_ok) return refuse(RouteValidationKind::InputIdentity);
  }
  return {};
}

}  // namespace detail

}  // namespace quor_physical_runner_bridge
