#include "rtl_compiler/lex/lexer.hpp"

#include <array>
#include <cstring>
#include <vector>

namespace quor_rtl_compiler::lex {
namespace {

// Character classes of the first byte of a token.
enum Cls : std::uint8_t {
  kOther,
  kLf,
  kCr,
  kSpace,      // space, tab, vertical tab, form feed
  kQuote,
  kDollar,
  kSlash,
  kBackslash,
  kBacktick,
  kIdentStart,
  kDigit,
  kApostrophe,
};

// Bit flags per byte for the inner loops.
enum Flag : std::uint8_t {
  kFIdentCont = 1,   // letter, digit, "_", "$"
  kFDigit = 2,
  kFIdentStart = 4,
  kFEscEnd = 8,      // ends an escaped identifier: tab, LF, FF, CR, space
  kFSpace = 16,      // space, tab, VT, FF (CR handled apart)
};

struct Tables {
  std::array<std::uint8_t, 256> cls{};
  std::array<std::uint8_t, 256> flags{};
};

constexpr Tables make_tables() {
  Tables t;
  for (int c = 0; c < 256; ++c) {
    std::uint8_t cl = kOther;
    std::uint8_t f = 0;
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (letter || c == '_') {
      cl = kIdentStart;
      f |= kFIdentStart | kFIdentCont;
    }
    if (digit) {
      cl = kDigit;
      f |= kFDigit | kFIdentCont;
    }
    if (c == '$') f |= kFIdentCont;
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
      cl = kSpace;
      f |= kFSpace;
    }
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') f |= kFEscEnd;
    if (c == '\n') cl = kLf;
    if (c == '\r') cl = kCr;
    if (c == '"') cl = kQuote;
    if (c == '$') cl = kDollar;
    if (c == '/') cl = kSlash;
    if (c == '\\') cl = kBackslash;
    if (c == '`') cl = kBacktick;
    if (c == '\'') cl = kApostrophe;
    t.cls[static_cast<std::size_t>(c)] = cl;
    t.flags[static_cast<std::size_t>(c)] = f;
  }
  return t;
}

constexpr Tables kTables = make_tables();

inline std::uint8_t flags_of(char c) { return kTables.flags[static_cast<unsigned char>(c)]; }
inline bool is_ident_cont(char c) { return (flags_of(c) & kFIdentCont) != 0; }
inline bool is_digit(char c) { return (flags_of(c) & kFDigit) != 0; }
inline bool is_digit_or_us(char c) { return is_digit(c) || c == '_'; }

bool is_base_digit(char base, char c) {
  switch (c) {
    case 'x': case 'X': case 'z': case 'Z': case '?': case '_': return true;
    default: break;
  }
  switch (base) {
    case 'b': return c == '0' || c == '1';
    case 'o': return c >= '0' && c <= '7';
    case 'd': return is_digit(c);
    case 'h': return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    default: return false;
  }
}

// Length of the UTF-8 character at p, 1 for a byte that starts none (so
// invalid input still advances one byte at a time).
std::uint32_t utf8_char_len(const char* p, const char* end) {
  auto b0 = static_cast<unsigned char>(*p);
  if (b0 < 0x80) return 1;
  std::uint32_t n = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
  } else {
    return 1;
  }
  if (static_cast<std::size_t>(end - p) < n) return 1;
  for (std::uint32_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
  }
  auto b1 = static_cast<unsigned char>(p[1]);
  if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F) || (b0 == 0xF0 && b1 < 0x90) ||
      (b0 == 0xF4 && b1 > 0x8F)) {
    return 1;
  }
  return n;
}

constexpr std::string_view kTimeUnits[] = {"step", "ms", "us", "ns", "ps", "fs", "s"};

}  // namespace

std::optional<NumberMatch> apostrophe_at(std::string_view text, std::size_t offset) {
  const std::size_t n = text.size();
  std::size_t i = offset + 1;
  if (i >= n) return std::nullopt;
  char c = text[i];
  if (c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z') {
    return NumberMatch{NumberKind::UnbasedUnsized, 2};
  }
  if (c == 's' || c == 'S') {
    ++i;
    if (i >= n) return std::nullopt;
  }
  char base = static_cast<char>(text[i] | 0x20);
  if (base != 'b' && base != 'o' && base != 'd' && base != 'h') return std::nullopt;
  ++i;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t digits = i;
  while (i < n && is_base_digit(base, text[i])) ++i;
  if (i == digits) return std::nullopt;
  return NumberMatch{NumberKind::Based, static_cast<std::uint32_t>(i - offset)};
}

std::optional<NumberMatch> number_at(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == '\'') return apostrophe_at(text, 0);
  if (!is_digit(text[0])) return std::nullopt;
  const std::size_t n = text.size();
  std::size_t i = 1;
  while (i < n && is_digit_or_us(text[i])) ++i;
  // A size followed by a based literal, blanks allowed before the apostrophe.
  std::size_t j = i;
  while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
  if (j < n && text[j] == '\'') {
    auto b = apostrophe_at(text, j);
    if (b && b->kind == NumberKind::Based) {
      return NumberMatch{NumberKind::Based, static_cast<std::uint32_t>(j + b->length)};
    }
  }
  NumberKind kind = NumberKind::Integer;
  if (i + 1 < n && text[i] == '.' && is_digit(text[i + 1])) {
    i += 2;
    while (i < n && is_digit_or_us(text[i])) ++i;
    kind = NumberKind::Real;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
    if (k < n && is_digit(text[k])) {
      ++k;
      while (k < n && is_digit_or_us(text[k])) ++k;
      i = k;
      kind = NumberKind::Real;
    }
  }
  for (std::string_view u : kTimeUnits) {
    if (text.substr(i).starts_with(u)) {
      std::size_t after = i + u.size();
      if (after >= n || !is_ident_cont(text[after])) {
        return NumberMatch{NumberKind::Time, static_cast<std::uint32_t>(after)};
      }
      break;
    }
  }
  return NumberMatch{kind, static_cast<std::uint32_t>(i)};
}

namespace {

struct Finding {
  diag::RuleId rule;
  source::PSpan span;
};

// The scanning loop shared by lex and lex_text; findings go to `found`.
TokenStream scan(std::string_view text, source::UnitId unit, std::vector<Finding>* found) {
  TokenStream ts;
  ts.unit = unit;
  // Every token but the last holds at least one byte, so this is as many as
  // the text can make. Reserving touches no memory yet (the buffer is only
  // address space until written) and saves copying a grown list: dense code
  // with single-space separators runs past one token per two bytes.
  ts.tokens.reserve(text.size() + 16);
  const char* const base = text.data();
  const char* const end = base + text.size();
  const char* p = base;
  std::uint32_t attr_depth = 0;

  auto emit = [&](TokenKind k, const char* from, const char* to, std::uint8_t code8 = 0,
                  KeywordCode kwc = kNotKeyword) {
    Token t;
    t.kind = k;
    t.code8 = code8;
    t.keyword = kwc;
    t.span = {unit, static_cast<std::uint32_t>(from - base), static_cast<std::uint32_t>(to - base)};
    ts.tokens.push_back(t);
  };
  auto report = [&](diag::RuleId rule, const char* from, const char* to) {
    if (found != nullptr) {
      found->push_back({rule, {unit, static_cast<std::uint32_t>(from - base),
                               static_cast<std::uint32_t>(to - base)}});
    }
  };

  while (p < end) {
    const char* s = p;
    const char c = *p;
    switch (kTables.cls[static_cast<unsigned char>(c)]) {
      case kLf:
        emit(TokenKind::Newline, s, p + 1);
        ++p;
        continue;
      case kCr:
        if (p + 1 < end && p[1] == '\n') {
          emit(TokenKind::Newline, s, p + 2);
          p += 2;
          continue;
        }
        [[fallthrough]];
      case kSpace:
        ++p;
        while (p < end) {
          if ((flags_of(*p) & kFSpace) != 0) {
            ++p;
          } else if (*p == '\r' && !(p + 1 < end && p[1] == '\n')) {
            ++p;
          } else {
            break;
          }
        }
        emit(TokenKind::Whitespace, s, p);
        continue;
      case kQuote: {
        ++p;
        for (;;) {
          if (p >= end) {
            report(catalog::kUnterminatedString, s, p);
            break;
          }
          char d = *p;
          if (d == '"') {
            ++p;
            break;
          }
          if (d == '\n') {
            report(catalog::kUnterminatedString, s, p);
            break;
          }
          if (d == '\\') {
            // The escaped character is skipped whole, so an escaped line
            // break continues the string.
            ++p;
            if (p < end) p += utf8_char_len(p, end);
            continue;
          }
          ++p;
        }
        emit(TokenKind::Str, s, p);
        continue;
      }
      case kDollar:
        if (p + 1 < end && (flags_of(p[1]) & kFIdentStart) != 0) {
          p += 2;
          while (p < end && is_ident_cont(*p)) ++p;
          emit(TokenKind::SysIdent, s, p);
        } else {
          ++p;
          emit(TokenKind::Punct, s, p, static_cast<std::uint8_t>(Punct::Dollar));
        }
        continue;
      case kSlash:
        if (p + 1 < end && p[1] == '*') {
          const char* q = p + 2;
          const char* close = nullptr;
          while (q < end) {
            const void* star = std::memchr(q, '*', static_cast<std::size_t>(end - q));
            if (star == nullptr) break;
            const char* st = static_cast<const char*>(star);
            if (st + 1 < end && st[1] == '/') {
              close = st + 2;
              break;
            }
            q = st + 1;
          }
          if (close == nullptr) {
            report(catalog::kUnterminatedBlockComment, p, p + 2);
            close = end;
          }
          p = close;
          emit(TokenKind::BlockComment, s, p);
          continue;
        }
        if (p + 1 < end && p[1] == '/') {
          const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
          p = nl == nullptr ? end : static_cast<const char*>(nl);
          emit(TokenKind::LineComment, s, p);
          continue;
        }
        break;   // an operator
      case kBackslash:
        if (p + 1 >= end || (flags_of(p[1]) & kFEscEnd) != 0) {
          ++p;
          emit(TokenKind::Unknown, s, p);
          continue;
        }
        ++p;
        while (p < end && (flags_of(*p) & kFEscEnd) == 0) ++p;
        emit(TokenKind::Ident, s, p);
        continue;
      case kBacktick:
        if (p + 1 < end && (flags_of(p[1]) & kFIdentStart) != 0) {
          p += 2;
          while (p < end && is_ident_cont(*p)) ++p;
          emit(TokenKind::Directive, s, p);
        } else {
          ++p;
          emit(TokenKind::Punct, s, p, static_cast<std::uint8_t>(Punct::Backtick));
        }
        continue;
      case kIdentStart: {
        ++p;
        while (p < end && is_ident_cont(*p)) ++p;
        KeywordCode k = kw_lookup(std::string_view(s, static_cast<std::size_t>(p - s)));
        if (k != kNotKeyword) {
          emit(TokenKind::Keyword, s, p, 0, k);
        } else {
          emit(TokenKind::Ident, s, p);
        }
        continue;
      }
      case kDigit:
      case kApostrophe: {
        auto num = number_at(std::string_view(p, static_cast<std::size_t>(end - p)));
        if (num) {
          p += num->length;
          emit(TokenKind::Number, s, p, static_cast<std::uint8_t>(num->kind));
          continue;
        }
        break;
      }
      default:
        break;
    }
    // Operators and delimiters, or a character that starts no token.
    PunctMatch m = punct_at(std::string_view(p, static_cast<std::size_t>(end - p)));
    if (m.code == Punct::Error) {
      p += utf8_char_len(p, end);
      emit(TokenKind::Unknown, s, p);
      continue;
    }
    if (m.code == Punct::AttrOpen) {
      ++attr_depth;
    } else if (m.code == Punct::AttrClose) {
      if (attr_depth > 0) {
        --attr_depth;
      } else {
        // Outside an attribute "*)" is a star and a closing parenthesis.
        m = {Punct::Star, 1};
      }
    }
    p += m.length;
    emit(TokenKind::Punct, s, p, static_cast<std::uint8_t>(m.code));
  }
  return ts;
}

}  // namespace

TokenStream lex(const source::SourceMap& map, source::UnitId unit, diag::DiagSink& sink) {
  std::vector<Finding> found;
  TokenStream ts = scan(map.unit(unit).text, unit, &found);
  for (const Finding& f : found) Lexer::report(map, sink, f.rule, f.span);
  return ts;
}

TokenStream lex_text(std::string_view text, source::UnitId unit) { return scan(text, unit, nullptr); }

void Lexer::report(const source::SourceMap& map, diag::DiagSink& sink, diag::RuleId rule,
                   source::PSpan span) {
  if (map.is_suppressed(span)) {
    sink.count_poisoned();
    return;
  }
  source::Lowered low = map.lower_traced(span);
  diag::Diagnostic d = diag::Diagnostic::from_rule(rule, low.span).with_expansion(std::move(low.trace));
  d.include_chain = map.include_chain_at(span);
  sink.emit(std::move(d));
}

std::string_view TokenStream::text(const source::SourceMap& map, TokenId id) const {
  return map.pspan_text(tokens.at(id).span);
}

source::PSpan TokenStream::eof_span(const source::SourceMap& map) const {
  auto len = static_cast<std::uint32_t>(map.unit(unit).text.size());
  return {unit, len, len};
}

}  // namespace quor_rtl_compiler::lex
