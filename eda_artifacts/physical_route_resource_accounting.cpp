// The route resource accounting: its own rules in their fixed order, and
// its derivation from a route tree by a sweep of every track line.
#include "eda_artifacts/physical_route_resource_accounting.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

#include "base/num/checked.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_route_resource_accounting {

namespace {

using Error = PhysicalRouteResourceAccountingError;
using Kind = PhysicalRouteResourceAccountingErrorKind;
using Doc = PhysicalSyntheticRouteResourceAccountingV0;
using Wire = PhysicalSyntheticWireResourceAccountingV0;
using Via = PhysicalSyntheticViaResourceAccountingV0;
using TrackGraph = PhysicalSyntheticRouteDemandTrackGraphV0;
using Tree = PhysicalSyntheticRouteTreeV0;
using State = physical_bounded_route_search_result::PhysicalSyntheticRouteSearchStateV0;
namespace tr = physical_bounded_route_search_result::route_search_transition;

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text), std::nullopt, std::nullopt});
}
std::unexpected<Error> fail_tree(PhysicalRouteTreeError e) {
  return std::unexpected(Error{Kind::RouteTree, {}, std::move(e), std::nullopt});
}
std::unexpected<Error> fail_graph(PhysicalRouteDemandTrackGraphError e) {
  return std::unexpected(Error{Kind::TrackGraph, {}, std::nullopt, std::move(e)});
}

// The nets, demand and counts of one resource.
bool valid_occupancy(const std::vector<std::uint32_t>& nets, std::uint32_t demand, std::uint32_t capacity,
                     std::uint32_t overflow) {
  if (demand < capacity) return false;
  if (nets.empty()) return false;
  for (std::size_t i = 1; i < nets.size(); ++i) {
    if (nets[i - 1] >= nets[i]) return false;
  }
  return nets.size() == demand && capacity == 1 && overflow == demand - capacity;
}

auto wire_key(const Wire& w) {
  return std::tuple<std::uint16_t, std::string_view, std::uint32_t, std::int64_t, std::int64_t>{
      w.layer_ordinal, w.layer_id, w.track_ordinal, w.along_start_dbu, w.along_end_dbu};
}
auto via_key(const Via& v) {
  return std::tuple<std::uint16_t, std::uint16_t, std::string_view, std::int64_t, std::int64_t>{
      v.lower_layer_ordinal, v.upper_layer_ordinal, v.via_rule_id, v.x_dbu, v.y_dbu};
}

struct WireLineKey {
  std::uint16_t layer_ordinal;
  std::string_view layer_id;
  std::uint32_t track_ordinal;
  friend auto operator<=>(const WireLineKey&, const WireLineKey&) = default;
};
struct WireInterval {
  std::int64_t start;
  std::int64_t end;
  std::uint32_t logic_net;
};
struct ViaSiteKey {
  std::uint16_t lower_layer_ordinal;
  std::uint16_t upper_layer_ordinal;
  std::string_view via_rule_id;
  std::int64_t x_dbu;
  std::int64_t y_dbu;
  friend auto operator<=>(const ViaSiteKey&, const ViaSiteKey&) = default;
};

// Counts entries against the record limit: overflow or more than the limit.
AccountingResult<void> add_entries(std::uint64_t& total, std::uint64_t n) {
  if (total > std::numeric_limits<std::uint64_t>::max() - n) return fail(Kind::LimitExceeded);
  total += n;
  if (total > kRecordLimit) return fail(Kind::LimitExceeded);
  return {};
}

// One track line swept: its intervals cut at every endpoint into spans.
// The events are sorted by (coordinate, net) and summed per pair, exactly
// the ordered event map, without a node per entry.
AccountingResult<void> sweep_line(const WireLineKey& key, const std::vector<WireInterval>& intervals,
                                  std::vector<Wire>& spans, std::uint64_t& entries) {
  struct Event {
    std::int64_t at;
    std::uint32_t net;
    std::int64_t change;
  };
  std::vector<Event> events;
  events.reserve(2 * intervals.size());
  for (const auto& i : intervals) {
    events.push_back({i.start, i.logic_net, 1});
    events.push_back({i.end, i.logic_net, -1});
  }
  std::sort(events.begin(), events.end(),
            [](const Event& a, const Event& b) { return std::pair{a.at, a.net} < std::pair{b.at, b.net}; });
  std::map<std::uint32_t, std::uint64_t> active;
  std::optional<std::int64_t> previous;
  std::size_t i = 0;
  while (i < events.size()) {
    const std::int64_t c = events[i].at;
    if (previous && !active.empty() && *previous < c) {
      const std::uint64_t n = active.size();
      if (auto v = add_entries(entries, n); !v) return v;
      Wire w{std::string(key.layer_id), key.layer_ordinal, key.track_ordinal, *previous, c, {}, 0, 1, 0};
      w.occupying_logic_nets.reserve(n);
      for (const auto& [net, count] : active) w.occupying_logic_nets.push_back(net);
      w.demand_count = static_cast<std::uint32_t>(n);
      w.overflow_count = w.demand_count - 1;
      spans.push_back(std::move(w));
      if (spans.size() > kRecordLimit) return fail(Kind::LimitExceeded);
    }
    while (i < events.size() && events[i].at == c) {
      const std::uint32_t net = events[i].net;
      std::int64_t d = 0;
      for (; i < events.size() && events[i].at == c && events[i].net == net; ++i) {
        if ((events[i].change > 0 && d > std::numeric_limits<std::int64_t>::max() - events[i].change) ||
            (events[i].change < 0 && d < kInt64Min - events[i].change)) {
          return fail(Kind::ArithmeticOverflow);
        }
        d += events[i].change;
      }
      if (d <= 0) {
        if (d == kInt64Min) return fail(Kind::ArithmeticOverflow);
        const auto removed = static_cast<std::uint64_t>(-d);
        auto it = active.find(net);
        if (it == active.end() || it->second < removed) return fail(Kind::InvalidTreeEdge);
        it->second -= removed;
        if (it->second == 0) active.erase(it);
      } else {
        auto& count = active[net];
        if (count > std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(d)) {
          return fail(Kind::ArithmeticOverflow);
        }
        count += static_cast<std::uint64_t>(d);
      }
    }
    previous = c;
  }
  if (!active.empty()) return fail(Kind::InvalidTreeEdge);
  return {};
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (route_tree) return out + "(" + route_tree->message() + ")";
  if (track_graph) return out + "(" + track_graph->message() + ")";
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

AccountingResult<void> validate_via_sites(const std::vector<Via>& sites) {
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const Via& v = sites[i];
    if (!detail::is_identifier(v.via_rule_id)) return fail(Kind::InvalidIdentifier, "via_sites.via_rule_id");
    if (v.lower_layer_ordinal == 65535 || v.upper_layer_ordinal != v.lower_layer_ordinal + 1) {
      return fail(Kind::InvalidResourceRecord);
    }
    if (!detail::within_bound(v.x_dbu) || !detail::within_bound(v.y_dbu)) return fail(Kind::InvalidResourceRecord);
    if (i > 0 && !(via_key(sites[i - 1]) < via_key(v))) return fail(Kind::RecordsOutOfOrder);
    if (!valid_occupancy(v.occupying_logic_nets, v.demand_count, v.capacity_count, v.overflow_count)) {
      return fail(Kind::InvalidResourceRecord);
    }
  }
  return {};
}

AccountingResult<void> validate_output_limits(const std::vector<Wire>& wire_spans, const std::vector<Via>& via_sites) {
  const std::uint64_t records = std::uint64_t{wire_spans.size()} + via_sites.size();
  std::uint64_t entries = 0;
  for (const auto& w : wire_spans) entries += w.occupying_logic_nets.size();
  for (const auto& v : via_sites) entries += v.occupying_logic_nets.size();
  // Vector sizes in memory cannot overflow 64 bits when summed.
  if (records > kRecordLimit || entries > kRecordLimit) return fail(Kind::LimitExceeded);
  return {};
}

AccountingResult<StatePoint> state_point(const State& s, const std::vector<PhysicalQualifiedRoutingTrackPatternV0>& patterns) {
  const std::uint16_t l = s.layer_ordinal;
  if (l >= patterns.size() || patterns[l].layer_ordinal != l || patterns[l].layer_id != s.layer_id ||
      s.track_ordinal >= patterns[l].count) {
    return fail(Kind::StateOutsideTrackGraph);
  }
  const auto& p = patterns[l];
  const auto product = quor_base::num::mul<std::uint64_t>(s.track_ordinal, p.pitch_dbu);
  if (!product || *product >= (std::uint64_t{1} << 63)) return fail(Kind::ArithmeticOverflow);
  const auto across = quor_base::num::add<std::int64_t>(static_cast<std::int64_t>(*product), p.origin_dbu);
  if (!across || !detail::within_bound(*across)) return fail(Kind::ArithmeticOverflow);
  if (p.preferred_direction == layout_ir::RoutingDirectionV0::Horizontal) return StatePoint{s.along_coordinate_dbu, *across};
  return StatePoint{*across, s.along_coordinate_dbu};
}

AccountingResult<void> add_event(EventMap& events, std::int64_t coordinate, std::uint32_t net, std::int64_t change) {
  auto& entry = events[coordinate][net];
  if ((change > 0 && entry > std::numeric_limits<std::int64_t>::max() - change) ||
      (change < 0 && entry < kInt64Min - change)) {
    return fail(Kind::ArithmeticOverflow);
  }
  entry += change;
  return {};
}

AccountingResult<void> validate_source_binding(const Tree& tree, const TrackGraph& g) {
  if (auto v = tree.validate(); !v) return fail_tree(std::move(v.error()));
  if (auto v = g.validate(); !v) return fail_graph(std::move(v.error()));
  if (tree.deterministic_seed != g.deterministic_seed) return fail(Kind::SourceMismatch);
  auto identity = g.content_sha256();
  if (!identity) return fail_graph(std::move(identity.error()));
  if (*identity != tree.route_demand_track_graph_sha256) return fail(Kind::SourceMismatch);
  return {};
}

AccountingResult<Doc> materialize_validated(const Tree& tree, const TrackGraph& g,
                                            PhysicalRouteResourceAccountingProducerV0 producer) {
  std::map<WireLineKey, std::vector<WireInterval>> lines;
  std::map<ViaSiteKey, std::vector<std::uint32_t>> vias;
  std::uint64_t edges = 0;
  for (const auto& net : tree.nets) {
    for (const auto& node : net.nodes) {
      if (auto p = state_point(node.state, g.track_patterns); !p) return std::unexpected(std::move(p.error()));
    }
    for (const auto& edge : net.edges) {
      if (edges >= kRecordLimit) return fail(Kind::LimitExceeded);
      if (edge.parent_node_ordinal >= net.nodes.size() || edge.child_node_ordinal >= net.nodes.size()) {
        return fail(Kind::InvalidTreeEdge);
      }
      const State& a = net.nodes[edge.parent_node_ordinal].state;
      const State& b = net.nodes[edge.child_node_ordinal].state;
      if (edge.transition.index() <= 1) {
        const std::int64_t lo = std::min(a.along_coordinate_dbu, b.along_coordinate_dbu);
        const std::int64_t hi = std::max(a.along_coordinate_dbu, b.along_coordinate_dbu);
        if (!(lo < hi)) return fail(Kind::InvalidTreeEdge);
        lines[WireLineKey{a.layer_ordinal, a.layer_id, a.track_ordinal}].push_back({lo, hi, net.logic_net});
      } else {
        const std::string& rule = edge.transition.index() == 2 ? std::get<tr::ViaLower>(edge.transition).via_rule_id
                                                               : std::get<tr::ViaUpper>(edge.transition).via_rule_id;
        const std::uint16_t lo = std::min(a.layer_ordinal, b.layer_ordinal);
        const std::uint16_t hi = std::max(a.layer_ordinal, b.layer_ordinal);
        const physical_route_demand::PhysicalSyntheticTrackGraphViaEdgeV0* match = nullptr;
        for (const auto& e : g.via_edges) {
          if (e.via_rule_id == rule && e.lower_layer_ordinal == lo && e.upper_layer_ordinal == hi) {
            match = &e;
            break;
          }
        }
        if (match == nullptr) return fail(Kind::InvalidViaEdge);
        auto pa = state_point(a, g.track_patterns);
        if (!pa) return std::unexpected(std::move(pa.error()));
        auto pb = state_point(b, g.track_patterns);
        if (!pb) return std::unexpected(std::move(pb.error()));
        if (*pa != *pb) return fail(Kind::InvalidViaEdge);
        vias[ViaSiteKey{lo, hi, match->via_rule_id, pa->x, pa->y}].push_back(net.logic_net);
      }
      ++edges;
    }
  }
  Doc doc;
  std::uint64_t entries = 0;
  for (const auto& [key, intervals] : lines) {
    if (auto v = sweep_line(key, intervals, doc.wire_spans, entries); !v) return std::unexpected(std::move(v.error()));
  }
  for (auto& [key, nets] : vias) {
    std::sort(nets.begin(), nets.end());
    nets.erase(std::unique(nets.begin(), nets.end()), nets.end());
    if (auto v = add_entries(entries, nets.size()); !v) return std::unexpected(std::move(v.error()));
    if (nets.size() > std::numeric_limits<std::uint32_t>::max()) return fail(Kind::ArithmeticOverflow);
    if (nets.empty()) return fail(Kind::InvalidResourceRecord);
    const auto n = static_cast<std::uint32_t>(nets.size());
    doc.via_sites.push_back({std::string(key.via_rule_id), key.lower_layer_ordinal, key.upper_layer_ordinal, key.x_dbu,
                             key.y_dbu, std::move(nets), n, 1, n - 1});
  }
  doc.schema = std::string(kRouteResourceAccountingSchemaV0);
  doc.producer = std::move(producer);
  doc.deterministic_seed = tree.deterministic_seed;
  auto tree_sha = tree.content_sha256();
  if (!tree_sha) return fail_tree(std::move(tree_sha.error()));
  doc.route_tree_sha256 = std::move(*tree_sha);
  auto graph_sha = g.content_sha256();
  if (!graph_sha) return fail_graph(std::move(graph_sha.error()));
  doc.route_demand_track_graph_sha256 = std::move(*graph_sha);
  doc.capacity_model_id = std::string(kCapacityModelId);
  if (auto v = validate_output_limits(doc.wire_spans, doc.via_sites); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

AccountingResult<void> Doc::validate() const {
  if (schema != kRouteResourceAccountingSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (!detail::is_identifier(producer.id)) return fail(Kind::InvalidIdentifier, "producer.id");
  if (!detail::is_identifier(producer.version)) return fail(Kind::InvalidIdentifier, "producer.version");
  if (!detail::is_identifier(producer.algorithm_id)) return fail(Kind::InvalidIdentifier, "producer.algorithm_id");
  if (!detail::is_identifier(producer.algorithm_version)) {
    return fail(Kind::InvalidIdentifier, "producer.algorithm_version");
  }
  if (producer.algorithm_id != kAccountingAlgorithmId || producer.algorithm_version != kAccountingAlgorithmVersion) {
    return fail(Kind::ProducerMismatch);
  }
  if (!detail::is_digest(route_tree_sha256)) return fail(Kind::InvalidSha256, "route_tree_sha256");
  if (!detail::is_digest(route_demand_track_graph_sha256)) {
    return fail(Kind::InvalidSha256, "route_demand_track_graph_sha256");
  }
  if (capacity_model_id != kCapacityModelId) return fail(Kind::CapacityModelMismatch);
  for (std::size_t i = 0; i < wire_spans.size(); ++i) {
    const Wire& w = wire_spans[i];
    if (!detail::is_identifier(w.layer_id)) return fail(Kind::InvalidIdentifier, "wire_spans.layer_id");
    if (!detail::within_bound(w.along_start_dbu) || w.along_end_dbu == kInt64Min ||
        !(w.along_start_dbu < w.along_end_dbu) || !detail::within_bound(w.along_end_dbu)) {
      return fail(Kind::InvalidResourceRecord);
    }
    if (i > 0 && !(wire_key(wire_spans[i - 1]) < wire_key(w))) return fail(Kind::RecordsOutOfOrder);
    if (!valid_occupancy(w.occupying_logic_nets, w.demand_count, w.capacity_count, w.overflow_count)) {
      return fail(Kind::InvalidResourceRecord);
    }
  }
  if (auto v = validate_via_sites(via_sites); !v) return v;
  return validate_output_limits(wire_spans, via_sites);
}

AccountingResult<Doc> Doc::derive(const Tree& tree, const TrackGraph& g,
                                  PhysicalRouteResourceAccountingProducerV0 producer) {
  if (auto v = validate_source_binding(tree, g); !v) return std::unexpected(std::move(v.error()));
  auto doc = materialize_validated(tree, g, std::move(producer));
  if (!doc) return doc;
  if (auto v = doc->validate(); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

AccountingResult<void> Doc::validate_against_tree_and_graph(const Tree& tree, const TrackGraph& g) const {
  if (auto v = validate(); !v) return v;
  if (auto v = validate_source_binding(tree, g); !v) return v;
  auto again = materialize_validated(tree, g, producer);
  if (!again) return std::unexpected(std::move(again.error()));
  if (*again != *this) return fail(Kind::SourceMismatch);
  return {};
}

AccountingResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

AccountingResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_route_resource_accounting
