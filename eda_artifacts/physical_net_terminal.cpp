// The net terminal anchor graph: binding of the layout to the two route
// graphs, the anchors they give, the document's own rules in their fixed
// order and its agreement with the three inputs.
#include "eda_artifacts/physical_net_terminal.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_net_terminal {

namespace {

using Error = PhysicalNetTerminalAnchorGraphError;
using Kind = PhysicalNetTerminalAnchorGraphErrorKind;
using Doc = PhysicalSyntheticNetTerminalAnchorGraphV0;
using Anchor = PhysicalSyntheticNetTerminalAnchorV0;
using Endpoint = PhysicalSyntheticNetDemandEndpointV0;
using TrackGraph = PhysicalSyntheticRouteDemandTrackGraphV0;
using CommodityGraph = PhysicalSyntheticNetDemandCommodityGraphV0;
using layout_ir::LayoutIrV0;
using Pin = layout_ir::LogicPinV0;
namespace ep = physical_net_demand::net_demand_endpoint;
namespace geo = net_terminal_geometry;

constexpr std::size_t kMaxCommodities = 65536;
constexpr std::uint64_t kMaxAnchors = 262144;
constexpr std::uint32_t kMaxDemandOrdinal = 16383;
constexpr std::uint32_t kMaxBitIndex = 65535;
constexpr std::uint16_t kMaxLayerOrdinal = 255;

Error make(Kind kind) { return Error{kind, {}, 0, std::nullopt, std::nullopt, std::nullopt}; }
std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  Error e = make(kind);
  e.text = std::string(text);
  return std::unexpected(std::move(e));
}
std::unexpected<Error> fail_net(Kind kind, std::uint64_t net) {
  Error e = make(kind);
  e.net = net;
  return std::unexpected(std::move(e));
}
std::unexpected<Error> fail_layout(layout_ir::LayoutIrError inner) {
  Error e = make(Kind::LayoutIr);
  e.layout_ir = std::move(inner);
  return std::unexpected(std::move(e));
}
std::unexpected<Error> fail_track_graph(PhysicalRouteDemandTrackGraphError inner) {
  Error e = make(Kind::RouteDemandTrackGraph);
  e.route_demand_track_graph = std::move(inner);
  return std::unexpected(std::move(e));
}
std::unexpected<Error> fail_commodity_graph(PhysicalNetDemandCommodityGraphError inner) {
  Error e = make(Kind::NetDemandCommodityGraph);
  e.net_demand_commodity_graph = std::move(inner);
  return std::unexpected(std::move(e));
}

bool is_text(std::string_view s) { return layout_ir::is_layout_identifier(s); }

NetTerminalResult<std::string> layout_identity(const LayoutIrV0& layout) {
  auto identity = layout.content_sha256();
  if (!identity) return fail_layout(std::move(identity.error()));
  return std::move(*identity);
}
NetTerminalResult<std::string> track_graph_identity(const TrackGraph& g) {
  auto identity = g.content_sha256();
  if (!identity) return fail_track_graph(std::move(identity.error()));
  return std::move(*identity);
}
NetTerminalResult<std::string> commodity_graph_identity(const CommodityGraph& g) {
  auto identity = g.content_sha256();
  if (!identity) return fail_commodity_graph(std::move(identity.error()));
  return std::move(*identity);
}

layout_ir::LayoutEndpointV0 to_layout_endpoint(const Endpoint& e) {
  if (const auto* t = std::get_if<ep::TopPort>(&e)) return layout_ir::top_port_endpoint(t->port_name, t->bit_index);
  const auto& d = std::get<ep::PinDemand>(e);
  return layout_ir::instance_pin_endpoint(d.logic_cell, d.logic_pin);
}

// The lookups of the anchor derivation, built once: the first IO terminal
// per (net, port, bit) and the first routing layer per id, as the scans in
// list order would find them.
class AnchorIndex {
 public:
  AnchorIndex(const LayoutIrV0& layout, const TrackGraph& g) : layout_(layout), graph_(g) {
    for (std::size_t i = 0; i < layout.io_terminals.size(); ++i) {
      const auto& t = layout.io_terminals[i];
      terminals_.emplace(std::tuple<std::uint32_t, std::string_view, std::uint32_t>{t.logic_net, t.port_name,
                                                                                     t.bit_index},
                         i);
    }
    for (const auto& layer : layout.routing_layers) layers_.emplace(layer.id, layer.ordinal);
  }

  NetTerminalResult<Anchor> anchor(std::uint32_t logic_net, const Endpoint& endpoint) const {
    if (const auto* d = std::get_if<ep::PinDemand>(&endpoint)) {
      const auto& demands = graph_.pin_demands;
      if (d->demand_ordinal >= demands.size()) return fail(Kind::InputMismatch);
      const auto& pd = demands[d->demand_ordinal];
      if (pd.demand_ordinal != d->demand_ordinal || pd.logic_cell != d->logic_cell || pd.logic_pin != d->logic_pin) {
        return fail(Kind::InputMismatch);
      }
      if (!detail::point_inside(pd.access_point, layout_.die)) return fail(Kind::InvalidAnchorGeometry);
      return Anchor{endpoint, geo::PinDemandAccess{pd.layer_id, pd.layer_ordinal, pd.access_point}};
    }
    const auto& t = std::get<ep::TopPort>(endpoint);
    const auto found = terminals_.find({logic_net, t.port_name, t.bit_index});
    if (found == terminals_.end()) return fail_net(Kind::TopPortPadNotFound, logic_net);
    const auto& terminal = layout_.io_terminals[found->second];
    if (!terminal.physical_pad) return fail_net(Kind::TopPortPadNotFound, logic_net);
    const auto& pad = *terminal.physical_pad;
    const auto layer = layers_.find(pad.pin.layer_id);
    if (layer == layers_.end()) return fail(Kind::InputMismatch);
    return Anchor{endpoint, geo::TopPortPadPin{terminal.reservation_id, pad.id, pad.master_id, pad.pin.pin_name,
                                               pad.pin.layer_id, layer->second, pad.pin.bounds}};
  }

 private:
  const LayoutIrV0& layout_;
  const TrackGraph& graph_;
  std::map<std::tuple<std::uint32_t, std::string_view, std::uint32_t>, std::size_t> terminals_;
  std::unordered_map<std::string_view, std::uint16_t> layers_;
};

NetTerminalResult<std::vector<PhysicalSyntheticNetTerminalCommodityV0>> expected_commodities(
    const LayoutIrV0& layout, const TrackGraph& g, const CommodityGraph& c) {
  const AnchorIndex index(layout, g);
  std::vector<PhysicalSyntheticNetTerminalCommodityV0> out;
  out.reserve(c.commodities.size());
  for (const auto& commodity : c.commodities) {
    auto driver = index.anchor(commodity.logic_net, commodity.driver);
    if (!driver) return std::unexpected(std::move(driver.error()));
    PhysicalSyntheticNetTerminalCommodityV0 next{commodity.logic_net, std::move(*driver), {}};
    next.sinks.reserve(commodity.sinks.size());
    for (const auto& sink : commodity.sinks) {
      auto anchor = index.anchor(commodity.logic_net, sink);
      if (!anchor) return std::unexpected(std::move(anchor.error()));
      next.sinks.push_back(std::move(*anchor));
    }
    out.push_back(std::move(next));
  }
  return out;
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (layout_ir) return out + "(" + layout_ir->message() + ")";
  if (route_demand_track_graph) return out + "(" + route_demand_track_graph->message() + ")";
  if (net_demand_commodity_graph) return out + "(" + net_demand_commodity_graph->message() + ")";
  if (!text.empty()) return out + "(" + text + ")";
  if (kind == Kind::SinksNotCanonical || kind == Kind::TopPortPadNotFound) out += "(" + std::to_string(net) + ")";
  return out;
}

NetTerminalResult<void> validate_anchor(const Anchor& anchor, bool sink, AnchorSeen& seen) {
  if (!seen.endpoints.insert(physical_net_demand::endpoint_key(anchor.endpoint))) {
    return fail(Kind::DuplicateEndpoint);
  }
  if (anchor.endpoint.index() != anchor.geometry.index()) return fail(Kind::InvalidAnchorGeometry);
  if (const auto* d = std::get_if<ep::PinDemand>(&anchor.endpoint)) {
    const auto& g = std::get<geo::PinDemandAccess>(anchor.geometry);
    if (!is_text(g.layer_id)) return fail(Kind::InvalidText, "geometry.layer_id");
    if (d->demand_ordinal > kMaxDemandOrdinal || g.layer_ordinal > kMaxLayerOrdinal ||
        !detail::within_bound(g.access_point.x) || !detail::within_bound(g.access_point.y) ||
        (d->logic_pin == Pin::Output) == sink) {
      return fail(Kind::InvalidAnchorGeometry);
    }
    const std::uint64_t pair = (std::uint64_t{d->logic_cell} << 8) | static_cast<std::uint8_t>(d->logic_pin);
    const bool fresh_ordinal = seen.ordinals.insert(d->demand_ordinal).second;
    const bool fresh_pair = seen.cell_pins.insert(pair).second;
    if (!fresh_ordinal || !fresh_pair) return fail(Kind::InvalidAnchorGeometry);
    return {};
  }
  const auto& t = std::get<ep::TopPort>(anchor.endpoint);
  const auto& g = std::get<geo::TopPortPadPin>(anchor.geometry);
  if (!is_text(t.port_name)) return fail(Kind::InvalidText, "endpoint.port_name");
  if (!is_text(g.reservation_id)) return fail(Kind::InvalidText, "geometry.reservation_id");
  if (!is_text(g.pad_id)) return fail(Kind::InvalidText, "geometry.pad_id");
  if (!is_text(g.pad_master_id)) return fail(Kind::InvalidText, "geometry.pad_master_id");
  if (!is_text(g.pin_name)) return fail(Kind::InvalidText, "geometry.pin_name");
  if (!is_text(g.layer_id)) return fail(Kind::InvalidText, "geometry.layer_id");
  if (t.bit_index > kMaxBitIndex || g.layer_ordinal > kMaxLayerOrdinal || !detail::proper_rect(g.pin_bounds)) {
    return fail(Kind::InvalidAnchorGeometry);
  }
  if (g.pad_id.size() != 4 + g.reservation_id.size() || !g.pad_id.starts_with("pad/") ||
      std::string_view(g.pad_id).substr(4) != g.reservation_id) {
    return fail(Kind::InvalidAnchorGeometry);
  }
  return {};
}

NetTerminalResult<void> validate_layer_binding(const std::vector<layout_ir::RoutingLayerV0>& layers,
                                               const std::vector<PhysicalQualifiedRoutingTrackPatternV0>& patterns) {
  if (layers.size() != patterns.size()) return fail(Kind::InputMismatch);
  std::unordered_map<std::uint16_t, const layout_ir::RoutingLayerV0*> by_ordinal;
  by_ordinal.reserve(layers.size());
  for (const auto& layer : layers) by_ordinal.emplace(layer.ordinal, &layer);
  for (const auto& p : patterns) {
    const auto found = by_ordinal.find(p.layer_ordinal);
    if (found == by_ordinal.end() || found->second->id != p.layer_id ||
        found->second->preferred_direction != p.preferred_direction) {
      return fail(Kind::InputMismatch);
    }
  }
  return {};
}

NetTerminalResult<void> validate_connectivity_binding(
    const std::vector<layout_ir::LayoutNetV0>& nets,
    const std::vector<physical_net_demand::PhysicalSyntheticNetDemandCommodityV0>& commodities) {
  if (nets.size() != commodities.size()) return fail(Kind::InputMismatch);
  std::unordered_map<std::uint32_t, std::size_t> first_net;
  first_net.reserve(nets.size());
  for (std::size_t i = 0; i < nets.size(); ++i) first_net.emplace(nets[i].logic_net, i);
  std::vector<layout_ir::LayoutEndpointV0> expected;
  std::vector<layout_ir::LayoutEndpointV0> found;
  for (const auto& c : commodities) {
    const auto net = first_net.find(c.logic_net);
    if (net == first_net.end()) return fail(Kind::InputMismatch);
    const auto& endpoints = nets[net->second].endpoints;
    if (endpoints.size() != 1 + c.sinks.size()) return fail(Kind::InputMismatch);
    expected.clear();
    expected.push_back(to_layout_endpoint(c.driver));
    for (const auto& s : c.sinks) expected.push_back(to_layout_endpoint(s));
    found.assign(endpoints.begin(), endpoints.end());
    std::sort(expected.begin(), expected.end(), layout_ir::endpoint_less);
    std::sort(found.begin(), found.end(), layout_ir::endpoint_less);
    if (expected != found) return fail(Kind::InputMismatch);
  }
  return {};
}

NetTerminalResult<void> validate_source_binding(const LayoutIrV0& layout, const TrackGraph& g,
                                                const CommodityGraph& c) {
  if (auto v = layout.validate(); !v) return fail_layout(std::move(v.error()));
  if (auto v = g.validate(); !v) return fail_track_graph(std::move(v.error()));
  if (auto v = c.validate(); !v) return fail_commodity_graph(std::move(v.error()));
  for (const auto& net : layout.nets) {
    if (!net.routed_segments.empty()) return fail(Kind::LayoutIrAlreadyRouted);
  }
  if (c.deterministic_seed != g.deterministic_seed) return fail(Kind::InputMismatch);
  if (c.logic_netlist_sha256 != layout.input_logic.content_sha256) return fail(Kind::InputMismatch);
  auto identity = track_graph_identity(g);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (*identity != c.route_demand_track_graph_sha256) return fail(Kind::InputMismatch);
  if (auto v = validate_layer_binding(layout.routing_layers, g.track_patterns); !v) return v;
  return validate_connectivity_binding(layout.nets, c.commodities);
}

NetTerminalResult<Anchor> expected_anchor(const LayoutIrV0& layout, const TrackGraph& g, std::uint32_t logic_net,
                                          const Endpoint& endpoint) {
  return AnchorIndex(layout, g).anchor(logic_net, endpoint);
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

NetTerminalResult<void> Doc::validate() const {
  if (schema != kNetTerminalAnchorGraphSchemaV0) return fail(Kind::UnsupportedSchema, schema);
  if (!is_text(producer.id)) return fail(Kind::InvalidText, "producer.id");
  if (!is_text(producer.version)) return fail(Kind::InvalidText, "producer.version");
  if (!is_text(producer.algorithm_id)) return fail(Kind::InvalidText, "producer.algorithm_id");
  if (!is_text(producer.algorithm_version)) return fail(Kind::InvalidText, "producer.algorithm_version");
  if (!detail::is_digest(layout_ir_sha256)) return fail(Kind::InvalidSha256, "layout_ir_sha256");
  if (!detail::is_digest(route_demand_track_graph_sha256)) {
    return fail(Kind::InvalidSha256, "route_demand_track_graph_sha256");
  }
  if (!detail::is_digest(net_demand_commodity_graph_sha256)) {
    return fail(Kind::InvalidSha256, "net_demand_commodity_graph_sha256");
  }
  if (commodities.size() > kMaxCommodities) return fail(Kind::TooManyCommodities);
  AnchorSeen seen;
  seen.reserve(physical_net_demand::bounded_endpoint_count(commodities, kMaxAnchors));
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < commodities.size(); ++i) {
    const auto& c = commodities[i];
    if (c.logic_net != i) return fail(Kind::CommodityNotCanonical);
    if (auto v = validate_anchor(c.driver, false, seen); !v) return v;
    if (++count > kMaxAnchors) return fail(Kind::TooManyAnchors);
    for (std::size_t s = 1; s < c.sinks.size(); ++s) {
      if (physical_net_demand::compare_endpoints(c.sinks[s - 1].endpoint, c.sinks[s].endpoint) >= 0) {
        return fail_net(Kind::SinksNotCanonical, c.logic_net);
      }
    }
    for (const auto& sink : c.sinks) {
      if (auto v = validate_anchor(sink, true, seen); !v) return v;
      if (++count > kMaxAnchors) return fail(Kind::TooManyAnchors);
    }
  }
  return {};
}

NetTerminalResult<void> Doc::validate_against_inputs(const LayoutIrV0& layout, const TrackGraph& g,
                                                     const CommodityGraph& c) const {
  if (auto v = validate(); !v) return v;
  if (auto v = validate_source_binding(layout, g, c); !v) return v;
  if (deterministic_seed != c.deterministic_seed) return fail(Kind::InputMismatch);
  auto layout_sha = layout_identity(layout);
  if (!layout_sha) return std::unexpected(std::move(layout_sha.error()));
  if (*layout_sha != layout_ir_sha256) return fail(Kind::InputMismatch);
  auto graph_sha = track_graph_identity(g);
  if (!graph_sha) return std::unexpected(std::move(graph_sha.error()));
  if (*graph_sha != route_demand_track_graph_sha256) return fail(Kind::InputMismatch);
  auto commodity_sha = commodity_graph_identity(c);
  if (!commodity_sha) return std::unexpected(std::move(commodity_sha.error()));
  if (*commodity_sha != net_demand_commodity_graph_sha256) return fail(Kind::InputMismatch);
  auto expected = expected_commodities(layout, g, c);
  if (!expected) return std::unexpected(std::move(expected.error()));
  if (*expected != commodities) return fail(Kind::InputMismatch);
  return {};
}

NetTerminalResult<Doc> Doc::derive(const LayoutIrV0& layout, const TrackGraph& g, const CommodityGraph& c,
                                   PhysicalNetTerminalAnchorGraphProducerV0 producer) {
  if (auto v = validate_source_binding(layout, g, c); !v) return std::unexpected(std::move(v.error()));
  Doc doc;
  doc.schema = std::string(kNetTerminalAnchorGraphSchemaV0);
  doc.deterministic_seed = c.deterministic_seed;
  auto layout_sha = layout_identity(layout);
  if (!layout_sha) return std::unexpected(std::move(layout_sha.error()));
  doc.layout_ir_sha256 = std::move(*layout_sha);
  auto graph_sha = track_graph_identity(g);
  if (!graph_sha) return std::unexpected(std::move(graph_sha.error()));
  doc.route_demand_track_graph_sha256 = std::move(*graph_sha);
  auto commodity_sha = commodity_graph_identity(c);
  if (!commodity_sha) return std::unexpected(std::move(commodity_sha.error()));
  doc.net_demand_commodity_graph_sha256 = std::move(*commodity_sha);
  auto commodities = expected_commodities(layout, g, c);
  if (!commodities) return std::unexpected(std::move(commodities.error()));
  doc.commodities = std::move(*commodities);
  doc.producer = std::move(producer);
  if (auto v = doc.validate_against_inputs(layout, g, c); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

NetTerminalResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

NetTerminalResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_net_terminal
