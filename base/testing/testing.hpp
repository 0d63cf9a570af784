#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor_testing {

struct ProgramRun {
  int status = -1;     // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string cwd;                                          // empty: inherit
  std::vector<std::pair<std::string, std::string>> env;     // added to the environment
  std::vector<std::string> unset_env;
  bool clear_env = false;
};

// Directory of the built executables (build/bin): the directory of the
// running test executable, which is built there too.
std::string bin_dir();
// Root of the source checkout, read from the build tree's CMakeCache.txt
// (or QUOR_SOURCE_DIR when set).
std::string source_root();
// <source root>/<rel>.
std::string source_path(std::string_view rel);

// Runs build/bin/<name> with args (argv[0] is the program path), feeds stdin
// bytes and collects both output streams.
ProgramRun run_program(std::string_view name, const std::vector<std::string>& args,
                       std::string_view stdin_bytes = {}, const RunOptions& options = {});
// The same for any executable path.
ProgramRun run_path(const std::string& path, const std::vector<std::string>& args,
                    std::string_view stdin_bytes = {}, const RunOptions& options = {});

// A fresh private directory under TMPDIR (or /tmp), removed with its tree on
// destruction.
class TempWorkspace {
 public:
  TempWorkspace();
  ~TempWorkspace();
  TempWorkspace(const TempWorkspace&) = delete;
  TempWorkspace& operator=(const TempWorkspace&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view rel) const { return path_ + "/" + std::string(rel); }
  // Creates parent directories as needed.
  void write(std::string_view rel, std::string_view bytes) const;
  std::string read(std::string_view rel) const;

 private:
  std::string path_;
};

}  // namespace quor_testing

// Test code writes QUOR_TEST_BIN_DIR and QUOR_TEST_DATA_DIR; both are
// std::string expressions.
#define QUOR_TEST_BIN_DIR (::quor_testing::bin_dir())
#ifdef QUOR_TEST_DATA_REL
#define QUOR_TEST_DATA_DIR (::quor_testing::source_path(QUOR_TEST_DATA_REL))
#endif
