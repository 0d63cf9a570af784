#pragma once
// Detailed routing of a stored global route: every unit edge of every routed
// net gets a track (planar corridor) or a via site (layer transition) of an
// abstract corridor, followed by a bounded, seeded rip-up-and-repair loop
// that keeps a change only when it strictly improves the objective. The
// stored global route is used only after it has been derived again from its
// own input and found identical.
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/artifact_store/store_error.hpp"
#include "physical_local_runner/operation/command_documents.hpp"
#include "physical_local_runner/optimize_global_route.hpp"

namespace quor_physical_local_runner::optimize_detailed_route {

inline constexpr std::string_view kDetailedRouteSchema = "tessavirn.physical.optimize-detailed-route.v1";
inline constexpr std::string_view kDetailedRouteRequestSchema = "tessavirn.physical.optimize-detailed-route.request.v1";
inline constexpr std::string_view kDetailedRouteAlgorithmId =
    "bounded_deterministic_abstract_corridor_track_via_assignment_with_local_repair";
inline constexpr std::string_view kDetailedRouteScope =
    "trusted_persisted_bounded_global_route_abstract_tracks_and_via_sites";
inline constexpr std::string_view kOffGridReason = "edge is not one in-bounds abstract unit grid corridor";
inline constexpr std::string_view kOptimizeDetailedRouteImplementation =
    "quor_physical_local_runner::optimize_detailed_route::execute_optimize_detailed_route_v1";
inline constexpr std::string_view kOptimizeDetailedRouteSemantics =
    "Deterministic bounded partial abstract track/via assignment derived only from a revalidated persisted "
    "global-route receipt; unresolved violations are exact and no LEF/DEF, foundry DRC, antenna, SI, timing, "
    "production detailed-router, or signoff authority is claimed.";
inline constexpr std::uint64_t kRulesInputLimit = 65536;

using quor_physical_local_runner::PhysicalGlobalRouteEdgeKindV1;
using quor_physical_local_runner::PhysicalGlobalRouteEdgeV1;
using quor_physical_local_runner::PhysicalOptimizeGlobalRouteV1;

struct PhysicalOptimizeDetailedRouteRulesV1 {
  std::uint64_t deterministic_seed = 0;
  std::uint8_t tracks_per_corridor = 0;
  std::uint8_t minimum_track_spacing = 0;
  std::uint8_t via_sites_per_transition = 0;
  std::uint32_t max_repair_iterations = 0;
  std::uint8_t max_ripup_nets_per_iteration = 0;
  std::optional<std::string> lef;
  std::optional<std::string> def;
  std::optional<std::string> real_layer_geometry;
  std::vector<std::string> foundry_drc_rules;
  std::vector<std::string> antenna_rules;
  std::vector<std::string> signal_integrity_constraints;
  std::vector<std::string> timing_constraints;
  bool signoff_requested = false;
  friend bool operator==(const PhysicalOptimizeDetailedRouteRulesV1&,
                         const PhysicalOptimizeDetailedRouteRulesV1&) = default;
};

enum class RulesAdmission : std::uint8_t { Admitted, OutOfRange, ForbiddenInput };
// The range check first, then the forbidden inputs.
[[nodiscard]] RulesAdmission admit_rules(const PhysicalOptimizeDetailedRouteRulesV1& rules);
// SHA-256 of the compact declaration-order text.
[[nodiscard]] std::string rules_sha256(const PhysicalOptimizeDetailedRouteRulesV1& rules);

struct PhysicalOptimizeDetailedRouteRequestV1 {
  std::string schema;
  std::uint32_t version = 0;
  std::string source_entry_id;
  PhysicalOptimizeDetailedRouteRulesV1 rules;
};

struct PhysicalDetailedRouteEdgeAssignmentV1 {
  PhysicalGlobalRouteEdgeV1 edge;
  PhysicalGlobalRouteEdgeKindV1 kind = PhysicalGlobalRouteEdgeKindV1::Horizontal;
  std::optional<std::uint8_t> track_index;
  std::optional<std::uint8_t> via_site_index;
  friend bool operator==(const PhysicalDetailedRouteEdgeAssignmentV1&,
                         const PhysicalDetailedRouteEdgeAssignmentV1&) = default;
};

struct PhysicalDetailedNetRouteV1 {
  std::string net_id;
  bool source_global_route_connected = false;
  std::vector<PhysicalDetailedRouteEdgeAssignmentV1> assignments;
  std::uint64_t planar_wirelength_units = 0;
  std::uint64_t via_count = 0;
  std::string assignment_sha256;
  friend bool operator==(const PhysicalDetailedNetRouteV1&, const PhysicalDetailedNetRouteV1&) = default;
};

struct PhysicalDetailedRoutePairViolationV1 {
  PhysicalGlobalRouteEdgeV1 edge;
  std::string first_net_id;
  std::string second_net_id;
  std::uint8_t first_slot = 0;
  std::uint8_t second_slot = 0;
  friend bool operator==(const PhysicalDetailedRoutePairViolationV1&,
                         const PhysicalDetailedRoutePairViolationV1&) = default;
};

struct PhysicalDetailedRouteOffGridViolationV1 {
  std::string net_id;
  PhysicalGlobalRouteEdgeV1 edge;
  std::string reason;
  friend bool operator==(const PhysicalDetailedRouteOffGridViolationV1&,
                         const PhysicalDetailedRouteOffGridViolationV1&) = default;
};

struct PhysicalDetailedRouteCapacityViolationV1 {
  PhysicalGlobalRouteEdgeV1 edge;
  PhysicalGlobalRouteEdgeKindV1 kind = PhysicalGlobalRouteEdgeKindV1::Horizontal;
  std::uint8_t effective_capacity = 0;
  std::uint32_t usage = 0;
  std::uint32_t overflow_units = 0;
  std::vector<std::string> net_ids;
  friend bool operator==(const PhysicalDetailedRouteCapacityViolationV1&,
                         const PhysicalDetailedRouteCapacityViolationV1&) = default;
};

struct PhysicalDetailedRouteViolationsV1 {
  std::vector<PhysicalDetailedRoutePairViolationV1> unresolved_shorts;
  std::vector<PhysicalDetailedRoutePairViolationV1> spacing_violations;
  std::vector<PhysicalDetailedRouteOffGridViolationV1> off_grid_violations;
  std::vector<PhysicalDetailedRoutePairViolationV1> via_violations;
  std::vector<PhysicalDetailedRouteCapacityViolationV1> capacity_violations;
  friend bool operator==(const PhysicalDetailedRouteViolationsV1&, const PhysicalDetailedRouteViolationsV1&) = default;
};

struct PhysicalOptimizeDetailedRouteObjectiveV1 {
  std::uint32_t source_unrouted_net_count = 0;
  std::uint32_t unresolved_short_count = 0;
  std::uint32_t spacing_violation_count = 0;
  std::uint32_t off_grid_violation_count = 0;
  std::uint32_t via_violation_count = 0;
  std::uint64_t capacity_overflow_units = 0;
  std::uint64_t total_planar_wirelength_units = 0;
  std::uint64_t total_via_count = 0;
  // Lexicographic in declaration order; smaller is better.
  friend auto operator<=>(const PhysicalOptimizeDetailedRouteObjectiveV1&,
                          const PhysicalOptimizeDetailedRouteObjectiveV1&) = default;
};

struct PhysicalOptimizeDetailedRouteMetricsV1 {
  std::uint32_t routed_net_count = 0;
  std::uint32_t source_unrouted_net_count = 0;
  std::uint64_t assigned_planar_edge_count = 0;
  std::uint64_t assigned_via_count = 0;
  std::uint64_t unassigned_edge_count = 0;
  std::uint64_t total_planar_wirelength_units = 0;
  std::uint64_t total_via_count = 0;
  std::uint32_t unresolved_short_count = 0;
  std::uint32_t spacing_violation_count = 0;
  std::uint32_t off_grid_violation_count = 0;
  std::uint32_t via_violation_count = 0;
  std::uint32_t capacity_violation_count = 0;
  std::uint64_t capacity_overflow_units = 0;
  friend bool operator==(const PhysicalOptimizeDetailedRouteMetricsV1&,
                         const PhysicalOptimizeDetailedRouteMetricsV1&) = default;
};

struct PhysicalOptimizeDetailedRouteAuthorityV1 {
  bool bounded_partial_detailed_router = false;
  bool trusted_global_route_artifact_only = false;
  bool deterministic_track_and_via_assignment = false;
  bool bounded_ripup_and_local_repair = false;
  bool production_detailed_router = false;
  bool lef_def_layer_geometry_authority = false;
  bool foundry_drc_authority = false;
  bool antenna_authority = false;
  bool signal_integrity_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  friend bool operator==(const PhysicalOptimizeDetailedRouteAuthorityV1&,
                         const PhysicalOptimizeDetailedRouteAuthorityV1&) = default;
};

struct PhysicalOptimizeDetailedRouteProvenanceV1 {
  std::string engine;
  std::string engine_version;
  std::string implementation;
  bool deterministic = false;
  std::uint64_t deterministic_seed = 0;
  std::string source_entry_id;
  std::string source_envelope_sha256;
  std::string source_content_sha256;
  std::string source_operation_id;
  std::string source_artifact_schema;
  bool source_global_route_rematerialized = false;
  std::uint32_t repair_iterations_executed = 0;
  bool network_used = false;
  bool external_process_used = false;
  friend bool operator==(const PhysicalOptimizeDetailedRouteProvenanceV1&,
                         const PhysicalOptimizeDetailedRouteProvenanceV1&) = default;
};

struct PhysicalOptimizeDetailedRouteRepairIterationV1 {
  std::uint32_t iteration = 0;
  std::vector<std::string> ripped_up_net_ids;
  PhysicalOptimizeDetailedRouteObjectiveV1 objective_before;
  PhysicalOptimizeDetailedRouteObjectiveV1 objective_after;
  bool accepted = false;
  friend bool operator==(const PhysicalOptimizeDetailedRouteRepairIterationV1&,
                         const PhysicalOptimizeDetailedRouteRepairIterationV1&) = default;
};

struct PhysicalOptimizeDetailedRouteV1 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string scope;
  std::vector<std::string> objective_order;
  PhysicalOptimizeDetailedRouteAuthorityV1 authority;
  std::string source_entry_id;
  PhysicalOptimizeDetailedRouteRulesV1 rules;
  std::vector<std::string> source_unrouted_net_ids;
  PhysicalOptimizeDetailedRouteObjectiveV1 initial_objective;
  PhysicalOptimizeDetailedRouteObjectiveV1 selected_objective;
  PhysicalOptimizeDetailedRouteMetricsV1 metrics;
  std::vector<PhysicalDetailedNetRouteV1> routes;
  PhysicalDetailedRouteViolationsV1 violations;
  std::vector<PhysicalOptimizeDetailedRouteRepairIterationV1> repair_iterations;
  PhysicalOptimizeDetailedRouteProvenanceV1 provenance;

  // The document as a generic value (objects keyed in byte order): the
  // stored and hashed form.
  [[nodiscard]] quor_json::Value write_json_value() const { return quor_json::to_value(*this); }
  [[nodiscard]] static quor_json::Result<PhysicalOptimizeDetailedRouteV1> read_json_value(const quor_json::Value& v) {
    return quor_json::read_value<PhysicalOptimizeDetailedRouteV1>(v);
  }
  friend bool operator==(const PhysicalOptimizeDetailedRouteV1&, const PhysicalOptimizeDetailedRouteV1&) = default;
};

// The error of the command and of the derivation; only the store and JSON
// variants carry a cause.
struct InvalidInput {};
struct SourceMismatch {};
struct LimitExceeded {};
struct Overflow {};
struct Store {
  artifact_store::PhysicalArtifactStoreError error;
};
struct Json {
  std::string description;
};
using PhysicalOptimizeDetailedRouteError = std::variant<InvalidInput, SourceMismatch, LimitExceeded, Overflow, Store, Json>;

// The detailed router over a global route that was proven to rematerialize.
[[nodiscard]] std::expected<PhysicalOptimizeDetailedRouteV1, PhysicalOptimizeDetailedRouteError> derive_detailed_route(
    std::string_view source_entry_id, const operation::PhysicalCommandResultV1& source_receipt,
    const PhysicalOptimizeGlobalRouteV1& global_route, PhysicalOptimizeDetailedRouteRulesV1 rules,
    std::string_view engine_version);

// The whole command: admits the rules, loads and re-derives the stored
// global route, routes it and wraps the document in a command result.
[[nodiscard]] std::expected<operation::PhysicalCommandResultV1, PhysicalOptimizeDetailedRouteError>
execute_optimize_detailed_route_v1(quor_base::ByteView workspace_root, std::string_view source_entry_id,
                                   PhysicalOptimizeDetailedRouteRulesV1 rules);

}  // namespace quor_physical_local_runner::optimize_detailed_route

#define QUOR_PDR_RECORD(Type, ...)                                                                 \
  template <>                                                                                      \
  struct quor_json::Describe<quor_physical_local_runner::optimize_detailed_route::Type> {          \
    using T = quor_physical_local_runner::optimize_detailed_route::Type;                           \
    static constexpr auto json = record<T>(#Type, __VA_ARGS__).absent(Absent::Null);               \
  };

QUOR_PDR_RECORD(PhysicalOptimizeDetailedRouteRulesV1, field<&T::deterministic_seed>("deterministic_seed"),
                field<&T::tracks_per_corridor>("tracks_per_corridor"),
                field<&T::minimum_track_spacing>("minimum_track_spacing"),
                field<&T::via_sites_per_transition>("via_sites_per_transition"),
                field<&T::max_repair_iterations>("max_repair_iterations"),
                field<&T::max_ripup_nets_per_iteration>("max_ripup_nets_per_iteration"), field<&T::lef>("lef"),
                field<&T::def>("def"), field<&T::real_layer_geometry>("real_layer_geometry"),
                field<&T::foundry_drc_rules>("foundry_drc_rules"), field<&T::antenna_rules>("antenna_rules"),
                field<&T::signal_integrity_constraints>("signal_integrity_constraints"),
                field<&T::timing_constraints>("timing_constraints"),
                field<&T::signoff_requested>("signoff_requested"))
QUOR_PDR_RECORD(PhysicalOptimizeDetailedRouteRequestV1, field<&T::schema>("schema"), field<&T::version>("version"),
                field<&T::source_entry_id>("source_entry_id"), field<&T::rules>("rules"))
QUOR_PDR_RECORD(PhysicalDetailedRouteEdgeAssignmentV1, field<&T::edge>("edge"), field<&T::kind>("kind"),
                field<&T::track_index>("track_index"), field<&T::via_site_index>("via_site_index"))
QUOR_PDR_RECORD(PhysicalDetailedNetRouteV1, field<&T::net_id>("net_id"),
                field<&T::source_global_route_connected>("source_global_route_connected"),
                field<&T::assignments>("assignments"), field<&T::planar_wirelength_units>("planar_wirelength_units"),
                field<&T::via_count>("via_count"), field<&T::assignment_sha256>("assignment_sha256"))
QUOR_PDR_RECORD(PhysicalDetailedRoutePairViolationV1, field<&T::edge>("edge"),
                field<&T::first_net_id>("first_net_id"), field<&T::second_net_id>("second_net_id"),
                field<&T::first_slot>("first_slot"), field<&T::second_slot>("second_slot"))
QUOR_PDR_RECORD(PhysicalDetailedRouteOffGridViolationV1, field<&T::net_id>("net_id"), field<&T::edge>("edge"),
                field<&T::reason>("reason"))
QUOR_PDR_RECORD(PhysicalDetailedRouteCapacityViolationV1, field<&T::edge>("edge"), field<&T::kind>("kind"),
                field<&T::effective_capacity>("effective_capacity"), field<&T::usage>("usage"),
                field<&T::overflow_units>("overflow_units"), field<&T::net_ids>("net_ids"))
QUOR_PDR_RECORD(PhysicalDetailedRouteViolationsV1, field<&T::unresolved_shorts>("unresolved_shorts"),
                field<&T::spacing_violations>("spacing_violations"),
                field<&T::off_grid_violations>("off_grid_violations"), field<&T::via_violations>("via_violations"),
                field<&T::capacity_violations>("capacity_violations"))
QUOR_PDR_RECORD(PhysicalOptimizeDetailedRouteObjectiveV1,
                field<&T::source_unrouted_net_count>("source_unrouted_net_count"),
                field<&T::unresolved_short_count>("unresolved_short_count"),
                field<&T::spacing_violation_count>("spacing_violation_count"),
                field<&T::off_grid_violation_count>("off_grid_violation_count"),
                field<&T::via_violation_count>("via_violation_count"),
                field<&T::capacity_overflow_units>("capacity_overflow_units"),
                field<&T::total_planar_wirelength_units>("total_planar_wirelength_units"),
                field<&T::total_via_count>("total_via_count"))
QUOR_PDR_RECORD(PhysicalOptimizeDetailedRouteMetricsV1, field<&T::routed_net_count>("routed_net_count"),
                field<&T::source_unrouted_net_count>("source_unrouted_net_count"),
                field<&T::assigned_planar_edge_count>("assigned_planar_edge_count"),
                field<&T::assigned_via_count>("assigned_via_count"),
                field<&T::unassigned_edge_count>("unassigned_edge_count"),
                field<&T::total_planar_wirelength_units>("total_planar_wirelength_units"),
                field<&T::total_via_count>("total_via_count"),
                field<&T::unresolved_short_count>("unresolved_short_count"),
                field<&T::spacing_violation_count>("spacing_violation_count"),
                field<&T::off_grid_violation_count>("off_grid_violation_count"),
                field<&T::via_violation_count>("via_violation_count"),
                field<&T::capacity_violation_count>("capacity_violation_count"),
                field<&T::capacity_overflow_units>("capacity_overflow_units"))
QUOR_PDR_RECORD(PhysicalOptimizeDetailedRouteAuthorityV1,
                field<&T::bounded_partial_detailed_router>("bounded_partial_detailed_router"),
                field<&T::trusted_global_route_artifact_only>("trusted_global_route_artifact_only"),
                field<&T::deterministic_track_and_via_assignment>("deterministic_track_and_via_assignment"),
                field<&T::bounded_ripup_and_local_repair>("bounded_ripup_and_local_repair"),
                field<&T::production_detailed_router>("production_detailed_router"),
                field<&T::lef_def_layer_geometry_authority>("lef_def_layer_geometry_authority"),
                field<&T::foundry_drc_authority>("foundry_drc_authority"),
                field<&T::antenna_authority>("antenna_authority"),
                field<&T::signal_integrity_authority>("signal_integrity_authority"),
                field<&T::timing_authority>("timing_authority"), field<&T::signoff_authority>("signoff_authority"))
QUOR_PDR_RECORD(PhysicalOptimizeDetailedRouteProvenanceV1, field<&T::engine>("engine"),
                field<&T::engine_version>("engine_version"), field<&T::implementation>("implementation"),
                field<&T::deterministic>("deterministic"), field<&T::deterministic_seed>("deterministic_seed"),
                field<&T::source_entry_id>("source_entry_id"),
                field<&T::source_envelope_sha256>("source_envelope_sha256"),
                field<&T::source_content_sha256>("source_content_sha256"),
                field<&T::source_operation_id>("source_operation_id"),
                field<&T::source_artifact_schema>("source_artifact_schema"),
                field<&T::source_global_route_rematerialized>("source_global_route_rematerialized"),
                field<&T::repair_iterations_executed>("repair_iterations_executed"),
                field<&T::network_used>("network_used"), field<&T::external_process_used>("external_process_used"))
QUOR_PDR_RECORD(PhysicalOptimizeDetailedRouteRepairIterationV1, field<&T::iteration>("iteration"),
                field<&T::ripped_up_net_ids>("ripped_up_net_ids"), field<&T::objective_before>("objective_before"),
                field<&T::objective_after>("objective_after"), field<&T::accepted>("accepted"))
QUOR_PDR_RECORD(PhysicalOptimizeDetailedRouteV1, field<&T::schema>("schema"), field<&T::algorithm_id>("algorithm_id"),
                field<&T::algorithm_version>("algorithm_version"), field<&T::scope>("scope"),
                field<&T::objective_order>("objective_order"), field<&T::authority>("authority"),
                field<&T::source_entry_id>("source_entry_id"), field<&T::rules>("rules"),
                field<&T::source_unrouted_net_ids>("source_unrouted_net_ids"),
                field<&T::initial_objective>("initial_objective"),
                field<&T::selected_objective>("selected_objective"), field<&T::metrics>("metrics"),
                field<&T::routes>("routes"), field<&T::violations>("violations"),
                field<&T::repair_iterations>("repair_iterations"), field<&T::provenance>("provenance"))
