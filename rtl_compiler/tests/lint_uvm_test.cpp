// The UVM class rules, over small testbench classes that derive from a
// stand-in library package: factory registration of the right family, the
// component constructor, the phases of port connections and configuration
// reads, the driver's item handshake and analysis-port construction.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl_compiler/rules/view/class.hpp"
#include "rtl_compiler/tests/lint_rules_support.hpp"

namespace {

namespace en = quor_rtl_compiler::rules::engine;
namespace rc = quor_rtl_compiler::rules::ctx;
namespace rv = quor_rtl_compiler::rules::view;
namespace sem = quor_rtl_compiler::sem;
using lint_rules_support::Run;

// Just enough of the library's shape for the rules: names, packages and
// inheritance, nothing of its behaviour.
const std::string kLibrary = R"(`define uvm_object_utils(T) typedef int T``_object_id;
`define uvm_component_utils(T) typedef int T``_component_id;
`define uvm_component_utils_begin(T) typedef int T``_begin_id;
package uvm_pkg;
  class uvm_object;
    function new(string name = ""); endfunction
  endclass
  class uvm_component extends uvm_object;
    function new(string name, uvm_component parent); super.new(name); endfunction
  endclass
  class uvm_sequence_item extends uvm_object; endclass
  class uvm_driver #(type REQ = uvm_sequence_item) extends uvm_component; endclass
  class uvm_analysis_port #(type T = int) extends uvm_object; endclass
  class uvm_blocking_put_port #(type T = int) extends uvm_object; endclass
  class uvm_config_db #(type T = int);
    static function bit get(uvm_component c, string i, string f, ref T v); endfunction
  endclass
endpackage
import uvm_pkg::*;
)";

struct ClassRun {
  std::string text;
  std::unique_ptr<Run> run;
  std::vector<std::string> findings(en::RuleId rule) const {
    std::vector<std::string> out;
    for (const auto* d : run->of(rule)) out.push_back("[" + text.substr(d->span.start, d->span.end - d->span.start) + "] " + d->message);
    return out;
  }
};

ClassRun run_classes(const std::string& classes) {
  ClassRun r;
  r.text = kLibrary + classes;
  r.run = std::make_unique<Run>();
  Run& x = *r.run;
  x.unit = sem_support::build(r.text);
  x.units.push_back(rc::UnitRef{&x.unit.p->map, &x.unit.p->tokens, &x.unit.p->tree});
  const std::vector<sem::ClassUnit> class_units{{&x.unit.p->map, &x.unit.p->tokens, &x.unit.p->tree}};
  const sem::ClassWorld world = sem::ClassWorld::from_units(class_units);
  en::RunWorlds worlds;
  worlds.units = x.units;
  worlds.classes = &world;
  x.lint = en::lint_unit(x.unit.p->map, x.unit.p->tokens, x.unit.p->tree, x.unit.model, 0, worlds, x.sink, x.timings);
  return r;
}

struct Case {
  const char* name;
  std::string classes;
  std::vector<std::string> findings;
  std::vector<std::string> census;
};

void check(en::RuleId rule, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClassRun r = run_classes(c.classes);
    EXPECT_EQ(r.findings(rule), c.findings);
    EXPECT_EQ(r.run->census(rule), c.census);
  }
}

const std::string kUnknownBase = "class orphan extends missing_base; endclass\n";
const std::string kBlindHierarchy = "blind:class-hierarchy-unknown=1";
// The helper classes of a fixture are judged too.
const std::string kUserNotComponent = "n/a:not a uvm_component descendant=1";
const std::string kItemNotDriver = "n/a:not a uvm_driver descendant=1";

std::string component(const std::string& name, const std::string& body) {
  return "class " + name + " extends uvm_component;\n" + body + "endclass\n";
}

TEST(LintUvmRules, FactoryRegistrationOfTheWrongFamily) {
  check(7001, {
      {"component registered as an object", component("env", "  `uvm_object_utils(env)\n"),
       {"[`uvm_object_utils(env)] class 'env' uses 'uvm_object_utils', which registers a object; use "
        "'uvm_component_utils' for this inheritance chain"},
       {"judged=1"}},
      {"object registered as a component",
       "class item extends uvm_sequence_item;\n  `uvm_component_utils(item)\nendclass\n",
       {"[`uvm_component_utils(item)] class 'item' uses 'uvm_component_utils', which registers a component; use "
        "'uvm_object_utils' for this inheritance chain"},
       {"judged=1"}},
      {"both families: the first mismatch in source order",
       component("env", "  `uvm_component_utils_begin(env)\n  `uvm_object_utils(env)\n"),
       {"[`uvm_object_utils(env)] class 'env' uses 'uvm_object_utils', which registers a object; use "
        "'uvm_component_utils' for this inheritance chain"},
       {"judged=1"}},
      {"own family", component("env", "  `uvm_component_utils(env)\n"), {}, {"judged=1"}},
      {"a nested class's registration is its own",
       component("env", "  class inner extends uvm_sequence_item;\n    `uvm_object_utils(inner)\n  endclass\n"
                        "  `uvm_component_utils(env)\n"),
       {}, {"judged=2"}},
      {"no registration", component("env", ""), {}, {"judged=1"}},
      {"not a library class", "class plain;\n  `uvm_object_utils(plain)\nendclass\n", {},
       {"n/a:not a uvm_component/object class=1"}},
      {"base not known", kUnknownBase, {}, {kBlindHierarchy}},
  });
}

TEST(LintUvmRules, ComponentConstructorWithoutSuperNew) {
  const std::string msg =
      "uvm_component descendant 'env' has an explicit constructor that does not call super.new(name, parent)";
  const auto ctor = [](const std::string& body) {
    return component("env", "  function new(string name, uvm_component parent = null);\n    " + body +
                                "\n  endfunction\n");
  };
  check(7002, {
      {"name and parent passed on", ctor("super.new(name, parent);"), {}, {"judged=1"}},
      {"arguments swapped", ctor("super.new(parent, name);"), {"[super.new(parent, name);] " + msg}, {"judged=1"}},
      {"parent dropped", ctor("super.new(name);"), {"[super.new(name);] " + msg}, {"judged=1"}},
      {"no call at all", ctor("int x;"), {"[int x;] " + msg}, {"judged=1"}},
      {"no constructor", component("env", ""), {}, {"n/a:no explicit constructor=1"}},
      {"a body not understood", ctor("randcase 1: name = \"\"; endcase\n    super.new(parent, name);"), {},
       {"blind:class-method-body-incomplete=1"}},
      {"an object's constructor is not judged",
       "class item extends uvm_sequence_item;\n  function new(string name = \"\"); endfunction\nendclass\n", {},
       {"n/a:not a uvm_component descendant=1"}},
      {"base not known", kUnknownBase, {}, {kBlindHierarchy}},
  });
}

TEST(LintUvmRules, TlmConnectionOutsideConnectPhase) {
  const std::string ports =
      "  uvm_blocking_put_port #(int) port;\n  mine_port user_port;\n  uvm_analysis_port #(int) ap;\n";
  const std::string user = "class mine_port; function void connect(int p); endfunction endclass\n";
  const auto in = [&](const std::string& method, const std::string& body) {
    return user + component("env", ports + "  function void " + method + "(int phase);\n    " + body +
                                       "\n  endfunction\n");
  };
  check(7003, {
      {"connect_phase", in("connect_phase", "port.connect(other);"), {}, {"judged=1", kUserNotComponent}},
      {"build_phase", in("build_phase", "port.connect(other);"),
       {"[port.connect(other)] TLM endpoint 'port' is connected in 'build_phase', not connect_phase"}, {"judged=1", kUserNotComponent}},
      {"through this", in("run_phase", "this.ap.connect(other);"),
       {"[this.ap.connect(other)] TLM endpoint 'ap' is connected in 'run_phase', not connect_phase"}, {"judged=1", kUserNotComponent}},
      {"a method that is not a phase", in("wire_up", "port.connect(other);"), {},
       {"blind:class-phase-call-context-unknown=1", kUserNotComponent}},
      {"a port of a user class", in("build_phase", "user_port.connect(1);"), {}, {"judged=1", kUserNotComponent}},
      {"a local of the same name", in("build_phase", "mine_port port;\n    port.connect(1);"), {}, {"judged=1", kUserNotComponent}},
      {"not a component", "class item extends uvm_sequence_item; endclass\n", {},
       {"n/a:not a uvm_component descendant=1"}},
  });
}

TEST(LintUvmRules, ConfigurationReadOutsideBuildPhase) {
  const std::string other =
      "package other; class uvm_config_db #(type T = int); static function bit get(int a); endfunction endclass "
      "endpackage\n";
  const auto in = [&](const std::string& method, const std::string& call) {
    return other + component("env", "  int v;\n  task " + method + "(int phase);\n    " + call + "\n  endtask\n");
  };
  const std::string get = "uvm_config_db#(int)::get(this, \"\", \"v\", v);";
  check(7004, {
      {"build_phase", in("build_phase", get), {}, {"judged=1", kUserNotComponent}},
      {"run_phase", in("run_phase", get),
       {"[uvm_config_db#(int)::get(this, \"\", \"v\", v)] uvm_component descendant 'env' calls uvm_config_db::get "
        "in 'run_phase', not build_phase"},
       {"judged=1", kUserNotComponent}},
      {"a method that is not a phase", in("configure_me", get), {}, {"blind:class-phase-call-context-unknown=1", kUserNotComponent}},
      {"a class of the same name elsewhere", in("run_phase", "other::uvm_config_db#(int)::get(1);"), {},
       {"judged=1", kUserNotComponent}},
      {"base not known", kUnknownBase, {}, {kBlindHierarchy}},
  });
}

TEST(LintUvmRules, DriverItemProtocol) {
  const auto driver = [](const std::string& body) {
    return "class item extends uvm_sequence_item; endclass\n"
           "class drv extends uvm_driver #(item);\n  task run_phase(int phase);\n" +
           body + "\n  endtask\nendclass\n";
  };
  const std::string pre = "uvm_driver descendant 'drv' has an unbalanced item protocol: ";
  check(7005, {
      {"one item at a time",
       driver("    forever begin\n      seq_item_port.get_next_item(req);\n      seq_item_port.item_done();\n    end"),
       {}, {"judged=1", kItemNotDriver}},
      {"two gets in a row",
       driver("    seq_item_port.get_next_item(req);\n    seq_item_port.get_next_item(req);\n    seq_item_port.item_done();"),
       {"[seq_item_port.get_next_item(req)] " + pre + "get_next_item before the prior item_done"}, {"judged=1", kItemNotDriver}},
      {"done first", driver("    this.seq_item_port.item_done();"),
       {"[this.seq_item_port.item_done()] " + pre + "item_done without a pending get_next_item"}, {"judged=1", kItemNotDriver}},
      {"get never done", driver("    seq_item_port.get_next_item(req);"),
       {"[seq_item_port.get_next_item(req)] " + pre + "get_next_item has no following item_done"}, {"judged=1", kItemNotDriver}},
      {"done under a condition",
       driver("    seq_item_port.get_next_item(req);\n    if (req != null) seq_item_port.item_done();"), {},
       {"blind:class-control-flow-not-linear=1", kItemNotDriver}},
      {"a return in the body", driver("    seq_item_port.get_next_item(req);\n    return;"), {},
       {"blind:class-control-flow-not-linear=1", kItemNotDriver}},
      {"only try_next_item", driver("    seq_item_port.try_next_item(req);"), {},
       {kItemNotDriver, "n/a:run_phase does not use get_next_item/item_done=1"}},
      {"no run_phase", "class drv extends uvm_driver; endclass\n", {}, {"n/a:no run_phase body=1"}},
      {"not a driver", component("env", ""), {}, {"n/a:not a uvm_driver descendant=1"}},
  });
}

TEST(LintUvmRules, AnalysisPortWrittenButNeverConstructed) {
  const std::string msg = " in 'mon' is written but is never assigned new in its declaration or any complete method body";
  const auto mon = [](const std::string& props, const std::string& body) {
    return component("mon", props + "  task run_phase(int phase);\n    " + body + "\n  endtask\n");
  };
  const std::string one = "  uvm_analysis_port #(int) ap;\n";
  check(7006, {
      {"written, never constructed", mon(one, "ap.write(1);"),
       {"[uvm_analysis_port #(int) ap;] uvm_analysis_port 'ap'" + msg}, {"judged=1"}},
      {"constructed in the declaration", mon("  uvm_analysis_port #(int) ap = new(\"ap\", this);\n", "ap.write(1);"),
       {}, {"judged=1"}},
      {"constructed through this in any method",
       mon(one, "this.ap.write(1);\n  endtask\n  function void build_phase(int phase);\n    this.ap = new(\"ap\", this);"),
       {}, {"judged=1"}},
      {"first port assigned a factory value, second never",
       mon("  uvm_analysis_port #(int) a;\n  uvm_analysis_port #(int) b;\n",
           "a = make();\n    a.write(1);\n    b.write(2);"),
       {"[uvm_analysis_port #(int) b;] uvm_analysis_port 'b'" + msg}, {"judged=1"}},
      {"only assigned values of unknown origin", mon(one, "ap = make();\n    ap.write(1);"), {},
       {"blind:analysis-port-assignment-value-unknown=1"}},
      {"a local of the same name is constructed",
       mon(one, "begin\n      uvm_analysis_port #(int) ap;\n      ap = new(\"ap\", this);\n    end\n    ap.write(1);"),
       {"[uvm_analysis_port #(int) ap;] uvm_analysis_port 'ap'" + msg}, {"judged=1"}},
      {"never written", mon(one, ""), {}, {"n/a:analysis port is never written=1"}},
      {"a write through a longer chain", mon(one, "cfg.ap.write(1);"), {}, {"n/a:analysis port is never written=1"}},
      {"a write on an indexed port", mon(one, "ap[0].write(1);"), {}, {"n/a:analysis port is never written=1"}},
      {"a write through super", mon(one, "super.ap.write(1);"), {}, {"n/a:analysis port is never written=1"}},
      {"a write without a receiver", mon(one, "write(1);"), {}, {"n/a:analysis port is never written=1"}},
      {"new inside a conditional, by <=", mon(one, "ap <= b ? new(\"ap\", this) : null;\n    ap.write(1);"), {},
       {"judged=1"}},
      {"a compound assignment does not construct", mon(one, "ap += new;\n    ap.write(1);"),
       {"[uvm_analysis_port #(int) ap;] uvm_analysis_port 'ap'" + msg}, {"judged=1"}},
      {"constructed in an out-of-class definition",
       component("mon", one + "  extern function void build_phase(int phase);\n"
                              "  task run_phase(int phase); ap.write(1); endtask\n") +
           "function void mon::build_phase(int phase);\n  ap = new(\"ap\", this);\nendfunction\n",
       {}, {"judged=1"}},
      {"never written, with a body not understood", mon(one, "randcase 1: ap = null; endcase"), {},
       {"n/a:analysis port is never written=1"}},
      {"written, with a body not understood", mon(one, "ap.write(1);\n    randcase 1: ap = null; endcase"), {},
       {"blind:class-method-body-incomplete=1"}},
      {"no analysis port", mon("  int ap;\n", "ap.write(1);"), {}, {"n/a:no uvm_analysis_port property=1"}},
      {"base not known", kUnknownBase, {}, {kBlindHierarchy}},
  });
}

TEST(LintUvmRules, LibraryClassesAreNotJudged) {
  const ClassRun r = run_classes(component("env", ""));
  for (en::RuleId rule : {7001, 7002, 7003, 7004, 7005, 7006}) {
    const auto& counts = r.run->lint.census.counts;
    ASSERT_TRUE(counts.contains(rule)) << rule;
    EXPECT_EQ(counts.at(rule).seen, 1u) << rule;
  }
}

TEST(LintUvmRules, PhaseMethodNamesAreExact) {
  EXPECT_TRUE(rv::is_uvm_phase_method("run_phase"));
  EXPECT_TRUE(rv::is_uvm_phase_method("post_shutdown_phase"));
  EXPECT_FALSE(rv::is_uvm_phase_method("Run_phase"));
  EXPECT_FALSE(rv::is_uvm_phase_method("run_phase2"));
}

}  // namespace
