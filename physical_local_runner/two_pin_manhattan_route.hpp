#pragma once
// The simplest router: one horizontal-then-vertical L per two-pin net on the
// integer grid, with no obstacles, capacities, layers or vias.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"
#include "physical_local_runner/detail/json_record.hpp"
#include "physical_local_runner/command_handlers.hpp"

namespace quor_physical_local_runner {

using quor_eda_artifacts::layout_ir::DbuPointV0;
using quor_eda_artifacts::layout_ir::DbuRectV0;

inline constexpr std::string_view kTwoPinManhattanRouteSchema = "tessavirn.physical.local-two-pin-manhattan-route.v0";
inline constexpr std::string_view kTwoPinManhattanRouteAlgorithmId = "horizontal_then_vertical_two_pin_manhattan";
inline constexpr std::string_view kTwoPinManhattanRouteExecutionScope =
    "local_in_process_two_pin_horizontal_then_vertical";
inline constexpr std::size_t kTwoPinManhattanRouteNetLimit = 4096;

// 1..=256 bytes of ASCII letters, digits and "+-./:_": the route net ids.
[[nodiscard]] bool is_route_net_id(std::string_view id);
// x_min <= x <= x_max and y_min <= y <= y_max.
[[nodiscard]] constexpr bool inside(const DbuRectV0& r, const DbuPointV0& p) {
  return r.x_min <= p.x && p.x <= r.x_max && r.y_min <= p.y && p.y <= r.y_max;
}

struct PhysicalTwoPinManhattanRouteNetInputV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  friend bool operator==(const PhysicalTwoPinManhattanRouteNetInputV0&,
                         const PhysicalTwoPinManhattanRouteNetInputV0&) = default;
};

struct PhysicalTwoPinManhattanRouteInputV0 {
  DbuRectV0 grid_bounds;
  std::vector<PhysicalTwoPinManhattanRouteNetInputV0> nets;
  friend bool operator==(const PhysicalTwoPinManhattanRouteInputV0&, const PhysicalTwoPinManhattanRouteInputV0&) = default;
};

struct PhysicalTwoPinManhattanRouteSegmentV0 {
  DbuPointV0 start;
  DbuPointV0 end;
  std::uint64_t length_dbu = 0;
  friend bool operator==(const PhysicalTwoPinManhattanRouteSegmentV0&,
                         const PhysicalTwoPinManhattanRouteSegmentV0&) = default;
};

struct PhysicalTwoPinManhattanNetRouteV0 {
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<PhysicalTwoPinManhattanRouteSegmentV0> segments;
  std::uint64_t manhattan_length_dbu = 0;
  friend bool operator==(const PhysicalTwoPinManhattanNetRouteV0&, const PhysicalTwoPinManhattanNetRouteV0&) = default;
};

struct PhysicalTwoPinManhattanRouteAuthorityV0 {
  bool obstacle_authority = false;
  bool congestion_authority = false;
  bool capacity_authority = false;
  bool layer_authority = false;
  bool via_authority = false;
  bool multi_pin_authority = false;
  bool detailed_routing_authority = false;
  bool drc_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  bool external_tool_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  friend bool operator==(const PhysicalTwoPinManhattanRouteAuthorityV0&,
                         const PhysicalTwoPinManhattanRouteAuthorityV0&) = default;
};

// In the order in which materialize checks them.
enum class PhysicalTwoPinManhattanRouteError : std::uint8_t {
  InvalidGridBounds,
  NetCountOutOfRange,
  InvalidNetId,
  DuplicateNetId,
  PointOutsideGrid,
  Serialization,
  ArithmeticOverflow,
  NonCanonicalMaterialization,
};

struct PhysicalTwoPinManhattanRouteV0 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  bool execution_performed = false;
  std::string execution_scope;
  PhysicalTwoPinManhattanRouteAuthorityV0 authority;
  PhysicalTwoPinManhattanRouteInputV0 requested_input;
  std::vector<std::string> requested_net_order;
  std::string requested_input_sha256;
  std::vector<PhysicalTwoPinManhattanNetRouteV0> routes;
  std::uint64_t total_manhattan_length_dbu = 0;

  // Checks the input and lays one L per net, in input order.
  [[nodiscard]] static std::expected<PhysicalTwoPinManhattanRouteV0, PhysicalTwoPinManhattanRouteError> materialize(
      PhysicalTwoPinManhattanRouteInputV0 input);
  // Exactly the document materialize derives from its own requested input.
  [[nodiscard]] std::expected<void, PhysicalTwoPinManhattanRouteError> validate() const;
  [[nodiscard]] static bool equals(const PhysicalTwoPinManhattanRouteV0& a, const PhysicalTwoPinManhattanRouteV0& b);
  // Compact JSON in declaration order; does not validate (callers do).
  [[nodiscard]] std::string to_json_bytes() const;

  friend bool operator==(const PhysicalTwoPinManhattanRouteV0&, const PhysicalTwoPinManhattanRouteV0&) = default;
};

// The "two-pin-manhattan-route" computation: reads the input record,
// materialises and validates the route, and returns its bytes.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_two_pin_manhattan_route_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalTwoPinManhattanRouteError> {
  static constexpr std::array<EnumRow, 8> rows{{{"InvalidGridBounds", ""},
                                                {"NetCountOutOfRange", ""},
                                                {"InvalidNetId", ""},
                                                {"DuplicateNetId", ""},
                                                {"PointOutsideGrid", ""},
                                                {"Serialization", ""},
                                                {"ArithmeticOverflow", ""},
                                                {"NonCanonicalMaterialization", ""}}};
};

QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteNetInputV0, field<&T::net_id>("net_id"), field<&T::source>("source"),
                field<&T::sink>("sink"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteInputV0, field<&T::grid_bounds>("grid_bounds"), field<&T::nets>("nets"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteSegmentV0, field<&T::start>("start"), field<&T::end>("end"),
                field<&T::length_dbu>("length_dbu"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanNetRouteV0, field<&T::net_id>("net_id"), field<&T::source>("source"),
                field<&T::sink>("sink"), field<&T::segments>("segments"),
                field<&T::manhattan_length_dbu>("manhattan_length_dbu"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteAuthorityV0, field<&T::obstacle_authority>("obstacle_authority"),
                field<&T::congestion_authority>("congestion_authority"),
                field<&T::capacity_authority>("capacity_authority"), field<&T::layer_authority>("layer_authority"),
                field<&T::via_authority>("via_authority"), field<&T::multi_pin_authority>("multi_pin_authority"),
                field<&T::detailed_routing_authority>("detailed_routing_authority"),
                field<&T::drc_authority>("drc_authority"), field<&T::timing_authority>("timing_authority"),
                field<&T::signoff_authority>("signoff_authority"),
                field<&T::external_tool_authority>("external_tool_authority"),
                field<&T::cloud_execution_authority>("cloud_execution_authority"),
                field<&T::publication_authority>("publication_authority"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteV0, field<&T::schema>("schema"), field<&T::algorithm_id>("algorithm_id"),
                field<&T::algorithm_version>("algorithm_version"),
                field<&T::execution_performed>("execution_performed"),
                field<&T::execution_scope>("execution_scope"), field<&T::authority>("authority"),
                field<&T::requested_input>("requested_input"),
                field<&T::requested_net_order>("requested_net_order"),
                field<&T::requested_input_sha256>("requested_input_sha256"), field<&T::routes>("routes"),
                field<&T::total_manhattan_length_dbu>("total_manhattan_length_dbu"))
