#include "physical_local_runner/artifact_store/artifact_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/fs/fs.hpp"
#include "base/testing/testing.hpp"
#include "physical_local_runner/tests/stored_result_fixture.hpp"

namespace {

namespace as = quor_physical_local_runner::artifact_store;
namespace rf = stored_result_fixture;
using K = as::PhysicalArtifactStoreErrorKind;
using quor_testing::run_program;

constexpr std::string_view kPayload = R"({"schema":"s","routes":[{"net":"n","b":2,"a":1}]})";
constexpr std::string_view kStore = ".tessavirn/artifacts/physical";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}
std::vector<std::string> names_in(const std::string& dir) {
  auto fd = quor_base::fs::open_dir_path_nofollow(dir);
  if (!fd) return {};
  auto names = quor_base::fs::list_dir_fd(fd->get());
  return names ? *names : std::vector<std::string>{};
}

// A workspace with a canonical (symbolic-link free) path and the store in it.
struct StoreRun {
  quor_testing::TempWorkspace ws;
  std::string root;

  StoreRun() {
    char* real = ::realpath(ws.path().c_str(), nullptr);
    root = real;
    std::free(real);
  }
  std::string file(std::string_view rel) const { return root + "/" + std::string(rel); }
  std::string store_file(std::string_view rel) const { return file(std::string(kStore) + "/" + std::string(rel)); }
  as::PhysicalArtifactStore open() const { return *as::PhysicalArtifactStore::open(root); }
};

std::string entry_of(const std::string& bytes) { return as::sha256_hex(bytes); }

TEST(ArtifactStore, StoresListsAndLoadsAnEntryOnce) {
  StoreRun run;
  auto store = run.open();
  auto empty = store.list();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  const auto result = rf::result("two-pin-obstacle-route", kPayload);
  const std::string bytes = rf::bytes(result);
  const std::string id = entry_of(bytes);
  auto manifest = store.store_result_json(" " + bytes + "\n");
  ASSERT_TRUE(manifest) << manifest.error().describe();
  EXPECT_EQ(manifest->entry_id, id);
  EXPECT_EQ(manifest->envelope_sha256, id);
  EXPECT_EQ(manifest->relative_path, "results/" + id + ".json");
  EXPECT_EQ(manifest->artifact_id, result.artifact.artifact_id);
  EXPECT_EQ(manifest->command, "two-pin-obstacle-route");
  EXPECT_GT(manifest->created_at, 1600000000000u);

  // Both files hold exactly their bytes, mode 0600, and nothing else is left.
  EXPECT_EQ(read_file(run.store_file("results/" + id + ".json")), bytes);
  EXPECT_EQ(read_file(run.store_file("manifests/" + id + ".json")), quor_json::to_compact(*manifest));
  EXPECT_EQ(mode_of(run.store_file("results/" + id + ".json")) & 07777, 0600u);
  EXPECT_EQ(mode_of(run.store_file("manifests/" + id + ".json")) & 07777, 0600u);
  EXPECT_EQ(names_in(run.store_file("results")), std::vector<std::string>{id + ".json"});

  // Storing again returns the first manifest and creates nothing.
  auto again = store.store_result(result);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *manifest);
  EXPECT_EQ(names_in(run.store_file("manifests")), std::vector<std::string>{id + ".json"});

  auto list = store.list();
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, std::vector<as::PhysicalArtifactManifestV1>{*manifest});
  auto loaded = store.load_result_json(id);
  ASSERT_TRUE(loaded) << loaded.error().describe();
  EXPECT_EQ(*loaded, bytes);
}

TEST(ArtifactStore, ListsEntriesInIdOrderAndSkipsOnlyTemporaryFiles) {
  StoreRun run;
  auto store = run.open();
  std::vector<std::string> ids;
  for (const char* command : {"placement-seed-grid", "two-pin-manhattan-route", "single-clock-tree"}) {
    auto m = store.store_result(rf::result(command, kPayload));
    ASSERT_TRUE(m);
    ids.push_back(m->entry_id);
  }
  std::sort(ids.begin(), ids.end());
  write_file(run.store_file("manifests/." + ids[0] + ".json.7.3.tmp"), "partial");
  auto list = store.list();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*list)[i].entry_id, ids[i]);

  struct Case {
    const char* name;
    std::string entry;
    std::function<void(const std::string&)> make;
    K kind;
    std::string message;
  };
  const std::string upper = std::string(64, 'A') + ".json";
  const std::vector<Case> cases = {
      {"a note", "notes.txt", [](const std::string& p) { write_file(p, ""); }, K::InvalidManifest,
       "unexpected manifest filename `notes.txt`"},
      {"upper-case digits", upper, [](const std::string& p) { write_file(p, ""); }, K::InvalidManifest,
       "unexpected manifest filename `" + upper + "`"},
      {"a subdirectory", "sub", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, K::NonRegularFile, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = run.store_file("manifests/" + c.entry);
    c.make(path);
    auto refused = store.list();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, c.kind);
    EXPECT_EQ(refused.error().message, c.message);
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
  }
}

TEST(ArtifactStore, LoadingRevalidatesTheEntry) {
  const auto result = rf::result("two-pin-manhattan-route", kPayload);
  const auto other = rf::result("two-pin-manhattan-route", R"({"schema":"other"})");
  struct Case {
    const char* name;
    std::function<void(StoreRun&, const std::string& id)> damage;
    K kind;
    std::string message;
  };
  auto rewrite = [](StoreRun& r, const std::string& id, std::string_view bytes) {
    write_file(r.store_file("results/" + id + ".json"), bytes);
  };
  const std::vector<Case> cases = {
      {"re-indented",
       [&](StoreRun& r, const std::string& id) { rewrite(r, id, quor_json::to_indented(result)); },
       K::InvalidResult, "stored result is not canonical JSON"},
      {"another canonical result",
       [&](StoreRun& r, const std::string& id) { rewrite(r, id, rf::bytes(other)); }, K::InvalidManifest,
       "manifest is not bound to the stored operation result"},
      {"the same result under another entry",
       [&](StoreRun& r, const std::string& id) {
         // Another canonical result moved under this id, with a manifest
         // rewritten to bind it there.
         auto m = r.open().store_result(other);
         ASSERT_TRUE(m);
         m->entry_id = id;
         m->envelope_sha256 = id;
         m->relative_path = "results/" + id + ".json";
         write_file(r.store_file("manifests/" + id + ".json"), quor_json::to_compact(*m));
         rewrite(r, id, rf::bytes(other));
       },
       K::InvalidResult, "stored envelope digest does not match entry id"},
      {"truncated",
       [&](StoreRun& r, const std::string& id) { rewrite(r, id, rf::bytes(result).substr(0, 40)); }, K::Json, ""},
      {"a foreign document", [&](StoreRun& r, const std::string& id) { rewrite(r, id, "{}"); }, K::Json, ""},
      {"swapped object members",
       [&](StoreRun& r, const std::string& id) {
         std::string b = rf::bytes(result);
         const std::string schema = "\"schema\":\"tessavirn.physical.command-result.v1\",";
         b.erase(1, schema.size());
         b.insert(b.size() - 1, "," + schema.substr(0, schema.size() - 1));
         rewrite(r, id, b);
       },
       K::InvalidResult, "stored result is not canonical JSON"},
      {"a manifest created at 0",
       [](StoreRun& r, const std::string& id) {
         const std::string path = r.store_file("manifests/" + id + ".json");
         std::string m = read_file(path);
         m.replace(m.rfind(':') + 1, std::string::npos, "0}");
         write_file(path, m);
       },
       K::InvalidManifest, "identity, schema, digest, or creation time is invalid"},
      {"a manifest over its limit",
       [](StoreRun& r, const std::string& id) {
         const std::string path = r.store_file("manifests/" + id + ".json");
         write_file(path, read_file(path) + std::string(65537, ' '));
       },
       K::InvalidManifest, "manifest exceeds size limit"},
      {"the result file missing",
       [](StoreRun& r, const std::string& id) { ::unlink(r.store_file("results/" + id + ".json").c_str()); }, K::Io,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreRun run;
    auto store = run.open();
    auto m = store.store_result(result);
    ASSERT_TRUE(m);
    c.damage(run, m->entry_id);
    auto loaded = store.load_result_json(m->entry_id);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind, c.kind) << loaded.error().describe();
    EXPECT_EQ(loaded.error().message, c.message);
    if (c.kind == K::Io) {
      EXPECT_EQ(loaded.error().context, "inspect file");
      EXPECT_EQ(loaded.error().path, run.store_file("results/" + m->entry_id + ".json"));
    }
  }
}

TEST(ArtifactStore, RefusesMalformedAndUnknownEntryIds) {
  StoreRun run;
  auto store = run.open();
  for (const std::string& id : {std::string(64, 'A'), std::string(63, 'a'), std::string(65, 'a')}) {
    auto r = store.load_result_json(id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "entry id must be a lowercase SHA-256 digest");
  }
  const std::string unknown(64, 'c');
  auto r = store.load_result_json(unknown);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, K::EntryNotFound);
  EXPECT_EQ(r.error().path, unknown);
}

TEST(ArtifactStore, NeverOverwritesOtherBytesAndCompletesAnInterruptedStore) {
  const auto result = rf::result("placement-legalize", kPayload);
  const std::string bytes = rf::bytes(result);
  const std::string id = entry_of(bytes);
  {
    // Other bytes already under the entry's result name.
    StoreRun run;
    auto store = run.open();
    const std::string path = run.store_file("results/" + id + ".json");
    write_file(path, "other bytes");
    auto r = store.store_result(result);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, K::DigestCollision);
    EXPECT_EQ(r.error().path, path);
    EXPECT_EQ(read_file(path), "other bytes");
    EXPECT_TRUE(names_in(run.store_file("manifests")).empty());
  }
  {
    // A store that stopped after linking its result: invisible until the
    // same result is stored again.
    StoreRun run;
    auto store = run.open();
    write_file(run.store_file("results/" + id + ".json"), bytes);
    write_file(run.store_file("results/." + id + ".json.1.1.tmp"), bytes);
    EXPECT_TRUE(store.list()->empty());
    EXPECT_EQ(store.load_result_json(id).error().kind, K::EntryNotFound);
    auto m = store.store_result(result);
    ASSERT_TRUE(m) << m.error().describe();
    EXPECT_EQ(store.list()->size(), 1u);
    EXPECT_EQ(*store.load_result_json(id), bytes);
  }
}

TEST(ArtifactStore, RefusesOversizedResultsBeforeParsing) {
  StoreRun run;
  auto store = run.open();
  std::string text(67108864, ' ');
  auto at_limit = store.store_result_json(text);
  ASSERT_FALSE(at_limit);
  EXPECT_EQ(at_limit.error().kind, K::Json);
  text.push_back(' ');
  EXPECT_EQ(store.store_result_json(text).error().kind, K::ResultTooLarge);
}

TEST(ArtifactStore, RefusesLinksAndStrangersOnThePathToTheStore) {
  StoreRun run;
  write_file(run.file("file"), "");
  ASSERT_EQ(::symlink(run.root.c_str(), run.file("link").c_str()), 0);
  EXPECT_EQ(as::PhysicalArtifactStore::open(run.file("link")).error().kind, K::Symlink);
  EXPECT_EQ(as::PhysicalArtifactStore::open(run.file("file")).error().kind, K::NonDirectory);
  auto missing = as::PhysicalArtifactStore::open(run.file("missing"));
  EXPECT_EQ(missing.error().kind, K::Io);
  EXPECT_EQ(missing.error().context, "inspect workspace");

  StoreRun linked;
  ::mkdir(linked.file("elsewhere").c_str(), 0700);
  ASSERT_EQ(::symlink("elsewhere", linked.file(".tessavirn").c_str()), 0);
  EXPECT_EQ(as::PhysicalArtifactStore::open(linked.root).error().kind, K::Symlink);

  // After opening: a store directory replaced by a link, or reached through
  // a replaced parent.
  StoreRun swapped;
  auto store = swapped.open();
  const std::string results = swapped.store_file("results");
  ASSERT_EQ(::rename(results.c_str(), swapped.file("moved-results").c_str()), 0);
  ASSERT_EQ(::symlink(swapped.file("moved-results").c_str(), results.c_str()), 0);
  EXPECT_EQ(store.list().error().kind, K::Symlink);
  ::unlink(results.c_str());
  ASSERT_EQ(::rename(swapped.file("moved-results").c_str(), results.c_str()), 0);
  EXPECT_TRUE(store.list());
  const std::string artifacts = swapped.file(".tessavirn/artifacts");
  ASSERT_EQ(::rename(artifacts.c_str(), swapped.file("moved-artifacts").c_str()), 0);
  ASSERT_EQ(::symlink(swapped.file("moved-artifacts").c_str(), artifacts.c_str()), 0);
  auto escaped = store.list();
  ASSERT_FALSE(escaped);
  EXPECT_EQ(escaped.error().kind, K::InvalidWorkspace);
  EXPECT_EQ(escaped.error().message, "store directory escaped workspace: \"" + swapped.file(kStore) + "\"");
}

// Two processes store one result at the same moment: both end with the one
// manifest on disk, the same createdAt, and one file of each kind.
TEST(ArtifactStore, ConcurrentStoresOfOneResultConverge) {
  StoreRun run;
  const auto result = rf::result("two-pin-manhattan-route-congestion", kPayload);
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char c;
      (void)::read(go[0], &c, 1);
      auto store = as::PhysicalArtifactStore::open(run.root);
      auto m = store ? store->store_result(result) : std::unexpected(store.error());
      if (!m) ::_exit(1);
      write_file(run.file("manifest-" + std::to_string(i)), quor_json::to_compact(*m));
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);  // both children start on end-of-file
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string first = read_file(run.file("manifest-0"));
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, read_file(run.file("manifest-1")));
  const std::string id = entry_of(rf::bytes(result));
  EXPECT_EQ(read_file(run.store_file("manifests/" + id + ".json")), first);
  EXPECT_EQ(names_in(run.store_file("manifests")), std::vector<std::string>{id + ".json"});
  EXPECT_EQ(names_in(run.store_file("results")), std::vector<std::string>{id + ".json"});
}

// ------------------------------------------------------------ commands

TEST(ArtifactCommands, StoreListAndShowThroughTheRunner) {
  StoreRun run;
  const auto result = rf::result("two-pin-obstacle-route", kPayload);
  const std::string bytes = rf::bytes(result);
  const std::string id = entry_of(bytes);
  write_file(run.file("result.json"), bytes);
  auto stored = run_program("quor-physical-runner",
                            {"artifact", "store", "--workspace-root", run.root, run.file("result.json")});
  ASSERT_EQ(stored.status, 0) << stored.err;
  const std::string manifest = read_file(run.store_file("manifests/" + id + ".json"));
  EXPECT_EQ(stored.out, manifest + "\n");
  EXPECT_NE(manifest.find("\"entryId\":\"" + id + "\""), std::string::npos);
  EXPECT_EQ(mode_of(run.store_file("results/" + id + ".json")) & 0777, 0600u);
  EXPECT_EQ(mode_of(run.store_file("manifests/" + id + ".json")) & 0777, 0600u);

  // Again, from standard input: the same manifest.
  auto again = run_program("quor-physical-runner", {"artifact", "store", "--workspace-root", run.root, "-"}, bytes);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, stored.out);

  auto listed = run_program("quor-physical-runner", {"artifact", "list", "--workspace-root", run.root});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "[" + manifest + "]\n");
  auto shown = run_program("quor-physical-runner", {"artifact", "show", "--workspace-root", run.root, id});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, bytes + "\n");

  // The short forms work in the current directory.
  quor_testing::RunOptions here;
  here.cwd = run.root;
  EXPECT_EQ(run_program("quor-physical-runner", {"artifact", "list"}, {}, here).out, listed.out);
  EXPECT_EQ(run_program("quor-physical-runner", {"artifact", "show", id}, {}, here).out, shown.out);
}

TEST(ArtifactCommands, RefusalsBecomeRunnerErrors) {
  StoreRun run;
  const auto result = rf::result("two-pin-obstacle-route", kPayload);
  const std::string bytes = rf::bytes(result);
  const std::string id = entry_of(bytes);
  auto invalid = run_program("quor-physical-runner",
                             {"artifact", "store", "--workspace-root", run.root, "-"},
                             rf::bytes(rf::result("two-pin-obstacle-route-verify", kPayload)));
  EXPECT_EQ(invalid.status, 13);
  EXPECT_NE(invalid.err.find("\"category\":\"invalid_job\""), std::string::npos);

  write_file(run.store_file("results/" + id + ".json"), "other bytes");
  auto collision =
      run_program("quor-physical-runner", {"artifact", "store", "--workspace-root", run.root, "-"}, bytes);
  EXPECT_EQ(collision.status, 16);
  EXPECT_EQ(collision.err,
            "{\"schema\":\"tessavirn.localRunner.error.v1\",\"category\":\"output_io\","
            "\"message\":\"failed to write command output\"}\n");
  EXPECT_EQ(read_file(run.store_file("results/" + id + ".json")), "other bytes");

  auto unknown = run_program("quor-physical-runner", {"artifact", "show", "--workspace-root", run.root,
                                                      std::string(64, 'd')});
  EXPECT_EQ(unknown.status, 13);
  auto upper = run_program("quor-physical-runner", {"artifact", "show", "--workspace-root", run.root,
                                                    std::string(64, 'D')});
  EXPECT_EQ(upper.status, 20);
  ASSERT_EQ(::symlink(run.root.c_str(), run.file("link").c_str()), 0);
  auto linked = run_program("quor-physical-runner", {"artifact", "list", "--workspace-root", run.file("link")});
  EXPECT_EQ(linked.status, 13);
}

TEST(ArtifactCommands, QuorRunsTheArtifactCommandsInTheProject) {
  StoreRun run;
  const std::string bytes = rf::bytes(rf::result("two-pin-obstacle-route", kPayload));
  write_file(run.file("result.json"), bytes);
  auto stored = run_program("quor", {"physical", "artifact", "store", "--project", run.root, "result.json"});
  EXPECT_EQ(stored.status, 0) << stored.err;
  auto listed = run_program("quor", {"physical", "artifact", "list", "--project", run.root});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(entry_of(bytes)), std::string::npos) << listed.out;
}

}  // namespace
