#include "rtl_compiler/sem/const_eval.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::sem::const_eval {

using cst::NodeKind;
using lex::Punct;
using lex::TokenKind;

namespace {

constexpr i128 kMin = std::numeric_limits<i128>::min();
constexpr i128 kMax = std::numeric_limits<i128>::max();

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::optional<i128> read_decimal(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  i128 v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const i128 d = c - '0';
    // Accumulate negatively so that the most negative value is readable.
    if (__builtin_mul_overflow(v, static_cast<i128>(10), &v)) return std::nullopt;
    if (__builtin_sub_overflow(v, d, &v)) return std::nullopt;
  }
  if (neg) return v;
  if (v == kMin) return std::nullopt;
  return -v;
}

std::optional<u128> read_size(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  u128 v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<u128>(c - '0');
    if (v > (static_cast<u128>(1) << 64)) return v;   // far past every limit
  }
  return v;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool poisoned(const SemView& view, NodeId node) { return view.is_poisoned(node); }

std::optional<Punct> first_punct(const SemView& view, NodeId node) {
  for (TokenId t : direct_tokens(*view.cst, *view.tokens, node)) {
    const lex::Token& tok = view.tokens->tokens.at(t);
    if (tok.kind == TokenKind::Punct) return tok.punct();
  }
  return std::nullopt;
}

std::optional<ConstValue> fitted(i128 v, Width w, Signedness s, bool sign_extend) {
  if (!w.is_known()) return ConstValue{v, w, s};
  if (w.bits() > kMaxFitBits || w.bits() == 0) return std::nullopt;
  return ConstValue{fit(v, w.bits(), sign_extend), w, s};
}

std::optional<ConstValue> eval_binary(const SemView& view, NodeId node, std::uint32_t depth, EvalState& st) {
  const auto op = first_punct(view, node);
  if (!op) return std::nullopt;
  switch (*op) {
    case Punct::Plus: case Punct::Minus: case Punct::Star: case Punct::Slash: case Punct::Percent:
    case Punct::StarStar: case Punct::Amp: case Punct::Pipe: case Punct::Caret: case Punct::TildeCaret:
    case Punct::CaretTilde: case Punct::Shl: case Punct::Shr: case Punct::AShl: case Punct::AShr:
    case Punct::Lt: case Punct::Gt: case Punct::Le: case Punct::Ge: case Punct::EqEq: case Punct::NotEq:
    case Punct::CaseEq: case Punct::CaseNotEq: case Punct::AndAnd: case Punct::OrOr:
      break;
    default:
      return std::nullopt;
  }
  auto kids = child_exprs(*view.cst, node);
  if (kids.size() < 2) return std::nullopt;
  auto l = eval_with(view, kids[0], depth + 1, st);
  auto r = eval_with(view, kids[1], depth + 1, st);
  if (!l || !r) return std::nullopt;
  const i128 a = l->value;
  const i128 b = r->value;
  switch (*op) {
    case Punct::StarStar: case Punct::Shl: case Punct::Shr: case Punct::AShl: case Punct::AShr: {
      if (b < 0 || b > static_cast<i128>(0xFFFFFFFFu)) return std::nullopt;
      const auto n = static_cast<std::uint32_t>(b);
      i128 res = 0;
      if (*op == Punct::StarStar) {
        if (n > 64) return std::nullopt;
        res = 1;
        for (std::uint32_t i = 0; i < n; ++i) {
          if (__builtin_mul_overflow(res, a, &res)) return std::nullopt;
        }
      } else if (*op == Punct::Shl || *op == Punct::AShl) {
        if (n > 126) return std::nullopt;
        res = static_cast<i128>(static_cast<u128>(a) << n);
      } else if (*op == Punct::Shr) {
        if (n > 126) {
          res = 0;
        } else {
          if (!l->width.is_known() || l->width.bits() > kMaxFitBits) return std::nullopt;
          const u128 low = static_cast<u128>(fit(a, l->width.bits(), false));
          res = static_cast<i128>(low >> n);
        }
      } else {
        res = n > 126 ? (a < 0 ? -1 : 0) : (a >> n);
      }
      return fitted(res, l->width, l->signedness, l->signedness == Signedness::Signed);
    }
    case Punct::Lt: case Punct::Gt: case Punct::Le: case Punct::Ge: case Punct::EqEq: case Punct::NotEq:
    case Punct::CaseEq: case Punct::CaseNotEq: case Punct::AndAnd: case Punct::OrOr: {
      bool res = false;
      switch (*op) {
        case Punct::Lt: res = a < b; break;
        case Punct::Gt: res = a > b; break;
        case Punct::Le: res = a <= b; break;
        case Punct::Ge: res = a >= b; break;
        case Punct::EqEq: case Punct::CaseEq: res = a == b; break;
        case Punct::NotEq: case Punct::CaseNotEq: res = a != b; break;
        case Punct::AndAnd: res = a != 0 && b != 0; break;
        default: res = a != 0 || b != 0; break;
      }
      return ConstValue{res ? 1 : 0, Width::known(1), Signedness::Unsigned};
    }
    default:
      break;
  }
  Width w = Width::unknown();
  if (l->width.is_known() && r->width.is_known()) w = Width::bounded(std::max(l->width.bits(), r->width.bits()));
  Signedness s = Signedness::Signed;
  if (l->signedness == Signedness::Unsigned || r->signedness == Signedness::Unsigned) {
    s = Signedness::Unsigned;
  } else if (l->signedness == Signedness::Unknown || r->signedness == Signedness::Unknown) {
    s = Signedness::Unknown;
  }
  i128 res = 0;
  switch (*op) {
    case Punct::Plus: if (__builtin_add_overflow(a, b, &res)) return std::nullopt; break;
    case Punct::Minus: if (__builtin_sub_overflow(a, b, &res)) return std::nullopt; break;
    case Punct::Star: if (__builtin_mul_overflow(a, b, &res)) return std::nullopt; break;
    case Punct::Slash:
      if (b == 0 || (a == kMin && b == -1)) return std::nullopt;
      res = a / b;
      break;
    case Punct::Percent:
      if (b == 0 || (a == kMin && b == -1)) return std::nullopt;
      res = a % b;
      break;
    case Punct::Amp: res = a & b; break;
    case Punct::Pipe: res = a | b; break;
    case Punct::Caret: res = a ^ b; break;
    default: res = ~(a ^ b); break;
  }
  const bool both_signed = l->signedness == Signedness::Signed && r->signedness == Signedness::Signed;
  return fitted(res, w, s, both_signed);
}

std::optional<ConstValue> eval_unary(const SemView& view, NodeId node, std::uint32_t depth, EvalState& st) {
  const auto op = first_punct(view, node);
  if (!op) return std::nullopt;
  switch (*op) {
    case Punct::Plus: case Punct::Minus: case Punct::Tilde: case Punct::Bang: case Punct::Amp:
    case Punct::Pipe: case Punct::Caret: case Punct::TildeAmp: case Punct::TildePipe:
      break;
    default:
      return std::nullopt;
  }
  auto kids = child_exprs(*view.cst, node);
  if (kids.empty()) return std::nullopt;
  auto v = eval_with(view, kids[0], depth + 1, st);
  if (!v) return std::nullopt;
  const bool sx = v->signedness == Signedness::Signed;
  switch (*op) {
    case Punct::Plus: return fitted(v->value, v->width, v->signedness, sx);
    case Punct::Minus:
      if (v->value == kMin) return std::nullopt;
      return fitted(-v->value, v->width, v->signedness, sx);
    case Punct::Tilde: return fitted(~v->value, v->width, v->signedness, sx);
    case Punct::Bang: return ConstValue{v->value == 0 ? 1 : 0, Width::known(1), Signedness::Unsigned};
    default: break;
  }
  if (!v->width.is_known() || v->width.bits() > kMaxFitBits) return std::nullopt;
  const std::uint32_t w = v->width.bits();
  const u128 bits = static_cast<u128>(fit(v->value, w, false));
  const u128 all = w >= 128 ? ~static_cast<u128>(0) : ((static_cast<u128>(1) << w) - 1);
  bool res = false;
  switch (*op) {
    case Punct::Amp: res = bits == all; break;
    case Punct::TildeAmp: res = bits != all; break;
    case Punct::Pipe: res = bits != 0; break;
    case Punct::TildePipe: res = bits == 0; break;
    default: {
      int ones = 0;
      for (u128 x = bits; x != 0; x &= x - 1) ++ones;
      res = (ones & 1) != 0;
      break;
    }
  }
  return ConstValue{res ? 1 : 0, Width::known(1), Signedness::Unsigned};
}

// A string literal in an integral context is its characters packed eight
// bits each, the first character highest ("MINI" == 32'h4D494E49). Escapes
// are not folded, and neither is a string too wide for an exact value.
std::optional<ConstValue> string_value(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  const std::string_view body = quoted.substr(1, quoted.size() - 2);
  if (body.find('\\') != std::string_view::npos) return std::nullopt;
  const std::uint32_t bits = 8 * std::max<std::uint32_t>(1, static_cast<std::uint32_t>(body.size()));
  if (body.size() * 8 > kMaxFitBits) return std::nullopt;
  i128 v = 0;
  for (unsigned char c : body) v = (v << 8) | c;
  return ConstValue{v, Width::known(bits), Signedness::Unsigned};
}

std::optional<ConstValue> eval_name(const SemView& view, NodeId node, std::uint32_t depth, EvalState& st) {
  if (view.cst->node(node).kind == NodeKind::NameRef && !view.overrides.empty()) {
    const std::string_view text = view.node_text(node);
    for (auto it = view.overrides.rbegin(); it != view.overrides.rend(); ++it) {
      if (it->first == text) return ConstValue{it->second, Width::known(32), Signedness::Signed};
    }
  }
  auto sym_id = width::resolve_name(view, node);
  if (!sym_id) return std::nullopt;
  if (!st.frames.empty()) {
    auto it = st.frames.back().find(*sym_id);
    if (it != st.frames.back().end()) return it->second;
  }
  const Symbol& sym = view.scopes->symbol(*sym_id);
  if (sym.kind != SymbolKind::Parameter && sym.kind != SymbolKind::EnumMember) return std::nullopt;
  const Width d = sym.ty.width();
  const Signedness s = sym.ty.signedness;
  if (sym.value) return ConstValue{*sym.value, d, s};
  if (!sym.init) return std::nullopt;
  auto v = eval_with(view, *sym.init, depth + 1, st);
  if (!v) return std::nullopt;
  if (!d.is_known()) return v;
  return fitted(v->value, d, s, s == Signedness::Signed);
}

std::optional<ConstValue> eval_call(const SemView& view, NodeId node, std::uint32_t depth, EvalState& st) {
  auto parts = width::call_parts(view, node);
  if (!parts) return std::nullopt;
  const std::string& name = parts->first;
  const auto* pos = parts->second.positional();
  const bool system = name == "$clog2" || name == "$unsigned" || name == "$signed" || name == "$bits";
  if (!system) return user_function_const(view, node, name, parts->second, depth, st);
  if (pos == nullptr || pos->empty()) return std::nullopt;
  const NodeId arg = pos->front();
  if (name == "$bits") {
    const Width w = width::self_type(view, arg, depth + 1).width();
    if (!w.is_known()) return std::nullopt;
    return ConstValue{static_cast<i128>(w.bits()), Width::known(32), Signedness::Signed};
  }
  auto v = eval_with(view, arg, depth + 1, st);
  if (!v) return std::nullopt;
  if (name == "$clog2") {
    if (v->value < 0) return std::nullopt;
    if (v->value <= 1) return ConstValue{0, Width::known(32), Signedness::Signed};
    if (v->value > (static_cast<i128>(1) << 126)) return std::nullopt;
    i128 p = 1;
    i128 n = 0;
    while (p < v->value) {
      p <<= 1;
      ++n;
    }
    return ConstValue{n, Width::known(32), Signedness::Signed};
  }
  const bool is_signed = name == "$signed";
  const Signedness s = is_signed ? Signedness::Signed : Signedness::Unsigned;
  if (!v->width.is_known()) return ConstValue{v->value, v->width, s};
  return fitted(v->value, v->width, s, is_signed);
}

std::optional<ConstValue> eval_cast(const SemView& view, NodeId node, std::uint32_t depth, EvalState& st) {
  const Type target = width::cast_type(view, node, depth);
  auto kids = child_exprs(*view.cst, node);
  if (kids.size() < 2) return std::nullopt;
  auto v = eval_with(view, kids[1], depth + 1, st);
  if (!v) return std::nullopt;
  const Width tw = target.width();
  const Width w = tw.is_known() ? tw : v->width;
  const Signedness s = target.signedness != Signedness::Unknown ? target.signedness : v->signedness;
  return fitted(v->value, w, s, s == Signedness::Signed);
}

std::optional<ConstValue> eval_member(const SemView& view, NodeId node, std::uint32_t depth) {
  auto kids = child_exprs(*view.cst, node);
  if (kids.empty()) return std::nullopt;
  auto name = first_ident_token(direct_tokens(*view.cst, *view.tokens, node), *view.tokens);
  if (!name) return std::nullopt;
  auto base = width::resolve_name(view, kids[0]);
  if (!base) return std::nullopt;
  return struct_member_of(view, *base, view.token_text(*name), depth);
}

}  // namespace

std::optional<ConstValue> struct_member_of(const SemView& view, SymbolId symbol, std::string_view member,
                                           std::uint32_t depth) {
  if (depth > kMaxDepth) return std::nullopt;
  const Symbol& sym = view.scopes->symbol(symbol);
  if (sym.kind != SymbolKind::Parameter || !sym.ty.struct_id || *sym.ty.struct_id >= view.structs->size()) {
    return std::nullopt;
  }
  auto m = (*view.structs)[*sym.ty.struct_id].member(member);
  if (!m) return std::nullopt;
  std::optional<ConstValue> raw;
  for (const auto& [name, value] : sym.member_values) {
    if (name == member) {
      raw = ConstValue{value, m->width(), m->signedness};
      break;
    }
  }
  if (!raw && sym.init) raw = follow_to_member(view, *sym.init, member, depth);
  if (!raw) return std::nullopt;
  return fit_to_type(*raw, *m);
}

std::optional<ConstValue> follow_to_member(const SemView& view, NodeId node, std::string_view member,
                                           std::uint32_t depth) {
  if (depth > kMaxDepth || poisoned(view, node)) return std::nullopt;
  switch (view.cst->node(node).kind) {
    case NodeKind::NameRef:
    case NodeKind::ScopedName: {
      auto id = width::resolve_name(view, node);
      if (!id) return std::nullopt;
      return struct_member_of(view, *id, member, depth + 1);
    }
    case NodeKind::ParenExpr: {
      auto kids = child_exprs(*view.cst, node);
      if (kids.empty()) return std::nullopt;
      return follow_to_member(view, kids[0], member, depth + 1);
    }
    case NodeKind::AssignPattern:
      return pattern_member(view, node, member, depth + 1);
    default:
      return std::nullopt;
  }
}

std::optional<ConstValue> pattern_member(const SemView& view, NodeId pattern, std::string_view member,
                                         std::uint32_t depth) {
  if (depth > kMaxDepth) return std::nullopt;
  auto kids = child_exprs(*view.cst, pattern);
  if (kids.empty()) return std::nullopt;
  if (kids.size() == 1) {
    if (view.cst->node(kids[0]).kind != NodeKind::AssignPattern) return std::nullopt;
    return pattern_member(view, kids[0], member, depth + 1);
  }
  for (std::size_t i = 0; i + 1 < kids.size(); i += 2) {
    if (view.cst->node(kids[i]).kind != NodeKind::NameRef || view.node_text(kids[i]) != member) continue;
    EvalState fresh;
    return eval_with(view, kids[i + 1], depth + 1, fresh);
  }
  return std::nullopt;
}

i128 fit(i128 v, std::uint32_t w, bool sign_extend) {
  if (w == 0 || w >= 128) return v;
  const u128 mask = (static_cast<u128>(1) << w) - 1;
  u128 low = static_cast<u128>(v) & mask;
  if (sign_extend && ((low >> (w - 1)) & 1) != 0) low |= ~mask;
  return static_cast<i128>(low);
}

LiteralInfo literal(lex::NumberKind kind, std::string_view text) {
  LiteralInfo out;
  switch (kind) {
    case lex::NumberKind::Integer: {
      std::string digits;
      for (char c : text) {
        if (c != '_') digits.push_back(c);
      }
      out.value = read_decimal(digits);
      out.width = Width::known(32);
      out.signedness = Signedness::Signed;
      return out;
    }
    case lex::NumberKind::Based: {
      const std::size_t q = text.find('\'');
      if (q == std::string_view::npos) return out;
      std::string size;
      for (char c : text.substr(0, q)) {
        if (!is_space(c)) size.push_back(c);
      }
      Width w = Width::known(32);
      if (!size.empty()) {
        auto n = read_size(size);
        w = n ? Width::bounded(*n) : Width::unknown();
      }
      std::string_view rest = text.substr(q + 1);
      Signedness s = Signedness::Unsigned;
      if (!rest.empty() && (rest[0] == 's' || rest[0] == 'S')) {
        s = Signedness::Signed;
        rest.remove_prefix(1);
      }
      if (rest.empty()) return out;
      int radix = 0;
      switch (rest[0]) {
        case 'b': case 'B': radix = 2; break;
        case 'o': case 'O': radix = 8; break;
        case 'd': case 'D': radix = 10; break;
        case 'h': case 'H': radix = 16; break;
        default: return out;
      }
      rest.remove_prefix(1);
      out.width = w;
      out.signedness = s;
      bool spoiled = false;
      bool any = false;
      i128 v = 0;
      for (char c : rest) {
        if (c == '_' || c == ' ' || c == '\t') continue;
        const int d = hex_digit(c);
        if (d < 0 || d >= radix) {
          spoiled = true;
          break;
        }
        any = true;
        if (__builtin_mul_overflow(v, static_cast<i128>(radix), &v) || __builtin_add_overflow(v, static_cast<i128>(d), &v)) {
          spoiled = true;
          break;
        }
      }
      if (!any || spoiled) return out;
      if (w.is_known()) {
        if (w.bits() > kMaxFitBits) return out;
        out.value = fit(v, w.bits(), s == Signedness::Signed);
      } else {
        out.value = v;
      }
      return out;
    }
    case lex::NumberKind::UnbasedUnsized: {
      std::string_view t = text;
      while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
      while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
      if (t == "'0") out.value = 0;
      out.width = Width::unknown();
      out.signedness = Signedness::Unsigned;
      return out;
    }
    default:
      return out;
  }
}

std::uint8_t op_of(const SemView& view, NodeId node) {
  auto p = first_punct(view, node);
  return p ? static_cast<std::uint8_t>(*p) : kNoOperator;
}

std::optional<ConstValue> fit_to_type(const ConstValue& v, const Type& ty) {
  const Width w = ty.width();
  if (!w.is_known()) return v;
  if (w.bits() > kMaxFitBits) return std::nullopt;
  return ConstValue{fit(v.value, w.bits(), ty.signedness == Signedness::Signed), w, ty.signedness};
}

std::optional<ConstValue> eval(const SemView& view, NodeId node, std::uint32_t depth) {
  EvalState st;
  return eval_with(view, node, depth, st);
}

std::optional<ConstValue> eval_with(const SemView& view, NodeId node, std::uint32_t depth, EvalState& st) {
  if (depth > kMaxDepth) return std::nullopt;
  if (poisoned(view, node)) return std::nullopt;
  switch (view.cst->node(node).kind) {
    case NodeKind::BinaryExpr: return eval_binary(view, node, depth, st);
    case NodeKind::UnaryExpr: return eval_unary(view, node, depth, st);
    case NodeKind::TernaryExpr: {
      auto kids = child_exprs(*view.cst, node);
      if (kids.size() < 3) return std::nullopt;
      auto c = eval_with(view, kids[0], depth + 1, st);
      if (!c) return std::nullopt;
      return eval_with(view, c->value != 0 ? kids[1] : kids[2], depth + 1, st);
    }
    case NodeKind::ParenExpr: {
      auto kids = child_exprs(*view.cst, node);
      if (kids.empty()) return std::nullopt;
      return eval_with(view, kids[0], depth + 1, st);
    }
    case NodeKind::NameRef:
    case NodeKind::ScopedName:
      return eval_name(view, node, depth, st);
    case NodeKind::MemberExpr: return eval_member(view, node, depth);
    case NodeKind::CallExpr: return eval_call(view, node, depth, st);
    case NodeKind::CastExpr: return eval_cast(view, node, depth, st);
    case NodeKind::Literal: {
      auto toks = direct_tokens(*view.cst, *view.tokens, node);
      if (toks.empty()) return std::nullopt;
      const lex::Token& t = view.tokens->tokens.at(toks.front());
      if (t.kind == TokenKind::Str) return string_value(view.token_text(toks.front()));
      if (t.kind != TokenKind::Number) return std::nullopt;
      LiteralInfo li = literal(t.number_kind(), view.token_text(toks.front()));
      if (!li.value) return std::nullopt;
      return ConstValue{*li.value, li.width, li.signedness};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace quor_rtl_compiler::sem::const_eval
