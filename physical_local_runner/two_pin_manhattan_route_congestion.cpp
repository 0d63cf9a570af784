#include "physical_local_runner/two_pin_manhattan_route_congestion.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "base/num/checked.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinManhattanRouteCongestionError;
// (start x, start y, end x, end y), compared as signed integers.
using EdgeKey = std::array<std::int64_t, 4>;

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

  std::map<EdgeKey, std::uint64_t> occupancy;
  auto visit = [&](const EdgeKey& key) -> bool {
    auto [it, inserted] = occupancy.try_emplace(key, 1);
    if (inserted) return true;
    auto next = quor_base::num::add<std::uint64_t>(it->second, 1);
    if (!next) return false;
    it->second = *next;
    return true;
  };
  for (const auto& net : route->routes) {
    for (const auto& seg : net.segments) {
      const DbuPointV0 s = seg.start;
      const DbuPointV0 e = seg.end;
      if (s.y == e.y) {
        // Below max, so x + 1 cannot overflow.
        for (std::int64_t x = std::min(s.x, e.x); x < std::max(s.x, e.x); ++x) {
          if (!visit({x, s.y, x + 1, s.y})) return std::unexpected(Error::ArithmeticOverflow);
        }
      } else if (s.x == e.x) {
        for (std::int64_t y = std::min(s.y, e.y); y < std::max(s.y, e.y); ++y) {
          if (!visit({s.x, y, s.x, y + 1})) return std::unexpected(Error::ArithmeticOverflow);
        }
      } else {
        return std::unexpected(Error::RouteDerivation);
      }
    }
  }

  PhysicalTwoPinManhattanRouteCongestionV0 doc;
  doc.used_edges.reserve(occupancy.size());
  for (const auto& [key, o] : occupancy) {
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
    doc.used_edges.push_back({{key[0], key[1]}, {key[2], key[3]}, o, capacity, overflow});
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
