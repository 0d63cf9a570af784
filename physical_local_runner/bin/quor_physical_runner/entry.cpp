#include "physical_local_runner/bin/quor_physical_runner/entry.hpp"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "physical_local_runner/command.hpp"
#include "physical_local_runner/run_command.hpp"
#include "physical_local_runner/worker_modes.hpp"

namespace quor_physical_local_runner {

namespace {

// The running executable, which the stage parents re-execute as workers.
std::optional<quor_base::Bytes> current_executable() {
  std::string buf(PATH_MAX, '\0');
  while (true) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      return buf;
    }
    // Possibly truncated: the link is as long as the buffer.
    return std::nullopt;
  }
}

// One write; a failure to report is not reported further.
int report(const CommandFailure& failure, int err_fd) {
  (void)quor_base::io::write_all(err_fd, failure_line(failure));
  return failure_exit_code(failure);
}

}  // namespace

int run(std::span<const quor_base::Bytes> args, quor_base::io::StdFds fds) {
  // Hidden worker words come before any parsing; a worker reports nothing on
  // standard error, its parent learns only the status.
  if (std::optional<WorkerStage> stage = worker_mode(args)) {
    return run_stage_worker(*stage, fds.in, fds.out) ? 0 : quor_local_runner::kWorkerFailedExit;
  }
  auto command = parse_command(args);
  if (!command) return report(command.error(), fds.err);
  std::optional<quor_base::Bytes> executable = current_executable();
  if (!executable) return report(PhysicalLocalRunnerError::InputIo, fds.err);
  auto done = run_command_inner(*command, fds.in, fds.out, *executable);
  if (!done) return report(done.error(), fds.err);
  return 0;
}

}  // namespace quor_physical_local_runner
