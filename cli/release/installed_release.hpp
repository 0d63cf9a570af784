#pragma once
// The installed release beside the running program: where it is, what its
// installation receipt says, and the full verification that turns a located
// release into a trusted one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"
#include "cli/release/catalog_signature.hpp"
#include "cli/release/release_error.hpp"

namespace quor_cli::release {

inline constexpr std::string_view kReleaseRootRel = "share/tessavirn-cli/releases";
inline constexpr std::string_view kReceiptCapabilityCatalogPath = "payload/contracts/engine-capabilities.v1.json";
inline constexpr std::string_view kEngineCapabilitiesSchema = "tessavirn.engine-capabilities.v1";
inline constexpr std::size_t kMaxReleaseDirEntries = 64;
inline constexpr std::uint64_t kMaxReceiptBytes = 65536;
inline constexpr std::uint64_t kMaxCatalogBytes = 1048576;
inline constexpr std::uint64_t kMaxSignatureBytes = 16384;
inline constexpr std::uint64_t kMaxPublicKeyBytes = 65536;
inline constexpr std::size_t kMaxReleaseLabelBytes = 256;
inline constexpr std::size_t kMaxImmutableIdBytes = 4096;
inline constexpr std::size_t kMaxBinaryPaths = 64;

// Where the release checks look and what they start. The defaults are the
// installed program's own view; tests point them at a release they built.
struct ReleaseSettings {
  std::string executable;  // empty: the running program (/proc/self/exe)
  std::string openssl = std::string(kSystemOpenssl);
};

struct InstalledRelease {
  std::string executable;   // the running program, every link resolved
  std::string release_dir;  // the one release whose payload copy equals it

  static ReleaseResult<InstalledRelease> locate(const ReleaseSettings& settings = {});
};

struct ReceiptCapabilityCatalog {
  std::string path;
  std::string schema_version;
  std::string sha256;
};

struct InstallReceipt {
  std::uint64_t schema_version = 0;
  std::string package_version;
  std::string target;
  std::string immutable_id;
  std::string trusted_public_key_sha256;
  std::string catalog_sha256;
  std::string signature_sha256;
  std::vector<std::string> binary_paths;
  ReceiptCapabilityCatalog engine_capability_catalog;
};

struct VerifiedRelease {
  quor_json::Value catalog;
  InstallReceipt receipt;
  std::string catalog_sha256;
  std::uint32_t owner_uid = 0;
};

ReleaseResult<VerifiedRelease> verify_installed_release(const InstalledRelease& release,
                                                        const ReleaseSettings& settings = {});
quor_json::Result<InstallReceipt> read_install_receipt(quor_base::ByteView bytes);
ReleaseResult<std::vector<std::string>> list_release_subdirectories(std::string_view dir, std::string_view label);
bool is_release_label(std::string_view text, bool allow_plus);

}  // namespace quor_cli::release

template <>
struct quor_json::Describe<quor_cli::release::ReceiptCapabilityCatalog> {
  using T = quor_cli::release::ReceiptCapabilityCatalog;
  static constexpr auto json = record<T>("ReceiptCapabilityCatalog", field<&T::path>("path"),
                                         field<&T::schema_version>("schemaVersion"), field<&T::sha256>("sha256"));
};

template <>
struct quor_json::Describe<quor_cli::release::InstallReceipt> {
  using T = quor_cli::release::InstallReceipt;
  static constexpr auto json =
      record<T>("InstallReceipt", field<&T::schema_version>("schemaVersion"),
                field<&T::package_version>("packageVersion"), field<&T::target>("target"),
                field<&T::immutable_id>("immutableId"), field<&T::trusted_public_key_sha256>("trustedPublicKeySha256"),
                field<&T::catalog_sha256>("catalogSha256"), field<&T::signature_sha256>("signatureSha256"),
                field<&T::binary_paths>("binaryPaths"), field<&T::engine_capability_catalog>("engineCapabilityCatalog"));
};
