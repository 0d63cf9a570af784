#pragma once
// The whole route graph chain over the layout fixture: its netlist and
// sealed layout (three routing layers, a pad on every IO terminal), the
// placed pin access and its track qualification, then the track graph,
// commodity graph, anchor graph, search problem and policy derived from
// them. Every step is checked, so a test starts from valid documents.
#include <gtest/gtest.h>

#include <string>

#include "eda_artifacts/physical_net_demand.hpp"
#include "eda_artifacts/physical_net_terminal.hpp"
#include "eda_artifacts/physical_pin_access.hpp"
#include "eda_artifacts/physical_pin_track_access.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_route_search_policy.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"
#include "eda_artifacts/tests/layout_ir_fixture.hpp"
#include "eda_artifacts/tests/physical_preflight_fixture.hpp"

namespace route_graph_fixture {

namespace lir = quor_eda_artifacts::layout_ir;
namespace rd = quor_eda_artifacts::physical_route_demand;
namespace nd = quor_eda_artifacts::physical_net_demand;
namespace nt = quor_eda_artifacts::physical_net_terminal;
namespace sp = quor_eda_artifacts::physical_route_search_problem;
namespace po = quor_eda_artifacts::physical_route_search_policy;
using quor_eda_artifacts::LogicNetlist;
using quor_eda_artifacts::PhysicalSyntheticPlacedStandardCellPinAccessV0;
using quor_eda_artifacts::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0;
using quor_eda_artifacts::PhysicalSyntheticTrackViaProcessTargetV0;

// The layout fixture with a third routing layer (the process target has
// three) and a pad whose pin crosses one track on every IO terminal.
inline lir::LayoutIrV0 unsealed_layout(const LogicNetlist& n) {
  auto d = layout_ir_fixture::built(n);
  d.routing_layers.push_back({"m3", 2, lir::RoutingDirectionV0::Horizontal, 2, 2});
  d.io_terminals[0].physical_pad =
      lir::LayoutIoPhysicalPadV0{"pad/t_a", "PAD", {100, 400, 110, 410}, {"P", "m1", {100, 400, 104, 408}}};
  d.io_terminals[1].physical_pad =
      lir::LayoutIoPhysicalPadV0{"pad/t_b", "PAD", {100, 500, 110, 510}, {"P", "m2", {100, 502, 104, 510}}};
  d.io_terminals[2].physical_pad =
      lir::LayoutIoPhysicalPadV0{"pad/t_y", "PAD", {890, 400, 900, 410}, {"P", "m1", {896, 400, 900, 408}}};
  return d;
}

inline lir::LayoutIrV0 sealed(lir::LayoutIrV0 d, const LogicNetlist& n) {
  auto s = lir::LayoutIrV0::seal(std::move(d), n);
  EXPECT_TRUE(s) << s.error().message();
  return s ? std::move(*s) : lir::LayoutIrV0{};
}

inline PhysicalSyntheticPlacedStandardCellPinAccessV0 pin_access(const lir::LayoutIrV0& layout) {
  namespace fx = preflight_fixture;
  using Pin = lir::LogicPinV0;
  PhysicalSyntheticPlacedStandardCellPinAccessV0 a;
  a.schema = "physical-synthetic-placed-standard-cell-pin-access.v0";
  a.producer = {"quor_physical_synthetic_standard_cell_pin_access_projection", "0.1.0",
                "north_oriented_master_local_pin_access_translation", "0"};
  a.deterministic_seed = 7;
  a.layout_ir_sha256 = quor_eda_artifacts::hash_bytes(*layout.canonical_json_bytes());
  a.logic_netlist_sha256 = layout.input_logic.content_sha256;
  a.constraints_sha256 = std::string(64, 'c');
  a.source_library_sha256 = fx::track_via_target().standard_cell_pin_access_library_sha256;
  a.process_target_sha256 = fx::identity(fx::routing_target());
  using N = lir::InstanceOrientationV0;
  using S = lir::InstancePlacementStatusV0;
  a.instances = {
      {0,
       "AND2",
       {100, 100, 140, 200},
       N::North,
       S::Legalized,
       {{Pin::Output, "Y", "m1", {120, 140, 125, 160}, {120, 150}},
        {Pin::A, "A", "m1", {100, 140, 105, 160}, {100, 150}},
        {Pin::B, "B", "m2", {110, 140, 115, 160}, {110, 145}}}},
      {1,
       "INV",
       {140, 100, 160, 200},
       N::North,
       S::Legalized,
       {{Pin::Output, "Y", "m1", {155, 110, 160, 130}, {160, 120}}, {Pin::A, "A", "m2", {140, 110, 145, 130}, {140, 125}}}},
  };
  return a;
}

inline rd::PhysicalRouteDemandTrackGraphProducerV0 track_graph_producer() {
  return {std::string(rd::kProjectionProducerId), std::string(rd::kProjectionProducerVersion),
          std::string(rd::kProjectionAlgorithmId), std::string(rd::kProjectionAlgorithmVersion)};
}
inline nd::PhysicalNetDemandCommodityGraphProducerV0 commodity_graph_producer() {
  return {std::string(nd::kProjectionProducerId), std::string(nd::kProjectionProducerVersion),
          std::string(nd::kProjectionAlgorithmId), std::string(nd::kProjectionAlgorithmVersion)};
}
inline nt::PhysicalNetTerminalAnchorGraphProducerV0 anchor_graph_producer() {
  return {std::string(nt::kProjectionProducerId), std::string(nt::kProjectionProducerVersion),
          std::string(nt::kProjectionAlgorithmId), std::string(nt::kProjectionAlgorithmVersion)};
}
inline sp::PhysicalRouteSearchProblemProducerV0 problem_producer() {
  return {std::string(sp::kProjectionProducerId), std::string(sp::kProjectionProducerVersion),
          std::string(sp::kProjectionAlgorithmId), std::string(sp::kProjectionAlgorithmVersion)};
}

struct Chain {
  LogicNetlist netlist;
  lir::LayoutIrV0 layout;
  PhysicalSyntheticTrackViaProcessTargetV0 target;
  PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0 qualification;
  rd::PhysicalSyntheticRouteDemandTrackGraphV0 track_graph;
  nd::PhysicalSyntheticNetDemandCommodityGraphV0 commodity_graph;
  nt::PhysicalSyntheticNetTerminalAnchorGraphV0 anchor_graph;
  sp::PhysicalSyntheticRouteSearchProblemV0 problem;
  po::PhysicalSyntheticRouteSearchPolicyV0 policy;
};

template <class T, class E>
T checked(std::expected<T, E> r, const char* what) {
  EXPECT_TRUE(r) << what << ": " << r.error().message();
  return r ? std::move(*r) : T{};
}

inline Chain chain() {
  Chain c;
  c.netlist = layout_ir_fixture::netlist();
  c.layout = sealed(unsealed_layout(c.netlist), c.netlist);
  c.target = preflight_fixture::track_via_target();
  c.qualification = checked(PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0::qualify(
                                pin_access(c.layout), c.target,
                                {"quor_physical_synthetic_standard_cell_pin_track_access_qualification", "0.1.0",
                                 "preferred_direction_orthogonal_exact_bounded_track_alignment", "0"}),
                            "qualification");
  c.track_graph = checked(rd::PhysicalSyntheticRouteDemandTrackGraphV0::derive(c.qualification, c.target,
                                                                                track_graph_producer()),
                          "track graph");
  c.commodity_graph = checked(nd::PhysicalSyntheticNetDemandCommodityGraphV0::derive(c.netlist, c.track_graph,
                                                                                      commodity_graph_producer()),
                              "commodity graph");
  c.anchor_graph = checked(nt::PhysicalSyntheticNetTerminalAnchorGraphV0::derive(
                               c.layout, c.track_graph, c.commodity_graph, anchor_graph_producer()),
                           "anchor graph");
  c.problem = checked(sp::PhysicalSyntheticRouteSearchProblemV0::derive(c.layout, c.track_graph, c.commodity_graph,
                                                                         c.anchor_graph, problem_producer()),
                      "problem");
  c.policy = checked(po::PhysicalSyntheticRouteSearchPolicyV0::derive(c.problem, po::materialization_producer(),
                                                                        *po::materialization_work_budget(4)),
                     "policy");
  return c;
}

// "<ok>" or the error's kind and data.
template <class T, class E>
std::string describe(const std::expected<T, E>& r) {
  return r ? "<ok>" : r.error().message();
}

}  // namespace route_graph_fixture
