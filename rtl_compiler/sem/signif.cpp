#include "rtl_compiler/sem/signif.hpp"

#include <algorithm>

#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::sem::signif {

using cst::NodeKind;
using lex::Punct;
using Count = std::optional<std::uint32_t>;

namespace {

Count larger(Count a, Count b) {
  if (!a || !b) return std::nullopt;
  return std::max(*a, *b);
}

}  // namespace

Count self_width(const SemView& view, NodeId node) { return width::self_type(view, node, 0).width().get(); }

Count signif(const SemView& view, NodeId node, std::uint32_t depth) {
  if (depth > kMaxDepth) return std::nullopt;
  if (view.is_poisoned(node)) return std::nullopt;
  if (auto v = const_eval::eval(view, node, 0)) {
    std::uint32_t b = 0;
    if (v->value != 0) {
      auto bits = width::value_bits(v->value);
      if (!bits) return std::nullopt;
      b = *bits;
    }
    if (auto w = self_width(view, node)) return std::min(b, *w);
    return b;
  }
  auto kids = child_exprs(*view.cst, node);
  switch (view.cst->node(node).kind) {
    case NodeKind::BinaryExpr: return binary(view, node, depth);
    case NodeKind::UnaryExpr: return unary(view, node, depth);
    case NodeKind::TernaryExpr:
      if (kids.size() < 3) return std::nullopt;
      return larger(signif(view, kids[1], depth + 1), signif(view, kids[2], depth + 1));
    case NodeKind::ParenExpr:
      if (kids.empty()) return std::nullopt;
      return signif(view, kids[0], depth + 1);
    case NodeKind::ConcatExpr: return concat(view, node, depth);
    case NodeKind::ReplExpr: return repl(view, node, depth);
    case NodeKind::CallExpr: return call(view, node, depth);
    case NodeKind::CastExpr: {
      auto w = self_width(view, node);
      if (!w) return std::nullopt;
      if (kids.size() >= 2) {
        if (auto s = signif(view, kids[1], depth + 1)) return std::min(*s, *w);
      }
      return w;
    }
    case NodeKind::NameRef:
    case NodeKind::ScopedName: {
      auto id = width::resolve_name(view, node);
      if (!id) return std::nullopt;
      const Type& t = view.scopes->symbol(*id).ty;
      if (t.integer_atom) return std::nullopt;
      return t.width().get();
    }
    default:
      return self_width(view, node);
  }
}

Count unary(const SemView& view, NodeId node, std::uint32_t depth) {
  const auto code = const_eval::op_of(view, node);
  if (code == const_eval::kNoOperator) return std::nullopt;
  switch (static_cast<Punct>(code)) {
    case Punct::Amp: case Punct::Pipe: case Punct::Caret: case Punct::TildeAmp: case Punct::TildePipe:
    case Punct::TildeCaret: case Punct::CaretTilde: case Punct::Bang:
      return 1;
    case Punct::Plus: case Punct::Minus: case Punct::Tilde: {
      auto kids = child_exprs(*view.cst, node);
      if (kids.empty()) return std::nullopt;
      return signif(view, kids[0], depth + 1);
    }
    default:
      return self_width(view, node);
  }
}

Count binary(const SemView& view, NodeId node, std::uint32_t depth) {
  const auto code = const_eval::op_of(view, node);
  if (code == const_eval::kNoOperator) return std::nullopt;
  auto kids = child_exprs(*view.cst, node);
  if (kids.size() < 2) return std::nullopt;
  if (code > static_cast<std::uint8_t>(Punct::AShr)) return self_width(view, node);
  switch (static_cast<Punct>(code)) {
    case Punct::Plus: case Punct::Minus: case Punct::Star: case Punct::Amp: case Punct::Pipe:
    case Punct::Caret: case Punct::TildeCaret: case Punct::CaretTilde:
      return larger(signif(view, kids[0], depth + 1), signif(view, kids[1], depth + 1));
    case Punct::Shr: case Punct::AShr:
      return signif(view, kids[0], depth + 1);
    default:
      return self_width(view, node);
  }
}

Count concat(const SemView& view, NodeId node, std::uint32_t depth) {
  auto kids = child_exprs(*view.cst, node);
  std::uint64_t offset = 0;
  std::uint64_t best = 0;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto w = self_width(view, *it);
    if (!w) return std::nullopt;
    auto s = signif(view, *it, depth + 1);
    if (!s) return std::nullopt;
    const std::uint64_t top = offset + *s;
    if (top > 0xFFFFFFFFu) return std::nullopt;
    if (*s > 0) best = std::max(best, top);
    offset += *w;
    if (offset > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(best);
}

Count repl(const SemView& view, NodeId node, std::uint32_t depth) {
  auto w = self_width(view, node);
  auto kids = child_exprs(*view.cst, node);
  if (!w || kids.size() < 2) return std::nullopt;
  auto s = signif(view, kids[1], depth + 1);
  if (!s) return std::nullopt;
  return *s == 0 ? 0 : *w;
}

Count call(const SemView& view, NodeId node, std::uint32_t depth) {
  auto parts = width::call_parts(view, node);
  if (!parts) return std::nullopt;
  if (parts->first == "$signed" || parts->first == "$unsigned") {
    const auto* pos = parts->second.positional();
    if (pos == nullptr || pos->empty()) return std::nullopt;
    return signif(view, pos->front(), depth + 1);
  }
  const Type t = width::self_type(view, node, 0);
  if (t.integer_atom) return std::nullopt;
  return t.width().get();
}

}  // namespace quor_rtl_compiler::sem::signif
