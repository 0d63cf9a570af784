#include "physical_local_runner/readback/output_set_documents.hpp"

#include <memory>
#include <utility>

#include "eda_artifacts/physical_pin_access.hpp"
#include "eda_artifacts/physical_pin_track_access.hpp"
#include "eda_artifacts/physical_run.hpp"

namespace quor_physical_local_runner::readback {

namespace ea = quor_eda_artifacts;
using quor_base::ByteView;

namespace {

std::unexpected<DocumentFault> invalid() { return std::unexpected(DocumentFault::Invalid); }

RunArtifactRefFacts ref_facts(const ea::PhysicalRunArtifactRefV0& r) {
  return {r.artifact_id, r.role, r.artifact_schema, r.sha256};
}

PinDocumentProducerFacts producer_facts(const auto& p) { return {p.id, p.version, p.algorithm_id, p.algorithm_version}; }

// Each document is read, validated and re-encoded by its own family; the
// file must be exactly that encoding.
Decoded<RunEnvelopeFacts> decode_run_envelope(ByteView bytes) {
  auto doc = ea::PhysicalRunEnvelopeV0::read_json(bytes);
  if (!doc) return invalid();
  auto canonical = doc->canonical_json_bytes();  // validates first
  if (!canonical) return invalid();
  if (*canonical != bytes) return std::unexpected(DocumentFault::NonCanonical);
  RunEnvelopeFacts f;
  f.run_kind = doc->run_kind;
  f.job_sha256 = doc->job_sha256;
  f.operation_contract_id = doc->operation_contract_id;
  f.deterministic_seed = doc->deterministic_seed;
  f.requested_resources = doc->requested_resources;
  f.producer = {doc->producer.runner_build_id, doc->producer.engine_build_id, doc->producer.numeric_policy_id};
  f.inputs.reserve(doc->inputs.size());
  for (const auto& input : doc->inputs) f.inputs.push_back(ref_facts(input));
  f.output = ref_facts(doc->output);
  return DecodedDocument<RunEnvelopeFacts>{std::move(f),
                                           std::make_shared<const ea::PhysicalRunEnvelopeV0>(std::move(*doc))};
}

Decoded<PlacedPinAccessFacts> decode_placed_pin_access(ByteView bytes,
                                                       const quor_eda_artifacts::layout_ir::LayoutIrV0& layout) {
  auto doc = ea::PhysicalSyntheticPlacedStandardCellPinAccessV0::read_json(bytes);
  if (!doc) return invalid();
  if (!doc->validate_against_layout(layout)) return invalid();
  auto canonical = doc->canonical_json_bytes();
  if (!canonical) return invalid();
  if (*canonical != bytes) return std::unexpected(DocumentFault::NonCanonical);
  PlacedPinAccessFacts f;
  f.producer = producer_facts(doc->producer);
  f.deterministic_seed = doc->deterministic_seed;
  f.layout_ir_sha256 = doc->layout_ir_sha256;
  f.logic_netlist_sha256 = doc->logic_netlist_sha256;
  f.constraints_sha256 = doc->constraints_sha256;
  f.source_library_sha256 = doc->source_library_sha256;
  f.process_target_sha256 = doc->process_target_sha256;
  return DecodedDocument<PlacedPinAccessFacts>{
      std::move(f), std::make_shared<const ea::PhysicalSyntheticPlacedStandardCellPinAccessV0>(std::move(*doc))};
}

Decoded<PinTrackAccessQualificationFacts> decode_pin_track_access_qualification(
    ByteView bytes, const DecodedDocument<PlacedPinAccessFacts>& pin_access) {
  // The pin access document this build's decoder parsed.
  const auto* placed = static_cast<const ea::PhysicalSyntheticPlacedStandardCellPinAccessV0*>(pin_access.document.get());
  if (placed == nullptr) return invalid();
  auto doc = ea::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0::read_json(bytes);
  if (!doc) return invalid();
  if (!doc->validate_against_placed_pin_access(*placed)) return invalid();
  auto canonical = doc->canonical_json_bytes();
  if (!canonical) return invalid();
  if (*canonical != bytes) return std::unexpected(DocumentFault::NonCanonical);
  PinTrackAccessQualificationFacts f;
  f.producer = producer_facts(doc->producer);
  f.deterministic_seed = doc->deterministic_seed;
  f.routing_layer_process_target_sha256 = doc->routing_layer_process_target_sha256;
  f.track_via_process_target_sha256 = doc->track_via_process_target_sha256;
  return DecodedDocument<PinTrackAccessQualificationFacts>{
      std::move(f),
      std::make_shared<const ea::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0>(std::move(*doc))};
}

}  // namespace

const OutputSetDocumentDecoders& output_set_document_decoders() {
  static const OutputSetDocumentDecoders decoders{&decode_run_envelope, &decode_placed_pin_access,
                                                  &decode_pin_track_access_qualification};
  return decoders;
}

}  // namespace quor_physical_local_runner::readback
