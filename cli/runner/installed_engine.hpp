#pragma once
// Proof that an installed engine program beside quor is the file the
// installed, signed release says it is: the release is located and verified
// afresh, and the running quor, the program and its companion must each be
// bound by the installation receipt and match their catalogue entry, both
// in the release's payload and beside quor.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/fs/fs.hpp"
#include "cli/release/release_error.hpp"
#include "cli/release/trusted_file.hpp"
#include "cli/runner/child_run.hpp"
#include "cli/runner/launch_types.hpp"

namespace quor_cli::runner {

inline constexpr std::size_t kInstalledNameMaxBytes = 256;
inline constexpr std::uint64_t kCataloguedExecutableMaxBytes = 268435456;  // 256 MiB, inclusive
inline constexpr std::size_t kDigestBlockBytes = 65536;
inline constexpr std::string_view kReleaseRootRelative = "share/tessavirn-cli/releases";
inline constexpr std::string_view kPayloadLabel = "installed release runner payload";
inline constexpr std::string_view kInstalledLabel = "installed runner binary";

struct TrustedBinary {
  Bytes path;
  FileIdentity identity;
  quor_base::fs::UniqueFd descriptor;  // read-only, no-follow, at offset 0 when returned
};

// A program's entry in the signed catalogue.
struct CatalogueEntry {
  std::string sha256;
  std::uint64_t size = 0;
  std::string mode;
};

// Programs authenticated together with the requested one.
std::string_view companion_program(std::string_view program);

std::expected<TrustedBinary, IoError> authenticate_installed_engine(const EngineHost& host, std::string_view program);

std::expected<TrustedBinary, IoError> verify_catalogued_executable(const Bytes& path, const CatalogueEntry& entry,
                                                                   std::string_view label, std::uint32_t owner);

// The installed program is still the regular, canonical file with the
// recorded identity; its content is not hashed again.
std::expected<void, IoError> recheck_trusted_binary(const TrustedBinary& binary);

// The release checks' errors keep their text; system errors keep their number.
IoError from_release_error(const release::ReleaseError& e);

}  // namespace quor_cli::runner
