#include <gtest/gtest.h>

#include "base/args/args.hpp"

namespace a = quor_base::args;

TEST(MatchForm, ExactCountLiteralsAndSlots) {
  using S = a::Slot;
  std::vector<a::FormPart> form = {std::string_view("run"), S::NonEmpty, std::string_view("--out"), S::Any};
  std::vector<std::string> ok = {"run", "job.json", "--out", ""};
  auto m = a::match_form(ok, form);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ((*m), (std::vector<std::string_view>{"job.json", ""}));

  struct Case {
    const char* name;
    std::vector<std::string> args;
  } bad[] = {
      {"empty non-empty slot", {"run", "", "--out", "x"}},
      {"wrong literal", {"rum", "a", "--out", "x"}},
      {"too few", {"run", "a", "--out"}},
      {"too many", {"run", "a", "--out", "x", "y"}},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(a::match_form(c.args, form).has_value());
  }
}

TEST(ArgCursor, WalksAndValueAfterEq) {
  std::vector<std::string> v = {"--format=json", "x"};
  a::ArgCursor c(v);
  EXPECT_EQ(c.peek(), "--format=json");
  EXPECT_EQ(a::value_after_eq(*c.next(), "--format"), "json");
  EXPECT_EQ(c.rest().size(), 1u);
  EXPECT_EQ(c.next(), "x");
  EXPECT_TRUE(c.done());
  EXPECT_FALSE(c.next().has_value());
  EXPECT_EQ(a::value_after_eq("--format=", "--format"), "");
  EXPECT_FALSE(a::value_after_eq("--formats=x", "--format").has_value());
  EXPECT_FALSE(a::value_after_eq("--format", "--format").has_value());
}
