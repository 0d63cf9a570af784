#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_engine/artifact_store/symbols_document.hpp"

namespace {

using quor_rtl_engine::artifact_store::SvSymbolsV2;

constexpr std::string_view kExample =
    R"({"schemaVersion":"sv-symbols.v2","modules":[{"name":"top","symbols":[{"name":"clk","kind":"net","loc":{"path":"rtl/top.sv","line":3,"column":9}}],"references":[],"syntax":[],"diagnostics":[],"constValues":[],"widths":[],"generateExpansion":[]}],"resolveStats":{"resolved":0,"unresolved":0,"skippedConstructs":0}})";

// One module whose symbol list is `symbols` and whose constant list is
// `consts`; everything else empty.
std::string doc(std::string_view symbols, std::string_view consts = "") {
  return std::string(R"({"schemaVersion":"sv-symbols.v2","modules":[{"name":"top","symbols":[)") + std::string(symbols) +
         R"(],"references":[],"syntax":[],"diagnostics":[],"constValues":[)" + std::string(consts) +
         R"(],"widths":[],"generateExpansion":[]}],"resolveStats":{"resolved":0,"unresolved":0,"skippedConstructs":0}})";
}

TEST(SymbolsDocument, ExampleRoundTripsByteForByte) {
  auto d = SvSymbolsV2::read_json(kExample);
  ASSERT_TRUE(d) << d.error().describe();
  EXPECT_EQ(d->to_compact_json(), kExample);
  EXPECT_EQ(d->modules.at(0).symbols.at(0).loc.column, 9u);
}

TEST(SymbolsDocument, ReadsToCanonicalForm) {
  struct Case {
    std::string name, input, canonical;
  };
  const std::string loc = R"({"path":"a.sv","line":1,"column":2})";
  const std::vector<Case> cases = {
      {"unknown keys dropped, nested or repeated",
       doc(R"({"name":"s","kind":"k","loc":{"path":"a.sv","offset":17,"line":1,"x":{"y":[[]]},"x":1,"column":2}})"),
       doc(R"({"name":"s","kind":"k","loc":)" + loc + "}")},
      {"explicit nulls of optional values", doc(R"({"name":"s","kind":"k","loc":)" + loc + R"(,"constValue":null,"width":null})"),
       doc(R"({"name":"s","kind":"k","loc":)" + loc + "}")},
      {"array form and whitespace", doc(R"([ "s" , "k" , ["a.sv",1,2] , null , null ])"),
       doc(R"({"name":"s","kind":"k","loc":)" + loc + "}")},
      {"most negative value kept in full",
       doc("", R"({"name":"c","value":{"status":"ok","value":-170141183460469231731687303715884105728,"expr":"e"},"loc":)" + loc + "}"),
       doc("", R"({"name":"c","value":{"status":"ok","value":-170141183460469231731687303715884105728,"expr":"e"},"loc":)" + loc + "}")},
      {"negative zero", doc("", R"({"name":"c","value":{"status":"ok","value":-0,"expr":"e"},"loc":)" + loc + "}"),
       doc("", R"({"name":"c","value":{"status":"ok","value":0,"expr":"e"},"loc":)" + loc + "}")},
      {"escapes reduced", doc(R"({"name":"\u001f\/\u00e9","kind":"k","loc":)" + loc + "}"),
       doc("{\"name\":\"\\u001f/\xC3\xA9\",\"kind\":\"k\",\"loc\":" + loc + "}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = SvSymbolsV2::read_json(c.input);
    ASSERT_TRUE(d) << d.error().describe();
    EXPECT_EQ(d->to_compact_json(), c.canonical);
  }
}

TEST(SymbolsDocument, RefusesMalformedRecordsWithTheirMessages) {
  struct Case {
    std::string name, input, message;  // message without its position
  };
  const std::string loc = R"({"path":"a.sv","line":1,"column":2})";
  auto constant = [&](std::string_view value) {
    return doc("", R"({"name":"c","value":{"status":"ok","value":)" + std::string(value) + R"(,"expr":"e"},"loc":)" + loc + "}");
  };
  const std::vector<Case> cases = {
      {"duplicate line", doc(R"({"name":"s","kind":"k","loc":{"path":"a","line":1,"line":1,"column":2}})"),
       "duplicate field `line`"},
      {"duplicate after null",
       doc(R"({"name":"s","kind":"k","loc":)" + loc + R"(,"constValue":null,"constValue":null})"),
       "duplicate field `constValue`"},
      {"missing line reported first", doc(R"({"name":"s","kind":"k","loc":{"path":"a"}})"), "missing field `line`"},
      {"null location", doc(R"({"name":"s","kind":"k","loc":null})"), "invalid type: null, expected struct SvLoc"},
      {"short array form", doc(R"({"name":"s","kind":"k","loc":["a",1]})"),
       "invalid length 2, expected struct SvLoc with 3 elements"},
      {"long array form", doc(R"({"name":"s","kind":"k","loc":["a",1,2,3]})"), "trailing characters"},
      {"line beyond u64", doc(R"({"name":"s","kind":"k","loc":{"path":"a","line":18446744073709551616,"column":2}})"),
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {"negative line", doc(R"({"name":"s","kind":"k","loc":{"path":"a","line":-1,"column":2}})"),
       "invalid value: integer `-1`, expected u64"},
      {"value beyond i128", constant("170141183460469231731687303715884105728"), "number out of range"},
      {"value as a string", constant(R"("5")"), "invalid number"},
      {"value with a fraction", constant("5.5"), "expected `,` or `}`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = SvSymbolsV2::read_json(c.input);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message, c.message);
  }
}

}  // namespace
