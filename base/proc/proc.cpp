#include "base/proc/proc.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

extern char** environ;

namespace quor_base::proc {
namespace {

bool has_nul(ByteView s) { return s.find('\0') != ByteView::npos; }

// Everything the child side reads, built before the fork so the child never
// allocates.
struct Plan {
  std::vector<std::string> candidates;  // exec paths tried in order
  std::vector<char*> argv;
  std::vector<std::string> env_storage;
  std::vector<char*> envp;
  std::string cwd;
  bool has_cwd = false;
  int cwd_fd = -1;
  int std_src[3] = {-1, -1, -1};  // descriptor to place on 0, 1, 2 (-1: inherit)
  std::vector<int> keep_fds;
  bool own_group = false;
  bool kill_with_parent = false;
  pid_t parent = 0;
  bool limit_as = false;
  rlim_t as_limit = 0;
  PreExecFn pre_exec = nullptr;
  void* pre_exec_context = nullptr;
  int report_fd = -1;
};

[[noreturn]] void child_fail(int report_fd, int err) {
  ssize_t ignored = ::write(report_fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// Runs between fork and exec: async-signal-safe calls only.
[[noreturn]] void child_side(const Plan& p) {
  if (p.own_group && ::setpgid(0, 0) != 0) child_fail(p.report_fd, errno);

  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, nullptr);

  // A source that already sits on 0..2 could be overwritten by an earlier
  // dup2, so every source is first moved above 2.
  int src[3];
  for (int i = 0; i < 3; ++i) {
    src[i] = p.std_src[i];
    if (src[i] >= 0 && src[i] < 3) {
      src[i] = ::fcntl(src[i], F_DUPFD_CLOEXEC, 3);
      if (src[i] < 0) child_fail(p.report_fd, errno);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (src[i] < 0) continue;
    if (::dup2(src[i], i) != i) child_fail(p.report_fd, errno);
  }

  if (p.has_cwd && ::chdir(p.cwd.c_str()) != 0) child_fail(p.report_fd, errno);
  if (p.cwd_fd >= 0 && ::fchdir(p.cwd_fd) != 0) child_fail(p.report_fd, errno);

  for (int fd : p.keep_fds) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) child_fail(p.report_fd, errno);
    if (::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) != 0) child_fail(p.report_fd, errno);
  }

  if (p.pre_exec != nullptr) {
    int e = p.pre_exec(p.pre_exec_context);
    if (e != 0) child_fail(p.report_fd, e);
  }

  if (p.kill_with_parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) child_fail(p.report_fd, errno);
    // The parent may have died before the signal was armed.
    if (::getppid() != p.parent) child_fail(p.report_fd, ESRCH);
  }
  if (p.limit_as) {
    struct rlimit rl;
    rl.rlim_cur = p.as_limit;
    rl.rlim_max = p.as_limit;
    if (::setrlimit(RLIMIT_AS, &rl) != 0) child_fail(p.report_fd, errno);
  }

  int last = ENOENT;
  for (const auto& path : p.candidates) {
    ::execve(path.c_str(), p.argv.data(), p.envp.data());
    last = errno;
    // Keep searching only past names that are not there.
    if (last != ENOENT && last != ENOTDIR && last != EACCES) break;
  }
  child_fail(p.report_fd, last);
}

std::expected<void, OsError> make_pipe(UniqueFd& r, UniqueFd& w) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(OsError{errno});
  r.reset(fds[0]);
  w.reset(fds[1]);
  return {};
}

}  // namespace

std::expected<Child, OsError> spawn(const Command& c) {
  Plan p;
  try {
    if (c.program.empty() || has_nul(c.program)) return std::unexpected(OsError{ENOENT});
    if (c.program.find('/') != Bytes::npos) {
      p.candidates.push_back(c.program);
    } else {
      const char* path_env = std::getenv("PATH");
      std::string_view search = (path_env != nullptr) ? path_env : "/usr/bin:/bin";
      std::size_t pos = 0;
      for (;;) {
        std::size_t colon = search.find(':', pos);
        std::string_view dir = search.substr(pos, colon == std::string_view::npos ? search.npos : colon - pos);
        std::string cand(dir.empty() ? "." : dir);
        cand += '/';
        cand += c.program;
        p.candidates.push_back(std::move(cand));
        if (colon == std::string_view::npos) break;
        pos = colon + 1;
      }
    }

    std::vector<Bytes> argv_storage;
    argv_storage.push_back(c.arg0 ? *c.arg0 : c.program);
    for (const auto& a : c.args) argv_storage.push_back(a);
    for (const auto& a : argv_storage)
      if (has_nul(a)) return std::unexpected(OsError{EINVAL});

    // Environment: inherited (unless cleared), minus unset names and names
    // that are set again, plus the set pairs in order.
    auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    auto removed = [&](std::string_view name) {
      for (const auto& u : c.unset_env)
        if (u == name) return true;
      for (const auto& kv : c.set_env)
        if (kv.first == name) return true;
      return false;
    };
    for (const auto& u : c.unset_env)
      if (u.empty() || has_nul(u) || u.find('=') != Bytes::npos) return std::unexpected(OsError{EINVAL});
    for (const auto& kv : c.set_env)
      if (kv.first.empty() || has_nul(kv.first) || kv.first.find('=') != Bytes::npos || has_nul(kv.second))
        return std::unexpected(OsError{EINVAL});
    if (!c.clear_env && environ != nullptr) {
      for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry(*e);
        if (!removed(name_of(entry))) p.env_storage.emplace_back(entry);
      }
    }
    for (const auto& kv : c.set_env) p.env_storage.push_back(kv.first + "=" + kv.second);

    if (c.cwd) {
      if (has_nul(*c.cwd)) return std::unexpected(OsError{EINVAL});
      p.cwd = *c.cwd;
      p.has_cwd = true;
    }
    p.cwd_fd = c.cwd_fd;
    p.keep_fds = c.keep_fds;
    p.own_group = c.own_process_group;
    p.kill_with_parent = c.kill_with_parent;
    if (c.address_space_limit) {
      p.limit_as = true;
      p.as_limit = static_cast<rlim_t>(*c.address_space_limit);
    }
    p.pre_exec = c.pre_exec;
    p.pre_exec_context = c.pre_exec_context;

    // Pointer arrays last: the storage above no longer moves.
    static_assert(sizeof(char) == 1);
    for (auto& a : argv_storage) p.argv.push_back(a.data());
    p.argv.push_back(nullptr);
    for (auto& e : p.env_storage) p.envp.push_back(e.data());
    p.envp.push_back(nullptr);

    UniqueFd null_fd;
    if (c.in == Stdio::Null || c.out == Stdio::Null || c.err == Stdio::Null) {
      int n = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      if (n < 0) return std::unexpected(OsError{errno});
      null_fd.reset(n);
    }
    Child child;
    UniqueFd child_in, child_out, child_err;
    auto setup = [&](Stdio mode, int file, int index, UniqueFd& parent_end, UniqueFd& child_end,
                     bool child_reads) -> std::expected<void, OsError> {
      switch (mode) {
        case Stdio::Inherit:
          p.std_src[index] = -1;
          return {};
        case Stdio::Null:
          p.std_src[index] = null_fd.get();
          return {};
        case Stdio::File:
          if (file < 0) return std::unexpected(OsError{EBADF});
          p.std_src[index] = file;
          return {};
        case Stdio::Pipe: {
          UniqueFd r, w;
          if (auto ok = make_pipe(r, w); !ok) return ok;
          if (child_reads) {
            child_end = std::move(r);
            parent_end = std::move(w);
          } else {
            child_end = std::move(w);
            parent_end = std::move(r);
          }
          p.std_src[index] = child_end.get();
          return {};
        }
      }
      return std::unexpected(OsError{EINVAL});
    };
    if (auto ok = setup(c.in, c.in_file, 0, child.in_, child_in, true); !ok) return std::unexpected(ok.error());
    if (auto ok = setup(c.out, c.out_file, 1, child.out_, child_out, false); !ok) return std::unexpected(ok.error());
    if (auto ok = setup(c.err, c.err_file, 2, child.err_, child_err, false); !ok) return std::unexpected(ok.error());

    UniqueFd report_r, report_w;
    if (auto ok = make_pipe(report_r, report_w); !ok) return std::unexpected(ok.error());
    if (c.bookkeeping_fd_floor > 0 && report_w.get() < c.bookkeeping_fd_floor) {
      int moved = ::fcntl(report_w.get(), F_DUPFD_CLOEXEC, c.bookkeeping_fd_floor);
      if (moved < 0) return std::unexpected(OsError{errno});
      report_w.reset(moved);
    }
    p.report_fd = report_w.get();
    p.parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) return std::unexpected(OsError{errno});
    if (pid == 0) child_side(p);

    // Parent. Setting the group here as well closes the window in which the
    // parent could signal the group before the child has made it.
    if (c.own_process_group) ::setpgid(pid, pid);
    child.pid_ = pid;
    child.reaped_ = false;
    report_w.reset();
    child_in.reset();
    child_out.reset();
    child_err.reset();
    null_fd.reset();

    int child_errno = 0;
    std::size_t got = 0;
    char* dst = reinterpret_cast<char*>(&child_errno);
    for (;;) {
      ssize_t n = ::read(report_r.get(), dst + got, sizeof child_errno - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (got == sizeof child_errno) break;
    }
    if (got > 0) {
      // The child never reached exec: collect it and report why.
      (void)child.reap();
      return std::unexpected(OsError{got == sizeof child_errno ? child_errno : EIO});
    }
    return child;
  } catch (const std::bad_alloc&) {
    return std::unexpected(OsError{ENOMEM});
  } catch (const std::length_error&) {
    return std::unexpected(OsError{ENOMEM});
  }
}

Child::Child(Child&& o) noexcept
    : pid_(o.pid_), reaped_(o.reaped_), in_(std::move(o.in_)), out_(std::move(o.out_)), err_(std::move(o.err_)) {
  o.pid_ = -1;
  o.reaped_ = true;
}

Child& Child::operator=(Child&& o) noexcept {
  if (this != &o) {
    if (!reaped_) kill_and_reap();
    pid_ = o.pid_;
    reaped_ = o.reaped_;
    in_ = std::move(o.in_);
    out_ = std::move(o.out_);
    err_ = std::move(o.err_);
    o.pid_ = -1;
    o.reaped_ = true;
  }
  return *this;
}

Child::~Child() {
  in_.reset();
  out_.reset();
  err_.reset();
  if (!reaped_) kill_and_reap();
}

std::expected<bool, OsError> Child::exited_keep_zombie() {
  if (reaped_) return true;
  for (;;) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return std::unexpected(OsError{errno});
    }
    return info.si_pid != 0;
  }
}

std::expected<std::optional<int>, OsError> Child::try_reap() {
  if (reaped_) return std::unexpected(OsError{ECHILD});
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(OsError{errno});
    }
    if (r == 0) return std::expected<std::optional<int>, OsError>(std::in_place, std::nullopt);
    reaped_ = true;
    return std::optional<int>(status);
  }
}

std::expected<int, OsError> Child::reap() {
  if (reaped_) return std::unexpected(OsError{ECHILD});
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, 0) < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      if (e == ECHILD) reaped_ = true;
      return std::unexpected(OsError{e});
    }
    reaped_ = true;
    return status;
  }
}

void Child::signal(int sig) const {
  if (!reaped_ && pid_ > 0) ::kill(pid_, sig);
}

void Child::signal_group(int sig) const {
  if (!reaped_ && pid_ > 0) ::kill(-pid_, sig);
}

void Child::kill_group_and_reap() {
  if (reaped_) return;
  signal_group(SIGKILL);
  signal(SIGKILL);
  (void)reap();
}

void Child::kill_and_reap() {
  if (reaped_) return;
  signal(SIGKILL);
  (void)reap();
}

bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

ReaderResult read_capped(int fd, std::uint64_t limit, std::atomic<bool>& over_limit) {
  constexpr std::size_t kChunk = 65536;
  Bytes out;
  try {
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, kChunk)));
    const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
    char buf[kChunk];
    while (out.size() < cap) {
      std::uint64_t want = std::min<std::uint64_t>(kChunk, cap - out.size());
      ssize_t n = ::read(fd, buf, static_cast<std::size_t>(want));
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(ReaderFault{ReaderFault::Kind::Io, errno});
      }
      if (n == 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(ReaderFault{ReaderFault::Kind::Allocation, ENOMEM});
  } catch (const std::length_error&) {
    return std::unexpected(ReaderFault{ReaderFault::Kind::Allocation, ENOMEM});
  }
  if (out.size() > limit) over_limit.store(true);
  return out;
}

CappedReader& CappedReader::operator=(CappedReader&& o) noexcept {
  if (this != &o) {
    if (thread_.joinable()) thread_.join();
    state_ = std::move(o.state_);
    thread_ = std::move(o.thread_);
  }
  return *this;
}

CappedReader::~CappedReader() {
  if (thread_.joinable()) thread_.join();
}

ReaderResult CappedReader::join() {
  if (thread_.joinable()) thread_.join();
  if (!state_) return std::unexpected(ReaderFault{ReaderFault::Kind::Io, EINVAL});
  return std::move(state_->result);
}

void CappedReader::detach() {
  if (thread_.joinable()) thread_.detach();
}

std::expected<CappedReader, OsError> start_capped_reader(UniqueFd fd, std::uint64_t limit,
                                                         std::shared_ptr<std::atomic<bool>> over_limit) {
  CappedReader r;
  try {
    r.state_ = std::make_shared<CappedReader::State>();
    auto state = r.state_;
    int raw = fd.release();
    try {
      r.thread_ = std::thread([state, raw, limit, flag = std::move(over_limit)]() {
        {
          UniqueFd owned(raw);  // closed when the reader stops, whatever happened
          state->result = read_capped(owned.get(), limit, *flag);
        }
        state->done.store(true, std::memory_order_release);
      });
    } catch (...) {
      ::close(raw);
      throw;
    }
  } catch (const std::system_error& e) {
    return std::unexpected(OsError{e.code().value() != 0 ? e.code().value() : EAGAIN});
  } catch (const std::bad_alloc&) {
    return std::unexpected(OsError{ENOMEM});
  }
  return r;
}

}  // namespace quor_base::proc
