// Detailed routing and its verifier over 32 nets on unshared edges, from
// about 100 to 4096 assignments. The "per_assignment" counter (seconds per
// assignment) should stay within a small factor across the sizes: occupants
// come from an edge-keyed map, never from a scan of the whole assignment.
// A second pair of series runs on a real 32-net global route of the largest
// legal grid.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "physical_local_runner/optimize_detailed_route/optimize_detailed_route.hpp"
#include "physical_local_runner/verify_detailed_route/verify_detailed_route.hpp"

namespace {

namespace pr = quor_physical_local_runner;
namespace odr = pr::optimize_detailed_route;
namespace vdr = pr::verify_detailed_route;

odr::PhysicalOptimizeDetailedRouteRulesV1 rules() {
  odr::PhysicalOptimizeDetailedRouteRulesV1 r;
  r.deterministic_seed = 11;
  r.tracks_per_corridor = 4;
  r.minimum_track_spacing = 2;
  r.via_sites_per_transition = 2;
  r.max_repair_iterations = 8;
  r.max_ripup_nets_per_iteration = 8;
  return r;
}

// 32 nets, each along its own row, `per_net` unit edges long.
pr::PhysicalOptimizeGlobalRouteV1 unshared_rows(int per_net) {
  pr::PhysicalOptimizeGlobalRouteV1 g;
  g.input.grid = {static_cast<std::uint16_t>(per_net + 1), 32, 2};
  for (int n = 0; n < 32; ++n) {
    pr::PhysicalOptimizedGlobalNetRouteV1 route;
    route.net_id = "net" + std::to_string(100 + n);
    route.connected = true;
    for (int x = 0; x < per_net; ++x) {
      pr::PhysicalGlobalRouteEdgeV1 e{{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(n), 0},
                                      {static_cast<std::uint16_t>(x + 1), static_cast<std::uint16_t>(n), 0}};
      route.edges.push_back(e);
      pr::PhysicalOptimizedGlobalEdgeUsageV1 u;
      u.edge = e;
      u.capacity = 2;
      g.edge_usage.push_back(u);
    }
    g.routes.push_back(std::move(route));
  }
  return g;
}

// The largest legal grid, 32 nets of 8 pins.
pr::PhysicalOptimizeGlobalRouteV1 largest_global_route() {
  pr::PhysicalOptimizeGlobalRouteInputV1 in;
  in.grid = {16, 16, 4};
  for (int l = 0; l < 4; ++l) {
    const bool top = l == 3;
    in.layers.push_back({static_cast<std::uint8_t>(l), 4, 4, 1, static_cast<std::uint16_t>(top ? 0 : 4), top ? 0u : 2u});
  }
  for (int n = 0; n < 32; ++n) {
    pr::PhysicalGlobalRouteNetV1 net{"net" + std::to_string(100 + n), {}};
    for (int p = 0; p < 8; ++p) {
      pr::PhysicalGlobalRoutePointV1 pt{static_cast<std::uint16_t>((n * 5 + p * 7) % 16),
                                        static_cast<std::uint16_t>((n * 3 + p * 11 + p * p) % 16),
                                        static_cast<std::uint8_t>((n + p) % 4)};
      bool repeated = false;
      for (const auto& q : net.pins) repeated = repeated || q == pt;
      if (!repeated) net.pins.push_back(pt);
    }
    in.nets.push_back(std::move(net));
  }
  in.negotiation = {8, 10, 1};
  return *pr::PhysicalOptimizeGlobalRouteV1::derive(std::move(in), "0.1.0");
}

std::uint64_t assignments(const pr::PhysicalOptimizeGlobalRouteV1& g) {
  std::uint64_t n = 0;
  for (const auto& r : g.routes) n += r.edges.size();
  return n;
}

const std::string kEntry(64, 'e');
const std::string kDetailedEntry(64, 'd');

void optimize(benchmark::State& state, const pr::PhysicalOptimizeGlobalRouteV1& g) {
  const pr::operation::PhysicalCommandResultV1 receipt;
  for (auto _ : state) {
    auto doc = odr::derive_detailed_route(kEntry, receipt, g, rules(), "0.1.0");
    if (!doc) {
      state.SkipWithError("the route must derive");
      break;
    }
    benchmark::DoNotOptimize(doc);
  }
  const auto n = static_cast<double>(assignments(g));
  state.counters["assignments"] = n;
  state.counters["per_assignment"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void verify(benchmark::State& state, const pr::PhysicalOptimizeGlobalRouteV1& g) {
  const pr::operation::PhysicalCommandResultV1 receipt;
  const auto doc = *odr::derive_detailed_route(kEntry, receipt, g, rules(), "0.1.0");
  const vdr::VerifyInputs in{kDetailedEntry, receipt, doc, kEntry, receipt, g};
  for (auto _ : state) {
    auto report = vdr::verify_assignments(in, rules(), vdr::rule_binding::ExplicitRules{rules()}, "", "");
    if (!report) {
      state.SkipWithError("the route must verify");
      break;
    }
    benchmark::DoNotOptimize(report);
  }
  const auto n = static_cast<double>(assignments(g));
  state.counters["assignments"] = n;
  state.counters["per_assignment"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OptimizeUnshared(benchmark::State& state) { optimize(state, unshared_rows(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_OptimizeUnshared)->Arg(3)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_VerifyUnshared(benchmark::State& state) { verify(state, unshared_rows(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_VerifyUnshared)->Arg(3)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_OptimizeLargestGlobalRoute(benchmark::State& state) { optimize(state, largest_global_route()); }
BENCHMARK(BM_OptimizeLargestGlobalRoute)->Unit(benchmark::kMillisecond);

void BM_VerifyLargestGlobalRoute(benchmark::State& state) { verify(state, largest_global_route()); }
BENCHMARK(BM_VerifyLargestGlobalRoute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
