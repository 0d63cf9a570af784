// Declarations and data types, and the lookahead that tells them from
// statements and casts.
#include "rtl_compiler/tests/parse_support.hpp"

namespace {

using parse_support::parse;
using quor_rtl_compiler::cst::NodeKind;

struct Case {
  const char* name;
  std::string source;
  NodeKind kind;   // every node of this kind, in order, joined by " / "
  const char* shapes;
  const char* diags;
};

std::string all_of(const parse_support::Parsed& r, NodeKind kind) {
  std::string out;
  for (auto n : r.tree.descendants(r.tree.root)) {
    if (r.tree.node(n).kind != kind) continue;
    // Only outermost nodes of the kind.
    bool nested = false;
    for (auto p = r.tree.node(n).parent; p != quor_rtl_compiler::cst::kNoNode; p = r.tree.node(p).parent) {
      if (r.tree.node(p).kind == kind) nested = true;
    }
    if (nested) continue;
    if (!out.empty()) out += " / ";
    out += r.shape(n);
  }
  return out;
}

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse(c.source);
    EXPECT_EQ(all_of(*r, c.kind), c.shapes);
    if (std::string(c.diags) == "*") continue;
    EXPECT_EQ(r->diags(), c.diags);
    r->expect_lossless();
  }
}

std::string in_module(const std::string& items) { return "module m; " + items + " endmodule"; }
std::string in_task(const std::string& items) { return "module m; task t(); " + items + " endtask endmodule"; }

TEST(ParseDecl, VariablesNetsAndDeclarators) {
  run({
      {"three declarators", in_module("logic [7:0] a, b = 1, d [4];"), NodeKind::VarDecl,
       "VarDecl(DataType(logic PackedDim([ RangeSelect(Literal(7) : Literal(0)) ])) VarDeclarator(a) , VarDeclarator(b "
       "= Literal(1)) , VarDeclarator(d UnpackedDim([ Literal(4) ])) ;)",
       ""},
      {"nets, with and without a lifetime", in_module("wire signed [3:0] w; static wire sw; tri logic t;"),
       NodeKind::NetDecl,
       "NetDecl(DataType(wire signed PackedDim([ RangeSelect(Literal(3) : Literal(0)) ])) VarDeclarator(w) ;) / "
       "NetDecl(static DataType(wire) VarDeclarator(sw) ;) / NetDecl(DataType(tri logic) VarDeclarator(t) ;)",
       ""},
      {"lifetime variable and a cast at statement start", in_task("automatic int i; int q; x = int'(y);"),
       NodeKind::VarDecl,
       "VarDecl(automatic DataType(int) VarDeclarator(i) ;) / VarDecl(DataType(int) VarDeclarator(q) ;)", ""},
      {"associative and queue dimensions", in_module("int m1 [string]; int m2 [int unsigned]; int m3 [*]; int q [$];"),
       NodeKind::VarDecl,
       "VarDecl(DataType(int) VarDeclarator(m1 UnpackedDim([ DataType(string) ])) ;) / VarDecl(DataType(int) "
       "VarDeclarator(m2 UnpackedDim([ DataType(int unsigned) ])) ;) / VarDecl(DataType(int) VarDeclarator(m3 "
       "UnpackedDim(Unsupported([ * ]))) ;) / VarDecl(DataType(int) VarDeclarator(q UnpackedDim([ Literal($) ])) ;)",
       ""},
      {"class types with parameters", in_task("cls#(8) obj; pkg::cls#(.W(8)) o2 = new; cls#(8)::t x;"),
       NodeKind::VarDecl,
       "VarDecl(DataType(ClassTypeRef(cls ClassTypeArgList(# ( ClassTypeArg(8) )))) VarDeclarator(obj) ;) / "
       "VarDecl(DataType(ClassTypeRef(pkg :: cls ClassTypeArgList(# ( ClassTypeArg(. W ( 8 )) )))) VarDeclarator(o2 = "
       "NameRef(new)) ;) / VarDecl(DataType(cls # ( 8 ) :: t) VarDeclarator(x) ;)",
       ""},
      {"user types, scoped and with packed dimensions", in_module("pkg::word_t [3:0] w; my_t v;"), NodeKind::VarDecl,
       "VarDecl(DataType(pkg :: word_t PackedDim([ RangeSelect(Literal(3) : Literal(0)) ])) VarDeclarator(w) ;) / "
       "VarDecl(DataType(my_t) VarDeclarator(v) ;)",
       ""},
      {"missing semicolon", in_module("logic a b;"), NodeKind::VarDecl, "VarDecl(DataType(logic) VarDeclarator(a)) / VarDecl(VarDeclarator(b) ;)", "SV1001 unexpected 'b', expected ;"},
  });
}

TEST(ParseDecl, EnumsAndStructs) {
  run({
      {"enum with a base type and member forms", in_module("typedef enum logic [1:0] {A, B = 2, C[2]} s_t;"),
       NodeKind::TypedefDecl,
       "TypedefDecl(typedef DataType(EnumDecl(enum DataType(logic PackedDim([ RangeSelect(Literal(1) : Literal(0)) ])) "
       "{ EnumMember(A) , EnumMember(B = Literal(2)) , EnumMember(C UnpackedDim([ Literal(2) ])) })) s_t ;)",
       ""},
      {"trailing comma", in_module("typedef enum {X, Y,} e_t;"), NodeKind::EnumDecl,
       "EnumDecl(enum { EnumMember(X) , EnumMember(Y) , })", ""},
      {"missing comma ends the members", in_module("typedef enum {P Q} f_t;"), NodeKind::EnumDecl,
       "EnumDecl(enum { EnumMember(P))", "SV1005 '{' opened here has no matching '}' | SV1001 unexpected '}', expected ;"},
      {"packed signed struct", in_module("struct packed signed {logic a; int b, c;} s;"), NodeKind::StructDecl,
       "StructDecl(struct packed signed { StructMember(DataType(logic) VarDeclarator(a) ;) StructMember(DataType(int) "
       "VarDeclarator(b) , VarDeclarator(c) ;) })",
       ""},
      {"struct member without a name", in_module("struct {int ;} s;"), NodeKind::StructDecl,
       "StructDecl(struct { StructMember(DataType(int) ;) })", "SV1001 unexpected ';', expected an identifier"},
  });
  // "tagged" comes before "packed"; the other order is the error.
  auto r = parse(in_module("typedef union tagged packed {int a;} u_t;"));
  EXPECT_EQ(r->diags(), "");
  EXPECT_EQ(r->shape_of(NodeKind::StructDecl), "StructDecl(union tagged packed { StructMember(DataType(int) VarDeclarator(a) ;) })");
  r->expect_lossless();
  r = parse(in_module("typedef union packed tagged {int a;} u_t;"));
  ASSERT_FALSE(r->sink.diagnostics.empty());
  EXPECT_EQ(r->sink.diagnostics[0].message, "unexpected 'tagged', expected {");
  r->expect_lossless();
}

TEST(ParseDecl, ParametersTypedefsImportsAndGenvars) {
  run({
      {"type parameters with data type defaults", in_module("parameter type T = logic [3:0], U = int;"),
       NodeKind::ParamDecl,
       "ParamDecl(parameter DataType(type) ParamDeclItem(T = DataType(logic PackedDim([ RangeSelect(Literal(3) : "
       "Literal(0)) ]))) , ParamDeclItem(U = DataType(int)) ;)",
       ""},
      {"parameter port list items", "module m #(parameter A = 1, B = 4, parameter C = 2, int D = 3, type T = int, U = bit, V = 5) (); endmodule",
       NodeKind::ParamPortList,
       "ParamPortList(# ( ParamDecl(parameter ParamDeclItem(A = Literal(1)) , ParamDeclItem(B = Literal(4))) , "
       "ParamDecl(parameter ParamDeclItem(C = Literal(2))) , ParamDeclItem(DataType(int) D = Literal(3)) , "
       "ParamDeclItem(DataType(type) T = DataType(int)) , ParamDeclItem(U = DataType(bit)) , ParamDeclItem(V = "
       "Literal(5)) ))",
       ""},
      {"typedef forms", "typedef class c; typedef enum {X} e_t; typedef ;", NodeKind::TypedefDecl,
       "TypedefDecl(typedef class c ;) / TypedefDecl(typedef DataType(EnumDecl(enum { EnumMember(X) })) e_t ;) / "
       "TypedefDecl(typedef ;)",
       ""},
      {"import is a flat token run", "import a::*, b::c;", NodeKind::ImportDecl, "ImportDecl(import a :: * , b :: c ;)",
       ""},
      {"genvar", in_module("genvar i, j;"), NodeKind::VarDecl,
       "VarDecl(DataType(genvar) VarDeclarator(i) , VarDeclarator(j) ;)", ""},
      {"localparam without a type", in_module("localparam N = 4, M = N * 2;"), NodeKind::ParamDecl,
       "ParamDecl(localparam ParamDeclItem(N = Literal(4)) , ParamDeclItem(M = BinaryExpr(NameRef(N) * Literal(2))) ;)",
       ""},
  });
}

}  // namespace
