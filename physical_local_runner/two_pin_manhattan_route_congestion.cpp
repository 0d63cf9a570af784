#include "physical_local_runner/two_pin_manhattan_route_congestion.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "base/num/checked.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinManhattanRouteCongestionError;
// A straight run of unit edges: at `at` (y of a row, x of a column), the
// other coordinate from lo to hi (lo < hi).
struct Interval {
  std::int64_t at;
  std::int64_t lo;
  std::int64_t hi;
};

bool lower_first(const DbuPointV0& a, const DbuPointV0& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

// A used unit edge by its lower end.
struct Occupied {
  DbuPointV0 lower;
  std::uint64_t occupancy;
};

// The horizontal edges under the rows, ordered by lower end (x, then y):
// sweeping x, the active rows and their counts change only at interval ends.
std::vector<Occupied> sweep_rows(std::vector<Interval> rows) {
  struct Event {
    std::int64_t x;
    std::int64_t y;
    bool opens;
  };
  std::vector<Event> events;
  events.reserve(rows.size() * 2);
  for (const Interval& r : rows) {
    events.push_back({r.lo, r.at, true});
    events.push_back({r.hi, r.at, false});
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.x < b.x; });
  std::vector<Occupied> out;
  std::map<std::int64_t, std::uint64_t> active;  // y -> covering rows
  for (std::size_t i = 0; i < events.size();) {
    const std::int64_t x = events[i].x;
    for (; i < events.size() && events[i].x == x; ++i) {
      auto it = active.try_emplace(events[i].y, 0).first;
      if (events[i].opens) {
        ++it->second;
      } else if (--it->second == 0) {
        active.erase(it);
      }
    }
    if (active.empty() || i == events.size()) continue;
    // Every x up to the next event sees the same rows; below a closing end,
    // so x + 1 cannot overflow.
    for (std::int64_t cx = x; cx < events[i].x; ++cx) {
      for (const auto& [y, count] : active) out.push_back({{cx, y}, count});
    }
  }
  return out;
}

// The vertical edges under the columns, ordered by lower end (x, then y).
std::vector<Occupied> sweep_columns(std::vector<Interval> columns) {
  struct Event {
    std::int64_t x;
    std::int64_t y;
    bool opens;
  };
  std::vector<Event> events;
  events.reserve(columns.size() * 2);
  for (const Interval& c : columns) {
    events.push_back({c.at, c.lo, true});
    events.push_back({c.at, c.hi, false});
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  });
  std::vector<Occupied> out;
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < events.size();) {
    const std::int64_t x = events[i].x;
    const std::int64_t y = events[i].y;
    for (; i < events.size() && events[i].x == x && events[i].y == y; ++i) {
      if (events[i].opens) {
        ++count;
      } else {
        --count;
      }
    }
    if (count == 0) continue;
    // An open column always closes later in the same column.
    for (std::int64_t cy = y; cy < events[i].y; ++cy) out.push_back({{x, cy}, count});
  }
  return out;
}

}  // namespace

std::string canonical_sha256(const PhysicalTwoPinManhattanRouteCongestionInputV0& input) {
  return quor_json::content_sha256(input);
}

std::string canonical_sha256(const PhysicalTwoPinManhattanRouteV0& route) {
  return quor_base::hash::sha256_hex(route.to_json_bytes());
}

std::expected<PhysicalTwoPinManhattanRouteCongestionV0, PhysicalTwoPinManhattanRouteCongestionError>
PhysicalTwoPinManhattanRouteCongestionV0::materialize(PhysicalTwoPinManhattanRouteCongestionInputV0 input) {
  const std::uint64_t capacity = input.uniform_edge_capacity;
  if (capacity == 0) return std::unexpected(Error::InvalidContract);
  auto route = PhysicalTwoPinManhattanRouteV0::materialize(input.route_request);
  if (!route) return std::unexpected(Error::RouteDerivation);
  if (!route->validate()) return std::unexpected(Error::RouteDerivation);
  if (route->total_manhattan_length_dbu > kManhattanCongestionVisitLimit) {
    return std::unexpected(Error::LimitExceeded);
  }

  // Occupancies come from sweeps over the segments (at most two per net), so
  // the work grows with the segments and the used edges, not with a sort of
  // every unit-edge visit.
  std::vector<Interval> rows;     // horizontal: at y, x from lo to hi
  std::vector<Interval> columns;  // vertical: at x, y from lo to hi
  for (const auto& net : route->routes) {
    for (const auto& seg : net.segments) {
      const DbuPointV0 s = seg.start;
      const DbuPointV0 e = seg.end;
      if (s.y == e.y) {
        if (s.x != e.x) rows.push_back({s.y, std::min(s.x, e.x), std::max(s.x, e.x)});
      } else if (s.x == e.x) {
        columns.push_back({s.x, std::min(s.y, e.y), std::max(s.y, e.y)});
      } else {
        return std::unexpected(Error::RouteDerivation);
      }
    }
  }
  const std::vector<Occupied> horizontal = sweep_rows(std::move(rows));
  const std::vector<Occupied> vertical = sweep_columns(std::move(columns));

  PhysicalTwoPinManhattanRouteCongestionV0 doc;
  doc.used_edges.reserve(horizontal.size() + vertical.size());
  std::size_t h = 0;
  std::size_t v = 0;
  while (h < horizontal.size() || v < vertical.size()) {
    // At one lower end the vertical edge (end x equal to start x) comes
    // before the horizontal one in edge-key order.
    const bool take_vertical = h == horizontal.size() ||
                               (v < vertical.size() && !lower_first(horizontal[h].lower, vertical[v].lower));
    const Occupied& edge = take_vertical ? vertical[v++] : horizontal[h++];
    const std::uint64_t o = edge.occupancy;
    const DbuPointV0 lower = edge.lower;
    const DbuPointV0 upper = take_vertical ? DbuPointV0{lower.x, lower.y + 1} : DbuPointV0{lower.x + 1, lower.y};
    doc.max_occupancy = std::max(doc.max_occupancy, o);
    std::uint64_t overflow = o > capacity ? o - capacity : 0;
    auto total = quor_base::num::add(doc.total_overflow, overflow);
    if (!total) return std::unexpected(Error::ArithmeticOverflow);
    doc.total_overflow = *total;
    if (o > capacity) {
      auto n = quor_base::num::add<std::uint64_t>(doc.congested_edge_count, 1);
      if (!n) return std::unexpected(Error::ArithmeticOverflow);
      doc.congested_edge_count = *n;
    }
    doc.used_edges.push_back({lower, upper, o, capacity, overflow});
  }

  doc.requested_input_sha256 = canonical_sha256(input);
  doc.route_identity = {route->schema, route->algorithm_id, route->algorithm_version, route->requested_input_sha256,
                        canonical_sha256(*route)};
  doc.schema = kTwoPinManhattanRouteCongestionSchema;
  doc.algorithm_id = "uniform_unit_grid_edge_occupancy";
  doc.algorithm_version = "0";
  doc.route_derivation_performed = true;
  doc.congestion_analysis_performed = true;
  doc.execution_scope = "local_route_derivation_then_uniform_unit_grid_edge_occupancy";
  doc.capacity_model = "uniform_per_unit_grid_edge";
  doc.edge_sort_order = "start_x_start_y_end_x_end_y_ascending";
  doc.requested_input = std::move(input);
  doc.used_edge_count = doc.used_edges.size();
  doc.total_unit_edge_visits = route->total_manhattan_length_dbu;
  doc.authority = {};
  return doc;
}

std::expected<void, PhysicalTwoPinManhattanRouteCongestionError> PhysicalTwoPinManhattanRouteCongestionV0::validate()
    const {
  auto derived = materialize(requested_input);
  if (!derived) return std::unexpected(derived.error());
  if (!(*derived == *this)) return std::unexpected(Error::NonCanonicalMaterialization);
  return {};
}

std::expected<std::string, PhysicalTwoPinManhattanRouteCongestionError>
PhysicalTwoPinManhattanRouteCongestionV0::canonical_json_bytes() const {
  auto ok = validate();
  if (!ok) return std::unexpected(ok.error());
  return quor_json::to_compact(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_two_pin_manhattan_route_congestion_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalTwoPinManhattanRouteCongestionInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalTwoPinManhattanRouteCongestionV0::materialize(std::move(*request));
  if (!doc) return std::unexpected(HandlerFailure::Failed);
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(HandlerFailure::Failed);
  return HandlerDocument{std::move(*bytes), true};
}

}  // namespace quor_physical_local_runner
