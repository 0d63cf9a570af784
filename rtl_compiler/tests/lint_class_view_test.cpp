// The class queries the UVM rules share: formal names of a method header,
// and the class property a call is made on once formals and locals in scope
// have hidden theirs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rtl_compiler/rules/view/class.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

namespace rc = quor_rtl_compiler::rules::ctx;
namespace rv = quor_rtl_compiler::rules::view;
namespace sem = quor_rtl_compiler::sem;

struct Parsed {
  sem_support::Unit unit;
  rc::UnitRef ref;
  sem::ClassWorld world;
};

std::unique_ptr<Parsed> parse_class(const std::string& text) {
  auto p = std::make_unique<Parsed>();
  p->unit = sem_support::build(text);
  p->ref = rc::UnitRef{&p->unit.p->map, &p->unit.p->tokens, &p->unit.p->tree};
  const std::vector<sem::ClassUnit> units{{&p->unit.p->map, &p->unit.p->tokens, &p->unit.p->tree}};
  p->world = sem::ClassWorld::from_units(units);
  return p;
}

TEST(LintClassView, FormalNamesOfAMethodHeader) {
  struct Case {
    const char* name;
    std::string method;
    std::vector<std::string> formals;
  };
  const Case cases[] = {
      {"default value and a ref of a user type", "function void f(input int a = 3, ref my_t b); endfunction",
       {"a", "b"}},
      {"the name before a default expression", "function void f(int unsigned n = W - 1); endfunction", {"n"}},
      {"no formal list", "function void f; endfunction", {}},
      {"empty formal list", "task t(); endtask", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = parse_class("class c;\n  " + c.method + "\nendclass\n");
    ASSERT_EQ(p->world.bodies.size(), 1u);
    EXPECT_EQ(rv::method_formals(p->ref, p->world.bodies[0].node), c.formals);
  }
}

TEST(LintClassView, ReceiverOfACallHonoursFormalsAndLocalsInScope) {
  const auto p = parse_class(
      "class c;\n"
      "  int ap;\n"
      "  task t(int formal);\n"
      "    ap.write(1);\n"
      "    begin\n"
      "      int ap;\n"
      "      ap.write(2);\n"
      "      this.ap.write(3);\n"
      "    end\n"
      "    ap.write(4);\n"
      "    formal.write(5);\n"
      "    cfg.ap.write(6);\n"
      "    super.ap.write(7);\n"
      "    ap[0].write(8);\n"
      "    write(9);\n"
      "  endtask\n"
      "endclass\n");
  ASSERT_EQ(p->world.bodies.size(), 1u);
  const std::uint32_t body = p->world.bodies[0].node;
  const rv::MethodBindings bindings = rv::method_bindings(p->ref, body);
  std::vector<std::string> got;
  for (const rv::Call& call : rv::calls(p->ref, body)) {
    const auto r = rv::class_property_receiver(p->unit.p->tree, call, bindings);
    got.push_back(call.args.at(0).at(0) + ":" + r.value_or("-"));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"1:ap", "2:-", "3:ap", "4:ap", "5:-", "6:-", "7:-", "8:-", "9:-"}));
}

}  // namespace
