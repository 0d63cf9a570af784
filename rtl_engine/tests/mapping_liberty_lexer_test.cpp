#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rtl_engine/mapping/liberty_lexer.hpp"
#include "rtl_engine/tests/mapping_test_print.hpp"

namespace {

using namespace quor_rtl_engine::mapping;
using K = LibertyToken::Kind;

std::vector<LibertyToken> lex_ok(std::string_view text) {
  auto r = Lexer(text).lex();
  EXPECT_TRUE(r.has_value()) << r.error().fmt();
  return r ? *r : std::vector<LibertyToken>{};
}

// "W:text" for words, "Q:text" for quoted strings, the character for symbols.
std::vector<std::string> shapes(const std::vector<LibertyToken>& tokens) {
  std::vector<std::string> out;
  for (const auto& t : tokens) {
    switch (t.kind) {
      case K::Word: out.push_back("W:" + t.text); break;
      case K::Quoted: out.push_back("Q:" + t.text); break;
      case K::Symbol: out.push_back(std::string(1, t.symbol)); break;
    }
  }
  return out;
}

TEST(LibertyLexer, SplitsWordsStringsAndSymbols) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\r\n\f// only a comment\n/* block */ /**/", {}},
      {"cell(x)", {"W:cell", "(", "W:x", ")"}},
      {"a//b", {"W:a"}},
      {"a/*c*/b", {"W:a", "W:b"}},
      {"a/b", {"W:a/b"}},
      {"A'", {"W:A", "'"}},
      {"1.5e-3 -0.25", {"W:1.5e-3", "W:-0.25"}},
      {"a\"b", {"W:a\"b"}},
      {"a\vb", {"W:a\vb"}},  // vertical tab is not a separator
      {"!&'()*+,:;^{|}~", {"!", "&", "'", "(", ")", "*", "+", ",", ":", ";", "^", "{", "|", "}", "~"}},
      {"x : \"A & B\" ;", {"W:x", ":", "Q:A & B", ";"}},
      {"\"a\\\nb\"", {"Q:ab"}},            // backslash-newline continues the line
      {"\"a\\\r\nb\"", {"Q:a\r\nb"}},      // backslash-CR keeps the CR, and the LF stays
      {"\"a\\\"b\"", {"Q:a\"b"}},          // an escaped quote does not end the string
      {"\"\\n\"", {"Q:n"}},                // no escape letter is special
      {"\"line\nnext\"", {"Q:line\nnext"}},
      {"// last line without newline", {}},
      {"/* \xc3\xa9 */ x", {"W:x"}},       // non-ASCII is fine inside comments
      {"// \xff\nx", {"W:x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shapes(lex_ok(c.text)), c.tokens);
  }
}

TEST(LibertyLexer, RecordsTokenOffsets) {
  auto tokens = lex_ok("  ab \"q\" ;");
  ASSERT_EQ(tokens.size(), 3U);
  EXPECT_EQ(tokens[0].offset, 2U);
  EXPECT_EQ(tokens[1].offset, 5U);  // the opening quote
  EXPECT_EQ(tokens[2].offset, 9U);
}

TEST(LibertyLexer, ReportsErrorsAtTheirBytes) {
  struct Case {
    std::string text;
    DirectCellMapError error;
  };
  const std::string non_ascii = "non-ASCII byte outside a Liberty comment";
  const Case cases[] = {
      {"x /*/", DirectCellMapError::liberty_parse(2, "unterminated block comment")},
      {"/*", DirectCellMapError::liberty_parse(0, "unterminated block comment")},
      {"/* x *", DirectCellMapError::liberty_parse(0, "unterminated block comment")},
      {"a \"abc", DirectCellMapError::liberty_parse(2, "unterminated quoted string")},
      {"\"abc\\", DirectCellMapError::liberty_parse(0, "unterminated quoted string")},
      {"ab\xc3\xa9", DirectCellMapError::liberty_parse(2, non_ascii)},
      {"x \"ab\xc3\xa9\"", DirectCellMapError::liberty_parse(5, non_ascii)},
      {"\"a\\\xc3\xa9\"", DirectCellMapError::liberty_parse(3, non_ascii)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = Lexer(c.text).lex();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(LibertyLexer, TokenAndStringLengthLimitsAreInclusive) {
  const std::string word(kMaxLibertyWordBytes, 'w');
  EXPECT_EQ(lex_ok(word).at(0).text.size(), kMaxLibertyWordBytes);
  auto long_word = Lexer(word + "w").lex();
  ASSERT_FALSE(long_word.has_value());
  EXPECT_EQ(long_word.error(), DirectCellMapError::resource_limit("Liberty token length"));

  const std::string content(kMaxLibertyStringBytes, 's');
  EXPECT_EQ(lex_ok("\"" + content + "\"").at(0).text.size(), kMaxLibertyStringBytes);
  auto long_string = Lexer("\"" + content + "s\"").lex();
  ASSERT_FALSE(long_string.has_value());
  EXPECT_EQ(long_string.error(), DirectCellMapError::resource_limit("Liberty string length"));
}

TEST(LibertyLexer, TokenCountLimitIsInclusive) {
  std::string text(kMaxLibertyTokens, ';');
  EXPECT_EQ(lex_ok(text).size(), kMaxLibertyTokens);
  text += ';';
  auto r = Lexer(text).lex();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), DirectCellMapError::resource_limit("Liberty token count"));
}

// Runs one parser operation over the tokens of `text`.
using Op = std::function<std::expected<void, DirectCellMapError>(LibertyParser&)>;
std::expected<void, DirectCellMapError> run(std::string_view text, const Op& op, std::size_t* index_after = nullptr) {
  auto tokens = Lexer(text).lex();
  if (!tokens) return std::unexpected(tokens.error());
  LibertyParser p(*tokens);
  auto r = op(p);
  if (index_after != nullptr) {
    std::size_t n = 0;
    while (!p.at_end()) {
      p.advance();
      ++n;
    }
    *index_after = tokens->size() - n;
  }
  return r;
}

TEST(LibertyParser, ReadsAttributeValuesAndArguments) {
  auto tokens = *Lexer("x : \"A & B\" ; g ( a , \"b c\" ) h ( ) ;").lex();
  LibertyParser p(tokens);
  auto name = p.take_name();
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->text, "x");
  auto value = p.attribute_value(name->offset);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, "A & B");
  ASSERT_TRUE(p.take_name().has_value());
  auto args = p.simple_arguments();
  ASSERT_TRUE(args.has_value());
  EXPECT_EQ(*args, (std::vector<std::string>{"a", "b c"}));
  ASSERT_TRUE(p.take_name().has_value());
  auto empty = p.simple_arguments();
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  ASSERT_TRUE(p.expect_symbol(';').has_value());
  EXPECT_TRUE(p.at_end());
}

TEST(LibertyParser, ReportsCursorErrorsWithTheirOffsets) {
  auto attr = [](LibertyParser& p) -> std::expected<void, DirectCellMapError> {
    auto n = p.take_name();
    if (!n) return std::unexpected(n.error());
    auto v = p.attribute_value(n->offset);
    if (!v) return std::unexpected(v.error());
    return {};
  };
  auto args = [](LibertyParser& p) -> std::expected<void, DirectCellMapError> {
    auto a = p.simple_arguments();
    if (!a) return std::unexpected(a.error());
    return {};
  };
  auto name = [](LibertyParser& p) -> std::expected<void, DirectCellMapError> {
    auto n = p.take_name();
    if (!n) return std::unexpected(n.error());
    return {};
  };
  struct Case {
    std::string text;
    Op op;
    DirectCellMapError error;
  };
  const Case cases[] = {
      {"x : 1 2 ;", attr, DirectCellMapError::liberty_parse(6, "expected `;`")},
      {"x : ;", attr, DirectCellMapError::liberty_parse(0, "attribute requires one scalar value")},
      {"x : A&B ;", attr, DirectCellMapError::liberty_parse(5, "expected `;`")},
      {"x 1 ;", attr, DirectCellMapError::liberty_parse(2, "expected `:`")},
      {"x :", attr, DirectCellMapError::liberty_parse(0, "attribute requires one scalar value")},
      {"x : 1", attr, DirectCellMapError::liberty_parse(4, "expected `;`")},  // past the end: last token
      {"( a , )", args, DirectCellMapError::liberty_parse(0, "group arguments must be scalar names")},
      {" ( a b )", args, DirectCellMapError::liberty_parse(5, "expected `)`")},
      {"(", args, DirectCellMapError::liberty_parse(0, "group arguments must be scalar names")},
      {"a", args, DirectCellMapError::liberty_parse(0, "expected `(`")},
      {"{", name, DirectCellMapError::liberty_parse(0, "expected Liberty name")},
      {"", name, DirectCellMapError::liberty_parse(0, "expected Liberty name")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = run(c.text, c.op);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(LibertyParser, OneArgumentNeedsExactlyOneNonEmptyName) {
  EXPECT_EQ(*one_argument({"INV"}, 3, "cell"), "INV");
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"},
                           std::vector<std::string>{""}}) {
    auto r = one_argument(args, 3, "cell");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), DirectCellMapError::liberty_parse(3, "cell requires exactly one name"));
  }
}

TEST(LibertyParser, SkipsStatementsByShape) {
  auto skip = [](LibertyParser& p) -> std::expected<void, DirectCellMapError> {
    auto n = p.take_name();
    if (!n) return std::unexpected(n.error());
    return p.skip_construct(n->offset);
  };
  struct Case {
    std::string text;
    std::size_t consumed;  // tokens consumed when the skip succeeds
  };
  const Case ok[] = {
      {"bare ; next", 2},
      {"simple : a b \"c\" ( d ; e ) & ; next", 12},
      {"complex ( 1 , 2 ) ; next", 7},
      {"group ( x ) { a : 1 ; inner ( ) { } } next", 15},
      {"anon { { } } next", 5},
      // A backslash continuation outside quotes is a word of its own.
      {"values ( \"1, 2\", \\\n \"3\" ) ; next", 8},
  };
  for (const Case& c : ok) {
    SCOPED_TRACE(c.text);
    std::size_t consumed = 0;
    auto r = run(c.text, skip, &consumed);
    ASSERT_TRUE(r.has_value()) << r.error().fmt();
    EXPECT_EQ(consumed, c.consumed);
  }

  struct Bad {
    std::string text;
    DirectCellMapError error;
  };
  const Bad bad[] = {
      {"  x y", DirectCellMapError::liberty_parse(2, "unsupported Liberty statement shape")},
      {"  x", DirectCellMapError::liberty_parse(2, "unsupported Liberty statement shape")},
      {"x : a ) ;", DirectCellMapError::liberty_parse(6, "unbalanced parenthesis")},
      {"x : a { ;", DirectCellMapError::liberty_parse(6, "attribute is missing semicolon")},
      {"x : a }", DirectCellMapError::liberty_parse(6, "attribute is missing semicolon")},
      {"x : ( a ; ) b", DirectCellMapError::liberty_parse(0, "unterminated Liberty attribute")},
      {" g ( a { }", DirectCellMapError::liberty_parse(1, "unterminated Liberty group")},
      {" g ( a ) { { }", DirectCellMapError::liberty_parse(1, "unterminated Liberty group")},
      {"g ( a ) b", DirectCellMapError::liberty_parse(8, "expected `;`")},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.text);
    auto r = run(c.text, skip);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(LibertyParser, NestingLimitOfSkippedStatementsIsInclusive) {
  auto skip = [](LibertyParser& p) -> std::expected<void, DirectCellMapError> {
    auto n = p.take_name();
    if (!n) return std::unexpected(n.error());
    return p.skip_construct(n->offset);
  };
  auto nested = [](std::size_t n, char open, char close) {
    return std::string(n, open) + "v" + std::string(n, close);
  };
  const std::string limit = "Liberty nesting";
  // Inside a simple attribute's value.
  EXPECT_TRUE(run("x : " + nested(64, '(', ')') + " ;", skip).has_value());
  EXPECT_EQ(run("x : " + nested(65, '(', ')') + " ;", skip).error(), DirectCellMapError::resource_limit(limit));
  // Braces of a skipped group count the group's own brace.
  EXPECT_TRUE(run("g " + nested(64, '{', '}'), skip).has_value());
  EXPECT_EQ(run("g " + nested(65, '{', '}'), skip).error(), DirectCellMapError::resource_limit(limit));
  // Parentheses of a complex attribute.
  EXPECT_TRUE(run("c " + nested(64, '(', ')') + " ;", skip).has_value());
  EXPECT_EQ(run("c " + nested(65, '(', ')') + " ;", skip).error(), DirectCellMapError::resource_limit(limit));
  // Brackets of the other kind are not counted.
  EXPECT_TRUE(run("g {" + nested(100, '(', ')') + "}", skip).has_value());
}

}  // namespace
