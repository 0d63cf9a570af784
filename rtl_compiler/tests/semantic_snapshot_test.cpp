#include <gtest/gtest.h>

#include "base/testing/testing.hpp"
#include "rtl_compiler/semantic_snapshot/walk.hpp"
#include "rtl_compiler/tests/snapshot_support.hpp"

namespace {

using namespace snapshot_support;

// A design whose files live under a directory that does not exist, so that
// includes resolve against the files added to the map.
std::unique_ptr<Snap> snapshot_of_files(const std::vector<std::pair<std::string, std::string>>& includes,
                                        const std::vector<std::pair<std::string, std::string>>& roots) {
  auto out = std::make_unique<Snap>();
  out->d = std::make_unique<design_support::Design>();
  design_support::Design& d = *out->d;
  for (const auto& [path, text] : includes) d.map.add_file(path, text);
  std::vector<quor_rtl_compiler::Parsed> parsed;
  for (const auto& [path, text] : roots) {
    const auto f = d.map.add_file(path, text);
    parsed.push_back(quor_rtl_compiler::parse_unit(d.map, f, {}, false, d.sink, d.timings));
  }
  d.sems = quor_rtl_compiler::build_sems(d.map, std::move(parsed), d.timings);
  d.index = quor_rtl_compiler::design::DesignIndex::build(d.map, d.sems.units, d.sems.packages, d.sems.interfaces);
  std::vector<sem::ClassUnit> cu;
  for (const auto& u : d.sems.units) cu.push_back({&d.map, &u.tokens, &u.cst});
  out->classes = sem::ClassWorld::from_units(cu);
  out->s = ss::materialize(d.map, d.sems.units, d.index, out->classes, false);
  return out;
}

TEST(SemanticSnapshot, DeclarationsCarryTypesConstantsOwnersAndScopes) {
  auto x = snapshot_of({"package p;\n"
                        "  parameter int W = 4;\n"
                        "  typedef enum {A, B=5} e_t;\n"
                        "  localparam logic [7:0] K = 8'hff;\n"
                        "endpackage\n"
                        "module m(input logic [7:0] a);\n"
                        "  typedef struct packed { logic [3:0] f; logic g; } s_t;\n"
                        "  s_t s;\n"
                        "  logic [3:0][1:0] q;\n"
                        "  logic mem [4];\n"
                        "  real r;\n"
                        "endmodule\n"});
  EXPECT_EQ(containers(x->s),
            "package p u0.sv @u0.sv:1:9-1:10\n"
            "module m u0.sv @u0.sv:6:8-6:9\n");
  EXPECT_EQ(symbols(x->s), 
      "W k7 @u0.sv:2:17-2:22 owner=p scope=01 w=32 c=4/w32/s\n"
      "e_t k8 @u0.sv:3:3-3:29 owner=p scope=01 w=32 c=-symbol-has-no-constant-value\n"
      "A k9 @u0.sv:3:17-3:18 owner=p scope=01 w=32 c=0/w32/s\n"
      "B k9 @u0.sv:3:20-3:23 owner=p scope=01 w=32 c=5/w32/s\n"
      "K k7 @u0.sv:4:26-4:35 owner=p scope=01 w=8 c=255/w8/u\n"
      "a k6 @u0.sv:6:28-6:29 owner=m scope=02 w=8 c=-symbol-has-no-constant-value\n"
      "s_t k8 @u0.sv:7:3-7:57 owner=m scope=02 w=5 c=-symbol-has-no-constant-value\n"
      "s k5 @u0.sv:8:7-8:8 owner=m scope=02 w=5 c=-symbol-has-no-constant-value\n"
      "q k5 @u0.sv:9:20-9:21 owner=m scope=02 w=8 c=-symbol-has-no-constant-value\n"
      "mem k5 @u0.sv:10:9-10:16 owner=m scope=02 w=-unpacked-aggregate c=-symbol-has-no-constant-value\n"
      "r k5 @u0.sv:11:8-11:9 owner=m scope=02 w=-non-integral-type c=-symbol-has-no-constant-value\n");
  EXPECT_EQ(x->s.symbol_count, x->s.symbols.size());
  EXPECT_EQ(x->s.container_count, 2u);
  EXPECT_EQ(x->s.file_count, 1u);
  EXPECT_EQ(x->s.unit_root_count, 1u);
  ASSERT_EQ(x->s.files.size(), 1u);
  EXPECT_TRUE(x->s.files[0].is_unit_root);
  EXPECT_EQ(x->s.files[0].line_count, 13u);
  EXPECT_EQ(x->s.schema, "quor-sv-semantic-snapshot.v2");
  EXPECT_EQ(x->s.producer, "quor-rtlc");
  EXPECT_EQ(x->s.producer_version, "0.1.0");
}

TEST(SemanticSnapshot, ReferencesThroughTheHierarchy) {
  auto x = snapshot_of({"module leaf(input logic a, output logic b);\n"
                        "  logic sig;\n"
                        "endmodule\n"
                        "module mid(input logic x);\n"
                        "  leaf sub(.a(x), .b());\n"
                        "endmodule\n"
                        "module top;\n"
                        "  logic x, z;\n"
                        "  typedef struct packed { logic [3:0] f; logic g; } s_t;\n"
                        "  s_t s;\n"
                        "  mid u(x);\n"
                        "  nothere n1();\n"
                        "  assign z = u.sub.sig | u.x | s.f[0] | u.nope | s.g.h;\n"
                        "endmodule\n"});
  EXPECT_EQ(refs(x->s), 
      "inst leaf @u0.sv:5:3-5:7 owner=mid -> leaf k0 u0.sv u0.sv:1:8-1:12\n"
      "port a @u0.sv:5:13-5:14 owner=mid -> a k6 u0.sv u0.sv:1:25-1:26\n"
      "name x @u0.sv:5:15-5:16 owner=mid -> x k6 u0.sv u0.sv:4:24-4:25\n"
      "port b @u0.sv:5:20-5:21 owner=mid -> b k6 u0.sv u0.sv:1:41-1:42\n"
      "inst mid @u0.sv:11:3-11:6 owner=top -> mid k0 u0.sv u0.sv:4:8-4:11\n"
      "name x @u0.sv:11:9-11:10 owner=top -> x k5 u0.sv u0.sv:8:9-8:10\n"
      "port x @u0.sv:11:9-11:10 owner=top -> x k6 u0.sv u0.sv:4:24-4:25\n"
      "inst nothere @u0.sv:12:3-12:10 owner=top unresolved instantiated-module-not-given\n"
      "name z @u0.sv:13:10-13:11 owner=top -> z k5 u0.sv u0.sv:8:12-8:13\n"
      "name u @u0.sv:13:14-13:15 owner=top -> u k14 u0.sv u0.sv:11:7-11:11\n"
      "member sub @u0.sv:13:16-13:19 owner=top skipped member-declaration-location-unavailable\n"
      "member sig @u0.sv:13:20-13:23 owner=top -> sig k5 u0.sv u0.sv:2:9-2:12\n"
      "name u @u0.sv:13:26-13:27 owner=top -> u k14 u0.sv u0.sv:11:7-11:11\n"
      "member x @u0.sv:13:28-13:29 owner=top -> x k6 u0.sv u0.sv:4:24-4:25\n"
      "name s @u0.sv:13:32-13:33 owner=top -> s k5 u0.sv u0.sv:10:7-10:8\n"
      "member f @u0.sv:13:34-13:35 owner=top -> f k5 u0.sv u0.sv:9:39-9:40\n"
      "name u @u0.sv:13:41-13:42 owner=top -> u k14 u0.sv u0.sv:11:7-11:11\n"
      "member nope @u0.sv:13:43-13:47 owner=top skipped member-declaration-location-unavailable\n"
      "name s @u0.sv:13:50-13:51 owner=top -> s k5 u0.sv u0.sv:10:7-10:8\n"
      "member g @u0.sv:13:52-13:53 owner=top -> g k5 u0.sv u0.sv:9:48-9:49\n"
      "member h @u0.sv:13:54-13:55 owner=top skipped member-declaration-location-unavailable\n");
}

TEST(SemanticSnapshot, HierarchicalNamesFollowOnlyPlainInstancesAndMembers) {
  auto x = snapshot_of({"module leaf;\n"
                        "  logic sig;\n"
                        "  if (1) begin : g\n"
                        "    logic gs;\n"
                        "  end\n"
                        "endmodule\n"
                        "interface ifc;\n"
                        "  logic s;\n"
                        "endinterface\n"
                        "module top;\n"
                        "  logic x;\n"
                        "  leaf arr[2]();\n"
                        "  leaf one();\n"
                        "  ifc i();\n"
                        "  assign x = arr.sig | one.gs | one.sig | i.s;\n"
                        "endmodule\n"});
  std::string members;
  for (const auto& r : x->s.references) {
    if (r.kind == ss::SemanticReferenceKind::MemberSelect) members += r.text + " " + resolution(r.resolution) + "\n";
  }
  // An array of instances and a member declared in a generate block are not
  // followed; an interface instance is not an instance target, its signals
  // are reached through the interface's member layout.
  EXPECT_EQ(members,
            "sig skipped member-declaration-location-unavailable\n"
            "gs skipped member-declaration-location-unavailable\n"
            "sig -> sig k5 u0.sv u0.sv:2:9-2:12\n"
            "s -> s k5 u0.sv u0.sv:8:9-8:10\n");
}

TEST(SemanticSnapshot, PackageNamesModulesAndInterfaces) {
  auto x = snapshot_of({"package p;\n"
                        "  parameter int W = 4;\n"
                        "endpackage\n"
                        "module m;\n"
                        "  logic [p::W-1:0] v;\n"
                        "  assign v = p::W + p::q::r + p::nope + nope;\n"
                        "  dup d();\n"
                        "  ifc i();\n"
                        "endmodule\n"
                        "module dup; endmodule\n"
                        "module dup; endmodule\n"
                        "interface ifc; endinterface\n"});
  EXPECT_EQ(refs(x->s), 
      "scoped p::W @u0.sv:5:10-5:14 owner=m -> W k7 u0.sv u0.sv:2:17-2:22\n"
      "name v @u0.sv:6:10-6:11 owner=m -> v k5 u0.sv u0.sv:5:20-5:21\n"
      "scoped p::W @u0.sv:6:14-6:18 owner=m -> W k7 u0.sv u0.sv:2:17-2:22\n"
      "scoped p::q @u0.sv:6:21-6:28 owner=m unresolved name-not-resolved\n"
      "scoped p::nope @u0.sv:6:31-6:38 owner=m unresolved name-not-resolved\n"
      "name nope @u0.sv:6:41-6:45 owner=m unresolved name-not-resolved\n"
      "inst dup @u0.sv:7:3-7:6 owner=m unresolved instantiated-module-declared-twice\n"
      "inst ifc @u0.sv:8:3-8:6 owner=m -> ifc k1 u0.sv u0.sv:12:11-12:14\n");
  EXPECT_EQ(x->s.reference_count, x->s.references.size());
  EXPECT_EQ(x->s.resolved_reference_count + x->s.unresolved_reference_count + x->s.skipped_reference_count,
            x->s.reference_count);
  EXPECT_EQ(x->s.unresolved_reference_count, 4u);
  EXPECT_EQ(x->s.resolved_reference_count, 4u);
}

// A contract as "name=line:column ..." and whether positional targets exist.
std::string contract_text(const ss::CachedNamedPortContract& c) {
  if (const auto* g = std::get_if<ss::SemanticGap>(&c.value)) return "gap " + gap(*g);
  const auto& ports = std::get<ss::CachedNamedPortContract::Ports>(c.value);
  std::string out;
  for (const auto& [name, entry] : ports.named) {
    if (const auto* t = std::get_if<ss::SemanticTarget>(&entry)) {
      out += name + "=" + std::to_string(t->span.start_line) + ":" + std::to_string(t->span.start_column) + " k" +
             std::to_string(t->kind) + " ";
    } else {
      out += name + "=gap " + gap(std::get<ss::SemanticGap>(entry)) + " ";
    }
  }
  return out + (ports.positional ? "positional " + std::to_string(ports.positional->size()) : "no positional");
}

TEST(SemanticSnapshot, NamedPortContracts) {
  auto x = snapshot_of({"module a(input logic p, output logic q); endmodule\n"
                        "module d(input logic p, input logic p); endmodule\n"
                        "module two; endmodule\n"
                        "module two; endmodule\n"
                        "interface i(input logic clk); endinterface\n"
                        "module n(p, q); input p; output q; endmodule\n"});
  struct Case {
    const char* module;
    const char* expected;
  };
  const Case cases[] = {
      {"a", "p=1:22 k6 q=1:38 k6 positional 2"},
      {"d", "gap port-list-shape-not-modelled(duplicate port declaration `p`)"},
      {"two", "gap instantiated-module-declared-twice"},
      {"i", "clk=5:25 k6 positional 1"},
      {"n", "p=6:23 k6 q=6:33 k6 positional 2"},
      {"none", "gap instantiated-module-not-given"},
  };
  ss::PortContractCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EQ(contract_text(ss::cached_contract(x->d->map, x->d->index, cache, c.module)), c.expected);
  }
  // Built once: a second request is served from the cache unchanged.
  EXPECT_EQ(cache.size(), 6u);
  EXPECT_EQ(&ss::cached_contract(x->d->map, x->d->index, cache, "a"), &cache.at("a"));
  EXPECT_FALSE(ss::positional_port_targets(x->d->map, x->d->index, cache, "two"));
}

TEST(SemanticSnapshot, PortConnections) {
  auto x = snapshot_of({"module m(input logic x, input logic y, input logic z); endmodule\n",
                        "module t;\n"
                        "  logic a, b, c, y, z;\n"
                        "  m u1(a, , c);\n"
                        "  m u2(a, b, c, a);\n"
                        "  m u3(a, .y(b));\n"
                        "  m u4(.x(a), .*);\n"
                        "  m u5(.x(a), .x(b));\n"
                        "  m u6(.q(a));\n"
                        "  gone g1(.p(a));\n"
                        "endmodule\n"});
  std::string ports;
  for (const auto& r : x->s.references) {
    if (r.kind == ss::SemanticReferenceKind::PortConnection) ports += ref_kind(r.kind) + (" " + r.text) + " @" + span(r.span) + " " + resolution(r.resolution) + "\n";
  }
  EXPECT_EQ(ports, 
      "port x @u1.sv:3:8-3:9 -> x k6 u0.sv u0.sv:1:22-1:23\n"
      "port z @u1.sv:3:13-3:14 -> z k6 u0.sv u0.sv:1:52-1:53\n"
      "port y @u1.sv:5:12-5:13 -> y k6 u0.sv u0.sv:1:37-1:38\n"
      "port x @u1.sv:6:9-6:10 -> x k6 u0.sv u0.sv:1:22-1:23\n"
      "port y @u1.sv:6:15-6:17 -> y k6 u0.sv u0.sv:1:37-1:38\n"
      "port z @u1.sv:6:15-6:17 -> z k6 u0.sv u0.sv:1:52-1:53\n"
      "port q @u1.sv:8:9-8:10 skipped named-port-not-declared\n"
      "port p @u1.sv:9:12-9:13 skipped instantiated-module-not-given\n");
}

TEST(SemanticSnapshot, ClassTypesAndMembers) {
  auto x = snapshot_of({"class A #(int N = 1); int x; endclass\n"
                        "class D; endclass\n"
                        "class C #(type T = D) extends A #(8); local int y; endclass\n"
                        "class E; int x; function void x(); endfunction endclass\n"
                        "package q;\n"
                        "  class P; int x; endclass\n"
                        "  P h;\n"
                        "endpackage\n"
                        "module m;\n"
                        "  C c;\n"
                        "  E e;\n"
                        "  q::P ph;\n"
                        "  A a1, a2;\n"
                        "  C ci = null;\n"
                        "  initial begin c.x = 1; c.y = 2; e.x = 3; ph.x = 4; a1.x = 5; ci.x = 6; end\n"
                        "endmodule\n"});
  EXPECT_EQ(refs(x->s), 
      "class D @u0.sv:3:20-3:21 owner=- -> D k3 u0.sv u0.sv:2:7-2:8\n"
      "class A @u0.sv:3:31-3:37 owner=- -> A k3 u0.sv u0.sv:1:7-1:8\n"
      "class C @u0.sv:10:3-10:4 owner=m -> C k3 u0.sv u0.sv:3:7-3:8\n"
      "class E @u0.sv:11:3-11:4 owner=m -> E k3 u0.sv u0.sv:4:7-4:8\n"
      "class P @u0.sv:12:3-12:7 owner=m -> P k3 u0.sv u0.sv:6:9-6:10\n"
      "name c @u0.sv:15:17-15:18 owner=m -> c k5 u0.sv u0.sv:10:5-10:6\n"
      "member x @u0.sv:15:19-15:20 owner=m -> x k5 u0.sv u0.sv:1:27-1:28\n"
      "name c @u0.sv:15:26-15:27 owner=m -> c k5 u0.sv u0.sv:10:5-10:6\n"
      "member y @u0.sv:15:28-15:29 owner=m skipped member-declaration-location-unavailable\n"
      "name e @u0.sv:15:35-15:36 owner=m -> e k5 u0.sv u0.sv:11:5-11:6\n"
      "member x @u0.sv:15:37-15:38 owner=m skipped member-declaration-location-unavailable\n"
      "name ph @u0.sv:15:44-15:46 owner=m -> ph k5 u0.sv u0.sv:12:8-12:10\n"
      "member x @u0.sv:15:47-15:48 owner=m -> x k5 u0.sv u0.sv:6:16-6:17\n"
      "name a1 @u0.sv:15:54-15:56 owner=m -> a1 k5 u0.sv u0.sv:13:5-13:7\n"
      "member x @u0.sv:15:57-15:58 owner=m skipped member-declaration-location-unavailable\n"
      "name ci @u0.sv:15:64-15:66 owner=m -> ci k5 u0.sv u0.sv:14:5-14:14\n"
      "member x @u0.sv:15:67-15:68 owner=m skipped member-declaration-location-unavailable\n");
  EXPECT_EQ(located_gaps(x->s), 
      "class-semantics-not-in-snapshot u0.sv u0.sv:1:1-1:38\n"
      "class-semantics-not-in-snapshot u0.sv u0.sv:2:1-2:18\n"
      "class-semantics-not-in-snapshot u0.sv u0.sv:3:1-3:60\n"
      "class-semantics-not-in-snapshot u0.sv u0.sv:4:1-4:56\n"
      "class-semantics-not-in-snapshot u0.sv u0.sv:6:3-6:27\n");
}

TEST(SemanticSnapshot, VariablesOfClassTypeInPackagesAndModules) {
  auto x = snapshot_of({"class C #(int N = 1); endclass\n",
                        "class C #(int N = 1); endclass\nclass K; endclass\n",
                        "package p;\n"
                        "  C c;\n"
                        "  C #(2) c2;\n"
                        "  K k;\n"
                        "  K k2, k3;\n"
                        "  K k4 = null;\n"
                        "  logic [3:0] v;\n"
                        "endpackage\n"
                        "module m;\n"
                        "  p::K pk;\n"
                        "  gen_t g;\n"
                        "endmodule\n"});
  // An ambiguous class name is never narrowed down; several declarators, an
  // initialiser, a parameter list written as tokens and names that are no
  // class give no reference at all.
  EXPECT_EQ(refs(x->s),
            "class C @u2.sv:2:3-2:4 owner=p skipped class-semantics-not-in-snapshot\n"
            "class K @u2.sv:4:3-4:4 owner=p -> K k3 u1.sv u1.sv:2:7-2:8\n");
}

TEST(SemanticSnapshot, ClassPathKinds) {
  auto x = snapshot_of({"package two; endpackage\n"
                        "package two; endpackage\n"
                        "package one; class C; endclass typedef int T; endpackage\n"
                        "class Outer; class Inner; endclass endclass\n"
                        "package Both; endpackage\n"
                        "class Both; class Inner; endclass endclass\n"
                        "package holder; class Held; class Inner; endclass endclass endpackage\n"
                        "interface ifc; endinterface\n"
                        "module m;\n"
                        "  parameter P = 1;\n"
                        "  logic v;\n"
                        "endmodule\n"});
  const auto& u = x->d->unit(0);
  namespace cst = quor_rtl_compiler::cst;
  // The type of `v`, the last type in the unit: it sees the module's names.
  cst::NodeId node = 0;
  for (cst::NodeId n : u.cst.descendants(u.cst.root)) {
    if (u.cst.node(n).kind == cst::NodeKind::DataType) node = n;
  }
  const ss::DesignNames names = ss::DesignNames::of(x->d->map, x->d->sems.units);
  struct Case {
    std::vector<std::string> path;
    ss::ClassPathKind expected;
  };
  const Case cases[] = {
      {{"C"}, ss::ClassPathKind::Simple},
      {{"P"}, ss::ClassPathKind::Rejected},
      {{"ifc"}, ss::ClassPathKind::Rejected},
      {{"one", "C"}, ss::ClassPathKind::PackageScoped},
      {{"one", "T"}, ss::ClassPathKind::Rejected},
      {{"two", "C"}, ss::ClassPathKind::Rejected},
      {{"Outer", "Inner"}, ss::ClassPathKind::Nested},
      {{"Both", "Inner"}, ss::ClassPathKind::Rejected},
      {{"Held", "Inner"}, ss::ClassPathKind::Rejected},
      {{"a", "b", "c"}, ss::ClassPathKind::Rejected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back());
    const auto [kind, id] = ss::ordinary_class_path_kind(x->d->sems.units, names, u, x->classes, node, c.path);
    EXPECT_EQ(kind, c.expected);
    if (kind == ss::ClassPathKind::Nested) {
      EXPECT_EQ(x->classes.classes.at(id).name, "Inner");
    }
  }
}

TEST(SemanticSnapshot, ClassHeaderTypeReferences) {
  auto x = snapshot_of({"class B #(type T = int, type U = int); endclass\n"
                        "class V #(int N = 1); endclass\n"
                        "class X; endclass\n"
                        "class Y; endclass\n"
                        "class C1 extends B #(X, Y); endclass\n"
                        "class C2 extends B #(.T(X)); endclass\n"
                        "class C3 extends V #(X); endclass\n"
                        "class C4 #(type T = X, type T2 = T); endclass\n"
                        "class C5 #(int N = 3, type T = Y); endclass\n"
                        "typedef class Z;\n"
                        "class Z; endclass\n"
                        "class C6 #(type T = Z); endclass\n"});
  // Named arguments, value parameters and a default naming another parameter
  // give no reference; a forward class typedef does not hide the class.
  EXPECT_EQ(refs(x->s),
            "class B @u0.sv:5:18-5:27 owner=- -> B k3 u0.sv u0.sv:1:7-1:8\n"
            "class X @u0.sv:5:22-5:23 owner=- -> X k3 u0.sv u0.sv:3:7-3:8\n"
            "class Y @u0.sv:5:25-5:26 owner=- -> Y k3 u0.sv u0.sv:4:7-4:8\n"
            "class B @u0.sv:6:18-6:28 owner=- -> B k3 u0.sv u0.sv:1:7-1:8\n"
            "class V @u0.sv:7:18-7:24 owner=- -> V k3 u0.sv u0.sv:2:7-2:8\n"
            "class X @u0.sv:8:21-8:22 owner=- -> X k3 u0.sv u0.sv:3:7-3:8\n"
            "class Y @u0.sv:9:32-9:33 owner=- -> Y k3 u0.sv u0.sv:4:7-4:8\n"
            "class Z @u0.sv:12:21-12:22 owner=- -> Z k3 u0.sv u0.sv:11:7-11:8\n");
}

TEST(SemanticSnapshot, UsesInsideExcludedRegionsAreSkipped) {
  auto x = snapshot_of({"module m;\n"
                        "  logic a;\n"
                        "  `UNDEF_MACRO\n"
                        "  assign a = b;\n"
                        "  class K; int k; function void f(); a = 1; endfunction endclass\n"
                        "  always_comb begin a = ; end\n"
                        "endmodule\n"});
  EXPECT_EQ(refs(x->s),
            "name a @u0.sv:4:10-4:11 owner=m -> a k5 u0.sv u0.sv:2:9-2:10\n"
            "name b @u0.sv:4:14-4:15 owner=m unresolved name-not-resolved\n"
            "name a @u0.sv:5:38-5:39 owner=m skipped class-semantics-not-in-snapshot\n"
            "name a @u0.sv:6:21-6:22 owner=m -> a k5 u0.sv u0.sv:2:9-2:10\n");
  EXPECT_EQ(located_gaps(x->s),
            "preproc-unresolved u0.sv u0.sv:3:1-4:1\n"
            "class-semantics-not-in-snapshot u0.sv u0.sv:5:3-5:65\n"
            "parse-error u0.sv u0.sv:6:25-6:26\n");
}

TEST(SemanticSnapshot, GenerateRecordsAndExcludedRegions) {
  auto x = snapshot_of({"module g #(parameter N = 2);\n"
                        "  for (genvar i = 0; i < N; i++) begin : b\n"
                        "    wire w;\n"
                        "  end\n"
                        "  if (N > 5) begin : t\n"
                        "    wire u;\n"
                        "  end else begin : e\n"
                        "    wire v;\n"
                        "  end\n"
                        "endmodule\n"
                        "module h;\n"
                        "  for (genvar j = 0; j < X; j++) begin : bb\n"
                        "    wire ww;\n"
                        "  end\n"
                        "  if (j) begin end\n"
                        "endmodule\n"
                        "module n; endmodule\n"
                        "module #(1);\n"
                        "endmodule\n"});
  EXPECT_EQ(generates(x->s), 
      "generate g complete\n"
      "  site for @u0.sv:2:3-4:6 trips=2\n"
      "  site if @u0.sv:5:3-9:6 trips=-generate-site-has-no-trip-count\n"
      "  select @u0.sv:5:3-9:6 [] chosen=u0.sv:7:12-9:6 outcome=1\n"
      "  instance b[0] [i=0]\n"
      "  instance b[1] [i=1]\n"
      "  instance e []\n"
      "  excluded @u0.sv:5:14-7:6\n"
      "  excluded @u0.sv:6:5-6:9\n"
      "  excluded @u0.sv:6:5-6:12\n"
      "  excluded @u0.sv:6:10-6:11\n"
      "  names i,u,v,w\n"
      "generate h incomplete generate-not-unrolled(for-loop condition),generate-not-unrolled(generate if condition)\n"
      "  site for @u0.sv:12:3-14:6 trips=?generate-not-unrolled(for-loop condition),generate-not-unrolled(generate if condition)\n"
      "  site if @u0.sv:15:3-15:19 trips=-generate-site-has-no-trip-count\n"
      "  select @u0.sv:15:3-15:19 [] chosen=- outcome=?generate-not-unrolled(for-loop condition),generate-not-unrolled(generate if condition)\n"
      "  names j,ww\n");
  EXPECT_EQ(located_gaps(x->s), 
      "generate-not-unrolled(for-loop condition) u0.sv u0.sv:11:8-11:9\n"
      "generate-not-unrolled(generate if condition) u0.sv u0.sv:11:8-11:9\n"
      "container-name-unavailable u0.sv u0.sv:18:1-19:10\n"
      "parse-error u0.sv u0.sv:18:10-18:11\n");
  EXPECT_EQ(x->s.generate_count, 2u);
  // The header parameter is one declaration, listed once.
  EXPECT_EQ(std::count_if(x->s.symbols.begin(), x->s.symbols.end(), [](const auto& s) { return s.name == "N"; }), 1);
}

TEST(SemanticSnapshot, MacroSpansCarryTheirExpansion) {
  auto x = snapshot_of({"`define DECL(n) logic n;\nmodule m;\n  `DECL(q)\n  assign q = 1;\nendmodule\n"});
  ASSERT_EQ(x->s.symbols.size(), 1u);
  const ss::SemanticSymbol& q = x->s.symbols[0];
  EXPECT_EQ(span(q.span), "u0.sv:3:3-3:11 via DECL");
  ASSERT_EQ(q.span.expansion.size(), 1u);
  const ss::SemanticExpansionFrame& f = q.span.expansion[0];
  EXPECT_EQ(f.call_file, "u0.sv");
  EXPECT_EQ(f.call_start_line, 3u);
  EXPECT_EQ(f.call_start_column, 3u);
  ASSERT_TRUE(f.definition_file);
  EXPECT_EQ(*f.definition_file, "u0.sv");
  EXPECT_EQ(f.definition_start_line, 1u);
}

TEST(SemanticSnapshot, PackageCompiledIntoTwoUnitsResolvesToTheLastUnit) {
  const std::string pkg = "package p;\n  parameter int W = 4;\nendpackage\n";
  auto x = snapshot_of_files({{"/snapfix/pkg.svh", pkg}},
                             {{"/snapfix/b.sv", "`include \"pkg.svh\"\nmodule a; logic [p::W-1:0] v; endmodule\n"},
                              {"/snapfix/a.sv", "`include \"pkg.svh\"\nmodule b; logic [p::W-1:0] v; endmodule\n"}});
  EXPECT_EQ(refs(x->s), 
      "scoped p::W @/snapfix/a.sv:2:18-2:22 owner=b -> W k7 /snapfix/b.sv /snapfix/pkg.svh:2:17-2:22\n"
      "scoped p::W @/snapfix/b.sv:2:18-2:22 owner=a -> W k7 /snapfix/b.sv /snapfix/pkg.svh:2:17-2:22\n");
}

TEST(SemanticSnapshot, RunWithSourceErrorsAndNoUnits) {
  auto x = snapshot_of({}, true);
  EXPECT_EQ(located_gaps(x->s), "semantic-source-invalid - -\n");
  EXPECT_EQ(x->s.gap_count, 1u);
  EXPECT_EQ(x->s.file_count + x->s.symbol_count + x->s.reference_count + x->s.container_count, 0u);
}

}  // namespace

namespace {

TEST(SemanticSnapshot, CheckRunHandsBackTheSnapshotBesideTheFindings) {
  quor_testing::TempWorkspace ws;
  ws.write("a.sv", "module a(input logic i);\nendmodule\n");
  ws.write("b.sv", "module b;\n  logic x\n  a u(.i(x));\nendmodule\n");
  const std::vector<std::string> paths = {ws.file("a.sv"), ws.file("b.sv")};
  auto r = quor_rtl_compiler::check_files_with_semantic_snapshot(paths, {});
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->result.has_errors());
  const ss::SemanticSnapshot& s = r->snapshot;
  ASSERT_FALSE(s.gaps.empty());
  EXPECT_EQ(s.gaps.front().gap.code, "semantic-source-invalid");
  EXPECT_FALSE(s.gaps.front().unit);
  EXPECT_EQ(s.file_count, 2u);
  EXPECT_EQ(s.unit_root_count, 2u);
  EXPECT_EQ(s.container_count, 2u);
  // The same run without a snapshot request gives the same findings.
  auto plain = quor_rtl_compiler::check_files(paths, {});
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->diagnostics.size(), r->result.diagnostics.size());
}

}  // namespace
