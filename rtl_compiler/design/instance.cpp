// One instance declaration to its target's port contract, under the
// instance's parameter values folded in the context that holds it.
#include <algorithm>
#include <chrono>
#include <functional>

#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::design {

using cst::NodeKind;
using lex::TokenKind;

namespace {

Suppression not_folded(std::string detail) {
  return Suppression::with_detail(reason::kOverrideNotFolded, std::move(detail));
}

std::optional<std::string> first_ident(const sem::SemView& v, NodeId node) {
  return sem::direct_ident(*v.src, *v.tokens, *v.cst, node);
}

// A scalar override carries the type the evaluator gave its value.
sem::ParamOverride scalar_override(std::string name, const sem::ConstValue& v) {
  sem::ParamOverride o;
  o.name = std::move(name);
  o.value = v.value;
  o.ty = sem::Type::integral(v.width, v.signedness);
  return o;
}

// A structure value passed by name: every member of the named parameter's
// structure, folded in member order.
std::optional<sem::ParamOverride> struct_override(const sem::SemView& v, std::string formal, NodeId value) {
  auto id = sem::width::resolve_name(v, value);
  if (!id) return std::nullopt;
  const sem::Symbol& sym = v.scopes->symbol(*id);
  if (sym.kind != sem::SymbolKind::Parameter || !sym.ty.struct_id || v.structs == nullptr ||
      *sym.ty.struct_id >= v.structs->size()) {
    return std::nullopt;
  }
  sem::ParamOverride o;
  o.name = std::move(formal);
  o.ty = sym.ty;
  for (const auto& [member, _] : (*v.structs)[*sym.ty.struct_id].members) {
    auto mv = sem::const_eval::struct_member_of(v, *id, member, 0);
    if (!mv) return std::nullopt;
    o.member_values.emplace_back(member, mv->value);
  }
  return o;
}

TargetContractKey key_of(const Target& t, std::span<const sem::ParamOverride> overrides) {
  TargetContractKey k;
  k.unit = t.unit_index;
  k.decl = t.decl;
  for (const sem::ParamOverride& o : overrides) k.items.push_back({o.name, o.value, o.member_values});
  return k;
}

// The target's contract under the overrides, read once per index.
PortsOr memo_ports(const Target& t, std::span<const sem::ParamOverride> overrides) {
  if (t.port_memo == nullptr) return t.ports(overrides);
  std::vector<PortMemo::Entry>& list = t.port_memo->entries[key_of(t, overrides)];
  for (const PortMemo::Entry& e : list) {
    if (same_overrides(e.overrides, overrides)) return e.ports;
  }
  PortsOr ports = t.ports(overrides);
  list.push_back(PortMemo::Entry{std::vector<sem::ParamOverride>(overrides.begin(), overrides.end()), ports});
  return ports;
}

ResolvedInstance resolved(std::vector<Port> ports) {
  const bool known = std::all_of(ports.begin(), ports.end(), [](const Port& p) { return p.sizeless || p.width; });
  return ResolvedInstance{std::move(ports), known};
}

// Steps shared by both resolutions: depth, name, overrides.
std::variant<std::pair<Target, std::vector<sem::ParamOverride>>, Suppression> target_and_overrides(
    const DesignIndex& index, const sem::SemView& context, NodeId instance_decl, std::string_view type_name,
    std::uint32_t depth) {
  if (depth >= kMaxResolutionDepth) return Suppression::plain(reason::kDepthLimit);
  Resolution r = index.resolve(type_name);
  switch (r.kind) {
    case Resolution::Kind::NotGiven: return Suppression::plain(reason::kNotGiven);
    case Resolution::Kind::ModuleDeclaredTwice:
    case Resolution::Kind::InterfaceDeclaredTwice: return Suppression::plain(reason::kDeclaredTwice);
    case Resolution::Kind::Module:
    case Resolution::Kind::Interface: break;
  }
  auto overrides = overrides_of(context, instance_decl, *r.target);
  if (auto* gap = std::get_if<Suppression>(&overrides)) return *gap;
  return std::pair{*r.target, std::move(std::get<std::vector<sem::ParamOverride>>(overrides))};
}

}  // namespace

bool same_override(const sem::ParamOverride& a, const sem::ParamOverride& b) {
  return a.name == b.name && a.value == b.value && a.member_values == b.member_values && a.ty == b.ty;
}

bool same_overrides(std::span<const sem::ParamOverride> a, std::span<const sem::ParamOverride> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_override);
}

std::size_t TargetContractKeyHash::operator()(const TargetContractKey& k) const {
  std::size_t h = std::hash<std::size_t>{}(k.unit) * 31 + k.decl;
  auto mix = [&](std::size_t v) { h = h * 1099511628211ull ^ v; };
  for (const auto& item : k.items) {
    mix(std::hash<std::string>{}(item.name));
    if (item.scalar) mix(static_cast<std::size_t>(static_cast<sem::u128>(*item.scalar)));
    for (const auto& [m, v] : item.members) {
      mix(std::hash<std::string>{}(m));
      mix(static_cast<std::size_t>(static_cast<sem::u128>(v)));
    }
  }
  return h;
}

namespace {

OverridesOr fold_overrides(const sem::SemView& context, NodeId instance_decl, const Target& target,
                           std::vector<std::string>* unfolded) {
  const cst::Cst& tree = *context.cst;
  auto list = tree.first_child_of(instance_decl, NodeKind::ParamAssignList);
  if (!list) return std::vector<sem::ParamOverride>{};
  const std::vector<std::string> formals = target.overridable_params();
  for (std::size_t i = 0; i < formals.size(); ++i) {
    if (std::find(formals.begin(), formals.begin() + static_cast<std::ptrdiff_t>(i), formals[i]) !=
        formals.begin() + static_cast<std::ptrdiff_t>(i)) {
      return not_folded("duplicate formal " + formals[i]);
    }
  }
  enum class Style : std::uint8_t { Unknown, Positional, Named };
  Style style = Style::Unknown;
  std::size_t position = 0;
  std::vector<sem::ParamOverride> out;
  for (NodeId assign : sem::child_nodes(tree, *list)) {
    if (tree.node(assign).kind != NodeKind::ParamAssign) continue;
    const std::optional<std::string> own = first_ident(context, assign);
    const Style mine = own ? Style::Named : Style::Positional;
    if (style == Style::Unknown) style = mine;
    if (style != mine) return not_folded("mixed positional and named");
    const auto values = sem::child_exprs(tree, assign);
    const std::optional<NodeId> value = values.empty() ? std::nullopt : std::optional<NodeId>(values.front());
    if (!value) {
      if (mine == Style::Positional) ++position;
      continue;
    }
    std::string formal;
    if (mine == Style::Positional) {
      if (position >= formals.size()) return not_folded("positional");
      formal = formals[position++];
    } else {
      if (std::find(formals.begin(), formals.end(), *own) == formals.end()) return not_folded(*own);
      formal = *own;
    }
    if (std::any_of(out.begin(), out.end(), [&](const sem::ParamOverride& o) { return o.name == formal; })) {
      return not_folded("duplicate " + formal);
    }
    if (auto v = sem::const_eval::eval(context, *value, 0)) {
      out.push_back(scalar_override(std::move(formal), *v));
      continue;
    }
    auto s = struct_override(context, formal, *value);
    if (!s) {
      if (unfolded == nullptr) return not_folded(formal);
      unfolded->push_back(formal);
      sem::ParamOverride opaque;
      opaque.name = std::move(formal);
      out.push_back(std::move(opaque));
      continue;
    }
    out.push_back(std::move(*s));
  }
  return out;
}

}  // namespace

OverridesOr overrides_of(const sem::SemView& context, NodeId instance_decl, const Target& target) {
  return fold_overrides(context, instance_decl, target, nullptr);
}

OverridesOr overrides_of_lenient(const sem::SemView& context, NodeId instance_decl, const Target& target,
                                 std::vector<std::string>& unfolded) {
  return fold_overrides(context, instance_decl, target, &unfolded);
}

bool is_opaque_override(const sem::ParamOverride& o) { return !o.value && o.member_values.empty(); }

ResolvedOr resolve_instance(const DesignIndex& index, const sem::SemView& context, NodeId instance_decl,
                            std::string_view type_name, std::uint32_t depth) {
  auto to = target_and_overrides(index, context, instance_decl, type_name, depth);
  if (auto* gap = std::get_if<Suppression>(&to)) return *gap;
  auto& [target, overrides] = std::get<0>(to);
  PortsOr ports = memo_ports(target, overrides);
  if (auto* gap = std::get_if<Suppression>(&ports)) return *gap;
  return resolved(std::move(std::get<std::vector<Port>>(ports)));
}

ResolvedOr resolve_instance_cached(const DesignIndex& index, const sem::SemView& context, NodeId instance_decl,
                                   std::string_view type_name, std::uint32_t depth, ContractCache& cache,
                                   ResolutionStats& stats) {
  auto to = target_and_overrides(index, context, instance_decl, type_name, depth);
  if (auto* gap = std::get_if<Suppression>(&to)) return *gap;
  auto& [target, overrides] = std::get<0>(to);
  TargetContractKey key = key_of(target, overrides);
  ++stats.contract_requests;
  if (auto it = cache.find(key); it != cache.end()) {
    for (const TargetContractCacheEntry& e : it->second) {
      if (same_overrides(e.overrides, overrides)) {
        ++stats.contract_cache_hits;
        return ResolvedInstance{e.ports, e.widths_known};
      }
    }
  }
  ++stats.contract_cache_misses;
  ++stats.contract_builds;
  PortsOr ports = timing::time_into(stats.contract_build_time, [&] { return memo_ports(target, overrides); });
  if (auto* gap = std::get_if<Suppression>(&ports)) return *gap;
  ResolvedInstance r = resolved(std::move(std::get<std::vector<Port>>(ports)));
  cache[std::move(key)].push_back(TargetContractCacheEntry{std::move(overrides), r.ports, r.widths_known});
  return r;
}

bool is_instance_array(const cst::Cst& tree, NodeId instance_item) {
  return tree.first_child_of(instance_item, NodeKind::UnpackedDim).has_value();
}

std::optional<std::string> duplicate_named_connection(const source::SourceMap& src, const lex::TokenStream& tokens,
                                                      const cst::Cst& tree, NodeId conn_list) {
  std::vector<std::string> seen;
  for (NodeId c : sem::child_nodes(tree, conn_list)) {
    if (tree.node(c).kind != NodeKind::PortConnNamed) continue;
    auto name = sem::direct_ident(src, tokens, tree, c);
    if (!name) return std::nullopt;
    if (std::find(seen.begin(), seen.end(), *name) != seen.end()) return name;
    seen.push_back(std::move(*name));
  }
  return std::nullopt;
}

std::optional<Suppression> conn_list_shape(const source::SourceMap& src, const lex::TokenStream& tokens,
                                           const cst::Cst& tree, NodeId conn_list) {
  std::size_t wildcards = 0, named = 0, positional = 0, other = 0;
  for (NodeId c : sem::child_nodes(tree, conn_list)) {
    switch (tree.node(c).kind) {
      case NodeKind::PortConnWildcard: ++wildcards; break;
      case NodeKind::PortConnNamed: ++named; break;
      case NodeKind::PortConnPositional: ++positional; break;
      default: ++other; break;
    }
  }
  if (wildcards >= 2 || (wildcards == 1 && (positional != 0 || other != 0))) {
    return Suppression::plain(reason::kWildcard);
  }
  if (auto dup = duplicate_named_connection(src, tokens, tree, conn_list)) {
    return Suppression::with_detail(wildcards == 1 ? reason::kWildcard : reason::kPortListShape,
                                    "duplicate named port connection `" + *dup + "`");
  }
  if (named != 0 && positional != 0) {
    return Suppression::with_detail(reason::kPortListShape, "mixed named and positional port connections");
  }
  return std::nullopt;
}

Suppression unknown_width_reason() { return Suppression::plain(reason::kPortWidthUnknown); }

}  // namespace quor_rtl_compiler::design
