// The contextual width index: measurement of one instance, the candidate
// scan, the exact declaration shapes, and the verdicts of the walk.
#include <gtest/gtest.h>

#include "rtl_compiler/design/context.hpp"
#include "rtl_compiler/tests/design_support.hpp"

namespace {

namespace design = quor_rtl_compiler::design;
namespace ctx = quor_rtl_compiler::design::context;
namespace cst = quor_rtl_compiler::cst;
using cst::NodeKind;
using design_support::gap_text;
using design_support::make_design;

std::string measurement_text(const ctx::Measurement& m) {
  if (const auto* gap = std::get_if<design::Suppression>(&m)) return "gap " + gap_text(*gap);
  std::string out;
  for (const ctx::WidthFinding& f : std::get<std::vector<ctx::WidthFinding>>(m)) {
    if (!out.empty()) out += "; ";
    out += f.module + "." + f.port + " " + std::to_string(f.destination_width) + "<" + std::to_string(f.source_width);
  }
  return out;
}

TEST(DesignContext, MeasuresWhatEachConnectionLoses) {
  struct Case {
    const char* name;
    const char* instance;   // in module top
    const char* expected;
  };
  const Case cases[] = {
      {"wide input", "sub u (.i(w12), .o());", "sub.i 8<12"},
      {"known-zero high bits", "sub u (.i({4'b0, w8}), .o());", ""},
      {"narrow output target", "sub u (.i(), .o(w4));", "sub.o 4<8"},
      {"wide output target", "sub u (.i(), .o(w16));", ""},
      {"positional past the last port", "pair u (w12, w4, w16);", "pair.i 8<12; pair.o 4<8"},
      {"wildcard never measured", "sub u (.*);", ""},
      {"inout decides the declaration", "sub u (.i(w12), .o(w4), .io(w8));", "gap inout-port-not-modelled: io"},
      {"items sorted by connection span", "sub u (.i(w8), .o(w4)), v (.i(w12), .o(w8));", "sub.o 4<8; sub.i 8<12"},
      {"unknown actual width", "sub u (.i(r), .o());", "gap connection-width-unknown: i"},
      {"unresolved target", "nope u ();", "gap instantiated-module-not-given"},
      {"port of unknown width", "wide u (.a(w8));", "gap port-width-unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = make_design({std::string("module sub(input logic [7:0] i, output logic [7:0] o, inout wire [7:0] io);"
                                      " endmodule\n"
                                      "module wide(input logic [2047:0][1023:0] a); endmodule\n"
                                      "module pair(input logic [7:0] i, output logic [7:0] o); endmodule\n"
                                      "module top; logic [11:0] w12; logic [7:0] w8; logic [3:0] w4; "
                                      "logic [15:0] w16; real r; ") +
                          c.instance + " endmodule"});
    const auto inst = d->nth(0, NodeKind::InstanceDecl);
    const auto name = quor_rtl_compiler::sem::direct_ident(d->map, d->unit(0).tokens, d->unit(0).cst, inst);
    EXPECT_EQ(measurement_text(ctx::measure_instance(d->index, d->view(0), inst, name.value_or(""))), c.expected);
  }
}

TEST(DesignContext, ItemMeasurementSkipsSizelessPortsOnly) {
  auto d = make_design({"module top; logic [3:0] a, b; sub u (.s(a), .n(b)); endmodule"});
  const auto item = d->nth(0, NodeKind::InstanceItem);
  using design::Dir;
  const design::Port sizeless{"s", std::nullopt, true, Dir::Interface};
  const design::Port unknown{"n", std::nullopt, false, Dir::Input};
  EXPECT_EQ(measurement_text(ctx::measure_instance_item(d->view(0), item, "sub", std::vector{sizeless})), "");
  EXPECT_EQ(measurement_text(ctx::measure_instance_item(d->view(0), item, "sub", std::vector{sizeless, unknown})),
            "gap port-width-unknown");
}

TEST(DesignContext, ChildOverridesAreCachedPerContext) {
  auto d = make_design({"module sub #(parameter W = 1) (); endmodule\n"
                        "module top; sub #(.W(3)) a (); sub b (); endmodule"});
  quor_rtl_compiler::timing::StageTimings timings;
  ctx::ChildOverrideCache cache;
  const auto parent = ctx::ContextKey::make(0, d->nth(0, NodeKind::ModuleDecl, 1), {}, {});
  const auto child = d->target("sub");
  auto ask = [&](std::size_t n) {
    return ctx::cached_child_overrides(cache, parent, {}, {}, {}, d->nth(0, NodeKind::InstanceDecl, n), 0, child.decl,
                                       d->view(0), child, timings);
  };
  const auto first = ask(0);
  const auto second = ask(0);
  ASSERT_TRUE(std::holds_alternative<ctx::SharedOverrides>(second));
  EXPECT_EQ(std::get<ctx::SharedOverrides>(first), std::get<ctx::SharedOverrides>(second));
  EXPECT_EQ(std::get<ctx::SharedOverrides>(second)->at(0).value, 3);
  EXPECT_TRUE(std::get<ctx::SharedOverrides>(ask(1))->empty());
  const auto& c = timings.context_index.overrides;
  EXPECT_EQ(c.attempts, 3u);
  EXPECT_EQ(c.bypasses, 1u);
  EXPECT_EQ(c.requests, 2u);
  EXPECT_EQ(c.cache_misses, 1u);
  EXPECT_EQ(c.cache_hits, 1u);
  EXPECT_EQ(c.calls, 1u);
}

TEST(DesignContext, ContextKeysSortBindingsButKeepOverrideOrder) {
  namespace sem = quor_rtl_compiler::sem;
  const sem::ParamOverride a{"A", 1, {}, {}}, b{"B", 2, {}, {}};
  const ctx::BindingKey x{"x", "bus", std::nullopt, {}, true}, y{"y", "bus", "mp", {{"W", 8}}, true};
  EXPECT_EQ(ctx::ContextKey::make(0, 1, std::vector{a, b}, {x, y}), ctx::ContextKey::make(0, 1, std::vector{a, b}, {y, x}));
  EXPECT_NE(ctx::ContextKey::make(0, 1, std::vector{a, b}, {}), ctx::ContextKey::make(0, 1, std::vector{b, a}, {}));
  EXPECT_EQ(ctx::ContextKeyHash{}(ctx::ContextKey::make(0, 1, {}, {x, y})),
            ctx::ContextKeyHash{}(ctx::ContextKey::make(0, 1, {}, {y, x})));
}

TEST(DesignContext, NetDataTypeWordsThatAreExact) {
  struct Case {
    const char* decl;
    bool exact;
  };
  const Case cases[] = {
      {"wire w;", true},
      {"tri logic w;", true},
      {"wire signed w;", true},
      {"wire vectored logic [7:0] w;", true},
      {"wire [W-1:0][3:0] w;", true},
      {"wire vectored w;", false},
      {"tri0 w;", false},
      {"wand w;", false},
      {"wire reg w;", false},
      {"wire [8] w;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decl);
    auto d = make_design({std::string("module m #(parameter W = 2) (); ") + c.decl + " endmodule"});
    const auto t = d->target("m");
    EXPECT_EQ(ctx::exact_resolved_net_data_type(t, d->nth(0, NodeKind::DataType, 0)), c.exact);
  }
}

TEST(DesignContext, ExactActualsArePlainWiresOfTheModule) {
  struct Case {
    const char* text;
    const char* actual;
    bool wire;
    bool output_port;
  };
  const Case cases[] = {
      {"module m(); wire [7:0] w; sub u (.p(w)); endmodule", "w", true, false},
      {"module m(); wire [7:0] w = x; sub u (.p(w)); endmodule", "w", false, false},
      {"module m(); wire [7:0] w, v; sub u (.p(w)); endmodule", "w", false, false},
      {"module m(); if (1) begin : g wire [7:0] w; sub u (.p(w)); end endmodule", "w", false, false},
      {"module m(); logic [7:0] w; sub u (.p(w)); endmodule", "w", false, false},
      {"module m(output wire [7:0] o); sub u (.p(o)); endmodule", "o", false, true},
      {"module m(output wire [7:0] a, o); sub u (.p(o)); endmodule", "o", false, true},
      {"module m(output wire [7:0] a, o, input i); sub u (.p(a)); endmodule", "a", false, true},
      {"module m(output logic [7:0] o); sub u (.p(o)); endmodule", "o", false, false},
      {"module m((* keep *) output wire [7:0] o); sub u (.p(o)); endmodule", "o", false, true},
      {"module m(output wire [7:0] o [2]); sub u (.p(o)); endmodule", "o", false, false},
      {"module m(input wire [7:0] o); sub u (.p(o)); endmodule", "o", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = make_design({c.text});
    const auto t = d->target("m");
    // The actual is the last name reference of the module.
    std::size_t n = 0;
    while (n < 8 && d->view(0).node_text(d->nth(0, NodeKind::NameRef, n)) != c.actual) ++n;
    const auto actual = d->nth(0, NodeKind::NameRef, n);
    EXPECT_EQ(ctx::exact_module_wire_actual(t, actual), c.wire);
    EXPECT_EQ(ctx::exact_ansi_output_wire_port_actual(t, actual), c.output_port);
  }
}

TEST(DesignContext, PackedDimensionsThatAreExact) {
  struct Case {
    const char* dims;
    std::vector<bool> exact;
  };
  const Case cases[] = {
      {"[W-1:0]", {true}},
      {"[W-1:0][3:0]", {true, true}},
      {"[8]", {false}},
      {"[W+:2]", {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dims);
    auto d = make_design({std::string("module m #(parameter W = 2) (); logic ") + c.dims + " x; endmodule"});
    const auto t = d->target("m");
    for (std::size_t i = 0; i < c.exact.size(); ++i) {
      EXPECT_EQ(ctx::exact_packed_dim(t, d->nth(0, NodeKind::PackedDim, i)), c.exact[i]) << i;
    }
  }
}

constexpr const char* kChild =
    "module child(inout wire [7:0] io, input logic [7:0] d, output logic [7:0] q); endmodule\n";

std::string candidates_text(const ctx::CandidateScan& scan) {
  std::vector<std::string> out;
  for (const auto& [span, gap] : scan.candidates) out.push_back(std::to_string(span.start) + " " + gap_text(gap));
  std::sort(out.begin(), out.end());
  std::string s;
  for (const auto& o : out) s += o + "\n";
  return s;
}

TEST(DesignContext, CandidatesMentionInterfacePortsOfUnknownWidth) {
  struct Case {
    const char* name;
    const char* parent;
    bool candidate;
    const char* detail;
  };
  const Case cases[] = {
      {"input from an interface member", "child c (.io(), .d(bus.data), .q());", true, "d"},
      {"output into an interface member", "child c (.io(), .d(), .q(bus.data));", true, "q"},
      {"inout is never measured", "child c (.io(bus.data), .d(), .q());", false, ""},
      {"plain signals", "logic [7:0] s; child c (.io(), .d(s), .q());", false, ""},
      {"refused connection list", "child c (.d(bus.data), .d());", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = make_design({std::string(kChild) + "module parent(interface bus); " + c.parent + " endmodule"});
    const auto scan = ctx::candidate_sites(d->index, ctx::interface_names_of(d->index));
    ASSERT_EQ(scan.candidates.size(), c.candidate ? 1u : 0u) << candidates_text(scan);
    if (c.candidate) {
      const auto& [span, gap] = *scan.candidates.begin();
      EXPECT_EQ(span, d->unit(0).cst.node(d->nth(0, NodeKind::InstanceDecl)).span);
      EXPECT_EQ(gap, design::Suppression::with_detail("connection-width-unknown", c.detail));
    }
  }
}

TEST(DesignContext, PoisonedModelsOnlyForParameterisedModulesWithInterfaceInstances) {
  auto d = make_design({"interface bus_if #(parameter W = 1); logic [W-1:0] data; endinterface\n"
                        "module lone #(parameter P = 1) (); endmodule\n"
                        "module plain (); bus_if b (); endmodule\n"
                        "module user #(parameter P = 4) (); bus_if #(.W(P)) b (); lone l (); endmodule\n"});
  const auto scan = ctx::candidate_sites(d->index, ctx::interface_names_of(d->index));
  EXPECT_EQ(scan.poison_requests, 2u);
  EXPECT_EQ(scan.poison_skips_no_direct_interface, 1u);
  EXPECT_EQ(scan.poison_builds, 1u);
}

std::string only_verdict(const ctx::ContextIndex& index) {
  if (index.verdicts.size() != 1) return std::to_string(index.verdicts.size()) + " verdicts";
  const auto& v = index.verdicts.begin()->second;
  if (const auto* k = std::get_if<ctx::WidthsKnown>(&v)) return "known " + std::to_string(k->findings.size());
  std::string out = "unknown";
  for (const auto& r : std::get<ctx::WidthsUnknown>(v).reasons) out += " " + gap_text(r);
  return out;
}

TEST(DesignContext, VerdictsComeFromCompleteWalksOnly) {
  const std::string base = std::string(kChild) +
                           "interface my_if(); logic [7:0] data; endinterface\n"
                           "module parent(interface bus); logic [7:0] x; child c (.io(x), .d(bus.data), .q()); "
                           "endmodule\n";
  auto chain = [](int levels) {
    std::string s = "module top; a1 u (); endmodule\n";
    for (int i = 1; i < levels; ++i) {
      s += "module a" + std::to_string(i) + "(); a" + std::to_string(i + 1) + " u (); endmodule\n";
    }
    return s + "module a" + std::to_string(levels) + "(); parent p (); endmodule\n";
  };
  struct Case {
    const char* name;
    std::string rest;
    const char* expected;
    std::uint64_t visits;
  };
  const Case cases[] = {
      {"measured in its context", "module top; my_if i (); parent p (.bus(i)); ghost g (); endmodule",
       "unknown inout-port-not-modelled: io", 4},
      {"defparam anywhere", "module top; my_if i (); parent p (.bus(i)); defparam p.W = 1; endmodule",
       "unknown connection-width-unknown: d", 0},
      {"a module declared twice", "module top; parent p (); endmodule module s; endmodule module s; endmodule",
       "unknown connection-width-unknown: d", 0},
      {"a module that is also an interface name", "module top; parent p (); endmodule module my_if; endmodule",
       "unknown connection-width-unknown: d", 0},
      {"deepest visit at depth seven", chain(5), "unknown inout-port-not-modelled: io", 8},
      {"a visit at depth eight", chain(6), "unknown connection-width-unknown: d", 9},
      {"instance array", "module top; my_if i (); parent p [1:0] (.bus(i)); endmodule",
       "unknown connection-width-unknown: d", 2},
      {"second root", "module top; parent p (); endmodule module other(); endmodule",
       "unknown inout-port-not-modelled: io", 4},
      {"module reached by nothing", "module top; parent p (); endmodule module loop; loop u (); endmodule",
       "unknown connection-width-unknown: d", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = make_design({base + c.rest});
    quor_rtl_compiler::timing::StageTimings timings;
    const auto index = ctx::ContextIndex::build(d->index, timings);
    EXPECT_EQ(only_verdict(index), c.expected);
    EXPECT_TRUE(index.context_live_spans.empty());
    if (c.visits != 0) {
      EXPECT_EQ(timings.context_index.recursive_walk.module_visits, c.visits);
    }
  }
}

TEST(DesignContext, RecursionInOneContextBlocksEveryVerdict) {
  auto d = make_design({std::string(kChild) +
                        "module parent(interface bus); logic [7:0] x; child c (.io(x), .d(bus.data), .q()); "
                        "parent again (); endmodule\n"
                        "module top; parent p (); endmodule"});
  quor_rtl_compiler::timing::StageTimings timings;
  const auto index = ctx::ContextIndex::build(d->index, timings);
  EXPECT_EQ(only_verdict(index), "unknown connection-width-unknown: d");
  EXPECT_EQ(timings.context_index.recursive_walk.root_calls, 1u);
}

TEST(DesignContext, NoCandidateMeansNoWalk) {
  auto d = make_design({"module sub(input logic [3:0] a); endmodule module top; logic [7:0] w; sub u (.a(w)); "
                        "endmodule"});
  quor_rtl_compiler::timing::StageTimings timings;
  const auto index = ctx::ContextIndex::build(d->index, timings);
  EXPECT_TRUE(index.verdicts.empty());
  EXPECT_EQ(timings.context_index.candidate_scan.calls, 1u);
  EXPECT_EQ(timings.context_index.recursive_walk.root_calls, 0u);
}

TEST(DesignContext, BlockedVerdictsPreferTheWalksReasons) {
  const quor_rtl_compiler::source::PSpan a{0, 10, 20}, b{0, 30, 40};
  ctx::CandidateMap candidates{{a, design::Suppression::with_detail("connection-width-unknown", "p")},
                               {b, design::Suppression::with_detail("connection-width-unknown", "q")}};
  ctx::ReasonMap reasons{{a,
                          {design::Suppression::plain("r2"), design::Suppression::plain("r1"),
                           design::Suppression::plain("r2")}}};
  const auto index = ctx::ContextIndex::blocked_with(candidates, reasons);
  ASSERT_EQ(index.verdicts.size(), 2u);
  EXPECT_EQ(std::get<ctx::WidthsUnknown>(*index.verdict(a)).reasons,
            (std::vector{design::Suppression::plain("r1"), design::Suppression::plain("r2")}));
  EXPECT_EQ(std::get<ctx::WidthsUnknown>(*index.verdict(b)).reasons, std::vector{candidates.at(b)});
}

TEST(DesignContext, LiveSpansContainOnlySpansInsideThem) {
  ctx::ContextIndex index;
  index.context_live_spans.insert({1, 100, 200});
  struct Case {
    quor_rtl_compiler::source::PSpan span;
    bool inside;
  };
  const Case cases[] = {
      {{1, 100, 200}, true}, {{1, 120, 180}, true}, {{1, 90, 150}, false}, {{1, 150, 201}, false},
      {{2, 120, 180}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span.start);
    EXPECT_EQ(index.contains_context_live_span(c.span), c.inside);
  }
  EXPECT_FALSE(ctx::ContextIndex{}.contains_context_live_span({1, 120, 180}));
}

}  // namespace

namespace {

TEST(DesignContextGeneric, BitsMinusOneNamesTheMember) {
  struct Case {
    const char* range;
    const char* member;   // empty: none
  };
  const Case cases[] = {
      {"[$bits(bus.data)-1:0]", "data"}, {"[0:$bits(bus.data)-1]", "data"}, {"[$bits(bus.data)-1:1]", ""},
      {"[$bits(bus.data)-2:0]", ""},     {"[$bits(data)-1:0]", ""},        {"[$bits(other.data)-1:0]", ""},
      {"[$size(bus.data)-1:0]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    auto d = make_design({std::string("module m(interface bus, interface other, input wire ") + c.range +
                          " d); endmodule"});
    const auto dim = d->nth(0, NodeKind::PackedDim);
    EXPECT_EQ(ctx::bits_minus_one_member(d->view(0), dim, "bus").value_or(""), c.member);
  }
}

std::string contract_of(const std::string& text) {
  auto d = make_design({"interface bus_if(); logic [3:0] data; endinterface\n" + text});
  auto c = ctx::dependent_generic_contract(d->target("m"), d->sems.interfaces);
  if (!c) return "none";
  return c->interface_port + "." + c->member + " -> " + c->port + (c->dir == design::Dir::Input ? " in" : " out") +
         (c->exact ? " exact" : "") + (c->interface ? " if=" + *c->interface : "");
}

TEST(DesignContextGeneric, RecognisesTheOneDependentPort) {
  struct Case {
    const char* name;
    const char* module;
    const char* expected;
  };
  const Case cases[] = {
      {"generic port and input", "module m(interface bus, input wire [$bits(bus.data)-1:0] d); endmodule",
       "bus.data -> d in exact"},
      {"output of logic", "module m(interface bus, output logic [$bits(bus.data)-1:0] q); endmodule",
       "bus.data -> q out exact"},
      {"output of reg is not exact", "module m(interface bus, output reg [$bits(bus.data)-1:0] q); endmodule",
       "bus.data -> q out"},
      {"input of reg", "module m(interface bus, input reg [$bits(bus.data)-1:0] d); endmodule", "none"},
      {"a second name continues the port",
       "module m(interface bus, input wire [$bits(bus.data)-1:0] d, e); endmodule", "bus.data -> d in"},
      {"two dependent ports",
       "module m(interface bus, input wire [$bits(bus.data)-1:0] d, output wire [$bits(bus.data)-1:0] q); "
       "endmodule",
       "none"},
      {"two generic ports", "module m(interface bus, interface b2, input wire [$bits(bus.data)-1:0] d); endmodule",
       "none"},
      {"output typed by a typedef",
       "module m(interface bus, output t q); typedef logic [$bits(bus.data)-1:0] t; endmodule", "bus.data -> q out"},
      {"named interface port", "module m(bus_if bus, input wire [$bits(bus.data)-1:0] d); endmodule",
       "bus.data -> d in exact if=bus_if"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(contract_of(c.module), c.expected);
  }
}

TEST(DesignContextGeneric, DependentWidthsAreJudgedPerBoundInterface) {
  auto d = make_design({"interface bus_if #(parameter W = 8) (); logic [W-1:0] data; endinterface\n"
                        "module consumer(interface bus, input wire [$bits(bus.data)-1:0] d); endmodule\n"
                        "module top;\n"
                        "  bus_if #(.W(8)) b8 ();\n"
                        "  bus_if #(.W(4)) b4 ();\n"
                        "  wire [7:0] w;\n"
                        "  consumer c8 (.bus(b8), .d(w));\n"
                        "  consumer c4 (.bus(b4), .d(w));\n"
                        "endmodule"});
  quor_rtl_compiler::timing::StageTimings timings;
  const auto index = ctx::ContextIndex::build(d->index, timings);
  ASSERT_EQ(index.verdicts.size(), 2u);
  const auto& tree = d->unit(0).cst;
  const auto c8 = tree.node(d->nth(0, NodeKind::InstanceDecl, 2)).span;
  const auto c4 = tree.node(d->nth(0, NodeKind::InstanceDecl, 3)).span;
  ASSERT_NE(index.verdict(c8), nullptr);
  ASSERT_NE(index.verdict(c4), nullptr);
  const auto* known8 = std::get_if<ctx::WidthsKnown>(index.verdict(c8));
  const auto* known4 = std::get_if<ctx::WidthsKnown>(index.verdict(c4));
  ASSERT_NE(known8, nullptr);
  ASSERT_NE(known4, nullptr);
  EXPECT_TRUE(known8->findings.empty());
  ASSERT_EQ(known4->findings.size(), 1u);
  EXPECT_EQ(known4->findings[0].port, "d");
  EXPECT_EQ(known4->findings[0].module, "consumer");
  EXPECT_EQ(known4->findings[0].destination_width, 4u);
  EXPECT_EQ(known4->findings[0].source_width, 8u);
}

}  // namespace

namespace {

TEST(DesignContextGeneric, SitesRevivedByEveryContextAreContextLive) {
  struct Case {
    const char* name;
    const char* branch;
    const char* instances;
    bool live;
    const char* verdict;
  };
  const Case cases[] = {
      {"revived in the only context", "child c (.io(), .d(bus.data), .q());", "parent #(.EN(1)) p (.bus(i));", true,
       "known 0"},
      {"left dead by a second context", "child c (.io(), .d(bus.data), .q());",
       "parent #(.EN(1)) p (.bus(i)); parent #(.EN(0)) q (.bus(i));", false, "known 0"},
      {"a revived block is more than the site", "begin : g child c (.io(x), .d(bus.data), .q()); end",
       "parent #(.EN(1)) p (.bus(i));", false, "unknown connection-width-unknown: d"},
      {"measured where live", "child c (.io(x), .d(bus.data), .q());", "parent #(.EN(1)) p (.bus(i));", true,
       "unknown inout-port-not-modelled: io"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = make_design({std::string(kChild) +
                          "interface my_if(); logic [7:0] data; endinterface\n"
                          "module parent #(parameter EN = 0) (interface bus);\n"
                          "  wire [7:0] x;\n"
                          "  if (EN) " + c.branch + "\n"
                          "endmodule\n"
                          "module top; my_if i (); " + c.instances + " endmodule"});
    quor_rtl_compiler::timing::StageTimings timings;
    const auto index = ctx::ContextIndex::build(d->index, timings);
    const auto site = d->unit(0).cst.node(d->nth(0, NodeKind::InstanceDecl, 0)).span;
    ASSERT_NE(index.verdict(site), nullptr);
    EXPECT_EQ(only_verdict(index), c.verdict);
    EXPECT_EQ(index.context_live_spans.contains(site), c.live);
    EXPECT_EQ(index.contains_context_live_span({site.unit, site.start + 1, site.end - 1}), c.live);
  }
}

}  // namespace

namespace {

TEST(DesignContext, VisitBudgetAllowsExactly65536Visits) {
  // top and its child c, 254 mids of 256 leaves, and one last mid of `last` leaves.
  struct Case {
    int last;
    const char* expected;
  };
  const Case cases[] = {{255, "unknown inout-port-not-modelled: io"}, {256, "unknown connection-width-unknown: d"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    auto leaves = [](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += "leaf l" + std::to_string(i) + " (); ";
      return s;
    };
    std::string top = "module top(interface bus); wire [7:0] x; child c (.io(x), .d(bus.data), .q()); ";
    for (int i = 0; i < 254; ++i) top += "mid m" + std::to_string(i) + " (); ";
    top += "last z (); endmodule\n";
    auto d = make_design({std::string(kChild) + "module leaf(); endmodule\nmodule mid(); " + leaves(256) +
                          "endmodule\nmodule last(); " + leaves(c.last) + "endmodule\n" + top});
    quor_rtl_compiler::timing::StageTimings timings;
    const auto index = ctx::ContextIndex::build(d->index, timings);
    EXPECT_EQ(only_verdict(index), c.expected);
    EXPECT_EQ(timings.context_index.recursive_walk.module_visits, 65536u + (c.last == 256 ? 1u : 0u));
  }
}

}  // namespace

namespace {

TEST(DesignContextGeneric, InterfaceParametersFollowTheContext) {
  struct Case {
    const char* holders;
    const char* expected;
  };
  const Case cases[] = {
      {"holder #(.P(4)) h (.w(w));", "known consumer.d 4<8"},
      {"holder #(.P(16)) h (.w(w)); holder #(.P(32)) g (.w(w));", "known"},
      {"holder #(.P(4)) h (.w(w)); holder #(.P(16)) g (.w(w));", "unknown connection-width-unknown: d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holders);
    auto d = make_design({std::string("interface bus_if #(parameter W = 8) (); logic [W-1:0] data; endinterface\n"
                                      "module consumer(interface bus, input wire [$bits(bus.data)-1:0] d); endmodule\n"
                                      "module holder #(parameter P = 8) (input wire [7:0] w);\n"
                                      "  bus_if #(.W(P)) b ();\n"
                                      "  consumer c (.bus(b), .d(w));\n"
                                      "endmodule\n"
                                      "module top; wire [7:0] w; ") +
                          c.holders + " endmodule"});
    quor_rtl_compiler::timing::StageTimings timings;
    const auto index = ctx::ContextIndex::build(d->index, timings);
    ASSERT_EQ(index.verdicts.size(), 1u);
    const auto& v = index.verdicts.begin()->second;
    std::string got;
    if (const auto* k = std::get_if<ctx::WidthsKnown>(&v)) {
      got = "known";
      for (const auto& f : k->findings) {
        got += " " + f.module + "." + f.port + " " + std::to_string(f.destination_width) + "<" +
               std::to_string(f.source_width);
      }
    } else {
      got = only_verdict(index);
    }
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
