// The ide commands: the launcher receipt, the workspace requests the
// workspace engine receives, their input refusals, and the refusal of
// cloud actions in local XLS mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/dispatch/ide.hpp"
#include "cli/tests/dispatch_support.hpp"

namespace {

using dispatch_test::installation;
using dispatch_test::record;

std::string workspace_run(const std::string& project, const std::string& request) {
  return record("sealed", {"execute", "--project", project}, project, request);
}

TEST(DispatchIde, WorkspaceRequestsAreCompactWithSortedKeys) {
  const auto& inst = installation();
  inst.engine("quor-ide-workspace");
  const std::string p = inst.root();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdin_bytes;
    std::string request;
  };
  const Case cases[] = {
      {"health", {"health", "--project", p}, "", "{\"operation\":\"health\"}"},
      {"write reads its content from standard input",
       {"write", "--project", p, "a.sv", "--expected-sha256", "abc", "--content", "-"}, "x\n",
       "{\"content\":\"x\\n\",\"expected_sha256\":\"abc\",\"operation\":\"write\",\"path\":\"a.sv\"}"},
      {"stage keeps the order given", {"git", "stage", "--project", p, "b", "a"}, "",
       "{\"operation\":\"git-stage\",\"paths\":[\"b\",\"a\"]}"},
      {"diff always carries both members", {"git", "diff", "--project", p, "a.sv"}, "",
       "{\"operation\":\"git-diff\",\"path\":\"a.sv\",\"staged\":false}"},
      {"settings patch", {"settings", "patch", "--project", p, "--request", "-"}, "{\"b\":1,\"a\":2}",
       "{\"operation\":\"settings-patch\",\"patch\":{\"a\":2,\"b\":1}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"ide", "workspace"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = inst.quor(args, c.stdin_bytes);
    EXPECT_EQ(r.status, 0) << r.err;
    // The stand-in shows at most 64 request bytes.
    EXPECT_EQ(r.out, workspace_run(p, c.request));
  }
  auto caps = inst.quor({"ide", "workspace", "capabilities"}, "ignored");
  EXPECT_EQ(caps.out, record("sealed", {"capabilities"}, inst.work(), ""));
}

TEST(DispatchIde, WorkspaceInputRefusals) {
  const auto& inst = installation();
  const std::string p = inst.root();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdin_bytes;
    std::string err;
  };
  const Case cases[] = {
      {"content over its limit", {"write", "--project", p, "a", "--expected-sha256", "x", "--content", "-"},
       std::string(4194305, 'a'), "input exceeds 4194304 bytes"},
      {"a directory request", {"edit", "--project", p, "--request", p}, "", "input must be an ordinary file"},
      {"settings patch must be an object", {"settings", "patch", "--project", p, "--request", "-"}, "[]",
       "settings patch must be a JSON object"},
      {"edits must be an array", {"edit", "--project", p, "--request", "-"}, "{}", "edits must be a JSON array"},
      {"a relative project", {"health", "--project", "rel"}, "", "project must be an absolute directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"ide", "workspace"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = inst.quor(args, c.stdin_bytes);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: " + c.err + "\n");
  }
}

TEST(DispatchIde, OpenRefusesBeforeStartingAnything) {
  quor_testing::TempWorkspace ws;
  const std::string root = std::filesystem::canonical(ws.path()).string();
  std::filesystem::create_directories(root + "/real/sub");
  std::filesystem::create_directory_symlink(root + "/real", root + "/link");
  struct Case {
    const char* name;
    std::string project;
    std::string error;
  };
  const Case cases[] = {
      {"relative", "rel", "IDE project must be an absolute directory"},
      {"a link", root + "/link", "IDE project must not be a symbolic link"},
      {"below a link", root + "/link/sub", "IDE project must be a canonical absolute directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = installation().quor({"ide", "open", "--project", c.project});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "IDE launcher Failed: binary=tessavirn-ide pid=- project=" + c.project +
                         " resolution=Unresolved error=" + c.error + "\n");
  }
}

TEST(DispatchIde, OpenStartsTheSiblingDetached) {
  dispatch_test::Installation inst;
  quor_testing::TempWorkspace ws;
  const std::string root = std::filesystem::canonical(ws.path()).string();
  const std::string record_file = root + "/record";
  auto missing = inst.quor({"--json", "ide", "open", "--project", root + "/"}, "", {{"PATH", "/nonexistent"}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("\"status\": \"unavailable\""), std::string::npos) << missing.out;
  EXPECT_NE(missing.out.find("\"project\": \"" + root + "/\""), std::string::npos);

  inst.engine("tessavirn-ide");
  auto r = inst.quor({"ide", "open", "--project", root + "/"}, "", {{"STANDIN_RECORD", record_file}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.rfind("IDE launcher Spawned: binary=tessavirn-ide pid=", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" project=" + root + "/ resolution=Sibling\n"), std::string::npos) << r.out;
  // The IDE runs on after quor has ended; wait for its record.
  for (int i = 0; i < 1000 && !std::filesystem::exists(record_file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(record_file);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), record("tessavirn-ide", {"--project", root}, inst.work(), ""));
}

}  // namespace
