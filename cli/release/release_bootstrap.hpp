#pragma once
// quor release install | uninstall: checks made by quor itself, then the
// release tooling quor carries is written to a private directory under /run
// and one of its scripts runs as root.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/embedded.hpp"
#include "base/proc/proc.hpp"
#include "cli/release/release_error.hpp"
#include "cli/release_args.hpp"

namespace quor_cli::release {

inline constexpr std::string_view kBootstrapSchema = "tessavirn.cli.release-bootstrap.v1";
inline constexpr std::string_view kBootstrapNamePrefix = "tessavirn-cli.bootstrap.";
inline constexpr std::string_view kLegacyReleaseVersion = "0.1.8";
inline constexpr std::size_t kReleaseToolingFiles = 13;

// The release tooling in staging order.
inline constexpr std::array<std::string_view, kReleaseToolingFiles> kReleaseToolingOrder{
    "scripts/drell-release.py",
    "scripts/install-release.sh",
    "scripts/uninstall-release.sh",
    "scripts/verify-release.sh",
    "scripts/release-catalog.sh",
    "scripts/validate-release-eligibility.sh",
    "scripts/engine-dependency.sh",
    "scripts/tcl-runtime-component.sh",
    "scripts/cli-build-contract.py",
    "dependencies.lock.json",
    "contracts/tcl-runtime-component.v1.json",
    "trust/tcl-runtime-component-public-key.pem",
    "trust/cli-release-catalog-key.json",
};

// The bytes of one tooling file as compiled in (empty when unknown).
std::string_view release_tooling_file(std::string_view relative_path);
// The release trust pin: the same bytes as trust/cli-release-catalog-key.json.
std::string_view release_trust_pin();

// Where the bootstrap works and what it starts. The defaults are the
// installed program's; tests stage below a private directory and pass the
// scripts extra variables (empty by default).
struct BootstrapSettings {
  std::string run_dir = "/run";
  std::string python = "/usr/bin/python3";
  std::string bash = "/bin/bash";
  std::string_view trust_pin = release_trust_pin();
  std::vector<std::pair<std::string, std::string>> extra_env;
  int out_fd = 1;
  int err_fd = 2;
};

// Removes the staged tree on every way out once staging has succeeded.
class BootstrapDirectory {
 public:
  explicit BootstrapDirectory(std::string path) : path_(std::move(path)) {}
  ~BootstrapDirectory();
  BootstrapDirectory(const BootstrapDirectory&) = delete;
  BootstrapDirectory& operator=(const BootstrapDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

ReleaseResult<int> run_release_bootstrap(ReleaseCommand command, bool json_output,
                                         const BootstrapSettings& settings = {});
ReleaseResult<std::string> stage_bootstrap_directory(const BootstrapSettings& settings = {});
void remove_bootstrap_directory(const std::string& path);
quor_base::proc::Command legacy_uninstall_command(const std::string& dir, const BootstrapSettings& settings = {});

}  // namespace quor_cli::release
