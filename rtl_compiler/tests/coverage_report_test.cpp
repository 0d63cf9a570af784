// The coverage report model: reason descriptions, row labels, tallies, rule
// rows, the merge of unit reports and the envelope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/catalog_rows.hpp"
#include "rtl_compiler/coverage/report.hpp"

namespace {

namespace cov = quor_rtl_compiler::coverage;
using cov::Suppression;

TEST(CoverageReasons, DescriptionsMatchCodesExactly) {
  struct Case {
    std::string_view code, instance_level, block_level;
  };
  const Case cases[] = {
      {"no-body", "block has no body node", "block has no body node"},
      {"No-Body", "unknown reason", "unknown reason"},
      {"", "unknown reason", "unknown reason"},
      {"width-unknown", "unknown reason", "unknown reason"},
      {"hierarchy-cycle", "recursive hierarchy specialization cycle", "unknown reason"},
      {"instantiated-module-not-given", "no source given for the instantiated module (external cell)",
       "unknown reason"},
      {"unit-lost-sync", "parser lost sync in this file", "parser lost sync in this file"},
      {"generate-shape-not-modelled", "generate shape not modelled", "generate shape not modelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(cov::describe_reason(c.code), c.instance_level);
    EXPECT_EQ(cov::describe_block_reason(c.code), c.block_level);
  }
}

TEST(CoverageRows, LabelsUseTheLastPathComponent) {
  struct Case {
    std::string file, expected;
  };
  for (const Case& c : {Case{"rtl/top.sv", "top.sv::top"}, Case{"top.sv", "top.sv::top"}, Case{"rtl/", "::top"}}) {
    cov::ModuleCoverage m;
    m.file = c.file;
    m.module = "top";
    EXPECT_EQ(m.label(), c.expected);
  }
  cov::ProcCoverage p;
  p.file = "a/b.sv";
  p.module = "m";
  p.line = 42;
  p.kind = "always @(*)";
  EXPECT_EQ(p.label(), "b.sv::m:42 (always @(*))");
  cov::InstanceCoverage i;
  i.file = "x/top.sv";
  i.module = "top";
  i.instance = "u0";
  i.target = "fifo";
  EXPECT_EQ(i.label(), "top.sv::top/u0 (fifo)");
}

TEST(CoverageRows, NormalisedListsAreSortedWithoutRepeats) {
  std::vector<Suppression> v{Suppression::with_detail("b", "x"), Suppression::plain("b"), Suppression::plain("a"),
                             Suppression::with_detail("b", "x"), Suppression::with_detail("b", "")};
  cov::normalise(v);
  const std::vector<Suppression> want{Suppression::plain("a"), Suppression::plain("b"),
                                      Suppression::with_detail("b", ""), Suppression::with_detail("b", "x")};
  EXPECT_EQ(v, want);
}

cov::ModuleCoverage module_row(std::string name, bool analyzed, std::vector<Suppression> gaps) {
  cov::ModuleCoverage m;
  m.file = "rtl/" + name + ".sv";
  m.module = std::move(name);
  m.line = 1;
  m.analyzed = analyzed;
  m.suppressed_by = std::move(gaps);
  return m;
}

TEST(CoverageTally, SplitsExternalFromToolGapsAndCountsEachReasonOncePerRow) {
  const auto ext = [](std::string d) { return Suppression::with_detail(cov::kExternalReason, std::move(d)); };
  cov::CoverageReport r;
  r.modules = {
      module_row("ok", true, {Suppression::plain("no-body")}),          // analysed: gaps ignored
      module_row("e", false, {Suppression::plain(cov::kExternalReason), ext("a"), ext("b")}),
      module_row("t", false, {ext("x"), Suppression::plain("no-body")}),
      module_row("none", false, {}),
  };
  const cov::Tally t = r.module_tally();
  EXPECT_EQ(t.analyzed, 1u);
  EXPECT_EQ(t.suppressed, 3u);
  EXPECT_EQ(t.total, 4u);
  EXPECT_EQ(t.suppressed_external, 2u);
  EXPECT_EQ(t.suppressed_by_tool, 1u);
  ASSERT_EQ(t.reasons.size(), 2u);
  EXPECT_EQ(t.reasons[0].reason, cov::kExternalReason);
  EXPECT_TRUE(t.reasons[0].external);
  EXPECT_EQ(t.reasons[0].count, 2u);
  EXPECT_EQ(t.reasons[0].examples, (std::vector<std::string>{"e.sv::e [a]", "t.sv::t [x]"}));
  EXPECT_EQ(t.reasons[1].reason, "no-body");
  EXPECT_FALSE(t.reasons[1].external);
  EXPECT_EQ(t.reasons[1].description, "block has no body node");
  EXPECT_EQ(t.reasons[1].examples, std::vector<std::string>{"t.sv::t"});
}

TEST(CoverageTally, KeepsFiveSmallestExamplesAndOrdersTiesByCode) {
  cov::CoverageReport r;
  for (char c : std::string("gfedcba")) r.modules.push_back(module_row(std::string(1, c), false, {Suppression::plain("parse-error")}));
  r.modules.push_back(module_row("x", false, {Suppression::plain("no-body")}));
  r.modules.push_back(module_row("y", false, {Suppression::plain("loop-not-unrolled")}));
  const cov::Tally t = r.module_tally();
  ASSERT_EQ(t.reasons.size(), 3u);
  EXPECT_EQ(t.reasons[0].count, 7u);
  EXPECT_EQ(t.reasons[0].examples,
            (std::vector<std::string>{"a.sv::a", "b.sv::b", "c.sv::c", "d.sv::d", "e.sv::e"}));
  EXPECT_EQ(t.reasons[1].reason, "loop-not-unrolled");
  EXPECT_EQ(t.reasons[2].reason, "no-body");
}

TEST(CoverageRules, StatusFollowsSiteCounts) {
  struct Case {
    std::uint32_t seen, judged, na;
    std::string_view status;
  };
  const Case cases[] = {{0, 0, 0, "absent"},       {5, 0, 5, "inapplicable"}, {5, 2, 3, "active"},
                        {5, 2, 2, "partial"},      {5, 0, 0, "blind"}};
  for (const Case& c : cases) {
    cov::CoverageReport r;
    r.rule_sites[6010] = {c.seen, c.judged, c.na};
    const auto rows = r.rules({});
    const auto it = std::find_if(rows.begin(), rows.end(), [](const auto& x) { return x.code == "SV6010"; });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->status, c.status) << c.seen << " " << c.judged << " " << c.na;
    EXPECT_EQ(it->band, "semantic");
  }
}

TEST(CoverageRules, SyntaxRulesCountFilesAndFiredCountsDiagnostics) {
  cov::CoverageReport r;
  r.files.resize(2);
  quor_rtl_compiler::diag::Diagnostic d;
  d.code = 1001;
  const std::vector<quor_rtl_compiler::diag::Diagnostic> diags{d, d};
  const auto rows = r.rules(diags);
  ASSERT_EQ(rows.size(), quor_rtl_compiler::catalog::RULES.size());
  EXPECT_EQ(rows[0].code, "SV1001");
  EXPECT_EQ(rows[0].name, "unexpected-token");
  EXPECT_EQ(rows[0].band, "syntax");
  EXPECT_EQ(rows[0].seen, 2u);
  EXPECT_EQ(rows[0].judged, 2u);
  EXPECT_EQ(rows[0].fired, 2u);
  EXPECT_EQ(rows[0].status, "active");
}

TEST(CoverageMerge, CountsDuplicateMethodKeysAcrossUnits) {
  cov::CoverageReport a, b;
  a.class_syntax.method_definition_keys = {"A::f"};
  a.class_syntax.class_method_definition_duplicate_keys = 1;
  a.class_syntax.method_owner_classes = {"A"};
  b.class_syntax.method_definition_keys = {"A::f", "B::g"};
  b.class_syntax.method_owner_classes = {"A", "B"};
  a.merge(std::move(b));
  EXPECT_EQ(a.class_syntax.class_method_definition_duplicate_keys, 2u);
  EXPECT_EQ(a.class_syntax.method_definition_keys.size(), 2u);
  EXPECT_EQ(a.class_census().method_definition_owner_classes, 2u);
}

TEST(CoverageMerge, ReasonCountsThatDoNotAddUpMakeReasonsUnknownForGood) {
  cov::CoverageReport run;
  cov::CoverageReport good;
  good.rule_sites[6010] = {3, 1, 1};
  (*good.rule_reasons)[6010].blind["unresolved-lvalue"] = 1;
  (*good.rule_reasons)[6010].not_applicable["not-comb"] = 1;
  run.merge(good);
  ASSERT_TRUE(run.rule_reasons.has_value());
  EXPECT_EQ((*run.rule_reasons)[6010].blind.at("unresolved-lvalue"), 1u);
  EXPECT_EQ(run.rule_sites[6010].seen, 3u);

  cov::CoverageReport bad;
  bad.rule_sites[6011] = {4, 0, 0};
  (*bad.rule_reasons)[6011].blind["x"] = 3;
  run.merge(bad);
  EXPECT_FALSE(run.rule_reasons.has_value());
  run.merge(good);
  EXPECT_FALSE(run.rule_reasons.has_value());
  EXPECT_EQ(run.rule_sites[6010].seen, 6u);
  EXPECT_EQ(run.rule_sites[6011].seen, 4u);
}

TEST(CoverageMerge, ReasonTotalsNeedEveryReasonRuleAmongTheSites) {
  std::map<quor_rtl_compiler::diag::RuleId, cov::RuleSites> sites;
  std::map<quor_rtl_compiler::diag::RuleId, cov::BlindReasons> reasons;
  EXPECT_TRUE(cov::rule_reason_totals_match(sites, reasons));
  reasons[6001];
  EXPECT_FALSE(cov::rule_reason_totals_match(sites, reasons));
  sites[6001] = {2, 3, 0};   // more judged than seen: zero blind sites
  EXPECT_TRUE(cov::rule_reason_totals_match(sites, reasons));
}

TEST(CoverageEnvelope, EmptyRunHasNoDetailKeysAndEveryRuleAbsent) {
  const cov::CoverageReport empty;
  const cov::CoverageEnvelope env = empty.envelope({});
  EXPECT_EQ(env.summary.rules_absent, quor_rtl_compiler::catalog::RULES.size());
  EXPECT_EQ(env.summary.rules_total, env.summary.rules_absent);
  const std::string json = cov::envelope_json(env);
  EXPECT_TRUE(json.starts_with("{\n  \"schema\": \"quor-sv-coverage.v2\",\n  \"tool\": {\n    \"name\": \"quor-rtlc\",\n"
                               "    \"version\": \"0.1.0\"\n  },\n  \"files\": [],\n"))
      << json;
  EXPECT_EQ(json.find("_detail"), std::string::npos);
  EXPECT_NE(json.find("\"unknown_roots\": {},"), std::string::npos);
  EXPECT_TRUE(json.ends_with("\"class_method_definition_body_items_unparsed\": 0\n  }\n}")) << json;
}

TEST(CoverageEnvelope, DetailRowsSortByFileLineAndName) {
  cov::CoverageReport r;
  r.modules = {module_row("b", true, {}), module_row("a", true, {})};
  r.modules[0].file = r.modules[1].file = "same.sv";
  r.modules[1].line = 1;
  r.modules[0].line = 1;
  r.modules[0].opaque_names = 3;
  const cov::CoverageEnvelope env = r.envelope({});
  ASSERT_EQ(env.module_detail.size(), 2u);
  EXPECT_EQ(env.module_detail[0].module, "a");
  EXPECT_EQ(env.summary.opaque_names, 3u);
  const std::string json = cov::envelope_json(env);
  EXPECT_NE(json.find("\"analyzed\": true,\n      \"opaque_names\": 3\n"), std::string::npos) << json;
  EXPECT_NE(json.find("\"module\": \"a\",\n      \"line\": 1,\n      \"analyzed\": true\n    }"), std::string::npos);
}

}  // namespace
