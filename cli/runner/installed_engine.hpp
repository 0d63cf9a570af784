#pragma once
// Proof that an installed engine program beside quor is the file the
// installed, signed release says it is.
#include <cstdint>
#include <expected>
#include <string_view>

#include "base/fs/fs.hpp"
#include "cli/runner/child_run.hpp"
#include "cli/runner/launch_types.hpp"

namespace quor_cli::runner {

inline constexpr std::size_t kInstalledNameMaxBytes = 256;
inline constexpr std::string_view kReleaseRootRelative = "share/tessavirn-cli/releases";

struct TrustedBinary {
  Bytes path;
  FileIdentity identity;
  quor_base::fs::UniqueFd descriptor;
};

// Locates and verifies the installed release afresh and authenticates the
// program (and the running quor) against it.
std::expected<TrustedBinary, IoError> authenticate_installed_engine(const EngineHost& host, std::string_view program);

// The installed program is still the regular, canonical file with the
// recorded identity.
std::expected<void, IoError> recheck_trusted_binary(const TrustedBinary& binary);

// Path checks shared with the release readers.
std::expected<void, IoError> require_canonical_regular_file(const Bytes& path, std::string_view label);
std::expected<void, IoError> require_canonical_directory(const Bytes& path, std::string_view label);

}  // namespace quor_cli::runner
