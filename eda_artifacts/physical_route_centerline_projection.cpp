// The route centerline projection: the binding of its four inputs, one
// wire or via per tree edge, its own rules in their fixed order and the
// cross-check by re-derivation.
#include "eda_artifacts/physical_route_centerline_projection.hpp"

#include <limits>

#include "base/num/checked.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_route_centerline_projection {

namespace {

using Error = PhysicalRouteCenterlineProjectionError;
using Kind = PhysicalRouteCenterlineProjectionErrorKind;
using Doc = PhysicalSyntheticRouteCenterlineProjectionV0;
using TrackGraph = PhysicalSyntheticRouteDemandTrackGraphV0;
using Tree = PhysicalSyntheticRouteTreeV0;
using Summary = PhysicalSyntheticRouteCongestionSummaryV0;
using Certificate = PhysicalSyntheticRouteCongestionScreeningCertificateV0;
using layout_ir::DbuPointV0;
namespace tr = physical_bounded_route_search_result::route_search_transition;
namespace ce = centerline_edge;

constexpr std::size_t kMaxNets = 65536;
constexpr std::uint64_t kMaxEdges = std::uint64_t{1} << 23;
constexpr std::uint16_t kMaxLayerOrdinal = 255;
constexpr std::uint32_t kMaxTrackOrdinal = (std::uint32_t{1} << 20) - 1;

Error make(Kind kind) { return Error{kind, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt}; }
std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  Error e = make(kind);
  e.text = std::string(text);
  return std::unexpected(std::move(e));
}
std::unexpected<Error> fail_graph(PhysicalRouteDemandTrackGraphError inner) {
  Error e = make(Kind::TrackGraph);
  e.track_graph = std::move(inner);
  return std::unexpected(std::move(e));
}
std::unexpected<Error> fail_tree(PhysicalRouteTreeError inner) {
  Error e = make(Kind::RouteTree);
  e.route_tree = std::move(inner);
  return std::unexpected(std::move(e));
}
std::unexpected<Error> fail_summary(PhysicalRouteCongestionSummaryError inner) {
  Error e = make(Kind::CongestionSummary);
  e.congestion_summary = std::move(inner);
  return std::unexpected(std::move(e));
}
std::unexpected<Error> fail_screening(PhysicalRouteCongestionScreeningError inner) {
  Error e = make(Kind::CongestionScreening);
  e.congestion_screening = std::move(inner);
  return std::unexpected(std::move(e));
}

bool is_text(std::string_view s) { return layout_ir::is_layout_identifier(s); }
bool point_in_bound(const DbuPointV0& p) { return detail::within_bound(p.x) && detail::within_bound(p.y); }

// The three identities the binding compares, failures as each input's.
struct Identities {
  std::string graph, tree, summary;
};
CenterlineResult<Identities> identities(const TrackGraph& g, const Tree& t, const Summary& s) {
  Identities out;
  auto a = g.content_sha256();
  if (!a) return fail_graph(std::move(a.error()));
  out.graph = std::move(*a);
  auto b = t.content_sha256();
  if (!b) return fail_tree(std::move(b.error()));
  out.tree = std::move(*b);
  auto c = s.content_sha256();
  if (!c) return fail_summary(std::move(c.error()));
  out.summary = std::move(*c);
  return out;
}

CenterlineResult<void> validate_edges(const PhysicalSyntheticNetRouteCenterlineV0& net) {
  for (std::size_t p = 0; p < net.edges.size(); ++p) {
    const auto& edge = net.edges[p];
    if (const auto* w = std::get_if<ce::Wire>(&edge)) {
      if (w->source_edge_ordinal != p) return fail(Kind::EdgeOrdinalMismatch);
      if (!is_text(w->layer_id)) return fail(Kind::InvalidIdentifier, "edges.wire.layer_id");
      const bool same_x = w->start.x == w->end.x;
      const bool same_y = w->start.y == w->end.y;
      if (w->parent_node_ordinal == w->child_node_ordinal || w->layer_ordinal > kMaxLayerOrdinal ||
          w->track_ordinal > kMaxTrackOrdinal || !point_in_bound(w->start) || !point_in_bound(w->end) ||
          same_x == same_y || w->length_dbu == 0) {
        return fail(Kind::InvalidWireEdge);
      }
      auto d = point_distance(w->start, w->end);
      if (!d) return std::unexpected(std::move(d.error()));
      if (*d != w->length_dbu) return fail(Kind::InvalidWireEdge);
    } else {
      const auto& v = std::get<ce::Via>(edge);
      if (v.source_edge_ordinal != p) return fail(Kind::EdgeOrdinalMismatch);
      if (!is_text(v.via_rule_id)) return fail(Kind::InvalidIdentifier, "edges.via.via_rule_id");
      if (!is_text(v.lower_layer_id)) return fail(Kind::InvalidIdentifier, "edges.via.lower_layer_id");
      if (!is_text(v.upper_layer_id)) return fail(Kind::InvalidIdentifier, "edges.via.upper_layer_id");
      if (v.parent_node_ordinal == v.child_node_ordinal || v.lower_layer_ordinal > kMaxLayerOrdinal ||
          v.upper_layer_ordinal > kMaxLayerOrdinal || v.upper_layer_ordinal != v.lower_layer_ordinal + 1 ||
          v.lower_layer_id == v.upper_layer_id || !point_in_bound(v.at)) {
        return fail(Kind::InvalidViaEdge);
      }
    }
  }
  return {};
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (track_graph) return out + "(" + track_graph->message() + ")";
  if (route_tree) return out + "(" + route_tree->message() + ")";
  if (congestion_summary) return out + "(" + congestion_summary->message() + ")";
  if (congestion_screening) return out + "(" + congestion_screening->message() + ")";
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

CenterlineResult<DbuPointV0> state_point(const PhysicalSyntheticRouteSearchStateV0& s,
                                         const std::vector<PhysicalQualifiedRoutingTrackPatternV0>& patterns) {
  const std::uint16_t i = s.layer_ordinal;
  if (i >= patterns.size()) return fail(Kind::StateOutsideTrackGraph);
  const auto& t = patterns[i];
  if (t.layer_ordinal != i || t.layer_id != s.layer_id || s.track_ordinal >= t.count) {
    return fail(Kind::StateOutsideTrackGraph);
  }
  const auto product = quor_base::num::mul<std::uint64_t>(s.track_ordinal, t.pitch_dbu);
  if (!product || *product >= (std::uint64_t{1} << 63)) return fail(Kind::ArithmeticOverflow);
  const auto across = quor_base::num::add<std::int64_t>(t.origin_dbu, static_cast<std::int64_t>(*product));
  if (!across || !detail::within_bound(*across)) return fail(Kind::ArithmeticOverflow);
  const DbuPointV0 p = t.preferred_direction == layout_ir::RoutingDirectionV0::Vertical
                           ? DbuPointV0{*across, s.along_coordinate_dbu}
                           : DbuPointV0{s.along_coordinate_dbu, *across};
  if (!point_in_bound(p)) return fail(Kind::StateOutsideTrackGraph);
  return p;
}

CenterlineResult<std::uint64_t> point_distance(const DbuPointV0& a, const DbuPointV0& b) {
  auto span = [](std::int64_t u, std::int64_t v) {
    return u > v ? static_cast<std::uint64_t>(u) - static_cast<std::uint64_t>(v)
                 : static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(u);
  };
  const std::uint64_t dx = span(a.x, b.x);
  const std::uint64_t dy = span(a.y, b.y);
  if (dx > std::numeric_limits<std::uint64_t>::max() - dy) return fail(Kind::ArithmeticOverflow);
  return dx + dy;
}

CenterlineResult<void> validate_source_binding(const TrackGraph& g, const Tree& t, const Summary& s,
                                               const Certificate& c) {
  if (auto v = g.validate(); !v) return fail_graph(std::move(v.error()));
  if (auto v = t.validate(); !v) return fail_tree(std::move(v.error()));
  if (auto v = s.validate(); !v) return fail_summary(std::move(v.error()));
  if (auto v = c.validate_against_summary(s); !v) return fail_screening(std::move(v.error()));
  auto ids = identities(g, t, s);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const std::uint64_t seed = g.deterministic_seed;
  if (t.deterministic_seed != seed || s.deterministic_seed != seed || c.deterministic_seed != seed ||
      t.route_demand_track_graph_sha256 != ids->graph || s.route_demand_track_graph_sha256 != ids->graph ||
      c.route_demand_track_graph_sha256 != ids->graph || s.route_tree_sha256 != ids->tree ||
      c.route_tree_sha256 != ids->tree || c.route_congestion_summary_sha256 != ids->summary) {
    return fail(Kind::InputMismatch);
  }
  return {};
}

CenterlineResult<Doc> materialize_validated(const TrackGraph& g, const Tree& t, const Summary& s, const Certificate& c,
                                            PhysicalRouteCenterlineProjectionProducerV0 producer) {
  Doc doc;
  doc.nets.reserve(t.nets.size());
  std::uint64_t count = 0;
  for (const auto& tree_net : t.nets) {
    PhysicalSyntheticNetRouteCenterlineV0 net{tree_net.logic_net, {}};
    net.edges.reserve(tree_net.edges.size());
    for (std::size_t p = 0; p < tree_net.edges.size(); ++p) {
      const auto& edge = tree_net.edges[p];
      if (count == kMaxEdges) return fail(Kind::LimitExceeded);
      if (edge.parent_node_ordinal >= tree_net.nodes.size() || edge.child_node_ordinal >= tree_net.nodes.size()) {
        return fail(Kind::TreeNodeOutOfRange);
      }
      const auto& parent = tree_net.nodes[edge.parent_node_ordinal].state;
      const auto& child = tree_net.nodes[edge.child_node_ordinal].state;
      auto pp = state_point(parent, g.track_patterns);
      if (!pp) return std::unexpected(std::move(pp.error()));
      auto cp = state_point(child, g.track_patterns);
      if (!cp) return std::unexpected(std::move(cp.error()));
      if (edge.transition.index() <= 1) {
        const std::uint64_t length = edge.transition.index() == 0
                                         ? std::get<tr::WireNegative>(edge.transition).length_dbu
                                         : std::get<tr::WirePositive>(edge.transition).length_dbu;
        if (*pp == *cp || (pp->x != cp->x && pp->y != cp->y)) return fail(Kind::InvalidWireEdge);
        auto d = point_distance(*pp, *cp);
        if (!d) return std::unexpected(std::move(d.error()));
        if (length != *d) return fail(Kind::InvalidWireEdge);
        net.edges.push_back(ce::Wire{p, edge.parent_node_ordinal, edge.child_node_ordinal, parent.layer_id,
                                     parent.layer_ordinal, parent.track_ordinal, *pp, *cp, *d});
      } else {
        const std::string& rule = edge.transition.index() == 2
                                      ? std::get<tr::ViaLower>(edge.transition).via_rule_id
                                      : std::get<tr::ViaUpper>(edge.transition).via_rule_id;
        const std::uint16_t lo = std::min(parent.layer_ordinal, child.layer_ordinal);
        const std::uint16_t hi = std::max(parent.layer_ordinal, child.layer_ordinal);
        const physical_route_demand::PhysicalSyntheticTrackGraphViaEdgeV0* match = nullptr;
        for (const auto& e : g.via_edges) {
          if (e.via_rule_id == rule && e.lower_layer_ordinal == lo && e.upper_layer_ordinal == hi) {
            match = &e;
            break;
          }
        }
        if (match == nullptr || *pp != *cp) return fail(Kind::InvalidViaEdge);
        net.edges.push_back(ce::Via{p, edge.parent_node_ordinal, edge.child_node_ordinal, match->via_rule_id,
                                    match->lower_layer_id, lo, match->upper_layer_id, hi, *pp});
      }
      ++count;
    }
    doc.nets.push_back(std::move(net));
  }
  doc.schema = std::string(kCenterlineProjectionSchemaV0);
  doc.producer = std::move(producer);
  doc.deterministic_seed = t.deterministic_seed;
  auto tree_sha = t.content_sha256();
  if (!tree_sha) return fail_tree(std::move(tree_sha.error()));
  doc.route_tree_sha256 = std::move(*tree_sha);
  auto graph_sha = g.content_sha256();
  if (!graph_sha) return fail_graph(std::move(graph_sha.error()));
  doc.route_demand_track_graph_sha256 = std::move(*graph_sha);
  auto summary_sha = s.content_sha256();
  if (!summary_sha) return fail_summary(std::move(summary_sha.error()));
  doc.route_congestion_summary_sha256 = std::move(*summary_sha);
  auto certificate_sha = c.content_sha256();
  if (!certificate_sha) return fail_screening(std::move(certificate_sha.error()));
  doc.route_congestion_screening_certificate_sha256 = std::move(*certificate_sha);
  return doc;
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

CenterlineResult<void> Doc::validate() const {
  if (schema != kCenterlineProjectionSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (!is_text(producer.id)) return fail(Kind::InvalidIdentifier, "producer.id");
  if (!is_text(producer.version)) return fail(Kind::InvalidIdentifier, "producer.version");
  if (!is_text(producer.algorithm_id)) return fail(Kind::InvalidIdentifier, "producer.algorithm_id");
  if (!is_text(producer.algorithm_version)) return fail(Kind::InvalidIdentifier, "producer.algorithm_version");
  if (producer.algorithm_id != kCenterlineAlgorithmId || producer.algorithm_version != kCenterlineAlgorithmVersion) {
    return fail(Kind::ProducerMismatch);
  }
  if (!detail::is_digest(route_tree_sha256)) return fail(Kind::InvalidSha256, "route_tree_sha256");
  if (!detail::is_digest(route_demand_track_graph_sha256)) {
    return fail(Kind::InvalidSha256, "route_demand_track_graph_sha256");
  }
  if (!detail::is_digest(route_congestion_summary_sha256)) {
    return fail(Kind::InvalidSha256, "route_congestion_summary_sha256");
  }
  if (!detail::is_digest(route_congestion_screening_certificate_sha256)) {
    return fail(Kind::InvalidSha256, "route_congestion_screening_certificate_sha256");
  }
  if (nets.size() > kMaxNets) return fail(Kind::LimitExceeded);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < nets.size(); ++i) {
    if (i > 0 && nets[i - 1].logic_net >= nets[i].logic_net) return fail(Kind::NetsOutOfOrder);
    total += nets[i].edges.size();
    if (total > kMaxEdges) return fail(Kind::LimitExceeded);
    if (auto v = validate_edges(nets[i]); !v) return v;
  }
  return {};
}

CenterlineResult<Doc> Doc::derive(const TrackGraph& g, const Tree& t, const Summary& s, const Certificate& c,
                                  PhysicalRouteCenterlineProjectionProducerV0 producer) {
  if (auto v = validate_source_binding(g, t, s, c); !v) return std::unexpected(std::move(v.error()));
  auto doc = materialize_validated(g, t, s, c, std::move(producer));
  if (!doc) return doc;
  if (auto v = doc->validate(); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

CenterlineResult<void> Doc::validate_against_inputs(const TrackGraph& g, const Tree& t, const Summary& s,
                                                    const Certificate& c) const {
  if (auto v = validate(); !v) return v;
  if (auto v = validate_source_binding(g, t, s, c); !v) return v;
  auto again = materialize_validated(g, t, s, c, producer);
  if (!again) return std::unexpected(std::move(again.error()));
  if (*again != *this) return fail(Kind::InputMismatch);
  return {};
}

CenterlineResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

CenterlineResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_route_centerline_projection
