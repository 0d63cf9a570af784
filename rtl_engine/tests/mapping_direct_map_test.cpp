#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/mapping/direct_cell_map.hpp"
#include "rtl_engine/tests/mapping_test_print.hpp"

namespace {

using namespace quor_rtl_engine::mapping;
namespace ea = quor_eda_artifacts;
namespace lc = quor_eda_artifacts::logic_cell;

LibertyArea area(std::string_view text) { return *LibertyArea::parse(text); }

LibertyCellCandidate prim(LibertyPrimitiveKind kind, std::string cell, std::string_view a) {
  return {area(a), std::move(cell), "Y", {{"a", "A"}}, kind};
}
AsyncResetLibertyCellCandidate async(AsyncResetCellKind kind, std::string cell, std::string_view a) {
  return {area(a), std::move(cell), "Q", {{"clock", "CK"}, {"d", "D"}, {std::string(async_role(kind)), "R"}}, kind};
}

LibertyCatalog catalog_with(std::vector<LibertyCellCandidate> prims,
                            std::vector<AsyncResetLibertyCellCandidate> asyncs = {}) {
  return {"lib", std::string(64, 'c'), std::move(prims), std::move(asyncs)};
}

// Cells only: counting looks at nothing else.
ea::LogicNetlist netlist_of(std::string schema, const std::vector<ea::LogicCellKind>& kinds) {
  ea::LogicNetlist n;
  n.schema = std::move(schema);
  n.top = "top";
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    n.cells.push_back({static_cast<ea::LogicCellId>(i), "c" + std::to_string(i), 0, kinds[i]});
  }
  return n;
}

const ea::LogicBit kN = ea::logic_net(0);
ea::LogicCellKind async_dff(ea::LogicBit value, ea::AsyncResetPolarity polarity) {
  return lc::DffPosedgeAsyncReset{kN, kN, kN, polarity, value};
}

const NetlistDigests kDigests{std::string(64, 'a'), std::string(64, 'b')};

// "kind instances cell cell_area mapped_area" per choice.
std::vector<std::string> choices_of(const DirectCellMapReport& r) {
  std::vector<std::string> out;
  for (const auto& c : r.choices) {
    out.push_back(std::string(quor_base::enum_name(c.kind)) + " " + std::to_string(c.instances) + " " +
                  c.library_cell + " " + c.cell_area.canonical() + " " + c.mapped_area.canonical());
  }
  return out;
}

TEST(DirectCellMap, CountsKindsAndAddsExactAreas) {
  using K = LibertyPrimitiveKind;
  const auto catalog = catalog_with({prim(K::Xor, "XOR_BIG", "2"), prim(K::Xor, "XOR", "1.25"),
                                     prim(K::DffPosedge, "DFF", "4.5"), prim(K::Nand, "NAND", "0.1")});
  const auto netlist = netlist_of("logic-netlist-1", {lc::Xor{kN, kN}, lc::DffPosedge{kN, kN}, lc::Xor{kN, kN},
                                                      lc::Xor{kN, kN}});
  auto r = build_direct_cell_map_report(netlist, kDigests, catalog);
  ASSERT_TRUE(r.has_value()) << r.error().fmt();
  EXPECT_EQ(r->schema, "rtl-liberty-direct-map-report-0");
  EXPECT_EQ(r->implementation_id, "rtl-engine-liberty-direct-map-r0");
  EXPECT_EQ(r->policy, "minimum_area_direct_semantic_cover");
  EXPECT_EQ(r->area_unit, "liberty_area_unit");
  EXPECT_EQ(r->top, "top");
  EXPECT_EQ(r->netlist_schema, "logic-netlist-1");
  EXPECT_EQ(r->netlist_artifact_sha256, kDigests.artifact_sha256);
  EXPECT_EQ(r->logic_netlist_content_sha256, kDigests.content_sha256);
  EXPECT_EQ(r->liberty_sha256, catalog.liberty_sha256);
  EXPECT_EQ(r->library_name, "lib");
  EXPECT_EQ(r->mapped_cell_count, 4U);
  EXPECT_EQ(r->total_area.canonical(), "8.25");
  EXPECT_EQ(choices_of(*r), (std::vector<std::string>{"xor 3 XOR 1.25 3.75", "dff_posedge 1 DFF 4.5 4.5"}));
  EXPECT_EQ(r->choices[0].output_pin, "Y");
  EXPECT_EQ(r->choices[0].pin_bindings, (std::vector<PinBinding>{{"a", "A"}}));
}

TEST(DirectCellMap, SchemaFollowsTheNetlistSchema) {
  const auto catalog = catalog_with({});
  for (auto [schema, report, impl] :
       {std::tuple{"logic-netlist-2", "rtl-liberty-direct-map-report-1", "rtl-engine-liberty-direct-map-r1"},
        std::tuple{"logic-netlist-1", "rtl-liberty-direct-map-report-0", "rtl-engine-liberty-direct-map-r0"},
        std::tuple{"logic-netlist-0", "rtl-liberty-direct-map-report-0", "rtl-engine-liberty-direct-map-r0"}}) {
    SCOPED_TRACE(schema);
    auto r = build_direct_cell_map_report(netlist_of(schema, {}), kDigests, catalog);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->schema, report);
    EXPECT_EQ(r->implementation_id, impl);
    EXPECT_TRUE(r->choices.empty());
    EXPECT_EQ(r->mapped_cell_count, 0U);
    EXPECT_EQ(r->total_area.canonical(), "0.0");
  }
}

TEST(DirectCellMap, OrdersChoicesByKindThenAsynchronousKinds) {
  using K = LibertyPrimitiveKind;
  using A = AsyncResetCellKind;
  using P = ea::AsyncResetPolarity;
  const auto catalog =
      catalog_with({prim(K::DffPosedge, "DFF", "4"), prim(K::Buf, "BUF", "1"), prim(K::Mux, "MUX", "2")},
                   {async(A::DffPosedgeAsyncPresetActiveLow, "DFFSN", "6"),
                    async(A::DffPosedgeAsyncClearActiveHigh, "DFFR", "5"),
                    async(A::DffPosedgeAsyncClearActiveLow, "DFFRN", "5.5"),
                    async(A::DffPosedgeAsyncPresetActiveHigh, "DFFS", "7")});
  const auto netlist = netlist_of(
      "logic-netlist-2",
      {async_dff(ea::logic_one(), P::ActiveLow), lc::DffPosedge{kN, kN}, async_dff(ea::logic_zero(), P::ActiveHigh),
       lc::Mux{kN, kN, kN}, lc::Buf{kN}, async_dff(ea::logic_zero(), P::ActiveHigh),
       async_dff(ea::logic_one(), P::ActiveHigh), async_dff(ea::logic_zero(), P::ActiveLow)});
  auto r = build_direct_cell_map_report(netlist, kDigests, catalog);
  ASSERT_TRUE(r.has_value()) << r.error().fmt();
  EXPECT_EQ(choices_of(*r), (std::vector<std::string>{
                                "buf 1 BUF 1.0 1.0",
                                "mux 1 MUX 2.0 2.0",
                                "dff_posedge 1 DFF 4.0 4.0",
                                "dff_posedge 2 DFFR 5.0 10.0",
                                "dff_posedge 1 DFFRN 5.5 5.5",
                                "dff_posedge 1 DFFS 7.0 7.0",
                                "dff_posedge 1 DFFSN 6.0 6.0",
                            }));
  EXPECT_EQ(r->choices[3].pin_bindings.back(), (PinBinding{"async_clear_active_high", "R"}));
  EXPECT_EQ(r->mapped_cell_count, 8U);
  EXPECT_EQ(r->total_area.canonical(), "35.5");
}

TEST(DirectCellMap, PicksTheLeastCandidateEvenFromAnUnsortedList) {
  using K = LibertyPrimitiveKind;
  const auto netlist = netlist_of("logic-netlist-0", std::vector<ea::LogicCellKind>(250, lc::And{kN, kN}));
  auto r = build_direct_cell_map_report(
      netlist, kDigests, catalog_with({prim(K::And, "AND_b", "1.5"), prim(K::And, "AND_a", "1.50"),
                                       prim(K::And, "AND_c", "1.6"), prim(K::Or, "OR", "0.1")}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(choices_of(*r), (std::vector<std::string>{"and 250 AND_a 1.5 375.0"}));
}

TEST(DirectCellMap, MultipliesAndNormalisesMappedAreas) {
  using K = LibertyPrimitiveKind;
  struct Case {
    std::string cell_area;
    std::size_t count;
    std::string mapped;
  };
  const Case cases[] = {{"0.5", 20, "10.0"}, {"0.125", 3, "0.375"}, {"1e-12", 1, "0.000000000001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell_area);
    auto r = build_direct_cell_map_report(netlist_of("logic-netlist-0", std::vector<ea::LogicCellKind>(c.count, lc::Not{kN})),
                                          kDigests, catalog_with({prim(K::Not, "INV", c.cell_area)}));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->choices.at(0).mapped_area.canonical(), c.mapped);
    EXPECT_EQ(r->total_area.canonical(), c.mapped);
  }
}

TEST(DirectCellMap, ReportsTheFirstMissingKindInKindOrder) {
  using K = LibertyPrimitiveKind;
  using P = ea::AsyncResetPolarity;
  struct Case {
    std::vector<ea::LogicCellKind> cells;
    std::string missing;
  };
  const Case cases[] = {
      {{async_dff(ea::logic_zero(), P::ActiveHigh), lc::Xor{kN, kN}, lc::Or{kN, kN}}, "xor"},
      {{async_dff(ea::logic_one(), P::ActiveLow), lc::Buf{kN}}, "dff_posedge_async_preset_active_low"},
      {{async_dff(ea::logic_zero(), P::ActiveLow)}, "dff_posedge_async_clear_active_low"},
      {{lc::DffPosedge{kN, kN}}, "dff_posedge"},
  };
  // Only buf and or exist; the nand candidate never covers anything.
  const auto catalog = catalog_with({prim(K::Buf, "BUF", "1"), prim(K::Or, "OR", "1"), prim(K::Nand, "NAND", "1")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    auto r = build_direct_cell_map_report(netlist_of("logic-netlist-2", c.cells), kDigests, catalog);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), DirectCellMapError::missing_direct_cell(c.missing));
  }
}

TEST(DirectCellMap, ReportsAreaOverflow) {
  using K = LibertyPrimitiveKind;
  const quor_base::num::u128 half = ~static_cast<quor_base::num::u128>(0) / 2 + 1;
  LibertyCatalog catalog = catalog_with({prim(K::Buf, "BUF", "1"), prim(K::Not, "INV", "1")});
  catalog.candidates[0].area = LibertyArea{half, 0};
  catalog.candidates[1].area = LibertyArea{half, 0};
  // The product of one kind overflows.
  auto product = build_direct_cell_map_report(netlist_of("logic-netlist-0", {lc::Buf{kN}, lc::Buf{kN}}), kDigests, catalog);
  ASSERT_FALSE(product.has_value());
  EXPECT_EQ(product.error(), DirectCellMapError::area_overflow());
  // Each product fits, their sum does not.
  auto sum = build_direct_cell_map_report(netlist_of("logic-netlist-0", {lc::Buf{kN}, lc::Not{kN}}), kDigests, catalog);
  ASSERT_FALSE(sum.has_value());
  EXPECT_EQ(sum.error(), DirectCellMapError::area_overflow());
}

TEST(DirectCellMap, RefusesANonConstantResetValueInItsValidationWords) {
  auto r = build_direct_cell_map_report(
      netlist_of("logic-netlist-2", {lc::Buf{kN}, async_dff(ea::logic_net(7), ea::AsyncResetPolarity::ActiveHigh)}),
      kDigests, catalog_with({prim(LibertyPrimitiveKind::Buf, "BUF", "1")}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, DirectCellMapError::Kind::InvalidNetlist);
  EXPECT_EQ(r.error().fmt(),
            "logic netlist validation failed: async-reset DFF cell 1 reset value Net(7) is not zero or one");
}

TEST(DirectCellMap, CellCountLimitIsInclusive) {
  const auto catalog = catalog_with({prim(LibertyPrimitiveKind::Buf, "BUF", "0.5")});
  ea::LogicNetlist n = netlist_of("logic-netlist-0", {});
  n.cells.assign(kMaxMappedCells, ea::LogicCell{0, {}, 0, lc::Buf{kN}});
  auto ok = build_direct_cell_map_report(n, kDigests, catalog);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->total_area.canonical(), "500000.0");
  n.cells.push_back(n.cells.back());
  auto over = build_direct_cell_map_report(n, kDigests, catalog);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), DirectCellMapError::resource_limit("mapped cell count"));
}

}  // namespace
