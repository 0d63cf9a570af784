#pragma once
// The reference walk of the semantic snapshot and the narrow queries it asks:
// class paths and declarations, instance and port targets, class members,
// port connections and class type names. Every query accepts one plain shape
// and refuses everything else silently; only what is certain resolves.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/sem/class.hpp"
#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/semantic_snapshot/materialize.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

// The interface and package names of the whole design, gathered once per
// snapshot: the class path queries ask them for every candidate use.
struct DesignNames {
  struct Interface {
    bool in_package = false;
    std::optional<std::string> package;   // the enclosing package's name, when it has one
    std::string name;
  };
  std::vector<Interface> interfaces;
  std::map<std::string, std::size_t, std::less<>> package_counts;

  static DesignNames of(const source::SourceMap& src, std::span<const design::UnitFront> units);
  // A one-segment name of an interface outside every package (or in an
  // unnamed one), or a two-segment package::interface name.
  bool names_interface(std::span<const std::string> segments) const;
  std::size_t package_count(std::string_view name) const;
};

// Variable declarators of one unit by their span.
using DeclaratorsBySpan = std::multimap<std::pair<std::uint32_t, std::uint32_t>, NodeId>;

// What one unit's walk reads, and the list it appends to.
struct UnitWalk {
  const source::SourceMap& src;
  std::span<const design::UnitFront> units;
  std::uint32_t unit_index;
  const design::UnitFront& unit;
  const design::DesignIndex& index;
  const sem::ClassWorld& classes;
  const DesignNames& names;
  const DeclaratorsBySpan& declarators;
  PortContractCache& cache;
  std::string_view unit_path;
  std::span<const ContainerSite> containers;
  std::span<const ExcludedRegion> excluded;
  std::vector<SemanticReference>& out;

  const cst::Cst& tree() const { return unit.cst; }
  const lex::TokenStream& tokens() const { return unit.tokens; }
  const sem::ScopeTree& scopes() const { return unit.sem.scopes; }
  sem::SemView view() const { return unit.sem.view(src, unit.tokens, unit.cst); }
  NodeKind kind(NodeId n) const { return unit.cst.node(n).kind; }
  PSpan span(NodeId n) const { return unit.cst.node(n).span; }
  std::string text(TokenId t) const { return std::string(unit.tokens.text(src, t)); }

  // Appends one reference with the unit, the lowered span and the owner.
  void append(std::string text, PSpan at, SemanticReferenceKind kind, SemanticReferenceResolution resolution);
  // A target in the unit that holds `decl`.
  SemanticTarget target_at(std::string name, PSpan decl, SemanticSymbolKind kind) const;
  // Skipped with the gap of the first covering region, or the fallback code.
  SemanticReferenceResolution skipped_at(PSpan at, std::string_view fallback) const;
  // A skipped reference named by the node's trimmed text; nothing when empty.
  void collect_skipped_reference(NodeId node, SemanticReferenceKind kind, std::string_view fallback);
};

void collect_references(UnitWalk& walk);

// ---- class type references ----

struct ClassDeclSite {
  std::string name;
  PSpan name_span;
};

enum class ClassPathKind : std::uint8_t { Simple = 0, PackageScoped = 1, Nested = 2, Rejected = 3 };

std::optional<sem::ClassId> enclosing_class_id(std::uint32_t unit, const cst::Cst& tree, const sem::ClassWorld& classes,
                                               NodeId node);
std::optional<ClassDeclSite> exact_class_declaration(const source::SourceMap& src,
                                                     std::span<const design::UnitFront> units,
                                                     const sem::ClassWorld& classes, sem::ClassId id,
                                                     std::uint32_t unit, NodeId use);
bool explicit_class_type_ref(const design::UnitFront& unit, NodeId class_type_ref);
std::optional<std::vector<NodeId>> plain_positional_class_type_arguments(const design::UnitFront& unit,
                                                                         NodeId arg_list);
std::optional<sem::ClassType> ordinary_class_type_syntax(const source::SourceMap& src, const design::UnitFront& unit,
                                                         NodeId token_node, NodeId text_node);
std::pair<bool, std::optional<sem::ClassId>> exact_direct_nested_class(std::span<const design::UnitFront> units,
                                                                       const sem::ClassWorld& classes,
                                                                       std::string_view outer, std::string_view inner);
std::pair<ClassPathKind, sem::ClassId> ordinary_class_path_kind(std::span<const design::UnitFront> units,
                                                                const DesignNames& names,
                                                                const design::UnitFront& unit,
                                                                const sem::ClassWorld& classes, NodeId node,
                                                                std::span<const std::string> segments);
bool class_header_type_is_shadowed(const source::SourceMap& src, std::span<const design::UnitFront> units,
                                   const DesignNames& names, const design::UnitFront& unit,
                                   std::span<const sem::ClassParam> params, NodeId node,
                                   std::span<const std::string> segments);
std::optional<sem::ClassId> resolve_class_path_in_unit(const sem::ClassWorld& classes, const design::UnitFront& unit,
                                                       NodeId node, std::span<const std::string> ns,
                                                       std::span<const std::string> segments);
void collect_class_type_formal_reference(UnitWalk& walk, NodeId node);

// ---- instance and port targets ----

struct MemberTarget {
  PSpan span;
  SemanticSymbolKind kind = symbol_kind::kMember;
};

std::optional<std::string> instance_target_name_from_syntax(const source::SourceMap& src,
                                                            const lex::TokenStream& tokens, const cst::Cst& tree,
                                                            NodeId instance_decl);
CachedNamedPortContract build_named_port_contract(const source::SourceMap& src, const design::DesignIndex& index,
                                                  std::string_view module);
// The contract of the module, from the cache or built into it.
const CachedNamedPortContract& cached_contract(const source::SourceMap& src, const design::DesignIndex& index,
                                               PortContractCache& cache, std::string_view module);
std::optional<std::vector<SemanticTarget>> positional_port_targets(const source::SourceMap& src,
                                                                   const design::DesignIndex& index,
                                                                   PortContractCache& cache, std::string_view module);
std::optional<design::Target> module_instance_target_from_symbol(const source::SourceMap& src,
                                                                 const design::DesignIndex& index,
                                                                 const design::UnitFront& unit, NodeId search_root,
                                                                 sem::SymbolId symbol);
std::optional<design::Target> direct_module_instance_target(const UnitWalk& walk, NodeId name_ref);
std::optional<design::Target> direct_target_instance_target(const source::SourceMap& src,
                                                            const design::DesignIndex& index,
                                                            const design::Target& target, std::string_view instance);
std::optional<MemberTarget> direct_target_module_member(const source::SourceMap& src, const design::Target& target,
                                                        std::string_view member);

// ---- class members ----

std::optional<PSpan> direct_class_member_declaration(const UnitWalk& walk, NodeId member_expr, NodeId base,
                                                     std::string_view member);
bool direct_class_item_name_collision(const source::SourceMap& src, const design::UnitFront& unit, NodeId item,
                                      std::string_view name);
bool public_ordinary_class_property(const source::SourceMap& src, const design::UnitFront& unit, NodeId property);

// ---- port connections ----

void collect_port_connection_list(UnitWalk& walk, NodeId list);
void collect_named_port_connection(UnitWalk& walk, NodeId conn);

// ---- class type names ----

void collect_class_type_ref(UnitWalk& walk, NodeId node);
void collect_variable_class_type(UnitWalk& walk, NodeId data_type);

}  // namespace quor_rtl_compiler::semantic_snapshot
