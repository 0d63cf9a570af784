#pragma once
// The one-line error report of the job-taking runners:
//   {"schema":"<schema>","category":"<category>","message":"<message>"} LF
// written to standard error in a single write. Each program keeps its own
// table of rows; the line and its writing are shared.
#include <string>
#include <string_view>

namespace quor_local_runner {

struct CategoryRow {
  std::string_view category;  // snake_case word
  int exit_code;
  std::string_view message;
};

inline constexpr std::string_view kLocalRunnerErrorSchema = "tessavirn.localRunner.error.v1";
inline constexpr int kWorkerFailedExit = 70;

// The compact line with its trailing LF.
std::string error_line(std::string_view schema, std::string_view category, std::string_view message);

// Writes the row's line to `fd` (standard error by default) in one full
// write, ignoring a failed write, and returns the row's exit code.
int write_error_line(std::string_view schema, const CategoryRow& row, int fd = 2);

}  // namespace quor_local_runner
