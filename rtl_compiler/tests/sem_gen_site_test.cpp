#include <gtest/gtest.h>

#include "rtl_compiler/sem/gen_site.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using quor_rtl_compiler::cst::NodeKind;
using State = TripCountFact::State;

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
  const std::vector<SiteGap> unit_gaps = {SiteGap{"limit", std::string("8192")}};
  struct Case {
    const char* name;
    bool counted;
    bool unavailable;
    bool with_unit_gaps;
    State state;
    std::vector<SiteGap> gaps;
  };
  const std::vector<Case> cases = {
      {"unrolled, despite unit gaps", true, true, true, State::Known, {}},
      {"counts unavailable", false, true, true, State::Unknown, {SiteGap::of("generate-trip-count-unavailable")}},
      {"unit gaps copied", false, false, true, State::Unknown, unit_gaps},
      {"not reached", false, false, false, State::Unknown, {SiteGap::of("generate-not-unrolled")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<NodeId, std::uint64_t> counts;
    if (c.counted) counts[*loop] = 3;
    const auto gaps = c.with_unit_gaps ? std::span<const SiteGap>(unit_gaps) : std::span<const SiteGap>();
    auto site = gen_site::site_of(tree, *loop, counts, c.unavailable, gaps);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->kind_code, 0);
    EXPECT_EQ(site->trip_count.state, c.state);
    EXPECT_EQ(site->trip_count.gaps, c.gaps);
    if (c.counted) {
      EXPECT_EQ(site->trip_count.count, 3u);
    }
    EXPECT_EQ(site->span, tree.node(*loop).span);
    auto if_site = gen_site::site_of(tree, *cond, counts, c.unavailable, gaps);
    ASSERT_TRUE(if_site);
    EXPECT_EQ(if_site->kind_code, 1);
    EXPECT_EQ(if_site->trip_count.state, State::NotApplicable);
    EXPECT_EQ(if_site->trip_count.reason, "generate-site-has-no-trip-count");
    EXPECT_EQ(gen_site::site_of(tree, *sel, counts, c.unavailable, gaps)->kind_code, 2);
  }
  EXPECT_FALSE(gen_site::site_of(tree, tree.root, {}, false, {}));
}

}  // namespace
