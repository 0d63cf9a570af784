// Netlist materialisation: ids, names, order and schema of the synthesised
// netlist.
#include <gtest/gtest.h>

#include <string>

#include "rtl_engine/synth/netlist_build.hpp"
#include "rtl_engine/synth/pipeline.hpp"

namespace quor_rtl_engine::synth {
namespace {

namespace la = quor_eda_artifacts;

la::LogicNetlist netlist_of(const std::string& source) {
  auto r = synthesize({"t", {{"d.sv", source}}});
  EXPECT_TRUE(r.has_value()) << r.error().text();
  return r ? r->netlist : la::LogicNetlist{};
}

std::string names(const la::LogicNetlist& n) {
  std::string s;
  for (const auto& net : n.nets) s += (s.empty() ? "" : " ") + net.name.value_or("-");
  return s;
}

TEST(LowerNetlist, NetNamesAndOrder) {
  auto n = netlist_of(
      "module t(input [2:0] a, input clk, input [3:0] d, output logic [3:0] q, output y);\n"
      "  always_ff @(posedge clk) q <= d ^ {a[0], a};\n  assign y = a[1];\nendmodule\n");
  EXPECT_EQ(n.schema, "logic-netlist-1");
  // Input bits first, port after port, then the register bits, then gates.
  EXPECT_EQ(names(n), "a[0] a[1] a[2] clk d[0] d[1] d[2] d[3] q[0] q[1] q[2] q[3] - - - -");
  ASSERT_EQ(n.cells.size(), 8u);
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(n.cells[i].name, "dff_posedge_" + std::to_string(i));
  EXPECT_EQ(n.cells[4].name, "xor_4");
  // An output wired to an input reads the input's net; no buffer cell.
  ASSERT_EQ(n.ports.back().name, "y");
  EXPECT_EQ(n.ports.back().bits_lsb0.at(0), la::logic_net(1));
}

TEST(LowerNetlist, FlipFlopsComeBeforeGatesAndAsyncResetPicksTheSchema) {
  auto n = netlist_of(
      "module t(input clk, input rst, input a, input b, output logic p, output logic r);\n"
      "  always_ff @(posedge clk) p <= a & b;\n"
      "  always_ff @(posedge clk or negedge rst) if (!rst) r <= 1'b1; else r <= a | b;\nendmodule\n");
  EXPECT_EQ(n.schema, "logic-netlist-2");
  ASSERT_EQ(n.cells.size(), 4u);
  EXPECT_EQ(n.cells[0].name, "dff_posedge_0");
  EXPECT_EQ(n.cells[1].name, "dff_posedge_async_reset_1");
  EXPECT_EQ(n.cells[2].name, "and_2");
  EXPECT_EQ(n.cells[3].name, "or_3");
  const auto& dff = std::get<la::logic_cell::DffPosedgeAsyncReset>(n.cells[1].kind);
  EXPECT_EQ(dff.reset_polarity, la::AsyncResetPolarity::ActiveLow);
  EXPECT_EQ(dff.reset_value, la::logic_one());
}

TEST(LowerNetlist, ConstantOutputsAndDeadLogic) {
  auto n = netlist_of(
      "module t(input [1:0] a, output [1:0] y, output z);\n"
      "  wire w; assign w = a[0] & a[1];\n  assign y = 2'b10; assign z = a[0] | a[0];\nendmodule\n");
  EXPECT_TRUE(n.cells.empty());
  EXPECT_EQ(n.nets.size(), 2u);
  EXPECT_EQ(n.ports[1].bits_lsb0, (std::vector<la::LogicBit>{la::logic_zero(), la::logic_one()}));
}

TEST(LowerNetlist, EqualOutputBitsShareOneNet) {
  auto n = netlist_of("module t(input a, input b, output y, output z);\n  assign y = a & b; assign z = b & a;\nendmodule\n");
  ASSERT_EQ(n.cells.size(), 1u);
  EXPECT_EQ(n.ports[2].bits_lsb0, n.ports[3].bits_lsb0);
}

TEST(LowerNetlist, MaterializedBitsNeedTheirNets) {
  MaterializeMaps maps;
  maps.nodes.resize(1);
  struct Case {
    Value v;
    std::string want;
  };
  const Case cases[] = {
      {Value::input(0, 0), "logic netlist validation failed: missing materialized primary input"},
      {Value::reg(0, 0), "logic netlist validation failed: missing materialized register output"},
      {Value::node(0), "logic netlist validation failed: node materialization order violated"},
  };
  for (const auto& c : cases) {
    auto r = materialized_bit(c.v, maps);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), c.want);
  }
  EXPECT_EQ(*materialized_bit(Value::one(), maps), la::logic_one());
}

}  // namespace
}  // namespace quor_rtl_engine::synth
