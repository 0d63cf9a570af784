#include "cli/runner/receipt.hpp"

#include "base/io/io.hpp"
#include "base/text/text.hpp"

namespace quor_cli::runner {

LocalEngineExecutionReceipt LocalEngineExecutionReceipt::make(LocalEngineInvocation invocation,
                                                              std::string_view status, std::string_view resolution,
                                                              std::string executable, std::int32_t exit_code,
                                                              Bytes stdout_bytes, Bytes stderr_bytes) {
  LocalEngineExecutionReceipt r;
  if (invocation.engine_operation) {
    r.engine_operation_ = std::move(*invocation.engine_operation);
  } else if (!invocation.arguments.empty()) {
    r.engine_operation_ = invocation.arguments.front();
  } else {
    r.engine_operation_ = std::string(kUnresolved);
  }
  r.domain_ = std::move(invocation.domain);
  r.operation_ = std::move(invocation.operation);
  r.binary_ = std::move(invocation.program);
  r.project_ = std::move(invocation.project);
  r.stdout_ = quor_base::text::lossy_utf8(stdout_bytes);
  r.stderr_ = quor_base::text::lossy_utf8(stderr_bytes);
  r.stdout_bytes_ = std::move(stdout_bytes);
  r.stderr_bytes_ = std::move(stderr_bytes);
  r.status_ = std::string(status);
  r.resolution_ = std::string(resolution);
  r.executable_ = std::move(executable);
  r.exit_code_ = exit_code;
  return r;
}

void LocalEngineExecutionReceipt::write_json(quor_json::Writer& w) const {
  w.begin_object();
  w.key("schema");
  w.string(kExecutionReceiptSchema);
  w.key("status");
  w.string(status_);
  w.key("domain");
  w.string(domain_);
  w.key("operation");
  w.string(operation_);
  w.key("runner");
  w.string(kLocalRunnerWord);
  w.key("binary");
  w.string(binary_);
  w.key("engineOperation");
  w.string(engine_operation_);
  w.key("resolution");
  w.string(resolution_);
  w.key("executable");
  w.string(executable_);
  w.key("project");
  if (project_) {
    w.string(*project_);
  } else {
    w.null();
  }
  w.key("exitCode");
  w.i64(exit_code_);
  w.key("stdout");
  w.string(stdout_);
  w.key("stderr");
  w.string(stderr_);
  w.end_object();
}

quor_json::Value LocalEngineExecutionReceipt::to_json_value() const {
  auto v = quor_json::Value::object();
  v.insert("schema", quor_json::Value(kExecutionReceiptSchema));
  v.insert("status", quor_json::Value(status_));
  v.insert("domain", quor_json::Value(domain_));
  v.insert("operation", quor_json::Value(operation_));
  v.insert("runner", quor_json::Value(kLocalRunnerWord));
  v.insert("binary", quor_json::Value(binary_));
  v.insert("engineOperation", quor_json::Value(engine_operation_));
  v.insert("resolution", quor_json::Value(resolution_));
  v.insert("executable", quor_json::Value(executable_));
  v.insert("project", project_ ? quor_json::Value(*project_) : quor_json::Value(nullptr));
  v.insert("exitCode", quor_json::Value::i64(exit_code_));
  v.insert("stdout", quor_json::Value(stdout_));
  v.insert("stderr", quor_json::Value(stderr_));
  return v;
}

std::string LocalEngineExecutionReceipt::indented_json_line() const {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Indented);
    write_json(w);
    w.flush();
  }
  sink.out += '\n';
  return std::move(sink.out);
}

std::string LocalEngineExecutionReceipt::summary_line() const {
  std::string line = "[" + status_ + "] " + domain_ + "." + operation_ + " runner=local engine=" + binary_ + "/" +
                     engine_operation_ + " executable=" + executable_ + " resolution=" + resolution_ +
                     " exit=" + std::to_string(exit_code_) + " project=" + (project_ ? *project_ : std::string("."));
  return line;
}

std::expected<void, quor_base::OsError> print_local_engine_execution(bool json,
                                                                     const LocalEngineExecutionReceipt& receipt,
                                                                     int out_fd, int err_fd) {
  using quor_base::io::write_all;
  if (json) return write_all(out_fd, receipt.indented_json_line());
  if (auto ok = write_all(out_fd, receipt.stdout_bytes()); !ok) return ok;
  std::string err = receipt.stderr_bytes();
  if (!err.empty() && err.back() != '\n') err += '\n';
  err += receipt.summary_line();
  err += '\n';
  return write_all(err_fd, err);
}

}  // namespace quor_cli::runner
