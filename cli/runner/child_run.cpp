#include "cli/runner/child_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

#include "base/err/error.hpp"
#include "base/io/io.hpp"

namespace quor_cli::runner {

using quor_base::fs::UniqueFd;
using quor_base::proc::CappedReader;
using quor_base::proc::Child;
using quor_base::proc::Command;
using quor_base::proc::ReaderFault;
using quor_base::proc::ReaderResult;

IoError IoError::os(int err) {
  IoKind kind = IoKind::Other;
  switch (err) {
    case ENOENT: kind = IoKind::NotFound; break;
    case EPIPE: kind = IoKind::BrokenPipe; break;
    case ETIMEDOUT: kind = IoKind::TimedOut; break;
    default: break;
  }
  return IoError{kind, quor_base::os_error_text(err)};
}

bool ChildOutput::exited() const { return WIFEXITED(wait_status); }
int ChildOutput::exit_code() const { return WEXITSTATUS(wait_status); }

namespace {

IoError reader_error(const ReaderFault& fault, std::string_view panicked) {
  if (fault.kind == ReaderFault::Kind::Allocation) return IoError::message(IoKind::Other, panicked);
  return IoError::os(fault.os_error);
}

// Readers still running when a run gives up on them end on their own when
// their pipe closes; they own the descriptor and the result they write.
struct ReaderPair {
  CappedReader out, err;
  ~ReaderPair() {
    out.detach();
    err.detach();
  }
};

// Waits until both readers have stopped (end of stream, a cap, or a read
// error), at most grace_ms. A process the child left behind may hold a
// stream open for ever; the run must not wait on it without bound.
bool readers_stopped(const ReaderPair& r, int grace_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
  while (!(r.out.finished() && r.err.finished())) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct RunPlan {
  std::optional<ByteView> request;
  std::uint64_t stdout_limit = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t stderr_limit = std::numeric_limits<std::uint64_t>::max();
  bool capped = false;
  // A child that closes its input early is waited for rather than killed.
  bool tolerate_broken_pipe = false;
  // Streaming: the request is read from this descriptor while the child runs.
  int source_fd = -1;
  std::uint64_t source_limit = 0;
};

// Reads the source in pieces and writes each one to the child's input until
// end of input, the source limit, or an output cap; the forwarded bytes are
// appended to `forwarded`.
std::expected<void, IoError> stream_source(int source_fd, std::uint64_t limit, int child_in,
                                           const std::atomic<bool>& over_limit, Bytes& forwarded) {
  char buffer[16384];
  while (!over_limit.load() && forwarded.size() < limit) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - forwarded.size()));
    ssize_t n = ::read(source_fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::os(errno));
    if (n == 0) break;
    forwarded.append(buffer, static_cast<std::size_t>(n));
    auto written = quor_base::io::write_all(child_in, ByteView(buffer, static_cast<std::size_t>(n)));
    if (!written) return std::unexpected(IoError::os(written.error().code));
  }
  return {};
}

std::expected<ChildOutput, CaptureError> run_observed(const Command& command, const RunPlan& plan) {
  auto started = quor_base::proc::spawn(command);
  if (!started) return std::unexpected(IoError::os(started.error().code));
  Child child = std::move(*started);

  UniqueFd out = child.take_stdout();
  if (!out) return std::unexpected(IoError::message(IoKind::BrokenPipe, kStdoutUnavailable));
  UniqueFd err = child.take_stderr();
  if (!err) return std::unexpected(IoError::message(IoKind::BrokenPipe, kStderrUnavailable));

  auto over_limit = std::make_shared<std::atomic<bool>>(false);
  ReaderPair readers;
  // Both readers run before any request byte is written, so a child that
  // writes before it reads cannot stall the run.
  auto r_out = quor_base::proc::start_capped_reader(std::move(out), plan.stdout_limit, over_limit);
  if (!r_out) {
    child.kill_and_reap();
    return std::unexpected(IoError::os(r_out.error().code));
  }
  readers.out = std::move(*r_out);
  auto r_err = quor_base::proc::start_capped_reader(std::move(err), plan.stderr_limit, over_limit);
  if (!r_err) {
    child.kill_and_reap();
    return std::unexpected(IoError::os(r_err.error().code));
  }
  readers.err = std::move(*r_err);

  std::optional<IoError> broken_pipe;
  Bytes forwarded;
  if (plan.request || plan.source_fd >= 0) {
    std::optional<IoError> failure;
    UniqueFd in = child.take_stdin();
    if (!in) {
      failure = IoError::message(IoKind::BrokenPipe, kStdinUnavailable);
    } else if (plan.request) {
      auto written = quor_base::io::write_all(in.get(), *plan.request);
      in.reset();  // end of input reaches the child as soon as the request is through
      if (!written) failure = IoError::os(written.error().code);
    } else {
      auto streamed = stream_source(plan.source_fd, plan.source_limit, in.get(), *over_limit, forwarded);
      in.reset();
      if (!streamed) failure = std::move(streamed).error();
    }
    if (failure && failure->kind == IoKind::BrokenPipe && plan.tolerate_broken_pipe) {
      broken_pipe = std::move(failure);
      failure.reset();
    }
    if (failure) {
      child.kill_and_reap();
      if (readers_stopped(readers, kOutputCloseGraceMs)) {
        (void)readers.out.join();
        (void)readers.err.join();
      }
      return std::unexpected(std::move(*failure));
    }
  }

  int status = 0;
  for (bool killed = false; !killed;) {
    if (!over_limit->load()) {
      auto polled = child.try_reap();
      if (!polled) return std::unexpected(IoError::os(polled.error().code));
      if (*polled) {
        status = **polled;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
      if (!over_limit->load()) continue;
    }
    // Over a cap: stop the child at once.
    child.signal(SIGKILL);
    auto reaped = child.reap();
    if (!reaped) return std::unexpected(IoError::os(reaped.error().code));
    status = *reaped;
    killed = true;
  }

  if (!readers_stopped(readers, kOutputCloseGraceMs)) {
    if (over_limit->load()) return std::unexpected(LimitsExceeded{});
    return std::unexpected(IoError::message(IoKind::Other, kOutputLeftOpen));
  }
  ReaderResult got_out = readers.out.join();
  if (!got_out) return std::unexpected(reader_error(got_out.error(), kStdoutReaderPanicked));
  ReaderResult got_err = readers.err.join();
  if (!got_err) return std::unexpected(reader_error(got_err.error(), kStderrReaderPanicked));

  if (plan.capped &&
      (over_limit->load() || got_out->size() > plan.stdout_limit || got_err->size() > plan.stderr_limit))
    return std::unexpected(LimitsExceeded{});
  return ChildOutput{std::move(*got_out), std::move(*got_err), status, std::move(broken_pipe), std::move(forwarded)};
}

std::expected<ChildOutput, IoError> uncapped(std::expected<ChildOutput, CaptureError> r) {
  if (r) return std::move(*r);
  if (auto* e = std::get_if<IoError>(&r.error())) return std::unexpected(std::move(*e));
  // Without caps the flag is never set.
  return std::unexpected(IoError::message(IoKind::Other, kOutputLeftOpen));
}

}  // namespace

std::expected<ChildOutput, CaptureError> run_child_with_capture(const Command& command,
                                                                std::optional<ByteView> request,
                                                                std::uint64_t stdout_limit,
                                                                std::uint64_t stderr_limit) {
  RunPlan plan;
  plan.request = request;
  plan.stdout_limit = stdout_limit;
  plan.stderr_limit = stderr_limit;
  plan.capped = true;
  return run_observed(command, plan);
}

std::expected<ChildOutput, CaptureError> run_child_forwarding_with_capture(const Command& command, ByteView request,
                                                                           std::uint64_t stdout_limit,
                                                                           std::uint64_t stderr_limit) {
  RunPlan plan;
  plan.request = request;
  plan.stdout_limit = stdout_limit;
  plan.stderr_limit = stderr_limit;
  plan.capped = true;
  plan.tolerate_broken_pipe = true;
  return run_observed(command, plan);
}

std::expected<ChildOutput, CaptureError> run_child_streaming_with_capture(const Command& command, int source_fd,
                                                                          std::uint64_t source_limit,
                                                                          std::uint64_t stdout_limit,
                                                                          std::uint64_t stderr_limit) {
  RunPlan plan;
  plan.source_fd = source_fd;
  plan.source_limit = source_limit;
  plan.stdout_limit = stdout_limit;
  plan.stderr_limit = stderr_limit;
  plan.capped = true;
  plan.tolerate_broken_pipe = true;
  return run_observed(command, plan);
}

std::expected<ChildOutput, IoError> run_child_with_request(const Command& command, ByteView request) {
  RunPlan plan;
  plan.request = request;
  return uncapped(run_observed(command, plan));
}

std::expected<ChildOutput, IoError> run_child_collect(const Command& command) {
  return uncapped(run_observed(command, RunPlan{}));
}

void set_working_directory(Command& command, Bytes path) { command.cwd = std::move(path); }

void pin_working_directory(Command& command, int directory_fd) { command.cwd_fd = directory_fd; }

void keep_descriptor_open(Command& command, int fd) { command.keep_fds.push_back(fd); }

void keep_descriptors_open(Command& command, std::vector<int> fds) {
  for (int fd : fds) command.keep_fds.push_back(fd);
}

void append_argument(Command& command, std::string argument) { command.args.push_back(std::move(argument)); }

void append_arguments(Command& command, std::initializer_list<std::string_view> arguments) {
  for (auto a : arguments) command.args.emplace_back(a);
}

}  // namespace quor_cli::runner
