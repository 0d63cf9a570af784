// The route-evidence stages through the program: execute answers with the
// stage's exact result from its worker, and the nine readback commands
// report any failed readback as one invalid-artifact error.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "eda_artifacts/physical_route_centerline_projection.hpp"
#include "eda_artifacts/physical_route_congestion_screening.hpp"
#include "eda_artifacts/physical_route_congestion_summary.hpp"
#include "eda_artifacts/physical_route_evidence_closure.hpp"
#include "eda_artifacts/physical_route_resource_accounting.hpp"
#include "eda_artifacts/physical_route_tree.hpp"
#include "eda_artifacts/tests/route_result_fixture.hpp"
#include "physical_local_runner/committed_identity/closure_identity.hpp"
#include "physical_local_runner/readback/root_pinning.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/route_evidence/stage_run.hpp"
#include "physical_local_runner/stage_worker.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"
#include "physical_local_runner/tests/route_evidence_fixture.hpp"

namespace ec = quor_engine_contracts;
namespace rte = quor_physical_local_runner::route_evidence;
namespace pt = quor_physical_local_runner::testing;
using pt::edited;
using K = rte::RouteEvidenceKind;

namespace {

std::string worker_capable_runner() {
  const std::string unsanitized = QUOR_TEST_BIN_DIR + "/quor_physical_runner_test_worker";
  if (::access(unsanitized.c_str(), X_OK) == 0) return unsanitized;
  return QUOR_TEST_BIN_DIR + "/quor-physical-runner";
}

ec::EngineJobV1 summary_job() {
  return pt::route_job("route-congestion-summary",
                       {pt::job_input("route_resource_accounting", "physical-synthetic-route-resource-accounting.v0",
                                      "r.json")});
}

TEST(RouteEvidenceCommands, ExecutePrintsTheStagesExactResult) {
  const std::string runner = worker_capable_runner();
  if (runner.ends_with("/quor-physical-runner")) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized runner cannot start its workers and no unsanitized copy was built";
#endif
  }
  quor_testing::TempWorkspace ws;
  auto execute = [&](const ec::EngineJobV1& job) {
    const auto run = quor_testing::run_path(runner, {"execute", "--workspace-root", ws.path()},
                                            job.canonical_json_bytes().value());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  };
  const ec::EngineJobV1 job = summary_job();
  const std::string sha = job.content_sha256().value();
  // The printed line is exactly the stage's own result.
  EXPECT_EQ(execute(job), rte::failed(job, "physical.local_runner.route_congestion_summary_input",
                                      rte::Outcome::Attempted).json_bytes() + "\n");

  const ec::EngineJobV1 past = edited(job, [](auto& j) { j.cancellation.deadline_unix_ms = 1; });
  EXPECT_EQ(execute(past), rte::cancelled(past, K::RouteCongestionSummary, past.content_sha256().value()).json_bytes() + "\n");

  // An input whose digest is not the declared one is the bridge's to refuse;
  // a bridge computation failure of this stage is its bare code.
  ws.write("inputs/r.json", "{}");
  const std::string out = execute(job);
  EXPECT_EQ(out, rte::failed(job, "physical.local_runner.route_congestion_summary", rte::Outcome::Attempted).json_bytes() + "\n");
  EXPECT_NE(out.find("\"runtime_fingerprint\":\"linux-in-process-physical-route-congestion-summary-attempted\""),
            std::string::npos);
  EXPECT_NE(out.find("\"job_sha256\":\"" + sha + "\""), std::string::npos);
}

TEST(RouteEvidenceCommands, EveryReadbackFailureIsAnInvalidArtifact) {
  quor_testing::TempWorkspace ws;
  const std::string line =
      R"({"schema":"tessavirn.localRunner.error.v1","category":"readback_invalid_artifact","message":"Physical output artifact is invalid"})"
      "\n";
  for (const auto& stage : rte::kRouteEvidenceStages) {
    SCOPED_TRACE(std::string(stage.readback_word));
    pt::HandSet set(stage.kind);
    set.write(ws);
    // The stand-in document is none of the stages' documents; a missing set
    // fails the same way.
    for (const std::string& id : {set.set_sha256(), std::string(64, 'f')}) {
      const auto run = quor_testing::run_program(
          "quor-physical-runner",
          {std::string(stage.readback_word), "--workspace-root", ws.path(), "--job-sha256", set.job, "--set-sha256", id});
      EXPECT_EQ(run.status, 27);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, line);
    }
  }
}

TEST(RouteEvidenceCommands, AWorkerThatFailsIsTheStagesOwnFailedResult) {
  quor_testing::TempWorkspace ws;
  namespace pr = quor_physical_local_runner;
  const ec::EngineJobV1 job = pt::closure_job();
  ec::EngineResultV1 r = pr::execute_worker_stage(pr::WorkerStage::RouteEvidenceClosure, job, ws.path(), ws.file("missing"));
  EXPECT_EQ(r.json_bytes(),
            rte::failed(job, "physical.local_runner.route_evidence_closure_worker_start", rte::Outcome::NotStarted)
                .json_bytes());
  r = pr::execute_worker_stage(pr::WorkerStage::RouteEvidenceClosure, job, ws.path(), "/usr/bin/false");
  EXPECT_EQ(r.failure->code, "physical.local_runner.route_evidence_closure_worker_failed");
  EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-physical-route-evidence-closure-attempted");
  EXPECT_TRUE(r.validate_against(job));
}

}  // namespace


namespace {

// The route evidence of a small placed design, from the track graph to the
// closure: each document committed as its stage's set and read back with
// the stage's own reader through its command.
struct EvidenceChain {
  route_result_fixture::Chain c = route_result_fixture::chain();
  std::string tree_sha256, accounting_sha256;
  std::string summary, certificate, projection, closure;
  EvidenceChain() {
    namespace rt = quor_eda_artifacts::physical_route_tree;
    namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
    namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
    namespace sc = quor_eda_artifacts::physical_route_congestion_screening;
    namespace cp = quor_eda_artifacts::physical_route_centerline_projection;
    namespace cl = quor_eda_artifacts::physical_route_evidence_closure;
    const auto tree = rt::PhysicalSyntheticRouteTreeV0::derive(
                          c.problem, c.policy, c.track_graph, route_result_fixture::complete_result(c),
                          {std::string(rt::kTreeProducerId), "0.1.0", std::string(rt::kTreeAlgorithmId), "0"})
                          .value();
    const auto accounting = ra::PhysicalSyntheticRouteResourceAccountingV0::derive(
                                tree, c.track_graph, {"a", "0.1.0", std::string(ra::kAccountingAlgorithmId), "0"})
                                .value();
    const auto s = cs::PhysicalSyntheticRouteCongestionSummaryV0::derive(
                       accounting, {"s", "0.1.0", std::string(cs::kSummaryAlgorithmId), "0"})
                       .value();
    const auto cert =
        sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0::certify(s, sc::screening_producer()).value();
    const auto proj = cp::PhysicalSyntheticRouteCenterlineProjectionV0::derive(
                          c.track_graph, tree, s, cert, {"p", "0.1.0", std::string(cp::kCenterlineAlgorithmId), "0"})
                          .value();
    tree_sha256 = tree.content_sha256().value();
    accounting_sha256 = accounting.content_sha256().value();
    const auto closed = cl::PhysicalSyntheticRouteEvidenceClosureV0::close(
                            c.track_graph.content_sha256().value(), tree_sha256, accounting_sha256, s, cert, proj,
                            cl::closure_producer())
                            .value();
    summary = s.canonical_json_bytes().value();
    certificate = cert.canonical_json_bytes().value();
    projection = proj.canonical_json_bytes().value();
    closure = closed.canonical_json_bytes().value();
  }
};

TEST(RouteEvidenceCommands, TheEvidenceChainOfASmallDesignReadsBackThroughTheCommands) {
  const EvidenceChain e;
  const auto& chain = e.c;
  const std::vector<std::pair<K, std::string>> documents{
      {K::RouteDemandTrackGraphProjection, chain.track_graph.canonical_json_bytes().value()},
      {K::NetDemandCommodityGraphProjection, chain.commodity_graph.canonical_json_bytes().value()},
      {K::NetTerminalAnchorGraphProjection, chain.anchor_graph.canonical_json_bytes().value()},
      {K::RouteSearchProblemProjection, chain.problem.canonical_json_bytes().value()},
      {K::RouteSearchPolicyMaterialization, chain.policy.canonical_json_bytes().value()},
      {K::RouteCongestionSummary, e.summary},
      {K::RouteCongestionScreening, e.certificate},
      {K::RouteCenterlineProjection, e.projection},
      {K::RouteEvidenceClosure, e.closure},
  };
  for (const auto& [kind, bytes] : documents) {
    const auto& stage = rte::stage_of(kind);
    SCOPED_TRACE(std::string(stage.readback_word));
    quor_testing::TempWorkspace ws;
    pt::HandSet set(kind);
    set.artifact = bytes;
    set.manifest = rte::stage_manifest(kind, set.job, quor_base::hash::sha256_hex(bytes), bytes.size());
    set.write(ws);
    const auto run = quor_testing::run_program(
        "quor-physical-runner", {std::string(stage.readback_word), "--workspace-root", ws.path(), "--job-sha256",
                                 set.job, "--set-sha256", set.set_sha256()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, R"({"job_sha256":")" + set.job + R"(","set_sha256":")" + set.set_sha256() +
                           R"(","manifest":)" + set.manifest_bytes() + R"(,")" + std::string(stage.record_key) +
                           R"(":)" + bytes + "}\n");
    // The same document under another stage's reader is refused.
    const K other = kind == K::RouteSearchPolicyMaterialization ? K::RouteDemandTrackGraphProjection
                                                                 : K::RouteSearchPolicyMaterialization;
    EXPECT_EQ(rte::validate_artifact(other, bytes, rte::route_evidence_documents()).error(),
              rte::RouteEvidenceReadbackError::InvalidArtifact);
    // A valid document written with white space around it is not canonical.
    EXPECT_EQ(rte::validate_artifact(kind, " " + bytes, rte::route_evidence_documents()).error(),
              rte::RouteEvidenceReadbackError::NoncanonicalArtifact);

    if (kind == K::RouteEvidenceClosure) {
      // The committed identity of a closure comes from this readback.
      namespace ci = quor_physical_local_runner::committed_identity;
      auto root = quor_physical_local_runner::readback::open_physical_workspace_root(ws.path());
      ASSERT_TRUE(root);
      auto facts = ci::route_evidence_closure_readback()(root->get(), set.job, set.set_sha256());
      ASSERT_TRUE(facts);
      EXPECT_EQ(facts->closure_file_sha256, quor_base::hash::sha256_hex(bytes));
      EXPECT_EQ(facts->route_demand_track_graph_sha256, chain.track_graph.content_sha256().value());
      EXPECT_EQ(facts->route_tree_sha256, e.tree_sha256);
      EXPECT_EQ(facts->route_resource_accounting_sha256, e.accounting_sha256);
    }
  }
}

}  // namespace
