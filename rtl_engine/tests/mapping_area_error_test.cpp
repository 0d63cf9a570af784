#include <gtest/gtest.h>

#include <string>

#include "base/num/checked.hpp"
#include "rtl_engine/mapping/direct_cell_map_error.hpp"
#include "rtl_engine/tests/mapping_test_print.hpp"
#include "rtl_engine/mapping/liberty_area.hpp"

namespace {

using quor_base::num::u128;
using quor_rtl_engine::mapping::DirectCellMapError;
using quor_rtl_engine::mapping::LibertyArea;
using quor_rtl_engine::mapping::scale_units;

TEST(DirectCellMapError, MessagesFillTheirPlaceholdersVerbatim) {
  struct Case {
    DirectCellMapError error;
    std::string message;
  };
  const Case cases[] = {
      {DirectCellMapError::netlist_too_large(), "logic netlist exceeds 16777216 bytes"},
      {DirectCellMapError::liberty_too_large(), "Liberty input exceeds 67108864 bytes"},
      {DirectCellMapError::invalid_netlist_json("expected value at line 1 column 1"),
       "logic netlist is not strict schema JSON: expected value at line 1 column 1"},
      {DirectCellMapError::invalid_netlist("logic netlist must contain an output port"),
       "logic netlist validation failed: logic netlist must contain an output port"},
      {DirectCellMapError::unsupported_netlist_schema("x-9"),
       "logic netlist schema `x-9` is unavailable to current mapping backends"},
      {DirectCellMapError::liberty_utf8(), "Liberty input is not UTF-8"},
      {DirectCellMapError::liberty_parse(17, "unterminated quoted string"),
       "Liberty parse error at byte 17: unterminated quoted string"},
      {DirectCellMapError::library_cardinality(), "Liberty input must contain exactly one library group"},
      {DirectCellMapError::duplicate_cell("AND2_X1"), "duplicate Liberty cell `AND2_X1`"},
      {DirectCellMapError::duplicate_pin("AND2_X1", "A"), "duplicate pin `A` in Liberty cell `AND2_X1`"},
      {DirectCellMapError::duplicate_cell_field("DFF", "ff"), "duplicate `ff` in Liberty cell `DFF`"},
      {DirectCellMapError::duplicate_pin_field("INV", "Y", "direction"),
       "duplicate `direction` in Liberty pin `INV/Y`"},
      {DirectCellMapError::invalid_area("0.0"), "invalid positive Liberty area `0.0`"},
      {DirectCellMapError::missing_area("BUF"), "function-equivalent Liberty cell `BUF` has no area"},
      {DirectCellMapError::invalid_function("MUX", "pin(Y).function"),
       "invalid Boolean function in Liberty cell `MUX` field `pin(Y).function`"},
      {DirectCellMapError::ambiguous_dff_state_output("DFF"), "Liberty DFF cell `DFF` has ambiguous state outputs"},
      {DirectCellMapError::missing_direct_cell("dff_posedge_async_preset_active_low"),
       "no direct Liberty cell covers generic kind `dff_posedge_async_preset_active_low`"},
      {DirectCellMapError::resource_limit("mapped cell count"),
       "Liberty resource limit exceeded: mapped cell count"},
      {DirectCellMapError::area_overflow(), "mapped area arithmetic overflow"},
      // Braces inside a carried text are not placeholders.
      {DirectCellMapError::duplicate_cell("{pin}"), "duplicate Liberty cell `{pin}`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.error.fmt(), c.message);
  }
}

TEST(DirectCellMapError, DeveloperTextNamesTheKind) {
  EXPECT_EQ(DirectCellMapError::area_overflow().developer_text(), "AreaOverflow");
  EXPECT_EQ(DirectCellMapError::duplicate_pin("C", "P").developer_text(),
            "DuplicatePin { cell: \"C\", pin: \"P\" }");
}

TEST(LibertyArea, ParsesAcceptedTextsToNormalisedFields) {
  struct Case {
    std::string text;
    u128 units;
    std::uint32_t scale;
    std::string canonical;
  };
  const Case cases[] = {
      {"1.50", 15, 1, "1.5"},
      {" +2.000 ", 2, 0, "2.0"},
      {"12.5E-3", 125, 4, "0.0125"},
      {"3e2", 300, 0, "300.0"},
      {"5.", 5, 0, "5.0"},
      {"0.25e1", 25, 1, "2.5"},
      {"007", 7, 0, "7.0"},
      {"0.05", 5, 2, "0.05"},
      {"0.000000000001", 1, 12, "0.000000000001"},
      {"1.0000000000000e1", 10, 0, "10.0"},
      {"999999999999999999", 999999999999999999ULL, 0, "999999999999999999.0"},
      {"1e17", 100000000000000000ULL, 0, "100000000000000000.0"},
      {"0000000000000000000001", 1, 0, "1.0"},
      {"1e-12", 1, 12, "0.000000000001"},
      {"1e+0", 1, 0, "1.0"},
      {"2e-0005", 2, 5, "0.00002"},
      {"\u00a0\u20034.5\u3000", 45, 1, "4.5"},  // Unicode white space at both ends
      {"\t\n 8 \r", 8, 0, "8.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto a = LibertyArea::parse(c.text);
    ASSERT_TRUE(a.has_value()) << a.error().fmt();
    EXPECT_TRUE(a->units == c.units);
    EXPECT_EQ(a->scale, c.scale);
    EXPECT_EQ(a->canonical(), c.canonical);
    // The canonical text reads back to the same fields.
    auto again = LibertyArea::parse(a->canonical());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *a);
  }
}

TEST(LibertyArea, RejectsInvalidTextsCarryingTheTrimmedText) {
  struct Case {
    std::string text;
    std::string carried;
  };
  const Case cases[] = {
      {"0", "0"}, {"0.000", "0.000"}, {"0e5", "0e5"}, {"-1", "-1"}, {"", ""}, {"+", ""},
      {" +abc ", "abc"}, {"++1", "+1"}, {".5", ".5"}, {"1.2.3", "1.2.3"}, {"1,5", "1,5"},
      {"1_000", "1_000"}, {"0x10", "0x10"}, {"inf", "inf"}, {"1e", "1e"}, {"1e+", "1e+"},
      {"1e-", "1e-"}, {"e5", "e5"}, {"1.5e3e2", "1.5e3e2"}, {"1e1.5", "1e1.5"},
      {"1.0000000000000", "1.0000000000000"}, {"1000000000000000000", "1000000000000000000"},
      {"1e18", "1e18"}, {"0.5e18", "0.5e18"}, {"1e-13", "1e-13"}, {"1e2147483648", "1e2147483648"},
      {"1e-2147483649", "1e-2147483649"}, {"1e+-1", "1e+-1"}, {"1 .5", "1 .5"}, {"\u0661", "\u0661"},
      {"   ", ""}, {"\u3000\u00a0", ""},
      // Malformed UTF-8 is never white space and is kept in the carried text.
      {"1\xe3\x80", "1\xe3\x80"}, {"\x80 1", "\x80 1"}, {" 2\xff ", "2\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto a = LibertyArea::parse(c.text);
    ASSERT_FALSE(a.has_value());
    EXPECT_EQ(a.error(), DirectCellMapError::invalid_area(c.carried));
  }
}

TEST(LibertyArea, ExponentsAtTheSigned32BitEdgesAreReadNotRejectedAsSyntax) {
  // Both parse as exponents; the digit bounds then decide.
  EXPECT_FALSE(LibertyArea::parse("1e2147483647").has_value());
  EXPECT_FALSE(LibertyArea::parse("1e-2147483648").has_value());
  auto a = LibertyArea::parse("100e-2");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->canonical(), "1.0");
}

TEST(LibertyArea, AddsExactlyAndNormalises) {
  auto p = [](std::string_view t) { return *LibertyArea::parse(t); };
  struct Case {
    LibertyArea a, b;
    std::string sum;
  };
  const Case cases[] = {
      {p("1.5"), p("2.5"), "4.0"},
      {p("0.05"), p("1.5"), "1.55"},
      {p("0.05"), p("0.05"), "0.1"},
      {LibertyArea{}, p("0.125"), "0.125"},
      {LibertyArea{}, LibertyArea{}, "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sum);
    auto s = LibertyArea::checked_add(c.a, c.b);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->canonical(), c.sum);
  }
  auto tenth = LibertyArea::checked_add(p("0.05"), p("0.05"));
  EXPECT_TRUE(tenth->units == 1);
  EXPECT_EQ(tenth->scale, 1U);
}

TEST(LibertyArea, OverflowIsReportedAndOperandsStay) {
  const u128 max = ~static_cast<u128>(0);
  const LibertyArea big{max, 0};
  const LibertyArea one{1, 0};
  auto s = LibertyArea::checked_add(big, one);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error(), DirectCellMapError::area_overflow());
  EXPECT_TRUE(big.units == max);
  // Aligning scales can overflow before the addition does.
  auto aligned = LibertyArea::checked_add(LibertyArea{max / 10 + 1, 0}, LibertyArea{1, 1});
  ASSERT_FALSE(aligned.has_value());
  EXPECT_EQ(aligned.error(), DirectCellMapError::area_overflow());
}

TEST(LibertyArea, ScaleUnitsChecksThePowerAndTheProduct) {
  EXPECT_TRUE(*scale_units(7, 0) == 7);
  EXPECT_TRUE(*scale_units(1, 38) > 0);
  EXPECT_FALSE(scale_units(1, 39).has_value());
  EXPECT_FALSE(scale_units(0, 39).has_value());  // the power alone overflows
  EXPECT_FALSE(scale_units(4, 38).has_value());
}

TEST(LibertyArea, ComparesByExactValue) {
  auto p = [](std::string_view t) { return *LibertyArea::parse(t); };
  EXPECT_TRUE(LibertyArea::compare(p("1.5"), p("1.55")) < 0);
  EXPECT_TRUE(LibertyArea::compare(p("1.50"), p("15e-1")) == 0);
  EXPECT_TRUE(LibertyArea::compare(p("10"), p("2")) > 0);
  EXPECT_TRUE(LibertyArea::compare(p("999999999999999999"), p("0.000000000001")) > 0);
}

TEST(LibertyArea, MultipliesByCountAndNormalises) {
  auto p = [](std::string_view t) { return *LibertyArea::parse(t); };
  EXPECT_EQ(p("0.5").checked_mul_count(20)->canonical(), "10.0");
  EXPECT_EQ(p("0.125").checked_mul_count(3)->canonical(), "0.375");
  EXPECT_EQ(p("2").checked_mul_count(0)->canonical(), "0.0");
  auto over = LibertyArea{~static_cast<u128>(0) / 2, 0}.checked_mul_count(3);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), DirectCellMapError::area_overflow());
}

}  // namespace
