// Expressions: binding powers, primaries, postfix forms, braces and the
// forms that only class methods understand.
#include "rtl_compiler/tests/parse_support.hpp"

namespace {

using parse_support::parse;
using quor_rtl_compiler::cst::NodeKind;

// Each row: the first node of its kind, its shape and the findings.
const auto run = parse_support::run_shapes;

std::string assign(const char* e) { return std::string("module m; assign x = ") + e + "; endmodule"; }

TEST(ParseExpr, BindingPowersAndAssociativity) {
  const std::string a1 = assign("a + b * c ** d ** e");
  const std::string a2 = assign("-a ** 2");
  const std::string a3 = assign("a ? b : c ? d : e");
  const std::string a4 = assign("a -> b -> c");
  const std::string a5 = assign("a - b - c");
  const std::string a6 = assign("a || b && c | d ^ e & f == g < h << i");
  const std::string a7 = assign("a <= b");
  run({
      {"power is right-associative and binds tightest", a1.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = BinaryExpr(NameRef(a) + BinaryExpr(NameRef(b) * BinaryExpr(NameRef(c) ** "
       "BinaryExpr(NameRef(d) ** NameRef(e))))) ;)",
       ""},
      {"unary binds tighter than power", a2.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = BinaryExpr(UnaryExpr(- NameRef(a)) ** Literal(2)) ;)", ""},
      {"conditional nests to the right", a3.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = TernaryExpr(NameRef(a) ? NameRef(b) : TernaryExpr(NameRef(c) ? NameRef(d) : "
       "NameRef(e))) ;)",
       ""},
      {"implication nests to the right", a4.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = BinaryExpr(NameRef(a) -> BinaryExpr(NameRef(b) -> NameRef(c))) ;)", ""},
      {"minus nests to the left", a5.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = BinaryExpr(BinaryExpr(NameRef(a) - NameRef(b)) - NameRef(c)) ;)", ""},
      {"precedence ladder", a6.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = BinaryExpr(NameRef(a) || BinaryExpr(NameRef(b) && BinaryExpr(NameRef(c) | "
       "BinaryExpr(NameRef(d) ^ BinaryExpr(NameRef(e) & BinaryExpr(NameRef(f) == BinaryExpr(NameRef(g) < "
       "BinaryExpr(NameRef(h) << NameRef(i))))))))) ;)",
       ""},
      {"less-or-equal is a comparison in an expression", a7.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = BinaryExpr(NameRef(a) <= NameRef(b)) ;)", ""},
  });
}

TEST(ParseExpr, PrimariesBracesAndPostfix) {
  const std::string b1 = assign("a inside {1, [2:3], b}");
  const std::string b2 = assign("{4{a}}");
  const std::string b3 = assign("'{a: 1, default: 0}");
  const std::string b4 = assign("{}");
  const std::string b5 = assign("{<<8{a}}");
  const std::string b6 = assign("f(a,,b) + g(.a(1), .b())");
  const std::string b7 = assign("()");
  const std::string b8 = assign("p::q.r[3][7:0].s(1)");
  const std::string b9 = assign("int'(y) + t'(z) + logic [3:0]'(w)");
  const std::string b10 = assign("a[i +: 4] + b[j -: 2] + c[]");
  const std::string b11 = assign("cls#(8)::V");
  const std::string b12 = assign("f(a;");
  run({
      {"inside set with a range", b1.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = BinaryExpr(NameRef(a) inside InsideSet({ Literal(1) , [ RangeSelect(Literal(2) "
       ": Literal(3)) ] , NameRef(b) })) ;)",
       ""},
      {"replication", b2.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = ReplExpr({ Literal(4) ConcatExpr({ NameRef(a) }) }) ;)", ""},
      {"keyed pattern with default", b3.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = AssignPattern(' AssignPattern({ NameRef(a) : Literal(1) , NameRef(default) : "
       "Literal(0) })) ;)",
       ""},
      {"empty concatenation", b4.c_str(), NodeKind::ContAssign, "ContAssign(assign NameRef(x) = ConcatExpr({ }) ;)", ""},
      {"streaming outside subroutines is not modelled", b5.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = Unsupported({ << 8 { a } }) ;)", ""},
      {"empty and named arguments", b6.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = BinaryExpr(CallExpr(NameRef(f) ArgList(( NameRef(a) , , NameRef(b) ))) + "
       "CallExpr(NameRef(g) ArgList(( . a ( Literal(1) ) , . b ( ) )))) ;)",
       ""},
      {"empty parentheses", b7.c_str(), NodeKind::ContAssign, "ContAssign(assign NameRef(x) = ParenExpr(( Error )) ;)",
       "SV1001 unexpected ')', expected an expression"},
      {"postfix forms chain left to right", b8.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = CallExpr(MemberExpr(SelectExpr(SelectExpr(MemberExpr(ScopedName(NameRef(p) :: "
       "q) . r) [ Literal(3) ]) [ RangeSelect(Literal(7) : Literal(0)) ]) . s) ArgList(( Literal(1) ))) ;)",
       ""},
      {"casts", b9.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = BinaryExpr(BinaryExpr(CastExpr(NameRef(int) ' ( NameRef(y) )) + "
       "CastExpr(NameRef(t) ' ( NameRef(z) ))) + CastExpr(DataType(logic PackedDim([ RangeSelect(Literal(3) : "
       "Literal(0)) ])) ' ( NameRef(w) ))) ;)",
       ""},
      {"indexed part selects and an empty select", b10.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = BinaryExpr(BinaryExpr(SelectExpr(NameRef(a) [ RangeSelect(NameRef(i) +: "
       "Literal(4)) ]) + SelectExpr(NameRef(b) [ RangeSelect(NameRef(j) -: Literal(2)) ])) + SelectExpr(NameRef(c) [ ])) "
       ";)",
       ""},
      {"class parameters in a scoped name", b11.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = ScopedName(ScopedName(NameRef(cls) ClassTypeArgList(# ( ClassTypeArg(8) ))) :: "
       "V) ;)",
       ""},
      {"unclosed argument list", b12.c_str(), NodeKind::ContAssign,
       "ContAssign(assign NameRef(x) = CallExpr(NameRef(f) ArgList(( NameRef(a))) ;)",
       "SV1005 '(' opened here has no matching ')'"},
  });
}

TEST(ParseExpr, ClassOnlyForms) {
  const char* cls =
      "class c; function void f();\n"
      "  x = {<<8{a}};\n"
      "  y = arr.find(v) with (v > 1);\n"
      "  z = arr.find with (item > 1);\n"
      "  w = this.n++;\n"
      "  if (!obj.randomize() with {a < 3;}) x = 0;\n"
      "  q = arr.sum() with (item);\n"
      "endfunction endclass\n";
  auto r = parse(cls);
  EXPECT_EQ(r->diags(), "");
  r->expect_lossless();
  EXPECT_EQ(r->shape_of(NodeKind::StreamingConcatExpr),
            "StreamingConcatExpr({ << Literal(8) ConcatExpr({ NameRef(a) }) })");
  std::vector<std::string> with;
  for (auto n : r->tree.descendants(r->tree.root)) {
    if (r->tree.node(n).kind == NodeKind::WithExpr) with.push_back(r->shape(n));
  }
  ASSERT_EQ(with.size(), 2u);
  EXPECT_EQ(with[0],
            "WithExpr(CallExpr(MemberExpr(NameRef(arr) . find) ArgList(( NameRef(v) ))) with ( BinaryExpr(NameRef(v) > "
            "Literal(1)) ))");
  EXPECT_EQ(with[1],
            "WithExpr(CallExpr(MemberExpr(NameRef(arr) . find)) with ( BinaryExpr(NameRef(item) > Literal(1)) ))");
  EXPECT_EQ(r->shape_of(NodeKind::UpdateExpr), "UpdateExpr(MemberExpr(NameRef(this) . n) ++)");
  EXPECT_EQ(r->shape_of(NodeKind::RandomizeWithExpr),
            "RandomizeWithExpr(CallExpr(MemberExpr(NameRef(obj) . randomize) ArgList(( ))) with ConstraintSet({ a < 3 "
            "; }))");
  // sum is not an array method with a predicate: the clause is kept unmodelled.
  EXPECT_EQ(r->count(NodeKind::Unsupported), 1u);

  // The same forms in a module are not modelled.
  auto m = parse(
      "module m; initial begin y = arr.find(v) with (v > 1); w = n++; end endmodule");
  EXPECT_EQ(m->diags(), "");
  EXPECT_EQ(m->count(NodeKind::WithExpr), 0u);
  EXPECT_EQ(m->count(NodeKind::UpdateExpr), 0u);
  EXPECT_EQ(m->count(NodeKind::Unsupported), 2u);
}

TEST(ParseExpr, StreamingInsideSubroutinesAndItsErrors) {
  auto r = parse("module m; function void f(); x = {<< {a, b}}; y = {>> 4}; endfunction endmodule");
  EXPECT_EQ(r->count(NodeKind::StreamingConcatExpr), 2u);
  EXPECT_EQ(r->diags(), "SV1001 unexpected '}', expected a streaming concatenation body");
  r->expect_lossless();
}

}  // namespace
