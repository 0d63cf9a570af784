#include "physical_local_runner/readback/root_pinning.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/testing.hpp"

namespace rb = quor_physical_local_runner::readback;
using rb::ReadbackError;

TEST(RootPinning, OpensOnlyAbsoluteLinkFreePaths) {
  quor_testing::TempWorkspace ws;
  ws.write("root/file", "x");
  ASSERT_EQ(::symlink(ws.file("root").c_str(), ws.file("link").c_str()), 0);
  struct Case {
    const char* name;
    std::string path;
    std::optional<ReadbackError> error;
  };
  const std::vector<Case> cases = {
      {"the root directory", ws.file("root"), std::nullopt},
      {"the file system root", "/", std::nullopt},
      {"empty", "", ReadbackError::InvalidWorkspaceRoot},
      {"relative", "root", ReadbackError::InvalidWorkspaceRoot},
      {"dot", ".", ReadbackError::InvalidWorkspaceRoot},
      {"doubled slash", ws.path() + "//root", ReadbackError::InvalidWorkspaceRoot},
      {"trailing slash", ws.file("root") + "/", ReadbackError::InvalidWorkspaceRoot},
      {"a dot component", ws.path() + "/./root", ReadbackError::InvalidWorkspaceRoot},
      {"a dot-dot component", ws.file("root") + "/..", ReadbackError::InvalidWorkspaceRoot},
      {"a NUL byte", ws.file("root") + std::string(1, '\0'), ReadbackError::InvalidWorkspaceRoot},
      {"a symbolic link", ws.file("link"), ReadbackError::Io},
      {"a regular file", ws.file("root/file"), ReadbackError::Io},
      {"missing", ws.file("missing"), ReadbackError::Io},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fd = rb::open_physical_workspace_root(c.path);
    if (c.error) {
      ASSERT_FALSE(fd);
      EXPECT_EQ(fd.error(), *c.error);
    } else {
      ASSERT_TRUE(fd);
      EXPECT_TRUE(rb::physical_workspace_root_identity(fd->get()));
    }
  }
  EXPECT_TRUE(rb::open_physical_workspace_root_allow_exact_dot("."));
  EXPECT_EQ(rb::open_physical_workspace_root_allow_exact_dot("./").error(), ReadbackError::InvalidWorkspaceRoot);
}

TEST(RootPinning, NoticesARootReplacedAtItsPath) {
  quor_testing::TempWorkspace ws;
  ws.write("root/a", "x");
  const std::string root = ws.file("root");
  auto fd = rb::open_physical_workspace_root(root);
  ASSERT_TRUE(fd);
  auto identity = rb::physical_workspace_root_identity(fd->get());
  ASSERT_TRUE(identity);
  EXPECT_TRUE(rb::verify_physical_workspace_root_path(fd->get(), *identity, root));
  ASSERT_EQ(::rename(root.c_str(), ws.file("moved").c_str()), 0);
  ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
  EXPECT_EQ(rb::verify_physical_workspace_root_path(fd->get(), *identity, root).error(), ReadbackError::Changed);
  EXPECT_EQ(rb::verify_physical_workspace_root_path(fd->get(), {identity->dev, identity->ino + 1}, root).error(),
            ReadbackError::Changed);
  ASSERT_EQ(::rmdir(root.c_str()), 0);
  EXPECT_EQ(rb::verify_physical_workspace_root_path(fd->get(), *identity, root).error(), ReadbackError::Io);
}

TEST(RootPinning, EveryKindHasItsRunnerError) {
  namespace pr = quor_physical_local_runner;
  struct Case {
    ReadbackError kind;
    int exit;
  };
  for (const Case& c : std::vector<Case>{{ReadbackError::InvalidSha256, 20},
                                         {ReadbackError::InvalidWorkspaceRoot, 21},
                                         {ReadbackError::Unsupported, 22},
                                         {ReadbackError::Io, 23},
                                         {ReadbackError::Changed, 24},
                                         {ReadbackError::NotExactFileSet, 25},
                                         {ReadbackError::LimitExceeded, 26},
                                         {ReadbackError::InvalidLayoutIr, 27},
                                         {ReadbackError::NonCanonicalPinTrackAccessQualification, 28},
                                         {ReadbackError::SizeMismatch, 29},
                                         {ReadbackError::DigestMismatch, 30},
                                         {ReadbackError::IdentityMismatch, 31}}) {
    EXPECT_EQ(pr::exit_code(rb::readback_runner_error(c.kind)), c.exit);
  }
}
