// Authentication of installed engine programs against a real signed release
// built for the test (payload, catalogue signed with openssl, receipt).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "cli/runner/installed_engine.hpp"
#include "cli/runner/launch.hpp"
#include "cli/runner/required_sibling.hpp"
#include "cli/tests/release_fixture.hpp"
#include "cli/tests/runner_support.hpp"

namespace {

using namespace quor_cli::runner;
using release_testing::digest;
using release_testing::js;
using release_testing::ReleaseTree;
using runner_test::EnvGuard;

const std::string kXls = "#!/bin/sh\necho xls \"$@\"\n";
const std::string kPacked = "#!/bin/sh\necho packed\n";

struct Program {
  std::string name, bytes, mode = "755";
  bool bound = true;
};

// A release holding quor and the given engine programs, installed beside
// quor and in the payload. Changes to the files can follow.
struct EngineRelease {
  ReleaseTree tree;
  std::vector<Program> programs = {{"quor-xls", kXls}, {"quor-packed-cuda", kPacked}};

  void build() {
    for (const auto& p : programs)
      tree.extra_catalog_files += ",{\"path\":" + js(p.name) + ",\"sha256\":" + js(digest(p.bytes)) +
                                  ",\"size\":" + std::to_string(p.bytes.size()) + ",\"mode\":" + js(p.mode) + "}";
    tree.build();
    for (const auto& p : programs) {
      tree.put(installed(p.name), p.bytes, 0755);
      tree.put(payload(p.name), p.bytes, 0755);
    }
    // The receipt binds the installed programs by their bin/ paths.
    std::string paths = "[\"bin/quor\",\"bin/quor-mcp\"";
    for (const auto& p : programs)
      if (p.bound) paths += ",\"bin/" + p.name + "\"";
    paths += "]";
    std::string receipt = tree.receipt;
    const std::string old_paths = "[\"bin/quor\",\"bin/quor-mcp\"]";
    receipt.replace(receipt.find(old_paths), old_paths.size(), paths);
    std::filesystem::remove(tree.release_dir() + "/INSTALL-RECEIPT.json");
    tree.put(tree.release_dir() + "/INSTALL-RECEIPT.json", receipt, 0644);
  }
  std::string installed(const std::string& name) const { return tree.prefix + "/bin/" + name; }
  std::string payload(const std::string& name) const { return tree.release_dir() + "/payload/" + name; }
  EngineHost host() const { return EngineHost::at(tree.executable()); }
  void rewrite(const std::string& path, const std::string& bytes, mode_t mode = 0755) const {
    std::filesystem::remove(path);
    tree.put(path, bytes, mode);
  }
};

TEST(RunnerAuthentication, IntactReleaseAuthenticatesAndRunsSealed) {
  EngineRelease r;
  r.build();
  EnvGuard allow(kAllowUnsignedVariable, std::nullopt);
  auto trusted = authenticate_installed_engine(r.host(), "quor-xls");
  ASSERT_TRUE(trusted.has_value()) << trusted.error().text;
  EXPECT_EQ(trusted->path, r.installed("quor-xls"));
  EXPECT_EQ(trusted->identity.size, kXls.size());
  EXPECT_EQ(::lseek(trusted->descriptor.get(), 0, SEEK_CUR), 0);
  EXPECT_TRUE(recheck_trusted_binary(*trusted).has_value());

  auto receipt = run_packaged_local_engine(r.host(), runner_test::invocation("quor-xls", {"--x"}, "upstream-run"),
                                           runner_test::null_input(), true, false);
  EXPECT_EQ(receipt.status(), "completed") << receipt.stderr_bytes();
  EXPECT_EQ(receipt.stdout_bytes(), "xls upstream-run --x\n");
  EXPECT_EQ(receipt.executable(), r.installed("quor-xls"));

  // With the release tree present the allowance changes nothing.
  EnvGuard allowed(kAllowUnsignedVariable, "1");
  r.rewrite(r.installed("quor-xls"), "#!/bin/sh\necho XLS \"$@\"\n");
  auto refused = run_packaged_local_engine(r.host(), runner_test::invocation("quor-xls"), runner_test::null_input(),
                                           true, false);
  EXPECT_EQ(refused.exit_code(), 126);
  EXPECT_EQ(refused.stderr_bytes(),
            "installed local engine quor-xls authentication failed: installed runner binary digest does not match its "
            "catalog");
}

TEST(RunnerAuthentication, EveryBoundProgramMustMatchItsCatalogueEntry) {
  struct Case {
    const char* name;
    std::function<void(EngineRelease&)> before;  // changes to the release description
    std::function<void(EngineRelease&)> after;   // changes to the installed files
    std::string error;
  };
  const Case cases[] = {
      {"damaged companion", nullptr,
       [](EngineRelease& r) { r.rewrite(r.installed("quor-packed-cuda"), "#!/bin/sh\necho PACKED\n"); },
       "installed runner binary digest does not match its catalog"},
      {"damaged payload copy", nullptr,
       [](EngineRelease& r) { r.rewrite(r.payload("quor-xls"), "#!/bin/sh\necho XLS \"$@\"\n"); },
       "installed release runner payload digest does not match its catalog"},
      {"installed copy of another size", nullptr,
       [](EngineRelease& r) { r.rewrite(r.installed("quor-xls"), kXls + "\n"); },
       "installed runner binary identity does not match its catalog"},
      {"installed copy writable by the group", nullptr,
       [](EngineRelease& r) { ::chmod(r.installed("quor-xls").c_str(), 0775); },
       "installed runner binary ownership or mode is invalid"},
      {"catalogued as a plain file", [](EngineRelease& r) { r.programs[0].mode = "644"; }, nullptr,
       "installed release runner payload catalog entry is invalid"},
      {"not bound by the receipt", [](EngineRelease& r) { r.programs[0].bound = false; }, nullptr,
       "installed binary is not bound by its receipt"},
      {"companion absent from the catalogue", [](EngineRelease& r) { r.programs.pop_back(); },
       [](EngineRelease& r) { r.tree.put(r.installed("quor-packed-cuda"), kPacked, 0755); },
       "installed binary is not bound by its receipt"},
  };
  EnvGuard allow(kAllowUnsignedVariable, std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRelease r;
    if (c.before) c.before(r);
    r.build();
    if (c.after) c.after(r);
    auto trusted = authenticate_installed_engine(r.host(), "quor-xls");
    ASSERT_FALSE(trusted.has_value());
    EXPECT_EQ(trusted.error().text, c.error);
  }
}

TEST(RunnerAuthentication, CatalogueMustListTheProgram) {
  EngineRelease r;
  r.build();
  // quor-cx is bound nowhere and catalogued nowhere.
  auto missing = authenticate_installed_engine(r.host(), "quor-cx");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text, "installed binary is not bound by its receipt");
}

TEST(RunnerAuthentication, NamesAreCheckedBeforeAnyFileIsRead) {
  EngineHost nowhere = EngineHost::at("/nonexistent/bin/quor");
  const std::string names[] = {"quor.xls", "quor/xls", "quor xls", "quor-x\xc3\xa9", std::string(257, 'a'), ""};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto r = authenticate_installed_engine(nowhere, name);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text, "installed binary name is invalid");
  }
}

TEST(RunnerAuthentication, RecheckSeesReplacementAndRemoval) {
  EngineRelease r;
  r.build();
  auto trusted = authenticate_installed_engine(r.host(), "quor-xls");
  ASSERT_TRUE(trusted.has_value()) << trusted.error().text;
  r.rewrite(r.installed("quor-xls"), kXls);
  auto replaced = recheck_trusted_binary(*trusted);
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().text, "trusted installed binary changed before launch");
  std::filesystem::remove(r.installed("quor-xls"));
  auto removed = recheck_trusted_binary(*trusted);
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error().text, "trusted installed binary is missing");
}

TEST(RunnerAuthentication, WithoutAnInstalledReleaseTheAuthenticatedRoadRefuses) {
  runner_test::Install inst;
  inst.place_quor();
  inst.engine("quor-compute", "echo compute");
  EnvGuard allow(kAllowUnsignedVariable, std::nullopt);
  auto r = run_packaged_local_engine(inst.host(), runner_test::invocation("quor-compute", {}, "capabilities"),
                                     runner_test::null_input(), true, false);
  EXPECT_EQ(r.status(), "failed");
  EXPECT_EQ(r.exit_code(), 126);
  EXPECT_EQ(r.resolution(), "sibling");
  EXPECT_EQ(r.stderr_bytes(),
            "installed local engine quor-compute authentication failed: installed release root is missing");
}

}  // namespace
