#include "cli/runner/installed_engine.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "base/hash/sha256.hpp"
#include "cli/release/installed_release.hpp"
#include "cli/release/release_catalog.hpp"

namespace quor_cli::runner {

using quor_base::fs::UniqueFd;

IoError from_release_error(const release::ReleaseError& e) {
  switch (e.kind) {
    case release::ReleaseErrorKind::InvalidData: return IoError{IoKind::InvalidData, e.message};
    case release::ReleaseErrorKind::Os: return IoError::os(e.os_error);
    case release::ReleaseErrorKind::Other: return IoError{IoKind::Other, e.message};
  }
  return IoError{IoKind::Other, e.message};
}

namespace {

std::unexpected<IoError> invalid(std::string text) {
  return std::unexpected(IoError{IoKind::InvalidData, std::move(text)});
}
std::unexpected<IoError> labelled(std::string_view label, std::string_view tail) {
  return invalid(std::string(label) + std::string(tail));
}
std::unexpected<IoError> pass(const release::ReleaseError& e) { return std::unexpected(from_release_error(e)); }

bool valid_installed_name(std::string_view name) {
  if (name.empty() || name.size() > kInstalledNameMaxBytes) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The element of the catalogue's payload files that describes `name`. The
// catalogue has passed its own checks, so the element is unique and typed.
std::optional<CatalogueEntry> catalogue_entry(const quor_json::Value& catalog, std::string_view name) {
  const auto* files = catalog["payload"]["files"].as_array();
  if (files == nullptr) return std::nullopt;
  for (const auto& f : *files) {
    const auto* path = f["path"].as_string();
    if (path == nullptr || *path != name) continue;
    const auto* sha = f["sha256"].as_string();
    const auto* size = release::json_integer(f["size"]);
    const auto* mode = f["mode"].as_string();
    if (sha == nullptr || size == nullptr || mode == nullptr) return std::nullopt;
    return CatalogueEntry{*sha, *size, *mode};
  }
  return std::nullopt;
}

}  // namespace

std::string_view companion_program(std::string_view program) {
  if (program == "quor-rtl-cuda" || program == "quor-xls") return "quor-packed-cuda";
  return {};
}

std::expected<TrustedBinary, IoError> verify_catalogued_executable(const Bytes& path, const CatalogueEntry& entry,
                                                                   std::string_view label, std::uint32_t owner) {
  if (entry.mode != "755" || entry.size < 1 || entry.size > kCataloguedExecutableMaxBytes)
    return labelled(label, " catalog entry is invalid");
  if (auto ok = release::require_canonical_regular_file(path, label); !ok) return pass(ok.error());
  if (auto ok = release::require_trusted_parent(path, owner, label); !ok) return pass(ok.error());

  auto a = quor_base::fs::lstat_at(AT_FDCWD, path);
  if (!a) return std::unexpected(IoError::os(a.error().os_error));
  if ((a->mode & 07777) != 0755 || a->uid != owner || a->nlink != 1)
    return labelled(label, " ownership or mode is invalid");

  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::unexpected(IoError::os(errno));
  auto b = quor_base::fs::stat_fd(fd.get());
  if (!b) return std::unexpected(IoError::os(b.error().os_error));
  const FileIdentity identity = FileIdentity::of(*b);
  if (identity != FileIdentity::of(*a) || b->size != entry.size)
    return labelled(label, " identity does not match its catalog");

  quor_base::hash::Sha256Stream hash;
  std::vector<char> buf(kDigestBlockBytes);
  for (;;) {
    ssize_t n = ::read(fd.get(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::os(errno));
    }
    if (n == 0) break;
    hash.update(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  }
  auto c = quor_base::fs::stat_fd(fd.get());
  if (!c) return std::unexpected(IoError::os(c.error().os_error));
  if (FileIdentity::of(*c) != identity) return labelled(label, " digest does not match its catalog");
  if (hash.finish_hex() != entry.sha256) return labelled(label, " digest does not match its catalog");
  if (::lseek(fd.get(), 0, SEEK_SET) < 0) return std::unexpected(IoError::os(errno));
  return TrustedBinary{path, identity, std::move(fd)};
}

std::expected<TrustedBinary, IoError> authenticate_installed_engine(const EngineHost& host, std::string_view program) {
  if (!valid_installed_name(program)) return invalid("installed binary name is invalid");
  if (!host.executable) return std::unexpected(IoError::os(host.executable.error()));

  release::ReleaseSettings settings;
  settings.executable = *host.executable;
  auto located = release::InstalledRelease::locate(settings);
  if (!located) return pass(located.error());
  auto verified = release::verify_installed_release(*located, settings);
  if (!verified) return pass(verified.error());

  auto self_name = release::file_name(located->executable);
  auto bin = release::parent_path(located->executable);
  if (!self_name || !bin) return invalid("installed quor path has no bin directory");

  std::vector<std::string> candidates = {std::string(*self_name), std::string(program)};
  if (auto companion = companion_program(program); !companion.empty()) candidates.emplace_back(companion);

  std::optional<TrustedBinary> kept;
  for (const auto& c : candidates) {
    bool bound = false;
    for (const auto& p : verified->receipt.binary_paths) bound = bound || p == "bin/" + c;
    if (!bound) return invalid("installed binary is not bound by its receipt");
    auto entry = catalogue_entry(verified->catalog, c);
    if (!entry) return invalid("installed binary is absent from the release catalog");
    auto payload = verify_catalogued_executable(release::join_path(release::join_path(located->release_dir, "payload"), c),
                                                *entry, kPayloadLabel, verified->owner_uid);
    if (!payload) return std::unexpected(std::move(payload.error()));
    auto installed = verify_catalogued_executable(release::join_path(*bin, c), *entry, kInstalledLabel,
                                                  verified->owner_uid);
    if (!installed) return std::unexpected(std::move(installed.error()));
    if (c == program) kept = std::move(*installed);
  }
  return std::move(*kept);
}

std::expected<void, IoError> recheck_trusted_binary(const TrustedBinary& binary) {
  auto st = quor_base::fs::lstat_at(AT_FDCWD, binary.path);
  if (!st) return invalid("trusted installed binary is missing");
  if (!st->is_regular()) return invalid("trusted installed binary changed before launch");
  auto canonical = release::canonicalize(binary.path);
  if (!canonical) return pass(canonical.error());
  if (!release::same_components(*canonical, binary.path) || FileIdentity::of(*st) != binary.identity)
    return invalid("trusted installed binary changed before launch");
  return {};
}

}  // namespace quor_cli::runner
