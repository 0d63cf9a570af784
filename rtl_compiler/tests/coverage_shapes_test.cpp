// Construct shape validators over real parse trees: statements, event
// controls, paths, expression forms, class members, methods and constraints.
#include <gtest/gtest.h>

#include <string>

#include "rtl_compiler/coverage/shapes.hpp"
#include "rtl_compiler/tests/parse_support.hpp"

namespace {

namespace cov = quor_rtl_compiler::coverage;
namespace cst = quor_rtl_compiler::cst;
using K = cst::NodeKind;

struct Tree {
  std::unique_ptr<parse_support::Parsed> p;
  // The first node of the kind in pre-order (the root when there is none).
  cst::NodeId first(K kind) const {
    for (cst::NodeId n : p->tree.descendants(p->tree.root)) {
      if (p->tree.node(n).kind == kind) return n;
    }
    ADD_FAILURE() << "no " << cst::node_kind_name(kind) << " in\n" << p->text();
    return p->tree.root;
  }
};

Tree parse(std::string text) { return Tree{parse_support::parse(std::move(text))}; }

// A statement inside a class task, where every statement form is parsed.
bool statement_valid(std::string_view stmt, K kind) {
  const Tree t = parse("class C; task t(); " + std::string(stmt) + "\nendtask\nendclass\n");
  return cov::procedural_item_shape_valid(t.p->tree, t.p->tokens, t.first(kind));
}

TEST(CoverageShapes, ProceduralStatements) {
  struct Case {
    std::string_view stmt;
    K kind;
    bool valid;
  };
  const Case cases[] = {
      {"begin x = 1; y <= 2; end", K::StmtBlock, true},
      {"if (a) x = 1; else x = 2;", K::IfStmt, true},
      {"case (s) 0: x = 1; default: x = 0; endcase", K::CaseStmt, true},
      {"for (int i = 0; i < 4; i++) x = i;", K::ForStmt, true},
      {"repeat (3) @(posedge clk) x = 1;", K::RepeatStmt, true},
      {"forever #1 x = ~x;", K::ForeverStmt, true},
      {"fork x = 1; join_none", K::ForkStmt, true},
      {"fork : f x = 1; join_any : f", K::ForkStmt, true},
      {"disable fork;", K::DisableForkStmt, true},
      {"-> a.b[2];", K::EventTriggerStmt, true},
      {"-> a[i + 1];", K::EventTriggerStmt, false},
      {"wait (done) x = 1;", K::WaitStmt, true},
      {"wait fork;", K::WaitStmt, true},
      {"foreach (arr[i]) x = arr[i];", K::ForeachStmt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stmt);
    EXPECT_EQ(statement_valid(c.stmt, c.kind), c.valid);
  }
}

TEST(CoverageShapes, EventControls) {
  struct Case {
    std::string_view head;
    bool valid;
  };
  const Case cases[] = {{"always @* x = a;", true},
                        {"always @(*) x = a;", true},
                        {"always @(posedge clk or negedge rst) x = a;", true},
                        {"always @(a) x = a;", true},
                        {"always @(* ) x = a;", true},
                        {"always @() x = a;", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    const Tree t = parse("module m; " + std::string(c.head) + "\nendmodule\n");
    EXPECT_EQ(cov::event_control_shape_valid(t.p->tree, t.p->tokens, t.first(K::EventControl)), c.valid);
  }
}

TEST(CoverageShapes, StatementGroupsPairEventControlsWithTheNextStatement) {
  const Tree t = parse("module m; initial begin @(posedge clk) x = 1; y = 2; @(negedge clk) end\nendmodule\n");
  const cst::NodeId block = t.first(K::StmtBlock);
  EXPECT_EQ(cov::statement_groups(t.p->tree, t.p->tokens, block, 0), (std::vector<bool>{true, true, false}));
  // Children before the start offset, event controls included, are passed over.
  const cst::NodeId second = t.first(K::BlockingAssign);
  const std::uint32_t after_first = t.p->tree.node(second).span.end;
  EXPECT_EQ(cov::statement_groups(t.p->tree, t.p->tokens, block, after_first), (std::vector<bool>{true, false}));
  EXPECT_FALSE(cov::procedural_list_shape_valid(t.p->tree, t.p->tokens, block));
}

TEST(CoverageShapes, UpdateExpressions) {
  struct Case {
    std::string_view stmt;
    bool valid;
  };
  const Case cases[] = {
      {"i++", true},        {"++i", true},           {"a.b[3]++", true},     {"this.n++", true},
      {"a[f(i, j)]++", true},  {"p::q.r++", true},     {"$root.top.n++", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stmt);
    const Tree t = parse("class C; task t(); x = " + std::string(c.stmt) + ";\nendtask\nendclass\n");
    EXPECT_EQ(cov::update_expr_shape_valid(t.p->tree, t.p->tokens, t.p->map, t.first(K::UpdateExpr)), c.valid);
  }
}

// Forms the parser leaves unsupported, judged as if they had parsed as an
// update expression: the node keeps the same tokens.
TEST(CoverageShapes, UpdateExpressionsOutsideTheModelledPaths) {
  struct Case {
    std::string_view expr;
    bool valid;
  };
  const Case cases[] = {
      {"a[]++", false},  {"this++", false},  {"$root++", false},
      {"$unit.n++", false}, {"a.b::c++", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    Tree t = parse("class C; task t(); x = " + std::string(c.expr) + ";\nendtask\nendclass\n");
    const cst::NodeId assign = t.first(K::BlockingAssign);
    std::optional<cst::NodeId> rhs;
    for (const cst::Child& ch : t.p->tree.child_tokens(assign)) {
      if (ch.is_node()) rhs = ch.id;   // the last child node: the right-hand side
    }
    ASSERT_TRUE(rhs.has_value());
    ASSERT_EQ(t.p->map.pspan_text(t.p->tree.node(*rhs).span), c.expr);
    // A clean stand-in: every node below becomes a name, the root the update.
    for (cst::NodeId d : t.p->tree.descendants(*rhs)) t.p->tree.nodes[d].kind = K::NameRef;
    t.p->tree.nodes[*rhs].kind = K::UpdateExpr;
    EXPECT_EQ(cov::update_expr_shape_valid(t.p->tree, t.p->tokens, t.p->map, *rhs), c.valid);
  }
}

TEST(CoverageShapes, TokenTails) {
  const Tree t = parse("module m; initial x = (a)(b); initial y = {a}{b}; endmodule\n");
  std::vector<cst::TokenId> ids;
  for (cst::TokenId i = 0; i < t.p->tokens.tokens.size(); ++i) {
    if (!quor_rtl_compiler::lex::is_trivia(t.p->tokens.tokens[i].kind)) ids.push_back(i);
  }
  auto run = [&](std::string_view first, std::size_t n) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (t.p->token_text(ids[i]) == first) return std::vector<cst::TokenId>(ids.begin() + i, ids.begin() + i + n);
    }
    return std::vector<cst::TokenId>{};
  };
  EXPECT_FALSE(cov::balanced_parenthesized_tail(t.p->tokens, run("(", 6)));   // ( a ) ( b )
  EXPECT_TRUE(cov::balanced_parenthesized_tail(t.p->tokens, run("(", 3)));    // ( a )
  EXPECT_FALSE(cov::balanced_parenthesized_tail(t.p->tokens, std::vector<cst::TokenId>{}));
  EXPECT_TRUE(cov::balanced_delimited_tail(t.p->tokens, run("{", 6)));        // { a } { b }
}

TEST(CoverageShapes, ClassMethods) {
  struct Case {
    std::string_view method;
    bool valid;
  };
  const Case cases[] = {
      {"extern function void f();", true},
      {"function void f(); endtask", false},
      {"pure virtual function void f();", true},
      {"function void f(); endfunction", true},
      {"function new(); endfunction", true},
      {"task t(input int a = 1, output int b); endtask", true},
      {"task t(int a, ); endtask", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const Tree t = parse("class C;\n  " + std::string(c.method) + "\nendclass\n");
    EXPECT_EQ(cov::class_subroutine_valid(t.p->tree, t.p->tokens, t.first(K::SubroutineDecl)), c.valid);
  }
}

TEST(CoverageShapes, ClassMembersAndHeaders) {
  const Tree t = parse(
      "class C #(type T = int) extends base #(T);\n"
      "  int x;\n"
      "  ;\n"
      "  typedef int word;\n"
      "  constraint c { x > 0; if (x < 4) { x != 2; } else x == 9; }\n"
      "  covergroup cg; endgroup\n"
      "  function void f(); x = 1; endfunction\n"
      "endclass\n");
  const cst::NodeId decl = t.first(K::ClassDecl);
  EXPECT_TRUE(cov::class_header_valid(t.p->tree, t.p->tokens, t.p->map, decl));
  EXPECT_EQ(cov::class_member_items(t.p->tree, t.p->tokens, t.p->map, t.first(K::ClassBody)), cov::ItemCounts(5, 0));
  EXPECT_TRUE(cov::class_type_ref_shape_valid(t.p->tree, t.p->tokens, t.first(K::ClassTypeRef)));
  EXPECT_TRUE(cov::constraint_container_shape_valid(t.p->tree, t.p->tokens, t.first(K::ConstraintBody)));
}

TEST(CoverageShapes, Constraints) {
  struct Case {
    std::string_view body;
    bool valid;
  };
  const Case cases[] = {
      {"{ x > 0; }", true},
      {"{ }", false},                         // nothing to constrain
      {"{ foreach (a[i]) a[i] < 4; }", true},
      {"{ if (x) if (y) z == 1; }", false},   // a bare nested if as the branch
      {"{ soft x > 0; }", false},             // a keyword before the expression
      {"{ { x > 0; } }", false},              // a nested set directly in the container
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Tree t = parse("class C; rand int x; constraint k " + std::string(c.body) + "\nendclass\n");
    EXPECT_EQ(cov::constraint_container_shape_valid(t.p->tree, t.p->tokens, t.first(K::ConstraintBody)), c.valid);
  }
}

TEST(CoverageShapes, ClassMethodBodiesCountItemsAndPendingControls) {
  const Tree t = parse("class C; task t(); @(posedge clk) x = 1; y = 2; @(a) endtask\nendclass\n");
  EXPECT_EQ(cov::class_subroutine_body_items(t.p->tree, t.p->tokens, t.first(K::ClassSubroutineBody)),
            cov::ItemCounts(2, 1));
}

}  // namespace
