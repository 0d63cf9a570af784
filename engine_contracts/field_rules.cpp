#include "engine_contracts/field_rules.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"

namespace quor_engine_contracts {

namespace {

// Scalar values of text already known to be valid UTF-8.
template <class F>
bool all_scalars(std::string_view s, F&& ok) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b0 = static_cast<unsigned char>(s[i]);
    char32_t c = 0;
    std::size_t n = 1;
    if (b0 < 0x80) {
      c = b0;
    } else if (b0 < 0xE0) {
      n = 2;
      c = b0 & 0x1F;
    } else if (b0 < 0xF0) {
      n = 3;
      c = b0 & 0x0F;
    } else {
      n = 4;
      c = b0 & 0x07;
    }
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (!ok(c)) return false;
    i += n;
  }
  return true;
}

constexpr bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The White_Space characters an artifact URI may not hold.
constexpr std::array<char32_t, 17> kUriWhiteSpace{0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002,
                                                  0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                                  0x2009, 0x200A, 0x2028, 0x2029, 0x202F};
constexpr bool is_uri_white_space(char32_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x205F || c == 0x3000) return true;
  return std::find(kUriWhiteSpace.begin(), kUriWhiteSpace.end(), c) != kUriWhiteSpace.end();
}

// Invalid UTF-8 cannot be written as JSON text; it is refused with the
// character reason rather than carried into a document.
bool clean_text(std::string_view s, bool (*bad)(char32_t)) {
  if (!quor_base::text::valid_utf8(s)) return false;
  return all_scalars(s, [bad](char32_t c) { return !bad(c); });
}

bool uri_bad(char32_t c) { return is_control(c) || is_uri_white_space(c); }
bool text_bad(char32_t c) { return is_control(c); }

ContractCheck validate_uri(std::string_view field, std::string_view uri) {
  if (uri.empty()) return std::unexpected(EngineContractError::invalid_field(field, reason::kUriEmpty));
  if (uri.size() > kArtifactUriMaxBytes) {
    return std::unexpected(EngineContractError::invalid_field(field, reason::kUriTooLong));
  }
  if (!clean_text(uri, uri_bad)) {
    return std::unexpected(EngineContractError::invalid_field(field, reason::kUriWhitespace));
  }
  return {};
}

}  // namespace

bool is_identifier(std::string_view value) {
  return quor_base::text::is_contract_identifier(value, kIdentifierMaxBytes, "+-./:_");
}

ContractCheck validate_identifier(std::string_view field, std::string_view value) {
  if (value.empty()) return std::unexpected(EngineContractError::invalid_field(field, reason::kEmpty));
  if (value.size() > kIdentifierMaxBytes) {
    return std::unexpected(EngineContractError::invalid_field(field, reason::kIdentifierTooLong));
  }
  if (!is_identifier(value)) {
    return std::unexpected(EngineContractError::invalid_field(field, reason::kIdentifierCharacters));
  }
  return {};
}

ContractCheck validate_text(std::string_view field, std::string_view value) {
  if (value.empty()) return std::unexpected(EngineContractError::invalid_field(field, reason::kEmpty));
  if (value.size() > kTextMaxBytes) {
    return std::unexpected(EngineContractError::invalid_field(field, reason::kTextTooLong));
  }
  if (!clean_text(value, text_bad)) {
    return std::unexpected(EngineContractError::invalid_field(field, reason::kTextControl));
  }
  return {};
}

ContractCheck validate_digest(std::string_view field, std::string_view value) {
  if (!quor_base::hash::is_lower_sha256_hex(value)) {
    return std::unexpected(EngineContractError::invalid_field(field, reason::kDigest));
  }
  return {};
}

ContractCheck validate_artifacts(std::string_view field, std::span<const EngineArtifactRefV1> refs,
                                 bool require_one) {
  if (require_one && refs.empty()) {
    return std::unexpected(EngineContractError::invalid_field(field, reason::kNoArtifact));
  }
  if (refs.size() > kMaxArtifacts) {
    return std::unexpected(EngineContractError::too_many_artifacts(field, refs.size(), kMaxArtifacts));
  }
  // Lookups only; nothing is ever iterated out of the set.
  std::unordered_set<std::string_view> seen;
  seen.reserve(refs.size());
  for (const EngineArtifactRefV1& ref : refs) {
    if (auto r = validate_identifier("artifact.artifact_id", ref.artifact_id); !r) return r;
    if (auto r = validate_identifier("artifact.role", ref.role); !r) return r;
    if (auto r = validate_identifier("artifact.artifact_schema", ref.artifact_schema); !r) return r;
    if (auto r = validate_uri(field, ref.uri); !r) return r;
    if (auto r = validate_digest("artifact.sha256", ref.sha256); !r) return r;
    if (!seen.insert(ref.artifact_id).second) {
      return std::unexpected(EngineContractError::duplicate_artifact_id(ref.artifact_id));
    }
  }
  return {};
}

}  // namespace quor_engine_contracts
