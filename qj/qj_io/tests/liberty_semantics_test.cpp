// The Liberty semantic subset: Boolean functions, decimals, validation and
// canonical order, the byte-offset parser, the canonical writer, the
// independent re-read and the round-trip record.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "qj/qj_io/liberty_semantics/parser.hpp"
#include "qj/qj_io/liberty_semantics/round_trip.hpp"
#include "qj/qj_io/liberty_semantics/validation.hpp"
#include "qj/qj_io/liberty_semantics/writer.hpp"

namespace {

namespace ls = qj_io::liberty_semantics;
using ls::LibertySemanticErrorKind;

std::string data(std::string_view name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/" + std::string(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LibertyError, DisplayTexts) {
  using E = ls::LibertySemanticError;
  using K = LibertySemanticErrorKind;
  const std::pair<E, std::string> cases[] = {
      {E::of(K::EmptyInput), "Liberty semantic input is empty"},
      {E::of(K::InputTooLarge), "Liberty semantic input exceeds 67108864 bytes"},
      {E::parse("expected name", 12), "Liberty semantic parse error at byte 12: expected name"},
      {E::invalid("unsupported schema"), "invalid Liberty semantic model: unsupported schema"},
      {E{K::Serialization, "sink closed", 0}, "Liberty semantic serialization failed: sink closed"},
      {E::of(K::CanonicalReparseMismatch), "canonical Liberty semantic reparse did not match the typed model"},
      {E::of(K::AggregateReadbackMismatch),
       "canonical Liberty aggregate inventory readback did not match the typed model"},
  };
  for (const auto& [e, text] : cases) EXPECT_EQ(e.display(), text);
}

// ------------------------------------------------------------ functions

TEST(LibertyBoolean, CanonicalTextsAndRefusals) {
  struct Case {
    std::string text;
    std::string expected;  // canonical text, or "ERR:" followed by the message
  };
  const std::vector<Case> cases = {
      {"A & B | !C", "((A & B) | !(C))"},
      {"~(A + B)", "!((A | B))"},
      {"!!A", "!(!(A))"},
      {"A * B ^ 1", "((A & B) ^ 1)"},
      {"1", "1"},
      {"0", "0"},
      {"A", "A"},
      {"A & B & D", "((A & B) & D)"},
      {"A | B & D", "(A | (B & D))"},
      {"A | B ^ D & E", "(A | (B ^ (D & E)))"},
      {"1A", "ERR:unsupported token follows Boolean function"},
      {"A1", "A1"},
      {"2", "ERR:unsupported Boolean function token"},
      {"", "ERR:Boolean function exceeds the bounded ASCII contract"},
      {"   ", "ERR:Boolean function is empty"},
      {std::string(4097, ' '), "ERR:Boolean function exceeds the bounded ASCII contract"},
      {"A B", "ERR:unsupported token follows Boolean function"},
      {"A &", "ERR:Boolean function ended unexpectedly"},
      {"(A", "ERR:Boolean function is missing `)`"},
      {"& A", "ERR:expected Boolean variable or constant"},
      {"A'", "ERR:unsupported Boolean function token"},
      {"A\vB", "ERR:unsupported Boolean function token"},
      {"caf\xc3\xa9", "ERR:Boolean function exceeds the bounded ASCII contract"},
      {std::string(256, 'a'), std::string(256, 'a')},
      {std::string(257, 'a'), "ERR:invalid Liberty semantic model: invalid Boolean variable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto tree = ls::parse_boolean_function(c.text);
    if (c.expected.starts_with("ERR:")) {
      ASSERT_FALSE(tree.has_value());
      EXPECT_EQ(tree.error(), c.expected.substr(4));
    } else {
      ASSERT_TRUE(tree.has_value()) << tree.error();
      EXPECT_EQ(ls::boolean_string(*tree), c.expected);
      auto again = ls::parse_boolean_function(ls::boolean_string(*tree));
      ASSERT_TRUE(again.has_value());
      EXPECT_EQ(*again, *tree);
    }
  }
  EXPECT_EQ(*ls::parse_boolean_function("A*B+D"), *ls::parse_boolean_function("A & B | D"));
  EXPECT_EQ(*ls::parse_boolean_function("~A"), *ls::parse_boolean_function("!A"));
}

std::string repeated(std::string_view piece, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

std::string chain(std::size_t operands, std::string_view op) {
  std::string s = "A0";
  for (std::size_t i = 1; i < operands; ++i) s += std::string(op) + "A" + std::to_string(i);
  return s;
}

ls::LibertySemanticError validate_text(const std::string& text) {
  auto tree = ls::parse_boolean_function(text);
  EXPECT_TRUE(tree.has_value());
  std::uint64_t nodes = 0;
  std::set<std::string> names;
  auto r = ls::validate_boolean(*tree, 0, nodes, names);
  return r ? ls::LibertySemanticError::invalid("ok") : r.error();
}

TEST(LibertyBoolean, BoundsOfNestingNodesAndDepth) {
  const std::string nest = "Boolean function nesting exceeds the bounded limit";
  EXPECT_TRUE(ls::parse_boolean_function(repeated("(", 15) + "A" + repeated(")", 15)).has_value());
  EXPECT_EQ(ls::parse_boolean_function(repeated("(", 16) + "A" + repeated(")", 16)).error(), nest);
  EXPECT_TRUE(ls::parse_boolean_function(repeated("!", 61) + "A").has_value());
  EXPECT_EQ(ls::parse_boolean_function(repeated("!", 62) + "A").error(), nest);
  EXPECT_TRUE(ls::parse_boolean_function(chain(512, "|")).has_value());
  EXPECT_EQ(ls::parse_boolean_function(chain(513, "|")).error(), "Boolean node count exceeds the bounded limit");
  EXPECT_EQ(validate_text(chain(65, "&")).message, "ok");
  EXPECT_EQ(validate_text(chain(66, "&")).message, "Boolean expression depth exceeds the bounded limit");
  // The canonical text of a long chain opens one parenthesis per operator
  // before its first name: 16 operands still read back, 17 do not.
  auto sixteen = ls::parse_boolean_function(chain(16, "&"));
  EXPECT_TRUE(ls::parse_boolean_function(ls::boolean_string(*sixteen)).has_value());
  auto seventeen = ls::parse_boolean_function(chain(17, "&"));
  ASSERT_TRUE(seventeen.has_value());
  EXPECT_EQ(validate_text(chain(17, "&")).message, "ok");
  EXPECT_EQ(ls::parse_boolean_function(ls::boolean_string(*seventeen)).error(), nest);
}

TEST(LibertyBoolean, ValidationCollectsNamesAndJsonForms) {
  auto tree = ls::parse_boolean_function("A & (B | A)");
  std::uint64_t nodes = 0;
  std::set<std::string> names;
  ASSERT_TRUE(ls::validate_boolean(*tree, 0, nodes, names).has_value());
  EXPECT_EQ(names, (std::set<std::string>{"A", "B"}));
  EXPECT_EQ(nodes, 5u);

  auto and_not = ls::parse_boolean_function("A & !B");
  EXPECT_EQ(quor_json::to_compact(*and_not),
            "{\"kind\":\"and\",\"left\":{\"kind\":\"variable\",\"name\":\"A\"},\"right\":{\"kind\":\"not\","
            "\"expression\":{\"kind\":\"variable\",\"name\":\"B\"}}}");
  using E = ls::LibertyBooleanExpressionV1;
  auto constant = quor_json::read<E>("{\"kind\":\"constant\",\"value\":true}");
  ASSERT_TRUE(constant.has_value());
  EXPECT_EQ(ls::boolean_string(*constant), "1");
  auto positional = quor_json::read<E>("[\"or\",{\"value\":false,\"kind\":\"constant\"},[\"variable\",\"A\"]]");
  ASSERT_TRUE(positional.has_value()) << positional.error().describe();
  EXPECT_EQ(ls::boolean_string(*positional), "(0 | A)");
  struct Bad {
    std::string json;
    std::string fragment;
  };
  for (const auto& b : std::vector<Bad>{
           {"{\"kind\":\"constant\",\"value\":true,\"name\":\"A\"}", "unknown field `name`"},
           {"{\"kind\":\"nand\"}", "unknown variant `nand`"},
           {"{\"kind\":\"AND\"}", "unknown variant `AND`"},
           {"{\"kind\":\"and\",\"left\":{\"kind\":\"constant\",\"value\":true}}", "missing field `right`"},
           {"{\"value\":true}", "missing field `kind`"},
           {"[\"and\",[\"constant\",true]]", "struct variant LibertyBooleanExpressionV1::And with 2 elements"},
           {"7", "internally tagged enum LibertyBooleanExpressionV1"},
       }) {
    SCOPED_TRACE(b.json);
    auto r = quor_json::read<E>(b.json);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().describe().find(b.fragment), std::string::npos) << r.error().describe();
  }
}

// ------------------------------------------------------------- decimals

TEST(LibertyDecimal, NormalisesComparesAndSplitsLists) {
  struct Case {
    std::string text;
    bool positive;
    std::string expected;  // canonical text or the message
  };
  const std::vector<Case> cases = {
      {"007.500", false, "7.5"},
      {".5", false, "0.5"},
      {"5.", false, "5"},
      {"0.0", false, "0"},
      {"0.000", true, "x must be positive"},
      {".", false, "x must be a plain non-negative decimal"},
      {"-0", false, "x must be a plain non-negative decimal"},
      {"+1", false, "x must be a plain non-negative decimal"},
      {"1e3", false, "x must be a plain non-negative decimal"},
      {"1 ", false, "x must be a plain non-negative decimal"},
      {"1.2.3", false, "x must be a bounded non-negative decimal"},
      {"", false, "x must be a bounded non-negative decimal"},
      {std::string(64, '1'), false, std::string(64, '1')},
      {std::string(65, '1'), false, "x must be a bounded non-negative decimal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = ls::normalize_decimal(c.text, c.positive, "x");
    EXPECT_EQ(r ? *r : r.error().message, c.expected);
  }
  EXPECT_EQ(ls::validate_decimal("7.50", false, "x").error().message, "x is not canonical");
  EXPECT_TRUE(ls::validate_decimal("7.5", false, "x").has_value());

  EXPECT_TRUE(ls::decimal_less("9", "10"));
  EXPECT_TRUE(ls::decimal_less("0.25", "0.5"));
  EXPECT_FALSE(ls::decimal_less("0.5", "0.25"));
  EXPECT_FALSE(ls::decimal_less("1", "1"));
  EXPECT_TRUE(ls::decimal_less("1", "1.01"));

  auto list = ls::parse_decimal_list("1, 2 ,3", 9, "values");
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[1].text, "2");
  EXPECT_EQ(ls::parse_decimal_list("", 9, "values").error(), ls::LibertySemanticError::parse("values list is empty", 9));
  EXPECT_EQ(ls::parse_decimal_list("1,,2", 9, "values").error(),
            ls::LibertySemanticError::parse("values must be a bounded non-negative decimal", 9));
  EXPECT_EQ(ls::parse_decimal_list("1,", 4, "index_1").error().message,
            "index_1 must be a bounded non-negative decimal");
}

// ----------------------------------------------------------- validation

ls::LibertySemanticModelV1 parsed(const std::string& text) {
  auto m = ls::parse_liberty_semantic_subset_v1(text);
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error().display());
  return m ? *m : ls::LibertySemanticModelV1{};
}

ls::LibertyPinV1& pin_of(ls::LibertySemanticModelV1& m, std::string_view cell, std::string_view pin) {
  for (auto& c : m.cells) {
    if (c.name != cell) continue;
    for (auto& p : c.pins) {
      if (p.name == pin) return p;
    }
  }
  ADD_FAILURE() << cell << "/" << pin;
  return m.cells.front().pins.front();
}

ls::LibertyBooleanExpressionV1 fn(std::string_view text) { return *ls::parse_boolean_function(text); }

TEST(LibertyValidation, RefusesEachBrokenRuleWithItsMessage) {
  const auto base = parsed(data("liberty_library.lib"));
  ASSERT_EQ(base.cells.size(), 3u);
  using M = ls::LibertySemanticModelV1;
  struct Case {
    std::string name;
    std::function<void(M&)> edit;
    std::string message;  // empty: valid
  };
  ls::LibertyTimingTableV1 scalar{{}, {{"1"}}};
  const std::vector<Case> cases = {
      {"schema", [](M& m) { m.schema = "x"; }, "unsupported schema"},
      {"subset", [](M& m) { m.subset_id = "x"; }, "unsupported subset id"},
      {"library name", [](M& m) { m.library_name = "9x"; }, "invalid library name"},
      {"no cells", [](M& m) { m.cells.clear(); }, ""},
      {"cell name", [](M& m) { m.cells[0].name = "a b"; }, "invalid cell"},
      {"duplicate cell", [](M& m) { m.cells[2].name = "AND2"; }, "duplicate cell `AND2`"},
      {"zero area", [](M& m) { m.cells[1].area.text = "0"; }, "cell area must be positive"},
      {"area not canonical", [](M& m) { m.cells[1].area.text = "7.50"; }, "cell area is not canonical"},
      {"zero leakage", [](M& m) { m.cells[1].cell_leakage_power.text = "0"; }, ""},
      {"no pins", [](M& m) { m.cells[2].pins.clear(); }, "cell `INV` has no pins"},
      {"pin name", [](M& m) { m.cells[2].pins[0].name = "1A"; }, "invalid pin"},
      {"duplicate pin", [](M& m) { m.cells[0].pins[1].name = "A"; }, "duplicate pin `A`"},
      {"output without capacitance", [](M& m) { pin_of(m, "INV", "Y").capacitance.reset(); }, ""},
      {"inout without capacitance",
       [](M& m) {
         auto& a = pin_of(m, "INV", "A");
         a.direction = ls::LibertyPinDirectionV1::Inout;
         a.capacitance.reset();
       },
       "input pin `INV/A` has no capacitance"},
      {"input with function", [](M& m) { pin_of(m, "INV", "A").function = fn("1"); },
       "input pin `INV/A` has a function"},
      {"function names its own pin", [](M& m) { pin_of(m, "INV", "Y").function = fn("Y"); },
       "function on `INV/Y` references non-input pin `Y`"},
      {"smallest missing variable", [](M& m) { pin_of(m, "INV", "Y").function = fn("Z | AA"); },
       "function on `INV/Y` references missing pin `AA`"},
      {"function on an output", [](M& m) { pin_of(m, "DFF", "Q").function = fn("CK & Q"); },
       "function on `DFF/Q` references non-input pin `Q`"},
      {"function too deep", [](M& m) { pin_of(m, "INV", "Y").function = fn(chain(66, "&")); },
       "Boolean expression depth exceeds the bounded limit"},
      {"related pin text", [](M& m) { pin_of(m, "INV", "Y").timing_arcs[0].related_pin = "-"; },
       "invalid related pin"},
      {"related pin itself", [](M& m) { pin_of(m, "INV", "Y").timing_arcs[0].related_pin = "Y"; },
       "timing arc on `INV/Y` has invalid related pin `Y`"},
      {"related pin output", [](M& m) { pin_of(m, "DFF", "D").timing_arcs[0].related_pin = "Q"; },
       "timing arc on `DFF/D` relates to an output pin"},
      {"duplicate arc",
       [](M& m) {
         pin_of(m, "DFF", "D").timing_arcs[1].timing_type = ls::LibertyTimingTypeV1::SetupRising;
       },
       "duplicate timing arc on `DFF/D`"},
      {"tables of the other kind",
       [&](M& m) {
         auto& arc = pin_of(m, "INV", "Y").timing_arcs[0];
         arc.rise_constraint = scalar;
       },
       "timing arc on `INV/Y` has tables incompatible with timing_type"},
      {"delay arc on an input",
       [&](M& m) {
         auto& arc = pin_of(m, "DFF", "D").timing_arcs[0];
         arc.timing_type = ls::LibertyTimingTypeV1::FallingEdge;
         arc.cell_rise = scalar;
         arc.cell_fall = scalar;
         arc.rise_constraint.reset();
         arc.fall_constraint.reset();
       },
       "delay arc is attached to input pin `DFF/D`"},
      {"constraint arc on an output",
       [&](M& m) {
         auto& arc = pin_of(m, "DFF", "Q").timing_arcs[0];
         arc.timing_type = ls::LibertyTimingTypeV1::SetupFalling;
         arc.rise_constraint = scalar;
         arc.fall_constraint = scalar;
         arc.cell_rise.reset();
         arc.cell_fall.reset();
       },
       "constraint arc is attached to output pin `DFF/Q`"},
      {"scalar with two values",
       [](M& m) { pin_of(m, "INV", "Y").timing_arcs[0].cell_rise->values.push_back({"2"}); },
       "invalid scalar or explicit one-dimensional timing table"},
      {"index of three for four values",
       [](M& m) {
         auto& t = *pin_of(m, "AND2", "Y").timing_arcs[0].cell_rise;
         t.index_1 = {{"1"}, {"2"}, {"3"}};
         t.values = {{"1"}, {"2"}, {"3"}, {"4"}};
       },
       "invalid scalar or explicit one-dimensional timing table"},
      {"index decreasing",
       [](M& m) { pin_of(m, "AND2", "Y").timing_arcs[0].cell_rise->index_1 = {{"0.5"}, {"0.25"}}; },
       "timing table index_1 must be strictly increasing"},
      {"index repeated",
       [](M& m) { pin_of(m, "AND2", "Y").timing_arcs[0].cell_rise->index_1 = {{"1"}, {"1"}}; },
       "timing table index_1 must be strictly increasing"},
      {"index 9 then 10",
       [](M& m) { pin_of(m, "AND2", "Y").timing_arcs[0].cell_rise->index_1 = {{"9"}, {"10"}}; }, ""},
      {"value not canonical",
       [](M& m) { pin_of(m, "AND2", "Y").timing_arcs[0].cell_rise->values[0].text = "0.50"; },
       "timing table value is not canonical"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    M m = base;
    c.edit(m);
    const M before = m;
    auto r = ls::validate_model(m);
    if (c.message.empty()) {
      EXPECT_TRUE(r.has_value()) << r.error().display();
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), ls::LibertySemanticError::invalid(c.message));
      EXPECT_EQ(ls::canonical_model(m).error(), r.error());
      EXPECT_EQ(ls::export_canonical_liberty_subset_v1(m).error(), r.error());
    }
    EXPECT_EQ(m, before);
  }
}

TEST(LibertyValidation, CountLimitsAreInclusive) {
  ls::LibertySemanticModelV1 m;
  m.schema = std::string(ls::kLibertyModelSchema);
  m.subset_id = std::string(ls::kLibertySubsetId);
  m.library_name = "big";
  ls::LibertyCellV1 cell{"C", {"1"}, {"0"}, {ls::LibertyPinV1{"Y", ls::LibertyPinDirectionV1::Output, {}, {}, {}}}};
  for (std::size_t i = 0; i < 65536; ++i) {
    cell.name = "C" + std::to_string(i);
    m.cells.push_back(cell);
  }
  EXPECT_TRUE(ls::validate_model(m).has_value());
  m.cells.push_back(cell);
  m.cells.back().name = "Cx";
  EXPECT_EQ(ls::validate_model(m).error().message, "cells count 65537 exceeds 65536");
  EXPECT_EQ(ls::check_len(262144), (ls::LibertyResult<void>{}));
  EXPECT_EQ(ls::check_len(262145).error().message, "timing arcs count 262145 exceeds 262144");
}

TEST(LibertyValidation, CanonicalOrderAndDigestIgnoreInputOrder) {
  auto m = parsed(data("liberty_library.lib"));
  auto shuffled = m;
  std::reverse(shuffled.cells.begin(), shuffled.cells.end());
  for (auto& c : shuffled.cells) {
    std::reverse(c.pins.begin(), c.pins.end());
    for (auto& p : c.pins) std::reverse(p.timing_arcs.begin(), p.timing_arcs.end());
  }
  EXPECT_FALSE(ls::LibertySemanticModelV1::equals(m, shuffled));
  auto canonical = ls::canonical_model(shuffled);
  ASSERT_TRUE(canonical.has_value());
  EXPECT_EQ(*canonical, m);
  EXPECT_EQ(*ls::semantic_sha256(shuffled), *ls::semantic_sha256(m));
  std::string json;
  m.write_json(json);
  EXPECT_EQ(*ls::semantic_sha256(m), quor_base::hash::sha256_hex(json));
  EXPECT_EQ(pin_of(m, "DFF", "D").timing_arcs[0].timing_type, ls::LibertyTimingTypeV1::SetupRising);
  EXPECT_EQ(pin_of(m, "DFF", "D").timing_arcs[1].timing_type, ls::LibertyTimingTypeV1::HoldRising);
}

// --------------------------------------------------------------- parser

const std::string kHead =
    "library(demo) {\n time_unit : 1ns;\n capacitive_load_unit(1, pf);\n leakage_power_unit : 1nW;\n";
const std::string kBuf =
    "cell(BUF) {\n area : 1.5;\n cell_leakage_power : 0.020;\n pin(A) { direction : input; capacitance : 0.001; }\n"
    " pin(Y) { direction : output; function : A;\n timing() { related_pin : A; timing_type : combinational;\n"
    " cell_rise(scalar) { values(0.05); } cell_fall(scalar) { values(0.04); } } }\n}\n";

std::string lib(const std::string& body) { return kHead + body + "}\n"; }
// A BUF cell whose Y pin carries `y` (inside the pin) and whose arc carries `arc`.
std::string buf_with(const std::string& cell_extra, const std::string& y_extra, const std::string& tables) {
  return lib("cell(BUF) {\n area : 1.5;\n cell_leakage_power : 0.02;\n" + cell_extra +
             " pin(A) { direction : input; capacitance : 0.001; }\n pin(Y) { direction : output; " + y_extra +
             " timing() { related_pin : A; timing_type : combinational; " + tables + " } }\n}\n");
}
const std::string kTables = "cell_rise(scalar) { values(0.05); } cell_fall(scalar) { values(0.04); }";

TEST(LibertyParser, ReadsTheExampleLibrary) {
  auto m = ls::parse_liberty_semantic_subset_v1(lib(kBuf));
  ASSERT_TRUE(m.has_value()) << m.error().display();
  EXPECT_EQ(m->library_name, "demo");
  EXPECT_EQ(m->time_unit, ls::LibertyTimeUnitV1::Nanosecond);
  EXPECT_EQ(m->capacitance_unit, ls::LibertyCapacitanceUnitV1::Picofarad);
  EXPECT_EQ(m->leakage_power_unit, ls::LibertyLeakagePowerUnitV1::Nanowatt);
  ASSERT_EQ(m->cells.size(), 1u);
  const auto& c = m->cells[0];
  EXPECT_EQ(c.area.text, "1.5");
  EXPECT_EQ(c.cell_leakage_power.text, "0.02");
  EXPECT_EQ(c.pins[0].capacitance->text, "0.001");
  EXPECT_EQ(*c.pins[1].function, fn("A"));
  ASSERT_EQ(c.pins[1].timing_arcs.size(), 1u);
  EXPECT_EQ(c.pins[1].timing_arcs[0].cell_rise->values[0].text, "0.05");
  EXPECT_FALSE(c.pins[1].timing_arcs[0].rise_constraint.has_value());
}

TEST(LibertyParser, RefusesWithMessageAndByteOffset) {
  struct Case {
    std::string name;
    std::string input;
    std::string display;
    std::string needle;  // the offset is where this text last occurs (none: 0)
    std::size_t delta = 0;
  };
  const std::string ok_cell = kBuf;
  const std::vector<Case> cases = {
      {"empty", "", "Liberty semantic input is empty", ""},
      {"not ascii", lib(kBuf) + "// caf\xc3\xa9\n", "input must be ASCII", ""},
      {"comments only", "/* a */ // b\n  ", "expected name", ""},
      {"capital library", "Library(demo) {}", "expected library(...)", ""},
      {"unterminated comment", lib(kBuf) + "/*/", "unterminated block comment", "/*/"},
      {"star slash inside", lib(kBuf) + "/**/ x", "content follows the library group", " x", 1},
      {"escape n", kHead + " time_unit : \"1\\ns\";", "unsupported quoted-string escape", "\\ns", 1},
      {"line continuation", kHead + " x : \"a\\\nb\";", "unsupported quoted-string escape", "\\\n", 1},
      {"multiline quoted", kHead + " x : \"a\nb\";", "multiline quoted string is unsupported", "\"a"},
      {"unterminated quoted", kHead + " x : \"ab", "unterminated quoted string", "\"ab"},
      {"unterminated after backslash", kHead + " x : \"ab\\", "unterminated quoted string", "\"ab"},
      {"long quoted", kHead + " x : \"" + std::string(4097, 'a') + "\";", "quoted string exceeds the bounded limit",
       "\"aaa"},
      {"long word", kHead + std::string(4097, 'w'), "token exceeds the bounded limit", std::string(4097, 'w')},
      {"word of the limit", kHead + std::string(4096, 'w') + " ;", "unsupported library construct `" +
       std::string(4096, 'w') + "`", std::string(4096, 'w')},
      {"quoted keyword", kHead + " \"cell\"(X) {}", "expected unquoted name", "\"cell\""},
      {"time unit capitals", kHead + " time_unit : 1PS;}", "time_unit must be 1fs, 1ps, or 1ns", "time_unit : 1PS"},
      {"time unit ten", kHead + " time_unit : 10ps;}", "time_unit must be 1fs, 1ps, or 1ns", "time_unit : 10"},
      {"time unit quoted space", kHead + " time_unit : \"1 ps\";}", "time_unit must be 1fs, 1ps, or 1ns",
       "time_unit : \"1"},
      {"time unit bare space", kHead + " time_unit : 1 ps;}", "time_unit is missing `;`", "time_unit : 1 ps"},
      {"time unit twice", kHead + " time_unit : 1ns;}", "duplicate time_unit", "time_unit : 1ns;}"},
      {"time unit twice bad", kHead + " time_unit : 2ns;}", "time_unit must be 1fs, 1ps, or 1ns", "time_unit : 2"},
      {"capacitance nf", "library(d) { capacitive_load_unit(1, nf); }", "unsupported capacitance unit",
       "capacitive"},
      {"capacitance 1.0", "library(d) { capacitive_load_unit(1.0, ff); }",
       "capacitive_load_unit must be `(1, af|ff|pf)`", "capacitive"},
      {"capacitance alone", "library(d) { capacitive_load_unit(ff); }",
       "capacitive_load_unit must be `(1, af|ff|pf)`", "capacitive"},
      {"capacitance no semicolon", "library(d) { capacitive_load_unit(1, ff) }", "expected `;`", "}"},
      {"trailing comma", "library(d) { capacitive_load_unit(1, ); }", "expected scalar value", ");"},
      {"leakage kW", "library(d) { leakage_power_unit : 1kW; }", "unsupported leakage_power_unit", "leakage"},
      {"unknown library construct", kHead + " voltage_unit : 1V;", "unsupported library construct `voltage_unit`",
       "voltage_unit"},
      {"content after library", lib(kBuf) + " extra", "content follows the library group", "extra"},
      {"missing units", "library(d) { time_unit : 1ps; }", "missing capacitive_load_unit", ""},
      {"missing time unit", "library(d) { }", "missing time_unit", ""},
      {"library two names", "library(a, b) { }", "library requires exactly one argument", ""},
      {"library bad name", "library(\"a b\") { }", "invalid library name", ""},
      {"ends inside group", kHead + "cell(X) {", "expected name", "{", 0},
      {"area missing semicolon", lib("cell(X) { area : 2 }"), "area is missing `;`", "area"},
      {"area zero", lib("cell(X) { area : 0; }"), "area must be positive", "area"},
      {"area signed", lib("cell(X) { area : \"-1\"; }"), "area must be a plain non-negative decimal", "area"},
      {"area twice bad", lib("cell(X) { area : 1; area : 0; }"), "area must be positive", "area : 0"},
      {"area twice", lib("cell(X) { area : 1; area : 1; }"), "duplicate cell area", "area : 1; }"},
      {"leakage twice", lib("cell(X) { cell_leakage_power : 1; cell_leakage_power : 1; }"),
       "duplicate cell_leakage_power", "cell_leakage_power : 1; }"},
      {"cell two names", lib("cell(X, Y) { }"), "cell requires exactly one argument", "cell("},
      {"cell no name", lib("cell() { }"), "cell requires exactly one argument", "cell("},
      {"cell empty name", lib("cell(\"\") { }"), "cell requires exactly one argument", "cell("},
      {"cell 9A", lib("cell(9A) { }"), "invalid cell name", "cell("},
      {"cell missing area", lib("cell(X) { cell_leakage_power : 0; }"), "cell is missing area", "cell("},
      {"cell missing leakage", lib("cell(X) { area : 1; }"), "cell is missing cell_leakage_power", "cell("},
      {"unknown cell construct", lib("cell(X) { cell_footprint : inv; }"),
       "unsupported cell construct `cell_footprint`", "cell_footprint"},
      {"pin direction in", buf_with("", "direction : in;", kTables), "unsupported pin direction",
       "direction : in"},
      {"pin without direction", lib("cell(X) { area : 1; cell_leakage_power : 0; pin(A) { capacitance : 1; } }"),
       "pin is missing direction", "pin("},
      {"pin bad name", lib("cell(X) { pin(\"A B\") { } }"), "invalid pin name", "pin("},
      {"pin capacitance twice", lib("cell(X) { pin(A) { capacitance : 1; capacitance : 1; } }"),
       "duplicate pin capacitance", "capacitance : 1; }"},
      {"unknown pin construct", lib("cell(X) { pin(A) { clock : true; } }"), "unsupported pin construct `clock`",
       "clock"},
      {"function apostrophe", buf_with("", "function : \"A'\";", kTables), "unsupported Boolean function token",
       "function"},
      {"function juxtaposed", buf_with("", "function : \"A A\";", kTables),
       "unsupported token follows Boolean function", "function"},
      {"function operators bare", buf_with("", "function : A & A;", kTables), "function is missing `;`",
       "function"},
      {"function twice", buf_with("", "function : A; function : A;", kTables), "duplicate pin function",
       "function : A; timing"},
      {"timing label", buf_with("", "", "") + "", "", ""},  // placeholder replaced below
  };
  std::vector<Case> all = cases;
  all.pop_back();
  const std::vector<Case> more = {
      {"timing label", lib("cell(X) { pin(Y) { timing(x) { } } }"), "timing group label is unsupported", "timing("},
      {"timing without parentheses", lib("cell(X) { pin(Y) { timing { } } }"), "expected `(`", "{ } }"},
      {"when", buf_with("", "", "when : \"A\"; " + kTables), "conditional timing arcs are unsupported", "when"},
      {"related pin bad", lib("cell(X) { pin(Y) { timing() { related_pin : \"1\"; } } }"), "invalid related pin",
       "related_pin"},
      {"timing type", lib("cell(X) { pin(Y) { timing() { timing_type : \"preset\"; } } }"), "unsupported timing_type",
       "timing_type"},
      {"missing related pin", lib("cell(X) { pin(Y) { timing() { timing_type : combinational; } } }"),
       "timing arc is missing related_pin", "timing("},
      {"missing timing type", lib("cell(X) { pin(Y) { timing() { related_pin : A; } } }"),
       "timing arc is missing timing_type", "timing("},
      {"unknown timing construct", buf_with("", "", "timing_sense : positive_unate; " + kTables),
       "unsupported timing construct `timing_sense`", "timing_sense"},
      {"template", buf_with("", "", "cell_rise(template_7x7) { values(1); }"),
       "timing table must use scalar or explicit_1d shape", "cell_rise"},
      {"table twice", buf_with("", "", kTables + " cell_fall(scalar) { values(0.04); }"), "duplicate cell_fall",
       "cell_fall(scalar) { values(0.04); } }"},
      {"scalar with index", buf_with("", "", "cell_rise(scalar) { index_1(1); values(1); }"),
       "scalar table requires one value and no index_1", "cell_rise"},
      {"scalar with two values", buf_with("", "", "cell_rise(scalar) { values(\"1, 2\"); }"),
       "scalar table requires one value and no index_1", "cell_rise"},
      {"explicit three and two", buf_with("", "", "cell_rise(explicit_1d) { index_1(\"1,2,3\"); values(\"1,2\"); }"),
       "explicit_1d table requires equal non-empty index_1 and values", "cell_rise"},
      {"explicit without index", buf_with("", "", "cell_rise(explicit_1d) { values(\"1\"); }"),
       "explicit_1d table requires equal non-empty index_1 and values", "cell_rise"},
      {"index_2", buf_with("", "", "cell_rise(explicit_1d) { index_1(1); index_2(1); }"),
       "two-dimensional tables are unsupported", "cell_rise"},
      {"values two arguments", buf_with("", "", "cell_rise(scalar) { values(0.1, 0.2); }"),
       "values requires exactly one argument", "values"},
      {"values missing semicolon", buf_with("", "", "cell_rise(scalar) { values(0.1) }"), "expected `;`",
       "} } }"},
      {"values empty piece", buf_with("", "", "cell_rise(scalar) { values(\"1,,2\"); }"),
       "values must be a bounded non-negative decimal", "values"},
      {"values twice", buf_with("", "", "cell_rise(scalar) { values(1); values(1); }"), "duplicate values",
       "values(1); }"},
      {"unknown table construct", buf_with("", "", "cell_rise(scalar) { variable_1 : x; }"),
       "unsupported table construct `variable_1`", "variable_1"},
      {"table missing values", buf_with("", "", "cell_rise(scalar) { }"), "table is missing values", "cell_rise"},
      {"final validation", buf_with("", "function : Z;", kTables),
       "invalid Liberty semantic model: function on `BUF/Y` references missing pin `Z`", ""},
  };
  all.insert(all.end(), more.begin(), more.end());
  for (const auto& c : all) {
    SCOPED_TRACE(c.name);
    auto r = ls::parse_liberty_semantic_subset_v1(c.input);
    ASSERT_FALSE(r.has_value());
    const auto& e = r.error();
    if (e.kind == LibertySemanticErrorKind::Parse) {
      const std::size_t at = c.needle.empty() ? 0 : c.input.rfind(c.needle) + c.delta;
      EXPECT_EQ(e.message, c.display);
      EXPECT_EQ(e.offset, at);
    } else {
      EXPECT_EQ(e.display(), c.display);
    }
  }
}

TEST(LibertyParser, InputAndTokenLimitsAreExact) {
  EXPECT_EQ(ls::parse_liberty_semantic_subset_v1(std::string(67108864, ' ')).error(),
            ls::LibertySemanticError::parse("expected name", 0));
  const auto too_large = ls::parse_liberty_semantic_subset_v1(std::string(67108865, ' ')).error();
  EXPECT_EQ(too_large.display(), "Liberty semantic input exceeds 67108864 bytes");
  EXPECT_EQ(ls::parse_liberty_semantic_subset_v1(std::string(1000000, ';')).error(),
            ls::LibertySemanticError::parse("expected unquoted name", 0));
  EXPECT_EQ(ls::parse_liberty_semantic_subset_v1(std::string(1000001, ';')).error(),
            ls::LibertySemanticError::parse("token count exceeds the bounded limit", 1000000));
  EXPECT_EQ(ls::LibertySemanticError::parse("m", 0).display(), "Liberty semantic parse error at byte 0: m");
}

TEST(LibertyParser, SortsCellsAndGivesTheSameModelForTheSameBytes) {
  const std::string text = lib(
      "cell(INV) { area : 1; cell_leakage_power : 0; pin(A) { direction : input; capacitance : 1; }"
      " pin(Y) { direction : output; function : \"!A\"; } }"
      "cell(AND2) { area : 2; cell_leakage_power : 0; pin(B) { direction : input; capacitance : 1; }"
      " pin(A) { direction : input; capacitance : 1; } pin(Y) { direction : output; function : \"A & B\"; } }");
  auto a = ls::parse_liberty_semantic_subset_v1(text);
  ASSERT_TRUE(a.has_value()) << a.error().display();
  EXPECT_EQ(a->cells[0].name, "AND2");
  EXPECT_EQ(a->cells[1].name, "INV");
  EXPECT_EQ(a->cells[0].pins[0].name, "A");
  EXPECT_EQ(*a, *ls::parse_liberty_semantic_subset_v1(text));
}

// --------------------------------------------------------------- writer

TEST(LibertyWriter, TheCanonicalExampleIsItsOwnCanonicalText) {
  const std::string canonical = data("liberty_canonical.lib");
  auto m = ls::parse_liberty_semantic_subset_v1(canonical);
  ASSERT_TRUE(m.has_value()) << m.error().display();
  EXPECT_EQ(*ls::export_canonical_liberty_subset_v1(*m), canonical);
  EXPECT_EQ(std::count(canonical.begin(), canonical.end(), '\n'), 27);
  const std::string library = data("liberty_library.lib");
  EXPECT_EQ(*ls::export_canonical_liberty_subset_v1(parsed(library)), library);
  EXPECT_EQ(*ls::export_canonical_liberty_subset_v1(parsed(data("liberty_reordered.lib"))), library);
}

TEST(LibertyWriter, EmptyLibraryAndPlainPins) {
  auto m = parsed(data("liberty_canonical.lib"));
  auto empty = m;
  empty.cells.clear();
  EXPECT_EQ(*ls::export_canonical_liberty_subset_v1(empty),
            "library(lib0) {\n  time_unit : \"1ps\";\n  capacitive_load_unit(1, ff);\n"
            "  leakage_power_unit : \"1nW\";\n}\n");
  auto plain = m;
  plain.cells[0].pins[1].function.reset();
  plain.cells[0].pins[1].timing_arcs.clear();
  const auto text = *ls::export_canonical_liberty_subset_v1(plain);
  EXPECT_NE(text.find("    pin(Y) {\n      direction : output;\n    }\n"), std::string::npos) << text;
}

// ----------------------------------------------------------- round trip

TEST(LibertyRoundTrip, RecordOfTheExampleAndOfAReorderedLibrary) {
  const std::string canonical = data("liberty_library.lib");
  const std::string reordered = data("liberty_reordered.lib");
  auto a = ls::parse_and_verify_liberty_semantic_subset_v1(canonical);
  auto b = ls::parse_and_verify_liberty_semantic_subset_v1(reordered);
  ASSERT_TRUE(a.has_value()) << a.error().display();
  ASSERT_TRUE(b.has_value()) << b.error().display();
  EXPECT_EQ(a->schema, "tessavirn.eda.liberty-semantic-round-trip.v1");
  EXPECT_EQ(a->source_sha256, quor_base::hash::sha256_hex(canonical));
  EXPECT_EQ(b->source_sha256, quor_base::hash::sha256_hex(reordered));
  EXPECT_EQ(a->canonical_liberty_sha256, quor_base::hash::sha256_hex(canonical));
  EXPECT_EQ(a->canonical_byte_length, canonical.size());
  EXPECT_TRUE(a->independently_verified);
  auto differing_source = *b;
  differing_source.source_sha256 = a->source_sha256;
  EXPECT_EQ(differing_source, *a);

  auto inventory = ls::read_canonical_inventory(canonical);
  ASSERT_TRUE(inventory.has_value());
  EXPECT_EQ(*inventory, ls::model_inventory(a->model));
  EXPECT_EQ(inventory->capacitance_unit, "1pf");
  EXPECT_EQ(inventory->cell_count, 3u);
  EXPECT_EQ(inventory->pin_count, 8u);
  EXPECT_EQ(inventory->function_count, 2u);
  EXPECT_EQ(inventory->timing_arc_count, 6u);
  EXPECT_EQ(inventory->timing_table_count, 12u);
  EXPECT_EQ(inventory->timing_table_point_count, 13u);
  std::string json;
  inventory->write_json(json);
  EXPECT_EQ(json,
            "{\"library_name\":\"cells\",\"time_unit\":\"1ns\",\"capacitance_unit\":\"1pf\","
            "\"leakage_power_unit\":\"1uW\",\"cell_count\":3,\"pin_count\":8,\"function_count\":2,"
            "\"timing_arc_count\":6,\"timing_table_count\":12,\"timing_table_point_count\":13}");
  EXPECT_EQ(a->independent_readback_sha256, quor_base::hash::sha256_hex(json));

  std::string record;
  a->write_json(record);
  auto back = ls::LibertySemanticRoundTripV1::read_json(record);
  ASSERT_TRUE(back.has_value()) << back.error().describe();
  EXPECT_EQ(*back, *a);
  EXPECT_FALSE(ls::LibertySemanticRoundTripV1::read_optional_json("null")->has_value());
  EXPECT_EQ(**ls::LibertySemanticRoundTripV1::read_optional_json(record), *a);
}

TEST(LibertyRoundTrip, SeventeenOperandChainCannotBeReadBack) {
  const std::string text = buf_with("", "function : \"" + chain(17, "&") + "\";", kTables);
  std::string pins;
  for (int i = 0; i < 17; ++i) pins += " pin(A" + std::to_string(i) + ") { direction : input; capacitance : 1; }";
  const std::string lib_text = lib("cell(AND17) { area : 1; cell_leakage_power : 0;" + pins +
                                   " pin(Y) { direction : output; function : \"" + chain(17, "&") + "\"; } }");
  auto model = ls::parse_liberty_semantic_subset_v1(lib_text);
  ASSERT_TRUE(model.has_value()) << model.error().display();
  auto canonical = ls::export_canonical_liberty_subset_v1(*model);
  ASSERT_TRUE(canonical.has_value());
  const auto at = canonical->find("function");
  auto r = ls::verify_liberty_semantic_round_trip_v1(*model);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), ls::LibertySemanticError::parse("Boolean function nesting exceeds the bounded limit", at));
}

TEST(LibertyRoundTrip, ReReadRefusesAtTheLineIndex) {
  const std::string canonical = data("liberty_canonical.lib");
  auto lines_of = [](const std::string& t) {
    std::vector<std::string> v;
    std::stringstream s(t);
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
  };
  auto join = [](const std::vector<std::string>& v) {
    std::string t;
    for (const auto& l : v) t += l + "\n";
    return t;
  };
  const auto base = lines_of(canonical);
  struct Case {
    std::string name;
    std::function<void(std::vector<std::string>&)> edit;
    std::string message;
    std::uint64_t index;
  };
  const std::vector<Case> cases = {
      {"blank line", [](auto& v) { v.insert(v.begin() + 5, ""); }, "invalid canonical inventory line", 5},
      {"line after the library", [](auto& v) { v.push_back("x"); }, "invalid canonical inventory line", 27},
      {"second closing brace", [](auto& v) { v.push_back("}"); }, "invalid canonical inventory line", 27},
      {"closing brace first", [](auto& v) { v.insert(v.begin(), "}"); }, "unexpected canonical group terminator", 0},
      {"header", [](auto& v) { v[0] = "library(lib0){"; }, "malformed canonical group header", 0},
      {"header name", [](auto& v) { v[4] = "  cell(9) {"; }, "invalid canonical group name", 4},
      {"library line", [](auto& v) { v[1] = "  voltage_unit : \"1V\";"; }, "unsupported canonical library line", 1},
      {"capacitance call", [](auto& v) { v[2] = "  capacitive_load_unit(1, ff)"; }, "malformed canonical call", 2},
      {"capacitance unit", [](auto& v) { v[2] = "  capacitive_load_unit(2, ff);"; },
       "invalid canonical capacitance unit", 2},
      {"quoted attribute", [](auto& v) { v[1] = "  time_unit : 1ps;"; }, "malformed canonical quoted attribute", 1},
      {"cell line", [](auto& v) { v[5] = "    area = 1.5;"; }, "unsupported canonical cell line", 5},
      {"plain attribute", [](auto& v) { v[5] = "    area : 1.5"; }, "malformed canonical attribute", 5},
      {"pin line", [](auto& v) { v[9] = "      clock : true;"; }, "unsupported canonical pin line", 9},
      {"timing line", [](auto& v) { v[15] = "        when : \"A\";"; }, "unsupported canonical timing line", 15},
      {"table header", [](auto& v) { v[17] = "        cell_rise(scalar){"; }, "malformed canonical timing table", 17},
      {"table shape", [](auto& v) { v[17] = "        cell_rise(tmpl) {"; }, "unsupported canonical timing table shape",
       17},
      {"table line", [](auto& v) { v[18] = "          index_2(\"1\");"; }, "unsupported canonical table line", 18},
      {"decimal call", [](auto& v) { v[18] = "          values(1);"; }, "malformed canonical decimal call", 18},
      {"decimal list", [](auto& v) { v[18] = "          values(\"1,,2\");"; },
       "values must be a bounded non-negative decimal", 18},
      {"incomplete", [](auto& v) { v.pop_back(); }, "canonical inventory is structurally incomplete", 0},
      {"empty", [](auto& v) { v.clear(); }, "canonical inventory is structurally incomplete", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = base;
    c.edit(v);
    auto r = ls::read_canonical_inventory(join(v));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), ls::LibertySemanticError::parse(c.message, c.index));
  }
  // Indentation and a carriage return before the line feed play no part.
  std::string crlf;
  for (const auto& l : base) crlf += "\t" + l + "\r\n";
  EXPECT_TRUE(ls::read_canonical_inventory(crlf).has_value());
}

// ----------------------------------------------------------------- JSON

TEST(LibertyModelJson, WritesDeclarationOrderAndReadsStrictly) {
  auto m = parsed(data("liberty_canonical.lib"));
  std::string json;
  m.write_json(json);
  EXPECT_EQ(json,
            "{\"schema\":\"tessavirn.eda.liberty-semantic-model.v1\",\"subset_id\":\"liberty-common-ascii-semantic-r1\","
            "\"library_name\":\"lib0\",\"time_unit\":\"picosecond\",\"capacitance_unit\":\"femtofarad\","
            "\"leakage_power_unit\":\"nanowatt\",\"cells\":[{\"name\":\"BUF\",\"area\":\"1.5\","
            "\"cell_leakage_power\":\"0.02\",\"pins\":[{\"name\":\"A\",\"direction\":\"input\",\"capacitance\":"
            "\"0.0012\",\"timing_arcs\":[]},{\"name\":\"Y\",\"direction\":\"output\",\"function\":{\"kind\":"
            "\"variable\",\"name\":\"A\"},\"timing_arcs\":[{\"related_pin\":\"A\",\"timing_type\":\"combinational\","
            "\"cell_rise\":{\"index_1\":[],\"values\":[\"1\"]},\"cell_fall\":{\"index_1\":[],\"values\":[\"2\"]}}]}]}]}");
  EXPECT_EQ(*ls::LibertySemanticModelV1::read_json(json), m);

  using Pin = ls::LibertyPinV1;
  auto plain = quor_json::read<Pin>(
      "{\"timing_arcs\":[],\"function\":null,\"capacitance\":null,\"direction\":\"inout\",\"name\":\"P\"}");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(quor_json::to_compact(*plain), "{\"name\":\"P\",\"direction\":\"inout\",\"timing_arcs\":[]}");
  auto arc = quor_json::read<ls::LibertyTimingArcV1>("[\"A\",{\"hold_falling\":null}]");
  ASSERT_TRUE(arc.has_value());
  EXPECT_EQ(arc->timing_type, ls::LibertyTimingTypeV1::HoldFalling);
  EXPECT_FALSE(arc->cell_rise.has_value());
  struct Bad {
    std::string json;
    std::string fragment;
  };
  for (const auto& b : std::vector<Bad>{
           {"{\"name\":\"P\",\"direction\":\"Input\",\"timing_arcs\":[]}", "unknown variant `Input`"},
           {"{\"name\":\"P\",\"Direction\":\"input\",\"timing_arcs\":[]}", "unknown field `Direction`"},
           {"{\"name\":\"P\",\"name\":\"P\",\"direction\":\"input\",\"timing_arcs\":[]}", "duplicate field `name`"},
           {"{\"name\":\"P\",\"direction\":\"input\"}", "missing field `timing_arcs`"},
           {"[\"P\",\"input\",null,null]", "struct LibertyPinV1 with 5 elements"},
           {"{\"name\":\"P\",\"direction\":\"input\",\"capacitance\":1,\"timing_arcs\":[]}", "invalid type"},
           {"7", "struct LibertyPinV1"},
       }) {
    SCOPED_TRACE(b.json);
    auto r = quor_json::read<Pin>(b.json);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().describe().find(b.fragment), std::string::npos) << r.error().describe();
  }
  auto round = quor_json::read<ls::LibertySemanticRoundTripV1>("[\"a\"]");
  ASSERT_FALSE(round.has_value());
  EXPECT_NE(round.error().describe().find("struct LibertySemanticRoundTripV1 with 9 elements"), std::string::npos);
}

}  // namespace
