#include "base/store/store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "base/fs/fs.hpp"

namespace store = quor_base::store;
namespace fs = quor_base::fs;
using Kind = store::StoreFault::Kind;
using Dir = store::PathStore::Dir;

namespace {

constexpr std::array<std::string_view, 3> kRoot{".tessavirn", "artifacts", "rtl"};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = fs::ScratchDir::create();
    ASSERT_TRUE(d.has_value());
    ws_.emplace(std::move(*d));
    // Canonical: TMPDIR itself may be reached through a link.
    char* real = ::realpath(ws_->path().c_str(), nullptr);
    root_ = real;
    std::free(real);
    old_umask_ = ::umask(0);
  }
  void TearDown() override { ::umask(old_umask_); }
  std::string p(const std::string& rel) const { return root_ + "/" + rel; }
  void write(const std::string& rel, const std::string& bytes) const {
    int fd = ::open(p(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  mode_t mode(const std::string& rel) const {
    struct stat st;
    return ::lstat(p(rel).c_str(), &st) == 0 ? st.st_mode : 0;
  }
  std::optional<fs::ScratchDir> ws_;
  std::string root_;
  mode_t old_umask_ = 0;
};

}  // namespace

TEST(QuoteDebug, EscapeTable) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"plain", "/a/b.json", "\"/a/b.json\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab cr lf", "\t\r\n", "\"\\t\\r\\n\""},
      {"nul", std::string("a\0b", 3), "\"a\\0b\""},
      {"other control", "\x01\x7f", "\"\\u{1}\\u{7f}\""},
      {"utf-8 kept", "\xC3\xA9", "\"\xC3\xA9\""},
      {"invalid byte", "a\xFF", "\"a\\xFF\""},
      {"truncated sequence", "\xE2\x82", "\"\\xE2\\x82\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store::quote_debug(c.in), c.out);
  }
}

TEST_F(StoreTest, OpenCreatesTheLayoutOnceWithTheGivenMode) {
  auto s = store::PathStore::open(root_, kRoot, 0777);
  ASSERT_TRUE(s.has_value()) << s.error().path;
  EXPECT_EQ(s->workspace_root(), root_);
  EXPECT_EQ(s->store_dir(), p(".tessavirn/artifacts/rtl"));
  EXPECT_EQ(s->dir(Dir::Manifests), p(".tessavirn/artifacts/rtl/manifests"));
  EXPECT_EQ(s->dir(Dir::Results), p(".tessavirn/artifacts/rtl/results"));
  EXPECT_EQ(mode(".tessavirn/artifacts/rtl/results"), S_IFDIR | 0777);
  EXPECT_TRUE(store::PathStore::open(root_, kRoot, 0777).has_value());

  auto priv = store::PathStore::open(root_, std::array<std::string_view, 3>{".tessavirn", "artifacts", "eda-inspect"}, 0700);
  ASSERT_TRUE(priv.has_value());
  EXPECT_EQ(mode(".tessavirn/artifacts/eda-inspect/manifests"), S_IFDIR | 0700);
}

TEST_F(StoreTest, OpenRefusesLinksAndFilesOnTheWay) {
  auto other = fs::ScratchDir::create();
  ASSERT_TRUE(other.has_value());
  std::string link = other->path() + "/ws";
  ASSERT_EQ(::symlink(root_.c_str(), link.c_str()), 0);
  auto by_link = store::PathStore::open(link, kRoot);
  ASSERT_FALSE(by_link.has_value());
  EXPECT_EQ(by_link.error().kind, Kind::Symlink);
  EXPECT_EQ(by_link.error().path, link);

  write("file", "x");
  auto by_file = store::PathStore::open(p("file"), kRoot);
  ASSERT_FALSE(by_file.has_value());
  EXPECT_EQ(by_file.error().kind, Kind::NonDirectory);

  ASSERT_EQ(::symlink(other->path().c_str(), p(".tessavirn").c_str()), 0);
  auto linked_level = store::PathStore::open(root_, kRoot);
  ASSERT_FALSE(linked_level.has_value());
  EXPECT_EQ(linked_level.error().kind, Kind::Symlink);
  EXPECT_EQ(linked_level.error().path, p(".tessavirn"));

  ASSERT_EQ(::unlink(p(".tessavirn").c_str()), 0);
  write(".tessavirn", "x");
  auto file_level = store::PathStore::open(root_, kRoot);
  ASSERT_FALSE(file_level.has_value());
  EXPECT_EQ(file_level.error().kind, Kind::NonDirectory);
}

TEST_F(StoreTest, ReadLimitIsInclusiveAndOnlyRegularFilesAreRead) {
  auto s = store::PathStore::open(root_, kRoot);
  ASSERT_TRUE(s.has_value());
  const std::string dir = ".tessavirn/artifacts/rtl/manifests/";
  write(dir + "m.json", "12345");
  EXPECT_EQ(s->read(Dir::Manifests, "m.json", 5).value_or("<error>"), "12345");
  auto over = s->read(Dir::Manifests, "m.json", 4);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, Kind::TooLarge);

  ASSERT_EQ(::mkfifo(p(dir + "fifo").c_str(), 0600), 0);
  EXPECT_EQ(s->read(Dir::Manifests, "fifo", 10).error().kind, Kind::NotRegularFile);
  ASSERT_EQ(::symlink("m.json", p(dir + "link").c_str()), 0);
  EXPECT_EQ(s->read(Dir::Manifests, "link", 10).error().kind, Kind::Symlink);
  auto missing = s->read(Dir::Manifests, "missing", 10);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, Kind::Io);
  EXPECT_EQ(missing.error().action, "inspect file");
  EXPECT_EQ(missing.error().os_error, ENOENT);
}

TEST_F(StoreTest, PublishNeverReplaces) {
  auto s = store::PathStore::open(root_, kRoot);
  ASSERT_TRUE(s.has_value());
  auto first = s->publish(Dir::Results, "r.json", "{\"a\":1}", 100);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->has_value());
  auto same = s->publish(Dir::Results, "r.json", "{\"a\":1}", 100);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->value_or("<none>"), "{\"a\":1}");
  auto other = s->publish(Dir::Results, "r.json", "{\"a\":2}", 100);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->value_or("<none>"), "{\"a\":1}");
  EXPECT_EQ(s->read(Dir::Results, "r.json", 100).value_or("<error>"), "{\"a\":1}");
  auto names = fs::list_dir_fd(fs::open_dir_path_nofollow(s->dir(Dir::Results))->get());
  EXPECT_EQ(names.value_or(std::vector<std::string>{}), std::vector<std::string>{"r.json"});
  EXPECT_EQ(mode(".tessavirn/artifacts/rtl/results/r.json"), S_IFREG | 0600);

  auto bad = store::publish_no_replace("no-parent", "x", 10);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, Kind::InvalidName);
}

TEST_F(StoreTest, RecheckNoticesADirectoryReplacedByALink) {
  auto s = store::PathStore::open(root_, kRoot);
  ASSERT_TRUE(s.has_value());
  ASSERT_TRUE(s->recheck().has_value());
  // Move the whole family aside and point a link at it: every path still
  // resolves, but no longer inside the workspace where it was opened.
  auto elsewhere = fs::ScratchDir::create();
  ASSERT_TRUE(elsewhere.has_value());
  ASSERT_EQ(::rename(p(".tessavirn/artifacts").c_str(), (elsewhere->path() + "/artifacts").c_str()), 0);
  ASSERT_EQ(::symlink((elsewhere->path() + "/artifacts").c_str(), p(".tessavirn/artifacts").c_str()), 0);
  auto r = s->recheck();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, Kind::OutsideWorkspace);
  EXPECT_EQ(r.error().path, s->store_dir());
  EXPECT_FALSE(s->publish(Dir::Results, "x.json", "x", 10).has_value());

  // The store directory itself replaced by a link.
  auto t = store::PathStore::open(root_, std::array<std::string_view, 3>{".tessavirn", "own", "qj"});
  ASSERT_TRUE(t.has_value());
  ASSERT_EQ(::rename(p(".tessavirn/own/qj").c_str(), p(".tessavirn/own/qj2").c_str()), 0);
  ASSERT_EQ(::symlink("qj2", p(".tessavirn/own/qj").c_str()), 0);
  EXPECT_EQ(t->recheck().error().kind, Kind::Symlink);
}

TEST_F(StoreTest, ListsEntryIdsInByteOrder) {
  auto s = store::PathStore::open(root_, kRoot);
  ASSERT_TRUE(s.has_value());
  const std::string a = std::string(64, 'a') + ".json";
  const std::string zero = std::string(64, '0') + ".json";
  const std::string dir = ".tessavirn/artifacts/rtl/manifests/";
  for (const std::string& n : {a, zero, std::string(64, 'A') + ".json", std::string("notes.txt"),
                               "." + a + ".1.2.tmp", std::string(63, 'b') + ".json"})
    write(dir + n, "{}");
  auto ids = s->list_ids(Dir::Manifests);
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, (std::vector<std::string>{zero, a}));
}

// The strict listing refuses what the lenient one skips; only temporary
// files of an interrupted publication are passed over.
TEST_F(StoreTest, StrictListingRefusesEveryOtherEntry) {
  auto s = store::PathStore::open(root_, kRoot);
  ASSERT_TRUE(s.has_value());
  const store::PathStore::StrictListing actions{"list entries", "read entries", "inspect entry"};
  const std::string dir = ".tessavirn/artifacts/rtl/manifests/";
  const std::string a = std::string(64, 'a') + ".json";
  const std::string zero = std::string(64, '0') + ".json";
  write(dir + a, "{}");
  write(dir + zero, "{}");
  write(dir + "." + a + ".1.2.tmp", "{}");
  write(dir + ".tmp", "{}");
  auto ids = s->list_ids_strict(Dir::Manifests, actions);
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, (std::vector<std::string>{zero, a}));

  struct Case {
    const char* name;
    std::function<void()> add;
    std::function<void()> remove;
    Kind kind;
    std::string path;
    std::string_view action;
  };
  const std::string upper = std::string(64, 'A') + ".json";
  const std::vector<Case> cases = {
      {"upper-case digits", [&] { write(dir + upper, "{}"); }, [&] { ::unlink(p(dir + upper).c_str()); },
       Kind::InvalidName, upper, "unexpected name"},
      {"a note", [&] { write(dir + "notes.txt", ""); }, [&] { ::unlink(p(dir + "notes.txt").c_str()); },
       Kind::InvalidName, "notes.txt", "unexpected name"},
      {"a name that is not UTF-8", [&] { write(dir + "\xff.json", ""); }, [&] { ::unlink(p(dir + "\xff.json").c_str()); },
       Kind::InvalidName, "\xff.json", "name is not UTF-8"},
      {"a subdirectory", [&] { ::mkdir(p(dir + "sub").c_str(), 0700); }, [&] { ::rmdir(p(dir + "sub").c_str()); },
       Kind::NotRegularFile, p(dir + "sub"), ""},
      {"a temporary directory", [&] { ::mkdir(p(dir + ".x.tmp").c_str(), 0700); },
       [&] { ::rmdir(p(dir + ".x.tmp").c_str()); }, Kind::NotRegularFile, p(dir + ".x.tmp"), ""},
      {"a link", [&] { ::symlink(a.c_str(), p(dir + std::string(64, 'b') + ".json").c_str()); },
       [&] { ::unlink(p(dir + std::string(64, 'b') + ".json").c_str()); }, Kind::Symlink,
       p(dir + std::string(64, 'b') + ".json"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.add();
    auto r = s->list_ids_strict(Dir::Manifests, actions);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_EQ(r.error().path, c.path);
    EXPECT_EQ(r.error().action, c.action);
    c.remove();
  }
  // The lenient listing is unchanged by all this.
  write(dir + "notes.txt", "");
  EXPECT_TRUE(s->list_ids(Dir::Manifests).has_value());
  EXPECT_TRUE(s->sync(Dir::Manifests).has_value());
}
