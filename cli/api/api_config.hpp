#pragma once
// The settings of the product tools API, read from the process environment
// only: nothing is read from a file or a keychain.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quor_cli::api {

// The origin used when QUOR_API_BASE is unset, not UTF-8 or blank.
inline constexpr std::string_view kDefaultApiOrigin = "https://api.tessavirn.com";

struct ApiConfigError {
  std::string variable;  // the variable that is absent
  // "QUOR_TOKEN is not set (org API key or access token)." or
  // "<variable> is not set."
  std::string text() const;
};

struct ApiConfig {
  std::string api_base;
  std::string token;   // never empty
  std::string org_id;  // never empty
  bool byo = false;
  // QUOR_TOKEN, then QUOR_ORG_ID (a later variable is not read when an
  // earlier one is missing), then QUOR_API_BASE and QUOR_BYO.
  static std::expected<ApiConfig, ApiConfigError> from_env();
};

// Leading and trailing Unicode white space removed; nothing when the result
// is empty. The text must be valid UTF-8.
std::optional<std::string> non_empty_trimmed(std::string_view text);

}  // namespace quor_cli::api
