#include <gtest/gtest.h>

#include <memory>

#include "rtl_compiler/sem/iface.hpp"
#include "rtl_compiler/sem/width.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using quor_rtl_compiler::cst::NodeKind;
namespace cst = quor_rtl_compiler::cst;
namespace lx = quor_rtl_compiler::lex;
namespace ps = quor_rtl_compiler::parse;

// Several units of one run, parsed into one source map, with the interface
// world built over their first models.
struct Run {
  quor_rtl_compiler::source::SourceMap map;
  quor_rtl_compiler::diag::DiagSink sink;
  std::vector<lx::TokenStream> tokens;
  std::vector<cst::Cst> trees;
  std::vector<SemModel> models;
  PackageWorld packages;
  IfaceWorld world;

  SemView view(std::size_t u, const SemModel& m) const { return m.view(map, tokens[u], trees[u]); }
  SemView view(std::size_t u) const { return view(u, models[u]); }

  std::vector<NodeId> all(std::size_t u, NodeKind k) const {
    std::vector<NodeId> out;
    for (NodeId n : trees[u].descendants(trees[u].root)) {
      if (trees[u].node(n).kind == k) out.push_back(n);
    }
    return out;
  }
  NodeId item(std::size_t u, std::string_view name) const {
    for (NodeId n : all(u, NodeKind::InstanceItem)) {
      if (direct_ident(map, tokens[u], trees[u], n) == std::optional<std::string>(name)) return n;
    }
    ADD_FAILURE() << "no instance " << name;
    return 0;
  }
  NodeId decl(std::size_t u, NodeKind k, std::string_view name) const {
    for (NodeId n : all(u, k)) {
      auto h = trees[u].first_child_of(n, NodeKind::ModuleHeader);
      auto nm = h ? trees[u].first_child_of(*h, NodeKind::ModuleName) : std::nullopt;
      if (nm && direct_ident(map, tokens[u], trees[u], *nm) == std::optional<std::string>(name)) return n;
    }
    ADD_FAILURE() << "no declaration " << name;
    return 0;
  }
  // A model of unit u in the context of the world.
  SemModel model_with_world(std::size_t u, BuildContext ctx = {}) const {
    ctx.iface_world = &world;
    ctx.instance_meta = &world.instances.at(u);
    return build_inner(map, tokens[u], trees[u], ctx, packages);
  }
  // The first expression with that text in unit u.
  NodeId expr(std::size_t u, std::string_view text) const {
    const SemView v = view(u);
    for (NodeId n : trees[u].descendants(trees[u].root)) {
      if (is_sem_expr_kind(trees[u].node(n).kind) && v.node_text(n) == text) return n;
    }
    ADD_FAILURE() << "no expression " << text;
    return 0;
  }
};

std::unique_ptr<Run> run(const std::vector<std::pair<std::string, std::string>>& files,
                         const std::string& include_dir = "") {
  auto r = std::make_unique<Run>();
  for (const auto& [path, text] : files) {
    const auto f = r->map.add_file(path, text);
    quor_rtl_compiler::preproc::PreprocOptions opts;
    if (!include_dir.empty()) opts.include_dirs.push_back(include_dir);
    const auto unit = quor_rtl_compiler::preproc::preprocess(r->map, f, opts, r->sink);
    r->tokens.push_back(lx::lex(r->map, unit, r->sink));
    ps::Parser p(r->map, r->tokens.back(), r->sink);
    ps::module::parse_source_text(p);
    r->trees.push_back(std::move(p.builder).finish());
  }
  for (std::size_t u = 0; u < files.size(); ++u) {
    r->models.push_back(build_inner(r->map, r->tokens[u], r->trees[u], {}, {}));
    pkg::export_packages(r->view(u), r->packages);
  }
  for (std::size_t u = 0; u < files.size(); ++u) {
    r->models[u] = build_inner(r->map, r->tokens[u], r->trees[u], {}, r->packages);
  }
  std::vector<iface::UnitRef> refs;
  for (std::size_t u = 0; u < files.size(); ++u) refs.push_back({&r->tokens[u], &r->trees[u], &r->models[u]});
  r->world = iface::build_world(r->map, refs, r->packages);
  for (const auto& d : r->sink.diagnostics) ADD_FAILURE() << d.message << " in file " << d.span.file << " at " << d.span.start;
  return r;
}

std::vector<std::string> member_names(const StructInfo& s) {
  std::vector<std::string> out;
  for (const auto& m : s.members) out.push_back(m.first);
  return out;
}

std::optional<std::uint32_t> member_width(const std::vector<StructInfo>& t, StructId s, std::string_view m) {
  auto ty = t.at(s).member(m);
  return ty ? ty->width().get() : std::nullopt;
}

const char* kBus =
    "package p; typedef struct packed { logic [2:0] a; logic b; } pair_t; endpackage\n"
    "interface bus #(parameter W = 4) (input logic clk);\n"
    "  logic [W-1:0] data;\n"
    "  logic valid, ready;\n"
    "  p::pair_t info;\n"
    "  localparam int L = 2;\n"
    "  function automatic logic ok(); return 1'b1; endfunction\n"
    "  modport src (output data, valid, input ready, import ok);\n"
    "  modport snk (input data, valid, output ready);\n"
    "  modport bad (input nosuch);\n"
    "  modport twice (input data);\n"
    "  modport twice (input valid);\n"
    "  modport nodir (data);\n"
    "  modport again (input data, data);\n"
    "endinterface\n";

const char* kTop =
    "module top (input logic [3:0] s);\n"
    "  logic clk;\n"
    "  bus #(8) a (.clk(clk));\n"
    "  bus #(.W(8)) b (.clk(clk));\n"
    "  bus c (.clk(clk));\n"
    "  bus d [2] (.clk(clk));\n"
    "  bus #(s) f (.clk(clk));\n"
    "  logic [7:0] x;\n"
    "  assign x = a.data;\n"
    "  assign x = c.data;\n"
    "  assign x = a.info;\n"
    "endmodule\n";

TEST(SemIfaceWorld, InterfaceRecordWithItsModports) {
  const auto r = run({{"bus.sv", kBus}, {"top.sv", kTop}});
  EXPECT_TRUE(iface::declares_interface(r->trees[0]));
  EXPECT_FALSE(iface::declares_interface(r->trees[1]));
  const Interface* bus = r->world.get("bus");
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->params, std::vector<std::string>{"W"});
  const auto& structs = r->world.structs;
  EXPECT_EQ(member_names(structs.at(bus->view)), (std::vector<std::string>{"clk", "data", "info", "ready", "valid"}));
  // The parameter may be overridden, so the default view does not know it.
  EXPECT_EQ(member_width(structs, bus->view, "data"), std::nullopt);
  EXPECT_EQ(member_width(structs, bus->view, "info"), 4u);
  std::vector<std::string> modports;
  for (const Modport& m : bus->modports) modports.push_back(m.name);
  EXPECT_EQ(modports, (std::vector<std::string>{"snk", "src"}));
  const Modport& src = bus->modports[1];
  using D = ModportDir;
  EXPECT_EQ(src.grants, (std::vector<std::pair<std::string, D>>{
                            {"data", D::Output}, {"valid", D::Output}, {"ready", D::Input}, {"ok", D::Subroutine}}));
  EXPECT_EQ(member_names(structs.at(src.view)), (std::vector<std::string>{"data", "ready", "valid"}));
  EXPECT_TRUE(r->world.duplicate_names.empty());
}

TEST(SemIfaceWorld, InstancesShareOneViewPerParameterValues) {
  const auto r = run({{"bus.sv", kBus}, {"top.sv", kTop}});
  const IfaceWorld& w = r->world;
  ASSERT_EQ(w.instances.size(), 2u);
  EXPECT_TRUE(w.instances[0].empty());
  const auto& metas = w.instances[1];
  const InterfaceInstanceMeta& a = metas.at(r->item(1, "a"));
  const InterfaceInstanceMeta& b = metas.at(r->item(1, "b"));
  const InterfaceInstanceMeta& c = metas.at(r->item(1, "c"));
  const InterfaceInstanceMeta& d = metas.at(r->item(1, "d"));
  EXPECT_EQ(a.params, (ParamValues{{"W", 8}}));
  EXPECT_EQ(a.view, b.view);
  EXPECT_EQ(c.view, d.view);
  EXPECT_TRUE(a.scalar);
  EXPECT_FALSE(d.scalar);
  EXPECT_TRUE(c.params.empty());
  EXPECT_NE(c.view, a.view);
  EXPECT_EQ(member_width(w.structs, a.view, "data"), 8u);
  EXPECT_EQ(member_width(w.structs, c.view, "data"), 4u);
  EXPECT_EQ(member_width(w.structs, a.view, "info"), 4u);
  EXPECT_EQ(w.instance_views[1].at(r->item(1, "a")), a.view);
  EXPECT_FALSE(metas.contains(r->item(1, "f")));

  const auto& tree = r->trees[1];
  auto at = w.instance_at(1, tree, tree.node(r->item(1, "b")).span);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->first, r->item(1, "b"));
  EXPECT_EQ(at->second->view, a.view);
  EXPECT_FALSE(w.instance_at(1, tree, tree.node(r->item(1, "f")).span).has_value());
  EXPECT_FALSE(w.instance_at(2, tree, tree.node(r->item(1, "b")).span).has_value());

  EXPECT_EQ(w.exact_instance_view("bus", {{"W", 8}}), a.view);
  EXPECT_EQ(w.exact_instance_view("bus", {}), c.view);
  EXPECT_EQ(w.exact_instance_view("bus", {{"W", 9}}), std::nullopt);
}

TEST(SemIfaceWorld, ExactQueriesAnswerOnlyWhatIsCertain) {
  const auto r = run({{"bus.sv", kBus}, {"top.sv", kTop}});
  IfaceWorld w = r->world;
  const StructId va = w.instances[1].at(r->item(1, "a")).view;
  EXPECT_EQ(w.exact_modport_grants("bus", "src", va), (std::vector<std::string>{"data", "valid", "ready"}));
  EXPECT_EQ(w.exact_modport_grants("bus", "snk", va), (std::vector<std::string>{"data", "valid", "ready"}));
  for (const char* dropped : {"bad", "twice", "nodir", "again", "none"}) {
    SCOPED_TRACE(dropped);
    EXPECT_EQ(w.exact_modport_grants("bus", dropped, va), std::nullopt);
  }
  EXPECT_EQ(w.exact_modport_grants("bus", "src", static_cast<StructId>(w.structs.size())), std::nullopt);
  EXPECT_EQ(w.exact_modport_grants("nobus", "src", va), std::nullopt);
  EXPECT_TRUE(w.exact_full_view("bus", va));
  EXPECT_TRUE(w.exact_full_member("bus", va, "ready"));
  EXPECT_FALSE(w.exact_full_member("bus", va, "ok"));
  EXPECT_FALSE(w.exact_full_view("nobus", va));

  // A view that names one member twice is not exact; one without members is.
  StructInfo twice = w.structs.at(va);
  twice.members.push_back(*std::find_if(twice.members.begin(), twice.members.end(), [](const auto& m) { return m.first == "data"; }));
  twice.member_declarations.push_back(twice.member_declarations.at(1));
  w.structs.push_back(twice);
  const auto vt = static_cast<StructId>(w.structs.size() - 1);
  EXPECT_FALSE(w.exact_full_view("bus", vt));
  EXPECT_EQ(w.exact_modport_grants("bus", "src", vt), std::nullopt);
  w.structs.push_back(StructInfo{});
  EXPECT_TRUE(w.exact_full_view("bus", static_cast<StructId>(w.structs.size() - 1)));

  // Two instances with equal values but different views: no answer.
  w.instances[1][r->item(1, "b")].view = vt;
  EXPECT_EQ(w.exact_instance_view("bus", {{"W", 8}}), std::nullopt);
}

TEST(SemIfaceWorld, EmptyWorldAnswersNothing) {
  const IfaceWorld w;
  const auto u = sem_support::build("module m; logic a; endmodule\n");
  EXPECT_FALSE(iface::declares_interface(u.p->tree));
  EXPECT_EQ(w.get("bus"), nullptr);
  EXPECT_FALSE(w.instance_at(0, u.p->tree, {}).has_value());
  EXPECT_EQ(w.exact_instance_view("bus", {}), std::nullopt);
  EXPECT_EQ(w.exact_modport_grants("bus", "m", 0), std::nullopt);
  EXPECT_FALSE(w.exact_full_view("bus", 0));
  EXPECT_FALSE(w.exact_full_member("bus", 0, "a"));
}

TEST(SemIfaceWorld, DeclarationsCountByTheFileTheyComeFrom) {
  const std::string dup = "interface dup; logic x; endinterface\n";
  const std::string one = "interface one; logic y; endinterface\n";
  const auto r = run({{"one.sv", one}, {"one.sv", one}, {"d1.sv", dup}, {"d2.sv", dup}});
  EXPECT_EQ(r->world.duplicate_names, std::vector<std::string>{"dup"});
  EXPECT_EQ(r->world.get("dup"), nullptr);
  EXPECT_NE(r->world.get("one"), nullptr);
  EXPECT_EQ(r->world.interfaces.size(), 1u);
}

TEST(SemIfaceWorld, OneIncludedFileIsOneDeclaration) {
  quor_testing::TempWorkspace ws;
  ws.write("shared.svh", "interface shared; logic [5:0] v; endinterface\n");
  const auto r = run({{"a.sv", "`include \"shared.svh\"\nmodule a; endmodule\n"},
                      {"b.sv", "module b; endmodule\n`include \"shared.svh\"\n"}},
                     ws.path());
  EXPECT_TRUE(r->world.duplicate_names.empty());
  const Interface* i = r->world.get("shared");
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(member_width(r->world.structs, i->view, "v"), 6u);
}

TEST(SemIfaceWorld, InterfaceWithoutDataMembers) {
  const auto r = run({{"f.sv",
                       "interface fn #(parameter N = 1);\n"
                       "  function automatic int get(); return N; endfunction\n"
                       "  modport reader (import get);\n"
                       "  modport wrong (input get);\n"
                       "endinterface\n"
                       "module m; fn #(2) i (); endmodule\n"}});
  const Interface* fn = r->world.get("fn");
  ASSERT_NE(fn, nullptr);
  EXPECT_TRUE(r->world.structs.at(fn->view).members.empty());
  ASSERT_EQ(fn->modports.size(), 1u);
  EXPECT_EQ(fn->modports[0].name, "reader");
  EXPECT_TRUE(r->world.structs.at(fn->modports[0].view).members.empty());
  EXPECT_EQ(r->world.exact_modport_grants("fn", "reader", fn->view), std::vector<std::string>{});
  EXPECT_TRUE(r->world.instances[0].empty());
  std::vector<StructInfo> table;
  EXPECT_EQ(iface::elaborate_target(r->map, r->tokens[0], r->trees[0], r->decl(0, NodeKind::InterfaceDecl, "fn"), table,
                                    {{"N", 3}}, {}),
            std::nullopt);
  EXPECT_TRUE(table.empty());
}

TEST(SemIfaceWorld, ModportDirectionsCarryOverAndDuplicatesDrop) {
  const auto r = run({{"g.sv",
                       "interface g; logic a, b, c;\n"
                       "  modport m1 (input a, b, output c);\n"
                       "  modport m2 (a, input b);\n"
                       "endinterface\n"}});
  const Interface* g = r->world.get("g");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->modports.size(), 1u);
  using D = ModportDir;
  EXPECT_EQ(g->modports[0].grants,
            (std::vector<std::pair<std::string, D>>{{"a", D::Input}, {"b", D::Input}, {"c", D::Output}}));
}

TEST(SemIfaceParams, OverridableNamesAndFolding) {
  const auto r = run({{"p.sv",
                       "interface i #(parameter A = 1, B = 2) ();\n"
                       "  parameter C = 3;\n"
                       "  localparam L = 4, M = 5;\n"
                       "  parameter int W = 8, D = 2;\n"
                       "  logic x;\n"
                       "endinterface\n"
                       "module m (input logic [1:0] s);\n"
                       "  i #(8, 16) u0 ();\n"
                       "  i #(8, 16, 1, 2, 3, 4, 5) u1 ();\n"
                       "  i #(.X(1)) u2 ();\n"
                       "  i #(.A(s)) u3 ();\n"
                       "  i u4 ();\n"
                       "  i #(.A(8), 4) u5 ();\n"
                       "endmodule\n"}});
  const NodeId decl = r->decl(0, NodeKind::InterfaceDecl, "i");
  const auto names = iface::overridable_params(r->map, r->tokens[0], r->trees[0], decl);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "W", "D"}));
  const auto pdecls = r->all(0, NodeKind::ParamDecl);
  std::vector<std::vector<std::string>> per_decl;
  for (NodeId d : pdecls) per_decl.push_back(iface::param_decl_names(r->map, r->tokens[0], r->trees[0], d));
  EXPECT_TRUE(std::find(per_decl.begin(), per_decl.end(), std::vector<std::string>{}) != per_decl.end());
  EXPECT_TRUE(std::find(per_decl.begin(), per_decl.end(), (std::vector<std::string>{"W", "D"})) != per_decl.end());

  const std::vector<std::string> wd = {"W", "D"};
  const auto decls = r->all(0, NodeKind::InstanceDecl);
  ASSERT_EQ(decls.size(), 6u);
  struct Case {
    const char* name;
    std::vector<std::string> params;
    std::optional<ParamValues> values;
  };
  const std::vector<Case> cases = {
      {"two positional", wd, ParamValues{{"D", 16}, {"W", 8}}},
      {"too many positional", wd, std::nullopt},
      {"unknown name", names, std::nullopt},
      {"not constant", names, std::nullopt},
      {"no list", names, ParamValues{}},
      {"named and positional of one name", names, ParamValues{{"A", 4}, {"A", 8}}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(iface::fold_overrides(r->view(0), decls[k], cases[k].params), cases[k].values);
  }
}

TEST(SemIfaceViews, RelocationCopiesEachStructOnce) {
  Type a = Type::unknown();
  a.struct_id = 1;
  Type self = Type::unknown();
  self.struct_id = 2;
  Type outside = Type::unknown();
  outside.struct_id = 9;
  std::vector<StructInfo> from(3);
  from[0].members = {{"p", a}, {"q", a}, {"r", outside}};
  from[1].members = {{"x", Type::one_bit()}};
  from[2].members = {{"next", self}};
  std::vector<StructInfo> to(1);
  std::map<StructId, StructId> ids;
  Type top = Type::unknown();
  top.struct_id = 0;
  const Type t = iface::relocate(top, from, to, ids);
  EXPECT_EQ(t.struct_id, 1u);
  // Struct 0 lands at 1, its member struct once at 2, the missing one empty at 3.
  ASSERT_EQ(to.size(), 4u);
  EXPECT_EQ(to[1].members[0].second.struct_id, 2u);
  EXPECT_EQ(to[1].members[1].second.struct_id, 2u);
  EXPECT_EQ(to[1].members[2].second.struct_id, 3u);
  EXPECT_TRUE(to[3].members.empty());
  const Type s = iface::relocate(self, from, to, ids);
  EXPECT_EQ(s.struct_id, 4u);
  EXPECT_EQ(to.size(), 5u);
  EXPECT_EQ(to[4].members[0].second.struct_id, 4u);
  EXPECT_EQ(iface::relocate(Type::one_bit(), from, to, ids), Type::one_bit());
}

TEST(SemIfacePorts, HeadsAndSpecsOfInterfacePorts) {
  const auto r = run({{"h.sv",
                       "interface bus; logic d; modport src (output d); endinterface\n"
                       "module m (bus.src a, b, interface.src g, interface h, bus.src arr [2],\n"
                       "          input logic z);\n"
                       "endmodule\n"}});
  const NodeId m = r->decl(0, NodeKind::ModuleDecl, "m");
  using Spec = InterfacePortSpec;
  EXPECT_EQ(iface::interface_port_specs(r->map, r->tokens[0], r->trees[0], m),
            (std::vector<Spec>{{"a", "bus", "src", true},
                               {"b", "bus", "src", true},
                               {"g", std::nullopt, "src", true},
                               {"h", std::nullopt, std::nullopt, true},
                               {"arr", "bus", "src", false}}));
  const auto ports = r->all(0, NodeKind::InterfacePort);
  ASSERT_GE(ports.size(), 4u);
  using Head = InterfacePortHead;
  EXPECT_EQ(iface::interface_port_head(r->map, r->tokens[0], r->trees[0], ports[0]), (Head{"bus", "src"}));
  EXPECT_EQ(iface::interface_port_head(r->map, r->tokens[0], r->trees[0], ports[1]), (Head{std::nullopt, "src"}));
  EXPECT_EQ(iface::interface_port_head(r->map, r->tokens[0], r->trees[0], ports[2]), (Head{}));
}

TEST(SemIfacePorts, GenericPortWithAnInitialiserIsSkipped) {
  const auto u = sem_support::build("module m (interface p = 1, interface q); endmodule\n");
  const NodeId m = u.p->find(NodeKind::ModuleDecl).value();
  const auto specs = iface::interface_port_specs(u.p->map, u.p->tokens, u.p->tree, m);
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(specs[0].name, "q");
}

// ---- the model builder in the context of the world ----

std::optional<std::uint32_t> width_of(const Run& r, std::size_t u, const SemModel& m, std::string_view expr) {
  return width::self_type(r.view(u, m), r.expr(u, expr), 0).width().get();
}

TEST(SemIfaceBuild, InterfaceInstancesSeeTheirSpecialisedMembers) {
  const auto r = run({{"bus.sv", kBus}, {"top.sv", kTop}});
  const SemModel plain = r->models[1];
  EXPECT_EQ(width_of(*r, 1, plain, "a.data"), std::nullopt);
  const SemModel m = r->model_with_world(1);
  const Symbol& a = m.scopes.symbol(*m.scopes.resolve(*m.scopes.scope_of(r->expr(1, "a.data")), "a"));
  EXPECT_EQ(a.kind, SymbolKind::InterfaceInstance);
  EXPECT_EQ(a.ty.type_class, TypeClass::NonIntegral);
  // Package structs come first, then the world's, then the unit's own.
  const std::size_t base = r->packages.structs.size();
  ASSERT_GT(base, 0u);
  EXPECT_EQ(a.ty.struct_id, base + r->world.instances[1].at(r->item(1, "a")).view);
  EXPECT_EQ(width_of(*r, 1, m, "a.data"), 8u);
  EXPECT_EQ(width_of(*r, 1, m, "c.data"), 4u);
  EXPECT_EQ(width_of(*r, 1, m, "a.info"), 4u);
}

TEST(SemIfaceBuild, InterfacePortTypesWithoutBindings) {
  const auto r = run({{"bus.sv", kBus},
                      {"user.sv",
                       "module user (bus.src p, bus q, k, bus.nosuch n, interface g, input logic [7:0] y);\n"
                       "  logic [7:0] x;\n"
                       "  assign x = p.valid;\n"
                       "  assign x = p.clk;\n"
                       "  assign x = q.valid;\n"
                       "  assign x = k.ready;\n"
                       "endmodule\n"}});
  const SemModel m = r->model_with_world(1);
  const std::size_t base = r->packages.structs.size();
  const Interface& bus = *r->world.get("bus");
  auto port = [&](std::string_view name) -> const Symbol& {
    return m.scopes.symbol(*m.scopes.resolve(*m.scopes.scope_of(r->expr(1, "p.valid")), name));
  };
  EXPECT_EQ(port("p").kind, SymbolKind::InterfacePort);
  EXPECT_EQ(port("p").ty.struct_id, base + bus.modports[1].view);
  EXPECT_EQ(port("q").kind, SymbolKind::InterfacePort);
  EXPECT_EQ(port("q").ty.struct_id, base + bus.view);
  EXPECT_EQ(port("k").kind, SymbolKind::InterfacePort);
  EXPECT_EQ(port("k").ty.struct_id, base + bus.view);
  EXPECT_EQ(port("n").ty.struct_id, std::nullopt);
  EXPECT_EQ(port("g").ty.struct_id, std::nullopt);
  EXPECT_EQ(port("y").kind, SymbolKind::Port);
  EXPECT_EQ(width_of(*r, 1, m, "p.valid"), 1u);
  EXPECT_EQ(width_of(*r, 1, m, "p.clk"), std::nullopt);
  EXPECT_EQ(width_of(*r, 1, m, "q.valid"), 1u);
  EXPECT_EQ(width_of(*r, 1, m, "k.ready"), 1u);
}

TEST(SemIfaceBuild, BoundInterfacePortsTakeTheConnectedView) {
  const auto r = run({{"bus.sv", kBus},
                      {"top.sv", kTop},
                      {"user.sv",
                       "module user (bus.src p, bus q, interface.snk g);\n"
                       "  logic [7:0] x;\n"
                       "  assign x = p.data;\n"
                       "  assign x = p.valid;\n"
                       "  assign x = q.data;\n"
                       "  assign x = g.data;\n"
                       "  assign x = g.ready;\n"
                       "endmodule\n"}});
  const StructId va = r->world.instances[1].at(r->item(1, "a")).view;
  auto binding = [&](const char* port, std::optional<std::string> modport) {
    return InterfacePortBinding{port, "bus", {{"W", 8}}, std::move(modport), va, true};
  };
  BuildContext ctx;
  ctx.target = r->decl(2, NodeKind::ModuleDecl, "user");
  ctx.port_bindings = {binding("p", "src"), binding("q", std::nullopt), binding("g", "snk")};
  const SemModel m = r->model_with_world(2, ctx);
  EXPECT_EQ(width_of(*r, 2, m, "p.data"), 8u);
  EXPECT_EQ(width_of(*r, 2, m, "q.data"), 8u);
  EXPECT_EQ(width_of(*r, 2, m, "g.data"), 8u);
  EXPECT_EQ(width_of(*r, 2, m, "g.ready"), 1u);
  // The modport narrowing is a fresh struct holding only the granted members.
  const Symbol& p = m.scopes.symbol(*m.scopes.resolve(*m.scopes.scope_of(r->expr(2, "p.data")), "p"));
  ASSERT_TRUE(p.ty.struct_id.has_value());
  EXPECT_EQ(member_names(m.structs.at(*p.ty.struct_id)), (std::vector<std::string>{"data", "ready", "valid"}));
  EXPECT_EQ(*p.ty.struct_id, m.structs.size() - 2);

  // Two bindings of one port, or a binding that is not scalar: no view.
  ctx.port_bindings = {binding("q", std::nullopt), binding("q", std::nullopt), binding("p", "src")};
  ctx.port_bindings[2].scalar = false;
  const SemModel twice = r->model_with_world(2, ctx);
  EXPECT_EQ(width_of(*r, 2, twice, "q.data"), std::nullopt);
  // A port that names its interface does not look at the binding's scalar
  // flag: the connected view through the same modport still holds.
  EXPECT_EQ(width_of(*r, 2, twice, "p.data"), 8u);
  // A generic port needs a scalar binding.
  ctx.port_bindings = {binding("g", "snk")};
  ctx.port_bindings[0].scalar = false;
  const SemModel arrayed = r->model_with_world(2, ctx);
  EXPECT_EQ(width_of(*r, 2, arrayed, "g.data"), std::nullopt);
  // Without the target the bindings are not consulted.
  ctx.target.reset();
  ctx.port_bindings = {binding("p", "src")};
  const SemModel untargeted = r->model_with_world(2, ctx);
  EXPECT_EQ(width_of(*r, 2, untargeted, "p.data"), std::nullopt);
  EXPECT_EQ(width_of(*r, 2, untargeted, "p.valid"), 1u);
}

// The symbol `name` as seen from inside module `module` of unit u.
const Symbol& in_module(const Run& r, std::size_t u, const SemModel& m, std::string_view module, std::string_view name) {
  const NodeId header = *r.trees[u].first_child_of(r.decl(u, NodeKind::ModuleDecl, module), NodeKind::ModuleHeader);
  auto id = m.scopes.resolve(*m.scopes.scope_of(header), name);
  if (!id) {
    ADD_FAILURE() << "no symbol " << name;
    static const Symbol none;
    return none;
  }
  return m.scopes.symbol(*id);
}

TEST(SemIfaceBuild, TypedefOfTheInterfaceNameMakesAPlainPort) {
  const auto r = run({{"bus.sv", kBus},
                      {"t.sv",
                       "typedef logic [2:0] bus;\n"
                       "module t (bus q, r, input s);\n"
                       "endmodule\n"}});
  const SemModel m = r->model_with_world(1);
  for (const char* name : {"q", "r"}) {
    SCOPED_TRACE(name);
    const Symbol& p = in_module(*r, 1, m, "t", name);
    EXPECT_EQ(p.kind, SymbolKind::Port);
    EXPECT_EQ(p.ty.width().get(), 3u);
  }
  EXPECT_EQ(in_module(*r, 1, m, "t", "s").ty.width().get(), 1u);
}

TEST(SemIfaceBuild, SecondInstanceOfOneNameIsAPlainInstance) {
  const auto r = run({{"bus.sv", kBus},
                      {"t.sv",
                       "module t;\n"
                       "  logic clk;\n"
                       "  bus i (.clk(clk));\n"
                       "  bus i (.clk(clk));\n"
                       "endmodule\n"}});
  ASSERT_EQ(r->world.instances[1].size(), 2u);
  const SemModel m = r->model_with_world(1);
  std::vector<SymbolKind> kinds;
  std::vector<bool> viewed;
  for (const Symbol& s : m.scopes.symbols) {
    if (s.name != "i") continue;
    kinds.push_back(s.kind);
    viewed.push_back(s.ty.struct_id.has_value());
  }
  EXPECT_EQ(kinds, (std::vector<SymbolKind>{SymbolKind::InterfaceInstance, SymbolKind::Instance}));
  EXPECT_EQ(viewed, (std::vector<bool>{true, false}));
}

}  // namespace
