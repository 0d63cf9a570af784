#pragma once
// The signed release catalogue: the list of every payload file with its
// digest, size and mode, and the entry of the engine capability catalogue.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "cli/release/release_error.hpp"

namespace quor_cli::release {

inline constexpr std::string_view kCapabilityCatalogPayloadPath = "contracts/engine-capabilities.v1.json";
inline constexpr std::size_t kMaxCatalogFiles = 256;
inline constexpr std::uint64_t kMaxCapabilityCatalogBytes = 1048576;
inline constexpr std::size_t kMaxSafeRelativePathBytes = 4096;

struct CapabilityCatalogEntry {
  std::string sha256;
  std::string mode;  // always "644"
  std::uint64_t size = 0;
};

// Reads the tree only; never touches the file system.
ReleaseResult<CapabilityCatalogEntry> check_release_catalog(const quor_json::Value& catalog);

bool is_safe_relative_path(std::string_view text);
bool is_lower_identifier(std::string_view text);
bool is_dotted_lower_token(std::string_view text);

// A JSON number written without fraction or exponent and not negative.
const std::uint64_t* json_integer(const quor_json::Value& v);

}  // namespace quor_cli::release
