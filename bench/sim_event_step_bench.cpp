// The two-state event-step simulator over a large generated netlist: 100,000
// cells (one in ten a register) driven for 10,000 clock cycles, as the run
// of a simulation request applies them (a rising and a falling step per
// cycle). Reported rates:
//   cell_evals/s   the evaluations of two full passes over the combinational
//                  cells per step (before and after the registers commit)
//                  and of every register once: a nominal rate, as a settle
//                  evaluates only the fan-out of what changed;
//   cell_cycles/s  cells x cycles over the wall time, the figure a user sees.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/simulation/event_sim.hpp"

namespace {

namespace la = quor_eda_artifacts;
namespace lc = quor_eda_artifacts::logic_cell;
using quor_rtl_engine::event_sim::BitVector;
using quor_rtl_engine::event_sim::EventSimProgram;

constexpr std::uint32_t kCells = 100000;
constexpr std::uint32_t kCycles = 10000;
constexpr std::uint32_t kInputBits = 64;
constexpr std::uint32_t kOutputBits = 64;

struct Rng {
  std::uint64_t s = 0x9E3779B97F4A7C15ULL;
  std::uint32_t below(std::uint32_t n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((s >> 33) % n);
  }
};

// Nets 0 and 1 are clk and rst, then the input bus, then one net per cell.
// Cells read earlier data nets, mostly nearby ones as synthesised logic
// does, sometimes anywhere before them.
la::LogicNetlist generate() {
  const std::uint32_t first_cell_net = 2 + kInputBits;
  const std::uint32_t nets = first_cell_net + kCells;
  la::LogicNetlist n;
  n.schema = std::string(la::kLogicNetlistSchemaV2);
  n.top = "bench_top";
  n.input_sha256 = std::string(64, 'a');
  n.ports.push_back({"clk", la::LogicPortDirection::Input, {la::logic_net(0)}});
  n.ports.push_back({"rst", la::LogicPortDirection::Input, {la::logic_net(1)}});
  la::LogicPort in{"in", la::LogicPortDirection::Input, {}};
  for (std::uint32_t b = 0; b < kInputBits; ++b) in.bits_lsb0.push_back(la::logic_net(2 + b));
  n.ports.push_back(std::move(in));
  la::LogicPort out{"out", la::LogicPortDirection::Output, {}};
  for (std::uint32_t b = 0; b < kOutputBits; ++b) out.bits_lsb0.push_back(la::logic_net(nets - 1 - b));
  n.ports.push_back(std::move(out));
  n.nets.reserve(nets);
  for (std::uint32_t id = 0; id < nets; ++id) n.nets.push_back({id, std::nullopt});
  n.cells.reserve(kCells);
  Rng rng;
  auto pick = [&](std::uint32_t before) {
    const std::uint32_t span = before - 2;
    const std::uint32_t near = span < 256 ? span : 256;
    return la::logic_net(rng.below(8) == 0 ? 2 + rng.below(span) : before - 1 - rng.below(near));
  };
  for (std::uint32_t c = 0; c < kCells; ++c) {
    const std::uint32_t output = first_cell_net + c;
    la::LogicCell cell;
    cell.id = c;
    cell.name = "u";
    cell.name += std::to_string(c);
    cell.output = output;
    switch (c % 10) {
      case 0: cell.kind = lc::And{pick(output), pick(output)}; break;
      case 1: cell.kind = lc::Or{pick(output), pick(output)}; break;
      case 2: cell.kind = lc::Xor{pick(output), pick(output)}; break;
      case 3: cell.kind = lc::Not{pick(output)}; break;
      case 4: cell.kind = lc::Mux{pick(output), pick(output), pick(output)}; break;
      case 5: cell.kind = lc::And{pick(output), pick(output)}; break;
      case 6: cell.kind = lc::Xor{pick(output), pick(output)}; break;
      case 7: cell.kind = lc::Buf{pick(output)}; break;
      case 8: cell.kind = lc::Or{pick(output), pick(output)}; break;
      default:
        if (c % 20 == 9) {
          cell.kind = lc::DffPosedge{la::logic_net(0), pick(output)};
        } else {
          cell.kind = lc::DffPosedgeAsyncReset{la::logic_net(0), pick(output), la::logic_net(1),
                                               la::AsyncResetPolarity::ActiveHigh,
                                               rng.below(2) ? la::logic_one() : la::logic_zero()};
        }
        break;
    }
    n.cells.push_back(std::move(cell));
  }
  return n;
}

void BM_EventStepRun(benchmark::State& state) {
  const la::LogicNetlist netlist = generate();
  auto program = EventSimProgram::compile(netlist);
  if (!program) {
    state.SkipWithError(program.error().message().c_str());
    return;
  }
  const std::uint64_t inputs = program->input_bit_count();
  const std::uint64_t registers = program->register_count();
  const std::uint64_t combinational = program->combinational_count();
  // Frames in input-layout order: clk, rst, then the bus. The reset is held
  // for the first cycle; the bus changes every cycle.
  Rng rng{12345};
  std::vector<BitVector> frames;
  frames.reserve(2 * kCycles);
  BitVector initial(inputs, 0);
  initial[1] = 1;
  for (std::uint32_t cycle = 0; cycle < kCycles; ++cycle) {
    BitVector rise(inputs, 0);
    rise[0] = 1;
    rise[1] = cycle == 0 ? 1 : 0;
    for (std::uint64_t b = 2; b < inputs; ++b) rise[b] = static_cast<std::uint8_t>(rng.below(2));
    BitVector fall = rise;
    fall[0] = 0;
    fall[1] = 0;
    frames.push_back(std::move(rise));
    frames.push_back(std::move(fall));
  }
  const BitVector initial_registers(registers, 0);
  std::uint64_t ones = 0;
  for (auto _ : state) {
    auto st = program->initialize(initial, initial_registers);
    if (!st) {
      state.SkipWithError(st.error().message().c_str());
      return;
    }
    for (const BitVector& f : frames) {
      if (!st->step(f)) {
        state.SkipWithError("step failed");
        return;
      }
    }
    for (std::uint8_t v : st->output_state) ones += v;
    benchmark::DoNotOptimize(ones);
  }
  const double steps = 2.0 * kCycles;
  state.counters["cells"] = static_cast<double>(netlist.cells.size());
  state.counters["cell_evals/s"] = benchmark::Counter(
      steps * (2.0 * static_cast<double>(combinational) + static_cast<double>(registers)),
      benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cell_cycles/s"] = benchmark::Counter(static_cast<double>(kCells) * kCycles,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_EventStepRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
