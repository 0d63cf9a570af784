#include "local_runner/runtime/output_set.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/fs/fs.hpp"
#include "base/io/io.hpp"
#include "local_runner/runtime/workspace_input.hpp"

namespace rt = quor_local_runner::runtime;
namespace fs = quor_base::fs;
using E = rt::OutputSetCommitError;
using Files = std::vector<rt::ImmutableOutputFile>;

namespace {

const std::string kJob(64, 'b');
const std::string kSet(64, 'c');

class OutputSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = fs::ScratchDir::create();
    ASSERT_TRUE(d.has_value());
    ws_.emplace(std::move(*d));
    old_umask_ = ::umask(0);
  }
  void TearDown() override { ::umask(old_umask_); }
  const std::string& root() const { return ws_->path(); }
  std::string p(const std::string& rel) const { return root() + "/" + rel; }
  std::string set_path() const { return p("outputs/" + kJob + "/" + kSet); }
  std::string job_path() const { return p("outputs/" + kJob); }
  std::expected<void, E> commit(const Files& files, const std::string& set = kSet) {
    return rt::commit_immutable_output_set(root(), kJob, set, files);
  }
  std::vector<std::string> names(const std::string& path) const {
    auto d = fs::open_dir_path_nofollow(path);
    if (!d) return {"<missing>"};
    return fs::list_dir_fd(d->get()).value_or(std::vector<std::string>{"<error>"});
  }
  std::string read(const std::string& path) const {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    auto r = quor_base::io::read_fd_bounded(fd, 1 << 20);
    ::close(fd);
    return r.value_or("<error>");
  }
  mode_t mode(const std::string& path) const {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode;
  }

  std::optional<fs::ScratchDir> ws_;
  mode_t old_umask_ = 0;
};

const Files kThree{{".tessavirn-output-set.json", "{\"files\":2}"}, {"a.json", "{\"a\":1}"}, {"b.bin", "\x00\x01"}};

}  // namespace

TEST_F(OutputSetTest, CommitsASetWithPrivateModes) {
  ASSERT_TRUE(commit(kThree).has_value());
  EXPECT_EQ(names(set_path()), (std::vector<std::string>{".tessavirn-output-set.json", "a.json", "b.bin"}));
  EXPECT_EQ(read(set_path() + "/a.json"), "{\"a\":1}");
  EXPECT_EQ(mode(set_path() + "/a.json"), S_IFREG | 0600);
  EXPECT_EQ(mode(set_path()), S_IFDIR | 0700);
  EXPECT_EQ(mode(job_path()), S_IFDIR | 0700);
  EXPECT_EQ(mode(p("outputs")), S_IFDIR | 0700);
  EXPECT_EQ(names(job_path()), std::vector<std::string>{kSet});

  // The committed files are what the workspace reader serves.
  auto back = rt::read_workspace_input_bounded(root(), "workspace://outputs/" + kJob + "/" + kSet + "/a.json", 100);
  EXPECT_EQ(back.value_or("<error>"), "{\"a\":1}");
}

TEST_F(OutputSetTest, RefusesBadRequestsWithoutTouchingTheDisk) {
  Files too_many;
  for (int i = 0; i < 65; ++i) too_many.push_back({"f" + std::to_string(i), "x"});
  Files sixty_four(too_many.begin(), too_many.begin() + 64);
  struct Case {
    const char* name;
    Files files;
    std::string job, set;
  } cases[] = {
      {"no files", {}, kJob, kSet},
      {"65 files", too_many, kJob, kSet},
      {"repeated name", {{"a", "1"}, {"b", "2"}, {"a", "1"}}, kJob, kSet},
      {"bad file name", {{"a/b", "1"}}, kJob, kSet},
      {"reserved file name", {{"aux", "1"}}, kJob, kSet},
      {"bad job digest", {{"a", "1"}}, "..", kSet},
      {"empty set digest", {{"a", "1"}}, kJob, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = rt::commit_immutable_output_set(root(), c.job, c.set, c.files);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), E::InvalidRequest);
    EXPECT_EQ(names(root()), std::vector<std::string>{});
  }
  EXPECT_TRUE(commit(sixty_four).has_value());
}

TEST_F(OutputSetTest, RepeatedCommitOfTheSameSetSucceedsAndChangesNothing) {
  ASSERT_TRUE(commit(kThree).has_value());
  struct stat before;
  ASSERT_EQ(::stat((set_path() + "/a.json").c_str(), &before), 0);
  ASSERT_TRUE(commit(kThree).has_value());
  // Same files in another order are the same set.
  Files reordered{kThree[2], kThree[0], kThree[1]};
  ASSERT_TRUE(commit(reordered).has_value());
  struct stat after;
  ASSERT_EQ(::stat((set_path() + "/a.json").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(names(job_path()), std::vector<std::string>{kSet});
}

TEST_F(OutputSetTest, AnyDifferenceFromTheExistingSetIsAConflict) {
  ASSERT_TRUE(commit(kThree).has_value());
  Files extra = kThree;
  extra.push_back({"c", "3"});
  Files missing(kThree.begin(), kThree.begin() + 2);
  Files longer = kThree;
  longer[1].bytes += " ";
  Files changed = kThree;
  changed[1].bytes = "{\"a\":2}";
  Files renamed = kThree;
  renamed[1].name = "a2.json";
  struct Case {
    const char* name;
    Files files;
  } cases[] = {{"one more file", extra},
               {"one file fewer", missing},
               {"a byte longer", longer},
               {"a byte different", changed},
               {"another name", renamed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = commit(c.files);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), E::ExistingSetDiffers);
    EXPECT_EQ(read(set_path() + "/a.json"), "{\"a\":1}");
    EXPECT_EQ(names(set_path()).size(), 3u);
    EXPECT_EQ(names(job_path()), std::vector<std::string>{kSet});
  }
}

TEST_F(OutputSetTest, ExistingSetWithALinkOrExtraEntryDiffers) {
  Files one{{"a", "x"}};
  ASSERT_TRUE(commit(one).has_value());
  // A link in place of the file.
  ASSERT_EQ(::unlink((set_path() + "/a").c_str()), 0);
  ASSERT_EQ(::symlink("/etc/hostname", (set_path() + "/a").c_str()), 0);
  EXPECT_EQ(commit(one).error(), E::ExistingSetDiffers);
  // A set name taken by a plain file.
  const std::string other(64, 'd');
  ASSERT_EQ(::close(::open((job_path() + "/" + other).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)), 0);
  EXPECT_EQ(commit(one, other).error(), E::ExistingSetDiffers);
}

TEST_F(OutputSetTest, SkipsALeftoverStagingName) {
  ASSERT_EQ(::mkdir(p("outputs").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(job_path().c_str(), 0700), 0);
  const std::uint64_t next = rt::staging_sequence.load();
  const std::string stale = ".quor-output." + std::to_string(::getpid()) + "." + std::to_string(next) + ".tmp";
  ASSERT_EQ(::mkdir((job_path() + "/" + stale).c_str(), 0700), 0);
  ASSERT_TRUE(commit(kThree).has_value());
  EXPECT_GE(rt::staging_sequence.load(), next + 2);
  EXPECT_EQ(names(job_path()), (std::vector<std::string>{stale, kSet}));
}

TEST_F(OutputSetTest, RootMustBeARealDirectory) {
  auto other = fs::ScratchDir::create();
  ASSERT_TRUE(other.has_value());
  std::string link = other->path() + "/ws";
  ASSERT_EQ(::symlink(root().c_str(), link.c_str()), 0);
  EXPECT_EQ(rt::commit_immutable_output_set(link, kJob, kSet, kThree).error(), E::Io);
  EXPECT_EQ(names(root()), std::vector<std::string>{});
  EXPECT_EQ(rt::commit_immutable_output_set(root() + "/missing", kJob, kSet, kThree).error(), E::Io);
}

TEST_F(OutputSetTest, OutputsTakenByAFileIsIo) {
  ASSERT_EQ(::close(::open(p("outputs").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)), 0);
  EXPECT_EQ(commit(kThree).error(), E::Io);
  ASSERT_EQ(::unlink(p("outputs").c_str()), 0);
  ASSERT_EQ(::symlink("/tmp", p("outputs").c_str()), 0);
  EXPECT_EQ(commit(kThree).error(), E::Io);
}

TEST_F(OutputSetTest, AFailedWriteLeavesNoStagingAndNoSet) {
  // A file size limit makes the second file's write fail with EFBIG.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Files files{{"first", "12345"}, {"second", std::string(100, 's')}, {"third", "3"}};
  auto r = commit(files);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), E::Io);
  EXPECT_EQ(names(job_path()), std::vector<std::string>{});
}

TEST_F(OutputSetTest, ConcurrentCommitsOfOneSetBothSucceed) {
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i]() { ok[i] = commit(kThree).has_value() ? 1 : 0; });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ok[i], 1) << i;
  EXPECT_EQ(names(job_path()), std::vector<std::string>{kSet});
}

TEST(CleanupStaging, RemovesListedFilesAndReportsLeftovers) {
  auto d = fs::ScratchDir::create();
  ASSERT_TRUE(d.has_value());
  Files files{{"a", "1"}, {"b", "2"}};
  ASSERT_EQ(::mkdirat(d->fd(), "s", 0700), 0);
  ASSERT_EQ(::close(::openat(d->fd(), "s/a", O_WRONLY | O_CREAT | O_CLOEXEC, 0600)), 0);
  // "b" was never written: a missing listed file is fine.
  EXPECT_TRUE(rt::cleanup_staging(d->fd(), "s", files));
  EXPECT_FALSE(fs::lstat_at(d->fd(), "s").has_value());

  ASSERT_EQ(::mkdirat(d->fd(), "t", 0700), 0);
  ASSERT_EQ(::close(::openat(d->fd(), "t/unlisted", O_WRONLY | O_CREAT | O_CLOEXEC, 0600)), 0);
  EXPECT_FALSE(rt::cleanup_staging(d->fd(), "t", files));
  EXPECT_FALSE(rt::cleanup_staging(d->fd(), "missing", files));
}
