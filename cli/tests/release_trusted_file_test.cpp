#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/testing/testing.hpp"
#include "cli/release/trusted_file.hpp"
#include "cli/tests/release_fixture.hpp"

namespace {

using namespace quor_cli::release;
using release_testing::real_path;

void spit(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
  ::chmod(path.c_str(), mode);
}

TEST(TrustedReleaseFile, ReadsOnlyACanonicalSingleLinkFileWithinItsLimit) {
  quor_testing::TempWorkspace tmp;
  const std::string dir = real_path(tmp.path()) + "/release";
  std::filesystem::create_directories(dir);
  ::chmod(dir.c_str(), 0755);
  std::filesystem::create_directories(dir + "/real");
  ::chmod((dir + "/real").c_str(), 0755);
  std::filesystem::create_directory_symlink(dir + "/real", dir + "/linked");
  const std::uint32_t owner = ::geteuid();
  struct Case {
    const char* name;
    std::string path;
    std::function<void(const std::string&)> make;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"exactly the limit", dir + "/ten", [](const std::string& p) { spit(p, "0123456789"); }, "ok 10"},
      {"one byte over the limit", dir + "/eleven", [](const std::string& p) { spit(p, "0123456789a"); },
       "label ownership or mode is invalid"},
      {"empty", dir + "/empty", [](const std::string& p) { spit(p, ""); }, "label ownership or mode is invalid"},
      {"mode 0640", dir + "/m640", [](const std::string& p) { spit(p, "x", 0640); },
       "label ownership or mode is invalid"},
      {"second hard link", dir + "/linked-twice",
       [&](const std::string& p) {
         spit(p, "x");
         std::filesystem::create_hard_link(p, dir + "/real/other-name");
       },
       "label ownership or mode is invalid"},
      {"reached through a linked directory", dir + "/linked/file",
       [&](const std::string&) { spit(dir + "/real/file", "x"); }, "label is not a canonical regular file"},
      {"interior dot and doubled separator still canonical", dir + "//./ten", nullptr, "ok 10"},
      {"relative path", "release/ten", nullptr, "label is missing"},
      {"absent", dir + "/absent", nullptr, "label is missing"},
      {"a directory", dir + "/real", nullptr, "label is not a canonical regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.make) c.make(c.path);
    auto r = read_trusted_release_file(c.path, 10, owner, "label");
    EXPECT_EQ(r ? "ok " + std::to_string(r->contents.size()) : r.error().text(), c.expected);
  }
}

TEST(TrustedReleaseFile, RecheckSeesAReplacedFile) {
  quor_testing::TempWorkspace tmp;
  const std::string dir = real_path(tmp.path());
  ::chmod(dir.c_str(), 0755);
  const std::string path = dir + "/receipt";
  spit(path, "first");
  auto file = read_trusted_release_file(path, 100, ::geteuid(), "receipt");
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_TRUE(recheck_trusted_release_file(*file, "receipt"));
  std::filesystem::rename(path, dir + "/old");
  EXPECT_EQ(recheck_trusted_release_file(*file, "receipt").error().text(), "receipt is missing");
  spit(path, "first");
  EXPECT_EQ(recheck_trusted_release_file(*file, "receipt").error().text(), "receipt changed during authentication");
}

TEST(TrustedReleaseFile, PathHelpers) {
  EXPECT_TRUE(same_components("/a//b/./c/", "/a/b/c"));
  EXPECT_FALSE(same_components("/a/b/../c", "/a/c"));
  EXPECT_FALSE(same_components("a/b", "/a/b"));
  EXPECT_EQ(parent_path("/a/b"), std::optional<std::string>("/a"));
  EXPECT_EQ(parent_path("/a"), std::optional<std::string>("/"));
  EXPECT_EQ(parent_path("/"), std::nullopt);
  EXPECT_EQ(file_name("/a/bin/"), std::optional<std::string_view>("bin"));
  EXPECT_EQ(file_name("/"), std::nullopt);
  EXPECT_EQ(release_digest_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
