// Route-evidence closure identities: the committed list is checked by quor
// itself, and a read hands the runner the exact selected entry and requires
// the same entry back. A stand-in runner answers from files of the project.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cli/dispatch/physical_readback.hpp"
#include "cli/tests/dispatch_support.hpp"
#include "cli/tests/physical_runner_fixture.hpp"

namespace {

using namespace quor_cli::dispatch::physical_readback;

// list.json answers the list, entry.json the read (whose standard input is
// kept in read-input.json); a file "status" makes the runner fail.
const std::string kRunner = R"SH(#!/bin/sh
if [ -f status ]; then echo "runner refused" >&2; exit "$(cat status)"; fi
case "$1" in
route-evidence-closure-committed-identities) cat list.json ;;
route-evidence-closure-committed-identity) cat > read-input.json; cat entry.json ;;
*) exit 9 ;;
esac
)SH";

struct Fixture : physical_test::RunnerProject {
  Fixture() : RunnerProject(kRunner) {}
  void reset() const { remove({"status", "list.json", "entry.json", "read-input.json"}); }
};

const Fixture& fixture() {
  // Destroyed at exit, which removes its copy of quor.
  static const Fixture f;
  return f;
}

std::string h(char c) { return std::string(64, c); }

PublicPhysicalRouteEvidenceIdentityEntryV0 entry(char key) {
  PublicPhysicalRouteEvidenceIdentityEntryV0 e;
  e.schema = "tessavirn.physical.local-route-evidence-closure-committed-identity-entry.v0";
  e.identity_key_sha256 = h(key);
  e.record_sha256 = h('1');
  auto& i = e.identity;
  i.schema = "tessavirn.physical.local-route-evidence-closure-committed-identity.v0";
  i.job_sha256 = h('2');
  i.set_sha256 = h('3');
  i.closure_sha256 = h('4');
  i.closure_uri = "workspace://outputs/" + h('2') + "/" + h('3') + "/physical-synthetic-route-evidence-closure.json";
  i.route_demand_track_graph_sha256 = h('5');
  i.route_tree_sha256 = h('6');
  i.route_resource_accounting_sha256 = h('7');
  return e;
}

std::string list_json(const std::vector<PublicPhysicalRouteEvidenceIdentityEntryV0>& entries) {
  std::string s = "{\"schema\":\"tessavirn.physical.local-route-evidence-closure-committed-identity-list.v0\","
                  "\"identities\":[";
  for (std::size_t i = 0; i < entries.size(); ++i) s += (i ? "," : "") + closure_entry_encoding(entries[i]);
  return s + "]}\n";
}

TEST(DispatchPhysicalClosure, ListAndReadBackOneIdentity) {
  const auto& f = fixture();
  f.reset();
  const std::string list = list_json({entry('a'), entry('b')});
  f.put("list.json", list);
  auto listed = f.inst.quor({"physical", "route-evidence-closure", "list", "--project", f.project});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, list);
  EXPECT_TRUE(listed.err.starts_with("[completed] physical.route-evidence-closure-list runner=local "
                                     "engine=quor-physical-runner/route-evidence-closure-committed-identities "))
      << listed.err;

  // The runner may answer in another key order: values are compared.
  const std::string b = closure_entry_encoding(entry('b'));
  std::string reordered = "{\"identity\":" + quor_json::to_compact(entry('b').identity) +
                          ",\"record_sha256\":\"" + h('1') + "\",\"identity_key_sha256\":\"" + h('b') +
                          "\",\"schema\":\"" + entry('b').schema + "\"}\n";
  f.put("entry.json", reordered);
  auto read = f.inst.quor({"--json", "physical", "route-evidence-closure", "read", "--project", f.project + "/",
                           "--identity-key-sha256", h('b')});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.err, "");
  EXPECT_NE(read.out.find("\"operation\": \"route-evidence-closure-read\""), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("\"project\": \"" + f.project + "\""), std::string::npos) << read.out;
  // The runner got the selected entry's compact encoding, no line feed.
  EXPECT_EQ(f.get("read-input.json"), b);
}

struct Refusal {
  const char* name;
  std::function<void(const Fixture&)> setup;
  std::string key;  // empty: list form
  std::string message;
};

TEST(DispatchPhysicalClosure, RefusalsOfTheListAndTheRead) {
  auto many = [](std::size_t n) {
    std::vector<PublicPhysicalRouteEvidenceIdentityEntryV0> v;
    for (std::size_t i = 0; i < n; ++i) {
      auto e = entry('a');
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016zx", i);
      e.identity_key_sha256 = std::string(48, '0') + hex;
      v.push_back(e);
    }
    return v;
  };
  auto swapped = entry('a');
  swapped.identity.closure_uri =
      "workspace://outputs/" + h('3') + "/" + h('2') + "/physical-synthetic-route-evidence-closure.json";
  auto other_record = entry('b');
  other_record.record_sha256 = h('9');
  const Refusal cases[] = {
      {"257 entries", [&](const Fixture& f) { f.put("list.json", list_json(many(257))); }, "",
       "invalid Physical route-evidence closure committed identity list"},
      {"keys out of order", [](const Fixture& f) { f.put("list.json", list_json({entry('b'), entry('a')})); }, "",
       "Physical route-evidence closure identity list is not canonical"},
      {"a repeated key", [](const Fixture& f) { f.put("list.json", list_json({entry('a'), entry('a')})); }, "",
       "Physical route-evidence closure identity list is not canonical"},
      {"job and set swapped in the closure uri",
       [&](const Fixture& f) { f.put("list.json", list_json({swapped})); }, "",
       "invalid Physical route-evidence closure committed identity"},
      {"an upper-case key, after a good list", [](const Fixture& f) { f.put("list.json", list_json({entry('a')})); },
       std::string(64, 'A'), "Physical route-evidence closure read requires a lowercase SHA-256 identity key"},
      {"a key of an empty list", [](const Fixture& f) { f.put("list.json", list_json({})); }, h('a'),
       "Physical route-evidence closure identity key is not in the current committed list"},
      {"the record changed between list and read",
       [&](const Fixture& f) {
         f.put("list.json", list_json({entry('a'), entry('b')}));
         f.put("entry.json", closure_entry_encoding(other_record));
       },
       h('b'), "Physical route-evidence closure identity changed during readback"},
      {"an undeclared key in the list",
       [](const Fixture& f) {
         f.put("list.json", "{\"schema\":\"s\",\"identities\":[],\"extra\":1}");
       },
       "", "unknown field `extra`, expected `schema` or `identities` at line 1 column 37"},
  };
  const auto& f = fixture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.reset();
    c.setup(f);
    std::vector<std::string> args = {"physical", "route-evidence-closure", c.key.empty() ? "list" : "read",
                                     "--project", f.project};
    if (!c.key.empty()) {
      args.emplace_back("--identity-key-sha256");
      args.push_back(c.key);
    }
    auto r = f.inst.quor(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: " + c.message + "\n");
  }
}

TEST(DispatchPhysicalClosure, AFailedListRunIsReportedBeforeTheKey) {
  const auto& f = fixture();
  f.reset();
  f.put("status", "3");
  auto r = f.inst.quor({"physical", "route-evidence-closure", "read", "--project", f.project,
                        "--identity-key-sha256", "not-a-key"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("runner refused\n[failed] physical.route-evidence-closure-list ")) << r.err;
  f.reset();
}

}  // namespace
