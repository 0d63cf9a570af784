// The route tree: one net's structural rules, the document's rules, the
// merge of witness paths into trees and the cross-check by recomputation.
#include "eda_artifacts/physical_route_tree.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_route_tree {

namespace {

using Error = PhysicalRouteTreeError;
using Kind = PhysicalRouteTreeErrorKind;
using Doc = PhysicalSyntheticRouteTreeV0;
using Net = PhysicalSyntheticNetRouteTreeV0;
using State = PhysicalSyntheticRouteSearchStateV0;
using Transition = PhysicalSyntheticRouteSearchTransitionV0;
using SearchResult = PhysicalSyntheticBoundedRouteSearchResultV0;
namespace br = physical_bounded_route_search_result;
namespace tr = br::route_search_transition;

constexpr std::size_t kMaxNets = 65536;
constexpr std::uint64_t kMaxNodes = std::uint64_t{1} << 23;
constexpr std::uint16_t kMaxLayerOrdinal = 255;
constexpr std::uint32_t kMaxTrackOrdinal = (std::uint32_t{1} << 20) - 1;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text), 0, std::nullopt});
}
std::unexpected<Error> fail_net(Kind kind, std::uint32_t logic_net) {
  return std::unexpected(Error{kind, {}, logic_net, std::nullopt});
}
std::unexpected<Error> fail_result(PhysicalBoundedRouteSearchResultError e) {
  return std::unexpected(Error{Kind::SearchResult, {}, 0, std::move(e)});
}
// An input's identity failure, in the search result's own variant for it.
std::unexpected<Error> fail_input(br::PhysicalBoundedRouteSearchResultErrorKind kind, auto inner) {
  PhysicalBoundedRouteSearchResultError e{kind, {}, std::nullopt, std::nullopt, std::nullopt};
  if constexpr (std::is_same_v<decltype(inner), physical_route_search_problem::PhysicalRouteSearchProblemError>) {
    e.search_problem = std::move(inner);
  } else if constexpr (std::is_same_v<decltype(inner), physical_route_search_policy::PhysicalRouteSearchPolicyError>) {
    e.search_policy = std::move(inner);
  } else {
    e.track_graph = std::move(inner);
  }
  return fail_result(std::move(e));
}

bool is_text(std::string_view s) { return layout_ir::is_layout_identifier(s); }

// Does the transition lead from p to c?
RouteTreeResult<void> check_edge(const State& p, const State& c, const Transition& t) {
  if (t.index() <= 1) {
    const std::uint64_t length =
        t.index() == 0 ? std::get<tr::WireNegative>(t).length_dbu : std::get<tr::WirePositive>(t).length_dbu;
    if (p.layer_id != c.layer_id || p.layer_ordinal != c.layer_ordinal || p.track_ordinal != c.track_ordinal) {
      return fail(Kind::InvalidEdge);
    }
    // Node states lie within 10^15, so the difference is exact.
    const std::int64_t delta = c.along_coordinate_dbu - p.along_coordinate_dbu;
    const bool forward = t.index() == 1 ? delta > 0 : delta < 0;
    const std::uint64_t span = delta < 0 ? static_cast<std::uint64_t>(-delta) : static_cast<std::uint64_t>(delta);
    if (!forward || span != length) return fail(Kind::InvalidEdge);
    return {};
  }
  const bool down = t.index() == 2;
  const std::string& rule = down ? std::get<tr::ViaLower>(t).via_rule_id : std::get<tr::ViaUpper>(t).via_rule_id;
  if (!is_text(rule)) return fail(Kind::InvalidIdentifier, "edges.transition.via_rule_id");
  const bool ok = down ? (p.layer_ordinal != 0 && c.layer_ordinal + 1 == p.layer_ordinal)
                       : (c.layer_ordinal == p.layer_ordinal + 1);
  if (!ok) return fail(Kind::InvalidEdge);
  return {};
}

// The four input identities, each failure in the search result's variant.
struct Identities {
  std::string problem, policy, track_graph, result;
};
RouteTreeResult<Identities> identities(const PhysicalSyntheticRouteSearchProblemV0& problem,
                                       const PhysicalSyntheticRouteSearchPolicyV0& policy,
                                       const PhysicalSyntheticRouteDemandTrackGraphV0& g, const SearchResult& r) {
  using RK = br::PhysicalBoundedRouteSearchResultErrorKind;
  Identities out;
  auto p = problem.content_sha256();
  if (!p) return fail_input(RK::SearchProblem, std::move(p.error()));
  out.problem = std::move(*p);
  auto q = policy.content_sha256();
  if (!q) return fail_input(RK::SearchPolicy, std::move(q.error()));
  out.policy = std::move(*q);
  auto t = g.content_sha256();
  if (!t) return fail_input(RK::TrackGraph, std::move(t.error()));
  out.track_graph = std::move(*t);
  auto s = r.content_sha256();
  if (!s) return fail_result(std::move(s.error()));
  out.result = std::move(*s);
  return out;
}

// One net's witnesses merged into a tree. The distinct states are found by
// one sort of all the net's states, so every later check works on node
// ordinals in flat arrays; the checks still run witness by witness, step
// by step, so the first failure is the one the merge order meets first.
RouteTreeResult<Net> merge_net(std::uint32_t logic_net, const PhysicalSyntheticNetDemandEndpointV0& driver,
                               const std::vector<const br::PhysicalSyntheticRouteConnectionWitnessV0*>& witnesses) {
  const auto not_a_tree = [logic_net] { return fail_net(Kind::WitnessesNotATree, logic_net); };
  if (witnesses.front()->path.states.empty()) return not_a_tree();
  const State& root = witnesses.front()->path.states.front();

  // Every state of every witness, numbered by its distinct value in state order.
  std::vector<const State*> all;
  for (const auto* w : witnesses) {
    for (const auto& st : w->path.states) all.push_back(&st);
  }
  std::vector<std::uint32_t> order(all.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t x, std::uint32_t y) { return br::compare_states(*all[x], *all[y]) < 0; });
  std::vector<std::uint32_t> node_of(all.size());
  std::vector<const State*> distinct;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i == 0 || *all[order[i]] != *all[order[i - 1]]) {
      if (distinct.size() > std::numeric_limits<std::uint32_t>::max()) return fail(Kind::CountOverflow);
      distinct.push_back(all[order[i]]);
    }
    node_of[order[i]] = static_cast<std::uint32_t>(distinct.size() - 1);
  }
  const std::size_t n = distinct.size();
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> parent(n, kNone);
  std::vector<const Transition*> step_into(n, nullptr);  // the transition of the one edge into each node
  std::vector<std::uint32_t> stamp(n, kNone);            // the witness that last visited each node
  std::vector<std::uint8_t> reached(n, 0);               // merged so far
  std::size_t merged = 0;
  std::uint32_t root_node = kNone;
  std::vector<std::pair<const PhysicalSyntheticNetDemandEndpointV0*, std::uint32_t>> sinks;
  std::size_t base = 0;
  for (std::size_t wi = 0; wi < witnesses.size(); ++wi) {
    const auto* w = witnesses[wi];
    const auto& states = w->path.states;
    const auto& transitions = w->path.transitions;
    if (states.empty() || states.front() != root) return fail_net(Kind::WitnessRootMismatch, logic_net);
    for (std::size_t i = 0; i < states.size(); ++i) {
      const std::uint32_t v = node_of[base + i];
      if (stamp[v] == wi) return not_a_tree();
      stamp[v] = static_cast<std::uint32_t>(wi);
      if (!reached[v]) {
        reached[v] = 1;
        ++merged;
      }
    }
    if (root_node == kNone) root_node = node_of[base];
    const std::size_t k = std::min(transitions.size(), states.size() - 1);
    for (std::size_t i = 0; i < k; ++i) {
      const std::uint32_t p = node_of[base + i];
      const std::uint32_t c = node_of[base + i + 1];
      if (c == root_node) return not_a_tree();
      if (parent[c] == kNone) {
        parent[c] = p;
        step_into[c] = &transitions[i];
      } else if (parent[c] != p || *step_into[c] != transitions[i]) {
        return not_a_tree();
      }
    }
    sinks.emplace_back(&w->sink, node_of[base + states.size() - 1]);
    base += states.size();
  }
  std::size_t edges = 0;
  for (std::size_t v = 0; v < n; ++v) {
    if (v == root_node) {
      if (parent[v] != kNone) return not_a_tree();
    } else if (parent[v] == kNone) {
      return not_a_tree();
    } else {
      ++edges;
    }
  }
  if (edges + 1 != n || merged != n) return not_a_tree();

  Net net;
  net.logic_net = logic_net;
  net.driver = driver;
  net.root_node_ordinal = root_node;
  net.nodes.reserve(n);
  for (std::size_t v = 0; v < n; ++v) net.nodes.push_back({static_cast<std::uint32_t>(v), *distinct[v]});
  // Edges by (parent, child): children taken in ascending order, placed by
  // a counting sort on the parent.
  std::vector<std::uint32_t> slot(n + 1, 0);
  for (std::size_t v = 0; v < n; ++v) {
    if (parent[v] != kNone) ++slot[parent[v] + 1];
  }
  for (std::size_t v = 0; v < n; ++v) slot[v + 1] += slot[v];
  std::vector<std::uint32_t> child_at(edges);
  for (std::size_t v = 0; v < n; ++v) {
    if (parent[v] != kNone) child_at[slot[parent[v]]++] = static_cast<std::uint32_t>(v);
  }
  net.edges.reserve(edges);
  for (const std::uint32_t v : child_at) net.edges.push_back({parent[v], v, *step_into[v]});
  net.sink_attachments.reserve(sinks.size());
  for (const auto& [sink, at] : sinks) net.sink_attachments.push_back({*sink, at});
  std::stable_sort(net.sink_attachments.begin(), net.sink_attachments.end(), [](const auto& x, const auto& y) {
    return physical_net_demand::compare_endpoints(x.sink, y.sink) < 0;
  });
  if (auto v = validate_net_tree(net); !v) return std::unexpected(std::move(v.error()));
  return net;
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (search_result) return out + "(" + search_result->message() + ")";
  if (kind == Kind::WitnessRootMismatch || kind == Kind::WitnessesNotATree) {
    return out + "(" + std::to_string(logic_net) + ")";
  }
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

RouteTreeResult<void> validate_endpoint(const PhysicalSyntheticNetDemandEndpointV0& endpoint) {
  const auto* t = std::get_if<physical_net_demand::net_demand_endpoint::TopPort>(&endpoint);
  if (t != nullptr && !is_text(t->port_name)) return fail(Kind::InvalidIdentifier, "endpoint.port_name");
  return {};
}

RouteTreeResult<void> validate_net_tree(const Net& net) {
  const std::size_t n = net.nodes.size();
  if (n == 0 || net.sink_attachments.empty() || net.root_node_ordinal >= n) return fail(Kind::InvalidTreeShape);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > std::numeric_limits<std::uint32_t>::max()) return fail(Kind::CountOverflow);
    const auto& node = net.nodes[i];
    if (node.node_ordinal != i) return fail(Kind::NodesOutOfOrder);
    if (i > 0 && br::compare_states(net.nodes[i - 1].state, node.state) >= 0) return fail(Kind::NodesOutOfOrder);
    const auto& s = node.state;
    if (!is_text(s.layer_id)) return fail(Kind::InvalidIdentifier, "nodes.state.layer_id");
    if (s.layer_ordinal > kMaxLayerOrdinal || s.track_ordinal > kMaxTrackOrdinal ||
        !detail::within_bound(s.along_coordinate_dbu)) {
      return fail(Kind::StateOutOfRange);
    }
  }
  std::vector<std::uint8_t> incoming(n, 0);
  for (std::size_t e = 0; e < net.edges.size(); ++e) {
    const auto& edge = net.edges[e];
    const std::uint32_t p = edge.parent_node_ordinal;
    const std::uint32_t c = edge.child_node_ordinal;
    if (e > 0) {
      const auto& prev = net.edges[e - 1];
      if (!(std::pair{prev.parent_node_ordinal, prev.child_node_ordinal} < std::pair{p, c})) {
        return fail(Kind::EdgesOutOfOrder);
      }
    }
    if (p >= n || p == c || c >= n) return fail(Kind::InvalidEdge);
    if (auto v = check_edge(net.nodes[p].state, net.nodes[c].state, edge.transition); !v) return v;
    if (incoming[c] == 255) return fail(Kind::InvalidTreeShape);
    ++incoming[c];
  }
  if (net.edges.size() + 1 != n) return fail(Kind::InvalidTreeShape);
  for (std::size_t i = 0; i < n; ++i) {
    if (incoming[i] != (i == net.root_node_ordinal ? 0 : 1)) return fail(Kind::InvalidTreeShape);
  }
  // Edges ascend by parent, so each node's children are one run of them.
  std::vector<std::uint32_t> first_child(n + 1, 0);
  for (const auto& edge : net.edges) ++first_child[edge.parent_node_ordinal + 1];
  for (std::size_t i = 0; i < n; ++i) first_child[i + 1] += first_child[i];
  std::vector<std::uint8_t> seen(n, 0);
  std::vector<std::uint32_t> stack{net.root_node_ordinal};
  std::size_t visited = 0;
  while (!stack.empty()) {
    const std::uint32_t v = stack.back();
    stack.pop_back();
    if (seen[v]) return fail(Kind::InvalidTreeShape);
    seen[v] = 1;
    ++visited;
    for (std::uint32_t e = first_child[v]; e < first_child[v + 1]; ++e) stack.push_back(net.edges[e].child_node_ordinal);
  }
  if (visited != n) return fail(Kind::InvalidTreeShape);
  std::vector<std::uint8_t> attached(n, 0);
  for (std::size_t i = 0; i < net.sink_attachments.size(); ++i) {
    const auto& a = net.sink_attachments[i];
    if (auto v = validate_endpoint(a.sink); !v) return v;
    if (i > 0 && physical_net_demand::compare_endpoints(net.sink_attachments[i - 1].sink, a.sink) >= 0) {
      return fail(Kind::SinkAttachmentsOutOfOrder);
    }
    if (a.node_ordinal >= n) return fail(Kind::InvalidSinkAttachment);
    attached[a.node_ordinal] = 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (first_child[i] == first_child[i + 1] && !attached[i]) return fail(Kind::InvalidSinkAttachment);
  }
  return {};
}

RouteTreeResult<Doc> materialize_validated(const PhysicalSyntheticRouteSearchProblemV0& problem,
                                           const PhysicalSyntheticRouteSearchPolicyV0& policy,
                                           const PhysicalSyntheticRouteDemandTrackGraphV0& g, const SearchResult& r,
                                           PhysicalRouteTreeProducerV0 producer) {
  std::map<std::uint32_t, std::vector<const br::PhysicalSyntheticRouteConnectionWitnessV0*>> by_net;
  for (const auto& w : r.connections) by_net[w.logic_net].push_back(&w);
  Doc doc;
  for (const auto& c : problem.commodities) {
    if (by_net.empty()) break;
    const auto it = by_net.find(c.logic_net);
    if (it == by_net.end()) continue;
    auto net = merge_net(c.logic_net, c.driver.endpoint, it->second);
    if (!net) return std::unexpected(std::move(net.error()));
    doc.nets.push_back(std::move(*net));
    by_net.erase(it);
  }
  if (!by_net.empty()) return fail(Kind::InputMismatch);
  doc.schema = std::string(kRouteTreeSchemaV0);
  doc.producer = std::move(producer);
  doc.deterministic_seed = r.deterministic_seed;
  auto ids = identities(problem, policy, g, r);
  if (!ids) return std::unexpected(std::move(ids.error()));
  doc.route_search_problem_sha256 = std::move(ids->problem);
  doc.route_search_policy_sha256 = std::move(ids->policy);
  doc.route_demand_track_graph_sha256 = std::move(ids->track_graph);
  doc.bounded_route_search_result_sha256 = std::move(ids->result);
  return doc;
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

RouteTreeResult<void> Doc::validate() const {
  if (schema != kRouteTreeSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (!is_text(producer.id)) return fail(Kind::InvalidIdentifier, "producer.id");
  if (!is_text(producer.version)) return fail(Kind::InvalidIdentifier, "producer.version");
  if (!is_text(producer.algorithm_id)) return fail(Kind::InvalidIdentifier, "producer.algorithm_id");
  if (!is_text(producer.algorithm_version)) return fail(Kind::InvalidIdentifier, "producer.algorithm_version");
  if (producer.algorithm_id != kTreeAlgorithmId || producer.algorithm_version != kTreeAlgorithmVersion) {
    return fail(Kind::ProducerMismatch);
  }
  if (!detail::is_digest(route_search_problem_sha256)) return fail(Kind::InvalidSha256, "route_search_problem_sha256");
  if (!detail::is_digest(route_search_policy_sha256)) return fail(Kind::InvalidSha256, "route_search_policy_sha256");
  if (!detail::is_digest(route_demand_track_graph_sha256)) {
    return fail(Kind::InvalidSha256, "route_demand_track_graph_sha256");
  }
  if (!detail::is_digest(bounded_route_search_result_sha256)) {
    return fail(Kind::InvalidSha256, "bounded_route_search_result_sha256");
  }
  if (nets.size() > kMaxNets) return fail(Kind::LimitExceeded);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < nets.size(); ++i) {
    const auto& net = nets[i];
    if (i > 0 && nets[i - 1].logic_net >= net.logic_net) return fail(Kind::NetsOutOfOrder);
    if (auto v = validate_endpoint(net.driver); !v) return v;
    if (auto v = validate_net_tree(net); !v) return v;
    if (total > std::numeric_limits<std::uint64_t>::max() - net.nodes.size()) return fail(Kind::CountOverflow);
    total += net.nodes.size();
  }
  if (total > kMaxNodes) return fail(Kind::LimitExceeded);
  return {};
}

RouteTreeResult<Doc> Doc::derive(const PhysicalSyntheticRouteSearchProblemV0& problem,
                                 const PhysicalSyntheticRouteSearchPolicyV0& policy,
                                 const PhysicalSyntheticRouteDemandTrackGraphV0& g, const SearchResult& r,
                                 PhysicalRouteTreeProducerV0 producer) {
  if (auto v = r.validate_against_inputs(problem, policy, g); !v) return fail_result(std::move(v.error()));
  if (!r.is_complete()) return fail(Kind::SearchIncomplete);
  auto doc = materialize_validated(problem, policy, g, r, std::move(producer));
  if (!doc) return doc;
  if (auto v = doc->validate(); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

RouteTreeResult<void> Doc::validate_against_inputs(const PhysicalSyntheticRouteSearchProblemV0& problem,
                                                   const PhysicalSyntheticRouteSearchPolicyV0& policy,
                                                   const PhysicalSyntheticRouteDemandTrackGraphV0& g,
                                                   const SearchResult& r) const {
  if (auto v = validate(); !v) return v;
  if (auto v = r.validate_against_inputs(problem, policy, g); !v) return fail_result(std::move(v.error()));
  if (!r.is_complete()) return fail(Kind::SearchIncomplete);
  auto ids = identities(problem, policy, g, r);
  if (!ids) return std::unexpected(std::move(ids.error()));
  if (deterministic_seed != problem.deterministic_seed || deterministic_seed != policy.deterministic_seed ||
      deterministic_seed != g.deterministic_seed || deterministic_seed != r.deterministic_seed ||
      route_search_problem_sha256 != ids->problem || route_search_policy_sha256 != ids->policy ||
      route_demand_track_graph_sha256 != ids->track_graph || bounded_route_search_result_sha256 != ids->result) {
    return fail(Kind::InputMismatch);
  }
  auto again = materialize_validated(problem, policy, g, r, producer);
  if (!again) return std::unexpected(std::move(again.error()));
  if (*again != *this) return fail(Kind::InputMismatch);
  return {};
}

RouteTreeResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

RouteTreeResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_route_tree
