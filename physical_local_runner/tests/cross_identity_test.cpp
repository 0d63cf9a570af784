#include "physical_local_runner/readback/cross_identity.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physical_local_runner/tests/output_set_fixture.hpp"

namespace {

namespace fx = output_set_fixture;
namespace rb = quor_physical_local_runner::readback;
namespace lir = quor_eda_artifacts::layout_ir;
using rb::ReadbackError;

// One set's documents as the cross checks see them.
struct Docs {
  fx::SetDocuments d;
  quor_physical_local_runner::PhysicalLocalOutputSetManifestV0 manifest;

  explicit Docs(fx::SetDocuments docs) : d(std::move(docs)), manifest(fx::files_of(d).manifest) {}
  // As the readback runs it: the layout's canonical digest is the one its
  // manifest entry records, so a layout edited here is judged by the layout
  // rules alone.
  rb::CrossCheck check() const {
    return rb::detail::validate_cross_identity_with_layout_digest(
        manifest, d.envelope, d.layout, d.pin_access ? &*d.pin_access : nullptr,
        d.pin_track ? &*d.pin_track : nullptr, fx::kJob, manifest.outputs[0].sha256);
  }
};

struct Case {
  const char* name;
  std::function<void(Docs&)> edit;
  bool passes;
};

void run_cases(const std::function<fx::SetDocuments()>& make, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Docs docs(make());
    c.edit(docs);
    auto r = docs.check();
    if (c.passes) {
      EXPECT_TRUE(r);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), ReadbackError::IdentityMismatch);
    }
  }
}

lir::RoutedSegmentV0 segment() { return {"m1", {120, 250}, {160, 250}, 2}; }

TEST(CrossIdentity, BindsTheManifestEnvelopeAndLayoutOfAUnitSiteSet) {
  run_cases([] { return fx::unit_site_documents(); }, {
      {"as written", [](Docs&) {}, true},
      {"layout version of the runner stem", [](Docs& x) { x.d.layout.producer.version = "0.1.1"; }, false},
      {"runner version without the unqualified suffix",
       [](Docs& x) { x.manifest.runner_version = "0.1.0"; }, false},
      {"runner build without its prefix",
       [](Docs& x) { x.d.envelope.producer.runner_build_id = "0.1.0-source-unqualified"; }, false},
      {"engine build of another stage",
       [](Docs& x) { x.d.envelope.producer.engine_build_id = "physical-fixed-floorplan-0.1.0-source-unqualified"; },
       false},
      {"envelope policy differs",
       [](Docs& x) { x.d.envelope.producer.numeric_policy_id = "physical-fixed-floorplan-exact.v0"; }, false},
      {"manifest policy of another kind",
       [](Docs& x) { x.manifest.numeric_policy_id = "physical-fixed-floorplan-exact.v0"; }, false},
      {"unknown run kind", [](Docs& x) { x.d.envelope.run_kind = "synthetic_unit_site_placement.v1"; }, false},
      {"another job", [](Docs& x) { x.d.envelope.job_sha256 = std::string(64, 'e'); }, false},
      {"another contract", [](Docs& x) { x.d.envelope.operation_contract_id = "other"; }, false},
      {"output names the envelope entry",
       [](Docs& x) {
         const auto& e = x.manifest.outputs[1];
         x.d.envelope.output = {e.artifact_id, e.role, e.artifact_schema, e.sha256};
       },
       false},
      {"layout of another producer", [](Docs& x) { x.d.layout.producer.id = "quor_physical_fixed_floorplan"; }, false},
      {"one routing layer",
       [](Docs& x) { x.d.layout.routing_layers = {{"m1", 0, lir::RoutingDirectionV0::Horizontal, 2, 2}}; }, false},
      {"a routed segment", [](Docs& x) { x.d.layout.nets[0].routed_segments.push_back(segment()); }, false},
      {"a second logic netlist input after the matching one",
       [](Docs& x) { x.d.envelope.inputs.push_back(fx::input("logic_netlist", std::string(64, 'd'))); }, true},
      {"only a later logic netlist input matches",
       [](Docs& x) {
         x.d.envelope.inputs.insert(x.d.envelope.inputs.begin(), fx::input("logic_netlist", std::string(64, 'd')));
       },
       false},
      {"a pin access document in a unit-site set", [](Docs& x) { x.d.pin_access = rb::PlacedPinAccessFacts{}; },
       false},
      {"a blockage", [](Docs& x) {
         x.d.layout.blockages.push_back({"blockage/b", lir::LayoutBlockageKindV0::Placement, {500, 300, 540, 400}});
       }, false},
      {"capabilities with routes",
       [](Docs& x) { x.d.layout.declared_capabilities.push_back("manhattan_routes"); }, false},
      {"an instance missing", [](Docs& x) { x.d.layout.instances.pop_back(); }, false},
      {"placement algorithm version 1", [](Docs& x) { x.d.layout.stage_evidence[1].algorithm_version = "1"; },
       false},
      {"placement only available",
       [](Docs& x) { x.d.layout.stage_evidence[1].status = lir::PhysicalStageStatusV0::Available; }, false},
      {"granted more memory than requested",
       [](Docs& x) { x.d.layout.stage_evidence[0].granted.memory_bytes += 1; }, false},
      {"a seed of its own", [](Docs& x) { x.d.layout.stage_evidence[0].deterministic_seed += 1; }, false},
      {"placement over another floorplan",
       [](Docs& x) { x.d.layout.stage_evidence[1].input_sha256 = std::string(64, '3'); }, false},
      {"a third stage record", [](Docs& x) { x.d.layout.stage_evidence.push_back(x.d.layout.stage_evidence[1]); },
       false},
  });
}

TEST(CrossIdentity, BindsBothPinDocumentsOfAPinTrackSet) {
  // On its own the check hashes the layout's canonical bytes itself.
  const fx::SetDocuments d = fx::pin_track_documents();
  EXPECT_TRUE(rb::validate_cross_identity(fx::files_of(d).manifest, d.envelope, d.layout, &*d.pin_access,
                                          &*d.pin_track, fx::kJob));
  EXPECT_TRUE(rb::validate_placed_pin_access_identity(d.envelope, d.layout, &*d.pin_access));
  lir::LayoutIrV0 other = d.layout;
  other.instances[1].bounds = {170, 200, 190, 300};
  EXPECT_FALSE(rb::validate_placed_pin_access_identity(d.envelope, other, &*d.pin_access));

  run_cases([] { return fx::pin_track_documents(); }, {
      {"as written", [](Docs&) {}, true},
      {"pin access missing", [](Docs& x) { x.d.pin_access.reset(); }, false},
      {"pin-track missing", [](Docs& x) { x.d.pin_track.reset(); }, false},
      {"pin access constraints differ",
       [](Docs& x) { x.d.pin_access->constraints_sha256 = std::string(64, 'c'); }, false},
      {"pin access over another layout", [](Docs& x) { x.d.pin_access->layout_ir_sha256 = std::string(64, 'c'); },
       false},
      {"pin access of another algorithm version",
       [](Docs& x) { x.d.pin_access->producer.algorithm_version = "1"; }, false},
      {"pin access version differs from the layout", [](Docs& x) { x.d.pin_access->producer.version = "0.2.0"; },
       false},
      {"pin access seed differs", [](Docs& x) { x.d.pin_access->deterministic_seed = 8; }, false},
      // The track-via target is the run's process target; the pin access
      // document keeps the routing-layer target it was projected from.
      {"pin access process target is not checked in a pin-track run",
       [](Docs& x) {
         x.d.pin_access->process_target_sha256 = std::string(64, 'b');
         x.d.pin_track->routing_layer_process_target_sha256 = std::string(64, 'b');
       },
       true},
      {"pin-track routing target differs from the pin access one",
       [](Docs& x) { x.d.pin_track->routing_layer_process_target_sha256 = std::string(64, '8'); }, false},
      {"pin-track over another process target",
       [](Docs& x) { x.d.pin_track->track_via_process_target_sha256 = std::string(64, '9'); }, false},
      {"pin-track version differs from the pin access one",
       [](Docs& x) { x.d.pin_track->producer.version = "0.2.0"; }, false},
      {"no process target input",
       [](Docs& x) { x.d.envelope.inputs.pop_back(); }, false},
  });
}

TEST(CrossIdentity, APinAccessRunChecksItsProcessTarget) {
  auto make = [] {
    fx::SetDocuments d = fx::pin_track_documents();
    d.run_kind = "synthetic_standard_cell_pin_access_projection.v0";
    d.policy = "physical-synthetic-standard-cell-pin-access-projection-exact.v0";
    d.stem = "physical-synthetic-standard-cell-pin-access-projection";
    d.pin_track.reset();
    d.envelope = fx::envelope_for(d, d.envelope.output.sha256);
    d.pin_access->process_target_sha256 = std::string(64, '8');
    return d;
  };
  run_cases(make, {
      {"as written", [](Docs&) {}, true},
      {"another process target", [](Docs& x) { x.d.pin_access->process_target_sha256 = std::string(64, '9'); },
       false},
      {"a pin-track document as well",
       [](Docs& x) { x.d.pin_track = fx::pin_track_documents().pin_track; }, false},
  });
}

TEST(CrossIdentity, ChecksTheReservationsTerminalsAndPadsOfAnIoPadLayout) {
  using lir::LayoutBlockageKindV0;
  run_cases([] { return fx::pin_track_documents(); }, {
      {"reservations sharing an edge",
       [](Docs& x) { x.d.layout.blockages[3].bounds = {500, 200, 540, 300}; }, true},
      {"reservations overlapping by one unit",
       [](Docs& x) { x.d.layout.blockages[3].bounds = {100, 300, 140, 400}; }, false},
      {"a reservation half a site off",
       [](Docs& x) { x.d.layout.blockages[3].bounds = {505, 300, 545, 400}; }, false},
      {"a reservation starting inside a row",
       [](Docs& x) { x.d.layout.blockages[3].bounds = {500, 250, 540, 300}; }, false},
      {"a bare macro/ id", [](Docs& x) { x.d.layout.blockages[3].id = "macro/"; }, false},
      {"a foreign prefix", [](Docs& x) { x.d.layout.blockages[3].id = "keepout/m0"; }, false},
      {"no macro reservation", [](Docs& x) { x.d.layout.blockages[3].id = "blockage/m0"; }, false},
      {"a routing blockage", [](Docs& x) { x.d.layout.blockages[3].kind = LayoutBlockageKindV0::Routing; }, false},
      {"a single row", [](Docs& x) { x.d.layout.rows.pop_back(); }, false},
      {"rows with a gap", [](Docs& x) { x.d.layout.rows[1].bounds = {100, 310, 900, 410}; }, false},
      {"a terminal in a core corner", [](Docs& x) { x.d.layout.core.y_min = 200; }, false},
      {"a terminal bit beyond 65535", [](Docs& x) { x.d.layout.io_terminals[0].bit_index = 65536; }, false},
      {"a terminal net beyond the netlist", [](Docs& x) { x.d.layout.io_terminals[0].logic_net = 4; }, false},
      {"two terminals of one reservation",
       [](Docs& x) { x.d.layout.io_terminals[1].reservation_id = "t_a"; }, false},
      {"a terminal on the wrong edge",
       [](Docs& x) { x.d.layout.io_terminals[0].edge = lir::LayoutIoTerminalEdgeV0::Right; }, false},
      {"a pad named for another terminal",
       [](Docs& x) { x.d.layout.io_terminals[0].physical_pad->id = "pad/t_b"; }, false},
      {"a pin narrower than its layer",
       [](Docs& x) { x.d.layout.io_terminals[0].physical_pad->pin.bounds = {100, 240, 101, 260}; }, false},
      {"a pin as large as its pad",
       [](Docs& x) { x.d.layout.io_terminals[0].physical_pad->pin.bounds = {100, 200, 110, 300}; }, true},
      {"a pin on an unknown layer",
       [](Docs& x) { x.d.layout.io_terminals[0].physical_pad->pin.layer_id = "m9"; }, false},
      {"a terminal without a pad", [](Docs& x) { x.d.layout.io_terminals[0].physical_pad.reset(); }, false},
      {"layer ordinals from one",
       [](Docs& x) {
         for (auto& layer : x.d.layout.routing_layers) layer.ordinal += 1;
       },
       false},
      {"257 routing layers",
       [](Docs& x) {
         auto& layers = x.d.layout.routing_layers;
         for (std::uint16_t i = 2; i < 257; ++i) {
           layers.push_back({"l" + std::to_string(i), i, lir::RoutingDirectionV0::Vertical, 2, 2});
         }
       },
       false},
  });
}

// An IO reservation in a core corner touches two edges: enough for the IO
// edge placement, not for the terminal and pad placements.
TEST(CrossIdentity, ACornerReservationSuitsOnlyTheEdgePlacement) {
  fx::SetDocuments d = fx::pin_track_documents();
  d.layout.core.y_min = 200;
  lir::LayoutIrV0 edge = d.layout;
  edge.io_terminals.clear();
  edge.routing_layers.clear();
  for (auto& e : edge.stage_evidence) e.producer_id = "quor_physical_synthetic_io_edge_reservation_placement";
  edge.stage_evidence[0].algorithm_id =
      "strict_multi_row_site_grid_fixed_macro_blockage_io_edge_reservation_projection";
  EXPECT_TRUE(rb::validate_io_edge_reservation_placement_layout(d.envelope, edge));
  EXPECT_FALSE(rb::validate_io_pad_placement_layout(d.envelope, d.layout));
  EXPECT_FALSE(rb::io_terminal_bijection_is_exact(d.layout));

  // Away from the corner the terminals are a bijection again.
  d.layout.core.y_min = 100;
  EXPECT_TRUE(rb::io_terminal_bijection_is_exact(d.layout));
  EXPECT_TRUE(rb::validate_io_pad_placement_layout(d.envelope, d.layout));
  for (auto& t : d.layout.io_terminals) t.physical_pad.reset();
  EXPECT_FALSE(rb::validate_io_terminal_placement_layout(d.envelope, d.layout));  // stage algorithms of the pads
}

TEST(CrossIdentity, AFixedFloorplanHasNoInstancesAndOneStage) {
  fx::SetDocuments d = fx::unit_site_documents();
  lir::LayoutIrV0 floorplan = d.layout;
  floorplan.instances.clear();
  floorplan.declared_capabilities = {"integer_dbu_2d"};
  floorplan.stage_evidence.pop_back();
  for (auto& e : floorplan.stage_evidence) e.producer_id = "quor_physical_fixed_floorplan";
  EXPECT_TRUE(rb::validate_fixed_floorplan_layout(d.envelope, floorplan));
  lir::LayoutIrV0 placed = floorplan;
  placed.declared_capabilities.push_back("placed_instances");
  EXPECT_FALSE(rb::validate_fixed_floorplan_layout(d.envelope, placed));
  lir::LayoutIrV0 two_stages = floorplan;
  two_stages.stage_evidence.push_back(d.layout.stage_evidence[1]);
  EXPECT_FALSE(rb::validate_fixed_floorplan_layout(d.envelope, two_stages));
}

}  // namespace
