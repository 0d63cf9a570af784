#include "rtl_compiler/rules/lints/casestmt.hpp"

#include <array>
#include <set>
#include <string>

#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/lints/detail/gates.hpp"
#include "rtl_compiler/rules/lints/detail/tokens.hpp"
#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::rules::lints::casestmt {

namespace {

using K = cst::NodeKind;
using coverage::Suppression;
using diag::Confidence;

constexpr std::array<K, 1> kCaseKinds{K::CaseStmt};
constexpr std::array<K, 1> kBinaryKinds{K::BinaryExpr};
constexpr std::string_view kNotBounded = "case-selector-not-bounded";

std::optional<lex::TokenId> keyword(const ctx::Ctx& c, NodeId node, std::initializer_list<std::string_view> words) {
  for (lex::TokenId t : detail::direct_keywords(c, node)) {
    const std::string_view text = detail::text_of(c, t);
    for (std::string_view w : words) {
      if (text == w) return t;
    }
  }
  return std::nullopt;
}

std::optional<lex::TokenId> case_equality_op(const ctx::Ctx& c, NodeId node) {
  const auto t = detail::first_punct(c, node);
  if (!t) return std::nullopt;
  const lex::Token& tok = c.tokens().tokens[*t];
  return tok.is(lex::Punct::CaseEq) || tok.is(lex::Punct::CaseNotEq) ? t : std::nullopt;
}

std::string pow2(std::uint32_t width) { return std::to_string(std::uint64_t{1} << width); }

}  // namespace

std::optional<CaseFacts> case_facts(const ctx::Ctx& c, NodeId stmt) {
  if (keyword(c, stmt, {"casex", "casez"})) return std::nullopt;
  // "case ... inside" matches ranges and wildcards, "case ... matches"
  // patterns: their labels are not single values.
  if (keyword(c, stmt, {"inside", "matches"})) return std::nullopt;
  const cst::Cst& tree = c.tree();
  std::optional<NodeId> selector;
  for (NodeId k : sem::child_nodes(tree, stmt)) {
    if (sem::is_sem_expr_kind(tree.node(k).kind)) {
      selector = k;
      break;
    }
  }
  if (!selector || !sem::is_context_independent(tree, *selector)) return std::nullopt;
  const sem::Width w = sem::width::self_type(c.view(), *selector, 0).width();
  if (!w.is_known() || w.bits() < 1 || w.bits() > kMaxSelectorBits) return std::nullopt;
  CaseFacts facts;
  facts.selector = *selector;
  facts.width = w.bits();
  for (NodeId item : sem::child_nodes(tree, stmt)) {
    if (tree.node(item).kind != K::CaseItem) continue;
    for (NodeId k : sem::child_nodes(tree, item)) {
      const K kind = tree.node(k).kind;
      if (kind == K::Literal) {
        const auto v = sem::const_eval::eval(c.view(), k, 0);
        if (v && v->value >= 0) {
          facts.labels.emplace_back(v->value, k);
        } else {
          facts.all_literal = false;
        }
      } else if (sem::is_sem_expr_kind(kind)) {
        facts.all_literal = false;
      }
    }
  }
  return facts;
}

std::span<const cst::NodeKind> CaseX::subject_kinds() const { return kCaseKinds; }

void CaseX::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  auto open = detail::in_synthesizable(std::move(site), v.ctx(), v.node());
  if (!open) return;
  (void)std::move(*open).judged();
  if (const auto kw = keyword(v.ctx(), v.node(), {"casex"})) {
    reporter.emit(id(), false, Confidence::Certain, detail::span_of(v.ctx(), *kw), {},
                  engine::notes::with_note(engine::notes::kCaseXNote));
  }
}

std::span<const cst::NodeKind> CaseEquality::subject_kinds() const { return kBinaryKinds; }

bool CaseEquality::applies(const NodeView& v) const { return case_equality_op(v.ctx(), v.node()).has_value(); }

void CaseEquality::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const auto op = case_equality_op(v.ctx(), v.node());
  if (!op) {
    std::move(site).blind(Suppression::plain("unmodelled-statement"));
    return;
  }
  auto open = detail::in_synthesizable(std::move(site), v.ctx(), v.node());
  if (!open) return;
  (void)std::move(*open).judged();
  const bool eq = v.ctx().tokens().tokens[*op].is(lex::Punct::CaseEq);
  reporter.emit(id(), false, Confidence::Certain, detail::span_of(v.ctx(), *op),
                {eq ? "===" : "!==", eq ? "==" : "!="}, engine::notes::with_note(engine::notes::kCaseEqualityNote));
}

std::span<const cst::NodeKind> DuplicateDefault::subject_kinds() const { return kCaseKinds; }

void DuplicateDefault::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const cst::Cst& tree = v.ctx().tree();
  std::vector<NodeId> defaults;
  for (NodeId k : sem::child_nodes(tree, v.node())) {
    if (tree.node(k).kind == K::CaseDefault) defaults.push_back(k);
  }
  (void)std::move(site).judged();
  if (defaults.size() < 2) return;
  const source::FileSpan first = v.ctx().src().lower(tree.node(defaults[0]).span);
  reporter.emit(id(), false, Confidence::Certain, tree.node(defaults[1]).span, {},
                engine::notes::with_label_and_note(first, engine::notes::kDuplicateDefaultLabel,
                                                   engine::notes::kDuplicateDefaultNote));
}

std::span<const cst::NodeKind> UniqueWithoutDefault::subject_kinds() const { return kCaseKinds; }

bool UniqueWithoutDefault::applies(const NodeView& v) const {
  return keyword(v.ctx(), v.node(), {"unique", "priority"}).has_value();
}

void UniqueWithoutDefault::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const auto qualifier = keyword(c, v.node(), {"unique", "priority"});
  if (!qualifier) {
    std::move(site).blind(Suppression::plain(kNotBounded));
    return;
  }
  if (c.tree().first_child_of(v.node(), K::CaseDefault)) {
    (void)std::move(site).judged();
    return;
  }
  const auto facts = case_facts(c, v.node());
  if (!facts || !facts->all_literal) {
    std::move(site).blind(Suppression::plain(kNotBounded));
    return;
  }
  (void)std::move(site).judged();
  std::set<sem::i128> distinct;
  for (const auto& [value, node] : facts->labels) distinct.insert(value);
  const std::uint64_t total = std::uint64_t{1} << facts->width;
  if (distinct.size() >= total) return;
  const lex::TokenId first = detail::direct_keywords(c, v.node()).front();
  reporter.emit(id(), false, Confidence::Likely, detail::span_of(c, first),
                {std::string(detail::text_of(c, *qualifier)), std::to_string(distinct.size()), pow2(facts->width),
                 std::to_string(facts->width)},
                engine::notes::with_note(engine::notes::kUniqueWithoutDefaultNote));
}

std::span<const cst::NodeKind> UnreachableItem::subject_kinds() const { return kCaseKinds; }

void UnreachableItem::judge(Site<NodeView> site, Reporter& reporter) const {
  const NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  const auto facts = case_facts(c, v.node());
  if (!facts) {
    std::move(site).blind(Suppression::plain(kNotBounded));
    return;
  }
  (void)std::move(site).judged();
  const sem::i128 largest = (sem::i128{1} << facts->width) - 1;
  const std::string selector(c.view().node_text(facts->selector));
  for (const auto& [value, node] : facts->labels) {
    if (value <= largest) continue;
    reporter.emit(id(), false, Confidence::Certain, c.tree().node(node).span,
                  {selector, std::to_string(facts->width), quor_base::num::to_decimal(value)},
                  engine::notes::with_note(engine::notes::kUnreachableItemNote));
  }
}

}  // namespace quor_rtl_compiler::rules::lints::casestmt
