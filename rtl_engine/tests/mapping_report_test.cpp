#include <gtest/gtest.h>

#include <string>

#include "rtl_engine/mapping/direct_cell_map_report.hpp"
#include "rtl_engine/tests/mapping_test_print.hpp"

namespace {

using namespace quor_rtl_engine::mapping;

LibertyArea area(std::string_view text) { return *LibertyArea::parse(text); }

DirectCellMapReport sample() {
  DirectCellMapReport r;
  r.schema = std::string(kReportSchemaV0);
  r.implementation_id = std::string(kImplementationIdV0);
  r.policy = std::string(kMappingPolicy);
  r.area_unit = std::string(kAreaUnit);
  r.top = "top\"q";
  r.netlist_schema = "logic-netlist-1";
  r.netlist_artifact_sha256 = std::string(64, 'a');
  r.logic_netlist_content_sha256 = std::string(64, 'b');
  r.liberty_sha256 = std::string(64, 'c');
  r.library_name = "lib";
  r.mapped_cell_count = 4;
  r.total_area = area("8.25");
  r.choices.push_back({DirectCellKind::Xor, 3, "XOR2", "Z", {{"a", "A"}, {"b", "B"}}, area("1.25"), area("3.75")});
  r.choices.push_back({DirectCellKind::DffPosedge, 1, "DFF", "Q", {{"clock", "CK"}, {"d", "D"}}, area("4.5"),
                       area("4.5")});
  return r;
}

const std::string kSampleCompact =
    R"({"schema":"rtl-liberty-direct-map-report-0","implementation_id":"rtl-engine-liberty-direct-map-r0",)"
    R"("policy":"minimum_area_direct_semantic_cover","area_unit":"liberty_area_unit","top":"top\"q",)"
    R"("netlist_schema":"logic-netlist-1","netlist_artifact_sha256":")" + std::string(64, 'a') +
    R"(","logic_netlist_content_sha256":")" + std::string(64, 'b') + R"(","liberty_sha256":")" +
    std::string(64, 'c') +
    R"(","library_name":"lib","mapped_cell_count":4,"total_area":"8.25","choices":[)"
    R"({"kind":"xor","instances":3,"library_cell":"XOR2","output_pin":"Z","pin_bindings":)"
    R"([{"role":"a","pin":"A"},{"role":"b","pin":"B"}],"cell_area":"1.25","mapped_area":"3.75"},)"
    R"({"kind":"dff_posedge","instances":1,"library_cell":"DFF","output_pin":"Q","pin_bindings":)"
    R"([{"role":"clock","pin":"CK"},{"role":"d","pin":"D"}],"cell_area":"4.5","mapped_area":"4.5"}]})";

TEST(DirectCellMapReport, WritesCompactCanonicalBytes) {
  EXPECT_EQ(report_compact_json(sample()), kSampleCompact);
}

TEST(DirectCellMapReport, WritesIndentedForm) {
  DirectCellMapReport r = sample();
  r.choices.resize(1);
  r.choices[0].pin_bindings.resize(1);
  const std::string expected = "{\n"
                               "  \"schema\": \"rtl-liberty-direct-map-report-0\",\n"
                               "  \"implementation_id\": \"rtl-engine-liberty-direct-map-r0\",\n"
                               "  \"policy\": \"minimum_area_direct_semantic_cover\",\n"
                               "  \"area_unit\": \"liberty_area_unit\",\n"
                               "  \"top\": \"top\\\"q\",\n"
                               "  \"netlist_schema\": \"logic-netlist-1\",\n"
                               "  \"netlist_artifact_sha256\": \"" + std::string(64, 'a') + "\",\n"
                               "  \"logic_netlist_content_sha256\": \"" + std::string(64, 'b') + "\",\n"
                               "  \"liberty_sha256\": \"" + std::string(64, 'c') + "\",\n"
                               "  \"library_name\": \"lib\",\n"
                               "  \"mapped_cell_count\": 4,\n"
                               "  \"total_area\": \"8.25\",\n"
                               "  \"choices\": [\n"
                               "    {\n"
                               "      \"kind\": \"xor\",\n"
                               "      \"instances\": 3,\n"
                               "      \"library_cell\": \"XOR2\",\n"
                               "      \"output_pin\": \"Z\",\n"
                               "      \"pin_bindings\": [\n"
                               "        {\n"
                               "          \"role\": \"a\",\n"
                               "          \"pin\": \"A\"\n"
                               "        }\n"
                               "      ],\n"
                               "      \"cell_area\": \"1.25\",\n"
                               "      \"mapped_area\": \"3.75\"\n"
                               "    }\n"
                               "  ]\n"
                               "}";
  EXPECT_EQ(report_indented_json(r), expected);
}

TEST(DirectCellMapReport, EmptyChoicesAndZeroTotal) {
  DirectCellMapReport r = sample();
  r.choices.clear();
  r.mapped_cell_count = 0;
  r.total_area = LibertyArea{};
  const std::string compact = report_compact_json(r);
  EXPECT_NE(compact.find(R"("total_area":"0.0","choices":[]})"), std::string::npos) << compact;
  const std::string indented = report_indented_json(r);
  EXPECT_NE(indented.find("  \"choices\": []\n}"), std::string::npos) << indented;
  // The zero total of an empty netlist reads back, so the report round-trips.
  auto back = DirectCellMapReport::read_json(compact);
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(*back, r);
  // Other zero spellings, and zero in any other area, are still refused.
  for (std::string zero : {"0", "0.00", "0e3"}) {
    std::string text = compact;
    text.replace(text.find("\"0.0\""), 5, "\"" + zero + "\"");
    auto bad = DirectCellMapReport::read_json(text);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message, "invalid positive Liberty area `" + zero + "`");
  }
}

TEST(DirectCellMapReport, ReadsBackWhatItWrites) {
  auto back = DirectCellMapReport::read_json(kSampleCompact);
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(*back, sample());
  EXPECT_EQ(report_compact_json(*back), kSampleCompact);
  auto from_indented = DirectCellMapReport::read_json(report_indented_json(sample()));
  ASSERT_TRUE(from_indented.has_value());
  EXPECT_EQ(*from_indented, sample());
}

std::string choice_with(std::string_view members) {
  return R"({"schema":"s","implementation_id":"i","policy":"p","area_unit":"u","top":"t","netlist_schema":"n",)"
         R"("netlist_artifact_sha256":"x","logic_netlist_content_sha256":"y","liberty_sha256":"z",)"
         R"("library_name":"l","mapped_cell_count":1,"total_area":"1","choices":[{)" +
         std::string(members) + "}]}";
}

TEST(DirectCellMapReport, ReaderAcceptsOtherFormsAndNormalisesAreas) {
  struct Case {
    std::string name;
    std::string json;
  };
  const std::string bindings = R"("pin_bindings":[["a","A"]])";
  const Case cases[] = {
      {"fields in reverse order, unknown keys ignored",
       R"({"extra":[1,{"x":null}],"choices":[{"mapped_area":"0.50","cell_area":"5e-1",)" + bindings +
           R"(,"output_pin":"Y","library_cell":"C","instances":1,"kind":"buf","note":true}],"total_area":"1.0",)"
           R"("mapped_cell_count":1,"library_name":"l","liberty_sha256":"z","logic_netlist_content_sha256":"y",)"
           R"("netlist_artifact_sha256":"x","netlist_schema":"n","top":"t","area_unit":"u","policy":"p",)"
           R"("implementation_id":"i","schema":"s"})"},
      {"array forms",
       R"(["s","i","p","u","t","n","x","y","z","l",1,"1",[["buf",1,"C","Y",[{"role":"a","pin":"A"}],"0.5","0.5"]]])"},
      {"kind as a one-member object", choice_with(R"("kind":{"buf":null},"instances":1,"library_cell":"C",)"
                                                  R"("output_pin":"Y",)" + bindings +
                                                  R"(,"cell_area":"0.5","mapped_area":"+0.5")")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = DirectCellMapReport::read_json(c.json);
    ASSERT_TRUE(r.has_value()) << r.error().describe();
    EXPECT_EQ(r->total_area.canonical(), "1.0");
    ASSERT_EQ(r->choices.size(), 1U);
    EXPECT_EQ(r->choices[0].kind, DirectCellKind::Buf);
    EXPECT_EQ(r->choices[0].cell_area, area("0.5"));
    EXPECT_EQ(r->choices[0].mapped_area, area("0.5"));
    EXPECT_EQ(r->choices[0].pin_bindings, (std::vector<PinBinding>{{"a", "A"}}));
  }
}

TEST(DirectCellMapReport, ReaderErrorsNameFieldsAndRecords) {
  const std::string ok_choice = R"("kind":"buf","instances":1,"library_cell":"C","output_pin":"Y",)"
                                R"("pin_bindings":[],"cell_area":"1","mapped_area":"1")";
  struct Case {
    std::string name;
    std::string json;
    std::string message;  // without the position
  };
  const Case cases[] = {
      {"short array", R"(["s","i","p","u","t","n","x","y","z","l",1,"1"])",
       "invalid length 12, expected struct DirectCellMapReport with 13 elements"},
      {"long array", R"(["s","i","p","u","t","n","x","y","z","l",1,"1",[],0])", "trailing characters"},
      {"not an object", "3", "invalid type: integer `3`, expected struct DirectCellMapReport"},
      {"second choices member", choice_with(ok_choice).insert(1, R"("choices":[],)"), "duplicate field `choices`"},
      {"choice without pin_bindings",
       choice_with(R"("kind":"buf","instances":1,"library_cell":"C","output_pin":"Y","cell_area":"1","mapped_area":"1")"),
       "missing field `pin_bindings`"},
      {"zero cell area", choice_with(R"("kind":"buf","instances":1,"library_cell":"C","output_pin":"Y",)"
                                     R"("pin_bindings":[],"cell_area":"0","mapped_area":"1")"),
       "invalid positive Liberty area `0`"},
      {"area as a number", choice_with(R"("kind":"buf","instances":1,"library_cell":"C","output_pin":"Y",)"
                                       R"("pin_bindings":[],"cell_area":1,"mapped_area":"1")"),
       "invalid type: integer `1`, expected a string"},
      {"negative instances", choice_with(R"("kind":"buf","instances":-1,"library_cell":"C","output_pin":"Y",)"
                                         R"("pin_bindings":[],"cell_area":"1","mapped_area":"1")"),
       "invalid value: integer `-1`, expected u64"},
      {"fractional instances", choice_with(R"("kind":"buf","instances":1.5,"library_cell":"C","output_pin":"Y",)"
                                           R"("pin_bindings":[],"cell_area":"1","mapped_area":"1")"),
       "invalid type: floating point `1.5`, expected u64"},
      {"unknown kind", choice_with(R"("kind":"nand")"),
       "unknown variant `nand`, expected one of `buf`, `not`, `and`, `or`, `xor`, `mux`, `dff_posedge`"},
      {"kind with a capital letter", choice_with(R"("kind":"Buf")"),
       "unknown variant `Buf`, expected one of `buf`, `not`, `and`, `or`, `xor`, `mux`, `dff_posedge`"},
      {"short choice array", choice_with("").replace(choice_with("").size() - 4, 4, R"(["buf",1]]})"),
       "invalid length 2, expected struct LibertyCellChoice with 7 elements"},
      {"short binding array",
       choice_with(R"("kind":"buf","instances":1,"library_cell":"C","output_pin":"Y","pin_bindings":[["a"]])"),
       "invalid length 1, expected struct PinBinding with 2 elements"},
      {"choice that is a string", choice_with("").replace(choice_with("").size() - 4, 4, R"("x"]})"),
       "invalid type: string \"x\", expected struct LibertyCellChoice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = DirectCellMapReport::read_json(c.json);
    ASSERT_FALSE(r.has_value()) << c.json;
    EXPECT_EQ(r.error().message, c.message) << c.json;
    EXPECT_TRUE(r.error().position.has_value());
  }
}

}  // namespace
