#pragma once
// Class type references as small values built from token texts. The class
// world never keeps syntax trees of a reference; it keeps its tokens, and the
// users outside the semantic analysis hand in plain source text. Everything
// here is pure text processing: no lookup and no failure.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor_rtl_compiler::sem {

struct TypeExpr;

// A class type reference as written: scope segments and the class name,
// outermost first, and the arguments of its parameter list.
struct ClassType {
  std::vector<std::string> path;
  std::vector<TypeExpr> args;

  // Segments joined with "::", then "#(" args joined with "," ")" when there
  // are arguments.
  std::string display() const;
  friend bool operator==(const ClassType&, const ClassType&);
};

// One type or value expression in a class context: a class type, or the
// canonical text of anything else.
struct TypeExpr {
  enum class Kind : std::uint8_t { Class, Text };
  Kind kind = Kind::Text;
  ClassType cls;      // Class only
  std::string text;   // Text only

  static TypeExpr of_class(ClassType c) { return {Kind::Class, std::move(c), {}}; }
  static TypeExpr of_text(std::string t) { return {Kind::Text, {}, std::move(t)}; }
  bool is_class() const { return kind == Kind::Class; }

  // Lexes the text; a class type when it parses as one, else its canonical
  // text.
  static TypeExpr parse(std::string_view text);
  std::string display() const;
  friend bool operator==(const TypeExpr&, const TypeExpr&);
};

// Hashes consistent with equality: every segment and every argument,
// recursively.
std::uint64_t hash_value(const ClassType& c);
std::uint64_t hash_value(const TypeExpr& e);

using TokenTexts = std::vector<std::string>;

// Class arguments nested deeper than this are not read as class types: the
// reference that holds them stays plain text.
inline constexpr std::size_t kMaxClassTypeNesting = 64;

TokenTexts lex_type_text(std::string_view text);
bool is_name(std::string_view text);
std::string canonical_tokens(std::span<const std::string> tokens);
// Runs between commas outside every bracket; one more run than such commas.
std::vector<TokenTexts> split_top_level(std::span<const std::string> tokens);
// The index of the ")" that closes the "(" at `start`.
std::optional<std::size_t> matching_close(std::span<const std::string> tokens, std::size_t start);
std::optional<ClassType> parse_class_type_tokens(std::span<const std::string> tokens);

}  // namespace quor_rtl_compiler::sem

template <>
struct std::hash<quor_rtl_compiler::sem::ClassType> {
  std::size_t operator()(const quor_rtl_compiler::sem::ClassType& c) const {
    return static_cast<std::size_t>(quor_rtl_compiler::sem::hash_value(c));
  }
};
template <>
struct std::hash<quor_rtl_compiler::sem::TypeExpr> {
  std::size_t operator()(const quor_rtl_compiler::sem::TypeExpr& e) const {
    return static_cast<std::size_t>(quor_rtl_compiler::sem::hash_value(e));
  }
};
