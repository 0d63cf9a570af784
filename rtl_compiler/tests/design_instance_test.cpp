// Instance resolution: parameter overrides folded in the instance's context,
// the target's contract under them, and the shape of connection lists.
#include <gtest/gtest.h>

#include "base/num/checked.hpp"
#include "rtl_compiler/tests/design_support.hpp"

namespace {

namespace design = quor_rtl_compiler::design;
namespace sem = quor_rtl_compiler::sem;
namespace cst = quor_rtl_compiler::cst;
using cst::NodeKind;
using design_support::gap_text;
using design_support::make_design;

std::string overrides_text(const design::OverridesOr& r) {
  if (const auto* gap = std::get_if<design::Suppression>(&r)) return "gap " + gap_text(*gap);
  std::string out;
  for (const sem::ParamOverride& o : std::get<std::vector<sem::ParamOverride>>(r)) {
    if (!out.empty()) out += ' ';
    out += o.name + '=';
    if (o.member_values.empty()) {
      out += o.value ? quor_base::num::to_decimal(*o.value) : std::string("?");
    } else {
      for (const auto& [m, v] : o.member_values) out += m + ':' + quor_base::num::to_decimal(v) + ',';
    }
  }
  return out;
}

const char* const kSub =
    "module sub #(parameter A = 1, parameter B = 2) (input logic [A-1:0] x); localparam L = 3; endmodule\n";

TEST(DesignInstance, FoldsOverridesInTheOrderWritten) {
  struct Case {
    const char* name;
    const char* instance;   // in module top
    const char* expected;
  };
  const Case cases[] = {
      {"none", "sub u (.x());", ""},
      {"named, any order", "sub #(.B(3), .A(4)) u (.x());", "B=3 A=4"},
      {"positional", "sub #(5, 6) u (.x());", "A=5 B=6"},
      {"folded in the parent's scope", "sub #(.A(K * 2)) u (.x());", "A=14"},
      {"too many positional", "sub #(1, 2, 3) u (.x());", "gap parameter-override-not-folded: positional"},
      {"mixed styles", "sub #(.A(1), 2) u (.x());", "gap parameter-override-not-folded: mixed positional and named"},
      {"localparam by name", "sub #(.L(1)) u (.x());", "gap parameter-override-not-folded: L"},
      {"named twice", "sub #(.A(1), .A(2)) u (.x());", "gap parameter-override-not-folded: duplicate A"},
      {"not constant", "sub #(.A(v)) u (.x());", "gap parameter-override-not-folded: A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = make_design({std::string(kSub) + "module top; localparam K = 7; logic v; " + c.instance + " endmodule"});
    const auto inst = d->nth(0, NodeKind::InstanceDecl);
    EXPECT_EQ(overrides_text(design::overrides_of(d->view(0), inst, d->target("sub"))), c.expected);
  }
}

TEST(DesignInstance, RefusesATargetThatDeclaresAFormalTwice) {
  auto d = make_design({"module sub #(parameter A = 1) (); parameter A = 2; endmodule\n"
                        "module top; sub #(.A(3)) u (); endmodule"});
  const auto inst = d->nth(0, NodeKind::InstanceDecl);
  EXPECT_EQ(overrides_text(design::overrides_of(d->view(0), inst, d->target("sub"))),
            "gap parameter-override-not-folded: duplicate formal A");
}

TEST(DesignInstance, FoldsAStructureParameterMemberByMember) {
  auto d = make_design({
      "typedef struct packed { logic [3:0] a; logic signed [3:0] b; } cfg_t;\n"
      "module sub #(parameter cfg_t C = '0) (); endmodule\n"
      "module top; localparam cfg_t P = '{a: 4'd1, b: -4'sd2}; sub #(.C(P)) u (); endmodule"});
  const auto inst = d->nth(0, NodeKind::InstanceDecl);
  EXPECT_EQ(overrides_text(design::overrides_of(d->view(0), inst, d->target("sub"))), "C=a:1,b:-2,");
}

TEST(DesignInstance, ResolutionAnswersTheFirstGapOrTheContract) {
  struct Case {
    const char* name;
    const char* instance;
    std::uint32_t depth;
    const char* expected;
  };
  const Case cases[] = {
      {"contract under overrides", "sub #(.A(6)) u (.x());", 0, "in x[6] known"},
      {"depth limit before lookup", "nothere u ();", 8, "elaboration-depth-limit"},
      {"unknown module", "nothere u ();", 7, "instantiated-module-not-given"},
      {"declared twice", "twice u ();", 0, "instantiated-module-declared-twice"},
      {"override gap", "sub #(1, 2, 3) u ();", 0, "parameter-override-not-folded: positional"},
      {"target gap", "nolist u ();", 0, "port-list-shape-not-modelled"},
      {"unknown width", "wide u ();", 0, "in r[?] unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = make_design({std::string(kSub) + "module twice; endmodule module twice; endmodule module nolist; endmodule\n"
                                              "module wide(input logic [2047:0][1023:0] r); endmodule\n"
                                              "module top; " + c.instance + " endmodule",
                          "module twice; endmodule"});
    const auto inst = d->nth(0, NodeKind::InstanceDecl);
    const auto& tree = d->unit(0).cst;
    const auto name = sem::direct_ident(d->map, d->unit(0).tokens, tree, inst).value_or("");
    const auto r = design::resolve_instance(d->index, d->view(0), inst, name, c.depth);
    std::string got;
    if (const auto* gap = std::get_if<design::Suppression>(&r)) {
      got = gap_text(*gap);
    } else {
      const auto& ri = std::get<design::ResolvedInstance>(r);
      got = design_support::contract_text(ri.ports) + (ri.widths_known ? " known" : " unknown");
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(DesignInstance, ContractCacheBuildsOncePerTargetAndOverrideValues) {
  auto d = make_design({std::string(kSub) +
                            "module top; sub #(.A(2)) u0 (); sub #(.A(2)) u1 (); sub #(.A(3)) u2 (); endmodule",
                        "module other; sub #(.A(1+1)) w (); endmodule"});
  design::ContractCache cache;
  design::ResolutionStats stats;
  auto resolve = [&](std::size_t unit, std::size_t n) {
    const auto inst = d->nth(unit, NodeKind::InstanceDecl, n);
    auto r = design::resolve_instance_cached(d->index, d->view(unit), inst, "sub", 0, cache, stats);
    ASSERT_TRUE(std::holds_alternative<design::ResolvedInstance>(r));
    EXPECT_EQ(std::get<design::ResolvedInstance>(r).ports.at(0).width, n == 2 ? 3u : 2u);
  };
  resolve(0, 0);
  resolve(0, 1);
  resolve(1, 0);
  resolve(0, 2);
  EXPECT_EQ(stats.contract_requests, 4u);
  EXPECT_EQ(stats.contract_cache_hits, 2u);
  EXPECT_EQ(stats.contract_cache_misses, 2u);
  EXPECT_EQ(stats.contract_builds, 2u);
}

TEST(DesignInstance, ConnectionListShapes) {
  struct Case {
    const char* conns;
    const char* expected;   // empty when accepted
  };
  const Case cases[] = {
      {"()", ""},
      {"(.*, .a(x))", ""},
      {"(x, y)", ""},
      {"(.*, x)", "wildcard-port-connection"},
      {"(.*, .*)", "wildcard-port-connection"},
      {"(.a(x), .a(y))", "port-list-shape-not-modelled: duplicate named port connection `a`"},
      {"(.*, .a(x), .a(y))", "wildcard-port-connection: duplicate named port connection `a`"},
      {"(.a(x), y)", "port-list-shape-not-modelled: mixed named and positional port connections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conns);
    auto d = make_design({std::string("module top; logic x, y; sub u ") + c.conns + "; endmodule"});
    const auto list = d->nth(0, NodeKind::PortConnList);
    const auto gap = design::conn_list_shape(d->map, d->unit(0).tokens, d->unit(0).cst, list);
    EXPECT_EQ(gap ? gap_text(*gap) : std::string(), c.expected);
  }
}

TEST(DesignInstance, InstanceArraysAreRecognised) {
  auto d = make_design({"module top; sub a (); sub b [3:0] (); endmodule"});
  const auto& tree = d->unit(0).cst;
  EXPECT_FALSE(design::is_instance_array(tree, d->nth(0, NodeKind::InstanceItem, 0)));
  EXPECT_TRUE(design::is_instance_array(tree, d->nth(0, NodeKind::InstanceItem, 1)));
}

}  // namespace
