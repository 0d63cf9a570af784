// The route-evidence catalogue, manifest and output-set readback over
// hand-built sets: every kind reads back, and each kind of damage is
// refused with its own error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "physical_local_runner/route_evidence/catalogue.hpp"
#include "physical_local_runner/route_evidence/manifest.hpp"
#include "physical_local_runner/route_evidence/readback.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"
#include "physical_local_runner/tests/output_set_fixture.hpp"
#include "physical_local_runner/tests/route_evidence_fixture.hpp"

namespace rte = quor_physical_local_runner::route_evidence;
namespace pt = quor_physical_local_runner::testing;
using E = rte::RouteEvidenceReadbackError;
using K = rte::RouteEvidenceKind;
using pt::HandSet;

namespace {

std::vector<K> all_kinds() {
  std::vector<K> kinds;
  for (std::size_t i = 0; i < rte::kRouteEvidenceKinds; ++i) kinds.push_back(static_cast<K>(i));
  return kinds;
}

TEST(RouteEvidenceCatalogue, RecognisesExactlyTheNineOperations) {
  for (K kind : all_kinds()) {
    const auto& stage = rte::stage_of(kind);
    auto job = pt::route_job(std::string(stage.operation_id), {});
    EXPECT_EQ(std::string(stage.contract_id), job.operation.contract_id);
    EXPECT_EQ(rte::kind_from_job(job), kind) << stage.stage_name;
    EXPECT_EQ(stage.engine_word, "physical-" + std::string(stage.operation_id));
    EXPECT_EQ(stage.failure_prefix, "physical.local_runner." + std::string(stage.stage_name));
    job.operation.contract_id.back() = '1';
    EXPECT_FALSE(rte::kind_from_job(job));
  }
  EXPECT_FALSE(rte::kind_from_job(pt::search_job()));
  EXPECT_FALSE(rte::kind_from_job(pt::materialization_job()));
}

TEST(RouteEvidenceCatalogue, FailureCodesAndPerStageValues) {
  EXPECT_EQ(rte::failure_code(K::RouteEvidenceClosure, "output"), "physical.local_runner.route_evidence_closure_output");
  EXPECT_EQ(rte::failure_code(K::RouteEvidenceClosure, "other"), "physical.local_runner.route_evidence_closure");
  EXPECT_EQ(rte::failure_code(K::RouteCongestionSummary, "input"), "physical.local_runner.route_congestion_summary_input");
  EXPECT_EQ(rte::failure_code(K::RouteSearchProblemProjection, "output_conflict"),
            "physical.local_runner.route_search_problem_projection_output_conflict");

  EXPECT_EQ(rte::bridge_variant_code(K::RouteDemandTrackGraphProjection, 6),
            "physical.local_runner.route_demand_track_graph_projection_input_bundle_size");
  // The policy stage has no bundle bound, and its document's own error reports the bare prefix.
  EXPECT_EQ(rte::bridge_variant_code(K::RouteSearchPolicyMaterialization, 6),
            "physical.local_runner.route_search_policy_materialization_input_digest");
  EXPECT_EQ(rte::bridge_variant_code(K::RouteSearchPolicyMaterialization, 10),
            "physical.local_runner.route_search_policy_materialization");
  EXPECT_EQ(rte::bridge_variant_code(K::RouteSearchPolicyMaterialization, 12),
            "physical.local_runner.route_search_policy_materialization_output");
  EXPECT_EQ(rte::bridge_variant_code(K::RouteEvidenceClosure, 14),
            "physical.local_runner.route_evidence_closure_no_certificate");
  EXPECT_EQ(rte::bridge_variant_code(K::NetTerminalAnchorGraphProjection, 14),
            "physical.local_runner.net_terminal_anchor_graph_projection_output");
  EXPECT_FALSE(rte::bridge_variant_code(K::RouteCongestionScreening, 0));
  EXPECT_FALSE(rte::bridge_variant_code(K::RouteSearchProblemProjection, 16));

  // Bounds belong to the stage and position.
  EXPECT_EQ(rte::stage_of(K::NetDemandCommodityGraphProjection).inputs[1].read_bound, 268435456u);
  EXPECT_EQ(rte::stage_of(K::RouteCenterlineProjection).inputs[0].read_bound, 67108864u);
  EXPECT_EQ(rte::stage_of(K::RouteCenterlineProjection).inputs[3].read_bound, 65536u);
  EXPECT_EQ(rte::stage_of(K::RouteSearchProblemProjection).inputs[0].read_bound, 536870912u);
  EXPECT_EQ(rte::stage_of(K::NetTerminalAnchorGraphProjection).inputs[0].read_bound, 268435456u);
  EXPECT_EQ(rte::stage_of(K::RouteEvidenceClosure).artifact_id, "physical-route-evidence-closure");
  EXPECT_EQ(rte::stage_of(K::RouteEvidenceClosure).artifact_bound, 545325056u);
  EXPECT_EQ(rte::stage_of(K::RouteSearchPolicyMaterialization).artifact_bound, 65536u);
  const auto& netlist = rte::stage_of(K::NetDemandCommodityGraphProjection).inputs[0];
  EXPECT_TRUE(rte::input_schema_matches(netlist, "logic-netlist-0"));
  EXPECT_FALSE(rte::input_schema_matches(netlist, "logic-netlist-3"));
}

TEST(RouteEvidenceManifest, CanonicalBytesReadBackAndEveryValueCounts) {
  for (K kind : all_kinds()) {
    const auto m = rte::stage_manifest(kind, std::string(64, 'b'), std::string(64, 'c'), 17);
    const std::string bytes = rte::manifest_bytes(m);
    auto back = rte::read_manifest(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, m);
    const std::string id = quor_base::hash::sha256_hex(bytes);
    const std::vector<std::function<void(rte::PhysicalRouteEvidenceLocalOutputSetManifestV0&)>> edits{
        [](auto& x) { x.schema += "x"; },          [](auto& x) { x.job_sha256[0] = 'd'; },
        [](auto& x) { x.operation_contract_id += "x"; }, [](auto& x) { x.numeric_policy_id += "x"; },
        [](auto& x) { x.runner_version += "x"; },  [](auto& x) { x.artifact.artifact_id += "x"; },
        [](auto& x) { x.artifact.role += "x"; },   [](auto& x) { x.artifact.artifact_schema += "x"; },
        [](auto& x) { x.artifact.sha256[0] = 'd'; }, [](auto& x) { x.artifact.size_bytes++; },
        [](auto& x) { x.artifact.file_name += "x"; }};
    for (const auto& edit : edits) {
      auto changed = m;
      edit(changed);
      EXPECT_NE(quor_base::hash::sha256_hex(rte::manifest_bytes(changed)), id);
    }
  }
  const std::string good = rte::manifest_bytes(rte::stage_manifest(K::RouteCongestionSummary, "j", "s", 1));
  EXPECT_EQ(good,
            R"({"schema":"tessavirn.physical.local-route-congestion-summary-output-set.v0","job_sha256":"j",)"
            R"("operation_contract_id":"physical-route-congestion-summary-job.v0",)"
            R"("numeric_policy_id":"physical-synthetic-unit-resource-overflow-summary-exact.v0",)"
            R"("runner_version":"0.1.0-source-unqualified","artifact":{"artifact_id":)"
            R"("physical-synthetic-route-congestion-summary","role":"route_congestion_summary",)"
            R"("artifact_schema":"physical-synthetic-route-congestion-summary.v0","sha256":"s","size_bytes":1,)"
            R"("file_name":"physical-synthetic-route-congestion-summary.json"}})");
  const std::string entry = R"({"artifact_id":"a","role":"r","artifact_schema":"s","sha256":"h","size_bytes":1,"file_name":"f"})";
  const std::string head = R"("schema":"s","job_sha256":"j","operation_contract_id":"c","numeric_policy_id":"n","runner_version":"v")";
  EXPECT_TRUE(rte::read_manifest("{" + head + R"(,"artifact":)" + entry + "}"));
  EXPECT_FALSE(rte::read_manifest("{" + head + R"(,"artifact":)" + entry + R"(,"extra":1})"));
  EXPECT_FALSE(rte::read_manifest(R"({"schema":"s",)" + head + R"(,"artifact":)" + entry + "}"));
  EXPECT_FALSE(rte::read_manifest("{" + head + "}"));
  for (const char* size : {"-1", "1.5", "\"1\""}) {
    std::string e = entry;
    e.replace(e.find("\"size_bytes\":1") + 13, 1, size);
    EXPECT_FALSE(rte::read_manifest("{" + head + R"(,"artifact":)" + e + "}")) << size;
  }
}

// ------------------------------------------------------------ readback

const rte::RouteEvidenceDocuments kJson = pt::json_documents();

rte::RouteReadbackResult<rte::RawReadback> read(const quor_testing::TempWorkspace& ws, const HandSet& s) {
  return rte::read_raw(ws.path(), s.kind, s.job, s.set_sha256(), kJson);
}

TEST(RouteEvidenceReadback, EveryKindReadsItsHandBuiltSet) {
  for (K kind : all_kinds()) {
    quor_testing::TempWorkspace ws;
    HandSet s(kind);
    s.write(ws);
    auto raw = read(ws, s);
    ASSERT_TRUE(raw) << rte::error_name(raw.error());
    EXPECT_EQ(raw->manifest, s.manifest);
    EXPECT_EQ(raw->artifact, s.artifact);
    auto record = rte::read_route_evidence_output_set(kind, ws.path(), s.job, s.set_sha256(), kJson);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->json_bytes(), R"({"job_sha256":")" + s.job + R"(","set_sha256":")" + s.set_sha256() +
                                        R"(","manifest":)" + s.manifest_bytes() + R"(,")" +
                                        std::string(rte::stage_of(kind).record_key) + R"(":)" + s.artifact + "}");
    // The stage's own reader refuses a document that is not of its type.
    EXPECT_EQ(rte::read_raw(ws.path(), kind, s.job, s.set_sha256()).error(), E::InvalidArtifact);
  }
}

TEST(RouteEvidenceReadback, OnlyThePolicyReadbackTakesTheCurrentDirectory) {
  quor_testing::TempWorkspace ws;
  HandSet policy(K::RouteSearchPolicyMaterialization);
  HandSet summary(K::RouteCongestionSummary);
  policy.write(ws);
  summary.write(ws);
  const std::string cwd = std::filesystem::current_path();
  ASSERT_EQ(::chdir(ws.path().c_str()), 0);
  auto p = rte::read_raw(".", policy.kind, policy.job, policy.set_sha256(), kJson);
  auto q = rte::read_raw(".", summary.kind, summary.job, summary.set_sha256(), kJson);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_TRUE(p);
  EXPECT_EQ(q.error(), E::InvalidWorkspaceRoot);
  EXPECT_EQ(read(ws, summary).has_value(), true);
  EXPECT_EQ(rte::read_raw(ws.path() + "/", summary.kind, summary.job, summary.set_sha256(), kJson).error(),
            E::InvalidWorkspaceRoot);
}

// A damaged set: the set as built is edited before it is written, the
// written files are edited after, and the readback names the damage.
struct Damage {
  const char* name;
  E expected;
  std::function<void(HandSet&)> before{};
  std::function<void(const quor_testing::TempWorkspace&, const std::string& dir, const HandSet&)> after{};
  K kind = K::RouteCongestionScreening;
};

std::string artifact_path(const quor_testing::TempWorkspace& ws, const std::string& dir, const HandSet& s) {
  return ws.file(dir + "/" + std::string(rte::stage_of(s.kind).file_name));
}

void restamp(HandSet& s) {
  s.manifest.artifact.sha256 = quor_base::hash::sha256_hex(s.artifact);
  s.manifest.artifact.size_bytes = s.artifact.size();
}

TEST(RouteEvidenceReadback, EachDamageIsRefusedWithItsError) {
  const std::vector<Damage> damages{
      {"third file", E::InexactFileSet, {},
       [](const auto& ws, const auto& dir, const auto&) { ws.write(dir + "/.quor-output.1.1.tmp", ""); }},
      {"no manifest", E::InexactFileSet, {},
       [](const auto& ws, const auto& dir, const auto&) {
         std::filesystem::remove(ws.file(dir + "/" + std::string(rte::kManifestFileName)));
       }},
      {"artifact as a link", E::Io, {},
       [](const auto& ws, const auto& dir, const HandSet& s) {
         const std::string path = artifact_path(ws, dir, s);
         ws.write("copy.json", s.artifact);
         std::filesystem::remove(path);
         ASSERT_EQ(::symlink(ws.file("copy.json").c_str(), path.c_str()), 0);
       }},
      {"second hard link", E::Io, {},
       [](const auto& ws, const auto& dir, const HandSet& s) {
         ASSERT_EQ(::link(artifact_path(ws, dir, s).c_str(), ws.file("other.json").c_str()), 0);
       }},
      {"empty artifact", E::TooLarge, [](HandSet& s) { s.artifact.clear(); }},
      {"manifest past its bound", E::TooLarge, [](HandSet& s) { s.manifest_file = std::string(65537, ' '); }},
      {"manifest with a newline, set of the canonical bytes", E::DigestMismatch,
       [](HandSet& s) {
         s.set = quor_base::hash::sha256_hex(rte::manifest_bytes(s.manifest));
         s.manifest_file = rte::manifest_bytes(s.manifest) + "\n";
       }},
      {"manifest with a newline", E::NoncanonicalManifest,
       [](HandSet& s) { s.manifest_file = rte::manifest_bytes(s.manifest) + "\n"; }},
      {"manifest as an array", E::NoncanonicalManifest,
       [](HandSet& s) {
         const auto& m = s.manifest;
         s.manifest_file = "[\"" + m.schema + "\",\"" + m.job_sha256 + "\",\"" + m.operation_contract_id + "\",\"" +
                           m.numeric_policy_id + "\",\"" + m.runner_version + "\",[\"" + m.artifact.artifact_id +
                           "\",\"" + m.artifact.role + "\",\"" + m.artifact.artifact_schema + "\",\"" +
                           m.artifact.sha256 + "\"," + std::to_string(m.artifact.size_bytes) + ",\"" +
                           m.artifact.file_name + "\"]]";
       }},
      {"manifest with a seventh key", E::InvalidManifest,
       [](HandSet& s) {
         std::string b = rte::manifest_bytes(s.manifest);
         s.manifest_file = b.substr(0, b.size() - 1) + ",\"extra\":1}";
       }},
      {"runner version is the suffix alone", E::IdentityMismatch,
       [](HandSet& s) { s.manifest.runner_version = "-source-unqualified"; }},
      {"runner version with a space", E::IdentityMismatch,
       [](HandSet& s) { s.manifest.runner_version = "0.1.0 x-source-unqualified"; }},
      {"another stage's schema", E::IdentityMismatch,
       [](HandSet& s) { s.manifest.schema = "tessavirn.physical.local-route-congestion-summary-output-set.v0"; }},
      {"another job", E::IdentityMismatch, [](HandSet& s) { s.manifest.job_sha256 = std::string(64, 'b'); }},
      {"upper-case artifact digest", E::IdentityMismatch,
       [](HandSet& s) {
         for (char& c : s.manifest.artifact.sha256) c = static_cast<char>(std::toupper(c));
       }},
      {"size zero", E::IdentityMismatch, [](HandSet& s) { s.manifest.artifact.size_bytes = 0; }},
      {"size past the bound", E::IdentityMismatch, [](HandSet& s) { s.manifest.artifact.size_bytes = 65537; }},
      {"size differs within the bound", E::DigestMismatch, [](HandSet& s) { s.manifest.artifact.size_bytes += 1; }},
      {"artifact digest differs", E::DigestMismatch,
       [](HandSet& s) { s.manifest.artifact.sha256 = std::string(64, 'e'); }},
      {"artifact changed after the manifest", E::DigestMismatch, {},
       [](const auto& ws, const auto& dir, const HandSet& s) {
         ws.write(dir + "/" + std::string(rte::stage_of(s.kind).file_name), R"({"a":1,"b":[2,4]})");
       }},
      {"artifact keys reordered", E::NoncanonicalArtifact,
       [](HandSet& s) {
         s.artifact = R"({"b":[2,3],"a":1})";
         restamp(s);
       }},
      {"artifact is no document", E::InvalidArtifact,
       [](HandSet& s) {
         s.artifact = "{\"a\":";
         restamp(s);
       }},
      {"closure named like the other stages", E::IdentityMismatch,
       [](HandSet& s) { s.manifest.artifact.artifact_id = "physical-synthetic-route-evidence-closure"; }, {},
       K::RouteEvidenceClosure},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    quor_testing::TempWorkspace ws;
    HandSet s(d.kind);
    if (d.before) d.before(s);
    const std::string dir = s.write(ws);
    if (d.after) d.after(ws, dir, s);
    auto raw = read(ws, s);
    ASSERT_FALSE(raw);
    EXPECT_EQ(rte::error_name(raw.error()), rte::error_name(d.expected));
  }
}

TEST(RouteEvidenceReadback, RunnerVersionsWithABuildTagRead) {
  quor_testing::TempWorkspace ws;
  HandSet s(K::RouteCenterlineProjection);
  s.manifest.runner_version = "0.1.0+build.7-source-unqualified";
  s.write(ws);
  EXPECT_TRUE(read(ws, s));
}

TEST(RouteEvidenceReadback, MalformedIdentitiesOpenNothing) {
  HandSet s(K::RouteCongestionSummary);
  const std::string good(64, 'a');
  // A root that does not exist would be invalid_workspace_root if it were opened.
  for (const std::string& bad : {std::string(64, 'A'), std::string(63, 'a'), std::string(65, 'a'),
                                 std::string(63, 'a') + "g"}) {
    EXPECT_EQ(rte::read_raw("/nonexistent-root", s.kind, bad, good, kJson).error(), E::InvalidIdentity);
    EXPECT_EQ(rte::read_raw("/nonexistent-root", s.kind, good, bad, kJson).error(), E::InvalidIdentity);
    EXPECT_EQ(rte::read_raw_from_pinned_root(-1, s.kind, bad, good, kJson).error(), E::InvalidIdentity);
  }
  EXPECT_EQ(rte::read_raw("/nonexistent-root", s.kind, good, good, kJson).error(), E::InvalidWorkspaceRoot);
  quor_testing::TempWorkspace ws;
  EXPECT_EQ(read(ws, s).error(), E::Io);
}

// A file touched while it is pinned: the document reader runs between the
// reads and the final re-check.
std::string g_touch;
std::optional<quor_base::Bytes> touching_document(quor_base::ByteView bytes) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
  ::utimensat(AT_FDCWD, g_touch.c_str(), times, 0);
  return pt::json_document(bytes);
}

TEST(RouteEvidenceReadback, AFileTouchedWhilePinnedIsASnapshotChange) {
  quor_testing::TempWorkspace ws;
  HandSet s(K::RouteCongestionSummary);
  const std::string dir = s.write(ws);
  rte::RouteEvidenceDocuments touching{};
  touching.fill(&touching_document);
  for (const std::string& file : {std::string(rte::stage_of(s.kind).file_name), std::string(rte::kManifestFileName)}) {
    g_touch = ws.file(dir + "/" + file);
    EXPECT_EQ(rte::read_raw(ws.path(), s.kind, s.job, s.set_sha256(), touching).error(), E::SnapshotChanged) << file;
  }
}

TEST(RouteEvidenceReadback, ADocumentTypesReaderIsItsStrictReadAndCanonicalForm) {
  using Layout = quor_eda_artifacts::layout_ir::LayoutIrV0;
  EXPECT_FALSE(rte::canonical_document<Layout>("{"));
  EXPECT_FALSE(rte::canonical_document<Layout>(R"({"schema":"layout-ir-0"})"));
  const std::string layout = output_set_fixture::layout_bytes(output_set_fixture::unit_site_documents().layout);
  EXPECT_EQ(rte::canonical_document<Layout>(layout), layout);
  EXPECT_EQ(rte::canonical_document<Layout>(" " + layout + "\n"), layout);
}

TEST(RouteEvidenceReadback, FailureCodesNameTheError) {
  EXPECT_EQ(rte::readback_failure_code(E::InvalidIdentity),
            "physical.local_runner.route_evidence_readback.invalid_identity");
  EXPECT_EQ(rte::readback_failure_code(E::IdentityMismatch),
            "physical.local_runner.route_evidence_readback.identity_mismatch");
  EXPECT_EQ(rte::readback_failure_code(E::NoncanonicalArtifact),
            "physical.local_runner.route_evidence_readback.noncanonical_artifact");
}

}  // namespace
