// The route centerline projection: the whole evidence chain from the route
// tree to the certificate, one wire or via per tree edge, the points on
// the track patterns, the rules in their order and the cross-check.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/physical_route_centerline_projection.hpp"
#include "eda_artifacts/physical_route_resource_accounting.hpp"
#include "eda_artifacts/tests/route_result_fixture.hpp"

namespace {

using namespace route_result_fixture;
namespace rt = quor_eda_artifacts::physical_route_tree;
namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
namespace sc = quor_eda_artifacts::physical_route_congestion_screening;
namespace cp = quor_eda_artifacts::physical_route_centerline_projection;
using Projection = cp::PhysicalSyntheticRouteCenterlineProjectionV0;
using Wire = cp::centerline_edge::Wire;
using Via = cp::centerline_edge::Via;
using Dir = lir::RoutingDirectionV0;

cp::PhysicalRouteCenterlineProjectionProducerV0 projection_producer() {
  return {std::string(cp::kCenterlineProducerId), std::string(cp::kCenterlineProducerVersion),
          std::string(cp::kCenterlineAlgorithmId), std::string(cp::kCenterlineAlgorithmVersion)};
}

struct Evidence {
  Chain c = chain();
  rt::PhysicalSyntheticRouteTreeV0 tree;
  cs::PhysicalSyntheticRouteCongestionSummaryV0 summary;
  sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0 certificate;
  Evidence() {
    tree = *rt::PhysicalSyntheticRouteTreeV0::derive(
        c.problem, c.policy, c.track_graph, complete_result(c),
        {std::string(rt::kTreeProducerId), "0.1.0", std::string(rt::kTreeAlgorithmId), "0"});
    auto accounting = ra::PhysicalSyntheticRouteResourceAccountingV0::derive(
        tree, c.track_graph, {"a", "0.1.0", std::string(ra::kAccountingAlgorithmId), "0"});
    EXPECT_TRUE(accounting) << accounting.error().message();
    summary = *cs::PhysicalSyntheticRouteCongestionSummaryV0::derive(
        *accounting, {"s", "0.1.0", std::string(cs::kSummaryAlgorithmId), "0"});
    auto cert = sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0::certify(summary, sc::screening_producer());
    EXPECT_TRUE(cert) << cert.error().message();
    certificate = *cert;
  }
  std::string check(const Projection& p) const {
    return describe(p.validate_against_inputs(c.track_graph, tree, summary, certificate));
  }
};

TEST(RouteCenterlineProjection, OneEdgePerTreeEdge) {
  const Evidence e;
  auto p = Projection::derive(e.c.track_graph, e.tree, e.summary, e.certificate, projection_producer());
  ASSERT_TRUE(p) << p.error().message();
  ASSERT_EQ(p->nets.size(), e.tree.nets.size());
  for (std::size_t i = 0; i < p->nets.size(); ++i) EXPECT_EQ(p->nets[i].edges.size(), e.tree.nets[i].edges.size());
  // Net 2: the first edge is the wire (120,150)-(125,150) on m1 track 15.
  const auto& net2 = p->nets[2];
  const auto* first = std::get_if<Wire>(&net2.edges[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->layer_id, "m1");
  EXPECT_EQ(first->track_ordinal, 15u);
  EXPECT_EQ(first->start, (lir::DbuPointV0{120, 150}));
  EXPECT_EQ(first->end, (lir::DbuPointV0{125, 150}));
  EXPECT_EQ(first->length_dbu, 5u);
  std::size_t vias = 0;
  for (const auto& edge : net2.edges) {
    if (const auto* v = std::get_if<Via>(&edge)) {
      EXPECT_EQ(*v, (Via{v->source_edge_ordinal, v->parent_node_ordinal, v->child_node_ordinal, "v12", "m1", 0, "m2",
                         1, {140, 150}}));
      ++vias;
    }
  }
  EXPECT_EQ(vias, 1u);
  EXPECT_EQ(p->route_congestion_screening_certificate_sha256, *e.certificate.content_sha256());
  auto bytes = p->canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find(R"({"kind":"via","source_edge_ordinal":)"), std::string::npos);
  auto back = Projection::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->equals(*p));
  EXPECT_EQ(back->write_json(), *bytes);
  EXPECT_EQ(e.check(*back), "<ok>");
  Projection other = *p;
  other.producer.id = "closure";
  EXPECT_EQ(e.check(other), "<ok>");
  std::get<Wire>(other.nets[2].edges[0]).end.x += 5;
  std::get<Wire>(other.nets[2].edges[0]).length_dbu += 5;
  EXPECT_EQ(e.check(other), "InputMismatch");
}

TEST(RouteCenterlineProjection, BindingOfTheInputs) {
  const Evidence e;
  auto summary = e.summary;
  summary.route_tree_sha256 = std::string(64, '0');  // made for another tree
  auto certificate = *sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0::certify(summary, sc::screening_producer());
  EXPECT_EQ(describe(Projection::derive(e.c.track_graph, e.tree, summary, certificate, projection_producer())),
            "InputMismatch");
  EXPECT_EQ(describe(Projection::derive(e.c.track_graph, e.tree, e.summary, certificate, projection_producer())),
            "CongestionScreening(SummaryMismatch)");
  auto tree = e.tree;
  tree.schema = "t";
  EXPECT_EQ(describe(Projection::derive(e.c.track_graph, tree, e.summary, e.certificate, projection_producer())),
            "RouteTree(SchemaMismatch(t))");
  auto empty = rt::PhysicalSyntheticRouteTreeV0{e.tree};
  empty.nets.clear();
  auto bare = cp::materialize_validated(e.c.track_graph, empty, e.summary, e.certificate, projection_producer());
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->nets.empty());
  EXPECT_EQ(describe(bare->validate()), "<ok>");
}

TEST(RouteCenterlineProjection, StatePoints) {
  // M1 horizontal origin 0 pitch 200; M2 vertical origin 100 pitch 100.
  const std::vector<quor_eda_artifacts::PhysicalQualifiedRoutingTrackPatternV0> patterns = {
      {"M1", 0, Dir::Horizontal, 0, 200, 10}, {"M2", 1, Dir::Vertical, 100, 100, 10}};
  EXPECT_EQ(*cp::state_point(state("M1", 0, 3, 100), patterns), (lir::DbuPointV0{100, 600}));
  EXPECT_EQ(*cp::state_point(state("M1", 0, 3, 400), patterns), (lir::DbuPointV0{400, 600}));
  EXPECT_EQ(*cp::state_point(state("M2", 1, 3, 600), patterns), (lir::DbuPointV0{400, 600}));
  EXPECT_EQ(describe(cp::state_point(state("M2", 0, 3, 0), patterns)), "StateOutsideTrackGraph");
  EXPECT_EQ(describe(cp::state_point(state("M1", 0, 10, 0), patterns)), "StateOutsideTrackGraph");
  EXPECT_EQ(describe(cp::state_point(state("M1", 0, 1, 1000000000000001), patterns)), "StateOutsideTrackGraph");
  auto far = patterns;
  far[0].origin_dbu = 1000000000000000 - 200;
  EXPECT_EQ(describe(cp::state_point(state("M1", 0, 1, 0), far)), "<ok>");
  EXPECT_EQ(describe(cp::state_point(state("M1", 0, 2, 0), far)), "ArithmeticOverflow");
  EXPECT_EQ(*cp::point_distance({-5, 3}, {2, -1}), 11u);
  EXPECT_EQ(describe(cp::point_distance({INT64_MIN, 0}, {INT64_MAX, INT64_MAX})), "ArithmeticOverflow");
}

TEST(RouteCenterlineProjection, RulesInOrder) {
  const Evidence e;
  const Projection base = *Projection::derive(e.c.track_graph, e.tree, e.summary, e.certificate, projection_producer());
  auto wire = [](Projection& p) -> Wire& { return std::get<Wire>(p.nets[2].edges[0]); };
  // Net 2 climbs from m1 to m2 at its fifth edge.
  auto via = [](Projection& p) -> Via& { return std::get<Via>(p.nets[2].edges[4]); };
  struct Case {
    const char* name;
    std::function<void(Projection&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"schema", [](Projection& p) { p.schema = "s"; }, "SchemaMismatch(s)"},
      {"producer id", [](Projection& p) { p.producer.id = " x"; }, "InvalidIdentifier(producer.id)"},
      {"algorithm version 0.0", [](Projection& p) { p.producer.algorithm_version = "0.0"; }, "ProducerMismatch"},
      {"upper-case certificate identity",
       [](Projection& p) { p.route_congestion_screening_certificate_sha256[0] = 'F'; },
       "InvalidSha256(route_congestion_screening_certificate_sha256)"},
      {"nets out of order", [](Projection& p) { p.nets[1].logic_net = 0; }, "NetsOutOfOrder"},
      {"edge ordinal", [&](Projection& p) { wire(p).source_edge_ordinal = 1; }, "EdgeOrdinalMismatch"},
      {"wire layer text", [&](Projection& p) { wire(p).layer_id = ""; }, "InvalidIdentifier(edges.wire.layer_id)"},
      {"wire to itself", [&](Projection& p) { wire(p).child_node_ordinal = wire(p).parent_node_ordinal; },
       "InvalidWireEdge"},
      {"diagonal wire", [&](Projection& p) { wire(p).end.y += 1, wire(p).length_dbu += 1; }, "InvalidWireEdge"},
      {"point wire", [&](Projection& p) { wire(p).end = wire(p).start, wire(p).length_dbu = 0; }, "InvalidWireEdge"},
      {"length off", [&](Projection& p) { wire(p).length_dbu += 1; }, "InvalidWireEdge"},
      {"track past 2^20", [&](Projection& p) { wire(p).track_ordinal = 1 << 20; }, "InvalidWireEdge"},
      {"via rule text", [&](Projection& p) { via(p).via_rule_id = "v\x7f"; }, "InvalidIdentifier(edges.via.via_rule_id)"},
      {"via upper text", [&](Projection& p) { via(p).upper_layer_id = "m2 "; },
       "InvalidIdentifier(edges.via.upper_layer_id)"},
      {"via over two layers", [&](Projection& p) { via(p).upper_layer_ordinal = 2; }, "InvalidViaEdge"},
      {"via from 255", [&](Projection& p) { via(p).lower_layer_ordinal = 255, via(p).upper_layer_ordinal = 256; },
       "InvalidViaEdge"},
      {"via between one layer id", [&](Projection& p) { via(p).upper_layer_id = "m1"; }, "InvalidViaEdge"},
      {"via past the bound", [&](Projection& p) { via(p).at.y = INT64_MIN; }, "InvalidViaEdge"},
      {"no nets", [](Projection& p) { p.nets.clear(); }, "<ok>"},
      {"65537 nets", [](Projection& p) { p.nets.assign(65537, {}); }, "LimitExceeded"},
  };
  for (const auto& c : cases) {
    Projection p = base;
    c.change(p);
    EXPECT_EQ(describe(p.validate()), c.expected) << c.name;
  }
}

}  // namespace
