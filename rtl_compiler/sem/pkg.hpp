#pragma once
// Package contents carried from the unit that declares a package to every
// other unit of a run: self-contained copies of the bound symbols, with
// constant values folded and struct layouts moved into the world's table.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::sem {

struct ExportedPackage {
  std::string name;
  std::vector<Symbol> symbols;   // sorted by name, byte-wise
};

// What installing a finished world into a fresh model yields.
struct InstalledPackages {
  ScopeTree tree;
  std::vector<StructInfo> structs;
};

struct PackageWorld {
  std::vector<StructInfo> structs;
  std::vector<ExportedPackage> packages;   // sorted by name, names unique
  std::set<std::string, std::less<>> ambiguous;
  // Made once the world is final (see pkg::seal), so that each of a run's
  // many builds copies it instead of declaring every package member again.
  // Null while the world is still being built; a world changed after it is
  // sealed must be sealed again.
  std::shared_ptr<const InstalledPackages> installed;

  // Whether the two worlds publish the same names, kinds, types and values.
  static bool same_signature(const PackageWorld& a, const PackageWorld& b);
  // Drops the package (if published) and records its name as ambiguous.
  void mark_ambiguous(std::string_view name);
};

namespace pkg {

// Unit struct id to world struct id, shared by all symbols of one package.
using RelocationMap = std::map<StructId, StructId>;

void export_packages(const SemView& view, PackageWorld& world);
void install(ScopeTree& tree, std::vector<StructInfo>& unit_structs, const PackageWorld& world);
// Records what installing the world into a fresh model yields.
void seal(PackageWorld& world);
Type relocate(const Type& ty, const SemView& view, PackageWorld& world, RelocationMap& map);
bool declares_package(const cst::Cst& tree);

}  // namespace pkg

}  // namespace quor_rtl_compiler::sem
