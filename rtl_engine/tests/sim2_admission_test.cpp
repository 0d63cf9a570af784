#include <gtest/gtest.h>

#include <functional>

#include "rtl_engine/simulation_v2/admission.hpp"
#include "rtl_engine/tests/sim2_test_util.hpp"

namespace quor_rtl_engine::simulation_v2 {
namespace {

using testing::vals;

RtlSimulationRequestV2 base_request() {
  RtlSimulationRequestV2 r;
  r.top = "t";
  r.sources = {{"t.sv", "module t; endmodule"}};
  r.clocks = {{"clk", 10, 0}};
  r.limits = {100, 100, 100};
  return r;
}

TEST(Sim2Admission, WorkedExampleCountsEveryEdgeAndChange) {
  auto r = base_request();
  r.clocks = {{"clk", 10, 0}};
  r.resets = {{"rst", RtlSimulationActiveLevelV1::ActiveLow, {{0, vals("0")}, {40, vals("1")}}}};
  r.input_schedules = {{"a", {{0, vals("01")}, {20, vals("11")}, {60, vals("XZ")}}}};
  r.limits.max_events = 26;
  auto a = admit(r);
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(a->scheduled_event_count, 26u);
  EXPECT_EQ(a->per_clock_cycles.at("clk"), 11u);
  EXPECT_EQ(a->simulated_time_ps, 100u);
  EXPECT_EQ(a->source_bytes, 19u);
  r.limits.max_events = 25;
  EXPECT_EQ(admit(r).error().message(),
            "RTL simulation v2 resource limit exceeded for scheduled events: observed 26, maximum 25");
  // A phase of 3 drops the edges at 0 and 100.
  r.clocks[0].phase_ps = 3;
  auto shifted = admit(r);
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->scheduled_event_count, 25u);
  EXPECT_EQ(shifted->per_clock_cycles.at("clk"), 10u);
}

TEST(Sim2Admission, FirstFailingCheckIsReported) {
  struct Case {
    const char* name;
    std::function<void(RtlSimulationRequestV2&)> edit;
    std::string message;
  };
  const std::string lim = "RTL simulation v2 resource limit exceeded for ";
  const std::string inv = "RTL simulation v2 request is invalid: ";
  const std::vector<Case> cases = {
      {"reserved top", [](auto& r) { r.top = "module"; r.sources.clear(); },
       "synthesis top must be a non-reserved simple SystemVerilog identifier"},
      {"no sources", [](auto& r) { r.sources.clear(); }, inv + "at least one saved SystemVerilog source is required"},
      {"duplicate path", [](auto& r) { r.sources.push_back(r.sources[0]); },
       inv + "source paths must be nonempty and unique"},
      {"empty path", [](auto& r) { r.sources[0].path = ""; }, inv + "source paths must be nonempty and unique"},
      {"no clocks", [](auto& r) { r.clocks.clear(); }, lim + "clock count: observed 0, maximum 32"},
      {"33 clocks",
       [](auto& r) {
         for (int i = 0; i < 32; ++i) r.clocks.push_back({"c" + std::to_string(i), 10, 0});
       },
       lim + "clock count: observed 33, maximum 32"},
      {"time above hard max", [](auto& r) { r.limits.max_time_ps = 1000000000001ULL; },
       lim + "requested time ps: observed 1000000000001, maximum 1000000000000"},
      {"zero events", [](auto& r) { r.limits.max_events = 0; }, lim + "requested events: observed 0, maximum 65536"},
      {"odd period", [](auto& r) { r.clocks[0].period_ps = 9; },
       "RTL simulation v2 subset does not support: clock `clk` requires an even periodPs in 2..=1000000000"},
      {"period too long", [](auto& r) { r.clocks[0].period_ps = 1000000002; },
       "RTL simulation v2 subset does not support: clock `clk` requires an even periodPs in 2..=1000000000"},
      {"phase equal to period", [](auto& r) { r.clocks[0].phase_ps = 10; },
       inv + "clock phasePs must be less than periodPs"},
      {"too many cycles", [](auto& r) { r.limits.max_cycles_per_clock = 10; },
       lim + "clock cycles: observed 11, maximum 10"},
      {"tab in a name", [](auto& r) { r.clocks[0].port = "c\tk"; }, inv + "signal names must be nonempty bounded text"},
      {"C1 control in a name", [](auto& r) { r.clocks[0].port = "c\xc2\x85k"; },
       inv + "signal names must be nonempty bounded text"},
      {"name of 1025 bytes", [](auto& r) { r.clocks[0].port = std::string(1025, 'a'); },
       inv + "signal names must be nonempty bounded text"},
      {"reset on a clock port",
       [](auto& r) { r.resets = {{"clk", RtlSimulationActiveLevelV1::ActiveHigh, {{0, vals("0")}}}}; },
       inv + "clock and reset ports must be unique"},
      {"two-bit reset", [](auto& r) { r.resets = {{"rst", RtlSimulationActiveLevelV1::ActiveHigh, {{0, vals("00")}}}}; },
       inv + "schedule `rst` has invalid time ordering or value width"},
      {"schedule late start", [](auto& r) { r.input_schedules = {{"a", {{5, vals("0")}}}}; },
       inv + "schedule `a` must start at time 0"},
      {"empty schedule", [](auto& r) { r.input_schedules = {{"a", {}}}; }, inv + "schedule `a` must start at time 0"},
      {"repeated time", [](auto& r) { r.input_schedules = {{"a", {{0, vals("0")}, {0, vals("1")}}}}; },
       inv + "schedule `a` has invalid time ordering or value width"},
      {"change after max time", [](auto& r) { r.input_schedules = {{"a", {{0, vals("0")}, {101, vals("1")}}}}; },
       inv + "schedule `a` has invalid time ordering or value width"},
      {"input on clock", [](auto& r) { r.input_schedules = {{"clk", {{0, vals("0")}}}}; },
       inv + "input schedule ports must be unique and must not be controls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = base_request();
    c.edit(r);
    auto a = admit(r);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().message(), c.message);
  }
}

TEST(Sim2Admission, BoundsAreInclusive) {
  auto r = base_request();
  r.clocks = {{"clk", 2, 0}};
  r.limits = {32768, 65535, 65536};
  auto a = admit(r);
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(a->scheduled_event_count, 65536u);
  EXPECT_EQ(a->per_clock_cycles.at("clk"), 32768u);
  r.limits.max_time_ps = 65536;
  EXPECT_EQ(admit(r).error().message(),
            "RTL simulation v2 resource limit exceeded for clock cycles: observed 32769, maximum 32768");

  auto late = base_request();
  late.clocks = {{"clk", 1000000000, 999}};
  late.limits.max_time_ps = 998;
  auto b = admit(late);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->per_clock_cycles.at("clk"), 0u);
  EXPECT_EQ(b->scheduled_event_count, 0u);

  auto name = base_request();
  name.clocks[0].port = std::string(1024, 'a') ;
  EXPECT_TRUE(admit(name));
}

TEST(Sim2Admission, DocumentsHaveFixedForms) {
  const auto caps = capabilities_indented_json(capabilities());
  EXPECT_NE(caps.find("\"hardMaxStoredValues\": 4194304"), std::string::npos);
  EXPECT_EQ(caps.rfind("{\n  \"schema\": \"tessavirn.rtl.simulation-capabilities.v2\",\n"
                       "  \"operationId\": \"tessavirn.rtl.simulate.v2\",\n  \"requestVersion\": 1,", 0),
            0u);
  const auto support = quor_json::to_compact(support_contract());
  auto back = read_support(support);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, support_contract());
  EXPECT_FALSE(read_support(R"({"fourStateValues":true})"));
}

TEST(Sim2Request, ReaderAndWriterFollowTheRecordRules) {
  const std::string text =
      R"({"top":"t","sources":[{"path":"a.sv","source":"x"}],"clocks":[["clk",2,0]],)"
      R"("initialRegisterValues":["X",{"Z":null}],"limits":{"maxCyclesPerClock":1,"maxTimePs":2,"maxEvents":3}})";
  auto r = read_request(text);
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_TRUE(r->resets.empty());
  EXPECT_EQ(testing::letters(r->initial_register_values), "XZ");
  EXPECT_EQ(request_compact_json(*r),
            R"({"top":"t","sources":[{"path":"a.sv","source":"x"}],"clocks":[{"port":"clk","periodPs":2,"phasePs":0}],)"
            R"("resets":[],"inputSchedules":[],"initialRegisterValues":["X","Z"],)"
            R"("limits":{"maxCyclesPerClock":1,"maxTimePs":2,"maxEvents":3}})");
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> bad = {
      {"null resets", R"({"top":"t","sources":[],"clocks":[],"resets":null,"initialRegisterValues":[],"limits":[1,1,1]})"},
      {"lower-case x", R"({"top":"t","sources":[],"clocks":[],"initialRegisterValues":["x"],"limits":[1,1,1]})"},
      {"number value", R"({"top":"t","sources":[],"clocks":[],"initialRegisterValues":[0],"limits":[1,1,1]})"},
      {"unknown clock key", R"({"top":"t","sources":[],"clocks":[{"port":"c","period":2,"phasePs":0}],"initialRegisterValues":[],"limits":[1,1,1]})"},
      {"negative period", R"({"top":"t","sources":[],"clocks":[["c",-2,0]],"initialRegisterValues":[],"limits":[1,1,1]})"},
      {"fractional period", R"({"top":"t","sources":[],"clocks":[["c",2.0,0]],"initialRegisterValues":[],"limits":[1,1,1]})"},
      {"missing initial values", R"({"top":"t","sources":[],"clocks":[],"limits":[1,1,1]})"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read_request(c.text));
  }
  auto missing = read_request(R"({"top":"t","clocks":[],"initialRegisterValues":[]})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("sources"), std::string::npos);
}

}  // namespace
}  // namespace quor_rtl_engine::simulation_v2
