#pragma once
// The settings of the product tools API, read from the process environment
// only (nothing is read from a file or a keychain); request documents read
// from a path or standard input within a fixed size; and the redaction that
// makes a service answer safe to print.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/value.hpp"

// The product's API origin: a deployment setting, fixed at build time. It is
// written in its serialised form (a bare origin ends with "/").
#ifndef QUOR_PRODUCT_API_ORIGIN
#define QUOR_PRODUCT_API_ORIGIN "https://api.tessavirn.com/"
#endif

namespace quor_cli::api {

// The origin used when QUOR_API_BASE is unset, not UTF-8 or blank.
inline constexpr std::string_view kDefaultApiOrigin = QUOR_PRODUCT_API_ORIGIN;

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

// The variable's value when it is set, valid UTF-8 and not blank, trimmed.
std::optional<std::string> trimmed_variable(const char* name);
// A yes/no switch: set, valid UTF-8 and, ASCII lower-cased without
// trimming, exactly "true", "yes" or "1".
bool env_switch_on(const char* name);

// ---- request files ----

inline constexpr std::uint64_t kRequestFileMaxBytes = 65536;

enum class RequestFileError : std::uint8_t { ReadFailed, NotRegularFile, TooLarge, InvalidJson };
// The bare code, e.g. "REQUEST_TOO_LARGE".
std::string_view request_file_error_code(RequestFileError e);

// The bytes of a request given as a path, or as "-" (compared as a path)
// for the descriptor stdin_fd. The path must name a regular file before and
// after it is opened; more than `limit` bytes are refused.
std::expected<quor_base::Bytes, RequestFileError> read_request_file_bytes(std::string_view path, int stdin_fd,
                                                                          std::uint64_t limit);
// The same within 65536 bytes, parsed as exactly one JSON value of any kind.
std::expected<quor_json::Value, RequestFileError> read_request_json_file(std::string_view path, int stdin_fd = 0);

// ---- redaction ----

inline constexpr std::string_view kRedacted = "[REDACTED]";

// Bytes decoded as UTF-8 (invalid sequences become U+FFFD) as a JSON string.
quor_json::Value json_string_value_from_text(quor_base::ByteView bytes);
// Every non-overlapping occurrence of the secret, leftmost first, replaced
// by "[REDACTED]". The secret is never empty.
std::string redact_text(std::string_view text, std::string_view secret);
// The same with any replacement text.
std::string replace_all(std::string_view text, std::string_view needle, std::string_view replacement);
// The secret replaced in every string and every object key at any depth.
// Keys that become equal keep the entry that sorted later before.
void redact_json_value(quor_json::Value& value, std::string_view secret);

}  // namespace quor_cli::api

template <>
struct quor_base::EnumTable<quor_cli::api::RequestFileError> {
  static constexpr std::array<EnumRow, 4> rows{{{"REQUEST_READ_FAILED", ""},
                                                {"REQUEST_NOT_REGULAR_FILE", ""},
                                                {"REQUEST_TOO_LARGE", ""},
                                                {"INVALID_REQUEST_JSON", ""}}};
};
