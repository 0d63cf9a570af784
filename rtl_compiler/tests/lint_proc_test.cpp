// The process rules of always_ff and always_comb: blocking assignments to
// clocked state, and timing controls inside the body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/tests/lint_rules_support.hpp"

namespace {

using lint_rules_support::check;
using lint_rules_support::run;

std::string mod(const std::string& body) {
  return "module m(input logic clk, input logic d, input logic [3:0] v);\n  logic q, r, e;\n  logic [3:0] cnt;\n  " +
         body + "\nendmodule\n";
}

TEST(LintProcRules, BlockingAssignmentInAlwaysFf) {
  const std::string q = "blocking assignment '=' to 'q' inside always_ff; use non-blocking '<='";
  check(6012, {
      {"module-level state", mod("always_ff @(posedge clk) q = d;"), {"[q = d;] " + q}, {"judged=1"}},
      {"a bit of the state", mod("always_ff @(posedge clk) cnt[0] = d;"),
       {"[cnt[0] = d;] blocking assignment '=' to 'cnt' inside always_ff; use non-blocking '<='"}, {"judged=1"}},
      {"an increment", mod("always_ff @(posedge clk) cnt++;"),
       {"[cnt++;] blocking assignment '=' to 'cnt' inside always_ff; use non-blocking '<='"}, {"judged=1"}},
      {"non-blocking", mod("always_ff @(posedge clk) q <= d;"), {}, {"judged=1"}},
      {"variable local to the block",
       mod("always_ff @(posedge clk) begin logic t; t = d; q <= t; end"), {}, {"judged=2"}},
      {"local of an outer block",
       mod("always_ff @(posedge clk) begin logic t; begin t = d; end q <= t; end"), {}, {"judged=2"}},
      {"parse error in the block", mod("always_ff @(posedge clk) begin q = d; defparam u.P = 1; end"), {},
       {"blind:unsupported-construct=1"}},
      {"system task call", mod("always_ff @(posedge clk) begin q = d; $display(d); end"), {},
       {"blind:unsupported-construct=1"}},
      {"always_comb is not offered", mod("always_comb q = d;"), {}, {}},
  });
  const auto r = run(mod("always_ff @(posedge clk) q = d;"));
  ASSERT_EQ(r->of(6012).size(), 1u);
  EXPECT_EQ(r->of(6012)[0]->notes, (std::vector<std::string>{
                                       "use '<=' for clocked state; '=' is for combinational logic and for variables "
                                       "local to the block"}));
}

TEST(LintProcRules, TimingControlsInAlwaysCombAndAlwaysFf) {
  check(6015, {
      {"delay then a second event control",
       mod("always_ff @(posedge clk) begin #1 q <= d; @(negedge clk) r <= d; end"),
       {"[always_ff @(posedge clk) ] 'a '#' delay control' inside always_ff; exactly one event control is allowed, "
        "and it belongs in the header",
        "[always_ff @(posedge clk) ] 'an '@' event control' inside always_ff; exactly one event control is allowed, "
        "and it belongs in the header"},
       {"judged=1"}},
      {"wait and fork", mod("always_ff @(posedge clk) begin q <= d; wait (e) r <= d; fork r <= 1; join end"),
       {"[always_ff @(posedge clk) ] 'a 'wait' statement' inside always_ff; exactly one event control is allowed, "
        "and it belongs in the header",
        "[always_ff @(posedge clk) ] 'a 'fork' block' inside always_ff; exactly one event control is allowed, and it "
        "belongs in the header"},
       {"judged=1"}},
      {"header only", mod("always_ff @(posedge clk) q <= d;"), {}, {"judged=1"}},
      {"clock of an assertion in the body",
       mod("always_ff @(posedge clk) begin q <= d; assert property (@(posedge clk) d |-> q); end"), {}, {"judged=1"}},
      {"no body", mod("always_ff @(posedge clk)\n"), {}, {"blind:no-body=1"}},
  });
  check(6014, {
      {"nested event control", mod("always_comb begin q = d; @(v) r = d; end"),
       {"[always_comb ] 'an '@' event control' is not allowed inside always_comb"}, {"judged=1"}},
      {"no timing control", mod("always_comb q = d;"), {}, {"judged=1"}},
      {"null statement", mod("always_comb ;"), {}, {"judged=1"}},
      {"no body", mod("always_comb\n"), {}, {"blind:no-body=1"}},
      {"always_latch is not offered", mod("always_latch if (e) q = d;"), {}, {}},
  });
  const auto r = run(mod("always_comb begin q = d; @(v) r = d; end"));
  ASSERT_EQ(r->of(6014).size(), 1u);
  EXPECT_EQ(r->of(6014)[0]->notes, (std::vector<std::string>{
                                       "move it to a plain 'always' block; always_comb and always_ff each promise a "
                                       "fixed timing model, and this breaks it"}));
}

}  // namespace
