#include "cli/runner/launch.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/text/text.hpp"
#include "cli/runner/child_run.hpp"
#include "cli/runner/deadline_run.hpp"
#include "cli/runner/pinned_project.hpp"
#include "cli/runner/required_sibling.hpp"
#include "cli/runner/sealed_snapshot.hpp"

namespace quor_cli::runner {

using quor_base::proc::Command;
using quor_base::proc::Stdio;

EngineHost EngineHost::current() {
  char buf[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  if (n < 0) return EngineHost{std::unexpected(errno)};
  if (static_cast<std::size_t>(n) >= sizeof buf) return EngineHost{std::unexpected(ENAMETOOLONG)};
  return EngineHost{Bytes(buf, static_cast<std::size_t>(n))};
}

std::expected<ResolvedEngine, std::string> resolve_local_engine(const EngineHost& host, std::string_view program) {
  auto fallback = [&] {
    return ResolvedEngine{Bytes(program), std::string(kResolutionPath), std::string(program), std::nullopt};
  };
  if (!host.executable) return fallback();
  auto dir = parent_path(*host.executable);
  if (!dir) return fallback();
  Bytes candidate = join_path(*dir, program);
  auto st = quor_base::fs::lstat_at(AT_FDCWD, candidate);
  if (!st) {
    if (st.error().fault == quor_base::fs::FsFault::Os && st.error().os_error == ENOENT) return fallback();
    return std::unexpected("cannot inspect packaged local engine sibling " + std::string(program) + ": " +
                           st.error().text());
  }
  if (!st->is_regular())
    return std::unexpected("packaged local engine sibling " + std::string(program) + " is not a regular file");
  if ((st->mode & 0111) == 0)
    return std::unexpected("packaged local engine sibling " + std::string(program) + " is not executable");
  std::string text = quor_base::text::lossy_utf8(candidate);
  return ResolvedEngine{std::move(candidate), std::string(kResolutionSibling), std::move(text), std::nullopt};
}

Command engine_command(const ResolvedEngine& engine) {
  Command c;
  if (engine.sealed) {
    c.program = "/proc/self/fd/" + std::to_string(engine.sealed->snapshot.get());
    keep_descriptor_open(c, engine.sealed->snapshot.get());
  } else {
    c.program = engine.path;
  }
  return c;
}

namespace {

// Unicode white space, as a project text made only of it names nothing.
bool blank_text(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) {
      ++i;
      continue;
    }
    auto at = [&](std::string_view seq) { return s.compare(i, seq.size(), seq) == 0; };
    static constexpr std::string_view kWide[] = {
        "\xc2\x85",         "\xc2\xa0",         "\xe1\x9a\x80",     "\xe2\x80\xa8", "\xe2\x80\xa9",
        "\xe2\x80\xaf",     "\xe2\x81\x9f",     "\xe3\x80\x80",
    };
    bool matched = false;
    for (auto w : kWide)
      if (at(w)) {
        i += w.size();
        matched = true;
        break;
      }
    if (matched) continue;
    // U+2000..U+200A
    if (i + 2 < s.size() && c == 0xe2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        static_cast<unsigned char>(s[i + 2]) >= 0x80 && static_cast<unsigned char>(s[i + 2]) <= 0x8a) {
      i += 3;
      continue;
    }
    return false;
  }
  return true;
}

struct Launch {
  LocalEngineInvocation invocation;
  std::string resolution = std::string(kUnresolved);
  std::string executable;

  LocalEngineExecutionReceipt receipt(std::string_view status, int exit_code, Bytes out, Bytes err) {
    return LocalEngineExecutionReceipt::make(std::move(invocation), status, resolution, std::move(executable),
                                             exit_code, std::move(out), std::move(err));
  }
  LocalEngineExecutionReceipt message(std::string_view status, int exit_code, std::string text) {
    return receipt(status, exit_code, Bytes(), std::move(text));
  }
  // Refused before any program was looked up.
  LocalEngineExecutionReceipt early(std::string text) { return message(kStatusFailed, 2, std::move(text)); }
};

std::optional<std::uint64_t> request_bound(const LocalEngineIo& io, const Bytes** bytes) {
  return std::visit(
      [&](const auto& m) -> std::optional<std::uint64_t> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, LocalEngineIo::Request>) {
          *bytes = &m.bytes;
          return kRequestMaxBytes;
        } else if constexpr (std::is_same_v<M, LocalEngineIo::BoundedRequest>) {
          *bytes = &m.bytes;
          return m.bound;
        } else if constexpr (std::is_same_v<M, LocalEngineIo::DeadlineRequest>) {
          *bytes = &m.bytes;
          return kDeadlineRequestMaxBytes;
        } else {
          return std::nullopt;
        }
      },
      io.mode);
}

}  // namespace

LocalEngineExecutionReceipt run_packaged_local_engine(LocalEngineInvocation invocation, LocalEngineIo input,
                                                      bool required, bool gds_store) {
  return run_packaged_local_engine(EngineHost::current(), std::move(invocation), std::move(input), required,
                                   gds_store);
}

LocalEngineExecutionReceipt run_packaged_local_engine(const EngineHost& host, LocalEngineInvocation invocation,
                                                      LocalEngineIo input, bool required, bool gds_store) {
  Launch l;
  l.executable = invocation.program;
  l.invocation = std::move(invocation);
  const LocalEngineInvocation& inv = l.invocation;
  const std::string program = inv.program;

  // 1. Request size.
  const Bytes* request = nullptr;
  if (auto bound = request_bound(input, &request)) {
    if (request->empty() || request->size() > *bound)
      return l.early("typed local engine stdin must contain 1..=" + std::to_string(*bound) + " bytes");
  }

  // 2. Operation word.
  if (!inv.engine_operation) {
    if (inv.arguments.empty()) {
      if (!inv.allow_no_operation) return l.early("local engine operation argument is required after `--`");
    } else {
      const std::string& first = inv.arguments.front();
      if (first.empty() || (first.size() >= 2 && first.compare(0, 2, "__") == 0))
        return l.early("private or empty local engine operations are not dispatchable");
    }
  }

  // 3. Project.
  std::optional<PinnedProject> pinned;
  std::optional<Bytes> project_dir;
  if (gds_store) {
    if (!inv.project) return l.early("EDA GDS artifact store project is required");
    auto p = open_project_directory(*inv.project, kGdsStoreLabel);
    if (!p) return l.early(p.error().text);
    pinned = std::move(*p);
  } else if (inv.project) {
    if (blank_text(*inv.project))
      return l.early("local engine project directory must not be empty");
    auto canonical = canonicalize(*inv.project);
    if (!canonical) return l.early("cannot resolve local engine project directory: " + canonical.error().text);
    std::string c_path = *canonical;
    struct stat st;
    if (::stat(c_path.c_str(), &st) != 0)
      return l.early("cannot inspect local engine project directory: " + IoError::os(errno).text);
    if (!S_ISDIR(st.st_mode)) return l.early("local engine project must resolve to a directory");
    project_dir = std::move(*canonical);
  }

  // 4. Resolution.
  ResolvedEngine engine;
  if (required) {
    auto r = resolve_required_sibling(host, program);
    if (!r) {
      l.resolution = std::string(kResolutionSibling);
      return l.message(r.error().status, r.error().exit_code, std::move(r.error().message));
    }
    engine = std::move(*r);
  } else {
    auto r = resolve_local_engine(host, program);
    if (!r) {
      l.resolution = std::string(kResolutionSibling);
      return l.message(kStatusFailed, 126, std::move(r.error()));
    }
    engine = std::move(*r);
  }

  // 5. Pre-launch check. Every receipt from here on names the resolved engine.
  l.resolution = engine.resolution;
  l.executable = engine.executable;
  if (auto ok = verify_sibling_unchanged(engine); !ok)
    return l.message(kStatusFailed, 126,
                     "required packaged local engine sibling " + program + " changed before launch: " + ok.error().text);

  // 6, 7. Command.
  Command command = engine_command(engine);
  if (inv.engine_operation) append_argument(command, *inv.engine_operation);
  for (const auto& a : inv.arguments) append_argument(command, a);
  command.in = std::holds_alternative<LocalEngineIo::Inherit>(input.mode) ? Stdio::Inherit
               : std::holds_alternative<LocalEngineIo::Null>(input.mode)  ? Stdio::Null
                                                                           : Stdio::Pipe;
  command.out = Stdio::Pipe;
  command.err = Stdio::Pipe;
  if (pinned) {
    pin_working_directory(command, pinned->descriptor.get());
  } else if (project_dir) {
    set_working_directory(command, *project_dir);
  }

  // 8. Run.
  std::expected<ChildOutput, CaptureError> run = std::unexpected(LimitsExceeded{});
  auto io_only = [](std::expected<ChildOutput, IoError> r) -> std::expected<ChildOutput, CaptureError> {
    if (r) return std::move(*r);
    return std::unexpected(CaptureError(std::move(r.error())));
  };
  if (!inv.capture_limits) {
    if (request) {
      run = io_only(run_child_with_request(command, *request));
    } else {
      run = io_only(run_child_collect(command));
    }
  } else if (auto* d = std::get_if<LocalEngineIo::DeadlineRequest>(&input.mode)) {
    run = io_only(run_child_with_deadline(command, d->bytes, inv.capture_limits->stdout_limit,
                                          inv.capture_limits->stderr_limit, d->deadline));
  } else {
    std::optional<ByteView> req;
    if (request) req = ByteView(*request);
    run = run_child_with_capture(command, req, inv.capture_limits->stdout_limit, inv.capture_limits->stderr_limit);
  }

  // 9. Re-checks, whatever the run returned; the run's output is dropped.
  std::optional<IoError> project_changed;
  if (pinned) {
    if (auto ok = verify_project_unchanged(*pinned); !ok) project_changed = std::move(ok.error());
  }
  auto sibling_ok = verify_sibling_unchanged(engine);
  if (project_changed) return l.message(kStatusFailed, 126, std::move(project_changed->text));
  if (!sibling_ok)
    return l.message(kStatusFailed, 126,
                     "required packaged local engine sibling " + program +
                         " changed during execution: " + sibling_ok.error().text);

  // 10. Result.
  if (!run) {
    if (auto* e = std::get_if<IoError>(&run.error())) {
      if (engine.resolution == kResolutionPath && e->kind == IoKind::NotFound)
        return l.message(kStatusUnavailable, 127,
                         "local engine unavailable: " + program + " was not found beside quor or on PATH");
      return l.message(kStatusFailed, 126, "failed to start local engine " + program + ": " + e->text);
    }
    return l.message(kStatusFailed, 126, "local engine output exceeds configured capture limits");
  }
  ChildOutput& out = *run;
  int code = out.exited() ? out.exit_code() : 1;
  bool ok = out.exited() && out.exit_code() == 0;
  return l.receipt(ok ? kStatusCompleted : kStatusFailed, code, std::move(out.out), std::move(out.err));
}

}  // namespace quor_cli::runner
