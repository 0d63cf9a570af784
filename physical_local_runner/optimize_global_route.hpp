#pragma once
// The negotiated-congestion global router: every net of a request is routed
// over an abstract multilayer grid of unit edges, ripped up and routed again
// in each iteration with step costs that grow with present overflow and with
// a history of past overflow, and the best iteration is kept. derive is a
// pure function of its input and the engine version text, so a stored result
// can be vouched for by deriving it again and comparing value trees.
#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/detail/json_record.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kOptimizeGlobalRouteSchema = "tessavirn.physical.optimize-global-route.v1";
inline constexpr std::string_view kOptimizeGlobalRouteInputSchema = "tessavirn.physical.optimize-global-route.input.v1";
inline constexpr std::string_view kOptimizeGlobalRouteAlgorithmId =
    "bounded_deterministic_multilayer_negotiated_congestion_ripup_reroute";
inline constexpr std::string_view kOptimizeGlobalRouteScope = "abstract_unit_edge_multilayer_capacity_grid";
inline constexpr std::uint64_t kGlobalRouteExpansionBudget = 8388608;

struct PhysicalGlobalRouteGridV1 {
  std::uint16_t x_tracks = 0;
  std::uint16_t y_tracks = 0;
  std::uint8_t layer_count = 0;
  friend bool operator==(const PhysicalGlobalRouteGridV1&, const PhysicalGlobalRouteGridV1&) = default;
};

struct PhysicalGlobalRouteLayerV1 {
  std::uint8_t layer = 0;
  std::uint16_t horizontal_capacity = 0;
  std::uint16_t vertical_capacity = 0;
  std::uint32_t planar_cost = 0;
  std::uint16_t via_capacity_to_next = 0;
  std::uint32_t via_cost_to_next = 0;
  friend bool operator==(const PhysicalGlobalRouteLayerV1&, const PhysicalGlobalRouteLayerV1&) = default;
};

// Ordered by x, then y, then layer (member order), all unsigned.
struct PhysicalGlobalRoutePointV1 {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t layer = 0;
  friend auto operator<=>(const PhysicalGlobalRoutePointV1&, const PhysicalGlobalRoutePointV1&) = default;
};

enum class PhysicalGlobalRouteEdgeKindV1 : std::uint8_t { Horizontal, Vertical, Via };

// Ordered by start, then end. An edge and its reverse are different values;
// the router keeps only canonical unit steps (start the lower end).
struct PhysicalGlobalRouteEdgeV1 {
  PhysicalGlobalRoutePointV1 start;
  PhysicalGlobalRoutePointV1 end;
  friend auto operator<=>(const PhysicalGlobalRouteEdgeV1&, const PhysicalGlobalRouteEdgeV1&) = default;

  // |dx| + |dy| + |dlayer| == 1 on exact integers.
  [[nodiscard]] bool is_unit_step() const;
  // The edge with its lower end first.
  [[nodiscard]] PhysicalGlobalRouteEdgeV1 canonical() const;
};

// The display name ("Horizontal", "Vertical", "Via").
[[nodiscard]] std::string_view display_name(PhysicalGlobalRouteEdgeKindV1 kind);

struct PhysicalGlobalRouteNetV1 {
  std::string net_id;
  std::vector<PhysicalGlobalRoutePointV1> pins;
  friend bool operator==(const PhysicalGlobalRouteNetV1&, const PhysicalGlobalRouteNetV1&) = default;
};

struct PhysicalGlobalRouteCapacityOverrideV1 {
  PhysicalGlobalRouteEdgeV1 edge;
  std::uint16_t capacity = 0;
  friend bool operator==(const PhysicalGlobalRouteCapacityOverrideV1&,
                         const PhysicalGlobalRouteCapacityOverrideV1&) = default;
};

struct PhysicalGlobalRouteCostOverrideV1 {
  PhysicalGlobalRouteEdgeV1 edge;
  std::uint32_t cost = 0;
  friend bool operator==(const PhysicalGlobalRouteCostOverrideV1&, const PhysicalGlobalRouteCostOverrideV1&) = default;
};

struct PhysicalGlobalRouteNegotiationV1 {
  std::uint32_t max_iterations = 0;
  std::uint32_t overflow_penalty = 0;
  std::uint32_t history_increment = 0;
  friend bool operator==(const PhysicalGlobalRouteNegotiationV1&, const PhysicalGlobalRouteNegotiationV1&) = default;
};

struct PhysicalOptimizeGlobalRouteInputV1 {
  PhysicalGlobalRouteGridV1 grid;
  std::vector<PhysicalGlobalRouteLayerV1> layers;
  std::uint64_t deterministic_seed = 0;
  std::vector<PhysicalGlobalRouteNetV1> nets;
  std::vector<PhysicalGlobalRouteEdgeV1> obstacles;
  std::vector<PhysicalGlobalRouteCapacityOverrideV1> capacity_overrides;
  std::vector<PhysicalGlobalRouteCostOverrideV1> cost_overrides;
  PhysicalGlobalRouteNegotiationV1 negotiation;
  std::optional<std::string> lef;
  std::optional<std::string> def;
  std::vector<std::string> drc_rules;
  std::optional<std::string> detailed_geometry;
  std::vector<std::string> timing_constraints;
  std::vector<std::string> signal_integrity_constraints;
  std::vector<std::string> antenna_rules;
  bool signoff_requested = false;

  // A deep, independent copy (derive consumes and reorders its argument).
  [[nodiscard]] PhysicalOptimizeGlobalRouteInputV1 clone() const { return *this; }
  friend bool operator==(const PhysicalOptimizeGlobalRouteInputV1&,
                         const PhysicalOptimizeGlobalRouteInputV1&) = default;
};

struct PhysicalOptimizeGlobalRouteObjectiveV1 {
  std::uint32_t unrouted_net_count = 0;
  std::uint64_t total_overflow_units = 0;
  std::uint64_t total_planar_wirelength_units = 0;
  std::uint64_t total_via_count = 0;
  // Lexicographic in declaration order; smaller is better.
  friend auto operator<=>(const PhysicalOptimizeGlobalRouteObjectiveV1&,
                          const PhysicalOptimizeGlobalRouteObjectiveV1&) = default;
};

struct PhysicalOptimizeGlobalRouteIterationV1 {
  std::uint32_t iteration = 0;
  std::vector<std::string> net_order;
  PhysicalOptimizeGlobalRouteObjectiveV1 objective;
  std::uint32_t overflowing_edge_count = 0;
  std::uint64_t search_expansions_after_iteration = 0;
  friend bool operator==(const PhysicalOptimizeGlobalRouteIterationV1&,
                         const PhysicalOptimizeGlobalRouteIterationV1&) = default;
};

struct PhysicalOptimizedGlobalNetRouteV1 {
  std::string net_id;
  bool connected = false;
  std::vector<PhysicalGlobalRouteEdgeV1> edges;
  std::uint64_t planar_wirelength_units = 0;
  std::uint64_t via_count = 0;
  std::uint64_t touching_overflow_units = 0;
  std::string route_sha256;
  friend bool operator==(const PhysicalOptimizedGlobalNetRouteV1&, const PhysicalOptimizedGlobalNetRouteV1&) = default;
};

struct PhysicalOptimizedGlobalEdgeUsageV1 {
  PhysicalGlobalRouteEdgeV1 edge;
  PhysicalGlobalRouteEdgeKindV1 kind = PhysicalGlobalRouteEdgeKindV1::Horizontal;
  bool obstacle = false;
  std::uint16_t capacity = 0;
  std::uint32_t usage = 0;
  std::uint32_t overflow_units = 0;
  std::uint32_t base_cost = 0;
  std::uint64_t negotiated_history_cost = 0;
  friend bool operator==(const PhysicalOptimizedGlobalEdgeUsageV1&, const PhysicalOptimizedGlobalEdgeUsageV1&) = default;
};

struct PhysicalOptimizeGlobalRouteAuthorityV1 {
  bool bounded_partial_global_router = false;
  bool negotiated_congestion = false;
  bool rip_up_and_reroute = false;
  bool production_global_router = false;
  bool detailed_router = false;
  bool lef_def_authority = false;
  bool drc_authority = false;
  bool timing_authority = false;
  bool signal_integrity_authority = false;
  bool antenna_authority = false;
  bool signoff_authority = false;
  friend bool operator==(const PhysicalOptimizeGlobalRouteAuthorityV1&,
                         const PhysicalOptimizeGlobalRouteAuthorityV1&) = default;
};

struct PhysicalOptimizeGlobalRouteProvenanceV1 {
  std::string engine;
  std::string engine_version;
  std::string implementation;
  bool deterministic = false;
  std::uint64_t deterministic_seed = 0;
  bool network_used = false;
  bool external_process_used = false;
  std::uint32_t iterations_executed = 0;
  std::uint32_t selected_iteration = 0;
  std::uint64_t search_expansions = 0;
  std::string planar_crosscheck_primitive_schema;
  std::optional<std::string> planar_crosscheck_sha256;
  std::uint64_t planar_crosscheck_edge_count = 0;
  std::string inherited_congestion_evidence_schema;
  friend bool operator==(const PhysicalOptimizeGlobalRouteProvenanceV1&,
                         const PhysicalOptimizeGlobalRouteProvenanceV1&) = default;
};

// Why derive produced no result: one byte, no text. The callers never show it.
namespace global_route_failure {
inline constexpr std::uint8_t kLefOrDef = 0;
inline constexpr std::uint8_t kDrcOrGeometry = 1;
inline constexpr std::uint8_t kTiming = 2;
inline constexpr std::uint8_t kSignalIntegrity = 3;
inline constexpr std::uint8_t kAntenna = 4;
inline constexpr std::uint8_t kSignoff = 5;
inline constexpr std::uint8_t kGrid = 6;
inline constexpr std::uint8_t kLayers = 7;
inline constexpr std::uint8_t kNetCount = 8;
inline constexpr std::uint8_t kPinCount = 9;
inline constexpr std::uint8_t kListOrOverride = 10;
inline constexpr std::uint8_t kNegotiation = 11;
inline constexpr std::uint8_t kExpansionBudget = 12;
inline constexpr std::uint8_t kNetId = 13;
inline constexpr std::uint8_t kRepeatedNetId = 14;
inline constexpr std::uint8_t kRepeatedPin = 15;
inline constexpr std::uint8_t kRepeatedEdge = 16;
inline constexpr std::uint8_t kPinOutsideGrid = 17;
inline constexpr std::uint8_t kEdgeOutsideCatalog = 18;
inline constexpr std::uint8_t kViaCount = 19;
inline constexpr std::uint8_t kBrokenPath = 20;
inline constexpr std::uint8_t kPlanarCrosscheck = 21;
inline constexpr std::uint8_t kArithmetic = 22;
inline constexpr std::uint8_t kJsonWrite = 23;
}  // namespace global_route_failure

struct PhysicalOptimizeGlobalRouteV1 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string scope;
  std::vector<std::string> objective_order;
  PhysicalOptimizeGlobalRouteAuthorityV1 authority;
  std::string requested_input_sha256;
  PhysicalOptimizeGlobalRouteInputV1 input;
  PhysicalOptimizeGlobalRouteObjectiveV1 selected_objective;
  std::vector<std::string> unrouted_net_ids;
  std::vector<PhysicalOptimizedGlobalNetRouteV1> routes;
  std::vector<PhysicalOptimizedGlobalEdgeUsageV1> edge_usage;
  std::vector<PhysicalOptimizeGlobalRouteIterationV1> iterations;
  PhysicalOptimizeGlobalRouteProvenanceV1 provenance;

  // Normalises and checks the input, routes it and assembles the result, or
  // returns a failure code of global_route_failure.
  [[nodiscard]] static std::expected<PhysicalOptimizeGlobalRouteV1, std::uint8_t> derive(
      PhysicalOptimizeGlobalRouteInputV1 input, std::string_view engine_version);
  // Compact JSON in declaration order, no trailing LF; checks nothing.
  [[nodiscard]] std::expected<std::string, std::uint8_t> canonical_json_bytes() const;
  // The value tree (objects keyed in byte order); serves comparisons only.
  [[nodiscard]] std::expected<quor_json::Value, std::uint8_t> to_json_value() const;
  [[nodiscard]] static quor_json::Result<PhysicalOptimizeGlobalRouteV1> read_json_value(const quor_json::Value& v);

  friend bool operator==(const PhysicalOptimizeGlobalRouteV1&, const PhysicalOptimizeGlobalRouteV1&) = default;
};

// The planar cross-check: the planar edges of the routes, each routed again
// as a two-pin net by the Manhattan router, whose document is hashed.
// Returns (hash or none, edge count) or failure code 21 or 23.
struct PlanarCrosscheck {
  std::optional<std::string> sha256;
  std::uint64_t edge_count = 0;
};
[[nodiscard]] std::expected<PlanarCrosscheck, std::uint8_t> planar_crosscheck(
    std::uint16_t x_tracks, std::uint16_t y_tracks, const std::vector<PhysicalOptimizedGlobalNetRouteV1>& routes);

// The "optimize-global-route" computation: reads the input record, derives
// with the runner's version text and returns the canonical bytes.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_optimize_global_route_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalGlobalRouteEdgeKindV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"horizontal", "Horizontal"}, {"vertical", "Vertical"}, {"via", "Via"}}};
};

QUOR_PLR_RECORD(PhysicalGlobalRouteGridV1, field<&T::x_tracks>("x_tracks"), field<&T::y_tracks>("y_tracks"),
                field<&T::layer_count>("layer_count"))
QUOR_PLR_RECORD(PhysicalGlobalRouteLayerV1, field<&T::layer>("layer"),
                field<&T::horizontal_capacity>("horizontal_capacity"),
                field<&T::vertical_capacity>("vertical_capacity"), field<&T::planar_cost>("planar_cost"),
                field<&T::via_capacity_to_next>("via_capacity_to_next"),
                field<&T::via_cost_to_next>("via_cost_to_next"))
QUOR_PLR_RECORD(PhysicalGlobalRoutePointV1, field<&T::x>("x"), field<&T::y>("y"), field<&T::layer>("layer"))
QUOR_PLR_RECORD(PhysicalGlobalRouteEdgeV1, field<&T::start>("start"), field<&T::end>("end"))
QUOR_PLR_RECORD(PhysicalGlobalRouteNetV1, field<&T::net_id>("net_id"), field<&T::pins>("pins"))
QUOR_PLR_RECORD(PhysicalGlobalRouteCapacityOverrideV1, field<&T::edge>("edge"), field<&T::capacity>("capacity"))
QUOR_PLR_RECORD(PhysicalGlobalRouteCostOverrideV1, field<&T::edge>("edge"), field<&T::cost>("cost"))
QUOR_PLR_RECORD(PhysicalGlobalRouteNegotiationV1, field<&T::max_iterations>("max_iterations"),
                field<&T::overflow_penalty>("overflow_penalty"), field<&T::history_increment>("history_increment"))
QUOR_PLR_RECORD_NULLS(PhysicalOptimizeGlobalRouteInputV1, field<&T::grid>("grid"), field<&T::layers>("layers"),
                      field<&T::deterministic_seed>("deterministic_seed"), field<&T::nets>("nets"),
                      field<&T::obstacles>("obstacles"), field<&T::capacity_overrides>("capacity_overrides"),
                      field<&T::cost_overrides>("cost_overrides"), field<&T::negotiation>("negotiation"),
                      field<&T::lef>("lef"), field<&T::def>("def"), field<&T::drc_rules>("drc_rules"),
                      field<&T::detailed_geometry>("detailed_geometry"),
                      field<&T::timing_constraints>("timing_constraints"),
                      field<&T::signal_integrity_constraints>("signal_integrity_constraints"),
                      field<&T::antenna_rules>("antenna_rules"), field<&T::signoff_requested>("signoff_requested"))
QUOR_PLR_RECORD(PhysicalOptimizeGlobalRouteObjectiveV1, field<&T::unrouted_net_count>("unrouted_net_count"),
                field<&T::total_overflow_units>("total_overflow_units"),
                field<&T::total_planar_wirelength_units>("total_planar_wirelength_units"),
                field<&T::total_via_count>("total_via_count"))
QUOR_PLR_RECORD(PhysicalOptimizeGlobalRouteIterationV1, field<&T::iteration>("iteration"),
                field<&T::net_order>("net_order"), field<&T::objective>("objective"),
                field<&T::overflowing_edge_count>("overflowing_edge_count"),
                field<&T::search_expansions_after_iteration>("search_expansions_after_iteration"))
QUOR_PLR_RECORD(PhysicalOptimizedGlobalNetRouteV1, field<&T::net_id>("net_id"), field<&T::connected>("connected"),
                field<&T::edges>("edges"), field<&T::planar_wirelength_units>("planar_wirelength_units"),
                field<&T::via_count>("via_count"), field<&T::touching_overflow_units>("touching_overflow_units"),
                field<&T::route_sha256>("route_sha256"))
QUOR_PLR_RECORD(PhysicalOptimizedGlobalEdgeUsageV1, field<&T::edge>("edge"), field<&T::kind>("kind"),
                field<&T::obstacle>("obstacle"), field<&T::capacity>("capacity"), field<&T::usage>("usage"),
                field<&T::overflow_units>("overflow_units"), field<&T::base_cost>("base_cost"),
                field<&T::negotiated_history_cost>("negotiated_history_cost"))
QUOR_PLR_RECORD(PhysicalOptimizeGlobalRouteAuthorityV1,
                field<&T::bounded_partial_global_router>("bounded_partial_global_router"),
                field<&T::negotiated_congestion>("negotiated_congestion"),
                field<&T::rip_up_and_reroute>("rip_up_and_reroute"),
                field<&T::production_global_router>("production_global_router"),
                field<&T::detailed_router>("detailed_router"), field<&T::lef_def_authority>("lef_def_authority"),
                field<&T::drc_authority>("drc_authority"), field<&T::timing_authority>("timing_authority"),
                field<&T::signal_integrity_authority>("signal_integrity_authority"),
                field<&T::antenna_authority>("antenna_authority"), field<&T::signoff_authority>("signoff_authority"))
QUOR_PLR_RECORD_NULLS(PhysicalOptimizeGlobalRouteProvenanceV1, field<&T::engine>("engine"),
                      field<&T::engine_version>("engine_version"), field<&T::implementation>("implementation"),
                      field<&T::deterministic>("deterministic"), field<&T::deterministic_seed>("deterministic_seed"),
                      field<&T::network_used>("network_used"),
                      field<&T::external_process_used>("external_process_used"),
                      field<&T::iterations_executed>("iterations_executed"),
                      field<&T::selected_iteration>("selected_iteration"),
                      field<&T::search_expansions>("search_expansions"),
                      field<&T::planar_crosscheck_primitive_schema>("planar_crosscheck_primitive_schema"),
                      field<&T::planar_crosscheck_sha256>("planar_crosscheck_sha256"),
                      field<&T::planar_crosscheck_edge_count>("planar_crosscheck_edge_count"),
                      field<&T::inherited_congestion_evidence_schema>("inherited_congestion_evidence_schema"))
QUOR_PLR_RECORD(PhysicalOptimizeGlobalRouteV1, field<&T::schema>("schema"), field<&T::algorithm_id>("algorithm_id"),
                field<&T::algorithm_version>("algorithm_version"), field<&T::scope>("scope"),
                field<&T::objective_order>("objective_order"), field<&T::authority>("authority"),
                field<&T::requested_input_sha256>("requested_input_sha256"), field<&T::input>("input"),
                field<&T::selected_objective>("selected_objective"),
                field<&T::unrouted_net_ids>("unrouted_net_ids"), field<&T::routes>("routes"),
                field<&T::edge_usage>("edge_usage"), field<&T::iterations>("iterations"),
                field<&T::provenance>("provenance"))
