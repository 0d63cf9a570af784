// Statements in procedural blocks, subroutine bodies and class methods.
#include "rtl_compiler/tests/parse_support.hpp"

namespace {

using parse_support::parse;
using quor_rtl_compiler::cst::NodeKind;

// Each row: the first node of its kind, its shape and the findings.
const auto run = parse_support::run_shapes;

std::string initial(const std::string& body) { return "module m; initial begin " + body + " end endmodule"; }
std::string method(const std::string& body) { return "class c; task t(); " + body + " endtask endclass"; }
std::string task(const std::string& body) { return "module m; task t(); " + body + " endtask endmodule"; }

TEST(ParseStmt, ProceduralForms) {
  run({
      {"event control and non-blocking assignment are siblings", "module m; always @(posedge clk) q <= d; endmodule",
       NodeKind::ProceduralBlock,
       "ProceduralBlock(ProcKindTok(always) EventControl(@ ( EventExpr(posedge NameRef(clk)) )) "
       "NonBlockingAssign(NameRef(q) <= NameRef(d) ;))",
       ""},
      {"labels", initial("lbl: begin end x: y = 1; z: ;"), NodeKind::StmtBlock,
       "StmtBlock(begin StmtBlock(lbl : begin end) LabeledItem(x : BlockingAssign(NameRef(y) = Literal(1) ;)) "
       "LabeledItem(z : Unsupported(;)) end)",
       ""},
      {"unique and priority prefixes", initial("unique case (s) 0: a = 1; endcase priority if (a) x = 1; else x = 2;"),
       NodeKind::StmtBlock,
       "StmtBlock(begin CaseStmt(unique case ( NameRef(s) ) CaseItem(Literal(0) : BlockingAssign(NameRef(a) = Literal(1) "
       ";)) endcase) IfStmt(priority if ( NameRef(a) ) BlockingAssign(NameRef(x) = Literal(1) ;) else "
       "BlockingAssign(NameRef(x) = Literal(2) ;)) end)",
       ""},
      {"a prefix before anything else", initial("unique x = 1;"), NodeKind::StmtBlock,
       "StmtBlock(begin Error(unique) BlockingAssign(NameRef(x) = Literal(1) ;) end)",
       "SV1001 unexpected 'x', expected 'if' or 'case'"},
      {"assignment and expression statements",
       initial("a <= #1 b; f(x); my_task; obj.field; void'(f(x)); i++;"), NodeKind::StmtBlock,
       "StmtBlock(begin NonBlockingAssign(NameRef(a) <= # Literal(1) NameRef(b) ;) ExprStmt(CallExpr(NameRef(f) "
       "ArgList(( NameRef(x) ))) ;) ExprStmt(NameRef(my_task) ;) Unsupported(MemberExpr(NameRef(obj) . field) ;) "
       "ExprStmt(CastExpr(NameRef(void) ' ( CallExpr(NameRef(f) ArgList(( NameRef(x) ))) )) ;) ExprStmt(NameRef(i) ++ ;) "
       "end)",
       ""},
      {"only the operand of an expression statement is parsed", initial("a + b;"), NodeKind::ExprStmt,
       "ExprStmt(NameRef(a))", "SV1001 unexpected '+', expected ;"},
      {"for headers", initial("for (int i = 0, j = 0; i < 4; i++, j += 2) x = i; for (;;) ;"), NodeKind::StmtBlock,
       "StmtBlock(begin ForStmt(for ( VarDecl(DataType(int) VarDeclarator(i = Literal(0)) , VarDeclarator(j = "
       "Literal(0))) ; BinaryExpr(NameRef(i) < Literal(4)) ; ExprStmt(NameRef(i) ++) , ExprStmt(NameRef(j) += "
       "Literal(2)) ) BlockingAssign(NameRef(x) = NameRef(i) ;)) ForStmt(for ( ; ; ) NullStmt(;)) end)",
       ""},
      {"a declaration after a statement", initial("x = 1; int y;"), NodeKind::StmtBlock,
       "StmtBlock(begin BlockingAssign(NameRef(x) = Literal(1) ;) Unsupported(int y ;) end)", ""},
      {"fork, wait and disable are not modelled here", initial("fork a(); b(); join_none : l wait (done); disable fork;"),
       NodeKind::StmtBlock,
       "StmtBlock(begin Unsupported(fork a ( ) ; b ( ) ; join_none : l) Unsupported(wait ( done ) ;) Unsupported(disable "
       "fork ;) end)",
       ""},
      {"case labels", initial("case (s) 1, 2: x = 1; default x = 0; endcase case (s) inside [0:3]: x = 1; endcase"),
       NodeKind::StmtBlock,
       "StmtBlock(begin CaseStmt(case ( NameRef(s) ) CaseItem(Literal(1) , Literal(2) : BlockingAssign(NameRef(x) = "
       "Literal(1) ;)) CaseDefault(default BlockingAssign(NameRef(x) = Literal(0) ;)) endcase) CaseStmt(case ( "
       "NameRef(s) ) inside CaseItem([ RangeSelect(Literal(0) : Literal(3)) ] : BlockingAssign(NameRef(x) = Literal(1) "
       ";)) endcase) end)",
       ""},
      {"loops", initial("repeat (3) x++; while (a) x = 0; do x = 1; while (b); forever #5 c = ~c;"),
       NodeKind::StmtBlock,
       "StmtBlock(begin RepeatStmt(repeat ( Literal(3) ) ExprStmt(NameRef(x) ++ ;)) WhileStmt(while ( NameRef(a) ) "
       "BlockingAssign(NameRef(x) = Literal(0) ;)) WhileStmt(do BlockingAssign(NameRef(x) = Literal(1) ;) while ( "
       "NameRef(b) ) ;) ForeverStmt(forever DelayStmt(# Literal(5) BlockingAssign(NameRef(c) = UnaryExpr(~ NameRef(c)) "
       ";))) end)",
       ""},
      {"empty condition is accepted", initial("if () x = 1;"), NodeKind::IfStmt,
       "IfStmt(if ( ) BlockingAssign(NameRef(x) = Literal(1) ;))", ""},
      {"unclosed condition", initial("if (a x = 1;"), NodeKind::IfStmt,
       "IfStmt(if ( NameRef(a) BlockingAssign(NameRef(x) = Literal(1) ;))", "SV1005 '(' opened here has no matching ')'"},
      {"a module item is not a statement", initial("always x = 1;"), NodeKind::StmtBlock,
       "StmtBlock(begin Error(always x = 1 ;) end)", "SV1001 unexpected 'always', expected a statement"},
      {"a procedural continuous assignment is not modelled", initial("assign x = 1; deassign x;"),
       NodeKind::StmtBlock, "StmtBlock(begin Unsupported(assign x = 1 ;) Unsupported(deassign x ;) end)", ""},
      {"missing end", "module m; initial begin x = 1; endmodule", NodeKind::StmtBlock,
       "StmtBlock(begin BlockingAssign(NameRef(x) = Literal(1) ;))", "SV1001 unexpected 'endmodule', expected end"},
  });
}

TEST(ParseStmt, ClassMethodForms) {
  run({
      {"declaration after a statement in a nested block", method("begin x = 1; int y; end"), NodeKind::StmtBlock,
       "StmtBlock(begin BlockingAssign(NameRef(x) = Literal(1) ;) Unsupported(int y ;) end)", ""},
      {"fork with statements and a join label", method("fork a(); b(); join_none : lbl"), NodeKind::ForkStmt,
       "ForkStmt(fork ExprStmt(CallExpr(NameRef(a) ArgList(( ))) ;) ExprStmt(CallExpr(NameRef(b) ArgList(( ))) ;) "
       "join_none : lbl)",
       ""},
      {"wait and disable fork", method("wait fork; wait (done); disable fork;"), NodeKind::ClassSubroutineBody,
       "ClassSubroutineBody(WaitStmt(wait fork ;) WaitStmt(wait ( NameRef(done) ) NullStmt(;)) DisableForkStmt(disable "
       "fork ;))",
       ""},
      {"wait without a condition", method("wait ();"), NodeKind::WaitStmt, "WaitStmt(wait ( Error ) NullStmt(;))",
       "SV1001 unexpected ')', expected a wait condition"},
      {"fork without a join", method("fork a();"), NodeKind::ForkStmt,
       "ForkStmt(fork ExprStmt(CallExpr(NameRef(a) ArgList(( ))) ;) Error)",
       "SV1001 unexpected 'endtask', expected 'join', 'join_any', or 'join_none'"},
      {"a module item becomes unsupported", method("assign x = 1;"), NodeKind::ClassSubroutineBody,
       "ClassSubroutineBody(Unsupported(assign x = 1 ;))", ""},
      {"missing statement before the end keyword", "class c; function void f(); if (a) endfunction endclass",
       NodeKind::ClassSubroutineBody, "ClassSubroutineBody(IfStmt(if ( NameRef(a) ) Error))",
       "SV1001 unexpected 'endfunction', expected a statement"},
      {"event triggers", method("-> done; -> this.done; -> h.evs[3];"), NodeKind::ClassSubroutineBody,
       "ClassSubroutineBody(EventTriggerStmt(-> NameRef(done) ;) EventTriggerStmt(-> MemberExpr(NameRef(this) . done) ;) "
       "EventTriggerStmt(-> SelectExpr(MemberExpr(NameRef(h) . evs) [ Literal(3) ]) ;))",
       ""},
      {"an event trigger that is no path", method("-> evs[i+1];"), NodeKind::EventTriggerStmt,
       "EventTriggerStmt(-> Error(evs [ i + 1 ]) ;)", "SV1001 unexpected 'evs', expected an event identifier"},
      {"foreach headers", method("foreach (arr[i, j]) x = 1; foreach (arr[, j]) x = 1; foreach (this.q[i]) x = 1;"),
       NodeKind::ClassSubroutineBody,
       "ClassSubroutineBody(ForeachStmt(foreach ForeachHeader(( ForeachArray(arr) [ ForeachIndex(i) , ForeachIndex(j) ] "
       ")) BlockingAssign(NameRef(x) = Literal(1) ;)) ForeachStmt(foreach ForeachHeader(( ForeachArray(arr) [ "
       "ForeachIndex , ForeachIndex(j) ] )) BlockingAssign(NameRef(x) = Literal(1) ;)) ForeachStmt(foreach "
       "ForeachHeader(( ForeachArray(this . q) [ ForeachIndex(i) ] )) BlockingAssign(NameRef(x) = Literal(1) ;)))",
       ""},
      {"foreach with an empty body", method("foreach (arr[i]);"), NodeKind::ForeachStmt,
       "ForeachStmt(foreach ForeachHeader(( ForeachArray(arr) [ ForeachIndex(i) ] )) Unsupported(;))", ""},
      {"foreach without a loop variable", method("foreach (arr[]) x = 1;"), NodeKind::ForeachStmt,
       "ForeachStmt(foreach ForeachHeader(( Error(arr [ ] ))) BlockingAssign(NameRef(x) = Literal(1) ;))",
       "SV1001 unexpected 'arr', expected a foreach array and loop-variable list"},
      {"unbalanced body", "class c; function void f(); x = (a; endfunction function void g(); endfunction endclass",
       NodeKind::ClassBody,
       "ClassBody(SubroutineDecl(SubroutineHeader(function DataType(void) SubroutineName(f) SubroutineFormalList(( )) ;) "
       "ClassSubroutineBody(Error(x = ( a ;)) endfunction) SubroutineDecl(SubroutineHeader(function DataType(void) "
       "SubroutineName(g) SubroutineFormalList(( )) ;) ClassSubroutineBody endfunction))",
       "SV1001 unexpected 'x', expected balanced delimiters in a class subroutine body"},
      {"a star event control keeps the body balanced", "class c; function void g(); @(*) x = 1; endfunction endclass",
       NodeKind::ClassSubroutineBody,
       "ClassSubroutineBody(EventControl(@ ( * )) BlockingAssign(NameRef(x) = Literal(1) ;))", ""},
  });
}

TEST(ParseStmt, SubroutineBodies) {
  run({
      {"direct foreach and the unsupported one", task("foreach (mem[i]) mem[i] = 0; foreach (s.mem[i]) x = 0;"),
       NodeKind::SubroutineBody,
       "SubroutineBody(ForeachStmt(foreach ForeachHeader(( ForeachArray(mem) [ ForeachIndex(i) ] )) "
       "BlockingAssign(SelectExpr(NameRef(mem) [ NameRef(i) ]) = Literal(0) ;)) Unsupported(foreach ( s . mem [ i ] ) "
       "BlockingAssign(NameRef(x) = Literal(0) ;)))",
       ""},
      {"declaration after a statement", "module m; task t; x = 1; int y; endtask endmodule", NodeKind::SubroutineBody,
       "SubroutineBody(BlockingAssign(NameRef(x) = Literal(1) ;) Unsupported(int y ;))", ""},
      {"non-ANSI formals", "module m; task t; input int a, b; const ref logic c; output d; x = a; endtask endmodule",
       NodeKind::SubroutineBody,
       "SubroutineBody(SubroutineFormal(PortDirection(input) DataType(int) VarDeclarator(a) , VarDeclarator(b) ;) "
       "SubroutineFormal(PortDirection(const ref) DataType(logic) VarDeclarator(c) ;) SubroutineFormal(PortDirection(output) "
       "VarDeclarator(d) ;) BlockingAssign(NameRef(x) = NameRef(a) ;))",
       ""},
      {"a declaration after a statement ends at its semicolon",
       "module m; task t(); x = 1; int y; begin case (s) 0: begin end endcase y = 2; end endtask endmodule",
       NodeKind::SubroutineBody,
       "SubroutineBody(BlockingAssign(NameRef(x) = Literal(1) ;) Unsupported(int y ;) StmtBlock(begin CaseStmt(case ( "
       "NameRef(s) ) CaseItem(Literal(0) : StmtBlock(begin end)) endcase) BlockingAssign(NameRef(y) = Literal(2) ;) end))",
       ""},
      {"fork in a task is one unsupported node", task("fork a(); join x = 1;"), NodeKind::SubroutineBody,
       "SubroutineBody(Unsupported(fork a ( ) ; join) BlockingAssign(NameRef(x) = Literal(1) ;))", ""},
  });
}

TEST(ParseStmt, QuietUnsupportedStatementSpansNestedBlocks) {
  namespace ps = quor_rtl_compiler::parse;
  const auto mode = ps::stmt::StmtMode::subroutine(ps::K("endtask"));
  auto r = parse_support::drive("begin case (s) 0: begin end endcase fork join y = 2; end z = 3; endtask",
                                [&](ps::Parser& p) { ps::stmt::parse_quiet_unsupported_stmt(p, mode); });
  EXPECT_EQ(r->shape(),
            "SourceText(Unsupported(begin case ( s ) 0 : begin end endcase fork join y = 2 ; end) z = 3 ; endtask)");
  auto stop = parse_support::drive("x = f(a, endtask b); endtask y;",
                                   [&](ps::Parser& p) { ps::stmt::parse_quiet_unsupported_stmt(p, mode); });
  // Groups are skipped whole; outside them the end keyword stops the scan.
  EXPECT_EQ(stop->shape(), "SourceText(Unsupported(x = f ( a , endtask b ) ;) endtask y ;)");
  EXPECT_EQ(stop->diags(), "");
}

TEST(ParseStmt, FormsKeptUnmodelledOrFlat) {
  run({
      {"an else-if chain nests each link in the one before",
       initial("if (a) x = 1; else if (b) x = 2; else if (c) x = 3; else x = 4;"), NodeKind::IfStmt,
       "IfStmt(if ( NameRef(a) ) BlockingAssign(NameRef(x) = Literal(1) ;) else IfStmt(if ( NameRef(b) ) "
       "BlockingAssign(NameRef(x) = Literal(2) ;) else IfStmt(if ( NameRef(c) ) BlockingAssign(NameRef(x) = "
       "Literal(3) ;) else BlockingAssign(NameRef(x) = Literal(4) ;))))",
       ""},
      {"attributes stand before the statement",
       initial("(* parallel_case *) case (s) default: x = 1; endcase"), NodeKind::StmtBlock,
       "StmtBlock(begin AttrSpec((* parallel_case *)) CaseStmt(case ( NameRef(s) ) CaseDefault(default : "
       "BlockingAssign(NameRef(x) = Literal(1) ;)) endcase) end)",
       ""},
      {"loop variables with types of their own", initial("for (int i = 0, byte j = 1; i < j; i++) ;"),
       NodeKind::ForStmt,
       "ForStmt(for ( VarDecl(DataType(int) VarDeclarator(i = Literal(0))) , VarDecl(DataType(byte) VarDeclarator(j = "
       "Literal(1))) ; BinaryExpr(NameRef(i) < NameRef(j)) ; ExprStmt(NameRef(i) ++) ) NullStmt(;))",
       ""},
      {"an event control inside an assignment", initial("a = @(posedge c) b;"), NodeKind::BlockingAssign,
       "BlockingAssign(NameRef(a) = Unsupported(EventControl(@ ( EventExpr(posedge NameRef(c)) ))) NameRef(b) ;)", ""},
      {"an assignment inside parentheses", initial("if ((a += 1) > 2) ;"), NodeKind::IfStmt,
       "IfStmt(if ( BinaryExpr(Unsupported(( NameRef(a) += Literal(1) )) > Literal(2)) ) NullStmt(;))", ""},
      {"a wait with a statement of its own", initial("wait (d) begin x = 1; end"), NodeKind::StmtBlock,
       "StmtBlock(begin Unsupported(wait ( NameRef(d) ) StmtBlock(begin BlockingAssign(NameRef(x) = Literal(1) ;) "
       "end)) end)",
       ""},
      {"randcase items", initial("randcase 1: x = 1; 2: x = 2; endcase"), NodeKind::StmtBlock,
       "StmtBlock(begin Unsupported(randcase Literal(1) : BlockingAssign(NameRef(x) = Literal(1) ;) Literal(2) : "
       "BlockingAssign(NameRef(x) = Literal(2) ;) endcase) end)",
       ""},
      {"a case of patterns", initial("case (v) matches tagged A .n &&& n > 0: x = n; endcase"), NodeKind::CaseItem,
       "CaseItem(Unsupported(tagged A . n && & BinaryExpr(NameRef(n) > Literal(0))) : BlockingAssign(NameRef(x) = "
       "NameRef(n) ;))",
       ""},
      {"a delay of three values", initial("#(1:2:3) x = 1;"), NodeKind::DelayStmt,
       "DelayStmt(# Unsupported(( Literal(1) : Literal(2) : Literal(3) )) BlockingAssign(NameRef(x) = Literal(1) ;))",
       ""},
  });
}

}  // namespace
