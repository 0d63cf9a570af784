#include "cli/release/release_bootstrap.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "base/io/io.hpp"
#include "base/json/value.hpp"
#include "cli/release/trusted_file.hpp"

extern const quor_base::EmbeddedFile kReleaseTooling[];
extern const std::size_t kReleaseTooling_count;

namespace quor_cli::release {

namespace fs = quor_base::fs;
namespace proc = quor_base::proc;

namespace {

constexpr std::array<std::string_view, 3> kStagedDirs{"scripts", "contracts", "trust"};
constexpr std::uint32_t kGroupOtherWrite = 0022;
constexpr std::uint32_t kPermissionMask = 07777;

bool is_absolute(std::string_view p) { return !p.empty() && p[0] == '/'; }

ReleaseError fs_error(const fs::FsError& e) { return ReleaseError::from_fs(e); }

bool lower_hex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

ReleaseResult<std::string> check_trust_pin(std::string_view pin) {
  auto value = quor_json::parse_value(pin);
  if (!value) return std::unexpected(ReleaseError::invalid_data(value.error().describe()));
  const std::string* digest = value->as_object() != nullptr ? (*value)["publicKeyDerSha256"].as_string() : nullptr;
  if (digest == nullptr) return fail("embedded release trust pin is missing");
  const std::string* algorithm = (*value)["algorithm"].as_string();
  const std::string* purpose = (*value)["purpose"].as_string();
  if (algorithm == nullptr || *algorithm != "RSA-4096" || purpose == nullptr || *purpose != "cli-release-catalog" ||
      !lower_hex64(*digest)) {
    return fail("embedded release trust pin is invalid");
  }
  return *digest;
}

ReleaseResult<void> check_ancestor(const std::string& path) {
  auto st = fs::lstat_at(AT_FDCWD, path);
  if (!st) return std::unexpected(fs_error(st.error()));
  if (!st->is_directory() || st->uid != 0 || (st->mode & kGroupOtherWrite) != 0) {
    return fail("bootstrap ancestry must be root-owned, without symlinks or group/other write access");
  }
  return {};
}

ReleaseResult<void> write_staged_file(int dirfd, std::string_view name, std::string_view bytes, mode_t mode) {
  auto fd = fs::create_exclusive_at(dirfd, name, mode);
  if (!fd) return std::unexpected(fs_error(fd.error()));
  if (::fchmod(fd->get(), mode) != 0) return std::unexpected(ReleaseError::os(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd->get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReleaseError::os(errno));
    }
    if (n == 0) return std::unexpected(ReleaseError::other("failed to write whole buffer"));
    done += static_cast<std::size_t>(n);
  }
  if (auto s = fs::fsync_fd(fd->get()); !s) return std::unexpected(fs_error(s.error()));
  if (int e = fd->close(); e != 0) return std::unexpected(ReleaseError::os(e));
  return {};
}

ReleaseResult<void> fill_staged_directory(const std::string& dir) {
  if (::chmod(dir.c_str(), 0700) != 0) return std::unexpected(ReleaseError::os(errno));
  auto st = fs::lstat_at(AT_FDCWD, dir);
  if (!st) return std::unexpected(fs_error(st.error()));
  if (!st->is_directory() || (st->mode & kPermissionMask) != 0700 || st->uid != 0 || st->gid != 0) {
    return fail("bootstrap directory must be root:root mode 0700");
  }
  auto top = fs::open_dir_path_nofollow(dir);
  if (!top) return std::unexpected(fs_error(top.error()));
  for (std::string_view sub : kStagedDirs) {
    std::string name(sub);
    if (::mkdirat(top->get(), name.c_str(), 0700) != 0) return std::unexpected(ReleaseError::os(errno));
    if (::fchmodat(top->get(), name.c_str(), 0700, 0) != 0) return std::unexpected(ReleaseError::os(errno));
  }
  for (std::string_view rel : kReleaseToolingOrder) {
    const mode_t mode = (rel.size() > 2 && rel.ends_with(".sh")) ? 0700 : 0600;
    std::size_t slash = rel.find('/');
    fs::UniqueFd sub;
    int dirfd = top->get();
    std::string_view name = rel;
    if (slash != std::string_view::npos) {
      auto opened = fs::open_dir_at(top->get(), rel.substr(0, slash));
      if (!opened) return std::unexpected(fs_error(opened.error()));
      sub = std::move(*opened);
      dirfd = sub.get();
      name = rel.substr(slash + 1);
    }
    if (auto r = write_staged_file(dirfd, name, release_tooling_file(rel), mode); !r) return r;
  }
  return {};
}

void append_env(proc::Command& cmd, const BootstrapSettings& settings) {
  for (const auto& [k, v] : settings.extra_env) cmd.set_env.emplace_back(k, v);
}

}  // namespace

std::string_view release_tooling_file(std::string_view relative_path) {
  for (std::size_t i = 0; i < kReleaseTooling_count; ++i) {
    if (kReleaseTooling[i].path == relative_path) return kReleaseTooling[i].bytes;
  }
  return {};
}

std::string_view release_trust_pin() { return release_tooling_file("trust/cli-release-catalog-key.json"); }

BootstrapDirectory::~BootstrapDirectory() { remove_bootstrap_directory(path_); }

void remove_bootstrap_directory(const std::string& path) {
  for (std::string_view rel : kReleaseToolingOrder) (void)::unlink(join_path(path, rel).c_str());
  for (std::string_view sub : kStagedDirs) (void)::rmdir(join_path(path, sub).c_str());
  (void)::rmdir(path.c_str());
}

ReleaseResult<std::string> stage_bootstrap_directory(const BootstrapSettings& settings) {
  const std::string& base = settings.run_dir;
  if (!is_absolute(base)) return fail("bootstrap ancestry must be canonical and absolute");
  auto canonical = canonicalize(base);
  if (!canonical) return std::unexpected(canonical.error());
  if (!same_components(*canonical, base)) return fail("bootstrap ancestry must be canonical and absolute");
  if (auto r = check_ancestor(base); !r) return std::unexpected(r.error());
  if (auto r = check_ancestor("/"); !r) return std::unexpected(r.error());

  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return std::unexpected(ReleaseError::other("system clock is before the Unix epoch"));
  const auto nanos = static_cast<unsigned __int128>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
  std::string digits;
  for (unsigned __int128 n = nanos; digits.empty() || n != 0; n /= 10) digits.insert(digits.begin(), char('0' + n % 10));
  const std::string dir =
      join_path(base, std::string(kBootstrapNamePrefix) + std::to_string(::getpid()) + "." + digits);
  if (::mkdir(dir.c_str(), 0700) != 0) return std::unexpected(ReleaseError::os(errno));
  if (auto r = fill_staged_directory(dir); !r) {
    remove_bootstrap_directory(dir);
    return std::unexpected(r.error());
  }
  return dir;
}

proc::Command legacy_uninstall_command(const std::string& dir, const BootstrapSettings& settings) {
  proc::Command cmd;
  cmd.program = settings.bash;
  cmd.args.push_back(join_path(join_path(dir, "scripts"), "uninstall-release.sh"));
  cmd.cwd = "/";
  cmd.clear_env = true;
  cmd.set_env = {{"HOME", "/root"}, {"LC_ALL", "C"}, {"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};
  append_env(cmd, settings);
  cmd.in = proc::Stdio::Null;
  return cmd;
}

ReleaseResult<int> run_release_bootstrap(ReleaseCommand command, bool json_output,
                                         const BootstrapSettings& settings) {
  if (::getuid() != 0 || ::geteuid() != 0 || ::getgid() != 0 || ::getegid() != 0) {
    return fail(
        "release installation requires root UID/GID 0; independently verify the archive signature and published "
        "trust pin before running this executable as root");
  }
  const auto* install = std::get_if<ReleaseCommand::Install>(&command.choice);
  const auto* uninstall = std::get_if<ReleaseCommand::Uninstall>(&command.choice);
  std::vector<const std::string*> paths;
  if (install != nullptr) {
    const InstallArgs& a = install->args;
    paths = {&a.dist, &a.catalog, &a.signature, &a.public_key, &a.prefix};
  } else {
    paths = {&uninstall->args.prefix};
  }
  for (const std::string* p : paths) {
    if (!is_absolute(*p)) return fail("release installation paths must be absolute");
  }
  auto pin = check_trust_pin(settings.trust_pin);
  if (!pin) return std::unexpected(pin.error());
  auto staged = stage_bootstrap_directory(settings);
  if (!staged) return std::unexpected(staged.error());
  BootstrapDirectory directory(std::move(*staged));

  proc::Command cmd;
  std::string_view operation;
  auto python_command = [&](std::string_view action) {
    cmd.program = settings.python;
    cmd.clear_env = true;
    cmd.set_env = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
    append_env(cmd, settings);
    cmd.args = {"-I", join_path(directory.path(), "scripts/drell-release.py"), std::string(action)};
  };
  if (install != nullptr) {
    const InstallArgs& a = install->args;
    python_command("install");
    for (const std::string* p : {&a.dist, &a.catalog, &a.signature, &a.public_key, &a.prefix}) cmd.args.push_back(*p);
    operation = "release.install";
  } else if (uninstall->args.release_version == kLegacyReleaseVersion) {
    const UninstallArgs& a = uninstall->args;
    cmd = legacy_uninstall_command(directory.path(), settings);
    for (const std::string* p : {&a.prefix, &a.release_version, &a.target}) cmd.args.push_back(*p);
    cmd.args.push_back(*pin);
    operation = "release.uninstall";
  } else {
    const UninstallArgs& a = uninstall->args;
    python_command("uninstall");
    for (const std::string* p : {&a.prefix, &a.release_version, &a.target}) cmd.args.push_back(*p);
    operation = "release.uninstall";
  }

  // Everything the scripts print goes to standard error; standard output
  // carries only the receipt.
  int dup = ::fcntl(settings.err_fd, F_DUPFD_CLOEXEC, 3);
  if (dup < 0) return std::unexpected(ReleaseError::os(errno));
  fs::UniqueFd script_out(dup);
  cmd.out = proc::Stdio::File;
  cmd.out_file = script_out.get();
  cmd.err = proc::Stdio::File;
  cmd.err_file = settings.err_fd;
  auto child = proc::spawn(cmd);
  if (!child) return std::unexpected(ReleaseError::os(child.error().code));
  auto status = child->reap();
  if (!status) return std::unexpected(ReleaseError::os(status.error().code));
  const int exit_code = WIFEXITED(*status) ? WEXITSTATUS(*status) : 1;

  std::string out;
  if (json_output) {
    out = "{\"exitCode\":" + std::to_string(exit_code) + ",\"ok\":" + (exit_code == 0 ? "true" : "false") +
          ",\"operation\":\"" + std::string(operation) + "\",\"schema\":\"" + std::string(kBootstrapSchema) + "\"}\n";
  } else if (exit_code == 0) {
    out = std::string(operation) + " completed\n";
  }
  if (!out.empty()) {
    if (auto w = quor_base::io::write_all(settings.out_fd, out); !w) return std::unexpected(ReleaseError::os(w.error().code));
  }
  return exit_code;
}

}  // namespace quor_cli::release
