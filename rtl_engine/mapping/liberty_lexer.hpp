#pragma once
// The Liberty tokenizer and the statement-level cursor over its tokens. The
// catalogue decides which statements it reads; everything else is skipped by
// shape without being interpreted.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_engine/mapping/direct_cell_map_error.hpp"

namespace quor_rtl_engine::mapping {

inline constexpr std::size_t kMaxLibertyTokens = 1'000'000;
inline constexpr std::size_t kMaxLibertyWordBytes = 1'048'576;
inline constexpr std::size_t kMaxLibertyStringBytes = 1'048'576;
inline constexpr std::size_t kMaxLibertyNesting = 64;  // brackets of one kind open while skipping

// The fifteen one-byte punctuation tokens.
inline constexpr std::string_view kLibertySymbols = "!&'()*+,:;^{|}~";

struct LibertyToken {
  enum class Kind : std::uint8_t { Word, Quoted, Symbol };
  Kind kind = Kind::Word;
  char symbol = 0;    // Symbol only
  std::string text;   // Word: the bytes as written; Quoted: the content after escapes
  std::uint64_t offset = 0;  // first byte; the opening quote for Quoted

  bool is_symbol(char c) const { return kind == Kind::Symbol && symbol == c; }
  bool is_scalar() const { return kind != Kind::Symbol; }
  friend bool operator==(const LibertyToken&, const LibertyToken&) = default;
};

class Lexer {
 public:
  // The text must outlive the lexer. Outside comments only ASCII is accepted.
  explicit Lexer(std::string_view text) : text_(text) {}
  // Tokenizes the whole text; the first failure returns no tokens.
  [[nodiscard]] std::expected<std::vector<LibertyToken>, DirectCellMapError> lex() &&;

 private:
  [[nodiscard]] std::expected<void, DirectCellMapError> skip_separators_and_comments();
  [[nodiscard]] std::expected<void, DirectCellMapError> read_quoted();
  [[nodiscard]] std::expected<void, DirectCellMapError> read_word();

  std::string_view text_;
  std::vector<LibertyToken> tokens_;
  std::size_t pos_ = 0;
};

struct LibertyName {
  std::string text;
  std::uint64_t offset = 0;
};

// A cursor over a token list. Each operation either advances and succeeds or
// returns an error; after an error the caller stops reading.
class LibertyParser {
 public:
  explicit LibertyParser(const std::vector<LibertyToken>& tokens) : tokens_(tokens) {}

  bool at_end() const { return index_ >= tokens_.size(); }
  // The token under the cursor, or null past the end.
  const LibertyToken* current() const { return at_end() ? nullptr : &tokens_[index_]; }
  bool current_is_symbol(char c) const { return !at_end() && tokens_[index_].is_symbol(c); }
  void advance() { ++index_; }
  // The current token's offset; past the end, the last token's; 0 without tokens.
  std::uint64_t current_offset() const;
  std::uint64_t last_offset() const { return tokens_.empty() ? 0 : tokens_.back().offset; }

  [[nodiscard]] std::expected<void, DirectCellMapError> expect_symbol(char c);
  [[nodiscard]] std::expected<LibertyName, DirectCellMapError> take_name();
  // ":" value ";" of a simple attribute whose name is already taken.
  [[nodiscard]] std::expected<std::string, DirectCellMapError> attribute_value(std::uint64_t name_offset);
  // "(" a "," b ")" of a group header or complex attribute.
  [[nodiscard]] std::expected<std::vector<std::string>, DirectCellMapError> simple_arguments();
  // Skips one whole statement whose name is already taken.
  [[nodiscard]] std::expected<void, DirectCellMapError> skip_construct(std::uint64_t name_offset);
  [[nodiscard]] std::expected<void, DirectCellMapError> skip_balanced(char open, char close,
                                                                      std::uint64_t error_offset);

 private:
  [[nodiscard]] std::expected<void, DirectCellMapError> skip_attribute_value(std::uint64_t name_offset);

  const std::vector<LibertyToken>& tokens_;
  std::size_t index_ = 0;
};

// The single non-empty argument of a group header; `group_word` names the
// group in the message ("library", "cell", "pin").
[[nodiscard]] std::expected<std::string, DirectCellMapError> one_argument(const std::vector<std::string>& args,
                                                                         std::uint64_t offset,
                                                                         std::string_view group_word);
[[nodiscard]] DirectCellMapError parse_error(std::uint64_t offset, std::string_view message);

}  // namespace quor_rtl_engine::mapping
