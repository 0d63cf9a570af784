// The class world over parsed units: collection, lookup, specialisation,
// inheritance and methods.
#include <gtest/gtest.h>

#include "rtl_compiler/sem/class.hpp"
#include "rtl_compiler/tests/parse_support.hpp"

namespace {

using namespace quor_rtl_compiler::sem;
using Texts = std::vector<std::string>;

struct World {
  std::vector<std::unique_ptr<parse_support::Parsed>> units;
  ClassWorld w;

  const ClassInfo& cls(std::string_view qualified) const {
    for (const ClassInfo& c : w.classes) {
      if (c.qualified_name == qualified) return c;
    }
    ADD_FAILURE() << "no class " << qualified;
    static const ClassInfo none;
    return none;
  }
  // "Known <qualified name>" or the reason's debug text.
  std::string show(const Resolution<ClassId>& r) const {
    return r.is_known() ? "Known " + w.classes.at(r.get()).qualified_name : r.reason().debug_text();
  }
  std::string show(const Resolution<SpecializedClass>& r) const {
    if (!r.is_known()) return r.reason().debug_text();
    std::string out = w.format_specialization(r.get()) + " =";
    for (const TypeExpr& a : r.get().args) out += (a.is_class() ? " C:" : " T:") + a.display();
    return out;
  }
  std::string show(const Resolution<std::vector<SpecializedClass>>& r) const {
    if (!r.is_known()) return r.reason().debug_text();
    std::string out;
    for (const SpecializedClass& s : r.get()) out += (out.empty() ? "" : " > ") + w.format_specialization(s);
    return out;
  }
};

World world(const std::vector<std::string>& texts) {
  World out;
  std::vector<ClassUnit> views;
  for (const std::string& t : texts) {
    out.units.push_back(parse_support::parse(t));
    const auto& p = *out.units.back();
    views.push_back(ClassUnit{&p.map, &p.tokens, &p.tree});
  }
  out.w = ClassWorld::from_units(views);
  return out;
}

std::string sem_support_fixture(std::string_view name) {
  std::ifstream in(std::string(QUOR_TEST_DATA_DIR) + "/sem/" + std::string(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_FALSE(ss.str().empty()) << name;
  return ss.str();
}

ClassType ref(std::string_view text) {
  TypeExpr e = TypeExpr::parse(text);
  EXPECT_TRUE(e.is_class()) << text;
  return e.cls;
}

TEST(SemClassWorld, CollectsClassesParametersAndBases) {
  const World u = world({
      "package pkg;\n"
      "  class fifo #(type T = int, U = bit, parameter int N = 8) extends base#(T); endclass\n"
      "  class two #(type T, parameter U); endclass\n"
      "endpackage\n"
      "class outer; class inner; endclass endclass\n"
      "package automatic apkg; class c; endclass endpackage\n"
      "class odd #(int, = 3, int unsigned [3:0] W = 2, type Q = ) extends 8; endclass\n"
      "module m; class in_mod; endclass endmodule\n"
      "class reset #(type T, = 3, U, parameter type V = int, W); endclass\n",
  });
  std::vector<std::string> names;
  for (const ClassInfo& c : u.w.classes) names.push_back(c.qualified_name);
  EXPECT_EQ(names, (Texts{"pkg::fifo", "pkg::two", "outer", "outer::inner", "apkg::c", "odd", "in_mod", "reset"}));
  for (std::size_t i = 0; i < u.w.classes.size(); ++i) EXPECT_EQ(u.w.classes[i].id, i);

  const ClassInfo& fifo = u.cls("pkg::fifo");
  EXPECT_EQ(fifo.name, "fifo");
  EXPECT_EQ(fifo.namespace_, Texts{"pkg"});
  ASSERT_EQ(fifo.params.size(), 3u);
  struct Param {
    const char* name;
    ParamKind kind;
    const char* text;
    std::optional<TypeExpr> def;
  };
  const Param want[] = {
      {"T", ParamKind::Type, "type T = int", TypeExpr::parse("int")},
      {"U", ParamKind::Type, "U = bit", TypeExpr::parse("bit")},
      {"N", ParamKind::Value, "parameter int N = 8", TypeExpr::of_text("8")},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(fifo.params[i].name, want[i].name);
    EXPECT_EQ(fifo.params[i].kind, want[i].kind);
    EXPECT_EQ(fifo.params[i].text, want[i].text);
    EXPECT_EQ(fifo.params[i].default_value, want[i].def);
  }
  ASSERT_TRUE(fifo.extends);
  EXPECT_EQ(*fifo.extends, ref("base#(T)"));
  EXPECT_TRUE(fifo.params[0].default_value->is_class());

  const ClassInfo& two = u.cls("pkg::two");
  ASSERT_EQ(two.params.size(), 2u);
  EXPECT_EQ(two.params[1].kind, ParamKind::Type);   // "parameter" goes before the bare-name rule
  EXPECT_FALSE(two.params[0].default_value);

  EXPECT_EQ(u.cls("outer::inner").namespace_, Texts{"outer"});
  EXPECT_EQ(u.cls("apkg::c").namespace_, Texts{"apkg"});
  EXPECT_TRUE(u.cls("in_mod").namespace_.empty());

  const ClassInfo& odd = u.cls("odd");
  ASSERT_EQ(odd.params.size(), 3u);
  EXPECT_EQ(odd.params[0].name, "int");
  EXPECT_EQ(odd.params[0].kind, ParamKind::Value);
  EXPECT_EQ(odd.params[1].name, "W");
  EXPECT_EQ(odd.params[1].default_value, TypeExpr::of_text("2"));
  EXPECT_EQ(odd.params[2].name, "Q");
  EXPECT_EQ(odd.params[2].default_value, TypeExpr::of_text(""));
  EXPECT_FALSE(odd.extends);   // "8" is not a class type

  EXPECT_EQ(u.w.classes_by_path.at(Texts{"outer", "inner"}), std::vector<ClassId>{3});

  // A segment without a declaration still sets the kind a bare name continues.
  const ClassInfo& reset = u.cls("reset");
  Texts kinds;
  for (const ClassParam& p : reset.params) kinds.push_back(p.name + (p.kind == ParamKind::Type ? ":type" : ":value"));
  EXPECT_EQ(kinds, (Texts{"T:type", "U:value", "V:type", "W:type"}));
}

TEST(SemClassWorld, RecordsImportsByNamespace) {
  const World u = world({
      "package p; import a::b::*, c::d; import pkg; endpackage\n"
      "module m; import q::*; endmodule\n"
      "module h import s::t; (); endmodule\n",
  });
  Texts keys;
  for (const auto& [ns, specs] : u.w.imports_by_namespace) keys.push_back(ns.empty() ? "<top>" : ns[0]);
  EXPECT_EQ(keys, (Texts{"<top>", "p"}));
  const auto& p = u.w.imports_by_namespace.at(Texts{"p"});
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], (ImportSpec{{"a", "b"}, std::nullopt}));
  EXPECT_EQ(p[1], (ImportSpec{{"c"}, "d"}));
  // Imports of modules count for the namespace around the module.
  EXPECT_EQ(u.w.imports_by_namespace.at(Texts{}),
            (std::vector<ImportSpec>{{{"q"}, std::nullopt}, {{"s"}, "t"}}));
}

TEST(SemClassWorld, ResolvesNamesThroughScopesAndImports) {
  const World u = world({
      "package p; package q; endpackage endpackage\n"
      "class C; endclass\n"
      "package p; class D; endclass endpackage\n"
      "package a; class C; class I; endclass endclass class E; endclass endpackage\n"
      "package b; class C; endclass endpackage\n"
      "package x; package a; endpackage endpackage\n"
      "package r; class C; endclass class F; endclass endpackage\n"
      "package imp1; import r::*; endpackage\n"
      "package imp2; import a::*; import b::*; endpackage\n"
      "package imp3; import a::E; import a::*; endpackage\n"
      "package imp4; import b::*; import a::*; endpackage\n"
      "import r::F;\n",
      "package dup; class C; endclass endpackage\n"
      "package dup; class C; endclass endpackage\n",
  });
  struct Case {
    const char* name;
    Texts path;
    Texts ns;
    const char* want;
  };
  const Case cases[] = {
      {"the enclosing scope wins over the top level", {"D"}, {"p", "q"}, "Known p::D"},
      {"a declared top-level class wins over imports", {"C"}, {"imp1"}, "Known C"},
      {"two wildcard imports of the same name", {"E"}, {"imp2"}, "Known a::E"},
      {"explicit and wildcard import of one class", {"E"}, {"imp3"}, "Known a::E"},
      {"imports of the top level reach every namespace", {"F"}, {"imp4"}, "Known r::F"},
      {"scoped path below an enclosing scope", {"C", "I"}, {"a"}, "Known a::C::I"},
      {"scoped path never goes through imports", {"C", "I"}, {"imp2"},
       "UnresolvedName { name: \"C::I\", context: \"imp2\" }"},
      {"unknown name reports the namespace", {"Z"}, {"p", "q"}, "UnresolvedName { name: \"Z\", context: \"p::q\" }"},
      {"duplicate declarations are ambiguous", {"C"}, {"dup"},
       "AmbiguousName { name: \"C\", candidates: [\"dup::C\", \"dup::C\"] }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(u.show(u.w.resolve_path(c.path, c.ns)), c.want);
  }
  EXPECT_EQ(u.show(u.w.class_named("dup::C")),
            "AmbiguousName { name: \"dup::C\", candidates: [\"dup::C\", \"dup::C\"] }");
  EXPECT_EQ(u.show(u.w.class_named("D")), "UnresolvedName { name: \"D\", context: \"\" }");
  EXPECT_EQ(u.show(u.w.class_named("a::C::I")), "Known a::C::I");
}

TEST(SemClassWorld, AmbiguousImportsListCandidatesInIdOrder) {
  const World u = world({
      "package b; class C; endclass endpackage\n"
      "package a; class C; endclass endpackage\n"
      "package p; import a::*; import b::*; endpackage\n"
      "package q; import a::*; endpackage\n",
  });
  EXPECT_EQ(u.show(u.w.resolve_path(Texts{"C"}, Texts{"p"})),
            "AmbiguousName { name: \"C\", candidates: [\"b::C\", \"a::C\"] }");
  EXPECT_EQ(u.show(u.w.resolve_path(Texts{"C"}, Texts{"q"})), "Known a::C");
}

TEST(SemClassWorld, SpecialisesReferences) {
  const World u = world({
      "class fifo #(type T = int, int N = 8); endclass\n"
      "class need #(type T, int N = $bits(T)); endclass\n"
      "class plain; endclass\n",
  });
  struct Case {
    const char* ref;
    const char* want;
  };
  const Case cases[] = {
      {"fifo", "fifo = C:int T:8"},
      {"fifo#(bit, 4)", "fifo#(bit,4) = C:bit T:4"},
      {"fifo#(bit)", "fifo#(bit) = C:bit T:8"},
      {"fifo#(.N(4))", "fifo#(int,4) = C:int T:4"},
      {"fifo#(.T())", "fifo#(int) = C:int T:8"},
      {"fifo#(.T(pkg::x))", "fifo#(pkg::x) = C:pkg::x T:8"},
      {"fifo#(bit, 4, 5)", "ArityMismatch { class_name: \"fifo\", expected: 2, actual: 3 }"},
      {"fifo#(.X(1))", "MalformedType { text: \"fifo#(.X (1))\" }"},
      {"fifo#(.T(bit), 4)", "MalformedType { text: \"fifo#(.T (bit),4)\" }"},
      {"fifo#(bit, .N(4))", "MalformedType { text: \"fifo#(bit,.N (4))\" }"},
      {"fifo#(.T(bit), .T(int))", "MalformedType { text: \"fifo#(.T (bit),.T (int))\" }"},
      {"fifo#(.T)", "MalformedType { text: \"fifo#(.T)\" }"},
      {"fifo#(.T(a)b)", "MalformedType { text: \"fifo#(.T (a) b)\" }"},
      {"plain#(.T(1))", "MalformedType { text: \"plain#(.T (1))\" }"},
      {"plain#(int)", "ArityMismatch { class_name: \"plain\", expected: 0, actual: 1 }"},
      {"need", "MissingTypeArgument { class_name: \"need\", parameter: \"T\" }"},
      {"need#(byte)", "need#(byte) = C:byte T:$bits (byte)"},
      {"nope#(int)", "UnresolvedName { name: \"nope\", context: \"\" }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    EXPECT_EQ(u.show(u.w.specialize_in(ref(c.ref), {})), c.want);
  }
  // Specialisations that bind the same values are equal however they display.
  const auto a = u.w.specialize_in(ref("fifo"), {});
  const auto b = u.w.specialize_in(ref("fifo#(int)"), {});
  ASSERT_TRUE(a.is_known() && b.is_known());
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get().shown, b.get().shown);
  EXPECT_EQ(std::hash<SpecializedClass>{}(a.get()), std::hash<SpecializedClass>{}(b.get()));
  const auto c = u.w.specialize_in(ref("fifo#(int, 9)"), {});
  ASSERT_TRUE(c.is_known());
  EXPECT_NE(a.get(), c.get());
  EXPECT_NE(std::hash<SpecializedClass>{}(a.get()), std::hash<SpecializedClass>{}(c.get()));
}

TEST(SemClassWorld, WalksInheritanceChains) {
  const World u = world({
      "package uvm; class uvm_object; endclass\n"
      "  class uvm_component extends uvm_object; endclass\n"
      "  class uvm_driver #(type REQ = int, type RSP = REQ) extends uvm_component; endclass\n"
      "endpackage\n"
      "package env; import uvm::*;\n"
      "  class drv extends uvm_driver#(item); endclass\n"
      "  class item; endclass\n"
      "endpackage\n"
      "class A extends A; endclass\n"
      "class X extends Y; endclass class Y extends X; endclass\n"
      "class D #(type T = int) extends T; endclass\n"
      "class P; endclass class B #(type T = int) extends P#(T); endclass\n"
      "class fifo #(type T = int) extends fifo; endclass\n"
      "class grow #(type T = int) extends grow#(grow#(T)); endclass\n"
      "class wrap #(type T = int) extends base#(T); endclass class base #(type U = bit); endclass\n"
      "class txt #(int N = 1) extends N; endclass\n",
  });
  struct Case {
    const char* name;
    const char* ref;
    std::optional<std::string> context;
    const char* want;
  };
  const Case cases[] = {
      {"base resolved in the derived class's namespace, through its imports", "drv", "env::drv",
       "drv > uvm_driver#(item) > uvm_component > uvm_object"},
      {"a class extending itself", "A", std::nullopt, "Cycle { chain: [\"A\", \"A\"] }"},
      {"two classes extending each other", "X", std::nullopt, "Cycle { chain: [\"X\", \"Y\", \"X\"] }"},
      {"a default substituted into the base", "D", std::nullopt, "UnresolvedName { name: \"int\", context: \"\" }"},
      {"arity of the base", "B", std::nullopt, "ArityMismatch { class_name: \"P\", expected: 0, actual: 1 }"},
      {"equal specialisations written differently", "fifo#(int)", std::nullopt,
       "Cycle { chain: [\"fifo#(int)\", \"fifo\"] }"},
      {"parameters substituted into the base", "wrap#(logic)", std::nullopt, "wrap#(logic) > base#(logic)"},
      {"a base that is not a class after substitution", "txt", std::nullopt, "MalformedType { text: \"1\" }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ClassId> ctx;
    if (c.context) ctx = u.cls(*c.context).id;
    EXPECT_EQ(u.show(u.w.hierarchy(ref(c.ref), ctx)), c.want);
  }
  EXPECT_EQ(u.show(u.w.hierarchy_for_class(u.cls("uvm::uvm_driver").id)),
            "uvm_driver > uvm_component > uvm_object");
  EXPECT_EQ(u.show(u.w.hierarchy_for_class(u.cls("env::drv").id)),
            "drv > uvm_driver#(item) > uvm_component > uvm_object");

  // A base that grows its own arguments never repeats; the walk stops.
  const auto g = u.w.hierarchy(ref("grow"), std::nullopt);
  ASSERT_FALSE(g.is_known());
  const auto* cycle = std::get_if<UnknownReason::Cycle>(&g.reason().value);
  ASSERT_NE(cycle, nullptr);
  EXPECT_EQ(cycle->chain.size(), ClassWorld::kMaxHierarchy + 1);
  EXPECT_EQ(cycle->chain[1], "grow#(grow#(int))");
}

TEST(SemClassWorld, MatchesOutOfClassBodiesToPrototypes) {
  const World u = world({
      "class C;\n"
      "  extern function void f();\n"
      "  extern function void g(); extern function void g();\n"
      "  extern task t();\n"
      "  extern function void h();\n"
      "  function void h(); endfunction\n"
      "endclass\n"
      "function void C::f(); endfunction\n"
      "task C::f(); endtask\n"
      "function void C::g(); endfunction\n"
      "function void D::g(); endfunction\n",
      "package p; class C; extern function int k(); endclass\n"
      "  function int C::k(); return 1; endfunction endpackage\n"
      "task C::t(); endtask\n",
  });
  Texts protos;
  for (const MethodPrototype& p : u.w.prototypes) {
    protos.push_back(p.key.class_ + "::" + p.key.name + (p.key.kind == MethodKind::Task ? " task" : ""));
    EXPECT_EQ(p.id, protos.size() - 1);
  }
  EXPECT_EQ(protos, (Texts{"C::f", "C::g", "C::g", "C::t task", "C::h", "p::C::k"}));
  EXPECT_EQ(u.w.prototypes_by_key.at(MethodKey{"C", "g", MethodKind::Function}), (std::vector<std::uint32_t>{1, 2}));

  struct Want {
    const char* name;
    bool out;
    std::uint32_t unit;
    const char* owner;
    std::optional<std::string> prototype;   // "#id" or a reason; absent for in-class bodies
    bool has_key;
  };
  const Want want[] = {
      {"h", false, 0, "Known C", std::nullopt, false},
      {"f", true, 0, "Known C", "#0", true},
      {"f", true, 0, "Known C", "MissingPrototype { key: \"C::f\" }", true},
      {"g", true, 0, "Known C", "AmbiguousPrototype { key: \"C::g\", candidates: 2 }", true},
      {"g", true, 0, "UnresolvedName { name: \"D\", context: \"\" }",
       "UnresolvedName { name: \"D\", context: \"\" }", false},
      {"k", true, 1, "Known p::C", "#5", true},
      {"t", true, 1, "Known C", "#3", true},
  };
  ASSERT_EQ(u.w.bodies.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const MethodBody& b = u.w.bodies[i];
    const Want& w = want[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(b.id, i);
    EXPECT_EQ(b.name, w.name);
    EXPECT_EQ(b.out_of_class, w.out);
    EXPECT_EQ(b.unit, w.unit);
    EXPECT_EQ(u.show(b.owner), w.owner);
    ASSERT_EQ(b.prototype.has_value(), w.prototype.has_value());
    if (b.prototype) {
      EXPECT_EQ(b.prototype->is_known() ? "#" + std::to_string(b.prototype->get()) : b.prototype->reason().debug_text(),
                *w.prototype);
    }
    EXPECT_EQ(b.key.has_value(), w.has_key);
    EXPECT_EQ(u.w.body_by_node.at({b.unit, b.node}), b.id);
    EXPECT_EQ(u.units[b.unit]->tree.node(b.node).kind, quor_rtl_compiler::cst::NodeKind::ClassSubroutineBody);
  }
  EXPECT_EQ(u.w.bodies[2].kind, MethodKind::Task);
}

TEST(SemClassWorld, DebugTextOfReasons) {
  struct Case {
    UnknownReason reason;
    const char* text;
  };
  const Case cases[] = {
      {{UnknownReason::UnresolvedName{"uvm_driver", "pkg"}}, "UnresolvedName { name: \"uvm_driver\", context: \"pkg\" }"},
      {{UnknownReason::Cycle{{"A", "B", "A"}}}, "Cycle { chain: [\"A\", \"B\", \"A\"] }"},
      {{UnknownReason::Cycle{}}, "Cycle { chain: [] }"},
      {{UnknownReason::ArityMismatch{"uvm_driver", 1, 2}},
       "ArityMismatch { class_name: \"uvm_driver\", expected: 1, actual: 2 }"},
      {{UnknownReason::NoMethodContext{}}, "NoMethodContext"},
      {{UnknownReason::MalformedType{"a\\b\"c\td\re\nf"}}, "MalformedType { text: \"a\\\\b\\\"c\\td\\re\\nf\" }"},
      {{UnknownReason::MalformedType{std::string("n\0x", 3)}}, "MalformedType { text: \"n\\0x\" }"},
      {{UnknownReason::MalformedType{"\x01\xC3\xA9" "e\xCC\x81\xC2\xA0 "}},
       "MalformedType { text: \"\\u{1}\xC3\xA9" "e\\u{301}\\u{a0} \" }"},
      {{UnknownReason::MissingPrototype{"C::f"}}, "MissingPrototype { key: \"C::f\" }"},
      {{UnknownReason::AmbiguousPrototype{"C::g", 2}}, "AmbiguousPrototype { key: \"C::g\", candidates: 2 }"},
      {{UnknownReason::MissingTypeArgument{"C", "T"}}, "MissingTypeArgument { class_name: \"C\", parameter: \"T\" }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.reason.debug_text(), c.text);
  }
}

TEST(SemClassWorld, SkipsUnreadableMethodsAndNamelessClasses) {
  const World u = world({
      "class C;\n"
      "  function void plain(); endfunction\n"
      "  pure virtual function void pv();\n"
      "endclass\n",
  });
  ASSERT_EQ(u.w.bodies.size(), 1u);
  EXPECT_EQ(u.w.bodies[0].name, "plain");
  EXPECT_TRUE(u.w.prototypes.empty());   // no "extern": recorded nowhere
}

}  // namespace

namespace {

TEST(SemClassWorld, LibraryAndEnvironmentFixture) {
  const World u = world({sem_support_fixture("classes.sv")});
  EXPECT_EQ(u.units[0]->diags(), "");
  struct Case {
    const char* cls;
    const char* chain;
  };
  const Case cases[] = {
      {"base_pkg::object", "object"},
      {"base_pkg::driver", "driver > component > object"},
      {"base_pkg::fifo::slot", "slot"},
      {"env_pkg::packet", "packet > object"},
      {"env_pkg::pkt_driver", "pkt_driver > driver#(packet) > component > object"},
      {"env_pkg::deep_fifo", "deep_fifo > fifo#(int,64)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    EXPECT_EQ(u.show(u.w.hierarchy_for_class(u.cls(c.cls).id)), c.chain);
  }
  // The driver's second parameter defaults to the first, bound here.
  const auto spec = u.w.specialize_in(TypeExpr::parse("driver#(packet)").cls, Texts{"env_pkg"});
  EXPECT_EQ(u.show(spec), "driver#(packet) = C:packet C:packet");

  Texts bodies;
  for (const MethodBody& b : u.w.bodies) {
    std::string proto = "-";
    if (b.prototype) proto = b.prototype->is_known() ? u.w.prototypes.at(b.prototype->get()).key.class_
                                                     : b.prototype->reason().debug_text();
    bodies.push_back(b.name + (b.out_of_class ? " out " : " in ") + proto);
  }
  EXPECT_EQ(bodies, (Texts{
                        "get_name in -",
                        "get_name out base_pkg::object",
                        "new out base_pkg::component",
                        "run_phase out base_pkg::component",
                        "run_phase out base_pkg::driver",
                        "run_phase out env_pkg::pkt_driver",
                        "f out UnresolvedName { name: \"env_pkg::missing\", context: \"\" }",
                    }));
}

}  // namespace
