#include "local_runner/runtime/self_worker.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <thread>

namespace quor_local_runner::runtime {
namespace {

namespace proc = quor_base::proc;
using quor_base::fs::UniqueFd;
using Clock = std::chrono::steady_clock;

constexpr auto kPollPeriod = std::chrono::milliseconds(1);

struct PreparedMapping {
  int source;
  int duplicate;
  int target;
};

// Lives in the parent's memory; the child reads its copy after fork.
struct PreparedMappings {
  std::size_t count = 0;
  std::array<PreparedMapping, kMaxFixedDescriptorMappings> items{};
};

// Pre-exec step: async-signal-safe calls only.
int apply_mappings(void* context) {
  const auto* m = static_cast<const PreparedMappings*>(context);
  for (std::size_t i = 0; i < m->count; ++i) {
    const auto& p = m->items[i];
    if (::dup2(p.duplicate, p.target) != p.target) return errno != 0 ? errno : EBADF;
  }
  for (std::size_t i = 0; i < m->count; ++i) {
    if (::close(m->items[i].duplicate) != 0) return errno;
  }
  for (std::size_t i = 0; i < m->count; ++i) {
    int source = m->items[i].source;
    if (source < 3) continue;
    bool is_target = false, closed_before = false;
    for (std::size_t j = 0; j < m->count; ++j) is_target = is_target || m->items[j].target == source;
    for (std::size_t j = 0; j < i; ++j) closed_before = closed_before || m->items[j].source == source;
    if (is_target || closed_before) continue;
    if (::close(source) != 0) return errno;
  }
  return 0;
}

// The program to run and its settings; the mappings' hook is installed only
// when there are mappings. The parent's pid is recorded by spawn just before
// the fork and checked again in the child after the parent-death signal is set.
void configure_linux_worker_process(proc::Command& command, std::uint64_t memory_limit,
                                    PreparedMappings* prepared) {
  command.own_process_group = true;
  command.kill_with_parent = true;
  command.address_space_limit = memory_limit;
  if (prepared != nullptr && prepared->count > 0) {
    command.pre_exec = &apply_mappings;
    command.pre_exec_context = prepared;
  }
}

void name_this_thread(std::string_view name) {
  // The kernel keeps 15 bytes of a thread name and cuts the rest.
  char buf[16];
  std::size_t n = std::min<std::size_t>(name.size(), sizeof buf - 1);
  std::memcpy(buf, name.data(), n);
  buf[n] = '\0';
  ::prctl(PR_SET_NAME, buf, 0, 0, 0);
}

// The outcome of a named thread: nullopt when it ended abnormally.
template <class T>
using ThreadOutcome = std::optional<T>;

std::expected<void, std::error_code> write_worker_request_frame(UniqueFd in, FrameMagic magic, const Bytes& p1,
                                                                const Bytes& p2) {
  auto r = write_two_part_request(in.get(), magic, p1, p2);
  in.reset();  // end of stream for the worker, in every case
  return r;
}

std::expected<Bytes, std::error_code> read_worker_response(UniqueFd out, std::uint64_t bound) {
  auto r = read_bounded_to_end(out.get(), bound);
  out.reset();  // a worker that keeps writing now meets a broken pipe
  return r;
}

}  // namespace

std::expected<bool, std::error_code> child_exited_without_reap(pid_t pid) {
  for (;;) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
    return info.si_pid != 0;
  }
}

void terminate_and_reap(proc::Child& child) { child.kill_group_and_reap(); }

std::expected<Bytes, SelfWorkerError> supervise_linux_self_worker(
    const Bytes& executable, std::string_view worker_word, FrameMagic magic, Bytes payload1, Bytes payload2,
    std::uint64_t memory_limit, std::uint64_t minimum_memory, std::uint64_t timeout_seconds,
    std::uint32_t timeout_nanoseconds, std::uint64_t reply_bound) {
  return supervise_linux_self_worker_with_fixed_fds(executable, worker_word, magic, std::move(payload1),
                                                    std::move(payload2), memory_limit, minimum_memory,
                                                    timeout_seconds, timeout_nanoseconds, reply_bound, {});
}

std::expected<Bytes, SelfWorkerError> supervise_linux_self_worker_with_fixed_fds(
    const Bytes& executable, std::string_view worker_word, FrameMagic magic, Bytes payload1, Bytes payload2,
    std::uint64_t memory_limit, std::uint64_t minimum_memory, std::uint64_t timeout_seconds,
    std::uint32_t timeout_nanoseconds, std::uint64_t reply_bound, std::span<const FixedDescriptorMapping> mappings) {
  // 1. A usable memory limit.
  if (memory_limit < minimum_memory || memory_limit == UINT64_MAX) return std::unexpected(SelfWorkerError::Start);

  // 2. The executable itself is a regular file (a symbolic link is not).
  if (executable.empty() || executable.find('\0') != Bytes::npos) return std::unexpected(SelfWorkerError::Start);
  struct stat st;
  if (::fstatat(AT_FDCWD, executable.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
    return std::unexpected(SelfWorkerError::Start);

  // 3. The deadline, in nanoseconds of the monotonic clock.
  const std::int64_t now_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  std::int64_t span_ns = 0, deadline_ns = 0;
  if (timeout_seconds > static_cast<std::uint64_t>(INT64_MAX) ||
      __builtin_mul_overflow(static_cast<std::int64_t>(timeout_seconds), std::int64_t{1000000000}, &span_ns) ||
      __builtin_add_overflow(span_ns, static_cast<std::int64_t>(timeout_nanoseconds), &span_ns) ||
      __builtin_add_overflow(now_ns, span_ns, &deadline_ns))
    return std::unexpected(SelfWorkerError::WallTime);
  const Clock::time_point deadline{std::chrono::nanoseconds(deadline_ns)};

  // 4. Descriptor mappings: checked, then each source duplicated out of the way.
  PreparedMappings prepared;
  std::vector<UniqueFd> duplicates;
  if (mappings.size() > kMaxFixedDescriptorMappings) return std::unexpected(SelfWorkerError::Start);
  int lowest = kLowestMappingDuplicate;
  for (std::size_t i = 0; i < mappings.size(); ++i) {
    if (mappings[i].target < kLowestMappingTarget) return std::unexpected(SelfWorkerError::Start);
    for (std::size_t j = 0; j < i; ++j)
      if (mappings[j].target == mappings[i].target) return std::unexpected(SelfWorkerError::Start);
    if (mappings[i].target >= lowest) lowest = mappings[i].target + 1;
  }
  for (const auto& m : mappings) {
    int dup = ::fcntl(m.source, F_DUPFD_CLOEXEC, lowest);
    if (dup < 0) return std::unexpected(SelfWorkerError::Start);  // duplicates so far close with the vector
    duplicates.emplace_back(dup);
    prepared.items[prepared.count++] = PreparedMapping{m.source, dup, m.target};
  }

  // 5-6. The command.
  proc::Command command;
  command.program = executable;
  command.args = {Bytes(worker_word)};
  command.clear_env = true;
  command.in = proc::Stdio::Pipe;
  command.out = proc::Stdio::Pipe;
  command.err = proc::Stdio::Null;
  configure_linux_worker_process(command, memory_limit, &prepared);
  // Targets all lie below `lowest`; the child's start report must not be
  // overwritten by one of them.
  if (prepared.count > 0) command.bookkeeping_fd_floor = lowest;

  // 7. Spawn.
  auto spawned = proc::spawn(command);
  duplicates.clear();
  if (!spawned) return std::unexpected(SelfWorkerError::Start);
  proc::Child child = std::move(*spawned);

  // 8. The two pipe ends.
  UniqueFd in = child.take_stdin();
  UniqueFd out = child.take_stdout();
  if (!in || !out) {
    terminate_and_reap(child);
    return std::unexpected(SelfWorkerError::Failed);
  }

  // 9-10. The named threads. Each owns its pipe end and buffers; results come
  // back through the join only.
  ThreadOutcome<std::expected<void, std::error_code>> request_outcome;
  ThreadOutcome<std::expected<Bytes, std::error_code>> response_outcome;
  std::thread request_thread, response_thread;
  try {
    int raw_in = in.release();
    try {
      request_thread = std::thread([&request_outcome, raw_in, magic, p1 = std::move(payload1),
                                    p2 = std::move(payload2)]() {
        UniqueFd fd(raw_in);
        try {
          name_this_thread(kRequestThreadName);
          request_outcome.emplace(write_worker_request_frame(std::move(fd), magic, p1, p2));
        } catch (...) {
        }
      });
    } catch (...) {
      ::close(raw_in);
      throw;
    }
  } catch (...) {
    terminate_and_reap(child);
    out.reset();
    return std::unexpected(SelfWorkerError::Failed);
  }
  try {
    int raw_out = out.release();
    try {
      response_thread = std::thread([&response_outcome, raw_out, reply_bound]() {
        UniqueFd fd(raw_out);
        try {
          name_this_thread(kResponseThreadName);
          response_outcome.emplace(read_worker_response(std::move(fd), reply_bound));
        } catch (...) {
        }
      });
    } catch (...) {
      ::close(raw_out);
      throw;
    }
  } catch (...) {
    terminate_and_reap(child);
    request_thread.join();
    return std::unexpected(SelfWorkerError::Failed);
  }

  auto join_both = [&]() {
    request_thread.join();
    response_thread.join();
  };

  // 11. Polling: the deadline test comes first in every round.
  std::optional<int> wait_status;
  for (;;) {
    Clock::time_point now = Clock::now();
    if (now >= deadline) {
      terminate_and_reap(child);
      join_both();
      return std::unexpected(SelfWorkerError::WallTime);
    }
    auto exited = child_exited_without_reap(child.pid());
    if (!exited) {
      terminate_and_reap(child);
      join_both();
      return std::unexpected(SelfWorkerError::Failed);
    }
    if (*exited) {
      // The child is still unreaped, so its group id cannot have passed on.
      child.signal_group(SIGKILL);
      auto status = child.reap();
      if (status) wait_status = *status;
      break;
    }
    auto left = deadline - now;
    std::this_thread::sleep_for(std::min<Clock::duration>(kPollPeriod, left));
  }

  // 12. Success needs all four.
  join_both();
  const bool request_ok = request_outcome.has_value() && request_outcome->has_value();
  const bool response_ok = response_outcome.has_value() && response_outcome->has_value();
  if (!wait_status || *wait_status != 0 || !request_ok || !response_ok)
    return std::unexpected(SelfWorkerError::Failed);
  return std::move(**response_outcome);
}

}  // namespace quor_local_runner::runtime
