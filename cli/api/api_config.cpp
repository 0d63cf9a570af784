#include "cli/api/api_config.hpp"

#include <cstdlib>
#include <vector>

#include "base/text/text.hpp"
#include "base/unicode/unicode.hpp"

namespace quor_cli::api {

namespace {

// Code point starts of valid UTF-8 text, with the end as the last entry.
struct Decoded {
  std::vector<std::size_t> starts;
  std::vector<char32_t> points;
};

Decoded decode(std::string_view s) {
  Decoded d;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    d.starts.push_back(i);
    d.points.push_back(c);
    i += n;
  }
  d.starts.push_back(s.size());
  return d;
}

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> utf8_variable(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !quor_base::text::valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

std::expected<std::string, ApiConfigError> required(const char* name) {
  auto v = utf8_variable(name);
  std::optional<std::string> trimmed = v ? non_empty_trimmed(*v) : std::nullopt;
  if (!trimmed) return std::unexpected(ApiConfigError{name});
  return std::move(*trimmed);
}

}  // namespace

std::string ApiConfigError::text() const {
  if (variable == "QUOR_TOKEN") return "QUOR_TOKEN is not set (org API key or access token).";
  return variable + " is not set.";
}

std::optional<std::string> non_empty_trimmed(std::string_view text) {
  Decoded d = decode(text);
  std::size_t first = 0, last = d.points.size();
  while (first < last && quor_base::unicode::is_white_space(d.points[first])) ++first;
  while (last > first && quor_base::unicode::is_white_space(d.points[last - 1])) --last;
  if (first == last) return std::nullopt;
  return std::string(text.substr(d.starts[first], d.starts[last] - d.starts[first]));
}

std::expected<ApiConfig, ApiConfigError> ApiConfig::from_env() {
  ApiConfig c;
  auto token = required("QUOR_TOKEN");
  if (!token) return std::unexpected(std::move(token).error());
  c.token = std::move(*token);
  auto org = required("QUOR_ORG_ID");
  if (!org) return std::unexpected(std::move(org).error());
  c.org_id = std::move(*org);
  auto base = utf8_variable("QUOR_API_BASE");
  std::optional<std::string> origin = base ? non_empty_trimmed(*base) : std::nullopt;
  c.api_base = origin ? std::move(*origin) : std::string(kDefaultApiOrigin);
  if (auto byo = utf8_variable("QUOR_BYO")) {
    std::string lower = *byo;
    for (char& ch : lower)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    c.byo = lower == "true" || lower == "yes" || lower == "1";
  }
  return c;
}

}  // namespace quor_cli::api
