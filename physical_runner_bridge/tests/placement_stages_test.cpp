#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "physical_runner_bridge/pin_access_stages.hpp"
#include "physical_runner_bridge/placement_stages.hpp"
#include "physical_runner_bridge/row_placement.hpp"
#include "physical_runner_bridge/tests/placement_fixture.hpp"

namespace br = quor_physical_runner_bridge;
namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace fx = placement_fixture;
using K = br::PhysicalRunnerBridgeErrorKind;
using fx::Kind;

namespace {

// The layout IR output of any kind, or the error.
br::BridgeResult<std::vector<br::PhysicalBridgeOutputV0>> execute(Kind k, const fx::Run& run) {
  auto one = [](auto r) -> br::BridgeResult<std::vector<br::PhysicalBridgeOutputV0>> {
    if (!r) return std::unexpected(r.error());
    std::vector<br::PhysicalBridgeOutputV0> out;
    out.push_back(std::move(*r));
    return out;
  };
  const auto in = run.inputs();
  switch (k) {
    case Kind::FixedFloorplan: return one(br::execute_fixed_floorplan(run.job, in));
    case Kind::UnitSite: return one(br::execute_synthetic_unit_site_placement(run.job, in));
    case Kind::BlockageAware: return one(br::execute_blockage_aware_synthetic_unit_site_placement(run.job, in));
    case Kind::MultiRowMacro: return one(br::execute_synthetic_multi_row_macro_reservation_placement(run.job, in));
    case Kind::IoEdge: return one(br::execute_synthetic_io_edge_reservation_placement(run.job, in));
    case Kind::IoTerminal: return one(br::execute_synthetic_io_terminal_placement(run.job, in));
    case Kind::IoPad: return one(br::execute_synthetic_io_pad_placement(run.job, in));
    case Kind::PinAccess: {
      auto r = br::execute_synthetic_standard_cell_pin_access_projection(run.job, in);
      if (!r) return std::unexpected(r.error());
      std::vector<br::PhysicalBridgeOutputV0> out;
      out.push_back(std::move(r->layout_ir));
      out.push_back(std::move(r->placed_pin_access));
      return out;
    }
    case Kind::PinTrack: {
      auto r = br::execute_synthetic_standard_cell_pin_track_access_qualification(run.job, in);
      if (!r) return std::unexpected(r.error());
      std::vector<br::PhysicalBridgeOutputV0> out;
      out.push_back(std::move(r->layout_ir));
      out.push_back(std::move(r->placed_pin_access));
      out.push_back(std::move(r->pin_track_access_qualification));
      return out;
    }
  }
  return br::bridge_fail(K::OperationMismatch);
}

lir::LayoutIrV0 layout_of(const br::PhysicalBridgeOutputV0& out) { return lir::LayoutIrV0::read_json(out.bytes).value(); }

}  // namespace

TEST(PlacementStages, EveryKindProducesASealedLayout) {
  for (Kind k : fx::kAllKinds) {
    SCOPED_TRACE(static_cast<int>(k));
    const fx::Run run = fx::run(k);
    auto out = execute(k, run);
    ASSERT_TRUE(out) << static_cast<int>(out.error().kind);
    const lir::LayoutIrV0 layout = layout_of(out->front());
    EXPECT_TRUE(layout.validate_against_logic_netlist(fx::pf::netlist()));
    EXPECT_EQ(out->front().sha256, br::sha256_hex(out->front().bytes));
  }
}
