// The board inventory over the parsed tree: the rows it models are read
// into records and geometry, unusable rows become positioned diagnostics,
// and every other top-level node kind is counted as opaque.
#include <algorithm>
#include <cmath>

#include "qj/qj_io/kicad_pcb/kicad_pcb.hpp"
#include "qj/qj_io/text/number.hpp"

namespace qj_io::kicad_pcb {
namespace {

using Node = SexprTree::Node;

std::optional<double> finite_f64(std::string_view token) {
  auto v = qj_io::text::parse_f64(token);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return *v;
}

class InventoryBuilder {
 public:
  explicit InventoryBuilder(const SexprTree& tree) : t_(tree) {}

  KicadBoardExtract build();

 private:
  void diagnose(const Node& n, std::string_view message) {
    if (inv_.row_diagnostics.size() >= kMaxRowDiagnostics) return;
    inv_.row_diagnostics.push_back("line " + std::to_string(n.line) + ", column " + std::to_string(n.column) + ": " +
                                   std::string(message));
  }
  void count_opaque(std::string_view name) {
    auto it = inv_.opaque_nodes.find(std::string(name));
    if (it == inv_.opaque_nodes.end()) {
      const std::string key = inv_.opaque_nodes.size() >= kMaxOpaqueNames ? "<other>" : std::string(name);
      ++inv_.opaque_nodes[key];
    } else {
      ++it->second;
    }
  }
  const Node* first_child(const Node& n, std::string_view name) const {
    for (std::uint32_t i = 0; i < n.child_count; ++i) {
      const Node& c = t_.child(n, i);
      if (c.name == name) return &c;
    }
    return nullptr;
  }
  std::optional<std::string_view> atom(const Node& n, std::size_t i) const {
    if (i >= n.atom_count) return std::nullopt;
    return t_.atom(n, i);
  }
  std::optional<std::uint32_t> net_code(const Node& n) {
    auto a = atom(n, 0);
    auto code = a ? qj_io::text::parse_i64(*a) : std::nullopt;
    if (!code) {
      diagnose(n, "missing or non-integer net code");
      return std::nullopt;
    }
    if (*code < 0 || *code > kMaxNetCode) {
      diagnose(n, "net code outside supported bound");
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(*code);
  }
  void widen(const KicadPointM& p) {
    if (!geo_.bounds) {
      geo_.bounds = KicadCoordinateBounds{p.x_m, p.y_m, p.x_m, p.y_m};
      return;
    }
    auto& b = *geo_.bounds;
    b.min_x_m = std::min(b.min_x_m, p.x_m);
    b.min_y_m = std::min(b.min_y_m, p.y_m);
    b.max_x_m = std::max(b.max_x_m, p.x_m);
    b.max_y_m = std::max(b.max_y_m, p.y_m);
  }
  std::optional<KicadPointM> xy(const Node& n) const {
    auto a = atom(n, 0), b = atom(n, 1);
    auto x = a ? finite_f64(*a) : std::nullopt;
    auto y = b ? finite_f64(*b) : std::nullopt;
    if (!x || !y) return std::nullopt;
    return KicadPointM{*x * 0.001, *y * 0.001};
  }
  std::optional<KicadPointM> point_mm(const Node& n) {
    auto p = xy(n);
    if (!p) {
      diagnose(n, "point requires two finite coordinates");
      return std::nullopt;
    }
    widen(*p);
    return p;
  }

  void version(const Node& n);
  void general(const Node& n);
  void layers(const Node& n);
  void net(const Node& n);
  void footprint(const Node& n);
  void extract_track(const Node& n, bool arc);
  void extract_via(const Node& n);
  void extract_zone(const Node& n);

  const SexprTree& t_;
  KicadPcbInventory inv_;
  KicadBoardGeometry geo_;
  std::map<std::pair<std::uint32_t, std::string>, KicadTrackAggregate> tracks_;
  std::map<std::uint32_t, std::uint64_t> vias_;
};

void InventoryBuilder::version(const Node& n) {
  auto a = atom(n, 0);
  auto v = a ? qj_io::text::parse_u64(*a) : std::nullopt;
  if (!v) {
    diagnose(n, "version requires an unsigned integer");
    return;
  }
  inv_.format_version = *v;
}

void InventoryBuilder::general(const Node& n) {
  const Node* thickness = first_child(n, "thickness");
  if (thickness == nullptr) return;
  auto a = atom(*thickness, 0);
  auto v = a ? finite_f64(*a) : std::nullopt;
  if (!v || !(*v > 0.0)) {
    diagnose(*thickness, "board thickness must be finite and positive");
    return;
  }
  inv_.board_thickness_m = *v * 0.001;
}

void InventoryBuilder::layers(const Node& n) {
  for (std::uint32_t i = 0; i < n.child_count; ++i) {
    const Node& row = t_.child(n, i);
    auto ordinal = qj_io::text::parse_u64(row.name);
    bool ok = true;
    if (!ordinal || *ordinal > UINT32_MAX) {
      diagnose(row, "layer ordinal must be an unsigned integer");
      ok = false;
    }
    auto name = atom(row, 0), type = atom(row, 1);
    if (!name) {
      diagnose(row, "layer row is missing its canonical name");
      continue;
    }
    if (!type) {
      diagnose(row, "layer row is missing its type");
      continue;
    }
    if (!ok) continue;
    auto user = atom(row, 2);
    inv_.layers.push_back(KicadLayerRecord{static_cast<std::uint32_t>(*ordinal), std::string(*name),
                                           std::string(*type),
                                           user ? std::optional<std::string>(std::string(*user)) : std::nullopt});
  }
}

void InventoryBuilder::net(const Node& n) {
  auto code = net_code(n);
  if (!code) return;
  auto name = atom(n, 1);
  inv_.nets.push_back(KicadNetRecord{*code, name ? std::string(*name) : std::string()});
}

void InventoryBuilder::footprint(const Node& n) {
  auto link = atom(n, 0);
  if (!link) {
    diagnose(n, "footprint is missing its library link");
    return;
  }
  KicadFootprintRecord f;
  f.library_link = std::string(*link);
  if (const Node* layer = first_child(n, "layer")) {
    if (auto a = atom(*layer, 0)) f.layer = std::string(*a);
  }
  if (const Node* at = first_child(n, "at")) {
    f.position = point_mm(*at);
    if (auto r = atom(*at, 2)) f.rotation = finite_f64(*r);
  }
  const Node* property = nullptr;
  const Node* fp_text = nullptr;
  for (std::uint32_t i = 0; i < n.child_count; ++i) {
    const Node& c = t_.child(n, i);
    if (c.name == "pad") {
      ++f.pad_count;
    } else if (c.name == "property" && atom(c, 0) == "Reference") {
      property = &c;
    } else if (c.name == "fp_text" && atom(c, 0) == "reference") {
      fp_text = &c;
    }
  }
  if (const Node* r = property != nullptr ? property : fp_text) {
    if (auto a = atom(*r, 1)) f.reference = std::string(*a);
  }
  inv_.footprints.push_back(std::move(f));
}

void InventoryBuilder::extract_track(const Node& n, bool arc) {
  const Node* net_node = first_child(n, "net");
  if (net_node == nullptr) {
    diagnose(n, "routed copper is missing its net");
    return;
  }
  auto net = net_code(*net_node);
  if (!net) return;
  const Node* layer_node = first_child(n, "layer");
  auto layer = layer_node != nullptr ? atom(*layer_node, 0) : std::nullopt;
  if (!layer) {
    diagnose(n, "routed copper is missing its layer");
    return;
  }
  std::optional<KicadPointM> start, end;
  if (const Node* s = first_child(n, "start")) start = point_mm(*s);
  if (const Node* e = first_child(n, "end")) end = point_mm(*e);
  if (const Node* m = first_child(n, "mid")) point_mm(*m);
  if (!start || !end) {
    diagnose(n, "routed copper requires start and end points");
    return;
  }
  auto [it, fresh] = tracks_.try_emplace({*net, std::string(*layer)});
  auto& agg = it->second;
  if (fresh) {
    agg.net = *net;
    agg.layer = std::string(*layer);
  }
  ++(arc ? agg.arc_count : agg.segment_count);
  const double dx = end->x_m - start->x_m, dy = end->y_m - start->y_m;
  agg.length_m += std::sqrt(dx * dx + dy * dy);
  const Node* width_node = first_child(n, "width");
  auto w = width_node != nullptr ? atom(*width_node, 0) : std::nullopt;
  auto width = w ? finite_f64(*w) : std::nullopt;
  if (!width || !(*width > 0.0)) {
    diagnose(n, "routed copper is missing a positive width");
    return;
  }
  geo_.segments.push_back(KicadSegmentGeometry{std::string(*layer), *net, *start, *end, *width * 0.001, arc});
}

void InventoryBuilder::extract_via(const Node& n) {
  std::optional<KicadPointM> at;
  if (const Node* a = first_child(n, "at")) at = point_mm(*a);
  const Node* net_node = first_child(n, "net");
  if (net_node == nullptr) {
    diagnose(n, "via is missing its net");
    return;
  }
  auto net = net_code(*net_node);
  if (!net) return;
  ++vias_[*net];
  if (at) geo_.vias.push_back(KicadViaPoint{at->x_m, at->y_m, *net});
}

void InventoryBuilder::extract_zone(const Node& n) {
  KicadZoneRecord z;
  if (const Node* net_node = first_child(n, "net")) z.net = net_code(*net_node);
  if (const Node* name = first_child(n, "net_name")) {
    if (auto a = atom(*name, 0)) z.net_name = std::string(*a);
  }
  for (std::string_view key : {"layer", "layers"}) {
    if (const Node* l = first_child(n, key)) {
      for (std::uint32_t i = 0; i < l->atom_count; ++i) z.layers.emplace_back(t_.atom(*l, i));
    }
  }
  for (std::uint32_t i = 0; i < n.child_count; ++i) {
    const Node& polygon = t_.child(n, i);
    if (polygon.name == "filled_polygon") ++z.filled_polygon_count;
    if (polygon.name != "polygon") continue;
    std::vector<KicadPointM> points;
    for (std::uint32_t j = 0; j < polygon.child_count; ++j) {
      const Node& pts = t_.child(polygon, j);
      if (pts.name != "pts") continue;
      for (std::uint32_t k = 0; k < pts.child_count; ++k) {
        const Node& row = t_.child(pts, k);
        if (row.name != "xy") continue;
        ++z.outline_point_count;
        if (auto p = xy(row)) {
          widen(*p);
          points.push_back(*p);
        }
      }
    }
    if (points.size() < 3) {
      diagnose(polygon, "zone polygon needs at least three valid points");
      continue;
    }
    geo_.zone_polygons.push_back(KicadZonePolygon{z.layers, std::move(points), z.net});
  }
  inv_.zones.push_back(std::move(z));
}

KicadBoardExtract InventoryBuilder::build() {
  const Node& root = t_.nodes[0];
  inv_.parsed_node_count = t_.nodes.size();
  for (std::uint32_t i = 0; i < root.child_count; ++i) {
    const Node& n = t_.child(root, i);
    const std::string_view name = n.name;
    if (name == "version") {
      version(n);
    } else if (name == "generator" || name == "generator_version") {
      auto a = atom(n, 0);
      auto& slot = name == "generator" ? inv_.generator : inv_.generator_version;
      slot = a ? std::optional<std::string>(std::string(*a)) : std::nullopt;
    } else if (name == "general") {
      general(n);
    } else if (name == "layers") {
      layers(n);
    } else if (name == "net") {
      net(n);
    } else if (name == "footprint") {
      footprint(n);
    } else if (name == "segment" || name == "arc") {
      extract_track(n, name == "arc");
    } else if (name == "via") {
      extract_via(n);
    } else if (name == "zone") {
      extract_zone(n);
    } else if (name.starts_with("gr_")) {
      ++inv_.graphic_item_count;
    } else {
      count_opaque(name);
    }
  }
  std::stable_sort(inv_.layers.begin(), inv_.layers.end(),
                   [](const auto& a, const auto& b) { return a.ordinal < b.ordinal; });
  std::stable_sort(inv_.nets.begin(), inv_.nets.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
  inv_.track_aggregates.reserve(tracks_.size());
  for (auto& [_, agg] : tracks_) inv_.track_aggregates.push_back(std::move(agg));
  inv_.via_nets.reserve(vias_.size());
  for (const auto& [net, count] : vias_) inv_.via_nets.push_back(KicadViaAggregate{net, count});
  return KicadBoardExtract{std::move(inv_), std::move(geo_)};
}

}  // namespace

std::expected<KicadBoardExtract, qj_kernel::QjError> parse_kicad_pcb_with_geometry_str(std::string_view text) {
  auto tree = read_kicad_sexpr(text);
  if (!tree) return std::unexpected(std::move(tree.error()));
  const Node& root = tree->nodes[0];
  if (root.name != "kicad_pcb")
    return std::unexpected(qj_kernel::QjError::invalid_input("line " + std::to_string(root.line) + ", column " +
                                                             std::to_string(root.column) +
                                                             ": top-level node must be kicad_pcb, found " +
                                                             std::string(root.name)));
  return InventoryBuilder(*tree).build();
}

}  // namespace qj_io::kicad_pcb
