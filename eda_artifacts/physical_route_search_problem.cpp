// The route search problem: terminal domains from anchors, routing
// blockages from the layout, the document's own rules in their fixed order
// and its agreement with the four inputs.
#include "eda_artifacts/physical_route_search_problem.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_route_search_problem {

namespace {

using Error = PhysicalRouteSearchProblemError;
using Kind = PhysicalRouteSearchProblemErrorKind;
using Doc = PhysicalSyntheticRouteSearchProblemV0;
using Domain = PhysicalSyntheticRouteSearchTerminalDomainV0;
using TrackGraph = PhysicalSyntheticRouteDemandTrackGraphV0;
using CommodityGraph = PhysicalSyntheticNetDemandCommodityGraphV0;
using AnchorGraph = PhysicalSyntheticNetTerminalAnchorGraphV0;
using layout_ir::LayoutBlockageKindV0;
using layout_ir::LayoutIrV0;
using layout_ir::RoutingDirectionV0;
using Pin = layout_ir::LogicPinV0;
namespace ep = physical_net_demand::net_demand_endpoint;
namespace geo = physical_net_terminal::net_terminal_geometry;

constexpr std::size_t kMaxViaTransitions = 255;
constexpr std::size_t kMaxBlockages = 4096;
constexpr std::size_t kMaxCommodities = 65536;
constexpr std::uint64_t kMaxTerminalDomains = 262144;
constexpr std::uint32_t kDemandOrdinalLimit = 16384;
constexpr std::uint32_t kBitIndexLimit = 65536;
constexpr std::uint16_t kMaxLayerOrdinal = 255;
constexpr std::uint64_t kTrackRangeLimit = std::uint64_t{1} << 20;

Error make(Kind kind) { return Error{kind, {}, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}; }
std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  Error e = make(kind);
  e.text = std::string(text);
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
std::unexpected<Error> fail_anchor_graph(PhysicalNetTerminalAnchorGraphError inner) {
  Error e = make(Kind::NetTerminalAnchorGraph);
  e.net_terminal_anchor_graph = std::move(inner);
  return std::unexpected(std::move(e));
}

bool is_text(std::string_view s) { return layout_ir::is_layout_identifier(s); }

// The anchor graph's cross-check, its already-routed layout reported as our own.
RouteSearchProblemResult<void> check_anchor_graph(const AnchorGraph& a, const LayoutIrV0& layout, const TrackGraph& g,
                                                  const CommodityGraph& c) {
  auto v = a.validate_against_inputs(layout, g, c);
  if (v) return {};
  if (v.error().kind == physical_net_terminal::PhysicalNetTerminalAnchorGraphErrorKind::LayoutIrAlreadyRouted) {
    return fail(Kind::LayoutIrAlreadyRouted);
  }
  return fail_anchor_graph(std::move(v.error()));
}

// The four input identities, in document order.
struct Identities {
  std::string layout;
  std::string track_graph;
  std::string commodity_graph;
  std::string anchor_graph;
};
RouteSearchProblemResult<Identities> input_identities(const LayoutIrV0& layout, const TrackGraph& g,
                                                      const CommodityGraph& c, const AnchorGraph& a) {
  Identities out;
  auto l = layout.content_sha256();
  if (!l) return fail_layout(std::move(l.error()));
  out.layout = std::move(*l);
  auto tg = g.content_sha256();
  if (!tg) return fail_track_graph(std::move(tg.error()));
  out.track_graph = std::move(*tg);
  auto cg = c.content_sha256();
  if (!cg) return fail_commodity_graph(std::move(cg.error()));
  out.commodity_graph = std::move(*cg);
  auto ag = a.content_sha256();
  if (!ag) return fail_anchor_graph(std::move(ag.error()));
  out.anchor_graph = std::move(*ag);
  return out;
}

RouteSearchProblemResult<std::vector<PhysicalSyntheticRouteSearchCommodityV0>> expected_commodities(
    const TrackGraph& g, const AnchorGraph& a) {
  std::vector<PhysicalSyntheticRouteSearchCommodityV0> out;
  out.reserve(a.commodities.size());
  for (const auto& c : a.commodities) {
    auto driver = expected_terminal_domain(g, c.driver);
    if (!driver) return std::unexpected(std::move(driver.error()));
    PhysicalSyntheticRouteSearchCommodityV0 next{c.logic_net, std::move(*driver), {}};
    next.sinks.reserve(c.sinks.size());
    for (const auto& sink : c.sinks) {
      auto domain = expected_terminal_domain(g, sink);
      if (!domain) return std::unexpected(std::move(domain.error()));
      next.sinks.push_back(std::move(*domain));
    }
    out.push_back(std::move(next));
  }
  return out;
}

RouteSearchProblemResult<void> validate_via_transitions(const std::vector<PhysicalSyntheticTrackGraphViaEdgeV0>& vias) {
  if (vias.size() > kMaxViaTransitions) return fail(Kind::TooManyLegalViaTransitions);
  std::unordered_set<std::string_view> rules;
  rules.reserve(vias.size());
  for (std::size_t i = 0; i < vias.size(); ++i) {
    const auto& v = vias[i];
    if (!is_text(v.via_rule_id)) return fail(Kind::InvalidText, "legal_via_transitions.via_rule_id");
    if (!is_text(v.lower_layer_id)) return fail(Kind::InvalidText, "legal_via_transitions.lower_layer_id");
    if (!is_text(v.upper_layer_id)) return fail(Kind::InvalidText, "legal_via_transitions.upper_layer_id");
    if (!rules.insert(v.via_rule_id).second) return fail(Kind::LegalViaTransitionsNotCanonical);
    if (i > 0 && v.lower_layer_ordinal <= vias[i - 1].lower_layer_ordinal) {
      return fail(Kind::LegalViaTransitionsNotCanonical);
    }
    if (v.lower_layer_ordinal == 65535 || v.upper_layer_ordinal != v.lower_layer_ordinal + 1 ||
        v.upper_layer_ordinal > kMaxLayerOrdinal || v.upper_layer_id == v.lower_layer_id) {
      return fail(Kind::InvalidLegalViaTransition);
    }
  }
  return {};
}

RouteSearchProblemResult<void> validate_blockages(const std::vector<layout_ir::LayoutBlockageV0>& blockages) {
  if (blockages.size() > kMaxBlockages) return fail(Kind::TooManyRoutingBlockages);
  for (std::size_t i = 0; i < blockages.size(); ++i) {
    const auto& b = blockages[i];
    if (!is_text(b.id)) return fail(Kind::InvalidText, "routing_blockages.id");
    if (b.kind != LayoutBlockageKindV0::Routing || (i > 0 && !(blockages[i - 1].id < b.id)) ||
        !detail::proper_rect(b.bounds)) {
      return fail(Kind::InvalidRoutingBlockage);
    }
  }
  return {};
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (layout_ir) return out + "(" + layout_ir->message() + ")";
  if (route_demand_track_graph) return out + "(" + route_demand_track_graph->message() + ")";
  if (net_demand_commodity_graph) return out + "(" + net_demand_commodity_graph->message() + ")";
  if (net_terminal_anchor_graph) return out + "(" + net_terminal_anchor_graph->message() + ")";
  if (!text.empty()) return out + "(" + text + ")";
  if (kind == Kind::SinksNotCanonical) out += "(" + std::to_string(net) + ")";
  return out;
}

std::vector<layout_ir::LayoutBlockageV0> expected_routing_blockages(
    const std::vector<layout_ir::LayoutBlockageV0>& blockages) {
  std::vector<layout_ir::LayoutBlockageV0> out;
  for (const auto& b : blockages) {
    if (b.kind == LayoutBlockageKindV0::Routing) out.push_back(b);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const layout_ir::LayoutBlockageV0& a, const layout_ir::LayoutBlockageV0& b) { return a.id < b.id; });
  return out;
}

RouteSearchProblemResult<Domain> expected_terminal_domain(const TrackGraph& g,
                                                          const PhysicalSyntheticNetTerminalAnchorV0& anchor) {
  const auto& patterns = g.track_patterns;
  const auto* pin = std::get_if<ep::PinDemand>(&anchor.endpoint);
  const auto* access = std::get_if<geo::PinDemandAccess>(&anchor.geometry);
  if (pin != nullptr && access != nullptr) {
    const std::uint32_t i = pin->demand_ordinal;
    if (i >= g.pin_demands.size()) return fail(Kind::InputMismatch);
    const auto& d = g.pin_demands[i];
    if (d.demand_ordinal != i || d.logic_cell != pin->logic_cell || d.logic_pin != pin->logic_pin ||
        d.layer_id != access->layer_id || d.layer_ordinal != access->layer_ordinal ||
        d.access_point != access->access_point) {
      return fail(Kind::InputMismatch);
    }
    const std::uint16_t l = access->layer_ordinal;
    if (l >= patterns.size() || patterns[l].layer_id != access->layer_id || patterns[l].layer_ordinal != l) {
      return fail(Kind::InputMismatch);
    }
    const std::int64_t along =
        patterns[l].preferred_direction == RoutingDirectionV0::Horizontal ? access->access_point.x
                                                                          : access->access_point.y;
    return Domain{anchor.endpoint, access->layer_id, l, d.track_ordinal, 1, along, along};
  }
  const auto* port = std::get_if<ep::TopPort>(&anchor.endpoint);
  const auto* pad = std::get_if<geo::TopPortPadPin>(&anchor.geometry);
  if (port == nullptr || pad == nullptr) return fail(Kind::InputMismatch);
  const std::uint16_t l = pad->layer_ordinal;
  if (l >= patterns.size() || patterns[l].layer_id != pad->layer_id || patterns[l].layer_ordinal != l) {
    return fail(Kind::InputMismatch);
  }
  const auto& t = patterns[l];
  const auto& r = pad->pin_bounds;
  const bool horizontal = t.preferred_direction == RoutingDirectionV0::Horizontal;
  const std::int64_t cross_min = horizontal ? r.y_min : r.x_min;
  const std::int64_t cross_max = horizontal ? r.y_max : r.x_max;
  const std::int64_t along_min = horizontal ? r.x_min : r.y_min;
  const std::int64_t along_max = horizontal ? r.x_max : r.y_max;
  if (t.count == 0 || cross_min > cross_max || t.pitch_dbu == 0 || cross_max < t.origin_dbu) {
    return fail(Kind::TerminalOutsideTracks);
  }
  // Exact: the differences of two 64-bit values need 65 bits.
  using i128 = __int128;
  const i128 pitch = static_cast<i128>(t.pitch_dbu);
  i128 first = 0;
  if (cross_min > t.origin_dbu) {
    const i128 d = static_cast<i128>(cross_min) - t.origin_dbu;
    first = d / pitch + (d % pitch != 0 ? 1 : 0);
  }
  const i128 floor_last = (static_cast<i128>(cross_max) - t.origin_dbu) / pitch;
  const i128 last = std::min<i128>(floor_last, static_cast<i128>(t.count) - 1);
  if (last < first || first >= t.count) return fail(Kind::TerminalOutsideTracks);
  if (first > std::numeric_limits<std::uint32_t>::max() || last > std::numeric_limits<std::uint32_t>::max()) {
    return fail(Kind::ArithmeticOverflow);
  }
  return Domain{anchor.endpoint,
                pad->layer_id,
                l,
                static_cast<std::uint32_t>(first),
                static_cast<std::uint32_t>(last - first + 1),
                along_min,
                along_max};
}

RouteSearchProblemResult<void> validate_terminal_domain(const Domain& domain, bool sink, TerminalSeen& seen) {
  if (!seen.endpoints.insert(physical_net_demand::endpoint_key(domain.endpoint))) {
    return fail(Kind::DuplicateTerminalEndpoint);
  }
  if (const auto* d = std::get_if<ep::PinDemand>(&domain.endpoint)) {
    if (d->demand_ordinal >= kDemandOrdinalLimit || domain.track_count != 1 || (d->logic_pin == Pin::Output) == sink) {
      return fail(Kind::InvalidTerminalDomain);
    }
    if (!seen.ordinals.insert(d->demand_ordinal).second) return fail(Kind::InvalidTerminalDomain);
    const std::uint64_t pair = (std::uint64_t{d->logic_cell} << 8) | static_cast<std::uint8_t>(d->logic_pin);
    if (!seen.cell_pins.insert(pair).second) return fail(Kind::InvalidTerminalDomain);
  } else {
    const auto& t = std::get<ep::TopPort>(domain.endpoint);
    if (!is_text(t.port_name)) return fail(Kind::InvalidText, "terminal_domain.endpoint.port_name");
    if (t.bit_index >= kBitIndexLimit) return fail(Kind::InvalidTerminalDomain);
  }
  if (!is_text(domain.layer_id)) return fail(Kind::InvalidText, "terminal_domain.layer_id");
  const std::uint64_t end = std::uint64_t{domain.first_track_ordinal} + domain.track_count;
  if (end > std::numeric_limits<std::uint32_t>::max()) return fail(Kind::ArithmeticOverflow);
  if (domain.layer_ordinal > kMaxLayerOrdinal || domain.track_count == 0 || end > kTrackRangeLimit ||
      domain.along_track_min_dbu > domain.along_track_max_dbu || !detail::within_bound(domain.along_track_min_dbu) ||
      !detail::within_bound(domain.along_track_max_dbu)) {
    return fail(Kind::InvalidTerminalDomain);
  }
  return {};
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

std::optional<std::uint64_t> Doc::connection_count() const {
  std::uint64_t total = 0;
  for (const auto& c : commodities) {
    if (c.sinks.size() > std::numeric_limits<std::uint64_t>::max() - total) return std::nullopt;
    total += c.sinks.size();
  }
  return total;
}

RouteSearchProblemResult<void> Doc::validate() const {
  if (schema != kRouteSearchProblemSchemaV0) return fail(Kind::UnsupportedSchema, schema);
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
  if (!detail::is_digest(net_terminal_anchor_graph_sha256)) {
    return fail(Kind::InvalidSha256, "net_terminal_anchor_graph_sha256");
  }
  if (auto v = validate_via_transitions(legal_via_transitions); !v) return v;
  if (auto v = validate_blockages(routing_blockages); !v) return v;
  if (commodities.size() > kMaxCommodities) return fail(Kind::TooManyCommodities);
  TerminalSeen seen;
  seen.reserve(physical_net_demand::bounded_endpoint_count(commodities, kMaxTerminalDomains));
  std::uint64_t count = 0;
  auto grow = [&count]() -> RouteSearchProblemResult<void> {
    if (count >= kMaxTerminalDomains) return fail(Kind::TooManyTerminalDomains);
    ++count;
    return {};
  };
  for (std::size_t p = 0; p < commodities.size(); ++p) {
    const auto& c = commodities[p];
    if (c.logic_net != p) return fail(Kind::CommodityLogicNetMismatch);
    if (auto v = validate_terminal_domain(c.driver, false, seen); !v) return v;
    if (auto v = grow(); !v) return v;
    for (std::size_t s = 1; s < c.sinks.size(); ++s) {
      if (physical_net_demand::compare_endpoints(c.sinks[s - 1].endpoint, c.sinks[s].endpoint) >= 0) {
        Error e = make(Kind::SinksNotCanonical);
        e.net = c.logic_net;
        return std::unexpected(std::move(e));
      }
    }
    for (const auto& sink : c.sinks) {
      if (auto v = validate_terminal_domain(sink, true, seen); !v) return v;
      if (auto v = grow(); !v) return v;
    }
  }
  return {};
}

RouteSearchProblemResult<void> Doc::validate_against_inputs(const LayoutIrV0& layout, const TrackGraph& g,
                                                            const CommodityGraph& c, const AnchorGraph& a) const {
  if (auto v = validate(); !v) return v;
  if (auto v = check_anchor_graph(a, layout, g, c); !v) return v;
  if (deterministic_seed != a.deterministic_seed) return fail(Kind::InputMismatch);
  auto ids = input_identities(layout, g, c, a);
  if (!ids) return std::unexpected(std::move(ids.error()));
  if (ids->layout != layout_ir_sha256 || ids->track_graph != route_demand_track_graph_sha256 ||
      ids->commodity_graph != net_demand_commodity_graph_sha256 ||
      ids->anchor_graph != net_terminal_anchor_graph_sha256) {
    return fail(Kind::InputMismatch);
  }
  if (legal_via_transitions != g.via_edges) return fail(Kind::InputMismatch);
  if (routing_blockages != expected_routing_blockages(layout.blockages)) return fail(Kind::InputMismatch);
  auto expected = expected_commodities(g, a);
  if (!expected) return std::unexpected(std::move(expected.error()));
  if (*expected != commodities) return fail(Kind::InputMismatch);
  return {};
}

RouteSearchProblemResult<Doc> Doc::derive(const LayoutIrV0& layout, const TrackGraph& g, const CommodityGraph& c,
                                          const AnchorGraph& a, PhysicalRouteSearchProblemProducerV0 producer) {
  if (auto v = check_anchor_graph(a, layout, g, c); !v) return std::unexpected(std::move(v.error()));
  Doc doc;
  doc.schema = std::string(kRouteSearchProblemSchemaV0);
  doc.deterministic_seed = a.deterministic_seed;
  auto ids = input_identities(layout, g, c, a);
  if (!ids) return std::unexpected(std::move(ids.error()));
  doc.layout_ir_sha256 = std::move(ids->layout);
  doc.route_demand_track_graph_sha256 = std::move(ids->track_graph);
  doc.net_demand_commodity_graph_sha256 = std::move(ids->commodity_graph);
  doc.net_terminal_anchor_graph_sha256 = std::move(ids->anchor_graph);
  doc.legal_via_transitions = g.via_edges;
  doc.routing_blockages = expected_routing_blockages(layout.blockages);
  auto commodities = expected_commodities(g, a);
  if (!commodities) return std::unexpected(std::move(commodities.error()));
  doc.commodities = std::move(*commodities);
  doc.producer = std::move(producer);
  if (auto v = doc.validate_against_inputs(layout, g, c, a); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

RouteSearchProblemResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

RouteSearchProblemResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_route_search_problem
