// The independent mapping check of a routed layout against its base layout
// and the committed centerline projection.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "eda_artifacts/tests/route_graph_fixture.hpp"
#include "physical_local_runner/routed_layout_ir_materialization/readback.hpp"

namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace cp = quor_eda_artifacts::physical_route_centerline_projection;
namespace rm = quor_physical_local_runner::routed_layout_ir_materialization;

namespace {

cp::PhysicalSyntheticRouteCenterlineEdgeV0 wire(std::string layer, lir::DbuPointV0 a, lir::DbuPointV0 b) {
  cp::centerline_edge::Wire w;
  w.layer_id = std::move(layer);
  w.start = a;
  w.end = b;
  return w;
}

struct Fixture {
  lir::LayoutIrV0 base = route_graph_fixture::chain().layout;
  std::vector<cp::PhysicalSyntheticNetRouteCenterlineV0> nets;
  lir::LayoutIrV0 routed;

  Fixture() {
    EXPECT_GE(base.nets.size(), 2u);
    EXPECT_FALSE(base.routing_layers.empty());
    const lir::RoutingLayerV0& layer = base.routing_layers.front();
    const std::uint32_t net = base.nets.front().logic_net;
    nets.push_back({net, {wire(layer.id, {0, 0}, {0, 10}), wire(layer.id, {0, 10}, {5, 10})}});
    routed = base;
    routed.declared_capabilities = {"integer_dbu_2d", "manhattan_routes", "placed_instances"};
    lir::PhysicalStageEvidenceV0 routing =
        base.stage_evidence.empty() ? lir::PhysicalStageEvidenceV0{} : base.stage_evidence.back();
    routing.stage = lir::PhysicalImplementationStageV0::Routing;
    routed.stage_evidence.push_back(routing);
    routed.geometry_sha256 = std::string(64, 'a');
    routed.connectivity_sha256 = std::string(64, 'b');
    routed.nets.front().routed_segments = {{layer.id, {0, 0}, {0, 10}, layer.minimum_width_dbu},
                                           {layer.id, {0, 10}, {5, 10}, layer.minimum_width_dbu}};
  }
};

}  // namespace

TEST(RoutedLayoutMapping, AcceptsTheDerivedSegmentsAndCatchesEachDeparture) {
  {
    const Fixture f;
    EXPECT_FALSE(rm::verify_independent_mapping(f.base, f.nets, f.routed));
  }
  struct Case {
    const char* name;
    std::function<void(Fixture&)> edit;
  };
  const std::vector<Case> cases = {
      {"a via edge",
       [](Fixture& f) {
         cp::centerline_edge::Via v;
         v.lower_layer_id = f.base.routing_layers.front().id;
         f.nets[0].edges[1] = v;
       }},
      {"an edge on an unknown layer", [](Fixture& f) { std::get<0>(f.nets[0].edges[1]).layer_id = "m9"; }},
      {"a segment wider than the layer's minimum",
       [](Fixture& f) { f.routed.nets.front().routed_segments[0].width_dbu += 1; }},
      {"segments out of the edges' order",
       [](Fixture& f) { std::swap(f.routed.nets.front().routed_segments[0], f.routed.nets.front().routed_segments[1]); }},
      {"a missing segment", [](Fixture& f) { f.routed.nets.front().routed_segments.pop_back(); }},
      {"segments on a net without a projection net",
       [](Fixture& f) { f.routed.nets[1].routed_segments = f.routed.nets[0].routed_segments; }},
      {"a later projection net of the same logic net is ignored",
       [](Fixture& f) {
         auto second = f.nets[0];
         f.nets[0].edges.pop_back();
         f.nets.push_back(second);
       }},
      {"a changed instance", [](Fixture& f) { f.routed.instances.front().bounds.x_min += 1; }},
      {"capabilities in another order",
       [](Fixture& f) { std::swap(f.routed.declared_capabilities[0], f.routed.declared_capabilities[1]); }},
      {"no routing stage evidence", [](Fixture& f) { f.routed.stage_evidence.pop_back(); }},
      {"the last stage evidence is not routing",
       [](Fixture& f) { f.routed.stage_evidence.back().stage = lir::PhysicalImplementationStageV0::Extraction; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.edit(f);
    EXPECT_TRUE(rm::verify_independent_mapping(f.base, f.nets, f.routed));
  }
}
