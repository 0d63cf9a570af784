// The route evidence closure: closing the chain's derived documents,
// the bindings in their order and the re-verification against the inputs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/physical_route_evidence_closure.hpp"
#include "eda_artifacts/tests/route_result_fixture.hpp"

namespace {

using namespace route_result_fixture;
namespace rt = quor_eda_artifacts::physical_route_tree;
namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
namespace sc = quor_eda_artifacts::physical_route_congestion_screening;
namespace cp = quor_eda_artifacts::physical_route_centerline_projection;
namespace ec = quor_eda_artifacts::physical_route_evidence_closure;
using Closure = ec::PhysicalSyntheticRouteEvidenceClosureV0;

struct Inputs {
  Chain c = chain();
  rt::PhysicalSyntheticRouteTreeV0 tree;
  ra::PhysicalSyntheticRouteResourceAccountingV0 accounting;
  cs::PhysicalSyntheticRouteCongestionSummaryV0 summary;
  sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0 certificate;
  cp::PhysicalSyntheticRouteCenterlineProjectionV0 projection;
  Inputs() {
    tree = *rt::PhysicalSyntheticRouteTreeV0::derive(
        c.problem, c.policy, c.track_graph, complete_result(c),
        {std::string(rt::kTreeProducerId), "0.1.0", std::string(rt::kTreeAlgorithmId), "0"});
    accounting = *ra::PhysicalSyntheticRouteResourceAccountingV0::derive(
        tree, c.track_graph, {"a", "0.1.0", std::string(ra::kAccountingAlgorithmId), "0"});
    // Derived under another producer id: closing re-stamps it.
    summary = *cs::PhysicalSyntheticRouteCongestionSummaryV0::derive(
        accounting, {"quor_physical_route_evidence_closure_summary", "0.1.0", std::string(cs::kSummaryAlgorithmId), "0"});
    certificate = *sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0::certify(summary, sc::screening_producer());
    projection = *cp::PhysicalSyntheticRouteCenterlineProjectionV0::derive(
        c.track_graph, tree, summary, certificate,
        {"p", "0.1.0", std::string(cp::kCenterlineAlgorithmId), "0"});
  }
  auto close(ec::PhysicalRouteEvidenceClosureProducerV0 producer = ec::closure_producer()) const {
    return Closure::close(*c.track_graph.content_sha256(), *tree.content_sha256(), *accounting.content_sha256(), summary,
                          certificate, projection, std::move(producer));
  }
};

TEST(RouteEvidenceClosure, ClosesTheChain) {
  const Inputs in;
  auto closure = in.close();
  ASSERT_TRUE(closure) << closure.error().message();
  EXPECT_EQ(closure->route_congestion_summary.producer.id, "quor_physical_route_congestion_summary");
  EXPECT_EQ(closure->route_congestion_screening_certificate.route_congestion_summary_sha256,
            *closure->route_congestion_summary.content_sha256());
  EXPECT_EQ(closure->route_centerline_projection.producer.id, "quor_physical_route_centerline_projection");
  EXPECT_EQ(describe(closure->validate_against_inputs(in.c.track_graph, in.tree, in.accounting)), "<ok>");
  auto bytes = closure->canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"physical-synthetic-route-evidence-closure.v0","producer":{"id":"quor_physical_route_evidence_closure","version":"0.1.0","numeric_policy_id":"physical-synthetic-route-evidence-closure-exact.v0"},"route_demand_track_graph_sha256":")"));
  auto back = Closure::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *closure);
  EXPECT_EQ(back->write_json(), *bytes);
  auto version = ec::closure_producer();
  version.version = "9.9";
  auto other = in.close(version);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->route_congestion_screening_certificate.producer.version, "9.9");
}

TEST(RouteEvidenceClosure, RulesInOrder) {
  const Inputs in;
  const Closure base = *in.close();
  struct Case {
    const char* name;
    std::function<void(Closure&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"schema's last digit", [](Closure& c) { c.schema.back() = '1'; },
       "SchemaMismatch(physical-synthetic-route-evidence-closure.v1)"},
      {"empty version", [](Closure& c) { c.producer.version.clear(); }, "InvalidIdentifier(producer.version)"},
      {"version of 256", [](Closure& c) { c.producer.version = std::string(256, '9'); }, "<ok>"},
      {"version of 257", [](Closure& c) { c.producer.version = std::string(257, '9'); },
       "InvalidIdentifier(producer.version)"},
      {"id with a solidus", [](Closure& c) { c.producer.id = "a/b"; }, "InvalidIdentifier(producer.id)"},
      {"id with a space", [](Closure& c) { c.producer.id = "a b"; }, "InvalidIdentifier(producer.id)"},
      {"upper-case tree identity",
       [](Closure& c) {
         for (auto& ch : c.route_tree_sha256) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
       },
       "InvalidSha256(route_tree_sha256)"},
      {"certificate producer changed after closing",
       [](Closure& c) { c.route_congestion_screening_certificate.producer.id = "other"; },
       "BindingMismatch(route_congestion_screening_certificate)"},
      {"another tree named", [](Closure& c) { c.route_tree_sha256 = std::string(64, '0'); },
       "BindingMismatch(route_tree)"},
      {"another accounting named", [](Closure& c) { c.route_resource_accounting_sha256 = std::string(64, '0'); },
       "BindingMismatch(route_resource_accounting)"},
      {"projection seed", [](Closure& c) { c.route_centerline_projection.deterministic_seed += 1; },
       "BindingMismatch(deterministic_seed)"},
      {"summary producer of another id", [](Closure& c) {
         c.route_congestion_summary.producer.id = "elsewhere";
         auto sha = *c.route_congestion_summary.content_sha256();
         c.route_congestion_screening_certificate.route_congestion_summary_sha256 = sha;
         c.route_centerline_projection.route_congestion_summary_sha256 = sha;
         c.route_centerline_projection.route_congestion_screening_certificate_sha256 =
             *c.route_congestion_screening_certificate.content_sha256();
       },
       "<ok>"},
  };
  for (const auto& c : cases) {
    Closure closure = base;
    c.change(closure);
    EXPECT_EQ(describe(closure.validate()), c.expected) << c.name;
  }
  auto other_tree = in.tree;
  other_tree.producer.id = "x";
  EXPECT_EQ(describe(base.validate_against_inputs(in.c.track_graph, other_tree, in.accounting)),
            "BindingMismatch(source_inputs)");
  EXPECT_FALSE(Closure::read_json(std::string_view(R"({"schema":"s","extra":1})")));
}

}  // namespace
