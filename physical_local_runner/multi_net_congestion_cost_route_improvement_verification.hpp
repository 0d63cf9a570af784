#pragma once
// Decides whether a claimed single-hotspot improvement document is exactly the one
// that the improvement derives from a route input: the improvement is
// recomputed, and the two documents are compared as value trees; the first
// difference is a result (verified false), never an error.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "physical_local_runner/multi_net_congestion_cost_route_improvement.hpp"
#include "physical_local_runner/verification_mismatch.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kMultiNetCongestionCostRouteImprovementVerificationSchema =
    "tessavirn.physical.local-multi-net-congestion-cost-route-improvement-verification.v0";

struct PhysicalMultiNetCongestionCostRouteImprovementVerificationInputV0 {
  PhysicalMultiNetCongestionCostRouteInputV0 original_input;
  PhysicalMultiNetCongestionCostRouteImprovementV0 claimed_outcome;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteImprovementVerificationInputV0&,
                         const PhysicalMultiNetCongestionCostRouteImprovementVerificationInputV0&) = default;
};

enum class PhysicalMultiNetCongestionCostRouteImprovementVerificationError : std::uint8_t {
  InvalidContract = 0,
  HardLimitExceeded = 1,
  BaselineUnroutable = 2,
  NonCanonicalMaterialization = 3,
  SerializationFailed = 4,
};

// Every flag false: a verification claims no capability.
struct PhysicalMultiNetCongestionCostRouteImprovementVerificationAuthorityV0 {
  bool routing_execution_authority = false;
  bool overflow_improvement_authority = false;
  bool bounded_single_net_reroute_authority = false;
  bool general_routing_authority = false;
  bool rip_up_reroute_authority = false;
  bool negotiated_congestion_authority = false;
  bool global_optimization_authority = false;
  bool per_layer_capacity_authority = false;
  bool layer_assignment_authority = false;
  bool via_authority = false;
  bool detailed_routing_authority = false;
  bool drc_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  bool external_execution_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteImprovementVerificationAuthorityV0&,
                         const PhysicalMultiNetCongestionCostRouteImprovementVerificationAuthorityV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteImprovementVerificationV0 {
  std::string schema;
  std::string verifier_id;
  std::string verifier_version;
  std::string verification_scope;
  bool verification_performed = false;
  bool baseline_rematerialization_performed = false;
  bool hotspot_selection_recomputed = false;
  bool single_reroute_reproduced = false;
  bool strict_acceptance_recomputed = false;
  bool routing_execution_authority_exercised = false;
  bool verified = false;
  std::optional<VerificationFirstMismatchV0> first_mismatch;
  PhysicalMultiNetCongestionCostRouteImprovementVerificationInputV0 requested_input;
  std::string requested_input_sha256;
  std::string original_input_sha256;
  std::string claimed_outcome_sha256;
  std::string canonical_outcome_sha256;
  std::string verification_identity_sha256;
  std::string canonical_baseline_artifact_sha256;
  std::string canonical_baseline_routes_sha256;
  std::uint64_t canonical_baseline_total_overflow_units = 0;
  quor_json::Value canonical_hotspot_unit_edge;
  std::optional<std::string> canonical_selected_net_id;
  bool canonical_improvement_attempted = false;
  bool canonical_candidate_routed = false;
  bool canonical_improvement_applied = false;
  std::string canonical_reroute_blocked_unit_edges_sha256;
  std::optional<std::string> canonical_reroute_semantic_request_sha256;
  std::string canonical_routes_sha256;
  std::string canonical_edge_occupancy_sha256;
  std::string canonical_edge_overflow_sha256;
  std::uint64_t canonical_total_overflow_units = 0;
  std::uint64_t reroute_blocked_unit_edge_limit = 0;
  PhysicalMultiNetCongestionCostRouteImprovementVerificationAuthorityV0 authority;

  [[nodiscard]] static std::expected<PhysicalMultiNetCongestionCostRouteImprovementVerificationV0,
                                     PhysicalMultiNetCongestionCostRouteImprovementVerificationError>
  derive(PhysicalMultiNetCongestionCostRouteImprovementVerificationInputV0 input);
  // The compact JSON of the document (nothing is re-derived).
  [[nodiscard]] std::expected<std::string, PhysicalMultiNetCongestionCostRouteImprovementVerificationError>
  canonical_json_bytes() const;
  [[nodiscard]] quor_json::Value to_json_value() const { return quor_json::to_value(*this); }

  friend bool operator==(const PhysicalMultiNetCongestionCostRouteImprovementVerificationV0&,
                         const PhysicalMultiNetCongestionCostRouteImprovementVerificationV0&) = default;
};

// The verification error of an improvement error.
[[nodiscard]] PhysicalMultiNetCongestionCostRouteImprovementVerificationError single_verification_error(
    PhysicalMultiNetCongestionCostRouteImprovementError e);

// The "multi-net-congestion-cost-route-improve-verify" computation.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_multi_net_congestion_cost_route_improve_verify_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteImprovementVerificationError> {
  static constexpr std::array<EnumRow, 5> rows{{
      {"InvalidContract", "invalid congestion-cost route improvement verification contract"},
      {"HardLimitExceeded", "congestion-cost route improvement verification exceeds a hard limit"},
      {"BaselineUnroutable", "congestion-cost route improvement verification baseline is unroutable"},
      {"NonCanonicalMaterialization", "non-canonical congestion-cost route improvement verification materialization"},
      {"SerializationFailed", "congestion-cost route improvement verification serialization failed"}}};
};

QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteImprovementVerificationInputV0,
    field<&T::original_input>("original_input"),
    field<&T::claimed_outcome>("claimed_outcome"))
QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteImprovementVerificationAuthorityV0,
    field<&T::routing_execution_authority>("routing_execution_authority"),
    field<&T::overflow_improvement_authority>("overflow_improvement_authority"),
    field<&T::bounded_single_net_reroute_authority>("bounded_single_net_reroute_authority"),
    field<&T::general_routing_authority>("general_routing_authority"),
    field<&T::rip_up_reroute_authority>("rip_up_reroute_authority"),
    field<&T::negotiated_congestion_authority>("negotiated_congestion_authority"),
    field<&T::global_optimization_authority>("global_optimization_authority"),
    field<&T::per_layer_capacity_authority>("per_layer_capacity_authority"),
    field<&T::layer_assignment_authority>("layer_assignment_authority"),
    field<&T::via_authority>("via_authority"),
    field<&T::detailed_routing_authority>("detailed_routing_authority"),
    field<&T::drc_authority>("drc_authority"),
    field<&T::timing_authority>("timing_authority"),
    field<&T::signoff_authority>("signoff_authority"),
    field<&T::external_execution_authority>("external_execution_authority"),
    field<&T::cloud_execution_authority>("cloud_execution_authority"),
    field<&T::publication_authority>("publication_authority"))
QUOR_PLR_RECORD_NULLS(
    PhysicalMultiNetCongestionCostRouteImprovementVerificationV0,
    field<&T::schema>("schema"),
    field<&T::verifier_id>("verifier_id"),
    field<&T::verifier_version>("verifier_version"),
    field<&T::verification_scope>("verification_scope"),
    field<&T::verification_performed>("verification_performed"),
    field<&T::baseline_rematerialization_performed>("baseline_rematerialization_performed"),
    field<&T::hotspot_selection_recomputed>("hotspot_selection_recomputed"),
    field<&T::single_reroute_reproduced>("single_reroute_reproduced"),
    field<&T::strict_acceptance_recomputed>("strict_acceptance_recomputed"),
    field<&T::routing_execution_authority_exercised>("routing_execution_authority_exercised"),
    field<&T::verified>("verified"),
    field<&T::first_mismatch>("first_mismatch"),
    field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::original_input_sha256>("original_input_sha256"),
    field<&T::claimed_outcome_sha256>("claimed_outcome_sha256"),
    field<&T::canonical_outcome_sha256>("canonical_outcome_sha256"),
    field<&T::verification_identity_sha256>("verification_identity_sha256"),
    field<&T::canonical_baseline_artifact_sha256>("canonical_baseline_artifact_sha256"),
    field<&T::canonical_baseline_routes_sha256>("canonical_baseline_routes_sha256"),
    field<&T::canonical_baseline_total_overflow_units>("canonical_baseline_total_overflow_units"),
    field<&T::canonical_hotspot_unit_edge>("canonical_hotspot_unit_edge"),
    field<&T::canonical_selected_net_id>("canonical_selected_net_id"),
    field<&T::canonical_improvement_attempted>("canonical_improvement_attempted"),
    field<&T::canonical_candidate_routed>("canonical_candidate_routed"),
    field<&T::canonical_improvement_applied>("canonical_improvement_applied"),
    field<&T::canonical_reroute_blocked_unit_edges_sha256>("canonical_reroute_blocked_unit_edges_sha256"),
    field<&T::canonical_reroute_semantic_request_sha256>("canonical_reroute_semantic_request_sha256"),
    field<&T::canonical_routes_sha256>("canonical_routes_sha256"),
    field<&T::canonical_edge_occupancy_sha256>("canonical_edge_occupancy_sha256"),
    field<&T::canonical_edge_overflow_sha256>("canonical_edge_overflow_sha256"),
    field<&T::canonical_total_overflow_units>("canonical_total_overflow_units"),
    field<&T::reroute_blocked_unit_edge_limit>("reroute_blocked_unit_edge_limit"),
    field<&T::authority>("authority"))
