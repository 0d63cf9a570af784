#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "rtl_engine/artifact_store/schematic_store.hpp"
#include "rtl_engine/tests/store_test_support.hpp"

namespace {

using namespace quor_rtl_engine::artifact_store;
using store_test::replaced;
using store_test::schematic;
namespace stdfs = std::filesystem;

constexpr std::string_view kStoreRel = ".tessavirn/artifacts/rtl-schematic";

class SchematicStoreTest : public ::testing::Test {
 protected:
  quor_testing::TempWorkspace ws;
  RtlSchematicArtifactStore open() {
    auto s = RtlSchematicArtifactStore::open(ws.path());
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().display());
    return std::move(*s);
  }
  static std::string rel(std::string_view dir, std::string_view id) {
    return store_test::entry_file("rtl-schematic", dir, id);
  }
};

TEST_F(SchematicStoreTest, StoresCanonicalBytesAndLoadsThemBack) {
  auto store = open();
  std::string doc = schematic();
  auto m = store.store_document_json(doc);
  ASSERT_TRUE(m) << m.error().display();
  std::string id = quor_base::hash::sha256_hex(doc);
  EXPECT_EQ(m->entry_id, id);
  EXPECT_EQ(m->relative_path, "results/" + id + ".json");
  EXPECT_EQ(m->top_module, std::optional<std::string>("top"));
  EXPECT_NE(m->created_at, 0u);
  EXPECT_EQ(ws.read(rel("results", id)), doc);
  EXPECT_EQ(ws.read(rel("manifests", id)), quor_json::to_compact(*m));

  auto loaded = store.load_document_json(id);
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(*loaded, doc);
  auto listed = store.list();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(quor_json::to_compact((*listed)[0]), quor_json::to_compact(*m));
}

TEST_F(SchematicStoreTest, StoringAgainInAnyFormattingReturnsTheFirstManifest) {
  auto store = open();
  auto first = store.store_document_json(schematic());
  ASSERT_TRUE(first);
  // Indented, explicit nulls for absent optional values, keys reordered.
  std::string other = replaced(schematic(), R"("sizeless":true,)", R"("width":null,"netId":null,"sizeless":true,)");
  other = replaced(other, R"({"schema":"quor-rtl-schematic.v1",)", "{\n  \"source\": \"saved-files\",\n  \"schema\": \"quor-rtl-schematic.v1\",\n");
  other = replaced(other, R"(,"source":"saved-files")", "");
  auto second = store.store_document_json(other);
  ASSERT_TRUE(second) << second.error().display();
  EXPECT_EQ(quor_json::to_compact(*second), quor_json::to_compact(*first));
  std::size_t files = 0;
  for (auto& e : stdfs::directory_iterator(ws.path() + "/" + std::string(kStoreRel) + "/results")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(SchematicStoreTest, RefusesInvalidDocuments) {
  struct Case {
    std::string name, from, to, error;
  };
  const std::string inv = "RTL operation result is invalid: ";
  const std::vector<Case> cases = {
      {"wrong tool", R"("name":"quor-rtlc")", R"("name":"other")", inv + "unexpected schematic identity or provenance"},
      {"status not derived", R"("status":"complete")", R"("status":"partial")",
       inv + "schematic status does not match document contents"},
      {"top names a module id", R"("topModule":"top")", R"("topModule":"m0")",
       inv + "schematic top module is missing or unknown"},
      {"net width zero", R"("name":"a","width":1,"sourceRef")", R"("name":"a","width":0,"sourceRef")",
       inv + "schematic net width or identity is invalid"},
      {"net id too long", R"("nets":[{"id":"n0")", R"("nets":[{"id":")" + std::string(4097, 'n') + "\"",
       inv + "schematic net id is invalid"},
      {"unknown connection port", R"("port":"d")", R"("port":"q")",
       inv + "schematic connection identity or endpoint reference is invalid"},
      {"port references unknown net", R"("netId":"n0","sourceRef":{"path":"rtl/top.sv","line":4)",
       R"("netId":"n9","sourceRef":{"path":"rtl/top.sv","line":4)", inv + "schematic instance port references an unknown net"},
      {"message with a tab", R"("message":"note")", R"("message":"a\tb")", inv + "schematic diagnostic message is invalid"},
      {"escaping source path", R"("path":"rtl/top.sv","line":2)", R"("path":"rtl/../../x","line":2)",
       inv + "schematic source path escaped its workspace"},
      {"absolute source path", R"("path":"rtl/top.sv","line":2)", R"("path":"/etc/x","line":2)",
       inv + "schematic source path must be relative"},
      {"drive letter", R"("path":"rtl/top.sv","line":2)", R"("path":"C:x","line":2)",
       inv + "schematic source path is invalid"},
      {"reader: unknown key", R"("sizeless":true,)", R"("sizeless":true,"extra":1,)",
       "RTL artifact JSON failed: unknown field `extra`, expected one of `name`, `direction`, `width`, `sizeless`, "
       "`netId`, `sourceRef` at line 1 column 368"},
      {"reader: status spelling", R"("status":"complete")", R"("status":"Complete")",
       "RTL artifact JSON failed: unknown variant `Complete`, expected one of `complete`, `partial`, `failed` at line "
       "1 column 99"},
  };
  auto store = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string doc = replaced(schematic(), c.from, c.to);
    auto r = store.store_document_json(doc);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.error);
  }
  auto listed = store.list();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

TEST(SchematicSourcePath, FollowsTheRelativePathRule) {
  struct Case {
    std::string path;
    std::string error;  // empty: accepted
  };
  std::string deep, too_deep;
  for (int i = 0; i < 128; ++i) deep += (i ? "/d" : "d");
  too_deep = deep + "/d";
  const std::vector<Case> cases = {
      {"a/b.sv", ""},
      {"a//b.sv", ""},
      {"a/./b.sv", ""},
      {deep, ""},
      {too_deep, "schematic source path is empty or too deep"},
      {"./a", "schematic source path escaped its workspace"},
      {".", "schematic source path escaped its workspace"},
      {"a/../b", "schematic source path escaped its workspace"},
      {"a\\b", "schematic source path is invalid"},
      {"", "schematic source path is invalid"},
      {"/a", "schematic source path must be relative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = validate_schematic_source_ref(c.path);
    if (c.error.empty()) {
      EXPECT_TRUE(r);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text, c.error);
    }
  }
}

TEST_F(SchematicStoreTest, LoadRefusesTamperedTruncatedOrSwappedEntries) {
  auto store = open();
  std::string doc = schematic();
  std::string other = schematic("2.0.0");
  auto m = store.store_document_json(doc);
  auto m2 = store.store_document_json(other);
  ASSERT_TRUE(m && m2);
  const std::string id = m->entry_id;
  const std::string result = rel("results", id);
  const std::string manifest = rel("manifests", id);
  const std::string original_manifest = ws.read(manifest);

  struct Case {
    std::string name, file, bytes, error;
  };
  const std::vector<Case> cases = {
      {"result indented", result, replaced(doc, R"("schema":)", R"( "schema":)"),
       "RTL operation result is invalid: stored schematic receipt is not canonical JSON"},
      {"result truncated", result, doc.substr(0, doc.size() - 1),
       "RTL artifact JSON failed: EOF while parsing an object at line 1 column " + std::to_string(doc.size() - 1)},
      {"result swapped for another entry's", result, other,
       "RTL operation result is invalid: stored schematic digest does not match entry id"},
      {"result status edited", result, replaced(doc, R"("version":"1.0.0")", R"("version":"1.0.1")"),
       "RTL operation result is invalid: stored schematic digest does not match entry id"},
      {"manifest digest edited", manifest,
       replaced(original_manifest, R"("contentSha256":")" + id, R"("contentSha256":")" + m2->entry_id),
       "RTL artifact manifest is invalid: schematic manifest identity, schema, digest, or creation time is invalid"},
      {"manifest top module edited", manifest, replaced(original_manifest, R"("topModule":"top")", R"("topModule":"x")"),
       "RTL artifact manifest is invalid: schematic manifest is not bound to the stored receipt"},
      {"manifest created at zero", manifest,
       replaced(original_manifest, R"("createdAt":)" + std::to_string(m->created_at), R"("createdAt":0)"),
       "RTL artifact manifest is invalid: schematic manifest identity, schema, digest, or creation time is invalid"},
      {"manifest swapped for another entry's", manifest, ws.read(rel("manifests", m2->entry_id)),
       "RTL artifact manifest is invalid: schematic manifest identity, schema, digest, or creation time is invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string saved = ws.read(c.file);
    store_test::rewrite(ws, c.file, c.bytes);
    auto r = store.load_document_json(id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.error);
    store_test::rewrite(ws, c.file, saved);
  }
  EXPECT_TRUE(store.load_document_json(id));
}

TEST_F(SchematicStoreTest, ReadManifestErrors) {
  auto store = open();
  auto upper = store.read_manifest(std::string(64, 'A'));
  ASSERT_FALSE(upper);
  EXPECT_EQ(upper.error().display(), "RTL artifact manifest is invalid: entry id must be a lowercase SHA-256 digest");
  std::string id(64, 'a');
  auto missing = store.load_document_json(id);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "RTL artifact entry does not exist: " + id);

  auto m = store.store_document_json(schematic());
  ASSERT_TRUE(m);
  ::unlink(ws.file(rel("results", m->entry_id)).c_str());
  auto gone = store.list();
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind, RtlArtifactStoreError::Kind::Io);
  EXPECT_EQ(gone.error().operation, "inspect file");
}

TEST_F(SchematicStoreTest, DifferentBytesUnderTheSameIdAreADigestCollision) {
  auto store = open();
  std::string doc = schematic();
  std::string id = quor_base::hash::sha256_hex(doc);
  ws.write(rel("results", id), doc + " ");
  auto r = store.store_document_json(doc);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "RTL artifact digest collision at \"" + ws.file(rel("results", id)) + "\"");
  EXPECT_EQ(ws.read(rel("results", id)), doc + " ");

  // The same bytes left without a manifest are completed.
  store_test::rewrite(ws, rel("results", id), doc);
  auto completed = store.store_document_json(doc);
  ASSERT_TRUE(completed) << completed.error().display();
  EXPECT_TRUE(store.load_document_json(id));
}

TEST_F(SchematicStoreTest, ConcurrentWritersOfOneEntryBothSucceed) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    quor_testing::TempWorkspace w;
    auto a = RtlSchematicArtifactStore::open(w.path());
    auto b = RtlSchematicArtifactStore::open(w.path());
    ASSERT_TRUE(a && b);
    std::string doc = schematic("v" + std::to_string(round));
    auto [ra, rb] = store_test::store_from_two_threads(
        *a, *b, [&](const RtlSchematicArtifactStore& s) { return s.store_document_json(doc); });
    ASSERT_TRUE(ra) << ra.error().display();
    ASSERT_TRUE(rb) << rb.error().display();
    EXPECT_EQ(ra->entry_id, rb->entry_id);
    auto listed = a->list();
    ASSERT_TRUE(listed) << listed.error().display();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(quor_json::to_compact((*listed)[0]).size(), quor_json::to_compact(*ra).size());
  }
}

TEST_F(SchematicStoreTest, ListingSkipsTemporaryFilesAndRefusesStrangers) {
  auto store = open();
  auto empty = store.list();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  ASSERT_TRUE(store.store_document_json(schematic()));
  const std::string dir = std::string(kStoreRel) + "/manifests/";
  ws.write(dir + ".abc.json.12.0.tmp", "partial");
  auto listed = store.list();
  ASSERT_TRUE(listed) << listed.error().display();
  EXPECT_EQ(listed->size(), 1u);

  ws.write(dir + "notes.txt", "x");
  auto notes = store.list();
  ASSERT_FALSE(notes);
  EXPECT_EQ(notes.error().display(), "RTL artifact manifest is invalid: unexpected schematic manifest filename `notes.txt`");
  ::unlink(ws.file(dir + "notes.txt").c_str());

  ASSERT_EQ(::mkdir(ws.file(dir + "sub").c_str(), 0700), 0);
  auto sub = store.list();
  ASSERT_FALSE(sub);
  EXPECT_EQ(sub.error().kind, RtlArtifactStoreError::Kind::NotRegularFile);
}

TEST_F(SchematicStoreTest, SymlinksAnywhereOnThePathAreRefused) {
  // The workspace itself.
  std::string link = ws.file("link");
  quor_testing::TempWorkspace elsewhere;
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), link.c_str()), 0);
  auto via_link = RtlSchematicArtifactStore::open(link);
  ASSERT_FALSE(via_link);
  EXPECT_EQ(via_link.error().display(), "artifact store path is a symlink: \"" + link + "\"");

  // A level below the workspace that exists as a link at opening.
  {
    quor_testing::TempWorkspace w;
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), w.file(".tessavirn").c_str()), 0);
    auto r = RtlSchematicArtifactStore::open(w.path());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, RtlArtifactStoreError::Kind::Symlink);
  }

  // A level swapped for a link after opening: every operation refuses.
  auto store = open();
  auto m = store.store_document_json(schematic());
  ASSERT_TRUE(m);
  std::string artifacts = ws.file(".tessavirn/artifacts");
  std::string moved = elsewhere.file("artifacts");
  ASSERT_EQ(::rename(artifacts.c_str(), moved.c_str()), 0);
  ASSERT_EQ(::symlink(moved.c_str(), artifacts.c_str()), 0);
  auto load = store.load_document_json(m->entry_id);
  ASSERT_FALSE(load);
  EXPECT_EQ(load.error().display(), "artifact workspace is invalid: schematic store directory escaped workspace: \"" +
                                        ws.path() + "/" + std::string(kStoreRel) + "\"");
  EXPECT_FALSE(store.list());
  EXPECT_FALSE(store.store_document_json(schematic("other")));
  ::unlink(artifacts.c_str());
  ASSERT_EQ(::rename(moved.c_str(), artifacts.c_str()), 0);

  // A link in place of a result file or among the manifests.
  const std::string result = rel("results", m->entry_id);
  std::string saved = ws.read(result);
  ::unlink(ws.file(result).c_str());
  ws.write("copy.json", saved);
  ASSERT_EQ(::symlink(ws.file("copy.json").c_str(), ws.file(result).c_str()), 0);
  auto through_link = store.load_document_json(m->entry_id);
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error().kind, RtlArtifactStoreError::Kind::Symlink);
  ASSERT_EQ(::symlink(ws.file("copy.json").c_str(), ws.file(rel("manifests", std::string(64, 'b'))).c_str()), 0);
  auto listing = store.list();
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error().kind, RtlArtifactStoreError::Kind::Symlink);
}

}  // namespace
