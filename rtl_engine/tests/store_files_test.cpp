// The file handling under both stores: bounded no-follow reads with their two
// limits, the path checks, and publication that never replaces a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>

#include "base/testing/testing.hpp"
#include "rtl_engine/artifact_store/store_files.hpp"

namespace {

using namespace quor_rtl_engine::artifact_store;

// A file of `size` bytes without writing them (sparse).
void sized_file(const std::string& path, std::uint64_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") out.push_back(n);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

class StoreFilesTest : public ::testing::Test {
 protected:
  quor_testing::TempWorkspace ws;
  std::string p(std::string_view rel) const { return ws.file(rel); }
};

TEST_F(StoreFilesTest, ReadsUpToEachLimitAndRefusesOneByteMore) {
  sized_file(p("manifest-at"), kMaxManifestBytes);
  sized_file(p("manifest-over"), kMaxManifestBytes + 1);
  sized_file(p("result-at"), kMaxResultBytes);
  sized_file(p("result-over"), kMaxResultBytes + 1);
  struct Case {
    std::string file;
    std::uint64_t limit;
    std::string error;  // empty: read in full
  };
  const std::vector<Case> cases = {
      {"manifest-at", kMaxManifestBytes, ""},
      {"manifest-over", kMaxManifestBytes, "RTL artifact manifest is invalid: manifest exceeds size limit"},
      {"result-at", kMaxResultBytes, ""},
      {"result-over", kMaxResultBytes, "RTL operation result exceeds 67108864 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = read_regular_file(p(c.file), c.limit);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error().display();
      EXPECT_EQ(r->size(), c.limit);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().display(), c.error);
    }
  }
}

TEST_F(StoreFilesTest, PathChecksNeverFollowOrBlock) {
  ws.write("file", "x");
  ws.write("dir/inner", "y");
  ASSERT_EQ(::symlink(p("file").c_str(), p("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = p("sock");
  ASSERT_LT(sock_path.size(), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

  const std::string not_regular = "artifact store path is not a regular file: ";
  const std::string symlink = "artifact store path is a symlink: ";
  struct Case {
    std::string name;
    std::string read;         // read_regular_file
    std::string exists;       // path_exists_without_following
    std::string directory;    // require_directory
  };
  const std::vector<Case> cases = {
      {"file", "ok", "true", "artifact store path is not a directory: " + quoted(p("file"))},
      {"link", symlink + quoted(p("link")), symlink + quoted(p("link")), symlink + quoted(p("link"))},
      {"fifo", not_regular + quoted(p("fifo")), not_regular + quoted(p("fifo")),
       "artifact store path is not a directory: " + quoted(p("fifo"))},
      {"sock", not_regular + quoted(p("sock")), not_regular + quoted(p("sock")),
       "artifact store path is not a directory: " + quoted(p("sock"))},
      {"dir", not_regular + quoted(p("dir")), not_regular + quoted(p("dir")), "ok"},
      {"absent", "artifact store inspect file failed for " + quoted(p("absent")) +
                     ": No such file or directory (os error 2)",
       "false", "artifact store inspect directory failed for " + quoted(p("absent")) +
                    ": No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_regular_file(p(c.name), kMaxResultBytes);
    EXPECT_EQ(r ? std::string("ok") : r.error().display(), c.read);
    auto e = path_exists_without_following(p(c.name));
    EXPECT_EQ(e ? std::string(*e ? "true" : "false") : e.error().display(), c.exists);
    auto d = require_directory(p(c.name));
    EXPECT_EQ(d ? std::string("ok") : d.error().display(), c.directory);
  }
  ::close(sock);
}

TEST_F(StoreFilesTest, PublicationNeverReplacesAndLeavesNoTemporaryFile) {
  ws.write("out/.keep", "");
  const std::string target = p("out/e.json");
  auto first = publish_no_replace(target, "first", kMaxResultBytes);
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_FALSE(first->has_value());
  EXPECT_EQ(ws.read("out/e.json"), "first");

  auto same = publish_no_replace(target, "first", kMaxResultBytes);
  ASSERT_TRUE(same && same->has_value());
  EXPECT_EQ(**same, "first");
  auto other = publish_no_replace(target, "second", kMaxResultBytes);
  ASSERT_TRUE(other && other->has_value());
  EXPECT_EQ(**other, "first");
  EXPECT_EQ(ws.read("out/e.json"), "first");
  // The existing file is read back under the caller's limit.
  auto bounded = publish_no_replace(target, "x", 3);
  ASSERT_FALSE(bounded);
  EXPECT_EQ(bounded.error().display(), "RTL artifact manifest is invalid: manifest exceeds size limit");
  EXPECT_EQ(names_in(p("out")), (std::vector<std::string>{".keep", "e.json"}));

  auto bad_name = publish_no_replace(p("out/\xFF.json"), "x", kMaxResultBytes);
  ASSERT_FALSE(bad_name);
  EXPECT_EQ(bad_name.error().display(), "artifact workspace is invalid: invalid target name");
  auto no_parent = publish_no_replace(p("missing/e.json"), "x", kMaxResultBytes);
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error().display(), "artifact store inspect directory failed for " + quoted(p("missing")) +
                                             ": No such file or directory (os error 2)");
  EXPECT_EQ(names_in(p("out")), (std::vector<std::string>{".keep", "e.json"}));
}

TEST_F(StoreFilesTest, OpeningRefusesAWorkspaceThatIsNotARealDirectory) {
  ws.write("file", "x");
  ws.write("real/.keep", "");
  ASSERT_EQ(::symlink(p("real").c_str(), p("link").c_str()), 0);
  ws.write("blocked/.tessavirn", "not a directory");
  const StoreWording wording{"rtl", "store directory escaped workspace: ", "list manifests",
                             "read manifest directory", "inspect manifest entry", "manifest filename is not UTF-8",
                             "unexpected manifest filename "};
  struct Case {
    std::string name;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"file", "artifact store path is not a directory: " + quoted(p("file"))},
      {"link", "artifact store path is a symlink: " + quoted(p("link"))},
      {"blocked", "artifact store path is not a directory: " + quoted(p("blocked/.tessavirn"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = StoreDirs::open(p(c.name), wording);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.error);
  }
  // Opening twice leaves the directories as they were.
  ASSERT_TRUE(StoreDirs::open(p("real"), wording));
  auto again = StoreDirs::open(p("real"), wording);
  ASSERT_TRUE(again);
  EXPECT_EQ(names_in(p("real/.tessavirn/artifacts/rtl")), (std::vector<std::string>{"manifests", "results"}));
}

}  // namespace
