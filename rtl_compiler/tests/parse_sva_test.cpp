// Assertions: immediate, deferred and concurrent forms, property and
// sequence declarations, default clocking and disable.
#include "rtl_compiler/tests/parse_support.hpp"

namespace {

using parse_support::parse;
using quor_rtl_compiler::cst::NodeKind;

// Each row: the first node of its kind, its shape and the findings.
const auto run = parse_support::run_shapes;

std::string in_module(const std::string& items) { return "module m; " + items + " endmodule"; }
std::string initial(const std::string& body) { return in_module("initial begin " + body + " end"); }

TEST(ParseSva, ImmediateAssertions) {
  run({
      {"deferred with #0", initial("assert #0 (a);"), NodeKind::ImmediateAssert,
       "ImmediateAssert(assert # Literal(0) ( NameRef(a) ) ;)", ""},
      {"deferred with final and a fail branch", initial("assert final (b) else $error();"), NodeKind::ImmediateAssert,
       "ImmediateAssert(assert final ( NameRef(b) ) ActionBlock(else ExprStmt(CallExpr(NameRef($error) ArgList(( ))) ;)))",
       ""},
      {"pass and fail statements", initial("assert (e) x = 1; else x = 2;"), NodeKind::ImmediateAssert,
       "ImmediateAssert(assert ( NameRef(e) ) ActionBlock(BlockingAssign(NameRef(x) = Literal(1) ;) else "
       "BlockingAssign(NameRef(x) = Literal(2) ;)))",
       ""},
      {"a module-level immediate assertion", in_module("always_comb assume (c);"), NodeKind::ImmediateAssert,
       "ImmediateAssert(assume ( NameRef(c) ) ;)", ""},
      {"unclosed condition", initial("assert (a;"), NodeKind::ImmediateAssert, "ImmediateAssert(assert ( NameRef(a) ;)",
       "SV1005 '(' opened here has no matching ')'"},
  });
}

TEST(ParseSva, ConcurrentAssertionsAndDeclarations) {
  run({
      {"clock, disable, implication, ranged delay and a fail branch",
       in_module("assert property (@(posedge clk) disable iff (rst) a |-> ##[1:3] b) else $error(\"x\");"),
       NodeKind::ConcurrentAssert,
       "ConcurrentAssert(assert property ( PropertySpec(EventControl(@ ( EventExpr(posedge NameRef(clk)) )) "
       "DisableIff(disable iff ( NameRef(rst) )) PropertyExpr(NameRef(a) |-> ## [ 1 : 3 ] NameRef(b))) ) "
       "ActionBlock(else ExprStmt(CallExpr(NameRef($error) ArgList(( Literal(\"x\") ))) ;)))",
       ""},
      {"repetitions stay unparsed", in_module("c: cover property ((a ##1 b)[*2]); assert property (a[*3] ##1 b);"),
       NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) LabeledItem(c : ConcurrentAssert(cover property ( "
       "PropertySpec(PropertyExpr(( PropertyExpr(NameRef(a) ## Literal(1) NameRef(b)) ) [ * 2 ])) ) ;)) "
       "ConcurrentAssert(assert property ( PropertySpec(PropertyExpr(NameRef(a) [ * 3 ] ## Literal(1) NameRef(b))) ) ;) "
       "endmodule)",
       ""},
      {"property operators are tokens", in_module("assert property (not (a until b) and s_eventually c);"),
       NodeKind::PropertyExpr,
       "PropertyExpr(not ( PropertyExpr(NameRef(a) until NameRef(b)) ) and s_eventually NameRef(c))", ""},
      {"property declaration with arguments and a label", in_module("property p(a); a |=> b; endproperty : p"),
       NodeKind::PropertyDecl,
       "PropertyDecl(property p Unsupported(( a )) ; PropertySpec(PropertyExpr(NameRef(a) |=> NameRef(b))) ; endproperty "
       ": p)",
       ""},
      {"property declaration without a name", in_module("property ; endproperty"), NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) Unsupported(property ; endproperty) endmodule)", ""},
      {"sequence with a local variable", in_module("sequence s(a); int x; (a, x = 1) ##1 b; endsequence"),
       NodeKind::SequenceDecl,
       "SequenceDecl(sequence s Unsupported(( a )) ; VarDecl(DataType(int) VarDeclarator(x) ;) "
       "PropertySpec(PropertyExpr(( PropertyExpr(NameRef(a) , NameRef(x) = Literal(1)) ) ## Literal(1) NameRef(b))) ; "
       "endsequence)",
       ""},
      {"default clocking forms",
       in_module("default clocking cb; default clocking @(posedge clk); endclocking"), NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) DefaultClocking(default clocking cb ;) DefaultClocking(default "
       "Unsupported(clocking @ ( posedge clk ) ; endclocking)) endmodule)",
       ""},
      {"default disable forms", in_module("default disable iff (rst); default disable iff rst;"), NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) DefaultDisableIff(default disable iff ( NameRef(rst) ) ;) "
       "DefaultDisableIff(default disable iff NameRef(rst) ;) endmodule)",
       ""},
      {"default disable without iff", in_module("default disable (rst);"), NodeKind::DefaultDisableIff,
       "DefaultDisableIff(default disable ( NameRef(rst) ) ;)", "SV1001 unexpected '(', expected iff"},
      {"assertion inside a class method", "class c; task t(); assert (a) else $error(); endtask endclass",
       NodeKind::ImmediateAssert,
       "ImmediateAssert(assert ( NameRef(a) ) ActionBlock(else ExprStmt(CallExpr(NameRef($error) ArgList(( ))) ;)))", ""},
  });
}

}  // namespace
