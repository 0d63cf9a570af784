#include "physical_local_runner/optimize_clock_tree.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "base/det/det.hpp"
#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "base/text/text.hpp"
#include "eda_artifacts/physical_single_clock_tree.hpp"
#include "physical_local_runner/two_pin_manhattan_route.hpp"

namespace quor_physical_local_runner {

namespace {

namespace ea = quor_eda_artifacts;
using Error = PhysicalOptimizeClockTreeError;
using Input = PhysicalOptimizeClockTreeInputV1;
using NodeKind = PhysicalOptimizedClockNodeKindV1;
using quor_base::num::i128;

constexpr std::string_view kEngine = "physical";
constexpr std::string_view kImplementation = "quor_physical_local_runner";
// Clusters up to this size are sorted by insertion.
constexpr std::size_t kInsertionSortLimit = 20;

// 1..=128 bytes of ASCII letters, digits and "-./:_".
bool is_clock_identifier(std::string_view id) { return quor_base::text::is_contract_identifier(id, 128, "-./:_"); }

// 1, then times `fanout` `levels` times, held at 65 once it gets there.
std::uint64_t saturated_capacity(std::uint32_t fanout, std::uint32_t levels) {
  std::uint64_t capacity = 1;
  for (std::uint32_t i = 0; i < levels; ++i) {
    capacity *= fanout;
    if (capacity >= kClockTreeCapacityCap) capacity = kClockTreeCapacityCap;
  }
  return capacity;
}

std::expected<std::uint32_t, Error> narrow_u32(std::size_t v) {
  auto n = quor_base::num::narrow<std::uint32_t>(v);
  if (!n) return std::unexpected(Error::ArithmeticOverflow);
  return *n;
}

// x_min + grid * floor((c - x_min) / grid), exactly; nullopt outside i64.
std::optional<std::int64_t> snap_down(i128 c, std::int64_t low, std::uint64_t grid) {
  const i128 g = static_cast<i128>(grid);
  const i128 d = c - static_cast<i128>(low);  // |c|, |low| < 2^63: no overflow
  i128 q = d / g;
  if (d % g != 0 && d < 0) --q;
  i128 product = 0;
  if (__builtin_mul_overflow(q, g, &product)) return std::nullopt;
  i128 snapped = 0;
  if (__builtin_add_overflow(product, static_cast<i128>(low), &snapped)) return std::nullopt;
  if (snapped < static_cast<i128>(std::numeric_limits<std::int64_t>::min()) ||
      snapped > static_cast<i128>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(snapped);
}

// The working state of one derivation: nodes, edges (parent, child) in
// creation order, and the buffers created so far.
class TreeBuilder {
 public:
  TreeBuilder(const Input& input, std::vector<PhysicalOptimizedClockNodeV1> nodes)
      : input_(input), nodes_(std::move(nodes)) {}

  std::expected<void, Error> connect_cluster(std::uint32_t parent, const std::vector<std::size_t>& cluster,
                                             std::uint32_t level);
  std::expected<void, Error> materialize_routes(std::vector<PhysicalOptimizedClockRouteV1>& routes,
                                                std::string& primitive_sha256) const;

  std::vector<PhysicalOptimizedClockNodeV1>& nodes() { return nodes_; }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges() const { return edges_; }

 private:
  const Input& input_;
  std::vector<PhysicalOptimizedClockNodeV1> nodes_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges_;
  std::uint32_t buffers_ = 0;
};

std::expected<void, Error> TreeBuilder::connect_cluster(std::uint32_t parent, const std::vector<std::size_t>& cluster,
                                                        std::uint32_t level) {
  const std::uint32_t fanout = input_.max_fanout;
  const std::uint32_t depth = input_.max_depth;
  if (level >= depth) return std::unexpected(Error::DepthCapacityExceeded);
  const std::size_t k = cluster.size();
  if (k <= fanout) {
    for (std::size_t i : cluster) {
      auto ordinal = narrow_u32(i + 1);
      if (!ordinal) return std::unexpected(ordinal.error());
      nodes_[*ordinal].depth = level + 1;
      edges_.emplace_back(parent, *ordinal);
    }
    return {};
  }
  if (level + 1 == depth) return std::unexpected(Error::DepthCapacityExceeded);
  const std::uint64_t capacity = saturated_capacity(fanout, depth - level - 1);
  const std::uint64_t groups = std::max<std::uint64_t>((k + capacity - 1) / capacity, 2);
  if (groups > fanout) return std::unexpected(Error::DepthCapacityExceeded);

  // Split along the longer side of the bounding box; a square one by the seed.
  std::int64_t min_x = std::numeric_limits<std::int64_t>::max(), max_x = std::numeric_limits<std::int64_t>::min();
  std::int64_t min_y = min_x, max_y = max_x;
  for (std::size_t i : cluster) {
    const DbuPointV0& p = input_.sinks[i].point;
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  const std::uint64_t w = static_cast<std::uint64_t>(max_x) - static_cast<std::uint64_t>(min_x);
  const std::uint64_t h = static_cast<std::uint64_t>(max_y) - static_cast<std::uint64_t>(min_y);
  const bool along_x = w > h || (w == h && (input_.deterministic_seed & 1) == 0);
  std::vector<std::size_t> ordered = cluster;
  auto less = [&](std::size_t a, std::size_t b) {
    return optimize_clock_tree::compare_clock_sinks_along_axis(input_, along_x, a, b) < 0;
  };
  if (ordered.size() <= kInsertionSortLimit) {
    for (std::size_t i = 1; i < ordered.size(); ++i) {
      for (std::size_t j = i; j > 0 && less(ordered[j], ordered[j - 1]); --j) std::swap(ordered[j], ordered[j - 1]);
    }
  } else {
    std::stable_sort(ordered.begin(), ordered.end(), less);
  }

  const std::size_t base = k / groups;
  const std::size_t rest = k % groups;
  std::size_t next = 0;
  for (std::size_t j = 0; j < groups; ++j) {
    const std::size_t size = base + (j < rest ? 1 : 0);
    std::vector<std::size_t> group(ordered.begin() + static_cast<std::ptrdiff_t>(next),
                                   ordered.begin() + static_cast<std::ptrdiff_t>(next + size));
    next += size;
    if (buffers_ == std::numeric_limits<std::uint32_t>::max()) return std::unexpected(Error::ArithmeticOverflow);
    const std::uint32_t before = buffers_++;
    if (before >= input_.buffer_budget) return std::unexpected(Error::BufferBudgetExceeded);
    auto ordinal = narrow_u32(nodes_.size());
    if (!ordinal) return std::unexpected(ordinal.error());
    // The centroid, truncated toward zero, then rounded down onto the grid.
    i128 sum_x = 0, sum_y = 0;
    for (std::size_t i : group) {
      sum_x += input_.sinks[i].point.x;
      sum_y += input_.sinks[i].point.y;
    }
    const i128 g = static_cast<i128>(group.size());
    auto bx = snap_down(sum_x / g, input_.core.x_min, input_.grid_unit_dbu);
    auto by = snap_down(sum_y / g, input_.core.y_min, input_.grid_unit_dbu);
    if (!bx || !by) return std::unexpected(Error::ArithmeticOverflow);
    nodes_.push_back({*ordinal, NodeKind::Buffer, std::nullopt, {*bx, *by}, level + 1, 0});
    edges_.emplace_back(parent, *ordinal);
    if (auto r = connect_cluster(*ordinal, group, level + 1); !r) return r;
  }
  return {};
}

std::expected<void, Error> TreeBuilder::materialize_routes(std::vector<PhysicalOptimizedClockRouteV1>& routes,
                                                           std::string& primitive_sha256) const {
  PhysicalTwoPinManhattanRouteInputV0 route_input;
  route_input.grid_bounds = input_.core;
  route_input.nets.reserve(edges_.size());
  for (std::size_t k = 0; k < edges_.size(); ++k) {
    const auto [parent, child] = edges_[k];
    if (parent >= nodes_.size() || child >= nodes_.size()) return std::unexpected(Error::InternalInconsistency);
    route_input.nets.push_back(
        {input_.clock_id + ":edge_" + std::to_string(k), nodes_[parent].point, nodes_[child].point});
  }
  auto doc = PhysicalTwoPinManhattanRouteV0::materialize(std::move(route_input));
  if (!doc || !doc->validate()) return std::unexpected(Error::RoutePrimitiveFailed);
  if (doc->routes.size() != edges_.size()) return std::unexpected(Error::RoutePrimitiveFailed);
  routes.clear();
  routes.reserve(edges_.size());
  for (std::size_t k = 0; k < edges_.size(); ++k) {
    const PhysicalTwoPinManhattanNetRouteV0& route = doc->routes[k];
    const std::uint64_t length = route.manhattan_length_dbu;
    if (length % input_.grid_unit_dbu != 0) return std::unexpected(Error::OffGrid);
    auto ordinal = narrow_u32(k);
    if (!ordinal) return std::unexpected(ordinal.error());
    std::optional<DbuPointV0> bend;
    if (route.segments.size() == 2) bend = route.segments[0].end;
    routes.push_back({*ordinal, edges_[k].first, edges_[k].second, bend, length, length / input_.grid_unit_dbu});
  }
  primitive_sha256 = quor_base::hash::sha256_hex(doc->to_json_bytes());
  return {};
}

// Depth-first from `node`, with the routes leaving each node in route order.
std::expected<void, Error> walk_paths(const std::vector<PhysicalOptimizedClockNodeV1>& nodes,
                                      const std::vector<PhysicalOptimizedClockRouteV1>& routes,
                                      const std::vector<std::vector<std::size_t>>& leaving, std::uint32_t node,
                                      PhysicalOptimizedClockSinkPathV1 path,
                                      std::vector<PhysicalOptimizedClockSinkPathV1>& out) {
  if (node >= nodes.size()) return std::unexpected(Error::InternalInconsistency);
  if (nodes[node].kind == NodeKind::Sink) {
    if (!nodes[node].terminal_id) return std::unexpected(Error::InternalInconsistency);
    path.terminal_id = *nodes[node].terminal_id;
    path.sink_node_ordinal = node;
    out.push_back(std::move(path));
    return {};
  }
  for (std::size_t r : leaving[node]) {
    const PhysicalOptimizedClockRouteV1& route = routes[r];
    const std::uint32_t child = route.child_node_ordinal;
    if (child >= nodes.size()) return std::unexpected(Error::InternalInconsistency);
    PhysicalOptimizedClockSinkPathV1 next = path;
    auto edges = quor_base::num::add<std::uint32_t>(next.route_edge_count, 1);
    auto buffers = quor_base::num::add<std::uint32_t>(next.buffer_count,
                                                      nodes[child].kind == NodeKind::Buffer ? 1 : 0);
    auto length = quor_base::num::add(next.path_length_dbu, route.manhattan_length_dbu);
    auto delay = quor_base::num::add(next.abstract_delay_units, route.abstract_delay_units);
    if (!edges || !buffers || !length || !delay) return std::unexpected(Error::ArithmeticOverflow);
    next.route_edge_count = *edges;
    next.buffer_count = *buffers;
    next.path_length_dbu = *length;
    next.abstract_delay_units = *delay;
    if (auto w = walk_paths(nodes, routes, leaving, child, std::move(next), out); !w) return w;
  }
  return {};
}

std::expected<std::vector<PhysicalOptimizedClockSinkPathV1>, Error> collect_sink_paths(
    const std::vector<PhysicalOptimizedClockNodeV1>& nodes, const std::vector<PhysicalOptimizedClockRouteV1>& routes) {
  std::vector<std::vector<std::size_t>> leaving(nodes.size());
  for (std::size_t r = 0; r < routes.size(); ++r) {
    if (routes[r].parent_node_ordinal >= nodes.size()) return std::unexpected(Error::InternalInconsistency);
    leaving[routes[r].parent_node_ordinal].push_back(r);
  }
  std::vector<PhysicalOptimizedClockSinkPathV1> paths;
  if (auto w = walk_paths(nodes, routes, leaving, 0, {}, paths); !w) return std::unexpected(w.error());
  std::stable_sort(paths.begin(), paths.end(),
                   [](const auto& a, const auto& b) { return a.terminal_id < b.terminal_id; });
  return paths;
}

std::expected<PhysicalOptimizeClockTreeMetricsV1, Error> tree_metrics(
    const std::vector<PhysicalOptimizedClockNodeV1>& nodes, const std::vector<PhysicalOptimizedClockRouteV1>& routes,
    const std::vector<PhysicalOptimizedClockSinkPathV1>& paths) {
  if (paths.empty()) return std::unexpected(Error::SinkCountOutOfRange);
  PhysicalOptimizeClockTreeMetricsV1 m;
  const std::size_t buffers = static_cast<std::size_t>(
      std::count_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.kind == NodeKind::Buffer; }));
  auto sinks = narrow_u32(paths.size());
  auto buffer_count = narrow_u32(buffers);
  auto route_count = narrow_u32(routes.size());
  if (!sinks || !buffer_count || !route_count) return std::unexpected(Error::ArithmeticOverflow);
  m.sink_count = *sinks;
  m.buffer_count = *buffer_count;
  m.route_count = *route_count;
  std::vector<std::uint32_t> fanout(nodes.size(), 0);
  for (const auto& r : routes) {
    if (r.parent_node_ordinal >= nodes.size()) return std::unexpected(Error::InternalInconsistency);
    m.maximum_observed_fanout = std::max(m.maximum_observed_fanout, ++fanout[r.parent_node_ordinal]);
    auto total = quor_base::num::add(m.total_route_length_dbu, r.manhattan_length_dbu);
    if (!total) return std::unexpected(Error::ArithmeticOverflow);
    m.total_route_length_dbu = *total;
  }
  m.minimum_sink_path_length_dbu = std::numeric_limits<std::uint64_t>::max();
  m.minimum_sink_abstract_delay_units = std::numeric_limits<std::uint64_t>::max();
  for (const auto& p : paths) {
    m.maximum_observed_depth = std::max(m.maximum_observed_depth, p.route_edge_count);
    m.minimum_sink_path_length_dbu = std::min(m.minimum_sink_path_length_dbu, p.path_length_dbu);
    m.maximum_sink_path_length_dbu = std::max(m.maximum_sink_path_length_dbu, p.path_length_dbu);
    m.minimum_sink_abstract_delay_units = std::min(m.minimum_sink_abstract_delay_units, p.abstract_delay_units);
    m.maximum_sink_abstract_delay_units = std::max(m.maximum_sink_abstract_delay_units, p.abstract_delay_units);
  }
  m.geometric_skew_dbu = m.maximum_sink_path_length_dbu - m.minimum_sink_path_length_dbu;
  m.abstract_skew_units = m.maximum_sink_abstract_delay_units - m.minimum_sink_abstract_delay_units;
  return m;
}

// Every admission check, in its order, on the input with its sinks ordered.
std::expected<void, Error> admit(const Input& input) {
  if (input.technology) return std::unexpected(Error::UnsupportedTechnology);
  if (input.liberty) return std::unexpected(Error::UnsupportedLiberty);
  if (input.timing_corner || !input.timing_constraints.empty()) return std::unexpected(Error::UnsupportedTiming);
  if (!input.obstacles.empty()) return std::unexpected(Error::UnsupportedObstacles);
  if (!input.additional_clock_roots.empty()) return std::unexpected(Error::UnsupportedAdditionalClockRoots);
  if (!input.gating_constraints.empty()) return std::unexpected(Error::UnsupportedClockGating);
  if (input.clock_uncertainty) return std::unexpected(Error::UnsupportedClockUncertainty);
  const DbuRectV0& core = input.core;
  const std::uint64_t grid = input.grid_unit_dbu;
  if (!(core.x_min < core.x_max && core.y_min < core.y_max) || grid == 0) return std::unexpected(Error::InvalidCore);
  const std::uint64_t width = static_cast<std::uint64_t>(core.x_max) - static_cast<std::uint64_t>(core.x_min);
  const std::uint64_t height = static_cast<std::uint64_t>(core.y_max) - static_cast<std::uint64_t>(core.y_min);
  if (width % grid != 0 || height % grid != 0) return std::unexpected(Error::InvalidCore);
  auto columns = quor_base::num::add<std::uint64_t>(width / grid, 1);
  auto rows = quor_base::num::add<std::uint64_t>(height / grid, 1);
  if (!columns || !rows) return std::unexpected(Error::ArithmeticOverflow);
  auto points = quor_base::num::mul(*columns, *rows);
  if (!points) return std::unexpected(Error::ArithmeticOverflow);
  if (*points > kClockTreeMaxGridPoints) return std::unexpected(Error::GridTooLarge);
  if (input.sinks.empty() || input.sinks.size() > kClockTreeMaxSinks) return std::unexpected(Error::SinkCountOutOfRange);
  if (input.max_fanout < kClockTreeMinFanout || input.max_fanout > kClockTreeMaxFanout) {
    return std::unexpected(Error::FanoutOutOfRange);
  }
  if (input.max_depth < 1 || input.max_depth > kClockTreeMaxDepth) return std::unexpected(Error::DepthCapacityExceeded);
  if (input.buffer_budget > kClockTreeMaxBufferBudget) return std::unexpected(Error::BufferBudgetExceeded);
  if (input.sinks.size() > saturated_capacity(input.max_fanout, input.max_depth)) {
    return std::unexpected(Error::DepthCapacityExceeded);
  }
  if (!is_clock_identifier(input.clock_id)) return std::unexpected(Error::InvalidIdentifier);
  // Presence only: the set's order never reaches the output.
  std::unordered_set<std::string_view> ids;
  ids.reserve(input.sinks.size() + 1);
  if (auto r = optimize_clock_tree::validate_terminal(input, input.root); !r) return r;
  ids.insert(input.root.terminal_id);
  for (const auto& sink : input.sinks) {
    if (auto r = optimize_clock_tree::validate_terminal(input, sink); !r) return r;
    if (!ids.insert(sink.terminal_id).second) return std::unexpected(Error::DuplicateTerminal);
  }
  return {};
}

}  // namespace

quor_json::Result<PhysicalOptimizeClockTreeInputV1> PhysicalOptimizeClockTreeInputV1::read_json(
    quor_base::ByteView bytes) {
  return quor_json::read<PhysicalOptimizeClockTreeInputV1>(bytes);
}

namespace optimize_clock_tree {

std::strong_ordering compare_clock_sinks_along_axis(const PhysicalOptimizeClockTreeInputV1& input, bool along_x,
                                                    std::size_t a, std::size_t b) {
  const PhysicalSyntheticClockTerminalV0& sa = input.sinks[a];
  const PhysicalSyntheticClockTerminalV0& sb = input.sinks[b];
  const auto first = along_x ? sa.point.x <=> sb.point.x : sa.point.y <=> sb.point.y;
  if (first != 0) return first;
  const auto second = along_x ? sa.point.y <=> sb.point.y : sa.point.x <=> sb.point.x;
  if (second != 0) return second;
  // Only sinks at one point pay for the hash.
  const std::uint64_t ha = quor_base::det::fnv1a64_seeded(sa.terminal_id, input.deterministic_seed);
  const std::uint64_t hb = quor_base::det::fnv1a64_seeded(sb.terminal_id, input.deterministic_seed);
  if (ha != hb) return ha <=> hb;
  return sa.terminal_id <=> sb.terminal_id;
}

std::expected<void, PhysicalOptimizeClockTreeError> validate_terminal(const PhysicalOptimizeClockTreeInputV1& input,
                                                                      const PhysicalSyntheticClockTerminalV0& terminal) {
  if (!is_clock_identifier(terminal.terminal_id)) return std::unexpected(Error::InvalidIdentifier);
  const DbuRectV0& core = input.core;
  const DbuPointV0& p = terminal.point;
  if (p.x < core.x_min || p.x > core.x_max || p.y < core.y_min || p.y > core.y_max) {
    return std::unexpected(Error::TerminalOutsideCore);
  }
  const std::uint64_t dx = static_cast<std::uint64_t>(p.x) - static_cast<std::uint64_t>(core.x_min);
  const std::uint64_t dy = static_cast<std::uint64_t>(p.y) - static_cast<std::uint64_t>(core.y_min);
  if (dx % input.grid_unit_dbu != 0 || dy % input.grid_unit_dbu != 0) return std::unexpected(Error::OffGrid);
  return {};
}

}  // namespace optimize_clock_tree

std::expected<PhysicalOptimizeClockTreeV1, Error> PhysicalOptimizeClockTreeV1::derive(
    PhysicalOptimizeClockTreeInputV1 input, std::string_view runner_version) {
  std::stable_sort(input.sinks.begin(), input.sinks.end(),
                   [](const auto& a, const auto& b) { return a.terminal_id < b.terminal_id; });
  if (auto r = admit(input); !r) return std::unexpected(r.error());
  const std::string requested_input_sha256 = quor_base::hash::sha256_hex(quor_json::to_compact(input));

  auto baseline = ea::PhysicalSyntheticSingleClockTreeV0::derive(
      input.clock_id, input.root, input.sinks,
      {std::string(kOptimizeClockTreeProducerId), std::string(runner_version),
       std::string(ea::kSingleClockTreeAlgorithmId), std::string(ea::kSingleClockTreeAlgorithmVersion)});
  if (!baseline) return std::unexpected(Error::BaselineTreeFailed);

  // The root, then the sinks in id order; buffers follow as they are made.
  std::vector<PhysicalOptimizedClockNodeV1> nodes;
  nodes.reserve(input.sinks.size() + 1 + kClockTreeMaxBufferBudget);
  nodes.push_back({0, NodeKind::Root, input.root.terminal_id, input.root.point, 0, 0});
  for (std::size_t i = 0; i < input.sinks.size(); ++i) {
    auto ordinal = narrow_u32(i + 1);
    if (!ordinal) return std::unexpected(ordinal.error());
    nodes.push_back({*ordinal, NodeKind::Sink, input.sinks[i].terminal_id, input.sinks[i].point, 0, 0});
  }
  TreeBuilder builder(input, std::move(nodes));
  std::vector<std::size_t> all(input.sinks.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  if (auto r = builder.connect_cluster(0, all, 0); !r) return std::unexpected(r.error());
  for (const auto& [parent, child] : builder.edges()) {
    (void)child;
    auto& fanout = builder.nodes()[parent].fanout;
    if (fanout == std::numeric_limits<std::uint32_t>::max()) return std::unexpected(Error::ArithmeticOverflow);
    ++fanout;
  }
  std::vector<PhysicalOptimizedClockRouteV1> routes;
  std::string primitive_sha256;
  if (auto r = builder.materialize_routes(routes, primitive_sha256); !r) return std::unexpected(r.error());
  auto paths = collect_sink_paths(builder.nodes(), routes);
  if (!paths) return std::unexpected(paths.error());
  auto metrics = tree_metrics(builder.nodes(), routes, *paths);
  if (!metrics) return std::unexpected(metrics.error());
  if (metrics->buffer_count > input.buffer_budget || metrics->maximum_observed_fanout > input.max_fanout ||
      metrics->maximum_observed_depth > input.max_depth) {
    return std::unexpected(Error::InternalInconsistency);
  }
  auto baseline_sha256 = baseline->content_sha256();
  if (!baseline_sha256) return std::unexpected(Error::SerializationFailed);

  PhysicalOptimizeClockTreeV1 doc;
  doc.schema = kOptimizeClockTreeSchema;
  doc.algorithm_id = kOptimizeClockTreeAlgorithmId;
  doc.algorithm_version = kOptimizeClockTreeAlgorithmVersion;
  doc.scope = kOptimizeClockTreeScope;
  doc.authority = {};
  doc.requested_input_sha256 = requested_input_sha256;
  doc.root_node_ordinal = 0;
  doc.nodes = std::move(builder.nodes());
  doc.routes = std::move(routes);
  doc.sink_paths = std::move(*paths);
  doc.metrics = *metrics;
  auto& p = doc.provenance;
  p.engine = kEngine;
  p.engine_version = runner_version;
  p.implementation = kImplementation;
  p.deterministic = true;
  p.deterministic_seed = input.deterministic_seed;
  p.network_used = false;
  p.external_process_used = false;
  p.delay_model = kOptimizeClockTreeDelayModel;
  p.buffer_intrinsic_delay_units = 0;
  p.baseline_single_clock_tree_schema = baseline->schema;
  p.baseline_single_clock_tree_sha256 = std::move(*baseline_sha256);
  p.route_primitive_schema = kTwoPinManhattanRouteSchema;
  p.route_primitive_sha256 = std::move(primitive_sha256);
  doc.input = std::move(input);
  return doc;
}

std::expected<std::string, Error> PhysicalOptimizeClockTreeV1::canonical_json_bytes() const {
  return quor_json::to_compact(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_optimize_clock_tree_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalOptimizeClockTreeInputV1>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalOptimizeClockTreeV1::derive(std::move(*request), kOptimizerRunnerVersion);
  if (!doc) return std::unexpected(HandlerFailure::Failed);
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(HandlerFailure::Failed);
  return HandlerDocument{std::move(*bytes), true};
}

}  // namespace quor_physical_local_runner
