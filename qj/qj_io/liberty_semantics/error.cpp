#include "qj/qj_io/liberty_semantics/error.hpp"

#include "base/hash/sha256.hpp"

namespace qj_io::liberty_semantics {

std::string LibertySemanticError::display() const {
  using K = LibertySemanticErrorKind;
  switch (kind) {
    case K::EmptyInput:
      return "Liberty semantic input is empty";
    case K::InputTooLarge:
      return "Liberty semantic input exceeds " + std::to_string(kMaxLibertySemanticInputBytes) + " bytes";
    case K::Parse:
      return "Liberty semantic parse error at byte " + std::to_string(offset) + ": " + message;
    case K::InvalidModel:
      return "invalid Liberty semantic model: " + message;
    case K::Serialization:
      return "Liberty semantic serialization failed: " + message;
    case K::CanonicalReparseMismatch:
      return "canonical Liberty semantic reparse did not match the typed model";
    case K::AggregateReadbackMismatch:
      return "canonical Liberty aggregate inventory readback did not match the typed model";
  }
  return {};
}

namespace {
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

bool is_liberty_identifier(std::string_view text) {
  if (text.empty() || text.size() > kMaxIdentifierBytes) return false;
  const auto first = static_cast<unsigned char>(text[0]);
  if (!is_letter(first) && first != '_' && first != '$') return false;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_letter(c) || (c >= '0' && c <= '9')) continue;
    if (c == '$' || c == '.' || c == '/' || c == '[' || c == ']' || c == '_') continue;
    return false;
  }
  return true;
}

LibertySemanticError invalid_label(std::string_view label) {
  return LibertySemanticError::invalid("invalid " + std::string(label));
}

std::string sha256_hex(std::string_view bytes) { return quor_base::hash::sha256_hex(bytes); }

}  // namespace qj_io::liberty_semantics
