#include "rtl_compiler/rules/lints/expr.hpp"

#include <array>

#include "base/num/checked.hpp"
#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/lints/detail/tokens.hpp"
#include "rtl_compiler/rules/pred.hpp"
#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::rules::lints::expr {

namespace {

using K = cst::NodeKind;
using coverage::Suppression;
using diag::Confidence;

constexpr std::array<K, 1> kSelectKinds{K::SelectExpr};
constexpr std::array<K, 1> kBinaryKinds{K::BinaryExpr};
constexpr std::array<K, 1> kConcatKinds{K::ConcatExpr};
constexpr std::array<K, 1> kReplKinds{K::ReplExpr};
constexpr std::string_view kTypeUnknown = "type-unknown";
constexpr std::string_view kNotEnumerated = "iteration-not-enumerated";

bool is_relational(std::string_view op) { return op == "<" || op == ">" || op == "<=" || op == ">="; }

// "i = 8, j = 0": the bindings of one iteration in loop order.
std::string iteration_text(const ctx::Env& env) {
  std::string out;
  for (const model::Binding& b : env) {
    if (!out.empty()) out += ", ";
    out += b.first;
    out += " = ";
    out += decimal(b.second);
  }
  return out;
}

// The semantic model declares a genvar like a variable; read its declaration
// to tell it apart, since a genvar is an elaboration-time constant.
bool is_genvar(const ctx::Ctx& c, const sem::Symbol& symbol) {
  const cst::Cst& tree = c.tree();
  for (NodeId d : sem::declarators_with_span(tree.descendants(tree.root), tree, symbol.span)) {
    const auto decl = tree.node(d).parent_id();
    if (!decl || tree.node(*decl).kind != K::VarDecl) continue;
    const auto type = tree.first_child_of(*decl, K::DataType);
    if (!type) continue;
    for (lex::TokenId t : detail::direct_keywords(c, *type)) {
      if (detail::text_of(c, t) == "genvar") return true;
    }
  }
  return false;
}

// What a braced list takes its type from: a bit concatenation, or the
// elements of an unpacked array (an unpacked-array concatenation).
enum class ConcatContext : std::uint8_t { Bits, UnpackedArray, Unknown };

bool unpacked(const sem::Type& t) { return t.unpacked_count != 0; }

ConcatContext concat_context(const ctx::Ctx& c, NodeId node) {
  const cst::Cst& tree = c.tree();
  const auto parent = tree.node(node).parent_id();
  if (!parent) return ConcatContext::Bits;
  switch (tree.node(*parent).kind) {
    case K::VarDeclarator:
    case K::ParamDeclItem: {
      // The initial value of a declaration: of the declared type.
      if (tree.first_child_of(*parent, K::UnpackedDim)) return ConcatContext::UnpackedArray;
      const auto name = sem::direct_ident(c.src(), c.tokens(), tree, *parent);
      const auto scope = c.view().scopes->scope_of(*parent);
      if (!name || !scope) return ConcatContext::Bits;
      const auto id = c.view().scopes->resolve(*scope, *name);
      if (id && unpacked(c.view().scopes->symbol(*id).ty)) return ConcatContext::UnpackedArray;
      return ConcatContext::Bits;
    }
    case K::BlockingAssign:
    case K::NonBlockingAssign:
    case K::ContAssign: {
      // The value of an assignment: of the target's type.
      const auto parts = pred::assign_parts(tree, c.tokens(), *parent);
      if (!parts || parts->second != node) return ConcatContext::Bits;
      return unpacked(sem::width::self_type(c.view(), parts->first, 0)) ? ConcatContext::UnpackedArray
                                                                        : ConcatContext::Bits;
    }
    case K::AssignPattern:
      // An element of an assignment pattern takes the element type, which
      // may be an unpacked array.
      return ConcatContext::Unknown;
    case K::ReplExpr: {
      // "'{4{1}}": the replicated elements of a pattern, not bits.
      const auto up = tree.node(*parent).parent_id();
      return up && tree.node(*up).kind == K::AssignPattern ? ConcatContext::Unknown : ConcatContext::Bits;
    }
    default:
      return ConcatContext::Bits;
  }
}

}  // namespace

std::string decimal(sem::i128 v) { return quor_base::num::to_decimal(v); }

std::optional<sem::Range> addressed_dimension(const sem::Type& ty) {
  if (ty.unpacked_count != 0) {
    if (ty.unpacked_ranges.empty()) return std::nullopt;
    return ty.unpacked_ranges.front();
  }
  if (ty.type_class != sem::TypeClass::Integral || ty.packed.empty() || ty.packed_ranges.empty()) return std::nullopt;
  return ty.packed_ranges.front();
}

void note_index(diag::Diagnostic& d, const std::optional<std::string>& iteration) {
  engine::notes::index_range(iteration)(d);
}

// ---- constant index against the declared range ----

std::span<const cst::NodeKind> IndexRange::subject_kinds() const { return kSelectKinds; }

bool IndexRange::applies(const NodeView& v) const {
  const cst::Cst& tree = v.ctx().tree();
  const auto kids = sem::child_nodes(tree, v.node());
  return kids.size() >= 2 && sem::is_sem_expr_kind(tree.node(kids[1]).kind);
}

void IndexRange::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const auto kids = sem::child_nodes(c.tree(), v.node());
  if (kids.size() < 2) {
    std::move(site).blind(Suppression::plain(kTypeUnknown));
    return;
  }
  const NodeId base = kids[0];
  const NodeId index = kids[1];
  const auto dim = addressed_dimension(sem::width::self_type(c.view(), base, 0));
  if (!dim) {
    std::move(site).blind(Suppression::plain(kTypeUnknown));
    return;
  }
  const sem::i128 lo = std::min(dim->msb, dim->lsb);
  const sem::i128 hi = std::max(dim->msb, dim->lsb);
  const source::PSpan span = c.tree().node(v.node()).span;
  auto report = [&](sem::i128 value, std::optional<std::string> iteration) {
    reporter.emit(id(), false, Confidence::Certain, span,
                  {decimal(value), std::string(c.view().node_text(base)), decimal(dim->msb), decimal(dim->lsb)},
                  [iteration = std::move(iteration)](diag::Diagnostic& d) { note_index(d, iteration); });
  };

  if (const auto folded = sem::const_eval::eval(c.view(), index, 0)) {
    (void)std::move(site).judged();
    if (folded->value < lo || folded->value > hi) report(folded->value, std::nullopt);
    return;
  }
  const auto envs = c.iteration_envs(v.node());
  if (!envs) {
    std::move(site).blind(Suppression::plain(kNotEnumerated));
    return;
  }
  // Every iteration must fold: one that does not leaves the select unknown
  // even when an earlier one was already out of range.
  std::optional<std::pair<sem::i128, std::string>> offending;
  for (const ctx::Env& env : *envs) {
    sem::SemView bound = c.view();
    bound.overrides = env;
    const auto value = sem::const_eval::eval(bound, index, 0);
    if (!value) {
      std::move(site).blind(Suppression::plain(kNotEnumerated));
      return;
    }
    if (!offending && (value->value < lo || value->value > hi)) offending.emplace(value->value, iteration_text(env));
  }
  if (!offending) {
    (void)std::move(site).judged();
    return;
  }
  // Under a condition the offending iteration may never reach the select.
  if (v.is_conditional()) {
    std::move(site).blind(Suppression::plain(kNotEnumerated));
    return;
  }
  (void)std::move(site).judged();
  report(offending->first, std::move(offending->second));
}

// ---- part-select direction ----

std::span<const cst::NodeKind> PartSelectDirection::subject_kinds() const { return kSelectKinds; }

bool PartSelectDirection::applies(const NodeView& v) const {
  const auto ps = v.part_select();
  return ps && v.ctx().tree().node(ps->range()).kind == K::RangeSelect &&
         pred::range_is_colon(v.ctx().tree(), v.ctx().tokens(), ps->range());
}

void PartSelectDirection::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const auto ps = v.part_select();
  const auto values = ps ? ps->bound_values() : std::nullopt;
  if (!values) {
    std::move(site).blind(Suppression::plain(kTypeUnknown));
    return;
  }
  const auto [a, b] = *values;
  // A one-bit select reads the same either way round, whatever the base.
  if (a == b) {
    (void)std::move(site).judged();
    return;
  }
  const auto dim = addressed_dimension(sem::width::self_type(c.view(), ps->base(), 0));
  if (!dim) {
    std::move(site).blind(Suppression::plain(kTypeUnknown));
    return;
  }
  (void)std::move(site).judged();
  const bool declared_descending = dim->msb >= dim->lsb;
  const bool select_ascending = b >= a;
  if (declared_descending != select_ascending) return;
  reporter.emit(id(), false, Confidence::Certain, c.tree().node(v.node()).span,
                {decimal(a), decimal(b), std::string(c.view().node_text(ps->base())), decimal(dim->msb),
                 decimal(dim->lsb)},
                engine::notes::with_note(engine::notes::kPartSelectDirectionNote));
}

// ---- '>>>' on an unsigned operand ----

std::span<const cst::NodeKind> ArithmeticShift::subject_kinds() const { return kBinaryKinds; }

bool ArithmeticShift::applies(const NodeView& v) const { return detail::operator_text(v.ctx(), v.node()) == ">>>"; }

void ArithmeticShift::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const auto operands = sem::child_exprs(c.tree(), v.node());
  if (operands.empty()) {
    std::move(site).blind(Suppression::plain(kTypeUnknown));
    return;
  }
  const sem::Signedness sign = sem::width::self_type(c.view(), operands[0], 0).signedness;
  if (sign == sem::Signedness::Unknown) {
    std::move(site).blind(Suppression::plain(kTypeUnknown));
    return;
  }
  (void)std::move(site).judged();
  if (sign == sem::Signedness::Signed) return;
  reporter.emit(id(), false, Confidence::Certain, c.tree().node(v.node()).span,
                {std::string(c.view().node_text(operands[0]))},
                engine::notes::with_note(engine::notes::kArithmeticShiftNote));
}

// ---- signed against unsigned comparison ----

std::span<const cst::NodeKind> MixedSignCompare::subject_kinds() const { return kBinaryKinds; }

bool MixedSignCompare::applies(const NodeView& v) const { return is_relational(detail::operator_text(v.ctx(), v.node())); }

void MixedSignCompare::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const std::string_view op = detail::operator_text(c, v.node());
  const auto operands = sem::child_exprs(c.tree(), v.node());
  if (op.empty() || operands.size() < 2) {
    std::move(site).blind(Suppression::plain(kTypeUnknown));
    return;
  }
  const sem::Signedness left = sem::width::self_type(c.view(), operands[0], 0).signedness;
  const sem::Signedness right = sem::width::self_type(c.view(), operands[1], 0).signedness;
  if (left == sem::Signedness::Unknown || right == sem::Signedness::Unknown) {
    std::move(site).blind(Suppression::plain(kTypeUnknown));
    return;
  }
  (void)std::move(site).judged();
  if (left == right) return;
  // A non-negative constant reads the same under either interpretation; a
  // negative one is exactly what goes wrong.
  for (NodeId operand : {operands[0], operands[1]}) {
    const auto folded = sem::const_eval::eval(c.view(), operand, 0);
    if (folded && folded->value >= 0) return;
  }
  const NodeId signed_operand = left == sem::Signedness::Signed ? operands[0] : operands[1];
  const NodeId unsigned_operand = left == sem::Signedness::Signed ? operands[1] : operands[0];
  std::string note = engine::notes::mixed_sign_note(c.view().node_text(signed_operand),
                                                    c.view().node_text(unsigned_operand));
  reporter.emit(id(), false, Confidence::Certain, c.tree().node(v.node()).span, {std::string(op)},
                [note = std::move(note)](diag::Diagnostic& d) { d = std::move(d).with_note(note); });
}

// ---- unsized literals in a concatenation ----

std::span<const cst::NodeKind> UnsizedInConcat::subject_kinds() const { return kConcatKinds; }

void UnsizedInConcat::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  switch (concat_context(c, v.node())) {
    case ConcatContext::UnpackedArray:
      // "int a [] = {10, 20}": the elements of an unpacked array, each of
      // its element type, not bits laid side by side.
      std::move(site).not_applicable("unpacked-array-concatenation");
      return;
    case ConcatContext::Unknown:
      std::move(site).blind(Suppression::plain(kTypeUnknown));
      return;
    case ConcatContext::Bits: break;
  }
  (void)std::move(site).judged();
  for (NodeId operand : sem::child_exprs(c.tree(), v.node())) {
    if (c.tree().node(operand).kind != K::Literal) continue;
    const auto tok = detail::first_significant(c, operand);
    if (!tok) continue;
    const lex::Token& t = c.tokens().tokens[*tok];
    if (t.kind != lex::TokenKind::Number) continue;
    const std::string_view text = detail::text_of(c, *tok);
    switch (t.number_kind()) {
      case lex::NumberKind::UnbasedUnsized:
      case lex::NumberKind::Real:
      case lex::NumberKind::Time:
        continue;
      case lex::NumberKind::Integer:
        break;
      case lex::NumberKind::Based: {
        const std::size_t apostrophe = text.find('\'');
        if (apostrophe == std::string_view::npos) continue;
        if (!detail::trim_blanks(text.substr(0, apostrophe)).empty()) continue;
        break;
      }
    }
    reporter.emit(id(), false, Confidence::Certain, t.span, {std::string(detail::trim_blanks(text))},
                  engine::notes::with_note(engine::notes::kUnsizedInConcatNote));
  }
}

// ---- replication counts that name signals ----

std::span<const cst::NodeKind> VariableReplication::subject_kinds() const { return kReplKinds; }

void VariableReplication::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const cst::Cst& tree = c.tree();
  const auto operands = sem::child_exprs(tree, v.node());
  if (operands.empty()) {
    std::move(site).blind(Suppression::plain("name-not-resolved"));
    return;
  }
  const NodeId count = operands[0];
  const std::vector<NodeId> below = tree.descendants(count);
  for (NodeId n : below) {
    if (tree.node(n).kind == K::CallExpr) {
      std::move(site).blind(Suppression::plain("call-not-modelled"));
      return;
    }
  }
  std::optional<NodeId> signal;
  for (NodeId n : below) {
    if (tree.node(n).kind != K::NameRef) continue;
    const std::string_view name = c.view().node_text(n);
    const auto scope = c.view().scopes->scope_of(n);
    const auto symbol = scope ? c.view().scopes->resolve(*scope, name) : std::nullopt;
    if (!symbol) {
      std::move(site).blind(Suppression::with_detail("name-not-resolved", std::string(name)));
      return;
    }
    const sem::Symbol& sym = c.view().scopes->symbol(*symbol);
    const bool is_signal = sym.kind == sem::SymbolKind::Net || sym.kind == sem::SymbolKind::Port ||
                           (sym.kind == sem::SymbolKind::Variable && !is_genvar(c, sym));
    if (is_signal) {
      signal = n;
      break;
    }
  }
  (void)std::move(site).judged();
  if (!signal) return;
  reporter.emit(id(), false, Confidence::Certain, tree.node(count).span,
                {std::string(c.view().node_text(*signal))},
                engine::notes::with_note(engine::notes::kVariableReplicationNote));
}

}  // namespace quor_rtl_compiler::rules::lints::expr
