// Port contracts, header verdicts and overridable parameters of targets.
#include <gtest/gtest.h>

#include "rtl_compiler/tests/design_support.hpp"

namespace {

using design_support::contract_text;
using design_support::make_design;

TEST(DesignTarget, ReadsThePortContractOrRefusesWithTheReason) {
  struct Case {
    const char* name;
    std::string text;   // declares module or interface m
    const char* expected;
  };
  const Case cases[] = {
      {"header without port list", "module m; endmodule", "gap port-list-shape-not-modelled"},
      {"empty port list", "module m(); endmodule", ""},
      {"ANSI list, shared type, untyped output",
       "module m(input logic [7:0] a, b, output y); endmodule", "in a[8] in b[8] out y[1]"},
      {"directionless port follows the previous one", "module m(input a, logic [3:0] b); endmodule",
       "in a[1] in b[4]"},
      {"directionless first port", "module m(logic a); endmodule", "gap port-list-shape-not-modelled"},
      {"ref port", "module m(ref logic a); endmodule", "gap port-list-shape-not-modelled: port direction"},
      {"name declared twice", "module m(input a, output a); endmodule",
       "gap port-list-shape-not-modelled: duplicate port declaration `a`"},
      {"width above the bit limit", "module m(input logic [1023:0][1023:0][3:0] a); endmodule", "in a[?]"},
      {"width at the bit limit", "module m(input logic [1023:0][1023:0] a); endmodule", "in a[1048576]"},
      {"parameterised width", "module m #(parameter W = 5) (output logic [W-1:0] q); endmodule", "out q[5]"},
      {"non-integral port is sizeless", "module m(input real r); endmodule", "in r[?]~"},
      {"interface port", "module m(bus_if.mst b, input c); endmodule", "iface b[?]~ in c[1]"},
      {"port typed by an interface name", "interface bus_if(); endinterface module m(bus_if b, input c); endmodule",
       "iface b[?]~ in c[1]"},
      {"port typed by an unknown name", "module m(bus_if b, input c); endmodule",
       "gap port-list-shape-not-modelled: unresolved named port type"},
      {"port typed by a known typedef", "typedef logic [2:0] t3; module m(input t3 a); endmodule", "in a[3]"},
      {"non-ANSI ports", "module m(a, b); input [3:0] a; output b; endmodule", "in a[4] out b[1]"},
      {"non-ANSI port not declared", "module m(a, b); input a; endmodule", "gap port-list-shape-not-modelled"},
      {"non-ANSI header names a port twice", "module m(a, a); input a; endmodule",
       "gap port-list-shape-not-modelled: duplicate non-ANSI header port"},
      {"non-ANSI interface", "interface m(a); input a; endinterface", "gap port-list-shape-not-modelled"},
      {"parse error elsewhere in the unit", "module m(input a); endmodule module n; $display(\"x\"); endmodule",
       "gap instantiated-module-header-not-understood"},
      {"defparam in the body", "module m(input a); defparam u.W = 3; endmodule",
       "gap instantiated-module-header-not-understood: defparam"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = make_design({c.text});
    const auto t = d->target("m");
    EXPECT_EQ(contract_text(t.ports({})), c.expected);
  }
}

TEST(DesignTarget, OverridesSpecialiseTheContract) {
  auto d = make_design({"module m #(parameter W = 2) (input logic [W-1:0] a); endmodule"});
  const auto t = d->target("m");
  quor_rtl_compiler::sem::ParamOverride w;
  w.name = "W";
  w.value = 12;
  w.ty = quor_rtl_compiler::sem::Type::integral(quor_rtl_compiler::sem::Width::known(32),
                                                 quor_rtl_compiler::sem::Signedness::Signed);
  EXPECT_EQ(contract_text(t.ports({})), "in a[2]");
  EXPECT_EQ(contract_text(t.ports(std::vector{w})), "in a[12]");
}

TEST(DesignTarget, OverridableParametersSkipLocalparamsAndClasses) {
  auto d = make_design({
      "module m #(parameter A = 1, localparam B = 2, parameter int C = 3, D = 4) ();\n"
      "  localparam E = 5;\n"
      "  if (1) begin : g parameter F = 6; end\n"
      "  class k; parameter G = 7; endclass\n"
      "endmodule"});
  EXPECT_EQ(d->target("m").overridable_params(), (std::vector<std::string>{"A", "C", "D", "F"}));
}

TEST(DesignTarget, DirectionReadsOnlyTheThreeDirectionKeywords) {
  auto d = make_design({"module m(input a, output b, inout c, ref d, e); endmodule"});
  using quor_rtl_compiler::design::Dir;
  const std::optional<Dir> expected[] = {Dir::Input, Dir::Output, Dir::Inout, std::nullopt, std::nullopt};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto decl = d->nth(0, quor_rtl_compiler::cst::NodeKind::PortDecl, i);
    EXPECT_EQ(quor_rtl_compiler::design::direction(d->unit(0).tokens, d->unit(0).cst, decl), expected[i]);
  }
}

}  // namespace
