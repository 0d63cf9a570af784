// The routed layout IR materialisation stage through `execute`: the results
// of jobs that cannot be materialised, each with its exact code.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "eda_artifacts/physical_route_congestion_screening.hpp"
#include "eda_artifacts/physical_route_congestion_summary.hpp"
#include "eda_artifacts/physical_route_resource_accounting.hpp"
#include "eda_artifacts/physical_route_tree.hpp"
#include "eda_artifacts/tests/route_result_fixture.hpp"
#include "physical_local_runner/readback/root_pinning.hpp"
#include "physical_local_runner/routed_layout_ir_materialization/readback.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/semantic_verify.hpp"
#include "engine_contracts/result.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"

namespace ec = quor_engine_contracts;
namespace pr = quor_physical_local_runner;
using pr::testing::edited;

namespace {

quor_testing::ProgramRun execute(const std::string& root, const ec::EngineJobV1& job) {
  return quor_testing::run_path(QUOR_TEST_BIN_DIR + "/quor-physical-runner", {"execute", "--workspace-root", root},
                                job.canonical_json_bytes().value());
}

const char* const kInputFiles[] = {"l.json", "p.json", "g.json", "t.json", "s.json", "c.json"};

void write_inputs(const quor_testing::TempWorkspace& ws, std::size_t size) {
  for (const char* name : kInputFiles) ws.write(std::string("inputs/") + name, std::string(size, '{'));
}

bool has_outputs(const quor_testing::TempWorkspace& ws) {
  struct stat st {};
  return ::stat(ws.file("outputs").c_str(), &st) == 0;
}

}  // namespace

TEST(RoutedLayoutIrMaterialization, BadJobsGiveTheirExactResults) {
  const std::string prefix = "physical.local_runner.routed_layout_ir.";
  struct Case {
    const char* name;
    ec::EngineJobV1 job;
    std::function<void(const quor_testing::TempWorkspace&)> prepare;
    ec::EngineResultStatusV1 status;
    std::string code;  // empty for cancelled
  };
  const auto none = [](const quor_testing::TempWorkspace&) {};
  const std::vector<Case> cases = {
      {"a passed deadline, inputs never read",
       edited(pr::testing::materialization_job(), [](auto& j) { j.cancellation.deadline_unix_ms = 1; }), none,
       ec::EngineResultStatusV1::Cancelled, ""},
      {"missing inputs", pr::testing::materialization_job(), none, ec::EngineResultStatusV1::Failed, "limit"},
      {"an input one byte above 4 MiB", pr::testing::materialization_job(),
       [](const auto& ws) {
         write_inputs(ws, 16);
         ws.write("inputs/g.json", std::string(4194305, ' '));
       },
       ec::EngineResultStatusV1::Failed, "limit"},
      {"six inputs of 3 MiB exceed 16 MiB together", pr::testing::materialization_job(),
       [](const auto& ws) { write_inputs(ws, 3145728); }, ec::EngineResultStatusV1::Failed, "limit"},
      {"inputs that do not match their digests", pr::testing::materialization_job(),
       [](const auto& ws) { write_inputs(ws, 16); }, ec::EngineResultStatusV1::Failed, "invalid_contract"},
      {"inputs matching their digests that are not documents",
       edited(pr::testing::materialization_job(),
              [](auto& j) {
                for (auto& input : j.inputs) input.sha256 = quor_base::hash::sha256_hex(std::string(16, '{'));
              }),
       [](const auto& ws) { write_inputs(ws, 16); }, ec::EngineResultStatusV1::Failed, "invalid_contract"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quor_testing::TempWorkspace ws;
    c.prepare(ws);
    const auto run = execute(ws.path(), c.job);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    auto r = ec::EngineResultV1::read_json(run.out);
    ASSERT_TRUE(r) << run.out;
    EXPECT_EQ(r->json_bytes() + "\n", run.out);
    EXPECT_TRUE(r->validate_against(c.job));
    EXPECT_EQ(r->status, c.status);
    EXPECT_TRUE(r->outputs.empty());
    EXPECT_EQ(r->job_id, c.job.job_id);
    EXPECT_EQ(r->cancellation.cancellation_id, "cancel-1");
    EXPECT_EQ(r->provenance.job_sha256, c.job.content_sha256().value());
    EXPECT_EQ(r->provenance.engine_build_id, "physical-routed-layout-ir-materialization-0.1.0-source-unqualified");
    EXPECT_EQ(r->provenance.numeric_policy_id,
              "physical-zero-overflow-single-layer-centerline-to-layout-ir-exact.v0");
    if (c.code.empty()) {
      EXPECT_EQ(r->cancellation.state, ec::EngineCancellationStateV1::Acknowledged);
      EXPECT_FALSE(r->failure.has_value());
      EXPECT_EQ(r->provenance.runtime_fingerprint, "linux-in-process-routed-layout-ir-cancelled");
    } else {
      EXPECT_EQ(r->cancellation.state, ec::EngineCancellationStateV1::NotRequested);
      ASSERT_TRUE(r->failure.has_value());
      EXPECT_EQ(r->failure->code, prefix + c.code);
      EXPECT_EQ(r->failure->message, "local routed LayoutIR materialization failed within the requested boundary");
      EXPECT_FALSE(r->failure->retryable);
      EXPECT_EQ(r->provenance.runtime_fingerprint, "linux-in-process-routed-layout-ir-failed");
    }
    EXPECT_FALSE(has_outputs(ws));
  }
}

namespace {

namespace rtr = quor_eda_artifacts::physical_route_tree;
namespace ra = quor_eda_artifacts::physical_route_resource_accounting;
namespace cs = quor_eda_artifacts::physical_route_congestion_summary;
namespace sc = quor_eda_artifacts::physical_route_congestion_screening;

// One wire on m1 along y = 150 from x = 120 to 140 (net 2) over the small
// chain: the six inputs of a single-layer route, in job order.
std::array<std::string, 6> single_layer_inputs() {
  using namespace route_result_fixture;
  namespace tr = br::route_search_transition;
  const Chain c = chain();
  rtr::PhysicalSyntheticRouteTreeV0 tree;
  tree.schema = std::string(rtr::kRouteTreeSchemaV0);
  tree.producer = {"t", "0.1.0", std::string(rtr::kTreeAlgorithmId), "0"};
  tree.deterministic_seed = c.track_graph.deterministic_seed;
  tree.route_search_problem_sha256 = *c.problem.content_sha256();
  tree.route_search_policy_sha256 = *c.policy.content_sha256();
  tree.bounded_route_search_result_sha256 = std::string(64, 'e');
  tree.route_demand_track_graph_sha256 = *c.track_graph.content_sha256();
  rtr::PhysicalSyntheticNetRouteTreeV0 net;
  net.logic_net = 2;
  net.driver = nd::pin_demand_endpoint(0, 0, lir::LogicPinV0::Output);
  net.nodes = {{0, state("m1", 0, 15, 120)}, {1, state("m1", 0, 15, 140)}};
  net.edges = {{0, 1, tr::WirePositive{20}}};
  net.sink_attachments = {{nd::pin_demand_endpoint(4, 1, lir::LogicPinV0::A), 1}};
  tree.nets = {net};
  const auto accounting = ra::PhysicalSyntheticRouteResourceAccountingV0::derive(
                              tree, c.track_graph, {"a", "0.1.0", std::string(ra::kAccountingAlgorithmId), "0"})
                              .value();
  const auto summary = cs::PhysicalSyntheticRouteCongestionSummaryV0::derive(
                           accounting, {"s", "0.1.0", std::string(cs::kSummaryAlgorithmId), "0"})
                           .value();
  const auto certificate =
      sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0::certify(summary, sc::screening_producer()).value();
  return {c.layout.canonical_json_bytes().value(),  c.problem.canonical_json_bytes().value(),
          c.track_graph.canonical_json_bytes().value(), tree.canonical_json_bytes().value(),
          summary.canonical_json_bytes().value(),   certificate.canonical_json_bytes().value()};
}

ec::EngineJobV1 single_layer_job(const quor_testing::TempWorkspace& ws) {
  static const std::array<std::string, 6> inputs = single_layer_inputs();
  ec::EngineJobV1 job = pr::testing::materialization_job();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    ws.write(std::string("inputs/") + kInputFiles[i], inputs[i]);
    job.inputs[i].sha256 = quor_base::hash::sha256_hex(inputs[i]);
  }
  return job;
}

ec::EngineResultV1 printed(const quor_testing::ProgramRun& run) {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  auto r = ec::EngineResultV1::read_json(run.out);
  EXPECT_TRUE(r) << run.out;
  return r.value_or(ec::EngineResultV1{});
}

}  // namespace

TEST(RoutedLayoutIrMaterialization, CommitsASetTheSemanticVerifierAccepts) {
  quor_testing::TempWorkspace ws;
  const ec::EngineJobV1 job = single_layer_job(ws);
  const ec::EngineResultV1 r = printed(execute(ws.path(), job));
  ASSERT_EQ(r.status, ec::EngineResultStatusV1::Succeeded) << r.json_bytes();
  EXPECT_TRUE(r.validate_against(job));
  ASSERT_EQ(r.outputs.size(), 4u);  // the manifest is not an output
  const std::vector<std::string> roles{"route_centerline_projection", "layout_ir", "materialization_evidence",
                                       "run_evidence"};
  const std::string job_sha256 = job.content_sha256().value();
  const std::string prefix = "workspace://outputs/" + job_sha256 + "/";
  ASSERT_TRUE(r.outputs[0].uri.starts_with(prefix));
  const std::string set_sha256 = r.outputs[0].uri.substr(prefix.size(), 64);
  for (std::size_t i = 0; i < roles.size(); ++i) {
    EXPECT_EQ(r.outputs[i].role, roles[i]);
    const std::string rel = r.outputs[i].uri.substr(std::string("workspace://").size());
    EXPECT_EQ(quor_base::hash::sha256_hex(ws.read(rel)), r.outputs[i].sha256);
  }
  EXPECT_EQ(quor_base::hash::sha256_hex(ws.read("outputs/" + job_sha256 + "/" + set_sha256 +
                                               "/.tessavirn-output-set.json")),
            set_sha256);
  EXPECT_EQ(r.provenance.runtime_fingerprint, "linux-in-process-routed-layout-ir-completed");

  auto receipt = pr::semantic_verify::verify_physical_routed_layout_ir_semantics_pinned_root(ws.path(), job_sha256,
                                                                                     set_sha256);
  EXPECT_TRUE(receipt.has_value()) << static_cast<int>(receipt.error());

  // Again: the identical set is accepted and the result is the same.
  EXPECT_EQ(printed(execute(ws.path(), job)), r);

  // A different set under the same identity is left alone.
  quor_testing::TempWorkspace other;
  const ec::EngineJobV1 same_job = single_layer_job(other);
  other.write("outputs/" + job_sha256 + "/" + set_sha256 + "/layout-ir.json", "{}");
  const ec::EngineResultV1 exists = printed(execute(other.path(), same_job));
  ASSERT_EQ(exists.status, ec::EngineResultStatusV1::Failed);
  EXPECT_EQ(exists.failure->code, "physical.local_runner.routed_layout_ir.output_exists");
  EXPECT_EQ(other.read("outputs/" + job_sha256 + "/" + set_sha256 + "/layout-ir.json"), "{}");
}

TEST(RoutedLayoutIrMaterialization, ReadbackRefusesATamperedSet) {
  namespace rm = pr::routed_layout_ir_materialization;
  using F = rm::ReadbackFailure;
  struct Case {
    const char* name;
    std::function<void(const quor_testing::TempWorkspace& ws, const std::string& dir)> tamper;
    std::optional<F> failure;
  };
  const std::vector<Case> cases = {
      {"untouched", [](const auto&, const std::string&) {}, std::nullopt},
      {"an extra file", [](const auto& ws, const std::string& dir) { ws.write(dir + "/extra.json", "{}"); },
       F::DirectoryContents},
      {"a missing file", [](const auto& ws, const std::string& dir) { ::unlink(ws.file(dir + "/layout-ir.json").c_str()); },
       F::DirectoryContents},
      {"a second link",
       [](const auto& ws, const std::string& dir) {
         ASSERT_EQ(::link(ws.file(dir + "/layout-ir.json").c_str(), ws.file(dir + "/../second").c_str()), 0);
       },
       // The shared pinned layer refuses the link count as it opens the file.
       F::Io},
      {"a changed evidence file",
       [](const auto& ws, const std::string& dir) {
         const std::string rel = dir + "/physical-routed-layout-ir-materialization-evidence.json";
         std::string bytes = ws.read(rel);
         bytes[bytes.size() / 2] ^= 1;
         ::unlink(ws.file(rel).c_str());
         ws.write(rel, bytes);
       },
       F::Digest},
      {"a swapped manifest",
       [](const auto& ws, const std::string& dir) {
         const std::string rel = dir + "/.tessavirn-output-set.json";
         ::unlink(ws.file(rel).c_str());
         ws.write(rel, "{}");
       },
       F::Digest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quor_testing::TempWorkspace ws;
    const ec::EngineJobV1 job = single_layer_job(ws);
    const ec::EngineResultV1 r = printed(execute(ws.path(), job));
    ASSERT_EQ(r.status, ec::EngineResultStatusV1::Succeeded);
    const std::string job_sha256 = job.content_sha256().value();
    const std::string set_sha256 = r.outputs[0].uri.substr(std::string("workspace://outputs/").size() + 65, 64);
    const std::string dir = "outputs/" + job_sha256 + "/" + set_sha256;
    ::chmod(ws.file(dir).c_str(), 0700);
    c.tamper(ws, dir);
    auto root = quor_physical_local_runner::readback::open_physical_workspace_root(ws.path());
    ASSERT_TRUE(root);
    auto read = rm::read_from_pinned_root(root->get(), job_sha256, set_sha256);
    if (!c.failure) {
      EXPECT_TRUE(read.has_value());
      continue;
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), *c.failure);
  }
}
