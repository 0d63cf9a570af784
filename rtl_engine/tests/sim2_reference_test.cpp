// The four-state simulator against outside references: Icarus Verilog runs
// the same source under the same clocks, resets and input schedules, and
// every output must agree (unknown bits included) at every planned time; the
// waveform must read back through GTKWave's converters with the trace's
// values.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "rtl_engine/simulation_v2/execute.hpp"
#include "rtl_engine/simulation_v2/vcd.hpp"
#include "rtl_engine/tests/sim2_test_util.hpp"
#include "rtl_engine/tests/sim_reference_util.hpp"

namespace quor_rtl_engine::simulation_v2 {
namespace {

using sim_testing::sized;
using testing::vals;

// Native synthesis resets one bit at a time, so reset registers are written
// per bit. Counter on clk_a with an active-low reset, a capture register on
// clk_b with an active-high reset that samples the counter, and logic over
// both.
const char* const kTwoClocks =
    "module two(input clk_a, input clk_b, input rst_n, input rst, input [3:0] d, input [3:0] m,\n"
    "           output [3:0] cnt, output [3:0] cap, output [3:0] mix, output par);\n"
    "  logic c0, c1, c2, c3, s0, s1, s2, s3;\n"
    "  wire [3:0] c;\n  assign c = {c3, c2, c1, c0};\n"
    "  wire [3:0] s;\n  assign s = {s3, s2, s1, s0};\n"
    "  wire [3:0] n;\n  assign n = c + d;\n"
    "  wire [3:0] k;\n  assign k = c ^ m;\n"
    "  always_ff @(posedge clk_a or negedge rst_n) if (!rst_n) c0 <= 1'b0; else c0 <= n[0];\n"
    "  always_ff @(posedge clk_a or negedge rst_n) if (!rst_n) c1 <= 1'b0; else c1 <= n[1];\n"
    "  always_ff @(posedge clk_a or negedge rst_n) if (!rst_n) c2 <= 1'b0; else c2 <= n[2];\n"
    "  always_ff @(posedge clk_a or negedge rst_n) if (!rst_n) c3 <= 1'b0; else c3 <= n[3];\n"
    "  always_ff @(posedge clk_b or posedge rst) if (rst) s0 <= 1'b0; else s0 <= k[0];\n"
    "  always_ff @(posedge clk_b or posedge rst) if (rst) s1 <= 1'b1; else s1 <= k[1];\n"
    "  always_ff @(posedge clk_b or posedge rst) if (rst) s2 <= 1'b0; else s2 <= k[2];\n"
    "  always_ff @(posedge clk_b or posedge rst) if (rst) s3 <= 1'b1; else s3 <= k[3];\n"
    "  assign cnt = c;\n  assign cap = s;\n"
    "  assign mix = (c & m) | (s & ~m);\n"
    "  assign par = ^s;\n"
    "endmodule\n";

// Unknown inputs flowing through logic and into registers: one reset
// register and one that is never reset.
const char* const kUnknowns =
    "module xprop(input clk, input rst, input sel, input [3:0] a, input [3:0] b,\n"
    "             output [3:0] y_and, output [3:0] y_or, output [3:0] y_xor, output [3:0] y_not,\n"
    "             output [3:0] y_sel, output [3:0] q, output [3:0] u);\n"
    "  logic q0, q1, q2, q3;\n"
    "  logic [3:0] held;\n"
    "  wire [3:0] x;\n  assign x = a ^ b;\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) q0 <= 1'b0; else q0 <= x[0];\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) q1 <= 1'b0; else q1 <= x[1];\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) q2 <= 1'b0; else q2 <= x[2];\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) q3 <= 1'b0; else q3 <= x[3];\n"
    "  always_ff @(posedge clk) held <= a & b;\n"
    "  assign y_and = a & b;\n  assign y_or = a | b;\n  assign y_xor = x;\n  assign y_not = ~a;\n"
    "  assign y_sel = sel ? a : b;\n"
    "  assign q = {q3, q2, q1, q0};\n  assign u = held;\n"
    "endmodule\n";

struct Lcg {
  std::uint64_t s;
  std::uint64_t next(std::uint64_t bound) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (s >> 33) % bound;
  }
};

// Known random changes of `width` bits at irregular times after time 0.
std::vector<RtlSimulationTimedValueV2> random_schedule(Lcg& rng, ValueList first, std::uint64_t max_time) {
  std::vector<RtlSimulationTimedValueV2> changes = {{0, std::move(first)}};
  const std::size_t width = changes[0].value_lsb0.size();
  for (std::uint64_t t = 1 + rng.next(9); t <= max_time; t += 1 + rng.next(13)) {
    ValueList v;
    for (std::size_t i = 0; i < width; ++i) v.push_back(rng.next(2) ? RtlLogicValueV2::One : RtlLogicValueV2::Zero);
    changes.push_back({t, v});
  }
  return changes;
}

RtlSimulationRequestV2 two_clock_request() {
  Lcg rng{0x2c10c5};
  RtlSimulationRequestV2 r;
  r.top = "two";
  r.sources = {{"two.sv", kTwoClocks}};
  // clk_b rises with every second clk_a edge and falls on the others.
  r.clocks = {{"clk_a", 10, 0}, {"clk_b", 20, 0}};
  r.resets = {{"rst", RtlSimulationActiveLevelV1::ActiveHigh, {{0, vals("1")}, {25, vals("0")}, {88, vals("1")}, {90, vals("0")}}},
              {"rst_n", RtlSimulationActiveLevelV1::ActiveLow, {{0, vals("0")}, {7, vals("1")}, {143, vals("0")}, {151, vals("1")}}}};
  r.input_schedules = {{"d", random_schedule(rng, vals("1000"), 200)}, {"m", random_schedule(rng, vals("0110"), 200)}};
  r.initial_register_values = ValueList(8, RtlLogicValueV2::X);
  r.limits = {100, 200, 2000};
  return r;
}

RtlSimulationRequestV2 unknowns_request() {
  Lcg rng{0x0fa11};
  RtlSimulationRequestV2 r;
  r.top = "xprop";
  r.sources = {{"xprop.sv", kUnknowns}};
  r.clocks = {{"clk", 10, 5}};
  r.resets = {{"rst", RtlSimulationActiveLevelV1::ActiveHigh, {{0, vals("0")}, {31, vals("1")}, {34, vals("0")}}}};
  // a is never driven at first, then half known, then fully known.
  auto a = random_schedule(rng, vals("XXXX"), 120);
  for (auto& c : a) {
    if (c.time_ps > 0 && c.time_ps < 23) c.value_lsb0 = vals("XXXX");
    if (c.time_ps >= 23 && c.time_ps < 47) {
      c.value_lsb0[1] = RtlLogicValueV2::X;
      c.value_lsb0[2] = RtlLogicValueV2::X;
    }
  }
  r.input_schedules = {{"a", a}, {"b", random_schedule(rng, vals("1010"), 120)}, {"sel", random_schedule(rng, vals("1"), 120)}};
  r.initial_register_values = ValueList(8, RtlLogicValueV2::X);
  r.limits = {100, 120, 2000};
  return r;
}

std::string verilog_value(const ValueList& lsb0) {
  std::string s = std::to_string(lsb0.size()) + "'b";
  for (std::size_t i = lsb0.size(); i-- > 0;) s.push_back(static_cast<char>(std::tolower(value_letter(lsb0[i]))));
  return s;
}

bool all_unknown(const ValueList& v) {
  return std::all_of(v.begin(), v.end(), [](RtlLogicValueV2 x) { return x == RtlLogicValueV2::X; });
}

// A testbench built from the request alone. Each request time t becomes a
// slot 10 testbench units long: resets and inputs change first, the clocks
// one unit later, and the outputs are printed once everything has settled.
// An input that is unknown at time 0 is simply never assigned until its
// first known value.
std::string testbench(const RtlSimulationRequestV2& r, const std::vector<RtlSimulationPortV1>& inputs,
                      const std::vector<RtlSimulationPortV1>& outputs) {
  std::string tb = "`timescale 1ps/1ps\nmodule tb;\n";
  std::string conn;
  for (const auto& p : inputs) {
    tb += "  " + sized("reg", p.width) + p.name + ";\n";
    conn += (conn.empty() ? "." : ", .") + p.name + "(" + p.name + ")";
  }
  std::string display = "$display(\"S %0d";
  std::string args;
  for (const auto& p : outputs) {
    tb += "  " + sized("wire", p.width) + p.name + ";\n";
    conn += ", ." + p.name + "(" + p.name + ")";
    display += " %b";
    args += ", " + p.name;
  }
  tb += "  " + r.top + " dut(" + conn + ");\n  integer t;\n  initial begin\n";

  // time -> statements, data first and clocks second
  std::map<std::uint64_t, std::pair<std::string, std::string>> slots;
  auto data = [&](const std::string& port, const std::vector<RtlSimulationTimedValueV2>& changes) {
    for (const auto& c : changes) {
      if (c.time_ps == 0 && all_unknown(c.value_lsb0)) {
        slots[0];
        continue;
      }
      slots[c.time_ps].first += "    " + port + " = " + verilog_value(c.value_lsb0) + ";\n";
    }
  };
  for (const auto& x : r.resets) data(x.port, x.changes);
  for (const auto& x : r.input_schedules) data(x.port, x.changes);
  std::string clocks_low;
  for (const auto& c : r.clocks) {
    clocks_low += "    " + c.port + " = 1'b0;\n";
    for (std::uint64_t t = c.phase_ps; t <= r.limits.max_time_ps; t += c.period_ps) slots[t].second += "    " + c.port + " = 1'b1;\n";
    for (std::uint64_t t = c.phase_ps + c.period_ps / 2; t <= r.limits.max_time_ps; t += c.period_ps)
      slots[t].second += "    " + c.port + " = 1'b0;\n";
  }
  // The time-0 values are in place (and the clocks low) before the first
  // slot, after every process of the design waits for its events.
  tb += "    #1;\n" + clocks_low + slots[0].first;
  std::uint64_t now = 1;
  for (const auto& [t, stmts] : slots) {
    const std::uint64_t at = 100 + 10 * t;
    tb += "    #" + std::to_string(at - now) + ";\n" + stmts.first + "    #1;\n" + stmts.second + "    #4 t = " +
          std::to_string(t) + ";\n    " + display + "\", t" + args + ");\n";
    now = at + 5;
  }
  return tb + "    $finish;\n  end\nendmodule\n";
}

std::string lower_msb_first(const ValueList& lsb0) {
  std::string s;
  for (std::size_t i = lsb0.size(); i-- > 0;) s.push_back(static_cast<char>(std::tolower(value_letter(lsb0[i]))));
  return s;
}

std::vector<std::string> expected_lines(const RtlSimulationReceiptV2& receipt) {
  std::vector<std::string> out;
  for (const auto& s : receipt.trace_artifact.payload.samples) {
    std::string line = "S " + std::to_string(s.time_ps);
    for (const auto& p : receipt.preflight.output_ports) line += " " + lower_msb_first(s.outputs_lsb0.at(p.name));
    out.push_back(line);
  }
  return out;
}

struct Fixture {
  const char* name;
  RtlSimulationRequestV2 (*request)();
  const char* source;
};

const Fixture kFixtures[] = {
    {"two clocks with asynchronous resets", two_clock_request, kTwoClocks},
    {"unknown inputs", unknowns_request, kUnknowns},
};

TEST(Sim2Reference, OutputsMatchIcarusAtEveryPlannedTime) {
  if (!sim_testing::icarus_available()) GTEST_SKIP() << "Icarus Verilog (iverilog, vvp) is not installed";
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const RtlSimulationRequestV2 r = f.request();
    auto receipt = execute(r);
    ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
    const auto want = expected_lines(*receipt);
    std::set<std::string> distinct(want.begin(), want.end());
    EXPECT_GT(distinct.size(), 8U);
    const auto run = sim_testing::run_icarus(f.source, testbench(r, receipt->preflight.input_ports, receipt->preflight.output_ports));
    ASSERT_TRUE(run.ok) << run.log;
    ASSERT_EQ(run.lines.size(), want.size()) << run.log;
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(run.lines[i], want[i]) << "first difference at line " << i;
  }
}

TEST(Sim2Reference, UnknownsReachTheOutputsAndClearAfterReset) {
  // The comparison above only holds if unknowns actually occur: they must
  // show in the logic, in the never-reset register and in the reset one
  // before its reset, and be gone from the reset register after it.
  auto receipt = execute(unknowns_request());
  ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
  auto has_x = [](const ValueList& v) { return std::count(v.begin(), v.end(), RtlLogicValueV2::X) > 0; };
  bool x_in_and = false, x_in_u = false, x_in_q_before = false;
  for (const auto& s : receipt->trace_artifact.payload.samples) {
    x_in_and |= has_x(s.outputs_lsb0.at("y_and"));
    x_in_u |= has_x(s.outputs_lsb0.at("u"));
    if (s.time_ps < 31) x_in_q_before |= has_x(s.outputs_lsb0.at("q"));
  }
  EXPECT_TRUE(x_in_and);
  EXPECT_TRUE(x_in_u);
  EXPECT_TRUE(x_in_q_before);
  // a is fully known from 47 on, so both registers end known.
  const auto& last = receipt->trace_artifact.payload.samples.back();
  EXPECT_FALSE(has_x(last.outputs_lsb0.at("q")));
  EXPECT_FALSE(has_x(last.outputs_lsb0.at("u")));
}

TEST(Sim2Reference, WaveformReadsBackThroughFst) {
  if (!sim_testing::fst_tools_available()) GTEST_SKIP() << "GTKWave's vcd2fst and fst2vcd are not installed";
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    auto receipt = execute(f.request());
    ASSERT_TRUE(receipt.has_value()) << receipt.error().message();
    const auto replay = sim_testing::WaveformReplay::through_fst(receipt->waveform_artifact.payload);
    ASSERT_TRUE(replay.ok) << replay.log;
    const auto& pf = receipt->preflight;
    std::map<std::string, std::uint64_t> want_widths;
    for (const auto& p : pf.input_ports) want_widths[vcd_reference(p.name)] = p.width;
    for (const auto& p : pf.output_ports) want_widths[vcd_reference(p.name)] = p.width;
    for (const auto& g : pf.registers) want_widths[vcd_reference(g.name)] = 1;
    EXPECT_EQ(replay.widths(), want_widths);
    for (const auto& s : receipt->trace_artifact.payload.samples) {
      for (const auto& p : pf.input_ports)
        ASSERT_EQ(replay.at(s.time_ps, vcd_reference(p.name)), lower_msb_first(s.inputs_lsb0.at(p.name))) << p.name << " at " << s.time_ps;
      for (const auto& p : pf.output_ports)
        ASSERT_EQ(replay.at(s.time_ps, vcd_reference(p.name)), lower_msb_first(s.outputs_lsb0.at(p.name))) << p.name << " at " << s.time_ps;
      for (const auto& g : pf.registers)
        ASSERT_EQ(replay.at(s.time_ps, vcd_reference(g.name)), lower_msb_first({s.register_values.at(g.name)}))
            << g.name << " at " << s.time_ps;
    }
  }
}

}  // namespace
}  // namespace quor_rtl_engine::simulation_v2
