// The rule-site ledger: counts per rule and reason, in fixed order.
#include <gtest/gtest.h>

#include "rtl_compiler/rules/engine/ledger.hpp"

namespace {

using quor_rtl_compiler::rules::engine::Ledger;
using quor_rtl_compiler::rules::engine::ReasonCounts;
using quor_rtl_compiler::rules::engine::RuleSiteCounts;

TEST(LintLedger, CountsAndReasonsInFixedOrder) {
  Ledger l;
  for (int i = 0; i < 6; ++i) l.seen(6202);
  l.blind(6202, "port-width-unknown");
  l.blind(6202, "connection-width-unknown");
  l.blind(6202, "port-width-unknown");
  for (int i = 0; i < 3; ++i) l.not_applicable(6101, "not-in-synthesizable-context");
  l.seen(6001);
  l.judge(6001);

  const auto census = l.census();
  std::vector<std::uint16_t> rules;
  for (const auto& [id, c] : census.counts) rules.push_back(id);
  EXPECT_EQ(rules, (std::vector<std::uint16_t>{6001, 6101, 6202}));
  EXPECT_EQ(census.counts.at(6001), (RuleSiteCounts{1, 1, 0}));
  EXPECT_EQ(census.counts.at(6101), (RuleSiteCounts{0, 0, 3}));
  EXPECT_EQ(census.counts.at(6202), (RuleSiteCounts{6, 0, 0}));
  EXPECT_FALSE(census.counts.contains(6003));

  const auto reasons = l.reasons();
  EXPECT_EQ(reasons.at(6202).blind, (ReasonCounts{{"connection-width-unknown", 1}, {"port-width-unknown", 2}}));
  EXPECT_EQ(reasons.at(6101).not_applicable, (ReasonCounts{{"not-in-synthesizable-context", 3}}));
  EXPECT_FALSE(reasons.contains(6001));
  EXPECT_EQ(l.census(), census);
}


}  // namespace
