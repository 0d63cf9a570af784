#include "base/fs/fs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/io/io.hpp"

namespace fs = quor_base::fs;

namespace quor_base::fs {
void PrintTo(const FsError& e, std::ostream* os) { *os << e.text(); }
}  // namespace quor_base::fs

namespace {

class FsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = fs::ScratchDir::create();
    ASSERT_TRUE(d.has_value()) << d.error().text();
    dir_.emplace(std::move(*d));
  }
  int dfd() const { return dir_->fd(); }
  std::string path(const std::string& rel) const { return dir_->path() + "/" + rel; }
  void write_file(const std::string& rel, const std::string& bytes) const {
    int fd = ::open(path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  std::string read_file(const std::string& rel) const {
    int fd = ::open(path(rel).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    auto r = quor_base::io::read_fd_bounded(fd, 1 << 20);
    ::close(fd);
    return r ? *r : "<error>";
  }
  std::optional<fs::ScratchDir> dir_;
};

}  // namespace

TEST(PortablePathSegment, RuleTable) {
  struct Case {
    const char* name;
    std::string segment;
    bool ok;
  } cases[] = {
      {"plain", "a.json", true},
      {"all classes", "Az09._-", true},
      {"empty", "", false},
      {"dot", ".", false},
      {"dot dot", "..", false},
      {"trailing dot", "name.", false},
      {"leading dot", ".hidden", true},
      {"space", "a b", false},
      {"slash", "a/b", false},
      {"backslash", "a\\b", false},
      {"colon", "c:", false},
      {"non ascii", "\xC3\xA9", false},
      {"nul byte", std::string("a\0b", 3), false},
      {"con", "con", false},
      {"Aux", "Aux", false},
      {"NUL", "NUL", false},
      {"prn", "prn", false},
      {"com1", "com1", false},
      {"lpt7", "lpt7", false},
      {"COM9", "COM9", false},
      {"com0", "com0", true},
      {"LPT10", "LPT10", true},
      {"con.txt", "con.txt", true},
      {"con.json", "con.json", true},
      {"conx", "conx", true},
      {"255 bytes", std::string(255, 'a'), true},
      {"256 bytes", std::string(256, 'a'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::portable_path_segment(c.segment), c.ok);
  }
}

TEST_F(FsTest, OpenRegularRefusesLinksPipesAndDirectories) {
  write_file("f", "hello");
  ASSERT_EQ(::symlinkat("f", dfd(), "link"), 0);
  ASSERT_EQ(::mkfifoat(dfd(), "fifo", 0600), 0);
  ASSERT_EQ(::mkdirat(dfd(), "d", 0700), 0);

  auto ok = fs::open_regular_file_at(dfd(), "f");
  ASSERT_TRUE(ok.has_value()) << ok.error().text();
  EXPECT_EQ(ok->second.size, 5u);
  EXPECT_TRUE(ok->second.is_regular());
  EXPECT_NE(::fcntl(ok->first.get(), F_GETFD) & FD_CLOEXEC, 0);

  auto link = fs::open_regular_file_at(dfd(), "link");
  ASSERT_FALSE(link.has_value());
  EXPECT_EQ(link.error(), fs::FsError::os(ELOOP));

  // The FIFO has no writer: a blocking open would hang here.
  auto fifo = fs::open_regular_file_at(dfd(), "fifo");
  ASSERT_FALSE(fifo.has_value());
  EXPECT_EQ(fifo.error().text(), "not a file");

  auto dir = fs::open_regular_file_at(dfd(), "d");
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error().text(), "not a file");

  auto nul = fs::open_regular_file_at(dfd(), std::string("f\0x", 3));
  ASSERT_FALSE(nul.has_value());
  EXPECT_EQ(nul.error().text(), "invalid path segment");
}

TEST_F(FsTest, OpenDirectoryRefusesLinksAndFiles) {
  ASSERT_EQ(::mkdirat(dfd(), "d", 0700), 0);
  ASSERT_EQ(::symlinkat("d", dfd(), "dl"), 0);
  write_file("f", "x");

  EXPECT_TRUE(fs::open_directory_at(dfd(), "d").has_value());
  // With O_DIRECTORY a link in the last place reads as "not a directory".
  EXPECT_EQ(fs::open_directory_at(dfd(), "dl").error(), fs::FsError::os(ENOTDIR));
  EXPECT_EQ(fs::open_directory_at(dfd(), "f").error(), fs::FsError::os(ENOTDIR));
  EXPECT_EQ(fs::open_directory_at(dfd(), "missing").error(), fs::FsError::os(ENOENT));
  EXPECT_EQ(fs::open_directory_at(dfd(), std::string("d\0", 2)).error().text(), "invalid path segment");

  EXPECT_TRUE(fs::open_dir_path_nofollow(path("d")).has_value());
  EXPECT_EQ(fs::open_dir_path_nofollow(path("dl")).error(), fs::FsError::os(ENOTDIR));
}

TEST_F(FsTest, OsErrorTextCarriesTheNumber) {
  EXPECT_EQ(fs::FsError::os(ENOENT).text(), "No such file or directory (os error 2)");
}

TEST_F(FsTest, SameComparesOnlyTheNamedFields) {
  write_file("a", "1");
  auto a = fs::open_regular_at(dfd(), "a");
  ASSERT_TRUE(a.has_value());
  fs::FileStat s = a->second;
  fs::FileStat t = s;
  EXPECT_TRUE(fs::same(s, t, fs::kAllStatFields));
  t.mtime_ns += 1;
  EXPECT_FALSE(fs::same(s, t, fs::kAllStatFields));
  EXPECT_TRUE(fs::same(s, t, fs::kAllStatFields & ~fs::Mtime));
  t = s;
  t.nlink = 2;
  EXPECT_FALSE(fs::same(s, t, fs::Nlink));
  EXPECT_TRUE(fs::same(s, t, fs::Dev | fs::Ino | fs::Size));
}

TEST_F(FsTest, MkdirOpenAcceptsExistingDirectoryOnly) {
  bool created = false;
  auto first = fs::mkdir_open_at(dfd(), "d", 0700, &created);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(created);
  auto again = fs::mkdir_open_at(dfd(), "d", 0700, &created);
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(created);

  write_file("f", "x");
  EXPECT_EQ(fs::mkdir_open_at(dfd(), "f", 0700).error(), fs::FsError::os(ENOTDIR));
  ASSERT_EQ(::symlinkat("d", dfd(), "dl"), 0);
  EXPECT_EQ(fs::mkdir_open_at(dfd(), "dl", 0700).error(), fs::FsError::os(ENOTDIR));
}

TEST_F(FsTest, PublishIsNewThenIdenticalThenConflict) {
  fs::TempNamer namer;
  auto first = fs::publish_link_no_replace(dfd(), "doc.json", "{\"a\":1}", namer, 1024);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, fs::Published::New);
  auto second = fs::publish_link_no_replace(dfd(), "doc.json", "{\"a\":1}", namer, 1024);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, fs::Published::Identical);

  struct Case {
    const char* name;
    std::string bytes;
  } conflicts[] = {{"different byte", "{\"a\":2}"}, {"longer", "{\"a\":1} "}, {"shorter", "{}"}, {"empty", ""}};
  for (const auto& c : conflicts) {
    SCOPED_TRACE(c.name);
    auto r = fs::publish_link_no_replace(dfd(), "doc.json", c.bytes, namer, 1024);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, fs::PublishFault::Kind::Conflict);
  }
  EXPECT_EQ(read_file("doc.json"), "{\"a\":1}");

  // An existing file above the readback limit is never read and never equal.
  auto over = fs::publish_link_no_replace(dfd(), "doc.json", "{\"a\":1}", namer, 6);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, fs::PublishFault::Kind::Conflict);

  // No temporary names are left behind.
  auto names = fs::list_dir_fd(dfd());
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, std::vector<std::string>{"doc.json"});

  struct stat st;
  ASSERT_EQ(::fstatat(dfd(), "doc.json", &st, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_EQ(st.st_nlink, 1u);
}

TEST_F(FsTest, PublishOverALinkIsNotRegular) {
  write_file("target", "x");
  ASSERT_EQ(::symlinkat("target", dfd(), "doc"), 0);
  fs::TempNamer namer;
  auto r = fs::publish_link_no_replace(dfd(), "doc", "x", namer, 16);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, fs::PublishFault::Kind::NotRegular);
  ASSERT_EQ(::mkdirat(dfd(), "dir", 0700), 0);
  r = fs::publish_link_no_replace(dfd(), "dir", "x", namer, 16);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, fs::PublishFault::Kind::NotRegular);
}

TEST_F(FsTest, PublishSkipsATakenTemporaryName) {
  fs::TempNamer namer;
  // Occupy the next temporary name the namer will hand out.
  std::string probe = namer.next("doc");
  std::uint64_t seq = std::stoull(probe.substr(probe.rfind('.', probe.size() - 5) + 1));
  std::string taken = ".doc." + std::to_string(::getpid()) + "." + std::to_string(seq + 1) + ".tmp";
  write_file(taken, "stale");
  auto r = fs::publish_link_no_replace(dfd(), "doc", "new", namer, 16);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(read_file("doc"), "new");
  EXPECT_EQ(read_file(taken), "stale");
}

TEST(TempNamer, NameShape) {
  fs::TempNamer namer;
  std::string a = namer.next("x.json");
  std::string b = namer.next("x.json");
  std::string prefix = ".x.json." + std::to_string(::getpid()) + ".";
  EXPECT_EQ(a.rfind(prefix, 0), 0u);
  EXPECT_TRUE(a.ends_with(".tmp"));
  EXPECT_NE(a, b);
}

TEST_F(FsTest, RenameNeverReplaces) {
  write_file("a", "A");
  write_file("b", "B");
  auto r = fs::rename_no_replace_at(dfd(), "a", "b");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), fs::FsError::os(EEXIST));
  EXPECT_EQ(read_file("b"), "B");
  ASSERT_TRUE(fs::rename_no_replace_at(dfd(), "a", "c").has_value());
  EXPECT_EQ(read_file("c"), "A");
  EXPECT_EQ(read_file("a"), "<missing>");
}

TEST_F(FsTest, ListingIsInByteOrderAndBounded) {
  for (const char* n : {"b", "B", "a", "aa", "\xFF", "_", "0"}) write_file(n, "");
  ASSERT_EQ(::mkdirat(dfd(), "sub", 0700), 0);
  auto names = fs::list_dir_fd(dfd());
  ASSERT_TRUE(names.has_value());
  std::vector<std::string> want{"0", "B", "_", "a", "aa", "b", "sub", "\xFF"};
  EXPECT_EQ(*names, want);
  // Listing twice through the same descriptor sees the same entries.
  EXPECT_EQ(*fs::list_dir_fd(dfd()), want);
  EXPECT_TRUE(fs::list_dir_fd(dfd(), 8).has_value());
  EXPECT_EQ(fs::list_dir_fd(dfd(), 7).error(), fs::FsError::os(E2BIG));
}

TEST(ScratchDir, RemovesItsTreeWithoutFollowingLinks) {
  auto keep = fs::ScratchDir::create();
  ASSERT_TRUE(keep.has_value());
  int kfd = ::openat(keep->fd(), "precious", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(kfd, 0);
  ::close(kfd);
  std::string scratch_path;
  {
    auto d = fs::ScratchDir::create();
    ASSERT_TRUE(d.has_value());
    scratch_path = d->path();
    struct stat st;
    ASSERT_EQ(::stat(scratch_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::mkdirat(d->fd(), "x", 0700), 0);
    ASSERT_EQ(::mkdirat(d->fd(), "x/y", 0700), 0);
    int f = ::openat(d->fd(), "x/y/f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(f, 0);
    ::close(f);
    ASSERT_EQ(::symlinkat(keep->path().c_str(), d->fd(), "x/out"), 0);
  }
  struct stat st;
  EXPECT_NE(::stat(scratch_path.c_str(), &st), 0);
  EXPECT_EQ(::fstatat(keep->fd(), "precious", &st, 0), 0);
}

TEST_F(FsTest, PinnedDirNoticesAReplacedPath) {
  ASSERT_EQ(::mkdirat(dfd(), "p", 0700), 0);
  auto pin = fs::PinnedDir::open(path("p"));
  ASSERT_TRUE(pin.has_value());
  EXPECT_TRUE(pin->still_named_by(path("p")));
  ASSERT_EQ(::renameat(dfd(), "p", dfd(), "q"), 0);
  ASSERT_EQ(::mkdirat(dfd(), "p", 0700), 0);
  EXPECT_FALSE(pin->still_named_by(path("p")));
  EXPECT_TRUE(pin->still_named_by(path("q")));
}

TEST_F(FsTest, SealedCopyIsExactAndUnchangeable) {
  write_file("src", "payload bytes");
  int fd = ::open(path("src").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto sealed = fs::sealed_copy(fd, 13);
  ASSERT_TRUE(sealed.has_value()) << sealed.error().text();
  EXPECT_EQ(sealed->size, 13u);
  EXPECT_EQ(::write(sealed->fd.get(), "x", 1), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(::ftruncate(sealed->fd.get(), 0), -1);
  auto back = quor_base::io::read_fd_bounded(sealed->fd.get(), 100);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, "payload bytes");
  int again = ::open(sealed->proc_path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(again, 0);
  ::close(again);

  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  auto over = fs::sealed_copy(fd, 12);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), fs::FsError::os(EFBIG));
  ::close(fd);
}
