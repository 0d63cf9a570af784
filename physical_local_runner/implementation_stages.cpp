// The parts of an implementation run that come from the stage bridge and the
// document libraries: the nine placement stages, the re-check of what a stage
// returned against the inputs and against each other, and the run envelope.
#include "base/hash/sha256.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "eda_artifacts/physical_pin_access.hpp"
#include "eda_artifacts/physical_pin_track_access.hpp"
#include "eda_artifacts/physical_preflight.hpp"
#include "eda_artifacts/physical_request.hpp"
#include "eda_artifacts/physical_run.hpp"
#include "physical_local_runner/implementation_run.hpp"
#include "physical_runner_bridge/pin_access_stages.hpp"
#include "physical_runner_bridge/placement_stages.hpp"

namespace quor_physical_local_runner {

namespace ec = quor_engine_contracts;
namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace br = quor_physical_runner_bridge;

namespace {

using Outputs = std::optional<std::vector<PhysicalBridgeOutputV0>>;

br::PhysicalImplementationInputBytes views(const ResolvedPhysicalInputs& in) {
  return {in.bytes[0], in.bytes[1], in.bytes[2], in.bytes[3], in.bytes[4]};
}

// A stage that returns one document.
template <auto Execute>
Outputs single(const ec::EngineJobV1& job, const ResolvedPhysicalInputs& in) {
  auto out = Execute(job, views(in));
  if (!out) return std::nullopt;
  std::vector<PhysicalBridgeOutputV0> list;
  list.push_back(std::move(*out));
  return list;
}

Outputs pin_access(const ec::EngineJobV1& job, const ResolvedPhysicalInputs& in) {
  auto out = br::execute_synthetic_standard_cell_pin_access_projection(job, views(in));
  if (!out) return std::nullopt;
  std::vector<PhysicalBridgeOutputV0> list;
  list.push_back(std::move(out->layout_ir));
  list.push_back(std::move(out->placed_pin_access));
  return list;
}

Outputs pin_track(const ec::EngineJobV1& job, const ResolvedPhysicalInputs& in) {
  auto out = br::execute_synthetic_standard_cell_pin_track_access_qualification(job, views(in));
  if (!out) return std::nullopt;
  std::vector<PhysicalBridgeOutputV0> list;
  list.push_back(std::move(out->layout_ir));
  list.push_back(std::move(out->placed_pin_access));
  list.push_back(std::move(out->pin_track_access_qualification));
  return list;
}

const ea::PhysicalPlacedPinAccessProducerV0 kPinAccessProducer{
    "quor_physical_synthetic_standard_cell_pin_access_projection", "0.1.0",
    "north_oriented_master_local_pin_access_translation", "0"};
const ea::PhysicalPinTrackAccessQualificationProducerV0 kPinTrackProducer{
    "quor_physical_synthetic_standard_cell_pin_track_access_qualification", "0.1.0",
    "preferred_direction_orthogonal_exact_bounded_track_alignment", "0"};

// Everything a stage returned, parsed again and checked against the inputs
// and against each other, as if it came from elsewhere.
bool check_documents(const ec::EngineJobV1&, PhysicalLocalRunKind kind, const ResolvedPhysicalInputs& in,
                     const StageOutputs& outputs) {
  auto layout = lir::LayoutIrV0::read_json(outputs.layout.bytes);
  auto netlist = ea::LogicNetlist::read_json(in.bytes[1]);
  if (!layout || !netlist || !layout->validate_against_logic_netlist(*netlist)) return false;
  auto request = ea::PhysicalImplementationRequestV0::read_json(in.bytes[0]);
  if (!request || !request->validate()) return false;

  std::optional<ea::PhysicalSyntheticPlacedStandardCellPinAccessV0> placed;
  if (outputs.pin_access) {
    auto read = ea::PhysicalSyntheticPlacedStandardCellPinAccessV0::read_json(outputs.pin_access->bytes);
    if (!read) return false;
    placed = std::move(*read);
    if (!placed->validate_against_layout(*layout)) return false;
    std::string target_identity = request->process_target.content_sha256;
    if (kind == PhysicalLocalRunKind::SyntheticStandardCellPinTrackAccessQualification) {
      auto target = ea::PhysicalSyntheticTrackViaProcessTargetV0::read_json(in.bytes[4]);
      if (!target) return false;
      auto routing = target->base.content_sha256();
      if (!routing) return false;
      target_identity = std::move(*routing);
    }
    if (placed->deterministic_seed != request->deterministic_seed ||
        placed->logic_netlist_sha256 != request->logic_netlist.content_sha256 ||
        placed->constraints_sha256 != request->constraints.content_sha256 ||
        placed->source_library_sha256 != request->library.content_sha256 ||
        placed->process_target_sha256 != target_identity || placed->producer != kPinAccessProducer) {
      return false;
    }
    auto canonical = placed->canonical_json_bytes();
    if (!canonical || *canonical != outputs.pin_access->bytes) return false;
  }
  if (outputs.pin_track) {
    auto track = ea::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0::read_json(
        outputs.pin_track->bytes);
    auto target = ea::PhysicalSyntheticTrackViaProcessTargetV0::read_json(in.bytes[4]);
    if (!track || !target || !placed || !track->validate_against_inputs(*placed, *target)) return false;
    if (track->producer != kPinTrackProducer ||
        track->track_via_process_target_sha256 != request->process_target.content_sha256) {
      return false;
    }
    auto canonical = track->canonical_json_bytes();
    if (!canonical || *canonical != outputs.pin_track->bytes) return false;
  }
  return true;
}

// The first job input of a role.
const ec::EngineArtifactRefV1* input_of(const ec::EngineJobV1& job, std::string_view role) {
  for (const auto& in : job.inputs) {
    if (in.role == role) return &in;
  }
  return nullptr;
}

std::optional<quor_base::Bytes> run_envelope(const ec::EngineJobV1& job, PhysicalLocalRunKind kind,
                                             const ResolvedPhysicalInputs& in, const StageOutputs& outputs,
                                             std::string_view job_sha256) {
  auto request = ea::PhysicalImplementationRequestV0::read_json(in.bytes[0]);
  if (!request || job.resources.cpu_slots > 65535) return std::nullopt;
  const RunKindRow& row = run_kind_row(kind);
  ea::PhysicalRunEnvelopeV0 envelope;
  envelope.schema = std::string(ea::kPhysicalRunEnvelopeSchemaV0);
  envelope.run_kind = std::string(row.envelope_run_kind);
  envelope.job_id = job.job_id;
  envelope.job_sha256 = std::string(job_sha256);
  envelope.operation_contract_id = "physical-implementation-request.v0";
  envelope.deterministic_seed = request->deterministic_seed;
  envelope.requested_resources = {static_cast<std::uint16_t>(job.resources.cpu_slots), 0,
                                  job.resources.memory_bytes};
  envelope.producer = {"physical-local-runner-0.1.0-source-unqualified",
                       std::string(row.stage_name) + "-0.1.0-source-unqualified", std::string(row.numeric_policy_id)};
  for (std::string_view role : kImplementationRoles) {
    const ec::EngineArtifactRefV1* ref = input_of(job, role);
    if (ref == nullptr) return std::nullopt;
    envelope.inputs.push_back({ref->artifact_id, ref->role, ref->artifact_schema, ref->sha256});
  }
  envelope.output = {std::string(ea::kPhysicalLayoutIrArtifactId), std::string(ea::kPhysicalLayoutIrRole),
                     std::string(lir::kLayoutIrSchemaV0), outputs.layout.sha256};
  auto bytes = envelope.canonical_json_bytes();
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

const ImplementationRunParts kWiredParts{
    {
        &single<br::execute_fixed_floorplan>,
        &single<br::execute_synthetic_unit_site_placement>,
        &single<br::execute_blockage_aware_synthetic_unit_site_placement>,
        &single<br::execute_synthetic_multi_row_macro_reservation_placement>,
        &single<br::execute_synthetic_io_edge_reservation_placement>,
        &single<br::execute_synthetic_io_terminal_placement>,
        &single<br::execute_synthetic_io_pad_placement>,
        &pin_access,
        &pin_track,
    },
    &check_documents,
    &run_envelope,
};

}  // namespace

const ImplementationRunParts& implementation_run_parts() { return kWiredParts; }

}  // namespace quor_physical_local_runner
