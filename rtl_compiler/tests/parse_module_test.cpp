// Design units, headers, ports, module items, instances and generate
// constructs.
#include "rtl_compiler/tests/parse_support.hpp"

namespace {

using parse_support::parse;
using quor_rtl_compiler::cst::NodeKind;

// Each row: the first node of its kind, its shape and the findings.
const auto run = parse_support::run_shapes;

std::string in_module(const std::string& items) { return "module m; " + items + " endmodule"; }

TEST(ParseModule, DesignUnitsAtTheTop) {
  run({
      {"unclosed module", "module top (input a);\n  assign b = a;\n", NodeKind::SourceText,
       "SourceText(ModuleDecl(ModuleHeader(module ModuleName(top) PortList(( PortDecl(PortDirection(input) "
       "VarDeclarator(a)) )) ;) ContAssign(assign NameRef(b) = NameRef(a) ;)))",
       "SV1002 module 'top' is never closed; expected 'endmodule'"},
      {"module without a name", "module ;", NodeKind::SourceText, "SourceText(ModuleDecl(ModuleHeader(module ModuleName ;)))",
       "SV1001 unexpected ';', expected an identifier | SV1002 module '' is never closed; expected 'endmodule'"},
      {"top-level forms", "logic x; (* keep *) module m; endmodule : other ; bind a b c();", NodeKind::SourceText,
       "SourceText(VarDecl(DataType(logic) VarDeclarator(x) ;) AttrSpec((* keep *)) ModuleDecl(ModuleHeader(module "
       "ModuleName(m) ;) endmodule : other) NullStmt(;) Unsupported(bind a b c ( ) ;))",
       ""},
      {"a stray statement at the top", "x = 1;", NodeKind::SourceText, "SourceText(Error(x = 1 ;))",
       "SV1001 unexpected 'x', expected a top-level declaration"},
      {"interface class and an interface without a name", "interface class ic; endclass interface ; endinterface",
       NodeKind::SourceText,
       "SourceText(ClassDecl(ClassHeader(interface class ClassName(ic) ;) ClassBody endclass) Unsupported(interface ; "
       "endinterface))",
       ""},
      {"package", "package p; import q::*; typedef int t; function int f(); return 1; endfunction endpackage : p",
       NodeKind::PackageDecl,
       "PackageDecl(package p ; ImportDecl(import q :: * ;) TypedefDecl(typedef DataType(int) t ;) "
       "SubroutineDecl(SubroutineHeader(function DataType(int) SubroutineName(f) SubroutineFormalList(( )) ;) "
       "SubroutineBody(ExprStmt(return Literal(1) ;)) endfunction) endpackage : p)",
       ""},
      {"package without its end", "package p; int x;", NodeKind::PackageDecl,
       "PackageDecl(package p ; VarDecl(DataType(int) VarDeclarator(x) ;))", "SV1001 unexpected end of file, expected endpackage"},
      {"stray end keywords and names at the top", "endmodule foo bar; module m; endmodule", NodeKind::SourceText,
       "SourceText(Error(endmodule foo bar ;) ModuleDecl(ModuleHeader(module ModuleName(m) ;) endmodule))",
       "SV1001 unexpected 'endmodule', expected a top-level declaration"},
      {"item recovery names the enclosing body",
       "package p; $x; endpackage interface i; 5; endinterface module m; if (a) $y; endmodule", NodeKind::SourceText,
       "SourceText(PackageDecl(package p ; Error($x ;) endpackage) InterfaceDecl(ModuleHeader(interface ModuleName(i) ;) "
       "Error(5 ;) endinterface) ModuleDecl(ModuleHeader(module ModuleName(m) ;) GenerateIf(if ( NameRef(a) ) Error($y "
       ";)) endmodule))",
       "SV1001 unexpected '$x', expected a package item | SV1001 unexpected '5', expected an interface item | SV1001 "
       "unexpected '$y', expected a generate item"},
      {"interface with a missing end", "interface bus; logic a;", NodeKind::SourceText,
       "SourceText(InterfaceDecl(ModuleHeader(interface ModuleName(bus) ;) VarDecl(DataType(logic) VarDeclarator(a) ;)))",
       "SV1002 module 'bus' is never closed; expected 'endmodule'"},
  });
}

TEST(ParseModule, HeadersAndPorts) {
  run({
      {"non-ANSI port names", "module m(a, b, c); endmodule", NodeKind::PortList,
       "PortList(( PortRef(a) , PortRef(b) , PortRef(c) ))", ""},
      {"ANSI ports inherit direction and type", "module n(input logic [3:0] a, b, output c); endmodule",
       NodeKind::PortList,
       "PortList(( PortDecl(PortDirection(input) DataType(logic PackedDim([ RangeSelect(Literal(3) : Literal(0)) ])) "
       "VarDeclarator(a)) , PortDecl(VarDeclarator(b)) , PortDecl(PortDirection(output) VarDeclarator(c)) ))",
       ""},
      {"interface ports", "module m(bus_if.mst bus, other, interface g, interface.slv s); endmodule", NodeKind::PortList,
       "PortList(( InterfacePort(bus_if . mst VarDeclarator(bus) , VarDeclarator(other)) , InterfacePort(interface "
       "VarDeclarator(g)) , InterfacePort(interface . slv VarDeclarator(s)) ))",
       ""},
      {"interface port with an initializer", "module m(bus_if.mst bus = 1); endmodule", NodeKind::InterfacePort,
       "InterfacePort(bus_if . mst VarDeclarator(bus = Literal(1)))",
       "SV1001 unexpected '=', expected an interface port identifier without an initializer"},
      {"explicit ports", "module n(.a(x), .b()); endmodule", NodeKind::PortList,
       "PortList(( PortDecl(. a ( NameRef(x) )) , PortDecl(. b ( )) ))", ""},
      {"empty port list and imports in the header", "module e import p::*; (); endmodule", NodeKind::ModuleHeader,
       "ModuleHeader(module ModuleName(e) ImportDecl(import p :: * ;) PortList(( )) ;)", ""},
      {"header at the end of input", "module h", NodeKind::ModuleHeader, "ModuleHeader(module ModuleName(h))",
       "SV1001 unexpected end of file, expected ; | SV1002 module 'h' is never closed; expected 'endmodule'"},
      {"non-ANSI declarations as items", in_module("input [3:0] a, b; output reg c;"), NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) PortDecl(PortDirection(input) DataType(PackedDim([ "
       "RangeSelect(Literal(3) : Literal(0)) ])) VarDeclarator(a) , VarDeclarator(b) ;) PortDecl(PortDirection(output) "
       "DataType(reg) VarDeclarator(c) ;) endmodule)",
       ""},
      {"modport ports", in_module("modport mp (input a, b, output c, .d(e));"), NodeKind::ModportDecl,
       "ModportDecl(modport ModportItem(mp ( ModportPort(PortDirection(input) a) , ModportPort(b) , "
       "ModportPort(PortDirection(output) c) , Unsupported(. d ( e )) )) ;)",
       ""},
  });
}

TEST(ParseModule, ItemsAndInstances) {
  run({
      {"instance or declaration", in_module("foo bar (); foo baz; foo u [1:0][3:0] (); foo #(8) v (); cls#(8) obj;"),
       NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) InstanceDecl(foo InstanceItem(bar PortConnList(( ))) ;) "
       "VarDecl(DataType(foo) VarDeclarator(baz) ;) InstanceDecl(foo InstanceItem(u UnpackedDim([ RangeSelect(Literal(1) "
       ": Literal(0)) ]) UnpackedDim([ RangeSelect(Literal(3) : Literal(0)) ]) PortConnList(( ))) ;) "
       "InstanceDecl(foo ParamAssignList(# ( ParamAssign(Literal(8)) )) InstanceItem(v PortConnList(( ))) ;) "
       "VarDecl(DataType(ClassTypeRef(cls ClassTypeArgList(# ( ClassTypeArg(8) )))) VarDeclarator(obj) ;) endmodule)",
       ""},
      {"connections", in_module("foo w (a, , b), w2 (.*), w3 (.p(q), .r());"), NodeKind::InstanceDecl,
       "InstanceDecl(foo InstanceItem(w PortConnList(( PortConnPositional(NameRef(a)) , PortConnPositional , "
       "PortConnPositional(NameRef(b)) ))) , InstanceItem(w2 PortConnList(( PortConnWildcard(.*) ))) , InstanceItem(w3 "
       "PortConnList(( PortConnNamed(. p ( NameRef(q) )) , PortConnNamed(. r ( )) ))) ;)",
       ""},
      {"chained continuous assignments", in_module("assign #2 a = 1, b = 2;"), NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) ContAssign(assign # Literal(2) NameRef(a) = Literal(1)) "
       "ContAssign(, NameRef(b) = Literal(2) ;) endmodule)",
       ""},
      {"event controls", in_module("always @(*) x = y; always @* x = y; always @(posedge clk or negedge rst, e) x <= 0;"),
       NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) ProceduralBlock(ProcKindTok(always) EventControl(@ ( * )) "
       "BlockingAssign(NameRef(x) = NameRef(y) ;)) ProceduralBlock(ProcKindTok(always) EventControl(@ *) "
       "BlockingAssign(NameRef(x) = NameRef(y) ;)) ProceduralBlock(ProcKindTok(always) EventControl(@ ( "
       "EventExpr(posedge NameRef(clk) or negedge NameRef(rst) , NameRef(e)) )) NonBlockingAssign(NameRef(x) <= "
       "Literal(0) ;)) endmodule)",
       ""},
      {"labelled assertion", in_module("lbl: assert property (p);"), NodeKind::LabeledItem,
       "LabeledItem(lbl : ConcurrentAssert(assert property ( PropertySpec(PropertyExpr(NameRef(p))) ) ;))", ""},
      {"a system task call is no module item", in_module("$display(\"x\");"), NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) Error($display ( \"x\" ) ;) endmodule)",
       "SV1001 unexpected '$display', expected a module item"},
      {"unmodelled items", in_module("virtual bus_if vif; specify (a => b) = 1; endspecify defparam u.p = 1;"),
       NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) Unsupported(virtual bus_if vif ;) Unsupported(specify ( a => b ) "
       "= 1 ; endspecify) Unsupported(defparam u . p = 1 ;) endmodule)",
       ""},
  });
  // Instance dimensions that run past the lookahead bound make a declaration.
  auto near = parse(in_module("foo u [0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0] ();"));
  EXPECT_EQ(near->count(NodeKind::InstanceDecl), 1u);
  auto far = parse(in_module("foo u [0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0] ();"));
  EXPECT_EQ(far->count(NodeKind::InstanceDecl), 0u);
  EXPECT_EQ(far->count(NodeKind::VarDecl), 1u);
}

TEST(ParseModule, Generate) {
  run({
      {"blocks, if chains, for and case",
       in_module("begin : a end : b if (x) y u1(); else if (z) y u2(); else begin end for (;;) begin end "
                 "case (s) 0, 1: y u3(); default y u4(); endcase"),
       NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) GenerateBlock(begin : a end : b) GenerateIf(if ( NameRef(x) ) "
       "InstanceDecl(y InstanceItem(u1 PortConnList(( ))) ;) else GenerateIf(if ( NameRef(z) ) InstanceDecl(y "
       "InstanceItem(u2 PortConnList(( ))) ;) else GenerateBlock(begin end))) GenerateFor(for ( ; ; ) GenerateBlock(begin "
       "end)) GenerateCase(case ( NameRef(s) ) CaseItem(Literal(0) , Literal(1) : InstanceDecl(y InstanceItem(u3 "
       "PortConnList(( ))) ;)) CaseDefault(default InstanceDecl(y InstanceItem(u4 PortConnList(( ))) ;)) endcase) "
       "endmodule)",
       ""},
      {"generate for with a header", in_module("genvar i; for (i = 0; i < 4; i = i + 1) begin : g end"),
       NodeKind::GenerateFor,
       "GenerateFor(for ( ExprStmt(NameRef(i) = Literal(0)) ; BinaryExpr(NameRef(i) < Literal(4)) ; ExprStmt(NameRef(i) = "
       "BinaryExpr(NameRef(i) + Literal(1))) ) GenerateBlock(begin : g end))",
       ""},
      {"condition without parentheses", in_module("if p assign a = 1;"), NodeKind::GenerateIf,
       "GenerateIf(if NameRef(p) ContAssign(assign NameRef(a) = Literal(1) ;))",
       "SV1001 unexpected 'p', expected ( | SV1005 '(' opened here has no matching ')'"},
      {"region without its end", in_module("generate assign a = 1;"), NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) GenerateRegion(generate ContAssign(assign NameRef(a) = Literal(1) "
       ";)) endmodule)",
       "SV1001 unexpected 'endmodule', expected endgenerate"},
      {"bad case item", in_module("case (s) ; endcase"), NodeKind::GenerateCase, "GenerateCase(case ( NameRef(s) ) "
       "CaseItem(NullStmt(;)) endcase)", "SV1001 unexpected ';', expected :"},
  });
}

TEST(ParseModule, ValidFormsBeyondTheModelledOnes) {
  run({
      {"a user type with packed dimensions in a port", "module m (input word_t [1:0] a); endmodule",
       NodeKind::PortDecl, "PortDecl(PortDirection(input) DataType(word_t PackedDim([ RangeSelect(Literal(1) : "
                           "Literal(0)) ])) VarDeclarator(a))",
       ""},
      {"an array of parameterised instances", "module m; leaf #(.W(8)) u [1:0] (); endmodule", NodeKind::InstanceDecl,
       "InstanceDecl(leaf ParamAssignList(# ( ParamAssign(. W ( Literal(8) )) )) InstanceItem(u UnpackedDim([ "
       "RangeSelect(Literal(1) : Literal(0)) ]) PortConnList(( ))) ;)",
       ""},
      {"an attribute before a port connection", "module m; leaf u ((* keep *) .a(x)); endmodule", NodeKind::PortConnList,
       "PortConnList(( AttrSpec((* keep *)) PortConnNamed(. a ( NameRef(x) )) ))", ""},
      {"elaboration tasks and gates are unmodelled items",
       "module m; if (N < 1) $error(\"bad\"); and g (y, a, b); endmodule", NodeKind::ModuleDecl,
       "ModuleDecl(ModuleHeader(module ModuleName(m) ;) GenerateIf(if ( BinaryExpr(NameRef(N) < Literal(1)) ) "
       "Unsupported($error ArgList(( Literal(\"bad\") )) ;)) Unsupported(and g ( y , a , b ) ;) endmodule)",
       ""},
      {"a generate else-if chain nests each link in the one before",
       "module m; if (a) begin end else if (b) begin end else begin end endmodule", NodeKind::GenerateIf,
       "GenerateIf(if ( NameRef(a) ) GenerateBlock(begin end) else GenerateIf(if ( NameRef(b) ) GenerateBlock(begin "
       "end) else GenerateBlock(begin end)))",
       ""},
      {"compilation-unit subroutines and forward typedefs",
       "typedef struct s_t; function int f(); return 1; endfunction", NodeKind::SourceText,
       "SourceText(TypedefDecl(typedef struct s_t ;) SubroutineDecl(SubroutineHeader(function DataType(int) "
       "SubroutineName(f) SubroutineFormalList(( )) ;) SubroutineBody(ExprStmt(return Literal(1) ;)) endfunction))",
       ""},
      {"a net with a strength and a delay", "module m; wire (weak0, weak1) #2 w; endmodule", NodeKind::NetDecl,
       "NetDecl(DataType(wire Unsupported(( weak0 , weak1 ))) Unsupported(# Literal(2)) VarDeclarator(w) ;)", ""},
      {"an unterminated program stops at the next module", "program p; initial x = 1; module n; endmodule",
       NodeKind::SourceText,
       "SourceText(Unsupported(program p ; initial x = 1 ;) ModuleDecl(ModuleHeader(module ModuleName(n) ;) endmodule))",
       "SV1001 unexpected 'module', expected endprogram"},
  });
}

}  // namespace
