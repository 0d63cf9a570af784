#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "rtl_engine/mapping/direct_cell_map.hpp"
#include "rtl_engine/tests/mapping_test_print.hpp"

namespace {

using namespace quor_rtl_engine::mapping;

std::string read_fixture(const std::string& name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A small valid netlist: one input feeding `cells` (each a JSON kind object
// reading net 0), the last cell's net on the output port.
std::string netlist_json(std::string_view schema, const std::vector<std::string>& kinds) {
  std::string nets = R"({"id":0,"name":"i"})";
  std::string cells;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    nets += ",{\"id\":" + std::to_string(i + 1) + "}";
    if (i > 0) cells += ",";
    cells += "{\"id\":" + std::to_string(i) + ",\"name\":\"u" + std::to_string(i) + "\",\"output\":" +
             std::to_string(i + 1) + ",\"kind\":" + kinds[i] + "}";
  }
  const std::string out = std::to_string(kinds.size());
  return R"({"schema":")" + std::string(schema) + R"(","top":"t","input_sha256":")" + std::string(64, 'e') +
         R"(","ports":[{"name":"i","direction":"input","bits_lsb0":[{"net":0}]},)"
         R"({"name":"o","direction":"output","bits_lsb0":[{"net":)" + out + R"(}]}],"nets":[)" + nets +
         R"(],"cells":[)" + cells + "]}";
}

const std::string kInv = R"({"op":"not","a":{"net":0}})";

const std::string kSmallLib = R"(library (small) {
  cell (INV) { area : 0.5 ; pin (A) { direction : input ; } pin (Y) { direction : output ; function : "A'" ; } }
})";

TEST(MapLogicNetlistBytes, MapsTheDemoNetlistOntoTheDemoLibrary) {
  const std::string netlist = read_fixture("mapping_demo_netlist.json");
  const std::string liberty = read_fixture("mapping_demo_cells.lib");
  auto r = map_logic_netlist_bytes(netlist, liberty);
  ASSERT_TRUE(r.has_value()) << r.error().fmt();
  // The fixture is stored in its canonical form, so both digests agree.
  const std::string digest = quor_base::hash::sha256_hex(netlist);
  const std::string expected =
      R"({"schema":"rtl-liberty-direct-map-report-1","implementation_id":"rtl-engine-liberty-direct-map-r1",)"
      R"("policy":"minimum_area_direct_semantic_cover","area_unit":"liberty_area_unit","top":"demo_top",)"
      R"("netlist_schema":"logic-netlist-2","netlist_artifact_sha256":")" + digest +
      R"(","logic_netlist_content_sha256":")" + digest + R"(","liberty_sha256":")" +
      quor_base::hash::sha256_hex(liberty) + R"(","library_name":"demo45_typ","mapped_cell_count":9,)"
      R"("total_area":"17.822","choices":[)"
      R"({"kind":"buf","instances":1,"library_cell":"BUF_X1","output_pin":"Z",)"
      R"("pin_bindings":[{"role":"a","pin":"A"}],"cell_area":"0.798","mapped_area":"0.798"},)"
      R"({"kind":"not","instances":1,"library_cell":"INV_X1","output_pin":"ZN",)"
      R"("pin_bindings":[{"role":"a","pin":"A"}],"cell_area":"0.532","mapped_area":"0.532"},)"
      R"({"kind":"and","instances":2,"library_cell":"AND2_X1","output_pin":"ZN",)"
      R"("pin_bindings":[{"role":"a","pin":"A1"},{"role":"b","pin":"A2"}],"cell_area":"1.064","mapped_area":"2.128"},)"
      R"({"kind":"or","instances":1,"library_cell":"OR2_X1","output_pin":"ZN",)"
      R"("pin_bindings":[{"role":"a","pin":"A1"},{"role":"b","pin":"A2"}],"cell_area":"1.064","mapped_area":"1.064"},)"
      R"({"kind":"xor","instances":1,"library_cell":"XOR2_X1","output_pin":"Z",)"
      R"("pin_bindings":[{"role":"a","pin":"A"},{"role":"b","pin":"B"}],"cell_area":"1.596","mapped_area":"1.596"},)"
      R"({"kind":"mux","instances":1,"library_cell":"MUX2_X1","output_pin":"Z","pin_bindings":)"
      R"([{"role":"select","pin":"S"},{"role":"when_false","pin":"A"},{"role":"when_true","pin":"B"}],)"
      R"("cell_area":"1.862","mapped_area":"1.862"},)"
      R"({"kind":"dff_posedge","instances":1,"library_cell":"DFF_X1","output_pin":"Q",)"
      R"("pin_bindings":[{"role":"clock","pin":"CK"},{"role":"d","pin":"D"}],"cell_area":"4.522","mapped_area":"4.522"},)"
      R"({"kind":"dff_posedge","instances":1,"library_cell":"DFFR_X1","output_pin":"Q","pin_bindings":)"
      R"([{"role":"clock","pin":"CK"},{"role":"d","pin":"D"},{"role":"async_clear_active_low","pin":"RN"}],)"
      R"("cell_area":"5.32","mapped_area":"5.32"}]})";
  EXPECT_EQ(report_compact_json(*r), expected);

  // The report reads back to itself.
  auto back = DirectCellMapReport::read_json(report_compact_json(*r));
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(*back, *r);

  // Same netlist with other bytes: another artifact digest, the same content identity.
  const std::string spaced = netlist + "\n";
  auto again = map_logic_netlist_bytes(spaced, liberty);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->netlist_artifact_sha256, quor_base::hash::sha256_hex(spaced));
  EXPECT_EQ(again->logic_netlist_content_sha256, digest);
}

TEST(MapLogicNetlistBytes, MapsTheDemoNetlistOntoTheVendorStyleLibrary) {
  auto r = map_logic_netlist_bytes(read_fixture("mapping_demo_netlist.json"), read_fixture("mapping_vendor_cells.lib"));
  ASSERT_TRUE(r.has_value()) << r.error().fmt();
  std::vector<std::string> choices;
  for (const auto& c : r->choices) {
    choices.push_back(std::string(quor_base::enum_name(c.kind)) + " " + std::to_string(c.instances) + " " +
                      c.library_cell + " " + c.mapped_area.canonical());
  }
  EXPECT_EQ(choices, (std::vector<std::string>{
                         "buf 1 v_buf_1 3.7536",
                         "not 1 v_inv_1 3.7536",
                         "and 2 v_and2_1 12.512",
                         "or 1 v_or2_1 6.256",
                         "xor 1 v_xor2_1 8.7584",
                         "mux 1 v_mux2_1 11.2608",
                         "dff_posedge 1 v_dfxtp_1 20.0192",
                         "dff_posedge 1 v_dfrtp_1 25.024",
                     }));
  EXPECT_EQ(r->total_area.canonical(), "91.3376");
  EXPECT_EQ(r->library_name, "demo_vendor_tt_025C_1v80");
}

TEST(MapLogicNetlistBytes, OneCatalogServesManyNetlistsIdentically) {
  auto catalog = parse_liberty_catalog(kSmallLib);
  ASSERT_TRUE(catalog.has_value());
  const std::string netlist = netlist_json("logic-netlist-0", {kInv, R"({"op":"not","a":{"net":1}})"});
  auto first = map_logic_netlist_with_catalog_bytes(netlist, *catalog);
  auto second = map_logic_netlist_with_catalog_bytes(netlist, *catalog);
  auto direct = map_logic_netlist_bytes(netlist, kSmallLib);
  ASSERT_TRUE(first.has_value()) << first.error().fmt();
  ASSERT_TRUE(second.has_value());
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(report_compact_json(*first), report_compact_json(*second));
  EXPECT_EQ(report_compact_json(*first), report_compact_json(*direct));
  EXPECT_EQ(first->total_area.canonical(), "1.0");
  EXPECT_EQ(first->schema, "rtl-liberty-direct-map-report-0");
}

TEST(MapLogicNetlistBytes, NetlistWithoutCellsGivesAnEmptyReportThatReadsBack) {
  auto r = map_logic_netlist_bytes(netlist_json("logic-netlist-0", {}), kSmallLib);
  ASSERT_TRUE(r.has_value()) << r.error().fmt();
  EXPECT_TRUE(r->choices.empty());
  EXPECT_EQ(r->mapped_cell_count, 0U);
  const std::string compact = report_compact_json(*r);
  EXPECT_NE(compact.find(R"("mapped_cell_count":0,"total_area":"0.0","choices":[]})"), std::string::npos);
  auto back = DirectCellMapReport::read_json(compact);
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(report_compact_json(*back), compact);
}

TEST(MapLogicNetlistBytes, ChecksInOrderAndCarriesLowerMessages) {
  using E = DirectCellMapError;
  const std::string good = netlist_json("logic-netlist-0", {kInv});
  struct Case {
    std::string name;
    std::string netlist;
    std::string liberty;
    E::Kind kind;
    std::string message;
  };
  const Case cases[] = {
      {"netlist size first", std::string(kMaxNetlistBytes + 1, ' '), std::string(kMaxLibertyBytes + 1, ' '),
       E::Kind::NetlistTooLarge, "logic netlist exceeds 16777216 bytes"},
      {"liberty size", good, std::string(kMaxLibertyBytes + 1, ' '), E::Kind::LibertyTooLarge,
       "Liberty input exceeds 67108864 bytes"},
      {"liberty errors come before netlist errors", "{", "library (x) {", E::Kind::LibertyParse,
       "Liberty parse error at byte 12: unterminated library group"},
      {"netlist JSON", "{", kSmallLib, E::Kind::InvalidNetlistJson,
       "logic netlist is not strict schema JSON: EOF while parsing an object at line 1 column 1"},
      {"unknown key", good.substr(0, good.size() - 1) + R"(,"extra":1})", kSmallLib, E::Kind::InvalidNetlistJson,
       "logic netlist is not strict schema JSON: unknown field `extra`, expected one of `schema`, `top`, "
       "`input_sha256`, `ports`, `nets`, `cells` at line 1 column " +
           std::to_string(good.size() + 7)},
      {"unknown schema", netlist_json("logic-netlist-9", {kInv}), kSmallLib, E::Kind::InvalidNetlist,
       "logic netlist validation failed: unsupported logic netlist schema `logic-netlist-9`"},
      {"structural rule", netlist_json("logic-netlist-0", {R"({"op":"not","a":{"net":5}})"}), kSmallLib,
       E::Kind::InvalidNetlist, "logic netlist validation failed: logic net 5 does not exist"},
      {"missing kind", netlist_json("logic-netlist-0", {kInv, R"({"op":"xor","a":{"net":0},"b":{"net":1}})"}),
       kSmallLib, E::Kind::MissingDirectCell, "no direct Liberty cell covers generic kind `xor`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = map_logic_netlist_bytes(c.netlist, c.liberty);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_EQ(r.error().fmt(), c.message);
  }
}

TEST(MapLogicNetlistBytes, SizeLimitsAreInclusive) {
  // White space after the document pads the netlist to exactly the limit.
  std::string netlist = netlist_json("logic-netlist-0", {kInv});
  netlist.resize(kMaxNetlistBytes, ' ');
  auto catalog = parse_liberty_catalog(kSmallLib);
  ASSERT_TRUE(catalog.has_value());
  auto ok = map_logic_netlist_with_catalog_bytes(netlist, *catalog);
  ASSERT_TRUE(ok.has_value()) << ok.error().fmt();
  netlist += ' ';
  auto over = parse_logic_netlist_bytes_for_direct_mapping(netlist);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), DirectCellMapError::netlist_too_large());

  std::string liberty = kSmallLib + "/*";
  liberty.resize(kMaxLibertyBytes - 2, ' ');
  liberty += "*/";
  EXPECT_TRUE(map_logic_netlist_bytes(netlist_json("logic-netlist-0", {kInv}), liberty).has_value());
}

TEST(MapLogicNetlistBytes, ParseForMappingReturnsTheValidatedNetlist) {
  auto n = parse_logic_netlist_bytes_for_direct_mapping(netlist_json("logic-netlist-1", {kInv}));
  ASSERT_TRUE(n.has_value()) << n.error().fmt();
  EXPECT_EQ(n->top, "t");
  EXPECT_EQ(n->cells.size(), 1U);
}

}  // namespace
