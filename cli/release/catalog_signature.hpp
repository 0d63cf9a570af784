#pragma once
// The detached signature of the release catalogue, checked by the system's
// OpenSSL program over the very descriptors that were checked and read.
#include <string>
#include <string_view>

#include "cli/release/release_error.hpp"
#include "cli/release/trusted_file.hpp"

namespace quor_cli::release {

inline constexpr std::string_view kSystemOpenssl = "/usr/bin/openssl";
inline constexpr std::uint64_t kMaxNormalizedKeyBytes = 65536;

// The DER SubjectPublicKeyInfo prefix of an Ed25519 key; 44 bytes in all.
inline constexpr std::string_view kEd25519SpkiPrefix{"\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00", 12};
inline constexpr std::size_t kEd25519SpkiBytes = 44;

// `openssl` is the program started (the system's one unless a caller
// overrides it). The three descriptors stay open; the caller closes them.
ReleaseResult<void> verify_catalog_signature(const TrustedReleaseFile& catalog, const TrustedReleaseFile& signature,
                                             const TrustedReleaseFile& key, std::string_view expected_key_sha256,
                                             std::string_view openssl = kSystemOpenssl);

}  // namespace quor_cli::release
