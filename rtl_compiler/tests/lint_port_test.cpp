// The instance view and the port connection rules: widths that lose bits,
// inputs left unconnected, connections to ports that do not exist, too many
// positional connections, and the reasons that keep them blind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/engine/unit.hpp"
#include "rtl_compiler/rules/view/instance.hpp"
#include "rtl_compiler/tests/design_support.hpp"

namespace {

namespace dg = quor_rtl_compiler::diag;
namespace en = quor_rtl_compiler::rules::engine;
namespace rc = quor_rtl_compiler::rules::ctx;
namespace vw = quor_rtl_compiler::rules::view;
using Said = std::vector<std::string>;

// The submodules every fixture may instantiate.
constexpr const char* kLib =
    "module sub(input logic [3:0] a, input logic b, output logic [7:0] y); endmodule\n"
    "module io(inout wire [3:0] p); endmodule\n"
    "module one(input logic a); endmodule\n";

struct Run {
  std::unique_ptr<design_support::Design> d;
  dg::DiagSink sink;
  quor_rtl_compiler::timing::StageTimings stage;
  quor_rtl_compiler::design::ContractCache cache;
  std::vector<rc::UnitRef> units;
  en::UnitLintResult lint;

  const quor_rtl_compiler::timing::RulesTimings& timings() const { return stage.rules_detail; }
  std::string text() const { return std::string(d->map.unit(d->unit(0).unit).text); }
  std::vector<std::string> said(en::RuleId code) const {
    std::vector<std::string> out;
    const std::string t = text();
    for (const dg::Diagnostic& x : sink.diagnostics) {
      if (x.code == code) out.push_back(x.message + " | at: " + t.substr(x.span.start, x.span.end - x.span.start));
    }
    return out;
  }
  std::string census(en::RuleId code) const {
    const auto it = lint.census.counts.find(code);
    if (it == lint.census.counts.end()) return "unseen";
    std::string s = std::to_string(it->second.judged) + "/" + std::to_string(it->second.seen);
    if (const auto r = lint.reasons.find(code); r != lint.reasons.end()) {
      for (const auto& [why, n] : r->second.blind) s += " blind " + why + " x" + std::to_string(n);
    }
    return s;
  }
  // The outcome of every instance as "name: reason(detail), ... analysed".
  std::vector<std::string> outcomes() const {
    std::vector<std::string> out;
    for (const auto& o : lint.census.instances) {
      std::string s = o.instance_name + ":";
      for (const auto& r : o.reasons) s += " " + design_support::gap_text(r);
      if (o.analysed) s += " analysed";
      out.push_back(s);
    }
    return out;
  }
};

// Verdicts of the contextual width index for every instance of the fixture.
struct Verdicts final : rc::ContextWidthIndex {
  std::optional<std::vector<rc::ContextWidthFinding>> known;
  std::optional<std::vector<quor_rtl_compiler::coverage::Suppression>> unknown;
  std::span<const quor_rtl_compiler::source::PSpan> context_live_spans() const override { return {}; }
  bool contains_context_live_span(quor_rtl_compiler::source::PSpan) const override { return false; }
  std::optional<std::vector<quor_rtl_compiler::coverage::Suppression>> widths_unknown(
      quor_rtl_compiler::source::PSpan) const override {
    return unknown;
  }
  std::optional<std::vector<rc::ContextWidthFinding>> widths_known(quor_rtl_compiler::source::PSpan) const override {
    return known;
  }
};

// Lints the first unit, with the design index of both units unless asked
// not to, as the check pipeline does.
std::unique_ptr<Run> run(const std::string& top, bool with_index = true, const Verdicts* verdicts = nullptr) {
  auto r = std::make_unique<Run>();
  r->d = design_support::make_design({top, kLib});
  for (std::size_t i = 0; i < 2; ++i) r->units.push_back({&r->d->map, &r->d->unit(i).tokens, &r->d->unit(i).cst});
  en::RunWorlds worlds;
  worlds.units = r->units;
  worlds.widths = verdicts;
  worlds.design_index = with_index ? &r->d->index : nullptr;
  worlds.contracts = &r->cache;
  const auto& u = r->d->unit(0);
  r->lint = en::lint_unit(r->d->map, u.tokens, u.cst, u.sem, 0, worlds, r->sink, r->stage);
  return r;
}

std::string wrap(const char* body) { return std::string("module top;\n") + body + "\nendmodule\n"; }

TEST(LintPort, ConnectionWidth) {
  struct Case {
    const char* name;
    const char* body;
    const char* census;
    Said said;
  };
  const std::vector<Case> cases{
      {"an 8-bit output into a 4-bit wire",
       "logic [3:0] a, w; logic b;\n sub u(.a(a), .b(b), .y(w));",
       "1/1",
       {"the connection to port 'y' of 'sub' loses bits: the destination holds 4, the source needs 8 | at: .y(w)"}},
      {"an 8-bit signal into a 4-bit input",
       "logic [7:0] a, w; logic b;\n sub u(.a(a), .b(b), .y(w));",
       "1/1",
       {"the connection to port 'a' of 'sub' loses bits: the destination holds 4, the source needs 8 | at: .a(a)"}},
      {"a constant that fits", "logic [7:0] w; logic b;\n sub u(.a(3), .b(b), .y(w));", "1/1", {}},
      {"positional connections measure the same way",
       "logic [7:0] a, w; logic b;\n sub u(a, b, w);",
       "1/1",
       {"the connection to port 'a' of 'sub' loses bits: the destination holds 4, the source needs 8 | at: a"}},
      {"a shorthand connection to a wider signal",
       "logic [5:0] a; logic b; logic [7:0] y;\n sub u(.a, .b, .y);",
       "1/1",
       {"the connection to port 'a' of 'sub' loses bits: the destination holds 4, the source needs 6 | at: .a"}},
      {"a wildcard to a narrower output",
       "logic [3:0] a; logic b; logic [1:0] y;\n sub u(.*);",
       "1/1",
       {"the connection to port 'y' of 'sub' loses bits: the destination holds 2, the source needs 8 | at: .*"}},
      {"an inout port is not measured", "wire [7:0] w;\n io u(.p(w));", "0/1 blind inout-port-not-modelled x1", {}},
      {"an array of instances", "logic [3:0] a; logic b; logic [7:0] y;\n sub u[1:0] (.a(a), .b(b), .y(y));",
       "0/1 blind instance-array-not-modelled x1", {}},
      {"a shorthand to a missing signal", "logic b; logic [7:0] y;\n sub u(.a, .b, .y);",
       "0/1 blind connection-width-unknown x1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(wrap(c.body));
    EXPECT_EQ(r->census(6202), c.census);
    EXPECT_EQ(r->said(6202), c.said);
  }
}

TEST(LintPort, PortNamesAndCounts) {
  struct Case {
    const char* name;
    const char* body;
    Said unconnected;
    Said no_such;
    Said too_many;
  };
  const std::vector<Case> cases{
      {"a named list leaving an input open",
       "logic [3:0] a; logic [7:0] y;\n sub u(.a(a), .y(y));",
       {"input port 'b' of 'sub' is not connected; it will read as x | at: (.a(a), .y(y))"},
       {},
       {}},
      {"a positional list is not judged for open inputs", "logic [3:0] a;\n sub u(a);", {}, {}, {}},
      {"a shorthand with no signal in scope counts as open",
       "logic [3:0] a; logic [7:0] y;\n sub u(.a(a), .b, .y(y));",
       {"input port 'b' of 'sub' is not connected; it will read as x | at: (.a(a), .b, .y(y))"},
       {},
       {}},
      {"shorthands to signals whose names are declared elsewhere too",
       "logic [3:0] a; logic b; logic [7:0] y;\n function automatic logic f(logic b); return b; endfunction\n"
       " sub u(.a, .b, .y);",
       {}, {}, {}},
      {"a wildcard with a signal for every input", "logic [3:0] a; logic b; logic [7:0] y;\n sub u(.*);", {}, {}, {}},
      {"a wildcard with one input missing",
       "logic [3:0] a; logic [7:0] y;\n sub u(.*);",
       {"input port 'b' of 'sub' is not connected; it will read as x | at: (.*)"},
       {},
       {}},
      {"a named connection to no port",
       "logic [3:0] a; logic b, c; logic [7:0] y;\n sub u(.a(a), .b(b), .y(y), .c(c));",
       {},
       {"'c' is not a port of 'sub' | at: .c(c)"},
       {}},
      {"a fourth positional connection",
       "logic [3:0] a; logic b, c; logic [7:0] y;\n sub u(a, b, y, c);",
       {},
       {},
       {"'sub' has 3 ports but this instance connects 4 by position | at: (a, b, y, c)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(wrap(c.body));
    EXPECT_EQ(r->said(6401), c.unconnected);
    EXPECT_EQ(r->said(6402), c.no_such);
    EXPECT_EQ(r->said(6403), c.too_many);
  }
}

TEST(LintPort, UnresolvedTargetsKeepEveryRuleBlind) {
  const auto r = run(wrap("logic a;\n nowhere u(.a(a));"));
  for (en::RuleId code : {6202, 6401, 6402, 6403}) {
    EXPECT_EQ(r->census(code), "0/1 blind instantiated-module-not-given x1") << code;
  }
  EXPECT_EQ(r->outcomes(), (Said{"u: instantiated-module-not-given"}));
  const auto none = run(wrap("logic a;\n one u(.a(a));"), false);
  EXPECT_EQ(none->census(6402), "0/1 blind instantiated-module-not-given x1");
}

TEST(LintPort, OutcomesOfTheInstanceView) {
  const auto r = run(wrap(
      "logic [3:0] a; logic b; logic [7:0] y; wire [3:0] w;\n"
      " sub ok(.a(a), .b(b), .y(y));\n"
      " sub arr[1:0] (.a(a), .b(b), .y(y));\n"
      " io bidir(.p(w));\n"
      " sub mixed(.a(a), b, .y(y));\n"));
  EXPECT_EQ(r->outcomes(), (Said{"ok: analysed", "arr: instance-array-not-modelled", "bidir: inout-port-not-modelled: p",
                                 "mixed: port-list-shape-not-modelled: mixed named and positional port connections"}));
  // Every instance of sub asks for the same contract; only the first builds it.
  EXPECT_EQ(r->timings().variant_resolution_calls, 4u);
  EXPECT_EQ(r->timings().contract_requests.cache_misses, 2u);   // sub and io
  EXPECT_EQ(r->timings().contract_requests.cache_hits, 2u);
  EXPECT_EQ(r->timings().contract_build.calls, 2u);
  EXPECT_EQ(r->timings().instance_analysis.calls, 4u);
  // An array still has its port names judged.
  EXPECT_EQ(r->census(6402), "3/4 blind port-list-shape-not-modelled x1");
}

TEST(LintPort, ContextualVerdictsDecideTheWidths) {
  using quor_rtl_compiler::coverage::Suppression;
  // Locally the connection fits; in context it loses bits, and only the
  // context's finding is reported.
  const std::string top = wrap("logic [3:0] a; logic b; logic [7:0] y;\n sub u(.a(a), .b(b), .y(y));");
  Verdicts known;
  const std::size_t at = top.find(".a(a)");
  known.known = std::vector<rc::ContextWidthFinding>{
      {{0, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + 5)}, "a", "sub", 2, 4}};
  const auto r = run(top, true, &known);
  EXPECT_EQ(r->said(6202),
            (Said{"the connection to port 'a' of 'sub' loses bits: the destination holds 2, the source needs 4 | at: .a(a)"}));
  EXPECT_EQ(r->outcomes(), (Said{"u: analysed"}));

  Verdicts unknown;
  unknown.unknown = std::vector<Suppression>{Suppression::with_detail("parameter-override-not-folded", "W")};
  const auto blind = run(top, true, &unknown);
  EXPECT_EQ(blind->census(6202), "0/1 blind parameter-override-not-folded x1");
  EXPECT_EQ(blind->census(6401), "1/1");
  EXPECT_EQ(blind->outcomes(), (Said{"u: parameter-override-not-folded: W"}));
}

TEST(LintPort, GenerateEnvironmentsMustAgreeOnOneContract) {
  const auto r = run(
      "module top; logic [7:0] y; logic b;\n"
      " for (genvar i = 1; i < 4; i++) begin : g\n"
      "   p #(.W(i)) u(.a(y[i-1:0]), .b(b));\n"
      " end\n"
      " for (genvar j = 0; j < 3; j++) begin : h\n"
      "   p #(.W(4)) v(.a(y[3:0]), .b(b));\n"
      " end\n"
      "endmodule\n"
      "module p #(parameter W = 1) (input logic [W-1:0] a, input logic b); endmodule\n");
  EXPECT_EQ(r->outcomes(),
            (Said{"u: parameter-override-not-folded: specializations have different port contracts", "v: analysed"}));
  EXPECT_EQ(r->census(6402), "1/2 blind parameter-override-not-folded x1");
  EXPECT_EQ(r->timings().variant_resolution_calls, 6u);
}

TEST(LintPort, FirstPerReasonKeepsTheSmallestDetail) {
  using quor_rtl_compiler::coverage::Suppression;
  const auto got = vw::first_per_reason({Suppression::with_detail("connection-width-unknown", "b"),
                                         Suppression::plain("port-width-unknown"),
                                         Suppression::with_detail("connection-width-unknown", "a")});
  EXPECT_EQ(got, (std::vector<Suppression>{Suppression::with_detail("connection-width-unknown", "a"),
                                           Suppression::plain("port-width-unknown")}));
}

}  // namespace

