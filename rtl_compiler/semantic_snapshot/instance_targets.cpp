#include "rtl_compiler/sem/width.hpp"
#include "rtl_compiler/semantic_snapshot/walk.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

namespace {

bool inside(PSpan inner, PSpan outer) {
  return inner.unit == outer.unit && inner.start >= outer.start && inner.end <= outer.end;
}

bool overlaps_suppressed(const source::SourceMap& src, PSpan span) { return src.is_suppressed(span); }

sem::ScopeKind scope_kind_of(const sem::ScopeTree& scopes, sem::SymbolId id) {
  return scopes.scope(scopes.symbol_scopes.at(id)).kind;
}

}  // namespace

std::optional<std::string> instance_target_name_from_syntax(const source::SourceMap& src,
                                                            const lex::TokenStream& tokens, const cst::Cst& tree,
                                                            NodeId instance_decl) {
  auto t = name_token(tree, tokens, instance_decl);
  if (!t) return std::nullopt;
  return std::string(tokens.text(src, *t));
}

CachedNamedPortContract build_named_port_contract(const source::SourceMap& src, const design::DesignIndex& index,
                                                  std::string_view module) {
  using Contract = CachedNamedPortContract;
  const design::Resolution r = index.resolve(module);
  switch (r.kind) {
    case design::Resolution::Kind::NotGiven: return Contract{SemanticGap::plain(gap::kModuleNotGiven)};
    case design::Resolution::Kind::ModuleDeclaredTwice:
    case design::Resolution::Kind::InterfaceDeclaredTwice: return Contract{SemanticGap::plain(gap::kModuleDeclaredTwice)};
    case design::Resolution::Kind::Module:
    case design::Resolution::Kind::Interface: break;
  }
  const design::Target& t = *r.target;
  const design::PortsOr ports = t.ports_with_sem(t.model());
  if (const auto* s = std::get_if<coverage::Suppression>(&ports)) return Contract{SemanticGap{s->reason, s->detail}};
  const sem::ScopeTree& scopes = t.model().scopes;
  std::optional<sem::ScopeId> port_scope;
  if (auto header = t.tree().first_child_of(t.decl, NodeKind::ModuleHeader)) {
    if (auto list = t.tree().first_child_of(*header, NodeKind::PortList)) port_scope = scopes.scope_of(*list);
  }
  if (!port_scope) return Contract{SemanticGap::plain(gap::kPortLocationUnavailable)};
  const PSpan decl_span = t.tree().node(t.decl).span;
  Contract::Ports out;
  out.positional.emplace();
  for (const design::Port& p : std::get<std::vector<design::Port>>(ports)) {
    CachedNamedPortTarget entry = SemanticGap::plain(gap::kPortLocationUnavailable);
    auto id = scopes.resolve(*port_scope, p.name);
    if (id && scopes.symbol(*id).kind == sem::SymbolKind::Port && inside(scopes.symbol(*id).span, decl_span)) {
      const sem::Symbol& s = scopes.symbol(*id);
      SemanticTarget target{unit_root_for_span(src, s.span.unit), s.name, semantic_span(src, s.span),
                            symbol_kind::kPortMember};
      if (out.positional) out.positional->push_back(target);
      entry = std::move(target);
    } else {
      out.positional.reset();
    }
    if (!out.named.emplace(p.name, std::move(entry)).second) return Contract{SemanticGap::plain(gap::kNamedPortAmbiguous)};
  }
  return Contract{std::move(out)};
}

const CachedNamedPortContract& cached_contract(const source::SourceMap& src, const design::DesignIndex& index,
                                               PortContractCache& cache, std::string_view module) {
  if (auto it = cache.find(module); it != cache.end()) return it->second;
  return cache.emplace(std::string(module), build_named_port_contract(src, index, module)).first->second;
}

std::optional<std::vector<SemanticTarget>> positional_port_targets(const source::SourceMap& src,
                                                                   const design::DesignIndex& index,
                                                                   PortContractCache& cache, std::string_view module) {
  const CachedNamedPortContract& c = cached_contract(src, index, cache, module);
  const auto* ports = std::get_if<CachedNamedPortContract::Ports>(&c.value);
  if (ports == nullptr || !ports->positional) return std::nullopt;
  return *ports->positional;
}

std::optional<design::Target> module_instance_target_from_symbol(const source::SourceMap& src,
                                                                 const design::DesignIndex& index,
                                                                 const design::UnitFront& u, NodeId search_root,
                                                                 sem::SymbolId symbol) {
  const sem::ScopeTree& scopes = u.sem.scopes;
  const sem::Symbol& sym = scopes.symbol(symbol);
  if (sym.kind != sem::SymbolKind::Instance || scope_kind_of(scopes, symbol) != sem::ScopeKind::Module) {
    return std::nullopt;
  }
  if (overlaps_suppressed(src, sym.span)) return std::nullopt;
  const sem::ScopeId scope = scopes.symbol_scopes.at(symbol);
  std::optional<sem::SymbolId> first;
  for (sem::SymbolId i = 0; i < scopes.symbols.size(); ++i) {
    const sem::Symbol& x = scopes.symbols[i];
    if (x.kind != sem::SymbolKind::Instance || x.name != sym.name || scopes.symbol_scopes.at(i) != scope) continue;
    if (first) return std::nullopt;
    first = i;
  }
  if (first != symbol) return std::nullopt;
  std::optional<NodeId> item;
  for (NodeId n : u.cst.descendants(search_root)) {
    if (u.cst.node(n).kind != NodeKind::InstanceItem || u.cst.node(n).span != sym.span) continue;
    if (item) return std::nullopt;
    item = n;
  }
  if (!item || design::is_instance_array(u.cst, *item) || overlaps_suppressed(src, u.cst.node(*item).span)) {
    return std::nullopt;
  }
  auto decl = u.cst.node(*item).parent_id();
  if (!decl || u.cst.node(*decl).kind != NodeKind::InstanceDecl || overlaps_suppressed(src, u.cst.node(*decl).span)) {
    return std::nullopt;
  }
  auto name = instance_target_name_from_syntax(src, u.tokens, u.cst, *decl);
  if (!name) return std::nullopt;
  design::Resolution r = index.resolve(*name);
  if (r.kind != design::Resolution::Kind::Module) return std::nullopt;
  return r.target;
}

std::optional<design::Target> direct_module_instance_target(const UnitWalk& w, NodeId name_ref) {
  if (w.kind(name_ref) != NodeKind::NameRef) return std::nullopt;
  auto id = sem::width::resolve_name(w.view(), name_ref);
  if (!id || first_covering(w.excluded, w.scopes().symbol(*id).span)) return std::nullopt;
  return module_instance_target_from_symbol(w.src, w.index, w.unit, w.tree().root, *id);
}

std::optional<design::Target> direct_target_instance_target(const source::SourceMap& src,
                                                            const design::DesignIndex& index,
                                                            const design::Target& target, std::string_view instance) {
  const sem::ScopeTree& scopes = target.model().scopes;
  const PSpan decl = target.tree().node(target.decl).span;
  std::optional<sem::SymbolId> found;
  for (sem::SymbolId i = 0; i < scopes.symbols.size(); ++i) {
    const sem::Symbol& s = scopes.symbols[i];
    if (s.kind != sem::SymbolKind::Instance || s.name != instance || !inside(s.span, decl)) continue;
    if (scope_kind_of(scopes, i) != sem::ScopeKind::Module) continue;
    if (found) return std::nullopt;
    found = i;
  }
  if (!found) return std::nullopt;
  return module_instance_target_from_symbol(src, index, *target.unit, target.decl, *found);
}

std::optional<MemberTarget> direct_target_module_member(const source::SourceMap& src, const design::Target& target,
                                                        std::string_view member) {
  const sem::ScopeTree& scopes = target.model().scopes;
  const PSpan decl = target.tree().node(target.decl).span;
  std::optional<MemberTarget> found;
  for (sem::SymbolId i = 0; i < scopes.symbols.size(); ++i) {
    const sem::Symbol& s = scopes.symbols[i];
    const bool kind_ok = s.kind == sem::SymbolKind::Net || s.kind == sem::SymbolKind::Variable ||
                         s.kind == sem::SymbolKind::Port;
    if (!kind_ok || s.name != member || !inside(s.span, decl)) continue;
    if (scope_kind_of(scopes, i) != sem::ScopeKind::Module || overlaps_suppressed(src, s.span)) continue;
    if (found) return std::nullopt;
    found = MemberTarget{s.span, s.kind == sem::SymbolKind::Port ? symbol_kind::kPortMember : symbol_kind::kMember};
  }
  return found;
}

}  // namespace quor_rtl_compiler::semantic_snapshot
