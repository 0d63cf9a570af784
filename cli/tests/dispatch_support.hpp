#pragma once
// A private installation for the dispatcher tests: a copy of quor with
// copies of the engine stand-in beside it under engine names, all regular
// single-link files, and a work directory to run in.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/testing/testing.hpp"

namespace dispatch_test {

class Installation {
 public:
  Installation() {
    root_ = std::filesystem::canonical(ws_.path()).string();
    bin_ = root_ + "/bin";
    work_ = root_ + "/work";
    std::filesystem::create_directories(bin_);
    std::filesystem::create_directories(work_);
    std::filesystem::copy_file(quor_testing::bin_dir() + "/quor", bin_ + "/quor");
  }
  // Engines are installed once under each name.
  void engine(const std::string& name) const {
    std::string to = bin_ + "/" + name;
    if (std::filesystem::exists(to)) return;
    std::filesystem::copy_file(quor_testing::bin_dir() + "/quor-test-engine-standin", to);
    ::chmod(to.c_str(), 0755);
  }
  const std::string& root() const { return root_; }
  const std::string& work() const { return work_; }
  const std::string& bin() const { return bin_; }

  quor_testing::ProgramRun quor(const std::vector<std::string>& args, std::string_view stdin_bytes = {},
                                std::vector<std::pair<std::string, std::string>> env = {}) const {
    quor_testing::RunOptions o;
    o.cwd = work_;
    o.env = std::move(env);
    o.env.emplace_back("QUOR_ALLOW_UNSIGNED_LOCAL_ENGINES", "1");
    return quor_testing::run_path(bin_ + "/quor", args, stdin_bytes, o);
  }

 private:
  quor_testing::TempWorkspace ws_;
  std::string root_, bin_, work_;
};

// One installation for a whole test program: quor is large under the
// sanitizers, so it is copied once, and removed again when the program exits.
inline const Installation& installation() {
  static const Installation inst;
  return inst;
}

// What the stand-in prints for one run.
inline std::string record(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                          const std::string& stdin_bytes = "") {
  std::string out = "program=" + program + "\n";
  for (const auto& a : args) out += "arg=" + a + "\n";
  out += "cwd=" + cwd + "\n";
  out += "stdin=" + std::to_string(stdin_bytes.size()) + ":" +
         (stdin_bytes.size() <= 64 ? stdin_bytes : stdin_bytes.substr(0, 64)) + "\n";
  return out;
}

// The summary line of a completed run of a sibling engine.
inline std::string summary(const std::string& domain, const std::string& operation, const std::string& program,
                           const std::string& engine_operation, const std::string& project = ".",
                           int exit_code = 0) {
  const auto& inst = installation();
  return "[" + std::string(exit_code == 0 ? "completed" : "failed") + "] " + domain + "." + operation +
         " runner=local engine=" + program + "/" + engine_operation + " executable=" + inst.bin() + "/" + program +
         " resolution=sibling exit=" + std::to_string(exit_code) + " project=" + project + "\n";
}

}  // namespace dispatch_test
