#include "rtl_engine/mapping/liberty_lexer.hpp"

namespace quor_rtl_engine::mapping {

namespace {

constexpr std::string_view kNonAscii = "non-ASCII byte outside a Liberty comment";

bool is_separator(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_symbol_char(char c) { return kLibertySymbols.find(c) != std::string_view::npos; }
bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

}  // namespace

DirectCellMapError parse_error(std::uint64_t offset, std::string_view message) {
  return DirectCellMapError::liberty_parse(offset, message);
}

std::expected<void, DirectCellMapError> Lexer::skip_separators_and_comments() {
  for (;;) {
    while (pos_ < text_.size() && is_separator(text_[pos_])) ++pos_;
    if (text_.size() - pos_ < 2 || text_[pos_] != '/') return {};
    if (text_[pos_ + 1] == '/') {
      std::size_t lf = text_.find('\n', pos_ + 2);
      pos_ = lf == std::string_view::npos ? text_.size() : lf;
      continue;
    }
    if (text_[pos_ + 1] == '*') {
      // The closing "*/" must start after the opening one, so "/*/" stays open.
      std::size_t close = text_.find("*/", pos_ + 2);
      if (close == std::string_view::npos) return std::unexpected(parse_error(pos_, "unterminated block comment"));
      pos_ = close + 2;
      continue;
    }
    return {};
  }
}

std::expected<void, DirectCellMapError> Lexer::read_quoted() {
  const std::size_t start = pos_;
  std::string content;
  std::size_t i = pos_ + 1;
  auto add = [&](char c) -> std::expected<void, DirectCellMapError> {
    if (content.size() == kMaxLibertyStringBytes) {
      return std::unexpected(DirectCellMapError::resource_limit(kLimitStringLength));
    }
    content.push_back(c);
    return {};
  };
  while (i < text_.size()) {
    char c = text_[i];
    if (c == '"') {
      tokens_.push_back({LibertyToken::Kind::Quoted, 0, std::move(content), start});
      pos_ = i + 1;
      return {};
    }
    if (!is_ascii(c)) return std::unexpected(parse_error(i, kNonAscii));
    if (c == '\\') {
      if (i + 1 >= text_.size()) break;
      char next = text_[i + 1];
      if (!is_ascii(next)) return std::unexpected(parse_error(i + 1, kNonAscii));
      i += 2;
      if (next == '\n') continue;  // line continuation
      if (auto r = add(next); !r) return r;
      continue;
    }
    if (auto r = add(c); !r) return r;
    ++i;
  }
  return std::unexpected(parse_error(start, "unterminated quoted string"));
}

std::expected<void, DirectCellMapError> Lexer::read_word() {
  const std::size_t start = pos_;
  std::size_t i = pos_;
  while (i < text_.size()) {
    char c = text_[i];
    if (is_separator(c) || is_symbol_char(c)) break;
    if (c == '/' && i + 1 < text_.size() && (text_[i + 1] == '/' || text_[i + 1] == '*')) break;
    if (!is_ascii(c)) return std::unexpected(parse_error(i, kNonAscii));
    if (i - start == kMaxLibertyWordBytes) {
      return std::unexpected(DirectCellMapError::resource_limit(kLimitTokenLength));
    }
    ++i;
  }
  tokens_.push_back({LibertyToken::Kind::Word, 0, std::string(text_.substr(start, i - start)), start});
  pos_ = i;
  return {};
}

std::expected<std::vector<LibertyToken>, DirectCellMapError> Lexer::lex() && {
  for (;;) {
    if (auto r = skip_separators_and_comments(); !r) return std::unexpected(r.error());
    if (pos_ >= text_.size()) break;
    char c = text_[pos_];
    if (is_symbol_char(c)) {
      tokens_.push_back({LibertyToken::Kind::Symbol, c, {}, pos_});
      ++pos_;
    } else if (c == '"') {
      if (auto r = read_quoted(); !r) return std::unexpected(r.error());
    } else {
      if (auto r = read_word(); !r) return std::unexpected(r.error());
    }
    if (tokens_.size() > kMaxLibertyTokens) {
      return std::unexpected(DirectCellMapError::resource_limit(kLimitTokenCount));
    }
  }
  return std::move(tokens_);
}

std::uint64_t LibertyParser::current_offset() const {
  if (!at_end()) return tokens_[index_].offset;
  return last_offset();
}

std::expected<void, DirectCellMapError> LibertyParser::expect_symbol(char c) {
  if (current_is_symbol(c)) {
    advance();
    return {};
  }
  std::string message = "expected `";
  message += c;
  message += '`';
  return std::unexpected(parse_error(current_offset(), message));
}

std::expected<LibertyName, DirectCellMapError> LibertyParser::take_name() {
  const LibertyToken* t = current();
  if (t == nullptr || !t->is_scalar()) {
    return std::unexpected(parse_error(current_offset(), "expected Liberty name"));
  }
  LibertyName name{t->text, t->offset};
  advance();
  return name;
}

std::expected<std::string, DirectCellMapError> LibertyParser::attribute_value(std::uint64_t name_offset) {
  if (auto r = expect_symbol(':'); !r) return std::unexpected(r.error());
  const LibertyToken* t = current();
  if (t == nullptr || !t->is_scalar()) {
    return std::unexpected(parse_error(name_offset, "attribute requires one scalar value"));
  }
  std::string value = t->text;
  advance();
  if (auto r = expect_symbol(';'); !r) return std::unexpected(r.error());
  return value;
}

std::expected<std::vector<std::string>, DirectCellMapError> LibertyParser::simple_arguments() {
  const std::uint64_t list_offset = current_offset();
  if (auto r = expect_symbol('('); !r) return std::unexpected(r.error());
  std::vector<std::string> args;
  if (current_is_symbol(')')) {
    advance();
    return args;
  }
  for (;;) {
    const LibertyToken* t = current();
    if (t == nullptr || !t->is_scalar()) {
      return std::unexpected(parse_error(list_offset, "group arguments must be scalar names"));
    }
    args.push_back(t->text);
    advance();
    if (current_is_symbol(',')) {
      advance();
      continue;
    }
    if (auto r = expect_symbol(')'); !r) return std::unexpected(r.error());
    return args;
  }
}

std::expected<void, DirectCellMapError> LibertyParser::skip_balanced(char open, char close,
                                                                     std::uint64_t error_offset) {
  if (auto r = expect_symbol(open); !r) return r;
  std::size_t depth = 1;
  while (!at_end()) {
    const LibertyToken& t = tokens_[index_];
    advance();
    if (t.is_symbol(open)) {
      if (++depth > kMaxLibertyNesting) {
        return std::unexpected(DirectCellMapError::resource_limit(kLimitNesting));
      }
    } else if (t.is_symbol(close)) {
      if (depth == 1) return {};
      --depth;
    }
  }
  return std::unexpected(parse_error(error_offset, "unterminated Liberty group"));
}

std::expected<void, DirectCellMapError> LibertyParser::skip_attribute_value(std::uint64_t name_offset) {
  std::size_t depth = 0;
  while (!at_end()) {
    const LibertyToken& t = tokens_[index_];
    if (t.is_symbol('(')) {
      if (++depth > kMaxLibertyNesting) {
        return std::unexpected(DirectCellMapError::resource_limit(kLimitNesting));
      }
    } else if (t.is_symbol(')')) {
      if (depth == 0) return std::unexpected(parse_error(t.offset, "unbalanced parenthesis"));
      --depth;
    } else if (t.is_symbol(';')) {
      if (depth == 0) {
        advance();
        return {};
      }
    } else if (t.is_symbol('{') || t.is_symbol('}')) {
      if (depth == 0) return std::unexpected(parse_error(t.offset, "attribute is missing semicolon"));
    }
    advance();
  }
  return std::unexpected(parse_error(name_offset, "unterminated Liberty attribute"));
}

std::expected<void, DirectCellMapError> LibertyParser::skip_construct(std::uint64_t name_offset) {
  if (current_is_symbol('(')) {
    if (auto r = skip_balanced('(', ')', name_offset); !r) return r;
    if (current_is_symbol('{')) return skip_balanced('{', '}', name_offset);
    return expect_symbol(';');
  }
  if (current_is_symbol(':')) {
    advance();
    return skip_attribute_value(name_offset);
  }
  if (current_is_symbol(';')) {
    advance();
    return {};
  }
  if (current_is_symbol('{')) return skip_balanced('{', '}', name_offset);
  return std::unexpected(parse_error(name_offset, "unsupported Liberty statement shape"));
}

std::expected<std::string, DirectCellMapError> one_argument(const std::vector<std::string>& args,
                                                           std::uint64_t offset, std::string_view group_word) {
  if (args.size() == 1 && !args[0].empty()) return args[0];
  std::string message(group_word);
  message += " requires exactly one name";
  return std::unexpected(parse_error(offset, message));
}

}  // namespace quor_rtl_engine::mapping
