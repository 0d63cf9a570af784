#pragma once
// Shared pieces of the launcher tests: a fake installation directory with
// engine programs beside a (not running) quor, environment guards, and
// SIGPIPE ignored as quor's own entry does.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/testing/testing.hpp"
#include "cli/runner/launch.hpp"

namespace runner_test {

inline const bool kSigpipeIgnored = [] {
  ::signal(SIGPIPE, SIG_IGN);
  return true;
}();

// Sets or unsets one variable for the life of the guard.
class EnvGuard {
 public:
  EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// <tmp>/prefix/bin/quor with engines written beside it.
class Install {
 public:
  Install() {
    root_ = std::filesystem::canonical(ws_.path()).string();
    bin_ = root_ + "/prefix/bin";
    std::filesystem::create_directories(bin_);
    quor_ = bin_ + "/quor";
  }
  const std::string& root() const { return root_; }
  const std::string& bin() const { return bin_; }
  std::string engine_path(const std::string& name) const { return bin_ + "/" + name; }
  quor_cli::runner::EngineHost host() const { return quor_cli::runner::EngineHost::at(quor_); }

  // A file under the root with the given mode (umask does not apply).
  std::string write(const std::string& rel, const std::string& bytes, mode_t mode = 0644) const {
    std::string path = root_ + "/" + rel;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ws_file(path, bytes);
    ::chmod(path.c_str(), mode);
    return path;
  }
  // An engine beside quor: a /bin/sh script with the given body.
  std::string engine(const std::string& name, const std::string& body, mode_t mode = 0755) const {
    return write("prefix/bin/" + name, "#!/bin/sh\n" + body + "\n", mode);
  }
  // A copy of a system program beside quor.
  std::string engine_copy(const std::string& name, const std::string& from) const {
    std::string to = engine_path(name);
    std::filesystem::copy_file(from, to);
    ::chmod(to.c_str(), 0755);
    return to;
  }
  // quor itself as a plain file, for the roads that inspect it.
  void place_quor() const { write("prefix/bin/quor", "not really quor", 0755); }

 private:
  static void ws_file(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  quor_testing::TempWorkspace ws_;
  std::string root_, bin_, quor_;
};

inline quor_cli::runner::LocalEngineInvocation invocation(std::string program,
                                                          std::vector<std::string> arguments = {},
                                                          std::optional<std::string> engine_operation = "run") {
  quor_cli::runner::LocalEngineInvocation inv;
  inv.domain = "rtl";
  inv.operation = "check";
  inv.program = std::move(program);
  inv.arguments = std::move(arguments);
  inv.engine_operation = std::move(engine_operation);
  return inv;
}

inline quor_cli::runner::LocalEngineIo null_input() { return {quor_cli::runner::LocalEngineIo::Null{}}; }

}  // namespace runner_test
