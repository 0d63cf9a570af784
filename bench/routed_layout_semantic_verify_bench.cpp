// The semantic verifier's layout gate on a layout at its limits: 4096
// instances, 2048 routing blockages against 4096 routed segments (the whole
// segment-against-blockage budget), 65536 nets and 262144 endpoints. Both
// the exact read and the rule walk must stay near linear outside the
// bounded pair tests.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json/json.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/semantic_verify.hpp"

namespace sv = quor_physical_local_runner::semantic_verify;

namespace {

sv::SemanticLayoutIrV0 layout_at_limits() {
  using namespace sv;
  SemanticLayoutIrV0 l;
  l.schema = "layout-ir-0";
  l.producer = {"bench", "0"};
  l.dbu_per_micron = 1000;
  l.input_logic = {"logic-netlist-0", "top", std::string(64, '9'), 65536, 4096};
  l.declared_capabilities = {"integer_dbu_2d", "manhattan_routes", "placed_instances"};
  l.die = {0, 0, 10000000, 10000000};
  l.core = {1000, 1000, 9000000, 9000000};
  l.routing_layers = {{"m1", 0, SemanticRoutingDirectionV0::Horizontal, 10, 10}};
  for (std::uint32_t i = 0; i < 4096; ++i) {
    const std::int64_t x = 1000 + (i % 64) * 200, y = 1000 + (i / 64) * 200;
    l.instances.push_back({i, "BUF", {x, y, x + 100, y + 100}, SemanticInstanceOrientationV0::North,
                           SemanticInstanceStatusV0::Fixed});
  }
  for (std::uint32_t i = 0; i < 2048; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "b%05u", i);
    const std::int64_t x = 5000000 + (i % 64) * 1000, y = 5000000 + (i / 64) * 1000;
    l.blockages.push_back({id, SemanticBlockageKindV0::Routing, {x, y, x + 500, y + 500}});
  }
  for (std::uint32_t n = 0; n < 65536; ++n) {
    SemanticLayoutNetV0 net{n, SemanticLayoutNetRoleV0::Signal, {}, {}};
    const std::uint32_t cell = n % 4096;
    for (auto pin : {SemanticLogicPinV0::Output, SemanticLogicPinV0::A, SemanticLogicPinV0::B,
                     SemanticLogicPinV0::Select}) {
      net.endpoints.push_back(endpoint::InstancePin{cell, pin});
    }
    if (n < 4096) {
      const std::int64_t y = 3000000 + std::int64_t{n} * 20;
      net.routed_segments.push_back({"m1", {1000, y}, {2000, y}, 10});
    }
    l.nets.push_back(std::move(net));
  }
  SemanticStageEvidenceV0 floorplan{SemanticPhysicalStageV0::Floorplan, SemanticStageStatusV0::Completed,
                                    "bench", "a", "0", std::string(64, '9'), std::string(64, 'b'), std::nullopt, 1,
                                    {1, 0, 1}};
  auto placement = floorplan;
  placement.stage = SemanticPhysicalStageV0::Placement;
  placement.input_sha256 = std::string(64, 'b');
  placement.output_sha256 = std::string(64, 'c');
  auto routing = placement;
  routing.stage = SemanticPhysicalStageV0::Routing;
  routing.input_sha256 = std::string(64, 'c');
  routing.output_sha256 = std::string(64, 'd');
  l.stage_evidence = {floorplan, placement, routing};
  l.geometry_sha256 = *computed_geometry_sha256(l);
  l.connectivity_sha256 = *computed_connectivity_sha256(l);
  return l;
}

void BM_ValidateLayoutAtLimits(benchmark::State& state) {
  const auto layout = layout_at_limits();
  if (!sv::validate_layout(layout)) {
    state.SkipWithError("the bench layout does not verify");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(sv::validate_layout(layout));
}
BENCHMARK(BM_ValidateLayoutAtLimits)->Unit(benchmark::kMillisecond);

void BM_ExactReadLayoutAtLimits(benchmark::State& state) {
  const auto bytes = quor_json::to_compact(layout_at_limits());
  for (auto _ : state) benchmark::DoNotOptimize(sv::parse_exact_json<sv::SemanticLayoutIrV0>(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ExactReadLayoutAtLimits)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
