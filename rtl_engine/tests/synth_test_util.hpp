#pragma once
// Compact renderings of synthesis trees for assertions.
#include <string>
#include <vector>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/parser.hpp"
#include "rtl_engine/synth/token.hpp"

namespace quor_rtl_engine::synth::testing {

inline std::string bits_text(const Bits& bits) {
  std::string s;
  for (auto it = bits.rbegin(); it != bits.rend(); ++it) s.push_back(*it ? '1' : '0');
  return s;
}

inline std::string render(const Expr& e) {
  auto bin = [&](const char* name, const Expr& l, const Expr& r) {
    return std::string(name) + "(" + render(l) + "," + render(r) + ")";
  };
  return std::visit(
      [&](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, expr::Literal>) return "'" + bits_text(n.bits);
        else if constexpr (std::is_same_v<N, expr::BareConstantDivisor>) return "BareDiv(" + n.name + ")";
        else if constexpr (std::is_same_v<N, expr::RejectedDivisor>) return "RejDiv(" + render(*n.divisor) + ")";
        else if constexpr (std::is_same_v<N, expr::Ident>) return n.bit ? n.name + "[" + std::to_string(*n.bit) + "]" : n.name;
        else if constexpr (std::is_same_v<N, expr::IdentIndexSelect>) return n.name + "[" + n.index + "]";
        else if constexpr (std::is_same_v<N, expr::PartSelect>)
          return n.name + "[" + std::to_string(n.msb) + ":" + std::to_string(n.lsb) + "]";
        else if constexpr (std::is_same_v<N, expr::IndexedPartSelect>)
          return n.name + "[" + std::to_string(n.base) + (n.descending ? "-:" : "+:") + std::to_string(n.width) + "]";
        else if constexpr (std::is_same_v<N, expr::BitNot>) return "Not(" + render(*n.operand) + ")";
        else if constexpr (std::is_same_v<N, expr::LogicalNot>) return "LNot(" + render(*n.operand) + ")";
        else if constexpr (std::is_same_v<N, expr::UnaryPlus>) return "Plus(" + render(*n.operand) + ")";
        else if constexpr (std::is_same_v<N, expr::Negate>) return "Neg(" + render(*n.operand) + ")";
        else if constexpr (std::is_same_v<N, expr::Cast>) return std::string(n.to_unsigned ? "U(" : "S(") + render(*n.operand) + ")";
        else if constexpr (std::is_same_v<N, expr::Reduce>)
          return std::string(n.inverted ? "~" : "") + "Red" + "AOX"[static_cast<int>(n.op)] + "(" + render(*n.operand) + ")";
        else if constexpr (std::is_same_v<N, expr::Eq>) return bin("Eq", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Ne>) return bin("Ne", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Lt>) return bin("Lt", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Le>) return bin("Le", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Gt>) return bin("Gt", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Ge>) return bin("Ge", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Shift>)
          return bin(n.to_left ? (n.arithmetic ? "Shla" : "Shl") : (n.arithmetic ? "Shra" : "Shr"), *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Add>) return bin("Add", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Sub>) return bin("Sub", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Mul>) return bin("Mul", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Div>) return bin("Div", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Mod>) return bin("Mod", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Pow>) return bin("Pow", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::BitAnd>) return bin("And", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::BitOr>) return bin("Or", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::BitXor>) return bin("Xor", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::LogicalAnd>) return bin("LAnd", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::LogicalOr>) return bin("LOr", *n.left, *n.right);
        else if constexpr (std::is_same_v<N, expr::Conditional>)
          return "Cond(" + render(*n.condition) + "," + render(*n.when_true) + "," + render(*n.when_false) + ")";
        else if constexpr (std::is_same_v<N, expr::Concat>) {
          std::string s = "{";
          for (std::size_t i = 0; i < n.parts.size(); ++i) s += (i ? "," : "") + render(n.parts[i]);
          return s + "}";
        } else {
          return "Rep" + std::to_string(n.count) + "(" + render(*n.value) + ")";
        }
      },
      e.node);
}

inline std::string render(const LocalparamExpr& e) {
  static const char* kNames[] = {"", "", "", "Not", "LNot", "Add", "Sub", "Lt", "Le", "Gt", "Ge",
                                 "Eq", "Ne", "And", "Xor", "Or", "LAnd", "LOr", "Cond"};
  return std::visit(
      [&](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cexpr::Literal>) return "'" + bits_text(n.bits);
        else if constexpr (std::is_same_v<N, cexpr::Name>) return n.name;
        else if constexpr (std::is_same_v<N, cexpr::Select>)
          return render(*n.base) + "[" + std::to_string(n.select->msb) + ":" + std::to_string(n.select->lsb) + "]";
        else if constexpr (std::is_same_v<N, cexpr::Conditional>)
          return "Cond(" + render(*n.condition) + "," + render(*n.when_true) + "," + render(*n.when_false) + ")";
        else if constexpr (requires { n.operand; }) return std::string(kNames[e.node.index()]) + "(" + render(*n.operand) + ")";
        else return std::string(kNames[e.node.index()]) + "(" + render(*n.left) + "," + render(*n.right) + ")";
      },
      e.node);
}

// Parses every module of one text, or returns the error text.
struct Parsed {
  std::vector<ModuleAst> modules;
  std::string error;
};
inline Parsed parse_text(const std::string& text, const std::string& path = "t.sv") {
  auto toks = lex(path, text);
  if (!toks) return {{}, toks.error().text()};
  Parser p(path, *toks, 0);
  auto mods = p.parse_modules_with_limit(0);
  if (!mods) return {{}, mods.error().text()};
  return {std::move(*mods), ""};
}

}  // namespace quor_rtl_engine::synth::testing

namespace quor_rtl_engine::synth::testing {

inline std::string target_text(const Target& t) {
  std::string s = t.name;
  if (t.bit) s += "[" + std::to_string(*t.bit) + "]";
  if (t.part) {
    if (const auto* r = std::get_if<TargetRange>(&t.part->select)) {
      s += "[" + std::to_string(r->msb) + ":" + std::to_string(r->lsb) + "]";
    } else if (const auto* x = std::get_if<TargetIndexed>(&t.part->select)) {
      s += "[" + std::to_string(x->base) + (x->ascending ? "+:" : "-:") + std::to_string(x->width) + "]";
    } else {
      s += "[" + std::get<TargetIdentIndex>(t.part->select).index + "]";
    }
  }
  return s;
}

inline std::string signals_text(const ModuleAst& m) {
  std::string s;
  for (const auto& d : m.signals) s += (s.empty() ? "" : " ") + d.name + ":" + std::to_string(d.width);
  return s;
}

inline std::string assignments_text(const ModuleAst& m) {
  std::string s;
  for (const auto& a : m.assignments) s += (s.empty() ? "" : "; ") + target_text(a.target) + " = " + render(a.value);
  return s;
}

inline std::string constants_text(const std::vector<ScalarConstantDecl>& list) {
  std::string s;
  for (const auto& c : list) s += (s.empty() ? "" : "; ") + c.name + " = " + render(c.initializer);
  return s;
}

}  // namespace quor_rtl_engine::synth::testing
