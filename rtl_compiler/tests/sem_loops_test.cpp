#include <gtest/gtest.h>

#include "rtl_compiler/sem/loops.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using quor_rtl_compiler::cst::NodeKind;
using sem_support::build;

// A module whose one process runs the loop written as `header`.
sem_support::Unit loop_unit(const std::string& header, const std::string& body = "x = i;") {
  return build("module m; logic [3:0] n; int x, j;\n initial begin\n  " + header + " " + body +
               "\n end\nendmodule\n");
}

NodeId first_for(const sem_support::Unit& u) {
  auto n = u.p->find(NodeKind::ForStmt);
  EXPECT_TRUE(n.has_value());
  return n.value_or(0);
}

std::vector<i128> range(i128 from, i128 to, i128 step) {
  std::vector<i128> out;
  for (i128 v = from; step > 0 ? v < to : v > to; v += step) out.push_back(v);
  return out;
}

TEST(SemLoops, ValuesOfTheLoopVariable) {
  struct Case {
    const char* header;
    std::vector<i128> values;
  };
  const std::vector<Case> cases = {
      {"for (int i = 0; i < 4; i++)", {0, 1, 2, 3}},
      {"for (int i = 10; i > 0; i--)", range(10, 0, -1)},
      {"for (int i = 1; i <= 64; i *= 2)", {1, 2, 4, 8, 16, 32, 64}},
      {"for (int i = 0; i < 4096; i++)", range(0, 4096, 1)},
      {"for (j = 3; j < 9; j += 3)", {3, 6}},
      {"for (int i = 0; i < 4; i = i + 1)", {0, 1, 2, 3}},
      {"for (int i = 8; i != 0; i -= 2)", {8, 6, 4, 2}},
      {"for (int i = 5; i < 7; i = 7)", {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const auto u = loop_unit(c.header);
    ASSERT_EQ(u.p->diags(), "");
    const NodeId f = first_for(u);
    auto v = loops::for_values(u.view(), f);
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(v->values, c.values);
    const auto kids = child_nodes(u.p->tree, f);
    EXPECT_EQ(v->header[0], kids[0]);
    EXPECT_EQ(v->header[1], kids[2]);
    EXPECT_EQ(v->body, kids[3]);
    auto t = loops::for_trips(u.view(), f);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->trips, c.values.size());
    EXPECT_EQ(t->name, v->name);
  }
}

TEST(SemLoops, ReasonsWhyALoopDoesNotUnroll) {
  struct Case {
    const char* header;
    std::string_view reason;
  };
  const std::vector<Case> cases = {
      {"for (int i = 0; i < 4097; i++)", loops::kTooMany},
      {"for (int i = 0; i < 0; i++)", loops::kZeroTrips},
      {"for (int i = 0, j = 0; i < 4; i++, j += 2)", loops::kBadHeader},
      {"for (;;)", loops::kBadHeader},
      {"for (int i = 0; i < 8; i += 0)", loops::kStuckStep},
      {"for (int i = 0; i < 8; i = i)", loops::kStuckStep},
      {"for (int i = 0; i < 8; i /= 2)", loops::kBadStep},
      {"for (int i = 0; i < 8; j++)", loops::kBadStep},
      {"for (int i = 1; i < 8; i <<= 1)", loops::kBadStep},
      {"for (int i = 0; i < 8; i += n)", loops::kBadStep},
      {"for (int i = 0; i < n; i++)", loops::kBadCond},
      {"for (int i = n; i < 4; i++)", loops::kBadInit},
      {"for (int i; i < 4; i++)", loops::kBadInit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const auto u = loop_unit(c.header);
    auto v = loops::for_values(u.view(), first_for(u));
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error(), c.reason);
    auto t = loops::for_trips(u.view(), first_for(u));
    ASSERT_FALSE(t.has_value());
    EXPECT_EQ(t.error(), c.reason);
  }
}

TEST(SemLoops, LoopVariableHidesAnOuterBindingOfItsName) {
  const auto u = loop_unit("for (int i = 0; i < N; i++)");
  const std::vector<std::pair<std::string, i128>> outer = {{"i", 100}, {"N", 3}};
  SemView view = u.view();
  view.overrides = outer;
  auto v = loops::for_values(view, first_for(u));
  ASSERT_TRUE(v.has_value()) << v.error();
  EXPECT_EQ(v->values, (std::vector<i128>{0, 1, 2}));
  ASSERT_EQ(view.overrides.size(), 2u);
  EXPECT_EQ(view.overrides[0].second, 100);
}

TEST(SemLoops, BodiesThatWriteTheLoopVariable) {
  struct Case {
    const char* header;
    const char* body;
    bool assigns;
  };
  const std::vector<Case> cases = {
      {"for (int i = 0; i < 4; i++)", "begin x = i; i = 5; end", true},
      {"for (int i = 0; i < 4; i++)", "begin x = i; i++; end", true},
      {"for (int i = 0; i < 4; i++)", "begin if (x) i <= 1; end", true},
      {"for (int i = 0; i < 4; i++)", "begin x = i + 1; end", false},
      {"for (int i = 0; i < 4; i++)", "x[i] = 1;", false},
      {"for (int i = n; i < 4; i++)", "x = i;", true},
      {"for (;;)", "x = 1;", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " " + c.body);
    const auto u = loop_unit(c.header, c.body);
    EXPECT_EQ(loops::body_assigns_control_var(u.view(), first_for(u)), c.assigns);
  }
}

TEST(SemLoops, BodyNeedsAllFourParts) {
  const auto whole = loop_unit("for (int i = 0; i < 4; i++)");
  const NodeId f = first_for(whole);
  EXPECT_EQ(loops::for_body(whole.p->tree, f), child_nodes(whole.p->tree, f).back());
  const auto missing = loop_unit("for (int i = 0; i < 4;)");
  EXPECT_EQ(loops::for_body(missing.p->tree, first_for(missing)), std::nullopt);
}

}  // namespace
