// The library ladder: cell library, unit-site library, IO pad library and
// standard-cell pin access library.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "base/err/error.hpp"
#include "base/num/checked.hpp"
#include "eda_artifacts/detail/preflight_common.hpp"
#include "eda_artifacts/physical_preflight.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalPreflightError;
using Kind = PhysicalPreflightErrorKind;
using detail::preflight_fail;
using layout_ir::LogicPinV0;

constexpr std::size_t kMaxMasters = 256;
constexpr std::size_t kMaxCellMappings = 4096;
constexpr std::uint32_t kMaxWidthSites = 4096;
constexpr std::size_t kMaxPadMasters = 256;
constexpr std::uint64_t kMaxLibraryPins = 1024;

#define QUOR_PREFLIGHT_TRY(expr)         \
  do {                                   \
    if (auto r_ = (expr); !r_) return r_; \
  } while (0)

// Binary search of a list sorted by `Id` member bytes.
template <class T, class Proj>
const T* find_sorted(const std::vector<T>& list, std::string_view id, Proj proj) {
  auto it = std::lower_bound(list.begin(), list.end(), id,
                             [&](const T& e, std::string_view key) { return std::string_view(proj(e)) < key; });
  if (it == list.end() || std::string_view(proj(*it)) != id) return nullptr;
  return &*it;
}

constexpr std::array<LogicPinV0, 2> kUnaryPins{LogicPinV0::Output, LogicPinV0::A};
constexpr std::array<LogicPinV0, 3> kBinaryPins{LogicPinV0::Output, LogicPinV0::A, LogicPinV0::B};
constexpr std::array<LogicPinV0, 4> kMuxPins{LogicPinV0::Output, LogicPinV0::Select, LogicPinV0::WhenFalse,
                                             LogicPinV0::WhenTrue};
constexpr std::array<LogicPinV0, 3> kDffPins{LogicPinV0::Output, LogicPinV0::Clock, LogicPinV0::D};
constexpr std::array<LogicPinV0, 4> kAsyncDffPins{LogicPinV0::Output, LogicPinV0::Clock, LogicPinV0::D,
                                                  LogicPinV0::Reset};

}  // namespace

PhysicalLogicClassV0 logic_class_of(const LogicCellKind& kind) {
  // The alternatives of LogicCellKind are declared in the class order.
  return static_cast<PhysicalLogicClassV0>(kind.index());
}

std::span<const LogicPinV0> logic_class_pins(PhysicalLogicClassV0 logic_class) {
  switch (logic_class) {
    case PhysicalLogicClassV0::Buf:
    case PhysicalLogicClassV0::Not:
      return kUnaryPins;
    case PhysicalLogicClassV0::And:
    case PhysicalLogicClassV0::Or:
    case PhysicalLogicClassV0::Xor:
      return kBinaryPins;
    case PhysicalLogicClassV0::Mux:
      return kMuxPins;
    case PhysicalLogicClassV0::DffPosedge:
      return kDffPins;
    case PhysicalLogicClassV0::DffPosedgeAsyncReset:
      return kAsyncDffPins;
  }
  return {};
}

// ------------------------------------------------------------- cell library

quor_json::Result<PhysicalCellLibraryV0> PhysicalCellLibraryV0::read_json(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalCellLibraryV0>(bytes);
}

const PhysicalCellMasterV0* PhysicalCellLibraryV0::master(std::string_view master_id) const {
  return find_sorted(masters, master_id, [](const PhysicalCellMasterV0& m) -> const std::string& { return m.master_id; });
}

PreflightResult<void> PhysicalCellLibraryV0::validate() const {
  if (schema != preflight_schema::kCellLibrary) return preflight_fail(Error::schema_mismatch("library", schema));
  if (!detail::is_identifier(library_id)) return preflight_fail(Kind::InvalidField, "library.library_id");
  if (masters.empty() || masters.size() > kMaxMasters) {
    return preflight_fail(Error::counted(Kind::InvalidMasterCount, masters.size(), kMaxMasters));
  }
  if (cell_mappings.size() > kMaxCellMappings) {
    return preflight_fail(Error::counted(Kind::TooManyCellMappings, cell_mappings.size(), kMaxCellMappings));
  }
  for (std::size_t i = 0; i < masters.size(); ++i) {
    if (!detail::is_identifier(masters[i].master_id)) {
      return preflight_fail(Kind::InvalidField, "library.masters.master_id");
    }
    if (i > 0 && !detail::ascending(masters[i - 1].master_id, masters[i].master_id)) {
      return preflight_fail(Kind::MastersNotSorted);
    }
  }
  for (std::size_t j = 0; j < cell_mappings.size(); ++j) {
    const auto& m = cell_mappings[j];
    if (m.logic_cell_id != j) return preflight_fail(Kind::CellMappingOutOfSequence);
    if (!detail::is_identifier(m.master_id)) {
      return preflight_fail(Kind::InvalidField, "library.cell_mappings.master_id");
    }
    if (master(m.master_id) == nullptr) return preflight_fail(Kind::UnknownMappedMaster, m.master_id);
  }
  return {};
}

PreflightResult<void> PhysicalCellLibraryV0::validate_against_logic_netlist(const LogicNetlist& netlist) const {
  QUOR_PREFLIGHT_TRY(validate());
  if (auto r = netlist.validate(); !r) return preflight_fail(Error::netlist(std::move(r.error())));
  if (cell_mappings.size() != netlist.cells.size()) {
    return preflight_fail(Error::counted(Kind::CellMappingCountMismatch, cell_mappings.size(), netlist.cells.size()));
  }
  for (std::size_t i = 0; i < cell_mappings.size(); ++i) {
    const auto& mapping = cell_mappings[i];
    const auto& cell = netlist.cells[i];
    if (mapping.logic_cell_id != cell.id) return preflight_fail(Kind::CellMappingLogicCellMismatch);
    const PhysicalCellMasterV0* m = master(mapping.master_id);
    if (m == nullptr) quor_base::internal_fault("independent library validation proved the master exists");
    if (m->logic_class != logic_class_of(cell.kind)) {
      return preflight_fail(Error::logic_class_mismatch(m->master_id, mapping.logic_cell_id));
    }
  }
  return {};
}

PreflightResult<std::string> PhysicalCellLibraryV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

// -------------------------------------------------------- unit-site library

quor_json::Result<PhysicalUnitSiteCellLibraryV0> PhysicalUnitSiteCellLibraryV0::read_json(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalUnitSiteCellLibraryV0>(bytes);
}

PreflightResult<void> PhysicalUnitSiteCellLibraryV0::validate() const {
  constexpr Kind K = Kind::InvalidUnitSiteLibrary;
  if (schema != preflight_schema::kUnitSiteLibrary) {
    return preflight_fail(Error::schema_mismatch("unit_site_library", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  if (!detail::is_identifier(site_id)) return preflight_fail(Kind::InvalidField, "unit_site_library.site_id");
  if (base.cell_mappings.empty()) return preflight_fail(K, "base.cell_mappings");
  if (!detail::length_in_bound(row_height_dbu)) return preflight_fail(K, "row_height_dbu");
  if (master_widths.size() != base.masters.size()) return preflight_fail(K, "master_widths");
  for (std::size_t i = 0; i < master_widths.size(); ++i) {
    const auto& w = master_widths[i];
    if (!detail::is_identifier(w.master_id)) {
      return preflight_fail(Kind::InvalidField, "unit_site_library.master_widths.master_id");
    }
    if (w.master_id != base.masters[i].master_id) return preflight_fail(K, "master_widths.order");
    if (w.width_sites < 1 || w.width_sites > kMaxWidthSites) return preflight_fail(K, "master_widths.width_sites");
  }
  return {};
}

PreflightResult<void> PhysicalUnitSiteCellLibraryV0::validate_against_logic_netlist(const LogicNetlist& netlist) const {
  QUOR_PREFLIGHT_TRY(validate());
  return base.validate_against_logic_netlist(netlist);
}

PreflightResult<void> PhysicalUnitSiteCellLibraryV0::validate_against_fixed_floorplan(
    const PhysicalFixedFloorplanConstraintsV0& floorplan) const {
  constexpr Kind K = Kind::FloorplanRowMismatch;
  QUOR_PREFLIGHT_TRY(validate());
  QUOR_PREFLIGHT_TRY(floorplan.validate());
  const auto& first = floorplan.rows.front();
  for (const auto& row : floorplan.rows) {
    if (row.site_id != site_id) return preflight_fail(K, "rows.site_id");
    if (row.site_width_dbu != first.site_width_dbu) return preflight_fail(K, "rows.site_width_dbu");
    const std::int64_t height = row.bounds.y_max - row.bounds.y_min;
    if (height < 0 || static_cast<std::uint64_t>(height) != row_height_dbu) {
      return preflight_fail(K, "rows.row_height_dbu");
    }
  }
  return {};
}

PreflightResult<std::string> PhysicalUnitSiteCellLibraryV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

std::optional<std::uint32_t> PhysicalUnitSiteCellLibraryV0::master_width_sites(std::string_view master_id) const {
  const auto* w = find_sorted(master_widths, master_id,
                              [](const PhysicalMasterSiteWidthV0& e) -> const std::string& { return e.master_id; });
  if (w == nullptr) return std::nullopt;
  return w->width_sites;
}

// ----------------------------------------------------------- IO pad library

std::optional<DbuRectV0> PhysicalSyntheticIoPadMasterV0::translated_pin_bounds(DbuPointV0 origin) const {
  using quor_base::num::add;
  auto x_min = add(origin.x, pin_rect.x_min);
  auto y_min = add(origin.y, pin_rect.y_min);
  auto x_max = add(origin.x, pin_rect.x_max);
  auto y_max = add(origin.y, pin_rect.y_max);
  if (!x_min || !y_min || !x_max || !y_max) return std::nullopt;
  return DbuRectV0{*x_min, *y_min, *x_max, *y_max};
}

quor_json::Result<PhysicalSyntheticIoPadCellLibraryV0> PhysicalSyntheticIoPadCellLibraryV0::read_json(
    quor_base::ByteView bytes) {
  return quor_json::read<PhysicalSyntheticIoPadCellLibraryV0>(bytes);
}

const PhysicalSyntheticIoPadMasterV0* PhysicalSyntheticIoPadCellLibraryV0::pad_master(
    std::string_view master_id) const {
  return find_sorted(pad_masters, master_id,
                     [](const PhysicalSyntheticIoPadMasterV0& m) -> const std::string& { return m.master_id; });
}

PreflightResult<void> PhysicalSyntheticIoPadCellLibraryV0::validate() const {
  constexpr Kind K = Kind::InvalidIoPadLibrary;
  if (schema != preflight_schema::kIoPadLibrary) {
    return preflight_fail(Error::schema_mismatch("synthetic_io_pad_cell_library", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  if (pad_masters.empty() || pad_masters.size() > kMaxPadMasters) return preflight_fail(K, "pad_masters.count");
  for (std::size_t i = 0; i < pad_masters.size(); ++i) {
    const auto& m = pad_masters[i];
    if (!detail::is_identifier(m.master_id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_io_pad_cell_library.pad_masters.master_id");
    }
    if (!detail::is_identifier(m.pin_name)) {
      return preflight_fail(Kind::InvalidField, "synthetic_io_pad_cell_library.pad_masters.pin_name");
    }
    if (!detail::is_identifier(m.pin_layer_id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_io_pad_cell_library.pad_masters.pin_layer_id");
    }
    if (i > 0 && !detail::ascending(pad_masters[i - 1].master_id, m.master_id)) {
      return preflight_fail(K, "pad_masters.order");
    }
    if (!detail::proper_rect(m.outline)) return preflight_fail(K, "pad_masters.outline");
    if (!detail::proper_rect(m.pin_rect)) return preflight_fail(K, "pad_masters.pin_rect");
    if (m.outline.x_min != 0 || m.outline.y_min != 0 || m.pin_rect.x_min < 0 || m.pin_rect.y_min < 0 ||
        m.pin_rect.x_max > m.outline.x_max || m.pin_rect.y_max > m.outline.y_max) {
      return preflight_fail(K, "pad_masters.geometry");
    }
    const auto edge = layout_ir::derive_io_terminal_edge(m.outline, m.pin_rect);
    if (!edge || *edge != m.edge) return preflight_fail(K, "pad_masters.pin_edge");
  }
  return {};
}

PreflightResult<void> PhysicalSyntheticIoPadCellLibraryV0::validate_against_logic_netlist(
    const LogicNetlist& netlist) const {
  QUOR_PREFLIGHT_TRY(validate());
  return base.base.validate_against_logic_netlist(netlist);
}

PreflightResult<std::string> PhysicalSyntheticIoPadCellLibraryV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

// ------------------------------------------------- standard-cell pin access

quor_json::Result<PhysicalSyntheticStandardCellPinAccessLibraryV0>
PhysicalSyntheticStandardCellPinAccessLibraryV0::read_json(quor_base::ByteView bytes) {
  return quor_json::read<PhysicalSyntheticStandardCellPinAccessLibraryV0>(bytes);
}

const PhysicalSyntheticStandardCellMasterPinsV0* PhysicalSyntheticStandardCellPinAccessLibraryV0::find_master_pins(
    std::string_view master_id) const {
  return find_sorted(master_pins, master_id,
                     [](const PhysicalSyntheticStandardCellMasterPinsV0& m) -> const std::string& {
                       return m.master_id;
                     });
}

PreflightResult<void> PhysicalSyntheticStandardCellPinAccessLibraryV0::validate() const {
  constexpr Kind K = Kind::InvalidPinAccessLibrary;
  if (schema != preflight_schema::kPinAccessLibrary) {
    return preflight_fail(Error::schema_mismatch("synthetic_standard_cell_pin_access_library", schema));
  }
  QUOR_PREFLIGHT_TRY(base.validate());
  const auto& masters = cell_library().masters;
  if (master_pins.size() != masters.size()) return preflight_fail(K, "master_pins.count");
  std::uint64_t total = 0;
  std::unordered_set<std::string_view> names;
  for (std::size_t i = 0; i < master_pins.size(); ++i) {
    const auto& entry = master_pins[i];
    if (!detail::is_identifier(entry.master_id)) {
      return preflight_fail(Kind::InvalidField, "synthetic_standard_cell_pin_access_library.master_pins.master_id");
    }
    if (entry.master_id != masters[i].master_id) return preflight_fail(K, "master_pins.order");
    const auto expected = logic_class_pins(masters[i].logic_class);
    if (entry.pins.size() != expected.size()) return preflight_fail(K, "master_pins.pins.count");
    if (total + expected.size() > kMaxLibraryPins) return preflight_fail(K, "master_pins.pins.count");
    total += expected.size();
    names.clear();
    for (std::size_t j = 0; j < entry.pins.size(); ++j) {
      const auto& pin = entry.pins[j];
      if (pin.logic_pin != expected[j]) return preflight_fail(K, "master_pins.pins.logic_pin_order");
      if (!detail::is_identifier(pin.pin_name)) {
        return preflight_fail(Kind::InvalidField,
                              "synthetic_standard_cell_pin_access_library.master_pins.pins.pin_name");
      }
      if (!detail::is_identifier(pin.layer_id)) {
        return preflight_fail(Kind::InvalidField,
                              "synthetic_standard_cell_pin_access_library.master_pins.pins.layer_id");
      }
      if (!names.insert(pin.pin_name).second) return preflight_fail(K, "master_pins.pins.pin_name_unique");
      const auto& r = pin.rect;
      if (r.x_max > detail::kCoordinateBound || r.y_max > detail::kCoordinateBound || r.x_min < 0 || r.y_min < 0 ||
          r.x_min >= r.x_max || r.y_min >= r.y_max) {
        return preflight_fail(K, "master_pins.pins.rect");
      }
      if (!detail::point_inside(pin.access_point, r)) return preflight_fail(K, "master_pins.pins.access_point");
    }
  }
  return {};
}

PreflightResult<void> PhysicalSyntheticStandardCellPinAccessLibraryV0::validate_against_logic_netlist(
    const LogicNetlist& netlist) const {
  // validate() validates the IO pad and unit-site libraries it embeds.
  QUOR_PREFLIGHT_TRY(validate());
  return cell_library().validate_against_logic_netlist(netlist);
}

PreflightResult<void> PhysicalSyntheticStandardCellPinAccessLibraryV0::validate_against_constraints_and_process_target(
    const PhysicalSyntheticIoPadPlacementConstraintsV0& constraints,
    const PhysicalSyntheticRoutingLayerProcessTargetV0& target) const {
  constexpr Kind K = Kind::InvalidPinAccessLibrary;
  QUOR_PREFLIGHT_TRY(validate());
  QUOR_PREFLIGHT_TRY(constraints.validate_against_library_and_process_target(base, target));
  const std::uint64_t site_width = constraints.fixed_floorplan().rows.front().site_width_dbu;
  const std::uint64_t row_height = base.base.row_height_dbu;
  const std::uint16_t budget = constraints.routing_layer_budget;
  const auto& widths = base.base.master_widths;
  for (std::size_t i = 0; i < master_pins.size(); ++i) {
    const auto width = quor_base::num::mul<std::uint64_t>(widths[i].width_sites, site_width);
    if (!width || *width > detail::kLengthBound) return preflight_fail(K, "master_width");
    const auto w = static_cast<std::int64_t>(*width);
    for (const auto& pin : master_pins[i].pins) {
      const auto& r = pin.rect;
      if (r.x_min < 0 || r.y_min < 0 || r.x_max > w || static_cast<std::uint64_t>(r.y_max) > row_height) {
        return preflight_fail(K, "master_pins.pins.rect");
      }
      const layout_ir::RoutingLayerV0* layer = target.find_layer(pin.layer_id);
      if (layer == nullptr) return preflight_fail(K, "master_pins.pins.layer");
      if (layer->ordinal >= budget) return preflight_fail(K, "master_pins.pins.layer_budget");
      if (static_cast<std::uint64_t>(r.x_max - r.x_min) < layer->minimum_width_dbu ||
          static_cast<std::uint64_t>(r.y_max - r.y_min) < layer->minimum_width_dbu) {
        return preflight_fail(K, "master_pins.pins.minimum_width");
      }
    }
  }
  return {};
}

PreflightResult<std::string> PhysicalSyntheticStandardCellPinAccessLibraryV0::canonical_json_bytes() const {
  return detail::preflight_canonical_bytes(*this);
}

PreflightResult<std::string> PhysicalSyntheticStandardCellPinAccessLibraryV0::content_sha256() const {
  auto bytes = canonical_json_bytes();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return hash_bytes(*bytes);
}

}  // namespace quor_eda_artifacts
