// Classes, methods, out-of-class definitions, subroutines and constraints.
#include "rtl_compiler/tests/parse_support.hpp"

namespace {

using parse_support::parse;
using quor_rtl_compiler::cst::NodeKind;

// Each row: the first node of its kind, its shape and the findings.
const auto run = parse_support::run_shapes;

std::string in_class(const std::string& items) { return "class c; " + items + " endclass"; }

TEST(ParseClass, HeadersAndItems) {
  run({
      {"virtual class with parameters, base arguments and interfaces",
       "virtual class b #(type T = int) extends base #(T) (1, 2) implements i1, i2; endclass", NodeKind::ClassHeader,
       "ClassHeader(virtual class ClassName(b) ParamPortList(# ( ParamDeclItem(DataType(type) T = DataType(int)) )) "
       "ClassExtends(extends ClassTypeRef(base ClassTypeArgList(# ( ClassTypeArg(T) ))) ArgList(( Literal(1) , "
       "Literal(2) ))) implements ClassTypeRef(i1) , ClassTypeRef(i2) ;)",
       ""},
      {"properties and methods",
       in_class("rand protected my_t x; virtual bus_if.mp vif; pure virtual function void f(); "
                "virtual function int g(int a); return a; endfunction"),
       NodeKind::ClassBody,
       "ClassBody(ClassPropertyDecl(rand protected DataType(my_t) VarDeclarator(x) ;) ClassPropertyDecl(DataType(virtual "
       "bus_if . mp) VarDeclarator(vif) ;) SubroutineDecl(SubroutineHeader(pure virtual function DataType(void) "
       "SubroutineName(f) SubroutineFormalList(( )) ;)) SubroutineDecl(SubroutineHeader(virtual function DataType(int) "
       "SubroutineName(g) SubroutineFormalList(( SubroutineFormal(int a) )) ;) ClassSubroutineBody(ExprStmt(return "
       "NameRef(a) ;)) endfunction))",
       ""},
      {"unmodelled items and nested covergroups",
       in_class("parameter P = 1; covergroup cg; covergroup inner; endgroup endgroup let q = 1; class n; endclass"),
       NodeKind::ClassBody,
       "ClassBody(Unsupported(parameter P = 1 ;) CovergroupDecl(covergroup cg ; covergroup inner ; endgroup endgroup) "
       "Unsupported(let q = 1 ;) ClassDecl(ClassHeader(class ClassName(n) ;) ClassBody endclass))",
       ""},
      {"covergroup without its end", "class c; covergroup cg; coverpoint x; endclass module m; endmodule",
       NodeKind::ClassDecl,
       "ClassDecl(ClassHeader(class ClassName(c) ;) ClassBody(CovergroupDecl(covergroup cg ; coverpoint x ; Error)) "
       "endclass)",
       "SV1001 unexpected 'endclass', expected 'endgroup'"},
      {"class without its end", "class c; int x; module m; endmodule", NodeKind::ClassDecl,
       "ClassDecl(ClassHeader(class ClassName(c) ;) ClassBody(ClassPropertyDecl(DataType(int) VarDeclarator(x) ;)))",
       "SV1001 unexpected 'module', expected endclass"},
      {"class type argument lists", in_class("p#(1,,2) x;"), NodeKind::ClassTypeArgList,
       "ClassTypeArgList(# ( ClassTypeArg(1) , Error(,) ClassTypeArg(2) ))",
       "SV1001 unexpected ',', expected a class type argument"},
      {"unclosed class type argument", "class c extends b #(f(1; endclass module m; endmodule", NodeKind::SourceText,
       "SourceText(ClassDecl(ClassHeader(class ClassName(c) ClassExtends(extends ClassTypeRef(b ClassTypeArgList(# ( "
       "ClassTypeArg(f ( 1 ; Error))))) ClassBody endclass) ModuleDecl(ModuleHeader(module ModuleName(m) ;) endmodule))",
       "SV1001 unexpected 'endclass', expected a balanced class type argument"},
      {"unclosed parameter list in a property type", "class c; q#((1) y; endclass module m; endmodule",
       NodeKind::SourceText,
       "SourceText(ClassDecl(ClassHeader(class ClassName(c) ;) ClassBody(ClassPropertyDecl(DataType(q ClassTypeArgList(# "
       "( ClassTypeArg(( 1 ) y))) ;)) endclass) ModuleDecl(ModuleHeader(module ModuleName(m) ;) endmodule))",
       "SV1005 '(' opened here has no matching ')'"},
      {"a lone hash after a class type", "class d extends b # ; endclass", NodeKind::ClassExtends,
       "ClassExtends(extends ClassTypeRef(b Error(#)))", "SV1001 unexpected ';', expected '(' after a class type '#'"},
  });
}

TEST(ParseClass, MethodsAndSubroutines) {
  run({
      {"out-of-class definitions",
       "class c; extern function void f(); endclass function void c::f(); endfunction "
       "function c::new(int a); endfunction : new function automatic int o::i::g(); endfunction",
       NodeKind::SourceText,
       "SourceText(ClassDecl(ClassHeader(class ClassName(c) ;) ClassBody(SubroutineDecl(SubroutineHeader(extern function "
       "DataType(void) SubroutineName(f) SubroutineFormalList(( )) ;))) endclass) "
       "ClassMethodDefinition(SubroutineHeader(function void ClassMethodOwner(c) :: SubroutineName(f) "
       "SubroutineFormalList(( )) ;) ClassSubroutineBody endfunction) ClassMethodDefinition(SubroutineHeader(function "
       "ClassMethodOwner(c) :: SubroutineName(new) SubroutineFormalList(( SubroutineFormal(int a) )) ;) "
       "ClassSubroutineBody endfunction : new) ClassMethodDefinition(SubroutineHeader(function automatic DataType(int) "
       "ClassMethodOwner(o :: i) :: SubroutineName(g) SubroutineFormalList(( )) ;) ClassSubroutineBody endfunction))",
       ""},
      {"unbalanced header costs one error", in_class("function void g(x; endfunction function void h(); endfunction"),
       NodeKind::ClassBody,
       "ClassBody(SubroutineDecl(SubroutineHeader(Error(function void g ( x ; endfunction))) "
       "SubroutineDecl(SubroutineHeader(function DataType(void) SubroutineName(h) SubroutineFormalList(( )) ;) "
       "ClassSubroutineBody endfunction))",
       "SV1001 unexpected 'function', expected balanced delimiters in a class subroutine header"},
      {"formal list ending in a comma", in_class("function void f(int a, ); endfunction"), NodeKind::SubroutineFormalList,
       "SubroutineFormalList(( SubroutineFormal(int a) , Error ))",
       "SV1001 unexpected ')', expected a class subroutine formal after ','"},
      {"stray block end before the end keyword", in_class("task t(); x = 1; end endtask"), NodeKind::SubroutineDecl,
       "SubroutineDecl(SubroutineHeader(task SubroutineName(t) SubroutineFormalList(( )) ;) "
       "ClassSubroutineBody(BlockingAssign(NameRef(x) = Literal(1) ;)) Error(end) endtask)",
       "SV1001 unexpected 'end', expected endtask"},
      {"module-level formals starting with a comma", "module m; function void f(, int a); endfunction endmodule",
       NodeKind::SubroutineFormalList,
       "SubroutineFormalList(( Error(,) SubroutineFormal(DataType(int) VarDeclarator(a)) ))",
       "SV1001 unexpected ',', expected a subroutine formal"},
      {"module-level task has no return type",
       "module m; task automatic t(input int a, const ref logic b, output c); endtask endmodule",
       NodeKind::SubroutineHeader,
       "SubroutineHeader(task automatic SubroutineName(t) SubroutineFormalList(( SubroutineFormal(PortDirection(input) "
       "DataType(int) VarDeclarator(a)) , SubroutineFormal(PortDirection(const ref) DataType(logic) VarDeclarator(b)) , "
       "SubroutineFormal(PortDirection(output) VarDeclarator(c)) )) ;)",
       ""},
      {"module-level function without its end", "module m; function int f(); return 1; endmodule",
       NodeKind::SubroutineDecl,
       "SubroutineDecl(SubroutineHeader(function DataType(int) SubroutineName(f) SubroutineFormalList(( )) ;) "
       "SubroutineBody(ExprStmt(return Literal(1) ;)))",
       "SV1001 unexpected 'endmodule', expected endfunction"},
  });
  // The qualified name must come within the first 512 tokens of the item.
  std::string args;
  for (int i = 0; i < 300; ++i) args += "a, ";
  auto far = parse("function int f#(" + args + "b)::g(); endfunction");
  EXPECT_EQ(far->count(NodeKind::ClassMethodDefinition), 0u);
  auto near = parse("function int c::g(" + args + "b); endfunction");
  EXPECT_EQ(near->count(NodeKind::ClassMethodDefinition), 1u);
}

TEST(ParseClass, Constraints) {
  run({
      {"modelled items",
       in_class("constraint c1 { x > 0; x inside {1, 2}; if (a) x < 3; else { x > 4; } foreach (q[i]) q[i] < 5; }"),
       NodeKind::ConstraintBody,
       "ConstraintBody({ ConstraintExpr(BinaryExpr(NameRef(x) > Literal(0)) ;) ConstraintExpr(BinaryExpr(NameRef(x) "
       "inside InsideSet({ Literal(1) , Literal(2) })) ;) ConstraintIf(if ( NameRef(a) ) "
       "ConstraintExpr(BinaryExpr(NameRef(x) < Literal(3)) ;) else ConstraintSet({ ConstraintExpr(BinaryExpr(NameRef(x) > "
       "Literal(4)) ;) })) ConstraintForeach(foreach ( SelectExpr(NameRef(q) [ NameRef(i) ]) ) "
       "ConstraintExpr(BinaryExpr(SelectExpr(NameRef(q) [ NameRef(i) ]) < Literal(5)) ;)) })",
       ""},
      {"unmodelled items and a missing semicolon",
       in_class("constraint k { x dist {0 := 1}; soft x == 0; solve a before b; a -> b; x < 3 }"),
       NodeKind::ConstraintBody,
       "ConstraintBody({ Unsupported(x dist { 0 := 1 } ;) Unsupported(soft x == 0 ;) Unsupported(solve a before b ;) "
       "Unsupported(a -> b ;) Error(x < 3) })",
       "SV1001 unexpected 'x', expected a semicolon-terminated constraint expression"},
      {"prototype", in_class("extern constraint c2; constraint c3;"), NodeKind::ClassBody,
       "ClassBody(ConstraintDecl(extern constraint ConstraintName(c2) ;) ConstraintDecl(constraint ConstraintName(c3) ;))",
       ""},
      {"empty condition", in_class("constraint k { if () x < 3; }"), NodeKind::ConstraintIf,
       "ConstraintIf(if ( Error ) ConstraintExpr(BinaryExpr(NameRef(x) < Literal(3)) ;))",
       "SV1001 unexpected ')', expected a constraint condition"},
      {"unbalanced body stops at the next method",
       in_class("constraint u { x < 3; function void f(); endfunction"), NodeKind::ClassBody,
       "ClassBody(ConstraintDecl(constraint ConstraintName(u) ConstraintBody({ Error(x < 3 ;))) "
       "SubroutineDecl(SubroutineHeader(function DataType(void) SubroutineName(f) SubroutineFormalList(( )) ;) "
       "ClassSubroutineBody endfunction))",
       "SV1001 unexpected 'x', expected balanced delimiters in a constraint body | SV1005 '{' opened here has no "
       "matching '}'"},
      {"a keyword two braces deep does not end the scan", in_class("constraint n { if (a) { x == 1; function } }"),
       NodeKind::ConstraintBody,
       "ConstraintBody({ ConstraintIf(if ( NameRef(a) ) ConstraintSet({ ConstraintExpr(BinaryExpr(NameRef(x) == "
       "Literal(1)) ;) Error(function) })) })",
       "SV1001 unexpected 'function', expected a semicolon-terminated constraint expression"},
  });
}

}  // namespace
