// The KiCad board reader: structural refusals with their positions, the
// reader's limits at the bound and one past, the inventory rows with their
// diagnostics and geometry, and the inspector's receipt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/testing/testing.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"
#include "qj/qj_io/kicad_pcb/kicad_pcb.hpp"

namespace {

using namespace qj_io::kicad_pcb;

std::string error_of(std::string_view text) {
  auto r = parse_kicad_pcb_with_geometry_str(text);
  return r ? "<accepted>" : r.error().display();
}

KicadBoardExtract board(std::string_view text) {
  auto r = parse_kicad_pcb_with_geometry_str(text);
  EXPECT_TRUE(r) << r.error().display();
  return r ? std::move(*r) : KicadBoardExtract{};
}

TEST(KicadReader, StructuralRefusalsArePositioned) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string e = "invalid input: ";
  const Case cases[] = {
      {"", e + "line 1, column 1: expected top-level '('"},
      {" \n\t", e + "line 2, column 2: expected top-level '('"},
      {"x", e + "line 1, column 1: expected top-level '('"},
      {"(board)", e + "line 1, column 2: top-level node must be kicad_pcb, found board"},
      {"  (\"board\" x)", e + "line 1, column 4: top-level node must be kicad_pcb, found board"},
      {"\n(x", e + "line 2, column 3: unterminated node"},
      {"()", e + "line 1, column 2: expected node name after '('"},
      {"(kicad_pcb ( ))", e + "line 1, column 14: expected node name after '('"},
      {"(kicad_pcb (", e + "line 1, column 13: expected node name after '('"},
      {"(kicad_pcb) x", e + "line 1, column 13: unexpected content after top-level node"},
      {"(kicad_pcb)(kicad_pcb)", e + "line 1, column 12: unexpected content after top-level node"},
      {"(kicad_pcb \"abc", e + "line 1, column 16: unterminated quoted string"},
      {"(kicad_pcb \"abc\\", e + "line 1, column 17: unterminated escape in quoted string"},
      {"(kicad_pcb \"\xff\")", e + "line 1, column 15: quoted string is not valid UTF-8"},
      {"(kicad_pcb \xff)", e + "line 1, column 13: atom is not valid UTF-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
  // Trailing white space is accepted.
  EXPECT_EQ(error_of("(kicad_pcb)\n\t \r\n"), "<accepted>");
}

TEST(KicadReader, LimitsAtTheBoundAndOnePast) {
  const std::string e = "invalid input: ";
  // Tokens: 4096 bytes pass, 4097 fail.
  const std::string a4096(4096, 'a');
  EXPECT_EQ(error_of("(kicad_pcb " + a4096 + ")"), "<accepted>");
  EXPECT_EQ(error_of("(kicad_pcb " + a4096 + "a)"), e + "line 1, column 4108: atom exceeds 4096 bytes");
  EXPECT_EQ(error_of("(kicad_pcb \"" + std::string(4094, 'q') + "\\n\\\"\")"), "<accepted>");
  EXPECT_EQ(error_of("(kicad_pcb \"" + std::string(4095, 'q') + "\\t\\x\")"),
            e + "line 1, column 4112: quoted string exceeds 4096 bytes");
  // Depth: root at 0, innermost at 64 passes; one deeper fails.
  auto nested = [](int levels) {
    std::string s = "(kicad_pcb";
    for (int i = 0; i < levels; ++i) s += " (n";
    s += std::string(static_cast<std::size_t>(levels) + 1, ')');
    return s;
  };
  EXPECT_EQ(error_of(nested(64)), "<accepted>");
  EXPECT_EQ(error_of(nested(65)), e + "line 1, column " + std::to_string(10 + 64 * 3 + 3) + ": nesting exceeds 64");
  // Size: 64 MiB exactly is read; one byte more fails before reading.
  std::string big = "(kicad_pcb)";
  big.resize(kMaxInputBytes, ' ');
  EXPECT_EQ(error_of(big), "<accepted>");
  big.push_back(' ');
  EXPECT_EQ(error_of(big), e + "kicad_pcb input exceeds 67108864 bytes");
}

TEST(KicadReader, NodeCountAtTheBoundAndOnePast) {
  std::string text = "(kicad_pcb";
  text.reserve(kMaxNodes * 4 + 16);
  for (std::uint64_t i = 1; i < kMaxNodes; ++i) text += "(n)";
  text += ")";
  auto ok = parse_kicad_pcb_with_geometry_str(text);
  ASSERT_TRUE(ok) << ok.error().display();
  EXPECT_EQ(ok->inventory.parsed_node_count, kMaxNodes);
  EXPECT_EQ(ok->inventory.opaque_nodes.at("n"), kMaxNodes - 1);
  text.insert(text.size() - 1, "(n)");
  EXPECT_EQ(error_of(text), "invalid input: line 1, column " + std::to_string(11 + 3 * (kMaxNodes - 1) + 1) +
                                ": node count exceeds 4000000");
}

TEST(KicadReader, QuotedEscapesKeepUnknownPairsAndCountLines) {
  auto tree = read_kicad_sexpr("(kicad_pcb \"a\\xb\" \"c\\\nd\" (n \"e\\\\f\") g)");
  ASSERT_TRUE(tree);
  const auto& root = tree->nodes[0];
  ASSERT_EQ(root.atom_count, 3u);
  EXPECT_EQ(tree->atom(root, 0), "a\\xb");
  EXPECT_EQ(tree->atom(root, 1), "c\\\nd");
  EXPECT_EQ(tree->atom(root, 2), "g");
  const auto& n = tree->child(root, 0);
  EXPECT_EQ(tree->atom(n, 0), "e\\f");
  EXPECT_EQ(n.line, 2u);
  EXPECT_EQ(n.column, 5u);
}

TEST(KicadInventory, RowsDiagnosticsAndGeometry) {
  const std::string text =
      "(kicad_pcb (version 20211014) (generator pcbnew) (generator_version \"6.0\")\n"
      " (general (thickness 1.6))\n"
      " (layers (0 \"F.Cu\" signal) (31 \"B.Cu\" signal \"Bottom\") (x \"Bad\" user) (44 \"Edge.Cuts\"))\n"
      " (net 2 \"GND\") (net 0 \"\") (net 10000001 \"big\") (net -1) (net abc) (net 10000000)\n"
      " (footprint \"R:R_0603\" (layer \"F.Cu\") (at 10 20 90) (property \"Reference\" \"R1\")\n"
      "   (fp_text reference \"R9\") (pad \"1\") (pad \"2\"))\n"
      " (footprint (at 1 1))\n"
      " (segment (start 0 0) (end 3 4) (width 0.25) (layer \"F.Cu\") (net 2))\n"
      " (segment (start 0 0) (end 3 4) (layer \"F.Cu\") (net 2))\n"
      " (arc (start 0 0) (mid 50 -50) (end 0 8) (width 0.2) (layer \"B.Cu\") (net 2))\n"
      " (segment (start 0 0) (layer \"F.Cu\") (net 2) (width 1))\n"
      " (segment (start 0 0) (end 1 1) (net 2))\n"
      " (segment (start 0 0) (end 1 1) (layer F.Cu))\n"
      " (via (at 5 5) (net 2)) (via (at 6 6)) (via (at x 1) (net 0))\n"
      " (zone (net 2) (net_name \"GND\") (layers \"F.Cu\" \"B.Cu\")\n"
      "   (polygon (pts (xy 0 0) (xy 10 0) (xy 10 10)))\n"
      "   (polygon (pts (xy 0 0) (xy 1 0) (xy q 1)))\n"
      "   (filled_polygon (pts (xy 0 0))) (filled_polygon))\n"
      " (gr_line) (gr_text \"x\") (version x) (title_block) (setup) (setup)\n"
      ")\n";
  auto b = board(text);
  const auto& inv = b.inventory;
  EXPECT_EQ(inv.format_version, 20211014u);  // the invalid later version keeps it
  EXPECT_EQ(inv.generator, "pcbnew");
  EXPECT_EQ(inv.generator_version, "6.0");
  EXPECT_EQ(inv.board_thickness_m, 0.0016);
  ASSERT_EQ(inv.layers.size(), 2u);
  EXPECT_EQ(inv.layers[1], (KicadLayerRecord{31, "B.Cu", "signal", "Bottom"}));
  ASSERT_EQ(inv.nets.size(), 3u);
  EXPECT_EQ(inv.nets[0], (KicadNetRecord{0, ""}));
  EXPECT_EQ(inv.nets[1], (KicadNetRecord{2, "GND"}));
  EXPECT_EQ(inv.nets[2], (KicadNetRecord{10000000, ""}));
  ASSERT_EQ(inv.footprints.size(), 1u);
  const auto& f = inv.footprints[0];
  EXPECT_EQ(f.library_link, "R:R_0603");
  EXPECT_EQ(f.layer, "F.Cu");
  EXPECT_EQ(f.reference, "R1");  // the property wins over fp_text
  EXPECT_EQ(f.position, (KicadPointM{0.01, 0.02}));
  EXPECT_EQ(f.rotation, 90.0);
  EXPECT_EQ(f.pad_count, 2u);
  ASSERT_EQ(inv.track_aggregates.size(), 2u);
  EXPECT_EQ(inv.track_aggregates[0].layer, "B.Cu");
  EXPECT_EQ(inv.track_aggregates[0].arc_count, 1u);
  EXPECT_DOUBLE_EQ(inv.track_aggregates[0].length_m, 0.008);  // straight, not along the arc
  EXPECT_EQ(inv.track_aggregates[1].segment_count, 2u);      // the widthless row still counts
  EXPECT_DOUBLE_EQ(inv.track_aggregates[1].length_m, 0.010);
  ASSERT_EQ(inv.via_nets.size(), 2u);
  EXPECT_EQ(inv.via_nets[0], (KicadViaAggregate{0, 1}));
  EXPECT_EQ(inv.via_nets[1], (KicadViaAggregate{2, 1}));
  ASSERT_EQ(inv.zones.size(), 1u);
  EXPECT_EQ(inv.zones[0].net, 2u);
  EXPECT_EQ(inv.zones[0].layers, (std::vector<std::string>{"F.Cu", "B.Cu"}));
  EXPECT_EQ(inv.zones[0].outline_point_count, 6u);
  EXPECT_EQ(inv.zones[0].filled_polygon_count, 2u);
  EXPECT_EQ(inv.graphic_item_count, 2u);
  EXPECT_EQ(inv.opaque_nodes, (std::map<std::string, std::uint64_t>{{"setup", 2}, {"title_block", 1}}));
  EXPECT_EQ(inv.row_diagnostics,
            (std::vector<std::string>{
                "line 3, column 57: layer ordinal must be an unsigned integer",
                "line 3, column 72: layer row is missing its type",
                "line 4, column 28: net code outside supported bound",
                "line 4, column 49: net code outside supported bound",
                "line 4, column 58: missing or non-integer net code",
                "line 7, column 3: footprint is missing its library link",
                "line 9, column 3: routed copper is missing a positive width",
                "line 11, column 3: routed copper requires start and end points",
                "line 12, column 3: routed copper is missing its layer",
                "line 13, column 3: routed copper is missing its net",
                "line 14, column 26: via is missing its net",
                "line 14, column 46: point requires two finite coordinates",
                "line 17, column 5: zone polygon needs at least three valid points",
                "line 19, column 27: version requires an unsigned integer",
            }));
  const auto& g = b.geometry;
  ASSERT_EQ(g.segments.size(), 2u);
  EXPECT_TRUE(g.segments[1].arc);
  EXPECT_DOUBLE_EQ(g.segments[0].width_m, 0.00025);
  ASSERT_EQ(g.vias.size(), 1u);  // the via without a valid position counts but has no point
  ASSERT_EQ(g.zone_polygons.size(), 1u);
  EXPECT_EQ(g.zone_polygons[0].points.size(), 3u);
  ASSERT_TRUE(g.bounds);
  // The arc's mid point and the dropped polygon's valid points widen too.
  EXPECT_DOUBLE_EQ(g.bounds->min_y_m, -0.05);
  EXPECT_DOUBLE_EQ(g.bounds->max_x_m, 0.05);
}

TEST(KicadInventory, ThicknessAndOpaqueBounds) {
  for (const char* bad : {"0", "-1", "inf", "nan", "x"}) {
    auto b = board("(kicad_pcb (general (thickness " + std::string(bad) + ")))");
    EXPECT_FALSE(b.inventory.board_thickness_m) << bad;
    EXPECT_EQ(b.inventory.row_diagnostics,
              (std::vector<std::string>{"line 1, column 22: board thickness must be finite and positive"}));
  }
  std::string many = "(kicad_pcb";
  for (int i = 0; i < 300; ++i) many += " (k" + std::to_string(1000 + i) + ")";
  many += ")";
  auto b = board(many);
  EXPECT_EQ(b.inventory.opaque_nodes.size(), 257u);
  EXPECT_EQ(b.inventory.opaque_nodes.at("<other>"), 44u);
  EXPECT_EQ(b.inventory.opaque_nodes.count("k1255"), 1u);
  EXPECT_EQ(b.inventory.opaque_nodes.count("k1256"), 0u);
  // 1024 diagnostics are kept, later ones dropped.
  std::string noisy = "(kicad_pcb";
  for (int i = 0; i < 1100; ++i) noisy += " (net x)";
  noisy += ")";
  EXPECT_EQ(board(noisy).inventory.row_diagnostics.size(), 1024u);
}

quor_testing::ProgramRun inspect(const quor_testing::TempWorkspace& ws, const char* file) {
  quor_testing::RunOptions o;
  o.cwd = ws.path();
  return quor_testing::run_program("quor-eda-artifact-inspect",
                                   {"inspect", "--workspace-root", ".", "--format", "kicad-pcb", "--input", file}, {}, o);
}

TEST(KicadProgram, ReceiptCountsAndRowDiagnostics) {
  quor_testing::TempWorkspace ws;
  ws.write("b.kicad_pcb",
           "(kicad_pcb (version 20211014) (generator pcbnew) (general (thickness 1.6))\n"
           " (net 0 \"\") (net x) (segment (start 0 0) (end 1 0) (width 0.2) (layer F.Cu) (net 0)) (setup) (setup))\n");
  ws.write("plain.kicad_pcb", "(kicad_pcb)");
  ws.write("bad.kicad_pcb", "(kicad_pcb (net 1)");
  auto r = inspect(ws, "b.kicad_pcb");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"counts\":{\"footprint_count\":0,\"graphic_item_count\":0,\"layer_count\":0,\"net_count\":1,"
                       "\"opaque_node_kind_count\":1,\"opaque_node_total\":2,\"parsed_node_count\":15,"
                       "\"row_diagnostic_count\":1,\"track_aggregate_count\":1,\"via_net_count\":0,\"zone_count\":0},"
                       "\"properties\":{\"board_thickness_m\":\"0.0016\",\"format_version\":\"20211014\","
                       "\"generator\":\"pcbnew\",\"subset\":\"bounded_inventory\"}},\"diagnostics\":[{\"severity\":"
                       "\"warning\",\"code\":\"kicad_pcb_bounded_inventory_only\",\"message\":\"Bounded KiCad board "
                       "inventory only (layers, nets, footprints, routed-copper and via aggregates, zone outlines); "
                       "unsupported nodes are counted as opaque. No board semantics, DRC, write, export, vendor, or "
                       "signoff authority.\"},{\"severity\":\"warning\",\"code\":\"kicad_pcb_row_diagnostic\","
                       "\"message\":\"line 2, column 14: missing or non-integer net code\"}],\"parser\":{\"engine\":"
                       "\"qj_io\",\"engine_version\":\"0.1.0\",\"parser_id\":\"quor-kicad-pcb-bounded-inventory\","
                       "\"parser_version\":\"kicad-pcb-inventory-r1\",\"implementation_source\":\"qj/qj_io/kicad_pcb\""),
            std::string::npos)
      << r.out;
  ws.write("r.json", r.out);
  quor_testing::RunOptions o;
  o.cwd = ws.path();
  auto stored = quor_testing::run_program("quor-eda-artifact-inspect",
                                          {"artifact", "store", "--workspace", ".", "--input", "r.json"}, {}, o);
  EXPECT_EQ(stored.status, 0) << stored.err;
  auto plain = inspect(ws, "plain.kicad_pcb");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("\"properties\":{\"subset\":\"bounded_inventory\"}"), std::string::npos);
  auto bad = inspect(ws, "bad.kicad_pcb");
  EXPECT_EQ(bad.status, 5);
  EXPECT_EQ(bad.err, quor_eda_artifact_inspect::error_line(
                         {0, "inspect_failed", "KiCad PCB inspection failed: invalid input: line 1, column 19: "
                                               "unterminated node"}));
}

// Debian's kicad-demos boards (KiCad 6), when installed: every one reads
// whole, with row diagnostics at most.
TEST(KicadProgram, DemoBoardsReadWhole) {
  const std::filesystem::path root = "/usr/share/kicad/demos";
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "kicad-demos is not installed";
  int boards = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.path().extension() != ".kicad_pcb") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto r = parse_kicad_pcb_with_geometry_str(ss.str());
    ASSERT_TRUE(r) << e.path() << ": " << r.error().display();
    EXPECT_GT(r->inventory.parsed_node_count, 1u) << e.path();
    ++boards;
  }
  EXPECT_GT(boards, 0);
}

}  // namespace
