#include "rtl_engine/synth/token.hpp"

#include <algorithm>
#include <array>

#include "base/num/checked.hpp"

namespace quor_rtl_engine::synth {

namespace {

// Reserved keywords of IEEE 1800-2017, sorted by bytes for binary search.
constexpr std::array<std::string_view, 248> kReservedKeywords{
    "accept_on",
    "alias",
    "always",
    "always_comb",
    "always_ff",
    "always_latch",
    "and",
    "assert",
    "assign",
    "assume",
    "automatic",
    "before",
    "begin",
    "bind",
    "bins",
    "binsof",
    "bit",
    "break",
    "buf",
    "bufif0",
    "bufif1",
    "byte",
    "case",
    "casex",
    "casez",
    "cell",
    "chandle",
    "checker",
    "class",
    "clocking",
    "cmos",
    "config",
    "const",
    "constraint",
    "context",
    "continue",
    "cover",
    "covergroup",
    "coverpoint",
    "cross",
    "deassign",
    "default",
    "defparam",
    "design",
    "disable",
    "dist",
    "do",
    "edge",
    "else",
    "end",
    "endcase",
    "endchecker",
    "endclass",
    "endclocking",
    "endconfig",
    "endfunction",
    "endgenerate",
    "endgroup",
    "endinterface",
    "endmodule",
    "endpackage",
    "endprimitive",
    "endprogram",
    "endproperty",
    "endsequence",
    "endspecify",
    "endtable",
    "endtask",
    "enum",
    "event",
    "eventually",
    "expect",
    "export",
    "extends",
    "extern",
    "final",
    "first_match",
    "for",
    "force",
    "foreach",
    "forever",
    "fork",
    "forkjoin",
    "function",
    "generate",
    "genvar",
    "global",
    "highz0",
    "highz1",
    "if",
    "iff",
    "ifnone",
    "ignore_bins",
    "illegal_bins",
    "implements",
    "implies",
    "import",
    "incdir",
    "include",
    "initial",
    "inout",
    "input",
    "inside",
    "instance",
    "int",
    "integer",
    "interconnect",
    "interface",
    "intersect",
    "join",
    "join_any",
    "join_none",
    "large",
    "let",
    "liblist",
    "library",
    "local",
    "localparam",
    "logic",
    "longint",
    "macromodule",
    "matches",
    "medium",
    "modport",
    "module",
    "nand",
    "negedge",
    "nettype",
    "new",
    "nexttime",
    "nmos",
    "nor",
    "noshowcancelled",
    "not",
    "notif0",
    "notif1",
    "null",
    "or",
    "output",
    "package",
    "packed",
    "parameter",
    "pmos",
    "posedge",
    "primitive",
    "priority",
    "program",
    "property",
    "protected",
    "pull0",
    "pull1",
    "pulldown",
    "pullup",
    "pulsestyle_ondetect",
    "pulsestyle_onevent",
    "pure",
    "rand",
    "randc",
    "randcase",
    "randsequence",
    "rcmos",
    "real",
    "realtime",
    "ref",
    "reg",
    "reject_on",
    "release",
    "repeat",
    "restrict",
    "return",
    "rnmos",
    "rpmos",
    "rtran",
    "rtranif0",
    "rtranif1",
    "s_always",
    "s_eventually",
    "s_nexttime",
    "s_until",
    "s_until_with",
    "scalared",
    "sequence",
    "shortint",
    "shortreal",
    "showcancelled",
    "signed",
    "small",
    "soft",
    "solve",
    "specify",
    "specparam",
    "static",
    "string",
    "strong",
    "strong0",
    "strong1",
    "struct",
    "super",
    "supply0",
    "supply1",
    "sync_accept_on",
    "sync_reject_on",
    "table",
    "tagged",
    "task",
    "this",
    "throughout",
    "time",
    "timeprecision",
    "timeunit",
    "tran",
    "tranif0",
    "tranif1",
    "tri",
    "tri0",
    "tri1",
    "triand",
    "trior",
    "trireg",
    "type",
    "typedef",
    "union",
    "unique",
    "unique0",
    "unsigned",
    "until",
    "until_with",
    "untyped",
    "use",
    "uwire",
    "var",
    "vectored",
    "virtual",
    "void",
    "wait",
    "wait_order",
    "wand",
    "weak",
    "weak0",
    "weak1",
    "while",
    "wildcard",
    "wire",
    "with",
    "within",
    "wor",
    "xnor",
    "xor",
};

bool is_word_start(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_word_byte(unsigned char c) { return is_word_start(c) || is_digit(c); }
bool is_number_byte(unsigned char c) {
  return is_word_start(c) || is_digit(c) || c == '\'' || c == '?';
}
bool is_symbol_byte(unsigned char c) {
  static constexpr std::string_view kSymbols = "!#%&()*+,-./:;<=>?[]^{|}~@";
  return kSymbols.find(static_cast<char>(c)) != std::string_view::npos;
}

// The whole UTF-8 character that starts at `at`, or the single byte when the
// sequence is malformed.
std::string character_at(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  std::size_t len = 1;
  if (lead >= 0xF0 && lead <= 0xF4) len = 4;
  else if (lead >= 0xE0) len = 3;
  else if (lead >= 0xC2 && lead <= 0xDF) len = 2;
  if (lead >= 0xF5) len = 1;
  if (at + len > text.size()) len = 1;
  for (std::size_t i = 1; i < len; ++i) {
    auto b = static_cast<unsigned char>(text[at + i]);
    if ((b & 0xC0) != 0x80) return std::string(1, text[at]);
  }
  return std::string(text.substr(at, len));
}

}  // namespace

bool is_supported_identifier(std::string_view text) {
  if (text.empty() || text.size() > kMaxIdentifierBytes) return false;
  auto first = static_cast<unsigned char>(text[0]);
  if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_')) return false;
  for (unsigned char c : text) {
    if (!is_word_byte(c)) return false;
  }
  return !std::binary_search(kReservedKeywords.begin(), kReservedKeywords.end(), text);
}

SynthStatus push_lex_token(TokenList& tokens, Token token, std::string_view path) {
  if (tokens.size() >= kMaxSourceTokens) {
    return std::unexpected(SynthError::resource_limit(SynthResourceKind::SourceTokenCount,
                                                      "source `" + std::string(path) + "`", kMaxSourceTokens + 1,
                                                      kMaxSourceTokens));
  }
  tokens.push_back(std::move(token));
  return {};
}

SynthResult<TokenList> lex(std::string_view path, std::string_view text) {
  auto shared_path = std::make_shared<const std::string>(path);
  TokenList tokens;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto at = [&](std::uint64_t l, std::uint64_t c) { return SourceLocation{std::string(path), l, c}; };
  while (i < n) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
      ++i;
      ++column;
      continue;
    }
    if (c == '\n') {
      ++i;
      ++line;
      column = 1;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      std::uint64_t start_line = line;
      std::uint64_t start_column = column;
      std::size_t j = i + 2;
      column += 2;
      bool closed = false;
      while (j < n) {
        if (text[j] == '*' && j + 1 < n && text[j + 1] == '/') {
          j += 2;
          column += 2;
          closed = true;
          break;
        }
        if (text[j] == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
        ++j;
      }
      if (!closed) return std::unexpected(SynthError::parse(at(start_line, start_column), "unterminated block comment"));
      i = j;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') {
        ++i;
        ++column;
      }
      continue;
    }
    Token tok;
    tok.source = shared_path;
    tok.offset = i;
    tok.line = line;
    tok.column = column;
    if (is_word_start(c)) {
      std::size_t j = i;
      while (j < n && is_word_byte(static_cast<unsigned char>(text[j]))) ++j;
      if (j - i > kMaxIdentifierBytes) {
        return std::unexpected(SynthError::resource_limit(
            SynthResourceKind::IdentifierByteCount, "identifier at `" + location_text(at(line, column)) + "`", j - i,
            kMaxIdentifierBytes));
      }
      tok.kind = TokenKind::Identifier;
      tok.text.assign(text.substr(i, j - i));
      column += j - i;
      i = j;
    } else if (is_digit(c)) {
      std::size_t j = i;
      while (j < n && is_number_byte(static_cast<unsigned char>(text[j]))) ++j;
      tok.kind = TokenKind::Number;
      tok.text.assign(text.substr(i, j - i));
      column += j - i;
      i = j;
    } else if (is_symbol_byte(c)) {
      tok.kind = TokenKind::Symbol;
      tok.symbol = static_cast<char>(c);
      ++column;
      ++i;
    } else {
      return std::unexpected(SynthError::unsupported(at(line, column), "character `" + character_at(text, i) + "`"));
    }
    if (auto pushed = push_lex_token(tokens, std::move(tok), path); !pushed) return std::unexpected(pushed.error());
  }
  return tokens;
}

SynthResult<std::vector<std::uint8_t>> parse_logic_literal(const Token& token) {
  const SourceLocation where = token.location();
  auto parse_error = [&](std::string m) { return std::unexpected(SynthError::parse(where, std::move(m))); };
  auto unsupported = [&](std::string m) { return std::unexpected(SynthError::unsupported(where, std::move(m))); };
  std::string t;
  for (char ch : token.text) {
    if (ch == '_') continue;
    t.push_back((ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch);
  }
  auto apostrophe = t.find('\'');
  if (apostrophe == std::string::npos) return unsupported("unsized literals; use an explicit width and base");
  std::string_view width_text(t.data(), apostrophe);
  if (!width_text.empty() && width_text[0] == '+') width_text.remove_prefix(1);
  std::uint64_t width = 0;
  if (width_text.empty()) return parse_error("invalid sized literal width");
  for (char ch : width_text) {
    if (!is_digit(static_cast<unsigned char>(ch))) return parse_error("invalid sized literal width");
    auto next = quor_base::num::mul<std::uint64_t>(width, 10);
    if (!next) return parse_error("invalid sized literal width");
    auto sum = quor_base::num::add<std::uint64_t>(*next, static_cast<std::uint64_t>(ch - '0'));
    if (!sum) return parse_error("invalid sized literal width");
    width = *sum;
  }
  if (width == 0 || width > 65536) return unsupported("literal width exceeds native limit");
  // A width followed by a bare apostrophe has no base: refused like any
  // literal without digits.
  if (apostrophe + 1 >= t.size()) return unsupported("x/z/empty literals");
  char base = t[apostrophe + 1];
  std::string_view digits = std::string_view(t).substr(apostrophe + 2);
  if (digits.empty() || digits.find_first_of("xz?") != std::string_view::npos) {
    return unsupported("x/z/empty literals");
  }
  std::vector<std::uint8_t> bits;
  auto push_digit_bits = [&](unsigned value, unsigned count) {
    for (unsigned k = 0; k < count && bits.size() < width; ++k) bits.push_back(static_cast<std::uint8_t>((value >> k) & 1U));
  };
  switch (base) {
    case 'b':
      for (char d : digits) {
        if (d != '0' && d != '1') return parse_error("invalid binary literal");
      }
      for (auto it = digits.rbegin(); it != digits.rend() && bits.size() < width; ++it) push_digit_bits(*it - '0', 1);
      break;
    case 'o':
      for (char d : digits) {
        if (d < '0' || d > '7') return parse_error("invalid octal literal");
      }
      for (auto it = digits.rbegin(); it != digits.rend() && bits.size() < width; ++it) push_digit_bits(*it - '0', 3);
      break;
    case 'h':
      for (char d : digits) {
        if (!is_digit(static_cast<unsigned char>(d)) && !(d >= 'a' && d <= 'f')) return parse_error("invalid hexadecimal literal");
      }
      for (auto it = digits.rbegin(); it != digits.rend() && bits.size() < width; ++it) {
        char d = *it;
        push_digit_bits(is_digit(static_cast<unsigned char>(d)) ? d - '0' : d - 'a' + 10, 4);
      }
      break;
    case 'd': {
      if (width > 128) return unsupported("decimal literals wider than 128 bits");
      unsigned __int128 value = 0;
      const unsigned __int128 max = ~static_cast<unsigned __int128>(0);
      for (char d : digits) {
        if (!is_digit(static_cast<unsigned char>(d))) return parse_error("invalid decimal literal");
        unsigned digit = static_cast<unsigned>(d - '0');
        if (value > (max - digit) / 10) return parse_error("invalid decimal literal");
        value = value * 10 + digit;
      }
      for (std::uint64_t k = 0; k < width; ++k) bits.push_back(static_cast<std::uint8_t>((value >> k) & 1U));
      break;
    }
    default:
      return unsupported(std::string("literal base `") + base + "`");
  }
  bits.resize(width, 0);
  return bits;
}

}  // namespace quor_rtl_engine::synth
