#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "rtl_engine/artifact_store/result_store.hpp"
#include "rtl_engine/simulation_v2/execute.hpp"
#include "rtl_engine/tests/sim2_test_util.hpp"
#include "rtl_engine/tests/store_test_support.hpp"

namespace {

using namespace quor_rtl_engine::artifact_store;
using quor_rtl_engine::operation::assemble_result;
using store_test::replaced;

constexpr std::string_view kSymbols =
    R"({"schemaVersion":"sv-symbols.v2","modules":[{"name":"top","symbols":[{"name":"clk","kind":"net","loc":{"path":"rtl/top.sv","line":3,"column":9}}],"references":[],"syntax":[],"diagnostics":[],"constValues":[],"widths":[],"generateExpansion":[]}],"resolveStats":{"resolved":0,"unresolved":0,"skippedConstructs":0}})";
const std::string kRequest(64, 'e');

std::string analysis_result(std::string_view symbols = kSymbols) {
  auto payload = SvSymbolsV2::read_json(symbols);
  EXPECT_TRUE(payload);
  return quor_json::to_compact(assemble_result(RtlOperationIdV1::Analysis, kRequest, std::move(*payload)));
}

// A real simulate v2 run, so the receipt passes its own validation.
quor_rtl_engine::simulation_v2::RtlSimulationReceiptV2 simulation_v2_receipt() {
  auto receipt = quor_rtl_engine::simulation_v2::execute(quor_rtl_engine::simulation_v2::testing::reset_pair_request());
  EXPECT_TRUE(receipt) << (receipt ? "" : receipt.error().message());
  return std::move(*receipt);
}

std::string simulation_v2_result(quor_rtl_engine::simulation_v2::RtlSimulationReceiptV2 receipt) {
  return quor_json::to_compact(assemble_result(RtlOperationIdV1::SimulateV2, kRequest, std::move(receipt)));
}

class ResultStoreTest : public ::testing::Test {
 protected:
  quor_testing::TempWorkspace ws;
  RtlArtifactStore open() {
    auto s = RtlArtifactStore::open(ws.path());
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().display());
    return std::move(*s);
  }
  static std::string rel(std::string_view dir, std::string_view id) { return store_test::entry_file("rtl", dir, id); }
  void rewrite(const std::string& relpath, const std::string& bytes) { store_test::rewrite(ws, relpath, bytes); }
};

TEST_F(ResultStoreTest, StoresListsAndLoadsAnAnalysisResult) {
  auto store = open();
  std::string result = analysis_result();
  auto m = store.store_result_json(result);
  ASSERT_TRUE(m) << m.error().display();
  std::string id = quor_base::hash::sha256_hex(result);
  EXPECT_EQ(m->entry_id, id);
  EXPECT_EQ(m->envelope_sha256, id);
  EXPECT_EQ(m->artifact_id, "rtl-analysis-symbols");
  EXPECT_EQ(m->content_sha256, quor_base::hash::sha256_hex(kSymbols));
  EXPECT_EQ(m->request_sha256, kRequest);
  EXPECT_EQ(ws.read(rel("manifests", id)), quor_json::to_compact(*m));

  auto loaded = store.load_result_json(id);
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(*loaded, result);

  // Whitespace and key order do not change the entry; the first manifest
  // comes back with its creation time.
  std::string loose = replaced(result, R"({"schema":)", "{ \"version\" : 1 ,\n \"schema\":");
  loose = replaced(loose, R"("version":1,)", "");
  auto again = store.store_result_json(loose);
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_EQ(quor_json::to_compact(*again), quor_json::to_compact(*m));
  auto listed = store.list();
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 1u);
}

TEST_F(ResultStoreTest, RefusesInconsistentEnvelopes) {
  struct Case {
    std::string name, from, to, error;
  };
  const std::string inv = "RTL operation result is invalid: ";
  const std::string size = std::to_string(kSymbols.size());
  const std::vector<Case> cases = {
      {"schema", R"("schema":"tessavirn.rtl.operation-result.v1")", R"("schema":"x")", inv + "unexpected result schema"},
      {"version", R"("version":1)", R"("version":2)", inv + "unexpected operation contract version"},
      {"provenance operation", R"("engineVersion":"0.1.0","operationId":"tessavirn.rtl.analysis.v1")",
       R"("engineVersion":"0.1.0","operationId":"tessavirn.rtl.synth.v1")",
       inv + "result and provenance operation ids differ"},
      {"empty engine version", R"("engineVersion":"0.1.0")", R"("engineVersion":"")",
       inv + "unexpected or empty engine provenance"},
      {"artifact identity", R"("artifactId":"rtl-analysis-symbols")", R"("artifactId":"rtl-synthesis-result")",
       inv + "artifact identity does not match operation id"},
      {"media type", R"("mediaType":"application/json")", R"("mediaType":"text/plain")",
       inv + "artifact media type is not application/json"},
      {"uppercase request digest", R"("requestSha256":")" + kRequest, R"("requestSha256":")" + std::string(64, 'E'),
       inv + "operation digest is not lowercase SHA-256"},
      {"size one more", R"("sizeBytes":)" + size, R"("sizeBytes":)" + std::to_string(kSymbols.size() + 1),
       inv + "artifact content digest or size does not match payload"},
      {"payload edited", R"("line":3)", R"("line":4)", inv + "artifact content digest or size does not match payload"},
      {"unknown operation", R"("operationId":"tessavirn.rtl.analysis.v1")", R"("operationId":"tessavirn.rtl.x")",
       "RTL artifact JSON failed: unknown variant `tessavirn.rtl.x`, expected one of `tessavirn.rtl.analysis.v1`, "
       "`tessavirn.rtl.synth.v1`, `tessavirn.rtl.map.v1`, `tessavirn.rtl.simulate.v1`, `tessavirn.rtl.simulate.v2` "
       "at line 1 column 89"},
  };
  auto store = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = store.store_result_json(replaced(analysis_result(), c.from, c.to));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.error);
  }
  auto listed = store.list();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());

  std::string huge(kMaxResultBytes + 1, ' ');
  auto too_large = store.store_result_json(huge);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().display(), "RTL operation result exceeds 67108864 bytes");
}

TEST_F(ResultStoreTest, LoadRefusesTamperedTruncatedOrSwappedEntries) {
  auto store = open();
  std::string result = analysis_result();
  std::string other = analysis_result(replaced(std::string(kSymbols), R"("line":3)", R"("line":5)"));
  auto m = store.store_result_json(result);
  auto m2 = store.store_result_json(other);
  ASSERT_TRUE(m && m2);
  const std::string id = m->entry_id;
  const std::string manifest = ws.read(rel("manifests", id));
  struct Case {
    std::string name, file, bytes, error;
  };
  const std::vector<Case> cases = {
      {"space added", rel("results", id), replaced(result, R"("version":)", R"( "version":)"),
       "RTL operation result is invalid: stored result is not canonical JSON"},
      {"truncated", rel("results", id), result.substr(0, 100),
       "RTL artifact JSON failed: EOF while parsing a value at line 1 column 100"},
      {"swapped result", rel("results", id), other,
       "RTL artifact manifest is invalid: manifest is not bound to the stored operation result"},
      {"manifest content digest", rel("manifests", id),
       replaced(manifest, R"("contentSha256":")" + m->content_sha256, R"("contentSha256":")" + m2->content_sha256),
       "RTL artifact manifest is invalid: manifest is not bound to the stored operation result"},
      {"swapped manifest", rel("manifests", id), ws.read(rel("manifests", m2->entry_id)),
       "RTL artifact manifest is invalid: identity, schema, digest, or creation time is invalid"},
      {"manifest with a stray key", rel("manifests", id), replaced(manifest, "{", R"({"x":1,)"),
       "RTL artifact JSON failed: unknown field `x`, expected one of `schema`, `entryId`, `artifactId`, "
       "`artifactSchema`, `operationId`, `contentSha256`, `requestSha256`, `envelopeSha256`, `relativePath`, "
       "`createdAt` at line 1 column 4"},
      {"manifest over its limit", rel("manifests", id), manifest + std::string(kMaxManifestBytes, ' '),
       "RTL artifact manifest is invalid: manifest exceeds size limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string saved = ws.read(c.file);
    rewrite(c.file, c.bytes);
    auto r = store.load_result_json(id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.error);
    rewrite(c.file, saved);
  }
  EXPECT_TRUE(store.load_result_json(id));

  auto missing = store.load_result_json(std::string(64, '0'));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "RTL artifact entry does not exist: " + std::string(64, '0'));
  auto short_id = store.read_manifest(std::string(63, '0'));
  ASSERT_FALSE(short_id);
  EXPECT_EQ(short_id.error().display(), "RTL artifact manifest is invalid: entry id must be a lowercase SHA-256 digest");
}

TEST_F(ResultStoreTest, SimulationV2ReceiptsAreRevalidatedOnStoreAndLoad) {
  auto store = open();
  auto receipt = simulation_v2_receipt();
  std::string result = simulation_v2_result(receipt);
  auto m = store.store_result_json(result);
  ASSERT_TRUE(m) << m.error().display();
  EXPECT_EQ(m->artifact_schema, "tessavirn.rtl.simulation-receipt.v2");
  auto loaded = store.load_result_json(m->entry_id);
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(*loaded, result);

  // A receipt whose trace binding is off, inside an otherwise consistent
  // envelope: refused on store, and on load when it was put there by hand.
  auto broken = receipt;
  broken.trace_artifact.size_bytes += 1;
  auto why = quor_rtl_engine::simulation_v2::validate_receipt(broken);
  ASSERT_FALSE(why);
  ASSERT_TRUE(why.error().message().starts_with("RTL simulation v2 "));
  const std::string expected = "RTL operation result is invalid: " + why.error().message();
  std::string bad = simulation_v2_result(broken);
  auto refused = store.store_result_json(bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), expected);

  std::string bad_id = quor_base::hash::sha256_hex(bad);
  ws.write(rel("results", bad_id), bad);
  auto manifest = *m;
  manifest.entry_id = manifest.envelope_sha256 = bad_id;
  manifest.relative_path = "results/" + bad_id + ".json";
  ws.write(rel("manifests", bad_id), quor_json::to_compact(manifest));
  auto load_bad = store.load_result_json(bad_id);
  ASSERT_FALSE(load_bad);
  EXPECT_EQ(load_bad.error().display(), expected);
}

TEST_F(ResultStoreTest, DifferentBytesUnderTheSameIdAreRefusedAndLeftAlone) {
  auto store = open();
  std::string result = analysis_result();
  std::string id = quor_base::hash::sha256_hex(result);
  ws.write(rel("results", id), "{}");
  auto r = store.store_result_json(result);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "RTL artifact digest collision at \"" + ws.file(rel("results", id)) + "\"");
  EXPECT_EQ(ws.read(rel("results", id)), "{}");
}

TEST_F(ResultStoreTest, ConcurrentWritersOfOneEntryBothSucceed) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    quor_testing::TempWorkspace w;
    auto a = RtlArtifactStore::open(w.path());
    auto b = RtlArtifactStore::open(w.path());
    ASSERT_TRUE(a && b);
    std::string result = analysis_result(replaced(std::string(kSymbols), R"("line":3)", "\"line\":" + std::to_string(round)));
    auto [ra, rb] =
        store_test::store_from_two_threads(*a, *b, [&](const RtlArtifactStore& s) { return s.store_result_json(result); });
    ASSERT_TRUE(ra) << ra.error().display();
    ASSERT_TRUE(rb) << rb.error().display();
    EXPECT_EQ(ra->entry_id, rb->entry_id);
    auto listed = a->list();
    ASSERT_TRUE(listed) << listed.error().display();
    EXPECT_EQ(listed->size(), 1u);
    EXPECT_TRUE(a->load_result_json(ra->entry_id));
  }
}

TEST_F(ResultStoreTest, ALinkedStoreDirectoryIsRefused) {
  auto store = open();
  auto m = store.store_result_json(analysis_result());
  ASSERT_TRUE(m);
  quor_testing::TempWorkspace elsewhere;
  std::string results = ws.file(".tessavirn/artifacts/rtl/results");
  std::string moved = elsewhere.file("results");
  ASSERT_EQ(::rename(results.c_str(), moved.c_str()), 0);
  ASSERT_EQ(::symlink(moved.c_str(), results.c_str()), 0);
  auto r = store.load_result_json(m->entry_id);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "artifact store path is a symlink: \"" + results + "\"");
  EXPECT_FALSE(store.store_result_json(analysis_result()));
  EXPECT_FALSE(store.list());
}

}  // namespace
