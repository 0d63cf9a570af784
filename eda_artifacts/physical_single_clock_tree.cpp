// The nearest-pair Manhattan clock tree: input checks, construction, path
// lengths, derivation and verification by re-derivation.
#include "eda_artifacts/physical_single_clock_tree.hpp"

#include <algorithm>

#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalSingleClockTreeError;
using Kind = PhysicalSingleClockTreeErrorKind;
using Doc = PhysicalSyntheticSingleClockTreeV0;
using Producer = PhysicalSingleClockTreeProducerV0;
using Terminal = PhysicalSyntheticClockTerminalV0;
using NodeKind = PhysicalSyntheticClockTreeNodeKindV0;
using quor_base::num::i128;

constexpr std::size_t kMaxSinks = 256;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text)});
}

i128 abs128(i128 v) { return v < 0 ? -v : v; }

// |p.x - q.x| + |p.y - q.y|, or nothing beyond u64.
std::optional<std::uint64_t> manhattan(const DbuPointV0& p, const DbuPointV0& q) {
  const i128 d = abs128(i128{p.x} - q.x) + abs128(i128{p.y} - q.y);
  if (d > static_cast<i128>(UINT64_MAX)) return std::nullopt;
  return static_cast<std::uint64_t>(d);
}

// floor((p + q) / 2) without an intermediate sum that could overflow.
std::int64_t floor_midpoint(std::int64_t p, std::int64_t q) { return (p & q) + ((p ^ q) >> 1); }

// A finished subtree: its smallest sink (sink ordinals follow the sorted
// ids, so this orders clusters as their sorted member lists do), the point
// of its top node and that node's ordinal.
struct Cluster {
  std::uint32_t first_sink;
  DbuPointV0 point;
  std::uint32_t node;
};

bool point_in_bound(const DbuPointV0& p) { return detail::within_bound(p.x) && detail::within_bound(p.y); }

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

namespace physical_single_clock_tree {

std::expected<void, Error> validate_inputs(const std::string& clock_id, const Terminal& source,
                                           const std::vector<Terminal>& sinks, const Producer& producer) {
  if (!detail::is_placement_identifier(clock_id)) return fail(Kind::InvalidField, "clock_id");
  if (!detail::is_placement_identifier(producer.id)) return fail(Kind::InvalidField, "producer.id");
  if (!detail::is_placement_identifier(producer.version)) return fail(Kind::InvalidField, "producer.version");
  if (producer.algorithm_id != kSingleClockTreeAlgorithmId ||
      producer.algorithm_version != kSingleClockTreeAlgorithmVersion) {
    return fail(Kind::ProducerMismatch);
  }
  if (!detail::is_placement_identifier(source.terminal_id)) return fail(Kind::InvalidField, "source");
  if (!point_in_bound(source.point)) return fail(Kind::CoordinateOutOfRange, "source");
  if (sinks.empty()) return fail(Kind::EmptySinks);
  if (sinks.size() > kMaxSinks) return fail(Kind::TooManySinks);
  for (const auto& s : sinks) {
    if (!detail::is_placement_identifier(s.terminal_id)) return fail(Kind::InvalidField, "sink");
    if (!point_in_bound(s.point)) return fail(Kind::CoordinateOutOfRange, "sink");
  }
  std::vector<std::string_view> ids;
  ids.reserve(sinks.size() + 1);
  ids.push_back(source.terminal_id);
  for (const auto& s : sinks) ids.push_back(s.terminal_id);
  std::sort(ids.begin(), ids.end());
  for (std::size_t i = 1; i < ids.size(); ++i) {
    if (ids[i - 1] == ids[i]) return fail(Kind::DuplicateTerminalId, ids[i]);
  }
  return {};
}

std::expected<std::vector<std::uint64_t>, Error> source_to_sink_distances(
    std::uint32_t source_ordinal, std::uint32_t sink_count, std::uint32_t node_count,
    const std::vector<PhysicalSyntheticClockTreeEdgeV0>& edges) {
  if (source_ordinal >= node_count) return fail(Kind::ArithmeticOverflow);
  std::vector<std::optional<std::uint64_t>> length(node_count);
  length[source_ordinal] = 0;
  // A parent is always created after its children: visiting from the
  // highest ordinal down reaches every parent first.
  for (std::uint32_t node = node_count; node-- > 0;) {
    if (!length[node]) continue;
    for (const auto& e : edges) {
      if (e.parent_node_ordinal != node) continue;
      auto sum = quor_base::num::add(*length[node], e.manhattan_length_dbu);
      if (!sum || e.child_node_ordinal >= node_count) return fail(Kind::ArithmeticOverflow);
      if (length[e.child_node_ordinal]) return fail(Kind::DerivationMismatch);
      length[e.child_node_ordinal] = *sum;
    }
  }
  std::vector<std::uint64_t> out;
  out.reserve(sink_count);
  for (std::uint32_t i = 0; i < sink_count; ++i) {
    if (i >= node_count || !length[i]) return fail(Kind::DerivationMismatch);
    out.push_back(*length[i]);
  }
  return out;
}

std::expected<Doc, Error> materialize(std::string clock_id, Terminal source, std::vector<Terminal> sinks,
                                      Producer producer) {
  const std::size_t s = sinks.size();
  std::vector<PhysicalSyntheticClockTreeNodeV0> nodes;
  std::vector<PhysicalSyntheticClockTreeEdgeV0> edges;
  nodes.reserve(2 * s);
  edges.reserve(s == 0 ? 0 : 2 * s - 1);
  auto next_ordinal = [&]() -> std::optional<std::uint32_t> { return quor_base::num::narrow<std::uint32_t>(nodes.size()); };
  auto link = [&](std::uint32_t parent, const DbuPointV0& from, std::uint32_t child) -> std::expected<void, Error> {
    if (child >= nodes.size()) return fail(Kind::ArithmeticOverflow);
    const DbuPointV0& to = nodes[child].point;
    auto length = manhattan(from, to);
    if (!length) return fail(Kind::ArithmeticOverflow);
    std::optional<DbuPointV0> bend;
    if (from.x != to.x && from.y != to.y) bend = DbuPointV0{to.x, from.y};
    edges.push_back({parent, child, bend, *length});
    return {};
  };

  std::vector<Cluster> clusters;
  clusters.reserve(s);
  for (const auto& sink : sinks) {
    auto ordinal = next_ordinal();
    if (!ordinal) return fail(Kind::ArithmeticOverflow);
    nodes.push_back({*ordinal, NodeKind::Sink, sink.terminal_id, sink.point});
    clusters.push_back({*ordinal, sink.point, *ordinal});
  }
  while (clusters.size() > 1) {
    std::size_t bi = 0, bj = 1;
    std::optional<std::uint64_t> best;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      for (std::size_t j = i + 1; j < clusters.size(); ++j) {
        auto d = manhattan(clusters[i].point, clusters[j].point);
        if (!d) return fail(Kind::ArithmeticOverflow);
        if (!best || *d < *best) {
          best = d;
          bi = i;
          bj = j;
        }
      }
    }
    const Cluster a = clusters[bi];
    const Cluster b = clusters[bj];
    clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(bj));
    clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(bi));
    auto ordinal = next_ordinal();
    if (!ordinal) return fail(Kind::ArithmeticOverflow);
    const DbuPointV0 point{floor_midpoint(a.point.x, b.point.x), floor_midpoint(a.point.y, b.point.y)};
    nodes.push_back({*ordinal, NodeKind::Branch, std::nullopt, point});
    if (auto r = link(*ordinal, point, a.node); !r) return std::unexpected(std::move(r.error()));
    if (auto r = link(*ordinal, point, b.node); !r) return std::unexpected(std::move(r.error()));
    const Cluster merged{std::min(a.first_sink, b.first_sink), point, *ordinal};
    auto at = std::lower_bound(clusters.begin(), clusters.end(), merged.first_sink,
                               [](const Cluster& c, std::uint32_t first) { return c.first_sink < first; });
    clusters.insert(at, merged);
  }
  if (clusters.empty()) return fail(Kind::EmptySinks);
  auto root = next_ordinal();
  if (!root) return fail(Kind::ArithmeticOverflow);
  nodes.push_back({*root, NodeKind::Source, source.terminal_id, source.point});
  if (auto r = link(*root, source.point, clusters.front().node); !r) return std::unexpected(std::move(r.error()));
  std::stable_sort(edges.begin(), edges.end(), [](const auto& x, const auto& y) {
    if (x.parent_node_ordinal != y.parent_node_ordinal) return x.parent_node_ordinal < y.parent_node_ordinal;
    return x.child_node_ordinal < y.child_node_ordinal;
  });
  std::uint64_t total = 0;
  for (const auto& e : edges) {
    auto sum = quor_base::num::add(total, e.manhattan_length_dbu);
    if (!sum) return fail(Kind::ArithmeticOverflow);
    total = *sum;
  }
  auto node_count = quor_base::num::narrow<std::uint32_t>(nodes.size());
  auto sink_count = quor_base::num::narrow<std::uint32_t>(s);
  if (!node_count || !sink_count) return fail(Kind::ArithmeticOverflow);
  auto lengths = source_to_sink_distances(*root, *sink_count, *node_count, edges);
  if (!lengths) return std::unexpected(std::move(lengths.error()));
  if (lengths->empty()) return fail(Kind::EmptySinks);
  const auto [min_it, max_it] = std::minmax_element(lengths->begin(), lengths->end());

  Doc doc;
  doc.schema = std::string(kPhysicalSingleClockTreeSchemaV0);
  doc.producer = std::move(producer);
  doc.clock_id = std::move(clock_id);
  doc.source = std::move(source);
  doc.sinks = std::move(sinks);
  doc.root_node_ordinal = *root;
  doc.nodes = std::move(nodes);
  doc.edges = std::move(edges);
  doc.total_tree_edge_length_dbu = total;
  doc.min_source_to_sink_length_dbu = *min_it;
  doc.max_source_to_sink_length_dbu = *max_it;
  doc.geometric_skew_dbu = *max_it - *min_it;
  return doc;
}

}  // namespace physical_single_clock_tree

std::expected<Doc, Error> Doc::derive(std::string clock_id, Terminal source, std::vector<Terminal> sinks,
                                      Producer producer) {
  std::stable_sort(sinks.begin(), sinks.end(), [](const auto& a, const auto& b) { return a.terminal_id < b.terminal_id; });
  if (auto v = physical_single_clock_tree::validate_inputs(clock_id, source, sinks, producer); !v) {
    return std::unexpected(std::move(v.error()));
  }
  auto doc = physical_single_clock_tree::materialize(std::move(clock_id), std::move(source), std::move(sinks),
                                                     std::move(producer));
  if (!doc) return doc;
  if (auto v = doc->validate(); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

std::expected<void, Error> Doc::validate() const {
  if (schema != kPhysicalSingleClockTreeSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (auto v = physical_single_clock_tree::validate_inputs(clock_id, source, sinks, producer); !v) return v;
  for (std::size_t i = 1; i < sinks.size(); ++i) {
    if (!(sinks[i - 1].terminal_id < sinks[i].terminal_id)) return fail(Kind::UnsortedSinks);
  }
  auto again = physical_single_clock_tree::materialize(clock_id, source, sinks, producer);
  if (!again) return std::unexpected(std::move(again.error()));
  if (!(*again == *this)) return fail(Kind::DerivationMismatch);
  return {};
}

std::expected<std::string, Error> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

std::expected<std::string, Error> Doc::content_sha256() const {
  auto bytes = canonical_json_bytes();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return quor_base::hash::sha256_hex(*bytes);
}

}  // namespace quor_eda_artifacts
