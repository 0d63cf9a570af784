#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/semantic_snapshot/walk.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

using lex::Punct;
using lex::TokenKind;

namespace {

SemanticReferenceResolution class_target(const UnitWalk& w, const ClassDeclSite& d) {
  return SemanticReferenceResolution::resolved(w.target_at(d.name, d.name_span, symbol_kind::kClass));
}

SemanticReferenceResolution not_in_snapshot() {
  return SemanticReferenceResolution::skipped(SemanticGap::plain(gap::kClassSemantics));
}

}  // namespace

void collect_class_type_ref(UnitWalk& w, NodeId node) {
  const std::string_view trimmed = w.view().node_text(node);
  const sem::TypeExpr parsed = sem::TypeExpr::parse(trimmed);
  const bool class_parsed = parsed.is_class() && !parsed.cls.path.empty();
  std::optional<std::string> text;
  if (class_parsed) {
    text = parsed.cls.path.back();
  } else {
    std::vector<TokenId> toks;
    rules::model::tokens::tokens_of(w.tree(), node, toks);
    for (TokenId t : toks) {
      const lex::Token& tok = w.tokens().tokens.at(t);
      if (tok.is(Punct::Hash)) break;
      if (tok.kind == TokenKind::Ident) text = w.text(t);
    }
    if (!text && !trimmed.empty()) text = std::string(trimmed);
  }
  if (!text) return;
  const ExcludedRegion* first = nullptr;
  bool blocked = false;
  for (const ExcludedRegion& r : w.excluded) {
    if (!covers(r.span, w.span(node))) continue;
    if (first == nullptr) first = &r;
    if (r.gap.code != gap::kClassSemantics) blocked = true;
  }
  if (!blocked && class_parsed) {
    if (auto c = enclosing_class_id(w.unit_index, w.tree(), w.classes, node)) {
      const auto spec = w.classes.specialize_in(parsed.cls, w.classes.classes.at(*c).namespace_);
      if (spec.is_known()) {
        if (auto d = exact_class_declaration(w.src, w.units, w.classes, spec.get().class_, w.unit_index, node)) {
          w.append(std::move(*text), w.span(node), SemanticReferenceKind::ClassTypeName, class_target(w, *d));
          return;
        }
      }
    }
  }
  w.append(std::move(*text), w.span(node), SemanticReferenceKind::ClassTypeName,
           first != nullptr ? SemanticReferenceResolution::skipped(first->gap) : not_in_snapshot());
}

void collect_variable_class_type(UnitWalk& w, NodeId data_type) {
  const cst::Cst& tree = w.tree();
  auto var = tree.node(data_type).parent_id();
  if (!var || w.kind(*var) != NodeKind::VarDecl || tree.first_child_of(*var, NodeKind::DataType) != data_type) return;
  auto holder = tree.node(*var).parent_id();
  if (!holder || (w.kind(*holder) != NodeKind::PackageDecl && w.kind(*holder) != NodeKind::ModuleDecl)) return;
  if (tree.is_poisoned(*var)) return;
  if (w.src.is_suppressed(w.span(*var)) || first_covering(w.excluded, w.span(*var))) return;
  const auto kids = sem::child_nodes(tree, data_type);
  NodeId type_node = data_type;
  bool explicit_use = false;
  if (kids.size() == 1) {
    if (w.kind(kids[0]) != NodeKind::ClassTypeRef || !explicit_class_type_ref(w.unit, kids[0])) return;
    type_node = kids[0];
    explicit_use = true;
  } else if (kids.empty()) {
    for (TokenId t : sem::direct_tokens(tree, w.tokens(), data_type)) {
      if (w.tokens().tokens.at(t).is(Punct::Hash)) return;
    }
  } else {
    return;
  }
  std::optional<NodeId> declarator;
  for (NodeId c : sem::child_nodes(tree, *var)) {
    if (w.kind(c) != NodeKind::VarDeclarator) continue;
    if (declarator) return;
    declarator = c;
  }
  if (!declarator || !sem::child_nodes(tree, *declarator).empty()) return;
  auto ct = ordinary_class_type_syntax(w.src, w.unit, type_node, data_type);
  if (!ct || ct->path.empty()) return;
  const auto [path_kind, nested] = ordinary_class_path_kind(w.units, w.names, w.unit, w.classes, data_type, ct->path);
  if (path_kind == ClassPathKind::Rejected) return;
  std::string text = ct->path.back();
  std::string joined;
  for (const std::string& seg : ct->path) joined += (joined.empty() ? "" : "::") + seg;
  const auto named = w.classes.class_named(joined);
  SemanticReferenceResolution res;
  if (!named.is_known()) {
    const bool ambiguous = std::holds_alternative<sem::UnknownReason::AmbiguousName>(named.reason().value);
    if (!ambiguous || explicit_use) return;
    res = not_in_snapshot();
  } else {
    if (path_kind == ClassPathKind::Nested && named.get() != nested) return;
    const auto spec = w.classes.specialize_in(*ct, {});
    if (!spec.is_known()) {
      if (explicit_use) return;
      res = not_in_snapshot();
    } else if (auto d = exact_class_declaration(w.src, w.units, w.classes, spec.get().class_, w.unit_index, data_type)) {
      res = class_target(w, *d);
    } else {
      res = not_in_snapshot();
    }
  }
  w.append(std::move(text), w.span(data_type), SemanticReferenceKind::ClassTypeName, std::move(res));
}

}  // namespace quor_rtl_compiler::semantic_snapshot
