#pragma once
// Every declared name of one unit, the nesting of the scopes that declare
// them and the package imports of each scope. Resolution is strict: a name
// declared twice in conflicting ways resolves nowhere below its scope, and a
// name that cannot be found has no answer.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/sem/ty.hpp"

namespace quor_rtl_compiler::sem {

using ScopeId = std::uint32_t;
using SymbolId = std::uint32_t;
using cst::NodeId;

enum class ScopeKind : std::uint8_t { Root = 0, Package = 1, Module = 2, Subroutine = 3, Block = 4, Generate = 5 };

enum class SymbolKind : std::uint8_t {
  Net = 0,
  Variable = 1,
  Port = 2,
  Parameter = 3,
  Typedef = 4,
  EnumMember = 5,
  InterfacePort = 6,
  InterfaceInstance = 7,
  Function = 8,
  Task = 9,
  Instance = 10,
};

// Kinds that a later declaration of the same name may follow without
// making the name ambiguous, subject to the pairwise rules of declare().
bool is_redeclarable(SymbolKind k);

struct SubroutineInfo {
  std::string name;
  std::vector<std::string> formals;
  NodeId decl = 0;
  NodeId body = 0;
};

struct Symbol {
  std::string name;
  SymbolKind kind = SymbolKind::Variable;
  Type ty;
  source::PSpan span;
  std::optional<i128> value;
  std::vector<std::pair<std::string, i128>> member_values;
  std::optional<NodeId> init;
  std::optional<SubroutineInfo> subroutine;
};

struct Scope {
  ScopeKind kind = ScopeKind::Root;
  std::optional<ScopeId> parent;
  std::map<std::string, SymbolId, std::less<>> symbols;
  std::set<std::string, std::less<>> ambiguous;
  std::vector<std::string> wildcard_imports;
  std::vector<std::pair<std::string, std::string>> explicit_imports;
};

class ScopeTree {
 public:
  std::vector<Scope> scopes;
  std::vector<Symbol> symbols;
  std::vector<ScopeId> symbol_scopes;
  std::vector<std::string> package_names;
  std::map<std::string, ScopeId, std::less<>> packages;
  std::set<std::string, std::less<>> ambiguous_packages;
  // The scope of every mapped node, indexed by node id; kNoScope marks a
  // node the walk never reached. A dense table: every node of a unit is
  // mapped, and a unit is built many times over when instances specialise it.
  static constexpr ScopeId kNoScope = 0xFFFF'FFFFu;
  std::vector<ScopeId> node_scopes;
  // A build that maps only a few nodes of a large tree (one module of a
  // unit of many) keeps them here instead, so it costs nothing per node it
  // leaves out.
  bool sparse_nodes = false;
  std::unordered_map<NodeId, ScopeId> sparse_node_scopes;

  ScopeTree();

  ScopeId push_scope(ScopeKind kind, ScopeId parent);
  SymbolId declare(ScopeId scope, Symbol symbol);
  void set_symbol_type(SymbolId id, Type ty);
  void set_symbol_struct_members(SymbolId id, std::vector<std::pair<std::string, i128>> members);
  void name_package(std::string_view name, ScopeId scope);
  void add_wildcard_import(ScopeId scope, std::string_view package);
  void add_explicit_import(ScopeId scope, std::string_view package, std::string_view member);
  void set_node_scope(NodeId node, ScopeId scope);
  // Sizes the node table for a tree of `nodes` nodes up front.
  void reserve_nodes(std::size_t nodes);

  std::optional<ScopeId> scope_of(NodeId node) const;
  bool scope_is_within(ScopeId inner, ScopeId outer) const;
  std::optional<SymbolId> resolve(ScopeId scope, std::string_view name) const;
  std::optional<SymbolId> resolve_in_package(std::string_view package, std::string_view name) const;
  // True only when nothing visible from the scope can declare the name.
  bool interface_fallback_name_is_missing(ScopeId scope, std::string_view name) const;
  Type type_of(ScopeId scope, std::string_view name) const;

  const Symbol& symbol(SymbolId id) const { return symbols.at(id); }
  Symbol& symbol_mut(SymbolId id) { return symbols.at(id); }
  const Scope& scope(ScopeId id) const { return scopes.at(id); }
};

}  // namespace quor_rtl_compiler::sem
