#include "rtl_compiler/design/design.hpp"

#include <algorithm>

namespace quor_rtl_compiler::design {

using cst::NodeKind;

std::optional<std::string> decl_name(const source::SourceMap& src, const lex::TokenStream& tokens,
                                     const cst::Cst& tree, NodeId decl) {
  // Only the first header and its first name node count: a damaged first
  // name is no name, whatever follows.
  auto header = tree.first_child_of(decl, NodeKind::ModuleHeader);
  if (!header) return std::nullopt;
  auto name = tree.first_child_of(*header, NodeKind::ModuleName);
  if (!name) return std::nullopt;
  for (const cst::Child& c : tree.child_tokens(*name)) {
    if (!c.is_token() || tokens.tokens.at(c.id).kind != lex::TokenKind::Ident) continue;
    std::string_view text = tokens.text(src, c.id);
    if (text.empty()) return std::nullopt;
    return std::string(text);
  }
  return std::nullopt;
}

DesignIndex DesignIndex::build(const source::SourceMap& src, std::span<const UnitFront> units,
                               const sem::PackageWorld& packages, const sem::IfaceWorld& interfaces) {
  DesignIndex index;
  index.src = &src;
  index.units = units;
  index.packages = &packages;
  index.iface_world = &interfaces;
  auto errors = std::make_shared<std::vector<char>>(units.size(), 0);
  for (std::size_t u = 0; u < units.size(); ++u) {
    const cst::Cst& tree = units[u].cst;
    (*errors)[u] = tree.has_error_node() ? 1 : 0;
    if (tree.nodes.empty()) continue;
    for (NodeId n : tree.descendants(tree.root)) {
      const NodeKind k = tree.node(n).kind;
      if (k != NodeKind::ModuleDecl && k != NodeKind::InterfaceDecl) continue;
      auto name = decl_name(src, units[u].tokens, tree, n);
      if (!name) continue;
      auto& table = k == NodeKind::ModuleDecl ? index.modules : index.interfaces;
      table[*name].push_back(Site{u, n});
    }
  }
  for (const auto& [name, _] : index.interfaces) {
    const auto& dups = interfaces.duplicate_names;
    if (std::find(dups.begin(), dups.end(), name) != dups.end()) index.interfaces_declared_twice.push_back(name);
  }
  index.unit_errors = std::move(errors);
  index.port_memo = std::make_shared<PortMemo>();
  return index;
}

Target DesignIndex::target_of(const Site& site) const {
  Target t;
  t.src = src;
  t.unit = &units[site.unit];
  t.unit_index = site.unit;
  t.packages = packages;
  t.interfaces = iface_world;
  t.decl = site.node;
  t.unit_errors = unit_errors.get();
  t.port_memo = port_memo.get();
  return t;
}

sem::BuildContext Target::build_context(std::span<const sem::ParamOverride> overrides) const {
  sem::BuildContext bc;
  bc.target = decl;
  bc.param_overrides.assign(overrides.begin(), overrides.end());
  bc.iface_world = interfaces;
  if (interfaces != nullptr && unit_index < interfaces->instances.size()) {
    bc.instance_meta = &interfaces->instances[unit_index];
  }
  return bc;
}

Resolution DesignIndex::resolve(std::string_view name) const {
  using K = Resolution::Kind;
  if (auto m = modules.find(name); m != modules.end()) {
    if (m->second.size() == 1) return Resolution{K::Module, target_of(m->second.front())};
    if (m->second.empty()) return Resolution{K::NotGiven, std::nullopt};
    return Resolution{K::ModuleDeclaredTwice, std::nullopt};
  }
  if (auto i = interfaces.find(name); i != interfaces.end()) {
    if (std::binary_search(interfaces_declared_twice.begin(), interfaces_declared_twice.end(), name)) {
      return Resolution{K::InterfaceDeclaredTwice, std::nullopt};
    }
    if (i->second.empty()) return Resolution{K::NotGiven, std::nullopt};
    return Resolution{K::Interface, target_of(i->second.front())};
  }
  return Resolution{K::NotGiven, std::nullopt};
}

}  // namespace quor_rtl_compiler::design
