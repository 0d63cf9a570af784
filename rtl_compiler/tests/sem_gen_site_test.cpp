#include <gtest/gtest.h>

#include "rtl_compiler/sem/gen_site.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using quor_rtl_compiler::cst::NodeKind;
using quor_rtl_compiler::semantic_snapshot::SemanticGap;
using quor_rtl_compiler::semantic_snapshot::SemanticGenerateSiteKind;
using Fact = quor_rtl_compiler::semantic_snapshot::SemanticFact<std::uint64_t>;

TEST(SemGenerateSite, FactsByKindAndElaborationState) {
  const auto u = sem_support::build(
      "module m;\n"
      "  for (genvar i = 0; i < 3; i++) begin wire a; end\n"
      "  if (1) begin wire b; end\n"
      "  case (1) 1: begin wire c; end endcase\n"
      "endmodule\n");
  ASSERT_EQ(u.p->diags(), "");
  const auto& tree = u.p->tree;
  const auto loop = u.p->find(NodeKind::GenerateFor);
  const auto cond = u.p->find(NodeKind::GenerateIf);
  const auto sel = u.p->find(NodeKind::GenerateCase);
  ASSERT_TRUE(loop && cond && sel);
  const std::vector<SemanticGap> unit_gaps = {SemanticGap{"limit", std::string("8192")}};
  struct Case {
    const char* name;
    bool counted;
    bool unavailable;
    bool with_unit_gaps;
    Fact expected;
  };
  const std::vector<Case> cases = {
      {"unrolled, despite unit gaps", true, true, true, Fact::known(3)},
      {"counts unavailable", false, true, true, Fact::unknown("generate-trip-count-unavailable")},
      {"unit gaps copied", false, false, true, Fact::unknown(unit_gaps)},
      {"not reached", false, false, false, Fact::unknown("generate-not-unrolled")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<NodeId, std::uint64_t> counts;
    if (c.counted) counts[*loop] = 3;
    const auto gaps = c.with_unit_gaps ? std::span<const SemanticGap>(unit_gaps) : std::span<const SemanticGap>();
    const auto& map = u.p->map;
    auto site = gen_site::site_of(map, tree, *loop, counts, c.unavailable, gaps);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->kind, SemanticGenerateSiteKind::For);
    EXPECT_EQ(site->trip_count, c.expected);
    // The span is lowered to the file: the loop starts on line 2, column 3.
    EXPECT_EQ(site->span.start_line, 2u);
    EXPECT_EQ(site->span.start_column, 3u);
    EXPECT_EQ(site->span.start, map.lower(tree.node(*loop).span).start);
    auto if_site = gen_site::site_of(map, tree, *cond, counts, c.unavailable, gaps);
    ASSERT_TRUE(if_site);
    EXPECT_EQ(if_site->kind, SemanticGenerateSiteKind::If);
    EXPECT_EQ(if_site->trip_count, Fact::not_applicable("generate-site-has-no-trip-count"));
    EXPECT_EQ(gen_site::site_of(map, tree, *sel, counts, c.unavailable, gaps)->kind, SemanticGenerateSiteKind::Case);
  }
  EXPECT_FALSE(gen_site::site_of(u.p->map, tree, tree.root, {}, false, {}));
}

}  // namespace
