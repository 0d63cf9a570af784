// The event-step simulator on small hand-built netlists.
#include <gtest/gtest.h>

#include "rtl_engine/simulation/event_sim.hpp"
#include "rtl_engine/simulation/trace_report_json.hpp"

namespace quor_rtl_engine::event_sim {
namespace {

namespace la = quor_eda_artifacts;
namespace lc = la::logic_cell;

// A netlist builder: inputs first, then cells; every net named after its driver.
struct Builder {
  la::LogicNetlist n;
  Builder() {
    n.schema = "logic-netlist-2";
    n.top = "t";
    n.input_sha256 = std::string(64, 'a');
  }
  la::LogicBit input(const std::string& name) {
    auto id = static_cast<la::LogicNetId>(n.nets.size());
    n.nets.push_back({id, name});
    n.ports.push_back({name, la::LogicPortDirection::Input, {la::logic_net(id)}});
    return la::logic_net(id);
  }
  la::LogicBit cell(const std::string& name, la::LogicCellKind kind) {
    auto id = static_cast<la::LogicNetId>(n.nets.size());
    n.nets.push_back({id, name});
    n.cells.push_back({static_cast<la::LogicCellId>(n.cells.size()), name, id, std::move(kind)});
    return la::logic_net(id);
  }
  void output(const std::string& name, std::vector<la::LogicBit> bits) {
    n.ports.push_back({name, la::LogicPortDirection::Output, std::move(bits)});
  }
  EventSimProgram compile() {
    auto p = EventSimProgram::compile(n);
    EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().message());
    return std::move(*p);
  }
};

TEST(EventSim, PositiveEdgeRegisterTraceMatchesWorkedExample) {
  Builder b;
  auto clk = b.input("clk");
  auto d = b.input("d");
  auto q = b.cell("q", lc::DffPosedge{clk, d});
  b.output("q", {q});
  EventSimProgram p = b.compile();
  auto rep = p.trace({0, 1}, {0}, {{1, 1}, {0, 0}, {1, 0}});
  ASSERT_TRUE(rep.has_value()) << rep.error().message();
  EXPECT_EQ(rep->step_count, 3U);
  EXPECT_EQ(rep->stored_bit_count, 15U);
  EXPECT_EQ(rep->ordered_inputs, (BitVector{1, 1, 0, 0, 1, 0}));
  EXPECT_EQ(rep->register_values_after, (BitVector{1, 1, 0}));
  EXPECT_EQ(rep->output_values_after, (BitVector{1, 1, 0}));
  EXPECT_EQ(rep->netlist_content_sha256, b.n.content_sha256());
  EXPECT_EQ(quor_json::to_compact(*rep),
            "{\"schema\":\"rtl-event-step-trace-report-0\",\"implementation_id\":\"rtl-engine-event-step-r1\","
            "\"semantics_id\":\"two-state-discrete-input-event-step-async-reset-dominant-v1\","
            "\"netlist_content_sha256\":\"" + b.n.content_sha256() +
            "\",\"step_count\":3,\"input_bit_count\":2,\"register_count\":1,\"output_bit_count\":1,"
            "\"stored_bit_count\":15,\"initial_inputs\":[false,true],\"initial_register_values\":[false],"
            "\"ordered_inputs\":[true,true,false,false,true,false],\"register_values_after\":[true,true,false],"
            "\"output_values_after\":[true,true,false]}");
}

TEST(EventSim, ClockHighAtStartIsNotAnEdge) {
  Builder b;
  auto clk = b.input("clk");
  auto d = b.input("d");
  b.output("q", {b.cell("q", lc::DffPosedge{clk, d})});
  EventSimProgram p = b.compile();
  auto rep = p.trace({1, 1}, {0}, {{1, 1}, {0, 1}, {1, 1}});
  ASSERT_TRUE(rep.has_value());
  EXPECT_EQ(rep->register_values_after, (BitVector{0, 0, 1}));
}

TEST(EventSim, RegistersUpdateTogether) {
  // Two registers swap through each other's d; a chain moves one stage per edge.
  Builder b;
  auto clk = b.input("clk");
  auto in = b.input("in");
  // Forward references: nets 2 and 3 are the swapped registers' outputs.
  auto r0 = b.cell("r0", lc::DffPosedge{clk, la::logic_net(3)});
  auto r1 = b.cell("r1", lc::DffPosedge{clk, r0});
  auto c0 = b.cell("c0", lc::DffPosedge{clk, in});
  auto c1 = b.cell("c1", lc::DffPosedge{clk, c0});
  b.output("o", {r0, r1, c0, c1});
  EventSimProgram p = b.compile();
  auto rep = p.trace({0, 1}, {1, 0, 0, 0}, {{1, 1}, {0, 0}, {1, 0}});
  ASSERT_TRUE(rep.has_value()) << rep.error().message();
  EXPECT_EQ(rep->register_values_after, (BitVector{0, 1, 1, 0, /**/ 0, 1, 1, 0, /**/ 1, 0, 0, 1}));
}

TEST(EventSim, AsyncResetDominatesAndClockStateStillFollows) {
  Builder b;
  auto clk = b.input("clk");
  auto rst_n = b.input("rst_n");
  auto d = b.input("d");
  auto q = b.cell("q", lc::DffPosedgeAsyncReset{clk, d, rst_n, la::AsyncResetPolarity::ActiveLow, la::logic_one()});
  b.output("q", {q, la::logic_zero()});
  EventSimProgram p = b.compile();
  // Initial value 0 differs from the active preset: the register holds 1 at
  // once, while the report keeps the value as passed in.
  auto st = p.initialize({0, 0, 0}, {0});
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(st->register_state, (BitVector{1}));
  auto rep = p.trace({0, 0, 0}, {0},
                     {{1, 0, 0},    // edge under reset: preset wins
                      {1, 1, 0},    // reset released, clock stays high: no capture
                      {0, 1, 0},
                      {1, 1, 0}});  // real edge captures d
  ASSERT_TRUE(rep.has_value());
  EXPECT_EQ(rep->initial_register_values, (BitVector{0}));
  EXPECT_EQ(rep->register_values_after, (BitVector{1, 1, 1, 0}));
  // The constant output bit reports its constant after every step.
  EXPECT_EQ(rep->output_values_after, (BitVector{1, 0, 1, 0, 1, 0, 0, 0}));
}

TEST(EventSim, CombinationalKindsSettleInOnePass) {
  Builder b;
  auto a = b.input("a");
  auto c = b.input("c");
  auto s = b.input("s");
  auto n_and = b.cell("n_and", lc::And{a, c});
  auto n_or = b.cell("n_or", lc::Or{a, c});
  auto n_xor = b.cell("n_xor", lc::Xor{a, c});
  auto n_not = b.cell("n_not", lc::Not{a});
  auto n_buf = b.cell("n_buf", lc::Buf{n_not});
  auto n_mux = b.cell("n_mux", lc::Mux{s, n_and, n_or});
  b.output("y", {n_and, n_or, n_xor, n_buf, n_mux});
  EventSimProgram p = b.compile();
  EXPECT_EQ(p.register_count(), 0U);
  std::vector<BitVector> samples;
  for (int v = 0; v < 8; ++v) samples.push_back({std::uint8_t(v & 1), std::uint8_t((v >> 1) & 1), std::uint8_t(v >> 2)});
  auto rep = p.trace({0, 0, 0}, {}, samples);
  ASSERT_TRUE(rep.has_value());
  EXPECT_EQ(rep->stored_bit_count, 3U + 8U * (3U + 5U));
  for (int v = 0; v < 8; ++v) {
    SCOPED_TRACE(v);
    int x = v & 1, y = (v >> 1) & 1, sel = v >> 2;
    BitVector want{std::uint8_t(x & y), std::uint8_t(x | y), std::uint8_t(x ^ y), std::uint8_t(!x),
                   std::uint8_t(sel ? (x | y) : (x & y))};
    EXPECT_EQ(BitVector(rep->output_values_after.begin() + v * 5, rep->output_values_after.begin() + v * 5 + 5), want);
  }
}

TEST(EventSim, CompileRefusals) {
  struct Case {
    const char* name;
    void (*edit)(la::LogicNetlist&);
    std::string message;
  };
  const Case cases[] = {
      {"older schema", [](la::LogicNetlist& n) { n.schema = "logic-netlist-1"; },
       "event-step simulation supports only logic-netlist-2; got `logic-netlist-1`"},
      {"invalid netlist", [](la::LogicNetlist& n) { n.input_sha256 = "x"; },
       "invalid logic netlist: input_sha256 must be 64 lowercase hex characters"},
      {"too many nets",
       [](la::LogicNetlist& n) {
         for (la::LogicNetId i = static_cast<la::LogicNetId>(n.nets.size()); i <= kMaxNets; ++i) n.nets.push_back({i, {}});
       },
       "event-step simulation net count 1000001 exceeds 1000000"},
      {"too many port bits",
       [](la::LogicNetlist& n) { n.ports.back().bits_lsb0.resize(kMaxPortBits, la::logic_zero()); },
       "event-step simulation port bit count 1000002 exceeds 1000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b;
    auto clk = b.input("clk");
    auto d = b.input("d");
    b.output("q", {b.cell("q", lc::DffPosedge{clk, d})});
    c.edit(b.n);
    auto p = EventSimProgram::compile(b.n);
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error().message(), c.message);
  }
}

TEST(EventSim, TraceRefusals) {
  Builder b;
  auto clk = b.input("clk");
  auto d = b.input("d");
  b.output("q", {b.cell("q", lc::DffPosedge{clk, d})});
  EventSimProgram p = b.compile();
  struct Case {
    const char* name;
    BitVector inputs;
    BitVector regs;
    std::vector<BitVector> samples;
    std::string message;
  };
  const Case cases[] = {
      {"empty", {0, 0}, {0}, {}, "event-step trace requires at least one ordered input sample"},
      {"too many steps", {0}, {}, std::vector<BitVector>(65537), "event-step trace step count 65537 exceeds 65536"},
      {"short third sample", {0, 0}, {0}, {{0, 0}, {1, 0}, {1}},
       "event-step trace sample 2 has 1 input bits; expected exactly 2"},
      {"initial inputs", {0}, {0}, {{0, 0}}, "event-step input has 1 bits; expected exactly 2"},
      {"initial registers", {0, 0}, {0, 1}, {{0, 0}}, "event-step register state has 2 bits; expected exactly 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rep = p.trace(c.inputs, c.regs, c.samples);
    ASSERT_FALSE(rep.has_value());
    EXPECT_EQ(rep.error().message(), c.message);
  }
  // A failed step leaves the state as it was.
  auto st = p.initialize({0, 1}, {0});
  ASSERT_TRUE(st.has_value());
  auto before = st->net_state;
  EXPECT_FALSE(st->step(BitVector{1}).has_value());
  EXPECT_EQ(st->net_state, before);
}

TEST(EventSim, TraceReportReaderTakesArrayFormAndRejectsExtraKey) {
  Builder b;
  auto clk = b.input("clk");
  b.output("q", {b.cell("q", lc::DffPosedge{clk, la::logic_one()})});
  auto rep = b.compile().trace({0}, {0}, {{1}});
  ASSERT_TRUE(rep.has_value());
  const std::string array_form =
      "[\"rtl-event-step-trace-report-0\",\"i\",\"s\",\"d\",1,1,1,1,5,[false],[false],[true],[true],[true]]";
  auto read = quor_json::read<EventSimTraceReport>(array_form);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->output_values_after, (BitVector{1}));
  EXPECT_EQ(read->implementation_id, "i");
  auto round = quor_json::read<EventSimTraceReport>(quor_json::to_compact(*rep));
  ASSERT_TRUE(round.has_value());
  EXPECT_EQ(*round, *rep);
  std::string extra = quor_json::to_compact(*rep);
  extra.insert(1, "\"extra\":1,");
  EXPECT_FALSE(quor_json::read<EventSimTraceReport>(extra).has_value());
  auto short_array = quor_json::read<EventSimTraceReport>(std::string("[\"a\"]"));
  ASSERT_FALSE(short_array.has_value());
  EXPECT_NE(short_array.error().message.find("struct EventSimTraceReport with 14 elements"), std::string::npos);
}

}  // namespace
}  // namespace quor_rtl_engine::event_sim
