// The SPEF RC subset reader: every refusal with its line, units and scales,
// name resolution, sections, and a whole extraction-style file; then the
// inspector's receipt of it.
#include <gtest/gtest.h>

#include <cmath>

#include "base/testing/testing.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"
#include "qj/qj_io/spef/spef.hpp"

namespace {

using qj_io::spef::parse_spef_str;

std::string error_of(std::string_view text) {
  auto r = parse_spef_str(text);
  return r ? "<accepted>" : r.error().display();
}

// A net with one grounded capacitor, for prefixes and suffixes.
constexpr std::string_view kNet = "*D_NET n 1\n*CAP\n1 n 0.5\n*END\n";

TEST(SpefReader, RefusalsCarryTheirLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string l = "invalid input: SPEF line ";
  const Case cases[] = {
      {"", "invalid input: SPEF contains no *D_NET"},
      {"// only\n  // comments\n", "invalid input: SPEF contains no *D_NET"},
      {"*D_NET n 1\n*CAP\n1 n 0.5\n", "invalid input: SPEF ended before current *D_NET had *END"},
      {"*D_NET n 1\n*D_NET m 1\n", l + "2: nested *D_NET is not supported"},
      {"*D_NET n\n", l + "1: *D_NET requires net name and total cap"},
      {std::string(kNet) + "*D_NET n 2\n", l + "5: duplicate resolved *D_NET name n"},
      {"*CONN\n", l + "1: *CONN appeared before *D_NET"},
      {"*cap\n", l + "1: *CAP appeared before *D_NET"},
      {"*Res\n", l + "1: *RES appeared before *D_NET"},
      {"*END\n", l + "1: *END appeared before *D_NET"},
      {"*D_NET \"\" 1\n*CAP\n1 a 1\n*END\n", l + "4: D_NET name or declared capacitance is invalid"},
      {"*D_NET n -1\n*CAP\n1 a 1\n*END\n", l + "4: D_NET name or declared capacitance is invalid"},
      {"*D_NET n inf\n*CAP\n1 a 1\n*END\n", l + "4: D_NET name or declared capacitance is invalid"},
      {"*D_NET n 1\n*CONN\n*P n O\n*RES\n1 a b 2\n\n*END\n", l + "7: D_NET requires at least one CAP row"},
      {"x y\n", l + "1: SPEF data line appeared outside a supported data section"},
      {"*D_NET n 1\n*CONN\nx y z\n", l + "3: SPEF data line appeared outside a supported data section"},
      {"*NAME_MAP\nx y\n", l + "2: NAME_MAP row requires *id and name"},
      {"*NAME_MAP\n*1\n", l + "2: NAME_MAP row requires *id and name"},
      {"*PORTS\np\n", l + "2: PORTS row requires node and direction"},
      {"*D_NET n 1\n*CONN\n*P x\n", l + "3: CONN row requires kind, node, and direction"},
      {"*D_NET n 1\n*CAP\n1 a\n", l + "3: CAP row requires id, node(s), and capacitance"},
      {"*D_NET n 1\n*CAP\n1 a b c 2\n", l + "3: CAP row requires id, node(s), and capacitance"},
      {"*D_NET n 1\n*CAP\n1 a -2\n", l + "3: CAP value must be finite and non-negative"},
      {"*D_NET n 1\n*CAP\n1 a nan\n", l + "3: CAP value must be finite and non-negative"},
      {"*D_NET n 1\n*RES\n1 a 2\n", l + "3: RES row requires id, two nodes, and resistance"},
      {"*D_NET n 1\n*RES\n1 a b 0\n", l + "3: RES value must be finite and positive"},
      {"*D_NET n 1\n*RES\nx a b 0\n", l + "3: RES value must be finite and positive"},
      {"*C_UNIT 1\n", l + "1: unit directive requires value and unit"},
      {"*C_UNIT 0 PF\n", l + "1: unit multiplier must be finite and positive"},
      {"*R_UNIT -1 OHM\n", l + "1: unit multiplier must be finite and positive"},
      {"*C_UNIT 1 NF\n", l + "1: unsupported SPEF unit"},
      {"*R_UNIT 1 MOHM\n", l + "1: unsupported SPEF unit"},
      {"*C_UNIT 1 OHM\n", l + "1: unsupported SPEF unit"},
      {"*C_UNIT 1e-310 FF\n", l + "1: resolved unit scale must be finite and positive"},
      {"*R_UNIT 1e306 KOHM\n", l + "1: resolved unit scale must be finite and positive"},
      {"*C_UNIT abc PF\n", l + "1: invalid numeric token abc: invalid float literal"},
      {"*C_UNIT \"\" PF\n", l + "1: invalid numeric token : cannot parse float from empty string"},
      {"*D_NET n 1e\n", l + "1: invalid numeric token 1e: invalid float literal"},
      {"*D_NET n 1 \n*CAP\n-7 a 1\n", l + "3: invalid index token -7: invalid digit found in string"},
      {"*D_NET n 1\n*CAP\n+ a 1\n", l + "3: invalid index token +: invalid digit found in string"},
      {"*D_NET n 1\n*CAP\n'' a 1\n", l + "3: invalid index token : cannot parse integer from empty string"},
      {"*D_NET n 1\n*CAP\n18446744073709551616 a 1\n",
       l + "3: invalid index token 18446744073709551616: number too large to fit in target type"},
      {"*D_NET n 1\n*RES\n1.5 a b 1\n", l + "3: invalid index token 1.5: invalid digit found in string"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(SpefReader, UnitsScaleOnlyTheLinesAfterThem) {
  auto d = parse_spef_str(
      "*D_NET n 3\n*CAP\n1 a 2\n"
      "*C_UNIT 1 FF\n"
      "2 a 2\n"
      "*c_unit 0.5 pf\n"
      "3 a 2\n"
      "*R_UNIT 1 KOHM\n"
      "*RES\n1 a b 0.25\n"
      "*END\n"
      "*D_NET m 0\n*CAP\n1 a 0\n2 a -0\n*END\n");
  ASSERT_TRUE(d) << d.error().display();
  const auto& n = d->nets[0];
  EXPECT_EQ(n.total_cap_f, 3.0);
  ASSERT_EQ(n.caps.size(), 3u);
  EXPECT_EQ(n.caps[0].cap_f, 2.0);
  EXPECT_EQ(n.caps[1].cap_f, 2e-15);
  EXPECT_EQ(n.caps[2].cap_f, 2 * 5e-13);
  EXPECT_EQ(n.resistors[0].res_ohm, 250.0);
  // A zero capacitance and a zero declared total are accepted; -0 stays -0.
  EXPECT_EQ(d->nets[1].total_cap_f, 0.0);
  EXPECT_TRUE(std::signbit(d->nets[1].caps[1].cap_f));
}

TEST(SpefReader, NamesResolveAsWholeTokensOnly) {
  auto d = parse_spef_str(
      "*NAME_MAP\n*3 old\n*3 net_a\n*4 \"net b\"\n*PORTS\n*3 I\n*4 O extra\n"
      "*D_NET *3 1 // note\n"
      "*CONN\n*P *3 I\n*i *3:A O *C 1.0 2.0 *L 0.1\n*Q ignored here\n"
      "*CAP\n1 *3 1\n2 *3:1 *4:2 0.5\n"
      "*INDUC\n3 *3:2 1\n"
      "*RES\n+7 *3 *3:1 2\n*END\n");
  ASSERT_TRUE(d) << d.error().display();
  EXPECT_EQ(d->name_map.size(), 2u);
  EXPECT_EQ(d->name_map.at("*3"), "net_a");  // the second row wins
  EXPECT_EQ(d->name_map.at("*4"), "net");    // a quoted name with a space is two tokens
  ASSERT_EQ(d->ports.size(), 2u);
  EXPECT_EQ(d->ports[0], (qj_io::spef::ParasiticPort{"net_a", "I"}));
  const auto& n = d->nets.at(0);
  EXPECT_EQ(n.name, "net_a");
  ASSERT_EQ(n.connections.size(), 2u);
  EXPECT_EQ(n.connections[1], (qj_io::spef::ParasiticConnection{"i", "*3:A", "O"}));
  ASSERT_EQ(n.caps.size(), 3u);  // *INDUC leaves the capacitance section in force
  EXPECT_EQ(n.caps[0].node, "net_a");
  EXPECT_EQ(n.caps[1].node, "*3:1");
  EXPECT_EQ(n.caps[1].other_node, "*4:2");
  EXPECT_FALSE(n.caps[0].other_node);
  EXPECT_EQ(n.resistors.at(0).id, 7u);
  EXPECT_EQ(error_of("*NAME_MAP\n*3 net_a\n*D_NET *3 1\n*CAP\n1 a 1\n*END\n*D_NET net_a 1\n"),
            "invalid input: SPEF line 7: duplicate resolved *D_NET name net_a");
  // A reference before its name-map row stays as written.
  auto early = parse_spef_str("*PORTS\n*9 I\n*NAME_MAP\n*9 late\n" + std::string(kNet));
  ASSERT_TRUE(early);
  EXPECT_EQ(early->ports[0].name, "*9");
  // "//" starts a comment only at the start of a line.
  EXPECT_EQ(error_of("// *D_NET x 1\n"), "invalid input: SPEF contains no *D_NET");
}

TEST(SpefReader, ReadsAnExtractionStyleFileWhole) {
  const std::string text =
      "*SPEF \"IEEE 1481-1998\"\r\n*DESIGN \"gcd\"\r\n*DATE \"Thu Oct 14 10:00:00 2021\"\r\n"
      "*VENDOR \"OpenRCX\"\r\n*PROGRAM \"Parallel Extraction\"\r\n*VERSION \"1.0\"\r\n"
      "*DESIGN_FLOW \"NAME_SCOPE LOCAL\" \"PIN_CAP NONE\"\r\n*DIVIDER /\r\n*DELIMITER :\r\n*BUS_DELIMITER []\r\n"
      "*T_UNIT 1 NS\r\n*C_UNIT 1 FF\r\n*R_UNIT 1 OHM\r\n*L_UNIT 1 HENRY\r\n\r\n"
      "*NAME_MAP\r\n*1 clk\r\n*2 req_msg[0]\r\n*3 _123_\r\n*4 _124_\r\n\r\n"
      "*PORTS\r\n*1 I\r\n*2 I\r\n\r\n"
      "*D_NET *3 0.9521\r\n*CONN\r\n*I *4:A I *C 10.5 20.1 *L 0.0021 *D INV_X1\r\n"
      "*I *3:Y O *C 12.0 20.1 *D NAND2_X1\r\n*CAP\r\n1 *3:1 0.3\r\n2 *3:2 0.4\r\n3 *3:2 *4:1 0.2521\r\n"
      "*RES\r\n1 *3:1 *3:2 1.25\r\n2 *3:2 *4:A 3.5\r\n*END\r\n\r\n"
      "*D_NET *1 1.5\r\n*CONN\r\n*P *1 I *C 0.0 0.0\r\n*CAP\r\n1 *1 1.5\r\n*END\r\n";
  auto d = parse_spef_str(text);
  ASSERT_TRUE(d) << d.error().display();
  EXPECT_EQ(d->name_map.size(), 4u);
  EXPECT_EQ(d->ports.size(), 2u);
  ASSERT_EQ(d->nets.size(), 2u);
  EXPECT_EQ(d->nets[0].name, "_123_");
  EXPECT_EQ(d->nets[0].total_cap_f, 0.9521 * 1e-15);
  EXPECT_EQ(d->nets[0].connections.size(), 2u);
  EXPECT_EQ(d->nets[0].caps.size(), 3u);
  EXPECT_EQ(d->nets[0].resistors.size(), 2u);
  EXPECT_EQ(d->nets[1].name, "clk");
  EXPECT_EQ(d->nets[1].connections[0].kind, "P");
}

TEST(SpefProgram, InspectCountsTheDesign) {
  quor_testing::TempWorkspace ws;
  ws.write("a.spef", "*C_UNIT 1 PF\n*NAME_MAP\n*1 a\n*PORTS\n*1 I\n*D_NET *1 1\n*CONN\n*P *1 I\n*CAP\n1 *1 0.5\n"
                     "2 *1 x 0.5\n*RES\n1 *1 x 3\n*END\n*D_NET b 1\n*CAP\n1 b 1\n*END\n");
  ws.write("bad.spef", "*D_NET n 1\n*RES\n1 a b 0\n");
  ws.write("latin1.spef", "*D_NET \xe9 1\n");
  quor_testing::RunOptions o;
  o.cwd = ws.path();
  auto run = [&](const char* file) {
    return quor_testing::run_program("quor-eda-artifact-inspect",
                                     {"inspect", "--workspace-root", ".", "--format", "spef", "--input", file}, {}, o);
  };
  auto r = run("a.spef");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"normalized_summary\":{\"summary_kind\":\"spef_bounded\",\"name\":null,"
                       "\"referenced_content_sha256\":null,\"counts\":{\"capacitance_record_count\":3,"
                       "\"connection_count\":1,\"name_map_count\":1,\"net_count\":2,\"port_count\":1,"
                       "\"resistance_record_count\":1},\"properties\":{\"subset\":\"bounded_rc\"}},\"diagnostics\":"
                       "[{\"severity\":\"warning\",\"code\":\"spef_bounded_subset\",\"message\":\"Existing bounded RC "
                       "subset only; no extraction, vendor, timing, or signoff authority.\"}],\"parser\":{\"engine\":"
                       "\"qj_io\",\"engine_version\":\"0.1.0\",\"parser_id\":\"qj_io::spef::parse_spef_str\","
                       "\"parser_version\":\"1\",\"implementation_source\":\"qj/qj_io/spef\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"semantic_authority_level\":\"none\""), std::string::npos);
  ws.write("r.json", r.out);
  auto stored = quor_testing::run_program("quor-eda-artifact-inspect",
                                          {"artifact", "store", "--workspace", ".", "--input", "r.json"}, {}, o);
  EXPECT_EQ(stored.status, 0) << stored.err;
  auto bad = run("bad.spef");
  EXPECT_EQ(bad.status, 5);
  EXPECT_EQ(bad.err, quor_eda_artifact_inspect::error_line(
                         {0, "inspect_failed",
                          "SPEF inspection failed: invalid input: SPEF line 3: RES value must be finite and positive"}));
  auto latin = run("latin1.spef");
  EXPECT_EQ(latin.status, 5);
  EXPECT_EQ(latin.err,
            quor_eda_artifact_inspect::error_line({0, "inspect_failed", "SPEF input is not valid UTF-8"}));
}

}  // namespace
