#pragma once
// The command layer of quor-eda-artifact-inspect: the fixed positional
// command forms, the error triple every command returns, the error line and
// the result writer. Standard output is written once, as the last step of a
// command that otherwise succeeded.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/io/io.hpp"

namespace quor_eda_artifact_inspect {

struct CommandError {
  std::uint8_t exit_code = 0;
  std::string_view category;
  std::string message;
};

template <class T>
using CommandResult = std::expected<T, CommandError>;

namespace category {
inline constexpr std::string_view kUsage = "usage";
inline constexpr std::string_view kInputPathInvalid = "input_path_invalid";
inline constexpr std::string_view kInputSnapshotChanged = "input_snapshot_changed";
inline constexpr std::string_view kInputIo = "input_io";
inline constexpr std::string_view kInputNotRegular = "input_not_regular";
inline constexpr std::string_view kInputEmpty = "input_empty";
inline constexpr std::string_view kInputTooLarge = "input_too_large";
inline constexpr std::string_view kInspectFailed = "inspect_failed";
inline constexpr std::string_view kSdcParseFailed = "sdc_parse_failed";
inline constexpr std::string_view kLogicNetlistParseFailed = "logic_netlist_parse_failed";
inline constexpr std::string_view kSdcBindFailed = "sdc_bind_failed";
inline constexpr std::string_view kArtifactStore = "artifact_store";
inline constexpr std::string_view kOutputTooLarge = "output_too_large";
inline constexpr std::string_view kOutputIo = "output_io";
}  // namespace category

// The error of a category with its fixed exit code.
CommandError command_error(std::string_view category, std::string message);

extern const std::string_view kUsageText;

// Runs one command; on success its result is already on fds.out.
CommandResult<void> run(const std::vector<quor_base::Bytes>& args, quor_base::io::StdFds fds);
// run(), then the error line on fds.err; returns the exit status.
int main_with(const std::vector<quor_base::Bytes>& args, quor_base::io::StdFds fds);

// The error line: {"schema":"eda.artifact-inspect.error.v1","category":..,"message":..} + LF.
std::string error_line(const CommandError& e);

// A complete JSON document plus LF, in one write.
CommandResult<void> write_raw_result(int fd, quor_base::Bytes bytes);

// The command families (argument lists without the family word).
CommandResult<void> run_inspect(const std::vector<quor_base::Bytes>& args, quor_base::io::StdFds fds);
CommandResult<void> run_sdc_bind(const std::vector<quor_base::Bytes>& args, quor_base::io::StdFds fds);
CommandResult<void> run_artifact(const std::vector<quor_base::Bytes>& args, quor_base::io::StdFds fds);

}  // namespace quor_eda_artifact_inspect
