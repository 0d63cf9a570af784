#include "cli/runner/required_sibling.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "cli/runner/installed_engine.hpp"
#include "cli/runner/sealed_snapshot.hpp"

namespace quor_cli::runner {

bool is_authenticated_engine_program(std::string_view program) {
  for (auto name : kAuthenticatedEnginePrograms)
    if (name == program) return true;
  return false;
}

bool release_tree_present(const Bytes& path) {
  auto st = quor_base::fs::lstat_at(AT_FDCWD, path);
  return st || st.error().os_error != ENOENT;
}

namespace {

LaunchFailure failed(std::string message) {
  return LaunchFailure{std::string(kStatusFailed), std::move(message), 126};
}

std::string sibling_message(std::string_view program, std::string_view tail) {
  std::string m = "required packaged local engine sibling ";
  m += program;
  m += tail;
  return m;
}

std::string authentication_failed(std::string_view program, std::string_view text) {
  std::string m = "installed local engine ";
  m += program;
  m += " authentication failed: ";
  m += text;
  return m;
}

bool unsigned_engines_allowed() {
  const char* v = std::getenv(kAllowUnsignedVariable);
  return v != nullptr && std::string_view(v) == "1";
}

}  // namespace

std::expected<ResolvedEngine, LaunchFailure> resolve_required_sibling(const EngineHost& host, std::string_view program) {
  if (!host.executable)
    return std::unexpected(failed("cannot resolve quor for required local engine sibling: " +
                                  IoError::os(host.executable.error()).text));
  auto dir = parent_path(*host.executable);
  if (!dir) return std::unexpected(failed("cannot resolve the directory containing quor"));
  Bytes sibling = join_path(*dir, program);

  auto st = quor_base::fs::lstat_at(AT_FDCWD, sibling);
  if (!st) {
    if (st.error().fault == quor_base::fs::FsFault::Os && st.error().os_error == ENOENT)
      return std::unexpected(LaunchFailure{std::string(kStatusUnavailable),
                                           sibling_message(program, " was not found beside quor"), 127});
    return std::unexpected(failed("cannot inspect required packaged local engine sibling " + std::string(program) +
                                  ": " + st.error().text()));
  }
  if (!st->is_regular()) return std::unexpected(failed(sibling_message(program, " is not a regular file")));
  if (st->nlink != 1) return std::unexpected(failed(sibling_message(program, " must have exactly one hard link")));
  if ((st->mode & 06000) != 0)
    return std::unexpected(failed(sibling_message(program, " must not have set-user-ID or set-group-ID bits")));
  if ((st->mode & 0111) == 0) return std::unexpected(failed(sibling_message(program, " is not executable")));

  if (is_authenticated_engine_program(program)) {
    auto prefix = parent_path(*dir);
    bool present = prefix && release_tree_present(join_path(*prefix, kReleaseRootRelative));
    bool allow = unsigned_engines_allowed();
    if (!allow || present) {
      auto trusted = authenticate_installed_engine(host, program);
      if (!trusted) return std::unexpected(failed(authentication_failed(program, trusted.error().text)));
      if (!release::same_components(trusted->path, sibling))
        return std::unexpected(
            failed(authentication_failed(program, "authenticated path differs from its fixed sibling")));
      if (auto ok = recheck_trusted_binary(*trusted); !ok)
        return std::unexpected(failed(authentication_failed(program, ok.error().text)));
    }
  }
  return seal_required_sibling(sibling, program, *st);
}

}  // namespace quor_cli::runner
