// Whole-synthesis cost on generated large designs, and the two consumers of a
// large netlist: direct Liberty mapping and the four-state simulator. Each
// family takes a size argument and runs at doubling sizes, so the growth of
// time and memory with the design can be read off one table:
//   cells, nets      size of the synthesised netlist;
//   peak_heap_MiB    the largest live heap during one iteration;
//   alloc_count      heap allocations per iteration;
//   cells/s          cells produced per second, level when time is linear.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/mapping/direct_cell_map.hpp"
#include "rtl_engine/mapping/liberty_catalog.hpp"
#include "rtl_engine/simulation_v2/execute.hpp"
#include "rtl_engine/synth/pipeline.hpp"

// Heap accounting for the peak and count counters. Only this executable
// replaces the global allocator; the libraries are measured as they are.
namespace {
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};
std::atomic<std::int64_t> g_allocs{0};

void* counted_alloc(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
  const std::int64_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  return p;
}
void counted_free(void* p) {
  if (!p) return;
  g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

namespace la = quor_eda_artifacts;
namespace synth = quor_rtl_engine::synth;
namespace mapping = quor_rtl_engine::mapping;
namespace sim2 = quor_rtl_engine::simulation_v2;

// Peak live heap and allocation count of the iterations run so far; the
// peak is measured from the live heap at the start of each iteration.
class HeapWatch {
 public:
  void begin() {
    g_peak.store(g_live.load(std::memory_order_relaxed), std::memory_order_relaxed);
    base_ = g_live.load(std::memory_order_relaxed);
    allocs_ = g_allocs.load(std::memory_order_relaxed);
  }
  void end() {
    peak_ = std::max(peak_, g_peak.load(std::memory_order_relaxed) - base_);
    count_ = g_allocs.load(std::memory_order_relaxed) - allocs_;
  }
  void report(benchmark::State& state) const {
    state.counters["peak_heap_MiB"] = static_cast<double>(peak_) / (1024.0 * 1024.0);
    state.counters["alloc_count"] = static_cast<double>(count_);
  }

 private:
  std::int64_t base_ = 0;
  std::int64_t allocs_ = 0;
  std::int64_t peak_ = 0;
  std::int64_t count_ = 0;
};

std::string n(std::uint64_t v) { return std::to_string(v); }

// `stages` 64-bit stages, each a multiply and an add of the previous one.
std::string wide_datapath(std::uint64_t stages) {
  std::string s = "module t(input [63:0] a, input [63:0] b, output [63:0] y);\n";
  for (std::uint64_t i = 0; i <= stages; ++i) s += "  logic [63:0] s" + n(i) + ";\n";
  s += "  assign s0 = a ^ b;\n";
  for (std::uint64_t i = 1; i <= stages; ++i) {
    s += "  assign s" + n(i) + " = s" + n(i - 1) + " * b + a;\n";
  }
  s += "  assign y = s" + n(stages) + ";\nendmodule\n";
  return s;
}

// Quotient and remainder by a constant at `width` bits, plus a product of the
// two: arithmetic whose every bit shares one array of steps.
std::string constant_divider(std::uint64_t width) {
  const std::string w = n(width);
  const std::string top = n(width - 1);
  return "module t(input [" + top + ":0] a, input [" + top + ":0] b, output [" + top + ":0] q, output [" + top +
         ":0] r, output [" + top + ":0] p);\n  assign q = a / " + w + "'d10;\n  assign r = a % " + w +
         "'d10;\n  assign p = q * b;\nendmodule\n";
}

// `count` 1024-bit registers in a shift chain, each stage mixing in the input;
// with `reset`, one more flop with an asynchronous reset (which the
// four-state simulator requires of its netlists).
std::string many_registers(std::uint64_t count, bool reset = false) {
  std::string s = reset ? "module t(input clk, input rst, input [1023:0] d, output [1023:0] y, output logic z);\n"
                        : "module t(input clk, input [1023:0] d, output [1023:0] y);\n";
  if (reset) s += "  always_ff @(posedge clk or posedge rst) if (rst) z <= 1'b0; else z <= d[0];\n";
  for (std::uint64_t i = 0; i < count; ++i) s += "  logic [1023:0] r" + n(i) + ";\n";
  s += "  always_ff @(posedge clk) r0 <= d;\n";
  for (std::uint64_t i = 1; i < count; ++i) {
    s += "  always_ff @(posedge clk) r" + n(i) + " <= r" + n(i - 1) + " ^ d;\n";
  }
  s += "  assign y = r" + n(count - 1) + ";\nendmodule\n";
  return s;
}

// A balanced 2:1 mux tree of `levels` levels over 16-bit leaves.
std::string mux_tree(std::uint64_t levels) {
  const std::uint64_t leaves = std::uint64_t{1} << levels;
  std::string s = "module t(input [" + n(levels - 1) + ":0] s, input [" + n(16 * leaves - 1) +
                  ":0] d, output [15:0] y);\n";
  for (std::uint64_t l = 0; l <= levels; ++l) {
    for (std::uint64_t i = 0; i < (leaves >> l); ++i) s += "  logic [15:0] w" + n(l) + "_" + n(i) + ";\n";
  }
  for (std::uint64_t i = 0; i < leaves; ++i) {
    s += "  assign w0_" + n(i) + " = d[" + n(16 * i + 15) + ":" + n(16 * i) + "];\n";
  }
  for (std::uint64_t l = 1; l <= levels; ++l) {
    for (std::uint64_t i = 0; i < (leaves >> l); ++i) {
      s += "  assign w" + n(l) + "_" + n(i) + " = s[" + n(l - 1) + "] ? w" + n(l - 1) + "_" + n(2 * i + 1) + " : w" +
           n(l - 1) + "_" + n(2 * i) + ";\n";
    }
  }
  s += "  assign y = w" + n(levels) + "_0;\nendmodule\n";
  return s;
}

// A `entries`-way case table: a 32-bit constant per select value, written as a
// balanced OR of guarded constants (the shape a case statement lowers to).
std::string case_arm(std::uint64_t i) {
  std::uint64_t k = (i + 1) * 0x9E3779B1ull;
  return "((sel == 12'd" + n(i) + ") ? 32'd" + n(k & 0xFFFFFFFFull) + " : 32'd0)";
}
std::string case_or(std::uint64_t lo, std::uint64_t hi) {
  if (hi - lo == 1) return case_arm(lo);
  const std::uint64_t mid = lo + (hi - lo) / 2;
  return "(" + case_or(lo, mid) + " | " + case_or(mid, hi) + ")";
}
std::string big_case(std::uint64_t entries) {
  return "module t(input [11:0] sel, output [31:0] y);\n  assign y = " + case_or(0, entries) + ";\nendmodule\n";
}

// `count` instances of one parameterised leaf, each with its own constant.
std::string many_instances(std::uint64_t count) {
  std::string s =
      "module leaf #(parameter logic [15:0] K = 16'd1) (input [15:0] a, input [15:0] b, output [15:0] y);\n"
      "  assign y = (a + K) ^ b;\nendmodule\n";
  s += "module t(input [15:0] a, input [15:0] b";
  for (std::uint64_t i = 0; i < count; ++i) s += ", output [15:0] y" + n(i);
  s += ");\n";
  for (std::uint64_t i = 0; i < count; ++i) {
    s += "  leaf #(.K(16'd" + n(i + 1) + ")) u" + n(i) + " (.a(a), .b(b), .y(y" + n(i) + "));\n";
  }
  s += "endmodule\n";
  return s;
}

// A product of `factors` 64-bit factors in one expression: the input times
// itself, or the input times distinct odd literals. Each factor adds one
// array of about the same size, so time should grow with the cells alone.
std::string product_chain(std::uint64_t factors, bool literal) {
  static constexpr std::uint64_t kOdd[] = {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59};
  std::string s = "module t(input [63:0] a, output [63:0] y);\n  assign y = a";
  for (std::uint64_t i = 1; i < factors; ++i) s += literal ? " * 64'd" + n(kOdd[(i - 1) % 16]) : " * a";
  return s + ";\nendmodule\n";
}

void run_synth(benchmark::State& state, const std::string& source) {
  std::uint64_t cells = 0;
  std::uint64_t nets = 0;
  HeapWatch heap;
  for (auto _ : state) {
    heap.begin();
    auto r = synth::synthesize({"t", {{"d.sv", source}}});
    heap.end();
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      return;
    }
    cells = r->netlist.cells.size();
    nets = r->netlist.nets.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["nets"] = static_cast<double>(nets);
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
  heap.report(state);
}

void BM_SynthWideDatapath(benchmark::State& state) {
  run_synth(state, wide_datapath(static_cast<std::uint64_t>(state.range(0))));
}
BENCHMARK(BM_SynthWideDatapath)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_SynthConstantDivider(benchmark::State& state) {
  run_synth(state, constant_divider(static_cast<std::uint64_t>(state.range(0))));
}
BENCHMARK(BM_SynthConstantDivider)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_SynthManyRegisters(benchmark::State& state) {
  run_synth(state, many_registers(static_cast<std::uint64_t>(state.range(0))));
}
BENCHMARK(BM_SynthManyRegisters)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_SynthMuxTree(benchmark::State& state) {
  run_synth(state, mux_tree(static_cast<std::uint64_t>(state.range(0))));
}
BENCHMARK(BM_SynthMuxTree)->Arg(10)->Arg(11)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_SynthBigCase(benchmark::State& state) {
  run_synth(state, big_case(static_cast<std::uint64_t>(state.range(0))));
}
BENCHMARK(BM_SynthBigCase)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// Chained products: cells/s stays level from 4 to 16 factors when each
// factor costs only its own array.
void BM_SynthProductChain(benchmark::State& state) {
  run_synth(state, product_chain(static_cast<std::uint64_t>(state.range(0)), false));
}
BENCHMARK(BM_SynthProductChain)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_SynthLiteralProductChain(benchmark::State& state) {
  run_synth(state, product_chain(static_cast<std::uint64_t>(state.range(0)), true));
}
BENCHMARK(BM_SynthLiteralProductChain)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_SynthManyInstances(benchmark::State& state) {
  run_synth(state, many_instances(static_cast<std::uint64_t>(state.range(0))));
}
BENCHMARK(BM_SynthManyInstances)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

// The demonstration Liberty library of the mapping tests: one cell per
// generic kind plus larger alternatives.
std::string liberty_bytes() {
  std::ifstream in(std::string(QUOR_BENCH_SOURCE_DIR) + "/rtl_engine/tests/data/mapping_demo_cells.lib",
                   std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Mapping from netlist bytes: reading, validation, counting and the report.
void BM_MapLargeNetlist(benchmark::State& state) {
  auto r = synth::synthesize({"t", {{"d.sv", many_registers(static_cast<std::uint64_t>(state.range(0)))}}});
  if (!r) {
    state.SkipWithError(r.error().text().c_str());
    return;
  }
  const std::string netlist = r->netlist.write_json();
  const std::string lib = liberty_bytes();
  auto catalog = mapping::parse_liberty_catalog(lib);
  if (!catalog) {
    state.SkipWithError("the demonstration Liberty library does not parse");
    return;
  }
  HeapWatch heap;
  for (auto _ : state) {
    heap.begin();
    auto m = mapping::map_logic_netlist_with_catalog_bytes(netlist, *catalog);
    heap.end();
    if (!m) {
      state.SkipWithError("mapping failed");
      return;
    }
    benchmark::DoNotOptimize(m);
  }
  state.counters["cells"] = static_cast<double>(r->netlist.cells.size());
  state.counters["netlist_MiB"] = static_cast<double>(netlist.size()) / (1024.0 * 1024.0);
  heap.report(state);
}
BENCHMARK(BM_MapLargeNetlist)->Arg(12)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

// A four-state run of the register chain: synthesis, preparation and 64
// clock cycles with the input toggling, receipt included.
void BM_Sim2ManyRegisters(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  sim2::RtlSimulationRequestV2 request;
  request.top = "t";
  request.sources.push_back({"d.sv", many_registers(count, true)});
  request.clocks.push_back({"clk", 10, 0});
  request.resets.push_back({"rst",
                            sim2::RtlSimulationActiveLevelV1::ActiveHigh,
                            {{0, {sim2::RtlLogicValueV2::One}}, {5, {sim2::RtlLogicValueV2::Zero}}}});
  sim2::RtlSimulationInputScheduleV2 d{"d", {}};
  for (std::uint64_t t = 0; t < 4; ++t) {
    sim2::ValueList v(1024, t % 2 ? sim2::RtlLogicValueV2::One : sim2::RtlLogicValueV2::Zero);
    v[t] = sim2::RtlLogicValueV2::X;
    d.changes.push_back({t * 160, std::move(v)});
  }
  request.input_schedules.push_back(std::move(d));
  request.initial_register_values.assign(1024 * count + 1, sim2::RtlLogicValueV2::Zero);
  request.limits = {64, 630, 4096};
  HeapWatch heap;
  for (auto _ : state) {
    heap.begin();
    auto r = sim2::execute(request);
    heap.end();
    if (!r) {
      state.SkipWithError(r.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(r);
  }
  state.counters["flops"] = static_cast<double>(1024 * count);
  heap.report(state);
}
BENCHMARK(BM_Sim2ManyRegisters)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
