// The independent mapping check of the routed layout IR materialisation on
// a layout of N nets with 16 routed segments each (4,096 segments over 256
// nets at the largest size); the time should grow linearly with N.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "physical_local_runner/routed_layout_ir_materialization/readback.hpp"

namespace {

namespace lir = quor_eda_artifacts::layout_ir;
namespace cp = quor_eda_artifacts::physical_route_centerline_projection;
namespace rm = quor_physical_local_runner::routed_layout_ir_materialization;

struct Case {
  lir::LayoutIrV0 base;
  std::vector<cp::PhysicalSyntheticNetRouteCenterlineV0> nets;
  lir::LayoutIrV0 routed;
};

Case make_case(std::uint32_t net_count, std::uint32_t segments_per_net) {
  Case c;
  for (std::uint16_t l = 0; l < 4; ++l) {
    c.base.routing_layers.push_back({"m" + std::to_string(l + 1), l, lir::RoutingDirectionV0::Horizontal, 10u + l, 10});
  }
  c.base.stage_evidence.resize(2);
  for (std::uint32_t n = 0; n < net_count; ++n) {
    lir::LayoutNetV0 net;
    net.logic_net = n;
    c.base.nets.push_back(net);
  }
  c.routed = c.base;
  c.routed.declared_capabilities = {"integer_dbu_2d", "manhattan_routes", "placed_instances"};
  c.routed.stage_evidence.push_back({});
  c.routed.stage_evidence.back().stage = lir::PhysicalImplementationStageV0::Routing;
  for (std::uint32_t n = 0; n < net_count; ++n) {
    cp::PhysicalSyntheticNetRouteCenterlineV0 projected;
    projected.logic_net = n;
    const lir::RoutingLayerV0& layer = c.base.routing_layers[n % 4];
    for (std::uint32_t s = 0; s < segments_per_net; ++s) {
      cp::centerline_edge::Wire w;
      w.layer_id = layer.id;
      w.start = {static_cast<std::int64_t>(s) * 10, static_cast<std::int64_t>(n)};
      w.end = {static_cast<std::int64_t>(s + 1) * 10, static_cast<std::int64_t>(n)};
      c.routed.nets[n].routed_segments.push_back({layer.id, w.start, w.end, layer.minimum_width_dbu});
      projected.edges.push_back(std::move(w));
    }
    c.nets.push_back(std::move(projected));
  }
  return c;
}

void BM_RoutedLayoutMapping(benchmark::State& state) {
  const Case c = make_case(static_cast<std::uint32_t>(state.range(0)), 16);
  for (auto _ : state) {
    const bool mismatch = rm::verify_independent_mapping(c.base, c.nets, c.routed);
    if (mismatch) state.SkipWithError("unexpected mismatch");
    benchmark::DoNotOptimize(mismatch);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RoutedLayoutMapping)->RangeMultiplier(2)->Range(32, 256)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
