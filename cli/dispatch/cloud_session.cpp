// Whether a saved cloud session exists, asked the way the session store
// opens its directory: a private directory owned by the user, a private
// lock file held exclusively while the question is asked.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/fs/fs.hpp"
#include "cli/dispatch/ide_cloud.hpp"

namespace quor_cli::dispatch {

namespace {

constexpr std::string_view kDefaultSessionDir = ".local/state/tessavirn/cloud-cli";

// Every missing directory of the path is created with mode 0700; an existing
// one is accepted unchanged.
bool create_directories(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool private_owned(const struct stat& st) { return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0; }

}  // namespace

std::expected<bool, std::string> native_session_exists(const std::optional<std::string>& session_dir) {
  std::string dir;
  if (session_dir) {
    dir = *session_dir;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr) return std::unexpected(std::string("NATIVE_HOME_REQUIRED"));
    dir = std::string(home) + "/" + std::string(kDefaultSessionDir);
  }
  if (dir.empty() || !create_directories(dir)) return std::unexpected(std::string("NATIVE_SESSION_DIRECTORY_FAILED"));
  quor_base::fs::UniqueFd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st{};
  if (d.get() < 0 || ::fstat(d.get(), &st) != 0) return std::unexpected(std::string("NATIVE_SESSION_DIRECTORY_FAILED"));
  if (!S_ISDIR(st.st_mode) || !private_owned(st))
    return std::unexpected(std::string("NATIVE_SESSION_PERMISSIONS_INVALID"));

  quor_base::fs::UniqueFd lock(
      ::openat(d.get(), "session.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
  if (lock.get() < 0) return std::unexpected(std::string("NATIVE_SESSION_OPEN_FAILED"));
  if (::fstat(lock.get(), &st) != 0) return std::unexpected(std::string("NATIVE_SESSION_METADATA_FAILED"));
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || !private_owned(st))
    return std::unexpected(std::string("NATIVE_SESSION_PERMISSIONS_INVALID"));
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return std::unexpected(std::string("NATIVE_SESSION_BUSY"));

  // A symbolic link counts as present; reading it is the loader's refusal.
  if (::fstatat(d.get(), "session.json", &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno == ENOENT) return false;
  return std::unexpected(std::string("NATIVE_SESSION_METADATA_FAILED"));
}

}  // namespace quor_cli::dispatch
