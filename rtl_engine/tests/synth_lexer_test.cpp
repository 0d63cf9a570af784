#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/token.hpp"

namespace quor_rtl_engine::synth {
namespace {

TEST(SynthLexer, SplitsOperatorsIntoAdjacentSymbols) {
  auto toks = lex("a.sv", "a<=b");
  ASSERT_TRUE(toks.has_value());
  ASSERT_EQ(toks->size(), 4u);
  EXPECT_EQ((*toks)[0].kind, TokenKind::Identifier);
  EXPECT_TRUE((*toks)[1].is_symbol('<'));
  EXPECT_TRUE((*toks)[2].is_symbol('='));
  EXPECT_EQ((*toks)[2].column, 3u);
  EXPECT_EQ((*toks)[3].text, "b");
  EXPECT_EQ((*toks)[0].source.get(), (*toks)[3].source.get());
}

TEST(SynthLexer, TracksLinesColumnsAndOffsetsAcrossComments) {
  auto toks = lex("p.sv", "/* x\n y */\tq // c\n 8'hFF 12abc");
  ASSERT_TRUE(toks.has_value());
  ASSERT_EQ(toks->size(), 3u);
  EXPECT_EQ((*toks)[0].line, 2u);
  EXPECT_EQ((*toks)[0].column, 7u);
  EXPECT_EQ((*toks)[0].offset, 11u);
  EXPECT_EQ((*toks)[1].text, "8'hFF");
  EXPECT_EQ((*toks)[1].line, 3u);
  EXPECT_EQ((*toks)[1].column, 2u);
  EXPECT_EQ((*toks)[2].kind, TokenKind::Number);
}

TEST(SynthLexer, RefusesWithLocatedErrors) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"string literal", "a = \"x\";", "s.sv:1:5: unsupported synthesis construct: character `\"`"},
      {"leading apostrophe", "\n  'b1", "s.sv:2:3: unsupported synthesis construct: character `'`"},
      {"non-ascii", "ab \xC3\xA9", "s.sv:1:4: unsupported synthesis construct: character `\xC3\xA9`"},
      {"backtick", "`define", "s.sv:1:1: unsupported synthesis construct: character ```"},
      {"slash star slash", "x /*/ y", "s.sv:1:3: parse error: unterminated block comment"},
      {"long word", std::string(257, 'w'),
       "synthesis resource limit exceeded for identifier byte count in identifier at `s.sv:1:1`: observed 257, "
       "maximum 256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto toks = lex("s.sv", c.text);
    ASSERT_FALSE(toks.has_value());
    EXPECT_EQ(toks.error().text(), c.error);
  }
  EXPECT_TRUE(lex("s.sv", std::string(256, 'w')).has_value());
  auto stray = lex("s.sv", "*/");
  ASSERT_TRUE(stray.has_value());
  EXPECT_EQ(stray->size(), 2u);
}

TEST(SynthLexer, TokenLimitPerSource) {
  TokenList list(kMaxSourceTokens - 1);
  EXPECT_TRUE(push_lex_token(list, Token{}, "big.sv").has_value());
  auto refused = push_lex_token(list, Token{}, "big.sv");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(),
            "synthesis resource limit exceeded for source token count in source `big.sv`: observed 1048577, "
            "maximum 1048576");
}

TEST(SynthLexer, SupportedIdentifiers) {
  EXPECT_TRUE(is_supported_identifier("Module"));
  EXPECT_TRUE(is_supported_identifier("_a$1"));
  EXPECT_FALSE(is_supported_identifier("module"));
  EXPECT_FALSE(is_supported_identifier("xor"));
  EXPECT_FALSE(is_supported_identifier("accept_on"));
  EXPECT_FALSE(is_supported_identifier("$display"));
  EXPECT_FALSE(is_supported_identifier("1a"));
  EXPECT_FALSE(is_supported_identifier(""));
  EXPECT_TRUE(is_supported_identifier(std::string(256, 'a')));
  EXPECT_FALSE(is_supported_identifier(std::string(257, 'a')));
}

Token number(std::string text) {
  Token t;
  t.kind = TokenKind::Number;
  t.text = std::move(text);
  t.source = std::make_shared<const std::string>("l.sv");
  t.line = 3;
  t.column = 4;
  return t;
}

TEST(SynthLexer, LogicLiterals) {
  struct Case {
    const char* text;
    Bits bits;
  };
  const std::vector<Case> ok = {
      {"8'hFF", Bits(8, 1)},
      {"8'HFF", Bits(8, 1)},
      {"8'h1FF", Bits(8, 1)},
      {"4'b1", {1, 0, 0, 0}},
      {"4'd10", {0, 1, 0, 1}},
      {"6'o7_1", {1, 0, 0, 1, 1, 1}},
      {"3'b1_0_1", {1, 0, 1}},
  };
  for (const auto& c : ok) {
    SCOPED_TRACE(c.text);
    auto bits = parse_logic_literal(number(c.text));
    ASSERT_TRUE(bits.has_value()) << bits.error().text();
    EXPECT_EQ(*bits, c.bits);
  }
  struct Bad {
    const char* text;
    const char* error;
  };
  const std::vector<Bad> bad = {
      {"4'bx1", "l.sv:3:4: unsupported synthesis construct: x/z/empty literals"},
      {"4'bz", "l.sv:3:4: unsupported synthesis construct: x/z/empty literals"},
      {"4'b?", "l.sv:3:4: unsupported synthesis construct: x/z/empty literals"},
      {"4'b", "l.sv:3:4: unsupported synthesis construct: x/z/empty literals"},
      {"4'", "l.sv:3:4: unsupported synthesis construct: x/z/empty literals"},
      {"4'sb1", "l.sv:3:4: unsupported synthesis construct: literal base `s`"},
      {"200'd1", "l.sv:3:4: unsupported synthesis construct: decimal literals wider than 128 bits"},
      {"0'd0", "l.sv:3:4: unsupported synthesis construct: literal width exceeds native limit"},
      {"65537'd0", "l.sv:3:4: unsupported synthesis construct: literal width exceeds native limit"},
      {"12", "l.sv:3:4: unsupported synthesis construct: unsized literals; use an explicit width and base"},
      {"4'b12", "l.sv:3:4: parse error: invalid binary literal"},
      {"4'o8", "l.sv:3:4: parse error: invalid octal literal"},
      {"4'hg", "l.sv:3:4: parse error: invalid hexadecimal literal"},
      {"4'd1a", "l.sv:3:4: parse error: invalid decimal literal"},
      {"128'd340282366920938463463374607431768211456", "l.sv:3:4: parse error: invalid decimal literal"},
      {"99999999999999999999'd1", "l.sv:3:4: parse error: invalid sized literal width"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    auto bits = parse_logic_literal(number(c.text));
    ASSERT_FALSE(bits.has_value());
    EXPECT_EQ(bits.error().text(), c.error);
  }
}

}  // namespace
}  // namespace quor_rtl_engine::synth
