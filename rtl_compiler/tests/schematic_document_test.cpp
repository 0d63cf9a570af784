// The schematic document: id forms, the keys it writes and leaves out, and
// the two JSON layouts.
#include <gtest/gtest.h>

#include <string>

#include "rtl_compiler/schematic/document.hpp"

namespace {

namespace sch = quor_rtl_compiler::schematic;

TEST(SchematicDocument, IdsAreKindPrefixesAndHexOfEveryByte) {
  struct Case {
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {sch::module_id("top"), "module:746f70"},
      {sch::net_id("top", "a"), "net:746f70:61"},
      {sch::net_id("top", "a[0]"), "net:746f70:615b305d"},
      {sch::net_id("top", ""), "net:746f70:"},
      {sch::instance_id("top", "g[1].u"), "instance:746f70:675b315d2e75"},
      {sch::connection_id("w[3]", "u", "p"), "connection:775b335d:75:70"},
      {sch::net_id("t", "\xc3\xa9"), "net:74:c3a9"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(SchematicDocument, AbsentValuesLeaveTheirKeysOut) {
  sch::SchematicDocument d = sch::SchematicDocument::head();
  EXPECT_EQ(d.to_compact_json(),
            "{\"schema\":\"quor-rtl-schematic.v1\",\"tool\":{\"name\":\"quor-rtlc\",\"version\":\"0.1.0\"},"
            "\"status\":\"failed\",\"source\":\"saved-files\",\"modules\":[],\"instances\":[],\"nets\":[],"
            "\"connections\":[],\"diagnostics\":[],\"unsupported\":[]}");
  const sch::SchematicSourceRef ref{"a\tb.sv", 3, 7};
  d.top_module = "top";
  d.status = sch::SchematicStatus::Partial;
  d.modules.push_back(sch::SchematicModule{
      "module:746f70", "top", {sch::SchematicPort{"p", sch::SchematicPortDirection::Inout, std::nullopt, true, std::nullopt, ref}}, ref});
  d.unsupported.push_back(sch::SchematicUnsupported{"net-budget", "net", "v1 retains at most 65536 nets", std::nullopt});
  EXPECT_EQ(d.to_compact_json(),
            "{\"schema\":\"quor-rtl-schematic.v1\",\"tool\":{\"name\":\"quor-rtlc\",\"version\":\"0.1.0\"},"
            "\"status\":\"partial\",\"source\":\"saved-files\",\"topModule\":\"top\",\"modules\":[{\"id\":"
            "\"module:746f70\",\"name\":\"top\",\"ports\":[{\"name\":\"p\",\"direction\":\"inout\",\"sizeless\":true,"
            "\"sourceRef\":{\"path\":\"a\\tb.sv\",\"line\":3,\"column\":7}}],\"sourceRef\":{\"path\":\"a\\tb.sv\","
            "\"line\":3,\"column\":7}}],\"instances\":[],\"nets\":[],\"connections\":[],\"diagnostics\":[],"
            "\"unsupported\":[{\"code\":\"net-budget\",\"construct\":\"net\",\"detail\":\"v1 retains at most 65536 "
            "nets\"}]}");
  // The indented form differs only in white space.
  std::string squeezed;
  bool in_string = false;
  const std::string indented = d.to_indented_json();
  for (std::size_t i = 0; i < indented.size(); ++i) {
    const char ch = indented[i];
    if (ch == '"' && (i == 0 || indented[i - 1] != '\\')) in_string = !in_string;
    if (!in_string && (ch == ' ' || ch == '\n')) continue;
    squeezed += ch;
  }
  EXPECT_EQ(squeezed, d.to_compact_json());
  EXPECT_NE(indented.find("\n  \"modules\": [\n    {\n      \"id\": \"module:746f70\",\n"), std::string::npos);
  EXPECT_NE(indented.find("\"instances\": [],\n"), std::string::npos);
}

TEST(SchematicDocument, FailAppendsOneErrorAndChangesNothingElse) {
  sch::SchematicDocument d = sch::SchematicDocument::head();
  d.top_module = "x";
  d.diagnostics.push_back(sch::SchematicDiagnostic{"implicit-top", sch::SchematicSeverity::Info, "m", std::nullopt});
  d.fail("top-not-found", "top module `x` is not declared");
  ASSERT_EQ(d.diagnostics.size(), 2u);
  EXPECT_EQ(d.diagnostics[1].code, "top-not-found");
  EXPECT_EQ(d.diagnostics[1].severity, sch::SchematicSeverity::Error);
  EXPECT_FALSE(d.diagnostics[1].source_ref.has_value());
  EXPECT_EQ(d.status, sch::SchematicStatus::Failed);
  EXPECT_EQ(d.top_module, "x");
  EXPECT_EQ(d.summary_line(), "x: Failed (modules=0, instances=0, nets=0, connections=0)\n");
}

}  // namespace
