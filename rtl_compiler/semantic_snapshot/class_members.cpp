#include "rtl_compiler/sem/width.hpp"
#include "rtl_compiler/semantic_snapshot/walk.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

using lex::Punct;
using lex::TokenKind;

namespace {

std::vector<NodeId> kids_of(const cst::Cst& tree, NodeId node, NodeKind kind) {
  std::vector<NodeId> out;
  for (NodeId c : sem::child_nodes(tree, node)) {
    if (tree.node(c).kind == kind) out.push_back(c);
  }
  return out;
}

bool first_ident_is(const source::SourceMap& src, const design::UnitFront& u, std::optional<NodeId> node,
                    std::string_view name) {
  if (!node) return false;
  auto t = first_ident_token(u.cst, u.tokens, *node);
  return t && u.tokens.text(src, *t) == name;
}

// The class declaring the member in the body of the class `e`: its token
// span; none when the search must stop (a competitor, an error, a
// non-public property); absent inner value when the class declares nothing
// under that name.
std::optional<std::optional<PSpan>> member_in_class(const UnitWalk& w, const sem::ClassInfo& e, std::string_view member) {
  const std::optional<std::optional<PSpan>> stop;
  if (e.unit >= w.units.size() || w.src.is_suppressed(e.span)) return stop;
  const design::UnitFront& u = w.units[e.unit];
  for (NodeId n : u.cst.descendants(e.node)) {
    if (u.cst.node(n).kind == NodeKind::Error) return stop;
  }
  const auto bodies = kids_of(u.cst, e.node, NodeKind::ClassBody);
  if (bodies.size() != 1) return stop;
  bool collision = false;
  std::vector<std::pair<NodeId, PSpan>> matches;
  for (NodeId item : sem::child_nodes(u.cst, bodies[0])) {
    const NodeKind k = u.cst.node(item).kind;
    if (w.src.is_suppressed(u.cst.node(item).span) || k == NodeKind::Error || k == NodeKind::Unsupported) return stop;
    if (k != NodeKind::ClassPropertyDecl) {
      if (direct_class_item_name_collision(w.src, u, item, member)) collision = true;
      continue;
    }
    for (NodeId n : u.cst.descendants(item)) {
      if (u.cst.node(n).kind == NodeKind::EnumMember && first_ident_is(w.src, u, n, member)) collision = true;
    }
    for (NodeId d : kids_of(u.cst, item, NodeKind::VarDeclarator)) {
      std::vector<TokenId> idents;
      for (TokenId t : sem::direct_tokens(u.cst, u.tokens, d)) {
        if (u.tokens.tokens.at(t).kind == TokenKind::Ident) idents.push_back(t);
      }
      if (idents.size() == 1 && u.tokens.text(w.src, idents[0]) == member) {
        matches.emplace_back(item, u.tokens.tokens.at(idents[0]).span);
      }
    }
  }
  if (collision || matches.size() >= 2) return stop;
  if (matches.empty()) return std::optional<PSpan>();
  if (!public_ordinary_class_property(w.src, u, matches[0].first)) return stop;
  return std::optional<PSpan>(matches[0].second);
}

}  // namespace

std::optional<PSpan> direct_class_member_declaration(const UnitWalk& w, NodeId member_expr, NodeId base,
                                                     std::string_view member) {
  const cst::Cst& tree = w.tree();
  if (w.kind(base) != NodeKind::NameRef) return std::nullopt;
  if (auto p = tree.node(member_expr).parent_id();
      p && (w.kind(*p) == NodeKind::SelectExpr || w.kind(*p) == NodeKind::MemberExpr)) {
    return std::nullopt;
  }
  auto sid = sem::width::resolve_name(w.view(), base);
  if (!sid) return std::nullopt;
  const sem::ScopeTree& scopes = w.scopes();
  const sem::Symbol& s = scopes.symbol(*sid);
  const sem::ScopeKind sk = scopes.scope(scopes.symbol_scopes.at(*sid)).kind;
  if (s.kind != sem::SymbolKind::Variable || (sk != sem::ScopeKind::Package && sk != sem::ScopeKind::Module)) {
    return std::nullopt;
  }
  if (first_covering(w.excluded, s.span) || w.src.is_suppressed(s.span)) return std::nullopt;
  if (s.span.unit != tree.node(tree.root).span.unit) return std::nullopt;
  const auto [first, last] = w.declarators.equal_range({s.span.start, s.span.end});
  if (first == last || std::next(first) != last) return std::nullopt;
  const std::optional<NodeId> d = first->second;
  if (!sem::child_nodes(tree, *d).empty()) return std::nullopt;
  auto v = tree.node(*d).parent_id();
  if (!v || w.kind(*v) != NodeKind::VarDecl) return std::nullopt;
  auto vp = tree.node(*v).parent_id();
  if (!vp || (w.kind(*vp) != NodeKind::ModuleDecl && w.kind(*vp) != NodeKind::PackageDecl)) return std::nullopt;
  auto t = tree.first_child_of(*v, NodeKind::DataType);
  if (!t || tree.is_poisoned(*v)) return std::nullopt;
  if (w.src.is_suppressed(w.span(*v)) || first_covering(w.excluded, w.span(*v))) return std::nullopt;
  if (!sem::child_nodes(tree, *t).empty()) return std::nullopt;
  const auto declarators = kids_of(tree, *v, NodeKind::VarDeclarator);
  if (declarators.size() != 1 || declarators[0] != *d) return std::nullopt;

  auto ct = ordinary_class_type_syntax(w.src, w.unit, *t, *t);
  if (!ct) return std::nullopt;
  const auto [path_kind, nested] = ordinary_class_path_kind(w.units, w.names, w.unit, w.classes, *t, ct->path);
  if (path_kind == ClassPathKind::Rejected) return std::nullopt;
  std::string joined;
  for (const std::string& seg : ct->path) joined += (joined.empty() ? "" : "::") + seg;
  const auto k = w.classes.class_named(joined);
  if (!k.is_known()) return std::nullopt;
  if (path_kind == ClassPathKind::Nested && nested != k.get()) return std::nullopt;
  const auto spec = w.classes.specialize_in(*ct, {});
  if (!spec.is_known() || spec.get().class_ != k.get()) return std::nullopt;
  const auto chain = w.classes.hierarchy(*ct, std::nullopt);
  if (!chain.is_known() || chain.get().empty() || !(chain.get().front() == spec.get())) return std::nullopt;

  for (const sem::SpecializedClass& e : chain.get()) {
    if (!exact_class_declaration(w.src, w.units, w.classes, e.class_, w.unit_index, *t)) return std::nullopt;
    auto found = member_in_class(w, w.classes.classes.at(e.class_), member);
    if (!found) return std::nullopt;
    if (*found) return *found;
  }
  return std::nullopt;
}

bool direct_class_item_name_collision(const source::SourceMap& src, const design::UnitFront& u, NodeId item,
                                      std::string_view name) {
  const cst::Cst& tree = u.cst;
  const auto idents_match = [&](bool wildcard_counts) {
    for (TokenId t : sem::direct_tokens(tree, u.tokens, item)) {
      const lex::Token& tok = u.tokens.tokens.at(t);
      if (wildcard_counts && tok.is(Punct::Star)) return true;
      if (tok.kind == TokenKind::Ident && u.tokens.text(src, t) == name) return true;
    }
    return false;
  };
  switch (tree.node(item).kind) {
    case NodeKind::SubroutineDecl: {
      auto header = tree.first_child_of(item, NodeKind::SubroutineHeader);
      return header && first_ident_is(src, u, tree.first_child_of(*header, NodeKind::SubroutineName), name);
    }
    case NodeKind::ConstraintDecl: return first_ident_is(src, u, tree.first_child_of(item, NodeKind::ConstraintName), name);
    case NodeKind::ClassDecl: {
      auto header = tree.first_child_of(item, NodeKind::ClassHeader);
      return header && first_ident_is(src, u, tree.first_child_of(*header, NodeKind::ClassName), name);
    }
    case NodeKind::ParamDecl:
    case NodeKind::CovergroupDecl:
    case NodeKind::TypedefDecl: return idents_match(false);
    case NodeKind::ImportDecl: return idents_match(true);
    default: return false;
  }
}

bool public_ordinary_class_property(const source::SourceMap& src, const design::UnitFront& u, NodeId property) {
  for (TokenId t : sem::direct_tokens(u.cst, u.tokens, property)) {
    const std::string_view s = u.tokens.text(src, t);
    if (s == "local" || s == "protected" || s == "static") return false;
  }
  return true;
}

}  // namespace quor_rtl_compiler::semantic_snapshot
