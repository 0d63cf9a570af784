// Schematic extraction over small designs: what becomes structure, what is
// recorded as unsupported, and how the top is chosen.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rtl_compiler/schematic/build.hpp"
#include "rtl_compiler/tests/design_support.hpp"

namespace {

namespace sch = quor_rtl_compiler::schematic;

sch::SchematicDocument extract(const std::vector<std::string>& texts, std::optional<std::string> top = std::nullopt) {
  auto d = design_support::make_design(texts);
  return sch::build(d->map, d->sems.units, d->sems.packages, d->sems.interfaces, top, false);
}

// One line per fact, in document order, with names instead of hex ids.
std::string summary(const sch::SchematicDocument& doc) {
  static constexpr const char* kStatus[] = {"complete", "partial", "failed"};
  static constexpr const char* kFlow[] = {"in", "out", "bidir"};
  std::map<std::string, std::string> names;
  for (const auto& n : doc.nets) names[n.id] = n.name;
  for (const auto& i : doc.instances) names[i.id] = i.name;
  std::string s = std::string(kStatus[static_cast<int>(doc.status)]) + "\n";
  for (const auto& m : doc.modules) {
    for (const auto& p : m.ports) s += "port " + p.name + " -> " + (p.net_id ? names[*p.net_id] : "-") + "\n";
  }
  for (const auto& i : doc.instances) s += "inst " + i.name + " " + i.module_ref + "\n";
  for (const auto& n : doc.nets) s += "net " + n.name + (n.width ? "/" + std::to_string(*n.width) : "") + "\n";
  for (const auto& c : doc.connections)
    s += "conn " + names[c.instance_id] + "." + c.port + " = " + names[c.net_id] + " " + kFlow[static_cast<int>(c.flow)] +
         "\n";
  for (const auto& u : doc.unsupported) s += "! " + u.code + " [" + u.construct + "] " + u.detail + "\n";
  return s;
}

constexpr const char* kLeaf =
    "module leaf(input logic a, output logic y);\n  assign y = a;\nendmodule\n";
constexpr const char* kWide =
    "module wide(input logic [1:0] d, output logic [1:0] q);\n  assign q = d;\nendmodule\n";

struct Case {
  const char* name;
  std::string top_text;
  std::string expected;
};

TEST(SchematicBuild, RepresentsWhatTheDesignProvesAndRecordsTheRest) {
  const Case cases[] = {
      {"alias merges two wires under the smaller name",
       "module top(input logic i, output wire y);\n  wire x;\n  assign y = x;\n  leaf u(.a(i), .y(x));\nendmodule\n",
       "complete\nport i -> i\nport y -> x\ninst u leaf\nnet i/1\nnet x/1\nconn u.a = i in\nconn u.y = x out\n"},
      {"alias refusals name both sides",
       "module top(input logic a, input logic b, output wire y, output wire z);\n"
       "  assign y = a + b;\n  assign z = z;\nendmodule\n",
       "partial\nport a -> a\nport b -> b\nport y -> y\nport z -> z\nnet a/1\nnet b/1\nnet y/1\nnet z/1\n"
       "! continuous-assign-connectivity [continuous assignment] v1 aliases only one undelayed whole-name net to "
       "another whole-name net\n"
       "! continuous-assign-driver [continuous assignment] `z` does not have one independent alias driver\n"},
      {"two outputs on a logic net are two drivers; on a wire they are allowed",
       "module top(input logic i);\n  logic n;\n  wire w;\n"
       "  leaf u0(.a(i), .y(n));\n  leaf u1(.a(i), .y(n));\n  leaf u2(.a(i), .y(w));\n  leaf u3(.a(i), .y(w));\n"
       "endmodule\n",
       "partial\nport i -> i\ninst u0 leaf\ninst u1 leaf\ninst u2 leaf\ninst u3 leaf\nnet i/1\nnet n\nnet w\n"
       "conn u0.a = i in\nconn u1.a = i in\nconn u2.a = i in\nconn u3.a = i in\nconn u0.y = n out\n"
       "conn u1.y = n out\nconn u2.y = w out\nconn u3.y = w out\n"
       "! multiple-drivers [net] net `n` has 2 proven drivers; v1 does not choose one\n"},
      {"duplicate names and unknown modules keep what can be proved",
       "module top(input logic i);\n  leaf u(.a(i), .y());\n  leaf u(.a(i), .y());\n  nothere v(i, i);\n"
       "  leaf w(i, , i);\nendmodule\n",
       "partial\nport i -> i\ninst u leaf\ninst v nothere\ninst w leaf\nnet i/1\nconn u.a = i in\n"
       "conn w.a = i in\n"
       "! duplicate-instance [instance] instance `u` is not unique in module `top`\n"
       "! instance-port-contract [instance] `v`: instantiated-module-not-given\n"
       "! unbound-port [port connection] `v` has a connection without a proven formal port\n"
       "! unbound-port [port connection] `v` has a connection without a proven formal port\n"
       "! unbound-port [port connection] `w` has a connection without a proven formal port\n"},
      {"selects become nets of their own; widths must match the formal",
       "module top(input logic [7:0] d, output logic [7:0] q);\n"
       "  leaf u(.a(d[3]), .y(q[0]));\n  wide v(.d(d[5:4]), .q(q[2+:2]));\n  wide w(.d(d[1]), .q());\n"
       "  leaf x(.a(d[9]), .y());\nendmodule\n",
       "partial\nport d -> d\nport q -> q\ninst u leaf\ninst v wide\ninst w wide\ninst x leaf\nnet d/8\n"
       "net d[3]/1\nnet d[5:4]/2\nnet q/8\nnet q[0]/1\nnet q[3:2]/2\nconn u.a = d[3] in\nconn v.d = d[5:4] in\n"
       "conn u.y = q[0] out\nconn v.q = q[3:2] out\n"
       "! expression-connectivity [port connection] `x.a`: selected actual `d[9]` is outside declared range [7:0]\n"
       "! selected-width [port connection] `w.d` selected width 1 does not exactly match the proven formal width\n"},
      {"wildcards bind same-name nets of equal width",
       "module top(input logic a, input logic [3:0] d, output logic y);\n  leaf u(.*);\n  wide v(.*);\n"
       "  leaf w(.*, .x(a));\nendmodule\n",
       "partial\nport a -> a\nport d -> d\nport y -> y\ninst u leaf\ninst v wide\ninst w leaf\nnet a/1\nnet d/4\n"
       "net y/1\nconn u.a = a in\nconn u.y = y out\n"
       "! unbound-port [port connection] `w` has a connection without a proven formal port\n"
       "! wildcard-connectivity [port wildcard] `v` uses `.*`: formal `d` and its same-name local net do not have "
       "one exact equal declared width\n"
       "! wildcard-connectivity [port wildcard] `w` uses `.*`: explicit formal `x` is not in the exact port "
       "contract\n"},
      {"instance arrays replicate or distribute exactly",
       "module top(input logic c, input logic [7:0] w, output logic [7:0] q, output logic y);\n"
       "  wide u[3:0] (.d(w), .q(q));\n  leaf r[0:1] (.a(c), .y());\n  leaf b[0:1] (.a(c), .y(y));\n"
       "  wide m[0:2] (.d(w), .q());\n  leaf n[4] (.a(c), .y());\nendmodule\n",
       "partial\nport c -> c\nport q -> q\nport w -> w\nport y -> y\ninst r[0] leaf\ninst r[1] leaf\ninst u[0] wide\n"
       "inst u[1] wide\ninst u[2] wide\ninst u[3] wide\nnet c/1\nnet q/8\nnet q[1:0]/2\nnet q[3:2]/2\nnet q[5:4]/2\n"
       "net q[7:6]/2\nnet w/8\nnet w[1:0]/2\nnet w[3:2]/2\nnet w[5:4]/2\nnet w[7:6]/2\nnet y/1\n"
       "conn r[0].a = c in\nconn r[1].a = c in\nconn u[0].q = q[1:0] out\nconn u[1].q = q[3:2] out\n"
       "conn u[2].q = q[5:4] out\nconn u[3].q = q[7:6] out\nconn u[0].d = w[1:0] in\nconn u[1].d = w[3:2] in\n"
       "conn u[2].d = w[5:4] in\nconn u[3].d = w[7:6] in\n"
       "! instance-array-connectivity [instance array] `b`: output `y` cannot broadcast one actual `y` across 2 "
       "elements\n"
       "! instance-array-connectivity [instance array] `m`: `d` width 2 and actual `w` width 8 are neither one-port "
       "replication nor exact 3-element distribution\n"
       "! instance-array-connectivity [instance array] `n`: every instance-array dimension must be one exact "
       "constant range\n"},
      {"generated scopes take labels, loop values and implicit names",
       "module top #(parameter N = 2) (input logic [N-1:0] a, output logic [N-1:0] y);\n  genvar i;\n"
       "  for (i = 0; i < N; i = i + 1) begin : g\n    wire [3:0] w;\n    leaf u(.a(a[i]), .y(y[i]));\n  end\n"
       "  if (N == 2) begin : on\n    leaf v(.a(a[0]), .y());\n  end else begin : off\n    leaf v(.a(a[1]), .y());\n"
       "  end\n  for (i = 0; i < 2; i = i + 1) leaf k(.a(a[i]), .y());\n  if (1) leaf z(.a(a[0]), .y());\n"
       "endmodule\n",
       "complete\nport a -> a\nport y -> y\ninst g[0].u leaf\ninst g[1].u leaf\ninst genblk3[0].k leaf\n"
       "inst genblk3[1].k leaf\ninst genblk4.z leaf\ninst on.v leaf\nnet a/2\nnet a[0]/1\nnet a[1]/1\nnet g[0].w/4\n"
       "net g[1].w/4\nnet y/2\nnet y[0]/1\nnet y[1]/1\nconn g[0].u.a = a[0] in\nconn genblk3[0].k.a = a[0] in\n"
       "conn genblk4.z.a = a[0] in\nconn on.v.a = a[0] in\nconn g[1].u.a = a[1] in\nconn genblk3[1].k.a = a[1] in\n"
       "conn g[0].u.y = y[0] out\nconn g[1].u.y = y[1] out\n"},
      {"generate constructs that create logic or match wildcards are refused",
       "module top(input logic a);\n  if (1) begin : b\n    wire w = a;\n    leaf u(.a(a), .y());\n  end\n"
       "  case (1) 1: leaf c(.a(a), .y()); default: ; endcase\n"
       "  casez (1) 1: leaf z(.a(a), .y()); endcase\nendmodule\n",
       "partial\nport a -> a\ninst genblk2.c leaf\nnet a/1\nconn genblk2.c.a = a in\n"
       "! generate-connectivity [generate-case] casez and casex wildcard matching is not represented\n"
       "! generate-connectivity [generated instance] instance declaration of `leaf` has no exactly representable "
       "named generate path\n"
       "! generate-connectivity [generated instance] instance declaration of `leaf` has no exactly representable "
       "named generate path\n"
       "! generate-connectivity [generate-if] live generate-if arms may contain only instances or exact nested "
       "decisions and no local nets, assignments, or processes\n"},
      {"procedural logic makes the schematic partial",
       "module top(input logic a, output logic y);\n  always_comb y = a;\nendmodule\n",
       "partial\nport a -> a\nport y -> y\nnet a/1\nnet y/1\n"
       "! behavioral-connectivity [behavioral logic] procedural logic is not lowered into v1 connectivity\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(summary(extract({kLeaf, kWide, c.top_text}, "top")), c.expected);
  }
}

TEST(SchematicBuild, ChoosesTheTopOrFailsWithOneErrorDiagnostic) {
  struct TopCase {
    const char* name;
    std::vector<std::string> texts;
    std::optional<std::string> top;
    std::optional<std::string> top_module;
    std::string diagnostics;
  };
  const TopCase cases[] = {
      {"no module at all", {"package p; endpackage\n"}, std::nullopt, std::nullopt,
       "error no-top schematic input has no declared top module\n"},
      {"two candidates: the smallest name", {"module b(); endmodule\nmodule a(); endmodule\n"}, std::nullopt, "a",
       "info implicit-top selected deterministic first top `a` from 2 candidates\n"},
      {"a cycle makes every module a candidate", {"module b(); a x(); endmodule\nmodule a(); b y(); endmodule\n"},
       std::nullopt, "a", "info implicit-top selected deterministic first top `a` from 2 candidates\n"},
      {"an empty name is looked up as given", {"module a; endmodule\n"}, "", "",
       "error top-not-found top module `` is not declared\n"},
      {"an interface is no top", {"interface i; endinterface\nmodule a; endmodule\n"}, "i", "i",
       "error top-is-interface schematic top must be a module\n"},
      {"a module declared twice", {"module a; endmodule\n", "module a; endmodule\n"}, "a", "a",
       "error top-ambiguous top module `a` is ambiguous\n"},
  };
  static constexpr const char* kSeverity[] = {"info", "warning", "error"};
  for (const TopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const sch::SchematicDocument doc = extract(c.texts, c.top);
    EXPECT_EQ(doc.top_module, c.top_module);
    std::string diags;
    for (const auto& d : doc.diagnostics)
      diags += std::string(kSeverity[static_cast<int>(d.severity)]) + " " + d.code + " " + d.message + "\n";
    EXPECT_EQ(diags, c.diagnostics);
    EXPECT_EQ(doc.status == sch::SchematicStatus::Failed, c.diagnostics.starts_with("error"));
  }
}

// The net an input port of the given width lands on, or the record that
// refused its actual.
std::string landing(const std::string& width, const std::string& actual) {
  const std::string text = "module sink(input logic [" + width + "-1:0] p);\nendmodule\n"
                           "module top(input logic [7:0] a, input logic [0:7] b, input logic [7:0] m [2]);\n"
                           "  sink u(.p(" + actual + "));\nendmodule\n";
  const sch::SchematicDocument doc = extract({text}, "top");
  for (const auto& u : doc.unsupported) return u.code + ": " + u.detail;
  for (const auto& c : doc.connections) {
    for (const auto& n : doc.nets) {
      if (n.id == c.net_id) return n.name;
    }
  }
  return "none";
}

TEST(SchematicBuild, ProvesOnlyWholeNamesAndExactConstantSelects) {
  struct Sel {
    const char* width;
    const char* actual;
    const char* want;
  };
  const Sel cases[] = {
      {"1", "a[3]", "a[3]"},
      {"4", "a[5:2]", "a[5:2]"},
      {"1", "a[3:3]", "a[3:3]"},
      {"3", "a[2+:3]", "a[4:2]"},
      {"3", "a[4-:3]", "a[4:2]"},
      {"3", "b[2+:3]", "b[2:4]"},
      {"8", "a", "a"},
      {"4", "a[2:5]",
       "expression-connectivity: `u.p`: part-select `a[2:5]` reverses or does not establish declared orientation [7:0]"},
      {"1", "a[9]", "expression-connectivity: `u.p`: selected actual `a[9]` is outside declared range [7:0]"},
      {"1", "a[0+:0]", "expression-connectivity: `u.p`: indexed part-select width is not one positive exact constant"},
      {"2", "{a[0], a[1]}",
       "expression-connectivity: `u.p`: only a direct whole-name or exact constant packed select actual is proven"},
      {"1", "m[0]", "expression-connectivity: `u.p`: selected actual `m` has unpacked or array dimensions"},
      {"2", "a[1]", "selected-width: `u.p` selected width 1 does not exactly match the proven formal width"},
      {"1", "", "none"},
  };
  for (const Sel& c : cases) {
    SCOPED_TRACE(c.actual);
    EXPECT_EQ(landing(c.width, c.actual), c.want);
  }
}

TEST(SchematicBuild, MergesOnlyProvableWholeNetAliases) {
  struct Alias {
    const char* body;
    const char* want;   // the records, or the nets that remain
  };
  const Alias cases[] = {
      {"wire a, b, c;\n  assign b = a;\n  assign c = b;\n", "a "},
      {"wire a, b, c;\n  assign b = a;\n  assign c = b;\n  assign a = c;\n",
       "continuous-assign-cycle: `a = c` closes an alias cycle\n"},
      {"wire a, b, y;\n  assign y = a;\n  assign y = b;\n",
       "continuous-assign-driver: `y` does not have one independent alias driver\n"
       "continuous-assign-driver: `y` does not have one independent alias driver\n"},
      {"logic a, y;\n  assign y = a;\n", "continuous-assign-direction: `y = a` is not a unidirectional net alias\n"},
      {"wire [3:0] a;\n  wire [7:0] y;\n  assign y = a;\n",
       "continuous-assign-width: `y = a` does not have one proven equal packed width\n"},
      {"wire a;\n  bit y;\n  assign y = a;\n",
       "continuous-assign-net: `y = a` does not prove identity-preserving net semantics\n"},
      {"wire a, y;\n  assign #1 y = a;\n",
       "continuous-assign-connectivity: v1 aliases only one undelayed whole-name net to another whole-name net\n"},
      {"wire a, y;\n  assign (strong0, strong1) y = a;\n",
       "continuous-assign-connectivity: `y = a` is not an understood module-scope whole-net alias\n"},
      {"wire a, y, p, q;\n  assign #1 y = a, p = q;\n",
       "continuous-assign-connectivity: `p = q` is not an understood module-scope whole-net alias\n"
       "continuous-assign-connectivity: v1 aliases only one undelayed whole-name net to another whole-name net\n"},
      {"wire a;\n  wire y = 0;\n  assign y = a;\n",
       "continuous-assign-driver: `y` does not have one independent alias driver\n"},
  };
  for (const Alias& c : cases) {
    SCOPED_TRACE(c.body);
    const sch::SchematicDocument doc = extract({"module top();\n  " + std::string(c.body) + "endmodule\n"}, "top");
    std::string got;
    for (const auto& u : doc.unsupported) got += u.code + ": " + u.detail + "\n";
    if (got.empty()) {
      for (const auto& n : doc.nets) got += n.name + " ";
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(SchematicBuild, DecidesEachGenerateConstructOnItsOwn) {
  struct Gen {
    const char* body;
    const char* want;   // the generate records, or "accepted"
  };
  const Gen cases[] = {
      {"if (1) leaf u(.a(a), .y());\n", "accepted"},
      {"if (0) leaf u(.a(a), .y());\n", "accepted"},
      {"case (1) default: leaf u(.a(a), .y()); endcase\n",
       "generate-case: generate-case has no constant case item\n"},
      {"case (2'd1) 2'd1, 2'd1: leaf u(.a(a), .y()); endcase\n",
       "generate-case: generate-case selector has duplicate exact matches\n"},
      {"genvar i, j;\n  for (i = 0; i < 2; i = i + 1) for (j = 0; j < 2; j = j + 1) begin : b\n  end\n",
       "generate-for: v1 publishes only resolved named or exact top-level implicitly named generate-for bodies that "
       "are begin/end blocks or direct instances and contain no generated local nets, assignments, or processes\n"},
      {"genvar i;\n  for (i = 0; i < 0; i = i + 1) begin : z\n    wire w = a;\n  end\n", "accepted"},
      {"if (1) begin : b\n    wire w;\n    leaf u(.a(a), .y(w));\n  end\n", "accepted"},
  };
  for (const Gen& c : cases) {
    SCOPED_TRACE(c.body);
    const sch::SchematicDocument doc =
        extract({kLeaf, "module top(input logic a);\n  " + std::string(c.body) + "endmodule\n"}, "top");
    std::string got;
    for (const auto& u : doc.unsupported) {
      if (u.code == "generate-connectivity" && u.construct != "generated instance")
        got += u.construct + ": " + u.detail + "\n";
    }
    EXPECT_EQ(got.empty() ? "accepted" : got, c.want);
  }
}

TEST(SchematicBuild, NamesNestedAndUnnamedGeneratedScopesAsElaborationDoes) {
  const sch::SchematicDocument doc = extract(
      {kLeaf,
       "module top(input logic [3:0] a, output wire p, output wire q);\n  wire b, c;\n  genvar i, j;\n"
       "  for (i = -1; i <= 1; i = i + 1) begin\n    leaf u(.a(a[i+1]), .y());\n  end\n"
       "  for (i = 0; i < 2; i = i + 1) begin : outer\n"
       "    if (i == 0) begin : first\n      leaf f(.a(a[i]), .y());\n    end else begin\n"
       "      leaf s(.a(a[i]), .y());\n    end\n"
       "    for (j = 0; j < 2; j = j + 1) begin : inner\n      leaf k(.a(a[j]), .y());\n    end\n  end\n"
       "  assign p = b, q = c;\nendmodule\n"},
      "top");
  std::string got;
  for (const auto& i : doc.instances) got += i.name + "\n";
  EXPECT_EQ(got,
            "genblk1[-1].u\ngenblk1[0].u\ngenblk1[1].u\nouter[0].first.f\nouter[0].inner[0].k\nouter[0].inner[1].k\n"
            "outer[1].genblk1.s\nouter[1].inner[0].k\nouter[1].inner[1].k\n");
  EXPECT_EQ(doc.status, sch::SchematicStatus::Complete);
  // Both assignments of one statement alias: each port takes the smaller name's net.
  ASSERT_EQ(doc.modules.size(), 1u);
  std::string ports;
  for (const auto& p : doc.modules[0].ports) ports += p.name + "=" + p.net_id.value_or("-") + " ";
  EXPECT_EQ(ports, "a=net:746f70:61 p=net:746f70:62 q=net:746f70:63 ");
}

TEST(SchematicBuild, RepeatsEveryUnsupportedRecordOnceAsAWarning) {
  const sch::SchematicDocument doc = extract(
      {"module top(input logic a, output logic y);\n  always_comb y = a;\n  always_comb y = a;\nendmodule\n"}, "top");
  ASSERT_EQ(doc.unsupported.size(), 1u);
  ASSERT_EQ(doc.diagnostics.size(), 1u);
  EXPECT_EQ(doc.diagnostics[0].code, "behavioral-connectivity");
  EXPECT_EQ(doc.diagnostics[0].severity, sch::SchematicSeverity::Warning);
  EXPECT_EQ(doc.diagnostics[0].message, "behavioral logic: procedural logic is not lowered into v1 connectivity");
  ASSERT_TRUE(doc.diagnostics[0].source_ref.has_value());
  EXPECT_EQ(*doc.diagnostics[0].source_ref, (sch::SchematicSourceRef{"u0.sv", 1, 8}));
}

}  // namespace
