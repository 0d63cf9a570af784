// Realistic designs and testbenches parse without a finding, losslessly.
#include "rtl_compiler/tests/parse_support.hpp"

namespace {

using parse_support::parse;
using parse_support::read_fixture;
namespace cst = quor_rtl_compiler::cst;
using cst::NodeKind;

struct Fixture {
  const char* file;
  std::vector<std::pair<NodeKind, std::size_t>> at_least;
};

TEST(ParseFixtures, RealWorldSourcesParseCleanly) {
  const std::vector<Fixture> cases = {
      {"cpu_core.sv",
       {{NodeKind::ModuleDecl, 3}, {NodeKind::InstanceDecl, 2}, {NodeKind::GenerateFor, 1},
        {NodeKind::PropertyDecl, 1}, {NodeKind::ConcurrentAssert, 2}, {NodeKind::CaseStmt, 2}}},
      {"pkg_design.sv",
       {{NodeKind::PackageDecl, 2}, {NodeKind::InterfaceDecl, 1}, {NodeKind::ModportDecl, 2},
        {NodeKind::TypedefDecl, 6}, {NodeKind::InterfacePort, 1}}},
      {"uvm_tb.sv",
       {{NodeKind::ClassDecl, 9}, {NodeKind::ConstraintDecl, 4}, {NodeKind::ClassMethodDefinition, 1},
        {NodeKind::ForkStmt, 1}, {NodeKind::RandomizeWithExpr, 1}, {NodeKind::WithExpr, 1},
        {NodeKind::ForeachStmt, 1}, {NodeKind::CovergroupDecl, 1}}},
  };
  for (const Fixture& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = parse(read_fixture(c.file));
    EXPECT_EQ(r->diags(), "");
    EXPECT_EQ(r->count(NodeKind::Error), 0u) << r->shape_of(NodeKind::Error);
    r->expect_lossless();
    for (auto [kind, n] : c.at_least) {
      EXPECT_GE(r->count(kind), n) << cst::node_kind_name(kind);
    }
  }
}

}  // namespace
