// The driver and dataflow rules: whole-signal multiple drivers, self-loops in
// continuous assigns, overlapping bit drivers, undriven signals and
// combinational loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/rules/lints/dataflow.hpp"
#include "rtl_compiler/tests/lint_fixture_support.hpp"

namespace {

using lint_fixture_support::lint;
using Said = std::vector<std::string>;
namespace df = quor_rtl_compiler::rules::lints::dataflow;

struct Case {
  const char* name;
  const char* text;
  const char* census;
  Said said;
};

void check(quor_rtl_compiler::diag::RuleId code, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = lint(c.text);
    EXPECT_EQ(r->census(code), c.census);
    EXPECT_EQ(r->said(code), c.said);
  }
}

TEST(LintDrivers, MultiDriverOfWholeVariables) {
  const std::string both = "'q' is driven by more than one process (a continuous assign and an always_ff block)";
  check(6001, {
      {"a continuous assign and an always_ff",
       "module m(input logic clk, d, n); logic q;\n assign q = d;\n always_ff @(posedge clk) q <= n;\nendmodule\n",
       "1/1",
       {both + " | at: always_ff @(posedge clk) | first driver @ assign q = d;"}},
      {"two always_comb blocks",
       "module m(input logic a, b); logic y;\n always_comb y = a;\n always_comb y = b;\nendmodule\n",
       "1/1",
       {"'y' is driven by more than one process (an always_comb block and an always_comb block) | at: always_comb | "
        "first driver @ always_comb"}},
      {"one process assigning in both branches is one driver",
       "module m(input logic s, a, b); logic y;\n always_comb if (s) y = a; else y = b;\nendmodule\n", "1/1", {}},
      {"a select in either driver leaves it to the bit rule",
       "module m(input logic a, b); logic [3:0] y;\n assign y[0] = a;\n always_comb y = {4{b}};\nendmodule\n",
       "1/1",
       {}},
      {"a resolved net may have several drivers",
       "module m(input logic a, b); wor y;\n assign y = a;\n assign y = b;\nendmodule\n", "1/1", {}},
      {"an output port declared logic is a variable",
       "module m(input logic a, b, output logic y);\n assign y = a;\n always_comb y = b;\nendmodule\n",
       "1/1",
       {"'y' is driven by more than one process (a continuous assign and an always_comb block) | at: always_comb | "
        "first driver @ assign y = a;"}},
      {"a name connected to an instance is excluded",
       "module m(input logic a); logic y;\n assign y = a;\n sub u(.o(y));\n always_comb y = a;\nendmodule\n",
       "1/1",
       {}},
      {"initial blocks are not drivers",
       "module m(input logic a); logic y;\n assign y = a;\n initial y = 0;\nendmodule\n", "1/1", {}},
      {"a module the model did not understand",
       "module m(input logic a); logic y;\n assign y = a;\n always_comb y = a;\n class c; endclass\nendmodule\n",
       "0/1 blind unsupported-construct x1", {}},
      {"an unresolved target makes the module blind",
       "module m(input logic a); logic y, z;\n assign y = a;\n always_comb y = a;\n always_comb {y, z} = 0;\n"
       "endmodule\n",
       "0/1 blind unresolved-lvalue x1",
       {}},
  });
}

TEST(LintDataflow, SelfLoopInContinuousAssign) {
  const std::string msg = "'y' appears in its own right-hand side; this continuous assign is a zero-delay combinational loop";
  check(6002, {
      {"the target read on the right", "module m(input logic a); logic y;\n assign y = y & a;\nendmodule\n", "1/1",
       {msg + " | at: assign y = y & a;"}},
      {"read through a call",
       "module m; logic y;\n function automatic logic f(logic x); return x; endfunction\n assign y = f(y);\nendmodule\n",
       "1/1",
       {msg + " | at: assign y = f(y);"}},
      {"a select target is judged silently", "module m; logic [1:0] y;\n assign y[0] = y[1];\nendmodule\n", "1/1", {}},
      {"an unresolved target", "module m(input logic a); logic y, z;\n assign {y, z} = {z, a};\nendmodule\n",
       "0/1 blind unresolved-lvalue x1", {}},
  });
}

TEST(LintDataflow, BitOverlapNeedsExactFootprints) {
  const std::string ff = "always_ff @(posedge clk)";
  check(6003, {
      {"disjoint slices",
       "module m(input logic clk, input logic [7:0] d); logic [7:0] r;\n always_ff @(posedge clk) r[3:0] <= d[3:0];\n"
       " assign r[7:4] = d[7:4];\nendmodule\n",
       "1/1", {}},
      {"one common bit",
       "module m(input logic clk, input logic [7:0] d); logic [7:0] r;\n always_ff @(posedge clk) r[4:0] <= d[4:0];\n"
       " assign r[7:4] = d[7:4];\nendmodule\n",
       "1/1",
       {"'[4]' of 'r' is driven by more than one process (a continuous assign and an always_ff block) | at: " + ff +
        " | first driver of this @ assign r[7:4] = d[7:4];"}},
      {"offsets count from the smaller bound",
       "module m(input logic a, b); logic [8:1] x;\n assign x[8] = a;\n always_comb x[8:5] = {4{b}};\nendmodule\n",
       "1/1",
       {"'[7]' of 'x' is driven by more than one process (a continuous assign and an always_comb block) | at: "
        "always_comb | first driver of this @ assign x[8] = a;"}},
      {"a struct member written by two processes",
       "module m(input logic a, b); typedef struct packed { logic valid; logic [2:0] data; } t;\n t p;\n"
       " always_comb p.valid = a;\n always_comb begin p.valid = b; p.data = 0; end\nendmodule\n",
       "1/1",
       {"'.valid' of 'p' is driven by more than one process (an always_comb block and an always_comb block) | at: "
        "always_comb | first driver of this @ always_comb"}},
      {"a loop writing one bit per iteration",
       "module m(input logic a, input logic [3:0] d); logic [7:0] r;\n"
       " always_comb for (int i = 0; i < 4; i++) r[i] = d[i];\n assign r[3] = a;\nendmodule\n",
       "1/1",
       {"'[3]' of 'r' is driven by more than one process (a continuous assign and an always_comb block) | at: "
        "always_comb | first driver of this @ assign r[3] = a;"}},
      {"an index that is a signal",
       "module m(input logic a, input logic [1:0] sel); logic [3:0] r;\n assign r[sel] = a;\n assign r[0] = a;\n"
       "endmodule\n",
       "0/1 blind footprint-not-folded x1", {}},
      {"a wire with two partial drivers",
       "module m(input logic a); wire [1:0] w;\n assign w[0] = a;\n assign w[0] = a;\nendmodule\n", "1/1", {}},
      {"a name local to each process",
       "module m(input logic a); logic [1:0] y;\n always_comb begin logic [1:0] t; t[0] = a; y = t; end\n"
       " always_comb begin logic [1:0] t; t[1] = a; end\nendmodule\n",
       "0/1 n/a name-is-not-one-signal x1", {}},
      {"two whole drivers are not this rule's",
       "module m(input logic a); logic y;\n assign y = a;\n assign y = a;\nendmodule\n", "1/1", {}},
  });
}

TEST(LintDataflow, UndrivenSignals) {
  check(6004, {
      {"read and never written",
       "module m(output logic c); logic a, b;\n assign b = a;\n assign c = b;\nendmodule\n", "1/1",
       {"'a' is declared and read but never driven | at: a"}},
      {"read only inside a function body is not a read",
       "module m(output logic c); logic a;\n function automatic logic f(); return a; endfunction\n assign c = 1;\n"
       "endmodule\n",
       "1/1", {}},
      {"read through a call of a modelled function",
       "module m(output logic c); logic a;\n function automatic logic f(); return a; endfunction\n assign c = f();\n"
       "endmodule\n",
       "1/1", {"'a' is declared and read but never driven | at: a"}},
      {"written through an instance output",
       "module m(output logic c); logic a;\n sub u(.o(a));\n assign c = a;\nendmodule\n", "1/1", {}},
      {"a wire and an output port are never reported",
       "module m(output logic o); wire w;\n logic [1:0] v;\n assign v = {w, o};\nendmodule\n", "1/1", {}},
      {"an unmodelled process", "module m(output logic c); logic a;\n always_comb while (a) c = 1;\nendmodule\n",
       "0/1 blind unresolved-lvalue x1", {}},
  });
}

TEST(LintDataflow, CombinationalLoops) {
  check(6005, {
      {"two continuous assigns", "module m; logic a, b;\n assign a = b;\n assign b = a;\nendmodule\n", "1/1",
       {"combinational loop: a -> b -> a | at: assign a = b;"}},
      {"through an if condition",
       "module m(input logic x); logic y, sel;\n always_comb if (sel) y = x; else y = 0;\n assign sel = y;\nendmodule\n",
       "1/1", {"combinational loop: sel -> y -> sel | at: assign sel = y;"}},
      {"an always_ff breaks the path",
       "module m(input logic clk); logic a, b;\n assign a = b;\n always_ff @(posedge clk) b <= a;\nendmodule\n",
       "1/1", {}},
      {"only the first of two loops",
       "module m; logic a, b, c, d;\n assign c = d;\n assign d = c;\n assign a = b;\n assign b = a;\nendmodule\n",
       "1/1", {"combinational loop: a -> b -> a | at: assign a = b;"}},
      {"any select target",
       "module m(input logic clk); logic [1:0] q; logic a;\n always_ff @(posedge clk) q[0] <= a;\n assign a = a;\n"
       "endmodule\n",
       "0/1 blind footprint-not-folded x1", {}},
      {"generate-declared names",
       "module m; logic a;\n for (genvar i = 0; i < 2; i++) begin : g logic t; end\n assign a = a;\nendmodule\n",
       "0/1 blind generate-not-unrolled x1", {}},
  });
}

TEST(LintDataflow, FootprintOverlapAndDescription) {
  auto path = [](std::vector<df::Step> s) { return df::Path{std::move(s)}; };
  const df::Path whole;
  const df::Path r74 = path({df::Step::range(4, 7)});
  const df::Path r30 = path({df::Step::range(0, 3)});
  const df::Path r5_m = path({df::Step::range(5, 5), df::Step::member("v")});
  const df::Path r47_m = path({df::Step::range(4, 7), df::Step::member("v")});
  EXPECT_EQ(whole.describe(), "the whole signal");
  EXPECT_EQ(r74.describe(), "'[7:4]'");
  EXPECT_EQ(r5_m.describe(), "'[5].v'");
  auto show = [](const df::Footprint::Overlap& o) -> std::string {
    if (std::holds_alternative<df::Footprint::Unknown>(o)) return "unknown";
    if (std::holds_alternative<df::Footprint::NoOverlap>(o)) return "none";
    return std::get<df::Path>(o).describe();
  };
  EXPECT_EQ(show(df::Footprint::overlaps({{r74}}, {{r30}})), "none");
  EXPECT_EQ(show(df::Footprint::overlaps({{whole}}, {{r30}})), "'[3:0]'");
  EXPECT_EQ(show(df::Footprint::overlaps({{r5_m}}, {{r74}})), "'[5].v'");
  // A partial overlap of an outer step says nothing about the inner one.
  EXPECT_EQ(show(df::Footprint::overlaps({{r47_m}}, {{path({df::Step::range(6, 9)})}})), "unknown");
  EXPECT_EQ(show(df::Footprint::overlaps({{path({df::Step::member("v")})}}, {{r30}})), "unknown");
}

}  // namespace
