// Validation of a layout IR document: the wire budget on the document as
// read, then the structure of its normal form, IO terminals and pads,
// instance legality and stage evidence. First failure wins.
#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "eda_artifacts/layout_ir/detail/normal_form.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"

namespace quor_eda_artifacts::layout_ir {

namespace {

using Err = LayoutIrError;
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

#define QUOR_LIR_TRY(expr)               \
  do {                                   \
    if (auto r_ = (expr); !r_) return r_; \
  } while (0)

LayoutIrResult<void> fail(Err e) { return std::unexpected(std::move(e)); }

LayoutIrResult<void> bound(std::string_view path, std::uint64_t value, std::uint64_t limit) {
  if (value > limit) return fail(Err::limit_exceeded(path, value, limit));
  return {};
}
LayoutIrResult<void> bound_text(std::string_view path, std::string_view text, std::uint64_t limit) {
  return bound(path, text.size(), limit);
}
// A running total; an overflow is reported as the saturated value.
LayoutIrResult<void> add_bounded(std::string_view path, std::uint64_t& total, std::uint64_t add, std::uint64_t limit) {
  auto sum = quor_base::num::add(total, add);
  total = sum ? *sum : kSaturated;
  return bound(path, total, limit);
}

LayoutIrResult<void> hash_rule(std::string_view path, std::string_view text) {
  if (!quor_base::hash::is_lower_sha256_hex(text)) return fail(Err::invalid_sha256(path));
  return {};
}

bool length_in_range(std::uint64_t v) { return v >= 1 && v <= limits::kLength; }

// Routing layers by id, for segment and pad pin lookups.
class LayerIndex {
 public:
  explicit LayerIndex(const std::vector<RoutingLayerV0>& layers) {
    ids_.reserve(layers.size());
    for (const auto& l : layers) ids_.push_back(&l);
    std::stable_sort(ids_.begin(), ids_.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
  }
  const RoutingLayerV0* find(std::string_view id) const {
    auto it = std::lower_bound(ids_.begin(), ids_.end(), id, [](const auto* l, std::string_view k) { return l->id < k; });
    if (it == ids_.end() || (*it)->id != id) return nullptr;
    return *it;
  }

 private:
  std::vector<const RoutingLayerV0*> ids_;
};

}  // namespace

// ------------------------------------------------------------ wire budget

LayoutIrResult<void> LayoutIrV0::preflight_wire_budget() const {
  using namespace limits;
  QUOR_LIR_TRY(bound("declared_capabilities", declared_capabilities.size(), kDeclaredCapabilities));
  QUOR_LIR_TRY(bound("rows", rows.size(), kRows));
  QUOR_LIR_TRY(bound("blockages", blockages.size(), kBlockages));
  QUOR_LIR_TRY(bound("io_terminals", io_terminals.size(), kIoTerminals));
  QUOR_LIR_TRY(bound("routing_layers", routing_layers.size(), kRoutingLayers));
  QUOR_LIR_TRY(bound("instances", instances.size(), kInstances));
  QUOR_LIR_TRY(bound("nets", nets.size(), kNets));
  QUOR_LIR_TRY(bound("stage_evidence", stage_evidence.size(), kStageEvidence));

  QUOR_LIR_TRY(bound("input_logic.cell_count", input_logic.cell_count, kCellCount));
  QUOR_LIR_TRY(bound("input_logic.net_count", input_logic.net_count, kNetCount));

  QUOR_LIR_TRY(bound_text("schema", schema, kStringBytes));
  QUOR_LIR_TRY(bound_text("producer.id", producer.id, kStringBytes));
  QUOR_LIR_TRY(bound_text("producer.version", producer.version, kStringBytes));
  QUOR_LIR_TRY(bound_text("input_logic.schema", input_logic.schema, kStringBytes));
  QUOR_LIR_TRY(bound_text("input_logic.top", input_logic.top, kStringBytes));
  QUOR_LIR_TRY(bound_text("input_logic.content_sha256", input_logic.content_sha256, kHashBytes));
  QUOR_LIR_TRY(bound_text("geometry_sha256", geometry_sha256, kHashBytes));
  QUOR_LIR_TRY(bound_text("connectivity_sha256", connectivity_sha256, kHashBytes));

  for (const auto& c : declared_capabilities) QUOR_LIR_TRY(bound_text("declared_capabilities", c, kStringBytes));
  for (const auto& r : rows) {
    QUOR_LIR_TRY(bound_text("row.id", r.id, kStringBytes));
    QUOR_LIR_TRY(bound_text("row.site_id", r.site_id, kStringBytes));
  }
  for (const auto& b : blockages) QUOR_LIR_TRY(bound_text("blockage.id", b.id, kStringBytes));
  for (const auto& t : io_terminals) {
    QUOR_LIR_TRY(bound_text("io_terminal.reservation_id", t.reservation_id, kReservationIdBytes));
    QUOR_LIR_TRY(bound_text("io_terminal.port_name", t.port_name, kStringBytes));
    if (t.physical_pad) {
      const auto& p = *t.physical_pad;
      QUOR_LIR_TRY(bound_text("io_terminal.physical_pad.id", p.id, kStringBytes));
      QUOR_LIR_TRY(bound_text("io_terminal.physical_pad.master_id", p.master_id, kStringBytes));
      QUOR_LIR_TRY(bound_text("io_terminal.physical_pad.pin.pin_name", p.pin.pin_name, kStringBytes));
      QUOR_LIR_TRY(bound_text("io_terminal.physical_pad.pin.layer_id", p.pin.layer_id, kStringBytes));
    }
  }
  for (const auto& l : routing_layers) QUOR_LIR_TRY(bound_text("routing_layer.id", l.id, kStringBytes));
  for (const auto& i : instances) QUOR_LIR_TRY(bound_text("instance.master_id", i.master_id, kStringBytes));

  std::uint64_t endpoints = 0;
  std::uint64_t segments = 0;
  for (const auto& n : nets) {
    QUOR_LIR_TRY(add_bounded("endpoints", endpoints, n.endpoints.size(), kEndpoints));
    QUOR_LIR_TRY(add_bounded("routed_segments", segments, n.routed_segments.size(), kRoutedSegments));
    for (const auto& e : n.endpoints) {
      if (const auto* p = std::get_if<layout_endpoint::TopPort>(&e)) {
        QUOR_LIR_TRY(bound_text("endpoint.port_name", p->port_name, kStringBytes));
      }
    }
    for (const auto& s : n.routed_segments) QUOR_LIR_TRY(bound_text("routed_segment.layer_id", s.layer_id, kStringBytes));
  }
  auto checks = quor_base::num::mul<std::uint64_t>(segments, blockages.size());
  QUOR_LIR_TRY(bound("route_blockage_checks", checks ? *checks : kSaturated, kRouteBlockageChecks));

  for (const auto& e : stage_evidence) {
    QUOR_LIR_TRY(bound_text("stage_evidence.producer_id", e.producer_id, kStringBytes));
    QUOR_LIR_TRY(bound_text("stage_evidence.algorithm_id", e.algorithm_id, kStringBytes));
    QUOR_LIR_TRY(bound_text("stage_evidence.algorithm_version", e.algorithm_version, kStringBytes));
    QUOR_LIR_TRY(bound_text("stage_evidence.input_sha256", e.input_sha256, kHashBytes));
    if (e.output_sha256) QUOR_LIR_TRY(bound_text("stage_evidence.output_sha256", *e.output_sha256, kHashBytes));
  }
  return {};
}

// ------------------------------------------------------------ capabilities

LayoutIrResult<void> LayoutIrV0::require_capability(const std::vector<std::string>& sorted_capabilities,
                                                    std::string_view capability) {
  if (!std::binary_search(sorted_capabilities.begin(), sorted_capabilities.end(), capability,
                          [](std::string_view a, std::string_view b) { return a < b; })) {
    return fail(Err::missing_capability(capability));
  }
  return {};
}

// ---------------------------------------------------------------- structure

LayoutIrResult<void> LayoutIrV0::validate_structure() const {
  using namespace limits;
  if (schema != kLayoutIrSchemaV0) return fail(Err::unsupported_schema(schema));
  QUOR_LIR_TRY(validate_identifier("producer.id", producer.id));
  QUOR_LIR_TRY(validate_identifier("producer.version", producer.version));
  QUOR_LIR_TRY(validate_identifier("input_logic.schema", input_logic.schema));
  QUOR_LIR_TRY(validate_identifier("input_logic.top", input_logic.top));
  QUOR_LIR_TRY(hash_rule("input_logic.content_sha256", input_logic.content_sha256));
  if (dbu_per_micron < 1 || dbu_per_micron > kDbuPerMicron) return fail(Err::invalid_dbu_per_micron(dbu_per_micron));

  QUOR_LIR_TRY(bound("input_logic.cell_count", input_logic.cell_count, kCellCount));
  QUOR_LIR_TRY(bound("input_logic.net_count", input_logic.net_count, kNetCount));
  QUOR_LIR_TRY(bound("rows", rows.size(), kRows));
  QUOR_LIR_TRY(bound("blockages", blockages.size(), kBlockages));
  QUOR_LIR_TRY(bound("io_terminals", io_terminals.size(), kIoTerminals));
  QUOR_LIR_TRY(bound("routing_layers", routing_layers.size(), kRoutingLayers));
  QUOR_LIR_TRY(bound("instances", instances.size(), kInstances));
  QUOR_LIR_TRY(bound("nets", nets.size(), kNets));
  QUOR_LIR_TRY(bound("stage_evidence", stage_evidence.size(), kStageEvidence));

  if (stage_evidence.empty()) return fail(Err::missing_stage_evidence());

  for (std::size_t i = 0; i < declared_capabilities.size(); ++i) {
    const auto& c = declared_capabilities[i];
    QUOR_LIR_TRY(validate_identifier("declared_capabilities", c));
    if (!std::binary_search(kKnownCapabilities.begin(), kKnownCapabilities.end(), std::string_view(c))) {
      return fail(Err::unsupported_capability(c));
    }
    if (i > 0 && c == declared_capabilities[i - 1]) return fail(Err::duplicate_capability(c));
  }
  QUOR_LIR_TRY(require_capability(declared_capabilities, kCapabilityIntegerDbu2d));

  QUOR_LIR_TRY(validate_rect("die", die));
  QUOR_LIR_TRY(validate_rect("core", core));
  if (!rect_inside(core, die)) return fail(Err::outside_bounds("core"));

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    QUOR_LIR_TRY(validate_identifier("row.id", r.id));
    QUOR_LIR_TRY(validate_identifier("row.site_id", r.site_id));
    if (i > 0 && r.id == rows[i - 1].id) return fail(Err::duplicate_id(r.id, "row"));
    QUOR_LIR_TRY(validate_rect("row.bounds", r.bounds));
    if (!rect_inside(r.bounds, core)) return fail(Err::outside_bounds("row"));
    // A valid rectangle within +-10^15 has a width below 2^63.
    const auto width = static_cast<std::uint64_t>(r.bounds.x_max - r.bounds.x_min);
    auto span = quor_base::num::mul<std::uint64_t>(r.site_width_dbu, r.site_count);
    if (!length_in_range(r.site_width_dbu) || r.site_count < 1 || !span || *span != width) {
      return fail(Err::invalid_row_sites(r.id));
    }
  }

  for (std::size_t i = 0; i < blockages.size(); ++i) {
    const auto& b = blockages[i];
    QUOR_LIR_TRY(validate_identifier("blockage.id", b.id));
    if (i > 0 && b.id == blockages[i - 1].id) return fail(Err::duplicate_id(b.id, "blockage"));
    QUOR_LIR_TRY(validate_rect("blockage.bounds", b.bounds));
    if (!rect_inside(b.bounds, die)) return fail(Err::outside_bounds("blockage"));
  }

  for (std::size_t i = 0; i < routing_layers.size(); ++i) {
    const auto& l = routing_layers[i];
    QUOR_LIR_TRY(validate_identifier("routing_layer.id", l.id));
    if (l.ordinal != i) return fail(Err::layer_ordinal_mismatch(l.ordinal));
    for (std::size_t k = 0; k < i; ++k) {
      if (routing_layers[k].id == l.id) return fail(Err::duplicate_id(l.id, "routing_layer"));
    }
    if (!length_in_range(l.minimum_width_dbu) || !length_in_range(l.minimum_spacing_dbu)) {
      return fail(Err::invalid_layer_rule(l.id));
    }
  }

  if (!instances.empty()) {
    if (instances.size() != input_logic.cell_count) {
      return fail(Err::count_mismatch("instances", input_logic.cell_count, instances.size()));
    }
    QUOR_LIR_TRY(require_capability(declared_capabilities, kCapabilityPlacedInstances));
    for (std::size_t i = 0; i < instances.size(); ++i) {
      const auto& inst = instances[i];
      if (inst.logic_cell != i) return fail(Err::invalid_logic_cell(inst.logic_cell));
      QUOR_LIR_TRY(validate_identifier("instance.master_id", inst.master_id));
      QUOR_LIR_TRY(validate_rect("instance.bounds", inst.bounds));
      if (!rect_inside(inst.bounds, core)) return fail(Err::outside_bounds("instance"));
    }
  }
  QUOR_LIR_TRY(validate_instance_legality());

  if (nets.size() != input_logic.net_count) {
    return fail(Err::count_mismatch("nets", input_logic.net_count, nets.size()));
  }
  const LayerIndex layer_index(routing_layers);
  std::vector<const LayoutBlockageV0*> routing_blockages;
  for (const auto& b : blockages) {
    if (b.kind == LayoutBlockageKindV0::Routing) routing_blockages.push_back(&b);
  }
  std::uint64_t endpoint_total = 0;
  std::uint64_t segment_total = 0;
  for (std::size_t i = 0; i < nets.size(); ++i) {
    const auto& net = nets[i];
    if (net.logic_net != i) return fail(Err::invalid_logic_net(net.logic_net));
    if (net.endpoints.empty()) return fail(Err::empty_net(net.logic_net));
    QUOR_LIR_TRY(add_bounded("endpoints", endpoint_total, net.endpoints.size(), kEndpoints));
    for (std::size_t k = 0; k < net.endpoints.size(); ++k) {
      const auto& e = net.endpoints[k];
      if (k > 0 && e == net.endpoints[k - 1]) return fail(Err::duplicate_endpoint(net.logic_net));
      if (const auto* pin = std::get_if<layout_endpoint::InstancePin>(&e)) {
        if (pin->logic_cell >= input_logic.cell_count) return fail(Err::invalid_logic_cell(pin->logic_cell));
      } else {
        const auto& port = std::get<layout_endpoint::TopPort>(e);
        QUOR_LIR_TRY(validate_identifier("endpoint.port_name", port.port_name));
        QUOR_LIR_TRY(bound("endpoint.bit_index", port.bit_index, kBitIndex));
      }
    }
    QUOR_LIR_TRY(add_bounded("routed_segments", segment_total, net.routed_segments.size(), kRoutedSegments));
    for (const auto& s : net.routed_segments) {
      QUOR_LIR_TRY(validate_identifier("routed_segment.layer_id", s.layer_id));
      const RoutingLayerV0* layer = layer_index.find(s.layer_id);
      if (layer == nullptr) return fail(Err::unknown_routing_layer(s.layer_id));
      for (std::int64_t v : {s.start.x, s.start.y}) {
        if (v < -kCoordinate || v > kCoordinate) return fail(Err::coordinate_out_of_range("routed_segment.start", v));
      }
      for (std::int64_t v : {s.end.x, s.end.y}) {
        if (v < -kCoordinate || v > kCoordinate) return fail(Err::coordinate_out_of_range("routed_segment.end", v));
      }
      if (!point_inside(s.start, die) || !point_inside(s.end, die)) return fail(Err::outside_bounds("routed_segment"));
      const bool straight = s.start.x == s.end.x || s.start.y == s.end.y;
      if (!length_in_range(s.width_dbu) || s.width_dbu < layer->minimum_width_dbu || !straight ||
          s.start == s.end) {
        return fail(Err::invalid_route_segment(net.logic_net));
      }
      auto footprint = route_segment_footprint(s);
      if (!footprint) return fail(Err::invalid_route_segment(net.logic_net));
      QUOR_LIR_TRY(validate_rect("routed_segment.footprint", *footprint));
      if (!rect_inside(*footprint, die)) return fail(Err::outside_bounds("routed_segment"));
      for (const auto* b : routing_blockages) {
        if (rects_overlap(b->bounds, *footprint)) return fail(Err::route_blockage_overlap(b->id, net.logic_net));
      }
    }
  }

  QUOR_LIR_TRY(validate_io_terminals());
  const bool routed = segment_total > 0;
  if (routed) QUOR_LIR_TRY(require_capability(declared_capabilities, kCapabilityManhattanRoutes));
  QUOR_LIR_TRY(validate_stage_evidence());

  auto completed = [&](PhysicalImplementationStageV0 stage) {
    return std::any_of(stage_evidence.begin(), stage_evidence.end(), [&](const PhysicalStageEvidenceV0& e) {
      return e.stage == stage && e.status == PhysicalStageStatusV0::Completed;
    });
  };
  using S = PhysicalImplementationStageV0;
  if (!completed(S::Floorplan)) return fail(Err::missing_completed_stage(S::Floorplan));
  if (!instances.empty() && !completed(S::Placement)) return fail(Err::missing_completed_stage(S::Placement));
  if (routed && !completed(S::Routing)) return fail(Err::missing_completed_stage(S::Routing));
  return {};
}

// ------------------------------------------------------------ IO terminals

namespace {

struct PortKey {
  std::string_view port_name;
  std::uint32_t bit_index = 0;
  friend auto operator<=>(const PortKey&, const PortKey&) = default;
};
struct FiledPort {
  PortKey key;
  std::uint32_t logic_net = 0;
};

}  // namespace

LayoutIrResult<void> LayoutIrV0::validate_io_terminals() const {
  if (io_terminals.empty()) return {};
  const auto count_error = [] { return fail(Err::invalid_io_terminal("io_terminals.count")); };

  // Reservation blockages "io/<reservation id>", by reservation id.
  std::unordered_map<std::string_view, const LayoutBlockageV0*> reservations;
  for (const auto& b : blockages) {
    std::string_view id = b.id;
    if (id.starts_with("io/")) reservations.emplace(id.substr(3), &b);
  }
  if (reservations.size() != io_terminals.size()) return count_error();

  // Top port endpoints by port key; a key may stand on one net only, once.
  std::vector<FiledPort> ports;
  for (const auto& net : nets) {
    for (const auto& e : net.endpoints) {
      if (const auto* p = std::get_if<layout_endpoint::TopPort>(&e)) {
        ports.push_back({{p->port_name, p->bit_index}, net.logic_net});
      }
    }
  }
  std::sort(ports.begin(), ports.end(), [](const FiledPort& a, const FiledPort& b) { return a.key < b.key; });
  for (std::size_t i = 1; i < ports.size(); ++i) {
    if (ports[i].key == ports[i - 1].key) return fail(Err::invalid_io_terminal("io_terminals.endpoint"));
  }
  if (ports.size() != io_terminals.size()) return count_error();

  std::set<PortKey> seen_ports;
  for (std::size_t i = 0; i < io_terminals.size(); ++i) {
    const auto& t = io_terminals[i];
    QUOR_LIR_TRY(validate_identifier("io_terminal.reservation_id", t.reservation_id));
    QUOR_LIR_TRY(validate_identifier("io_terminal.port_name", t.port_name));
    if (t.reservation_id.size() > limits::kReservationIdBytes) {
      return fail(Err::invalid_io_terminal("io_terminals.reservation_id"));
    }
    if (t.bit_index > limits::kBitIndex) return fail(Err::invalid_io_terminal("io_terminals.bit_index"));
    // Terminals are sorted by reservation id: a repeat is the one before.
    if (i > 0 && t.reservation_id == io_terminals[i - 1].reservation_id) {
      return fail(Err::invalid_io_terminal("io_terminals.reservation_id"));
    }
    const PortKey key{t.port_name, t.bit_index};
    if (!seen_ports.insert(key).second) return fail(Err::invalid_io_terminal("io_terminals.port_key"));
    QUOR_LIR_TRY(validate_rect("io_terminal.bounds", t.bounds));
    if (!rect_inside(t.bounds, core)) return fail(Err::outside_bounds("io_terminal"));
    auto edge = derive_io_terminal_edge(core, t.bounds);
    if (!edge || *edge != t.edge) return fail(Err::invalid_io_terminal("io_terminals.edge"));
    if (t.logic_net >= input_logic.net_count) return fail(Err::invalid_logic_net(t.logic_net));
    auto filed = std::lower_bound(ports.begin(), ports.end(), key,
                                  [](const FiledPort& p, const PortKey& k) { return p.key < k; });
    if (filed == ports.end() || filed->key != key || filed->logic_net != t.logic_net) {
      return fail(Err::invalid_io_terminal("io_terminals.endpoint"));
    }
    auto reservation = reservations.find(t.reservation_id);
    if (reservation == reservations.end() || reservation->second->kind != LayoutBlockageKindV0::Placement ||
        reservation->second->bounds != t.bounds) {
      return fail(Err::invalid_io_terminal("io_terminals.reservation"));
    }
    if (t.physical_pad) QUOR_LIR_TRY(validate_io_physical_pad(t, *t.physical_pad));
  }
  return {};
}

LayoutIrResult<void> LayoutIrV0::validate_io_physical_pad(const LayoutIoTerminalV0& terminal,
                                                          const LayoutIoPhysicalPadV0& pad) const {
  QUOR_LIR_TRY(validate_identifier("io_terminal.physical_pad.id", pad.id));
  QUOR_LIR_TRY(validate_identifier("io_terminal.physical_pad.master_id", pad.master_id));
  QUOR_LIR_TRY(validate_identifier("io_terminal.physical_pad.pin.pin_name", pad.pin.pin_name));
  QUOR_LIR_TRY(validate_identifier("io_terminal.physical_pad.pin.layer_id", pad.pin.layer_id));
  if (pad.id.size() != 4 + terminal.reservation_id.size() || !std::string_view(pad.id).starts_with("pad/") ||
      std::string_view(pad.id).substr(4) != terminal.reservation_id) {
    return fail(Err::invalid_io_terminal("io_terminals.physical_pad.id"));
  }
  QUOR_LIR_TRY(validate_rect("io_terminal.physical_pad.bounds", pad.bounds));
  QUOR_LIR_TRY(validate_rect("io_terminal.physical_pad.pin.bounds", pad.pin.bounds));
  if (pad.bounds != terminal.bounds || !rect_inside(pad.pin.bounds, pad.bounds)) {
    return fail(Err::invalid_io_terminal("io_terminals.physical_pad.geometry"));
  }
  auto edge = derive_io_terminal_edge(core, pad.pin.bounds);
  if (!edge || *edge != terminal.edge) return fail(Err::invalid_io_terminal("io_terminals.physical_pad.edge"));
  const RoutingLayerV0* layer = nullptr;
  for (const auto& l : routing_layers) {
    if (l.id == pad.pin.layer_id) {
      layer = &l;
      break;
    }
  }
  if (layer == nullptr) return fail(Err::unknown_routing_layer(pad.pin.layer_id));
  // Validated rectangles: both spans are positive and below 2^63.
  const auto width = static_cast<std::uint64_t>(pad.pin.bounds.x_max - pad.pin.bounds.x_min);
  const auto height = static_cast<std::uint64_t>(pad.pin.bounds.y_max - pad.pin.bounds.y_min);
  if (width < layer->minimum_width_dbu || height < layer->minimum_width_dbu) {
    return fail(Err::invalid_io_terminal("io_terminals.physical_pad.minimum_width"));
  }
  return {};
}

// ------------------------------------------------------- instance legality

LayoutIrResult<void> LayoutIrV0::validate_instance_legality() const {
  std::vector<const PlacedInstanceV0*> order;
  order.reserve(instances.size());
  for (const auto& i : instances) order.push_back(&i);
  std::stable_sort(order.begin(), order.end(), [](const PlacedInstanceV0* a, const PlacedInstanceV0* b) {
    if (a->bounds.x_min != b->bounds.x_min) return a->bounds.x_min < b->bounds.x_min;
    return a->logic_cell < b->logic_cell;
  });
  // Rows by their vertical extent: a legalized instance can only sit on a
  // row with its own bottom and top.
  std::vector<const PlacementRowV0*> rows_by_span;
  rows_by_span.reserve(rows.size());
  for (const auto& r : rows) rows_by_span.push_back(&r);
  auto span_less = [](const PlacementRowV0* a, const PlacementRowV0* b) {
    if (a->bounds.y_min != b->bounds.y_min) return a->bounds.y_min < b->bounds.y_min;
    return a->bounds.y_max < b->bounds.y_max;
  };
  std::stable_sort(rows_by_span.begin(), rows_by_span.end(), span_less);
  std::vector<const LayoutBlockageV0*> placement_blockages;
  for (const auto& b : blockages) {
    if (b.kind == LayoutBlockageKindV0::Placement) placement_blockages.push_back(&b);
  }

  for (std::size_t k = 0; k < order.size(); ++k) {
    const PlacedInstanceV0& e = *order[k];
    const DbuRectV0& eb = e.bounds;
    if (e.status == InstancePlacementStatusV0::Legalized) {
      PlacementRowV0 probe;
      probe.bounds.y_min = eb.y_min;
      probe.bounds.y_max = eb.y_max;
      auto [lo, hi] = std::equal_range(rows_by_span.begin(), rows_by_span.end(), &probe, span_less);
      bool on_grid = false;
      for (auto it = lo; it != hi && !on_grid; ++it) {
        const PlacementRowV0& r = **it;
        if (r.site_width_dbu == 0 || r.bounds.x_min > eb.x_min || eb.x_max > r.bounds.x_max) continue;
        // Coordinates within +-10^15: the differences fit.
        const auto offset = static_cast<std::uint64_t>(eb.x_min - r.bounds.x_min);
        const auto width = static_cast<std::uint64_t>(eb.x_max - eb.x_min);
        on_grid = offset % r.site_width_dbu == 0 && width % r.site_width_dbu == 0;
      }
      if (!on_grid) return fail(Err::instance_off_site_grid(e.logic_cell));
    }
    for (std::size_t j = k + 1; j < order.size() && order[j]->bounds.x_min < eb.x_max; ++j) {
      const DbuRectV0& fb = order[j]->bounds;
      if (fb.y_min < eb.y_max && eb.x_min < fb.x_max && eb.y_min < fb.y_max) {
        return fail(Err::instance_overlap(e.logic_cell, order[j]->logic_cell));
      }
    }
    for (const auto* b : placement_blockages) {
      if (rects_overlap(b->bounds, eb)) return fail(Err::instance_blockage_overlap(b->id, e.logic_cell));
    }
  }
  return {};
}

// ------------------------------------------------------------ stage evidence

LayoutIrResult<void> LayoutIrV0::validate_stage_evidence() const {
  using S = PhysicalStageStatusV0;
  for (std::size_t i = 0; i < stage_evidence.size(); ++i) {
    const auto& e = stage_evidence[i];
    if (i > 0 && e.stage == stage_evidence[i - 1].stage) return fail(Err::duplicate_stage_evidence(e.stage));
    QUOR_LIR_TRY(validate_identifier("stage_evidence.producer_id", e.producer_id));
    QUOR_LIR_TRY(validate_identifier("stage_evidence.algorithm_id", e.algorithm_id));
    QUOR_LIR_TRY(validate_identifier("stage_evidence.algorithm_version", e.algorithm_version));
    QUOR_LIR_TRY(hash_rule("stage_evidence.input_sha256", e.input_sha256));
    if (e.output_sha256) QUOR_LIR_TRY(hash_rule("stage_evidence.output_sha256", *e.output_sha256));
    if (e.granted.cpu_threads > limits::kCpuThreads || e.granted.gpu_devices > limits::kGpuDevices ||
        e.granted.memory_bytes > limits::kMemoryBytes) {
      return fail(Err::invalid_stage_budget(e.stage));
    }
    bool consistent = false;
    switch (e.status) {
      case S::Requested:
      case S::Available:
        consistent = !e.output_sha256 && !e.unavailable_reason;
        break;
      case S::Completed:
        consistent = e.output_sha256 && !e.unavailable_reason && e.granted.memory_bytes >= 1 &&
                     e.granted.cpu_threads >= 1;
        break;
      case S::Unavailable:
        consistent = !e.output_sha256 && e.unavailable_reason;
        break;
    }
    if (!consistent) return fail(Err::inconsistent_stage_status(e.stage));
  }
  std::string_view chain = input_logic.content_sha256;
  for (const auto& e : stage_evidence) {
    if (e.input_sha256 != chain) return fail(Err::broken_stage_chain(e.stage));
    if (e.output_sha256) chain = *e.output_sha256;
  }
  return {};
}

// ---------------------------------------------------------------- documents

LayoutIrResult<void> LayoutIrV0::validate() const {
  QUOR_LIR_TRY(preflight_wire_budget());
  // Checks read the normal form; a document already in it is its own copy.
  std::optional<LayoutIrV0> copy;
  const LayoutIrV0* d = this;
  if (!is_normalized(*this)) {
    copy = clone();
    copy->normalize();
    d = &*copy;
  }
  QUOR_LIR_TRY(d->validate_structure());
  QUOR_LIR_TRY(hash_rule("geometry_sha256", d->geometry_sha256));
  QUOR_LIR_TRY(hash_rule("connectivity_sha256", d->connectivity_sha256));
  auto geometry = d->computed_geometry_sha256();
  if (!geometry) return fail(std::move(geometry.error()));
  if (*geometry != d->geometry_sha256) {
    return fail(Err::identity_mismatch(*geometry, d->geometry_sha256, "geometry_sha256"));
  }
  auto connectivity = d->computed_connectivity_sha256();
  if (!connectivity) return fail(std::move(connectivity.error()));
  if (*connectivity != d->connectivity_sha256) {
    return fail(Err::identity_mismatch(*connectivity, d->connectivity_sha256, "connectivity_sha256"));
  }
  return {};
}

LayoutIrResult<void> LayoutIrV0::validate_against_logic_netlist(const LogicNetlist& netlist) const {
  QUOR_LIR_TRY(validate());
  if (is_normalized(*this)) return validate_logic_binding(netlist);
  LayoutIrV0 copy = clone();
  copy.normalize();
  return copy.validate_logic_binding(netlist);
}

}  // namespace quor_eda_artifacts::layout_ir
