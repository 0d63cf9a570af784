#pragma once
// Simulates a synthesised netlist against its source with Icarus Verilog:
// the netlist is written back as structural Verilog, both are driven with
// the same pseudo-random vectors (fixed seed) and every output is compared.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "eda_artifacts/logic_netlist.hpp"

namespace quor_rtl_engine::synth::testing {

namespace la = quor_eda_artifacts;

inline bool iverilog_available() { return std::system("iverilog -V >/dev/null 2>&1") == 0; }

inline std::string bit_text(const la::LogicBit& b) {
  if (std::holds_alternative<la::LogicZero>(b)) return "1'b0";
  if (std::holds_alternative<la::LogicOne>(b)) return "1'b1";
  return "n" + std::to_string(std::get<la::LogicNetId>(b));
}

inline std::string port_decl(const la::LogicPort& p) {
  std::string s = p.direction == la::LogicPortDirection::Input ? "input " : "output ";
  if (p.bits_lsb0.size() > 1) s += "[" + std::to_string(p.bits_lsb0.size() - 1) + ":0] ";
  return s + p.name;
}

// The netlist as a structural module named `module_name`.
inline std::string netlist_verilog(const la::LogicNetlist& n, const std::string& module_name) {
  std::string v = "module " + module_name + "(";
  for (std::size_t i = 0; i < n.ports.size(); ++i) v += (i ? ", " : "") + port_decl(n.ports[i]);
  v += ");\n";
  for (const auto& net : n.nets) v += "  wire n" + std::to_string(net.id) + ";\n";
  for (const auto& p : n.ports) {
    for (std::size_t i = 0; i < p.bits_lsb0.size(); ++i) {
      std::string sel = p.bits_lsb0.size() > 1 ? p.name + "[" + std::to_string(i) + "]" : p.name;
      if (p.direction == la::LogicPortDirection::Input) {
        v += "  assign " + bit_text(p.bits_lsb0[i]) + " = " + sel + ";\n";
      } else {
        v += "  assign " + sel + " = " + bit_text(p.bits_lsb0[i]) + ";\n";
      }
    }
  }
  for (const auto& c : n.cells) {
    std::string out = "n" + std::to_string(c.output);
    std::visit(
        [&](const auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, la::logic_cell::Buf>) v += "  assign " + out + " = " + bit_text(k.a) + ";\n";
          if constexpr (std::is_same_v<K, la::logic_cell::Not>) v += "  assign " + out + " = ~" + bit_text(k.a) + ";\n";
          if constexpr (std::is_same_v<K, la::logic_cell::And>)
            v += "  assign " + out + " = " + bit_text(k.a) + " & " + bit_text(k.b) + ";\n";
          if constexpr (std::is_same_v<K, la::logic_cell::Or>)
            v += "  assign " + out + " = " + bit_text(k.a) + " | " + bit_text(k.b) + ";\n";
          if constexpr (std::is_same_v<K, la::logic_cell::Xor>)
            v += "  assign " + out + " = " + bit_text(k.a) + " ^ " + bit_text(k.b) + ";\n";
          if constexpr (std::is_same_v<K, la::logic_cell::Mux>)
            v += "  assign " + out + " = " + bit_text(k.select) + " ? " + bit_text(k.when_true) + " : " +
                 bit_text(k.when_false) + ";\n";
          if constexpr (std::is_same_v<K, la::logic_cell::DffPosedge>) {
            std::string r = "r" + std::to_string(c.id);
            v += "  reg " + r + ";\n  always @(posedge " + bit_text(k.clock) + ") " + r + " <= " + bit_text(k.d) +
                 ";\n  assign " + out + " = " + r + ";\n";
          }
          if constexpr (std::is_same_v<K, la::logic_cell::DffPosedgeAsyncReset>) {
            std::string r = "r" + std::to_string(c.id);
            bool low = k.reset_polarity == la::AsyncResetPolarity::ActiveLow;
            std::string rst = bit_text(k.reset);
            v += "  reg " + r + ";\n  always @(posedge " + bit_text(k.clock) + " or " + (low ? "negedge " : "posedge ") +
                 rst + ") if (" + (low ? "!" : "") + rst + ") " + r + " <= " + bit_text(k.reset_value) + "; else " + r +
                 " <= " + bit_text(k.d) + ";\n  assign " + out + " = " + r + ";\n";
          }
        },
        c.kind);
  }
  return v + "endmodule\n";
}

struct SimOutcome {
  bool ran = false;
  std::string log;
  bool matched = false;
};

// Drives `top` (the source) and `top`_gate (the netlist) with `vectors`
// random input vectors. With `clock` set that input is toggled instead of
// randomised and outputs are compared after every falling edge; with
// `reset` that input is held active for the first two cycles (active high
// unless `reset_low`).
inline SimOutcome simulate_against_source(const std::string& source, const la::LogicNetlist& netlist,
                                          const std::string& top, int vectors, const std::string& clock = "",
                                          const std::string& reset = "", bool reset_low = false) {
  quor_testing::TempWorkspace ws;
  ws.write("src.sv", source);
  ws.write("gate.v", netlist_verilog(netlist, top + "_gate"));
  std::string tb = "module tb;\n";
  std::string conn_ref;
  std::string conn_gate;
  std::string compare;
  std::string drive;
  for (const auto& p : netlist.ports) {
    std::string w = p.bits_lsb0.size() > 1 ? "[" + std::to_string(p.bits_lsb0.size() - 1) + ":0] " : "";
    if (p.direction == la::LogicPortDirection::Input) {
      tb += "  reg " + w + p.name + ";\n";
      conn_ref += (conn_ref.empty() ? "." : ", .") + p.name + "(" + p.name + ")";
      conn_gate += (conn_gate.empty() ? "." : ", .") + p.name + "(" + p.name + ")";
      if (p.name == clock) continue;
      if (p.name == reset) {
        drive += "      " + p.name + " = (i < 2) ? 1'b" + (reset_low ? "0" : "1") + " : (($random(seed) & 15) == 0 ? 1'b" +
                 (reset_low ? "0" : "1") + " : 1'b" + (reset_low ? "1" : "0") + ");\n";
        continue;
      }
      std::string rnd;
      for (std::size_t b = 0; b < p.bits_lsb0.size(); b += 32) rnd += (rnd.empty() ? "" : ", ") + std::string("$random(seed)");
      drive += "      " + p.name + " = {" + rnd + "};\n";
      // Bias some vectors to small values so special cases (zero divisors) occur.
      drive += "      if (($random(seed) & 7) == 0) " + p.name + " = " + p.name + " & 3;\n";
    } else {
      tb += "  wire " + w + p.name + "_ref, " + p.name + "_gate;\n";
      conn_ref += (conn_ref.empty() ? "." : ", .") + p.name + "(" + p.name + "_ref)";
      conn_gate += (conn_gate.empty() ? "." : ", .") + p.name + "(" + p.name + "_gate)";
      compare += "      if (" + p.name + "_ref !== " + p.name + "_gate) begin errors = errors + 1; if (errors < 5) $display(\"MISMATCH " +
                 p.name + " vector %0d ref %h gate %h\", i, " + p.name + "_ref, " + p.name + "_gate); end\n";
    }
  }
  tb += "  integer i, errors, seed;\n  " + top + " ref_dut(" + conn_ref + ");\n  " + top + "_gate gate_dut(" + conn_gate +
        ");\n  initial begin\n    errors = 0; seed = 12345;\n";
  if (!clock.empty()) tb += "    " + clock + " = 0;\n";
  tb += "    for (i = 0; i < " + std::to_string(vectors) + "; i = i + 1) begin\n" + drive;
  if (!clock.empty()) {
    tb += "      #1 " + clock + " = 1;\n      #1 " + clock + " = 0;\n      #1;\n";
    if (!reset.empty()) tb += "      if (i >= 2) begin\n" + compare + "      end\n";
    else tb += "      if (i >= 1) begin\n" + compare + "      end\n";
  } else {
    tb += "      #1;\n" + compare;
  }
  tb += "    end\n    $display(\"ERRORS %0d\", errors);\n    $finish;\n  end\nendmodule\n";
  ws.write("tb.sv", tb);
  SimOutcome out;
  std::string cmd = "cd '" + ws.path() + "' && iverilog -g2012 -o sim tb.sv src.sv gate.v > build.log 2>&1 && vvp -n sim > run.log 2>&1";
  out.ran = std::system(cmd.c_str()) == 0;
  out.log = ws.read("build.log");
  if (out.ran) out.log += ws.read("run.log");
  out.matched = out.ran && out.log.find("ERRORS 0\n") != std::string::npos;
  return out;
}

}  // namespace quor_rtl_engine::synth::testing
