#pragma once
// Request builders shared by the four-state simulator tests.
#include <string>
#include <vector>

#include "rtl_engine/simulation_v2/request.hpp"

namespace quor_rtl_engine::simulation_v2::testing {

inline ValueList vals(std::string_view lsb0_letters) {
  ValueList v;
  for (char c : lsb0_letters)
    v.push_back(c == '0' ? RtlLogicValueV2::Zero : c == '1' ? RtlLogicValueV2::One : c == 'X' ? RtlLogicValueV2::X : RtlLogicValueV2::Z);
  return v;
}

inline std::string letters(const ValueList& v) {
  std::string s;
  for (auto x : v) s.push_back(value_letter(x));
  return s;
}

// A register with an active-high asynchronous reset feeding an inverter,
// plus a plain register behind it.
inline constexpr std::string_view kResetPairSource =
    "module t(input clk, input rst, input d, output logic q, output logic p, output y);\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) q <= 1'b1; else q <= d;\n"
    "  always_ff @(posedge clk or posedge rst) if (rst) p <= 1'b0; else p <= q;\n"
    "  assign y = ~q;\n"
    "endmodule\n";

inline RtlSimulationRequestV2 reset_pair_request() {
  RtlSimulationRequestV2 r;
  r.top = "t";
  r.sources = {{"t.sv", std::string(kResetPairSource)}};
  r.clocks = {{"clk", 10, 5}};
  r.resets = {{"rst", RtlSimulationActiveLevelV1::ActiveHigh, {{0, vals("0")}, {12, vals("1")}, {17, vals("0")}}}};
  r.input_schedules = {{"d", {{0, vals("1")}, {20, vals("0")}, {33, vals("X")}}}};
  r.initial_register_values = vals("XX");
  r.limits = {100, 40, 1000};
  return r;
}

}  // namespace quor_rtl_engine::simulation_v2::testing
