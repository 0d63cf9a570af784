#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rtl_compiler/lex/lexer.hpp"

namespace lx = quor_rtl_compiler::lex;
namespace src = quor_rtl_compiler::source;
namespace dg = quor_rtl_compiler::diag;
using lx::NumberKind;
using lx::TokenKind;

namespace {

std::string kind_name(const lx::Token& t) {
  switch (t.kind) {
    case TokenKind::Keyword: return "kw";
    case TokenKind::Ident: return "id";
    case TokenKind::SysIdent: return "sys";
    case TokenKind::Number:
      switch (t.number_kind()) {
        case NumberKind::Integer: return "int";
        case NumberKind::Based: return "based";
        case NumberKind::UnbasedUnsized: return "unbased";
        case NumberKind::Real: return "real";
        case NumberKind::Time: return "time";
      }
      return "num?";
    case TokenKind::Str: return "str";
    case TokenKind::Punct: return "p";
    case TokenKind::Directive: return "dir";
    case TokenKind::LineComment: return "lc";
    case TokenKind::BlockComment: return "bc";
    case TokenKind::Whitespace: return "ws";
    case TokenKind::Newline: return "nl";
    case TokenKind::Unknown: return "unk";
    case TokenKind::Eof: return "eof";
  }
  return "?";
}

// "kind:text" per token, separated by single spaces; trivia included.
std::string render(std::string_view text) {
  lx::TokenStream ts = lx::lex_text(text);
  std::string out;
  for (const lx::Token& t : ts.tokens) {
    if (!out.empty()) out += ' ';
    out += kind_name(t) + ":" + std::string(text.substr(t.span.start, t.span.end - t.span.start));
  }
  return out;
}

// Every byte belongs to exactly one token, in order.
void expect_lossless(std::string_view text) {
  lx::TokenStream ts = lx::lex_text(text);
  std::uint32_t at = 0;
  std::string joined;
  for (const lx::Token& t : ts.tokens) {
    ASSERT_EQ(t.span.start, at);
    ASSERT_GT(t.span.end, t.span.start);
    joined += text.substr(t.span.start, t.span.end - t.span.start);
    at = t.span.end;
  }
  ASSERT_EQ(at, text.size());
  ASSERT_EQ(joined, text);
}

struct Case {
  const char* name;
  std::string_view input;
  std::string_view expected;
};

}  // namespace

TEST(Lexer, TokenisesTheDocumentedEdgeCases) {
  const Case cases[] = {
      {"less-equal between names", "a<=b", "id:a p:<= id:b"},
      {"arithmetic shift assign", "a<<<=b", "id:a p:<<<= id:b"},
      {"arrow-arrow is one token", "->>", "p:->>"},
      {"star event control", "@(*)", "p:@ p:( p:* p:)"},
      {"attribute keeps both pairs", "(* full_case *)", "p:(* ws:  id:full_case ws:  p:*)"},
      {"stray attribute closer", "a*)", "id:a p:* p:)"},
      {"colon then block comment", ":/*c*/", "p:: bc:/*c*/"},
      {"colon then line comment", "://c", "p:: lc://c"},
      {"colon slash", ":/x", "p::/ id:x"},
      {"based with x and ?", "4'b10x?", "based:4'b10x?"},
      {"unbased unsized one", "'1", "unbased:'1"},
      {"apostrophe h at the end", "'h", "p:' id:h"},
      {"signed based", "8'sd5", "based:8'sd5"},
      {"size with blank before the apostrophe", "3 'b101", "based:3 'b101"},
      {"blank between base and digits", "'h FF", "based:'h FF"},
      {"real with exponent", "1.5e-3", "real:1.5e-3"},
      {"integer then dot", "1.", "int:1 p:."},
      {"integer then dot and name", "1.x", "int:1 p:. id:x"},
      {"exponent without digits", "1e+", "int:1 id:e p:+"},
      {"time", "10ns", "time:10ns"},
      {"time step", "1step", "time:1step"},
      {"real time", "1.5us", "time:1.5us"},
      {"time unit followed by a letter", "10nsx", "int:10 id:nsx"},
      {"unbased after a size is not based", "1'0", "int:1 unbased:'0"},
      {"system task", "$display", "sys:$display"},
      {"dollar then number", "$1", "p:$ int:1"},
      {"escaped identifier", "\\bus[0] x", "id:\\bus[0] ws:  id:x"},
      {"lone backslash", "\\ x", "unk:\\ ws:  id:x"},
      {"backslash at the end", "\\", "unk:\\"},
      {"keyword versus identifier", "begin begin_end Begin", "kw:begin ws:  id:begin_end ws:  id:Begin"},
      {"dollar inside a name", "a$b", "id:a$b"},
      {"directive", "`define X", "dir:`define ws:  id:X"},
      {"lone backtick", "`1", "p:` int:1"},
      {"crlf and lone cr", "a\r\nb\rc", "id:a nl:\r\n id:b ws:\r id:c"},
      {"whitespace run", " \t\v\f\rx", "ws: \t\v\f\r id:x"},
      {"escaped quote in string", R"("a\"b" c)", R"(str:"a\"b" ws:  id:c)"},
      {"escaped line break continues a string", "\"a\\\nb\"", "str:\"a\\\nb\""},
      {"non-ascii character", "\xC3\xA9x", "unk:\xC3\xA9 id:x"},
      {"invalid byte advances one byte", "\xFFx", "unk:\xFF id:x"},
      {"paren star close", "(*)", "p:( p:* p:)"},
      {"hash family", "##1 #-# #=#", "p:## int:1 ws:  p:#-# ws:  p:#=#"},
      {"wildcard equality", "a==?b !=?", "id:a p:==? id:b ws:  p:!=?"},
      {"implications", "|-> |=> =>", "p:|-> ws:  p:|=> ws:  p:=>"},
      {"tilde family", "~& ~| ~^ ^~", "p:~& ws:  p:~| ws:  p:~^ ws:  p:^~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render(c.input), c.expected);
    expect_lossless(c.input);
  }
}

TEST(Lexer, KeywordCodesArePositionsInByteOrder) {
  struct KwCase {
    std::string_view text;
    lx::KeywordCode code;
  };
  const KwCase cases[] = {{"accept_on", 0}, {"alias", 1},     {"always", 2}, {"always_comb", 3},
                          {"always_ff", 4}, {"begin", 12},    {"end", 49},   {"endmodule", 59},
                          {"module", 124},  {"wor", 245},     {"xnor", 246}, {"xor", 247}};
  for (const KwCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lx::kw_lookup(c.text), c.code);
    EXPECT_EQ(lx::keyword_text(c.code), c.text);
  }
  EXPECT_EQ(lx::kw_lookup("Begin"), lx::kNotKeyword);
  EXPECT_EQ(lx::kw_lookup("pulsestyle_ondetectx"), lx::kNotKeyword);
  EXPECT_EQ(lx::kw_lookup(""), lx::kNotKeyword);
  EXPECT_EQ(lx::kw_lookup("a"), lx::kNotKeyword);
  // Every keyword finds itself; nothing else of the table's neighbours does.
  for (std::size_t i = 0; i < lx::kKeywords.size(); ++i) {
    EXPECT_EQ(lx::kw_lookup(lx::kKeywords[i]), i);
    EXPECT_EQ(lx::kw_lookup(std::string(lx::kKeywords[i]) + "_"), lx::kNotKeyword);
  }
}

TEST(Lexer, PunctuatorTableRoundTrips) {
  for (std::uint8_t code = 0; code < lx::kPunctCount; ++code) {
    auto p = static_cast<lx::Punct>(code);
    std::string_view text = lx::punct_text(p);
    SCOPED_TRACE(std::string(text));
    lx::PunctMatch m = lx::punct_at(text);
    // Every spelling on its own is matched whole.
    EXPECT_EQ(m.code, p);
    EXPECT_EQ(m.length, text.size());
  }
  EXPECT_EQ(lx::punct_text(lx::Punct::Error), "Error");
  EXPECT_EQ(lx::punct_text(lx::Punct::Semi), ";");
  EXPECT_EQ(static_cast<int>(lx::Punct::Assign), 57);
  EXPECT_EQ(static_cast<int>(lx::Punct::ArrowArrow), 80);
  EXPECT_EQ(lx::punct_at("").length, 0u);
  EXPECT_EQ(lx::punct_at("a").code, lx::Punct::Error);
}

TEST(Lexer, NumberAtReportsKindAndLength) {
  struct NCase {
    std::string_view text;
    std::optional<std::pair<NumberKind, std::uint32_t>> want;
  };
  const NCase cases[] = {
      {"8'hFF;", std::pair{NumberKind::Based, 5u}},
      {"'x", std::pair{NumberKind::UnbasedUnsized, 2u}},
      {"'Z1", std::pair{NumberKind::UnbasedUnsized, 2u}},
      {"'sb1", std::pair{NumberKind::Based, 4u}},
      {"'b", std::nullopt},
      {"'b2", std::nullopt},
      {"'", std::nullopt},
      {"12_3.4_5E+1_0 ", std::pair{NumberKind::Real, 13u}},
      {"7fs", std::pair{NumberKind::Time, 3u}},
      {"7s", std::pair{NumberKind::Time, 2u}},
      {"7s_", std::pair{NumberKind::Integer, 1u}},
      {"x", std::nullopt},
  };
  for (const NCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    auto m = lx::number_at(c.text);
    if (!c.want) {
      EXPECT_FALSE(m.has_value());
      continue;
    }
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->kind, c.want->first);
    EXPECT_EQ(m->length, c.want->second);
  }
}

namespace {

struct Lexed {
  src::SourceMap map;
  dg::DiagSink sink;
  lx::TokenStream ts;
};

// A unit made of one verbatim segment over a file with the same text.
std::unique_ptr<Lexed> lex_unit(std::string text) {
  auto l = std::make_unique<Lexed>();
  src::FileId f = l->map.add_file("t.sv", text);
  src::UnitId u = l->map.reserve_unit(f);
  src::ExpansionSpan seg;
  seg.kind = src::SegmentKind::Verbatim;
  seg.unit_end = static_cast<std::uint32_t>(text.size());
  seg.file = f;
  seg.file_end = seg.unit_end;
  std::vector<src::ExpansionSpan> segs;
  if (!text.empty()) segs.push_back(seg);
  l->map.replace_unit(u, f, text, segs, {}, {f}, {}, false);
  l->ts = lx::lex(l->map, u, l->sink);
  return l;
}

}  // namespace

TEST(Lexer, ReportsUnterminatedStringAndKeepsLexingNextLine) {
  auto l = lex_unit("x = \"abc\ny;");
  ASSERT_EQ(l->sink.diagnostics.size(), 1u);
  const dg::Diagnostic& d = l->sink.diagnostics[0];
  EXPECT_EQ(d.code, 1004);
  EXPECT_EQ(d.message, "string literal is not closed before end of line");
  EXPECT_EQ(d.span, (src::FileSpan{0, 4, 8}));
  EXPECT_EQ(d.severity, dg::Severity::Error);
  std::vector<std::string> texts;
  for (lx::TokenId i = 0; i < l->ts.tokens.size(); ++i) texts.emplace_back(l->ts.text(l->map, i));
  EXPECT_EQ(texts, (std::vector<std::string>{"x", " ", "=", " ", "\"abc", "\n", "y", ";"}));
}

TEST(Lexer, ReportsUnterminatedStringAtEndOfText) {
  auto l = lex_unit("\"ab");
  ASSERT_EQ(l->sink.diagnostics.size(), 1u);
  EXPECT_EQ(l->sink.diagnostics[0].span, (src::FileSpan{0, 0, 3}));
}

TEST(Lexer, ReportsUnterminatedBlockCommentOnItsOpener) {
  auto l = lex_unit("a /* never\nclosed");
  ASSERT_EQ(l->sink.diagnostics.size(), 1u);
  const dg::Diagnostic& d = l->sink.diagnostics[0];
  EXPECT_EQ(d.code, 1003);
  EXPECT_EQ(d.message, "block comment opened here is never closed with '*/'");
  EXPECT_EQ(d.span, (src::FileSpan{0, 2, 4}));
  ASSERT_EQ(l->ts.tokens.size(), 3u);
  EXPECT_EQ(l->ts.tokens[2].kind, TokenKind::BlockComment);
  EXPECT_EQ(l->ts.tokens[2].span.end, 17u);
}

TEST(Lexer, WithholdsFindingsInSuppressedRegions) {
  src::SourceMap map;
  std::string text = "\"open\nok\n";
  src::FileId f = map.add_file("t.sv", text);
  src::UnitId u = map.reserve_unit(f);
  src::ExpansionSpan seg;
  seg.kind = src::SegmentKind::Verbatim;
  seg.unit_end = seg.file_end = static_cast<std::uint32_t>(text.size());
  map.replace_unit(u, f, text, {seg}, {src::PSpan{0, 0, 6}}, {f}, {}, false);
  dg::DiagSink sink;
  (void)lx::lex(map, u, sink);
  EXPECT_TRUE(sink.diagnostics.empty());
  EXPECT_EQ(sink.withheld_poisoned, 1u);
}

TEST(Lexer, RoundTripsArbitraryBytes) {
  // Texts drawn from an alphabet rich in token starters, plus raw bytes.
  const std::string alphabet = "ab_$`'\"\\/*()[]{}:;.,#@=<>!~^&|+-?%0189xXzZhHsSe \t\r\n\xC3\xA9\xFF\x80";
  std::mt19937 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    std::uniform_int_distribution<std::size_t> len(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text;
    std::size_t n = len(rng);
    for (std::size_t i = 0; i < n; ++i) text += alphabet[pick(rng)];
    SCOPED_TRACE(text);
    expect_lossless(text);
  }
}

TEST(Lexer, EmptyTextHasNoTokens) { EXPECT_TRUE(lx::lex_text("").tokens.empty()); }
