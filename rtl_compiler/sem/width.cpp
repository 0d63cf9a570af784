#include "rtl_compiler/sem/width.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "rtl_compiler/sem/const_eval.hpp"

namespace quor_rtl_compiler::sem::width {

using cst::NodeKind;
using lex::Punct;
using lex::TokenKind;

namespace {

Signedness merge(Signedness a, Signedness b) {
  if (a == Signedness::Unsigned || b == Signedness::Unsigned) return Signedness::Unsigned;
  if (a == Signedness::Signed && b == Signedness::Signed) return Signedness::Signed;
  return Signedness::Unknown;
}

Punct op(const SemView& view, NodeId node) { return static_cast<Punct>(const_eval::op_of(view, node)); }

// Constant evaluation has depth bounds of its own, so an answer using it may
// change at any depth.
void note_const_eval(const SemView& view) {
  if (view.width_memo != nullptr && view.width_memo->building) {
    view.width_memo->only_children = false;
    view.width_memo->asked = true;
  }
}

std::optional<i128> const_value(const SemView& view, NodeId node, std::uint32_t depth) {
  note_const_eval(view);
  auto v = const_eval::eval(view, node, depth);
  return v ? std::optional<i128>(v->value) : std::nullopt;
}

int leading_zeros(u128 v) {
  int n = 0;
  for (int i = 127; i >= 0 && ((v >> i) & 1) == 0; --i) ++n;
  return n;
}

}  // namespace

std::optional<std::uint32_t> value_bits(i128 v) {
  if (v == 0) return 1;
  if (v > 0) return static_cast<std::uint32_t>(128 - leading_zeros(static_cast<u128>(v)));
  if (v == std::numeric_limits<i128>::min()) return std::nullopt;
  return static_cast<std::uint32_t>(129 - leading_zeros(~static_cast<u128>(v)));
}

namespace {

Type self_type_here(const SemView& view, NodeId node, std::uint32_t depth);

const Type* remembered(const Memo& m, NodeId node, std::uint32_t depth) {
  for (std::uint32_t i = m.first[node] + m.count[node]; i > m.first[node]; --i) {
    if (m.steps[i - 1].from <= depth) return &m.steps[i - 1].type;
  }
  return nullptr;
}

void fill(const SemView& view, Memo& m, NodeId node) {
  std::array<bool, kMaxDepth + 1> depths{};
  depths[0] = true;
  depths[kMaxDepth] = true;
  for (NodeId k : child_nodes(*view.cst, node)) {
    if (m.state[k] == Memo::kByDepth) {
      m.state[node] = Memo::kByDepth;
      return;
    }
    for (std::uint32_t i = m.first[k]; i < m.first[k] + m.count[k]; ++i) {
      if (m.steps[i].from >= 1) depths[m.steps[i].from - 1] = true;
    }
  }
  m.building = true;
  m.current = node;
  m.only_children = true;
  m.asked = false;
  // Filling never nests, so the steps go straight to the end of the arena.
  const std::size_t begin = m.steps.size();
  for (std::uint32_t d = 0; d <= kMaxDepth; ++d) {
    if (!depths[d]) continue;
    Type t = self_type_here(view, node, d);
    // Equal neighbours are one step.
    if (m.steps.size() == begin || !(m.steps.back().type == t)) m.steps.push_back({d, std::move(t)});
    // Nothing depth-bounded was asked, so no depth can change the answer.
    if (!m.asked) break;
  }
  m.building = false;
  if (!m.only_children) {
    m.steps.resize(begin);
    m.state[node] = Memo::kByDepth;
    return;
  }
  m.first[node] = static_cast<std::uint32_t>(begin);
  m.count[node] = static_cast<std::uint8_t>(m.steps.size() - begin);
  m.state[node] = Memo::kSteps;
}

// Fills the subtree under node in post-order, without recursion.
void fill_subtree(const SemView& view, Memo& m, NodeId root) {
  std::vector<std::pair<NodeId, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (m.state[n] != Memo::kNone) continue;
    if (expanded) {
      fill(view, m, n);
      continue;
    }
    stack.emplace_back(n, true);
    // Types are asked of expressions only; a node asking another kind of
    // child is kept by depth (see self_type).
    for (NodeId k : child_nodes(*view.cst, n)) {
      if (m.state[k] == Memo::kNone && is_sem_expr_kind(view.cst->node(k).kind)) stack.emplace_back(k, false);
    }
  }
}

}  // namespace

Type self_type(const SemView& view, NodeId node, std::uint32_t depth) {
  Memo* m = view.width_memo;
  if (m != nullptr && m->building) m->asked = true;
  if (depth > kMaxDepth) return Type::unknown();
  if (m == nullptr || node >= m->state.size()) return self_type_here(view, node, depth);
  if (m->building) {
    if (view.cst->node(node).parent != m->current || m->state[node] != Memo::kSteps) m->only_children = false;
  } else if (m->state[node] == Memo::kNone && depth == 0) {
    fill_subtree(view, *m, node);
  }
  if (m->state[node] == Memo::kSteps) {
    if (const Type* t = remembered(*m, node, depth)) return *t;
  }
  if (m->state[node] == Memo::kByDepth) {
    const std::uint64_t key = (static_cast<std::uint64_t>(node) << 8) | depth;
    if (auto it = m->by_depth.find(key); it != m->by_depth.end()) return it->second;
    Type t = self_type_here(view, node, depth);
    m->by_depth.insert_or_assign(key, t);
    return t;
  }
  return self_type_here(view, node, depth);
}

Type self_type_walk(const SemView& view, NodeId node, std::uint32_t depth) {
  SemView plain = view;
  plain.width_memo = nullptr;
  return self_type(plain, node, depth);
}

namespace {

Type self_type_here(const SemView& view, NodeId node, std::uint32_t depth) {
  if (view.is_poisoned(node)) return Type::unknown();
  switch (view.cst->node(node).kind) {
    case NodeKind::BinaryExpr: return binary_type(view, node, depth);
    case NodeKind::UnaryExpr: return unary_type(view, node, depth);
    case NodeKind::TernaryExpr: return ternary_type(view, node, depth);
    case NodeKind::ParenExpr: {
      auto kids = child_exprs(*view.cst, node);
      return kids.empty() ? Type::unknown() : self_type(view, kids[0], depth + 1);
    }
    case NodeKind::ConcatExpr: return concat_type(view, node, depth);
    case NodeKind::ReplExpr: return repl_type(view, node, depth);
    case NodeKind::SelectExpr: return select_type(view, node, depth);
    case NodeKind::MemberExpr: return member_type(view, node, depth);
    case NodeKind::CallExpr: return call_type(view, node, depth);
    case NodeKind::CastExpr: {
      const Type t = cast_type(view, node, depth);
      auto kids = child_exprs(*view.cst, node);
      const Type o = kids.size() >= 2 ? self_type(view, kids[1], depth + 1) : Type::unknown();
      const Width tw = t.width();
      const Width w = tw.is_known() ? tw : o.width();
      if (!w.is_known()) return Type::unknown();
      return Type::integral(w, t.signedness != Signedness::Unknown ? t.signedness : o.signedness);
    }
    case NodeKind::NameRef:
    case NodeKind::ScopedName: {
      auto id = resolve_name(view, node);
      return id ? view.scopes->symbol(*id).ty : Type::unknown();
    }
    case NodeKind::Literal: return literal_type(view, node);
    default: return Type::unknown();
  }
}

}  // namespace

Type operand_type(const SemView& view, NodeId node, std::uint32_t depth) {
  Type t = self_type(view, node, depth);
  if (!view.narrow_constants) return t;
  if (t.type_class != TypeClass::Integral || t.unpacked_count != 0) return t;
  const Width w = t.width();
  if (!w.is_known()) return t;
  note_const_eval(view);
  auto v = const_eval::eval(view, node, 0);
  if (!v) return t;
  auto b = value_bits(v->value);
  if (!b) return t;
  return Type::integral(Width::known(std::min(w.bits(), *b)), t.signedness);
}

std::optional<SymbolId> resolve_name(const SemView& view, NodeId node) {
  auto scope = view.scopes->scope_of(node);
  if (!scope) return std::nullopt;
  const auto kind = view.cst->node(node).kind;
  if (kind == NodeKind::NameRef) {
    auto toks = direct_tokens(*view.cst, *view.tokens, node);
    if (toks.empty() || view.tokens->tokens.at(toks[0]).kind != TokenKind::Ident) return std::nullopt;
    return view.scopes->resolve(*scope, view.token_text(toks[0]));
  }
  if (kind == NodeKind::ScopedName) {
    auto kids = child_nodes(*view.cst, node);
    if (kids.empty() || view.cst->node(kids[0]).kind != NodeKind::NameRef) return std::nullopt;
    auto pt = direct_tokens(*view.cst, *view.tokens, kids[0]);
    if (pt.empty() || view.tokens->tokens.at(pt[0]).kind != TokenKind::Ident) return std::nullopt;
    auto own = direct_tokens(*view.cst, *view.tokens, node);
    auto member = first_ident_token(own, *view.tokens);
    if (!member) return std::nullopt;
    return view.scopes->resolve_in_package(view.token_text(pt[0]), view.token_text(*member));
  }
  return std::nullopt;
}

Type literal_type(const SemView& view, NodeId node) {
  auto toks = direct_tokens(*view.cst, *view.tokens, node);
  if (toks.empty()) return Type::unknown();
  const lex::Token& t = view.tokens->tokens.at(toks[0]);
  if (t.kind == TokenKind::Str) return Type::non_integral();
  if (t.kind != TokenKind::Number) return Type::unknown();
  switch (t.number_kind()) {
    case lex::NumberKind::UnbasedUnsized:
    case lex::NumberKind::Real:
      return Type::non_integral();
    default: {
      const LiteralInfo li = const_eval::literal(t.number_kind(), view.token_text(toks[0]));
      if (!li.width.is_known()) return Type::unknown();
      return Type::integral(li.width, li.signedness);
    }
  }
}

Type select_type(const SemView& view, NodeId node, std::uint32_t depth) {
  auto kids = child_nodes(*view.cst, node);
  if (kids.size() < 2) return Type::unknown();
  const Type b = self_type(view, kids[0], depth + 1);
  if (view.cst->node(kids[1]).kind != NodeKind::RangeSelect) return b.index();
  const NodeId r = kids[1];
  auto ex = child_exprs(*view.cst, r);
  Width w = Width::unknown();
  const Punct p = op(view, r);
  if ((p == Punct::PlusColon || p == Punct::MinusColon) && ex.size() >= 2) {
    if (auto v = const_value(view, ex[1], depth + 1); v && *v >= 1 && *v <= kMaxBits) {
      w = Width::known(static_cast<std::uint32_t>(*v));
    }
  } else if (p == Punct::Colon && ex.size() >= 2) {
    auto msb = const_value(view, ex[0], depth + 1);
    auto lsb = msb ? const_value(view, ex[1], depth + 1) : std::nullopt;
    if (msb && lsb) {
      i128 hi = std::max(*msb, *lsb);
      i128 lo = std::min(*msb, *lsb);
      i128 d = 0;
      if (!__builtin_sub_overflow(hi, lo, &d) && d < static_cast<i128>(kMaxBits)) {
        w = Width::known(static_cast<std::uint32_t>(d + 1));
      }
    }
  }
  return b.part_select(w);
}

Type member_type(const SemView& view, NodeId node, std::uint32_t depth) {
  auto kids = child_nodes(*view.cst, node);
  if (kids.empty()) return Type::unknown();
  const Type b = self_type(view, kids[0], depth + 1);
  if (b.unpacked_count != 0 || !b.struct_id || *b.struct_id >= view.structs->size()) return Type::unknown();
  auto toks = direct_tokens(*view.cst, *view.tokens, node);
  auto name = first_ident_token(toks, *view.tokens);
  if (!name) return Type::unknown();
  auto m = (*view.structs)[*b.struct_id].member(view.token_text(*name));
  return m ? *m : Type::unknown();
}

Type concat_type(const SemView& view, NodeId node, std::uint32_t depth) {
  auto kids = child_exprs(*view.cst, node);
  if (kids.empty()) return Type::unknown();
  std::optional<Width> sum;
  for (NodeId k : kids) {
    const Width w = self_type(view, k, depth + 1).width();
    if (!w.is_known()) return Type::unknown();
    sum = sum ? ty::add(*sum, w) : Width::bounded(w.bits());
    if (!sum->is_known()) return Type::unknown();
  }
  return Type::integral(*sum, Signedness::Unsigned);
}

Type repl_type(const SemView& view, NodeId node, std::uint32_t depth) {
  auto kids = child_exprs(*view.cst, node);
  if (kids.size() < 2) return Type::unknown();
  auto n = const_value(view, kids[0], depth + 1);
  if (!n || *n < 1 || *n > kMaxBits) return Type::unknown();
  const Width w = self_type(view, kids[1], depth + 1).width();
  const Width total = ty::mul(Width::known(static_cast<std::uint32_t>(*n)), w);
  if (!total.is_known()) return Type::unknown();
  return Type::integral(total, Signedness::Unsigned);
}

Type unary_type(const SemView& view, NodeId node, std::uint32_t depth) {
  switch (op(view, node)) {
    case Punct::Amp: case Punct::Pipe: case Punct::Caret: case Punct::TildeAmp: case Punct::TildePipe:
    case Punct::TildeCaret: case Punct::CaretTilde: case Punct::Bang:
      return Type::one_bit();
    case Punct::Plus: case Punct::Minus: case Punct::Tilde: case Punct::PlusPlus: case Punct::MinusMinus: {
      auto kids = child_exprs(*view.cst, node);
      if (kids.empty()) return Type::unknown();
      const Type t = operand_type(view, kids[0], depth + 1);
      const Width w = t.width();
      if (!w.is_known()) return Type::unknown();
      return Type::integral(w, t.signedness);
    }
    default:
      return Type::unknown();
  }
}

Type binary_type(const SemView& view, NodeId node, std::uint32_t depth) {
  const auto code = const_eval::op_of(view, node);
  if (code == const_eval::kNoOperator) {
    for (TokenId t : direct_tokens(*view.cst, *view.tokens, node)) {
      if (view.tokens->tokens.at(t).kind == TokenKind::Keyword && view.token_text(t) == "inside") {
        return Type::one_bit();
      }
    }
    return Type::unknown();
  }
  auto kids = child_exprs(*view.cst, node);
  if (kids.size() < 2) return Type::unknown();
  switch (static_cast<Punct>(code)) {
    case Punct::Lt: case Punct::Gt: case Punct::Le: case Punct::Ge: case Punct::EqEq: case Punct::NotEq:
    case Punct::CaseEq: case Punct::CaseNotEq: case Punct::WildEq: case Punct::WildNotEq:
    case Punct::AndAnd: case Punct::OrOr: case Punct::Arrow: case Punct::Equivalence:
      return Type::one_bit();
    case Punct::Plus: case Punct::Minus: case Punct::Star: case Punct::Slash: case Punct::Percent:
    case Punct::Amp: case Punct::Pipe: case Punct::Caret: case Punct::TildeCaret: case Punct::CaretTilde: {
      const Type l = operand_type(view, kids[0], depth + 1);
      const Type r = operand_type(view, kids[1], depth + 1);
      const Width wl = l.width();
      const Width wr = r.width();
      if (!wl.is_known() || !wr.is_known()) return Type::unknown();
      const Width w = Width::bounded(std::max(wl.bits(), wr.bits()));
      if (!w.is_known()) return Type::unknown();
      return Type::integral(w, merge(l.signedness, r.signedness));
    }
    case Punct::StarStar: case Punct::Shl: case Punct::Shr: case Punct::AShl: case Punct::AShr: {
      const Type l = operand_type(view, kids[0], depth + 1);
      const Width w = l.width();
      if (!w.is_known()) return Type::unknown();
      return Type::integral(w, l.signedness);
    }
    default:
      return Type::unknown();
  }
}

Type ternary_type(const SemView& view, NodeId node, std::uint32_t depth) {
  auto kids = child_exprs(*view.cst, node);
  if (kids.size() < 3) return Type::unknown();
  const Type a = operand_type(view, kids[1], depth + 1);
  const Type b = operand_type(view, kids[2], depth + 1);
  const Width wa = a.width();
  const Width wb = b.width();
  if (!wa.is_known() || !wb.is_known()) return Type::unknown();
  const Width w = Width::bounded(std::max(wa.bits(), wb.bits()));
  if (!w.is_known()) return Type::unknown();
  return Type::integral(w, merge(a.signedness, b.signedness));
}

std::optional<std::pair<std::string, CallArgs>> call_parts(const SemView& view, NodeId node) {
  auto kids = child_nodes(*view.cst, node);
  if (kids.empty()) return std::nullopt;
  auto toks = direct_tokens(*view.cst, *view.tokens, kids[0]);
  if (toks.empty()) return std::nullopt;
  const TokenKind k = view.tokens->tokens.at(toks[0]).kind;
  if (k != TokenKind::Ident && k != TokenKind::SysIdent) return std::nullopt;
  std::string name(view.token_text(toks[0]));
  auto al = view.cst->first_child_of(node, NodeKind::ArgList);
  if (!al) return std::pair{std::move(name), CallArgs{}};
  auto args = actual_args(*view.src, *view.tokens, *view.cst, *al);
  if (!args) return std::nullopt;
  return std::pair{std::move(name), std::move(*args)};
}

Type call_type(const SemView& view, NodeId node, std::uint32_t depth) {
  auto parts = call_parts(view, node);
  if (!parts) return Type::unknown();
  const std::string& n = parts->first;
  static constexpr std::string_view kInt32[] = {"$bits", "$size", "$left", "$right", "$low", "$high", "$increment",
                                                "$dimensions", "$unpacked_dimensions", "$clog2", "$countones",
                                                "$time", "$stime"};
  static constexpr std::string_view kOneBit[] = {"$onehot", "$onehot0", "$isunknown", "$rose",
                                                 "$fell", "$stable", "$past"};
  for (std::string_view s : kInt32) {
    if (n == s) {
      Type t = Type::integral(Width::known(32), Signedness::Signed);
      t.integer_atom = true;
      return t;
    }
  }
  for (std::string_view s : kOneBit) {
    if (n == s) return Type::one_bit();
  }
  if (n == "$signed" || n == "$unsigned") {
    const auto* pos = parts->second.positional();
    if (pos == nullptr || pos->empty()) return Type::unknown();
    const Width w = self_type(view, pos->front(), depth + 1).width();
    if (!w.is_known()) return Type::unknown();
    return Type::integral(w, n == "$signed" ? Signedness::Signed : Signedness::Unsigned);
  }
  if (n == "$sformatf" || n == "$psprintf") return Type::non_integral();
  return user_call_type(*view.scopes, node, n);
}

Type user_call_type(const ScopeTree& scopes, NodeId node, std::string_view name) {
  auto scope = scopes.scope_of(node);
  if (!scope) return Type::unknown();
  auto id = scopes.resolve(*scope, name);
  if (!id || scopes.symbol(*id).kind != SymbolKind::Function) return Type::unknown();
  return scopes.symbol(*id).ty;
}

Type cast_type(const SemView& view, NodeId node, std::uint32_t depth) {
  auto kids = child_exprs(*view.cst, node);
  if (kids.empty()) return Type::unknown();
  const NodeId target = kids[0];
  const NodeKind k = view.cst->node(target).kind;
  auto size_cast = [&](NodeId expr) {
    auto v = const_value(view, expr, depth + 1);
    if (!v || *v <= 0) return Type::unknown();
    Type t;
    t.type_class = TypeClass::Integral;
    t.base = *v <= kMaxBits ? Width::known(static_cast<std::uint32_t>(*v)) : Width::unknown();
    return t;
  };
  if (k == NodeKind::NameRef) {
    auto toks = direct_tokens(*view.cst, *view.tokens, target);
    if (toks.empty()) return Type::unknown();
    const lex::Token& t = view.tokens->tokens.at(toks[0]);
    const std::string_view text = view.token_text(toks[0]);
    if (t.kind == TokenKind::Keyword) {
      Type out;
      if (text == "unsigned" || text == "signed") {
        out.signedness = text == "signed" ? Signedness::Signed : Signedness::Unsigned;
        return out;
      }
      if (ty::is_non_integral_type(text)) return Type::non_integral();
      if (auto a = ty::atom_type(text)) return Type::integral(a->first, a->second);
      return Type::unknown();
    }
    if (t.kind == TokenKind::Ident) {
      auto scope = view.scopes->scope_of(target);
      if (!scope) return Type::unknown();
      auto id = view.scopes->resolve(*scope, text);
      if (!id) return Type::unknown();
      const Symbol& s = view.scopes->symbol(*id);
      if (s.kind == SymbolKind::Typedef) return s.ty;
      if (s.kind == SymbolKind::Parameter) return size_cast(target);
      return Type::unknown();
    }
    return Type::unknown();
  }
  if (k == NodeKind::Literal) return size_cast(target);
  return Type::unknown();
}

}  // namespace quor_rtl_compiler::sem::width
