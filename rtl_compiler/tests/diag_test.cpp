#include <gtest/gtest.h>

#include "rtl_compiler/diag.hpp"

namespace dg = quor_rtl_compiler::diag;
namespace cat = quor_rtl_compiler::catalog;
namespace src = quor_rtl_compiler::source;

TEST(Catalog, RowsAreOrderedAndComplete) {
  ASSERT_EQ(cat::RULES.size(), 53u);
  for (std::size_t i = 1; i < cat::RULES.size(); ++i) EXPECT_LT(cat::RULES[i - 1].code, cat::RULES[i].code);
  for (const cat::CatalogEntry& r : cat::RULES) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.lrm_clause.has_value(), r.kb_entry_id.has_value());
    EXPECT_EQ(r.kb_entry_id.has_value(), r.wiki_path.has_value());
    EXPECT_EQ(cat::lookup(r.code), &r);
  }
  EXPECT_EQ(cat::lookup(1006), nullptr);
  const cat::CatalogEntry* inc = cat::lookup(1013);
  ASSERT_NE(inc, nullptr);
  EXPECT_EQ(inc->message_template, "cannot open include file \"{0}\" (searched {1} include director(y|ies))");
  EXPECT_EQ(inc->wiki_path, "reference/systemverilog/lexical-conventions/ieee-sv/directive/include");
  const cat::CatalogEntry* uvm = cat::lookup(7001);
  ASSERT_NE(uvm, nullptr);
  EXPECT_EQ(uvm->wiki_path, "reference/uvm/components/uvm-13.1-uvm-component");
  EXPECT_EQ(cat::lookup(1010)->related_kb.size(), 3u);
  EXPECT_EQ(cat::lookup(1011)->severity, dg::Severity::Warning);
  EXPECT_EQ(cat::lookup(1011)->default_confidence, dg::Confidence::Likely);
}

TEST(Catalog, RendersPlaceholders) {
  struct Case {
    std::string_view tmpl;
    std::vector<std::string> args;
    std::string_view want;
  };
  const Case cases[] = {
      {"unexpected {0}, expected {1}", {"'x'", "';'"}, "unexpected 'x', expected ';'"},
      {"{1} and {5}", {"a", "b"}, "b and ?"},
      {"{+0}{0}", {"z"}, "zz"},
      {"{} {a} { 0} {", {"z"}, "{} {a} { 0} {"},
      {"{0}", {"{1}", "no"}, "{1}"},
      {"{99999999999999999999999}", {}, "{99999999999999999999999}"},
      {"director(y|ies)", {}, "director(y|ies)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tmpl));
    EXPECT_EQ(cat::render(c.tmpl, c.args), c.want);
  }
}

TEST(Diagnostic, FromRuleTakesTextAndLevelsFromTheRow) {
  auto d = dg::Diagnostic::from_rule(1012, src::FileSpan{0, 1, 2}, {"M", "2", "3"});
  EXPECT_EQ(d.message, "macro `M takes 2 argument(s) but 3 were supplied");
  EXPECT_EQ(d.severity, dg::Severity::Error);
  EXPECT_EQ(d.confidence, dg::Confidence::Certain);
  auto unknown = dg::Diagnostic::from_rule(4242, src::FileSpan{});
  EXPECT_EQ(unknown.message, "");
  EXPECT_EQ(unknown.severity, dg::Severity::Warning);
  EXPECT_EQ(unknown.confidence, dg::Confidence::Unknown);
  auto decorated = dg::Diagnostic::from_rule(1001, src::FileSpan{})
                       .with_note("n1")
                       .with_label(src::FileSpan{0, 3, 4}, "here")
                       .with_expansion(src::ExpansionTrace{{"M", {}, std::nullopt}})
                       .with_expansion(std::nullopt);
  EXPECT_EQ(decorated.notes, (std::vector<std::string>{"n1"}));
  EXPECT_EQ(decorated.labels.size(), 1u);
  EXPECT_FALSE(decorated.expansion.has_value());
}

TEST(DiagSink, WithholdsByConfidenceOnly) {
  dg::DiagSink sink;
  sink.emit(dg::Diagnostic::from_rule(4242, {}));   // unknown confidence
  EXPECT_TRUE(sink.diagnostics.empty());
  EXPECT_EQ(sink.withheld_unknown, 1u);
  dg::Diagnostic info = dg::Diagnostic::from_rule(6013, {});   // info, likely
  EXPECT_EQ(info.severity, dg::Severity::Info);
  sink.emit(std::move(info));
  EXPECT_EQ(sink.diagnostics.size(), 1u);
  sink.min_confidence = dg::Confidence::Unknown;
  sink.emit(dg::Diagnostic::from_rule(4242, {}));
  EXPECT_EQ(sink.diagnostics.size(), 2u);
  EXPECT_EQ(sink.withheld_unknown, 1u);
}

TEST(RuleId, TextAndParse) {
  EXPECT_EQ(dg::rule_id_text(42), "SV0042");
  EXPECT_EQ(dg::rule_id_text(6010), "SV6010");
  EXPECT_EQ(dg::rule_id_text(12345), "SV12345");
  struct Case {
    std::string_view text;
    std::optional<dg::RuleId> want;
  };
  const Case cases[] = {{" sv6010 ", 6010}, {"SV6010", 6010}, {"6010", 6010},   {"+6010", 6010},
                        {"sv0042", 42},     {"SV", std::nullopt},  {"S", std::nullopt},
                        {"SV-1", std::nullopt}, {"SV6010x", std::nullopt}, {"", std::nullopt},
                        {"65536", std::nullopt}, {"65535", 65535}, {"S\xC3\xA9" "1", std::nullopt},
                        {"++1", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(dg::parse_rule_id(c.text), c.want);
  }
}

TEST(Envelope, CarriesFilesFindingsAndCounts) {
  src::SourceMap map;
  src::FileId f = map.add_file("a.sv", "ab\ncd\n");
  src::FileId g = map.add_file("inc/\xFFh.svh", "");
  std::vector<dg::Diagnostic> ds;
  ds.push_back(dg::Diagnostic::from_rule(1001, src::FileSpan{f, 1, 3}, {"'x'", "';'"}));
  ds.back().include_chain.push_back({src::FileSpan{f, 0, 2}, g});
  ds.push_back(dg::Diagnostic::from_rule(1015, src::FileSpan{f, 0, 0}, {"M"}));
  dg::DiagnosticEnvelope env = dg::envelope(map, ds, 3, 4);
  EXPECT_EQ(env.schema, "quor-sv-diagnostics.v1");
  EXPECT_EQ(env.tool_name, "quor-rtlc");
  ASSERT_EQ(env.files.size(), 2u);
  EXPECT_EQ(env.files[0].lines, 3u);
  EXPECT_EQ(env.files[0].bytes, 6u);
  EXPECT_EQ(env.files[1].lines, 1u);
  EXPECT_EQ(env.files[1].path, "inc/\xEF\xBF\xBDh.svh");
  ASSERT_EQ(env.diagnostics.size(), 2u);
  const dg::DiagnosticJson& a = env.diagnostics[0];
  EXPECT_EQ(a.code, "SV1001");
  EXPECT_EQ(a.rule, "unexpected-token");
  EXPECT_FALSE(a.lrm_clause.has_value());
  // The end offset is the first byte of line 2.
  EXPECT_EQ(a.primary.line, 1u);
  EXPECT_EQ(a.primary.col, 2u);
  EXPECT_EQ(a.primary.end_line, 2u);
  EXPECT_EQ(a.primary.end_col, 1u);
  ASSERT_EQ(a.include_chain.size(), 1u);
  EXPECT_EQ(a.include_chain[0].included_path, "inc/\xEF\xBF\xBDh.svh");
  const dg::DiagnosticJson& b = env.diagnostics[1];
  EXPECT_EQ(b.severity, "warning");
  EXPECT_EQ(b.confidence, "likely");
  EXPECT_EQ(b.lrm_clause, "22.5");
  EXPECT_EQ(env.summary.errors, 1u);
  EXPECT_EQ(env.summary.warnings, 1u);
  EXPECT_EQ(env.summary.infos, 0u);
  EXPECT_EQ(env.summary.withheld_unknown, 3u);
  EXPECT_EQ(env.summary.withheld_poisoned, 4u);
}

#include "rtl_compiler/diag_json.hpp"

TEST(Envelope, WritesIndentedJsonInRecordOrder) {
  src::SourceMap map;
  src::FileId f = map.add_file("a.sv", "x\n\"q\"\n");
  std::vector<dg::Diagnostic> ds;
  ds.push_back(dg::Diagnostic::from_rule(1015, src::FileSpan{f, 2, 5}, {"M\t"}).with_note("n"));
  ds.back().expansion = src::ExpansionTrace{{"M", src::FileSpan{f, 0, 1}, std::nullopt}};
  std::string got = dg::envelope_json(dg::envelope(map, ds, 0, 1), quor_json::Layout::Indented);
  const std::string span_2_5 =
      "{\n        \"file\": 0,\n        \"path\": \"a.sv\",\n        \"byte_start\": 2,\n"
      "        \"byte_end\": 5,\n        \"line\": 2,\n        \"col\": 1,\n        \"end_line\": 2,\n"
      "        \"end_col\": 4\n      }";
  const std::string want =
      "{\n  \"schema\": \"quor-sv-diagnostics.v1\",\n  \"tool\": {\n    \"name\": \"quor-rtlc\",\n"
      "    \"version\": \"0.1.0\"\n  },\n  \"files\": [\n    {\n      \"id\": 0,\n      \"path\": \"a.sv\",\n"
      "      \"lines\": 3,\n      \"bytes\": 6\n    }\n  ],\n  \"diagnostics\": [\n    {\n"
      "      \"code\": \"SV1015\",\n      \"rule\": \"undefined-macro\",\n      \"severity\": \"warning\",\n"
      "      \"confidence\": \"likely\",\n      \"message\": \"macro `M\\t is used but never defined\",\n"
      "      \"primary\": " + span_2_5 + ",\n      \"notes\": [\n        \"n\"\n      ],\n"
      "      \"expansion\": [\n        {\n          \"macro_name\": \"M\",\n          \"call_site\": {\n"
      "            \"file\": 0,\n            \"path\": \"a.sv\",\n            \"byte_start\": 0,\n"
      "            \"byte_end\": 1,\n            \"line\": 1,\n            \"col\": 1,\n"
      "            \"end_line\": 1,\n            \"end_col\": 2\n          }\n        }\n      ],\n"
      "      \"lrm_clause\": \"22.5\",\n      \"kb_entry_id\": \"ieee-sv/directive/define\",\n"
      "      \"wiki_path\": \"reference/systemverilog/lexical-conventions/ieee-sv/directive/define\"\n"
      "    }\n  ],\n  \"summary\": {\n    \"errors\": 0,\n    \"warnings\": 1,\n    \"infos\": 0,\n"
      "    \"withheld_unknown\": 0,\n    \"withheld_poisoned\": 1\n  }\n}";
  EXPECT_EQ(got, want);
}

TEST(Envelope, EmptyRunKeepsEveryCounter) {
  src::SourceMap map;
  std::string got = dg::envelope_json(dg::envelope(map, {}, 2, 0), quor_json::Layout::Compact);
  EXPECT_EQ(got,
            "{\"schema\":\"quor-sv-diagnostics.v1\",\"tool\":{\"name\":\"quor-rtlc\",\"version\":\"0.1.0\"},"
            "\"files\":[],\"diagnostics\":[],\"summary\":{\"errors\":0,\"warnings\":0,\"infos\":0,"
            "\"withheld_unknown\":2,\"withheld_poisoned\":0}}");
}
