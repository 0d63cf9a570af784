#include "physical_local_runner/artifact_followup/artifact_followup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "physical_local_runner/artifact_store/artifact_store.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/operation/dispatcher.hpp"
#include "physical_local_runner/placement_pipeline_analysis.hpp"
#include "physical_local_runner/tests/stored_result_fixture.hpp"

namespace {

namespace af = quor_physical_local_runner::artifact_followup;
namespace as = quor_physical_local_runner::artifact_store;
namespace op = quor_physical_local_runner::operation;
namespace rf = stored_result_fixture;
using af::PhysicalArtifactFollowupOperationV1;
using EK = af::PhysicalArtifactFollowupErrorKind;
using quor_testing::run_program;

const std::string kObstacleInput =
    R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":3,"y_max":3},"net_id":"n1","source":{"x":0,"y":0},)"
    R"("sink":{"x":2,"y":1},"blocked_unit_edges":[]})";
const std::string kManhattanInput =
    R"({"grid_bounds":{"x_min":0,"y_min":0,"x_max":10,"y_max":10},"nets":[{"net_id":"b","source":{"x":1,"y":2},)"
    R"("sink":{"x":4,"y":7}}]})";

// The command's result as the dispatcher makes it.
op::PhysicalCommandResultV1 dispatched(const std::string& word, const std::string& input) {
  const auto* row = quor_physical_local_runner::find_command_handler(word);
  auto rewritten = row->rewrite_input(input);
  auto r = op::execute_command_v1_for_cli(op::physical_command_request_v1({word, *rewritten}));
  return r->result;
}

struct Workspace {
  quor_testing::TempWorkspace ws;
  std::string root;
  Workspace() {
    char* real = ::realpath(ws.path().c_str(), nullptr);
    root = real;
    std::free(real);
  }
  std::string store(const op::PhysicalCommandResultV1& result) const {
    auto m = as::PhysicalArtifactStore::open(root)->store_result(result);
    return m ? m->entry_id : "";
  }
  af::FollowupResult<af::PhysicalArtifactFollowupResultV1> run(PhysicalArtifactFollowupOperationV1 op,
                                                               const std::string& entry) const {
    return af::execute_artifact_followup_v1(root, af::artifact_followup_request_v1(op, entry));
  }
};

TEST(ArtifactFollowup, VerifiesAStoredObstacleRouteIntoAFollowupDocument) {
  Workspace w;
  const std::string entry = w.store(dispatched("two-pin-obstacle-route", kObstacleInput));
  ASSERT_FALSE(entry.empty());
  auto r = w.run(PhysicalArtifactFollowupOperationV1::TwoPinObstacleRouteVerify, entry);
  ASSERT_TRUE(r) << r.error().message;
  const std::string payload = quor_json::to_compact(r->artifact.payload);
  EXPECT_EQ(*r->artifact.payload.find("verified")->as_bool(), true);
  EXPECT_EQ(r->artifact.content_sha256, af::sha256_hex(payload));
  EXPECT_EQ(r->artifact.size_bytes, payload.size());
  const std::string request = R"({"schema":"tessavirn.physical.artifact-followup-request.v1","version":1,)"
                              R"("operationId":"tessavirn.physical.cli.two-pin-obstacle-route-verify.v1",)"
                              R"("sourceEntryId":")" + entry + "\"}";
  EXPECT_EQ(af::result_json_bytes(*r),
            R"({"schema":"tessavirn.physical.artifact-followup-result.v1","version":1,)"
            R"("operationId":"tessavirn.physical.cli.two-pin-obstacle-route-verify.v1",)"
            R"("command":"two-pin-obstacle-route-verify","sourceCommand":"two-pin-obstacle-route",)"
            R"("sourceEntryId":")" + entry + R"(","artifact":{"artifactId":"physical-followup:two-pin-obstacle-route-verify:)" +
                r->artifact.content_sha256 +
                R"(","artifactSchema":"tessavirn.physical.local-two-pin-obstacle-route-verification.v0",)"
                R"("mediaType":"application/json","contentSha256":")" +
                r->artifact.content_sha256 + R"(","sizeBytes":)" + std::to_string(payload.size()) +
                R"(,"executionSemantics":"Exact deterministic rematerialization of a trusted persisted Physical )"
                R"(receipt; no optimizer or signoff authority.","payload":)" +
                payload +
                R"(},"provenance":{"contractVersion":1,"engine":"physical","engineVersion":"0.1.0",)"
                R"("implementation":"quor_physical_local_runner::artifact_followup::execute_artifact_followup_v1",)"
                R"("operationId":"tessavirn.physical.cli.two-pin-obstacle-route-verify.v1","sourceEntryId":")" +
                entry + R"(","sourceEnvelopeSha256":")" + entry + R"(","requestSha256":")" +
                af::sha256_hex(request) +
                R"(","deterministic":true,"workspaceReadUsed":true,"networkUsed":false,)"
                R"("externalProcessUsed":false,"optimizationAuthority":false,"signoffAuthority":false}})");
  // Byte-identical on a second run.
  auto again = w.run(PhysicalArtifactFollowupOperationV1::TwoPinObstacleRouteVerify, entry);
  ASSERT_TRUE(again);
  EXPECT_EQ(af::result_json_bytes(*again), af::result_json_bytes(*r));
}

TEST(ArtifactFollowup, VerifiesAStoredManhattanRoute) {
  Workspace w;
  const std::string entry = w.store(dispatched("two-pin-manhattan-route", kManhattanInput));
  auto r = w.run(PhysicalArtifactFollowupOperationV1::TwoPinManhattanRouteVerify, entry);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r->artifact.payload.find("exact_result_match")->as_bool(), true);
  EXPECT_EQ(r->command, "two-pin-manhattan-route-verify");
  EXPECT_EQ(r->artifact.artifact_schema, "tessavirn.physical.local-two-pin-manhattan-route-verification.v0");
}

// A stored claim that does not hold is a successful follow-up whose record
// says so.
TEST(ArtifactFollowup, AClaimThatDoesNotHoldIsReportedInsideTheRecord) {
  Workspace w;
  const auto real = dispatched("two-pin-obstacle-route", kObstacleInput);
  std::string payload = quor_json::to_compact(real.artifact.payload);
  const std::string path = R"("path_points":[{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0},{"x":2,"y":1}])";
  const std::string other = R"("path_points":[{"x":0,"y":0},{"x":0,"y":1},{"x":1,"y":1},{"x":2,"y":1}])";
  const auto at = payload.find(path);
  ASSERT_NE(at, std::string::npos) << payload;
  payload.replace(at, path.size(), other);
  const std::string entry = w.store(rf::result("two-pin-obstacle-route", payload));
  ASSERT_FALSE(entry.empty());
  auto r = w.run(PhysicalArtifactFollowupOperationV1::TwoPinObstacleRouteVerify, entry);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r->artifact.payload.find("verified")->as_bool(), false);
  EXPECT_FALSE(r->artifact.payload.find("first_mismatch")->is_null());
}

TEST(ArtifactFollowup, RefusesBadRequestsWrongSourcesAndMissingEntries) {
  Workspace w;
  const std::string manhattan = w.store(dispatched("two-pin-manhattan-route", kManhattanInput));
  const std::string entry(64, 'a');
  struct Case {
    const char* name;
    af::PhysicalArtifactFollowupRequestV1 request;
    EK kind;
    std::string message;
  };
  auto request = [](std::string schema, std::uint32_t version, std::string id) {
    return af::PhysicalArtifactFollowupRequestV1{std::move(schema), version,
                                                 PhysicalArtifactFollowupOperationV1::TwoPinObstacleRouteVerify,
                                                 std::move(id)};
  };
  const std::string schema(af::kFollowupRequestSchema);
  const std::vector<Case> cases = {
      {"schema v2 and a bad id", request("tessavirn.physical.artifact-followup-request.v2", 1, "x"),
       EK::InvalidRequest, "schema or version is invalid"},
      {"version 0", request(schema, 0, entry), EK::InvalidRequest, "schema or version is invalid"},
      {"version 2", request(schema, 2, entry), EK::InvalidRequest, "schema or version is invalid"},
      {"63 digits", request(schema, 1, entry.substr(1)), EK::InvalidRequest,
       "source entry ID must be lowercase SHA-256"},
      {"65 digits", request(schema, 1, entry + "a"), EK::InvalidRequest, "source entry ID must be lowercase SHA-256"},
      {"upper case", request(schema, 1, std::string(64, 'F')), EK::InvalidRequest,
       "source entry ID must be lowercase SHA-256"},
      {"no such entry", request(schema, 1, entry), EK::Store, ""},
      {"another command's entry", request(schema, 1, manhattan), EK::InvalidSource,
       "operation requires `two-pin-obstacle-route`, got `two-pin-manhattan-route`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = af::execute_artifact_followup_v1(w.root, c.request);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_EQ(r.error().message, c.message);
  }
  auto missing = w.run(PhysicalArtifactFollowupOperationV1::TwoPinObstacleRouteVerify, entry);
  EXPECT_EQ(missing.error().store.kind, as::PhysicalArtifactStoreErrorKind::EntryNotFound);
}

// Every congestion-cost document the runner stores verifies against its own
// request (a bounded one with its own pass limit).
TEST(ArtifactFollowup, VerifiesStoredCongestionCostDocuments) {
  Workspace w;
  const std::string input =
      R"({"grid_bounds":[0,0,3,1],"fixed_blocked_unit_edges":[[[1,0],[1,1]],[[2,0],[2,1]]],)"
      R"("nets":[["b",[1,0],[2,0]],["a",[0,0],[3,0]]],"default_edge_capacity":1,"edge_capacity_overrides":[]})";
  struct Case {
    const char* word;
    std::string input;
    PhysicalArtifactFollowupOperationV1 op;
    const char* schema;
  };
  const std::vector<Case> cases{
      {"multi-net-congestion-cost-route", input, PhysicalArtifactFollowupOperationV1::MultiNetCongestionCostRouteVerify,
       "tessavirn.physical.local-multi-net-congestion-cost-route-verification.v0"},
      {"multi-net-congestion-cost-route-improve", input,
       PhysicalArtifactFollowupOperationV1::MultiNetCongestionCostRouteImproveVerify,
       "tessavirn.physical.local-multi-net-congestion-cost-route-improvement-verification.v0"},
      {"multi-net-congestion-cost-route-improve-two-pass", input,
       PhysicalArtifactFollowupOperationV1::MultiNetCongestionCostRouteImproveTwoPassVerify,
       "tessavirn.physical.local-multi-net-congestion-cost-route-two-pass-improvement-verification.v0"},
      {"multi-net-congestion-cost-route-improve-bounded", R"({"route_input":)" + input + R"(,"max_passes":3})",
       PhysicalArtifactFollowupOperationV1::MultiNetCongestionCostRouteImproveBoundedVerify,
       "tessavirn.physical.local-multi-net-congestion-cost-route-bounded-improvement-verification.v0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string entry = w.store(dispatched(c.word, c.input));
    ASSERT_FALSE(entry.empty());
    auto verify = w.run(c.op, entry);
    ASSERT_TRUE(verify) << verify.error().message;
    EXPECT_EQ(*verify->artifact.payload.find("verified")->as_bool(), true);
    EXPECT_EQ(verify->artifact.artifact_schema, c.schema);
  }
}

// Two operations on one stored multi-net route: the same source, different
// operations, documents and request identities.
TEST(ArtifactFollowup, TwoOperationsOnOneMultiNetRoute) {
  Workspace w;
  const std::string entry =
      w.store(dispatched("multi-net-obstacle-route", R"({"grid_bounds":[0,0,4,4],"fixed_blocked_unit_edges":)"
                                                     R"([[[2,2],[1,2]]],"nets":[["b",[2,0],[2,4]],["a",[0,2],[4,2]]]})"));
  ASSERT_FALSE(entry.empty());
  auto verify = w.run(PhysicalArtifactFollowupOperationV1::MultiNetObstacleRouteVerify, entry);
  auto metrics = w.run(PhysicalArtifactFollowupOperationV1::MultiNetRouteMetrics, entry);
  ASSERT_TRUE(verify) << verify.error().message;
  ASSERT_TRUE(metrics) << metrics.error().message;
  EXPECT_EQ(*verify->artifact.payload.find("verified")->as_bool(), true);
  EXPECT_EQ(verify->artifact.artifact_schema, "tessavirn.physical.local-multi-net-obstacle-route-verification.v0");
  EXPECT_EQ(metrics->artifact.artifact_schema, "tessavirn.physical.local-multi-net-route-metrics.v0");
  EXPECT_NE(verify->command, metrics->command);
  EXPECT_NE(verify->operation_id, metrics->operation_id);
  EXPECT_NE(verify->artifact.artifact_id, metrics->artifact.artifact_id);
  EXPECT_NE(verify->provenance.request_sha256, metrics->provenance.request_sha256);
  EXPECT_EQ(verify->source_entry_id, metrics->source_entry_id);
  EXPECT_EQ(verify->provenance.source_envelope_sha256, metrics->provenance.source_envelope_sha256);
  EXPECT_EQ(verify->source_command, metrics->source_command);
  // The verification record carries its input as the original input and
  // the claimed outcome.
  const auto* input = verify->artifact.payload.find("requested_input");
  ASSERT_NE(input, nullptr);
  EXPECT_NE(input->find("original_input"), nullptr);
  EXPECT_NE(input->find("claimed_outcome"), nullptr);
}

TEST(ArtifactFollowup, AnalyzesAStoredRunAndReplaysAStoredManifest) {
  namespace pr = quor_physical_local_runner;
  Workspace w;
  const std::string seed_input =
      R"({"core":[0,0,40,30],"site_width_dbu":10,"row_height_dbu":10,"instances":[["c",1,1],["a",2,1],["b",1,2]]})";
  const op::PhysicalCommandResultV1 stored_run = dispatched("placement-pipeline-run", seed_input);
  const std::string run_entry = w.store(stored_run);
  const std::string manifest_entry = w.store(dispatched("placement-pipeline-manifest", seed_input));
  ASSERT_FALSE(run_entry.empty());
  ASSERT_FALSE(manifest_entry.empty());

  auto analyzed = w.run(PhysicalArtifactFollowupOperationV1::PlacementPipelineAnalyze, run_entry);
  ASSERT_TRUE(analyzed) << analyzed.error().message;
  auto run = pr::PhysicalLocalPlacementPipelineRunV0::read_json_value(stored_run.artifact.payload);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(analyzed->artifact.payload, pr::PhysicalLocalPlacementPipelineAnalysisV0::derive(*run)->to_json_value());
  EXPECT_EQ(analyzed->artifact.artifact_schema, "tessavirn.physical.local-placement-pipeline-analysis.v0");

  auto verified = w.run(PhysicalArtifactFollowupOperationV1::PlacementPipelineVerify, manifest_entry);
  ASSERT_TRUE(verified) << verified.error().message;
  EXPECT_EQ(*verified->artifact.payload.find("schema")->as_string(),
            "tessavirn.physical.local-placement-pipeline-manifest.v0");

  // A run whose stored document no longer replays: the analysis's message.
  pr::PhysicalLocalPlacementPipelineRunV0 edited = *run;
  edited.execution_performed = false;
  const std::string bad = w.store(rf::result("placement-pipeline-run", quor_json::to_compact(edited)));
  auto refused = w.run(PhysicalArtifactFollowupOperationV1::PlacementPipelineAnalyze, bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, EK::OperationFailed);
  EXPECT_EQ(refused.error().message, "placement pipeline run is invalid");
  // A manifest whose producer names another algorithm version: validate's
  // message; a run stored in a manifest's place is no manifest at all.
  auto manifest = pr::PhysicalLocalPlacementPipelineManifestV0::read_json_value(
      dispatched("placement-pipeline-manifest", seed_input).artifact.payload);
  ASSERT_TRUE(manifest.has_value());
  manifest->producer.algorithm_version = "1";
  const std::string v1 = w.store(rf::result("placement-pipeline-manifest", quor_json::to_compact(*manifest)));
  auto mismatch = w.run(PhysicalArtifactFollowupOperationV1::PlacementPipelineVerify, v1);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().kind, EK::OperationFailed);
  EXPECT_EQ(mismatch.error().message, "placement pipeline algorithm identity mismatch");
  const std::string misfiled = w.store(rf::result("placement-pipeline-manifest", quor_json::to_compact(*run)));
  auto unreadable = w.run(PhysicalArtifactFollowupOperationV1::PlacementPipelineVerify, misfiled);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind, EK::InvalidSource);
}

// An operation this build does not carry is said so only after the entry
// proved to be of its source command; a payload that is not the stored type
// is the source's fault.
TEST(ArtifactFollowup, AnUnreadableOrForeignSourceIsRefusedBeforeTheOperation) {
  Workspace w;
  const std::string analyze = w.store(rf::result("placement-pipeline-run", R"({"schema":"x"})"));
  const std::string manhattan = w.store(dispatched("two-pin-manhattan-route", kManhattanInput));
  const std::string bogus = w.store(rf::result("multi-net-obstacle-route", R"({"schema":"x"})"));
  EXPECT_EQ(w.run(PhysicalArtifactFollowupOperationV1::PlacementPipelineAnalyze, analyze).error().kind,
            EK::InvalidSource);
  EXPECT_EQ(w.run(PhysicalArtifactFollowupOperationV1::MultiNetCongestionCostRouteVerify, manhattan).error().kind,
            EK::InvalidSource);
  auto unreadable = w.run(PhysicalArtifactFollowupOperationV1::MultiNetRouteMetrics, bogus);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind, EK::InvalidSource);
  EXPECT_EQ(unreadable.error().message, "missing field `algorithm_id`");
}

TEST(ArtifactFollowupCommands, PrintTheDocumentOrRefuse) {
  Workspace w;
  const std::string entry = w.store(dispatched("two-pin-obstacle-route", kObstacleInput));
  auto printed = run_program("quor-physical-runner",
                             {"two-pin-obstacle-route-verify", "--workspace-root", w.root, "--entry-id", entry});
  ASSERT_EQ(printed.status, 0) << printed.err;
  auto direct = w.run(PhysicalArtifactFollowupOperationV1::TwoPinObstacleRouteVerify, entry);
  EXPECT_EQ(printed.out, af::result_json_bytes(*direct) + "\n");

  auto wrong = run_program("quor-physical-runner",
                           {"two-pin-manhattan-route-verify", "--workspace-root", w.root, "--entry-id", entry});
  EXPECT_EQ(wrong.status, 13);
  EXPECT_EQ(wrong.err,
            "{\"schema\":\"tessavirn.localRunner.error.v1\",\"category\":\"invalid_job\","
            "\"message\":\"job input is not an admitted local Physical job\"}\n");
  auto upper = run_program("quor-physical-runner", {"two-pin-obstacle-route-verify", "--workspace-root", w.root,
                                                    "--entry-id", std::string(64, 'A')});
  EXPECT_EQ(upper.status, 20);
  // The pipeline's follow-up words read the stored entry, not standard input.
  const std::string run_entry = w.store(dispatched(
      "placement-pipeline-run", R"({"core":[0,0,20,10],"site_width_dbu":10,"row_height_dbu":10,"instances":[["a",1,1]]})"));
  auto analysis = run_program("quor-physical-runner",
                              {"placement-pipeline-analyze", "--workspace-root", w.root, "--entry-id", run_entry});
  ASSERT_EQ(analysis.status, 0) << analysis.err;
  EXPECT_EQ(analysis.out,
            af::result_json_bytes(*w.run(PhysicalArtifactFollowupOperationV1::PlacementPipelineAnalyze, run_entry)) +
                "\n");
}

}  // namespace
