// The LEF/DEF line layer: admission, the line rule, the lexer and the value
// rules with their located messages.
#include <gtest/gtest.h>

#include "qj/qj_io/lef_def/line.hpp"

namespace {

using namespace qj_io::lef_def;

Token tok(std::string_view text) { return Token{text, 3, 7}; }

std::string lexed(std::string_view line) {
  auto r = lex_line(line, 1, "DEF");
  if (!r) return "error: " + r.error();
  std::string out;
  for (const auto& t : *r) {
    if (!out.empty()) out += " / ";
    out += std::string(t.text) + "@" + std::to_string(t.column);
  }
  return out;
}

TEST(LefDefLine, LexesTokensWithTheirColumns) {
  struct Case {
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
      {"- c1 INV + PLACED ( 10 -20 ) N ;", "-@1 / c1@3 / INV@6 / +@10 / PLACED@12 / (@19 / 10@21 / -20@24 / )@28 / N@30 / ;@32"},
      {"abc;def", "abc@1 / ;@4 / def@5"},
      {"-x -.5", "-@1 / x@2 / -.5@4"},
      {"NET clk # comment ;", "NET@1 / clk@5"},
      {"", ""},
      {" \t\r ", ""},
      {"A-B 10-20", "A-B@1 / 10-20@5"},
      {"1e+5", "1e@1 / +@3 / 5@4"},
      {"\"a b;#\" \"\" x", "a b;#@1 / @9 / x@12"},
      {"end -", "end@1 / -@5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(lexed(c.line), c.tokens);
  }
}

TEST(LefDefLine, LexerRefusesUnterminatedStringsAndLongWords) {
  EXPECT_EQ(lexed("ab \"cd"), "error: line 1, column 4: unterminated DEF quoted string");
  EXPECT_EQ(lexed("\""), "error: line 1, column 1: unterminated DEF quoted string");
  EXPECT_EQ(lexed("x " + std::string(256, 'w')), "x@1 / " + std::string(256, 'w') + "@3");
  EXPECT_EQ(lexed("x " + std::string(257, 'w')), "error: line 1, column 3: DEF token exceeds 256 bytes");
  // A quoted string has no limit of its own.
  EXPECT_EQ(lexed("\"" + std::string(1000, 'q') + "\"").size(), 1000u + 2);
}

TEST(LefDefLine, AdmissionBoundsBytesAndLines) {
  struct Case {
    const char* name;
    std::string input;
    std::string error;
  };
  const std::string full(1048576, 'a');
  const Case cases[] = {
      {"empty", "", ""},
      {"maximal line", full, ""},
      {"maximal line then LF", full + "\nx", ""},
      {"one byte too long", full + "a", "line 1, column 1048577: LEF line exceeds 1048576 bytes"},
      {"carriage return counts", full + "\r\n", "line 1, column 1048577: LEF line exceeds 1048576 bytes"},
      {"DEL", "ok\nab\x7f", "line 2, column 3: LEF input must be bounded ASCII text"},
      {"NUL", std::string("a\0", 2), "line 1, column 2: LEF input must be bounded ASCII text"},
      {"form feed", "\f", "line 1, column 1: LEF input must be bounded ASCII text"},
      {"high byte", "x\n\xc3\xa9", "line 2, column 1: LEF input must be bounded ASCII text"},
      {"earliest fault wins", "\x01" + full + "a", "line 1, column 1: LEF input must be bounded ASCII text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = bounded_ascii_source(c.input, "LEF");
    if (c.error.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(r->size(), c.input.size());
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(LefDefLine, LineRuleNumbersEveryPiece) {
  LineCursor lines("a\r\nb\r\r\n\nc\r");
  std::vector<std::pair<std::string, std::uint64_t>> seen;
  std::string_view line;
  std::uint64_t n = 0;
  while (lines.next(line, n)) seen.emplace_back(std::string(line), n);
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {{"a", 1}, {"b\r", 2}, {"", 3}, {"c", 4}};
  EXPECT_EQ(seen, expected);
  LineCursor trailing("x\n");
  int count = 0;
  while (trailing.next(line, n)) ++count;
  EXPECT_EQ(count, 2);  // the empty piece after the last line feed is a line too
}

TEST(LefDefLine, KeywordsFoldOnlyAsciiLetters) {
  EXPECT_TRUE(tok("end").is("END"));
  EXPECT_TRUE(tok("EnD").is("END"));
  EXPECT_FALSE(tok("ENDS").is("END"));
  EXPECT_FALSE(tok("[").is("{"));  // no folding outside A to Z
  EXPECT_TRUE(is_route_keyword("routed"));
  EXPECT_TRUE(is_route_keyword("New"));
  EXPECT_FALSE(is_route_keyword("RECT"));
}

TEST(LefDefLine, ValueRulesLocateTheirMessages) {
  struct Case {
    const char* name;
    std::string got;
    std::string expected;
  };
  auto coord = [](std::string_view t) {
    auto r = parse_def_coordinate(tok(t), "DEF die x0");
    return r ? std::to_string(*r) : r.error();
  };
  auto dec = [](std::string_view t) {
    auto r = parse_bounded_decimal(tok(t), "LEF version");
    return r ? std::to_string(*r) : r.error();
  };
  auto pos_dec = [](std::string_view t) {
    auto r = require_positive_decimal(tok(t), "LEF size width");
    return r ? std::to_string(*r) : r.error();
  };
  auto nonneg = [](std::string_view t) {
    auto r = parse_nonnegative_u64(tok(t), "DEF section count");
    return r ? std::to_string(*r) : r.error();
  };
  auto pos = [](std::string_view t) {
    auto r = parse_positive_u64(tok(t), "DEF units per micron");
    return r ? std::to_string(*r) : r.error();
  };
  auto ident = [](std::string_view t) {
    auto r = validate_identifier(tok(t), "LEF pin name");
    return r ? std::string("ok") : r.error();
  };
  const std::string at = "line 3, column 7: ";
  const Case cases[] = {
      {"coordinate bound", coord("1000000000000000"), "1000000000000000"},
      {"negative bound", coord("-1000000000000000"), "-1000000000000000"},
      {"over bound", coord("1000000000000001"), at + "DEF die x0 exceeds LayoutIR coordinate bound 1000000000000000"},
      {"past int64", coord("9223372036854775808"), at + "DEF die x0 must be an integer"},
      {"int64 min", coord("-9223372036854775808"), at + "DEF die x0 exceeds LayoutIR coordinate bound 1000000000000000"},
      {"plus sign", coord("+5"), "5"},
      {"fraction", coord("1.0"), at + "DEF die x0 must be an integer"},
      {"exponent", coord("1e3"), at + "DEF die x0 must be an integer"},
      {"lone sign", coord("-"), at + "DEF die x0 must be an integer"},
      {"decimal 1e15", dec("1e15"), "1000000000000000.000000"},
      {"decimal over", dec("1000000000000000.5"), at + "LEF version exceeds the bounded numeric range"},
      {"nan", dec("nan"), at + "LEF version exceeds the bounded numeric range"},
      {"inf", dec("-Infinity"), at + "LEF version exceeds the bounded numeric range"},
      {"huge exponent", dec("1e400"), at + "LEF version exceeds the bounded numeric range"},
      {"tiny exponent", dec("1e-400"), "0.000000"},
      {"hex", dec("0x10"), at + "LEF version must be numeric"},
      {"empty", dec(""), at + "LEF version must be numeric"},
      {"lone point", dec("."), at + "LEF version must be numeric"},
      {"point forms", dec("-.5"), "-0.500000"},
      {"bare exponent", dec("1e"), at + "LEF version must be numeric"},
      {"zero not positive", pos_dec("0"), at + "LEF size width must be positive"},
      {"negative zero not positive", pos_dec("-0"), at + "LEF size width must be positive"},
      {"plus zero", nonneg("+0"), "0"},
      {"minus zero", nonneg("-0"), at + "DEF section count must be a non-negative integer"},
      {"u64 max", nonneg("18446744073709551615"), "18446744073709551615"},
      {"past u64", nonneg("18446744073709551616"), at + "DEF section count must be a non-negative integer"},
      {"positive zero", pos("+0"), at + "DEF units per micron must be positive"},
      {"identifier 256", ident(std::string(256, 'a')), "ok"},
      {"identifier 257", ident(std::string(257, 'a')), at + "LEF pin name must contain 1 to 256 ASCII bytes"},
      {"identifier empty", ident(""), at + "LEF pin name must contain 1 to 256 ASCII bytes"},
      {"identifier semicolon", ident(";"), at + "LEF pin name is not an identifier"},
      {"identifier dash", ident("-"), at + "LEF pin name is not an identifier"},
      {"identifier star", ident("*"), "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST(LefDefLine, StatementRulesAndCounters) {
  const std::vector<Token> st = {Token{"PIN", 4, 2}, Token{"a", 4, 6}};
  EXPECT_EQ(*required_identifier(st, 1, "LEF pin name"), "a");
  EXPECT_EQ(required_identifier(st, 2, "LEF pin name").error(), "line 4, column 2: missing LEF pin name");
  EXPECT_TRUE(require_token_count(st, 2, "LEF VERSION").has_value());
  EXPECT_EQ(require_token_count(st, 5, "LEF RECT").error(), "line 4, column 2: LEF RECT requires 5 tokens, found 2");
  EXPECT_EQ(check_declared_limit(5000, 4096, st[0], "COMPONENTS").error(),
            "line 4, column 2: DEF COMPONENTS count 5000 exceeds bounded limit 4096");
  EXPECT_TRUE(check_declared_limit(4096, 4096, st[0], "COMPONENTS").has_value());
  EXPECT_EQ(*bounded_add(9, 1, 10, "DEF row count", st[0]), 10u);
  EXPECT_EQ(bounded_add(10, 1, 10, "DEF row count", st[0]).error(),
            "line 4, column 2: DEF row count exceeds bounded limit 10");
  EXPECT_EQ(bounded_add(UINT64_MAX, 1, UINT64_MAX, "x", st[0]).error(), "line 4, column 2: x overflow");
}

}  // namespace
