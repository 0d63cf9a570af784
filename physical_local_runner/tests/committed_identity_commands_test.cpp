// The committed identity commands of quor-physical-runner, run as programs.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/testing/testing.hpp"

namespace {

using quor_testing::run_program;

constexpr std::string_view kList =
    "{\"schema\":\"tessavirn.physical.local-committed-identity-list.v0\",\"identities\":[]}\n";
constexpr std::string_view kClosureList =
    "{\"schema\":\"tessavirn.physical.local-route-evidence-closure-committed-identity-list.v0\","
    "\"identities\":[]}\n";

std::string error_line(std::string_view category, std::string_view message) {
  return "{\"schema\":\"tessavirn.localRunner.error.v1\",\"category\":\"" + std::string(category) +
         "\",\"message\":\"" + std::string(message) + "\"}\n";
}

TEST(CommittedIdentityCommands, ListsAnEmptyWorkspaceAndRefusesDamagedNamespaces) {
  quor_testing::TempWorkspace ws;
  auto empty = run_program("quor-physical-runner", {"committed-identities", "--workspace-root", ws.path()});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, kList);
  struct stat st {};
  EXPECT_NE(::lstat(ws.file(".tessavirn-physical-identities.v0").c_str(), &st), 0);  // not created by reading

  auto relative = run_program("quor-physical-runner", {"committed-identities", "--workspace-root", "."});
  EXPECT_EQ(relative.status, 33);
  EXPECT_EQ(relative.err, error_line("committed_identity_invalid_workspace_root",
                                     "Physical committed identity workspace root is invalid"));

  ASSERT_EQ(::mkdir(ws.file(".tessavirn-physical-identities.v0").c_str(), 0700), 0);
  ws.write(".tessavirn-physical-identities.v0/notes.txt", "x");
  auto stray = run_program("quor-physical-runner", {"committed-identities", "--workspace-root", ws.path()});
  EXPECT_EQ(stray.status, 34);
  EXPECT_EQ(stray.out, "");
  EXPECT_EQ(stray.err,
            error_line("committed_identity_invalid_record", "Physical committed identity record is invalid"));

  ASSERT_EQ(::chmod(ws.file(".tessavirn-physical-identities.v0").c_str(), 0755), 0);
  auto open = run_program("quor-physical-runner", {"committed-identities", "--workspace-root", ws.path()});
  EXPECT_EQ(open.status, 37);
  EXPECT_EQ(open.err, error_line("committed_identity_io", "Physical committed identity I/O failed"));
}

TEST(CommittedIdentityCommands, ClosureIdentitiesTakeTheCurrentDirectoryAsDot) {
  quor_testing::TempWorkspace ws;
  quor_testing::RunOptions here;
  here.cwd = ws.path();
  auto dot = run_program("quor-physical-runner",
                         {"route-evidence-closure-committed-identities", "--workspace-root", "."}, {}, here);
  EXPECT_EQ(dot.status, 0) << dot.err;
  EXPECT_EQ(dot.out, kClosureList);
  auto absolute = run_program("quor-physical-runner",
                              {"route-evidence-closure-committed-identities", "--workspace-root", ws.path()});
  EXPECT_EQ(absolute.out, kClosureList);
  for (const char* root : {"./", "sub", ".."}) {
    SCOPED_TRACE(root);
    auto refused = run_program("quor-physical-runner",
                               {"route-evidence-closure-committed-identities", "--workspace-root", root}, {}, here);
    EXPECT_EQ(refused.status, 33);
  }
}

TEST(CommittedIdentityCommands, AClosureEntryIsReadFromStandardInput) {
  quor_testing::TempWorkspace ws;
  const std::string key(64, '1');
  const std::string entry =
      "{\"schema\":\"tessavirn.physical.local-route-evidence-closure-committed-identity-entry.v0\","
      "\"identity_key_sha256\":\"" + key + "\",\"record_sha256\":\"" + std::string(64, '2') +
      "\",\"identity\":{\"schema\":\"s\",\"job_sha256\":\"j\",\"set_sha256\":\"s\",\"closure_sha256\":\"c\","
      "\"closure_uri\":\"u\",\"route_demand_track_graph_sha256\":\"g\",\"route_tree_sha256\":\"t\","
      "\"route_resource_accounting_sha256\":\"a\"}}";
  struct Case {
    const char* name;
    std::string input;
    int status;
    std::string category;
  };
  const std::vector<Case> cases = {
      {"no namespace for a well-formed entry", entry, 34, "committed_identity_invalid_record"},
      {"not an entry", "{\"schema\":1}", 34, "committed_identity_invalid_record"},
      {"another entry schema", std::string(entry).replace(11, 8, "xxxxxxxx"), 34,
       "committed_identity_invalid_record"},
      {"nothing", " \n", 11, "empty_input"},
      {"more than 16 KiB", std::string(16385, ' '), 10, "input_too_large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_program("quor-physical-runner",
                         {"route-evidence-closure-committed-identity", "--workspace-root", ws.path()}, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find("\"category\":\"" + c.category + "\""), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(CommittedIdentityCommands, QuorListsTheClosureIdentitiesOfAProject) {
  quor_testing::TempWorkspace ws;
  auto r = run_program("quor", {"physical", "route-evidence-closure", "list", "--project", ws.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("tessavirn.physical.local-route-evidence-closure-committed-identity-list.v0"),
            std::string::npos)
      << r.out;
}

}  // namespace
