#pragma once
// Unit-edge occupancy of the Manhattan L-routes against one capacity shared by
// every edge: evidence about congestion, never a change of route.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "physical_local_runner/two_pin_manhattan_route.hpp"
#include "physical_local_runner/command_handlers.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kTwoPinManhattanRouteCongestionSchema =
    "tessavirn.physical.local-two-pin-manhattan-route-congestion.v0";
// Unit-edge visits one congestion count may make, checked before counting.
inline constexpr std::uint64_t kManhattanCongestionVisitLimit = 262144;

struct PhysicalTwoPinManhattanRouteCongestionInputV0 {
  PhysicalTwoPinManhattanRouteInputV0 route_request;
  std::uint64_t uniform_edge_capacity = 0;
  friend bool operator==(const PhysicalTwoPinManhattanRouteCongestionInputV0&,
                         const PhysicalTwoPinManhattanRouteCongestionInputV0&) = default;
};

struct PhysicalTwoPinManhattanRouteCongestionUsedEdgeV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::uint64_t occupancy = 0;
  std::uint64_t capacity = 0;
  std::uint64_t overflow = 0;
  friend bool operator==(const PhysicalTwoPinManhattanRouteCongestionUsedEdgeV0&,
                         const PhysicalTwoPinManhattanRouteCongestionUsedEdgeV0&) = default;
};

struct PhysicalTwoPinManhattanRouteCongestionRouteIdentityV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string requested_input_sha256;
  std::string result_sha256;
  friend bool operator==(const PhysicalTwoPinManhattanRouteCongestionRouteIdentityV0&,
                         const PhysicalTwoPinManhattanRouteCongestionRouteIdentityV0&) = default;
};

struct PhysicalTwoPinManhattanRouteCongestionAuthorityV0 {
  bool obstacle_avoidance_authority = false;
  bool negotiated_routing_authority = false;
  bool non_uniform_capacity_authority = false;
  bool per_layer_capacity_authority = false;
  bool via_capacity_authority = false;
  bool layer_authority = false;
  bool via_authority = false;
  bool detailed_routing_authority = false;
  bool drc_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  bool external_tool_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  friend bool operator==(const PhysicalTwoPinManhattanRouteCongestionAuthorityV0&,
                         const PhysicalTwoPinManhattanRouteCongestionAuthorityV0&) = default;
};

enum class PhysicalTwoPinManhattanRouteCongestionError : std::uint8_t {
  InvalidContract,
  RouteDerivation,
  LimitExceeded,
  ArithmeticOverflow,
  NonCanonicalMaterialization,
  Serialization,
};

struct PhysicalTwoPinManhattanRouteCongestionV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  bool route_derivation_performed = false;
  bool congestion_analysis_performed = false;
  std::string execution_scope;
  std::string capacity_model;
  std::string edge_sort_order;
  PhysicalTwoPinManhattanRouteCongestionInputV0 requested_input;
  std::string requested_input_sha256;
  PhysicalTwoPinManhattanRouteCongestionRouteIdentityV0 route_identity;
  std::vector<PhysicalTwoPinManhattanRouteCongestionUsedEdgeV0> used_edges;
  std::uint64_t used_edge_count = 0;
  std::uint64_t total_unit_edge_visits = 0;
  std::uint64_t max_occupancy = 0;
  std::uint64_t total_overflow = 0;
  std::uint64_t congested_edge_count = 0;
  PhysicalTwoPinManhattanRouteCongestionAuthorityV0 authority;

  [[nodiscard]] static std::expected<PhysicalTwoPinManhattanRouteCongestionV0, PhysicalTwoPinManhattanRouteCongestionError>
  materialize(PhysicalTwoPinManhattanRouteCongestionInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalTwoPinManhattanRouteCongestionError> validate() const;
  // Validates, then writes compact JSON in declaration order.
  [[nodiscard]] std::expected<std::string, PhysicalTwoPinManhattanRouteCongestionError> canonical_json_bytes() const;

  friend bool operator==(const PhysicalTwoPinManhattanRouteCongestionV0&,
                         const PhysicalTwoPinManhattanRouteCongestionV0&) = default;
};

// Identity of the input as the document holds it, and of a route document.
[[nodiscard]] std::string canonical_sha256(const PhysicalTwoPinManhattanRouteCongestionInputV0& input);
[[nodiscard]] std::string canonical_sha256(const PhysicalTwoPinManhattanRouteV0& route);

// The "two-pin-manhattan-route-congestion" computation.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_two_pin_manhattan_route_congestion_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalTwoPinManhattanRouteCongestionError> {
  static constexpr std::array<EnumRow, 6> rows{{{"InvalidContract", ""},
                                                {"RouteDerivation", ""},
                                                {"LimitExceeded", ""},
                                                {"ArithmeticOverflow", ""},
                                                {"NonCanonicalMaterialization", ""},
                                                {"Serialization", ""}}};
};

QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteCongestionInputV0, field<&T::route_request>("route_request"),
                field<&T::uniform_edge_capacity>("uniform_edge_capacity"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteCongestionUsedEdgeV0, field<&T::start>("start"), field<&T::end>("end"),
                field<&T::occupancy>("occupancy"), field<&T::capacity>("capacity"), field<&T::overflow>("overflow"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteCongestionRouteIdentityV0, field<&T::schema>("schema"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"),
                field<&T::requested_input_sha256>("requested_input_sha256"),
                field<&T::result_sha256>("result_sha256"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteCongestionAuthorityV0,
                field<&T::obstacle_avoidance_authority>("obstacle_avoidance_authority"),
                field<&T::negotiated_routing_authority>("negotiated_routing_authority"),
                field<&T::non_uniform_capacity_authority>("non_uniform_capacity_authority"),
                field<&T::per_layer_capacity_authority>("per_layer_capacity_authority"),
                field<&T::via_capacity_authority>("via_capacity_authority"),
                field<&T::layer_authority>("layer_authority"), field<&T::via_authority>("via_authority"),
                field<&T::detailed_routing_authority>("detailed_routing_authority"),
                field<&T::drc_authority>("drc_authority"), field<&T::timing_authority>("timing_authority"),
                field<&T::signoff_authority>("signoff_authority"),
                field<&T::external_tool_authority>("external_tool_authority"),
                field<&T::cloud_execution_authority>("cloud_execution_authority"),
                field<&T::publication_authority>("publication_authority"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteCongestionV0, field<&T::schema>("schema"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"),
                field<&T::route_derivation_performed>("route_derivation_performed"),
                field<&T::congestion_analysis_performed>("congestion_analysis_performed"),
                field<&T::execution_scope>("execution_scope"), field<&T::capacity_model>("capacity_model"),
                field<&T::edge_sort_order>("edge_sort_order"), field<&T::requested_input>("requested_input"),
                field<&T::requested_input_sha256>("requested_input_sha256"),
                field<&T::route_identity>("route_identity"), field<&T::used_edges>("used_edges"),
                field<&T::used_edge_count>("used_edge_count"),
                field<&T::total_unit_edge_visits>("total_unit_edge_visits"),
                field<&T::max_occupancy>("max_occupancy"), field<&T::total_overflow>("total_overflow"),
                field<&T::congested_edge_count>("congested_edge_count"), field<&T::authority>("authority"))
