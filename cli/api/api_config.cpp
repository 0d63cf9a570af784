#include "cli/api/api_config.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/fs/fs.hpp"
#include "base/io/io.hpp"
#include "base/text/text.hpp"
#include "base/unicode/unicode.hpp"
#include "cli/dispatch/paths.hpp"

namespace quor_cli::api {

namespace {

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> utf8_variable(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !quor_base::text::valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

std::expected<std::string, ApiConfigError> required(const char* name) {
  auto trimmed = trimmed_variable(name);
  if (!trimmed) return std::unexpected(ApiConfigError{name});
  return std::move(*trimmed);
}

}  // namespace

std::string ApiConfigError::text() const {
  if (variable == "QUOR_TOKEN") return "QUOR_TOKEN is not set (org API key or access token).";
  return variable + " is not set.";
}

std::optional<std::string> non_empty_trimmed(std::string_view text) {
  // Walk code points from both ends; the text is valid UTF-8.
  std::size_t first = 0;
  while (first < text.size()) {
    auto cp = quor_base::text::decode_utf8_at(text, first);
    if (!quor_base::unicode::is_white_space(cp.value)) break;
    first += cp.length;
  }
  std::size_t last = text.size();
  while (last > first) {
    std::size_t start = last - 1;
    while (start > first && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!quor_base::unicode::is_white_space(quor_base::text::decode_utf8_at(text, start).value)) break;
    last = start;
  }
  if (first == last) return std::nullopt;
  return std::string(text.substr(first, last - first));
}

std::optional<std::string> trimmed_variable(const char* name) {
  auto v = utf8_variable(name);
  return v ? non_empty_trimmed(*v) : std::nullopt;
}

bool env_switch_on(const char* name) {
  auto v = utf8_variable(name);
  if (!v) return false;
  std::string lower = *v;
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return lower == "true" || lower == "yes" || lower == "1";
}

std::expected<ApiConfig, ApiConfigError> ApiConfig::from_env() {
  ApiConfig c;
  auto token = required("QUOR_TOKEN");
  if (!token) return std::unexpected(std::move(token).error());
  c.token = std::move(*token);
  auto org = required("QUOR_ORG_ID");
  if (!org) return std::unexpected(std::move(org).error());
  c.org_id = std::move(*org);
  auto origin = trimmed_variable("QUOR_API_BASE");
  c.api_base = origin ? std::move(*origin) : std::string(kDefaultApiOrigin);
  c.byo = env_switch_on("QUOR_BYO");
  return c;
}

std::string_view request_file_error_code(RequestFileError e) { return quor_base::enum_name(e); }

std::expected<quor_base::Bytes, RequestFileError> read_request_file_bytes(std::string_view path, int stdin_fd,
                                                                          std::uint64_t limit) {
  int fd = stdin_fd;
  quor_base::fs::UniqueFd file;
  if (!dispatch::is_stdin_path(path)) {
    std::string p(path);
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) return std::unexpected(RequestFileError::ReadFailed);
    if (!S_ISREG(st.st_mode)) return std::unexpected(RequestFileError::NotRegularFile);
    file = quor_base::fs::UniqueFd(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) return std::unexpected(RequestFileError::ReadFailed);
    // The path may have been replaced between the two looks.
    if (::fstat(file.get(), &st) != 0) return std::unexpected(RequestFileError::ReadFailed);
    if (!S_ISREG(st.st_mode)) return std::unexpected(RequestFileError::NotRegularFile);
    fd = file.get();
  }
  auto bytes = quor_base::io::read_fd_bounded(fd, limit);
  if (!bytes) {
    return std::unexpected(bytes.error().fault == quor_base::io::ReadFault::TooLarge ? RequestFileError::TooLarge
                                                                                    : RequestFileError::ReadFailed);
  }
  return std::move(*bytes);
}

std::expected<quor_json::Value, RequestFileError> read_request_json_file(std::string_view path, int stdin_fd) {
  auto bytes = read_request_file_bytes(path, stdin_fd, kRequestFileMaxBytes);
  if (!bytes) return std::unexpected(bytes.error());
  auto value = quor_json::parse_value(*bytes);
  if (!value) return std::unexpected(RequestFileError::InvalidJson);
  return std::move(*value);
}

quor_json::Value json_string_value_from_text(quor_base::ByteView bytes) {
  return quor_json::Value(quor_base::text::lossy_utf8(bytes));
}

std::string redact_text(std::string_view text, std::string_view secret) { return replace_all(text, secret, kRedacted); }

std::string replace_all(std::string_view text, std::string_view secret, std::string_view replacement) {
  if (secret.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t hit = text.find(secret); hit != std::string_view::npos; hit = text.find(secret, at)) {
    out.append(text.substr(at, hit - at));
    out.append(replacement);
    at = hit + secret.size();
  }
  out.append(text.substr(at));
  return out;
}

void redact_json_value(quor_json::Value& value, std::string_view secret) {
  if (const std::string* s = value.as_string()) {
    if (s->find(secret) != std::string::npos) value = quor_json::Value(redact_text(*s, secret));
    return;
  }
  if (auto* a = value.as_array()) {
    for (auto& e : *a) redact_json_value(e, secret);
    return;
  }
  if (auto* o = value.as_object()) {
    // Members are visited in ascending key order; renamed keys are put back
    // in one sort, where the later of two equal keys wins.
    bool renamed = false;
    for (auto& [key, member] : *o) {
      redact_json_value(member, secret);
      if (key.find(secret) != std::string::npos) {
        key = redact_text(key, secret);
        renamed = true;
      }
    }
    if (renamed) value.sort_members();
  }
}

}  // namespace quor_cli::api
