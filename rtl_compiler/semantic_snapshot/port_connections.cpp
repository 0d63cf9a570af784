#include <set>

#include "rtl_compiler/semantic_snapshot/walk.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

using lex::TokenKind;

namespace {

// The name of the module instantiated by the nearest enclosing instantiation.
std::optional<std::string> connection_module(const UnitWalk& w, NodeId conn) {
  for (auto p = w.tree().node(conn).parent_id(); p; p = w.tree().node(*p).parent_id()) {
    if (w.kind(*p) == NodeKind::InstanceDecl) {
      return instance_target_name_from_syntax(w.src, w.tokens(), w.tree(), *p);
    }
  }
  return std::nullopt;
}

void positional(UnitWalk& w, NodeId list) {
  std::vector<std::optional<NodeId>> entries;
  for (NodeId c : sem::child_nodes(w.tree(), list)) {
    if (w.kind(c) != NodeKind::PortConnPositional) return;
    const auto kids = sem::child_nodes(w.tree(), c);
    if (kids.empty()) {
      entries.emplace_back();
      continue;
    }
    if (kids.size() != 1 || !sem::is_sem_expr_kind(w.kind(kids[0]))) return;
    entries.emplace_back(kids[0]);
  }
  for (const auto& e : entries) {
    if (e && first_covering(w.excluded, w.span(*e))) return;
  }
  auto module = connection_module(w, list);
  if (!module) return;
  auto targets = positional_port_targets(w.src, w.index, w.cache, *module);
  if (!targets || targets->size() < entries.size()) return;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i]) continue;
    const SemanticTarget& t = (*targets)[i];
    w.append(t.name, w.span(*entries[i]), SemanticReferenceKind::PortConnection,
             SemanticReferenceResolution::resolved(t));
  }
}

void wildcard(UnitWalk& w, NodeId list) {
  std::optional<NodeId> star;
  std::vector<NodeId> named;
  for (NodeId c : sem::child_nodes(w.tree(), list)) {
    if (w.kind(c) == NodeKind::PortConnWildcard) {
      if (star) return;
      star = c;
    } else if (w.kind(c) == NodeKind::PortConnNamed) {
      named.push_back(c);
    } else {
      return;
    }
  }
  if (!star || !sem::child_nodes(w.tree(), *star).empty() || first_covering(w.excluded, w.span(*star))) return;
  std::set<std::string, std::less<>> names;
  for (NodeId c : named) {
    std::optional<TokenId> ident;
    for (TokenId t : sem::direct_tokens(w.tree(), w.tokens(), c)) {
      if (w.tokens().tokens.at(t).kind != TokenKind::Ident) continue;
      if (ident) return;
      ident = t;
    }
    if (!ident || !names.insert(w.text(*ident)).second) return;
  }
  auto module = connection_module(w, list);
  if (!module) return;
  auto targets = positional_port_targets(w.src, w.index, w.cache, *module);
  if (!targets) return;
  const sem::ScopeTree& scopes = w.scopes();
  for (const SemanticTarget& t : *targets) {
    if (names.contains(t.name)) continue;
    auto scope = scopes.scope_of(*star);
    if (!scope) continue;
    auto id = scopes.resolve(*scope, t.name);
    if (!id) continue;
    // The connected signal must be the only declaration of that name in the unit.
    std::optional<sem::SymbolId> first;
    bool repeated = false;
    for (sem::SymbolId i = 0; i < scopes.symbols.size(); ++i) {
      if (scopes.symbols[i].name != t.name) continue;
      if (first) repeated = true;
      else first = i;
    }
    if (repeated || first != id) continue;
    w.append(t.name, w.span(*star), SemanticReferenceKind::PortConnection, SemanticReferenceResolution::resolved(t));
  }
}

}  // namespace

void collect_port_connection_list(UnitWalk& w, NodeId list) {
  positional(w, list);
  wildcard(w, list);
}

void collect_named_port_connection(UnitWalk& w, NodeId conn) {
  if (auto p = w.tree().node(conn).parent_id(); p && w.kind(*p) == NodeKind::PortConnList) {
    if (design::duplicate_named_connection(w.src, w.tokens(), w.tree(), *p)) return;
  }
  auto tok = name_token(w.tree(), w.tokens(), conn);
  if (!tok) {
    w.collect_skipped_reference(conn, SemanticReferenceKind::PortConnection, gap::kNamedPortNameUnavailable);
    return;
  }
  std::string text = w.text(*tok);
  const PSpan at = w.tokens().tokens.at(*tok).span;
  SemanticReferenceResolution res;
  if (const ExcludedRegion* r = first_covering(w.excluded, w.span(conn))) {
    res = SemanticReferenceResolution::skipped(r->gap);
  } else if (auto module = connection_module(w, conn); !module) {
    res = SemanticReferenceResolution::skipped(SemanticGap::plain(gap::kNamedPortInstanceUnavailable));
  } else {
    const CachedNamedPortContract& c = cached_contract(w.src, w.index, w.cache, *module);
    if (const auto* g = std::get_if<SemanticGap>(&c.value)) {
      res = SemanticReferenceResolution::skipped(*g);
    } else {
      const auto& ports = std::get<CachedNamedPortContract::Ports>(c.value);
      auto it = ports.named.find(text);
      if (it == ports.named.end()) {
        res = SemanticReferenceResolution::skipped(SemanticGap::plain(gap::kNamedPortNotDeclared));
      } else if (const auto* t = std::get_if<SemanticTarget>(&it->second)) {
        res = SemanticReferenceResolution::resolved(*t);
      } else {
        res = SemanticReferenceResolution::skipped(std::get<SemanticGap>(it->second));
      }
    }
  }
  w.append(std::move(text), at, SemanticReferenceKind::PortConnection, std::move(res));
}

}  // namespace quor_rtl_compiler::semantic_snapshot
