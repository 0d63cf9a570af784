#include "qj/qj_io/gds/validators.hpp"

#include <charconv>
#include <cmath>
#include <set>
#include <vector>

#include "base/json/number.hpp"
#include "qj/qj_io/gds/identity.hpp"
#include "qj/qj_io/gds/library.hpp"

namespace qj_io::gds {
namespace {

using u128 = unsigned __int128;

std::uint64_t pad(std::uint64_t k) { return k + (k % 2); }

bool name_ok(std::string_view name, std::uint64_t max) {
  if (name.empty() || name.size() > max) return false;
  for (char c : name) {
    auto b = static_cast<unsigned char>(c);
    if (b == 0 || b > 127) return false;
  }
  return true;
}

template <class M>
bool exact(const M& m, std::initializer_list<std::string_view> keys) {
  if (m.empty() || m.size() != keys.size()) return false;
  for (std::string_view k : keys) {
    if (m.find(std::string(k)) == m.end()) return false;
  }
  return true;
}

std::uint64_t get(const CountMap& m, const char* key) { return m.at(key); }

// The reference graph over structures whose references are given by
// target(i, k) for k < count(i). A depth-first search with an explicit stack
// of at most 65 structures; cycles and self-references refuse.
template <class Count, class Target>
std::optional<GdsReferenceGraphSummary> reference_graph(std::size_t n, Count count, Target target) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    total += count(i);
    if (total > kMaxReferences) return std::nullopt;
  }
  if (static_cast<std::uint64_t>(n) + total > kMaxGraphWork) return std::nullopt;
  std::vector<std::uint32_t> in_degree(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < count(i); ++k) {
      std::uint64_t t = target(i, k);
      if (t >= n || t == i) return std::nullopt;
      if (in_degree[t] == UINT32_MAX) return std::nullopt;
      ++in_degree[t];
    }
  }
  enum : std::uint8_t { kUnvisited, kOnStack, kFinished };
  std::vector<std::uint8_t> state(n, kUnvisited);
  std::vector<std::uint64_t> depth(n, 0);
  struct Frame {
    std::size_t structure;
    std::size_t next;
  };
  std::vector<Frame> stack;
  stack.reserve(kMaxReferenceDepth + 1);
  std::uint64_t max_depth = 0;
  for (std::size_t root = 0; root < n; ++root) {
    if (state[root] != kUnvisited) continue;
    stack.push_back({root, 0});
    state[root] = kOnStack;
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next < count(f.structure)) {
        std::size_t t = static_cast<std::size_t>(target(f.structure, f.next));
        ++f.next;
        if (state[t] == kOnStack) return std::nullopt;
        if (state[t] == kFinished) continue;
        if (stack.size() > kMaxReferenceDepth) return std::nullopt;
        state[t] = kOnStack;
        stack.push_back({t, 0});
        continue;
      }
      std::size_t s = f.structure;
      std::uint64_t d = 0;
      for (std::size_t k = 0; k < count(s); ++k) {
        std::uint64_t c = depth[static_cast<std::size_t>(target(s, k))] + 1;
        if (c > d) d = c;
      }
      if (d > kMaxReferenceDepth) return std::nullopt;
      depth[s] = d;
      state[s] = kFinished;
      if (d > max_depth) max_depth = d;
      stack.pop_back();
    }
  }
  GdsReferenceGraphSummary g;
  g.reference_count = total;
  for (std::size_t i = 0; i < n; ++i) {
    if (in_degree[i] != 0) {
      ++g.referenced_structure_count;
    } else {
      ++g.root_structure_count;
    }
  }
  g.max_reference_depth = max_depth;
  return g;
}

// The counts every revision shares, read once the key set is known to be right.
struct Letters {
  std::uint64_t R = 0, S = 0, E = 0, B = 0, P = 0, L = 0, X = 0;
  std::uint64_t N = 0, F = 0, A = 0, I = 0, T = 0, M = 0, G = 0, D = 0;
  std::uint64_t W = 0;  // WIDTH records, derived
};

enum class Rev : std::uint8_t { R2, R3, R4, R5, R6 };

// Shared rules 1 to 6; fills W.
bool shared_rules(Rev rev, const std::optional<std::string>& name, const PropertyMap& properties, Letters& c,
                  std::uint64_t z) {
  if (!name || !name_ok(*name, kMaxLibraryNameBytes)) return false;
  if (!valid_canonical_positive_unit(properties.at("user_unit_m"))) return false;
  if (!valid_canonical_positive_unit(properties.at("database_unit_m"))) return false;
  if (c.S < 1 || c.S > kMaxStructures) return false;
  if (u128(c.B) + c.P != c.E) return false;
  if (c.E > kMaxElements || c.L > c.E) return false;
  if (u128(2) * c.E > c.X || u128(c.X) > u128(kMaxElementPoints) * c.E) return false;
  if (c.E == 0) {
    if (c.B != 0 || c.P != 0 || c.L != 0 || c.X != 0) return false;
  } else if (c.L < 1) {
    return false;
  }
  u128 min_r = u128(5) + u128(3) * c.S + u128(5) * c.E;
  if (rev != Rev::R2) min_r += u128(4) * c.F;
  if (rev == Rev::R4 || rev == Rev::R5 || rev == Rev::R6) min_r += u128(5) * c.A;
  if (rev == Rev::R5) min_r += c.I;
  if (rev == Rev::R6) min_r += u128(c.T) + c.M + c.G;
  if (u128(c.R) < min_r || u128(c.R) > min_r + c.E || c.R > kMaxRecords) return false;
  c.W = static_cast<std::uint64_t>(u128(c.R) - min_r);
  if (z > kMaxInputBytes) return false;
  return true;
}

// The stream length a record layout of these counts takes, excluding the
// structure and target names.
u128 length_frame(std::uint64_t n, const Letters& c, Rev rev) {
  u128 z = u128(62) + pad(n) + u128(36) * c.S + u128(24) * c.E + u128(8) * c.X + u128(8) * c.W + u128(24) * c.F;
  if (rev == Rev::R4 || rev == Rev::R5 || rev == Rev::R6) z += u128(48) * c.A;
  if (rev == Rev::R5) z += u128(6) * c.I;
  if (rev == Rev::R6) z += u128(6) * c.T + u128(12) * c.M + u128(12) * c.G;
  return z;
}

Letters common_letters(const CountMap& counts) {
  Letters c;
  c.R = get(counts, "record_count");
  c.S = get(counts, "structure_count");
  c.E = get(counts, "element_count");
  c.B = get(counts, "boundary_count");
  c.P = get(counts, "path_count");
  c.L = get(counts, "layer_count");
  c.X = get(counts, "xy_point_count");
  return c;
}

template <class Entries>
bool offsets_rule(const Entries& offsets, std::uint64_t z) {
  bool first = true;
  std::uint64_t prev = 0;
  for (std::uint64_t off : offsets) {
    if (off % 2 != 0) return false;
    if (!first && off <= prev) return false;
    if (off > UINT64_MAX - 4) return false;
    if (off + 4 > z) return false;
    prev = off;
    first = false;
  }
  return true;
}

std::vector<std::uint64_t> inventory_offsets(const std::vector<GdsReferenceInventoryStructureV1>& structures) {
  std::vector<std::uint64_t> out;
  for (const auto& s : structures)
    for (const auto& e : s.references) out.push_back(offset_of(e));
  return out;
}

// Σ pad(structure names) + Σ over references pad(target name); nullopt when
// a target is out of range.
template <class Structures, class TargetOf>
std::optional<u128> name_lengths(const Structures& structures, TargetOf target_of_entry) {
  u128 total = 0;
  for (const auto& s : structures) total += pad(s.name.size());
  for (const auto& s : structures) {
    for (const auto& e : s.references) {
      std::uint64_t t = target_of_entry(e);
      if (t >= structures.size()) return std::nullopt;
      total += pad(structures[static_cast<std::size_t>(t)].name.size());
    }
  }
  return total;
}

bool reference_rules_r4_to_r6(Rev rev, const std::optional<std::string>& name, const CountMap& counts,
                              const PropertyMap& properties, const GdsReferenceInventoryV1& inv,
                              std::uint64_t z, Letters& c, GdsReferenceInventoryGraph& graph_out) {
  c.N = get(counts, "reference_count");
  c.F = get(counts, "sref_count");
  c.A = get(counts, "aref_count");
  c.D = get(counts, "declared_array_instance_count");
  if (rev == Rev::R5) c.I = get(counts, "identity_strans_count");
  if (rev == Rev::R6) {
    c.T = get(counts, "strans_record_count");
    c.M = get(counts, "mag_record_count");
    c.G = get(counts, "angle_record_count");
  }
  if (!shared_rules(rev, name, properties, c, z)) return false;
  if (properties.at("hierarchy_expansion") != "not_performed") return false;
  auto shape = validate_gds_reference_inventory_shape_v1(inv, name->size(), rev == Rev::R4);
  if (!shape) return false;
  if (c.S != inv.structures.size()) return false;
  if (c.N > kMaxReferences || u128(c.F) + c.A != c.N) return false;
  if (c.N != shape->reference_count || c.F != shape->sref_count || c.A != shape->aref_count ||
      c.D != shape->declared_array_instance_count)
    return false;
  if (rev == Rev::R4 && c.A < 1) return false;
  if (rev == Rev::R5 && (c.I < 1 || c.I > c.N)) return false;
  if (u128(c.X) + c.F + u128(3) * c.A > kMaxPoints) return false;
  if (u128(c.E) + c.N > kMaxElements) return false;
  if (c.D > kMaxArrayInstances) return false;
  auto graph = validate_gds_reference_inventory_graph_v1(inv.structures, *shape);
  if (!graph) return false;
  if (get(counts, "referenced_structure_count") != graph->referenced_structure_count ||
      get(counts, "root_structure_count") != graph->root_structure_count ||
      get(counts, "max_reference_depth") != graph->max_reference_depth)
    return false;
  if (graph->shape.retained_name_bytes > kMaxRetainedNameBytes) return false;
  if (!validate_gds_reference_inventory_offsets_v1(inv.structures, z)) return false;
  auto names = name_lengths(inv.structures, [](const GdsReferenceInventoryEntryV1& e) { return target_of(e); });
  if (!names) return false;
  if (length_frame(name->size(), c, rev) + *names != u128(z)) return false;
  if (properties.at("reference_inventory_sha256") != gds_reference_inventory_sha256_v1(inv)) return false;
  graph_out = *graph;
  return true;
}

}  // namespace

bool exact_keys(const CountMap& m, std::initializer_list<std::string_view> keys) { return exact(m, keys); }
bool exact_keys(const PropertyMap& m, std::initializer_list<std::string_view> keys) { return exact(m, keys); }

bool valid_canonical_positive_unit(std::string_view text) {
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  if (!std::isfinite(v) || !(v > 0.0)) return false;
  if (quor_json::format_double(v, quor_json::FloatStyle::Plain) != text) return false;
  return f64_to_gds_real8(v).has_value();
}

std::optional<GdsReferenceGraphSummary> validate_gds_reference_graph(
    const std::vector<GdsHierarchyStructureReferencesV1>& structures) {
  return reference_graph(
      structures.size(), [&](std::size_t i) { return structures[i].references.size(); },
      [&](std::size_t i, std::size_t k) -> std::uint64_t { return structures[i].references[k].target_structure_index; });
}

std::optional<GdsHierarchyCheck> validate_gds_hierarchy_references_v1(const GdsHierarchyReferencesV1& doc,
                                                                      std::uint64_t retained) {
  if (doc.schema != kHierarchySchema) return std::nullopt;
  if (doc.structures.empty() || doc.structures.size() > kMaxStructures) return std::nullopt;
  std::set<std::string_view> seen;
  u128 bytes = retained;
  for (const auto& s : doc.structures) {
    if (!name_ok(s.name, kMaxStructureNameBytes)) return std::nullopt;
    if (!seen.insert(s.name).second) return std::nullopt;
    bytes += s.name.size();
    if (bytes > kMaxRetainedNameBytes) return std::nullopt;
  }
  for (const auto& s : doc.structures) {
    for (const auto& r : s.references) {
      if (r.target_structure_index >= doc.structures.size()) return std::nullopt;
      bytes += doc.structures[r.target_structure_index].name.size();
      if (bytes > kMaxRetainedNameBytes) return std::nullopt;
    }
  }
  auto graph = validate_gds_reference_graph(doc.structures);
  if (!graph) return std::nullopt;
  return GdsHierarchyCheck{*graph, static_cast<std::uint64_t>(bytes)};
}

std::optional<GdsReferenceInventoryShape> validate_gds_reference_inventory_shape_v1(const GdsReferenceInventoryV1& doc,
                                                                                   std::uint64_t retained,
                                                                                   bool require_aref) {
  if (doc.schema != kReferenceInventorySchema) return std::nullopt;
  if (doc.structures.empty() || doc.structures.size() > kMaxStructures) return std::nullopt;
  std::set<std::string_view> seen;
  GdsReferenceInventoryShape shape;
  u128 bytes = retained;
  for (const auto& s : doc.structures) {
    if (!name_ok(s.name, kMaxStructureNameBytes)) return std::nullopt;
    if (!seen.insert(s.name).second) return std::nullopt;
    bytes += s.name.size();
    if (bytes > kMaxRetainedNameBytes) return std::nullopt;
    shape.reference_count += s.references.size();
    if (shape.reference_count > kMaxReferences) return std::nullopt;
    for (const auto& e : s.references) {
      if (const auto* a = std::get_if<GdsArefInventoryEntryV1>(&e)) {
        auto columns = static_cast<std::int16_t>(a->columns);
        auto rows = static_cast<std::int16_t>(a->rows);
        if (columns <= 0 || rows <= 0) return std::nullopt;
        shape.declared_array_instance_count += static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
        if (shape.declared_array_instance_count > kMaxArrayInstances) return std::nullopt;
        ++shape.aref_count;
      } else {
        ++shape.sref_count;
      }
    }
  }
  if (require_aref && shape.aref_count == 0) return std::nullopt;
  if (u128(doc.structures.size()) + shape.reference_count > kMaxGraphWork) return std::nullopt;
  shape.retained_name_bytes = static_cast<std::uint64_t>(bytes);
  return shape;
}

std::optional<GdsReferenceInventoryGraph> validate_gds_reference_inventory_graph_v1(
    const std::vector<GdsReferenceInventoryStructureV1>& structures, const GdsReferenceInventoryShape& shape) {
  auto g = reference_graph(
      structures.size(), [&](std::size_t i) { return structures[i].references.size(); },
      [&](std::size_t i, std::size_t k) -> std::uint64_t { return target_of(structures[i].references[k]); });
  if (!g || g->reference_count != shape.reference_count) return std::nullopt;
  GdsReferenceInventoryGraph out;
  out.shape = shape;
  u128 bytes = shape.retained_name_bytes;
  for (const auto& s : structures) {
    for (const auto& e : s.references) {
      bytes += structures[target_of(e)].name.size();
      if (bytes > kMaxRetainedNameBytes) return std::nullopt;
    }
  }
  out.shape.retained_name_bytes = static_cast<std::uint64_t>(bytes);
  out.referenced_structure_count = g->referenced_structure_count;
  out.root_structure_count = g->root_structure_count;
  out.max_reference_depth = g->max_reference_depth;
  return out;
}

bool validate_gds_reference_inventory_offsets_v1(const std::vector<GdsReferenceInventoryStructureV1>& structures,
                                                 std::uint64_t z) {
  return offsets_rule(inventory_offsets(structures), z);
}

std::optional<GdsTransformInventoryCounts> validate_gds_reference_transform_inventory_v1(
    const std::vector<GdsReferenceInventoryStructureV1>& base, const GdsReferenceTransformInventoryV1& transforms,
    std::uint64_t z) {
  if (transforms.schema != kTransformInventorySchema) return std::nullopt;
  if (transforms.structures.size() != base.size()) return std::nullopt;
  GdsTransformInventoryCounts counts;
  bool first = true;
  u128 u = 0;
  const u128 zz = z;
  for (std::size_t si = 0; si < base.size(); ++si) {
    const auto& b = base[si];
    const auto& t = transforms.structures[si];
    if (b.name != t.name || b.references.size() != t.references.size()) return std::nullopt;
    for (std::size_t k = 0; k < b.references.size(); ++k) {
      const auto& be = b.references[k];
      const auto& te = t.references[k];
      if (be.index() != te.index()) return std::nullopt;
      TransformFields f = fields_of(te);
      std::uint64_t offset = offset_of(be);
      if (f.reference_record_byte_offset != offset) return std::nullopt;
      if (!first && u128(offset) < u) return std::nullopt;
      first = false;
      std::uint32_t target = target_of(be);
      if (target >= base.size()) return std::nullopt;
      if (offset > UINT64_MAX - 8) return std::nullopt;
      u = u128(offset) + 8 + pad(base[target].name.size());
      if ((*f.mag || *f.angle) && !*f.strans) return std::nullopt;
      if (*f.strans) {
        const auto& s = **f.strans;
        if (u128(s.record_byte_offset) != u || s.record_byte_offset % 2 != 0 || u + 6 > zz) return std::nullopt;
        ++counts.strans_record_count;
        if (*f.mag) {
          const auto& m = **f.mag;
          if (u128(m.record_byte_offset) != u + 6 || m.record_byte_offset % 2 != 0 || u + 18 > zz) return std::nullopt;
          ++counts.mag_record_count;
          u += 18;
          counts.has_non_identity_transform = true;
        } else {
          u += 6;
          if (s.raw_payload_be[0] != 0 || s.raw_payload_be[1] != 0) counts.has_non_identity_transform = true;
        }
        if (*f.angle) {
          const auto& a = **f.angle;
          if (u128(a.record_byte_offset) != u || a.record_byte_offset % 2 != 0 || u + 12 > zz) return std::nullopt;
          ++counts.angle_record_count;
          u += 12;
          counts.has_non_identity_transform = true;
        }
      }
      u += is_aref(be) ? 40 : 16;
      if (u > zz) return std::nullopt;
    }
  }
  return counts;
}

bool validate_gds_inspection_inventory_v2(const std::optional<std::string>& name, const CountMap& counts,
                                          const PropertyMap& properties, std::uint64_t z) {
  if (!exact_keys(counts, {"record_count", "structure_count", "element_count", "boundary_count", "path_count",
                           "layer_count", "xy_point_count"}))
    return false;
  if (!exact_keys(properties, {"subset", "user_unit_m", "database_unit_m"})) return false;
  if (properties.at("subset") != "strict_boundary_path") return false;
  Letters c = common_letters(counts);
  if (!shared_rules(Rev::R2, name, properties, c, z)) return false;
  if (c.X > kMaxPoints) return false;
  u128 zmin = u128(62) + pad(name->size()) + u128(38) * c.S + u128(24) * c.E + u128(8) * c.X + u128(8) * c.W;
  return z % 2 == 0 && zmin <= z && u128(z) <= zmin + u128(65528) * c.S;
}

bool validate_gds_inspection_inventory_v3(const std::optional<std::string>& name, const CountMap& counts,
                                          const PropertyMap& properties,
                                          const std::optional<GdsHierarchyReferencesV1>& hierarchy, std::uint64_t z) {
  if (!exact_keys(counts, {"record_count", "structure_count", "element_count", "boundary_count", "path_count",
                           "layer_count", "xy_point_count", "sref_count", "referenced_structure_count",
                           "root_structure_count", "max_reference_depth"}))
    return false;
  if (!exact_keys(properties,
                  {"subset", "user_unit_m", "database_unit_m", "hierarchy_expansion", "hierarchy_sha256"}))
    return false;
  Letters c = common_letters(counts);
  c.F = get(counts, "sref_count");
  if (!shared_rules(Rev::R3, name, properties, c, z)) return false;
  if (!hierarchy) return false;
  auto check = validate_gds_hierarchy_references_v1(*hierarchy, name->size());
  if (!check) return false;
  std::vector<std::uint64_t> offsets;
  for (const auto& s : hierarchy->structures)
    for (const auto& r : s.references) offsets.push_back(r.record_byte_offset);
  if (!offsets_rule(offsets, z)) return false;
  if (properties.at("subset") != "strict_boundary_path_translation_sref" ||
      properties.at("hierarchy_expansion") != "not_performed" ||
      properties.at("hierarchy_sha256") != gds_hierarchy_sha256_v1(*hierarchy))
    return false;
  if (c.S != hierarchy->structures.size()) return false;
  if (c.F > kMaxReferences || c.F != check->graph.reference_count) return false;
  if (u128(c.E) + c.F > kMaxElements || u128(c.X) + c.F > kMaxPoints) return false;
  if (get(counts, "referenced_structure_count") != check->graph.referenced_structure_count ||
      get(counts, "root_structure_count") != check->graph.root_structure_count ||
      get(counts, "max_reference_depth") != check->graph.max_reference_depth)
    return false;
  if (check->retained_name_bytes > kMaxRetainedNameBytes) return false;
  auto names = name_lengths(hierarchy->structures,
                            [](const GdsTranslationReferenceV1& r) -> std::uint64_t { return r.target_structure_index; });
  if (!names) return false;
  return length_frame(name->size(), c, Rev::R3) + *names == u128(z);
}

bool validate_gds_reference_inventory_receipt_v1(const std::optional<std::string>& name, const CountMap& counts,
                                                 const PropertyMap& properties,
                                                 const std::optional<GdsReferenceInventoryV1>& inventory,
                                                 std::uint64_t z, bool identity_strans) {
  if (!inventory) return false;
  if (identity_strans) {
    if (!exact_keys(counts, {"record_count", "structure_count", "element_count", "boundary_count", "path_count",
                             "layer_count", "xy_point_count", "reference_count", "sref_count", "aref_count",
                             "identity_strans_count", "declared_array_instance_count", "referenced_structure_count",
                             "root_structure_count", "max_reference_depth"}))
      return false;
  } else if (!exact_keys(counts, {"record_count", "structure_count", "element_count", "boundary_count", "path_count",
                                  "layer_count", "xy_point_count", "reference_count", "sref_count", "aref_count",
                                  "declared_array_instance_count", "referenced_structure_count",
                                  "root_structure_count", "max_reference_depth"})) {
    return false;
  }
  if (!exact_keys(properties, {"subset", "user_unit_m", "database_unit_m", "hierarchy_expansion",
                               "reference_inventory_sha256"}))
    return false;
  if (properties.at("subset") != (identity_strans ? "strict_boundary_path_raw_sref_aref_identity_strans_inventory"
                                                  : "strict_boundary_path_raw_sref_aref_inventory"))
    return false;
  Letters c = common_letters(counts);
  GdsReferenceInventoryGraph graph;
  return reference_rules_r4_to_r6(identity_strans ? Rev::R5 : Rev::R4, name, counts, properties, *inventory, z, c,
                                  graph);
}

bool validate_gds_inspection_inventory_v6(const std::optional<std::string>& name, const CountMap& counts,
                                          const PropertyMap& properties,
                                          const std::optional<GdsReferenceInventoryV1>& inventory,
                                          const std::optional<GdsReferenceTransformInventoryV1>& transforms,
                                          std::uint64_t z) {
  if (!inventory || !transforms) return false;
  if (!exact_keys(counts, {"record_count", "structure_count", "element_count", "boundary_count", "path_count",
                           "layer_count", "xy_point_count", "reference_count", "sref_count", "aref_count",
                           "strans_record_count", "mag_record_count", "angle_record_count",
                           "declared_array_instance_count", "referenced_structure_count", "root_structure_count",
                           "max_reference_depth"}))
    return false;
  if (!exact_keys(properties, {"subset", "user_unit_m", "database_unit_m", "hierarchy_expansion",
                               "reference_inventory_sha256", "reference_transform_inventory_sha256",
                               "transform_interpretation"}))
    return false;
  if (properties.at("subset") != "strict_boundary_path_raw_sref_aref_opaque_transform_inventory" ||
      properties.at("transform_interpretation") != "not_performed")
    return false;
  Letters c = common_letters(counts);
  GdsReferenceInventoryGraph graph;
  if (!reference_rules_r4_to_r6(Rev::R6, name, counts, properties, *inventory, z, c, graph)) return false;
  auto t = validate_gds_reference_transform_inventory_v1(inventory->structures, *transforms, z);
  if (!t) return false;
  if (c.N < 1) return false;
  if (c.T != t->strans_record_count || c.M != t->mag_record_count || c.G != t->angle_record_count) return false;
  if (c.G > c.T || c.M > c.T || c.T > c.N) return false;
  if (!t->has_non_identity_transform) return false;
  return properties.at("reference_transform_inventory_sha256") == gds_reference_transform_inventory_sha256_v1(*transforms);
}

}  // namespace qj_io::gds
