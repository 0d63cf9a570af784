// Class type references read from text: lexing, canonical forms, parsing and
// display.
#include <gtest/gtest.h>

#include "rtl_compiler/sem/class_text.hpp"

namespace {

using namespace quor_rtl_compiler::sem;

std::string joined(const TokenTexts& t) {
  std::string out;
  for (const std::string& s : t) out += "<" + s + ">";
  return out;
}

TEST(SemClassText, LexesTypeText) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  const Case cases[] = {
      {"pkg :: fifo # ( .DEPTH ( 8 ) , bit [ 7 : 0 ] )",
       "<pkg><::><fifo><#><(><.><DEPTH><(><8><)><,><bit><[><7><:><0><]><)>"},
      {"a:::b", "<a><::><:><b>"},
      {"8'hFF 3.5 1_000 x$y_1", "<8'hFF><3.5><1_000><x$y_1>"},
      {"\"a b\\\" c\" d", "<\"a b\\\" c\"><d>"},
      {"\"open", "<\"open>"},
      {"\\esc ::C", "<\\esc><::><C>"},
      {"\\esc::C", "<\\esc::C>"},
      // Unicode white space separates tokens; other characters stand alone.
      {"a\xC2\xA0" "b\xE2\x80\xA8" "c\xC3\xA9", "<a><b><c><\xC3\xA9>"},
      {"  \t ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(joined(lex_type_text(c.text)), c.tokens);
  }
}

TEST(SemClassText, NamesCanonicalFormsAndSplitting) {
  EXPECT_TRUE(is_name("\\fifo"));
  EXPECT_TRUE(is_name("$x"));
  EXPECT_TRUE(is_name("_a9"));
  EXPECT_FALSE(is_name("\\fi.fo"));
  EXPECT_FALSE(is_name("8bit"));
  EXPECT_FALSE(is_name("::"));
  EXPECT_FALSE(is_name("#"));
  EXPECT_FALSE(is_name(""));

  struct Canon {
    TokenTexts tokens;
    const char* text;
  };
  const Canon canon[] = {
      {{"pkg", "::", "fifo"}, "pkg::fifo"},
      {{"C", "#", "(", "int", ",", "8", ")"}, "C#(int, 8)"},
      {{"bit", "[", "7", ":", "0", "]"}, "bit [7: 0]"},
      {{".", "T", "(", "int", ")"}, ".T (int)"},
      {{"a", ".", "b"}, "a.b"},
      {{"a", "::", "b", "c"}, "a::b c"},
      {{"{", "x", "}", ";"}, "{x};"},
      {{}, ""},
  };
  for (const Canon& c : canon) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(canonical_tokens(c.tokens), c.text);
  }

  struct Split {
    TokenTexts tokens;
    std::vector<TokenTexts> segments;
  };
  const Split splits[] = {
      {{"f", "(", "a", ",", "b", ")", ",", "c"}, {{"f", "(", "a", ",", "b", ")"}, {"c"}}},
      {{"]", ",", "x"}, {{"]"}, {"x"}}},
      {{"a", ","}, {{"a"}, {}}},
      {{}, {{}}},
      {{"[", "(", "]", ",", "x"}, {{"[", "(", "]", ",", "x"}}},   // a mismatched closer does not pop
  };
  for (const Split& s : splits) {
    SCOPED_TRACE(joined(s.tokens));
    EXPECT_EQ(split_top_level(s.tokens), s.segments);
  }

  const TokenTexts t = {"(", "a", "(", ")", ")", ")"};
  EXPECT_EQ(matching_close(t, 0), 4u);
  EXPECT_EQ(matching_close(t, 2), 3u);
  EXPECT_EQ(matching_close(t, 1), std::nullopt);
  EXPECT_EQ(matching_close(t, 9), std::nullopt);
  EXPECT_EQ(matching_close(TokenTexts{"(", "("}, 0), std::nullopt);
}

TEST(SemClassText, ParsesClassTypesOrKeepsText) {
  struct Case {
    const char* text;
    bool is_class;
    const char* display;
    std::size_t args;
  };
  const Case cases[] = {
      {"pkg :: fifo # ( .DEPTH ( 8 ) , bit [ 7 : 0 ] )", true, "pkg::fifo#(.DEPTH (8),bit [7: 0])", 2},
      {"a:::b", false, "a:::b", 0},
      {"C#()", true, "C", 0},
      {"C#(,)", true, "C", 0},
      {"C#( , int)", true, "C#(int)", 1},
      {"C#(D#(int),8)", true, "C#(D#(int),8)", 2},
      {"C#(int", false, "C#(int", 0},
      {"C#(int) x", false, "C#(int) x", 0},
      {"C#(T)::D", false, "C#(T)::D", 0},
      {"::C", false, "::C", 0},
      {"C::", false, "C::", 0},
      {"8", false, "8", 0},
      {"C#(\"a b\")", true, "C#(\"a b\")", 1},
      {"\\esc ::C", true, "\\esc::C", 0},
      {"\\esc::C", false, "\\esc::C", 0},
      {"\\a.b ::C", false, "\\a.b::C", 0},
      {"C #", false, "C#", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TypeExpr e = TypeExpr::parse(c.text);
    EXPECT_EQ(e.is_class(), c.is_class);
    EXPECT_EQ(e.display(), c.display);
    if (e.is_class()) EXPECT_EQ(e.cls.args.size(), c.args);
  }

  const TypeExpr fifo = TypeExpr::parse("pkg::fifo#(.DEPTH(8), bit[7:0])");
  ASSERT_TRUE(fifo.is_class());
  EXPECT_EQ(fifo.cls.path, (std::vector<std::string>{"pkg", "fifo"}));
  EXPECT_EQ(fifo.cls.args[0], TypeExpr::of_text(".DEPTH (8)"));
  EXPECT_EQ(fifo.cls.args[1], TypeExpr::of_text("bit [7: 0]"));
  const TypeExpr nested = TypeExpr::parse("C#(D#(int), 8)");
  ASSERT_TRUE(nested.cls.args[0].is_class());
  EXPECT_EQ(nested.cls.args[0].cls.args[0], TypeExpr::of_class(ClassType{{"int"}, {}}));
  EXPECT_EQ(nested.cls.args[1], TypeExpr::of_text("8"));
  EXPECT_EQ(TypeExpr::parse("C#( , int)").cls.args[0], TypeExpr::of_class(ClassType{{"int"}, {}}));
  // Equality covers the path, every argument and the variant.
  EXPECT_NE(TypeExpr::parse("C#(int)"), TypeExpr::parse("C#(bit)"));
  EXPECT_NE(TypeExpr::parse("a::C"), TypeExpr::parse("b::C"));
  EXPECT_NE(TypeExpr::of_text("C"), TypeExpr::parse("C"));
}

TEST(SemClassText, DeepNestingStaysText) {
  std::string deep = "int";
  for (std::size_t i = 0; i < kMaxClassTypeNesting; ++i) deep = "C#(" + deep + ")";
  EXPECT_TRUE(TypeExpr::parse(deep).is_class());
  const TypeExpr over = TypeExpr::parse("C#(" + deep + ")");
  ASSERT_TRUE(over.is_class());
  // The one argument past the bound is kept as text.
  const TypeExpr* e = &over;
  std::size_t levels = 0;
  while (e->is_class() && !e->cls.args.empty()) {
    e = &e->cls.args[0];
    ++levels;
  }
  EXPECT_EQ(levels, kMaxClassTypeNesting + 1);
  EXPECT_EQ(e->kind, TypeExpr::Kind::Text);
  EXPECT_EQ(e->text, "int");
}

}  // namespace

namespace {

TEST(SemClassText, HashesFollowEquality) {
  const char* texts[] = {"C", "C#(int)", "C#(bit)", "a::C", "aC", "C#(D#(int),8)", "C#(D#(int),9)", "C#(int, int)"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      SCOPED_TRACE(std::string(a) + " vs " + b);
      const TypeExpr x = TypeExpr::parse(a);
      const TypeExpr y = TypeExpr::parse(b);
      EXPECT_EQ(x == y, std::string_view(a) == b);
      // Distinct values here are chosen to differ in exactly one place.
      EXPECT_EQ(std::hash<TypeExpr>{}(x) == std::hash<TypeExpr>{}(y), x == y);
    }
  }
  EXPECT_EQ(std::hash<TypeExpr>{}(TypeExpr::parse("C#( int )")), std::hash<TypeExpr>{}(TypeExpr::parse("C#(int)")));
  EXPECT_NE(std::hash<TypeExpr>{}(TypeExpr::of_text("C")), std::hash<TypeExpr>{}(TypeExpr::parse("C")));
}

}  // namespace
