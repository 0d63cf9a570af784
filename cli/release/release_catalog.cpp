#include "cli/release/release_catalog.hpp"

#include <optional>
#include <set>

#include "base/hash/sha256.hpp"

namespace quor_cli::release {

namespace {
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

const std::uint64_t* json_integer(const quor_json::Value& v) {
  const quor_json::Number* n = v.as_number();
  if (n == nullptr || n->kind != quor_json::Number::Kind::U64) return nullptr;
  return &n->u;
}

bool is_safe_relative_path(std::string_view text) {
  if (text.empty() || text.size() > kMaxSafeRelativePathBytes || text[0] == '/') return false;
  std::size_t i = 0;
  for (;;) {
    std::size_t j = text.find('/', i);
    std::string_view piece = text.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (j == std::string_view::npos) return true;
    i = j + 1;
  }
}

bool is_lower_identifier(std::string_view text) {
  if (text.empty() || !is_lower(text[0])) return false;
  for (char c : text.substr(1)) {
    if (!is_lower(c) && !is_digit(c) && c != '-') return false;
  }
  return true;
}

bool is_dotted_lower_token(std::string_view text) {
  if (text.empty()) return false;
  bool after_separator = true;  // the text may not begin with a separator
  for (char c : text) {
    if (is_lower(c) || is_digit(c)) {
      after_separator = false;
    } else if (c == '-' || c == '.') {
      if (after_separator) return false;
      after_separator = true;
    } else {
      return false;
    }
  }
  return !after_separator;
}

ReleaseResult<CapabilityCatalogEntry> check_release_catalog(const quor_json::Value& catalog) {
  const std::uint64_t* schema = json_integer(catalog["schemaVersion"]);
  const std::string* type = catalog["catalogType"].as_string();
  if (schema == nullptr || *schema != 2 || type == nullptr || *type != "tessavirn_cli_release") {
    return fail("installed release catalog contract is invalid");
  }
  const quor_json::Value& payload = catalog["payload"];
  if (payload.as_object() == nullptr) return fail("installed release catalog payload is missing");
  const auto* files = payload["files"].as_array();
  if (files == nullptr) return fail("installed release catalog file list is missing");
  const std::uint64_t* count = json_integer(payload["fileCount"]);
  if (files->empty() || files->size() > kMaxCatalogFiles || count == nullptr || *count != files->size()) {
    return fail("installed release catalog file list is invalid");
  }
  std::set<std::string> seen;
  std::optional<CapabilityCatalogEntry> entry;
  for (const quor_json::Value& file : *files) {
    const auto* members = file.as_object();
    if (members == nullptr) return fail("installed release catalog entry is invalid");
    if (members->size() != 4) return fail("installed release catalog entry has unknown fields");
    const std::string* path = file["path"].as_string();
    if (path == nullptr) return fail("installed release catalog path is invalid");
    const std::string* sha = file["sha256"].as_string();
    if (sha == nullptr) return fail("installed release catalog checksum is invalid");
    const std::uint64_t* size = json_integer(file["size"]);
    if (size == nullptr) return fail("installed release catalog size is invalid");
    const std::string* mode = file["mode"].as_string();
    if (mode == nullptr) return fail("installed release catalog mode is invalid");
    if (!is_safe_relative_path(*path) || !quor_base::hash::is_lower_sha256_hex(*sha) ||
        (*mode != "644" && *mode != "755") || seen.contains(*path)) {
      return fail("installed release catalog entry is unsafe");
    }
    seen.insert(*path);
    if (*path == kCapabilityCatalogPayloadPath) {
      if (entry || *mode != "644" || *size < 1 || *size > kMaxCapabilityCatalogBytes) {
        return fail("engine capability catalog entry is invalid");
      }
      entry = CapabilityCatalogEntry{*sha, *mode, *size};
    }
  }
  if (!entry) return fail("signed engine capability catalog is missing");
  return std::move(*entry);
}

}  // namespace quor_cli::release
