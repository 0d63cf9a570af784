#include "cli/runner/installed_engine.hpp"

#include <fcntl.h>

#include "cli/runner/pinned_project.hpp"

namespace quor_cli::runner {

namespace {

IoError invalid(std::string text) { return IoError{IoKind::InvalidData, std::move(text)}; }

bool valid_installed_name(std::string_view name) {
  if (name.empty() || name.size() > kInstalledNameMaxBytes) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string_view file_name(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::expected<void, IoError> require_canonical(const Bytes& path, std::string_view label, bool directory) {
  auto st = quor_base::fs::lstat_at(AT_FDCWD, path);
  if (!st) return std::unexpected(invalid(std::string(label) + " is missing"));
  const std::string wrong =
      std::string(label) + (directory ? " is not a canonical directory" : " is not a canonical regular file");
  if (directory ? !st->is_directory() : !st->is_regular()) return std::unexpected(invalid(wrong));
  auto canonical = canonicalize(path);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  // A relative path never equals its canonical form.
  if (path.empty() || path.front() != '/' || !same_path_components(*canonical, path))
    return std::unexpected(invalid(wrong));
  return {};
}

}  // namespace

std::expected<void, IoError> require_canonical_regular_file(const Bytes& path, std::string_view label) {
  return require_canonical(path, label, false);
}

std::expected<void, IoError> require_canonical_directory(const Bytes& path, std::string_view label) {
  return require_canonical(path, label, true);
}

std::expected<TrustedBinary, IoError> authenticate_installed_engine(const EngineHost& host, std::string_view program) {
  if (!valid_installed_name(program)) return std::unexpected(invalid("installed binary name is invalid"));

  // Locating the installed release from the running program.
  if (!host.executable) return std::unexpected(IoError::os(host.executable.error()));
  auto executable = canonicalize(*host.executable);
  if (!executable) return std::unexpected(std::move(executable.error()));
  if (auto ok = require_canonical_regular_file(*executable, "current quor executable"); !ok)
    return std::unexpected(std::move(ok.error()));
  std::string_view name = file_name(*executable);
  if (name.empty()) return std::unexpected(invalid("installed executable name is invalid"));
  if (name != "quor" && name != "quor-mcp")
    return std::unexpected(invalid("capability discovery must run from the installed quor binary"));
  auto bin = parent_path(*executable);
  if (!bin) return std::unexpected(invalid("installed quor path has no bin directory"));
  if (file_name(*bin) != "bin") return std::unexpected(invalid("installed quor binary is not below PREFIX/bin"));
  auto prefix = parent_path(*bin);
  if (!prefix) return std::unexpected(invalid("installed quor path has no prefix"));
  if (auto ok = require_canonical_directory(join_path(*prefix, kReleaseRootRelative), "installed release root"); !ok)
    return std::unexpected(std::move(ok.error()));

  // Verifying an installed release (its receipt, signed catalogue and key)
  // is not part of this build: with a release tree present nothing can be
  // proved, so the program is refused rather than trusted.
  return std::unexpected(invalid("installed release verification is unavailable"));
}

std::expected<void, IoError> recheck_trusted_binary(const TrustedBinary& binary) {
  auto st = quor_base::fs::lstat_at(AT_FDCWD, binary.path);
  if (!st) return std::unexpected(invalid("trusted installed binary is missing"));
  const IoError changed = invalid("trusted installed binary changed before launch");
  if (!st->is_regular()) return std::unexpected(changed);
  auto canonical = canonicalize(binary.path);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  if (!same_path_components(*canonical, binary.path)) return std::unexpected(changed);
  if (!quor_base::fs::same(*st, binary.identity, kIdentityFields)) return std::unexpected(changed);
  return {};
}

}  // namespace quor_cli::runner
