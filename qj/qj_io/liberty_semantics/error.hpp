#pragma once
// The one error type of the Liberty semantic module, and the two small rules
// every layer of the module shares: the Liberty identifier rule and the
// lowercase SHA-256 text.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/err/error.hpp"

namespace qj_io::liberty_semantics {

inline constexpr std::uint64_t kMaxLibertySemanticInputBytes = 67108864;
inline constexpr std::size_t kMaxIdentifierBytes = 256;

// Declared in their fixed order.
enum class LibertySemanticErrorKind : std::uint8_t {
  EmptyInput,
  InputTooLarge,
  Parse,
  InvalidModel,
  Serialization,
  CanonicalReparseMismatch,
  AggregateReadbackMismatch,
};

struct LibertySemanticError {
  LibertySemanticErrorKind kind = LibertySemanticErrorKind::EmptyInput;
  std::string message;       // Parse, InvalidModel; the JSON writer's text for Serialization
  std::uint64_t offset = 0;  // Parse: a byte offset, or a canonical line index in the re-read

  static LibertySemanticError of(LibertySemanticErrorKind k) { return {k, {}, 0}; }
  static LibertySemanticError parse(std::string message, std::uint64_t offset) {
    return {LibertySemanticErrorKind::Parse, std::move(message), offset};
  }
  static LibertySemanticError invalid(std::string message) {
    return {LibertySemanticErrorKind::InvalidModel, std::move(message), 0};
  }
  // The display text, with nothing before or after it.
  [[nodiscard]] std::string display() const;
  friend bool operator==(const LibertySemanticError&, const LibertySemanticError&) = default;
};

template <class T>
using LibertyResult = std::expected<T, LibertySemanticError>;

// 1 to 256 ASCII bytes; the first a letter, "_" or "$"; every byte a letter,
// a digit or one of "$ . / [ ] _".
[[nodiscard]] bool is_liberty_identifier(std::string_view text);
// "invalid {label}" as an InvalidModel error.
[[nodiscard]] LibertySemanticError invalid_label(std::string_view label);

// SHA-256 of the bytes as 64 lowercase hexadecimal characters.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

}  // namespace qj_io::liberty_semantics
