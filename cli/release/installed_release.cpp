#include "cli/release/installed_release.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"
#include "cli/release/release_catalog.hpp"
#include "cli/release/trusted_file.hpp"

namespace quor_cli::release {

namespace fs = quor_base::fs;

namespace {

constexpr std::string_view kProcSelfExe = "/proc/self/exe";

bool valid_utf8(std::string_view s) { return quor_base::text::valid_utf8(s); }

ReleaseResult<std::uint64_t> followed_size(std::string_view path) {
  std::string p(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return std::unexpected(ReleaseError::os(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

bool receipt_rules_hold(const InstallReceipt& r) {
  using quor_base::hash::is_lower_sha256_hex;
  const auto& cap = r.engine_capability_catalog;
  if (r.schema_version != 2 || cap.path != kReceiptCapabilityCatalogPath || cap.schema_version != kEngineCapabilitiesSchema) {
    return false;
  }
  if (!is_lower_sha256_hex(r.trusted_public_key_sha256) || !is_lower_sha256_hex(r.catalog_sha256) ||
      !is_lower_sha256_hex(r.signature_sha256) || !is_lower_sha256_hex(cap.sha256)) {
    return false;
  }
  if (r.package_version.empty() || r.package_version.size() > kMaxReleaseLabelBytes ||
      !is_release_label(r.package_version, true)) {
    return false;
  }
  if (r.target.empty() || r.target.size() > kMaxReleaseLabelBytes || !is_release_label(r.target, false)) return false;
  if (r.immutable_id.empty() || r.immutable_id.size() > kMaxImmutableIdBytes) return false;
  if (r.binary_paths.empty() || r.binary_paths.size() > kMaxBinaryPaths) return false;
  if (std::find(r.binary_paths.begin(), r.binary_paths.end(), "bin/quor") == r.binary_paths.end()) return false;
  return std::all_of(r.binary_paths.begin(), r.binary_paths.end(),
                     [](const std::string& p) { return is_safe_relative_path(p); });
}

}  // namespace

bool is_release_label(std::string_view text, bool allow_plus) {
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-' || (allow_plus && c == '+');
    if (!ok) return false;
  }
  return true;
}

ReleaseResult<std::vector<std::string>> list_release_subdirectories(std::string_view dir, std::string_view label) {
  std::string d(dir);
  DIR* stream = ::opendir(d.c_str());
  if (stream == nullptr) return std::unexpected(ReleaseError::os(errno));
  struct Closer {
    DIR* s;
    ~Closer() { ::closedir(s); }
  } closer{stream};
  std::vector<std::pair<std::string, std::string>> found;  // (name, path)
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(stream);
    if (e == nullptr) {
      if (errno != 0) return std::unexpected(ReleaseError::os(errno));
      break;
    }
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (found.size() == kMaxReleaseDirEntries) return fail_label(label, " exceed the supported bound");
    std::string path = join_path(dir, name);
    auto st = fs::lstat_at(::dirfd(stream), name);
    if (!st) return std::unexpected(ReleaseError::from_fs(st.error()));
    if (!st->is_directory()) return fail_label(label, " contain an unsafe entry");
    if (auto r = require_canonical_directory(path, label); !r) return std::unexpected(r.error());
    found.emplace_back(std::string(name), std::move(path));
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

ReleaseResult<InstalledRelease> InstalledRelease::locate(const ReleaseSettings& settings) {
  const std::string reported = settings.executable.empty() ? std::string(kProcSelfExe) : settings.executable;
  auto executable = canonicalize(reported);
  if (!executable) return std::unexpected(executable.error());
  if (auto r = require_canonical_regular_file(*executable, "current quor executable"); !r) {
    return std::unexpected(r.error());
  }
  auto name = file_name(*executable);
  if (!name || !valid_utf8(*name)) return fail("installed executable name is invalid");
  if (*name != "quor" && *name != "quor-mcp") return fail("capability discovery must run from the installed quor binary");
  auto bin = parent_path(*executable);
  if (!bin) return fail("installed quor path has no bin directory");
  auto bin_name = file_name(*bin);
  if (!bin_name || !valid_utf8(*bin_name) || *bin_name != "bin") {
    return fail("installed quor binary is not below PREFIX/bin");
  }
  auto prefix = parent_path(*bin);
  if (!prefix) return fail("installed quor path has no prefix");
  const std::string root = join_path(*prefix, kReleaseRootRel);
  if (auto r = require_canonical_directory(root, "installed release root"); !r) return std::unexpected(r.error());
  auto own_size = followed_size(*executable);
  if (!own_size) return std::unexpected(own_size.error());
  auto own_digest = release_file_digest_hex(*executable, "current quor executable");
  if (!own_digest) return std::unexpected(own_digest.error());

  std::vector<std::string> matches;
  auto versions = list_release_subdirectories(root, "installed release versions");
  if (!versions) return std::unexpected(versions.error());
  for (const std::string& version : *versions) {
    auto targets = list_release_subdirectories(version, "installed release targets");
    if (!targets) return std::unexpected(targets.error());
    for (const std::string& target : *targets) {
      const std::string candidate = join_path(join_path(target, "payload"), *name);
      if (auto r = require_canonical_regular_file(candidate, "installed release quor payload"); !r) {
        return std::unexpected(r.error());
      }
      auto size = followed_size(candidate);
      if (!size) return std::unexpected(size.error());
      if (*size != *own_size) continue;
      auto digest = release_file_digest_hex(candidate, "installed release quor payload");
      if (!digest) return std::unexpected(digest.error());
      if (*digest == *own_digest) matches.push_back(target);
    }
  }
  if (matches.size() != 1) return fail("installed quor must match exactly one versioned signed release payload");
  return InstalledRelease{std::move(*executable), std::move(matches.front())};
}

quor_json::Result<InstallReceipt> read_install_receipt(quor_base::ByteView bytes) {
  return quor_json::read<InstallReceipt>(bytes);
}

ReleaseResult<VerifiedRelease> verify_installed_release(const InstalledRelease& release,
                                                        const ReleaseSettings& settings) {
  auto exe = fs::lstat_at(AT_FDCWD, release.executable);
  if (!exe) return std::unexpected(ReleaseError::from_fs(exe.error()));
  const std::uint32_t owner = exe->uid;
  if (auto r = require_trusted_parent(release.executable, owner, "current installed quor binary"); !r) {
    return std::unexpected(r.error());
  }
  auto receipt_file = read_trusted_release_file(join_path(release.release_dir, "INSTALL-RECEIPT.json"),
                                                kMaxReceiptBytes, owner, "installation receipt");
  if (!receipt_file) return std::unexpected(receipt_file.error());
  auto receipt = read_install_receipt(receipt_file->contents);
  if (!receipt) return fail("installation receipt is not valid JSON");
  if (!receipt_rules_hold(*receipt)) return fail("installation receipt contract is invalid");

  auto target_name = file_name(release.release_dir);
  if (!target_name || !valid_utf8(*target_name)) return fail("installed target path is invalid");
  auto version_dir = parent_path(release.release_dir);
  std::optional<std::string_view> version_name;
  if (version_dir) version_name = file_name(*version_dir);
  if (!version_name || !valid_utf8(*version_name)) return fail("installed version path is invalid");
  if (*target_name != receipt->target || *version_name != receipt->package_version) {
    return fail("installation receipt does not match its release path");
  }

  auto catalog = read_trusted_release_file(join_path(release.release_dir, "RELEASE-CATALOG.json"), kMaxCatalogBytes,
                                           owner, "installed release catalog");
  if (!catalog) return std::unexpected(catalog.error());
  auto signature = read_trusted_release_file(join_path(release.release_dir, "RELEASE-CATALOG.json.sig"),
                                             kMaxSignatureBytes, owner, "installed release signature");
  if (!signature) return std::unexpected(signature.error());
  auto key = read_trusted_release_file(join_path(release.release_dir, "TRUSTED-PUBLIC-KEY.pem"), kMaxPublicKeyBytes,
                                       owner, "installed trusted public key");
  if (!key) return std::unexpected(key.error());

  std::string catalog_sha256 = release_digest_hex(catalog->contents);
  if (catalog_sha256 != receipt->catalog_sha256 || release_digest_hex(signature->contents) != receipt->signature_sha256) {
    return fail("installed release signing receipt does not match its envelope");
  }
  if (auto r = verify_catalog_signature(*catalog, *signature, *key, receipt->trusted_public_key_sha256,
                                        settings.openssl);
      !r) {
    return std::unexpected(r.error());
  }
  if (auto r = recheck_trusted_release_file(*receipt_file, "installation receipt"); !r) {
    return std::unexpected(r.error());
  }
  auto value = quor_json::parse_value(catalog->contents);
  if (!value) return fail("installed release catalog is not valid JSON");
  if (auto r = check_release_catalog(*value); !r) return std::unexpected(r.error());
  VerifiedRelease out;
  out.catalog = std::move(*value);
  out.receipt = std::move(*receipt);
  out.catalog_sha256 = std::move(catalog_sha256);
  out.owner_uid = owner;
  return out;
}

}  // namespace quor_cli::release
