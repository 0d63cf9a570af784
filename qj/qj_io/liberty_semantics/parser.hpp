#pragma once
// The Liberty semantic subset parser: exactly one library group with its
// three units and its cells, pins, timing groups and scalar or explicit
// one-dimensional tables. Everything else is refused by name with a byte
// offset; nothing is skipped. The result is always validated and canonical.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qj/qj_io/liberty_semantics/model.hpp"

namespace qj_io::liberty_semantics {

inline constexpr std::size_t kMaxLibertyTokens = 1000000;
inline constexpr std::size_t kMaxWordBytes = 4096;

enum class LibertyTokenKind : std::uint8_t { Word, Quoted, Punct };

struct LibertyToken {
  LibertyTokenKind kind = LibertyTokenKind::Word;
  char punct = 0;        // Punct
  std::string text;      // Word, Quoted (content after escapes)
  std::uint64_t offset = 0;
};

// Cuts the whole input into tokens before any parsing, so a lexical error
// anywhere wins over a syntax error before it.
class Lexer {
 public:
  explicit Lexer(std::string_view input) : input_(input) {}
  [[nodiscard]] LibertyResult<std::vector<LibertyToken>> run();

 private:
  std::string_view input_;
};

[[nodiscard]] LibertyResult<LibertySemanticModelV1> parse_liberty_semantic_subset_v1(quor_base::ByteView input);

}  // namespace qj_io::liberty_semantics
