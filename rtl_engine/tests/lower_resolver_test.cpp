// Bit resolution and expression lowering, observed as the node structure
// each requested bit resolves to. Operands print in the factory's canonical
// order: signal bits before nodes, older nodes before newer ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rtl_engine/synth/front_half.hpp"
#include "rtl_engine/synth/lower_resolver.hpp"

namespace quor_rtl_engine::synth {
namespace {

struct Lowered {
  std::unique_ptr<CheckedDesign> design;
  std::unique_ptr<Resolver> resolver;
  std::string error;

  // The value as a term: signal bits by name, nodes by operation.
  std::string show(Value v) const {
    switch (v.kind) {
      case Value::Kind::Zero: return "0";
      case Value::Kind::One: return "1";
      case Value::Kind::Input: return design->module.signals[v.a].name + std::to_string(v.b);
      case Value::Kind::Register: return "reg(" + std::to_string(v.a) + "," + std::to_string(v.b) + ")";
      case Value::Kind::Node: break;
    }
    const NodeOp& op = resolver->factory().nodes()[v.a];
    switch (op.kind) {
      case NodeOp::Kind::Not: return "not(" + show(op.a) + ")";
      case NodeOp::Kind::And: return "and(" + show(op.a) + "," + show(op.b) + ")";
      case NodeOp::Kind::Or: return "or(" + show(op.a) + "," + show(op.b) + ")";
      case NodeOp::Kind::Xor: return "xor(" + show(op.a) + "," + show(op.b) + ")";
      case NodeOp::Kind::Mux: return "mux(" + show(op.a) + "," + show(op.b) + "," + show(op.c) + ")";
    }
    return "?";
  }

  // Bit `bit` of the first assignment whose target is `name`.
  std::string bit(const std::string& name, std::uint64_t bit_index) {
    for (std::uint64_t a = 0; a < design->module.assignments.size(); ++a) {
      if (design->module.assignments[a].target.name != name) continue;
      auto v = resolver->resolve_assignment_bit(a, bit_index, 1);
      return v ? show(*v) : v.error().text();
    }
    return "no assignment";
  }
};

Lowered lower(const std::string& ports, const std::string& body) {
  Lowered l;
  auto front = run_front_half({"t", {{"d.sv", "module t(" + ports + ");\n" + body + "\nendmodule\n"}}});
  if (!front) {
    l.error = front.error().text();
    return l;
  }
  auto design = CheckedDesign::new_with_output_requirement(std::move(front->flattened), true);
  if (!design) {
    l.error = design.error().text();
    return l;
  }
  l.design = std::make_unique<CheckedDesign>(std::move(*design));
  l.resolver = std::make_unique<Resolver>(*l.design);
  return l;
}

TEST(LowerResolver, ExpressionBitsResolveToTheirTerms) {
  struct Case {
    const char* name;
    const char* ports;
    const char* body;
    const char* target;
    std::uint64_t bit;
    std::string want;
  };
  const Case cases[] = {
      {"negation bit 0", "input [3:0] x, output [3:0] y", "assign y = -x;", "y", 0, "x0"},
      {"negation bit 1", "input [3:0] x, output [3:0] y", "assign y = -x;", "y", 1, "xor(x0,x1)"},
      {"negation bit 3", "input [3:0] x, output [3:0] y", "assign y = -x;", "y", 3, "xor(x3,or(x2,or(x0,x1)))"},
      {"double negation", "input [3:0] x, output [3:0] y", "assign y = ~~x;", "y", 2, "x2"},
      {"triple negation", "input [3:0] x, output [3:0] y", "assign y = ~~~x;", "y", 2, "not(x2)"},
      {"signed cast extends", "input [3:0] a, output [7:0] y", "assign y = $signed(a);", "y", 6, "a3"},
      {"unsigned cast extends", "input [3:0] a, output [7:0] y", "assign y = $unsigned(a);", "y", 6, "0"},
      {"equality tree", "input [3:0] a, input [3:0] b, output y", "assign y = a == b;", "y", 0,
       "not(or(or(xor(a0,b0),xor(a1,b1)),or(xor(a2,b2),xor(a3,b3))))"},
      {"truthiness of five bits", "input [4:0] c, input a, input b, output y", "assign y = c ? a : b;", "y", 0,
       "mux(or(c4,or(or(c0,c1),or(c2,c3))),b0,a0)"},
      {"concatenation low part", "input [2:0] a, input [4:0] b, output [7:0] y", "assign y = {a, b};", "y", 4, "b4"},
      {"concatenation high part", "input [2:0] a, input [4:0] b, output [7:0] y", "assign y = {a, b};", "y", 5, "a0"},
      {"replication", "input [1:0] a, output [5:0] y", "assign y = {3{a}};", "y", 5, "a1"},
      {"left shift by literal", "input [7:0] a, output [7:0] y", "assign y = a << 3'd3;", "y", 3, "a0"},
      {"left shift fills", "input [7:0] a, output [7:0] y", "assign y = a << 3'd3;", "y", 2, "0"},
      {"right shift beyond width", "input [7:0] a, output [7:0] y", "assign y = a >> 4'd9;", "y", 0, "0"},
      {"arithmetic shift fills with sign", "input [7:0] a, output [7:0] y", "assign y = $signed(a) >>> 3'd2;", "y", 7,
       "a7"},
      {"power", "input a, input b, output y", "assign y = a ** b;", "y", 0, "or(a0,not(b0))"},
      {"array multiplier bit 1", "input [3:0] a, input [3:0] b, output [3:0] y", "assign y = a * b;", "y", 1,
       "xor(and(a1,b0),and(a0,b1))"},
      {"literal multiplier by one", "input [3:0] a, output [3:0] y", "assign y = a * 4'd1;", "y", 2, "a2"},
      {"literal multiplier by zero", "input [3:0] a, output [3:0] y", "assign y = a * 4'd0;", "y", 3, "0"},
      {"power-of-two quotient", "input [7:0] a, output [7:0] y", "assign y = a / 8'd4;", "y", 5, "a7"},
      {"power-of-two quotient top", "input [7:0] a, output [7:0] y", "assign y = a / 8'd4;", "y", 6, "0"},
      {"power-of-two remainder", "input [7:0] a, output [7:0] y", "assign y = a % 8'd4;", "y", 1, "a1"},
      {"subtraction bit 0", "input [3:0] a, input [3:0] b, output [3:0] y", "assign y = a - b;", "y", 0, "xor(a0,b0)"},
      {"constant copy", "input a, output [3:0] y", "localparam logic [3:0] P = 4'b0101; assign y = P;", "y", 2, "1"},
      {"plain copy chain", "input [3:0] x, output y", "wire [3:0] w; assign w = x; assign y = w[3];", "y", 0, "x3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lowered l = lower(c.ports, c.body);
    ASSERT_EQ(l.error, "");
    EXPECT_EQ(l.bit(c.target, c.bit), c.want);
  }
}

TEST(LowerResolver, AdditionChainIsBuiltOnceInAnyRequestOrder) {
  Lowered l = lower("input [7:0] a, input [7:0] b, output [7:0] y", "assign y = a + b;");
  ASSERT_EQ(l.error, "");
  l.bit("y", 3);
  std::uint64_t after_three = l.resolver->factory().size();
  l.bit("y", 0);
  EXPECT_EQ(l.resolver->factory().size(), after_three);
  l.bit("y", 7);
  std::uint64_t all = l.resolver->factory().size();
  Lowered fresh = lower("input [7:0] a, input [7:0] b, output [7:0] y", "assign y = a + b;");
  fresh.bit("y", 7);
  EXPECT_EQ(fresh.resolver->factory().nodes(), l.resolver->factory().nodes());
  EXPECT_EQ(fresh.resolver->factory().size(), all);
}

TEST(LowerResolver, RunTimeDividerIsBuiltOnFirstRequest) {
  Lowered l = lower("input [3:0] a, input [3:0] b, output [3:0] y", "assign y = a / b;");
  ASSERT_EQ(l.error, "");
  l.bit("y", 0);
  std::uint64_t built = l.resolver->factory().size();
  EXPECT_GT(built, 0u);
  l.bit("y", 3);
  EXPECT_EQ(l.resolver->factory().size(), built);
}

TEST(LowerResolver, DependencyDepthLimit) {
  auto chain = [](int n) {
    std::string body = "wire [" + std::to_string(n) + ":0] w;\nassign w[0] = a;\n";
    for (int i = 1; i <= n; ++i) body += "assign w[" + std::to_string(i) + "] = w[" + std::to_string(i - 1) + "];\n";
    body += "assign y = w[" + std::to_string(n) + "];";
    Lowered l = lower("input a, output y", body);
    if (!l.error.empty()) return l.error;
    auto out = l.resolver->resolve_outputs();
    return out ? l.show(out->at(0).bits.at(0)) : out.error().text();
  };
  EXPECT_EQ(chain(254), "a0");
  EXPECT_EQ(chain(255), "synthesis semantic error in `t`: combinational dependency depth exceeds native limit 256");
}

TEST(LowerResolver, RegistersAndDirectOutputs) {
  Lowered l = lower("input clk, input a, output logic q, output y", "always_ff @(posedge clk) q <= q;\nassign y = a;");
  ASSERT_EQ(l.error, "");
  auto outs = l.resolver->resolve_outputs();
  ASSERT_TRUE(outs.has_value());
  EXPECT_EQ(l.show(outs->at(1).bits.at(0)), "a0");
  auto regs = l.resolver->resolve_registers();
  ASSERT_TRUE(regs.has_value());
  ASSERT_EQ(regs->size(), 1u);
  EXPECT_EQ(regs->at(0).next, regs->at(0).q);
  EXPECT_EQ(l.resolver->factory().size(), 0u);
}

}  // namespace
}  // namespace quor_rtl_engine::synth

namespace quor_rtl_engine::synth {
namespace {

TEST(LowerResolver, DividerChecksGateWorkAgainstTheNodesAlreadyBuilt) {
  Lowered l = lower("input [3:0] a, input [3:0] b, output [3:0] y", "assign y = a / b;");
  ASSERT_EQ(l.error, "");
  // A 4-bit divider counts (16 * 4 + 80) * 4 = 576 on top of the table.
  const std::uint64_t fill = 1048576 - 576 + 1;
  for (std::uint64_t i = 0; i < fill; ++i) l.resolver->factory().not_(Value::input(1000 + i, 0));
  EXPECT_EQ(l.bit("y", 0),
            "synthesis resource limit exceeded for dynamic arithmetic gate work in t: observed 1048577, maximum 1048576");
  Lowered within = lower("input [3:0] a, input [3:0] b, output [3:0] y", "assign y = a / b;");
  for (std::uint64_t i = 0; i + 1 < fill; ++i) within.resolver->factory().not_(Value::input(1000 + i, 0));
  EXPECT_EQ(within.bit("y", 0).find("resource limit"), std::string::npos);
}

}  // namespace
}  // namespace quor_rtl_engine::synth
