#include "local_runner/runtime/self_worker.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/fs/fs.hpp"
#include "base/io/io.hpp"
#include "base/testing/testing.hpp"

namespace rt = quor_local_runner::runtime;
namespace fs = quor_base::fs;
using SE = rt::SelfWorkerError;

namespace {

constexpr rt::FrameMagic kMagic{'Q', 'U', 'O', 'R', 'T', 'S', 'T', '1'};
constexpr std::uint64_t kMiB = 1u << 20;
constexpr std::uint64_t kLimit = 256 * kMiB;
constexpr std::uint64_t kFloor = 16 * kMiB;  // the worker program's own floor

std::string worker_path() { return QUOR_TEST_BIN_DIR + "/quor_local_runner_test_worker"; }

struct WorkerRun {
  std::string word;
  std::string payload1 = "job";
  std::string payload2 = "/workspace";
  std::uint64_t memory = kLimit;
  std::uint64_t minimum = kFloor;
  std::uint64_t seconds = 30;
  std::uint32_t nanos = 0;
  std::uint64_t bound = kMiB;
  rt::FrameMagic magic = kMagic;
  std::string executable = worker_path();
};

std::expected<std::string, SE> supervise(const WorkerRun& r) {
  return rt::supervise_linux_self_worker(r.executable, r.word, r.magic, r.payload1, r.payload2, r.memory, r.minimum,
                                         r.seconds, r.nanos, r.bound);
}

std::string describe(const std::expected<std::string, SE>& r) {
  if (r) return "reply of " + std::to_string(r->size()) + " bytes";
  switch (r.error()) {
    case SE::Start:
      return "Start";
    case SE::Failed:
      return "Failed";
    case SE::WallTime:
      return "WallTime";
  }
  return "?";
}

// The supervising process ignores SIGPIPE, as every program of the suite does.
class SelfWorkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { quor_base::io::init_process(); }
};

}  // namespace

TEST_F(SelfWorkerTest, RoundTripsTheFrameAndReturnsTheReply) {
  auto r = supervise({.word = "echo", .payload1 = "{\"job\":1}", .payload2 = "/ws/root"});
  ASSERT_TRUE(r.has_value()) << describe(r);
  EXPECT_EQ(*r, "{\"job\":1}|/ws/root");

  auto empty = supervise({.word = "echo", .payload1 = "", .payload2 = ""});
  ASSERT_TRUE(empty.has_value()) << describe(empty);
  EXPECT_EQ(*empty, "|");
}

TEST_F(SelfWorkerTest, WorkerRunsInAPlainCappedEnvironment) {
  auto r = supervise({.word = "describe"});
  ASSERT_TRUE(r.has_value()) << describe(r);
  EXPECT_EQ(*r, "as=268435456/268435456 env=0 stderr=/dev/null group_leader=yes");
}

TEST_F(SelfWorkerTest, MemoryLimitMustReachTheMinimum) {
  auto equal = supervise({.word = "echo", .memory = kLimit, .minimum = kLimit});
  EXPECT_TRUE(equal.has_value()) << describe(equal);
  struct Case {
    const char* name;
    std::uint64_t memory, minimum;
  } cases[] = {{"one byte below", kLimit - 1, kLimit}, {"unlimited", UINT64_MAX, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = supervise({.word = "echo", .memory = c.memory, .minimum = c.minimum});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), SE::Start);
  }
}

TEST_F(SelfWorkerTest, ExecutableMustBeARegularFile) {
  auto dir = fs::ScratchDir::create();
  ASSERT_TRUE(dir.has_value());
  std::string link = dir->path() + "/worker-link";
  ASSERT_EQ(::symlink(worker_path().c_str(), link.c_str()), 0);
  for (const std::string& exe : {dir->path() + "/missing", link, dir->path(), std::string()}) {
    SCOPED_TRACE(exe);
    auto r = supervise({.word = "echo", .executable = exe});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), SE::Start);
  }
  // A regular file that cannot be executed fails in the spawn: Start as well.
  std::string plain = dir->path() + "/plain";
  { std::ofstream(plain) << "not a program"; }
  auto r = supervise({.word = "echo", .executable = plain});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), SE::Start);
}

TEST_F(SelfWorkerTest, UnrepresentableDeadlineIsWallTimeBeforeStarting) {
  for (std::uint64_t seconds : {UINT64_MAX, std::uint64_t{1} << 62, std::uint64_t{9223372036}}) {
    SCOPED_TRACE(seconds);
    auto r = supervise({.word = "echo", .seconds = seconds, .nanos = 999999999});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), SE::WallTime);
  }
}

TEST_F(SelfWorkerTest, DeadlineKillsTheWorkerAndItsGroup) {
  auto dir = fs::ScratchDir::create();
  ASSERT_TRUE(dir.has_value());
  // The grandchild keeps the reply pipe open: the call can only return once
  // the whole group is dead.
  auto r = supervise({.word = "sleep", .payload2 = dir->path(), .seconds = 1, .nanos = 0});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), SE::WallTime);
  std::ifstream pid_file(dir->path() + "/grandchild.pid");
  long pid = 0;
  if (pid_file >> pid) {
    // Gone, or a zombie waiting for its new parent to reap it.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string ignored, comm, state;
    if (stat >> ignored >> comm >> state) {
      EXPECT_EQ(state, "Z");
    }
  }
}

TEST_F(SelfWorkerTest, ReplyBoundIsInclusive) {
  const std::uint64_t bound = 200000;  // spans several 64 KiB reads
  auto exact = supervise({.word = "reply-n", .payload1 = std::to_string(bound), .bound = bound});
  ASSERT_TRUE(exact.has_value()) << describe(exact);
  EXPECT_EQ(exact->size(), bound);
  auto over = supervise({.word = "reply-n", .payload1 = std::to_string(bound + 1), .bound = bound});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), SE::Failed);
  auto zero = supervise({.word = "reply-n", .payload1 = "0", .bound = 0});
  ASSERT_TRUE(zero.has_value()) << describe(zero);
  EXPECT_EQ(*zero, "");
}

TEST_F(SelfWorkerTest, RunsThatDoNotCountAsSuccessAreFailed) {
  struct Case {
    const char* name;
    WorkerRun run;
  } cases[] = {
      {"exit code 3 with a well-formed reply", {.word = "exit3"}},
      {"killed by a signal", {.word = "signal"}},
      {"endless output", {.word = "flood"}},
      {"request not read, larger than a pipe", {.word = "no-read", .payload1 = std::string(4 * kMiB, 'j')}},
      {"wrong frame magic", {.word = "echo", .magic = {'Q', 'U', 'O', 'R', 'X', 'X', 'X', '1'}}},
      {"payload above the worker's bound", {.word = "echo", .payload2 = std::string(4097, 'p')}},
      {"memory below the worker's own floor", {.word = "needs-gib"}},
      {"unknown worker word", {.word = "no-such-mode"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = supervise(c.run);
    ASSERT_FALSE(r.has_value()) << describe(r);
    EXPECT_EQ(r.error(), SE::Failed);
  }
  auto enough = supervise({.word = "needs-gib", .memory = 1024 * kMiB});
  EXPECT_TRUE(enough.has_value()) << describe(enough);
}

TEST_F(SelfWorkerTest, ReplyBeforeRequestDoesNotDeadlock) {
  auto r = supervise({.word = "reply-first", .payload1 = std::string(kMiB, 'j'), .bound = 2 * kMiB});
  ASSERT_TRUE(r.has_value()) << describe(r);
  EXPECT_EQ(r->size(), kMiB);
}

TEST_F(SelfWorkerTest, AddressSpaceLimitBindsTheWorker) {
  auto refused = supervise({.word = "alloc", .payload1 = std::to_string(512 * kMiB)});
  ASSERT_TRUE(refused.has_value()) << describe(refused);
  EXPECT_EQ(*refused, "refused");
  auto granted = supervise({.word = "alloc", .payload1 = std::to_string(kMiB)});
  ASSERT_TRUE(granted.has_value()) << describe(granted);
  EXPECT_EQ(*granted, "granted");
}

TEST_F(SelfWorkerTest, ConcurrentRunsAreIndependent) {
  constexpr int kRuns = 6;
  std::vector<std::string> replies(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i)
    threads.emplace_back([&, i]() {
      auto r = supervise({.word = "echo", .payload1 = "job" + std::to_string(i)});
      replies[i] = r ? *r : describe(r);
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < kRuns; ++i) EXPECT_EQ(replies[i], "job" + std::to_string(i) + "|/workspace");
}

TEST_F(SelfWorkerTest, FixedDescriptorMappings) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  // The source sits well away from the target, so the check below can tell
  // the two apart.
  fs::UniqueFd r(p[0]), w(::fcntl(p[1], F_DUPFD_CLOEXEC, 100));
  ::close(p[1]);
  const rt::FixedDescriptorMapping good[] = {{w.get(), 5}};
  auto ok = rt::supervise_linux_self_worker_with_fixed_fds(worker_path(), "mapped-fd", kMagic,
                                                           std::to_string(w.get()), "", kLimit, kFloor, 30, 0, kMiB,
                                                           good);
  ASSERT_TRUE(ok.has_value()) << describe(ok);
  EXPECT_EQ(*ok, "source closed");
  w.reset();
  EXPECT_EQ(quor_base::io::read_fd_bounded(r.get(), 100).value_or("<error>"), "mapped");

  std::vector<rt::FixedDescriptorMapping> nine;
  for (int i = 0; i < 9; ++i) nine.push_back({0, 10 + i});
  struct Case {
    const char* name;
    std::vector<rt::FixedDescriptorMapping> mappings;
  } cases[] = {
      {"target below 3", {{0, 2}}},
      {"repeated target", {{0, 7}, {1, 7}}},
      {"more than eight", nine},
      {"source not open", {{999, 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bad = rt::supervise_linux_self_worker_with_fixed_fds(worker_path(), "echo", kMagic, "", "", kLimit, kFloor,
                                                              30, 0, kMiB, c.mappings);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), SE::Start);
  }
}

TEST(ChildExitedWithoutReap, LeavesTheChildWaitable) {
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) ::_exit(9);
  for (;;) {
    auto exited = rt::child_exited_without_reap(pid);
    ASSERT_TRUE(exited.has_value());
    if (*exited) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 9);
  EXPECT_FALSE(rt::child_exited_without_reap(pid).has_value());
}

namespace {

// Whether a process is gone or only waits to be reaped by its new parent.
bool dead(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string ignored, comm, state;
  if (!(stat >> ignored >> comm >> state)) return true;
  return state == "Z";
}

}  // namespace

TEST(SelfReexecution, AProgramSupervisesACopyOfItself) {
  auto ok = quor_testing::run_path(worker_path(), {"supervise-self", "echo", "/some/root"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "from-parent|/some/root");
  EXPECT_EQ(ok.err, "");
  auto failed = quor_testing::run_path(worker_path(), {"supervise-self", "exit3", "x"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "Failed");
}

TEST(SelfReexecution, WorkerDiesWithItsSupervisor) {
  auto dir = fs::ScratchDir::create();
  ASSERT_TRUE(dir.has_value());
  quor_base::proc::Command c;
  c.program = worker_path();
  c.args = {"supervise-self", "sleep-solo", dir->path()};
  c.in = quor_base::proc::Stdio::Null;
  c.out = quor_base::proc::Stdio::Null;
  auto supervisor = quor_base::proc::spawn(c);
  ASSERT_TRUE(supervisor.has_value());
  long pid = 0;
  // Wait (boundedly) for the worker to announce itself.
  for (int i = 0; i < 3000 && pid == 0; ++i) {
    std::ifstream f(dir->path() + "/worker.pid");
    if (!(f >> pid)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(pid, 0) << "the worker never started";
  EXPECT_FALSE(dead(pid));
  supervisor->kill_and_reap();
  bool gone = false;
  for (int i = 0; i < 3000 && !gone; ++i) {
    gone = dead(pid);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the worker outlived its supervisor";
}
