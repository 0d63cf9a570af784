#include "cli/runner/deadline_run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

namespace quor_cli::runner {

using quor_base::fs::UniqueFd;
using quor_base::proc::Child;
using quor_base::proc::Command;

namespace {

bool set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool retry_later(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// One non-blocking read pass over a stream: appends what is there. Returns
// false at end of stream; an error other than "would block" is returned.
std::expected<bool, IoError> drain_once(int fd, Bytes& into, std::uint64_t limit) {
  char buf[kDeadlineReadChunk];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n < 0) {
    if (retry_later(errno)) return true;
    return std::unexpected(IoError::os(errno));
  }
  if (n == 0) return false;
  if (static_cast<std::uint64_t>(n) > limit - std::min<std::uint64_t>(limit, into.size()))
    return std::unexpected(IoError::message(IoKind::Other, kSearchCaptureLimitExceeded));
  into.append(buf, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

std::expected<ChildOutput, IoError> run_child_with_deadline(const Command& command, ByteView request,
                                                            std::uint64_t stdout_limit, std::uint64_t stderr_limit,
                                                            std::chrono::steady_clock::time_point deadline) {
  using clock = std::chrono::steady_clock;
  if (clock::now() >= deadline) return std::unexpected(IoError::message(IoKind::TimedOut, kSearchDeadlineExceeded));
  auto started = quor_base::proc::spawn(command);
  if (!started) return std::unexpected(IoError::os(started.error().code));
  Child child = std::move(*started);  // killed and reaped on every early return

  UniqueFd in = child.take_stdin();
  UniqueFd out = child.take_stdout();
  UniqueFd err = child.take_stderr();
  if (!in || !out || !err) return std::unexpected(IoError::message(IoKind::Other, kSearchPipeUnavailable));
  for (int fd : {in.get(), out.get(), err.get()})
    if (!set_nonblocking(fd)) return std::unexpected(IoError::os(errno));

  ChildOutput result;
  std::size_t written = 0;
  std::optional<int> status;
  while (clock::now() < deadline) {
    if (in) {
      if (written < request.size()) {
        ssize_t n = ::write(in.get(), request.data() + written, request.size() - written);
        if (n < 0) {
          if (!retry_later(errno)) return std::unexpected(IoError::os(errno));
        } else if (n == 0) {
          return std::unexpected(IoError::message(IoKind::WriteZero, kSearchStdinClosed));
        } else {
          written += static_cast<std::size_t>(n);
        }
      }
      if (written == request.size()) in.reset();
    }
    if (out) {
      auto more = drain_once(out.get(), result.out, stdout_limit);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) out.reset();
    }
    if (err) {
      auto more = drain_once(err.get(), result.err, stderr_limit);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) err.reset();
    }
    if (!status) {
      auto polled = child.try_reap();
      if (!polled) return std::unexpected(IoError::os(polled.error().code));
      if (*polled) status = **polled;
    }
    if (status && !out && !err) {
      if (written != request.size())
        return std::unexpected(IoError::message(IoKind::BrokenPipe, kSearchInputIncomplete));
      result.wait_status = *status;
      return result;
    }
    auto left = deadline - clock::now();
    if (left <= clock::duration::zero()) break;
    std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(1)));
  }
  return std::unexpected(IoError::message(IoKind::TimedOut, kSearchDeadlineExceeded));
}

}  // namespace quor_cli::runner
