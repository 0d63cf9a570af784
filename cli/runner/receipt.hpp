#pragma once
// The local engine execution receipt: every engine run of quor, completed,
// failed or refused before anything started, is described by one.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "cli/runner/launch_types.hpp"

namespace quor_cli::runner {

inline constexpr std::string_view kExecutionReceiptSchema = "tessavirn.local-engine-execution.v1";
inline constexpr std::string_view kUnresolved = "unresolved";
inline constexpr std::string_view kLocalRunnerWord = "local";

class LocalEngineExecutionReceipt {
 public:
  // Takes the invocation's texts over; its argument list is released here.
  static LocalEngineExecutionReceipt make(LocalEngineInvocation invocation, std::string_view status,
                                          std::string_view resolution, std::string executable, std::int32_t exit_code,
                                          Bytes stdout_bytes, Bytes stderr_bytes);

  // The 13 members in their fixed order, in the writer's layout.
  void write_json(quor_json::Writer& writer) const;
  // The same members as an object value (ordered by key).
  quor_json::Value to_json_value() const;
  // The two-space indented text form followed by one newline.
  std::string indented_json_line() const;
  // "[<status>] <domain>.<operation> runner=local engine=..." without the newline.
  std::string summary_line() const;

  const Bytes& stdout_bytes() const { return stdout_bytes_; }
  const Bytes& stderr_bytes() const { return stderr_bytes_; }
  const std::string& status() const { return status_; }
  const std::string& domain() const { return domain_; }
  const std::string& operation() const { return operation_; }
  const std::string& binary() const { return binary_; }
  const std::string& engine_operation() const { return engine_operation_; }
  const std::string& resolution() const { return resolution_; }
  const std::string& executable() const { return executable_; }
  const std::string& stdout_text() const { return stdout_; }
  const std::string& stderr_text() const { return stderr_; }
  const std::optional<std::string>& project() const { return project_; }
  std::int32_t exit_code() const { return exit_code_; }

 private:
  Bytes stdout_bytes_, stderr_bytes_;
  std::string status_, domain_, operation_, binary_, engine_operation_, resolution_, executable_;
  std::string stdout_, stderr_;
  std::optional<std::string> project_;
  std::int32_t exit_code_ = 0;
};

// Shows one receipt. With json: the indented document and a newline on
// out_fd. Without: the child's output copied through unchanged, a newline
// after non-empty standard error that lacks one, then the summary line on
// err_fd. A failed write comes back; the receipt's exit code is never changed.
std::expected<void, quor_base::OsError> print_local_engine_execution(bool json,
                                                                     const LocalEngineExecutionReceipt& receipt,
                                                                     int out_fd = 1, int err_fd = 2);

}  // namespace quor_cli::runner
