// The two-state simulator against outside references: Icarus Verilog runs
// the same source under the same stimulus and must show the same outputs
// after every clock step, and the waveform must read back through GTKWave's
// converters with the values of the trace.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "rtl_engine/simulation/simulation.hpp"
#include "rtl_engine/tests/sim_reference_util.hpp"

namespace quor_rtl_engine::simulation {
namespace {

using sim_testing::sized;

struct Port {
  std::string name;
  std::uint64_t width;
};

struct Fixture {
  const char* name;
  const char* top;
  const char* source;
  std::vector<Port> stimulus;  // non-control inputs
  std::vector<Port> outputs;
  std::optional<RtlSimulationResetV1> reset;
  // Testbench statements that give the source's registers the values the
  // request's initialRegisterValues give the netlist (for designs that are
  // not reset at time 0), and those values.
  std::string init_statements;
  BitList initial_register_values;
  int cycles = 40;
};

// A small deterministic generator, so a failing case can be replayed.
struct Lcg {
  std::uint64_t s;
  bool bit() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (s >> 61) & 1U;
  }
};

RtlSimulationRequestV1 request_for(const Fixture& f, std::uint64_t seed) {
  RtlSimulationRequestV1 r;
  r.top = f.top;
  r.sources = {{std::string(f.top) + ".sv", f.source}};
  r.clock = {"clk", 10};
  r.reset = f.reset;
  r.initial_register_values = f.initial_register_values;
  Lcg rng{seed};
  for (int c = 0; c < f.cycles; ++c) {
    RtlSimulationCycleV1 cycle;
    for (const Port& p : f.stimulus) {
      BitList v;
      for (std::uint64_t i = 0; i < p.width; ++i) v.push_back(rng.bit());
      cycle.inputs[p.name] = v;
    }
    r.cycles.push_back(std::move(cycle));
  }
  r.limits = {static_cast<std::uint64_t>(f.cycles), 10ULL * static_cast<std::uint64_t>(f.cycles)};
  return r;
}

std::string verilog_bits(const BitList& lsb0) {
  std::string s = std::to_string(lsb0.size()) + "'b";
  for (std::size_t i = lsb0.size(); i-- > 0;) s.push_back(lsb0[i] ? '1' : '0');
  return s;
}

// A testbench built from the request alone: before each clock edge the
// cycle's inputs and reset level are applied and settle, then the clock
// moves, and the outputs are printed once everything has settled. A rising
// edge takes its own cycle's inputs, the falling edge after it the next
// cycle's (the last cycle's again at the end).
std::string testbench(const Fixture& f, const RtlSimulationRequestV1& r) {
  std::string tb = "`timescale 1ps/1ps\nmodule tb;\n  reg clk;\n";
  std::string conn = ".clk(clk)";
  if (r.reset) {
    tb += "  reg " + r.reset->port + ";\n";
    conn += ", ." + r.reset->port + "(" + r.reset->port + ")";
  }
  for (const Port& p : f.stimulus) {
    tb += "  " + sized("reg", p.width) + p.name + ";\n";
    conn += ", ." + p.name + "(" + p.name + ")";
  }
  std::string display = "$display(\"S %0d";
  std::string args;
  for (const Port& p : f.outputs) {
    tb += "  " + sized("wire", p.width) + p.name + ";\n";
    conn += ", ." + p.name + "(" + p.name + ")";
    display += " %b";
    args += ", " + p.name;
  }
  tb += "  " + std::string(f.top) + " dut(" + conn + ");\n";
  tb += "  integer step;\n  initial begin\n    #1;\n" + f.init_statements;
  auto apply = [&](std::size_t cycle, bool reset_asserted) {
    std::string s;
    if (r.reset) {
      const bool low = r.reset->active_level == RtlSimulationActiveLevelV1::ActiveLow;
      s += "    " + r.reset->port + " = 1'b" + ((reset_asserted != low) ? "1" : "0") + ";\n";
    }
    for (const Port& p : f.stimulus) s += "    " + p.name + " = " + verilog_bits(r.cycles[cycle].inputs.at(p.name)) + ";\n";
    return s;
  };
  const std::uint64_t assert_cycles = r.reset ? r.reset->assert_cycles : 0;
  tb += apply(0, assert_cycles >= 1) + "    clk = 1'b0;\n";
  const std::size_t n = r.cycles.size();
  for (std::size_t p = 0; p < n; ++p) {
    const std::size_t q = p + 1 < n ? p + 1 : p;
    tb += "    #4;\n" + apply(p, p < assert_cycles) + "    #1 clk = 1'b1;\n    #4 step = " + std::to_string(2 * p) +
          ";\n    " + display + "\", step" + args + ");\n";
    tb += "    #1;\n" + apply(q, q < assert_cycles) + "    #1 clk = 1'b0;\n    #4 step = " +
          std::to_string(2 * p + 1) + ";\n    " + display + "\", step" + args + ");\n";
  }
  return tb + "    $finish;\n  end\nendmodule\n";
}

// The lines the testbench must print, from the trace of the run.
std::vector<std::string> expected_lines(const RtlSimulationReceiptV1& receipt) {
  const auto& trace = receipt.trace_artifact.payload;
  std::vector<std::string> out;
  for (std::uint64_t s = 0; s < trace.step_count; ++s) {
    std::string line = "S " + std::to_string(s);
    for (const RtlSimulationPortV1& p : receipt.preflight.output_ports) {
      line.push_back(' ');
      const std::uint8_t* bits = trace.output_values_after.data() + s * trace.output_bit_count + p.offset_lsb0;
      for (std::uint64_t i = p.width; i-- > 0;) line.push_back(bits[i] ? '1' : '0');
    }
    out.push_back(line);
  }
  return out;
}

// Native synthesis resets one bit at a time, so the reset registers are
// written per bit.
const char* const kCounter =
    "module counter(input clk, input rst_n, input en, output [3:0] count, output wrap);\n"
    "  logic c0, c1, c2, c3;\n"
    "  wire [3:0] c;\n"
    "  assign c = {c3, c2, c1, c0};\n"
    "  wire [3:0] n;\n"
    "  assign n = c + 4'd1;\n"
    "  always_ff @(posedge clk or negedge rst_n) if (!rst_n) c0 <= 1'b0; else c0 <= en ? n[0] : c0;\n"
    "  always_ff @(posedge clk or negedge rst_n) if (!rst_n) c1 <= 1'b0; else c1 <= en ? n[1] : c1;\n"
    "  always_ff @(posedge clk or negedge rst_n) if (!rst_n) c2 <= 1'b0; else c2 <= en ? n[2] : c2;\n"
    "  always_ff @(posedge clk or negedge rst_n) if (!rst_n) c3 <= 1'b0; else c3 <= en ? n[3] : c3;\n"
    "  assign count = c;\n"
    "  assign wrap = en & (c == 4'd15);\n"
    "endmodule\n";

const char* const kAlu =
    "module alu(input clk, input rst, input [1:0] op, input [5:0] a, input [5:0] b,\n"
    "           output [5:0] y, output carry, output zero, output [3:0] acc);\n"
    "  logic [6:0] sum;\n"
    "  wire [5:0] r;\n"
    "  logic q0, q1, q2, q3;\n"
    "  wire [3:0] next;\n"
    "  assign next = {q3, q2, q1, q0} + r[3:0];\n"
    "  assign sum = {1'b0, a} + {1'b0, b};\n"
    "  assign r = op == 2'd0 ? sum[5:0] : op == 2'd1 ? a - b : op == 2'd2 ? a & b : a ^ b;\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) q0 <= 1'b0; else q0 <= next[0];\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) q1 <= 1'b0; else q1 <= next[1];\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) q2 <= 1'b1; else q2 <= next[2];\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) q3 <= 1'b0; else q3 <= next[3];\n"
    "  assign y = r;\n"
    "  assign carry = sum[6];\n"
    "  assign zero = (r == 6'd0);\n"
    "  assign acc = {q3, q2, q1, q0};\n"
    "endmodule\n";

const char* const kShift =
    "module shift(input clk, input din, output [5:0] taps, output dout);\n"
    "  logic [5:0] sr;\n"
    "  always_ff @(posedge clk) sr <= {sr[4:0], din};\n"
    "  assign taps = sr;\n"
    "  assign dout = sr[5];\n"
    "endmodule\n";

const char* const kEnable =
    "module hold(input clk, input rst, input load, input inc, input [3:0] d, output [3:0] q, output odd);\n"
    "  logic r0, r1, r2, r3;\n"
    "  wire [3:0] r;\n"
    "  assign r = {r3, r2, r1, r0};\n"
    "  wire [3:0] n;\n"
    "  assign n = load ? d : (inc ? r + 4'd3 : r);\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) r0 <= 1'b0; else r0 <= n[0];\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) r1 <= 1'b1; else r1 <= n[1];\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) r2 <= 1'b0; else r2 <= n[2];\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) r3 <= 1'b1; else r3 <= n[3];\n"
    "  assign q = r;\n"
    "  assign odd = ^r;\n"
    "endmodule\n";

std::vector<Fixture> fixtures() {
  using L = RtlSimulationActiveLevelV1;
  return {
      {"counter with active-low reset", "counter", kCounter, {{"en", 1}}, {{"count", 4}, {"wrap", 1}},
       RtlSimulationResetV1{"rst_n", L::ActiveLow, 2}, "", {0, 1, 0, 1}, 40},
      {"alu with accumulator", "alu", kAlu, {{"op", 2}, {"a", 6}, {"b", 6}},
       {{"y", 6}, {"carry", 1}, {"zero", 1}, {"acc", 4}}, RtlSimulationResetV1{"rst", L::ActiveHigh, 1}, "",
       BitList(4, 1), 40},
      // Not reset: both simulators start from the same register contents.
      {"shift register", "shift", kShift, {{"din", 1}}, {{"taps", 6}, {"dout", 1}}, std::nullopt,
       "    dut.sr = 6'b100110;\n", {0, 1, 1, 0, 0, 1}, 30},
      {"enable and load", "hold", kEnable, {{"load", 1}, {"inc", 1}, {"d", 4}}, {{"q", 4}, {"odd", 1}},
       RtlSimulationResetV1{"rst", L::ActiveHigh, 1}, "", {1, 1, 1, 1}, 40},
  };
}

TEST(Sim1Reference, OutputsMatchIcarusAtEveryStep) {
  if (!sim_testing::icarus_available()) GTEST_SKIP() << "Icarus Verilog (iverilog, vvp) is not installed";
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    const RtlSimulationRequestV1 r = request_for(f, 0x5eed0000U + f.cycles);
    auto receipt = execute(r);
    ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
    const std::vector<std::string> want = expected_lines(*receipt);
    // The stimulus must exercise the design, not hold it still.
    ASSERT_EQ(want.size(), 2U * r.cycles.size());
    std::set<std::string> distinct(want.begin(), want.end());
    EXPECT_GT(distinct.size(), 4U);
    const auto run = sim_testing::run_icarus(f.source, testbench(f, r));
    ASSERT_TRUE(run.ok) << run.log;
    ASSERT_EQ(run.lines.size(), want.size()) << run.log;
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(run.lines[i], want[i]) << "first difference at line " << i;
  }
}

TEST(Sim1Reference, RegisterOrderFollowsTheInitialValues) {
  // The shift register's initial contents must reach the serial output in
  // order, so a request whose values were assigned to the wrong registers
  // shows up at once.
  const Fixture f = fixtures()[2];
  RtlSimulationRequestV1 r = request_for(f, 7);
  for (auto& c : r.cycles) c.inputs["din"] = {0};
  auto receipt = execute(r);
  ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
  const auto& trace = receipt->trace_artifact.payload;
  const auto& outs = receipt->preflight.output_ports;
  ASSERT_EQ(outs[1].name, "dout");
  std::string serial;
  for (std::uint64_t s = 0; s < 12; s += 2) {
    serial.push_back(trace.output_values_after[s * trace.output_bit_count + outs[1].offset_lsb0] ? '1' : '0');
  }
  // sr = 6'b100110 shifts out msb first after each rising edge: 0, 0, 1, 1, 0, 0
  // (bit 5 is loaded first, the din zeros follow).
  EXPECT_EQ(serial, "001100");
}

TEST(Sim1Reference, WaveformReadsBackThroughFst) {
  if (!sim_testing::fst_tools_available()) GTEST_SKIP() << "GTKWave's vcd2fst and fst2vcd are not installed";
  for (const Fixture& f : {fixtures()[0], fixtures()[1]}) {
    SCOPED_TRACE(f.name);
    const RtlSimulationRequestV1 r = request_for(f, 99);
    auto receipt = execute(r);
    ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
    const auto replay = sim_testing::WaveformReplay::through_fst(receipt->waveform_artifact.payload);
    ASSERT_TRUE(replay.ok) << replay.log;
    const auto& pf = receipt->preflight;
    const auto& trace = receipt->trace_artifact.payload;
    // Every variable is declared with its width.
    std::map<std::string, std::uint64_t> want_widths;
    for (const auto& p : pf.input_ports) want_widths[vcd_reference(p.name)] = p.width;
    for (const auto& p : pf.output_ports) want_widths[vcd_reference(p.name)] = p.width;
    for (const auto& g : pf.registers) {
      want_widths["register_" + std::to_string(g.cell_id) + "_" + vcd_reference(g.name)] = 1;
    }
    EXPECT_EQ(replay.widths(), want_widths);
    EXPECT_EQ(replay.last_time(), pf.simulated_time_ps);
    auto bits = [](const std::uint8_t* lsb0, std::uint64_t width) {
      std::string s;
      for (std::uint64_t i = width; i-- > 0;) s.push_back(lsb0[i] ? '1' : '0');
      return s;
    };
    for (std::uint64_t s = 0; s < trace.step_count; ++s) {
      const std::uint64_t cycle = s / 2;
      const std::uint64_t time = s % 2 == 0 ? cycle * 10 + 5 : (cycle + 1) * 10;
      for (const auto& p : pf.input_ports) {
        ASSERT_EQ(replay.at(time, p.name), bits(trace.ordered_inputs.data() + s * trace.input_bit_count + p.offset_lsb0,
                                                p.width))
            << p.name << " at " << time;
      }
      for (const auto& p : pf.output_ports) {
        ASSERT_EQ(replay.at(time, p.name),
                  bits(trace.output_values_after.data() + s * trace.output_bit_count + p.offset_lsb0, p.width))
            << p.name << " at " << time;
      }
      for (std::size_t k = 0; k < pf.registers.size(); ++k) {
        const std::string ref = "register_" + std::to_string(pf.registers[k].cell_id) + "_" + vcd_reference(pf.registers[k].name);
        ASSERT_EQ(replay.at(time, ref), trace.register_values_after[s * trace.register_count + k] ? "1" : "0")
            << ref << " at " << time;
      }
    }
  }
}

}  // namespace
}  // namespace quor_rtl_engine::simulation
