#include "rtl_compiler/sem/scope.hpp"

#include <algorithm>

namespace quor_rtl_compiler::sem {

bool is_redeclarable(SymbolKind k) {
  switch (k) {
    case SymbolKind::Parameter:
    case SymbolKind::Typedef:
    case SymbolKind::EnumMember:
    case SymbolKind::InterfaceInstance:
    case SymbolKind::Function:
    case SymbolKind::Task:
    case SymbolKind::Instance:
      return true;
    default:
      return false;
  }
}

namespace {

bool conflicts(const Symbol& old, const Symbol& next) {
  if (!is_redeclarable(old.kind) && !is_redeclarable(next.kind)) return true;
  switch (next.kind) {
    case SymbolKind::Parameter:
      // The same parameter item met twice (a header list walked twice) is
      // the same declaration, not a second one.
      return old.kind == SymbolKind::Parameter && !(old.span == next.span);
    case SymbolKind::Typedef:
      return old.kind == SymbolKind::Typedef;
    case SymbolKind::Function:
    case SymbolKind::Task:
      return old.kind == SymbolKind::Function || old.kind == SymbolKind::Task;
    case SymbolKind::EnumMember:
      return old.kind == SymbolKind::EnumMember;
    default:
      return false;
  }
}

}  // namespace

ScopeTree::ScopeTree() { scopes.push_back(Scope{}); }

ScopeId ScopeTree::push_scope(ScopeKind kind, ScopeId parent) {
  (void)scopes.at(parent);
  const auto id = static_cast<ScopeId>(scopes.size());
  Scope s;
  s.kind = kind;
  s.parent = parent;
  scopes.push_back(std::move(s));
  return id;
}

SymbolId ScopeTree::declare(ScopeId scope_id, Symbol symbol) {
  Scope& sc = scopes.at(scope_id);
  const auto id = static_cast<SymbolId>(symbols.size());
  std::optional<SymbolId> existing;
  if (auto it = sc.symbols.find(symbol.name); it != sc.symbols.end()) existing = it->second;
  std::string name = symbol.name;
  symbols.push_back(std::move(symbol));
  symbol_scopes.push_back(scope_id);
  if (sc.ambiguous.contains(name)) return id;
  if (existing && conflicts(symbols[*existing], symbols[id])) {
    sc.symbols.erase(name);
    sc.ambiguous.insert(std::move(name));
    return id;
  }
  sc.symbols.insert_or_assign(std::move(name), id);
  return id;
}

void ScopeTree::set_symbol_type(SymbolId id, Type ty) { symbols.at(id).ty = std::move(ty); }

void ScopeTree::set_symbol_struct_members(SymbolId id, std::vector<std::pair<std::string, i128>> members) {
  symbols.at(id).member_values = std::move(members);
}

void ScopeTree::name_package(std::string_view name, ScopeId scope_id) {
  (void)scopes.at(scope_id);
  if (std::find(package_names.begin(), package_names.end(), name) != package_names.end()) {
    if (auto it = packages.find(name); it != packages.end()) packages.erase(it);
    ambiguous_packages.insert(std::string(name));
    return;
  }
  package_names.emplace_back(name);
  if (ambiguous_packages.contains(name)) {
    if (auto it = packages.find(name); it != packages.end()) packages.erase(it);
    return;
  }
  packages.insert_or_assign(std::string(name), scope_id);
}

void ScopeTree::add_wildcard_import(ScopeId scope_id, std::string_view package) {
  scopes.at(scope_id).wildcard_imports.emplace_back(package);
}

void ScopeTree::add_explicit_import(ScopeId scope_id, std::string_view package, std::string_view member) {
  scopes.at(scope_id).explicit_imports.emplace_back(std::string(package), std::string(member));
}

void ScopeTree::set_node_scope(NodeId node, ScopeId scope_id) {
  (void)scopes.at(scope_id);
  if (sparse_nodes) {
    sparse_node_scopes.insert_or_assign(node, scope_id);
    return;
  }
  if (node >= node_scopes.size()) node_scopes.resize(static_cast<std::size_t>(node) + 1, kNoScope);
  node_scopes[node] = scope_id;
}

void ScopeTree::reserve_nodes(std::size_t nodes) {
  if (node_scopes.size() < nodes) node_scopes.resize(nodes, kNoScope);
}

std::optional<ScopeId> ScopeTree::scope_of(NodeId node) const {
  if (sparse_nodes) {
    auto it = sparse_node_scopes.find(node);
    return it == sparse_node_scopes.end() ? std::nullopt : std::optional<ScopeId>(it->second);
  }
  if (node >= node_scopes.size() || node_scopes[node] == kNoScope) return std::nullopt;
  return node_scopes[node];
}

bool ScopeTree::scope_is_within(ScopeId inner, ScopeId outer) const {
  std::optional<ScopeId> cur = inner;
  while (cur) {
    if (*cur == outer) return true;
    cur = scopes.at(*cur).parent;
  }
  return false;
}

std::optional<SymbolId> ScopeTree::resolve(ScopeId scope_id, std::string_view name) const {
  std::optional<ScopeId> cur = scope_id;
  while (cur) {
    const Scope& sc = scopes.at(*cur);
    if (sc.ambiguous.contains(name)) return std::nullopt;
    if (auto it = sc.symbols.find(name); it != sc.symbols.end()) return it->second;
    for (const auto& [pkg, member] : sc.explicit_imports) {
      if (member != name) continue;
      if (auto found = resolve_in_package(pkg, name)) return found;
    }
    for (const std::string& pkg : sc.wildcard_imports) {
      if (auto found = resolve_in_package(pkg, name)) return found;
    }
    cur = sc.parent;
  }
  return std::nullopt;
}

std::optional<SymbolId> ScopeTree::resolve_in_package(std::string_view package, std::string_view name) const {
  auto p = packages.find(package);
  if (p == packages.end()) return std::nullopt;
  const Scope& sc = scopes.at(p->second);
  if (sc.ambiguous.contains(name)) return std::nullopt;
  auto it = sc.symbols.find(name);
  return it == sc.symbols.end() ? std::nullopt : std::optional<SymbolId>(it->second);
}

bool ScopeTree::interface_fallback_name_is_missing(ScopeId scope_id, std::string_view name) const {
  std::optional<ScopeId> cur = scope_id;
  while (cur) {
    const Scope& sc = scopes.at(*cur);
    if (sc.symbols.contains(name) || sc.ambiguous.contains(name)) return false;
    for (const auto& imp : sc.explicit_imports) {
      if (imp.second == name) return false;
    }
    for (const std::string& pkg : sc.wildcard_imports) {
      auto p = packages.find(pkg);
      if (p == packages.end()) return false;
      const Scope& ps = scopes.at(p->second);
      if (ps.symbols.contains(name) || ps.ambiguous.contains(name)) return false;
    }
    cur = sc.parent;
  }
  return true;
}

Type ScopeTree::type_of(ScopeId scope_id, std::string_view name) const {
  auto id = resolve(scope_id, name);
  return id ? symbols.at(*id).ty : Type::unknown();
}

}  // namespace quor_rtl_compiler::sem
