// The design index: names to declarations across all units of a design.
#include <gtest/gtest.h>

#include "rtl_compiler/tests/design_support.hpp"

namespace {

using design_support::make_design;
using K = quor_rtl_compiler::design::Resolution::Kind;

TEST(DesignIndex, ResolvesEachNameByHowOftenItIsDeclared) {
  struct Case {
    const char* name;
    std::vector<std::string> units;
    const char* lookup;
    K expected;
  };
  const Case cases[] = {
      {"one module", {"module fifo; endmodule"}, "fifo", K::Module},
      {"module in two files", {"module fifo; endmodule", "module fifo; endmodule"}, "fifo", K::ModuleDeclaredTwice},
      {"module twice in one file", {"module fifo; endmodule module fifo; endmodule"}, "fifo", K::ModuleDeclaredTwice},
      {"module wins over interface", {"interface x; endinterface", "module x; endmodule"}, "x", K::Module},
      {"interface", {"interface bus; endinterface"}, "bus", K::Interface},
      {"interface in two units", {"interface bus; endinterface", "interface bus; endinterface"}, "bus",
       K::InterfaceDeclaredTwice},
      {"letter case matters", {"module Fifo; endmodule"}, "fifo", K::NotGiven},
      {"unnamed declaration is not indexed", {"module ; endmodule"}, "", K::NotGiven},
      {"no units", {}, "fifo", K::NotGiven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = make_design(c.units);
    const auto r = d->index.resolve(c.lookup);
    EXPECT_EQ(r.kind, c.expected);
    EXPECT_EQ(r.target.has_value(), c.expected == K::Module || c.expected == K::Interface);
  }
}

TEST(DesignIndex, ListsDeclarationsInUnitThenSourceOrder) {
  auto d = make_design({"module b; endmodule module a; endmodule", "interface i; endinterface module a; endmodule"});
  ASSERT_EQ(d->index.modules.size(), 2u);
  EXPECT_EQ(d->index.modules.begin()->first, "a");
  const auto& a = d->index.modules.at("a");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].unit, 0u);
  EXPECT_EQ(a[1].unit, 1u);
  EXPECT_TRUE(d->index.interfaces_declared_twice.empty());
  // A target points at its own unit's declaration node.
  const auto t = d->target("b");
  EXPECT_EQ(t.unit_index, 0u);
  EXPECT_EQ(d->unit(0).cst.node(t.decl).kind, quor_rtl_compiler::cst::NodeKind::ModuleDecl);
  EXPECT_EQ(design_support::design::decl_name(d->map, t.tokens(), t.tree(), t.decl), "b");
}

}  // namespace
