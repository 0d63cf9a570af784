// The launcher's by-path road, its refusals and its run outcomes, with real
// engine programs written beside a quor that lives in a temporary prefix.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/runner/launch.hpp"
#include "cli/tests/runner_support.hpp"

namespace {

using namespace quor_cli::runner;
using runner_test::EnvGuard;
using runner_test::Install;
using runner_test::invocation;

struct Expect {
  std::string status, resolution, executable;
  int exit_code;
  std::string out, err;
};

void expect_receipt(const LocalEngineExecutionReceipt& r, const Expect& e) {
  EXPECT_EQ(r.status(), e.status);
  EXPECT_EQ(r.resolution(), e.resolution);
  EXPECT_EQ(r.executable(), e.executable);
  EXPECT_EQ(r.exit_code(), e.exit_code);
  EXPECT_EQ(r.stdout_bytes(), e.out);
  EXPECT_EQ(r.stderr_bytes(), e.err);
}

TEST(RunnerLaunch, RefusalsBeforeAnyLookupAreExitTwo) {
  Install inst;
  std::string file = inst.write("plain-file", "x");
  struct Case {
    const char* name;
    LocalEngineInvocation inv;
    LocalEngineIo io;
    std::string message;
  };
  auto with_project = [](std::string project) {
    auto inv = invocation("quor-riru");
    inv.project = std::move(project);
    return inv;
  };
  auto no_op = [](std::vector<std::string> args) { return invocation("quor-riru", std::move(args), std::nullopt); };
  Case cases[] = {
      {"empty request", invocation("quor-riru"), {LocalEngineIo::Request{""}},
       "typed local engine stdin must contain 1..=16384 bytes"},
      {"request one byte over", invocation("quor-riru"), {LocalEngineIo::Request{std::string(16385, 'x')}},
       "typed local engine stdin must contain 1..=16384 bytes"},
      {"bounded request over its bound", invocation("quor-riru"), {LocalEngineIo::BoundedRequest{"abc", 2}},
       "typed local engine stdin must contain 1..=2 bytes"},
      {"deadline request over 8192", invocation("quor-riru"),
       {LocalEngineIo::DeadlineRequest{std::string(8193, 'x'), std::chrono::steady_clock::now()}},
       "typed local engine stdin must contain 1..=8192 bytes"},
      {"no operation and no words", no_op({}), runner_test::null_input(),
       "local engine operation argument is required after `--`"},
      {"private first word", no_op({"__worker"}), runner_test::null_input(),
       "private or empty local engine operations are not dispatchable"},
      {"empty first word", no_op({""}), runner_test::null_input(),
       "private or empty local engine operations are not dispatchable"},
      {"blank project", with_project("   "), runner_test::null_input(),
       "local engine project directory must not be empty"},
      {"missing project", with_project(inst.root() + "/absent"), runner_test::null_input(),
       "cannot resolve local engine project directory: No such file or directory (os error 2)"},
      {"project is a file", with_project(file), runner_test::null_input(),
       "local engine project must resolve to a directory"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_packaged_local_engine(inst.host(), c.inv, c.io, false, false);
    expect_receipt(r, {"failed", "unresolved", "quor-riru", 2, "", c.message});
  }
}

TEST(RunnerLaunch, RequestSizesAtTheirBoundsRun) {
  Install inst;
  std::string engine = inst.engine("quor-riru", "wc -c");
  struct Case {
    const char* name;
    LocalEngineIo io;
    std::optional<CaptureLimits> limits;
    std::string out;
  };
  Case cases[] = {
      {"request of exactly 16384", {LocalEngineIo::Request{std::string(16384, 'a')}}, std::nullopt, "16384\n"},
      {"one-byte request", {LocalEngineIo::Request{"a"}}, CaptureLimits{100, 100}, "1\n"},
      {"bounded request of exactly its bound", {LocalEngineIo::BoundedRequest{std::string(1048576, 'b'), 1048576}},
       CaptureLimits{100, 100}, "1048576\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inv = invocation("quor-riru");
    inv.capture_limits = c.limits;
    auto r = run_packaged_local_engine(inst.host(), inv, c.io, false, false);
    expect_receipt(r, {"completed", "sibling", engine, 0, c.out, ""});
  }
}

TEST(RunnerLaunch, FirstWordRulesWithoutAnOperationWord) {
  Install inst;
  std::string engine = inst.engine("quor-rtl", "echo \"$@\"");
  for (std::string first : {"_", "a", "execute"}) {
    SCOPED_TRACE(first);
    auto r = run_packaged_local_engine(inst.host(), invocation("quor-rtl", {first, "--x"}, std::nullopt),
                                       runner_test::null_input(), false, false);
    expect_receipt(r, {"completed", "sibling", engine, 0, first + " --x\n", ""});
    EXPECT_EQ(r.engine_operation(), first);
  }
  // With an operation word the arguments are not examined.
  auto r = run_packaged_local_engine(inst.host(), invocation("quor-rtl", {"__x"}, "check"), runner_test::null_input(),
                                     false, false);
  expect_receipt(r, {"completed", "sibling", engine, 0, "check __x\n", ""});
  // Without both, only an explicit allowance lets the run go ahead.
  auto inv = invocation("quor-rtl", {}, std::nullopt);
  inv.allow_no_operation = true;
  auto bare = run_packaged_local_engine(inst.host(), inv, runner_test::null_input(), false, false);
  expect_receipt(bare, {"completed", "sibling", engine, 0, "\n", ""});
  EXPECT_EQ(bare.engine_operation(), "unresolved");
}

TEST(RunnerLaunch, ProjectIsTheCanonicalWorkingDirectoryButShownAsGiven) {
  Install inst;
  inst.engine("quor-riru", "pwd");
  std::filesystem::create_directories(inst.root() + "/real/project");
  std::filesystem::create_directory_symlink(inst.root() + "/real/project", inst.root() + "/link");

  auto via_link = invocation("quor-riru");
  via_link.project = inst.root() + "/link";
  auto r = run_packaged_local_engine(inst.host(), via_link, runner_test::null_input(), false, false);
  EXPECT_EQ(r.stdout_bytes(), inst.root() + "/real/project\n");
  EXPECT_EQ(r.project(), inst.root() + "/link");

  // A relative project is resolved against quor's own working directory.
  std::string relative = std::filesystem::relative(inst.root() + "/real", std::filesystem::current_path()).string();
  auto rel = invocation("quor-riru");
  rel.project = relative;
  auto r2 = run_packaged_local_engine(inst.host(), rel, runner_test::null_input(), false, false);
  EXPECT_EQ(r2.stdout_bytes(), inst.root() + "/real\n");
  EXPECT_EQ(r2.project(), relative);
}

TEST(RunnerLaunch, SiblingBesideQuorIsTestedAndNeverReplacedFromPath) {
  Install inst;
  // A program of the same name on PATH must not stand in for a refused sibling.
  std::string on_path = inst.root() + "/path-dir";
  std::filesystem::create_directories(on_path);
  inst.write("path-dir/quor-trace", "#!/bin/sh\necho from-path\n", 0755);
  inst.write("target", "#!/bin/sh\necho target\n", 0755);
  EnvGuard path("PATH", on_path + ":/usr/bin:/bin");

  std::filesystem::create_symlink(inst.root() + "/target", inst.engine_path("quor-trace"));
  auto linked = run_packaged_local_engine(inst.host(), invocation("quor-trace"), runner_test::null_input(), false, false);
  expect_receipt(linked, {"failed", "sibling", "quor-trace", 126, "",
                          "packaged local engine sibling quor-trace is not a regular file"});

  std::filesystem::remove(inst.engine_path("quor-trace"));
  inst.engine("quor-trace", "echo beside", 0644);
  auto plain = run_packaged_local_engine(inst.host(), invocation("quor-trace"), runner_test::null_input(), false, false);
  expect_receipt(plain, {"failed", "sibling", "quor-trace", 126, "",
                         "packaged local engine sibling quor-trace is not executable"});

  std::filesystem::remove(inst.engine_path("quor-trace"));
  auto found = run_packaged_local_engine(inst.host(), invocation("quor-trace"), runner_test::null_input(), false, false);
  expect_receipt(found, {"completed", "path", "quor-trace", 0, "from-path\n", ""});
}

TEST(RunnerLaunch, NothingBesideQuorOrOnPathIsUnavailable) {
  Install inst;
  EnvGuard path("PATH", inst.root());
  auto r = run_packaged_local_engine(inst.host(), invocation("quor-rtl-runner"), runner_test::null_input(), false,
                                     false);
  expect_receipt(r, {"unavailable", "path", "quor-rtl-runner", 127, "",
                     "local engine unavailable: quor-rtl-runner was not found beside quor or on PATH"});
}

TEST(RunnerLaunch, ChildOutcomesBecomeStatusAndExitCode) {
  Install inst;
  struct Case {
    const char* name;
    std::string body;
    std::optional<CaptureLimits> limits;
    Expect expect;
  };
  const std::string engine = inst.engine_path("quor-lab");
  Case cases[] = {
      {"exit 3 keeps its output", "echo partial; echo why >&2; exit 3", std::nullopt,
       {"failed", "sibling", engine, 3, "partial\n", "why\n"}},
      {"ended by a signal", "echo before; kill -9 $$", std::nullopt, {"failed", "sibling", engine, 1, "before\n", ""}},
      {"over a capture limit", "head -c 101 /dev/zero", CaptureLimits{100, 100},
       {"failed", "sibling", engine, 126, "", "local engine output exceeds configured capture limits"}},
      {"endless output over a limit", "while :; do echo y; done", CaptureLimits{4096, 100},
       {"failed", "sibling", engine, 126, "", "local engine output exceeds configured capture limits"}},
      {"capped run that completes", "printf ok", CaptureLimits{2, 0}, {"completed", "sibling", engine, 0, "ok", ""}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(engine);
    inst.engine("quor-lab", c.body);
    auto inv = invocation("quor-lab");
    inv.capture_limits = c.limits;
    expect_receipt(run_packaged_local_engine(inst.host(), inv, runner_test::null_input(), false, false), c.expect);
  }
}

TEST(RunnerLaunch, StartFailuresOfAFoundProgramAreExit126) {
  Install inst;
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      // A missing interpreter is "not found" too, but the program itself was found.
      {"missing interpreter", "#!/nonexistent/interpreter\n", "No such file or directory (os error 2)"},
      {"not a program", std::string("\x01\x02\x03\x04 garbage", 12), "Exec format error (os error 8)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = inst.write("prefix/bin/quor-zodu-local-runner", c.bytes, 0755);
    auto r = run_packaged_local_engine(inst.host(), invocation("quor-zodu-local-runner"), runner_test::null_input(),
                                       false, false);
    expect_receipt(r, {"failed", "sibling", path, 126, "", "failed to start local engine quor-zodu-local-runner: " + c.error});
    std::filesystem::remove(path);
  }
}

TEST(RunnerLaunch, InheritedEnvironmentAndNullInput) {
  Install inst;
  std::string engine = inst.engine("quor-tcl", "echo \"$QUOR_LAUNCH_PROBE\"; cat");
  EnvGuard probe("QUOR_LAUNCH_PROBE", "inherited");
  auto r = run_packaged_local_engine(inst.host(), invocation("quor-tcl"), runner_test::null_input(), false, false);
  expect_receipt(r, {"completed", "sibling", engine, 0, "inherited\n", ""});
}

TEST(RunnerLaunch, EnginesAreLookedUpBesideTheRunningExecutable) {
  auto host = EngineHost::current();
  ASSERT_TRUE(host.executable.has_value());
  auto dir = parent_path(*host.executable);
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(std::filesystem::path(*dir), std::filesystem::canonical(QUOR_TEST_BIN_DIR));
}

TEST(RunnerLaunch, PathHelpers) {
  EXPECT_EQ(parent_path("/a/b/quor"), "/a/b");
  EXPECT_EQ(parent_path("/quor"), "/");
  EXPECT_EQ(parent_path("/"), std::nullopt);
  EXPECT_EQ(join_path("/", "x"), "/x");
  EXPECT_EQ(join_path("/a", "x"), "/a/x");
  EXPECT_TRUE(same_path_components("/a//b/./c", "/a/b/c"));
  EXPECT_TRUE(same_path_components("/a/b/", "/a/b"));
  EXPECT_FALSE(same_path_components("/a/b", "/a/c"));
  EXPECT_FALSE(same_path_components("a/b", "/a/b"));
}

TEST(RunnerLaunch, DeadlineRequestRunsOnTheDeadlineRunner) {
  Install inst;
  std::string engine = inst.engine("quor-search-probe", "cat; echo done >&2");
  auto inv = invocation("quor-search-probe", {}, "execute");
  inv.capture_limits = CaptureLimits{27262976, 16384};
  auto soon = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto r = run_packaged_local_engine(inst.host(), inv, {LocalEngineIo::DeadlineRequest{"{\"q\":1}", soon}}, false,
                                     false);
  expect_receipt(r, {"completed", "sibling", engine, 0, "{\"q\":1}", "done\n"});

  auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  auto late = run_packaged_local_engine(inst.host(), inv, {LocalEngineIo::DeadlineRequest{"{}", past}}, false, false);
  expect_receipt(late, {"failed", "sibling", engine, 126, "",
                        "failed to start local engine quor-search-probe: workspace search deadline exceeded"});
}

}  // namespace
