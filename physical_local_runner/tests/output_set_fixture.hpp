#pragma once
// Hand-written physical implementation output sets for the readback and the
// committed identity tests: a unit-site placement set and a pin-track
// qualification set (with both pin documents), written file by file below a
// workspace with their manifest and set identity.
//
// The run envelope is a real one, read by the runner's own decoder. The pin
// documents are read by stand-in decoders that take exactly the members the
// cross checks look at, as compact JSON; their canonical form is that
// compact encoding.
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "base/testing/testing.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "eda_artifacts/physical_run.hpp"
#include "physical_local_runner/output_set_manifest.hpp"
#include "physical_local_runner/readback/output_set_readback.hpp"

template <>
struct quor_json::Describe<quor_physical_local_runner::readback::RunArtifactRefFacts> {
  using T = quor_physical_local_runner::readback::RunArtifactRefFacts;
  static constexpr auto json =
      record<T>("RunArtifactRefFacts", field<&T::artifact_id>("artifact_id"), field<&T::role>("role"),
                field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::readback::RunProducerFacts> {
  using T = quor_physical_local_runner::readback::RunProducerFacts;
  static constexpr auto json =
      record<T>("RunProducerFacts", field<&T::runner_build_id>("runner_build_id"),
                field<&T::engine_build_id>("engine_build_id"), field<&T::numeric_policy_id>("numeric_policy_id"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::readback::RunEnvelopeFacts> {
  using T = quor_physical_local_runner::readback::RunEnvelopeFacts;
  static constexpr auto json = record<T>(
      "RunEnvelopeFacts", field<&T::run_kind>("run_kind"), field<&T::job_sha256>("job_sha256"),
      field<&T::operation_contract_id>("operation_contract_id"), field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::requested_resources>("requested_resources"), field<&T::producer>("producer"),
      field<&T::inputs>("inputs"), field<&T::output>("output"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::readback::PinDocumentProducerFacts> {
  using T = quor_physical_local_runner::readback::PinDocumentProducerFacts;
  static constexpr auto json =
      record<T>("PinDocumentProducerFacts", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::readback::PlacedPinAccessFacts> {
  using T = quor_physical_local_runner::readback::PlacedPinAccessFacts;
  static constexpr auto json = record<T>(
      "PlacedPinAccessFacts", field<&T::producer>("producer"), field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::layout_ir_sha256>("layout_ir_sha256"), field<&T::logic_netlist_sha256>("logic_netlist_sha256"),
      field<&T::constraints_sha256>("constraints_sha256"), field<&T::source_library_sha256>("source_library_sha256"),
      field<&T::process_target_sha256>("process_target_sha256"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::readback::PinTrackAccessQualificationFacts> {
  using T = quor_physical_local_runner::readback::PinTrackAccessQualificationFacts;
  static constexpr auto json = record<T>(
      "PinTrackAccessQualificationFacts", field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::routing_layer_process_target_sha256>("routing_layer_process_target_sha256"),
      field<&T::track_via_process_target_sha256>("track_via_process_target_sha256"));
};

namespace output_set_fixture {

namespace pr = quor_physical_local_runner;
namespace rb = quor_physical_local_runner::readback;
namespace lir = quor_eda_artifacts::layout_ir;
using quor_eda_artifacts::LogicNetlist;

inline std::string sha(std::string_view b) { return quor_base::hash::sha256_hex(b); }

// ------------------------------------------------------------ stand-ins

// Runs once inside the envelope decoder: lets a test change the set while
// the readback is between its two passes.
inline std::function<void()>& during_readback() {
  static std::function<void()> hook;
  return hook;
}

template <class Facts>
rb::Decoded<Facts> decode_facts(quor_base::ByteView bytes) {
  auto facts = quor_json::read<Facts>(bytes);
  if (!facts) return std::unexpected(rb::DocumentFault::Invalid);
  if (quor_json::to_compact(*facts) != bytes) return std::unexpected(rb::DocumentFault::NonCanonical);
  auto shared = std::make_shared<Facts>(*facts);
  return rb::DecodedDocument<Facts>{std::move(*facts), shared};
}

inline rb::Decoded<rb::RunEnvelopeFacts> decode_envelope(quor_base::ByteView bytes) {
  if (auto& hook = during_readback()) {
    auto run = std::move(hook);
    hook = nullptr;
    run();
  }
  return rb::output_set_document_decoders().run_envelope(bytes);
}
inline rb::Decoded<rb::PlacedPinAccessFacts> decode_pin_access(quor_base::ByteView bytes, const lir::LayoutIrV0&) {
  return decode_facts<rb::PlacedPinAccessFacts>(bytes);
}
inline rb::Decoded<rb::PinTrackAccessQualificationFacts> decode_pin_track(
    quor_base::ByteView bytes, const rb::DecodedDocument<rb::PlacedPinAccessFacts>& pin_access) {
  auto d = decode_facts<rb::PinTrackAccessQualificationFacts>(bytes);
  // The qualification must name the pin access document it was made for.
  if (d && pin_access.document == nullptr) return std::unexpected(rb::DocumentFault::Invalid);
  return d;
}

inline const rb::OutputSetDocumentDecoders& decoders() {
  static const rb::OutputSetDocumentDecoders d{&decode_envelope, &decode_pin_access, &decode_pin_track};
  return d;
}

// ------------------------------------------------------------ layouts

inline LogicNetlist netlist() {
  using namespace quor_eda_artifacts;
  namespace cell = quor_eda_artifacts::logic_cell;
  LogicNetlist n;
  n.schema = "logic-netlist-2";
  n.top = "top";
  n.input_sha256 = std::string(64, 'a');
  n.ports = {
      {"a", LogicPortDirection::Input, {logic_net(0)}},
      {"b", LogicPortDirection::Input, {logic_net(1)}},
      {"y", LogicPortDirection::Output, {logic_net(3)}},
  };
  n.nets = {{0, "a"}, {1, "b"}, {2, "x"}, {3, "y"}};
  n.cells = {
      {0, "u_and", 2, cell::And{logic_net(0), logic_net(1)}},
      {1, "u_not", 3, cell::Not{logic_net(2)}},
  };
  return n;
}

inline constexpr std::uint64_t kSeed = 7;
inline const lir::PhysicalStageResourceBudgetV0 kResources{1, 0, 1073741824};

inline lir::PhysicalStageEvidenceV0 completed(lir::PhysicalImplementationStageV0 stage, std::string producer,
                                              std::string algorithm, std::string input, std::string output) {
  lir::PhysicalStageEvidenceV0 e;
  e.stage = stage;
  e.status = lir::PhysicalStageStatusV0::Completed;
  e.producer_id = std::move(producer);
  e.algorithm_id = std::move(algorithm);
  e.algorithm_version = "0";
  e.input_sha256 = std::move(input);
  e.output_sha256 = std::move(output);
  e.deterministic_seed = kSeed;
  e.granted = kResources;
  return e;
}

inline void place_evidence(lir::LayoutIrV0& d, std::string floorplan, std::string placement) {
  using S = lir::PhysicalImplementationStageV0;
  const std::string floorplan_out(64, '1');
  d.stage_evidence = {
      completed(S::Floorplan, d.producer.id, std::move(floorplan), d.input_logic.content_sha256, floorplan_out),
      completed(S::Placement, d.producer.id, std::move(placement), floorplan_out, std::string(64, '2')),
  };
}

inline lir::LayoutIrV0 seal(lir::LayoutIrV0 d) {
  auto sealed = lir::LayoutIrV0::seal(std::move(d), netlist());
  if (!sealed) throw std::runtime_error("fixture layout does not seal: " + sealed.error().message());
  return std::move(*sealed);
}

// The nets of the fixture netlist with their endpoints.
inline std::vector<lir::LayoutNetV0> nets() {
  using namespace lir;
  using LP = LogicPinV0;
  return {
      {0, LayoutNetRoleV0::Signal, {top_port_endpoint("a", 0), instance_pin_endpoint(0, LP::A)}, {}},
      {1, LayoutNetRoleV0::Signal, {top_port_endpoint("b", 0), instance_pin_endpoint(0, LP::B)}, {}},
      {2, LayoutNetRoleV0::Signal, {instance_pin_endpoint(0, LP::Output), instance_pin_endpoint(1, LP::A)}, {}},
      {3, LayoutNetRoleV0::Signal, {top_port_endpoint("y", 0), instance_pin_endpoint(1, LP::Output)}, {}},
  };
}

// Both cells on the first of two rows, nothing else.
inline lir::LayoutIrV0 unit_site_layout() {
  using namespace lir;
  LayoutIrV0 d;
  d.schema = "layout-ir-0";
  d.producer = {"quor_physical_synthetic_unit_site_placement", "0.1.0"};
  d.dbu_per_micron = 1000;
  d.input_logic = *LogicNetlistBindingV0::from_logic_netlist(netlist());
  d.declared_capabilities = {"integer_dbu_2d", "placed_instances"};
  d.die = {0, 0, 1000, 1000};
  d.core = {100, 100, 900, 900};
  d.rows = {{"r0", "unit", {100, 200, 900, 300}, 10, 80}, {"r1", "unit", {100, 300, 900, 400}, 10, 80}};
  d.instances = {
      {0, "AND2", {120, 200, 160, 300}, InstanceOrientationV0::North, InstancePlacementStatusV0::Legalized},
      {1, "INV", {160, 200, 180, 300}, InstanceOrientationV0::North, InstancePlacementStatusV0::Legalized},
  };
  d.nets = nets();
  place_evidence(d, "fixed_outline_row_site_projection", "seeded_stable_cell_row_major_first_fit");
  return seal(std::move(d));
}

// Three IO terminals with pads on reserved row slots at the core's left and
// right edges, one macro reservation, two routing layers.
inline lir::LayoutIrV0 io_pad_layout() {
  using namespace lir;
  using E = LayoutIoTerminalEdgeV0;
  LayoutIrV0 d = unit_site_layout();
  d.producer = {"quor_physical_synthetic_io_pad_placement", "0.1.0"};
  d.blockages = {
      {"io/t_a", LayoutBlockageKindV0::Placement, {100, 200, 110, 300}},
      {"io/t_b", LayoutBlockageKindV0::Placement, {100, 300, 110, 400}},
      {"io/t_y", LayoutBlockageKindV0::Placement, {890, 200, 900, 300}},
      {"macro/m0", LayoutBlockageKindV0::Placement, {500, 300, 540, 400}},
  };
  auto terminal = [](std::string rid, std::string port, std::uint32_t net, E edge, DbuRectV0 bounds,
                     DbuRectV0 pin) {
    LayoutIoTerminalV0 t{rid, std::move(port), 0, net, edge, bounds, std::nullopt};
    t.physical_pad = LayoutIoPhysicalPadV0{"pad/" + rid, "PAD", bounds, {"P", "m1", pin}};
    return t;
  };
  d.io_terminals = {
      terminal("t_a", "a", 0, E::Left, {100, 200, 110, 300}, {100, 240, 104, 260}),
      terminal("t_b", "b", 1, E::Left, {100, 300, 110, 400}, {100, 340, 104, 360}),
      terminal("t_y", "y", 3, E::Right, {890, 200, 900, 300}, {896, 240, 900, 260}),
  };
  d.routing_layers = {{"m1", 0, RoutingDirectionV0::Horizontal, 2, 2}, {"m2", 1, RoutingDirectionV0::Vertical, 2, 2}};
  d.geometry_sha256.clear();
  d.connectivity_sha256.clear();
  place_evidence(d,
                 "strict_multi_row_site_grid_fixed_macro_blockage_io_edge_terminal_pad_pin_layer_projection",
                 "seeded_stable_cell_row_major_first_fit_fixed_io_edge_reservation_aware");
  return seal(std::move(d));
}

// ------------------------------------------------------------ documents

inline constexpr std::string_view kRunnerVersion = "0.1.0-source-unqualified";
inline const std::string kJob = sha("fixture job");

struct SetDocuments {
  std::string job = kJob;
  std::string run_kind;
  std::string policy;
  std::string stem;
  lir::LayoutIrV0 layout;
  rb::RunEnvelopeFacts envelope;
  std::optional<rb::PlacedPinAccessFacts> pin_access;
  std::optional<rb::PinTrackAccessQualificationFacts> pin_track;
};

// An input of the run kind's envelope with the schema the kind fixes.
inline rb::RunArtifactRefFacts input(std::string role, std::string sha256, std::string_view run_kind = {}) {
  std::string schema = "logic-netlist-2";
  if (const auto* kind = quor_eda_artifacts::find_physical_run_kind(run_kind)) {
    if (role == "physical_request") schema = "physical-implementation-request.v0";
    if (role == "constraints") schema = std::string(kind->constraints);
    if (role == "library") schema = std::string(kind->library);
    if (role == "process_target") schema = std::string(kind->process_target);
  }
  return {"input-" + role, std::move(role), std::move(schema), std::move(sha256)};
}

inline rb::RunEnvelopeFacts envelope_for(const SetDocuments& d, const std::string& layout_sha256) {
  rb::RunEnvelopeFacts e;
  e.run_kind = d.run_kind;
  e.job_sha256 = d.job;
  e.operation_contract_id = "physical-implementation-request.v0";
  e.deterministic_seed = kSeed;
  e.requested_resources = kResources;
  e.producer = {"physical-local-runner-" + std::string(kRunnerVersion), d.stem + "-" + std::string(kRunnerVersion),
                d.policy};
  e.inputs = {input("physical_request", std::string(64, '5'), d.run_kind),
              input("logic_netlist", d.layout.input_logic.content_sha256, d.run_kind),
              input("constraints", std::string(64, '6'), d.run_kind), input("library", std::string(64, '7'), d.run_kind),
              input("process_target", std::string(64, '8'), d.run_kind)};
  e.output = {"physical-layout-ir", "layout_ir", "layout-ir-0", layout_sha256};
  return e;
}

inline std::string layout_bytes(const lir::LayoutIrV0& layout) { return *layout.canonical_json_bytes(); }

// The run envelope document the facts come from, and its file bytes.
inline quor_eda_artifacts::PhysicalRunEnvelopeV0 envelope_document(const rb::RunEnvelopeFacts& e) {
  namespace ea = quor_eda_artifacts;
  auto ref = [](const rb::RunArtifactRefFacts& r) {
    return ea::PhysicalRunArtifactRefV0{r.artifact_id, r.role, r.artifact_schema, r.sha256};
  };
  ea::PhysicalRunEnvelopeV0 doc;
  doc.schema = std::string(ea::kPhysicalRunEnvelopeSchemaV0);
  doc.run_kind = e.run_kind;
  doc.job_id = "job-1";
  doc.job_sha256 = e.job_sha256;
  doc.operation_contract_id = e.operation_contract_id;
  doc.deterministic_seed = e.deterministic_seed;
  doc.requested_resources = e.requested_resources;
  doc.producer = {e.producer.runner_build_id, e.producer.engine_build_id, e.producer.numeric_policy_id};
  for (const auto& in : e.inputs) doc.inputs.push_back(ref(in));
  doc.output = ref(e.output);
  return doc;
}
inline std::string envelope_bytes(const rb::RunEnvelopeFacts& e) {
  auto bytes = envelope_document(e).canonical_json_bytes();
  if (!bytes) throw std::runtime_error("fixture envelope does not validate: " + bytes.error().message());
  return *bytes;
}

inline SetDocuments unit_site_documents(std::string job = kJob) {
  SetDocuments d;
  d.job = std::move(job);
  d.run_kind = "synthetic_unit_site_placement.v0";
  d.policy = "physical-synthetic-unit-site-placement-exact.v0";
  d.stem = "physical-synthetic-unit-site-placement";
  d.layout = unit_site_layout();
  d.envelope = envelope_for(d, sha(layout_bytes(d.layout)));
  return d;
}

inline SetDocuments pin_track_documents(std::string job = kJob) {
  SetDocuments d;
  d.job = std::move(job);
  d.run_kind = "synthetic_standard_cell_pin_track_access_qualification.v0";
  d.policy = "physical-synthetic-standard-cell-pin-track-access-qualification-exact.v0";
  d.stem = "physical-synthetic-standard-cell-pin-track-access-qualification";
  d.layout = io_pad_layout();
  const std::string layout_sha = sha(layout_bytes(d.layout));
  d.envelope = envelope_for(d, layout_sha);
  rb::PlacedPinAccessFacts p;
  p.producer = {"quor_physical_synthetic_standard_cell_pin_access_projection", "0.1.0",
                "north_oriented_master_local_pin_access_translation", "0"};
  p.deterministic_seed = kSeed;
  p.layout_ir_sha256 = layout_sha;
  p.logic_netlist_sha256 = d.layout.input_logic.content_sha256;
  p.constraints_sha256 = std::string(64, '6');
  p.source_library_sha256 = std::string(64, '7');
  p.process_target_sha256 = std::string(64, '9');
  d.pin_access = p;
  rb::PinTrackAccessQualificationFacts t;
  t.producer = {"quor_physical_synthetic_standard_cell_pin_track_access_qualification", "0.1.0",
                "preferred_direction_orthogonal_exact_bounded_track_alignment", "0"};
  t.deterministic_seed = kSeed;
  t.routing_layer_process_target_sha256 = std::string(64, '9');
  t.track_via_process_target_sha256 = std::string(64, '8');
  d.pin_track = t;
  return d;
}

// ------------------------------------------------------------ files

// The bytes of each file of a set; the manifest is derived from them unless
// a test replaces it.
struct SetFiles {
  std::string envelope;
  std::string layout;
  std::optional<std::string> pin_access;
  std::optional<std::string> pin_track;
  pr::PhysicalLocalOutputSetManifestV0 manifest;
  std::string manifest_bytes;
  std::string job = kJob;

  std::string set_sha256() const { return sha(manifest_bytes); }
  // Re-derives the manifest bytes from `manifest`.
  void rewrite_manifest() { manifest_bytes = quor_json::to_compact(manifest); }
};

inline pr::PhysicalLocalOutputManifestEntryV0 entry(std::size_t i, std::string_view bytes) {
  const auto& e = rb::kExpectedOutputEntries[i];
  return {std::string(e.artifact_id), std::string(e.role), std::string(e.artifact_schema), sha(bytes),
          bytes.size(), std::string(e.file_name)};
}

inline SetFiles files_of(const SetDocuments& d) {
  SetFiles f;
  f.layout = layout_bytes(d.layout);
  f.envelope = envelope_bytes(d.envelope);
  if (d.pin_access) f.pin_access = quor_json::to_compact(*d.pin_access);
  if (d.pin_track) f.pin_track = quor_json::to_compact(*d.pin_track);
  f.manifest.schema = "tessavirn.physical.local-output-set.v0";
  f.job = d.job;
  f.manifest.job_sha256 = d.job;
  f.manifest.operation_contract_id = "physical-implementation-request.v0";
  f.manifest.numeric_policy_id = d.policy;
  f.manifest.runner_version = std::string(kRunnerVersion);
  f.manifest.outputs = {entry(0, f.layout), entry(1, f.envelope)};
  if (f.pin_access) f.manifest.outputs.push_back(entry(2, *f.pin_access));
  if (f.pin_track) f.manifest.outputs.push_back(entry(3, *f.pin_track));
  f.rewrite_manifest();
  return f;
}

// Writes the set below `root`; returns the set directory's path.
inline std::string write_set(const quor_testing::TempWorkspace& ws, const SetFiles& f,
                             std::string_view root = "") {
  const std::string prefix = root.empty() ? "" : std::string(root) + "/";
  const std::string dir = prefix + "outputs/" + f.job + "/" + f.set_sha256() + "/";
  ws.write(dir + std::string(pr::kOutputSetManifestFile), f.manifest_bytes);
  ws.write(dir + std::string(rb::kRunEnvelopeFile), f.envelope);
  ws.write(dir + std::string(rb::kLayoutIrFile), f.layout);
  if (f.pin_access) ws.write(dir + std::string(rb::kPlacedPinAccessFile), *f.pin_access);
  if (f.pin_track) ws.write(dir + std::string(rb::kPinTrackAccessFile), *f.pin_track);
  return ws.file(dir);
}

}  // namespace output_set_fixture
