// Gate-level simulation speed, side by side on one netlist: an 8-stage
// pipeline of 32x32 multipliers (about 48,000 cells) synthesised by the
// native synthesiser, driven for 4,000 clock cycles with the same random
// inputs by
//   V1Step        the two-state event-step simulator, one step per edge;
//   V2Advance     the four-state simulator, one plan time per edge;
//   Verilator     the same netlist written as structural Verilog and built
//                 with `verilator --cc --exe --build -O3` (skipped when the
//                 verilator program is not installed).
// Each reports cycles/s over the simulation loop alone; all three fold the
// outputs after every rising edge into one hash, and the run stops with an
// error when they disagree. What recording the run costs is measured apart:
//   V1Trace/lists    the lists the v1 trace report stores, for every step;
//   V1Trace/json     the same plus the report's JSON bytes;
//   V1Execute        a whole simulate v1 run of 1,000 cycles (inside its
//                    stored-trace and waveform bounds): trace, waveform,
//                    summary and receipt, its synthesis and preparation
//                    subtracted;
//   V2Run/samples    a whole simulate v2 run of 1,000 cycles without its
//                    documents (every sample recorded), preparation apart;
//   V2Run/receipt    the same plus the trace, waveform and receipt.
// The ratios of the three speeds are printed after the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/simulation/documents.hpp"
#include "rtl_engine/simulation/event_sim.hpp"
#include "rtl_engine/simulation/simulation.hpp"
#include "rtl_engine/simulation_v2/execute.hpp"
#include "rtl_engine/synth/pipeline.hpp"

namespace {

namespace la = quor_eda_artifacts;
namespace lc = la::logic_cell;
namespace synth = quor_rtl_engine::synth;
namespace sim1 = quor_rtl_engine::simulation;
namespace sim2 = quor_rtl_engine::simulation_v2;
using quor_rtl_engine::event_sim::BitVector;
using quor_rtl_engine::event_sim::EventSimProgram;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kStages = 8;
constexpr std::uint32_t kCycles = 4000;
constexpr std::uint32_t kDocumentCycles = 1000;

// Each stage multiplies two 32-bit mixes of the previous stage's 64 bits
// into 64; the first stage takes the inputs. The one flop with a reset makes
// the netlist "logic-netlist-2", which the four-state simulator requires.
std::string pipeline_source() {
  std::string s =
      "module pipe(input clk, input rst, input [31:0] a, input [31:0] b, output [63:0] y, output logic z);\n";
  for (std::uint32_t k = 0; k <= kStages; ++k) s += "  logic [63:0] s" + std::to_string(k) + ";\n";
  s += "  always_ff @(posedge clk or posedge rst) if (rst) z <= 1'b0; else z <= a[0];\n";
  s += "  always_ff @(posedge clk) s0 <= {a, b};\n";
  for (std::uint32_t k = 1; k <= kStages; ++k) {
    const std::string p = "s" + std::to_string(k - 1);
    const std::string m = "p" + std::to_string(k);
    s += "  logic [63:0] " + m + ";\n  assign " + m + " = {32'd0, " + p + "[63:32] ^ " + p + "[31:0]} * {32'd0, " + p +
         "[47:16]};\n  always_ff @(posedge clk) s" + std::to_string(k) + " <= " + m + ";\n";
  }
  return s + "  assign y = s" + std::to_string(kStages) + ";\nendmodule\n";
}

struct Stimulus {
  std::vector<std::uint32_t> a, b;  // one pair per cycle
};

Stimulus stimulus(std::uint32_t cycles) {
  Stimulus st;
  std::uint64_t s = 0x9E3779B97F4A7C15ULL;
  auto next = [&] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(s >> 32);
  };
  for (std::uint32_t p = 0; p < cycles; ++p) {
    st.a.push_back(next());
    st.b.push_back(next());
  }
  return st;
}

// The outputs after every rising edge, folded the same way by all three.
std::uint64_t fold(std::uint64_t hash, std::uint64_t y) { return (hash ^ y) * 1099511628211ULL; }

struct Design {
  la::LogicNetlist netlist;
  std::string error;
};

const Design& design() {
  static const Design d = [] {
    Design r;
    auto s = synth::synthesize({"pipe", {{"pipe.sv", pipeline_source()}}});
    if (!s) {
      r.error = s.error().text();
    } else {
      r.netlist = std::move(s->netlist);
    }
    return r;
  }();
  return d;
}

// The bits of the input frame in the netlist's input port order (clk, rst,
// a, b), least significant bit first.
template <class Bit>
std::vector<Bit> frame(bool clk, std::uint32_t a, std::uint32_t b, Bit zero, Bit one) {
  std::vector<Bit> f;
  for (const la::LogicPort& port : design().netlist.ports) {
    if (port.direction != la::LogicPortDirection::Input) continue;
    const std::uint64_t value = port.name == "clk" ? clk : port.name == "a" ? a : port.name == "b" ? b : 0;
    for (std::size_t i = 0; i < port.bits_lsb0.size(); ++i) f.push_back((value >> i) & 1 ? one : zero);
  }
  return f;
}

// Frames as both simulators apply a cycle: the rising edge keeps the inputs
// of the falling edge before it, which already carries the cycle's inputs.
template <class Bit>
std::vector<std::vector<Bit>> frames(const Stimulus& st, std::uint32_t cycles, Bit zero, Bit one) {
  std::vector<std::vector<Bit>> f;
  for (std::uint32_t p = 0; p < cycles; ++p) {
    const std::uint32_t q = p + 1 < cycles ? p + 1 : p;
    f.push_back(frame<Bit>(true, st.a[p], st.b[p], zero, one));
    f.push_back(frame<Bit>(false, st.a[q], st.b[q], zero, one));
  }
  return f;
}

template <class Bit>
std::uint64_t output_word(const std::vector<Bit>& outputs, Bit one) {
  std::uint64_t y = 0;
  for (std::size_t i = 0; i < outputs.size() && i < 64; ++i) y |= static_cast<std::uint64_t>(outputs[i] == one) << i;
  return y;
}

// The simulation-loop speed of each simulator, and the output hash each saw.
std::map<std::string, double> g_rates;
std::map<std::string, std::uint64_t> g_hashes;

void record(benchmark::State& state, const std::string& name, double seconds, std::uint32_t cycles) {
  const double rate = static_cast<double>(cycles) * static_cast<double>(state.iterations()) / seconds;
  g_rates[name] = rate;
  state.counters["cycles/s"] = rate;
  state.counters["cells"] = static_cast<double>(design().netlist.cells.size());
}

bool check_hash(benchmark::State& state, const std::string& name, std::uint64_t hash) {
  g_hashes[name] = hash;
  for (const auto& [other, h] : g_hashes) {
    if (h != hash) {
      state.SkipWithError((name + " and " + other + " saw different outputs").c_str());
      return false;
    }
  }
  return true;
}

void BM_V1Step(benchmark::State& state) {
  if (!design().error.empty()) return state.SkipWithError(design().error.c_str());
  auto program = EventSimProgram::compile_any_schema(design().netlist);
  if (!program) return state.SkipWithError(program.error().message().c_str());
  const Stimulus st = stimulus(kCycles);
  const auto steps = frames<std::uint8_t>(st, kCycles, 0, 1);
  const BitVector initial = frame<std::uint8_t>(false, st.a[0], st.b[0], 0, 1);
  const BitVector registers(program->register_count(), 0);
  double seconds = 0;
  std::uint64_t hash = 0;
  for (auto _ : state) {
    auto sim = program->initialize(initial, registers);
    if (!sim) return state.SkipWithError(sim.error().message().c_str());
    hash = 0;
    const auto t0 = Clock::now();
    for (std::size_t k = 0; k < steps.size(); ++k) {
      if (!sim->step(steps[k])) return state.SkipWithError("step failed");
      if (k % 2 == 0) hash = fold(hash, output_word<std::uint8_t>(sim->output_state, 1));
    }
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  record(state, "v1", seconds, kCycles);
  check_hash(state, "v1", hash);
}
BENCHMARK(BM_V1Step)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_V1Trace(benchmark::State& state, bool json) {
  if (!design().error.empty()) return state.SkipWithError(design().error.c_str());
  auto program = EventSimProgram::compile_any_schema(design().netlist);
  if (!program) return state.SkipWithError(program.error().message().c_str());
  const Stimulus st = stimulus(kCycles);
  const auto steps = frames<std::uint8_t>(st, kCycles, 0, 1);
  const BitVector initial = frame<std::uint8_t>(false, st.a[0], st.b[0], 0, 1);
  const BitVector registers(program->register_count(), 0);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    auto report = program->trace(initial, registers, steps);
    if (!report) return state.SkipWithError(report.error().message().c_str());
    if (json) bytes = sim1::trace_report_compact_json(*report).size();
    benchmark::DoNotOptimize(report);
  }
  state.counters["cycles/s"] = benchmark::Counter(kCycles, benchmark::Counter::kIsIterationInvariantRate);
  if (json) state.counters["json_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK_CAPTURE(BM_V1Trace, lists, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_V1Trace, json, true)->Unit(benchmark::kMillisecond)->Iterations(3);

sim1::RtlSimulationRequestV1 v1_request(std::uint32_t cycles) {
  const Stimulus st = stimulus(cycles);
  sim1::RtlSimulationRequestV1 r;
  r.top = "pipe";
  r.sources.push_back({"pipe.sv", pipeline_source()});
  r.clock = {"clk", 1000};
  r.reset = sim1::RtlSimulationResetV1{"rst", sim1::RtlSimulationActiveLevelV1::ActiveHigh, 1};
  r.initial_register_values.assign(64 * (kStages + 1) + 1, 0);
  auto bits = [](std::uint32_t v) {
    sim1::BitList l;
    for (int i = 0; i < 32; ++i) l.push_back((v >> i) & 1);
    return l;
  };
  for (std::uint32_t p = 0; p < cycles; ++p) r.cycles.push_back({{{"a", bits(st.a[p])}, {"b", bits(st.b[p])}}});
  r.limits = {cycles, std::uint64_t{cycles} * 1000};
  return r;
}

void BM_V1Execute(benchmark::State& state) {
  const sim1::RtlSimulationRequestV1 request = v1_request(kDocumentCycles);
  std::uint64_t waveform = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto prepared = sim1::prepare(request);
    const auto t1 = Clock::now();
    if (!prepared) return state.SkipWithError(prepared.error().message().c_str());
    auto receipt = sim1::execute(request);
    const auto t2 = Clock::now();
    if (!receipt) return state.SkipWithError(receipt.error().message().c_str());
    waveform = receipt->waveform_artifact.size_bytes;
    state.SetIterationTime(std::chrono::duration<double>((t2 - t1) - (t1 - t0)).count());
  }
  state.counters["cycles/s"] = benchmark::Counter(kDocumentCycles, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["waveform_MiB"] = static_cast<double>(waveform) / (1024.0 * 1024.0);
}
BENCHMARK(BM_V1Execute)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

sim2::RtlSimulationRequestV2 v2_request(std::uint32_t cycles) {
  const Stimulus st = stimulus(cycles);
  sim2::RtlSimulationRequestV2 r;
  r.top = "pipe";
  r.sources.push_back({"pipe.sv", pipeline_source()});
  r.clocks.push_back({"clk", 1000, 0});
  r.resets.push_back({"rst", sim2::RtlSimulationActiveLevelV1::ActiveHigh, {{0, {sim2::RtlLogicValueV2::Zero}}}});
  auto values = [](std::uint32_t v) {
    sim2::ValueList l;
    for (int i = 0; i < 32; ++i) l.push_back((v >> i) & 1 ? sim2::RtlLogicValueV2::One : sim2::RtlLogicValueV2::Zero);
    return l;
  };
  // Cycle p's inputs arrive at the falling edge before its rising edge.
  sim2::RtlSimulationInputScheduleV2 a{"a", {}};
  sim2::RtlSimulationInputScheduleV2 b{"b", {}};
  for (std::uint32_t p = 0; p < cycles; ++p) {
    const std::uint64_t t = p == 0 ? 0 : std::uint64_t{p} * 1000 - 500;
    a.changes.push_back({t, values(st.a[p])});
    b.changes.push_back({t, values(st.b[p])});
  }
  r.input_schedules = {std::move(a), std::move(b)};
  r.initial_register_values.assign(64 * (kStages + 1) + 1, sim2::RtlLogicValueV2::Zero);
  r.limits = {cycles, std::uint64_t{cycles} * 1000 - 1, 65536};
  return r;
}

void BM_V2Advance(benchmark::State& state) {
  using V = sim2::RtlLogicValueV2;
  if (!design().error.empty()) return state.SkipWithError(design().error.c_str());
  // A short run's preparation supplies the program and the initial values.
  auto prepared = sim2::prepare(v2_request(4));
  if (!prepared) return state.SkipWithError(prepared.error().message().c_str());
  const Stimulus st = stimulus(kCycles);
  const auto steps = frames<V>(st, kCycles, V::Zero, V::One);
  double seconds = 0;
  std::uint64_t hash = 0;
  for (auto _ : state) {
    auto layout = sim2::FourStateLayoutV2::compile(prepared->program);
    if (!layout) return state.SkipWithError(layout.error().message().c_str());
    auto sim = sim2::initial_state(*prepared, *layout);
    if (!sim) return state.SkipWithError(sim.error().message().c_str());
    hash = 0;
    const auto t0 = Clock::now();
    for (std::size_t k = 0; k < steps.size(); ++k) {
      sim2::advance(*sim, steps[k]);
      if (k % 2 == 0) hash = fold(hash, output_word<V>(sim->output_state, V::One));
    }
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  record(state, "v2", seconds, kCycles);
  check_hash(state, "v2", hash);
}
BENCHMARK(BM_V2Advance)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_V2Run(benchmark::State& state, bool receipt) {
  auto prepared = sim2::prepare(v2_request(kDocumentCycles));
  if (!prepared) return state.SkipWithError(prepared.error().message().c_str());
  for (auto _ : state) {
    auto run = sim2::run_prepared(*prepared);
    if (!run) return state.SkipWithError(run.error().message().c_str());
    if (receipt) {
      auto r = sim2::assemble_receipt(*prepared, std::move(*run));
      if (!r) return state.SkipWithError(r.error().message().c_str());
      benchmark::DoNotOptimize(r);
    }
    benchmark::DoNotOptimize(run);
  }
  state.counters["cycles/s"] = benchmark::Counter(kDocumentCycles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_V2Run, samples, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_V2Run, receipt, true)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Verilator -------------------------------------------------------------

// The netlist as structural Verilog: one continuous assignment per
// combinational cell and one always block per flop, nets named n<id> except
// input bits, which are named by their port bit.
std::string structural_verilog(const la::LogicNetlist& n) {
  std::vector<std::string> name(n.nets.size());
  for (std::size_t i = 0; i < name.size(); ++i) name[i] = "n" + std::to_string(i);
  std::string ports;
  for (const la::LogicPort& p : n.ports) {
    const bool in = p.direction == la::LogicPortDirection::Input;
    const std::size_t w = p.bits_lsb0.size();
    ports += std::string(ports.empty() ? "" : ", ") + (in ? "input " : "output ") +
             (w > 1 ? "[" + std::to_string(w - 1) + ":0] " : "") + p.name;
    if (!in) continue;
    for (std::size_t i = 0; i < w; ++i) {
      if (auto net = la::net_of(p.bits_lsb0[i])) name[*net] = w > 1 ? p.name + "[" + std::to_string(i) + "]" : p.name;
    }
  }
  auto bit = [&](const la::LogicBit& b) -> std::string {
    if (std::holds_alternative<la::LogicZero>(b)) return "1'b0";
    if (std::holds_alternative<la::LogicOne>(b)) return "1'b1";
    return name[std::get<la::LogicNetId>(b)];
  };
  std::ostringstream v;
  v << "module " << n.top << "(" << ports << ");\n";
  for (const la::LogicCell& c : n.cells) {
    v << (la::is_sequential(c.kind) ? "  reg " : "  wire ") << name[c.output] << ";\n";
  }
  for (const la::LogicCell& c : n.cells) {
    const std::string& o = name[c.output];
    std::visit(
        [&](const auto& k) {
          using T = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<T, lc::Buf>) v << "  assign " << o << " = " << bit(k.a) << ";\n";
          if constexpr (std::is_same_v<T, lc::Not>) v << "  assign " << o << " = ~" << bit(k.a) << ";\n";
          if constexpr (std::is_same_v<T, lc::And>) v << "  assign " << o << " = " << bit(k.a) << " & " << bit(k.b) << ";\n";
          if constexpr (std::is_same_v<T, lc::Or>) v << "  assign " << o << " = " << bit(k.a) << " | " << bit(k.b) << ";\n";
          if constexpr (std::is_same_v<T, lc::Xor>) v << "  assign " << o << " = " << bit(k.a) << " ^ " << bit(k.b) << ";\n";
          if constexpr (std::is_same_v<T, lc::Mux>) {
            v << "  assign " << o << " = " << bit(k.select) << " ? " << bit(k.when_true) << " : " << bit(k.when_false)
              << ";\n";
          }
          if constexpr (std::is_same_v<T, lc::DffPosedge>) {
            v << "  always @(posedge " << bit(k.clock) << ") " << o << " <= " << bit(k.d) << ";\n";
          }
          if constexpr (std::is_same_v<T, lc::DffPosedgeAsyncReset>) {
            const bool high = k.reset_polarity == la::AsyncResetPolarity::ActiveHigh;
            v << "  always @(posedge " << bit(k.clock) << " or " << (high ? "posedge " : "negedge ") << bit(k.reset)
              << ") if (" << (high ? "" : "!") << bit(k.reset) << ") " << o << " <= " << bit(k.reset_value)
              << "; else " << o << " <= " << bit(k.d) << ";\n";
          }
        },
        c.kind);
  }
  for (const la::LogicPort& p : n.ports) {
    if (p.direction != la::LogicPortDirection::Output) continue;
    for (std::size_t i = 0; i < p.bits_lsb0.size(); ++i) {
      v << "  assign " << p.name << (p.bits_lsb0.size() > 1 ? "[" + std::to_string(i) + "]" : "") << " = "
        << bit(p.bits_lsb0[i]) << ";\n";
    }
  }
  v << "endmodule\n";
  return v.str();
}

// The driver: the same frames as the simulators, the outputs folded after
// every rising edge, and the loop's own time in nanoseconds.
std::string harness(const Stimulus& st) {
  std::ostringstream h;
  h << "#include <chrono>\n#include <cstdint>\n#include <cstdio>\n#include \"Vpipe.h\"\n#include \"verilated.h\"\n";
  h << "static const std::uint32_t kA[] = {";
  for (std::uint32_t v : st.a) h << v << "u,";
  h << "};\nstatic const std::uint32_t kB[] = {";
  for (std::uint32_t v : st.b) h << v << "u,";
  h << "};\nint main() {\n"
       "  const int n = " << st.a.size() << ";\n"
       "  VerilatedContext ctx;\n  Vpipe top{&ctx};\n"
       "  top.clk = 0; top.rst = 0; top.a = kA[0]; top.b = kB[0]; top.eval();\n"
       "  std::uint64_t hash = 0;\n"
       "  const auto t0 = std::chrono::steady_clock::now();\n"
       "  for (int p = 0; p < n; ++p) {\n"
       "    top.clk = 1; top.eval();\n"
       "    hash = (hash ^ static_cast<std::uint64_t>(top.y)) * 1099511628211ULL;\n"
       "    const int q = p + 1 < n ? p + 1 : p;\n"
       "    top.clk = 0; top.a = kA[q]; top.b = kB[q]; top.eval();\n"
       "  }\n"
       "  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0);\n"
       "  std::printf(\"%lld %llu\\n\", static_cast<long long>(ns.count()), static_cast<unsigned long long>(hash));\n"
       "  top.final();\n  return 0;\n}\n";
  return h.str();
}

struct VerilatorBuild {
  std::string executable;
  std::string error;
  double build_seconds = 0;
};

std::string scratch_dir() {
  static std::string dir;
  if (dir.empty()) {
    std::string templ = "/tmp/quor-verilator-bench-XXXXXX";
    if (mkdtemp(templ.data())) dir = templ;
  }
  return dir;
}

const VerilatorBuild& verilator_build() {
  static const VerilatorBuild b = [] {
    VerilatorBuild r;
    if (std::system("verilator --version >/dev/null 2>&1") != 0) {
      r.error = "verilator is not installed";
      return r;
    }
    if (!design().error.empty()) {
      r.error = design().error;
      return r;
    }
    const std::string dir = scratch_dir();
    if (dir.empty()) {
      r.error = "no scratch directory";
      return r;
    }
    std::ofstream(dir + "/pipe.v") << structural_verilog(design().netlist);
    std::ofstream(dir + "/main.cpp") << harness(stimulus(kCycles));
    const auto t0 = Clock::now();
    const std::string cmd = "cd '" + dir +
                            "' && verilator --cc --exe --build -j 4 -O3 --x-assign fast -Wno-fatal -Wno-lint "
                            "--top-module pipe -Mdir obj pipe.v main.cpp >build.log 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      r.error = "verilator build failed; see " + dir + "/build.log";
      return r;
    }
    r.build_seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.executable = dir + "/obj/Vpipe";
    return r;
  }();
  return b;
}

void BM_Verilator(benchmark::State& state) {
  const VerilatorBuild& b = verilator_build();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  double seconds = 0;
  std::uint64_t hash = 0;
  for (auto _ : state) {
    FILE* out = popen(b.executable.c_str(), "r");
    long long ns = -1;
    unsigned long long h = 0;
    if (!out || std::fscanf(out, "%lld %llu", &ns, &h) != 2) {
      if (out) pclose(out);
      return state.SkipWithError("the Verilator model did not report");
    }
    pclose(out);
    seconds += static_cast<double>(ns) * 1e-9;
    hash = h;
    state.SetIterationTime(static_cast<double>(ns) * 1e-9);
  }
  record(state, "verilator", seconds, kCycles);
  state.counters["build_s"] = b.build_seconds;
  check_hash(state, "verilator", hash);
}
BENCHMARK(BM_Verilator)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto rate = [](const char* name) -> std::optional<double> {
    auto it = g_rates.find(name);
    return it == g_rates.end() ? std::nullopt : std::optional<double>(it->second);
  };
  auto ratio = [&](const char* label, const char* x, const char* y) {
    if (rate(x) && rate(y)) std::printf("%-22s %.2f\n", label, *rate(x) / *rate(y));
  };
  ratio("v1 / Verilator", "v1", "verilator");
  ratio("v2 / Verilator", "v2", "verilator");
  ratio("v2 / v1", "v2", "v1");
  if (const std::string dir = scratch_dir(); !dir.empty()) {
    if (std::system(("rm -rf '" + dir + "'").c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
  }
  return 0;
}
