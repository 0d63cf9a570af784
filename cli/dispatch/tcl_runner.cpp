#include "cli/dispatch/tcl_runner.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "cli/runner/child_run.hpp"
#include "cli/runner/installed_engine.hpp"
#include "cli/runner/launch.hpp"

namespace quor_cli::dispatch {

namespace {

TclRunnerOutput status_only(int status) {
  TclRunnerOutput o;
  o.exit_status = status;
  return o;
}

}  // namespace

TclRunnerOutput run_installed_tcl_runner(std::vector<std::string> arguments, std::optional<quor_base::ByteView> request,
                                         std::uint64_t stdout_limit) {
  auto host = runner::EngineHost::current();
  if (!host.executable) return status_only(126);
  auto dir = runner::parent_path(*host.executable);
  if (!dir) return status_only(126);
  auto path = runner::join_path(*dir, kTclRunnerProgram);
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return status_only(errno == ENOENT ? 127 : 126);
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) return status_only(126);

  auto trusted = runner::authenticate_installed_engine(host, kTclRunnerProgram);
  if (!trusted || !runner::same_path_components(trusted->path, path)) return status_only(126);
  if (!runner::recheck_trusted_binary(*trusted)) return status_only(126);

  quor_base::proc::Command command;
  command.program = "/proc/self/fd/" + std::to_string(trusted->descriptor.get());
  runner::keep_descriptor_open(command, trusted->descriptor.get());
  for (auto& a : arguments) command.args.push_back(std::move(a));
  command.in = request ? quor_base::proc::Stdio::Pipe : quor_base::proc::Stdio::Null;
  command.out = quor_base::proc::Stdio::Pipe;
  command.err = quor_base::proc::Stdio::Pipe;
  auto run = runner::run_child_with_capture(command, request, stdout_limit, kTclRunnerStderrLimit);
  if (!run) {
    TclRunnerOutput o = status_only(126);
    o.output_limit_exceeded = std::holds_alternative<runner::LimitsExceeded>(run.error());
    return o;
  }
  if (!runner::recheck_trusted_binary(*trusted)) return status_only(126);
  int status = run->exited() ? run->exit_code() : 1;
  if (status != 0) return status_only(status);
  // A clean run says nothing on standard error.
  if (!run->err.empty()) return status_only(126);
  TclRunnerOutput o;
  o.exit_status = 0;
  o.stdout_bytes = std::move(run->out);
  return o;
}

TclRunnerOutput tcl_execute_installed_args(const std::string& workspace, quor_base::ByteView job) {
  return run_installed_tcl_runner({"execute-installed", "--workspace-root", workspace}, job, kTclExecuteStdoutLimit);
}

TclRunnerOutput tcl_readback_args(const std::string& workspace, const std::string& job_sha256,
                                  const std::string& set_sha256) {
  return run_installed_tcl_runner(
      {"readback", "--workspace-root", workspace, "--job-sha256", job_sha256, "--set-sha256", set_sha256}, std::nullopt,
      kTclReadbackStdoutLimit);
}

}  // namespace quor_cli::dispatch
