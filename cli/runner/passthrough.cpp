#include "cli/runner/passthrough.hpp"

#include "cli/runner/launch.hpp"

namespace quor_cli::runner {

namespace {

std::string_view runner_title(ExecutionPlacement p) {
  switch (p) {
    case ExecutionPlacement::Local: return "Local";
    case ExecutionPlacement::Cloud: return "Cloud";
    case ExecutionPlacement::Private: return "Private";
  }
  return "Local";
}

}  // namespace

void ScaffoldCommandReceipt::write_json(quor_json::Writer& w) const {
  w.begin_object();
  w.key("status");
  w.string(status);
  w.key("domain");
  w.string(domain);
  w.key("operation");
  w.string(operation);
  w.key("runner");
  w.string(command_tree::word_of(runner));
  w.key("project");
  if (project) {
    w.string(*project);
  } else {
    w.null();
  }
  w.key("next");
  w.string(next);
  w.end_object();
}

std::string ScaffoldCommandReceipt::text_line() const {
  return "[scaffold] " + domain + "." + operation + " runner=" + std::string(runner_title(runner)) +
         " project=" + (project ? *project : std::string("-")) + " \u2014 " + next;
}

std::expected<int, std::string> run_compatibility_execution(bool json, std::string_view domain,
                                                            std::string_view operation, std::string_view program,
                                                            std::optional<std::string> engine_operation,
                                                            std::optional<CaptureLimits> capture_limits,
                                                            ExecutionArgs args, quor_base::io::StdFds fds) {
  if (args.runner != ExecutionPlacement::Local) {
    if (!args.engine_args.empty()) return std::unexpected(std::string(kPassthroughNeedsLocal));
    ScaffoldCommandReceipt r;
    r.domain = std::string(domain);
    r.operation = std::string(operation);
    r.runner = args.runner;
    r.project = std::move(args.project);
    std::string out;
    if (json) {
      quor_json::StringSink sink;
      {
        quor_json::Writer w(sink, quor_json::Layout::Indented);
        r.write_json(w);
        w.flush();
      }
      out = std::move(sink.out);
    } else {
      out = r.text_line();
    }
    out += '\n';
    if (auto ok = quor_base::io::write_all(fds.out, out); !ok) return std::unexpected(ok.error().text());
    return 0;
  }
  LocalEngineInvocation inv;
  inv.capture_limits = capture_limits;
  inv.domain = std::string(domain);
  inv.operation = std::string(operation);
  inv.program = std::string(program);
  inv.arguments = std::move(args.engine_args);
  inv.engine_operation = std::move(engine_operation);
  inv.project = std::move(args.project);
  inv.allow_no_operation = false;
  auto receipt = run_packaged_local_engine(std::move(inv), LocalEngineIo{LocalEngineIo::Inherit{}}, false, false);
  if (auto ok = print_local_engine_execution(json, receipt, fds.out, fds.err); !ok)
    return std::unexpected(ok.error().text());
  return receipt.exit_code();
}

std::expected<void, std::string> check_legacy_operation(std::optional<std::string_view> first_word,
                                                        std::size_t word_count) {
  if (!first_word || word_count == 0) return std::unexpected(std::string("legacy local engine operation is required after `--`"));
  if (*first_word == "execute" || *first_word == "capabilities") return {};
  return std::unexpected("legacy local engine operation `" + std::string(*first_word) +
                         "` is not in the public allowlist");
}

LocalEngineExecutionReceipt run_eda_artifact_store(std::optional<std::string> project, std::string input_path,
                                                   std::string gds_source_path) {
  return run_eda_artifact_store(EngineHost::current(), std::move(project), std::move(input_path),
                                std::move(gds_source_path));
}

LocalEngineExecutionReceipt run_eda_artifact_store(const EngineHost& host, std::optional<std::string> project,
                                                   std::string input_path, std::string gds_source_path) {
  LocalEngineInvocation inv;
  inv.domain = "eda";
  inv.operation = "artifact-store";
  inv.program = "quor-eda-artifact-inspect";
  inv.engine_operation = "artifact";
  inv.arguments = {"store", "--workspace-root", ".", "--input", std::move(input_path), "--gds-source",
                   std::move(gds_source_path)};
  inv.project = std::move(project);
  return run_packaged_local_engine(host, std::move(inv), LocalEngineIo{LocalEngineIo::Inherit{}}, true, true);
}

}  // namespace quor_cli::runner
