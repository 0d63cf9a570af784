// The rules of combinational processes: inferred latches in always_comb,
// non-blocking assignments in combinational code, and "always @(*)".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/rules/lints/comb.hpp"
#include "rtl_compiler/tests/lint_fixture_support.hpp"

namespace {

using lint_fixture_support::lint;
using Said = std::vector<std::string>;

std::string latch(const char* name, const char* where) {
  return std::string("'") + name +
         "' is not assigned on every path through this always_comb; synthesis will infer a latch | at: "
         "always_comb | assigned here, but not on every path @ " + where;
}

struct Case {
  const char* name;
  const char* body;   // inside "module m; logic a, b, s, y, z; logic [3:0] v; ... endmodule"
  const char* census;
  Said said;
};

TEST(LintComb, InferredLatchFollowsEveryPath) {
  const std::vector<Case> cases{
      {"a default first, then a partial override", "always_comb begin y = 0; if (s) y = a; end", "1/1", {}},
      {"an if without else", "always_comb if (s) y = a;", "1/1", {latch("y", "y = a;")}},
      {"both branches of an if", "always_comb if (s) y = a; else y = b;", "1/1", {}},
      {"a case without default",
       "always_comb case (s) 1'b0: y = a; 1'b1: y = b; endcase",
       "1/1",
       {latch("y", "y = a;")}},
      {"a case with default", "always_comb case (s) 1'b0: y = a; default: y = b; endcase", "1/1", {}},
      {"each target on its own; the label at the first assignment",
       "always_comb begin if (s) begin z = b; y = a; end else y = b; end",
       "2/2",
       {latch("z", "z = b;")}},
      {"a bit-select target", "always_comb begin v = 0; if (s) v[1] = a; end", "0/1 blind unresolved-lvalue x1", {}},
      {"a return makes every path unknown",
       "function automatic void f(); endfunction\n always_comb begin if (s) y = a; return; end",
       "0/1 blind unresolved-lvalue x1",
       {}},
      {"a name a called task also writes",
       "task automatic set(output logic o); o = 1; endtask\n always_comb begin y = a; set(y); end",
       "0/1 blind unresolved-lvalue x1",
       {}},
      {"a loop of known trip count assigns on every path",
       "always_comb begin for (int i = 0; i < 2; i++) y = a; if (s) z = b; else z = a; end", "2/2", {}},
      {"a loop the model does not unroll",
       "always_comb begin y = 0; while (s) y = a; end",
       "0/1 blind loop-not-unrolled x1",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = lint(std::string("module m; logic a, b, s, y, z; logic [3:0] v;\n") + c.body + "\nendmodule\n");
    EXPECT_EQ(r->census(6010), c.census);
    EXPECT_EQ(r->said(6010), c.said);
  }
}

TEST(LintComb, LatchFindingCarriesItsNote) {
  const auto r = lint("module m (input logic s); logic y; always_comb if (s) y = 1; endmodule\n");
  ASSERT_EQ(r->sink().diagnostics.size(), 1u);
  EXPECT_EQ(r->said(6010, true),
            (Said{latch("y", "y = 1;") +
                  " | note: assign a default to every target at the top of the block, then conditionally override"}));
  EXPECT_EQ(r->sink().diagnostics[0].confidence, quor_rtl_compiler::diag::Confidence::Certain);
}

TEST(LintComb, NonBlockingAndAlwaysStar) {
  struct Row {
    const char* name;
    const char* body;
    const char* nb_census;
    Said nb;
    const char* star_census;
    Said star;
  };
  const std::string star = "'always @(*)' models combinational logic; prefer 'always_comb' | at: always @(*)";
  const std::vector<Row> rows{
      {"a non-blocking assignment in always_comb",
       "always_comb begin y = a; z <= b; end",
       "2/2",
       {"non-blocking assignment '<=' to 'z' inside always_comb; use blocking '=' | at: z <= b;"},
       "unseen",
       {}},
      {"always @(*) with a non-blocking assignment",
       "always @(*) y <= a;",
       "1/1",
       {"non-blocking assignment '<=' to 'y' inside always_comb; use blocking '=' | at: y <= a;"},
       "1/1",
       {star}},
      {"an unresolvable target is named as such",
       "always_comb {y, z} <= {a, b};",
       "1/1",
       {"non-blocking assignment '<=' to 'this target' inside always_comb; use blocking '=' | at: {y, z} <= {a, b};"},
       "unseen",
       {}},
      {"edge-sensitive always blocks are not sites", "always @(posedge a) y <= b;", "unseen", {}, "unseen", {}},
      {"a block holding an unsupported construct",
       "always @(*) begin y = a; randsequence (main) main : { y = b; }; endsequence end",
       "0/1 blind unsupported-construct x1",
       {},
       "0/1 blind unsupported-construct x1",
       {}},
  };
  for (const Row& c : rows) {
    SCOPED_TRACE(c.name);
    const auto r = lint(std::string("module m; logic a, b, y, z;\n") + c.body + "\nendmodule\n");
    EXPECT_EQ(r->census(6011), c.nb_census);
    EXPECT_EQ(r->said(6011), c.nb);
    EXPECT_EQ(r->census(6013), c.star_census);
    EXPECT_EQ(r->said(6013), c.star);
  }
}

TEST(LintComb, CoverageOfOneBlock) {
  namespace cb = quor_rtl_compiler::rules::lints::comb;
  const auto r = lint(
      "module m; logic s, x, y, z; logic [1:0] v;\n"
      "always_comb begin x = 0; if (s) begin y = 1; v[0] = 1; end else y = 0; case (s) 1'b1: z = 1; endcase end\n"
      "endmodule\n");
  const auto map = cb::coverage(r->run->unit.p->tree, r->run->lint.models.at(0).procs.at(0));
  std::vector<std::string> got;
  for (const auto& [name, c] : map) got.push_back(name + ":" + std::to_string(static_cast<int>(c.first)));
  EXPECT_EQ(got, (Said{"v:2", "x:0", "y:0", "z:1"}));
}

}  // namespace
