#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/err/error.hpp"
#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "rtl_engine/mapping/liberty_catalog.hpp"
#include "rtl_engine/tests/mapping_test_print.hpp"

namespace {

using namespace quor_rtl_engine::mapping;

std::string read_fixture(const std::string& name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// "kind cell area out role=pin,role=pin" for each candidate, in catalogue order.
template <class C>
std::vector<std::string> describe(const std::vector<C>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) {
    std::string s = std::string(quor_base::enum_name(c.kind)) + " " + c.library_cell + " " + c.area.canonical() +
                    " " + c.output_pin + " ";
    for (std::size_t i = 0; i < c.pin_bindings.size(); ++i) {
      if (i > 0) s += ",";
      s += c.pin_bindings[i].role + "=" + c.pin_bindings[i].pin;
    }
    out.push_back(s);
  }
  return out;
}

std::string lib(std::string_view cells) { return "library (t) {\n" + std::string(cells) + "\n}\n"; }

TEST(LibertyCatalog, ReadsAHandWrittenLibrary) {
  const std::string text = read_fixture("mapping_demo_cells.lib");
  ASSERT_FALSE(text.empty());
  auto catalog = parse_liberty_catalog(text);
  ASSERT_TRUE(catalog.has_value()) << catalog.error().fmt();
  EXPECT_EQ(catalog->library_name, "demo45_typ");
  EXPECT_EQ(catalog->liberty_sha256, quor_base::hash::sha256_hex(text));
  EXPECT_EQ(describe(catalog->candidates), (std::vector<std::string>{
                                               "buf BUF_X1 0.798 Z a=A",
                                               "buf CLKBUF_X1 1.064 Z a=A",
                                               "not INV_X1 0.532 ZN a=A",
                                               "not INV_X2 0.798 ZN a=A",
                                               "and AND2_X1 1.064 ZN a=A1,b=A2",
                                               "and AND2_X2 1.33 ZN a=A1,b=A2",
                                               "or OR2_X1 1.064 ZN a=A1,b=A2",
                                               "or OR2_X2 1.064 ZN a=A1,b=A2",
                                               "xor XOR2_X1 1.596 Z a=A,b=B",
                                               "mux MUX2_X1 1.862 Z select=S,when_false=A,when_true=B",
                                               "dff_posedge DFF_X1 4.522 Q clock=CK,d=D",
                                               "nand NAND2_X1 0.798 ZN a=A1,b=A2",
                                               "nor NOR2_X1 0.798 ZN a=A1,b=A2",
                                               "xnor XNOR2_X1 1.596 ZN a=A,b=B",
                                           }));
  EXPECT_EQ(describe(catalog->async_reset_candidates),
            (std::vector<std::string>{
                "dff_posedge_async_clear_active_low DFFR_X1 5.32 Q clock=CK,d=D,async_clear_active_low=RN",
                "dff_posedge_async_preset_active_low DFFS_X1 5.32 Q clock=CK,d=D,async_preset_active_low=SN",
            }));
}

TEST(LibertyCatalog, ReadsAVendorStyleLibraryWithQuotedNamesAndCrlf) {
  const std::string text = read_fixture("mapping_vendor_cells.lib");
  ASSERT_NE(text.find("\r\n"), std::string::npos);
  auto catalog = parse_liberty_catalog(text);
  ASSERT_TRUE(catalog.has_value()) << catalog.error().fmt();
  EXPECT_EQ(catalog->library_name, "demo_vendor_tt_025C_1v80");
  EXPECT_EQ(describe(catalog->candidates),
            (std::vector<std::string>{
                "buf v_buf_1 3.7536 X a=A",
                "not v_inv_1 3.7536 Y a=A",
                "not v_inv_2 3.7536 Y a=A",
                "and v_and2_1 6.256 X a=A,b=B",
                "or v_or2_1 6.256 X a=A,b=B",
                "xor v_xor2_1 8.7584 X a=A,b=B",
                "mux v_mux2_1 11.2608 X select=S,when_false=A0,when_true=A1",
                "dff_posedge v_dfxtp_1 20.0192 Q clock=CLK,d=D",
                "dff_posedge v_dfxbp_1 23.7728 Q clock=CLK,d=D",
                "xnor v_xnor2_1 8.7584 Y a=A,b=B",
            }));
  EXPECT_EQ(describe(catalog->async_reset_candidates),
            (std::vector<std::string>{
                "dff_posedge_async_clear_active_low v_dfrtp_1 25.024 Q clock=CLK,d=D,async_clear_active_low=RESET_B",
                "dff_posedge_async_preset_active_low v_dfstp_1 26.2752 Q clock=CLK,d=D,async_preset_active_low=SET_B",
            }));
}

TEST(LibertyCatalog, OrdersCandidatesByKindAreaAndName) {
  auto catalog = parse_liberty_catalog(lib(R"L(
    cell (B10) { area : 10 ; pin (A) { direction : input ; } pin (B) { direction : input ; }
                 pin (Y) { direction : output ; function : "A & B" ; } }
    cell (Z2) { area : 2 ; pin (A) { direction : input ; } pin (B) { direction : input ; }
                pin (Y) { direction : output ; function : "A & B" ; } }
    cell (AND_b) { area : 1.5 ; pin (A) { direction : input ; } pin (B) { direction : input ; }
                   pin (Y) { direction : output ; function : "A & B" ; } }
    cell (AND_a) { area : 1.50 ; pin (A) { direction : input ; } pin (B) { direction : input ; }
                   pin (Y) { direction : output ; function : "A & B" ; } }
    cell (INV) { area : 99 ; pin (A) { direction : input ; } pin (Y) { direction : output ; function : "!A" ; } }
  )L"));
  ASSERT_TRUE(catalog.has_value()) << catalog.error().fmt();
  EXPECT_EQ(describe(catalog->candidates), (std::vector<std::string>{
                                               "not INV 99.0 Y a=A",
                                               "and AND_a 1.5 Y a=A,b=B",
                                               "and AND_b 1.5 Y a=A,b=B",
                                               "and Z2 2.0 Y a=A,b=B",
                                               "and B10 10.0 Y a=A,b=B",
                                           }));
}

TEST(LibertyCatalog, ClassifiesOrSkipsCellsByShape) {
  struct Case {
    std::string name;
    std::string cells;
    std::vector<std::string> candidates;  // primitive and asynchronous together
  };
  const std::string two_in = R"L(pin (A) { direction : input ; } pin (B) { direction : input ; })L";
  const Case cases[] = {
      {"roles follow byte order of the pin names",
       R"L(cell (c) { area : 1 ; pin (B) { direction : input ; } pin (A) { direction : input ; }
          pin (Y) { direction : output ; function : "A & B" ; } })L",
       {"and c 1.0 Y a=A,b=B"}},
      {"quoted names read like words",
       R"L(cell ("q") { area : "2" ; pin ("A") { direction : "input" ; } pin (Y) { direction : output ; function : A ; } })L",
       {"buf q 2.0 Y a=A"}},
      {"function naming a pin that is no input",
       R"L(cell (c) { area : 1 ; pin (A) { direction : input ; } pin (Y) { direction : output ; function : "A & X" ; } })L",
       {}},
      {"four inputs are never parsed",
       R"L(cell (c) { area : 1 ; pin (A) { direction : input ; } pin (B) { direction : input ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; }
          pin (Y) { direction : output ; function : "((" ; } })L",
       {}},
      {"two outputs without ff",
       "cell (c) { area : 1 ; " + two_in +
           R"L( pin (Y) { direction : output ; function : "A&B" ; } pin (Z) { direction : output ; function : "((" ; } })L",
       {}},
      {"inout pin disqualifies",
       "cell (c) { area : 1 ; " + two_in +
           R"L( pin (P) { direction : inout ; } pin (Y) { direction : output ; function : "((" ; } })L",
       {}},
      {"pin without direction disqualifies",
       "cell (c) { area : 1 ; " + two_in + R"L( pin (P) { } pin (Y) { direction : output ; function : "A&B" ; } })L",
       {}},
      {"output without function", "cell (c) { area : 1 ; " + two_in + " pin (Y) { direction : output ; } }", {}},
      {"a function on an input pin is never parsed",
       R"L(cell (c) { area : 1 ; pin (A) { direction : input ; function : "((" ; }
          pin (Y) { direction : output ; function : "!A" ; } })L",
       {"not c 1.0 Y a=A"}},
      {"nand without area is dropped",
       "cell (c) { " + two_in + R"L( pin (Y) { direction : output ; function : "!(A B)" ; } })L", {}},
      {"an area written as a complex attribute is skipped",
       "cell (c) { area (3) ; " + two_in + R"L( pin (Y) { direction : output ; function : "!(A B)" ; } })L", {}},
      {"dont_use false keeps the cell",
       "cell (c) { area : 1 ; dont_use : 0 ; " + two_in + R"L( pin (Y) { direction : output ; function : "A+B" ; } })L",
       {"or c 1.0 Y a=A,b=B"}},
      {"dont_use true skips even a malformed function",
       "cell (c) { area : 1 ; dont_use : 1 ; " + two_in + R"L( pin (Y) { direction : output ; function : "((" ; } })L",
       {}},
      {"statetable skips the cell",
       "cell (c) { area : 1 ; statetable (\"A\", \"Q\") { table : \"H : - : H\" ; } " + two_in +
           R"L( pin (Y) { direction : output ; function : "A+B" ; } })L",
       {}},
      {"mux roles for a function written with select in the middle",
       R"L(cell (m) { area : 3 ; pin (I0) { direction : input ; } pin (I1) { direction : input ; }
          pin (S0) { direction : input ; } pin (Y) { direction : output ; function : "I0 S0' + I1 S0" ; } })L",
       {"mux m 3.0 Y select=S0,when_false=I0,when_true=I1"}},
      {"three inputs that are no mux",
       R"L(cell (m) { area : 3 ; pin (A) { direction : input ; } pin (B) { direction : input ; }
          pin (C) { direction : input ; } pin (Y) { direction : output ; function : "A B C" ; } })L",
       {}},
      {"active high clear",
       R"L(cell (f) { area : 5 ; ff (S, SN) { clocked_on : C ; next_state : D ; clear : R ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (R) { direction : input ; }
          pin (Q) { direction : output ; function : S ; } })L",
       {"dff_posedge_async_clear_active_high f 5.0 Q clock=C,d=D,async_clear_active_high=R"}},
      {"active high preset",
       R"L(cell (f) { area : 5 ; ff (S, SN) { clocked_on : C ; next_state : D ; preset : P ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (P) { direction : input ; }
          pin (Q) { direction : output ; function : S ; } })L",
       {"dff_posedge_async_preset_active_high f 5.0 Q clock=C,d=D,async_preset_active_high=P"}},
      {"output on the second state variable is ignored",
       R"L(cell (f) { area : 4 ; ff (S, SN) { clocked_on : C ; next_state : D ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; }
          pin (QN) { direction : output ; function : SN ; } pin (Q) { direction : output ; function : S ; }
          pin (X) { direction : output ; function : "S & SN" ; } })L",
       {"dff_posedge f 4.0 Q clock=C,d=D"}},
      {"flip-flop without a state output",
       R"L(cell (f) { area : 4 ; ff (S, SN) { clocked_on : C ; next_state : D ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (QN) { direction : output ; function : SN ; } })L",
       {}},
      {"inverted clock",
       R"L(cell (f) { area : 4 ; ff (S, SN) { clocked_on : "!C" ; next_state : D ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (Q) { direction : output ; function : S ; } })L",
       {}},
      {"next state that is not a plain pin",
       R"L(cell (f) { area : 4 ; ff (S, SN) { clocked_on : C ; next_state : "!D" ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (Q) { direction : output ; function : S ; } })L",
       {}},
      {"one input more than the controls need",
       R"L(cell (f) { area : 4 ; ff (S, SN) { clocked_on : C ; next_state : D ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (E) { direction : input ; }
          pin (Q) { direction : output ; function : S ; } })L",
       {}},
      {"ff group with another statement",
       R"L(cell (f) { area : 4 ; ff (S, SN) { clocked_on : C ; next_state : D ; power_down_function : "!VDD" ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (Q) { direction : output ; function : S ; } })L",
       {}},
      {"ff group with a clear written in another shape",
       R"L(cell (f) { area : 4 ; ff (S, SN) { clocked_on : C ; next_state : D ; clear (R) ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (Q) { direction : output ; function : S ; } })L",
       {}},
      {"clear on the clock pin",
       R"L(cell (f) { area : 4 ; ff (S, SN) { clocked_on : C ; next_state : D ; clear : "!C" ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (R) { direction : input ; }
          pin (Q) { direction : output ; function : S ; } })L",
       {}},
      {"clear that is a compound expression",
       R"L(cell (f) { area : 4 ; ff (S, SN) { clocked_on : C ; next_state : D ; clear : "R & D" ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (R) { direction : input ; }
          pin (Q) { direction : output ; function : S ; } })L",
       {}},
      {"three-state output pin skips the cell",
       "cell (c) { area : 1 ; " + two_in + R"L( pin (Y) { direction : output ; function : "A B" ; three_state : "" ; } })L",
       {}},
      {"top-level statements around the library are skipped",
       R"L(cell (c) { area : 1 ; })L", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto catalog = parse_liberty_catalog("header : x ;\n" + lib(c.cells) + "trailer ( ) ;\n");
    ASSERT_TRUE(catalog.has_value()) << catalog.error().fmt();
    auto all = describe(catalog->candidates);
    for (auto& s : describe(catalog->async_reset_candidates)) all.push_back(s);
    EXPECT_EQ(all, c.candidates);
  }
}

TEST(LibertyCatalog, ReportsTheFirstErrorWithItsData) {
  using E = DirectCellMapError;
  const std::string two_in = R"L(pin (A) { direction : input ; } pin (B) { direction : input ; })L";
  struct Case {
    std::string name;
    std::string text;
    E error;
  };
  const Case cases[] = {
      {"empty input", "", E::library_cardinality()},
      {"comments only", "/* nothing */ // here\n", E::library_cardinality()},
      {"only a top-level cell", "cell (x) { area : 1 ; }", E::library_cardinality()},
      {"capitalised library group", "Library (x) { }", E::library_cardinality()},
      {"second library", "library (a) { } library (b) {", E::library_cardinality()},
      {"library name list", "library () { }", E::liberty_parse(0, "library requires exactly one name")},
      {"cell with two names", lib("cell (a, b) { }"), E::liberty_parse(14, "cell requires exactly one name")},
      {"cell with no name", lib("cell () { }"), E::liberty_parse(14, "cell requires exactly one name")},
      {"unterminated library", "library (a) { x : 1 ;", E::liberty_parse(20, "unterminated library group")},
      {"unterminated cell", "library (a) { cell (c) { area : 1 ;", E::liberty_parse(34, "unterminated cell group")},
      {"unterminated pin", "library (a) { cell (c) { pin (p) {", E::liberty_parse(33, "unterminated pin group")},
      {"unterminated ff", "library (a) { cell (c) { ff (a, b) {", E::liberty_parse(35, "unterminated ff group")},
      {"symbol where a statement belongs", "library (a) { ; }", E::liberty_parse(14, "expected Liberty name")},
      {"duplicate cell", lib("cell (c) { } cell (c) { }"), E::duplicate_cell("c")},
      {"duplicate pin", lib("cell (c) { pin (p) { } pin (p) { } }"), E::duplicate_pin("c", "p")},
      {"duplicate area", lib("cell (c) { area : 1 ; area : 2 ; }"), E::duplicate_cell_field("c", "area")},
      {"duplicate dont_use", lib("cell (c) { dont_use : false ; dont_use : false ; }"),
       E::duplicate_cell_field("c", "dont_use")},
      {"second ff before its arguments", lib("cell (c) { ff (a, b) { } ff ( { }"), E::duplicate_cell_field("c", "ff")},
      {"duplicate direction", lib("cell (c) { pin (p) { direction : input ; direction : input ; } }"),
       E::duplicate_pin_field("c", "p", "direction")},
      {"duplicate function", lib("cell (c) { pin (p) { function : A ; function : B ; } }"),
       E::duplicate_pin_field("c", "p", "function")},
      {"duplicate three_state", lib("cell (c) { pin (p) { three_state : A ; three_state : A ; } }"),
       E::duplicate_pin_field("c", "p", "three_state")},
      {"invalid area", lib("cell (c) { area : 0.0 ; }"), E::invalid_area("0.0")},
      {"dont_use other value", lib("cell (c) { dont_use : yes ; }"),
       E::liberty_parse(25, "dont_use must be true, false, 1, or 0")},
      {"ff with equal variables", lib("cell (c) { ff (a, a) { } }"),
       E::liberty_parse(25, "ff requires two distinct state variables")},
      {"ff with one variable", lib("cell (c) { ff (a) { } }"),
       E::liberty_parse(25, "ff requires two distinct state variables")},
      {"duplicate ff next_state", lib("cell (c) { ff (a, b) { next_state : D ; next_state : D ; } }"),
       E::liberty_parse(54, "duplicate ff next_state")},
      {"ff attribute with two values", lib("cell (c) { ff (a, b) { other : 1 2 ; } }"),
       E::liberty_parse(47, "expected `;`")},
      {"buffer without area", lib("cell (c) { pin (A) { direction : input ; } pin (Y) { direction : output ; function : A ; } }"),
       E::missing_area("c")},
      {"area as a complex attribute leaves a buffer without area",
       lib("cell (c) { area (1.0) ; pin (A) { direction : input ; } pin (Y) { direction : output ; function : A ; } }"),
       E::missing_area("c")},
      {"flip-flop without area",
       lib(R"L(cell (f) { ff (S, SN) { clocked_on : C ; next_state : D ; clear : "!R" ; }
          pin (C) { direction : input ; } pin (D) { direction : input ; } pin (R) { direction : input ; }
          pin (Q) { direction : output ; function : S ; } })L"),
       E::missing_area("f")},
      {"malformed output function",
       lib("cell (c) { area : 1 ; " + two_in + R"L( pin (Y) { direction : output ; function : "A &" ; } })L"),
       E::invalid_function("c", "pin(Y).function")},
      {"malformed clocked_on",
       lib(R"L(cell (f) { area : 1 ; ff (S, SN) { clocked_on : "(" ; next_state : "(" ; } )L" + two_in + " }"),
       E::invalid_function("f", "ff.clocked_on")},
      {"malformed next_state",
       lib(R"L(cell (f) { area : 1 ; ff (S, SN) { clocked_on : A ; next_state : "(" ; } )L" + two_in + " }"),
       E::invalid_function("f", "ff.next_state")},
      {"malformed preset",
       lib(R"L(cell (f) { area : 1 ; ff (S, SN) { clocked_on : A ; next_state : B ; preset : "!" ; } )L" + two_in +
           " pin (P) { direction : input ; } }"),
       E::invalid_function("f", "ff.preset")},
      {"malformed flip-flop output function",
       lib(R"L(cell (f) { area : 1 ; ff (S, SN) { clocked_on : A ; next_state : B ; } )L" + two_in +
           R"L( pin (Q) { direction : output ; function : "S +" ; } })L"),
       E::invalid_function("f", "pin(Q).function")},
      {"two outputs on the state variable",
       lib(R"L(cell (f) { area : 1 ; ff (S, SN) { clocked_on : A ; next_state : B ; } )L" + two_in +
           R"L( pin (Q2) { direction : output ; function : S ; } pin (Q1) { direction : output ; function : "(S)" ; } })L"),
       E::ambiguous_dff_state_output("f")},
      {"the first failing cell in file order decides",
       lib("cell (x) { area : 1 ; " + two_in + R"L( pin (Y) { direction : output ; function : "!" ; } } )L" +
           "cell (w) { area : 1 ; " + two_in + R"L( pin (Y) { direction : output ; function : "&" ; } })L"),
       E::invalid_function("x", "pin(Y).function")},
      {"walk errors come before classification errors",
       lib("cell (x) { area : 1 ; " + two_in + R"L( pin (Y) { direction : output ; function : "!" ; } } )L" +
           "cell (x) { }"),
       E::duplicate_cell("x")},
      {"lexer error", "library (a) { \"open", E::liberty_parse(14, "unterminated quoted string")},
      {"not UTF-8", "library (a) { } /* \xff */", E::liberty_utf8()},
      {"statement of no known shape", "library (a) { cell (c) { x } }", E::liberty_parse(25, "unsupported Liberty statement shape")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto catalog = parse_liberty_catalog(c.text);
    ASSERT_FALSE(catalog.has_value());
    EXPECT_EQ(catalog.error(), c.error) << catalog.error().fmt();
  }
}

TEST(LibertyCatalog, PinAndCellCountLimitsAreInclusive) {
  auto pins = [](std::size_t n) {
    std::string s = "library (a) { cell (c) {";
    for (std::size_t i = 0; i < n; ++i) s += " pin (p" + std::to_string(i) + ") { }";
    return s + " } }";
  };
  EXPECT_TRUE(parse_liberty_catalog(pins(kMaxPinsPerLibertyCell)).has_value());
  auto many_pins = parse_liberty_catalog(pins(kMaxPinsPerLibertyCell + 1));
  ASSERT_FALSE(many_pins.has_value());
  EXPECT_EQ(many_pins.error(), DirectCellMapError::resource_limit("pins per Liberty cell"));

  auto cells = [](std::size_t n) {
    std::string s = "library (a) {";
    for (std::size_t i = 0; i < n; ++i) s += "cell(c" + std::to_string(i) + "){}";
    return s + "}";
  };
  EXPECT_TRUE(parse_liberty_catalog(cells(kMaxLibertyCells)).has_value());
  auto many_cells = parse_liberty_catalog(cells(kMaxLibertyCells + 1));
  ASSERT_FALSE(many_cells.has_value());
  EXPECT_EQ(many_cells.error(), DirectCellMapError::resource_limit("Liberty cell count"));
}

TEST(LibertyCatalog, InputSizeLimitIsInclusive) {
  // Padding in a comment keeps the library itself tiny.
  const std::string head = "library (a) { } /*";
  std::string text = head + std::string(kMaxLibertyBytes - head.size() - 2, ' ') + "*/";
  ASSERT_EQ(text.size(), kMaxLibertyBytes);
  EXPECT_TRUE(parse_liberty_catalog(text).has_value());
  text += ' ';
  auto r = parse_liberty_catalog(text);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), DirectCellMapError::liberty_too_large());
}

}  // namespace
