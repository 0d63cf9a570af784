// Admission of simulate v1 requests and the strict request reader.
#include <gtest/gtest.h>

#include "rtl_engine/simulation/simulation.hpp"

namespace quor_rtl_engine::simulation {
namespace {

RtlSimulationRequestV1 base_request() {
  RtlSimulationRequestV1 r;
  r.top = "t";
  r.sources = {{"t.sv", "module t; endmodule\n"}};
  r.clock = {"clk", 1000};
  r.cycles.resize(3);
  r.limits = {10, 3000};
  return r;
}

TEST(SimAdmission, AdmitsAndCountsARequest) {
  auto r = base_request();
  r.sources.push_back({"u.sv", "abc"});
  auto a = admit(r);
  ASSERT_TRUE(a.has_value()) << a.error().message();
  EXPECT_EQ(a->source_count, 2U);
  EXPECT_EQ(a->source_bytes, r.sources[0].source.size() + 3);
  EXPECT_EQ(a->transition_step_count, 6U);
  EXPECT_EQ(a->simulated_time_ps, 3000U);
  EXPECT_EQ(admission_indented_json(*a),
            "{\n  \"schema\": \"tessavirn.rtl.simulation-admission.v1\",\n  \"admitted\": true,\n"
            "  \"sourceCount\": 2,\n  \"sourceBytes\": 23,\n  \"cycleCount\": 3,\n  \"transitionStepCount\": 6,\n"
            "  \"simulatedTimePs\": 3000,\n  \"hardMaxCycles\": 32768,\n  \"hardMaxTimePs\": 1000000000000,\n"
            "  \"executionModel\": \"native-synth-to-logic-netlist-2-event-step\"\n}");
}

TEST(SimAdmission, ChecksInOrder) {
  struct Case {
    const char* name;
    void (*edit)(RtlSimulationRequestV1&);
    std::string message;  // empty: admitted
  };
  const Case cases[] = {
      {"top before sources",
       [](RtlSimulationRequestV1& r) {
         r.top = "module";
         r.sources.clear();
       },
       "synthesis top must be a non-reserved simple SystemVerilog identifier"},
      {"no sources", [](RtlSimulationRequestV1& r) { r.sources.clear(); },
       "RTL simulation request is invalid: at least one saved SystemVerilog source is required"},
      {"4096 sources",
       [](RtlSimulationRequestV1& r) {
         r.sources.clear();
         for (int i = 0; i < 4096; ++i) r.sources.push_back({std::to_string(i), ""});
       },
       ""},
      {"4097 sources",
       [](RtlSimulationRequestV1& r) { r.sources.resize(4097); },
       "RTL simulation resource limit exceeded for source count: observed 4097, maximum 4096"},
      {"duplicate path", [](RtlSimulationRequestV1& r) { r.sources.push_back({"t.sv", ""}); },
       "RTL simulation request is invalid: source path `t.sv` is empty or duplicated"},
      {"empty path", [](RtlSimulationRequestV1& r) { r.sources[0].path.clear(); },
       "RTL simulation request is invalid: source path `` is empty or duplicated"},
      {"source bytes at limit", [](RtlSimulationRequestV1& r) { r.sources[0].source.assign(268435456, ' '); }, ""},
      {"source bytes over limit", [](RtlSimulationRequestV1& r) { r.sources[0].source.assign(268435457, ' '); },
       "RTL simulation resource limit exceeded for source bytes: observed 268435457, maximum 268435456"},
      {"long clock name", [](RtlSimulationRequestV1& r) { r.clock.port.assign(1025, 'c'); },
       "RTL simulation request is invalid: clock port name is empty, non-canonical, or too long"},
      {"clock name with trailing space", [](RtlSimulationRequestV1& r) { r.clock.port = "clk "; },
       "RTL simulation request is invalid: clock port name is empty, non-canonical, or too long"},
      {"clock name with tab", [](RtlSimulationRequestV1& r) { r.clock.port = "c\tk"; },
       "RTL simulation request is invalid: clock port name is empty, non-canonical, or too long"},
      {"period 1", [](RtlSimulationRequestV1& r) { r.clock.period_ps = 1; },
       "RTL simulation resource limit exceeded for clock period ps: observed 1, maximum 1000000000"},
      {"odd period", [](RtlSimulationRequestV1& r) { r.clock.period_ps = 3; }, ""},
      {"empty reset name", [](RtlSimulationRequestV1& r) { r.reset = RtlSimulationResetV1{"", {}, 0}; },
       "RTL simulation request is invalid: reset port name is empty, non-canonical, or too long"},
      {"reset on clock", [](RtlSimulationRequestV1& r) { r.reset = RtlSimulationResetV1{"clk", {}, 0}; },
       "RTL simulation request is invalid: clock and reset ports must be distinct"},
      {"no cycles", [](RtlSimulationRequestV1& r) { r.cycles.clear(); },
       "RTL simulation request is invalid: at least one stimulus cycle is required"},
      {"cycle limit 0", [](RtlSimulationRequestV1& r) { r.limits.max_cycles = 0; },
       "RTL simulation resource limit exceeded for requested cycle limit: observed 0, maximum 32768"},
      {"cycle limit 32769", [](RtlSimulationRequestV1& r) { r.limits.max_cycles = 32769; },
       "RTL simulation resource limit exceeded for requested cycle limit: observed 32769, maximum 32768"},
      {"time limit 0", [](RtlSimulationRequestV1& r) { r.limits.max_time_ps = 0; },
       "RTL simulation resource limit exceeded for requested time limit ps: observed 0, maximum 1000000000000"},
      {"time limit over", [](RtlSimulationRequestV1& r) { r.limits.max_time_ps = 1000000000001; },
       "RTL simulation resource limit exceeded for requested time limit ps: observed 1000000000001, maximum "
       "1000000000000"},
      {"too many cycles",
       [](RtlSimulationRequestV1& r) {
         r.cycles.resize(10);
         r.limits = {9, 100000};
       },
       "RTL simulation resource limit exceeded for stimulus cycles: observed 10, maximum 9"},
      {"assert all cycles", [](RtlSimulationRequestV1& r) { r.reset = RtlSimulationResetV1{"rst", {}, 3}; }, ""},
      {"assert past cycles", [](RtlSimulationRequestV1& r) { r.reset = RtlSimulationResetV1{"rst", {}, 4}; },
       "RTL simulation request is invalid: reset assertCycles exceeds stimulus cycle count"},
      {"time over limit", [](RtlSimulationRequestV1& r) { r.limits.max_time_ps = 2999; },
       "RTL simulation resource limit exceeded for simulated time ps: observed 3000, maximum 2999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = base_request();
    c.edit(r);
    auto a = admit(r);
    if (c.message.empty()) {
      EXPECT_TRUE(a.has_value()) << a.error().message();
    } else {
      ASSERT_FALSE(a.has_value());
      EXPECT_EQ(a.error().message(), c.message);
    }
  }
}

TEST(SimRequestReader, ReadsObjectAndArrayFormsStrictly) {
  const std::string object_form =
      R"({"top":"t","sources":[{"path":"t.sv","source":"x"}],"clock":{"port":"clk","periodPs":10},)"
      R"("reset":null,"initialRegisterValues":[true],"cycles":[{"inputs":{"b":[true],"a":[false,true],"a":[true]}}],)"
      R"("limits":{"maxCycles":1,"maxTimePs":10}})";
  auto r = quor_json::read<RtlSimulationRequestV1>(object_form);
  ASSERT_TRUE(r.has_value()) << r.error().describe();
  EXPECT_FALSE(r->reset.has_value());
  EXPECT_EQ(r->initial_register_values, (BitList{1}));
  // A repeated cycle input keeps the later value.
  EXPECT_EQ(r->cycles[0].inputs.at("a"), (BitList{1}));
  // Written back without the absent reset, cycle inputs in key order.
  EXPECT_EQ(quor_json::to_compact(*r),
            R"({"top":"t","sources":[{"path":"t.sv","source":"x"}],"clock":{"port":"clk","periodPs":10},)"
            R"("initialRegisterValues":[true],"cycles":[{"inputs":{"a":[true],"b":[true]}}],)"
            R"("limits":{"maxCycles":1,"maxTimePs":10}})");

  auto arr = quor_json::read<RtlSimulationRequestV1>(
      R"(["t",[["t.sv","x"]],["clk",10],["rst",{"active_low":null},1],[],[[{}]],[1,10]])");
  ASSERT_TRUE(arr.has_value()) << arr.error().describe();
  ASSERT_TRUE(arr->reset.has_value());
  EXPECT_EQ(arr->reset->active_level, RtlSimulationActiveLevelV1::ActiveLow);

  struct Bad {
    const char* name;
    std::string text;
    std::string needle;
  };
  const Bad bad[] = {
      {"unknown clock key", R"(["t",[],{"port":"c","periodPs":1,"phasePs":0},null,[],[],[1,1]])", "phasePs"},
      {"short clock array", R"(["t",[],["c"],null,[],[],[1,1]])", "struct RtlSimulationClockV1 with 2 elements"},
      {"level without suffix", R"(["t",[],["c",1],["r","high",0],[],[],[1,1]])", "unknown variant `high`"},
      {"negative period", R"(["t",[],["c",-1],null,[],[],[1,1]])", ""},
      {"duplicate key", R"({"top":"t","top":"u"})", "duplicate field `top`"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    auto x = quor_json::read<RtlSimulationRequestV1>(b.text);
    ASSERT_FALSE(x.has_value());
    EXPECT_NE(x.error().message.find(b.needle), std::string::npos) << x.error().message;
  }
}

}  // namespace
}  // namespace quor_rtl_engine::simulation
