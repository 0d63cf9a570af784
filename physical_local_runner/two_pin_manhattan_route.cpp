#include "physical_local_runner/two_pin_manhattan_route.hpp"

#include <unordered_set>

#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "base/text/text.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinManhattanRouteError;

// |a - b| of two signed 64-bit values; always fits in 64 unsigned bits.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
  auto ua = static_cast<std::uint64_t>(a);
  auto ub = static_cast<std::uint64_t>(b);
  return a >= b ? ua - ub : ub - ua;
}

}  // namespace

bool is_route_net_id(std::string_view id) { return quor_base::text::is_contract_identifier(id, 256, "+-./:_"); }

std::expected<PhysicalTwoPinManhattanRouteV0, PhysicalTwoPinManhattanRouteError>
PhysicalTwoPinManhattanRouteV0::materialize(PhysicalTwoPinManhattanRouteInputV0 input) {
  const DbuRectV0& b = input.grid_bounds;
  if (!(b.x_min < b.x_max && b.y_min < b.y_max)) return std::unexpected(Error::InvalidGridBounds);
  if (input.nets.empty() || input.nets.size() > kTwoPinManhattanRouteNetLimit) {
    return std::unexpected(Error::NetCountOutOfRange);
  }
  {
    // Presence only: the set's order never reaches the output.
    std::unordered_set<std::string_view> seen;
    seen.reserve(input.nets.size());
    for (const auto& net : input.nets) {
      if (!is_route_net_id(net.net_id)) return std::unexpected(Error::InvalidNetId);
      if (!seen.insert(net.net_id).second) return std::unexpected(Error::DuplicateNetId);
      if (!inside(b, net.source) || !inside(b, net.sink)) return std::unexpected(Error::PointOutsideGrid);
    }
  }

  PhysicalTwoPinManhattanRouteV0 doc;
  doc.requested_net_order.reserve(input.nets.size());
  for (const auto& net : input.nets) doc.requested_net_order.push_back(net.net_id);
  doc.requested_input_sha256 = quor_json::content_sha256(input);

  doc.routes.reserve(input.nets.size());
  std::uint64_t total = 0;
  for (const auto& net : input.nets) {
    PhysicalTwoPinManhattanNetRouteV0 route;
    route.net_id = net.net_id;
    route.source = net.source;
    route.sink = net.sink;
    route.segments.reserve(2);
    const DbuPointV0 s = net.source;
    const DbuPointV0 k = net.sink;
    std::uint64_t length = 0;
    if (k.x != s.x) {
      std::uint64_t d = distance(k.x, s.x);
      route.segments.push_back({s, {k.x, s.y}, d});
      length = d;
    }
    if (k.y != s.y) {
      std::uint64_t d = distance(k.y, s.y);
      route.segments.push_back({{k.x, s.y}, k, d});
      auto sum = quor_base::num::add(length, d);
      if (!sum) return std::unexpected(Error::ArithmeticOverflow);
      length = *sum;
    }
    route.manhattan_length_dbu = length;
    auto t = quor_base::num::add(total, length);
    if (!t) return std::unexpected(Error::ArithmeticOverflow);
    total = *t;
    doc.routes.push_back(std::move(route));
  }

  doc.schema = kTwoPinManhattanRouteSchema;
  doc.algorithm_id = kTwoPinManhattanRouteAlgorithmId;
  doc.algorithm_version = "0";
  doc.execution_performed = true;
  doc.execution_scope = kTwoPinManhattanRouteExecutionScope;
  doc.authority = {};
  doc.requested_input = std::move(input);
  doc.total_manhattan_length_dbu = total;
  return doc;
}

std::expected<void, PhysicalTwoPinManhattanRouteError> PhysicalTwoPinManhattanRouteV0::validate() const {
  auto derived = materialize(requested_input);
  if (!derived) return std::unexpected(derived.error());
  if (!equals(*derived, *this)) return std::unexpected(Error::NonCanonicalMaterialization);
  return {};
}

bool PhysicalTwoPinManhattanRouteV0::equals(const PhysicalTwoPinManhattanRouteV0& a,
                                            const PhysicalTwoPinManhattanRouteV0& b) {
  return a == b;
}

std::string PhysicalTwoPinManhattanRouteV0::to_json_bytes() const { return quor_json::to_compact(*this); }

std::expected<HandlerDocument, HandlerFailure> run_two_pin_manhattan_route_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalTwoPinManhattanRouteInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalTwoPinManhattanRouteV0::materialize(std::move(*request));
  if (!doc || !doc->validate()) return std::unexpected(HandlerFailure::Failed);
  return HandlerDocument{doc->to_json_bytes(), true};
}

}  // namespace quor_physical_local_runner
