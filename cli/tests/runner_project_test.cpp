// The pinned project directory of the EDA GDS artifact store, alone and in a
// launch whose engine moves the project away.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/runner/passthrough.hpp"
#include "cli/runner/pinned_project.hpp"
#include "cli/tests/runner_support.hpp"

namespace {

using namespace quor_cli::runner;
using runner_test::Install;

TEST(RunnerProject, OnlyAbsoluteCanonicalLinkFreePathsArePinned) {
  Install inst;
  std::filesystem::create_directories(inst.root() + "/proj/sub");
  std::filesystem::create_directory_symlink(inst.root() + "/proj", inst.root() + "/link");
  const std::string canonical = "EDA GDS artifact store project must be canonical and contain no symlink boundary";
  struct Case {
    const char* name;
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"relative", "proj", "EDA GDS artifact store project must be absolute"},
      {"empty", "", "EDA GDS artifact store project must be absolute"},
      {"trailing separator", inst.root() + "/proj/", canonical},
      {"doubled separator", inst.root() + "//proj", canonical},
      {"through a link", inst.root() + "/link/sub", canonical},
      {"dot component", inst.root() + "/proj/./sub", canonical},
      {"missing", inst.root() + "/absent", "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = open_project_directory(c.path, kGdsStoreLabel);
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error().text, c.error);
  }
  auto pinned = open_project_directory(inst.root() + "/proj/sub", kGdsStoreLabel);
  ASSERT_TRUE(pinned.has_value()) << pinned.error().text;
  EXPECT_TRUE(verify_project_unchanged(*pinned).has_value());
  auto root = open_project_directory("/", kGdsStoreLabel);
  ASSERT_TRUE(root.has_value());
  EXPECT_TRUE(verify_project_unchanged(*root).has_value());
}

TEST(RunnerProject, DirectoryOpenerWalksComponentsWithoutLinks) {
  Install inst;
  std::filesystem::create_directories(inst.root() + "/a/b");
  std::filesystem::create_directory_symlink(inst.root() + "/a", inst.root() + "/l");
  struct Case {
    const char* name;
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"relative", "a/b", std::string(kPhysicalProjectMustBeAbsolute)},
      {"parent component", inst.root() + "/a/../a", std::string(kPhysicalProjectMustBeCanonical)},
      {"link component", inst.root() + "/l/b", "Not a directory (os error 20)"},
      {"zero byte", inst.root() + std::string("/a\0b", 4), std::string(kInvalidProjectPathSegment)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fd = open_physical_project_dir(c.path);
    ASSERT_FALSE(fd.has_value());
    EXPECT_EQ(fd.error().text, c.error);
  }
  EXPECT_TRUE(open_physical_project_dir(inst.root() + "/a/b").has_value());
}

TEST(RunnerProject, ChangesOfTheProjectItselfAreDetected) {
  Install inst;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    bool unchanged;
  };
  const Case cases[] = {
      {"files inside change", [](const std::string& p) { std::filesystem::create_directory(p + "/new"); }, true},
      {"replaced under the same path",
       [](const std::string& p) {
         std::filesystem::rename(p, p + ".old");
         std::filesystem::create_directory(p);
       },
       false},
      {"removed", [](const std::string& p) { std::filesystem::remove(p); }, false},
      {"parent moved and linked back",
       [&](const std::string& p) {
         std::string parent = std::filesystem::path(p).parent_path().string();
         std::filesystem::rename(parent, parent + ".moved");
         std::filesystem::create_directory_symlink(parent + ".moved", parent);
       },
       false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string project = inst.root() + "/case" + std::to_string(n++) + "/proj";
    std::filesystem::create_directories(project);
    auto pinned = open_project_directory(project, kGdsStoreLabel);
    ASSERT_TRUE(pinned.has_value());
    c.change(project);
    auto ok = verify_project_unchanged(*pinned);
    EXPECT_EQ(ok.has_value(), c.unchanged);
    if (!ok) {
      EXPECT_EQ(ok.error().text, "EDA GDS artifact store project changed during execution");
    }
  }
}

TEST(RunnerProject, ArtifactStoreRunsSealedInThePinnedProject) {
  Install inst;
  std::string project = inst.root() + "/work";
  std::filesystem::create_directories(project);
  std::string engine = inst.engine("quor-eda-artifact-inspect", "pwd; echo \"$@\"");
  auto r = run_eda_artifact_store(inst.host(), project, "in.json", "chip.gds");
  EXPECT_EQ(r.status(), "completed") << r.stderr_bytes();
  EXPECT_EQ(r.domain(), "eda");
  EXPECT_EQ(r.operation(), "artifact-store");
  EXPECT_EQ(r.engine_operation(), "artifact");
  EXPECT_EQ(r.resolution(), "sibling");
  EXPECT_EQ(r.executable(), engine);
  EXPECT_EQ(r.stdout_bytes(),
            project + "\nartifact store --workspace-root . --input in.json --gds-source chip.gds\n");
  EXPECT_EQ(r.project(), project);

  auto none = run_eda_artifact_store(inst.host(), std::nullopt, "in.json", "chip.gds");
  EXPECT_EQ(none.exit_code(), 2);
  EXPECT_EQ(none.resolution(), "unresolved");
  EXPECT_EQ(none.executable(), "quor-eda-artifact-inspect");
  EXPECT_EQ(none.stderr_bytes(), "EDA GDS artifact store project is required");

  auto relative = run_eda_artifact_store(inst.host(), "work", "in.json", "chip.gds");
  EXPECT_EQ(relative.exit_code(), 2);
  EXPECT_EQ(relative.stderr_bytes(), "EDA GDS artifact store project must be absolute");
}

TEST(RunnerProject, ProjectReplacedDuringTheRunFailsIt) {
  Install inst;
  std::string project = inst.root() + "/work";
  std::filesystem::create_directories(project);
  inst.engine("quor-eda-artifact-inspect",
              "echo stored; mv '" + project + "' '" + project + ".old'; mkdir '" + project + "'");
  auto r = run_eda_artifact_store(inst.host(), project, "in.json", "chip.gds");
  EXPECT_EQ(r.status(), "failed");
  EXPECT_EQ(r.exit_code(), 126);
  EXPECT_EQ(r.resolution(), "sibling");
  EXPECT_EQ(r.stdout_bytes(), "");
  EXPECT_EQ(r.stderr_bytes(), "EDA GDS artifact store project changed during execution");
}

}  // namespace
