// The rule listing and the rule explanations of the checker program.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "base/testing/testing.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"
#include "rtl_compiler/catalog.hpp"

namespace {

namespace catalog = quor_rtl_compiler::catalog;

std::size_t count_lines(std::string_view s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

TEST(RiruRules, TextListingHasEveryRuleWithItsReferences) {
  auto r = quor_testing::run_program("quor-riru", {"rules"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("SV1001  error     certain     unexpected-token\n"
                                "SV1002  error     certain     missing-endmodule\n"))
      << r.out;
  EXPECT_NE(r.out.find("SV1004  error     certain     unterminated-string-literal\n"
                       "          IEEE 1800-2017 clause 5.9\n"
                       "          reference/systemverilog/language-concepts/ieee-sv/concept/string-literal\n"
                       "SV1005  "),
            std::string::npos);
  EXPECT_NE(r.out.find("SV1011  warning   likely      unknown-compiler-directive\n"), std::string::npos);
  std::size_t with_refs = 0;
  for (const catalog::CatalogEntry& e : catalog::RULES) with_refs += e.lrm_clause ? 1 : 0;
  EXPECT_EQ(count_lines(r.out), 53 + 2 * with_refs);
  EXPECT_EQ(r.out, quor_riru::rules_text());
  // --format given twice: the last one counts.
  auto again = quor_testing::run_program("quor-riru", {"rules", "--format=json", "--format", "text"});
  EXPECT_EQ(again.out, r.out);
}

TEST(RiruRules, JsonListingSortsKeysAndWritesNullsAndEmptyLists) {
  auto r = quor_testing::run_program("quor-riru", {"rules", "--format", "json"});
  EXPECT_EQ(r.status, 0);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), '\n');
  auto doc = quor_json::parse_value(r.out);
  ASSERT_TRUE(doc.has_value());
  EXPECT_NE(r.out.find("{\n  \"rules\": [\n    {\n      \"code\": \"SV1001\",\n"
                       "      \"default_confidence\": \"certain\",\n"
                       "      \"explain\": \"The parser could not fit"),
            std::string::npos);
  EXPECT_NE(r.out.find("      \"kb_entry_id\": null,\n      \"lrm_clause\": null,\n"), std::string::npos);
  EXPECT_NE(r.out.find("      \"number\": 1001,\n      \"related_kb\": [],\n      \"severity\": \"error\",\n"
                       "      \"wiki_path\": null\n"),
            std::string::npos);
  EXPECT_TRUE(r.out.ends_with("  ],\n  \"schema\": \"quor-sv-diagnostics.v1\",\n  \"tool\": {\n"
                              "    \"name\": \"quor-rtlc\",\n    \"version\": \"0.1.0\"\n  }\n}\n"));
  const auto* rules = (*doc)["rules"].as_array();
  ASSERT_NE(rules, nullptr);
  ASSERT_EQ(rules->size(), 53u);
  const quor_json::Value& latch = (*rules)[catalog::lookup(6010) - catalog::RULES.data()];
  EXPECT_EQ(*latch["code"].as_string(), "SV6010");
  EXPECT_EQ(latch["related_kb"].as_array()->size(), 2u);
  EXPECT_EQ(*latch["lrm_clause"].as_string(), "9.2.2.2");
  for (const quor_json::Value& rule : *rules) {
    SCOPED_TRACE(*rule["code"].as_string());
    EXPECT_EQ(rule.as_object()->size(), 11u);
    EXPECT_FALSE(rule["explain"].as_string()->empty());
  }
}

TEST(RiruExplain, AcceptsEveryWrittenFormOfACode) {
  const std::string want = quor_testing::run_program("quor-riru", {"explain", "SV6010"}).out;
  ASSERT_FALSE(want.empty());
  for (const char* form : {"sv6010", "6010", "+6010", " SV6010\t", "Sv6010"}) {
    SCOPED_TRACE(form);
    auto r = quor_testing::run_program("quor-riru", {"explain", form, "ignored"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, want);
  }
}

TEST(RiruExplain, PrintsReferencesAndRelatedEntries) {
  auto r = quor_testing::run_program("quor-riru", {"explain", "SV6010"});
  const std::string explain(catalog::lookup(6010)->explain);
  EXPECT_EQ(r.out,
            "SV6010  inferred-latch-in-always-comb\n"
            "severity: warning   default confidence: certain\n"
            "IEEE 1800-2017 clause: 9.2.2.2\n"
            "knowledge base entry: sv-9.2.2.2-always-comb\n"
            "wiki: reference/systemverilog/keywords/sv-9.2.2.2-always-comb\n"
            "\n"
            "message: '{0}' is not assigned on every path through this always_comb; synthesis will infer a latch\n"
            "\n" +
                explain +
                "\n"
                "\n"
                "related knowledge base entries:\n"
                "  sv-9.2.2.3-always-latch\n"
                "  ieee-sv/statement/case\n");
}

TEST(RiruExplain, RuleWithoutReferencesHasNoReferenceLines) {
  auto r = quor_testing::run_program("quor-riru", {"explain", "sv1001"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "SV1001  unexpected-token\n"
            "severity: error   default confidence: certain\n"
            "\n"
            "message: unexpected {0}, expected {1}\n"
            "\n"
            "The parser could not fit this token into any construct it knows at this position. The token run is "
            "kept in the tree inside an Error node, and no semantic rule reports inside it, so this will not "
            "cascade.\n");
}

TEST(RiruExplain, EveryRuleHasAnExplanation) {
  for (const catalog::CatalogEntry& e : catalog::RULES) {
    SCOPED_TRACE(e.name);
    EXPECT_FALSE(e.explain.empty());
    EXPECT_FALSE(e.explain.ends_with('\n'));
    EXPECT_EQ(e.explain.find("\n\n\n"), std::string_view::npos);
  }
}

}  // namespace
