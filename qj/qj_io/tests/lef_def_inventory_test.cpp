// The LEF and DEF text inventories and their shared builder: counts,
// bounded notes with the truncation note, and the located refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/testing/testing.hpp"

#include "qj/qj_io/lef_def/def_inventory.hpp"
#include "qj/qj_io/lef_def/lef_state.hpp"

namespace {

using namespace qj_io::lef_def;

const Token kAt{"x", 2, 5};

TEST(InspectionBuilder, KeepsTheFirst1024NotesAndCountsTheRest) {
  struct Case {
    int notes;
    std::size_t kept;
    std::string truncation;  // empty: none
  };
  const Case cases[] = {
      {0, 0, ""},
      {1024, 1024, ""},
      {1025, 1025, "1 additional unsupported-construct diagnostics were omitted from the bounded receipt"},
      {5000, 1025, "3976 additional unsupported-construct diagnostics were omitted from the bounded receipt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notes);
    InspectionBuilder b;
    for (int i = 0; i < c.notes; ++i) ASSERT_TRUE(b.opaque(kAt, "code", "n").has_value());
    auto f = std::move(b).finish_diagnostics();
    EXPECT_EQ(f.opaque_statement_count, static_cast<std::uint64_t>(c.notes));
    EXPECT_EQ(f.opaque_diagnostic_count, static_cast<std::uint64_t>(c.notes));
    ASSERT_EQ(f.diagnostics.size(), c.kept);
    if (c.truncation.empty()) {
      if (c.kept > 0) {
        EXPECT_EQ(f.diagnostics.back().code, "code");
      }
      continue;
    }
    EXPECT_EQ(f.diagnostics.back().code, "unsupported_diagnostics_truncated");
    EXPECT_EQ(f.diagnostics.back().message, c.truncation);
    EXPECT_EQ(f.diagnostics.back().line, 1u);
    EXPECT_EQ(f.diagnostics.back().column, 1u);
  }
  // A note without a statement counts among the notes, not the statements.
  InspectionBuilder w;
  w.warning(kAt, "warn", "w");
  auto f = std::move(w).finish_diagnostics();
  EXPECT_EQ(f.opaque_statement_count, 0u);
  EXPECT_EQ(f.opaque_diagnostic_count, 1u);
  ASSERT_EQ(f.diagnostics.size(), 1u);
  EXPECT_EQ(f.diagnostics[0].line, 2u);
  EXPECT_EQ(f.diagnostics[0].column, 5u);
}

TEST(InspectionBuilder, StatementLimitPicksItsMessage) {
  InspectionBuilder parsed_only;
  for (int i = 0; i < 1000000; ++i) ASSERT_TRUE(parsed_only.parsed(kAt).has_value());
  EXPECT_EQ(parsed_only.parsed(kAt).error(), "line 2, column 5: parsed statement count exceeds bounded limit 1000000");
  InspectionBuilder mixed;
  for (int i = 0; i < 999999; ++i) ASSERT_TRUE(mixed.parsed(kAt).has_value());
  ASSERT_TRUE(mixed.opaque(kAt, "c", "m").has_value());
  EXPECT_EQ(mixed.opaque(kAt, "c", "m").error(), "line 2, column 5: statement count exceeds 1000000");
  EXPECT_EQ(mixed.parsed(kAt).error(), "line 2, column 5: statement count exceeds 1000000");
}

TEST(InspectionBuilder, CommonPropertiesAreFreshAndOrdered) {
  auto p = common_properties(kLefInventorySubset);
  p["layout_ir_projection"] = "not_performed";
  EXPECT_EQ(p.size(), 9u);
  EXPECT_EQ(p.begin()->first, "drc_authority");
  EXPECT_EQ(common_properties(kDefInventorySubset).size(), 8u);
  EXPECT_EQ(common_properties(kDefInventorySubset).at("subset"), "def_common_ascii_v1");
}

std::string lef_error(std::string_view text) {
  auto r = inspect_lef_ascii(text);
  return r ? std::string("ok") : r.error();
}

TEST(LefInventory, CountsBlocksStatementsAndKeepsVersionText) {
  const std::string lef =
      "VERSION 5.8 ;\nVERSION 5.70 ;\nUNITS\n  DATABASE MICRONS 02000 ;\nEND UNITS\nLAYER M1\n  TYPE ROUTING ; "
      "WIDTH 0.1 ;\n  FOO 1 ;\nEND m1\nSITE core\n CLASS CORE ; SIZE 1 BY 2 ;\nEND core\nVIA v\n LAYER M1 ;\n RECT 0 0 0 "
      "0 ;\nEND v\nMACRO INV\n  CLASS CORE ;\n  FOREIGN INV 0 0 ;\n  ANTENNAGATEAREA 1 ;\n  PIN A\n    ANTENNAGATEAREA 1 "
      ";\n    PORT\n      LAYER M1 ;\n      RECT 0 0 1 1 ;\n      NONDEFAULTRULE r\n        anything at all ;\n      END "
      "r\n    END\n  END A\n  OBS\n  END\nEND INV\nBEGINEXT \"x\"\n  stuff\nENDEXT\nNOWIREEXTENSIONATPIN ON ;\nEND "
      "LIBRARY\n# trailing comment\n\n";
  auto r = inspect_lef_ascii(lef);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->summary_kind, "lef_partial_semantic");
  EXPECT_FALSE(r->name);
  const InventoryCounts expected_counts = {
      {"layer_count", 1},         {"macro_count", 1},   {"opaque_diagnostic_count", 8},
      {"opaque_statement_count", 8}, {"parsed_statement_count", 32}, {"pin_count", 1},
      {"site_count", 1},          {"technology_statement_count", 5}, {"via_count", 1},
  };
  EXPECT_EQ(r->counts, expected_counts);
  EXPECT_EQ(r->properties.at("version"), "5.70");
  EXPECT_EQ(r->properties.at("database_units_per_micron"), "2000");
  EXPECT_EQ(r->properties.at("layout_ir_projection"), "not_performed");
  EXPECT_EQ(r->properties.size(), 11u);
  std::vector<std::string> notes;
  for (const auto& d : r->diagnostics)
    notes.push_back(d.code + "@" + std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.message);
  const std::vector<std::string> expected_notes = {
      "lef_unsupported_statement@8:3 unsupported LEF statement `FOO` in `layer` context",
      "lef_unsupported_statement@20:3 unsupported LEF statement `ANTENNAGATEAREA` in `macro` context",
      "lef_unsupported_block@26:7 unsupported LEF block `NONDEFAULTRULE` is preserved as opaque",
      "lef_unsupported_block_content@27:9 unsupported LEF block content beginning with `anything`",
      "lef_unsupported_block_end@28:7 end of unsupported LEF `unsupported` block",
      "lef_unsupported_block@34:1 unsupported LEF block `BEGINEXT` is preserved as opaque",
      "lef_unsupported_block_content@35:3 unsupported LEF block content beginning with `stuff`",
      "lef_unsupported_block_end@36:1 end of unsupported LEF `extension` block",
  };
  EXPECT_EQ(notes, expected_notes);
}

TEST(LefInventory, RefusesStructuralFaultsAtTheirToken) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"only END LIBRARY", "END LIBRARY\n", "ok"},
      {"missing END LIBRARY", "VERSION 5.8 ;\n", "line 1, column 1: LEF input is missing END LIBRARY"},
      {"content after END LIBRARY", "END LIBRARY\n\nx ;\n", "line 3, column 1: content follows END LIBRARY"},
      {"END LIBRARY in a macro", "MACRO m\nEND LIBRARY\n",
       "line 2, column 1: LEF block terminator does not match the open block"},
      {"open macro", "VERSION 5.8 ;\n  MACRO m\n", "line 2, column 3: unterminated LEF `macro` block"},
      {"names fold case", "MACRO INV\nEND inv\nEND LIBRARY\n", "ok"},
      {"name plus extra token", "MACRO INV\nEND INV x\n",
       "line 2, column 1: LEF block terminator does not match the open block"},
      {"port closes with bare END", "MACRO m\nPIN a\nPORT\nEND PORT\n",
       "line 4, column 1: LEF block terminator does not match the open block"},
      {"nested terminator in opaque block", "NONDEFAULTRULE r\nLAYER M1\nEND M1\n",
       "line 3, column 1: LEF block terminator does not match the open block"},
      {"MACRO with semicolon is a statement", "MACRO m ;\nEND LIBRARY\n", "ok"},
      {"terminator with semicolon", "MACRO m\nEND m ;\n", "line 2, column 1: LEF block terminator must not contain `;`"},
      {"stray terminator", "END m\n", "line 1, column 1: unexpected LEF block terminator"},
      {"macro in macro", "MACRO m\nMACRO n\n", "line 2, column 1: LEF MACRO block is only supported at top level"},
      {"pin at top", "PIN a\n", "line 1, column 1: LEF PIN block must be directly inside MACRO"},
      {"obs in pin", "MACRO m\nPIN a\nOBS\n", "line 3, column 1: LEF OBS block must be directly inside MACRO"},
      {"port in macro", "MACRO m\nPORT\n", "line 2, column 1: LEF PORT block must be directly inside PIN"},
      {"units header count", "UNITS x\n", "line 1, column 1: UNITS block header requires 1 tokens, found 2"},
      {"missing macro name", "MACRO\n", "line 1, column 1: missing LEF macro name"},
      {"empty statement", "VERSION 5.8 ; ;\n", "line 1, column 15: empty LEF statement"},
      {"unended statement", "MACRO m\nCLASS CORE ; SIZE\n", "line 2, column 14: LEF statement must end with `;`"},
      {"zero width", "LAYER M1\nWIDTH 0 ;\n", "line 2, column 7: LEF numeric value must be positive"},
      {"width alone", "LAYER M1\nWIDTH ;\n", "line 2, column 1: LEF numeric statement is missing its value"},
      {"type alone", "LAYER M1\nTYPE ;\n", "line 2, column 1: LEF statement is missing its value"},
      {"database bound", "UNITS\nDATABASE MICRONS 1000001 ;\n",
       "line 2, column 18: LEF database units exceed LayoutIR bound 1000000"},
      {"database zero", "UNITS\nDATABASE MICRONS 0 ;\n", "line 2, column 18: LEF database units must be positive"},
      {"database plus", "UNITS\nDATABASE MICRONS +1000 ;\n",
       "line 2, column 1: LEF DATABASE requires 3 tokens, found 4"},
      {"database unit", "UNITS\nDATABASE NM 1000 ;\n", "line 2, column 10: LEF DATABASE unit must be MICRONS"},
      {"version text", "VERSION x ;\n", "line 1, column 9: LEF version must be numeric"},
      {"reversed rect", "VIA v\nLAYER M1 ;\nRECT 1 0 0 1 ;\n", "line 3, column 1: LEF RECT bounds are reversed"},
      {"rect count", "VIA v\nRECT 1 2 3 4 5 6 ;\n", "line 2, column 1: LEF RECT requires 5 tokens, found 7"},
      {"size needs BY", "SITE s\nSIZE 1 X 2 ;\n", "line 2, column 8: LEF SIZE requires BY"},
      {"size width", "SITE s\nSIZE 0 BY 2 ;\n", "line 2, column 6: LEF size width must be positive"},
      {"origin count", "MACRO m\nORIGIN 0 ;\n", "line 2, column 1: LEF ORIGIN requires 3 tokens, found 2"},
      {"quoted name with space", "MACRO \"a b\"\nEND \"A B\"\nEND LIBRARY\n", "ok"},
      {"deepest nesting", "MACRO m\nPIN a\nPORT\nIRDROP\nx y ;\nEND IRDROP\nEND\nEND a\nEND m\nEND LIBRARY\n", "ok"},
      {"lexer failure", "MACRO \"m\n", "line 1, column 7: unterminated LEF quoted string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lef_error(c.text), c.error);
  }
}

std::string def_error(std::string_view text) {
  auto r = inspect_def_ascii(text);
  return r ? std::string("ok") : r.error();
}

std::string design(std::string_view body) { return "DESIGN d ;\n" + std::string(body) + "END DESIGN\n"; }

TEST(DefInventory, TheSmallestDesign) {
  auto r = inspect_def_ascii("DESIGN d ;\nEND DESIGN");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->name, "d");
  EXPECT_EQ(r->counts.size(), 21u);
  for (const auto& [k, v] : r->counts) EXPECT_EQ(v, k == "parsed_statement_count" ? 2u : 0u) << k;
  EXPECT_TRUE(r->diagnostics.empty());
  EXPECT_FALSE(r->properties.contains("version"));
  EXPECT_FALSE(r->properties.contains("database_units_per_micron"));
  EXPECT_EQ(r->properties.at("routed_segment_authority"), "unambiguous_manhattan_summary_only");
}

TEST(DefInventory, CountsPlacementsConnectionsAndRoutes) {
  const std::string def = design(
      "VERSION 5.8 ; DIVIDERCHAR \"/\" ; BUSBITCHARS \"[]\" ;\nUNITS distance microns 1000 ;\n"
      "TRACKS X 0 DO 10 STEP 5 LAYER M1 M2 ;\nCOMPONENTS 4 ;\n- a A + FIXED ( 0 0 ) N ;\n- b B + COVER ( 0 0 ) N + PLACED "
      "( 1 1 ) S ;\n- c C + UNPLACED ;\n- d D + BOGUS 1 ;\nend components\nPINS 1 ;\n- p + NET n + FIXED ( 0 0 ) N ;\n"
      "END PINS\nNETS 2 ;\n- n ( a Z ) ( PIN p )\n + ROUTED M1 ( 0 0 ) ( 100 0 ) ( 100 50 ) ( 200 100 ) ;\n"
      "- m ( a Y ) + WEIGHT 2 ( b Y ) + ROUTED M1 ( 0 0 ) ( * 50 ) + SHIELDNET x ( 1 1 ) ( 2 2 ) NEW M2 ( 5 5 ) ( 6 5 ) "
      "+ FOO ;\nEND NETS\nSPECIALNETS 1 ;\n- VDD ( * VDD ) ;\nEND SPECIALNETS\n");
  auto r = inspect_def_ascii(def);
  ASSERT_TRUE(r.has_value()) << r.error();
  const InventoryCounts expected = {
      {"ambiguous_routed_segment_count", 1}, {"component_count", 4},
      {"connection_count", 4},               {"diearea_count", 0},
      {"fixed_component_count", 1},          {"net_count", 2},
      {"opaque_diagnostic_count", 3},        {"opaque_statement_count", 2},
      {"parsed_statement_count", 23},        {"pin_count", 1},
      {"placed_component_count", 3},         {"placed_pin_count", 1},
      {"route_clause_count", 3},             {"routed_point_count", 8},
      {"row_count", 0},                      {"special_net_count", 1},
      {"track_layer_reference_count", 2},    {"track_line_count", 10},
      {"track_statement_count", 1},          {"unambiguous_routed_segment_count", 4},
      {"via_count", 0},
  };
  EXPECT_EQ(r->counts, expected);
  std::vector<std::string> codes;
  for (const auto& d : r->diagnostics) codes.push_back(d.code + "@" + std::to_string(d.line) + ":" + std::to_string(d.column));
  const std::vector<std::string> expected_codes = {
      "def_unsupported_entry_clause@9:9", "def_route_segment_not_unambiguous@16:43",
      "def_unsupported_net_clause@17:116"};
  EXPECT_EQ(codes, expected_codes);
  EXPECT_EQ(r->diagnostics[1].message, "route edge was not counted because it is diagonal or zero-length");
  EXPECT_EQ(r->properties.at("database_units_per_micron"), "1000");
}

TEST(DefInventory, RefusesMalformedConstructsAtTheirToken) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"END DESIGN with semicolon", "DESIGN d ;\nEND DESIGN ;\n", "line 1, column 1: DEF input is missing END DESIGN"},
      {"missing DESIGN first", "END x\n", "line 1, column 1: DEF input is missing DESIGN"},
      {"END DESIGN first", "END DESIGN\n", "line 1, column 1: END DESIGN appears before DESIGN"},
      {"duplicate END DESIGN", design("") + "END DESIGN\n", "line 3, column 1: duplicate END DESIGN"},
      {"content after end", design("") + "VERSION 5 ;\n", "line 3, column 1: content follows END DESIGN"},
      {"construct after end", design("") + "WHATEVER\n", "ok"},
      {"quoted semicolon ends a statement", design("DIVIDERCHAR \";\" ;\n"),
       "line 2, column 1: DEF character header requires 2 tokens, found 1"},
      {"units bound", design("UNITS DISTANCE MICRONS 1000001 ;\n"),
       "line 2, column 24: DEF units exceed LayoutIR bound 1000000"},
      {"units zero", design("UNITS DISTANCE MICRONS 0 ;\n"), "line 2, column 24: DEF units per micron must be positive"},
      {"units word", design("UNITS DISTANCE NM 1 ;\n"), "line 2, column 7: DEF UNITS must use DISTANCE MICRONS"},
      {"second die area", design("DIEAREA ( 0 0 ) ( 1 1 ) ;\nDIEAREA ( 0 0 ) ( 1 1 ) ;\n"),
       "line 3, column 1: DEF DIEAREA count exceeds bounded limit 1"},
      {"flat die area", design("DIEAREA ( 0 0 ) ( 0 1 ) ;\n"),
       "line 2, column 1: DEF DIEAREA bounds must be strictly increasing"},
      {"row single site", design("ROW r s 0 0 N DO 1 BY 1 STEP 0 0 ;\n"), "ok"},
      {"row repeated no step", design("ROW r s 0 0 N DO 2 BY 1 STEP 0 0 ;\n"),
       "line 2, column 1: DEF ROW step must be non-negative and advance repeated sites"},
      {"row at site limit", design("ROW r s 0 0 N DO 512 BY 512 STEP 1 1 ;\n"), "ok"},
      {"row over site limit", design("ROW r s 0 0 N DO 513 BY 512 STEP 1 1 ;\n"),
       "line 2, column 1: DEF ROW sites count 262656 exceeds bounded limit 262144"},
      {"empty section", design("COMPONENTS 0 ;\nEND COMPONENTS\n"), "ok"},
      {"too few entries", design("COMPONENTS 2 ;\n- a A ;\nEND COMPONENTS\n"),
       "line 4, column 1: DEF COMPONENTS declared 2 entries but parsed 1"},
      {"too many entries", design("COMPONENTS 2 ;\n- a A ;\n- b B ;\n- c C ;\nEND COMPONENTS\n"),
       "line 5, column 1: DEF section entry count exceeds bounded limit 2"},
      {"two headers on a line", design("COMPONENTS 0 ; PINS 0 ;\n"),
       "line 2, column 16: DEF section header must end its logical line"},
      {"two entries on a line", design("COMPONENTS 2 ;\n- a A ; - b B ;\nEND COMPONENTS\n"),
       "line 3, column 9: DEF section entry must be the only statement on its logical line"},
      {"entry over lines", design("COMPONENTS 1 ;\n- a\nA\n;\nEND COMPONENTS\n"), "ok"},
      {"lone semicolon entry", design("COMPONENTS 1 ;\n;\n"), "empty DEF section entry"},
      {"entry without dash", design("COMPONENTS 1 ;\na A ;\n"), "line 3, column 1: DEF section entry must begin with `-`"},
      {"terminator mismatch", design("PINS 0 ;\nEND NETS\n"), "line 3, column 5: DEF section terminator does not match"},
      {"section before DESIGN", "PINS 1 ;\n", "line 1, column 1: DEF section appears before DESIGN"},
      {"unterminated entry", "DESIGN d ;\nNETS 1 ;\n  - n ( a b )\n", "line 3, column 3: unterminated DEF section entry"},
      {"unterminated section", "DESIGN d ;\n  NETS 0 ;\n", "line 2, column 3: unterminated DEF NETS section"},
      {"route wildcard first", design("NETS 1 ;\n- n + ROUTED M1 ( * 0 ) ( 1 0 ) ;\nEND NETS\n"),
       "line 3, column 19: DEF route wildcard has no previous coordinate"},
      {"route wildcard after NEW", design("NETS 1 ;\n- n + ROUTED M1 ( 0 0 ) ( 1 0 ) NEW M2 ( * 0 ) ;\nEND NETS\n"),
       "line 3, column 42: DEF route wildcard has no previous coordinate"},
      {"unterminated point", design("NETS 1 ;\n- n + ROUTED M1 ( 0 0 ;\nEND NETS\n"),
       "line 3, column 17: unterminated DEF route point"},
      {"short point", design("NETS 1 ;\n- n + ROUTED M1 ( 0 ) ;\nEND NETS\n"),
       "line 3, column 17: DEF route point requires x and y"},
      {"incomplete connection", design("NETS 1 ;\n- n ( a ) ;\nEND NETS\n"),
       "line 3, column 5: DEF net connection is incomplete"},
      {"route without layer", design("NETS 1 ;\n- n + ROUTED ;\nEND NETS\n"),
       "line 3, column 7: DEF route clause is missing a layer"},
      {"tracks step", design("TRACKS X 0 DO 10 STEP 0 LAYER M1 ;\n"), "line 2, column 23: DEF track step must be positive"},
      {"tracks axis", design("TRACKS Z 0 DO 10 STEP 1 LAYER M1 ;\n"), "line 2, column 1: malformed DEF TRACKS statement"},
      {"tracks layer word", design("TRACKS X 0 DO 10 STEP 1 MASK M1 ;\n"),
       "line 2, column 25: DEF TRACKS requires at least one LAYER"},
      {"placement shape", design("COMPONENTS 1 ;\n- a A + PLACED ( 0 0 ) ;\nEND COMPONENTS\n"),
       "line 3, column 9: DEF placement requires `( x y ) orientation`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(def_error(c.text), c.error);
  }
}

TEST(DefInventory, UnsupportedSectionsAndPropertyDefinitionsStayOpaque) {
  auto r = inspect_def_ascii(design(
      "PROPERTYDEFINITIONS\n  COMPONENT k STRING ;\nEND PROPERTYDEFINITIONS\nGROUPS 1 ;\n  g1 a b ;\nEND groups\n"));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->counts.at("opaque_statement_count"), 6u);
  EXPECT_EQ(r->counts.at("parsed_statement_count"), 2u);
  std::vector<std::string> codes;
  for (const auto& d : r->diagnostics) codes.push_back(d.code);
  const std::vector<std::string> expected = {"def_unsupported_construct", "def_unsupported_statement",
                                             "def_unsupported_construct", "def_unsupported_section",
                                             "def_unsupported_section_entry", "def_unsupported_section_end"};
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(def_error(design("PROPERTYDEFINITIONS\n  DESIGN x STRING ;\nEND PROPERTYDEFINITIONS\n")),
            "line 3, column 3: DEF DESIGN requires 2 tokens, found 3");
}

TEST(DefInventory, TruncatesNotesOfALargeFile) {
  std::string body;
  for (int i = 0; i < 1500; ++i) body += "SOMETHING ;\n";
  auto r = inspect_def_ascii(design(body));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->counts.at("opaque_diagnostic_count"), 1500u);
  ASSERT_EQ(r->diagnostics.size(), 1025u);
  EXPECT_EQ(r->diagnostics.back().message,
            "476 additional unsupported-construct diagnostics were omitted from the bounded receipt");
}

}  // namespace

namespace {

std::string fixture(std::string_view name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/" + std::string(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DefInventory, ReadsARoutedFlowFileWhole) {
  auto r = inspect_def_ascii(fixture("routed_flow_style.def"));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->name, "counter");
  EXPECT_EQ(r->counts.at("component_count"), 3u);
  EXPECT_EQ(r->counts.at("placed_pin_count"), 1u);
  EXPECT_EQ(r->counts.at("connection_count"), 5u);
  EXPECT_EQ(r->counts.at("route_clause_count"), 6u);
  EXPECT_EQ(r->counts.at("routed_point_count"), 8u);
  EXPECT_EQ(r->counts.at("unambiguous_routed_segment_count"), 3u);
  EXPECT_EQ(r->counts.at("ambiguous_routed_segment_count"), 1u);
  std::vector<std::string> codes;
  for (const auto& d : r->diagnostics) codes.push_back(d.code + "@" + std::to_string(d.line));
  const std::vector<std::string> expected = {
      "def_unsupported_construct@6",    "def_unsupported_statement@7",   "def_unsupported_statement@8",
      "def_unsupported_construct@9",    "def_unsupported_statement@15",  "def_unsupported_statement@16",
      "def_unsupported_entry_clause@27", "def_unsupported_net_clause@33", "def_unsupported_net_clause@34",
      "def_route_segment_not_unambiguous@42"};
  EXPECT_EQ(codes, expected);
}

TEST(LefInventory, ReadsACellLibraryFileWhole) {
  auto r = inspect_lef_ascii(fixture("cell_library_style.lef"));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->counts.at("macro_count"), 1u);
  EXPECT_EQ(r->counts.at("pin_count"), 1u);
  EXPECT_EQ(r->counts.at("opaque_statement_count"), 0u);  // FOREIGN, ANTENNA… and the top statements are allowed
  EXPECT_EQ(r->properties.at("version"), "5.7");
}

}  // namespace
