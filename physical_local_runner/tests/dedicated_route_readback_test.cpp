// Readback of committed dedicated route stage sets: exact summaries of the
// chain's sets, each readback failure kind on a set broken in one place,
// and the commands' error lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/json/json.hpp"
#include "physical_local_runner/tests/dedicated_route_fixture.hpp"

namespace pt = quor_physical_local_runner::testing;
namespace dt = quor_physical_local_runner::testing::dedicated;
namespace dr = quor_physical_local_runner::dedicated_route;
namespace bsr = quor_physical_local_runner::bounded_route_search;
namespace rra_s = quor_physical_local_runner::route_resource_accounting;
namespace rtm = quor_physical_local_runner::route_tree_materialization;
using dt::Stage;
using E = dr::DedicatedRouteReadbackError;

namespace {

// The readback command entry of each stage, reduced to its outcome.
std::expected<void, E> read(Stage stage, const std::string& root, const std::string& job, const std::string& set) {
  auto drop = [](const auto& r) -> std::expected<void, E> {
    if (!r) return std::unexpected(r.error());
    return {};
  };
  switch (stage) {
    case Stage::BoundedRouteSearch: return drop(bsr::read_physical_bounded_route_search_output_set(root, job, set));
    case Stage::RouteResourceAccounting:
      return drop(rra_s::read_physical_route_resource_accounting_output_set(root, job, set));
    case Stage::RouteTreeMaterialization:
      return drop(rtm::read_physical_route_tree_materialization_output_set(root, job, set));
  }
  return {};
}

std::string_view word(Stage stage) {
  switch (stage) {
    case Stage::BoundedRouteSearch: return "bounded-route-search-readback";
    case Stage::RouteResourceAccounting: return "route-resource-accounting-readback";
    case Stage::RouteTreeMaterialization: return "route-tree-materialization-readback";
  }
  return "";
}

quor_testing::ProgramRun command(Stage stage, const std::string& root, const std::string& job,
                                 const std::string& set) {
  return quor_testing::run_program("quor-physical-runner", {std::string(word(stage)), "--workspace-root", root,
                                                            "--job-sha256", job, "--set-sha256", set});
}

constexpr std::array<Stage, 3> kStages{Stage::BoundedRouteSearch, Stage::RouteResourceAccounting,
                                       Stage::RouteTreeMaterialization};

// Canonical JSON of a document with one trailing space: still valid, no
// longer canonical.
std::string with_space(const std::string& s) { return s + " "; }

}  // namespace

TEST(DedicatedRouteReadback, CommandsPrintTheExactSummaryOfEachStagesSet) {
  quor_testing::TempWorkspace ws;
  const dt::Docs& d = dt::docs();
  std::uint64_t nodes = 0;
  std::uint64_t edges = 0;
  for (const auto& net : d.tree.nets) nodes += net.nodes.size(), edges += net.edges.size();
  std::uint64_t overflowed = 0;
  for (const auto& s : d.accounting.wire_spans) overflowed += s.overflow_count != 0;
  for (const auto& s : d.accounting.via_sites) overflowed += s.overflow_count != 0;
  ASSERT_TRUE(d.result.is_complete());
  ASSERT_EQ(d.result.connections.size(), 4u);

  for (Stage stage : kStages) {
    SCOPED_TRACE(std::string(word(stage)));
    const dt::HandSet set(stage);
    set.write(ws);
    const std::string head = "{\"schema\":\"" + std::string(dr::row_of(stage).summary_schema) +
                             "\",\"job_sha256\":\"" + set.job_sha256 + "\",\"set_sha256\":\"" + set.set_sha256() +
                             "\",";
    const std::string doc_sha = quor_base::hash::sha256_hex(set.document);
    std::string want;
    switch (stage) {
      case Stage::BoundedRouteSearch:
        want = head + "\"result_sha256\":\"" + doc_sha + "\",\"deterministic_seed\":" +
               std::to_string(d.result.deterministic_seed) + ",\"complete\":true,\"completed_connection_count\":4," +
               "\"total_expanded_states\":" + std::to_string(d.result.total_expanded_states) + "}\n";
        break;
      case Stage::RouteResourceAccounting:
        want = head + "\"accounting_sha256\":\"" + doc_sha + "\",\"deterministic_seed\":" +
               std::to_string(d.accounting.deterministic_seed) + ",\"wire_span_count\":" +
               std::to_string(d.accounting.wire_spans.size()) + ",\"via_site_count\":" +
               std::to_string(d.accounting.via_sites.size()) + ",\"overflowed_resource_count\":" +
               std::to_string(overflowed) + "}\n";
        break;
      case Stage::RouteTreeMaterialization:
        want = head + "\"tree_sha256\":\"" + doc_sha + "\",\"deterministic_seed\":" +
               std::to_string(d.tree.deterministic_seed) + ",\"net_count\":" + std::to_string(d.tree.nets.size()) +
               ",\"node_count\":" + std::to_string(nodes) + ",\"edge_count\":" + std::to_string(edges) + "}\n";
        break;
    }
    const auto run = command(stage, ws.path(), set.job_sha256, set.set_sha256());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, want);
  }
}

// The summaries count what the Parts say from a record; the documents need
// not be valid for that.
TEST(DedicatedRouteReadback, SummariesCountIncompleteSearchesOverflowsAndTreeSizes) {
  const dt::Docs& d = dt::docs();
  bsr::PhysicalBoundedRouteSearchLocalOutputSetReadbackV0 search{"j", "s", {}, d.result, {}};
  search.manifest.outputs.push_back({"a", "r", "x", "doc-sha", 1, "f"});
  search.document.status = dt::brs::search_status::Incomplete{};
  search.document.connections.clear();
  auto s = bsr::readback_summary(search);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->complete);
  EXPECT_EQ(s->completed_connection_count, 0u);
  EXPECT_EQ(s->result_sha256, "doc-sha");
  EXPECT_EQ(s->job_sha256, "j");
  EXPECT_EQ(s->set_sha256, "s");

  rra_s::PhysicalRouteResourceAccountingLocalOutputSetReadbackV0 accounting{"j", "s", search.manifest, d.accounting, {}};
  ASSERT_FALSE(d.accounting.wire_spans.empty());
  ASSERT_FALSE(d.accounting.via_sites.empty());
  accounting.document.wire_spans.resize(1);
  accounting.document.via_sites.resize(1);
  accounting.document.wire_spans[0].overflow_count = 7;
  accounting.document.via_sites[0].overflow_count = 0;
  auto a = rra_s::readback_summary(accounting);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->overflowed_resource_count, 1u);
  EXPECT_EQ(a->wire_span_count, 1u);
  EXPECT_EQ(a->via_site_count, 1u);
  EXPECT_EQ(quor_json::to_compact(*a),
            R"({"schema":"tessavirn.physical.local-route-resource-accounting-readback-summary.v0","job_sha256":"j","set_sha256":"s","accounting_sha256":"doc-sha","deterministic_seed":)" +
                std::to_string(d.accounting.deterministic_seed) +
                R"(,"wire_span_count":1,"via_site_count":1,"overflowed_resource_count":1})");

  rtm::PhysicalRouteTreeLocalOutputSetReadbackV0 tree{"j", "s", search.manifest, d.tree, {}};
  tree.document.nets.resize(2);
  tree.document.nets[0].nodes.resize(3);
  tree.document.nets[0].edges.resize(2);
  tree.document.nets[1].nodes.resize(4);
  tree.document.nets[1].edges.resize(3);
  auto t = rtm::readback_summary(tree);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->net_count, 2u);
  EXPECT_EQ(t->node_count, 7u);
  EXPECT_EQ(t->edge_count, 5u);
}

// One set of one stage broken in one place per row; every row but the
// first two also runs through the command, which prints error 27.
TEST(DedicatedRouteReadback, EachFailureKindOnASetBrokenInOnePlace) {
  struct Case {
    const char* name;
    Stage stage;
    std::function<void(dt::HandSet&)> edit;                                   // before writing
    std::function<void(const quor_testing::TempWorkspace&, const dt::HandSet&)> after;  // after writing
    E want;
  };
  using W = const quor_testing::TempWorkspace&;
  auto none = [](dt::HandSet&) {};
  auto path = [](W ws, const dt::HandSet& s, std::size_t i) { return ws.file(s.file(i)); };
  const std::vector<Case> cases{
      {"leftover file", Stage::BoundedRouteSearch, none,
       [](W ws, const dt::HandSet& s) {
         ws.write(s.dir() + "/leftover", "x");
       },
       E::InexactFileSet},
      {"run envelope missing", Stage::RouteTreeMaterialization, none,
       [&](W ws, const dt::HandSet& s) { ::unlink(path(ws, s, 1).c_str()); }, E::InexactFileSet},
      {"document readable by others", Stage::BoundedRouteSearch, none,
       [&](W ws, const dt::HandSet& s) { ::chmod(path(ws, s, 0).c_str(), 0644); }, E::Io},
      {"document with a second link", Stage::RouteResourceAccounting, none,
       [&](W ws, const dt::HandSet& s) { ::link(path(ws, s, 0).c_str(), ws.file("second").c_str()); }, E::Io},
      {"document replaced by a link to a copy", Stage::RouteTreeMaterialization, none,
       [&](W ws, const dt::HandSet& s) {
         ws.write("copy", s.document);
         ::chmod(ws.file("copy").c_str(), 0600);
         ::unlink(path(ws, s, 0).c_str());
         ::symlink(ws.file("copy").c_str(), path(ws, s, 0).c_str());
       },
       E::Io},
      {"empty run envelope", Stage::BoundedRouteSearch, [](dt::HandSet& s) { s.replace_envelope(""); }, {}, E::Io},
      {"run envelope over its bound", Stage::BoundedRouteSearch,
       [](dt::HandSet& s) { s.replace_envelope(std::string(1048577, ' ')); }, {}, E::Io},
      {"manifest newline, set of the canonical bytes", Stage::BoundedRouteSearch,
       [](dt::HandSet& s) {
         s.set = s.set_sha256();
         s.manifest_file = s.manifest_bytes() + "\n";
       },
       {}, E::DigestMismatch},
      {"manifest newline, set of the file", Stage::RouteTreeMaterialization,
       [](dt::HandSet& s) { s.manifest_file = s.manifest_bytes() + "\n"; }, {}, E::NoncanonicalManifest},
      {"manifest of another stage's contract", Stage::RouteResourceAccounting,
       [](dt::HandSet& s) { s.manifest.operation_contract_id = "physical-route-tree-materialization-job.v0"; }, {},
       E::InvalidManifest},
      {"manifest that does not read", Stage::BoundedRouteSearch, [](dt::HandSet& s) { s.manifest_file = "{}"; }, {},
       E::InvalidManifest},
      {"document of the stated length but another digest", Stage::BoundedRouteSearch,
       [](dt::HandSet& s) {
         s.document.back() = s.document.back() == '}' ? ' ' : '}';
       },
       {}, E::DigestMismatch},
      {"document not canonical", Stage::BoundedRouteSearch,
       [](dt::HandSet& s) { s.replace_document(with_space(s.document)); }, {}, E::NoncanonicalDocument},
      {"tree not canonical", Stage::RouteTreeMaterialization,
       [](dt::HandSet& s) { s.replace_document(with_space(s.document)); }, {}, E::NoncanonicalDocument},
      {"document of another type", Stage::RouteResourceAccounting,
       [](dt::HandSet& s) { s.replace_document(dt::docs().bytes[4]); }, {}, E::InvalidDocument},
      {"run envelope not canonical", Stage::RouteResourceAccounting,
       [](dt::HandSet& s) { s.replace_envelope(with_space(s.envelope)); }, {}, E::NoncanonicalRunEnvelope},
      {"accounting run envelope with four inputs", Stage::RouteResourceAccounting,
       [](dt::HandSet& s) {
         auto e = rra_s::RunEnvelope::read_json(s.envelope).value();
         e.inputs.pop_back();
         s.replace_envelope(e.write_json());
       },
       {}, E::InvalidRunEnvelope},
      {"run envelope of another runner version", Stage::BoundedRouteSearch,
       [](dt::HandSet& s) {
         auto e = bsr::RunEnvelope::read_json(s.envelope).value();
         e.producer.runner_build_id = "physical-local-runner-0.2.0-source-unqualified";
         s.replace_envelope(e.canonical_json_bytes().value());
       },
       {}, E::IdentityMismatch},
      {"tree set naming another search result", Stage::RouteTreeMaterialization,
       [](dt::HandSet& s) {
         auto e = rtm::RunEnvelope::read_json(s.envelope).value();
         e.inputs[3].sha256 = std::string(64, 'e');
         s.replace_envelope(e.canonical_json_bytes().value());
       },
       {}, E::IdentityMismatch},
  };
  const std::string line =
      R"({"schema":"tessavirn.localRunner.error.v1","category":"readback_invalid_artifact","message":"Physical output artifact is invalid"})"
      "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quor_testing::TempWorkspace ws;
    dt::HandSet set(c.stage);
    c.edit(set);
    set.write(ws);
    if (c.after) c.after(ws, set);
    auto r = read(c.stage, ws.path(), set.job_sha256, set.set_sha256());
    ASSERT_FALSE(r);
    EXPECT_EQ(dr::error_name(r.error()), dr::error_name(c.want));
    const auto run = command(c.stage, ws.path(), set.job_sha256, set.set_sha256());
    EXPECT_EQ(run.status, 27);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, line);
  }
}

TEST(DedicatedRouteReadback, IdentitiesAndRootsAreCheckedBeforeAnythingIsOpened) {
  quor_testing::TempWorkspace ws;
  const dt::HandSet set(Stage::BoundedRouteSearch);
  set.write(ws);
  const std::string good = set.set_sha256();
  std::string upper = good;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const std::string& id : {upper, good.substr(1), "g" + good.substr(1)}) {
    auto r = read(Stage::BoundedRouteSearch, ws.path(), set.job_sha256, id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), E::InvalidIdentity);
  }
  for (const std::string& root : {std::string("."), std::string("relative/ws"), ws.path() + "/"}) {
    auto r = read(Stage::BoundedRouteSearch, root, set.job_sha256, good);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), E::InvalidWorkspaceRoot) << root;
  }
  EXPECT_TRUE(read(Stage::BoundedRouteSearch, ws.path(), set.job_sha256, good));
  // A missing set is an open failure.
  auto missing = read(Stage::BoundedRouteSearch, ws.path(), set.job_sha256, std::string(64, 'f'));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), E::Io);
}

TEST(DedicatedRouteManifest, ValidityRules) {
  EXPECT_TRUE(dr::runner_version_ok("0.1.0-source-unqualified"));
  EXPECT_TRUE(dr::runner_version_ok("0.1.0+build.7-source-unqualified"));
  EXPECT_FALSE(dr::runner_version_ok("-source-unqualified"));
  EXPECT_FALSE(dr::runner_version_ok("0.1 0-source-unqualified"));
  EXPECT_FALSE(dr::runner_version_ok("0/1-source-unqualified"));
  EXPECT_FALSE(dr::runner_version_ok(std::string(257, '1') + "-source-unqualified"));
  EXPECT_TRUE(dr::runner_version_ok(std::string(256, '1') + "-source-unqualified"));

  const dt::HandSet set(Stage::BoundedRouteSearch);
  const auto& m = set.manifest;
  EXPECT_TRUE(dr::validate_manifest(Stage::BoundedRouteSearch, m, set.job_sha256));
  EXPECT_FALSE(dr::validate_manifest(Stage::RouteTreeMaterialization, m, set.job_sha256));
  auto edited = [&](auto f) {
    auto copy = m;
    f(copy);
    return dr::validate_manifest(Stage::BoundedRouteSearch, copy, set.job_sha256);
  };
  EXPECT_FALSE(edited([](auto& x) { x.outputs.push_back(x.outputs[0]); }));
  EXPECT_FALSE(edited([](auto& x) { std::swap(x.outputs[0], x.outputs[1]); }));
  EXPECT_FALSE(edited([](auto& x) { x.outputs[0].size_bytes = 0; }));
  EXPECT_TRUE(edited([](auto& x) { x.outputs[0].size_bytes = 268435456; }));
  EXPECT_FALSE(edited([](auto& x) { x.outputs[1].size_bytes = 268435456; }));
  EXPECT_FALSE(edited([](auto& x) { x.outputs[1].size_bytes = 1048577; }));
  EXPECT_FALSE(edited([](auto& x) { x.outputs[0].sha256 = std::string(64, 'A'); }));
  EXPECT_FALSE(edited([](auto& x) { x.outputs[0].sha256.pop_back(); }));

  // Strict reading: no extra key, no missing key, integer sizes only.
  const std::string bytes = dr::manifest_bytes(m);
  EXPECT_EQ(dr::read_manifest(bytes).value(), m);
  EXPECT_FALSE(dr::read_manifest(bytes.substr(0, bytes.size() - 1) + ",\"extra\":1}"));
  const auto size_at = bytes.find("\"size_bytes\":") + 13;
  const auto size_end = bytes.find(',', size_at);
  for (const char* bad : {"-1", "1.5", "\"12\""}) {
    EXPECT_FALSE(dr::read_manifest(bytes.substr(0, size_at) + bad + bytes.substr(size_end))) << bad;
  }
}

// Changes between the pinning and the final check: a touched file, and a
// file swapped for an identical copy under the same name.
TEST(DedicatedRouteReadback, ChangesWhileHeldAreSnapshotChanges) {
  for (int swap = 0; swap < 2; ++swap) {
    SCOPED_TRACE(swap ? "swapped for a copy" : "touched");
    quor_testing::TempWorkspace ws;
    const dt::HandSet set(Stage::RouteTreeMaterialization);
    set.write(ws);
    auto root = dr::open_root_checked(ws.path(), set.job_sha256, set.set_sha256());
    ASSERT_TRUE(root);
    auto pinned = dr::PinnedDedicatedSet::open(root->get(), Stage::RouteTreeMaterialization, set.job_sha256,
                                               set.set_sha256());
    ASSERT_TRUE(pinned);
    ASSERT_TRUE(pinned->read_document());
    ASSERT_TRUE(pinned->read_envelope());
    const std::string path = ws.file(set.file(0));
    if (swap) {
      ws.write("copy", set.document);
      ASSERT_EQ(::chmod(ws.file("copy").c_str(), 0600), 0);
      ASSERT_EQ(::rename(ws.file("copy").c_str(), path.c_str()), 0);
    } else {
      const struct timespec times[2] = {{1, 0}, {1, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    auto done = pinned->finish();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), E::SnapshotChanged);
  }
}
