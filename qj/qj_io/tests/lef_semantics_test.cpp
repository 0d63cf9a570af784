// The LEF semantic road: exact decimals, validation and canonical order, the
// subset parser with its located refusals, the canonical writer, the
// independent readback and the round trip.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/testing/testing.hpp"
#include "qj/qj_io/lef_semantics/parser.hpp"
#include "qj/qj_io/lef_semantics/readback.hpp"
#include "qj/qj_io/lef_semantics/round_trip.hpp"
#include "qj/qj_io/lef_semantics/validation.hpp"
#include "qj/qj_io/lef_semantics/writer.hpp"

namespace {

using namespace qj_io::lef_semantics;

std::string data(std::string_view name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/" + std::string(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kHead = "VERSION 5.8 ;\nUNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\n";
const std::string kLayer = "LAYER M1\n  TYPE ROUTING ;\n  DIRECTION HORIZONTAL ;\nEND M1\n";

std::string lib(std::string_view body) { return kHead + kLayer + std::string(body) + "END LIBRARY\n"; }

std::string parse_display(std::string_view text) {
  auto m = parse_lef_semantic_subset_v1(text);
  return m ? std::string("ok") : m.error().display();
}

TEST(LefDecimal, NormalisesAndCompares) {
  struct Case {
    std::string text;
    std::string result;
  };
  const Case cases[] = {
      {"+5", "5"},
      {"007", "7"},
      {"5.", "5"},
      {".5", "0.5"},
      {"1.50", "1.5"},
      {"-0.000", "0"},
      {"-0", "0"},
      {"-.5", "-0.5"},
      {"1.000000000000", "1"},
      {"0000000000000000000001", "1"},
      {"1000000000000000", "1000000000000000"},
      {"", "must be a decimal"},
      {"-", "must be a plain decimal"},
      {"+", "must be a plain decimal"},
      {".", "must be a plain decimal"},
      {"1.2.3", "must be a plain decimal"},
      {"1e3", "must be a plain decimal"},
      {" 1", "must be a plain decimal"},
      {"+-1", "must be a plain decimal"},
      {"1.0000000000000", "exceeds 12 fractional digits"},
      {"1000000000000000.5", "exceeds the bounded numeric range"},
      {"1000000000000001", "exceeds the bounded numeric range"},
      {std::string(25, '9'), "exceeds the bounded numeric range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = normalize_decimal(c.text);
    EXPECT_EQ(r ? *r : r.error(), c.result);
  }
  EXPECT_TRUE(decimal_cmp("-10", "-2") < 0);
  EXPECT_TRUE(decimal_cmp("-0.5", "0") < 0);
  EXPECT_TRUE(decimal_cmp("0.5", "1") < 0);
  EXPECT_TRUE(decimal_cmp("9", "10") < 0);
  EXPECT_TRUE(decimal_cmp("1.5", "1.5") == 0);
  EXPECT_TRUE(decimal_cmp("2.05", "2.5") < 0);
  EXPECT_TRUE(decimal_cmp("-2.5", "-2.05") < 0);
  // The canonical order is by text, not value.
  EXPECT_TRUE(rect_cmp(LefRectV1{"10", "0", "1", "1"}, LefRectV1{"9", "0", "1", "1"}) < 0);
  EXPECT_TRUE(rect_cmp(LefRectV1{"-1", "0", "1", "1"}, LefRectV1{"-2", "0", "1", "1"}) < 0);
}

TEST(LefSemanticWriter, TheExampleIsItsOwnCanonicalText) {
  const std::string canonical = data("library.lef");
  auto m = parse_lef_semantic_subset_v1(canonical);
  ASSERT_TRUE(m.has_value()) << m.error().display();
  auto text = export_canonical_lef_subset_v1(*m);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, canonical);
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 25);
  auto reordered = parse_lef_semantic_subset_v1(data("library_reordered.lef"));
  ASSERT_TRUE(reordered.has_value()) << reordered.error().display();
  EXPECT_EQ(*reordered, *m);
  EXPECT_EQ(*export_canonical_lef_subset_v1(*reordered), canonical);
}

TEST(LefSemanticWriter, SmallModelsAndOrders) {
  LefSemanticModelV1 m;
  m.schema = std::string(kLefModelSchema);
  m.subset_id = std::string(kLefSubsetId);
  m.version = "5.8";
  m.database_units_per_micron = 1000;
  EXPECT_EQ(*export_canonical_lef_subset_v1(m),
            "VERSION 5.8 ;\nUNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\nEND LIBRARY\n");
  m.layers = {LefLayerV1{"M2", LefLayerTypeV1::Cut, {}, {}, {}, {}, {}, {}},
              LefLayerV1{"M1", LefLayerTypeV1::Masterslice, {}, {}, {}, {}, {}, {}}};
  m.sites = {LefSiteV1{"core", {"CORE", "WELLTAP"}, {LefSymmetryV1::Y, LefSymmetryV1::X}, {"1", "2"}}};
  m.macros = {LefMacroV1{"INV", {"CORE"}, {"0", "0"}, {"1", "2"}, {}, {}, {}, {}}};
  EXPECT_EQ(*export_canonical_lef_subset_v1(m),
            "VERSION 5.8 ;\nUNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\nLAYER M1\n  TYPE MASTERSLICE ;\nEND M1\n"
            "LAYER M2\n  TYPE CUT ;\nEND M2\nSITE core\n  CLASS CORE WELLTAP ;\n  SYMMETRY X Y ;\n  SIZE 1 BY 2 ;\n"
            "END core\nMACRO INV\n  CLASS CORE ;\n  ORIGIN 0 0 ;\n  SIZE 1 BY 2 ;\nEND INV\nEND LIBRARY\n");
  m.version = "1.50";
  EXPECT_EQ(export_canonical_lef_subset_v1(m).error().display(), "invalid LEF semantic model: version is not canonical");
}

TEST(LefSemanticParser, RefusesDeparturesFromTheSubsetAtTheirToken) {
  struct Case {
    const char* name;
    std::string text;
    std::string display;
  };
  const std::string ok = "ok";
  const std::string mac = "MACRO INV\n  CLASS CORE ;\n  ORIGIN 0 0 ;\n  SIZE 1 BY 2 ;\n";
  const Case cases[] = {
      {"empty", "", "LEF semantic input is empty"},
      {"not UTF-8", "VERSION 5.8 ;\n\xff\n", "line 1, column 1: input must be ASCII"},
      {"non-ASCII comment", lib("") + "\n\n# caf\xc3\xa9\n", "line 12, column 1: input must be ASCII"},
      {"CRLF lines", "VERSION 5.8 ;\r\nUNITS\r\nDATABASE MICRONS 1000 ;\r\nEND UNITS\r\nEND LIBRARY\r\n", ok},
      {"maximal line with CR", kHead + std::string(1048576, ' ') + "\r\nEND LIBRARY\n", ok},
      {"over-long line", kHead + std::string(1048577, ' ') + "\nEND LIBRARY\n",
       "line 5, column 1: line exceeds 1048576 bytes"},
      {"long token", kHead + "   " + std::string(257, 'x') + "\n", "line 5, column 4: token exceeds 256 bytes"},
      {"attached semicolons", "VERSION 5.8;\nUNITS\nDATABASE MICRONS 1000;\nEND UNITS\nEND LIBRARY\n", ok},
      {"statement without semicolon", lib("LAYER M2\nTYPE ROUTING ; DIRECTION\n"),
       "line 10, column 16: LEF statement must end with `;`"},
      {"leading semicolon", lib("LAYER M2\n; TYPE ROUTING ;\n"), "line 10, column 1: empty LEF statement"},
      {"header-like statement", lib("LAYER M2\nTYPE ROUTING\n"),
       "line 10, column 1: unsupported LEF semantic block `TYPE`"},
      {"comment after header", kHead + "LAYER M1 # routing\nTYPE ROUTING ; DIRECTION VERTICAL ;\nEND M1\nEND LIBRARY\n",
       ok},
      {"names keep case", kHead + "layer m1\ntype routing ; direction vertical ;\nEND M1\n",
       "line 7, column 1: expected END m1"},
      {"content after END LIBRARY", lib("") + "\n# ok\nX ;\n", "line 12, column 1: content follows END LIBRARY"},
      {"open macro", kHead + mac, "line 1, column 1: unterminated LEF semantic block"},
      {"missing END LIBRARY", kHead, "line 1, column 1: input is missing END LIBRARY"},
      {"missing VERSION", "END LIBRARY\n", "line 1, column 1: input is missing VERSION"},
      {"missing DATABASE", "VERSION 5.8 ;\nEND LIBRARY\n", "line 1, column 1: input is missing UNITS DATABASE MICRONS"},
      {"database plus", "VERSION 5.8 ;\nUNITS\nDATABASE MICRONS +1000 ;\nEND UNITS\nEND LIBRARY\n", ok},
      {"database zero", "UNITS\nDATABASE MICRONS 0 ;\n", "line 2, column 18: database units exceed the bounded range"},
      {"database over", "UNITS\nDATABASE MICRONS 1000001 ;\n",
       "line 2, column 18: database units exceed the bounded range"},
      {"database negative", "UNITS\nDATABASE MICRONS -5 ;\n", "line 2, column 18: database units must be a positive integer"},
      {"database exponent", "UNITS\nDATABASE MICRONS 1e3 ;\n", "line 2, column 18: database units must be a positive integer"},
      {"database past u32", "UNITS\nDATABASE MICRONS 4294967296 ;\n",
       "line 2, column 18: database units must be a positive integer"},
      {"database unit", "UNITS\nDATABASE UM 1000 ;\n", "line 2, column 10: DATABASE unit must be MICRONS"},
      {"database twice", kHead + "UNITS\nDATABASE MICRONS 10 ;\n", "line 6, column 1: duplicate DATABASE MICRONS"},
      {"routing without direction", kHead + "LAYER M2\nTYPE ROUTING ;\nEND M2\n",
       "line 7, column 1: routing layer is missing DIRECTION"},
      {"cut with direction", kHead + "LAYER V1\nTYPE CUT ; DIRECTION VERTICAL ;\nEND V1\n",
       "line 7, column 1: DIRECTION is supported only for routing layers"},
      {"layer without type", kHead + "LAYER V1\nEND V1\n", "line 6, column 1: missing layer TYPE"},
      {"metal type", kHead + "LAYER V1\nTYPE METAL ;\n", "line 6, column 6: unsupported layer TYPE"},
      {"zero width", lib("LAYER M2\nWIDTH 0 ;\n"), "line 10, column 7: layer WIDTH must be positive"},
      {"negative width", lib("LAYER M2\nWIDTH -1 ;\n"), "line 10, column 7: layer WIDTH must not be negative"},
      {"text width", lib("LAYER M2\nWIDTH abc ;\n"), "line 10, column 7: layer WIDTH must be a plain decimal"},
      {"second width", lib("LAYER M2\nWIDTH 1 ;\nWIDTH 2 ;\n"), "line 11, column 1: duplicate layer WIDTH"},
      {"size count", lib(mac + "SIZE 1 2 ;\n"), "line 13, column 1: SIZE statement requires exactly 4 tokens"},
      {"size BY", lib("SITE s\nSIZE 1 X 2 ;\n"), "line 10, column 8: SIZE requires BY"},
      {"size zero", lib("SITE s\nSIZE 0 BY 2 ;\n"), "line 10, column 1: SIZE dimensions must be positive"},
      {"size negative", lib("SITE s\nSIZE -1 BY 2 ;\n"), "line 10, column 6: size width must not be negative"},
      {"symmetry twice", lib("SITE s\nSYMMETRY X x ;\n"), "line 10, column 12: duplicate SYMMETRY value"},
      {"symmetry R180", lib("SITE s\nSYMMETRY R180 ;\n"), "line 10, column 10: unsupported SYMMETRY value"},
      {"symmetry empty", lib("SITE s\nSYMMETRY ;\n"), "line 10, column 1: SYMMETRY requires at least one value"},
      {"class empty", lib("MACRO m\nCLASS ;\n"), "line 10, column 1: macro CLASS requires a value"},
      {"class lower case", lib("MACRO m\nCLASS core ; ORIGIN 0 0 ; SIZE 1 BY 1 ;\nEND m\n"),
       "invalid LEF semantic model: macro class token `core` is not canonical uppercase"},
      {"origin count", lib("MACRO m\nORIGIN 0 ;\n"), "line 10, column 1: macro ORIGIN requires exactly 3 tokens"},
      {"pin outside macro", lib("PIN A\n"), "line 9, column 1: PIN block must be directly inside MACRO"},
      {"port in macro", lib("MACRO m\nPORT\n"), "line 10, column 1: PORT block must be directly inside PIN"},
      {"layer in macro", lib("MACRO m\nLAYER M1\n"), "line 10, column 1: block is only supported at library scope"},
      {"second OBS", lib(mac + "OBS\nLAYER M1 ;\nRECT 0 0 1 1 ;\nEND\nOBS\n"), "line 17, column 1: duplicate OBS block"},
      {"pin header count", lib("MACRO m\nPIN A B\n"), "line 10, column 1: PIN block header requires exactly 2 tokens"},
      {"pin name", lib("MACRO m\nPIN A(1)\n"), "line 10, column 5: invalid pin name"},
      {"pin without port", lib(mac + "PIN A\nDIRECTION INPUT ; USE SIGNAL ;\nEND A\n"),
       "line 15, column 1: PIN requires at least one PORT"},
      {"port closed by name", lib(mac + "PIN A\nPORT\nEND P\n"), "line 15, column 1: expected anonymous END"},
      {"rect before layer", lib(mac + "PIN A\nPORT\nRECT 0 0 1 1 ;\n"), "line 15, column 1: RECT appears before LAYER"},
      {"reversed rect", lib(mac + "PIN A\nPORT\nLAYER M1 ;\nRECT 1 0 0 1 ;\n"),
       "line 16, column 1: rectangle bounds must be strictly increasing"},
      {"layer twice in port", lib(mac + "PIN A\nPORT\nLAYER M1 ;\nRECT 0 0 1 1 ;\nLAYER M1 ;\n"),
       "line 17, column 1: duplicate geometry LAYER section"},
      {"layer without rect", lib(mac + "PIN A\nPORT\nLAYER M1 ;\nEND\n"),
       "line 16, column 1: PORT requires at least one RECT on every LAYER"},
      {"negative rect passes", lib(mac + "OBS\nLAYER M1 ;\nRECT -1 -1 1 1 ;\nEND\nEND INV\n"), ok},
      {"undeclared layer", lib(mac + "OBS\nLAYER M9 ;\nRECT 0 0 1 1 ;\nEND\nEND INV\n"),
       "invalid LEF semantic model: macro obstruction references undeclared layer `M9`"},
      {"two layers named alike", lib(kLayer), "invalid LEF semantic model: duplicate layer `M1`"},
      {"unsupported statement", lib("NOWIREEXTENSIONATPIN ON ;\n"),
       "line 9, column 1: unsupported LEF semantic statement `NOWIREEXTENSIONATPIN`"},
      {"unsupported macro statement", lib(mac + "FOREIGN INV 0 0 ;\n"),
       "line 13, column 1: unsupported macro statement `FOREIGN`"},
      {"version negative", "VERSION -1 ;\n", "line 1, column 9: version must not be negative"},
      {"version zero", "VERSION 0 ;\nUNITS\nDATABASE MICRONS 1 ;\nEND UNITS\nEND LIBRARY\n", ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_display(c.text), c.display);
  }
  EXPECT_EQ(parse_display(std::string(67108865, ' ')), "LEF semantic input exceeds 67108864 bytes");
  auto v = parse_lef_semantic_subset_v1("VERSION 5.80 ;\nUNITS\nDATABASE MICRONS 1 ;\nEND UNITS\nEND LIBRARY\n");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->version, "5.8");
}

TEST(LefSemanticParser, LimitsCountFinishedBlocks) {
  std::string layers;
  for (int i = 0; i < 257; ++i) layers += "LAYER L" + std::to_string(i) + "\nTYPE CUT ;\nEND L" + std::to_string(i) + "\n";
  EXPECT_EQ(parse_display(kHead + layers), "line 773, column 1: layers exceed bounded limit 256");
  std::string rects = kHead + kLayer + "MACRO m\nOBS\nLAYER M1 ;\n";
  for (int i = 0; i < 262144; ++i) rects += "RECT 0 0 1 1 ;\n";
  const std::string fits = rects + "END\nCLASS CORE ; ORIGIN 0 0 ; SIZE 1 BY 1 ;\nEND m\nEND LIBRARY\n";
  EXPECT_EQ(parse_display(fits), "ok");
  EXPECT_EQ(parse_display(rects + "RECT 0 0 1 1 ;\n"), "line 262156, column 1: rectangle count exceeds the bounded limit");
}

TEST(LefSemanticValidation, RefusesModelsRuleByRule) {
  auto base = parse_lef_semantic_subset_v1(lib(
      "VIA v\nRESISTANCE 1.5 ;\nLAYER M1 ;\nRECT 0 0 1 1 ;\nEND v\nSITE core\nCLASS CORE ;\nSIZE 1 BY 2 ;\nEND core\n"
      "MACRO INV\nCLASS CORE ;\nORIGIN 0 0 ;\nSIZE 1 BY 2 ;\nSITE core ;\nPIN A\nDIRECTION INPUT ;\nUSE SIGNAL ;\nPORT\n"
      "LAYER M1 ;\nRECT 0 0 1 1 ;\nEND\nEND A\nEND INV\n"));
  ASSERT_TRUE(base.has_value()) << base.error().display();
  struct Case {
    const char* name;
    void (*mutate)(LefSemanticModelV1&);
    const char* message;
  };
  const Case cases[] = {
      {"schema", [](LefSemanticModelV1& m) { m.schema = "x", m.subset_id = "y"; }, "unsupported schema"},
      {"subset", [](LefSemanticModelV1& m) { m.subset_id = "y"; }, "unsupported subset id"},
      {"units", [](LefSemanticModelV1& m) { m.database_units_per_micron = 0; }, "database units exceed the bounded range"},
      {"layers", [](LefSemanticModelV1& m) { m.layers.resize(257); }, "layers count 257 exceeds 256"},
      {"sites", [](LefSemanticModelV1& m) { m.sites.resize(4097); }, "sites count 4097 exceeds 4096"},
      {"layer name blank", [](LefSemanticModelV1& m) { m.layers[0].name = "M 1"; }, "invalid layer"},
      {"routing direction", [](LefSemanticModelV1& m) { m.layers[0].direction.reset(); },
       "routing layer `M1` is missing direction"},
      {"cut direction", [](LefSemanticModelV1& m) { m.layers[0].layer_type = LefLayerTypeV1::Cut; },
       "non-routing layer `M1` has a direction"},
      {"pitch zero", [](LefSemanticModelV1& m) { m.layers[0].pitch = "0"; }, "pitch must be positive"},
      {"pitch not canonical", [](LefSemanticModelV1& m) { m.layers[0].pitch = "0.50"; }, "pitch is not canonical"},
      {"pitch text", [](LefSemanticModelV1& m) { m.layers[0].pitch = "abc"; }, "must be a plain decimal"},
      {"flat rect", [](LefSemanticModelV1& m) { m.vias[0].geometries[0].rectangles[0].x_max = "0"; },
       "rectangle bounds must be strictly increasing"},
      {"rect not canonical", [](LefSemanticModelV1& m) { m.vias[0].geometries[0].rectangles[0].x_min = "1.0"; },
       "x_min is not canonical"},
      {"via without geometry", [](LefSemanticModelV1& m) { m.vias[0].geometries.clear(); }, "via geometry is empty"},
      {"via undeclared layer", [](LefSemanticModelV1& m) { m.vias[0].geometries[0].layer = "M9"; },
       "via references undeclared layer `M9`"},
      {"port layer twice",
       [](LefSemanticModelV1& m) {
         auto& g = m.macros[0].pins[0].ports[0].geometries;
         g.push_back(g[0]);
       },
       "duplicate pin port layer `M1`"},
      {"site class case", [](LefSemanticModelV1& m) { m.sites[0].class_tokens = {"core"}; },
       "site class token `core` is not canonical uppercase"},
      {"macro class empty", [](LefSemanticModelV1& m) { m.macros[0].class_tokens.clear(); }, "macro class is empty"},
      {"symmetry twice", [](LefSemanticModelV1& m) { m.macros[0].symmetry = {LefSymmetryV1::X, LefSymmetryV1::X}; },
       "duplicate symmetry value"},
      {"unknown site", [](LefSemanticModelV1& m) { m.macros[0].site = "core9"; },
       "macro `INV` references undeclared site `core9`"},
      {"pin without ports", [](LefSemanticModelV1& m) { m.macros[0].pins[0].ports.clear(); }, "pin `A` has no ports"},
      {"rectangles over the limit",
       [](LefSemanticModelV1& m) { m.vias[0].geometries[0].rectangles.resize(262144, LefRectV1{"0", "0", "1", "1"}); },
       "rectangles count 262145 exceeds 262144"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LefSemanticModelV1 m = *base;
    c.mutate(m);
    auto r = canonical_model(m);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(), std::string("invalid LEF semantic model: ") + c.message);
  }
  // Pins are counted over all macros: two macros of 40000 pins each pass
  // one by one but not together.
  LefSemanticModelV1 many = *base;
  LefMacroV1 big = many.macros[0];
  big.pins.clear();
  for (int i = 0; i < 40000; ++i) {
    LefPinV1 pin = many.macros[0].pins[0];
    pin.name = "p" + std::to_string(i);
    big.pins.push_back(std::move(pin));
  }
  big.name = "B1";
  many.macros.push_back(big);
  EXPECT_TRUE(canonical_model(many).has_value());
  big.name = "B2";
  many.macros.push_back(big);
  EXPECT_EQ(canonical_model(many).error().message, "pins count 80001 exceeds 65536");
  LefSemanticModelV1 version = *base;
  version.version = "-1";
  EXPECT_TRUE(canonical_model(version).has_value());
}

TEST(LefSemanticValidation, CanonicalOrderSortsPortsByTheirGeometry) {
  auto m = parse_lef_semantic_subset_v1(lib(
      "LAYER M0\nTYPE CUT ;\nEND M0\nMACRO INV\nCLASS CORE ;\nORIGIN 0 0 ;\nSIZE 1 BY 2 ;\nPIN A\nDIRECTION INPUT ;\n"
      "USE SIGNAL ;\nPORT\nLAYER M1 ;\nRECT 9 0 10 1 ;\nRECT 10 0 11 1 ;\nEND\nPORT\nLAYER M1 ;\nRECT 1 0 2 1 ;\nEND\nEND A\n"
      "END INV\n"));
  ASSERT_TRUE(m.has_value()) << m.error().display();
  EXPECT_EQ(m->layers[0].name, "M0");
  const auto& ports = m->macros[0].pins[0].ports;
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].geometries[0].rectangles[0].x_min, "1");
  EXPECT_EQ(ports[1].geometries[0].rectangles[0].x_min, "10");
  EXPECT_EQ(ports[1].geometries[0].rectangles[1].x_min, "9");
  auto again = canonical_model(*m);
  EXPECT_EQ(*again, *m);
}

TEST(LefReadback, ReadsCanonicalTextIntoRecords) {
  auto m = parse_lef_semantic_subset_v1(data("library.lef"));
  ASSERT_TRUE(m.has_value());
  auto expected = expected_canonical_records(*m);
  auto read = read_canonical_records(data("library.lef"));
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(*read, expected);
  const std::string records = quor_json::to_compact(expected);
  EXPECT_TRUE(records.starts_with("[{\"scope\":[],\"kind\":\"version\",\"values\":[\"5.8\"]},{\"scope\":[\"units\"],"
                                  "\"kind\":\"begin\",\"values\":[]}"));
  EXPECT_NE(records.find("{\"scope\":[\"macro\",\"INV\",\"pin\",\"A\",\"port\",\"0\"],\"kind\":\"rect\",\"values\":["
                         "\"0\",\"0\",\"0.5\",\"0.5\"]}"),
            std::string::npos);

  struct Case {
    const char* name;
    std::string text;
    std::string display;
  };
  const std::string head = "VERSION 5.8 ;\nUNITS\nDATABASE MICRONS 1 ;\nEND UNITS\n";
  const Case cases[] = {
      {"clean", head + "END LIBRARY\n", "ok"},
      {"CRLF", "VERSION 5.8 ;\r\nUNITS\r\nDATABASE MICRONS 1 ;\r\nEND UNITS\r\nEND LIBRARY\r\n", "ok"},
      {"blank after end", head + "END LIBRARY\n\n", "line 6, column 1: blank canonical line"},
      {"content after end", head + "END LIBRARY\nX ;\n", "line 6, column 1: content follows canonical END LIBRARY"},
      {"attached semicolon", "VERSION 5.8;\n", "line 1, column 1: unsupported canonical block header"},
      {"empty statement", ";\n", "line 1, column 1: empty canonical statement"},
      {"class without value", "MACRO m\nCLASS ;\n", "line 2, column 1: unsupported canonical statement shape"},
      {"database outside units", "DATABASE MICRONS 1 ;\n", "line 1, column 1: unsupported canonical statement shape"},
      {"rect in macro", "MACRO m\nRECT 0 0 1 1 ;\n", "line 2, column 1: unsupported canonical statement shape"},
      {"layer in pin", "MACRO m\nPIN a\nLAYER M1 ;\n", "line 3, column 1: unsupported canonical statement shape"},
      {"bare END in layer", "LAYER M1\nEND\n", "line 2, column 1: canonical block terminator mismatch"},
      {"END UNITS in via", "VIA v\nEND UNITS\n", "line 2, column 1: canonical block terminator mismatch"},
      {"stray END", "END x\n", "line 1, column 1: unexpected canonical END"},
      {"not UTF-8", "\xff", "line 1, column 1: canonical readback is not UTF-8"},
      {"empty", "", "line 1, column 1: canonical readback is structurally incomplete"},
      {"no END LIBRARY", head + "MACRO m\nEND m\n", "line 1, column 1: canonical readback is structurally incomplete"},
      {"lower-case keyword", "version 5.8 ;\n", "line 1, column 1: unsupported canonical statement shape"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_canonical_records(c.text);
    EXPECT_EQ(r ? std::string("ok") : r.error().display(), c.display);
  }
  auto ports = read_canonical_records(
      "MACRO m\nPIN a\nPORT\nEND\nPORT\nEND\nPORT\nEND\nEND a\nPIN b\nPORT\nEND\nEND b\nEND m\nEND LIBRARY\n");
  ASSERT_TRUE(ports.has_value());
  std::vector<std::string> port_scopes;
  for (const auto& rec : *ports) {
    if (rec.kind == "begin" && rec.scope.size() == 6) port_scopes.push_back(rec.scope[3] + rec.scope[5]);
  }
  EXPECT_EQ(port_scopes, (std::vector<std::string>{"a0", "a1", "a2", "b0"}));
}

TEST(LefRoundTrip, ReorderedInputChangesOnlyTheSourceDigest) {
  auto a = parse_and_verify_lef_semantic_subset_v1(data("library.lef"));
  auto b = parse_and_verify_lef_semantic_subset_v1(data("library_reordered.lef"));
  ASSERT_TRUE(a.has_value()) << a.error().display();
  ASSERT_TRUE(b.has_value()) << b.error().display();
  EXPECT_NE(a->source_sha256, b->source_sha256);
  EXPECT_EQ(a->semantic_sha256, b->semantic_sha256);
  EXPECT_EQ(a->canonical_lef_sha256, b->canonical_lef_sha256);
  EXPECT_EQ(a->canonical_lef_sha256, a->source_sha256);  // the example is canonical
  EXPECT_EQ(a->canonical_byte_length, data("library.lef").size());
  EXPECT_EQ(a->independent_readback_sha256, b->independent_readback_sha256);
  for (const auto* d : {&a->semantic_sha256, &a->canonical_lef_sha256, &a->independent_readback_sha256})
    EXPECT_TRUE(quor_base::hash::is_lower_sha256_hex(*d));
  auto v = verify_lef_semantic_round_trip_v1(b->model);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->semantic_sha256, b->semantic_sha256);
  EXPECT_EQ(v->canonical_lef_sha256, b->canonical_lef_sha256);
  EXPECT_EQ(v->canonical_byte_length, b->canonical_byte_length);
  EXPECT_EQ(v->independent_readback_sha256, b->independent_readback_sha256);
  EXPECT_TRUE(v->independently_verified);
  EXPECT_EQ(*parse_and_verify_lef_semantic_subset_v1(data("library.lef")), *a);

  const std::string record = quor_json::to_compact(*a);
  EXPECT_TRUE(record.starts_with("{\"schema\":\"tessavirn.eda.lef-semantic-round-trip.v1\","));
  EXPECT_LT(record.find("\"canonical_byte_length\""), record.find("\"independent_readback_sha256\""));
  EXPECT_EQ(*quor_json::read<LefSemanticRoundTripV1>(record), *a);
  auto with = [&](std::string_view from, std::string_view to) {
    std::string j = record;
    j.replace(j.find(from), from.size(), to);
    return j;
  };
  EXPECT_FALSE(quor_json::read<LefSemanticRoundTripV1>(with("\"schema\":", "\"extra\":1,\"schema\":")).has_value());
  EXPECT_FALSE(quor_json::read<LefSemanticRoundTripV1>(with("{\"schema\":", "{\"schema\":\"a\",\"schema\":")).has_value());
  EXPECT_FALSE(quor_json::read<LefSemanticRoundTripV1>(record.substr(0, record.find(",\"model\"")) + "}").has_value());
  EXPECT_FALSE(quor_json::read<LefSemanticRoundTripV1>(with("\"canonical_byte_length\":349", "\"canonical_byte_length\":-1"))
                   .has_value());
  EXPECT_FALSE(
      quor_json::read<LefSemanticRoundTripV1>(with("\"canonical_byte_length\":349", "\"canonical_byte_length\":3.5"))
          .has_value());
  auto short_array = quor_json::read<LefSemanticRoundTripV1>("[\"a\"]");
  ASSERT_FALSE(short_array.has_value());
  EXPECT_NE(short_array.error().describe().find("struct LefSemanticRoundTripV1 with 9 elements"), std::string::npos);

  EXPECT_EQ(LefSemanticError::syntax("m", 3, 7).display(), "line 3, column 7: m");
  EXPECT_EQ(parse_and_verify_lef_semantic_subset_v1("").error().display(), "LEF semantic input is empty");
}

TEST(LefSemanticModel, JsonFormAndStrictReader) {
  LefLayerV1 layer{"M1", LefLayerTypeV1::Routing, LefRoutingDirectionV1::Horizontal, {}, {}, {}, {}, {}};
  EXPECT_EQ(quor_json::to_compact(layer), "{\"name\":\"M1\",\"layer_type\":\"routing\",\"direction\":\"horizontal\"}");
  auto nulled = quor_json::read<LefLayerV1>("{\"name\":\"M1\",\"layer_type\":\"cut\",\"pitch\":null}");
  ASSERT_TRUE(nulled.has_value());
  EXPECT_FALSE(nulled->pitch);
  EXPECT_FALSE(quor_json::read<LefLayerV1>("{\"name\":\"M1\",\"layer_type\":\"CUT\"}").has_value());
  EXPECT_FALSE(quor_json::read<LefLayerV1>("{\"name\":\"M1\",\"layer_type\":\"cut\",\"pitch\":0.5}").has_value());
  EXPECT_FALSE(quor_json::read<LefRectV1>("{\"x_min\":\"0\",\"y_min\":\"0\",\"x_max\":\"1\",\"y_max\":\"1\",\"z\":\"1\"}")
                   .has_value());
  EXPECT_FALSE(quor_json::read<LefSemanticModelV1>(
                   "{\"schema\":\"s\",\"subset_id\":\"x\",\"version\":\"1\",\"database_units_per_micron\":\"1000\","
                   "\"layers\":[],\"vias\":[],\"sites\":[],\"macros\":[]}")
                   .has_value());
  EXPECT_FALSE(quor_json::read<LefSemanticModelV1>(
                   "{\"schema\":\"s\",\"subset_id\":\"x\",\"version\":\"1\",\"layers\":[],\"vias\":[],\"sites\":[],"
                   "\"macros\":[]}")
                   .has_value());
  auto direction = quor_json::read<LefRoutingDirectionV1>("{\"vertical\":null}");
  ASSERT_TRUE(direction.has_value());
  EXPECT_EQ(*direction, LefRoutingDirectionV1::Vertical);
  LefMacroV1 m{"INV", {"CORE"}, {"0", "0"}, {"1", "1"}, {}, {}, {}, {}};
  EXPECT_EQ(quor_json::to_compact(m).find("\"site\""), std::string::npos);
}

}  // namespace

namespace {

TEST(LefSemanticParser, CellLibrariesLeaveTheSubsetAtTheirFirstForeignLine) {
  EXPECT_EQ(parse_display(data("cell_library_style.lef")),
            "line 2, column 1: unsupported LEF semantic statement `NOWIREEXTENSIONATPIN`");
  auto excerpt = parse_and_verify_lef_semantic_subset_v1(data("cell_library_subset.lef"));
  ASSERT_TRUE(excerpt.has_value()) << excerpt.error().display();
  const auto& m = excerpt->model;
  EXPECT_EQ(m.macros[0].pins[0].name, "A");  // pins sorted by name
  EXPECT_EQ(m.macros[0].size.width, "1.38");
  auto text = export_canonical_lef_subset_v1(m);
  EXPECT_EQ(*parse_lef_semantic_subset_v1(*text), m);
}

}  // namespace
