#pragma once
// Child processes: start, observe, stop, and read their output within a byte
// cap. Only mechanics live here; each caller keeps its own timings, caps,
// kill order and messages.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/fs/fs.hpp"

namespace quor_base::proc {

using fs::UniqueFd;

enum class Stdio : std::uint8_t { Inherit, Null, Pipe, File };

// A step run in the child after the standard streams, working directory and
// kept descriptors are set up and before the parent-death signal, the
// address-space limit and exec. It runs between fork and exec, so it may call
// async-signal-safe functions only (no allocation, no locks). It returns 0 or
// an errno value, which fails the spawn with that error.
using PreExecFn = int (*)(void* context);

struct Command {
  // With a "/" the path is used as it stands; without one it is looked up in
  // the parent's PATH (default "/usr/bin:/bin") before the fork.
  Bytes program;
  std::vector<Bytes> args;  // after argv[0]
  std::optional<Bytes> arg0;  // argv[0]; the program when absent

  bool clear_env = false;                         // start from an empty environment
  std::vector<std::pair<Bytes, Bytes>> set_env;   // applied after clearing and unsetting
  std::vector<Bytes> unset_env;

  std::optional<Bytes> cwd;  // chdir in the child
  int cwd_fd = -1;           // fchdir in the child (a pinned directory); the caller keeps it open

  Stdio in = Stdio::Inherit, out = Stdio::Inherit, err = Stdio::Inherit;
  int in_file = -1, out_file = -1, err_file = -1;  // for Stdio::File; the caller keeps them open

  bool own_process_group = false;  // the child leads a new group (its pgid is its pid)
  bool kill_with_parent = false;   // PR_SET_PDEATHSIG(SIGKILL), then the parent pid is checked again
  std::optional<std::uint64_t> address_space_limit;  // RLIMIT_AS soft = hard
  std::vector<int> keep_fds;  // FD_CLOEXEC cleared in the child (for /proc/self/fd/N paths)

  PreExecFn pre_exec = nullptr;
  void* pre_exec_context = nullptr;
  // When above 0, the descriptor the child uses to report a failed start is
  // placed at or above this number, out of the way of descriptors that
  // pre_exec places below it.
  int bookkeeping_fd_floor = 0;
};

// A started child. Unless it was reaped, destruction kills it (SIGKILL) and
// reaps it, so no zombie outlives its owner.
class Child {
 public:
  Child() = default;
  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  bool reaped() const { return reaped_; }

  // The parent's ends of the pipes asked for (invalid when not a pipe or taken).
  UniqueFd take_stdin() { return std::move(in_); }
  UniqueFd take_stdout() { return std::move(out_); }
  UniqueFd take_stderr() { return std::move(err_); }

  // waitid(WEXITED | WNOHANG | WNOWAIT): whether the child has ended, leaving
  // it waitable, so its pid and group id cannot be reused before a group kill.
  std::expected<bool, OsError> exited_keep_zombie();
  // waitpid(WNOHANG): the raw wait status once the child has ended (reaping it).
  std::expected<std::optional<int>, OsError> try_reap();
  // Blocking waitpid; the raw wait status.
  std::expected<int, OsError> reap();

  // kill(pid, sig) / kill(-pid, sig); errors are ignored (the child may be gone).
  void signal(int sig) const;
  void signal_group(int sig) const;
  // SIGKILL to the child's group, SIGKILL to the child, then a blocking reap;
  // every error is ignored.
  void kill_group_and_reap();
  // SIGKILL to the child only, then a blocking reap; errors ignored.
  void kill_and_reap();

 private:
  friend std::expected<Child, OsError> spawn(const Command&);
  pid_t pid_ = -1;
  bool reaped_ = true;
  UniqueFd in_, out_, err_;
};

// fork + exec. Everything the child needs is prepared before the fork; the
// child side uses async-signal-safe calls only and reports any failure
// (including exec's) through a close-on-exec pipe, so a failed start is an
// error here, never a child that exits 127. SIGPIPE is reset to its default
// and the signal mask cleared in the child.
std::expected<Child, OsError> spawn(const Command& command);

// Raw wait status helpers.
bool exited_with(int status, int code);  // WIFEXITED && WEXITSTATUS == code

// A thread that reads one pipe to its end, keeping at most limit + 1 bytes.
// It stops reading (and closes the pipe, so further writes of the child fail
// as broken pipes) once it holds more than `limit` bytes, and then sets the
// shared flag. The flag and the result are shared with the thread, so the
// reader may be detached safely.
struct ReaderFault {
  enum class Kind : std::uint8_t { Io, Allocation } kind = Kind::Io;
  int os_error = 0;
};
using ReaderResult = std::expected<Bytes, ReaderFault>;

class CappedReader {
 public:
  CappedReader() = default;
  CappedReader(CappedReader&&) noexcept = default;
  CappedReader& operator=(CappedReader&&) noexcept;
  ~CappedReader();  // joins a thread still running

  ReaderResult join();
  void detach();
  bool joinable() const { return thread_.joinable(); }
  // The reader has stopped and closed its pipe, so join() returns at once.
  // A caller can thus bound how long it waits for a stream that a process
  // left behind by the child keeps open.
  bool finished() const { return state_ && state_->done.load(std::memory_order_acquire); }

 private:
  friend std::expected<CappedReader, OsError> start_capped_reader(UniqueFd, std::uint64_t,
                                                                  std::shared_ptr<std::atomic<bool>>);
  struct State {
    ReaderResult result = Bytes();
    std::atomic<bool> done{false};
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// Starts the reader thread; a thread that cannot be started is an OS error
// (the descriptor is closed).
std::expected<CappedReader, OsError> start_capped_reader(UniqueFd fd, std::uint64_t limit,
                                                         std::shared_ptr<std::atomic<bool>> over_limit);

// The reader's body, usable on any thread: reads until end of stream or
// limit + 1 bytes (EINTR retried), reserving at most 64 KiB up front.
ReaderResult read_capped(int fd, std::uint64_t limit, std::atomic<bool>& over_limit);

}  // namespace quor_base::proc
