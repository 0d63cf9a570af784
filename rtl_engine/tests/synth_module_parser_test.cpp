#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth_test_util.hpp"

namespace quor_rtl_engine::synth {
namespace {

using testing::parse_text;
using testing::render;

TEST(SynthModuleParser, PortsSignalsAndConstants) {
  auto p = parse_text(
      "module m #(parameter logic [3:0] A = 4'd3, parameter bit B = 1'b0)\n"
      "  (input logic [3:0] a, output b, input [W-1:0] c, logic d);\n"
      "  wire w; logic [1:0] v, u;\n"
      "  localparam bit [7:0] L = {A, A} ;\n"
      "endmodule : m\n"
      "module n(); endmodule");
  ASSERT_EQ(p.error.rfind("t.sv:4:", 0), 0u) << p.error;  // concatenation is not a constant form
  p = parse_text(
      "module m #(parameter logic [3:0] A = 4'd3, parameter bit B = 1'b0)\n"
      "  (input logic [3:0] a, output b, input [W-1:0] c, logic d);\n"
      "  wire w; logic [1:0] v, u;\n"
      "  localparam bit [7:0] L = 8'd1;\n"
      "endmodule : m\n"
      "module n(); endmodule");
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.modules.size(), 2u);
  const ModuleAst& m = p.modules[0];
  EXPECT_EQ(m.name, "m");
  ASSERT_EQ(m.parameters.size(), 2u);
  EXPECT_EQ(m.parameters[0].width, 4u);
  EXPECT_EQ(m.parameters[0].kind, ConstantKind::Parameter);
  EXPECT_EQ(render(m.parameters[1].initializer), "'0");
  ASSERT_EQ(m.ports.size(), 4u);
  EXPECT_EQ(m.ports[0].width, 4u);
  EXPECT_FALSE(m.ports[0].is_wire);
  EXPECT_EQ(m.ports[1].direction, PortDirection::Output);
  EXPECT_TRUE(m.ports[1].is_wire);
  EXPECT_EQ(m.ports[1].width, 1u);
  EXPECT_EQ(m.ports[2].width, 1u);
  ASSERT_TRUE(m.ports[2].deferred_width);
  EXPECT_EQ(m.ports[2].deferred_width->parameter, "W");
  EXPECT_EQ(m.ports[2].deferred_width->location.column, 42u);
  // d inherits the input direction and the deferred range, with its own type word.
  EXPECT_EQ(m.ports[3].direction, PortDirection::Input);
  EXPECT_FALSE(m.ports[3].is_wire);
  EXPECT_TRUE(m.ports[3].deferred_width);
  ASSERT_EQ(m.signals.size(), 7u);
  EXPECT_EQ(m.signals[4].name, "w");
  EXPECT_EQ(m.signals[4].direction, PortDirection::Internal);
  EXPECT_EQ(m.signals[6].name, "u");
  EXPECT_EQ(m.signals[6].width, 2u);
  ASSERT_EQ(m.localparams.size(), 1u);
  EXPECT_EQ(m.localparams[0].kind, ConstantKind::Localparam);
  EXPECT_EQ(m.localparams[0].width, 8u);
  EXPECT_EQ(m.token_span, 75u);
  EXPECT_EQ(p.modules[1].ports.size(), 0u);
  EXPECT_EQ(p.modules[1].token_span, 6u);
}

TEST(SynthModuleParser, Errors) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::string u = "unsupported synthesis construct: ";
  const std::vector<Case> cases = {
      {"no port list", "module m; endmodule", "t.sv:1:9: parse error: expected `(`"},
      {"no direction", "module m(a); endmodule", "t.sv:1:10: parse error: ANSI port declaration requires input/output"},
      {"top level", "wire x;", "t.sv:1:1: " + u + "top-level construct; expected `module`"},
      {"stray semicolon", "module m(); endmodule ;", "t.sv:1:23: " + u + "top-level construct; expected `module`"},
      {"empty header", "module m #() (); endmodule", "t.sv:1:14: " + u + "parameter header must not be empty"},
      {"repeated entry", "module m #(parameter logic A = 1'b1, B = 1'b0) (); endmodule",
       "t.sv:1:38: " + u +
           "each comma-separated parameter header entry must repeat `parameter` and an explicit scalar bit or logic "
           "type"},
      {"int parameter", "module m #(parameter int A = 1) (); endmodule",
       "t.sv:1:22: " + u + "parameter requires an explicit bit or logic type"},
      {"header localparam", "module m #(localparam bit A = 1'b1) (); endmodule",
       "t.sv:1:12: " + u + "each parameter header entry must begin with `parameter bit` or `parameter logic`"},
      {"trailing comma", "module m #(parameter bit A = 1'b1,) (); endmodule",
       "t.sv:1:35: " + u + "trailing parameter-header comma"},
      {"wide parameter", "module m #(parameter logic [256:0] A = 1'b0) (); endmodule",
       "synthesis resource limit exceeded for constant width in parameter declaration: observed 257, maximum 256"},
      {"signed parameter", "module m #(parameter logic signed A = 1'b0) (); endmodule",
       "t.sv:1:28: " + u + "signed parameter declarations are unsupported"},
      {"no initializer", "module m #(parameter bit A) (); endmodule",
       "t.sv:1:27: " + u + "parameter `A` requires an explicit initializer"},
      {"reg port", "module m(input reg a); endmodule", "t.sv:1:16: " + u + "reg/signed port types"},
      {"initializer", "module m(); wire [7:0] a = b; endmodule", "t.sv:1:26: " + u + "declaration initializers"},
      {"signed signal", "module m(); logic signed a; endmodule", "t.sv:1:19: " + u + "signed internal signals"},
      {"W-2", "module m(); logic [W-2:0] x; endmodule",
       "t.sv:1:20: " + u + "parameterized packed range requires exact `[WIDTH-1:0]` form"},
      {"W-1:1", "module m(); logic [W-1:1] x; endmodule",
       "t.sv:1:20: " + u + "parameterized packed ranges require a zero least-significant index"},
      {"ascending", "module m(); logic [0:3] x; endmodule", "t.sv:1:25: " + u + "ascending packed ranges"},
      {"nonzero lsb", "module m(); logic [4:1] x; endmodule",
       "t.sv:1:25: " + u + "packed ranges with a non-zero least-significant index"},
      {"too wide", "module m(); logic [65536:0] x; endmodule",
       "t.sv:1:29: parse error: packed range exceeds native width limit"},
      {"overflow", "module m(); logic [18446744073709551615:0] x; endmodule",
       "t.sv:1:44: parse error: packed range width overflow"},
      {"label", "module m(); endmodule : n", "t.sv:1:26: parse error: endmodule label does not match module name"},
      {"missing endmodule", "module m();", "t.sv:1:12: parse error: missing `endmodule`"},
      {"missing endgenerate", "module m(); generate", "t.sv:1:14: parse error: missing `endgenerate`"},
      {"localparam init tail", "module m(); localparam bit A = 1'b1 1'b0; endmodule",
       "t.sv:1:37: " + u +
           "localparam initializer supports only bounded explicitly sized unsigned two-state literals, bare constant "
           "references or their unsized-decimal bit/descending part-selects, parentheses, !, ~, +, -, <, <=, >, >=, "
           "==, !=, &, ^, |, &&, ||, and ?:"},
  };
  const std::string items =
      "only internal logic/wire declarations, scalar bit/logic localparams, continuous assign, exact always_comb, "
      "native always_ff, explicit named-port module instances, and bounded explicit generate regions are supported";
  for (const char* word : {"parameter", "genvar", "reg", "initial", "always", "if"}) {
    auto p = parse_text(std::string("module m(); ") + word + " x; endmodule");
    EXPECT_EQ(p.error, "t.sv:1:13: " + u + items) << word;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_text(c.text).error, c.error);
  }
  auto ok = parse_text("module m(); logic [65535:0] x; generate ; endgenerate endmodule");
  ASSERT_EQ(ok.error, "");
  EXPECT_EQ(ok.modules[0].signals[0].width, 65536u);
  EXPECT_TRUE(ok.modules[0].generates.empty());
}

TEST(SynthModuleParser, ModuleCountLimit) {
  auto toks = lex("b.sv", "module a(); endmodule module b(); endmodule");
  ASSERT_TRUE(toks);
  Parser fits("b.sv", *toks, 1);
  EXPECT_TRUE(fits.parse_modules_with_limit(65534));
  Parser over("b.sv", *toks, 1);
  auto r = over.parse_modules_with_limit(65535);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "synthesis resource limit exceeded for source-bundle module count in source bundle at `b.sv`: observed "
            "65537, maximum 65536");
}

std::string first_assignment(const std::string& body, std::string* drive = nullptr) {
  auto p = parse_text("module m(); " + body + " endmodule");
  if (!p.error.empty()) return p.error;
  std::string out;
  for (const auto& a : p.modules[0].assignments) {
    if (!out.empty()) out += "; ";
    out += a.target.name;
    if (a.target.bit) out += "[" + std::to_string(*a.target.bit) + "]";
    out += " = " + render(a.value);
    if (drive) {
      if (const auto* r = std::get_if<DriveRegister>(&a.drive)) {
        *drive = "clk=" + r->clock;
        if (r->sync_reset) *drive += " sync=" + std::string(r->sync_reset->inverted ? "!" : "") + r->sync_reset->signal;
        if (r->enable) *drive += " en=" + *r->enable;
        if (r->async_reset) {
          *drive += " async=" + std::string(r->async_reset->active_low ? "!" : "") + r->async_reset->signal + "/" +
                    (r->async_reset->value ? "1" : "0");
        }
      } else {
        *drive = std::holds_alternative<DriveContinuous>(a.drive) ? "continuous" : "combinational";
      }
    }
  }
  return out;
}

TEST(SynthProceduralParser, AcceptedShapes) {
  struct Case {
    const char* body;
    const char* assignments;
    const char* drive;
  };
  const std::vector<Case> cases = {
      {"assign y[7:4] = a;", "y = a", "continuous"},
      {"always_comb begin y = a; z = b; end", "y = a; z = b", "combinational"},
      {"always_comb y = a;", "y = a", "combinational"},
      {"always_comb if (s) y = a; else if (t) y = b; else y = c;", "y = Cond(s,a,Cond(t,b,c))", "combinational"},
      {"always_comb begin if (s) begin y = a; end else y = b; end", "y = Cond(s,a,b)", "combinational"},
      {"always_ff @(posedge clk) begin q[0] <= a; q[1] <= b; end", "q[0] = a; q[1] = b", "clk=clk"},
      {"always_ff @(posedge clk) if (en) q <= d;", "q = Cond(en,d,q)", "clk=clk en=en"},
      {"always_ff @(posedge clk) if (!en) q <= d;", "q = Cond(en,q,d)", "clk=clk en=en"},
      {"always_ff @(posedge clk) if (!rst) q <= 4'd0; else q <= d;", "q = Cond(rst,d,'0000)", "clk=clk sync=!rst"},
      {"always_ff @(posedge clk) if (rst) q <= 1'b0; else if (en) q <= d;", "q = Cond(rst,'0,Cond(en,d,q))",
       "clk=clk sync=rst en=en"},
      {"always_ff @(posedge clk or negedge rst_n) if (!rst_n) q <= 1'b0; else q <= d;", "q = d",
       "clk=clk async=!rst_n/0"},
      {"always_ff @(posedge clk or posedge rst) begin if (rst) begin q <= 1'b1; end else begin q <= d; end end",
       "q = d", "clk=clk async=rst/1"},
      {"always_ff @(posedge clk) q <= a / N;", "q = Div(a,BareDiv(N))", "clk=clk"},
      {"always_ff @(posedge clk) if (en) q[i] <= d;", "q = Cond(en,d,q[i])", "clk=clk en=en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::string drive;
    EXPECT_EQ(first_assignment(c.body, &drive), c.assignments);
    EXPECT_EQ(drive, c.drive);
  }
  auto p = parse_text("module m(); always_comb begin y = a; z = b; end endmodule");
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.modules[0].assignments[1].location.column, 13u);
  auto r = parse_text("module m(); assign y[3:0] = a; assign z[1+:2] = b; endmodule");
  ASSERT_EQ(r.error, "");
  ASSERT_TRUE(r.modules[0].assignments[0].target.part);
  EXPECT_TRUE(std::holds_alternative<TargetRange>(r.modules[0].assignments[0].target.part->select));
  EXPECT_TRUE(std::holds_alternative<TargetIndexed>(r.modules[0].assignments[1].target.part->select));
  EXPECT_TRUE(r.modules[0].assignments[1].target.part == (TargetPartSelect{TargetIndexed{true, 1, 2}}));
}

TEST(SynthProceduralParser, RefusedShapes) {
  struct Case {
    const char* body;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"always_ff @(posedge clk) q[3:0] <= d;", "procedural part-select assignment targets"},
      {"always_ff @(posedge clk) q[0+:2] <= d;", "procedural indexed part-select assignment targets"},
      {"always_comb if (s) y = a; else if (t) y = b; else if (u) y = c; else y = d;",
       "always_comb supports exactly one complete else-if level"},
      {"always_comb if (s) y = a;", "always_comb if requires a complete exact else assignment"},
      {"always_comb if (s) y = a; else z = b;", "always_comb if/else branches must assign the same logic target"},
      {"always_comb begin if (s) y = a; else y = b; z = c; end",
       "always_comb begin/end supports a plain blocking-assignment list or one complete if/else body"},
      {"always_comb @(*) y = a;", "always_comb has implicit sensitivity and does not accept an event control"},
      {"always_comb y <= a;", "nonblocking assignments in always_comb"},
      {"always_comb y == a;", "always_comb requires a blocking `=` assignment"},
      {"always_comb begin : b y = a; end", "always_comb begin/end block labels"},
      {"always_comb if (s) begin : l y = a; end else y = b;", "always_comb if/else branch block labels"},
      {"always_comb if (s) y[1:0] = a; else y = b;", "procedural part-select assignment targets"},
      {"always_ff @(posedge clk) begin q <= a; q[1] <= b; end",
       "always_ff plain assignment lists require distinct, nonoverlapping targets"},
      {"always_ff @(posedge clk) begin q[1] <= a; q[1] <= b; end",
       "always_ff plain assignment lists require distinct, nonoverlapping targets"},
      {"always_ff @(posedge clk) if (rst) q <= 1'b0; else if (en) q <= d; else q <= e;",
       "priority reset+enable does not support a final else or additional else-if"},
      {"always_ff @(posedge clk) if (rst) q <= 1'b0; else if (en) r <= d;",
       "priority reset+enable branches must assign the same logic target"},
      {"always_ff @(posedge clk) if (rst) q <= 1'b0; else r <= d;",
       "synchronous-reset branches must assign the same logic target"},
      {"always_ff @(posedge clk or negedge rst_n) if (rst_n) q <= 1'b0; else q <= d;",
       "asynchronous-reset condition must exactly match the event reset polarity"},
      {"always_ff @(posedge clk or negedge rst_n) if (!rst_n) q <= 4'd0; else q <= d;",
       "asynchronous reset value must be exactly `1'b0` or `1'b1`"},
      {"always_ff @(posedge clk or negedge rst_n) if (!rst_n) q <= 1'b0; else if (e) q <= d;",
       "always_ff conditional branches require one blockless nonblocking assignment or one unlabeled one-statement block"},
      {"always_ff @(posedge clk or negedge rst_n) q <= d;",
       "asynchronous-reset always_ff requires one exact reset if/else body"},
      {"always_ff @(negedge clk) q <= d;", "only positive-edge always_ff events are supported"},
      {"always_ff @(posedge clk, posedge rst) q <= d;",
       "always_ff event controls require either one posedge clock or exact `posedge clock or posedge/negedge reset`"},
      {"always_ff @(posedge clk or edge rst) q <= d;", "asynchronous reset events require exact `posedge` or `negedge`"},
      {"always_ff @(posedge clk or posedge rst or posedge x) q <= d;",
       "asynchronous reset event controls support exactly one clock and one reset"},
      {"always_ff q <= d;", "always_ff requires `@(posedge <scalar top input>)`"},
      {"always_ff @ posedge clk q <= d;", "always_ff requires a parenthesized positive-edge event"},
      {"always_ff @(posedge clk) q = d;", "blocking assignments in always_ff"},
      {"always_ff @(posedge clk) q < = d;", "always_ff requires a contiguous nonblocking `<=` assignment"},
      {"always_ff @(posedge clk) begin end", "reset-free always_ff lists require plain nonblocking assignments"},
      {"always_ff @(posedge clk) if (a + b) q <= d;",
       "synchronous-reset condition must be one bare scalar top input, optionally prefixed by one logical `!`"},
      {"always_ff @(posedge clk) if (en) begin end",
       "always_ff conditional branch blocks require exactly one nonblocking assignment"},
      {"always_ff @(posedge clk) begin if (en) q <= d; r <= e; end",
       "always_ff begin/end supports a plain nonblocking-assignment list or exactly one native conditional body"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::string got = first_assignment(c.body);
    auto colon = got.find(": unsupported synthesis construct: ");
    ASSERT_NE(colon, std::string::npos) << got;
    EXPECT_EQ(got.substr(colon + 35), c.message);
  }
  struct Tally {
    const char* value;
    const char* message;
  };
  const std::vector<Tally> tallies = {
      {"a * b", "multiplication is supported only in continuous assignments and plain always_comb RHS"},
      {"a / 4'd3", "division is supported only in continuous assignments and plain always_comb RHS"},
      {"a % 4'd3", "modulo is supported only in continuous assignments and plain always_comb RHS"},
      {"a === b", "case equality operators are supported only in continuous assignments and plain always_comb RHS"},
      {"-a", "unary arithmetic operators are supported only in continuous assignments and plain always_comb RHS"},
      {"a ~^ b", "binary XNOR operators are supported only in continuous assignments and plain always_comb RHS"},
      {"a << b", "shifts are supported only in continuous assignments and plain always_comb RHS"},
  };
  for (const auto& t : tallies) {
    SCOPED_TRACE(t.value);
    EXPECT_EQ(first_assignment(std::string("always_ff @(posedge clk) q <= ") + t.value + ";"),
              std::string("t.sv:1:13: unsupported synthesis construct: ") + t.message);
  }
  EXPECT_EQ(first_assignment("assign y = a * b;"), "y = Mul(a,b)");
}

}  // namespace
}  // namespace quor_rtl_engine::synth
