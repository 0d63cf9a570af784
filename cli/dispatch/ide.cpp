// The ide namespace: the desktop IDE launcher, the headless workspace
// requests and the cloud command layer.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/err/error.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/text/text.hpp"
#include "cli/dispatch/dispatch.hpp"
#include "cli/dispatch/ide.hpp"
#include "cli/dispatch/ide_cloud.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/runner/launch.hpp"
#include "cli/runner/pinned_project.hpp"

extern char** environ;

namespace quor_cli::dispatch {

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

constexpr std::string_view kIdeProgram = "tessavirn-ide";
constexpr std::string_view kWorkspaceProgram = "quor-ide-workspace";
constexpr runner::CaptureLimits kWorkspaceLimits{33554432, 16384};

std::string_view status_word(IdeLaunchStatus s) {
  switch (s) {
    case IdeLaunchStatus::Spawned: return "spawned";
    case IdeLaunchStatus::Unavailable: return "unavailable";
    case IdeLaunchStatus::Failed: return "failed";
  }
  return "failed";
}
std::string_view status_name(IdeLaunchStatus s) {
  switch (s) {
    case IdeLaunchStatus::Spawned: return "Spawned";
    case IdeLaunchStatus::Unavailable: return "Unavailable";
    case IdeLaunchStatus::Failed: return "Failed";
  }
  return "Failed";
}
std::string_view resolution_word(IdeLaunchResolution r) {
  switch (r) {
    case IdeLaunchResolution::Sibling: return "sibling";
    case IdeLaunchResolution::Path: return "path";
    case IdeLaunchResolution::Unresolved: return "unresolved";
  }
  return "unresolved";
}
std::string_view resolution_name(IdeLaunchResolution r) {
  switch (r) {
    case IdeLaunchResolution::Sibling: return "Sibling";
    case IdeLaunchResolution::Path: return "Path";
    case IdeLaunchResolution::Unresolved: return "Unresolved";
  }
  return "Unresolved";
}

}  // namespace

std::string IdeLauncherReceipt::json_text() const {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Indented);
    w.begin_object();
    w.key("schema");
    w.string("tessavirn.ide-launcher-receipt.v1");
    w.key("status");
    w.string(status_word(status));
    w.key("pid");
    if (pid) {
      w.i64(*pid);
    } else {
      w.null();
    }
    w.key("binary");
    w.string(kIdeProgram);
    w.key("project");
    w.string(project);
    w.key("resolution");
    w.string(resolution_word(resolution));
    w.key("executable");
    w.string(executable);
    w.key("error");
    if (error) {
      w.string(*error);
    } else {
      w.null();
    }
    w.end_object();
    w.flush();
  }
  return std::move(sink.out);
}

std::string IdeLauncherReceipt::summary() const {
  std::string line = "IDE launcher " + std::string(status_name(status)) + ": binary=" + std::string(kIdeProgram) +
                     " pid=" + (pid ? std::to_string(*pid) : std::string("-")) + " project=" + project +
                     " resolution=" + std::string(resolution_name(resolution));
  if (error) line += " error=" + *error;
  return line;
}

IdeLauncherReceipt launch_desktop_ide(std::string_view project) {
  IdeLauncherReceipt r;
  r.project = path_text_lossy(project);
  r.executable = std::string(kIdeProgram);
  auto failed = [&](std::string message) {
    r.status = IdeLaunchStatus::Failed;
    r.resolution = IdeLaunchResolution::Unresolved;
    r.executable = std::string(kIdeProgram);
    r.error = std::move(message);
    return r;
  };
  if (project.empty() || project[0] != '/') return failed("IDE project must be an absolute directory");
  std::string typed(project);
  struct stat st{};
  if (::lstat(typed.c_str(), &st) != 0) return failed("IDE project cannot be inspected: " + quor_base::os_error_text(errno));
  if (S_ISLNK(st.st_mode)) return failed("IDE project must not be a symbolic link");
  if (!S_ISDIR(st.st_mode)) return failed("IDE project must be a directory");
  auto canonical = runner::canonicalize(typed);
  if (!canonical) return failed("IDE project cannot be canonicalized: " + canonical.error().text);
  if (!runner::same_path_components(*canonical, typed)) return failed("IDE project must be a canonical absolute directory");

  std::string program(kIdeProgram);
  r.resolution = IdeLaunchResolution::Path;
  auto host = runner::EngineHost::current();
  if (host.executable) {
    if (auto dir = runner::parent_path(*host.executable)) {
      auto sibling = runner::join_path(*dir, kIdeProgram);
      struct stat s{};
      if (::lstat(sibling.c_str(), &s) == 0) {
        if (!S_ISREG(s.st_mode)) return failed("installed IDE sibling must be a regular non-symlink file");
        program = sibling;
        r.resolution = IdeLaunchResolution::Sibling;
      } else if (errno != ENOENT) {
        return failed("cannot inspect IDE sibling: " + quor_base::os_error_text(errno));
      }
    }
  }
  r.executable = path_text_lossy(program);

  // Started detached: quor keeps no handle and never waits for the IDE.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::string flag = "--project";
  std::string dir = *canonical;
  char* argv[] = {program.data(), flag.data(), dir.data(), nullptr};
  pid_t pid = -1;
  int rc = r.resolution == IdeLaunchResolution::Sibling
               ? ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ)
               : ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc == ENOENT) {
    r.status = IdeLaunchStatus::Unavailable;
    r.resolution = IdeLaunchResolution::Unresolved;
    r.error = "tessavirn-ide is not installed beside quor or on PATH";
    return r;
  }
  if (rc != 0) {
    r.status = IdeLaunchStatus::Failed;
    r.error = "cannot start tessavirn-ide: " + quor_base::os_error_text(rc);
    return r;
  }
  r.status = IdeLaunchStatus::Spawned;
  r.pid = pid;
  return r;
}

std::expected<quor_base::Bytes, std::string> read_bounded_input(const Context& ctx, std::string_view path,
                                                                std::uint64_t limit) {
  bool too_large = false;
  std::expected<quor_base::Bytes, std::string> bytes;
  if (is_stdin_path(path)) {
    bytes = read_stdin_bounded(ctx, limit, &too_large);
  } else {
    std::string p(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::unexpected(quor_base::os_error_text(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return std::unexpected(std::string("input must be an ordinary file"));
    }
    Context file_ctx = ctx;
    file_ctx.fds.in = fd;
    bytes = read_stdin_bounded(file_ctx, limit, &too_large);
    ::close(fd);
  }
  if (!bytes) return bytes;
  if (too_large) return std::unexpected("input exceeds " + std::to_string(limit) + " bytes");
  return bytes;
}

namespace {

constexpr std::uint64_t kWorkspaceRequestMaxBytes = 33554432;
constexpr std::uint64_t kWriteContentMaxBytes = 4194304;
constexpr std::uint64_t kSettingsPatchMaxBytes = 262144;

enum class JsonKind : std::uint8_t { Array, Object };

std::expected<quor_json::Value, std::string> read_json_input(const Context& ctx, std::string_view path,
                                                             std::uint64_t limit, JsonKind kind,
                                                             std::string_view wrong_kind) {
  auto bytes = read_bounded_input(ctx, path, limit);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  auto value = quor_json::parse_value(*bytes);
  if (!value) return std::unexpected(value.error().describe());
  bool ok = kind == JsonKind::Array ? value->as_array() != nullptr : value->as_object() != nullptr;
  if (!ok) return std::unexpected(std::string(wrong_kind));
  return std::move(*value);
}

Outcome run_workspace_execute(const Context& ctx, const std::string& project, std::string request) {
  runner::LocalEngineInvocation inv;
  inv.capture_limits = kWorkspaceLimits;
  inv.domain = "ide";
  inv.operation = "execute";
  inv.program = std::string(kWorkspaceProgram);
  inv.engine_operation = "execute";
  inv.arguments = {"--project", project};
  inv.project = project;
  if (inv.program != kWorkspaceProgram || inv.engine_operation != "execute") {
    inv.arguments.clear();
    return report(ctx, runner::LocalEngineExecutionReceipt::make(std::move(inv), runner::kStatusFailed,
                                                                 runner::kUnresolved, std::string(kWorkspaceProgram), 2,
                                                                 {}, "invalid workspace input contract"));
  }
  return run_sealed(ctx, std::move(inv),
                    runner::LocalEngineIo{runner::LocalEngineIo::BoundedRequest{std::move(request), kWorkspaceRequestMaxBytes}});
}

Outcome run_workspace_capabilities(const Context& ctx) {
  runner::LocalEngineInvocation inv;
  inv.capture_limits = kWorkspaceLimits;
  inv.domain = "ide";
  inv.operation = "capabilities";
  inv.program = std::string(kWorkspaceProgram);
  inv.engine_operation = "capabilities";
  inv.allow_no_operation = true;
  return run_sealed(ctx, std::move(inv), runner::LocalEngineIo{runner::LocalEngineIo::Null{}});
}

using Members = std::vector<std::pair<std::string, quor_json::Value>>;

Outcome send(const Context& ctx, const ide_workspace::Project& p, std::string_view operation, Members members) {
  if (p.project.empty() || p.project[0] != '/') return fail("project must be an absolute directory");
  if (!quor_base::text::valid_utf8(p.project)) return fail("project must be valid UTF-8");
  quor_json::Value request;
  request.insert("operation", quor_json::Value(operation));
  for (auto& [k, v] : members) request.insert(k, std::move(v));
  return run_workspace_execute(ctx, p.project, quor_json::to_compact_value(request));
}

quor_json::Value strings_to_json_array(const std::vector<std::string>& items) {
  quor_json::Value a = quor_json::Value::array();
  for (const auto& s : items) a.push_back(quor_json::Value(s));
  return a;
}

}  // namespace

Outcome run_workspace_command(const Context& ctx, ide::IdeWorkspaceCommand command) {
  using W = ide::IdeWorkspaceCommand;
  using quor_json::Value;
  auto document = [&](const ide_workspace::ProjectDocument& d, std::string_view operation,
                      std::string_view member) -> Outcome {
    auto v = read_json_input(ctx, d.request, kWorkspaceRequestMaxBytes, JsonKind::Object,
                             "workspace document must be a JSON object");
    if (!v) return fail(std::move(v).error());
    return send(ctx, d.project, operation, {{std::string(member), std::move(*v)}});
  };
  return std::visit(
      Overload{
          [&](W::Capabilities&) { return run_workspace_capabilities(ctx); },
          [&](W::Health& h) { return send(ctx, h.args, "health", {}); },
          [&](W::Search&) -> Outcome { return fail("workspace search is not available in this build"); },
          [&](W::FilePlan& f) -> Outcome {
            auto v = read_json_input(ctx, f.args.request, kWorkspaceRequestMaxBytes, JsonKind::Array,
                                     "file changes must be a JSON array");
            if (!v) return fail(std::move(v).error());
            return send(ctx, f.args.project, "file-plan", {{"changes", std::move(*v)}});
          },
          [&](W::FileApply& f) { return document(f.args, "file-apply", "plan"); },
          [&](W::HierarchyPlan& f) { return document(f.args, "hierarchy-plan", "request"); },
          [&](W::HierarchyApply& f) { return document(f.args, "hierarchy-apply", "plan"); },
          [&](W::Files& f) { return send(ctx, f.args.project, "files", {{"limit", Value::u64(f.args.limit)}}); },
          [&](W::Read& r) { return send(ctx, r.args.project, "read", {{"path", Value(r.args.path)}}); },
          [&](W::Write& w) -> Outcome {
            auto content = read_bounded_input(ctx, w.args.content, kWriteContentMaxBytes);
            if (!content) return fail(std::move(content).error());
            if (!quor_base::text::valid_utf8(*content)) return fail("content must be valid UTF-8");
            return send(ctx, w.args.project, "write",
                        {{"path", Value(w.args.path)},
                         {"expected_sha256", Value(w.args.expected_sha256)},
                         {"content", Value(std::move(*content))}});
          },
          [&](W::Edit& e) -> Outcome {
            auto v = read_json_input(ctx, e.args.request, kWorkspaceRequestMaxBytes, JsonKind::Array,
                                     "edits must be a JSON array");
            if (!v) return fail(std::move(v).error());
            return send(ctx, e.args.project, "edit", {{"edits", std::move(*v)}});
          },
          [&](W::Settings& s) {
            using S = ide_workspace::IdeSettingsCommand;
            return std::visit(
                Overload{[&](S::Read& r) { return send(ctx, r.project, "settings-read", {}); },
                         [&](S::Patch& p) -> Outcome {
                           auto v = read_json_input(ctx, p.request, kSettingsPatchMaxBytes, JsonKind::Object,
                                                    "settings patch must be a JSON object");
                           if (!v) return fail(std::move(v).error());
                           return send(ctx, p.project, "settings-patch", {{"patch", std::move(*v)}});
                         }},
                s.args.choice);
          },
          [&](W::Git& g) {
            using G = ide_workspace::IdeGitCommand;
            return std::visit(
                Overload{[&](G::History& x) {
                           return send(ctx, x.project, "git-history",
                                       {{"limit", Value::u64(x.limit)}, {"skip", Value::u64(x.skip)}});
                         },
                         [&](G::Refs& x) { return send(ctx, x.project, "git-refs", {}); },
                         [&](G::CommitDetail& x) { return send(ctx, x.project, "git-commit-detail", {{"id", Value(x.id)}}); },
                         [&](G::CommitFile& x) {
                           return send(ctx, x.project, "git-commit-file", {{"id", Value(x.id)}, {"path", Value(x.path)}});
                         },
                         [&](G::Worktrees& x) { return send(ctx, x.project, "git-worktrees", {}); },
                         [&](G::Switch& x) { return send(ctx, x.project, "git-switch", {{"branch", Value(x.branch)}}); },
                         [&](G::Status& x) { return send(ctx, x.project, "git-status", {}); },
                         [&](G::Diff& x) {
                           return send(ctx, x.project, "git-diff", {{"path", Value(x.path)}, {"staged", Value(x.staged)}});
                         },
                         [&](G::Stage& x) { return send(ctx, x.project, "git-stage", {{"paths", strings_to_json_array(x.paths)}}); },
                         [&](G::Unstage& x) {
                           return send(ctx, x.project, "git-unstage", {{"paths", strings_to_json_array(x.paths)}});
                         },
                         [&](G::Commit& x) { return send(ctx, x.project, "git-commit", {{"message", Value(x.message)}}); }},
                g.args.choice);
          }},
      command.choice);
}

Outcome run_ide_command(const Context& ctx, ide::IdeCommand command) {
  using I = ide::IdeCommand;
  return std::visit(
      Overload{[&](I::Open& o) -> Outcome {
                 auto receipt = launch_desktop_ide(o.args.project);
                 std::string text = (ctx.json ? receipt.json_text() : receipt.summary()) + "\n";
                 if (auto ok = quor_base::io::write_all(ctx.fds.out, text); !ok) return fail(ok.error().text());
                 return receipt.status == IdeLaunchStatus::Spawned ? 0 : 1;
               },
               [&](I::Workspace& w) { return run_workspace_command(ctx, std::move(w.args)); },
               [&](I::Init& i) -> Outcome {
                 auto receipt = create_ide_project(i.args.parent, i.args.name);
                 if (!receipt) return fail(std::move(receipt).error());
                 std::string text = ctx.json ? receipt->json_text()
                                             : "Created IDE project " + receipt->path + " (" +
                                                   std::to_string(receipt->files.size()) + " files)";
                 if (auto ok = quor_base::io::write_all(ctx.fds.out, text + "\n"); !ok) return fail(ok.error().text());
                 return 0;
               },
               [&](I::Cloud& c) { return dispatch_ide_cloud(ctx, std::move(c.args), CloudHandlers{}); },
               [&](I::Service& s) { return run_workspace_service_command(ctx, std::move(s.args)); }},
      command.choice);
}

}  // namespace quor_cli::dispatch
