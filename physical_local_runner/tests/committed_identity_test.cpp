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

#include "physical_local_runner/committed_identity/closure_identity.hpp"
#include "physical_local_runner/committed_identity/physical_identity.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"
#include "physical_local_runner/tests/output_set_fixture.hpp"

namespace {

namespace fx = output_set_fixture;
namespace ci = quor_physical_local_runner::committed_identity;
namespace rb = quor_physical_local_runner::readback;
namespace ec = quor_engine_contracts;
using E = quor_physical_local_runner::PhysicalLocalRunnerError;

constexpr std::string_view kNamespace = ".tessavirn-physical-identities.v0";
constexpr std::string_view kClosureNamespace = ".tessavirn-physical-route-evidence-closure-identities.v0";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
std::vector<std::string> names_in(const std::string& dir) {
  auto fd = quor_base::fs::open_dir_path_nofollow(dir);
  if (!fd) return {};
  auto names = quor_base::fs::list_dir_fd(fd->get());
  return names ? *names : std::vector<std::string>{};
}
mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode;
}

// A workspace with a committed implementation set of a real job, and the
// succeeded result that names it.
struct CommittedRun {
  quor_testing::TempWorkspace ws;
  ec::EngineJobV1 job = quor_physical_local_runner::testing::implement_job();
  fx::SetFiles files;
  ec::EngineResultV1 result;
  quor_base::fs::UniqueFd root;

  explicit CommittedRun(std::function<fx::SetDocuments(std::string)> make = [](std::string j) { return fx::unit_site_documents(std::move(j)); }) {
    files = fx::files_of(make(*job.content_sha256()));
    fx::write_set(ws, files);
    result.schema = "engine-result";
    result.job_id = job.job_id;
    result.status = ec::EngineResultStatusV1::Succeeded;
    result.provenance.job_sha256 = files.job;
    for (std::size_t i = 0; i < files.manifest.outputs.size(); ++i) {
      const auto& e = files.manifest.outputs[i];
      result.outputs.push_back({e.artifact_id, e.role, e.artifact_schema,
                                "workspace://outputs/" + files.job + "/" + files.set_sha256() + "/" + e.file_name,
                                e.sha256});
    }
    root = std::move(*rb::open_physical_workspace_root(ws.path()));
  }
  ci::IdentityResult<ci::PhysicalLocalCommittedIdentityEntryV0> commit() const {
    return ci::commit_succeeded_result_identity(root.get(), job, result, fx::decoders());
  }
  ci::IdentityResult<ci::PhysicalLocalCommittedIdentityListV0> list() const {
    return ci::list_physical_local_committed_identities(ws.path(), fx::decoders());
  }
  std::string ns() const { return ws.file(kNamespace); }
};

TEST(CommittedIdentity, PublishesTheSummaryOfTheReadBackSetOnce) {
  CommittedRun run;
  auto entry = run.commit();
  ASSERT_TRUE(entry) << static_cast<int>(entry.error());
  const auto& id = entry->identity;
  EXPECT_EQ(id.schema, "tessavirn.physical.local-committed-identity.v0");
  EXPECT_EQ(id.job_sha256, run.files.job);
  EXPECT_EQ(id.set_sha256, run.files.set_sha256());
  EXPECT_EQ(id.run_kind, "synthetic_unit_site_placement.v0");
  EXPECT_EQ(id.layout_sha256, fx::sha(run.files.layout));
  EXPECT_EQ(id.instance_count, 2u);
  EXPECT_EQ(entry->identity_key_sha256,
            fx::sha("tessavirn.physical.local-committed-identity-key.v0" + std::string(1, '\0') + id.job_sha256 +
                    std::string(1, '\0') + id.set_sha256));

  // One private key directory with one read-only record of canonical bytes.
  const std::string key_dir = run.ns() + "/" + entry->identity_key_sha256;
  EXPECT_EQ(mode_of(run.ns()) & 07777, 0700u);
  EXPECT_EQ(mode_of(key_dir) & 07777, 0700u);
  EXPECT_EQ(mode_of(key_dir + "/identity.json") & 0xFFFF, S_IFREG | 0400);
  EXPECT_EQ(names_in(run.ns()), std::vector<std::string>{entry->identity_key_sha256});
  const std::string record = read_file(key_dir + "/identity.json");
  EXPECT_EQ(record, quor_json::to_compact(id));
  EXPECT_EQ(entry->record_sha256, fx::sha(record));

  // Publishing again changes nothing; listing re-verifies and returns it.
  auto again = run.commit();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *entry);
  EXPECT_EQ(names_in(run.ns()), std::vector<std::string>{entry->identity_key_sha256});
  auto list = run.list();
  ASSERT_TRUE(list) << static_cast<int>(list.error());
  EXPECT_EQ(list->schema, "tessavirn.physical.local-committed-identity-list.v0");
  ASSERT_EQ(list->identities.size(), 1u);
  EXPECT_EQ(list->identities[0], *entry);
}

TEST(CommittedIdentity, ACommitAcceptsOnlyAResultThatDescribesTheSet) {
  struct Case {
    const char* name;
    std::function<void(CommittedRun&)> edit;
    E expected;
  };
  const std::string wrong_sha(64, 'f');
  const std::vector<Case> cases = {
      {"a failed result", [](CommittedRun& r) { r.result.status = ec::EngineResultStatusV1::Failed; },
       E::CommittedIdentityInvalidRecord},
      {"another job in the provenance", [&](CommittedRun& r) { r.result.provenance.job_sha256 = wrong_sha; },
       E::CommittedIdentityInvalidRecord},
      {"one reference", [](CommittedRun& r) { r.result.outputs.pop_back(); }, E::CommittedIdentityInvalidRecord},
      {"a third reference for a two-entry set",
       [](CommittedRun& r) {
         r.result.outputs.push_back(r.result.outputs[1]);
         r.result.outputs[2].artifact_id = "physical-placed-standard-cell-pin-access";
         r.result.outputs[2].role = "placed_pin_access";
         r.result.outputs[2].artifact_schema = "physical-synthetic-placed-standard-cell-pin-access.v0";
         auto& uri = r.result.outputs[2].uri;
         uri = uri.substr(0, uri.rfind('/') + 1) + "placed-standard-cell-pin-access.json";
       },
       E::CommittedIdentityInvalidRecord},
      {"a fourth path part", [](CommittedRun& r) { r.result.outputs[0].uri += "/more"; },
       E::CommittedIdentityInvalidRecord},
      {"an upper-case job in a URI",
       [](CommittedRun& r) {
         r.result.outputs[1].uri[20] = 'A';
       },
       E::CommittedIdentityInvalidRecord},
      {"another file name", [](CommittedRun& r) { r.result.outputs[1].uri.back() = 'x'; },
       E::CommittedIdentityInvalidRecord},
      {"references in another order",
       [](CommittedRun& r) { std::swap(r.result.outputs[0], r.result.outputs[1]); },
       E::CommittedIdentityInvalidRecord},
      {"a digest the manifest does not record", [&](CommittedRun& r) { r.result.outputs[1].sha256 = wrong_sha; },
       E::CommittedIdentityInvalidRecord},
      {"a set that is not there",
       [&](CommittedRun& r) {
         for (auto& o : r.result.outputs) o.uri.replace(20 + 65, 64, wrong_sha);
       },
       E::ReadbackIo},
      {"a set with an extra file",
       [](CommittedRun& r) {
         write_file(r.ws.file("outputs/" + r.files.job + "/" + r.files.set_sha256() + "/extra"), "");
       },
       E::ReadbackInexactFileSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommittedRun run;
    c.edit(run);
    auto entry = run.commit();
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error(), c.expected);
    EXPECT_EQ(mode_of(run.ns()), 0u);  // nothing published
  }
}

TEST(CommittedIdentity, ADifferentRecordUnderAKeyIsAConflictAndLeavesNoStaging) {
  CommittedRun run;
  auto entry = run.commit();
  ASSERT_TRUE(entry);
  const std::string path = run.ns() + "/" + entry->identity_key_sha256 + "/identity.json";
  const std::string before = read_file(path);
  auto other = entry->identity;
  other.run_kind = "fixed_floorplan.v0";
  EXPECT_EQ(ci::publish_record(run.root.get(), ci::kPhysicalIdentityNamespace, entry->identity_key_sha256,
                               quor_json::to_compact(other))
                .error(),
            E::CommittedIdentityConflict);
  EXPECT_EQ(read_file(path), before);
  EXPECT_EQ(names_in(run.ns()), std::vector<std::string>{entry->identity_key_sha256});
}

TEST(CommittedIdentity, AWorkspaceWithoutTheNamespaceListsNothingAndStaysUntouched) {
  CommittedRun run;
  auto list = run.list();
  ASSERT_TRUE(list);
  EXPECT_EQ(quor_json::to_compact(*list), "{\"schema\":\"tessavirn.physical.local-committed-identity-list.v0\","
                                          "\"identities\":[]}");
  EXPECT_EQ(mode_of(run.ns()), 0u);
  EXPECT_EQ(ci::list_physical_local_committed_identities("relative", fx::decoders()).error(),
            E::CommittedIdentityInvalidWorkspaceRoot);
  EXPECT_EQ(ci::list_physical_local_committed_identities(run.ws.file("missing"), fx::decoders()).error(),
            E::CommittedIdentityIo);
}

// One damaged namespace per case, starting from one published record.
TEST(CommittedIdentity, ListingRefusesDamagedNamespaces) {
  struct Case {
    const char* name;
    std::function<void(CommittedRun&, const std::string& key_dir)> damage;
    std::optional<E> expected;  // none: the listing still succeeds
  };
  auto record_of = [](const std::string& key_dir) { return key_dir + "/identity.json"; };
  const std::vector<Case> cases = {
      {"a leftover staging directory",
       [](CommittedRun& r, const std::string&) {
         ASSERT_EQ(::mkdir((r.ns() + "/.quor-physical-identity.99.7.tmp").c_str(), 0700), 0);
       },
       std::nullopt},
      {"a text file in the namespace",
       [](CommittedRun& r, const std::string&) { write_file(r.ns() + "/notes.txt", "x"); },
       E::CommittedIdentityInvalidRecord},
      {"a namespace of mode 0755",
       [](CommittedRun& r, const std::string&) { ASSERT_EQ(::chmod(r.ns().c_str(), 0755), 0); },
       E::CommittedIdentityIo},
      {"a namespace that is a link",
       [](CommittedRun& r, const std::string&) {
         ASSERT_EQ(::rename(r.ns().c_str(), r.ws.file("real-namespace").c_str()), 0);
         ASSERT_EQ(::symlink("real-namespace", r.ns().c_str()), 0);
       },
       E::CommittedIdentityIo},
      {"a key directory that is a link",
       [](CommittedRun& r, const std::string& key_dir) {
         ASSERT_EQ(::rename(key_dir.c_str(), (r.ns() + "/.quor-physical-identity.1.1.tmp").c_str()), 0);
         ASSERT_EQ(::symlink(".quor-physical-identity.1.1.tmp", key_dir.c_str()), 0);
       },
       E::CommittedIdentityIo},
      {"a key directory of mode 0750",
       [](CommittedRun&, const std::string& key_dir) { ASSERT_EQ(::chmod(key_dir.c_str(), 0750), 0); },
       E::CommittedIdentityInvalidRecord},
      {"a record of mode 0644",
       [&](CommittedRun&, const std::string& key_dir) { ASSERT_EQ(::chmod(record_of(key_dir).c_str(), 0644), 0); },
       E::CommittedIdentityInvalidRecord},
      {"a record with a second link",
       [&](CommittedRun& r, const std::string& key_dir) {
         ASSERT_EQ(::link(record_of(key_dir).c_str(), r.ws.file("second-link").c_str()), 0);
       },
       E::CommittedIdentityInvalidRecord},
      {"an extra empty file beside the record",
       [](CommittedRun&, const std::string& key_dir) { write_file(key_dir + "/extra", ""); },
       E::CommittedIdentityInvalidRecord},
      {"a record reformatted with spaces",
       [&](CommittedRun&, const std::string& key_dir) {
         const std::string path = record_of(key_dir);
         const std::string bytes = read_file(path);
         ::chmod(path.c_str(), 0600);
         write_file(path, quor_json::to_indented(*quor_json::read<ci::PhysicalLocalCommittedIdentityV0>(bytes)));
         ::chmod(path.c_str(), 0400);
       },
       E::CommittedIdentityInvalidRecord},
      {"a record under another key",
       [](CommittedRun& r, const std::string& key_dir) {
         ASSERT_EQ(::rename(key_dir.c_str(), (r.ns() + "/" + std::string(64, 'b')).c_str()), 0);
       },
       E::CommittedIdentityInvalidRecord},
      {"a record that no longer matches its set",
       [&](CommittedRun&, const std::string& key_dir) {
         const std::string path = record_of(key_dir);
         auto id = *quor_json::read<ci::PhysicalLocalCommittedIdentityV0>(read_file(path));
         id.instance_count = 3;
         ::chmod(path.c_str(), 0600);
         write_file(path, quor_json::to_compact(id));
         ::chmod(path.c_str(), 0400);
       },
       E::CommittedIdentityConflict},
      {"an output set modified after publication",
       [](CommittedRun& r, const std::string&) {
         const std::string path =
             r.ws.file("outputs/" + r.files.job + "/" + r.files.set_sha256() + "/physical-run-envelope.json");
         std::string bytes = read_file(path);
         bytes[bytes.size() - 2] = '0';
         write_file(path, bytes);
       },
       E::ReadbackDigestMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommittedRun run;
    auto entry = run.commit();
    ASSERT_TRUE(entry);
    c.damage(run, run.ns() + "/" + entry->identity_key_sha256);
    auto list = run.list();
    if (!c.expected) {
      ASSERT_TRUE(list);
      EXPECT_EQ(list->identities.size(), 1u);
    } else {
      ASSERT_FALSE(list);
      EXPECT_EQ(list.error(), *c.expected);
    }
  }
}

TEST(CommittedIdentity, ListingStopsPastTheKeyLimitWhilePublishingGoesOn) {
  CommittedRun run;
  ASSERT_EQ(::mkdir(run.ns().c_str(), 0700), 0);
  for (int i = 0; i < 257; ++i) {
    ASSERT_EQ(::mkdir((run.ns() + "/" + fx::sha(std::to_string(i))).c_str(), 0700), 0);
  }
  EXPECT_EQ(run.list().error(), E::CommittedIdentityTooMany);
  EXPECT_TRUE(run.commit());
  EXPECT_EQ(names_in(run.ns()).size(), 258u);
}

// Two processes publish into one namespace at once: the same record under
// one key converges, and of two different records exactly one wins.
TEST(CommittedIdentity, ConcurrentPublishersConverge) {
  quor_testing::TempWorkspace ws;
  auto root = rb::open_physical_workspace_root(ws.path());
  ASSERT_TRUE(root);
  auto publish_in_children = [&](const std::string& key, std::string_view first, std::string_view second) {
    std::vector<int> statuses;
    std::vector<pid_t> children;
    for (std::string_view record : {first, second}) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        auto r = ci::publish_record(root->get(), ci::kPhysicalIdentityNamespace, key, record);
        ::_exit(r ? 0 : (r.error() == E::CommittedIdentityConflict ? 3 : 1));
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    std::sort(statuses.begin(), statuses.end());
    return statuses;
  };
  const std::string key = fx::sha("key");
  EXPECT_EQ(publish_in_children(key, "{\"same\":1}", "{\"same\":1}"), (std::vector<int>{0, 0}));
  EXPECT_EQ(names_in(ws.file(kNamespace)), std::vector<std::string>{key});
  EXPECT_EQ(names_in(ws.file(std::string(kNamespace) + "/" + key)), std::vector<std::string>{"identity.json"});
  EXPECT_EQ(publish_in_children(fx::sha("other key"), "{\"a\":1}", "{\"b\":2}"), (std::vector<int>{0, 3}));
  auto names = names_in(ws.file(kNamespace));
  EXPECT_EQ(names.size(), 2u);  // the two keys, no staging directory
}

// ------------------------------------------------------------ closures

// The closure set readback stand-in: what the committed closure set reads
// back to, or nothing when it fails its checks.
std::optional<ci::RouteEvidenceClosureReadbackFacts>& closure_set() {
  static std::optional<ci::RouteEvidenceClosureReadbackFacts> facts;
  return facts;
}
std::optional<ci::RouteEvidenceClosureReadbackFacts> read_closure(int, std::string_view job, std::string_view set) {
  const auto& f = closure_set();
  if (!f || f->job_sha256 != job || f->set_sha256 != set) return std::nullopt;
  return f;
}

struct ClosureRun {
  quor_testing::TempWorkspace ws;
  ec::EngineJobV1 job = quor_physical_local_runner::testing::closure_job();
  ec::EngineResultV1 result;
  quor_base::fs::UniqueFd root;

  ClosureRun() {
    const std::string j = *job.content_sha256();
    closure_set() = ci::RouteEvidenceClosureReadbackFacts{j, fx::sha("closure set"), fx::sha("closure bytes"),
                                                          fx::sha("graph"), fx::sha("tree"), fx::sha("accounting")};
    result.status = ec::EngineResultStatusV1::Succeeded;
    result.provenance.job_sha256 = j;
    result.outputs = {{"physical-route-evidence-closure", "route_evidence_closure",
                       "physical-synthetic-route-evidence-closure.v0",
                       "workspace://outputs/" + j + "/" + closure_set()->set_sha256 +
                           "/physical-synthetic-route-evidence-closure.json",
                       closure_set()->closure_file_sha256}};
    root = std::move(*rb::open_physical_workspace_root(ws.path()));
  }
  ~ClosureRun() { closure_set().reset(); }
  ci::IdentityResult<ci::PhysicalRouteEvidenceClosureCommittedIdentityEntryV0> commit() const {
    return ci::commit_succeeded_route_evidence_closure_identity(root.get(), job, result, &read_closure);
  }
};

TEST(ClosureIdentity, PublishesListsAndReadsBackAClosure) {
  ClosureRun run;
  auto entry = run.commit();
  ASSERT_TRUE(entry) << static_cast<int>(entry.error());
  EXPECT_EQ(entry->identity.closure_uri, run.result.outputs[0].uri);
  EXPECT_EQ(entry->identity.route_tree_sha256, fx::sha("tree"));
  auto list = ci::list_physical_route_evidence_closure_committed_identities(run.ws.path(), &read_closure);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->identities.size(), 1u);
  EXPECT_EQ(list->identities[0], *entry);
  auto read = ci::read_physical_route_evidence_closure_committed_identity(run.ws.path(), *entry, &read_closure);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, *entry);

  // The given entry must be the committed one exactly.
  auto altered = *entry;
  altered.record_sha256 = std::string(64, '0');
  EXPECT_EQ(ci::read_physical_route_evidence_closure_committed_identity(run.ws.path(), altered, &read_closure).error(),
            E::CommittedIdentityConflict);
  auto elsewhere = *entry;
  elsewhere.identity_key_sha256 = std::string(64, '0');
  EXPECT_EQ(
      ci::read_physical_route_evidence_closure_committed_identity(run.ws.path(), elsewhere, &read_closure).error(),
      E::CommittedIdentityIo);
  auto upper = *entry;
  upper.record_sha256[0] = 'A';
  EXPECT_EQ(ci::read_physical_route_evidence_closure_committed_identity("relative", upper, &read_closure).error(),
            E::CommittedIdentityInvalidRecord);

  // A closure set that no longer reads back is an invalid record.
  closure_set()->route_tree_sha256 = fx::sha("another tree");
  EXPECT_EQ(ci::list_physical_route_evidence_closure_committed_identities(run.ws.path(), &read_closure).error(),
            E::CommittedIdentityConflict);
  closure_set().reset();
  EXPECT_EQ(ci::list_physical_route_evidence_closure_committed_identities(run.ws.path(), &read_closure).error(),
            E::CommittedIdentityInvalidRecord);
  // Without a closure readback in the build nothing can be verified.
  EXPECT_EQ(ci::list_physical_route_evidence_closure_committed_identities(run.ws.path(), nullptr).error(),
            E::CommittedIdentityUnsupportedPlatform);
}

TEST(ClosureIdentity, ACommitChecksTheResultAgainstTheClosureSet) {
  struct Case {
    const char* name;
    std::function<void(ClosureRun&)> edit;
    E expected;
  };
  const std::vector<Case> cases = {
      {"an implementation job", [](ClosureRun& r) { r.job = quor_physical_local_runner::testing::implement_job(); },
       E::CommittedIdentityInvalidRecord},
      {"two references", [](ClosureRun& r) { r.result.outputs.push_back(r.result.outputs[0]); },
       E::CommittedIdentityInvalidRecord},
      {"another role", [](ClosureRun& r) { r.result.outputs[0].role = "closure"; },
       E::CommittedIdentityInvalidRecord},
      {"a set that fails its readback", [](ClosureRun&) { closure_set().reset(); },
       E::CommittedIdentityInvalidRecord},
      {"a digest the set does not record",
       [](ClosureRun& r) { r.result.outputs[0].sha256 = std::string(64, '0'); }, E::CommittedIdentityConflict},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClosureRun run;
    c.edit(run);
    EXPECT_EQ(run.commit().error(), c.expected);
    EXPECT_EQ(mode_of(run.ws.file(kClosureNamespace)), 0u);
  }
}

TEST(ClosureIdentity, WithoutItsNamespaceAWorkspaceListsNothingAndReadsNothing) {
  ClosureRun run;
  auto list = ci::list_physical_route_evidence_closure_committed_identities(run.ws.path(), &read_closure);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->identities.empty());
  ci::PhysicalRouteEvidenceClosureCommittedIdentityEntryV0 given;
  given.schema = std::string(ci::kClosureIdentityEntrySchema);
  given.identity_key_sha256 = std::string(64, '1');
  given.record_sha256 = std::string(64, '2');
  EXPECT_EQ(ci::read_physical_route_evidence_closure_committed_identity(run.ws.path(), given, &read_closure).error(),
            E::CommittedIdentityInvalidRecord);
  EXPECT_EQ(ci::list_physical_route_evidence_closure_committed_identities("./", &read_closure).error(),
            E::CommittedIdentityInvalidWorkspaceRoot);
}

TEST(ClosureIdentity, AnIdentityMustNameItsOwnSet) {
  ClosureRun run;
  auto id = ci::closure_identity_from_readback(*closure_set());
  EXPECT_TRUE(ci::validate_route_evidence_closure_identity_shape(id));
  auto other = id;
  other.closure_uri = "workspace://outputs/" + id.job_sha256 + "/" + std::string(64, '0') +
                      "/physical-synthetic-route-evidence-closure.json";
  EXPECT_EQ(ci::validate_route_evidence_closure_identity_shape(other).error(), E::CommittedIdentityInvalidRecord);
  EXPECT_EQ(ci::publish_route_evidence_closure_identity(run.root.get(), other).error(),
            E::CommittedIdentityInvalidRecord);
}

}  // namespace

namespace {

// Ownership can only be handed to another user with the privilege to do so.
TEST(CommittedIdentity, ForeignOwnersAreRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
  struct Case {
    const char* name;
    std::string rel;  // below the key directory; empty: the namespace itself
    E expected;
  };
  for (const Case& c : std::vector<Case>{{"a foreign namespace", "", E::CommittedIdentityIo},
                                         {"a foreign key directory", ".", E::CommittedIdentityInvalidRecord},
                                         {"a foreign record", "identity.json", E::CommittedIdentityInvalidRecord}}) {
    SCOPED_TRACE(c.name);
    CommittedRun run;
    auto entry = run.commit();
    ASSERT_TRUE(entry);
    const std::string path =
        c.rel.empty() ? run.ns() : run.ns() + "/" + entry->identity_key_sha256 + "/" + c.rel;
    ASSERT_EQ(::lchown(path.c_str(), 12345, 12345), 0);
    EXPECT_EQ(run.list().error(), c.expected);
    if (c.rel.empty()) EXPECT_EQ(run.commit().error(), E::CommittedIdentityIo);
  }
}

}  // namespace

namespace {

// Through the runner: hand-published records are listed, each re-verified
// against its set; a damaged namespace is refused.
TEST(CommittedIdentityCommands, ListHandPublishedRecords) {
  CommittedRun run;
  auto entry = ci::commit_succeeded_result_identity(run.root.get(), run.job, run.result);
  ASSERT_TRUE(entry) << static_cast<int>(entry.error());
  auto listed = quor_testing::run_program("quor-physical-runner",
                                          {"committed-identities", "--workspace-root", run.ws.path()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "{\"schema\":\"tessavirn.physical.local-committed-identity-list.v0\",\"identities\":[" +
                            quor_json::to_compact(*entry) + "]}\n");

  const std::string record = run.ns() + "/" + entry->identity_key_sha256 + "/identity.json";
  ASSERT_EQ(::chmod(record.c_str(), 0444), 0);
  auto refused = quor_testing::run_program("quor-physical-runner",
                                           {"committed-identities", "--workspace-root", run.ws.path()});
  EXPECT_EQ(refused.status, 34);
  EXPECT_EQ(refused.out, "");
}

}  // namespace
