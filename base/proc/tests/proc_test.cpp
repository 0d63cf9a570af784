#include "base/proc/proc.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/io/io.hpp"

namespace proc = quor_base::proc;
using quor_base::fs::UniqueFd;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Starts the command with piped output, reads both streams to their end and reaps.
Outcome run(proc::Command c) {
  c.out = proc::Stdio::Pipe;
  c.err = proc::Stdio::Pipe;
  if (c.in == proc::Stdio::Inherit) c.in = proc::Stdio::Null;
  auto child = proc::spawn(c);
  EXPECT_TRUE(child.has_value()) << (child ? "" : child.error().text());
  if (!child) return {};
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto out = proc::start_capped_reader(child->take_stdout(), 1 << 20, flag);
  auto err = proc::start_capped_reader(child->take_stderr(), 1 << 20, flag);
  Outcome r;
  r.out = out->join().value_or("<read error>");
  r.err = err->join().value_or("<read error>");
  r.status = child->reap().value_or(-1);
  return r;
}

proc::Command sh(const std::string& script) {
  proc::Command c;
  c.program = "/bin/sh";
  c.args = {"-c", script};
  return c;
}

}  // namespace

TEST(Spawn, CapturesBothStreamsAndTheExitStatus) {
  Outcome r = run(sh("echo out; echo err >&2; exit 3"));
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_TRUE(WIFEXITED(r.status));
  EXPECT_TRUE(proc::exited_with(r.status, 3));
}

TEST(Spawn, StartFailuresComeBackAsErrors) {
  UniqueFd file(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  struct Case {
    const char* name;
    proc::Command command;
    int error;
  };
  proc::Command missing;
  missing.program = "/nonexistent/program";
  proc::Command not_executable;
  not_executable.program = "/proc";  // a directory
  proc::Command nul_arg = sh("true");
  nul_arg.args.push_back(std::string("a\0b", 3));
  proc::Command bad_env = sh("true");
  bad_env.set_env = {{"A=B", "1"}};
  proc::Command cwd_on_file = sh("true");
  cwd_on_file.cwd_fd = file.get();
  proc::Command missing_cwd = sh("true");
  missing_cwd.cwd = "/nonexistent/dir";
  Case cases[] = {
      {"missing program", missing, ENOENT},
      {"not executable", not_executable, EACCES},
      {"nul in argument", nul_arg, EINVAL},
      {"equals sign in variable name", bad_env, EINVAL},
      {"working directory descriptor is a file", cwd_on_file, ENOTDIR},
      {"missing working directory", missing_cwd, ENOENT},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = proc::spawn(c.command);
    ASSERT_FALSE(child.has_value());
    EXPECT_EQ(child.error().code, c.error);
  }
}

TEST(Spawn, FindsABareProgramNameOnThePath) {
  proc::Command c;
  c.program = "sh";
  c.args = {"-c", "echo found"};
  EXPECT_EQ(run(c).out, "found\n");
}

TEST(Spawn, EnvironmentControl) {
  ::setenv("QUOR_PROC_TEST_KEEP", "kept", 1);
  ::setenv("QUOR_PROC_TEST_DROP", "dropped", 1);
  proc::Command cleared;
  cleared.program = "/usr/bin/env";
  cleared.clear_env = true;
  cleared.set_env = {{"B", "2"}, {"A", "1"}};
  EXPECT_EQ(run(cleared).out, "B=2\nA=1\n");

  proc::Command empty;
  empty.program = "/usr/bin/env";
  empty.clear_env = true;
  EXPECT_EQ(run(empty).out, "");

  proc::Command edited = sh("echo \"$QUOR_PROC_TEST_KEEP/${QUOR_PROC_TEST_DROP-unset}/$QUOR_PROC_TEST_SET\"");
  edited.unset_env = {"QUOR_PROC_TEST_DROP"};
  edited.set_env = {{"QUOR_PROC_TEST_SET", "set"}};
  EXPECT_EQ(run(edited).out, "kept/unset/set\n");
  ::unsetenv("QUOR_PROC_TEST_KEEP");
  ::unsetenv("QUOR_PROC_TEST_DROP");
}

TEST(Spawn, WorkingDirectoryByPathOrDescriptor) {
  proc::Command by_path;
  by_path.program = "/bin/pwd";
  by_path.cwd = "/proc";
  EXPECT_EQ(run(by_path).out, "/proc\n");

  UniqueFd dir(::open("/sys", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  proc::Command by_fd;
  by_fd.program = "/bin/pwd";
  by_fd.cwd_fd = dir.get();
  EXPECT_EQ(run(by_fd).out, "/sys\n");
}

TEST(Spawn, KeptDescriptorsSurviveExecOthersDoNot) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  UniqueFd r(p[0]), w(p[1]);
  std::string script = "echo through >&" + std::to_string(w.get());

  proc::Command closed = sh(script);
  Outcome first = run(closed);
  EXPECT_FALSE(proc::exited_with(first.status, 0));

  proc::Command kept = sh(script);
  kept.keep_fds = {w.get()};
  Outcome second = run(kept);
  EXPECT_TRUE(proc::exited_with(second.status, 0));
  w.reset();
  auto got = quor_base::io::read_fd_bounded(r.get(), 100);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "through\n");
  // The parent's descriptor keeps its close-on-exec flag.
}

TEST(Spawn, AddressSpaceLimitIsSoftAndHard) {
  proc::Command c = sh("ulimit -S -v; ulimit -H -v");
  c.address_space_limit = std::uint64_t{256} << 20;
  EXPECT_EQ(run(c).out, "262144\n262144\n");
}

TEST(Spawn, StandardStreamsFromFilesAndNull) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  UniqueFd r(p[0]), w(p[1]);
  ASSERT_EQ(::write(w.get(), "input", 5), 5);
  w.reset();
  proc::Command cat;
  cat.program = "/bin/cat";
  cat.in = proc::Stdio::File;
  cat.in_file = r.get();
  EXPECT_EQ(run(cat).out, "input");

  proc::Command null_err = sh("echo gone >&2; echo kept");
  null_err.err = proc::Stdio::Null;
  null_err.out = proc::Stdio::Pipe;
  null_err.in = proc::Stdio::Null;
  auto child = proc::spawn(null_err);
  ASSERT_TRUE(child.has_value());
  EXPECT_FALSE(child->take_stderr().valid());
  auto out = quor_base::io::read_fd_bounded(child->take_stdout().get(), 100);
  EXPECT_EQ(out.value_or(""), "kept\n");
  EXPECT_EQ(child->reap().value_or(-1), 0);
}

TEST(Child, ExitIsObservedWithoutReaping) {
  auto child = proc::spawn(sh("exit 4"));
  ASSERT_TRUE(child.has_value());
  for (;;) {
    auto exited = child->exited_keep_zombie();
    ASSERT_TRUE(exited.has_value());
    if (*exited) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Still a zombie: the pid is held and can be signalled.
  EXPECT_EQ(::kill(child->pid(), 0), 0);
  EXPECT_TRUE(child->exited_keep_zombie().value_or(false));
  auto status = child->reap();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(proc::exited_with(*status, 4));
  EXPECT_TRUE(child->reaped());
}

TEST(Child, TryReapReportsARunningChildAsNotDone) {
  // The child waits on a pipe that stays open until it is killed.
  proc::Command c = sh("read x");
  c.in = proc::Stdio::Pipe;
  auto child = proc::spawn(c);
  ASSERT_TRUE(child.has_value());
  UniqueFd in = child->take_stdin();
  auto early = child->try_reap();
  ASSERT_TRUE(early.has_value());
  EXPECT_FALSE(early->has_value());
  child->kill_and_reap();
  EXPECT_TRUE(child->reaped());
}

TEST(Child, GroupKillReachesGrandchildren) {
  // The grandchild holds the output pipe: end of stream comes only when it dies too.
  proc::Command c = sh("sleep 300 & echo started; wait");
  c.own_process_group = true;
  c.out = proc::Stdio::Pipe;
  c.in = proc::Stdio::Null;
  auto child = proc::spawn(c);
  ASSERT_TRUE(child.has_value());
  UniqueFd out = child->take_stdout();
  char buf[8];
  ASSERT_EQ(::read(out.get(), buf, 8), 8);
  EXPECT_EQ(::getpgid(child->pid()), child->pid());
  child->kill_group_and_reap();
  auto rest = quor_base::io::read_fd_bounded(out.get(), 100);
  ASSERT_TRUE(rest.has_value());
  EXPECT_EQ(*rest, "");
}

TEST(Child, DiesWithItsParent) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  UniqueFd r(p[0]), w(p[1]);
  pid_t middle = ::fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    // exec keeps one process, so nothing else holds the pipe.
    proc::Command c = sh("echo started; exec sleep 300");
    c.kill_with_parent = true;
    c.in = proc::Stdio::Null;
    c.out = proc::Stdio::File;
    c.out_file = w.get();
    auto child = proc::spawn(c);
    if (child) (void)child->take_stdout();
    char buf[8];
    if (!child || ::read(r.get(), buf, 8) != 8) ::_exit(1);
    // Leave without reaping or killing: only the parent-death signal ends the child.
    ::_exit(0);
  }
  w.reset();
  int status = 0;
  ASSERT_EQ(::waitpid(middle, &status, 0), middle);
  ASSERT_TRUE(proc::exited_with(status, 0));
  auto rest = quor_base::io::read_fd_bounded(r.get(), 100);
  ASSERT_TRUE(rest.has_value());
  EXPECT_EQ(*rest, "");
}

TEST(CappedReader, LimitIsInclusive) {
  struct Case {
    const char* name;
    std::uint64_t produced;
    std::uint64_t limit;
    bool over;
  } cases[] = {
      {"exactly the limit", 100, 100, false},
      {"one byte over", 101, 100, true},
      {"zero limit, no output", 0, 0, false},
      {"zero limit, one byte", 1, 0, true},
      {"large below limit", 300000, 300000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    proc::Command cmd = sh("head -c " + std::to_string(c.produced) + " /dev/zero");
    cmd.out = proc::Stdio::Pipe;
    cmd.in = proc::Stdio::Null;
    auto child = proc::spawn(cmd);
    ASSERT_TRUE(child.has_value());
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto reader = proc::start_capped_reader(child->take_stdout(), c.limit, flag);
    ASSERT_TRUE(reader.has_value());
    auto got = reader->join();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(flag->load(), c.over);
    EXPECT_EQ(got->size(), c.over ? c.limit + 1 : c.produced);
    (void)child->reap();
  }
}

TEST(CappedReader, EndlessWriterMeetsABrokenPipe) {
  // The reader stops at limit + 1 and closes the pipe; the writer, with
  // SIGPIPE at its default again, dies of it.
  proc::Command c;
  c.program = "/usr/bin/yes";
  c.out = proc::Stdio::Pipe;
  c.in = proc::Stdio::Null;
  auto child = proc::spawn(c);
  ASSERT_TRUE(child.has_value());
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto reader = proc::start_capped_reader(child->take_stdout(), 1000, flag);
  ASSERT_TRUE(reader.has_value());
  auto got = reader->join();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), 1001u);
  EXPECT_TRUE(flag->load());
  auto status = child->reap();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGPIPE);
}

TEST(CappedReader, FinishedOnlyOnceThePipeHasNoWriterLeft) {
  // A process left behind by the child holds the pipe: the reader is not
  // finished while it lives, and is once it is gone.
  proc::Command c = sh("exec sleep 30");
  c.out = proc::Stdio::Pipe;
  c.in = proc::Stdio::Null;
  auto child = proc::spawn(c);
  ASSERT_TRUE(child.has_value());
  auto reader = proc::start_capped_reader(child->take_stdout(), 10, std::make_shared<std::atomic<bool>>(false));
  ASSERT_TRUE(reader.has_value());
  EXPECT_FALSE(reader->finished());
  child->kill_and_reap();
  auto got = reader->join();
  EXPECT_TRUE(reader->finished());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "");
}

TEST(CappedReader, DetachedReaderOutlivesItsHandle) {
  proc::Command c = sh("echo late");
  c.out = proc::Stdio::Pipe;
  c.in = proc::Stdio::Null;
  auto child = proc::spawn(c);
  ASSERT_TRUE(child.has_value());
  {
    auto reader = proc::start_capped_reader(child->take_stdout(), 10, std::make_shared<std::atomic<bool>>(false));
    ASSERT_TRUE(reader.has_value());
    reader->detach();
  }
  EXPECT_TRUE(proc::exited_with(child->reap().value_or(-1), 0));
}

TEST(Spawn, RunsASealedInMemoryCopyOfAProgram) {
  UniqueFd src(::open("/bin/echo", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(src.valid());
  auto sealed = quor_base::fs::sealed_copy(src.get(), 64u << 20);
  ASSERT_TRUE(sealed.has_value()) << sealed.error().text();
  proc::Command c;
  c.program = sealed->proc_path();
  c.arg0 = "echo";
  c.args = {"from memory"};
  EXPECT_EQ(run(c).out, "from memory\n");
}
