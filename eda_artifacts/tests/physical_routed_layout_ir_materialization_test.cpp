// The routed layout IR materialisation: a single-layer route written into
// the base layout IR, its refusals, and the evidence, run envelope and
// input identity checks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/physical_route_resource_accounting.hpp"
#include "eda_artifacts/physical_routed_layout_ir_materialization.hpp"
#include "eda_artifacts/tests/route_result_fixture.hpp"

namespace {

using namespace route_result_fixture;
namespace rt = quor_eda_artifacts::physical_route_tree;
namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
namespace sc = quor_eda_artifacts::physical_route_congestion_screening;
namespace rm = quor_eda_artifacts::physical_routed_layout_ir_materialization;
using quor_eda_artifacts::PhysicalRunArtifactRefV0;
using quor_eda_artifacts::PhysicalRunProducerV0;
using Evidence = rm::PhysicalRoutedLayoutIrMaterializationEvidenceV0;
using Envelope = rm::PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0;
using Pin = lir::LogicPinV0;
namespace tr = br::route_search_transition;

struct Stage {
  Chain c = chain();
  rt::PhysicalSyntheticRouteTreeV0 tree;
  cs::PhysicalSyntheticRouteCongestionSummaryV0 summary;
  sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0 certificate;

  // One wire on m1 along y = 150 from x = 120 to 140 (net 2), or the
  // chain's own two-layer tree.
  explicit Stage(bool single_layer) {
    if (single_layer) {
      tree.schema = std::string(rt::kRouteTreeSchemaV0);
      tree.producer = {"t", "0.1.0", std::string(rt::kTreeAlgorithmId), "0"};
      tree.deterministic_seed = c.track_graph.deterministic_seed;
      tree.route_search_problem_sha256 = tree.route_search_policy_sha256 = std::string(64, 'e');
      tree.bounded_route_search_result_sha256 = std::string(64, 'e');
      tree.route_demand_track_graph_sha256 = *c.track_graph.content_sha256();
      rt::PhysicalSyntheticNetRouteTreeV0 net;
      net.logic_net = 2;
      net.driver = nd::pin_demand_endpoint(0, 0, Pin::Output);
      net.nodes = {{0, state("m1", 0, 15, 120)}, {1, state("m1", 0, 15, 140)}};
      net.edges = {{0, 1, tr::WirePositive{20}}};
      net.sink_attachments = {{nd::pin_demand_endpoint(4, 1, Pin::A), 1}};
      tree.nets = {net};
    } else {
      tree = *rt::PhysicalSyntheticRouteTreeV0::derive(
          c.problem, c.policy, c.track_graph, complete_result(c),
          {std::string(rt::kTreeProducerId), "0.1.0", std::string(rt::kTreeAlgorithmId), "0"});
    }
    auto accounting = ra::PhysicalSyntheticRouteResourceAccountingV0::derive(
        tree, c.track_graph, {"a", "0.1.0", std::string(ra::kAccountingAlgorithmId), "0"});
    EXPECT_TRUE(accounting) << accounting.error().message();
    summary = *cs::PhysicalSyntheticRouteCongestionSummaryV0::derive(
        *accounting, {"s", "0.1.0", std::string(cs::kSummaryAlgorithmId), "0"});
    certificate = *sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0::certify(summary, sc::screening_producer());
  }

  std::vector<PhysicalRunArtifactRefV0> refs() const {
    const std::string shas[] = {*c.layout.content_sha256(), *c.problem.content_sha256(), *c.track_graph.content_sha256(),
                                *tree.content_sha256(),     *summary.content_sha256(),   *certificate.content_sha256()};
    std::vector<PhysicalRunArtifactRefV0> out;
    for (std::size_t i = 0; i < 6; ++i) {
      out.push_back({"artifact-" + std::to_string(i), std::string(rm::kStageInputs[i].role),
                     std::string(rm::kStageInputs[i].artifact_schema), shas[i]});
    }
    return out;
  }

  auto run(std::vector<PhysicalRunArtifactRefV0> r, lir::PhysicalStageResourceBudgetV0 granted = {1, 0, 1024},
           std::string policy = std::string(rm::kNumericPolicyId)) const {
    return rm::materialize_physical_routed_layout_ir(
        c.layout, c.problem, c.track_graph, tree, summary, certificate, std::move(r),
        PhysicalRunProducerV0{"physical-local-runner-0.1.0-source-unqualified", std::string(rm::kEngineBuildId),
                              std::move(policy)},
        granted);
  }
};

TEST(RoutedLayoutIrMaterialization, WritesTheWireIntoTheLayout) {
  const Stage s(true);
  auto out = s.run(s.refs());
  ASSERT_TRUE(out) << out.error().message();
  const auto& layout = out->layout_ir;
  EXPECT_EQ(layout.declared_capabilities,
            (std::vector<std::string>{"integer_dbu_2d", "manhattan_routes", "placed_instances"}));
  const auto& net2 = layout.nets[2];
  ASSERT_EQ(net2.routed_segments.size(), 1u);
  EXPECT_EQ(net2.routed_segments[0], (lir::RoutedSegmentV0{"m1", {120, 150}, {140, 150}, 2}));
  const auto& routing = layout.stage_evidence.back();
  EXPECT_EQ(routing.stage, lir::PhysicalImplementationStageV0::Routing);
  EXPECT_EQ(routing.input_sha256, std::string(64, '2'));  // the placement record's output
  EXPECT_EQ(routing.output_sha256, out->evidence.route_centerline_projection_sha256);
  EXPECT_EQ(out->projection.producer.id, "quor_physical_routed_layout_ir_materialization");
  const auto& e = out->evidence;
  EXPECT_EQ(e.routed_net_count, 1u);
  EXPECT_EQ(e.wire_count, 1u);
  EXPECT_EQ(e.total_wire_length_dbu, 20u);
  EXPECT_EQ(e.segment_blockage_work, 4u);
  EXPECT_EQ(e.output_layout_ir_sha256, *layout.content_sha256());
  EXPECT_EQ(e.output_geometry_sha256, layout.geometry_sha256);
  EXPECT_EQ(describe(e.validate()), "<ok>");
  auto bytes = e.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  std::string written;
  e.write_json(written);
  EXPECT_EQ(written, *bytes);
  auto back = Evidence::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, e);
  // Deterministic: a second run gives the same bytes.
  auto again = s.run(s.refs());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again->evidence.canonical_json_bytes(), *bytes);
}

TEST(RoutedLayoutIrMaterialization, Refusals) {
  const Stage two_layers(false);
  EXPECT_EQ(describe(two_layers.run(two_layers.refs())), "Unsupported");
  const Stage s(true);
  EXPECT_EQ(describe(s.run(s.refs(), {2, 0, 1024})), "Invalid");
  EXPECT_EQ(describe(s.run(s.refs(), {1, 1, 1024})), "Invalid");
  EXPECT_EQ(describe(s.run(s.refs(), {1, 0, 536870913})), "Invalid");
  EXPECT_EQ(describe(s.run(s.refs(), {1, 0, 536870912})), "<ok>");
  EXPECT_EQ(describe(s.run(s.refs(), {1, 0, 1}, "other-policy")), "Invalid");
  auto other_tree = s.refs();
  other_tree[3].sha256 = std::string(64, 'f');
  EXPECT_EQ(describe(s.run(other_tree)), "Invalid");
  auto swapped = s.refs();
  std::swap(swapped[1], swapped[2]);
  EXPECT_EQ(describe(s.run(swapped)), "Invalid");
}

Evidence valid_evidence() {
  const Stage s(true);
  return s.run(s.refs())->evidence;
}

TEST(RoutedLayoutIrMaterialization, EvidenceRules) {
  const Evidence base = valid_evidence();
  struct Case {
    const char* name;
    std::function<void(Evidence&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"any artifact ids", [](Evidence& e) { e.inputs[2].artifact_id = "anything at all"; }, "<ok>"},
      {"256 nets", [](Evidence& e) { e.routed_net_count = 256; }, "<ok>"},
      {"257 nets", [](Evidence& e) { e.routed_net_count = 257; }, "Invalid"},
      {"no net", [](Evidence& e) { e.routed_net_count = 0; }, "Invalid"},
      {"4096 wires", [](Evidence& e) { e.wire_count = e.output_segment_count = 4096; }, "<ok>"},
      {"4097 wires", [](Evidence& e) { e.wire_count = e.output_segment_count = 4097; }, "Invalid"},
      {"segments differ", [](Evidence& e) { e.output_segment_count = 2; }, "Invalid"},
      {"a via", [](Evidence& e) { e.via_count = 1; }, "Invalid"},
      {"two layers", [](Evidence& e) { e.distinct_layer_count = 2; }, "Invalid"},
      {"work at the limit", [](Evidence& e) { e.segment_blockage_work = 8388608; }, "<ok>"},
      {"work past the limit", [](Evidence& e) { e.segment_blockage_work = 8388609; }, "Invalid"},
      {"producer policy", [](Evidence& e) { e.producer.numeric_policy_id = "x"; }, "Invalid"},
      {"empty build ids", [](Evidence& e) { e.producer.runner_build_id.clear(), e.producer.engine_build_id.clear(); },
       "<ok>"},
      {"a false claim set", [](Evidence& e) { e.authority.drc = true; }, "Invalid"},
      {"a true claim cleared", [](Evidence& e) { e.authority.local_owned_runner = false; }, "Invalid"},
      {"swapped inputs", [](Evidence& e) { std::swap(e.inputs[3], e.inputs[4]); }, "Invalid"},
      {"upper-case digest", [](Evidence& e) { e.output_geometry_sha256[0] = 'A'; }, "Invalid"},
      {"identity of other inputs", [](Evidence& e) { e.inputs[5].sha256 = std::string(64, '0'); }, "Invalid"},
      {"base identity", [](Evidence& e) { e.base_layout_ir_sha256 = std::string(64, '0'); }, "Invalid"},
  };
  for (const auto& c : cases) {
    Evidence e = base;
    c.change(e);
    EXPECT_EQ(describe(e.validate()), c.expected) << c.name;
  }
  // The identity drops artifact ids; it depends only on roles, schemas and digests.
  auto a = rm::PhysicalRoutedLayoutIrMaterializationInputIdentityV0::of(std::string(rm::kNumericPolicyId), base.inputs);
  auto renamed = base.inputs;
  renamed[0].artifact_id = "renamed";
  auto b = rm::PhysicalRoutedLayoutIrMaterializationInputIdentityV0::of(std::string(rm::kNumericPolicyId), renamed);
  EXPECT_EQ(*a.content_sha256(), *b.content_sha256());
  EXPECT_EQ(*a.content_sha256(), base.materialization_input_sha256);
}

TEST(RoutedLayoutIrMaterialization, RunEnvelopeRules) {
  const Evidence e = valid_evidence();
  Envelope base;
  base.schema = std::string(rm::kRunEnvelopeSchemaV0);
  base.run_kind = std::string(rm::kRunKind);
  base.job_id = "";
  base.job_sha256 = std::string(64, 'a');
  base.operation_contract_id = std::string(rm::kOperationContractId);
  base.deterministic_seed = 99;
  base.requested_resources = {1, 0, 536870912};
  base.producer = e.producer;
  base.inputs = e.inputs;
  for (const auto& slot : rm::kStageOutputs) {
    base.outputs.push_back({"o", std::string(slot.role), std::string(slot.artifact_schema), std::string(64, 'b')});
  }
  struct Case {
    const char* name;
    std::function<void(Envelope&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"valid with an empty job id", [](Envelope&) {}, "<ok>"},
      {"run kind", [](Envelope& v) { v.run_kind = "x"; }, "Invalid"},
      {"two cpus", [](Envelope& v) { v.requested_resources.cpu_threads = 2; }, "Invalid"},
      {"a gpu", [](Envelope& v) { v.requested_resources.gpu_devices = 1; }, "Invalid"},
      {"no memory", [](Envelope& v) { v.requested_resources.memory_bytes = 0; }, "Invalid"},
      {"too much memory", [](Envelope& v) { v.requested_resources.memory_bytes = 536870913; }, "Invalid"},
      {"two outputs", [](Envelope& v) { v.outputs.pop_back(); }, "Invalid"},
      {"outputs reordered", [](Envelope& v) { std::swap(v.outputs[0], v.outputs[1]); }, "Invalid"},
      {"job identity", [](Envelope& v) { v.job_sha256 = "a"; }, "Invalid"},
      {"claim", [](Envelope& v) { v.authority.cloud = true; }, "Invalid"},
  };
  for (const auto& c : cases) {
    Envelope v = base;
    c.change(v);
    EXPECT_EQ(describe(v.validate()), c.expected) << c.name;
  }
  auto bytes = base.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  auto back = Envelope::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->equals(base));
  auto short_form = Envelope::read_json(std::string_view(R"(["s","k","j","h","c",0,[1,0,1],["r","e","n"],[],[]])"));
  ASSERT_FALSE(short_form);
  EXPECT_NE(short_form.error().message.find("struct PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0 with 11 elements"),
            std::string::npos);
}

}  // namespace
