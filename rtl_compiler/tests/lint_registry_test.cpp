// The registered node rules: which kinds each subscribes to, in registry
// order, and the order their findings on one node come out in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/tests/lint_rules_support.hpp"

namespace {

namespace cst = quor_rtl_compiler::cst;
namespace en = quor_rtl_compiler::rules::engine;
using K = cst::NodeKind;

std::vector<en::RuleId> ids(const en::NodeDispatch& d, K kind) {
  std::vector<en::RuleId> out;
  if (const auto it = d.find(kind); it != d.end()) {
    for (const en::NodeRule* r : it->second) out.push_back(r->id());
  }
  return out;
}

TEST(LintRegistry, KindsListTheirRulesInRegistryOrder) {
  const en::NodeDispatch d = en::node_dispatch();
  EXPECT_EQ(ids(d, K::CaseStmt), (std::vector<en::RuleId>{6101, 6103, 6104, 6212}));
  EXPECT_EQ(ids(d, K::BinaryExpr), (std::vector<en::RuleId>{6102, 6105, 6211, 6230, 6231, 6232}));
  EXPECT_EQ(ids(d, K::SelectExpr), (std::vector<en::RuleId>{6220, 6221, 6222}));
  EXPECT_EQ(ids(d, K::ConcatExpr), (std::vector<en::RuleId>{6301}));
  EXPECT_EQ(ids(d, K::ReplExpr), (std::vector<en::RuleId>{6302}));
  for (K k : {K::ContAssign, K::BlockingAssign, K::NonBlockingAssign}) EXPECT_EQ(ids(d, k), (std::vector<en::RuleId>{6210}));
  const std::vector<en::RuleId> first{6101, 6102, 6103, 6104, 6105, 6212, 6210, 6211,
                                      6220, 6221, 6222, 6230, 6231, 6232, 6301, 6302};
  const auto& registry = en::engine_rules().node_rules;
  ASSERT_GE(registry.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(registry[i]->id(), first[i]) << i;
  EXPECT_NE(en::engine_rules().timing, nullptr);
  EXPECT_EQ(en::engine_rules().blocking_in_ff->id(), 6012);
}

TEST(LintRegistry, FindingsOnOneCaseStatementComeInRegistryOrder) {
  const auto r = lint_rules_support::run(
      "module m;\n  logic [1:0] s;\n  logic y;\n"
      "  always_comb unique casex (s) 3'd5: y = 0; default: y = 1; default: y = 0; endcase\n"
      "  always_comb unique case (s) 3'd5: y = 0; endcase\n"
      "endmodule\n");
  std::vector<std::string> got;
  for (const auto& d : r->sink.diagnostics) {
    // The model pass speaks first, about drivers and latches; only the node
    // rules judge the case statements.
    if (d.code < 6100) continue;
    got.push_back(quor_rtl_compiler::diag::rule_id_text(d.code) + " " + r->at(d));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"SV6101 casex", "SV6103 default: y = 0;", "SV6104 unique", "SV6212 3'd5"}));
}

}  // namespace
