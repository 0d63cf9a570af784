// The physical run envelope: the nine run kinds, validation in its fixed
// order and the canonical bytes.
#include "eda_artifacts/physical_run.hpp"

#include "eda_artifacts/detail/physical_rules.hpp"
#include "eda_artifacts/physical_request.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalRunEnvelopeError;
using Kind = PhysicalRunEnvelopeErrorKind;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) { return std::unexpected(Error::of(kind, text)); }

constexpr std::string_view kFixedFloorplan = "physical-fixed-floorplan-constraints.v0";
constexpr std::string_view kCellLibrary = "physical-cell-library.v0";
constexpr std::string_view kUnitSiteLibrary = "physical-unit-site-cell-library.v0";
constexpr std::string_view kProcessTarget = "physical-process-target.v0";
constexpr std::string_view kIoPadConstraints = "physical-synthetic-io-pad-placement-constraints.v0";
constexpr std::string_view kPinAccessLibrary = "physical-synthetic-standard-cell-pin-access-library.v0";
constexpr std::string_view kRoutingLayerTarget = "physical-synthetic-routing-layer-process-target.v0";

constexpr std::uint16_t kMaxCpuThreads = 1024;
constexpr std::uint64_t kMaxMemoryBytes = std::uint64_t{1} << 50;

}  // namespace

const std::array<PhysicalRunKindSchemas, 9> kPhysicalRunKinds{{
    {"fixed_floorplan.v0", kFixedFloorplan, kCellLibrary, kProcessTarget},
    {"synthetic_unit_site_placement.v0", kFixedFloorplan, kUnitSiteLibrary, kProcessTarget},
    {"blockage_aware_synthetic_unit_site_placement.v0", "physical-synthetic-placement-blockage-constraints.v0",
     kUnitSiteLibrary, kProcessTarget},
    {"synthetic_multi_row_macro_placement.v0", "physical-synthetic-multi-row-macro-placement-constraints.v0",
     kUnitSiteLibrary, kProcessTarget},
    {"synthetic_io_edge_reservation_placement.v0",
     "physical-synthetic-io-edge-reservation-placement-constraints.v0", kUnitSiteLibrary, kProcessTarget},
    {"synthetic_io_terminal_placement.v0", "physical-synthetic-io-terminal-placement-constraints.v0",
     kUnitSiteLibrary, kProcessTarget},
    {"synthetic_io_pad_placement.v0", kIoPadConstraints, "physical-synthetic-io-pad-cell-library.v0",
     kRoutingLayerTarget},
    {"synthetic_standard_cell_pin_access_projection.v0", kIoPadConstraints, kPinAccessLibrary, kRoutingLayerTarget},
    {"synthetic_standard_cell_pin_track_access_qualification.v0", kIoPadConstraints, kPinAccessLibrary,
     "physical-synthetic-track-via-process-target.v0"},
}};

const PhysicalRunKindSchemas* find_physical_run_kind(std::string_view run_kind) {
  for (const auto& k : kPhysicalRunKinds) {
    if (k.run_kind == run_kind) return &k;
  }
  return nullptr;
}

Error Error::of(Kind kind, std::string_view text) { return Error{kind, std::string(text), 0}; }
Error Error::input_count(std::uint64_t count) { return Error{Kind::InputCountMismatch, {}, count}; }

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (kind == Kind::InputCountMismatch) return out + "(" + std::to_string(count) + ")";
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

void PhysicalRunProducerV0::write_json(std::string& out) const { out += quor_json::to_compact(*this); }
void PhysicalRunArtifactRefV0::write_json(std::string& out) const { out += quor_json::to_compact(*this); }

std::expected<void, Error> validate_artifact(const PhysicalRunArtifactRefV0& ref) {
  if (!detail::is_identifier(ref.artifact_id)) return fail(Kind::InvalidField, "artifact.artifact_id");
  if (!detail::is_identifier(ref.role)) return fail(Kind::InvalidField, "artifact.role");
  if (!detail::is_identifier(ref.artifact_schema)) return fail(Kind::InvalidField, "artifact.artifact_schema");
  if (!detail::is_digest(ref.sha256)) return fail(Kind::InvalidSha256, "artifact.sha256");
  return {};
}

quor_json::Result<PhysicalRunEnvelopeV0> PhysicalRunEnvelopeV0::read_json(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalRunEnvelopeV0>(bytes);
}

std::expected<void, Error> PhysicalRunEnvelopeV0::validate() const {
  if (schema != kPhysicalRunEnvelopeSchemaV0) return fail(Kind::SchemaMismatch, schema);
  const PhysicalRunKindSchemas* kind = find_physical_run_kind(run_kind);
  if (kind == nullptr) return fail(Kind::UnsupportedRunKind, run_kind);
  if (!detail::is_identifier(job_id)) return fail(Kind::InvalidField, "job_id");
  if (!detail::is_digest(job_sha256)) return fail(Kind::InvalidSha256, "job_sha256");
  if (operation_contract_id != kPhysicalImplementationRequestSchemaV0) {
    return fail(Kind::UnsupportedOperationContract, operation_contract_id);
  }
  const auto& r = requested_resources;
  if (r.cpu_threads < 1 || r.cpu_threads > kMaxCpuThreads || r.gpu_devices != 0 || r.memory_bytes < 1 ||
      r.memory_bytes > kMaxMemoryBytes) {
    return fail(Kind::InvalidRequestedResources);
  }
  if (!detail::is_identifier(producer.runner_build_id)) return fail(Kind::InvalidField, "producer.runner_build_id");
  if (!detail::is_identifier(producer.engine_build_id)) return fail(Kind::InvalidField, "producer.engine_build_id");
  if (!detail::is_identifier(producer.numeric_policy_id)) {
    return fail(Kind::InvalidField, "producer.numeric_policy_id");
  }
  if (inputs.size() != 5) return std::unexpected(Error::input_count(inputs.size()));
  const std::array<std::string_view, 5> roles{"physical_request", "logic_netlist", "constraints", "library",
                                              "process_target"};
  const std::array<std::string_view, 5> schemas{kPhysicalImplementationRequestSchemaV0, "", kind->constraints,
                                                kind->library, kind->process_target};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& in = inputs[i];
    if (auto v = validate_artifact(in); !v) return v;
    if (in.role != roles[i]) return fail(Kind::InputRoleMismatch);
    const bool schema_ok = i == 1 ? is_logic_netlist_schema(in.artifact_schema) : in.artifact_schema == schemas[i];
    if (!schema_ok) return fail(Kind::InputSchemaMismatch, roles[i]);
    for (std::size_t j = 0; j < i; ++j) {
      if (inputs[j].artifact_id == in.artifact_id) return fail(Kind::DuplicateArtifactId);
    }
  }
  if (auto v = validate_artifact(output); !v) return v;
  if (output.artifact_id != kPhysicalLayoutIrArtifactId || output.role != kPhysicalLayoutIrRole ||
      output.artifact_schema != layout_ir::kLayoutIrSchemaV0) {
    return fail(Kind::UnexpectedOutput);
  }
  for (const auto& in : inputs) {
    if (in.artifact_id == output.artifact_id) return fail(Kind::DuplicateArtifactId);
  }
  return {};
}

std::expected<std::string, Error> PhysicalRunEnvelopeV0::canonical_json_bytes() const {
  if (auto r = validate(); !r) return std::unexpected(std::move(r.error()));
  return quor_json::to_compact(*this);
}

}  // namespace quor_eda_artifacts
