#include "local_runner/runtime/pinned_output_set.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>

#include "base/fs/fs.hpp"
#include "local_runner/runtime/output_set.hpp"

namespace rt = quor_local_runner::runtime;
namespace fs = quor_base::fs;
using F = rt::ReadbackFault;
using S = rt::Strictness;

namespace {

const std::string kJob(64, 'b');
const std::string kSet(64, 'c');

struct SetDir {
  fs::ScratchDir ws = fs::ScratchDir::create().value();
  std::string dir() const { return ws.path() + "/outputs/" + kJob + "/" + kSet; }
  SetDir() {
    const std::array<rt::ImmutableOutputFile, 2> files{{{"a.json", "{\"a\":1}"}, {"m.json", "{}"}}};
    EXPECT_TRUE(rt::commit_immutable_output_set(ws.path(), kJob, kSet, files));
  }
  void write(const std::string& name, const std::string& bytes, mode_t mode = 0600) const {
    const std::string path = dir() + "/" + name;
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::fchmod(fd, mode);
    ::close(fd);
  }
  rt::PinnedOutputSet open() const {
    auto root = fs::open_dir_path_nofollow(ws.path());
    EXPECT_TRUE(root);
    return rt::PinnedOutputSet::open(root->get(), kJob, kSet).value();
  }
};

TEST(PinnedOutputSet, ListsExactlyTheExpectedNames) {
  SetDir s;
  const auto set = s.open();
  const std::array<std::string_view, 2> names{"m.json", "a.json"};
  EXPECT_TRUE(set.require_exact_names(names));
  const std::array<std::string_view, 1> fewer{"a.json"};
  EXPECT_EQ(set.require_exact_names(fewer).error(), F::InexactFileSet);
  s.write("extra", "x");
  EXPECT_EQ(set.require_exact_names(names).error(), F::InexactFileSet);
  auto root = fs::open_dir_path_nofollow(s.ws.path());
  EXPECT_EQ(rt::PinnedOutputSet::open(root->get(), kJob, std::string(64, 'd')).error(), F::Io);
}

TEST(PinnedOutputSet, EachStrictnessHoldsFilesToItsRules) {
  struct Case {
    const char* name;
    std::string bytes;
    mode_t mode;
    bool second_link;
    std::uint64_t limit;
    std::optional<F> regular, single_link, owned_private;
  };
  const std::vector<Case> cases{
      {"committed file", "{}", 0600, false, 2, std::nullopt, std::nullopt, std::nullopt},
      {"empty file", "", 0600, false, 2, std::nullopt, F::TooLarge, F::Io},
      {"past the bound", "{ }", 0600, false, 2, F::TooLarge, F::TooLarge, F::Io},
      {"second link", "{}", 0600, true, 2, std::nullopt, F::Io, F::Io},
      {"readable by others", "{}", 0644, false, 2, std::nullopt, std::nullopt, F::Io},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDir s;
    s.write("f", c.bytes, c.mode);
    if (c.second_link) {
      ASSERT_EQ(::link((s.dir() + "/f").c_str(), (s.ws.path() + "/g").c_str()), 0);
    }
    const auto set = s.open();
    for (auto [strictness, expected] : {std::pair{S::Regular, c.regular}, std::pair{S::SingleLink, c.single_link},
                                        std::pair{S::OwnedPrivate, c.owned_private}}) {
      auto pinned = set.pin("f", c.limit, strictness);
      if (expected) {
        ASSERT_FALSE(pinned);
        EXPECT_EQ(pinned.error(), *expected);
      } else {
        ASSERT_TRUE(pinned);
        EXPECT_EQ(pinned->read_bounded().value(), c.bytes);
        EXPECT_TRUE(pinned->verify_unchanged());
      }
    }
  }
}

TEST(PinnedOutputSet, AChangeAfterPinningIsReported) {
  SetDir s;
  const auto set = s.open();
  auto pinned = set.pin("a.json", 1024, S::SingleLink);
  ASSERT_TRUE(pinned);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (s.dir() + "/a.json").c_str(), times, 0), 0);
  EXPECT_EQ(pinned->verify_unchanged().error(), F::Changed);
  EXPECT_EQ(pinned->read_bounded().error(), F::Changed);
  auto again = set.pin("a.json", 1024, S::SingleLink);
  EXPECT_FALSE(again->same_snapshot(*set.pin("m.json", 1024, S::SingleLink)));
  EXPECT_TRUE(again->same_snapshot(*set.pin("a.json", 1024, S::SingleLink)));
  // A link in place of a file is never followed.
  ASSERT_EQ(::unlink((s.dir() + "/m.json").c_str()), 0);
  ASSERT_EQ(::symlink((s.dir() + "/a.json").c_str(), (s.dir() + "/m.json").c_str()), 0);
  EXPECT_EQ(set.pin("m.json", 1024, S::Regular).error(), F::Io);
}

}  // namespace
