// The DEF semantic road: model JSON, validation and canonical order, the
// subset parser with its located refusals, the canonical writer and the
// round trip with its independent readback.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/testing/testing.hpp"
#include "qj/qj_io/def_semantics/parser.hpp"
#include "qj/qj_io/def_semantics/round_trip.hpp"
#include "qj/qj_io/def_semantics/validation.hpp"
#include "qj/qj_io/def_semantics/writer.hpp"
#include "qj/qj_io/lef_def/def_inventory.hpp"

namespace {

using namespace qj_io::def_semantics;

std::string data(std::string_view name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/" + std::string(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kHead =
    "VERSION 5.8 ;\nDESIGN top ;\nUNITS DISTANCE MICRONS 1000 ;\nDIEAREA ( 0 0 ) ( 1000 1000 ) ;\n";

std::string with_head(std::string_view body) { return kHead + std::string(body) + "END DESIGN\n"; }

DefSemanticModelV1 parsed(std::string_view text) {
  auto m = parse_def_semantic_subset_v1(text);
  EXPECT_TRUE(m.has_value()) << m.error().display();
  return m ? *m : DefSemanticModelV1{};
}

std::string parse_display(std::string_view text) {
  auto m = parse_def_semantic_subset_v1(text);
  return m ? std::string("ok") : m.error().display();
}

TEST(DefSemanticWriter, WritesTheCanonicalExampleByteForByte) {
  const std::string canonical = data("design.def");
  auto m = parsed(canonical);
  auto text = export_canonical_def_subset_v1(m);
  ASSERT_TRUE(text.has_value()) << text.error().display();
  EXPECT_EQ(*text, canonical);
  // The same design written in another order, case and spacing.
  auto reordered = parsed(data("design_reordered.def"));
  EXPECT_TRUE(reordered.equals(m));
  EXPECT_EQ(*export_canonical_def_subset_v1(reordered), canonical);
}

TEST(DefSemanticWriter, SmallModelsAndPlacements) {
  auto bare = parsed(with_head(""));
  EXPECT_EQ(*export_canonical_def_subset_v1(bare),
            "VERSION 5.8 ;\nDESIGN top ;\nUNITS DISTANCE MICRONS 1000 ;\nDIEAREA ( 0 0 ) ( 1000 1000 ) ;\nEND DESIGN\n");
  bare.divider_char = "/";
  bare.bus_bit_chars = "()";
  auto seven = *export_canonical_def_subset_v1(bare);
  EXPECT_EQ(std::count(seven.begin(), seven.end(), '\n'), 7);
  auto m = parsed(with_head(
      "COMPONENTS 2 ;\n- c2 X ;\n- c1 Y + UNPLACED ;\nEND COMPONENTS\nPINS 1 ;\n- p + NET n ;\nEND PINS\n"
      "NETS 1 ;\n- n ( PIN p ) + ROUTED M1 ( 0 0 ) ( 5 0 ) NEW M1 ( 5 0 ) ( 5 5 ) NEW M2 ( 5 5 ) ( 9 5 ) ;\nEND NETS\n"));
  const std::string expected = kHead +
                               "COMPONENTS 2 ;\n- c1 Y\n  + UNPLACED\n;\n- c2 X\n;\nEND COMPONENTS\nPINS 1 ;\n- p\n  + NET n\n;\n"
                               "END PINS\nNETS 1 ;\n- n\n  ( PIN p )\n  + ROUTED M1\n    ( 0 0 )\n    ( 5 0 )\n  NEW M1\n"
                               "    ( 5 0 )\n    ( 5 5 )\n  NEW M2\n    ( 5 5 )\n    ( 9 5 )\n;\nEND NETS\nEND DESIGN\n";
  EXPECT_EQ(*export_canonical_def_subset_v1(m), expected);
}

TEST(DefSemanticParser, RefusesDeparturesFromTheSubsetAtTheirToken) {
  struct Case {
    const char* name;
    std::string text;
    std::string display;
  };
  const std::string ok = "ok";
  const Case cases[] = {
      {"empty", "", "DEF semantic input is empty"},
      {"blank", "  \n# c\n", "line 1, column 1: input is missing END DESIGN"},
      {"three statements on a line", "VERSION 5.8 ; DIVIDERCHAR \"/\" ; BUSBITCHARS \"[]\" ;\nDESIGN top ;\n"
                                     "UNITS DISTANCE MICRONS 1000 ;\nDIEAREA ( 0 0 ) ( 1 1 ) ;\nEND DESIGN\n", ok},
      {"statement over two lines", "DIEAREA ( 0 0 )\n( 100 100 ) ;\n",
       "line 1, column 1: DEF statement must end with `;`"},
      {"lone semicolon", ";\n", "line 1, column 1: empty DEF statement"},
      {"second semicolon", "VERSION 5.8 ; ;\n", "line 1, column 15: empty DEF statement"},
      {"section before DESIGN", "PINS 1 ;\n", "line 1, column 1: section appears before DESIGN"},
      {"header shares a line", "DESIGN d ;\nCOMPONENTS 2 ; VERSION 5.8 ;\n",
       "line 2, column 16: section header must end its logical line"},
      {"second NETS", with_head("NETS 0 ;\nEND NETS\nNETS 0 ;\nEND NETS\n"), "line 7, column 1: duplicate DEF section"},
      {"too many pins declared", with_head("PINS 1025 ;\n"), "line 5, column 6: section count exceeds the bounded limit"},
      {"empty vias", with_head("VIAS 0 ;\nEND VIAS\n"), ok},
      {"fewer entries", with_head("PINS 2 ;\n- a + NET a ;\nEND PINS\n"),
       "line 7, column 1: PINS declared 2 entries but parsed 1 or ended with the wrong name"},
      {"more entries", with_head("PINS 1 ;\n- a + NET a ;\n- b + NET b ;\nEND PINS\n"),
       "line 7, column 1: section contains more entries than declared"},
      {"wrong closing name", with_head("PINS 0 ;\nEND NETS\n"),
       "line 6, column 1: PINS declared 0 entries but parsed 0 or ended with the wrong name"},
      {"two entries on a line", with_head("COMPONENTS 2 ;\n- a b ; - c d ;\n"),
       "line 6, column 9: section entry must be the only logical statement"},
      {"entry without dash", with_head("COMPONENTS 1 ;\na b ;\n"), "line 1, column 1: section entry must begin with `-`"},
      {"entry still open", kHead + "COMPONENTS 1 ;\n  - a b\n", "line 6, column 3: unterminated DEF section entry"},
      {"section still open", kHead + "COMPONENTS 1 ;\n", "line 1, column 1: unterminated DEF section"},
      {"END DESIGN with semicolon", kHead + "END DESIGN ;\n",
       "line 5, column 1: unsupported DEF semantic statement `END`"},
      {"END DESIGN before DESIGN", "END DESIGN\n", "line 1, column 1: unexpected DEF terminator"},
      {"END DESIGN X", kHead + "END DESIGN X\n", "line 5, column 1: END DESIGN requires exactly 2 tokens"},
      {"content after END DESIGN", with_head("") + "\n# fine\nVERSION 5.8 ;\n",
       "line 8, column 1: content follows END DESIGN"},
      {"keywords fold case", "version 5.8 ;\n\"DESIGN\" top ;\nUnits Distance Microns 1000 ;\n"
                             "dieArea ( 0 0 ) ( 1 1 ) ;\nend design\n", ok},
      {"units bound", with_head("UNITS DISTANCE MICRONS 1000001 ;\n").replace(kHead.find("UNITS"), 30, ""),
       "line 4, column 24: database units exceed the bounded range"},
      {"units zero", "DESIGN d ;\nUNITS DISTANCE MICRONS 0 ;\n", "line 2, column 24: database units must be positive"},
      {"units word", "UNITS DISTANCE NANOMETERS 1 ;\n", "line 1, column 7: UNITS must use DISTANCE MICRONS"},
      {"duplicate units", with_head("UNITS DISTANCE MICRONS 10 ;\n"), "line 5, column 1: duplicate UNITS"},
      {"duplicate with bad value reports the value", with_head("VERSION x ;\n"),
       "line 5, column 9: version must be a bounded plain non-negative decimal"},
      {"row sites", with_head("ROW r s 0 0 N DO 512 BY 512 STEP 1 1 ;\nROW q s 0 0 N DO 513 BY 512 STEP 1 1 ;\n"),
       "line 6, column 1: row site count exceeds the bounded limit"},
      {"row step", with_head("ROW r s 0 0 N DO 2 BY 1 STEP 0 0 ;\n"),
       "line 5, column 1: ROW step does not advance repeated sites"},
      {"row single site", with_head("ROW r s 0 0 N DO 1 BY 1 STEP 0 0 ;\n"), ok},
      {"row orientation", with_head("ROW r s 0 0 R90 DO 1 BY 1 STEP 0 0 ;\n"), "line 5, column 13: unsupported orientation"},
      {"track step", with_head("TRACKS X 0 DO 10 STEP 0 LAYER M1 ;\n"), "line 5, column 23: track step must be positive"},
      {"track layers twice", with_head("TRACKS X 0 DO 10 STEP 1 LAYER M1 M1 ;\n"),
       "line 5, column 1: TRACKS contains a duplicate layer"},
      {"track axis", with_head("TRACKS Z 0 DO 10 STEP 1 LAYER M1 ;\n"), "line 5, column 1: malformed TRACKS statement"},
      {"die coordinate bound", "DIEAREA ( 1000000000000001 0 ) ( 1 1 ) ;\n",
       "line 1, column 11: rectangle x_min exceeds coordinate bound 1000000000000000"},
      {"die exponent", "DIEAREA ( 1e3 0 ) ( 1 1 ) ;\n", "line 1, column 11: rectangle x_min must be an integer"},
      {"die polygon", "DIEAREA ( 0 0 ) ( 1 0 ) ( 1 1 ) ;\n", "line 1, column 1: malformed DIEAREA"},
      {"non-ASCII byte", "VERSION 5.8 ;\n\xc3\xa9\n", "line 2, column 1: DEF input must be bounded ASCII text"},
      {"unterminated quote", "DESIGN \"top ;\n", "line 1, column 8: unterminated DEF quoted string"},
      {"unsupported statement", "PROPERTYDEFINITIONS ;\n",
       "line 1, column 1: unsupported DEF semantic statement `PROPERTYDEFINITIONS`"},
      {"missing VERSION", "DESIGN d ;\nEND DESIGN\n", "line 1, column 1: input is missing VERSION"},
      {"missing DIEAREA", "VERSION 5 ;\nDESIGN d ;\nUNITS DISTANCE MICRONS 1 ;\nEND DESIGN\n",
       "line 1, column 1: input is missing DIEAREA"},
      {"validation after reading", with_head("PINS 1 ;\n- p + NET n ;\nEND PINS\n"),
       "invalid DEF semantic model: pin `p` references missing net `n`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_display(c.text), c.display);
  }
  EXPECT_EQ(parse_display(std::string(67108865, ' ')), "DEF semantic input exceeds 67108864 bytes");
}

TEST(DefSemanticEntries, ReadsAndRefusesEntryClauses) {
  struct Case {
    const char* name;
    std::string section;
    std::string entry;
    std::string display;
  };
  const std::string ok = "ok";
  const Case cases[] = {
      {"component placed", "COMPONENTS", "- c1 INV + PLACED ( 10 -20 ) N", ok},
      {"component bare", "COMPONENTS", "- c1 INV", ok},
      {"component unplaced values", "COMPONENTS", "- c1 INV + UNPLACED ( 0 0 ) N",
       "line 6, column 21: UNPLACED requires exactly 0 tokens"},
      {"component two placements", "COMPONENTS", "- c1 INV + PLACED ( 0 0 ) N + FIXED ( 0 0 ) N",
       "line 6, column 31: duplicate component placement"},
      {"component source", "COMPONENTS", "- c1 INV + SOURCE DIST", "line 6, column 12: unsupported placement clause"},
      {"component without plus", "COMPONENTS", "- c1 INV PLACED ( 0 0 ) N",
       "line 6, column 10: component clause must begin with `+`"},
      {"component one name", "COMPONENTS", "- c1", "line 6, column 1: component requires instance and macro names"},
      {"placement shape", "COMPONENTS", "- c1 INV + PLACED ( 0 0 )",
       "line 6, column 12: placement requires `( x y ) orientation`"},
      {"placement orientation", "COMPONENTS", "- c1 INV + PLACED ( 0 0 ) R90",
       "line 6, column 27: unsupported orientation"},
      {"clause error beats name", "COMPONENTS", "- * INV + BOGUS", "line 6, column 11: unsupported placement clause"},
      {"pin missing NET", "PINS", "- p1 + DIRECTION INPUT", "line 6, column 1: pin is missing NET"},
      {"pin NET without value", "PINS", "- p1 + NET", "line 1, column 1: pin NET requires exactly 1 tokens"},
      {"pin NET twice", "PINS", "- p1 + NET a + NET b", "line 6, column 16: duplicate pin NET"},
      {"pin SPECIAL twice", "PINS", "- p1 + NET a + SPECIAL + SPECIAL", "line 6, column 26: duplicate pin SPECIAL"},
      {"pin direction", "PINS", "- p1 + NET a + DIRECTION SIDEWAYS", "line 6, column 26: unsupported pin direction"},
      {"pin flat rect", "PINS", "- p1 + NET a + LAYER M1 ( 0 0 ) ( 0 10 )",
       "line 6, column 16: rectangle bounds must be strictly increasing"},
      {"pin short rect", "PINS", "- p1 + NET a + LAYER M1 ( 0 0 )", "line 6, column 16: malformed pin LAYER"},
      {"via without RECT", "VIAS", "- viaA", "line 6, column 1: via requires at least one RECT"},
      {"via polygon", "VIAS", "- viaA + POLYGON M1 ( 0 0 ) ( 1 1 ) ( 0 1 )",
       "line 6, column 10: only explicit RECT via geometry is supported"},
      {"net duplicate connection", "NETS", "- netA ( c1 A ) ( c1 A )",
       "line 6, column 1: net contains a duplicate connection"},
      {"net three names", "NETS", "- netA ( c1 A B )", "line 6, column 8: net connection must contain two names"},
      {"net star instance", "NETS", "- netA ( * A )", "line 6, column 10: invalid connection instance"},
      {"wildcard keeps a zero edge", "NETS", "- netA + ROUTED M1 ( 0 0 ) ( 100 0 ) ( 100 * )",
       "line 6, column 38: route edge must be non-zero and Manhattan"},
      {"NEW first", "NETS", "- netA + NEW M2 ( 0 0 ) ( 0 5 )",
       "line 6, column 10: route must start once with `+ ROUTED`, `+ FIXED`, or `+ COVER`"},
      {"second starter", "NETS", "- netA + ROUTED M1 ( 0 0 ) ( 1 0 ) + ROUTED M1 ( 0 0 ) ( 1 0 )",
       "line 6, column 38: route must start once with `+ ROUTED`, `+ FIXED`, or `+ COVER`"},
      {"USE after routing", "NETS", "- netA + ROUTED M1 ( 0 0 ) ( 1 0 ) + USE SIGNAL",
       "line 6, column 38: non-route clause follows routed geometry"},
      {"ROUTED without plus", "NETS", "- netA + ROUTED M1 ( 0 0 ) ( 1 0 ) ROUTED M1 ( 1 0 ) ( 2 0 )",
       "line 6, column 36: route continuation must use `NEW` after a routed starter"},
      {"one point", "NETS", "- netA + ROUTED M1 ( 0 0 )", "line 6, column 10: route requires at least two points"},
      {"wildcard first", "NETS", "- netA + ROUTED M1 ( * 0 ) ( 10 0 )",
       "line 6, column 22: route wildcard has no previous coordinate"},
      {"width", "NETS", "- netA + ROUTED M1 200 ( 0 0 ) ( 10 0 )",
       "line 6, column 20: route supports exact two-coordinate points only"},
      {"diagonal", "NETS", "- netA + ROUTED M1 ( 0 0 ) ( 10 10 )",
       "line 6, column 28: route edge must be non-zero and Manhattan"},
      {"trailing plus", "NETS", "- netA + ROUTED M1 ( 0 0 ) ( 10 0 ) +",
       "line 6, column 37: net clause is missing a keyword"},
      {"via name in route", "NETS", "- netA + ROUTED M1 ( 0 0 ) ( 10 0 ) VIA12",
       "line 6, column 37: route supports exact two-coordinate points only"},
      {"stray token", "NETS", "- netA ( c1 A ) STRAY", "line 6, column 17: unsupported token in net entry"},
      {"shield net", "NETS", "- netA + SHIELDNET VSS", "line 6, column 10: unsupported net clause `SHIELDNET`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = parse_def_semantic_subset_v1(with_head(c.section + " 1 ;\n" + c.entry + " ;\nEND " + c.section + "\n"));
    std::string got = m ? std::string("ok") : m.error().display();
    // Accepted entries may still fail model validation (missing components);
    // only their reading is checked here.
    if (c.display == "ok" && !m && m.error().kind == DefSemanticErrorKind::InvalidModel) got = "ok";
    EXPECT_EQ(got, c.display);
  }
}

TEST(DefSemanticEntries, StoresSortedRectanglesAndConnections) {
  auto pin = parse_pin(*qj_io::lef_def::lex_line("- p1 + NET a + LAYER M2 ( 0 0 ) ( 1 1 ) + LAYER M1 ( 0 0 ) ( 1 1 )", 1, "DEF"));
  ASSERT_TRUE(pin.has_value());
  ASSERT_EQ(pin->rectangles.size(), 2u);
  EXPECT_EQ(pin->rectangles[0].layer, "M1");
  auto a = parse_net(*qj_io::lef_def::lex_line("- netA ( c2 B ) ( c1 A ) + USE SIGNAL", 1, "DEF"));
  auto b = parse_net(*qj_io::lef_def::lex_line("- netA ( c1 A ) ( c2 B ) + USE SIGNAL", 1, "DEF"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->connections[0].instance, "c1");
  auto route = parse_net(*qj_io::lef_def::lex_line("- netA + ROUTED M1 ( 0 0 ) ( 100 0 ) ( 100 200 ) NEW M2 ( 100 0 ) ( 100 50 )", 1, "DEF"));
  ASSERT_TRUE(route.has_value());
  ASSERT_EQ(route->routes.size(), 2u);
  EXPECT_EQ(route->routes[1].kind, DefRouteKindV1::New);
}

TEST(DefSemanticParser, ReadsInventoryErrorPositionsBack) {
  struct Case {
    std::string text;
    std::uint64_t line, column;
    std::string message;
  };
  const Case cases[] = {
      {"line 3, column 7: x", 3, 7, "x"},
      {"line +3, column 7: a: b", 3, 7, "a: b"},
      {"line x, column 7: y", 1, 1, "line x, column 7: y"},
      {"line 3: y", 1, 1, "line 3: y"},
      {"column 7: y", 1, 1, "column 7: y"},
      {"Line 3, column 7: y", 1, 1, "Line 3, column 7: y"},
      {"empty DEF section entry", 1, 1, "empty DEF section entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = parse_inventory_error(c.text);
    EXPECT_EQ(e.kind, DefSemanticErrorKind::Parse);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.column, c.column);
    EXPECT_EQ(e.message, c.message);
  }
}

TEST(DefSemanticValidation, NormalisesVersions) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"5.8", "5.8"},
      {"5.80", "5.8"},
      {"05.8", "5.8"},
      {"5.0", "5"},
      {"7.", "7"},
      {"000.5", "0.5"},
      {".5", "0.5"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "version exceeds the bounded range"},
      {"", "version must be a plain non-negative decimal"},
      {"1.2.3", "version must be a plain non-negative decimal"},
      {".", "version must be a bounded plain non-negative decimal"},
      {"5.x", "version must be a bounded plain non-negative decimal"},
      {"-5", "version must be a bounded plain non-negative decimal"},
      {"1.0000000000001", "version must be a bounded plain non-negative decimal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = normalize_version_value(c.text);
    EXPECT_EQ(r ? *r : r.error(), c.result);
  }
}

TEST(DefSemanticValidation, RefusesModelsRuleByRule) {
  const DefSemanticModelV1 base = parsed(with_head(
      "ROW r1 core 0 0 N DO 1 BY 1 STEP 0 0 ;\nTRACKS X 0 DO 2 STEP 5 LAYER M1 ;\nCOMPONENTS 1 ;\n- c1 INV ;\n"
      "END COMPONENTS\nPINS 1 ;\n- p + NET n ;\nEND PINS\nNETS 1 ;\n- n ( PIN p ) ( c1 A ) + ROUTED M1 ( 0 0 ) ( 0 5 ) ;\n"
      "END NETS\nSPECIALNETS 1 ;\n- VDD ( c1 VDD ) ;\nEND SPECIALNETS\n"));
  struct Case {
    const char* name;
    void (*mutate)(DefSemanticModelV1&);
    const char* message;
  };
  const Case cases[] = {
      {"schema and subset", [](DefSemanticModelV1& m) { m.schema = "x", m.subset_id = "y"; }, "unsupported schema"},
      {"subset", [](DefSemanticModelV1& m) { m.subset_id = "y"; }, "unsupported subset id"},
      {"version", [](DefSemanticModelV1& m) { m.version = "5.80"; }, "version is not canonical"},
      {"divider", [](DefSemanticModelV1& m) { m.divider_char = "\\"; }, "invalid divider_char"},
      {"bus bits", [](DefSemanticModelV1& m) { m.bus_bit_chars = "["; }, "invalid bus_bit_chars"},
      {"design 257", [](DefSemanticModelV1& m) { m.design = std::string(257, 'd'); }, "invalid design"},
      {"design dash", [](DefSemanticModelV1& m) { m.design = "-"; }, "invalid design"},
      {"design plus", [](DefSemanticModelV1& m) { m.design = "a+b"; }, "invalid design"},
      {"units", [](DefSemanticModelV1& m) { m.database_units_per_micron = 1000001; },
       "database units exceed the bounded range"},
      {"die bound", [](DefSemanticModelV1& m) { m.die_area.x_min = -1000000000000001; },
       "rectangle x_min exceeds coordinate bound 1000000000000000"},
      {"flat die", [](DefSemanticModelV1& m) { m.die_area.x_max = m.die_area.x_min; },
       "rectangle bounds must be strictly increasing"},
      {"pins count", [](DefSemanticModelV1& m) { m.pins.resize(1025); }, "pins count 1025 exceeds 1024"},
      {"combined nets",
       [](DefSemanticModelV1& m) {
         m.nets.resize(40000);
         m.special_nets.resize(30000);
       },
       "combined nets count 70000 exceeds 65536"},
      {"duplicate row", [](DefSemanticModelV1& m) { m.rows.push_back(m.rows[0]); }, "duplicate row `r1`"},
      {"net and special net", [](DefSemanticModelV1& m) { m.special_nets[0].name = "n"; },
       "duplicate regular/special net `n`"},
      {"row site work",
       [](DefSemanticModelV1& m) { m.rows[0].columns = 2; }, "invalid row `r1` site work"},
      {"row repeat", [](DefSemanticModelV1& m) { m.rows[0].step_x = -1; }, "invalid row `r1` repeat contract"},
      {"row extent",
       [](DefSemanticModelV1& m) {
         m.rows[0].origin.x = 1000000000000000;
         m.rows[0].columns = 2;
         m.rows[0].step_x = 1;
       },
       "row x extent exceeds the coordinate bound"},
      {"track step", [](DefSemanticModelV1& m) { m.tracks[0].step = 0; }, "invalid track count or step"},
      {"track layer twice", [](DefSemanticModelV1& m) { m.tracks[0].layers = {"M1", "M1"}; },
       "duplicate track layer `M1`"},
      {"track without layers", [](DefSemanticModelV1& m) { m.tracks[0].layers.clear(); }, "track has no layers"},
      {"component named pin", [](DefSemanticModelV1& m) { m.components[0].name = "pIn"; },
       "component name conflicts with the DEF top-pin marker"},
      {"unconnected pin", [](DefSemanticModelV1& m) { m.nets[0].connections.erase(m.nets[0].connections.begin()); },
       "one or more top pins are missing their declared net connection"},
      {"pin twice",
       [](DefSemanticModelV1& m) { m.special_nets[0].connections.push_back({"PIN", "p"}); },
       "net `VDD` does not match top pin `p` NET association"},
      {"missing component", [](DefSemanticModelV1& m) { m.nets[0].connections[1].instance = "c9"; },
       "net `n` references missing component `c9`"},
      {"duplicate connection", [](DefSemanticModelV1& m) { m.nets[0].connections.push_back({"c1", "A"}); },
       "net `n` has a duplicate connection"},
      {"route sequence", [](DefSemanticModelV1& m) { m.nets[0].routes[0].kind = DefRouteKindV1::New; },
       "net `n` route sequence is not starter followed by NEW continuations"},
      {"zero edge", [](DefSemanticModelV1& m) { m.nets[0].routes[0].points[1] = {0, 0}; },
       "net `n` has a non-Manhattan route edge"},
      {"one point", [](DefSemanticModelV1& m) { m.nets[0].routes[0].points.pop_back(); },
       "net `n` route has too few points"},
      {"placement without origin",
       [](DefSemanticModelV1& m) { m.components[0].placement = DefPlacementV1{DefPlacementStatusV1::Fixed, {}, {}}; },
       "placed object is missing its origin"},
      {"unplaced with orientation",
       [](DefSemanticModelV1& m) {
         m.components[0].placement = DefPlacementV1{DefPlacementStatusV1::Unplaced, {}, DefOrientationV1::North};
       },
       "unplaced object carries coordinates or orientation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DefSemanticModelV1 m = base;
    c.mutate(m);
    auto r = canonical_model(m);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(), std::string("invalid DEF semantic model: ") + c.message);
  }
  DefSemanticModelV1 two_pins = base;
  two_pins.nets.push_back(DefNetV1{"m", {{"PIN", "p"}}, {}, {}});
  EXPECT_EQ(canonical_model(two_pins).error().message, "net `m` does not match top pin `p` NET association");
}

TEST(DefSemanticValidation, CanonicalOrderAndDigest) {
  DefSemanticModelV1 m = parsed(with_head(""));
  m.rows = {DefRowV1{"b", "s", {}, DefOrientationV1::North, 1, 1, 0, 0}, DefRowV1{"a", "s", {}, DefOrientationV1::North, 1, 1, 0, 0},
            DefRowV1{"B", "s", {}, DefOrientationV1::North, 1, 1, 0, 0}};
  m.tracks = {DefTrackV1{DefAxisV1::Y, -5, 1, 1, {"M1"}}, DefTrackV1{DefAxisV1::X, 7, 1, 1, {"M2", "M1"}},
              DefTrackV1{DefAxisV1::X, 7, 1, 1, {"M1", "M3"}}};
  m.components = {DefComponentV1{"U1", "INV", {}}};
  m.pins = {DefPinV1{"clk", "n", {}, {}, false, {}, {}}};
  m.nets = {DefNetV1{"n", {{"U1", "A"}, {"pin", "clk"}}, {}, {}}};
  auto c = canonical_model(m);
  ASSERT_TRUE(c.has_value()) << c.error().display();
  EXPECT_EQ(c->rows[0].name, "B");
  EXPECT_EQ(c->rows[2].name, "b");
  EXPECT_EQ(c->tracks[0].layers, (std::vector<std::string>{"M1", "M3"}));
  EXPECT_EQ(c->tracks[1].layers, (std::vector<std::string>{"M1", "M2"}));
  EXPECT_EQ(c->tracks[2].axis, DefAxisV1::Y);
  EXPECT_EQ(c->nets[0].connections[0].instance, "PIN");
  DefSemanticModelV1 shuffled = m;
  std::swap(shuffled.rows[0], shuffled.rows[1]);
  shuffled.nets[0].connections[1].instance = "PIN";
  EXPECT_EQ(*semantic_sha256(shuffled), *semantic_sha256(m));
  shuffled.die_area.x_max += 1;
  EXPECT_NE(*semantic_sha256(shuffled), *semantic_sha256(m));
}

TEST(DefSemanticModel, JsonFormAndStrictReader) {
  auto m = parsed(data("design.def"));
  const std::string json = quor_json::to_compact(m);
  EXPECT_EQ(json.find_first_of(" \n"), std::string::npos);
  EXPECT_TRUE(json.starts_with("{\"schema\":\"tessavirn.eda.def-semantic-model.v1\",\"subset_id\":"));
  EXPECT_NE(json.find("\"placement\":{\"status\":\"placed\",\"origin\":{\"x\":0,\"y\":1000},\"orientation\":\"east\"}"),
            std::string::npos);
  EXPECT_NE(json.find("\"special\":false"), std::string::npos);
  auto back = quor_json::read<DefSemanticModelV1>(json);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->equals(m));

  auto unplaced = quor_json::to_compact(DefPlacementV1{DefPlacementStatusV1::Unplaced, {}, {}});
  EXPECT_EQ(unplaced, "{\"status\":\"unplaced\"}");
  struct Case {
    const char* name;
    std::string json;
    bool ok;
  };
  auto model_with = [&](std::string_view from, std::string_view to) {
    std::string j = json;
    j.replace(j.find(from), from.size(), to);
    return j;
  };
  const Case cases[] = {
      {"null divider", model_with("\"divider_char\":\"/\"", "\"divider_char\":null"), true},
      {"unknown key", model_with("\"design\":", "\"extra\":1,\"design\":"), false},
      {"repeated nets", model_with("\"nets\":", "\"nets\":[],\"nets\":"), false},
      {"missing special_nets", json.substr(0, json.find(",\"special_nets\":")) + "}", false},
      {"negative units", model_with("\"database_units_per_micron\":1000", "\"database_units_per_micron\":-1"), false},
      {"fractional units", model_with("\"database_units_per_micron\":1000", "\"database_units_per_micron\":1000.0"), false},
      {"units past u32", model_with("\"database_units_per_micron\":1000", "\"database_units_per_micron\":4294967296"),
       false},
      {"units u32 max", model_with("\"database_units_per_micron\":1000", "\"database_units_per_micron\":4294967295"), true},
      {"orientation capital", model_with("\"orientation\":\"north\"", "\"orientation\":\"North\""), false},
      {"orientation code", model_with("\"orientation\":\"north\"", "\"orientation\":\"N\""), false},
      {"orientation object", model_with("\"orientation\":\"north\"", "\"orientation\":{\"north\":null}"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = quor_json::read<DefSemanticModelV1>(c.json);
    EXPECT_EQ(r.has_value(), c.ok) << (r ? "" : r.error().describe());
  }
  auto nulled = quor_json::read<DefSemanticModelV1>(model_with("\"divider_char\":\"/\"", "\"divider_char\":null"));
  EXPECT_FALSE(nulled->divider_char);
  EXPECT_EQ(quor_json::to_compact(*nulled).find("divider_char"), std::string::npos);
  auto row = quor_json::read<DefRowV1>("[\"r\",\"s\",{\"x\":0,\"y\":0},\"north\",1,1,0]");
  ASSERT_FALSE(row.has_value());
  EXPECT_NE(row.error().describe().find("struct DefRowV1 with 8 elements"), std::string::npos) << row.error().describe();
}

TEST(DefSemanticRoundTrip, CertifiesTheCanonicalText) {
  const std::string source = data("design_reordered.def");
  auto r = parse_and_verify_def_semantic_subset_v1(source);
  ASSERT_TRUE(r.has_value()) << r.error().display();
  const std::string canonical = data("design.def");
  EXPECT_EQ(r->schema, "tessavirn.eda.def-semantic-round-trip.v1");
  EXPECT_EQ(r->source_sha256, sha256_hex(source));
  EXPECT_EQ(r->canonical_def_sha256, sha256_hex(canonical));
  EXPECT_EQ(r->canonical_byte_length, canonical.size());
  EXPECT_TRUE(r->independently_verified);
  auto again = verify_def_semantic_round_trip_v1(r->model);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->semantic_sha256, r->semantic_sha256);
  EXPECT_EQ(again->independent_readback_sha256, r->independent_readback_sha256);
  auto direct = parse_and_verify_def_semantic_subset_v1(canonical);
  ASSERT_TRUE(direct.has_value());
  EXPECT_NE(direct->source_sha256, r->source_sha256);
  EXPECT_EQ(direct->semantic_sha256, r->semantic_sha256);
  EXPECT_EQ(direct->independent_readback_sha256, r->independent_readback_sha256);

  const std::string record = quor_json::to_compact(*r);
  EXPECT_LT(record.find("\"canonical_byte_length\""), record.find("\"independent_readback_sha256\""));
  auto read = quor_json::read<DefSemanticRoundTripV1>(record);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, *r);
  EXPECT_FALSE(quor_json::read<DefSemanticRoundTripV1>("{\"schema\":\"x\"}").has_value());

  DefSemanticModelV1 broken = r->model;
  broken.version = "05.8";
  EXPECT_EQ(verify_def_semantic_round_trip_v1(broken).error().display(),
            "invalid DEF semantic model: version is not canonical");
}

TEST(DefSemanticRoundTrip, ReadbackCountsRoutesAndPlacements) {
  std::string nets;
  for (int i = 0; i < 3; ++i)
    nets += "- n" + std::to_string(i) + " + ROUTED M1 ( 0 0 ) ( 5 0 ) ( 5 5 ) NEW M2 ( 5 5 ) ( 9 5 ) ( 9 9 ) ;\n";
  auto r = parse_and_verify_def_semantic_subset_v1(
      with_head("COMPONENTS 1 ;\n- c X + COVER ( 0 0 ) N ;\nEND COMPONENTS\nNETS 3 ;\n" + nets + "END NETS\n"));
  ASSERT_TRUE(r.has_value()) << r.error().display();
  auto text = export_canonical_def_subset_v1(r->model);
  auto inventory = qj_io::lef_def::inspect_def_ascii(*text);
  ASSERT_TRUE(inventory.has_value());
  EXPECT_EQ(inventory->counts.at("route_clause_count"), 6u);
  EXPECT_EQ(inventory->counts.at("routed_point_count"), 18u);
  EXPECT_EQ(inventory->counts.at("unambiguous_routed_segment_count"), 12u);
  EXPECT_EQ(inventory->counts.at("placed_component_count"), 1u);
  EXPECT_EQ(inventory->counts.at("fixed_component_count"), 0u);
  auto readback = independent_readback(*inventory);
  EXPECT_TRUE(independent_readback_json(readback).ends_with(",\"diagnostics\":[]}"));
  readback.name.reset();
  EXPECT_NE(independent_readback_json(readback).find("\"name\":null"), std::string::npos);
  readback.name = "a\\b";
  EXPECT_NE(independent_readback_json(readback).find("\"name\":\"a\\\\b\""), std::string::npos);
}

}  // namespace

namespace {

TEST(DefSemanticParser, RoutedFlowFilesLeaveTheSubsetAtPropertyDefinitions) {
  EXPECT_EQ(parse_display(data("routed_flow_style.def")), "line 6, column 1: DEF statement must end with `;`");
}

}  // namespace
