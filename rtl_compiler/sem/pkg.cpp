#include "rtl_compiler/sem/pkg.hpp"

#include <algorithm>

#include "rtl_compiler/sem/const_eval.hpp"

namespace quor_rtl_compiler::sem {

namespace {

bool same_type(const Type& a, const Type& b) {
  // Width and Range compare by case and count; struct ids by value.
  return a.type_class == b.type_class && a.signedness == b.signedness && a.integer_atom == b.integer_atom &&
         a.unpacked_count == b.unpacked_count && a.base == b.base && a.packed == b.packed &&
         a.packed_ranges == b.packed_ranges && a.unpacked_ranges == b.unpacked_ranges && a.struct_id == b.struct_id;
}

struct Entry {
  const std::string* package;
  const Symbol* symbol;
};

std::vector<Entry> entries(const PackageWorld& w) {
  std::vector<Entry> out;
  for (const ExportedPackage& p : w.packages) {
    for (const Symbol& s : p.symbols) out.push_back({&p.name, &s});
  }
  return out;
}

auto find_package(std::vector<ExportedPackage>& list, std::string_view name) {
  return std::lower_bound(list.begin(), list.end(), name,
                          [](const ExportedPackage& p, std::string_view n) { return p.name < n; });
}

}  // namespace

bool PackageWorld::same_signature(const PackageWorld& a, const PackageWorld& b) {
  if (a.ambiguous != b.ambiguous) return false;
  const auto ea = entries(a);
  const auto eb = entries(b);
  if (ea.size() != eb.size()) return false;
  for (std::size_t i = 0; i < ea.size(); ++i) {
    const Symbol& x = *ea[i].symbol;
    const Symbol& y = *eb[i].symbol;
    if (*ea[i].package != *eb[i].package || x.name != y.name || x.kind != y.kind) return false;
    if (!same_type(x.ty, y.ty) || x.value != y.value || x.member_values != y.member_values) return false;
  }
  return true;
}

void PackageWorld::mark_ambiguous(std::string_view name) {
  auto it = find_package(packages, name);
  if (it != packages.end() && it->name == name) packages.erase(it);
  ambiguous.insert(std::string(name));
}

namespace pkg {

Type relocate(const Type& ty, const SemView& view, PackageWorld& world, RelocationMap& map) {
  if (!ty.struct_id) return ty;
  const StructId r = *ty.struct_id;
  StructId s = 0;
  if (auto it = map.find(r); it != map.end()) {
    s = it->second;
  } else {
    s = static_cast<StructId>(world.structs.size());
    map.emplace(r, s);
    // The empty entry lets a struct that refers back to itself find s.
    world.structs.emplace_back();
    if (r < view.structs->size()) {
      StructInfo copy = (*view.structs)[r];
      for (auto& m : copy.members) m.second = relocate(m.second, view, world, map);
      world.structs[s] = std::move(copy);
    }
  }
  Type out = ty;
  out.struct_id = s;
  return out;
}

void export_packages(const SemView& view, PackageWorld& world) {
  const ScopeTree& tree = *view.scopes;
  std::vector<std::string> twice;
  for (const std::string& n : tree.package_names) {
    if (tree.ambiguous_packages.contains(n)) twice.push_back(n);
  }
  std::sort(twice.begin(), twice.end());
  for (const std::string& n : twice) world.mark_ambiguous(n);

  std::vector<std::pair<std::string, ScopeId>> own;
  for (const std::string& n : tree.package_names) {
    if (auto it = tree.packages.find(n); it != tree.packages.end()) own.emplace_back(n, it->second);
  }
  std::sort(own.begin(), own.end());
  for (const auto& [name, scope] : own) {
    if (world.ambiguous.contains(name)) continue;
    auto pos = find_package(world.packages, name);
    if (pos != world.packages.end() && pos->name == name) {
      world.mark_ambiguous(name);
      continue;
    }
    RelocationMap map;
    ExportedPackage ep;
    ep.name = name;
    // The scope's map iterates in byte-wise name order already.
    for (const auto& [member, id] : tree.scope(scope).symbols) {
      const Symbol& src = tree.symbol(id);
      Symbol s;
      s.name = member;
      s.kind = src.kind;
      s.span = src.span;
      s.member_values = src.member_values;
      if (src.value) {
        s.value = src.value;
      } else if (src.init) {
        if (auto v = const_eval::eval(view, *src.init, 0)) s.value = v->value;
      }
      s.ty = relocate(src.ty, view, world, map);
      ep.symbols.push_back(std::move(s));
    }
    pos = find_package(world.packages, name);
    world.packages.insert(pos, std::move(ep));
  }
}

namespace {

// A tree no build has touched yet: only the root scope.
bool fresh(const ScopeTree& tree) {
  return tree.scopes.size() == 1 && tree.symbols.empty() && tree.symbol_scopes.empty() && tree.package_names.empty() &&
         tree.packages.empty() && tree.ambiguous_packages.empty() && tree.node_scopes.empty() && !tree.sparse_nodes &&
         tree.sparse_node_scopes.empty() && tree.scopes[0].symbols.empty() && tree.scopes[0].ambiguous.empty() &&
         tree.scopes[0].wildcard_imports.empty() && tree.scopes[0].explicit_imports.empty();
}

}  // namespace

void seal(PackageWorld& world) {
  world.installed.reset();
  auto done = std::make_shared<InstalledPackages>();
  install(done->tree, done->structs, world);
  world.installed = std::move(done);
}

void install(ScopeTree& tree, std::vector<StructInfo>& unit_structs, const PackageWorld& world) {
  if (world.installed && unit_structs.empty() && fresh(tree)) {
    tree = world.installed->tree;
    unit_structs = world.installed->structs;
    return;
  }
  unit_structs.insert(unit_structs.end(), world.structs.begin(), world.structs.end());
  for (const std::string& n : world.ambiguous) {
    if (auto it = tree.packages.find(n); it != tree.packages.end()) tree.packages.erase(it);
    tree.ambiguous_packages.insert(n);
  }
  for (const ExportedPackage& p : world.packages) {
    const ScopeId s = tree.push_scope(ScopeKind::Package, 0);
    tree.packages.insert_or_assign(p.name, s);
    for (const Symbol& sym : p.symbols) tree.declare(s, sym);
  }
}

bool declares_package(const cst::Cst& tree) {
  if (tree.nodes.empty()) return false;
  for (const cst::Node& n : tree.nodes) {
    if (n.kind == cst::NodeKind::PackageDecl) return true;
  }
  return false;
}

}  // namespace pkg

}  // namespace quor_rtl_compiler::sem
