#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "eda_artifacts/physical_route_congestion_summary.hpp"
#include "eda_artifacts/tests/route_graph_fixture.hpp"
#include "physical_runner_bridge/bounded_route_search.hpp"
#include "physical_runner_bridge/route_centerline_projection_job.hpp"
#include "physical_runner_bridge/route_congestion_screening_job.hpp"
#include "physical_runner_bridge/route_congestion_summary_job.hpp"
#include "physical_runner_bridge/route_evidence_closure_job.hpp"
#include "physical_runner_bridge/routed_layout_ir_materialization_job.hpp"
#include "physical_runner_bridge/route_resource_accounting_job.hpp"
#include "physical_runner_bridge/route_tree_materialization_job.hpp"

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;
namespace fx = route_graph_fixture;
namespace brs = quor_eda_artifacts::physical_bounded_route_search_result;
namespace rt = quor_eda_artifacts::physical_route_tree;
namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
namespace tree_job = br::route_tree_materialization_job;
namespace ac = br::route_resource_accounting_job;
namespace su = br::route_congestion_summary_job;

namespace {

struct Input {
  std::string role;
  std::string schema;
  std::string bytes;
};

ec::EngineJobV1 job(ec::EngineOperationV1 operation, const std::vector<Input>& inputs) {
  ec::EngineJobV1 j;
  j.schema = std::string(ec::kEngineJobSchema);
  j.job_id = "job-1";
  j.operation = std::move(operation);
  j.execution_placement = ec::ExecutionPlacementV1::Local;
  j.device_preference = {ec::DeviceClassV1::Cpu, ec::DeviceFallbackPolicyV1::Deny};
  j.resources = {1, 536870912, 0, 0, 60000};
  for (const Input& in : inputs) {
    j.inputs.push_back({"artifact-" + in.role, in.role, in.schema, "workspace://inputs/" + in.role + ".json",
                        br::sha256_hex(in.bytes)});
  }
  j.cancellation = {"cancel-1", std::nullopt};
  return j;
}

template <class T>
std::string bytes_of(const T& doc) {
  auto b = doc.canonical_json_bytes();
  EXPECT_TRUE(b);
  return b ? *b : std::string{};
}

brs::PhysicalSyntheticBoundedRouteSearchResultV0 searched(const fx::Chain& c) {
  auto r = br::bounded_route_search::execute_bounded_route_search(
      c.problem, c.policy, c.track_graph,
      {"quor_physical_bounded_route_search", "0.1.0", "bounded_synthetic_track_lattice_search", "0"});
  EXPECT_TRUE(r);
  return r ? *r : brs::PhysicalSyntheticBoundedRouteSearchResultV0{};
}

// The search inputs of the chain as bytes.
struct Docs {
  fx::Chain c = fx::chain();
  brs::PhysicalSyntheticBoundedRouteSearchResultV0 result = searched(c);
  std::string problem = bytes_of(c.problem);
  std::string policy = bytes_of(c.policy);
  std::string graph = bytes_of(c.track_graph);
  std::string search = bytes_of(result);
};

std::vector<Input> search_inputs(const std::string& problem, const std::string& policy, const std::string& graph,
                                 const std::string& search) {
  return {{"route_search_problem", "physical-synthetic-route-search-problem.v0", problem},
          {"route_search_policy", "physical-synthetic-route-search-policy.v0", policy},
          {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", graph},
          {"route_search_result", "physical-synthetic-bounded-route-search-result.v0", search}};
}

auto run_tree(const std::string& problem, const std::string& policy, const std::string& graph,
              const std::string& search) {
  return tree_job::execute_physical_route_tree_materialization_job(
      job(tree_job::physical_route_tree_materialization_operation_v0(), search_inputs(problem, policy, graph, search)),
      problem, policy, graph, search);
}

auto run_accounting(const Docs& d, const std::string& search, const std::string& tree) {
  auto inputs = search_inputs(d.problem, d.policy, d.graph, search);
  inputs.push_back({"route_tree", "physical-synthetic-route-tree.v0", tree});
  return ac::execute_physical_route_resource_accounting_job(
      job(ac::physical_route_resource_accounting_operation_v0(), inputs), d.problem, d.policy, d.graph, search, tree);
}

auto run_summary(const std::string& accounting) {
  return su::execute_physical_route_congestion_summary_job(
      job(su::physical_route_congestion_summary_operation_v0(),
          {{"route_resource_accounting", "physical-synthetic-route-resource-accounting.v0", accounting}}),
      accounting);
}

const Docs& docs() {
  static const Docs d;
  return d;
}

}  // namespace

TEST(RouteTreeAccountingStages, ChainReproducesTheDerivedDocuments) {
  const Docs& d = docs();
  auto tree = run_tree(d.problem, d.policy, d.graph, d.search);
  ASSERT_TRUE(tree);
  auto expected_tree = rt::PhysicalSyntheticRouteTreeV0::derive(
      d.c.problem, d.c.policy, d.c.track_graph, d.result,
      {"quor_physical_route_tree_materialization", "0.1.0", "complete_witness_route_tree_materialization", "0"});
  ASSERT_TRUE(expected_tree);
  EXPECT_EQ(tree->bytes, bytes_of(*expected_tree));
  EXPECT_EQ(tree->sha256, br::sha256_hex(tree->bytes));
  EXPECT_EQ(tree->artifact_id, "physical-synthetic-route-tree");
  EXPECT_EQ(tree->role, "route_tree");
  EXPECT_EQ(tree->numeric_policy_id, "physical-complete-witness-route-tree-materialization-exact.v0");

  auto accounting = run_accounting(d, d.search, tree->bytes);
  ASSERT_TRUE(accounting);
  auto expected_accounting = ra::PhysicalSyntheticRouteResourceAccountingV0::derive(
      *expected_tree, d.c.track_graph,
      {"quor_physical_route_resource_accounting", "0.1.0", "complete_tree_unit_resource_accounting", "0"});
  ASSERT_TRUE(expected_accounting);
  EXPECT_EQ(accounting->bytes, bytes_of(*expected_accounting));
  EXPECT_EQ(accounting->artifact_schema, "physical-synthetic-route-resource-accounting.v0");
  EXPECT_EQ(accounting->numeric_policy_id, "physical-complete-tree-unit-resource-accounting-exact.v0");

  auto summary = run_summary(accounting->bytes);
  ASSERT_TRUE(summary);
  auto expected_summary = cs::PhysicalSyntheticRouteCongestionSummaryV0::derive(
      *expected_accounting,
      {"quor_physical_route_congestion_summary", "0.1.0", "occupied_unit_resource_congestion_hotspot_summary", "0"});
  ASSERT_TRUE(expected_summary);
  EXPECT_EQ(summary->bytes, bytes_of(*expected_summary));
  EXPECT_EQ(summary->role, "route_congestion_summary");
  EXPECT_EQ(summary->numeric_policy_id, "physical-synthetic-unit-resource-overflow-summary-exact.v0");
}

// An incomplete search stops the chain at the tree, with the tree's own kind.
TEST(RouteTreeAccountingStages, IncompleteSearchStopsAtTheTree) {
  fx::Chain c = fx::chain();
  c.policy = fx::checked(fx::po::PhysicalSyntheticRouteSearchPolicyV0::derive(
                             c.problem, fx::po::materialization_producer(), {262144, 5, 8388608}),
                         "policy");
  const auto result = searched(c);
  ASSERT_FALSE(result.is_complete());
  auto r = run_tree(bytes_of(c.problem), bytes_of(c.policy), bytes_of(c.track_graph), bytes_of(result));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, tree_job::PhysicalRouteTreeMaterializationJobError::Kind::Tree);
  const auto* cause = std::get_if<rt::PhysicalRouteTreeError>(&r.error().cause);
  ASSERT_NE(cause, nullptr);
  EXPECT_EQ(cause->kind, rt::PhysicalRouteTreeErrorKind::SearchIncomplete);
}

TEST(RouteTreeAccountingStages, RefuseInOrder) {
  using TK = tree_job::PhysicalRouteTreeMaterializationJobError::Kind;
  using AK = ac::PhysicalRouteResourceAccountingJobError::Kind;
  using SK = su::PhysicalRouteCongestionSummaryJobError::Kind;
  const Docs& d = docs();
  // A valid result of another policy: its digest is its own, its binding is not.
  fx::Chain other = fx::chain();
  other.policy = fx::checked(fx::po::PhysicalSyntheticRouteSearchPolicyV0::derive(
                                 other.problem, fx::po::materialization_producer(), {262144, 1048575, 8388608}),
                             "policy");
  const std::string foreign_search = bytes_of(searched(other));
  const std::string spaced = " " + d.search;

  struct TreeCase {
    const char* name;
    std::string problem, policy, graph, search;
    TK kind;
  };
  const std::vector<TreeCase> tree_cases = {
      {"an empty result", d.problem, d.policy, d.graph, "", TK::InputSize},
      {"a malformed problem", "[", d.policy, d.graph, d.search, TK::MalformedInput},
      {"a policy that is the problem", d.problem, d.problem, d.graph, d.search, TK::MalformedInput},
      {"a result of another policy", d.problem, d.policy, d.graph, foreign_search, TK::SearchResultInput},
      {"a result with a blank", d.problem, d.policy, d.graph, spaced, TK::NoncanonicalInput},
  };
  for (const TreeCase& c : tree_cases) {
    SCOPED_TRACE(c.name);
    auto r = run_tree(c.problem, c.policy, c.graph, c.search);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind);
  }

  auto tree = run_tree(d.problem, d.policy, d.graph, d.search);
  ASSERT_TRUE(tree);
  auto a = run_accounting(d, foreign_search, tree->bytes);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().kind, AK::SearchResultInput);
  // A tree of another search result does not bind to this one.
  auto foreign_tree = run_tree(bytes_of(other.problem), bytes_of(other.policy), bytes_of(other.track_graph),
                               foreign_search);
  ASSERT_TRUE(foreign_tree);
  a = run_accounting(d, d.search, foreign_tree->bytes);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().kind, AK::TreeInput);
  a = run_accounting(d, d.search, tree->bytes + " ");
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().kind, AK::NoncanonicalInput);

  auto s = run_summary("");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, SK::InputSize);
  s = run_summary("{}");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, SK::MalformedInput);
  auto accounting = run_accounting(d, d.search, tree->bytes);
  ASSERT_TRUE(accounting);
  auto decoded = ra::PhysicalSyntheticRouteResourceAccountingV0::read_json(accounting->bytes);
  ASSERT_TRUE(decoded);
  decoded->schema = "physical-synthetic-route-resource-accounting.v9";
  s = run_summary(quor_json::to_compact(*decoded));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, SK::AccountingInput);
}

namespace {

namespace scr = br::route_congestion_screening_job;
namespace cen = br::route_centerline_projection_job;
namespace clo = br::route_evidence_closure_job;
namespace rli = br::routed_layout_ir_materialization_job;
namespace sc = quor_eda_artifacts::physical_route_congestion_screening;
namespace ev = quor_eda_artifacts::physical_route_evidence_closure;

// The chain's tree, accounting and summary as the stages write them.
struct Evidence {
  std::string tree, accounting, summary;
};

const Evidence& evidence() {
  static const Evidence e = [] {
    const Docs& d = docs();
    Evidence out;
    out.tree = run_tree(d.problem, d.policy, d.graph, d.search)->bytes;
    out.accounting = run_accounting(d, d.search, out.tree)->bytes;
    out.summary = run_summary(out.accounting)->bytes;
    return out;
  }();
  return e;
}

auto run_screening(const std::string& summary) {
  return scr::execute_physical_route_congestion_screening_job(
      job(scr::physical_route_congestion_screening_operation_v0(),
          {{"route_congestion_summary", "physical-synthetic-route-congestion-summary.v0", summary}}),
      summary);
}

auto run_centerline(const std::string& graph, const std::string& tree, const std::string& summary,
                    const std::string& certificate) {
  return cen::execute_physical_route_centerline_projection_job(
      job(cen::physical_route_centerline_projection_operation_v0(),
          {{"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", graph},
           {"route_tree", "physical-synthetic-route-tree.v0", tree},
           {"route_congestion_summary", "physical-synthetic-route-congestion-summary.v0", summary},
           {"route_congestion_screening_certificate", "physical-synthetic-route-congestion-screening-certificate.v0",
            certificate}}),
      graph, tree, summary, certificate);
}

auto run_closure(const std::string& graph, const std::string& tree, const std::string& accounting) {
  return clo::execute_physical_route_evidence_closure_job(
      job(clo::physical_route_evidence_closure_operation_v0(),
          {{"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", graph},
           {"route_tree", "physical-synthetic-route-tree.v0", tree},
           {"route_resource_accounting", "physical-synthetic-route-resource-accounting.v0", accounting}}),
      graph, tree, accounting);
}

}  // namespace

TEST(RouteClosureStages, ScreeningCenterlineAndClosureAgree) {
  const Docs& d = docs();
  const Evidence& e = evidence();
  auto certificate = run_screening(e.summary);
  ASSERT_TRUE(certificate);
  EXPECT_EQ(certificate->artifact_id, "physical-synthetic-route-congestion-screening-certificate");
  EXPECT_EQ(certificate->numeric_policy_id, "physical-synthetic-zero-overflow-route-congestion-screening-exact.v0");
  EXPECT_EQ(certificate->sha256, br::sha256_hex(certificate->bytes));

  auto projection = run_centerline(d.graph, e.tree, e.summary, certificate->bytes);
  ASSERT_TRUE(projection) << static_cast<int>(projection.error().kind);
  EXPECT_EQ(projection->role, "route_centerline_projection");
  EXPECT_EQ(projection->numeric_policy_id, "physical-synthetic-route-centerline-projection-exact.v0");

  auto closure = run_closure(d.graph, e.tree, e.accounting);
  ASSERT_TRUE(closure) << static_cast<int>(closure.error().kind);
  EXPECT_EQ(closure->artifact_id, "physical-route-evidence-closure");
  EXPECT_EQ(closure->artifact_schema, "physical-synthetic-route-evidence-closure.v0");
  // The embedded documents are the stand-alone stages' own.
  auto decoded = ev::PhysicalSyntheticRouteEvidenceClosureV0::read_json(closure->bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(bytes_of(decoded->route_congestion_summary), e.summary);
  EXPECT_EQ(bytes_of(decoded->route_congestion_screening_certificate), certificate->bytes);
  EXPECT_EQ(bytes_of(decoded->route_centerline_projection), projection->bytes);
  auto again = run_closure(d.graph, e.tree, e.accounting);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->bytes, closure->bytes);
}

TEST(RouteClosureStages, RefuseInOrder) {
  const Docs& d = docs();
  const Evidence& e = evidence();
  using SK = scr::PhysicalRouteCongestionScreeningJobError::Kind;
  auto s = run_screening("");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, SK::InputSize);
  s = run_screening(e.summary + " ");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, SK::NoncanonicalInput);
  // A summary that shows overflow fails in certify, before its form is checked.
  auto overflowing = cs::PhysicalSyntheticRouteCongestionSummaryV0::read_json(e.summary);
  ASSERT_TRUE(overflowing);
  overflowing->overflowed_via_site_count = 1;
  s = run_screening(quor_json::to_compact(*overflowing) + " ");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, SK::Certificate);

  auto certificate = run_screening(e.summary);
  ASSERT_TRUE(certificate);
  using CK = cen::PhysicalRouteCenterlineProjectionJobError::Kind;
  auto c = run_centerline(d.graph, e.tree, e.summary, certificate->bytes + " ");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind, CK::NoncanonicalInput);
  c = run_centerline(d.graph, e.tree, e.summary, std::string(65537, ' '));
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind, CK::InputSize);
  auto bad_tree = rt::PhysicalSyntheticRouteTreeV0::read_json(e.tree);
  ASSERT_TRUE(bad_tree);
  bad_tree->schema = "physical-synthetic-route-tree.v9";
  c = run_centerline(d.graph, quor_json::to_compact(*bad_tree), e.summary, "x");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind, CK::TreeInput);
  EXPECT_TRUE(std::holds_alternative<rt::PhysicalRouteTreeError>(c.error().cause));

  using LK = clo::PhysicalRouteEvidenceClosureJobError::Kind;
  auto cl = run_closure(d.graph, e.tree, "{");
  ASSERT_FALSE(cl);
  EXPECT_EQ(cl.error().kind, LK::MalformedInput);
  EXPECT_EQ(clo::code_word(cl.error()), "malformed_input");
  // An accounting of another tree does not bind.
  auto other_accounting = ra::PhysicalSyntheticRouteResourceAccountingV0::read_json(e.accounting);
  ASSERT_TRUE(other_accounting);
  other_accounting->route_tree_sha256 = std::string(64, 'd');
  cl = run_closure(d.graph, e.tree, quor_json::to_compact(*other_accounting));
  ASSERT_FALSE(cl);
  EXPECT_EQ(cl.error().kind, LK::AccountingInput);
  EXPECT_EQ(clo::code_word(cl.error()), "accounting_input");

  clo::PhysicalRouteEvidenceClosureJobError refused{LK::Closure, {}, {}};
  EXPECT_EQ(clo::code_word(refused), "closure_validation");
  ev::PhysicalRouteEvidenceClosureError certificate_kind;
  certificate_kind.kind = ev::PhysicalRouteEvidenceClosureErrorKind::CongestionScreening;
  refused.cause = certificate_kind;
  EXPECT_EQ(clo::code_word(refused), "no_certificate");
}

TEST(RouteClosureStages, RoutedLayoutIrStage) {
  const Docs& d = docs();
  const Evidence& e = evidence();
  auto certificate = run_screening(e.summary);
  ASSERT_TRUE(certificate);
  const std::string layout = bytes_of(d.c.layout);
  auto run = [&](const std::array<std::string, 6>& in) {
    // This stage names its inputs by artifact id too.
    static const std::array<const char*, 6> ids{"physical-layout-ir",
                                                "physical-synthetic-route-search-problem",
                                                "physical-synthetic-route-demand-track-graph",
                                                "physical-synthetic-route-tree",
                                                "physical-synthetic-route-congestion-summary",
                                                "physical-synthetic-route-congestion-screening-certificate"};
    auto named = [](ec::EngineJobV1 j) {
      for (std::size_t i = 0; i < ids.size(); ++i) j.inputs[i].artifact_id = ids[i];
      return j;
    };
    return rli::execute_physical_routed_layout_ir_materialization_job(
        named(job(rli::physical_routed_layout_ir_materialization_operation_v0(),
            {{"base_layout_ir", "layout-ir-0", in[0]},
             {"route_search_problem", "physical-synthetic-route-search-problem.v0", in[1]},
             {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", in[2]},
             {"route_tree", "physical-synthetic-route-tree.v0", in[3]},
             {"route_congestion_summary", "physical-synthetic-route-congestion-summary.v0", in[4]},
             {"route_congestion_screening_certificate", "physical-synthetic-route-congestion-screening-certificate.v0",
              in[5]}})),
        in[0], in[1], in[2], in[3], in[4], in[5]);
  };
  using K = rli::PhysicalRoutedLayoutIrMaterializationJobError::Kind;
  const std::array<std::string, 6> inputs{layout, d.problem, d.graph, e.tree, e.summary, certificate->bytes};
  // The chain routes through vias; the materialisation takes single-layer
  // routes only and says so by its kind, which the stage carries.
  auto r = run(inputs);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, K::Materialization);
  EXPECT_EQ(r.error().materialization,
            quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationErrorKind::
                Unsupported);
  const std::string big(3000000, ' ');
  auto sized = run({big, big, big, big, big, big});
  ASSERT_FALSE(sized);
  EXPECT_EQ(sized.error().kind, K::InputSize);
  auto invalid_certificate = sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0::read_json(certificate->bytes);
  ASSERT_TRUE(invalid_certificate);
  invalid_certificate->schema = "x";
  auto bad = run({layout, d.problem, d.graph, e.tree, e.summary, quor_json::to_compact(*invalid_certificate)});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, K::NoncanonicalInput);
  bad = run({layout, d.problem, d.graph, "[", e.summary, certificate->bytes});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, K::MalformedInput);
}

TEST(RouteClosureStages, ScreeningAndCenterlineCodeWords) {
  EXPECT_EQ(scr::code_word(scr::PhysicalRouteCongestionScreeningJobError::Kind::Certificate), "no_certificate");
  EXPECT_EQ(scr::code_word(scr::PhysicalRouteCongestionScreeningJobError::Kind::InputDigest), "");
  EXPECT_EQ(cen::code_word(cen::PhysicalRouteCenterlineProjectionJobError::Kind::Projection), "");
}
