// The Tcl evaluation command: the script on standard input becomes the one
// input of a private workspace and of an engine job; the installed Tcl
// runner evaluates it, and quor accepts the answer only after checking it
// against the job and reading the committed result back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "base/json/writer.hpp"
#include "base/num/checked.hpp"
#include "cli/dispatch/dispatch.hpp"
#include "cli/dispatch/tcl_result.hpp"
#include "cli/dispatch/tcl_runner.hpp"

namespace quor_cli::dispatch {

namespace {

constexpr std::uint64_t kScriptMaxBytes = 4194304;
constexpr std::string_view kTempRoot = "/tmp";
constexpr std::string_view kWorkspacePrefix = "tessavirn-tcl-evaluate-";
constexpr int kWorkspaceAttempts = 32;

std::atomic<std::uint64_t> g_workspace_counter{0};

struct Failure {
  std::string_view code;
  std::string_view status;
  std::string_view message;
};

constexpr Failure kInputIo{"TCL_INPUT_IO", "failed", "Tcl input could not be read."};
constexpr Failure kInputEmpty{"TCL_INPUT_EMPTY", "failed", "Tcl input must not be empty."};
constexpr Failure kInputTooLarge{"TCL_INPUT_TOO_LARGE", "failed", "Tcl input exceeds the 4194304-byte limit."};
constexpr Failure kWorkspace{"TCL_WORKSPACE_UNAVAILABLE", "failed", "The private Tcl evaluation workspace is unavailable."};
constexpr Failure kResultTooLarge{"TCL_ENGINE_RESULT_TOO_LARGE", "failed",
                                  "The installed Tcl runner result exceeded the bounded output limit."};
constexpr Failure kRunnerUnavailable{"TCL_INSTALLED_RUNNER_UNAVAILABLE", "unavailable",
                                     "The installed qualified Tcl runner is unavailable."};
constexpr Failure kRunnerUntrusted{"TCL_INSTALLED_RUNNER_UNTRUSTED", "unavailable",
                                   "The installed qualified Tcl runner failed release authentication."};
constexpr Failure kRunnerFailed{"TCL_INSTALLED_RUNNER_COMMAND_FAILED", "failed",
                                "The installed qualified Tcl runner command failed."};
constexpr Failure kResultInvalid{"TCL_ENGINE_RESULT_INVALID", "failed", "The installed Tcl runner returned an invalid result."};
constexpr Failure kCancelled{"TCL_EVALUATION_CANCELLED", "cancelled", "The Tcl evaluation was cancelled."};
constexpr Failure kReadbackTooLarge{"TCL_RESULT_READBACK_TOO_LARGE", "failed",
                                    "The Tcl result readback exceeded the bounded output limit."};
constexpr Failure kReadbackFailed{"TCL_RESULT_READBACK_FAILED", "failed",
                                  "The Tcl result could not be independently read back."};
constexpr Failure kReadbackInvalid{"TCL_RESULT_READBACK_INVALID", "failed",
                                   "The Tcl result readback did not match the engine result."};

struct TclEvaluationOutput {
  std::string status = "succeeded";
  std::uint64_t input_bytes = 0;
  std::optional<std::string> input_sha256, job_sha256, result_artifact_id, result_artifact_sha256, result;
  std::optional<std::uint64_t> result_bytes;
  std::optional<TclEngineProvenance> provenance;
  std::optional<TclEngineFailure> failure;

  void fail_with(const Failure& f) {
    status = std::string(f.status);
    failure = TclEngineFailure{std::string(f.code), std::string(f.message), false};
  }

  std::string json_text() const {
    quor_json::StringSink sink;
    {
      quor_json::Writer w(sink, quor_json::Layout::Indented);
      auto text = [&](std::string_view key, const std::optional<std::string>& v) {
        w.key(key);
        if (v) {
          w.string(*v);
        } else {
          w.null();
        }
      };
      w.begin_object();
      w.key("schema");
      w.string("tessavirn.cli.tcl-evaluation.v1");
      w.key("status");
      w.string(status);
      w.key("inputBytes");
      w.u64(input_bytes);
      text("inputSha256", input_sha256);
      text("jobSha256", job_sha256);
      text("resultArtifactId", result_artifact_id);
      text("resultArtifactSha256", result_artifact_sha256);
      text("result", result);
      w.key("resultBytes");
      if (result_bytes) {
        w.u64(*result_bytes);
      } else {
        w.null();
      }
      w.key("provenance");
      if (provenance) {
        const auto& p = *provenance;
        w.begin_object();
        std::pair<std::string_view, const std::string*> fields[] = {
            {"runner_build_id", &p.runner_build_id},       {"engine_build_id", &p.engine_build_id},
            {"resolved_placement", &p.resolved_placement}, {"resolved_device_class", &p.resolved_device_class},
            {"backend_id", &p.backend_id},                 {"device_fingerprint", &p.device_fingerprint},
            {"runtime_fingerprint", &p.runtime_fingerprint}, {"numeric_policy_id", &p.numeric_policy_id},
            {"job_sha256", &p.job_sha256}};
        for (const auto& [k, v] : fields) {
          w.key(k);
          w.string(*v);
        }
        text("fallback_reason", p.fallback_reason);
        w.end_object();
      } else {
        w.null();
      }
      w.key("failure");
      if (failure) {
        w.begin_object();
        w.key("code");
        w.string(failure->code);
        w.key("message");
        w.string(failure->message);
        w.key("retryable");
        w.boolean(failure->retryable);
        w.end_object();
      } else {
        w.null();
      }
      w.end_object();
      w.flush();
    }
    return std::move(sink.out);
  }
};

Outcome print_tcl_evaluation(const Context& ctx, const TclEvaluationOutput& doc, int status) {
  auto write = [](int fd, const std::string& s) { return quor_base::io::write_all(fd, s); };
  if (ctx.json) {
    if (auto ok = write(ctx.fds.out, doc.json_text() + "\n"); !ok) return fail(ok.error().text());
    return status;
  }
  if (status == 0) {
    if (doc.result)
      if (auto ok = write(ctx.fds.out, *doc.result + "\n"); !ok) return fail(ok.error().text());
    auto shown = [](const std::optional<std::string>& v) { return v ? *v : std::string("unavailable"); };
    std::string line = "[succeeded] tcl.evaluate input=" + std::to_string(doc.input_bytes) +
                       " sha256=" + shown(doc.input_sha256) + " artifact=" + shown(doc.result_artifact_id) + "\n";
    if (auto ok = write(ctx.fds.err, line); !ok) return fail(ok.error().text());
    return status;
  }
  std::string code = doc.failure ? doc.failure->code : std::string("TCL_EVALUATION_FAILED");
  if (auto ok = write(ctx.fds.err, "Tcl evaluation failed: " + code + "\n"); !ok) return fail(ok.error().text());
  return status;
}

// The private workspace below /tmp, removed with its tree when dropped.
class Workspace {
 public:
  static std::optional<Workspace> create(quor_base::ByteView script) {
    struct stat st{};
    std::string root(kTempRoot);
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    if (nanos <= 0) return std::nullopt;
    for (int attempt = 0; attempt < kWorkspaceAttempts; ++attempt) {
      std::uint64_t counter = g_workspace_counter.fetch_add(1);
      std::string path = root + "/" + std::string(kWorkspacePrefix) + std::to_string(::getpid()) + "-" +
                         quor_base::num::to_decimal(static_cast<quor_base::num::i128>(nanos)) + "-" +
                         std::to_string(counter);
      if (::mkdir(path.c_str(), 0700) == 0) {
        Workspace ws(std::move(path));
        if (!ws.fill(script)) return std::nullopt;
        return ws;
      }
      if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
  }
  Workspace(Workspace&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
  Workspace& operator=(Workspace&&) = delete;
  ~Workspace() {
    if (path_.empty()) return;
    auto slash = path_.rfind('/');
    int dir = ::open(path_.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    (void)quor_base::fs::remove_tree_at(dir, path_.substr(slash + 1));
    ::close(dir);
  }
  const std::string& path() const { return path_; }

 private:
  explicit Workspace(std::string path) : path_(std::move(path)) {}
  bool fill(quor_base::ByteView script) const {
    std::string inputs = path_ + "/inputs";
    if (::mkdir(inputs.c_str(), 0700) != 0) return false;
    int fd = ::open((inputs + "/script.tcl").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = quor_base::io::write_all(fd, script).has_value() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
  }
  std::string path_;
};

}  // namespace

std::string tcl_evaluation_job_bytes(std::string_view input_sha256) {
  std::string job_id = "tcl-cli-" + std::string(input_sha256.substr(0, 32));
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("schema");
    w.string("tessavirn.engine.job.v1");
    w.key("job_id");
    w.string(job_id);
    w.key("operation");
    w.begin_object();
    w.key("engine_id");
    w.string("eda-tcl");
    w.key("operation_id");
    w.string("evaluate");
    w.key("contract_id");
    w.string("eda-tcl-evaluate.v1");
    w.end_object();
    w.key("execution_placement");
    w.string("local");
    w.key("device_preference");
    w.begin_object();
    w.key("selection");
    w.begin_object();
    w.key("mode");
    w.string("class");
    w.key("value");
    w.string("cpu");
    w.end_object();
    w.key("fallback");
    w.string("deny");
    w.end_object();
    w.key("resources");
    w.begin_object();
    w.key("cpu_slots");
    w.u64(1);
    w.key("memory_bytes");
    w.u64(536870912);
    w.key("device_slots");
    w.u64(0);
    w.key("device_memory_bytes");
    w.u64(0);
    w.key("max_wall_time_ms");
    w.u64(5000);
    w.end_object();
    w.key("inputs");
    w.begin_array();
    w.begin_object();
    w.key("artifact_id");
    w.string("tcl-script");
    w.key("role");
    w.string("tcl_script");
    w.key("artifact_schema");
    w.string("tessavirn.eda-tcl-script.v1");
    w.key("uri");
    w.string("workspace://inputs/script.tcl");
    w.key("sha256");
    w.string(input_sha256);
    w.end_object();
    w.end_array();
    w.key("cancellation");
    w.begin_object();
    w.key("cancellation_id");
    w.string("cancel-" + job_id);
    w.end_object();
    w.end_object();
    w.flush();
  }
  return std::move(sink.out);
}

Outcome run_tcl_evaluation(const Context& ctx) {
  TclEvaluationOutput doc;
  bool too_large = false;
  auto script = read_stdin_bounded(ctx, kScriptMaxBytes, &too_large);
  if (!script) {
    doc.fail_with(kInputIo);
    return print_tcl_evaluation(ctx, doc, 2);
  }
  if (too_large) {
    doc.input_bytes = kScriptMaxBytes + 1;
    doc.fail_with(kInputTooLarge);
    return print_tcl_evaluation(ctx, doc, 2);
  }
  doc.input_bytes = script->size();
  doc.input_sha256 = quor_base::hash::sha256_hex(*script);
  if (script->empty()) {
    doc.fail_with(kInputEmpty);
    return print_tcl_evaluation(ctx, doc, 2);
  }
  auto workspace = Workspace::create(*script);
  if (!workspace) {
    doc.fail_with(kWorkspace);
    return print_tcl_evaluation(ctx, doc, 1);
  }
  const std::string job_id = "tcl-cli-" + doc.input_sha256->substr(0, 32);
  const std::string cancellation_id = "cancel-" + job_id;
  const std::string job = tcl_evaluation_job_bytes(*doc.input_sha256);
  doc.job_sha256 = quor_base::hash::sha256_hex(job);

  auto executed = tcl_execute_installed_args(workspace->path(), job);
  if (executed.output_limit_exceeded) {
    doc.fail_with(kResultTooLarge);
    return print_tcl_evaluation(ctx, doc, 1);
  }
  if (executed.exit_status != 0) {
    int status = executed.exit_status;
    doc.fail_with(status == 127 ? kRunnerUnavailable : status == 126 ? kRunnerUntrusted : kRunnerFailed);
    return print_tcl_evaluation(ctx, doc, status);
  }
  auto result = check_tcl_engine_result(executed.stdout_bytes, job_id, cancellation_id, *doc.job_sha256);
  if (!result) {
    doc.fail_with(kResultInvalid);
    return print_tcl_evaluation(ctx, doc, 1);
  }
  doc.provenance = result->provenance;
  if (result->status == TclEngineResultStatus::Failed) {
    doc.status = "failed";
    doc.failure = result->failure;
    return print_tcl_evaluation(ctx, doc, 1);
  }
  if (result->status == TclEngineResultStatus::Cancelled) {
    doc.fail_with(kCancelled);
    return print_tcl_evaluation(ctx, doc, 1);
  }
  const auto& evaluation = result->outputs[0];
  const auto& evidence = result->outputs[1];
  auto digests = parse_tcl_output_uri(evaluation.uri, "evaluation.json");
  if (!digests) {
    doc.fail_with(kResultInvalid);
    return print_tcl_evaluation(ctx, doc, 1);
  }
  auto readback = tcl_readback_args(workspace->path(), *doc.job_sha256, digests->second);
  if (readback.output_limit_exceeded) {
    doc.fail_with(kReadbackTooLarge);
    return print_tcl_evaluation(ctx, doc, 1);
  }
  if (readback.exit_status != 0) {
    doc.fail_with(kReadbackFailed);
    return print_tcl_evaluation(ctx, doc, 1);
  }
  auto summary = check_tcl_readback_summary(readback.stdout_bytes, *doc.job_sha256, digests->second, *doc.input_sha256,
                                            evaluation.sha256, evidence.sha256);
  if (!summary) {
    doc.fail_with(kReadbackInvalid);
    return print_tcl_evaluation(ctx, doc, 1);
  }
  doc.result_artifact_id = evaluation.artifact_id;
  doc.result_artifact_sha256 = evaluation.sha256;
  doc.result = summary->result;
  doc.result_bytes = summary->result_bytes;
  return print_tcl_evaluation(ctx, doc, 0);
}

}  // namespace quor_cli::dispatch
