#pragma once
// Typed values of the command tree and the value parsers that produce them.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quor_cli::command_tree {

// Identity of a stored value type. One static object per type, compared by
// address, so a reader that asks for the wrong type is caught.
struct TypeTag {
  std::string_view name;
};

extern const TypeTag kFlag, kText, kPath, kU8, kU16, kU32, kU64, kPositive, kF64;

// Word sets store the member index; every other kind stores its natural type.
struct Value {
  const TypeTag* tag = nullptr;
  std::variant<bool, std::uint64_t, double, std::string> v;
};

// A custom check returns the value, or the reason text of its rejection.
using CustomCheck = std::expected<Value, std::string> (*)(std::string_view);

struct ValueParser {
  enum class Kind : std::uint8_t { Flag, Text, Path, Unsigned, Positive, Words, Custom };
  Kind kind = Kind::Text;
  const TypeTag* tag = &kText;
  std::uint8_t width = 64;
  std::uint64_t min = 0, max = UINT64_MAX;  // Unsigned, inclusive
  std::span<const std::string_view> words;  // Words, declared order
  CustomCheck check = nullptr;              // Custom
};

// One specialisation per word list: `words` in declared order, `tag` its type.
//   template <> struct WordSet<E> { static constexpr std::array<std::string_view, N> words{...};
//                                   static constexpr TypeTag tag{"E"}; };
template <class E>
struct WordSet;

ValueParser flag_parser();
ValueParser text();
ValueParser path();
ValueParser unsigned_in(std::uint8_t width, std::uint64_t min, std::uint64_t max);
ValueParser positive_u64();
ValueParser custom(const TypeTag& tag, CustomCheck check);

template <class E>
ValueParser words() {
  ValueParser p;
  p.kind = ValueParser::Kind::Words;
  p.tag = &WordSet<E>::tag;
  p.words = std::span<const std::string_view>(WordSet<E>::words.data(), WordSet<E>::words.size());
  return p;
}

template <class E>
std::string_view word_of(E e) {
  return WordSet<E>::words[static_cast<std::size_t>(e)];
}

// Outcome of running a parser on one raw word. The caller turns a rejection
// into the error text, because it knows the argument display.
struct ValueRejection {
  enum class Kind : std::uint8_t { NotUtf8, Empty, InvalidWord, Reason } kind;
  std::string reason;  // Reason: the parser's text
};
std::expected<Value, ValueRejection> run_parser(const ValueParser& p, std::string_view raw);

// Jaro similarity over code points; used for the "similar" tips.
double jaro(std::string_view a, std::string_view b);
// Candidates with similarity above 0.7, in ascending similarity (ties keep
// the given order).
std::vector<std::string_view> similar(std::string_view typed, std::span<const std::string_view> candidates);

// Decimal integer parsers with the fixed reason texts.
std::expected<std::int64_t, std::string> parse_i64(std::string_view s);
std::expected<std::uint64_t, std::string> parse_u64(std::string_view s);

}  // namespace quor_cli::command_tree
