// The constraint ladder: logic constraints, fixed floorplan, placement
// blockages, multi-row macro reservations, IO edge reservations, IO terminal
// bindings and IO pad bindings; and the IO pad terminal projection.
#include <algorithm>
#include <limits>
#include <numeric>
#include <queue>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "eda_artifacts/detail/preflight_common.hpp"
#include "eda_artifacts/physical_preflight.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalPreflightError;
using Kind = PhysicalPreflightErrorKind;
using detail::preflight_fail;
using layout_ir::PlacementRowV0;

constexpr std::uint32_t kMaxLogicCells = 4096;
constexpr std::uint32_t kMaxDbuPerMicron = 1000000;
constexpr std::size_t kMaxRows = 4096;
constexpr std::size_t kMaxRectangles = 4096;
constexpr std::uint64_t kMaxPlacementWorkUnits = std::uint64_t{1} << 24;
constexpr std::size_t kMaxIoReservations = 1024;
constexpr std::size_t kMacroReservationIdBytes = 250;
constexpr std::size_t kMacroBlockageIdBytes = 247;
constexpr std::size_t kIoEdgeReservationIdBytes = 253;
constexpr std::size_t kPadReservationIdBytes = 252;
constexpr std::uint32_t kMaxBitIndex = 65535;
constexpr std::uint16_t kMaxRoutingLayerBudget = 256;

#define QUOR_PREFLIGHT_TRY(expr)         \
  do {                                   \
    if (auto r_ = (expr); !r_) return r_; \
  } while (0)

template <class Rect>
std::vector<PhysicalReservationRectV0> reservation_rects(const std::vector<Rect>& list) {
  std::vector<PhysicalReservationRectV0> out;
  out.reserve(list.size());
  for (const auto& r : list) out.push_back({r.id, r.bounds});
  return out;
}

template <class Rect>
void append_bounds(std::vector<DbuRectV0>& out, const std::vector<Rect>& list) {
  for (const auto& r : list) out.push_back(r.bounds);
}

// Both offsets from the row origin are whole numbers of sites.
bool on_site_grid(const DbuRectV0& r, std::int64_t origin_x, std::uint64_t site_width) {
  const auto from_min = static_cast<std::uint64_t>(r.x_min - origin_x);
  const auto from_max = static_cast<std::uint64_t>(r.x_max - origin_x);
  return from_min % site_width == 0 && from_max % site_width == 0;
}

}  // namespace

// ------------------------------------------------------------------ errors

Error Error::of(Kind kind, std::string_view text) { return Error{kind, std::string(text), {}, 0, 0, std::nullopt}; }
Error Error::schema_mismatch(std::string_view label, std::string_view found) {
  return Error{Kind::SchemaMismatch, std::string(label), std::string(found), 0, 0, std::nullopt};
}
Error Error::counted(Kind kind, std::uint64_t value, std::uint64_t limit) {
  return Error{kind, {}, {}, value, limit, std::nullopt};
}
Error Error::logic_class_mismatch(std::string_view master_id, std::uint32_t logic_cell_id) {
  return Error{Kind::LogicClassMismatch, std::string(master_id), {}, logic_cell_id, 0, std::nullopt};
}
Error Error::netlist(LogicNetlistError e) { return Error{Kind::LogicNetlist, {}, {}, 0, 0, std::move(e)}; }

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  switch (kind) {
    case Kind::LogicNetlist:
      return out + "(" + (logic_netlist ? logic_netlist->message() : std::string()) + ")";
    case Kind::SchemaMismatch:
      return out + "(" + text + ": " + found + ")";
    case Kind::InvalidMaxLogicCells:
      return out + "(" + std::to_string(value) + ")";
    case Kind::TooManyLogicCells:
    case Kind::InvalidMasterCount:
    case Kind::TooManyCellMappings:
    case Kind::CellMappingCountMismatch:
      return out + "(" + std::to_string(value) + ", " + std::to_string(limit) + ")";
    case Kind::LogicClassMismatch:
      return out + "(" + text + ", " + std::to_string(value) + ")";
    default:
      break;
  }
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

namespace detail {

namespace {

// Whether any two rectangles overlap, by a sweep over x. Until a first
// overlap turns up, the rectangles open at the sweep line are disjoint in y
// (two of them overlapping in y would overlap), so each new one needs only
// its neighbours by y_min: O(n log n).
bool any_overlap(const std::vector<DbuRectV0>& rects) {
  std::vector<std::size_t> order(rects.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return rects[a].x_min != rects[b].x_min ? rects[a].x_min < rects[b].x_min : a < b;
  });
  using Key = std::pair<std::int64_t, std::size_t>;  // (y_min, index) of an open rectangle
  std::set<Key> open;
  std::priority_queue<Key, std::vector<Key>, std::greater<>> closing;  // (x_max, index)
  for (std::size_t idx : order) {
    const DbuRectV0& r = rects[idx];
    while (!closing.empty() && closing.top().first <= r.x_min) {
      open.erase({rects[closing.top().second].y_min, closing.top().second});
      closing.pop();
    }
    auto next = open.lower_bound({r.y_min, 0});
    if (next != open.end() && next->first < r.y_max) return true;
    if (next != open.begin() && rects[std::prev(next)->second].y_max > r.y_min) return true;
    open.insert({r.y_min, idx});
    closing.push({r.x_max, idx});
  }
  return false;
}

}  // namespace

// Overlaps are refusals: proving there is none is the common case and
// costs a sweep; the first pair in index order is looked for only when
// there is one, by testing pairs in that order.
std::optional<OverlapPair> first_overlapping_pair(const std::vector<DbuRectV0>& rects) {
  if (!any_overlap(rects)) return std::nullopt;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      if (overlap(rects[i], rects[j])) return OverlapPair{i, j};
    }
  }
  return std::nullopt;
}

}  // namespace detail

// ------------------------------------------------------- logic constraints

PreflightResult<void> PhysicalConstraintsV0::validate() const {
  if (schema != preflight_schema::kConstraints) return preflight_fail(Error::schema_mismatch("constraints", schema));
  if (!detail::is_identifier(top)) return preflight_fail(Kind::InvalidField, "constraints.top");
  if (!detail::is_digest(logic_netlist_sha256)) {
    return preflight_fail(Kind::InvalidSha256, "constraints.logic_netlist_sha256");
  }
  if (max_logic_cells < 1 || max_logic_cells > kMaxLogicCells) {
    return preflight_fail(Error::counted(Kind::InvalidMaxLogicCells, max_logic_cells));
  }
  return {};
}

PreflightResult<void> PhysicalConstraintsV0::validate_against_logic_netlist(const LogicNetlist& netlist) const {
  QUOR_PREFLIGHT_TRY(validate());
  if (auto r = netlist.validate(); !r) return preflight_fail(Error::netlist(std::move(r.error())));
  if (top != netlist.top) return preflight_fail(Kind::TopMismatch);
  if (logic_netlist_sha256 != netlist.content_sha256()) return preflight_fail(Kind::LogicNetlistSha256Mismatch);
  if (netlist.cells.size() > max_logic_cells) {
    return preflight_fail(Error::counted(Kind::TooManyLogicCells, netlist.cells.size(), max_logic_cells));
  }
  return {};
}

// ----------------------------------------------------------- fixed floorplan

quor_json::Result<PhysicalFixedFloorplanConstraintsV0> PhysicalFixedFloorplanConstraintsV0::read_json(
    quor_base::ByteView bytes) {
  return quor_json::read<PhysicalFixedFloorplanConstraintsV0>(bytes);
}

PreflightResult<void> PhysicalFixedFloorplanConstraintsV0::validate() const {
  if (schema != preflight_schema::kFixedFloorplan) {
    return preflight_fail(Error::schema_mismatch("fixed_floorplan_constraints", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  if (dbu_per_micron < 1 || dbu_per_micron > kMaxDbuPerMicron) {
    return preflight_fail(Kind::InvalidFloorplan, "dbu_per_micron");
  }
  if (!detail::proper_rect(die)) return preflight_fail(Kind::InvalidFloorplan, "die");
  if (!detail::proper_rect(core) || !detail::inside(core, die)) return preflight_fail(Kind::InvalidFloorplan, "core");
  if (rows.empty() || rows.size() > kMaxRows) return preflight_fail(Kind::InvalidFloorplan, "rows");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PlacementRowV0& row = rows[i];
    if (!detail::is_identifier(row.id)) return preflight_fail(Kind::InvalidField, "fixed_floorplan.rows.id");
    if (!detail::is_identifier(row.site_id)) {
      return preflight_fail(Kind::InvalidField, "fixed_floorplan.rows.site_id");
    }
    if (i > 0 && !detail::ascending(rows[i - 1].id, row.id)) return preflight_fail(Kind::InvalidFloorplan, "rows.order");
    if (!detail::proper_rect(row.bounds) || !detail::inside(row.bounds, core)) {
      return preflight_fail(Kind::InvalidFloorplan, "rows.bounds");
    }
    const auto product = quor_base::num::mul<std::uint64_t>(row.site_width_dbu, row.site_count);
    const auto width = static_cast<std::uint64_t>(row.bounds.x_max - row.bounds.x_min);
    if (!detail::length_in_bound(row.site_width_dbu) || row.site_count < 1 || !product || *product != width) {
      return preflight_fail(Kind::InvalidFloorplan, "rows.site_count");
    }
  }
  return {};
}

PreflightResult<void> PhysicalFixedFloorplanConstraintsV0::validate_against_logic_netlist(
    const LogicNetlist& netlist) const {
  QUOR_PREFLIGHT_TRY(validate());
  return base.validate_against_logic_netlist(netlist);
}

PreflightResult<std::string> PhysicalFixedFloorplanConstraintsV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

// ------------------------------------------------------ placement blockages

quor_json::Result<PhysicalSyntheticPlacementBlockageConstraintsV0>
PhysicalSyntheticPlacementBlockageConstraintsV0::read_json(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalSyntheticPlacementBlockageConstraintsV0>(bytes);
}

PreflightResult<void> PhysicalSyntheticPlacementBlockageConstraintsV0::validate() const {
  constexpr Kind K = Kind::InvalidPlacementBlockage;
  if (schema != preflight_schema::kPlacementBlockage) {
    return preflight_fail(Error::schema_mismatch("synthetic_placement_blockage_constraints", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  if (placement_blockages.empty() || placement_blockages.size() > kMaxRectangles) {
    return preflight_fail(K, "placement_blockages");
  }
  // The first row (in row order) of each vertical span.
  struct Span {
    std::int64_t y_min, y_max;
    std::size_t row;
  };
  std::vector<Span> spans;
  spans.reserve(base.rows.size());
  for (std::size_t i = 0; i < base.rows.size(); ++i) spans.push_back({base.rows[i].bounds.y_min, base.rows[i].bounds.y_max, i});
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.y_min != b.y_min ? a.y_min < b.y_min : a.y_max < b.y_max;
  });
  for (std::size_t i = 0; i < placement_blockages.size(); ++i) {
    const auto& b = placement_blockages[i];
    if (!detail::is_identifier(b.id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_placement_blockage_constraints.placement_blockages.id");
    }
    if (i > 0 && !detail::ascending(placement_blockages[i - 1].id, b.id)) {
      return preflight_fail(K, "placement_blockages.order");
    }
    if (!detail::proper_rect(b.bounds)) return preflight_fail(K, "placement_blockages.bounds");
    if (!detail::inside(b.bounds, base.die)) return preflight_fail(K, "placement_blockages.die");
    if (!detail::inside(b.bounds, base.core)) return preflight_fail(K, "placement_blockages.core");
    auto it = std::lower_bound(spans.begin(), spans.end(), b.bounds, [](const Span& s, const DbuRectV0& r) {
      return s.y_min != r.y_min ? s.y_min < r.y_min : s.y_max < r.y_max;
    });
    if (it == spans.end() || it->y_min != b.bounds.y_min || it->y_max != b.bounds.y_max) {
      return preflight_fail(K, "placement_blockages.rows");
    }
    const PlacementRowV0& row = base.rows[it->row];
    if (b.bounds.x_min < row.bounds.x_min || b.bounds.x_max > row.bounds.x_max) {
      return preflight_fail(K, "placement_blockages.rows");
    }
    if (!on_site_grid(b.bounds, row.bounds.x_min, row.site_width_dbu)) {
      return preflight_fail(K, "placement_blockages.site_grid");
    }
  }
  return {};
}

PreflightResult<void> PhysicalSyntheticPlacementBlockageConstraintsV0::validate_against_logic_netlist(
    const LogicNetlist& netlist) const {
  QUOR_PREFLIGHT_TRY(validate());
  return base.base.validate_against_logic_netlist(netlist);
}

PreflightResult<std::string> PhysicalSyntheticPlacementBlockageConstraintsV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

// ----------------------------------------------- multi-row macro reservations

PreflightResult<void> validate_reservation_order_and_geometry(const std::vector<PhysicalReservationRectV0>& rects,
                                                              const PhysicalFixedFloorplanConstraintsV0& floorplan,
                                                              std::size_t max_id_bytes, std::string_view order_path,
                                                              PhysicalPreflightErrorKind kind) {
  const PlacementRowV0& first = floorplan.rows.front();
  const PlacementRowV0& last = floorplan.rows.back();
  // A strict grid: row k spans first.y_min + k * height upwards.
  const auto height = static_cast<std::uint64_t>(first.bounds.y_max - first.bounds.y_min);
  auto on_row_boundary = [&](std::int64_t y) {
    return static_cast<std::uint64_t>(y - first.bounds.y_min) % height == 0;
  };
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const auto& r = rects[i];
    if (!detail::is_identifier(r.id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_multi_row_macro_placement_constraints.reservations.id");
    }
    if (r.id.size() > max_id_bytes) return preflight_fail(kind, "reservations.id");
    if (i > 0 && !detail::ascending(rects[i - 1].id, r.id)) return preflight_fail(kind, order_path);
    if (!detail::proper_rect(r.bounds) || !detail::inside(r.bounds, floorplan.die) ||
        !detail::inside(r.bounds, floorplan.core)) {
      return preflight_fail(kind, "reservations.bounds");
    }
    if (r.bounds.x_min < first.bounds.x_min || r.bounds.x_max > first.bounds.x_max ||
        r.bounds.y_min < first.bounds.y_min || r.bounds.y_max > last.bounds.y_max) {
      return preflight_fail(kind, "reservations.rows");
    }
    if (!on_row_boundary(r.bounds.y_min) || !on_row_boundary(r.bounds.y_max) ||
        !on_site_grid(r.bounds, first.bounds.x_min, first.site_width_dbu)) {
      return preflight_fail(kind, "reservations.site_grid");
    }
  }
  return {};
}

quor_json::Result<PhysicalSyntheticMultiRowMacroPlacementConstraintsV0>
PhysicalSyntheticMultiRowMacroPlacementConstraintsV0::read_json(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalSyntheticMultiRowMacroPlacementConstraintsV0>(bytes);
}

PreflightResult<void> PhysicalSyntheticMultiRowMacroPlacementConstraintsV0::validate() const {
  constexpr Kind K = Kind::InvalidMacroReservation;
  if (schema != preflight_schema::kMultiRowMacro) {
    return preflight_fail(Error::schema_mismatch("synthetic_multi_row_macro_placement_constraints", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  const auto& rows = base.rows;
  if (rows.size() < 2) return preflight_fail(K, "base.rows");
  const PlacementRowV0& first = rows.front();
  const std::int64_t height = first.bounds.y_max - first.bounds.y_min;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const PlacementRowV0& row = rows[i];
    if (row.bounds.x_min != first.bounds.x_min || row.bounds.x_max != first.bounds.x_max ||
        row.site_id != first.site_id || row.site_width_dbu != first.site_width_dbu ||
        row.site_count != first.site_count || row.bounds.y_max - row.bounds.y_min != height ||
        row.bounds.y_min != rows[i - 1].bounds.y_max) {
      return preflight_fail(K, "base.rows.strict_grid");
    }
  }
  if (fixed_macro_reservations.empty()) return preflight_fail(K, "fixed_macro_reservations");
  if (fixed_macro_reservations.size() + placement_blockages.size() > kMaxRectangles) {
    return preflight_fail(K, "reservations.count");
  }
  if (max_placement_work_units < 1 || max_placement_work_units > kMaxPlacementWorkUnits) {
    return preflight_fail(K, "max_placement_work_units");
  }
  QUOR_PREFLIGHT_TRY(validate_reservation_order_and_geometry(reservation_rects(fixed_macro_reservations), base,
                                                             kMacroReservationIdBytes,
                                                             "fixed_macro_reservations.order", K));
  QUOR_PREFLIGHT_TRY(validate_reservation_order_and_geometry(reservation_rects(placement_blockages), base,
                                                             kMacroBlockageIdBytes, "placement_blockages.order", K));
  std::vector<DbuRectV0> all;
  all.reserve(fixed_macro_reservations.size() + placement_blockages.size());
  append_bounds(all, fixed_macro_reservations);
  append_bounds(all, placement_blockages);
  if (detail::first_overlapping_pair(all)) return preflight_fail(K, "reservations.overlap");
  return {};
}

PreflightResult<void> PhysicalSyntheticMultiRowMacroPlacementConstraintsV0::validate_against_logic_netlist(
    const LogicNetlist& netlist) const {
  QUOR_PREFLIGHT_TRY(validate());
  return base.base.validate_against_logic_netlist(netlist);
}

PreflightResult<std::string> PhysicalSyntheticMultiRowMacroPlacementConstraintsV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

// ----------------------------------------------------- IO edge reservations

quor_json::Result<PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0>
PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0::read_json(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0>(bytes);
}

PreflightResult<void> PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0::validate() const {
  constexpr Kind K = Kind::InvalidIoEdgeReservation;
  if (schema != preflight_schema::kIoEdgeReservation) {
    return preflight_fail(Error::schema_mismatch("synthetic_io_edge_reservation_placement_constraints", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  if (io_edge_reservations.empty() || io_edge_reservations.size() > kMaxIoReservations) {
    return preflight_fail(K, "io_edge_reservations.count");
  }
  const std::size_t total =
      base.fixed_macro_reservations.size() + io_edge_reservations.size() + base.placement_blockages.size();
  if (total > kMaxRectangles) return preflight_fail(K, "reservations.count");
  const PhysicalFixedFloorplanConstraintsV0& floorplan = base.base;
  QUOR_PREFLIGHT_TRY(validate_reservation_order_and_geometry(reservation_rects(io_edge_reservations), floorplan,
                                                             kIoEdgeReservationIdBytes, "io_edge_reservations.order",
                                                             K));
  for (const auto& r : io_edge_reservations) {
    if (detail::core_edges_touched(floorplan.core, r.bounds) == 0) {
      return preflight_fail(K, "io_edge_reservations.core_edge");
    }
  }
  std::vector<DbuRectV0> all;
  all.reserve(total);
  append_bounds(all, base.fixed_macro_reservations);
  append_bounds(all, base.placement_blockages);
  append_bounds(all, io_edge_reservations);
  if (detail::first_overlapping_pair(all)) return preflight_fail(K, "reservations.overlap");
  return {};
}

PreflightResult<void> PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0::validate_against_logic_netlist(
    const LogicNetlist& netlist) const {
  QUOR_PREFLIGHT_TRY(validate());
  return base.base.base.validate_against_logic_netlist(netlist);
}

PreflightResult<std::string> PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

// ------------------------------------------------------- IO terminal bindings

quor_json::Result<PhysicalSyntheticIoTerminalPlacementConstraintsV0>
PhysicalSyntheticIoTerminalPlacementConstraintsV0::read_json(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalSyntheticIoTerminalPlacementConstraintsV0>(bytes);
}

namespace {

struct PortKey {
  std::string_view name;
  std::uint32_t bit;
  friend bool operator==(const PortKey&, const PortKey&) = default;
};
struct PortKeyHash {
  std::size_t operator()(const PortKey& k) const noexcept {
    return std::hash<std::string_view>{}(k.name) * 31 + k.bit;
  }
};

}  // namespace

PreflightResult<void> PhysicalSyntheticIoTerminalPlacementConstraintsV0::validate() const {
  constexpr Kind K = Kind::InvalidIoTerminalBinding;
  if (schema != preflight_schema::kIoTerminal) {
    return preflight_fail(Error::schema_mismatch("synthetic_io_terminal_placement_constraints", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  const auto& reservations = base.io_edge_reservations;
  if (bindings.empty() || bindings.size() > kMaxIoReservations || bindings.size() != reservations.size()) {
    return preflight_fail(K, "bindings.count");
  }
  const DbuRectV0& core = base.base.base.core;
  std::unordered_set<PortKey, PortKeyHash> seen;
  seen.reserve(bindings.size());
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const auto& b = bindings[i];
    if (b.reservation_id != reservations[i].id) return preflight_fail(K, "bindings.reservation_order");
    if (!layout_ir::is_layout_identifier(b.port_name)) return preflight_fail(K, "bindings.port_name");
    if (b.bit_index > kMaxBitIndex) return preflight_fail(K, "bindings.bit_index");
    if (!seen.insert(PortKey{b.port_name, b.bit_index}).second) return preflight_fail(K, "bindings.port_key");
    if (detail::core_edges_touched(core, reservations[i].bounds) != 1) return preflight_fail(K, "bindings.core_edge");
  }
  return {};
}

PreflightResult<void> PhysicalSyntheticIoTerminalPlacementConstraintsV0::validate_against_logic_netlist(
    const LogicNetlist& netlist) const {
  constexpr Kind K = Kind::InvalidIoTerminalBinding;
  // validate() covers every embedded level; the netlist checks of the logic
  // constraints come next.
  QUOR_PREFLIGHT_TRY(validate());
  QUOR_PREFLIGHT_TRY(base.base.base.base.validate_against_logic_netlist(netlist));
  // Port names are unique in a valid netlist: each binding needs its port
  // and a bit below the port's width.
  std::unordered_map<std::string_view, std::uint64_t> widths;
  widths.reserve(netlist.ports.size());
  std::uint64_t total = 0;
  for (const auto& port : netlist.ports) {
    for (std::size_t k = 0; k < port.bits_lsb0.size(); ++k) {
      if (is_constant(port.bits_lsb0[k])) return preflight_fail(K, "bindings.constant_port_bit");
      if (k > std::numeric_limits<std::uint32_t>::max()) return preflight_fail(K, "bindings.port_bit_count");
    }
    widths.emplace(port.name, port.bits_lsb0.size());
    total += port.bits_lsb0.size();
  }
  if (total != bindings.size()) return preflight_fail(K, "bindings.port_bit_count");
  for (const auto& b : bindings) {
    auto it = widths.find(b.port_name);
    if (it == widths.end() || b.bit_index >= it->second) return preflight_fail(K, "bindings.unknown_port_bit");
  }
  return {};
}

PreflightResult<std::string> PhysicalSyntheticIoTerminalPlacementConstraintsV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

// ------------------------------------------------------------ IO pad bindings

quor_json::Result<PhysicalSyntheticIoPadPlacementConstraintsV0> PhysicalSyntheticIoPadPlacementConstraintsV0::read_json(
    quor_base::ByteView bytes) {
  return quor_json::read<PhysicalSyntheticIoPadPlacementConstraintsV0>(bytes);
}

PreflightResult<void> PhysicalSyntheticIoPadPlacementConstraintsV0::validate() const {
  constexpr Kind K = Kind::InvalidIoPadBinding;
  if (schema != preflight_schema::kIoPad) {
    return preflight_fail(Error::schema_mismatch("synthetic_io_pad_placement_constraints", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  if (routing_layer_budget < 1 || routing_layer_budget > kMaxRoutingLayerBudget) {
    return preflight_fail(K, "routing_layer_budget");
  }
  const auto& bindings = base.bindings;
  const auto& reservations = base.base.io_edge_reservations;
  if (pad_bindings.empty() || pad_bindings.size() > kMaxIoReservations || pad_bindings.size() != bindings.size()) {
    return preflight_fail(K, "pad_bindings.count");
  }
  for (std::size_t i = 0; i < pad_bindings.size(); ++i) {
    const auto& p = pad_bindings[i];
    if (p.reservation_id != bindings[i].reservation_id || p.reservation_id != reservations[i].id) {
      return preflight_fail(K, "pad_bindings.reservation_order");
    }
    if (!detail::is_identifier(p.pad_master_id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_io_pad_placement_constraints.pad_bindings.pad_master_id");
    }
    if (p.reservation_id.size() > kPadReservationIdBytes) return preflight_fail(K, "pad_bindings.reservation_id");
  }
  return {};
}

PreflightResult<void> PhysicalSyntheticIoPadPlacementConstraintsV0::validate_against_logic_netlist(
    const LogicNetlist& netlist) const {
  QUOR_PREFLIGHT_TRY(validate());
  return base.validate_against_logic_netlist(netlist);
}

PreflightResult<void> PhysicalSyntheticIoPadPlacementConstraintsV0::validate_against_library_and_process_target(
    const PhysicalSyntheticIoPadCellLibraryV0& library,
    const PhysicalSyntheticRoutingLayerProcessTargetV0& target) const {
  constexpr Kind K = Kind::InvalidIoPadBinding;
  QUOR_PREFLIGHT_TRY(validate());
  QUOR_PREFLIGHT_TRY(library.validate());
  QUOR_PREFLIGHT_TRY(library.base.validate_against_fixed_floorplan(fixed_floorplan()));
  QUOR_PREFLIGHT_TRY(target.validate_against_library(library));
  if (routing_layer_budget > target.routing_layers.size()) return preflight_fail(K, "routing_layer_budget");
  const DbuRectV0& core = fixed_floorplan().core;
  const auto& reservations = base.base.io_edge_reservations;
  for (std::size_t i = 0; i < pad_bindings.size(); ++i) {
    const DbuRectV0& r = reservations[i].bounds;
    const PhysicalSyntheticIoPadMasterV0* m = library.pad_master(pad_bindings[i].pad_master_id);
    if (m == nullptr) return preflight_fail(Kind::UnknownPadMaster, pad_bindings[i].pad_master_id);
    if (r.x_max - r.x_min != m->outline.x_max - m->outline.x_min ||
        r.y_max - r.y_min != m->outline.y_max - m->outline.y_min) {
      return preflight_fail(K, "pad_bindings.master_outline");
    }
    const auto edge = layout_ir::derive_io_terminal_edge(core, r);
    if (!edge || *edge != m->edge) return preflight_fail(K, "pad_bindings.master_edge");
    const layout_ir::RoutingLayerV0* layer = target.find_layer(m->pin_layer_id);
    if (layer == nullptr) return preflight_fail(K, "pad_bindings.pin_layer");
    if (layer->ordinal >= routing_layer_budget) return preflight_fail(K, "pad_bindings.pin_layer_budget");
    const auto pin = m->translated_pin_bounds({r.x_min, r.y_min});
    if (!pin) return preflight_fail(K, "pad_bindings.pin_translation");
    if (!detail::inside(*pin, r)) return preflight_fail(K, "pad_bindings.pin_geometry");
    const auto pin_edge = layout_ir::derive_io_terminal_edge(core, *pin);
    if (!pin_edge || *pin_edge != *edge) return preflight_fail(K, "pad_bindings.pin_geometry");
    const auto width = quor_base::num::sub<std::int64_t>(pin->x_max, pin->x_min);
    const auto height = quor_base::num::sub<std::int64_t>(pin->y_max, pin->y_min);
    if (!width || !height || *width < 0 || *height < 0) return preflight_fail(K, "pad_bindings.pin_geometry");
    if (static_cast<std::uint64_t>(*width) < layer->minimum_width_dbu ||
        static_cast<std::uint64_t>(*height) < layer->minimum_width_dbu) {
      return preflight_fail(K, "pad_bindings.pin_minimum_width");
    }
  }
  return {};
}

PreflightResult<std::string> PhysicalSyntheticIoPadPlacementConstraintsV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

// ---------------------------------------------------- IO pad terminal projection

std::expected<std::vector<layout_ir::LayoutIoTerminalV0>, IoPadTerminalInvariantError> build_io_pad_terminals(
    const LogicNetlist& netlist, const PhysicalSyntheticIoPadPlacementConstraintsV0& constraints,
    const PhysicalSyntheticIoPadCellLibraryV0& library) {
  using Invariant = IoPadTerminalInvariantError;
  const auto& pads = constraints.pad_bindings;
  const auto& bindings = constraints.base.bindings;
  const auto& reservations = constraints.base.base.io_edge_reservations;
  const std::size_t n = std::min({pads.size(), bindings.size(), reservations.size()});
  std::vector<layout_ir::LayoutIoTerminalV0> terminals;
  terminals.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& b = bindings[i];
    const auto& r = reservations[i];
    auto port = std::find_if(netlist.ports.begin(), netlist.ports.end(),
                             [&](const LogicPort& p) { return p.name == b.port_name; });
    if (port == netlist.ports.end()) return std::unexpected(Invariant{"C3D-b validation proved every terminal port"});
    if (b.bit_index >= port->bits_lsb0.size()) {
      return std::unexpected(Invariant{"C3D-b validation proved every terminal bit"});
    }
    const auto net = net_of(port->bits_lsb0[b.bit_index]);
    if (!net) {
      return std::unexpected(
          Invariant{"internal error: entered unreachable code: C3D-b validation rejects constant top-port bits"});
    }
    const PhysicalSyntheticIoPadMasterV0* m = library.pad_master(pads[i].pad_master_id);
    if (m == nullptr) return std::unexpected(Invariant{"C3D-b validation proved every pad master"});
    const auto pin = m->translated_pin_bounds({r.bounds.x_min, r.bounds.y_min});
    if (!pin) return std::unexpected(Invariant{"C3D-b validation proved pin translation"});
    layout_ir::LayoutIoTerminalV0 t;
    t.reservation_id = b.reservation_id;
    t.port_name = b.port_name;
    t.bit_index = b.bit_index;
    t.logic_net = *net;
    t.edge = m->edge;
    t.bounds = r.bounds;
    t.physical_pad = layout_ir::LayoutIoPhysicalPadV0{"pad/" + r.id, m->master_id, r.bounds,
                                                      {m->pin_name, m->pin_layer_id, *pin}};
    terminals.push_back(std::move(t));
  }
  return terminals;
}

}  // namespace quor_eda_artifacts
