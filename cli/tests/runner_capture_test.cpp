// Child runs with capped capture, with a request and with a deadline, on
// real /bin/sh children.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "cli/runner/child_run.hpp"
#include "cli/runner/deadline_run.hpp"
#include "cli/tests/runner_support.hpp"

namespace {

using namespace quor_cli::runner;
using quor_base::proc::Command;
using quor_base::proc::Stdio;

Command shell(const std::string& script, bool with_stdin = false) {
  Command c;
  c.program = "/bin/sh";
  c.args = {"-c", script};
  c.in = with_stdin ? Stdio::Pipe : Stdio::Null;
  c.out = Stdio::Pipe;
  c.err = Stdio::Pipe;
  return c;
}

bool limits_exceeded(const std::expected<ChildOutput, CaptureError>& r) {
  return !r && std::holds_alternative<LimitsExceeded>(r.error());
}

TEST(RunnerCapture, OutputUpToTheCapIsKeptAndOneByteMoreIsRefused) {
  struct Case {
    const char* name;
    const char* script;
    std::uint64_t out_limit, err_limit;
    bool exceeded;
    std::string out, err;
  };
  const Case cases[] = {
      {"stdout exactly at the cap", "printf abcd; printf xy >&2", 4, 2, false, "abcd", "xy"},
      {"stdout one over the cap", "printf abcde", 4, 2, true, "", ""},
      {"stderr one over the cap", "printf xyz >&2", 4, 2, true, "", ""},
      {"a zero cap takes empty output", "exit 0", 0, 0, false, "", ""},
      {"a zero cap refuses one byte", "printf a", 0, 0, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_child_with_capture(shell(c.script), std::nullopt, c.out_limit, c.err_limit);
    if (c.exceeded) {
      EXPECT_TRUE(limits_exceeded(r));
      continue;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->out, c.out);
    EXPECT_EQ(r->err, c.err);
    EXPECT_TRUE(r->exited());
    EXPECT_EQ(r->exit_code(), 0);
  }
}

TEST(RunnerCapture, EndlessWriterIsKilledOnceOverTheCap) {
  auto r = run_child_with_capture(shell("while :; do echo yyyyyyyyyyyyyyyyyyyy; done"), std::nullopt, 65536, 1024);
  EXPECT_TRUE(limits_exceeded(r));
}

TEST(RunnerCapture, LargeStandardErrorAfterTheRequestIsOverItsCap) {
  std::string request = "{\"op\":1}";
  auto r = run_child_with_capture(shell("cat >/dev/null; head -c 10485760 /dev/zero >&2; exit 0", true),
                                  ByteView(request), 65536, 65536);
  EXPECT_TRUE(limits_exceeded(r));
}

TEST(RunnerCapture, RequestReachesTheChildWithEndOfInput) {
  std::string request(20000, 'q');
  auto r = run_child_with_capture(shell("wc -c; echo done >&2", true), ByteView(request), 100, 100);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->out, "20000\n");
  EXPECT_EQ(r->err, "done\n");
}

TEST(RunnerCapture, ChildThatExitsBeforeTakingItsRequestIsABrokenPipe) {
  // More than a pipe holds, so the write is still going when the child ends.
  std::string request(1 << 20, 'r');
  auto r = run_child_with_capture(shell("exit 0", true), ByteView(request), 100, 100);
  ASSERT_FALSE(r.has_value());
  auto* e = std::get_if<IoError>(&r.error());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, IoKind::BrokenPipe);
  EXPECT_EQ(e->text, "Broken pipe (os error 32)");

  auto plain = run_child_with_request(shell("exit 0", true), request);
  ASSERT_FALSE(plain.has_value());
  EXPECT_EQ(plain.error().text, "Broken pipe (os error 32)");
}

TEST(RunnerCapture, ExitStatusAndSignalAreKept) {
  auto three = run_child_with_capture(shell("echo out; exit 3"), std::nullopt, 100, 100);
  ASSERT_TRUE(three.has_value());
  EXPECT_TRUE(three->exited());
  EXPECT_EQ(three->exit_code(), 3);
  EXPECT_EQ(three->out, "out\n");

  auto killed = run_child_collect(shell("kill -9 $$"));
  ASSERT_TRUE(killed.has_value());
  EXPECT_FALSE(killed->exited());
  EXPECT_TRUE(WIFSIGNALED(killed->wait_status));
}

TEST(RunnerCapture, PinnedDirectoryThatIsNotADirectoryFailsTheStart) {
  runner_test::Install inst;
  std::string file = inst.write("plain", "x");
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Command c = shell("pwd");
  pin_working_directory(c, fd);
  auto r = run_child_with_capture(c, std::nullopt, 100, 100);
  ::close(fd);
  ASSERT_FALSE(r.has_value());
  auto* e = std::get_if<IoError>(&r.error());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->text, "Not a directory (os error 20)");
}

TEST(RunnerCapture, OutputHeldOpenByALeftoverProcessDoesNotHangTheRun) {
  // The grandchild keeps standard output open after the child has exited.
  auto r = run_child_with_capture(shell("sleep 5 & echo started"), std::nullopt, 100, 100);
  ASSERT_FALSE(r.has_value());
  auto* e = std::get_if<IoError>(&r.error());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->text, kOutputLeftOpen);

  auto plain = run_child_collect(shell("sleep 5 & exit 0"));
  ASSERT_FALSE(plain.has_value());
  EXPECT_EQ(plain.error().text, kOutputLeftOpen);
}

TEST(RunnerCapture, UncappedRunsCollectEverything) {
  auto big = run_child_collect(shell("head -c 3000000 /dev/zero; head -c 70000 /dev/zero >&2"));
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->out.size(), 3000000u);
  EXPECT_EQ(big->err.size(), 70000u);

  auto echoed = run_child_with_request(shell("cat", true), "request bytes");
  ASSERT_TRUE(echoed.has_value());
  EXPECT_EQ(echoed->out, "request bytes");
}

Command three_pipes(const std::string& script) {
  Command c = shell(script, true);
  return c;
}

TEST(RunnerDeadline, RunsWithinTheDeadline) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto r = run_child_with_deadline(three_pipes("cat; echo e >&2"), "search request", 100, 100, deadline);
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->out, "search request");
  EXPECT_EQ(r->err, "e\n");
}

TEST(RunnerDeadline, FailuresCarryTheirFixedTexts) {
  struct Case {
    const char* name;
    const char* script;
    std::uint64_t out_limit;
    std::chrono::milliseconds budget;
    IoKind kind;
    std::string_view text;
  };
  const Case cases[] = {
      {"deadline already passed", "cat", 100, std::chrono::milliseconds(-1), IoKind::TimedOut,
       kSearchDeadlineExceeded},
      {"child outlives the deadline", "cat >/dev/null; exec sleep 30", 100, std::chrono::milliseconds(200),
       IoKind::TimedOut, kSearchDeadlineExceeded},
      {"output over its cap", "cat >/dev/null; head -c 5000 /dev/zero", 4096, std::chrono::seconds(60),
       IoKind::Other, kSearchCaptureLimitExceeded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_child_with_deadline(three_pipes(c.script), "q", c.out_limit, 100,
                                     std::chrono::steady_clock::now() + c.budget);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_EQ(r.error().text, c.text);
  }
}

}  // namespace
