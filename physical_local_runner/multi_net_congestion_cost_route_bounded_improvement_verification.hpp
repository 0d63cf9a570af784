#pragma once
// Decides whether a claimed bounded improvement document is exactly the one
// that the chain derives from a route input and a pass limit (the limit of
// the verification input, never the claim's): the chain is recomputed, with
// a stricter check of the first pass, and the two documents are compared as
// value trees; the first difference is a result, never an error.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "physical_local_runner/multi_net_congestion_cost_route_bounded_improvement.hpp"
#include "physical_local_runner/verification_mismatch.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kMultiNetCongestionCostRouteBoundedImprovementVerificationSchema =
    "tessavirn.physical.local-multi-net-congestion-cost-route-bounded-improvement-verification.v0";

struct PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationInputV0 {
  PhysicalMultiNetCongestionCostRouteInputV0 original_input;
  std::uint64_t max_passes = 0;
  PhysicalMultiNetCongestionCostRouteBoundedImprovementV0 claimed_outcome;
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationInputV0&, const PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationInputV0&) = default;
};

enum class PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationError : std::uint8_t {
  InvalidContract = 0,
  HardLimitExceeded = 1,
  BaselineUnroutable = 2,
  NonCanonicalMaterialization = 3,
  SerializationFailed = 4,
};

// Every flag false: a verification claims no capability.
struct PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationAuthorityV0 {
  bool routing_execution_authority = false;
  bool overflow_improvement_authority = false;
  bool bounded_sequential_local_reroute_authority = false;
  bool caller_selected_bounded_pass_limit_authority = false;
  bool unbounded_iteration_authority = false;
  bool general_routing_authority = false;
  bool general_rip_up_reroute_authority = false;
  bool negotiated_congestion_authority = false;
  bool multi_net_global_optimization_authority = false;
  bool congestion_optimization_authority = false;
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
  friend bool operator==(const PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationAuthorityV0&, const PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationAuthorityV0&) = default;
};

struct PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationV0 {
  std::string schema;
  std::string verifier_id;
  std::string verifier_version;
  std::string verification_scope;
  bool verification_performed = false;
  bool baseline_route_rematerialization_performed = false;
  bool first_pass_improvement_rematerialization_performed = false;
  bool bounded_pass_chain_rematerialization_performed = false;
  bool per_pass_evidence_recomputed = false;
  bool early_termination_recomputed = false;
  bool final_materialization_recomputed = false;
  bool routing_execution_authority_exercised = false;
  bool verified = false;
  std::optional<VerificationFirstMismatchV0> first_mismatch;
  PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationInputV0 requested_input;
  std::string requested_input_sha256;
  std::string original_input_sha256;
  std::string claimed_outcome_sha256;
  std::string canonical_outcome_sha256;
  std::string verification_identity_sha256;
  std::string canonical_bounded_input_sha256;
  std::string canonical_route_input_sha256;
  std::string canonical_baseline_artifact_sha256;
  std::string canonical_first_pass_artifact_sha256;
  std::string canonical_baseline_routes_sha256;
  std::uint64_t canonical_initial_total_overflow_units = 0;
  std::uint64_t canonical_initial_total_unit_edge_wirelength = 0;
  std::uint64_t canonical_initial_total_bend_count = 0;
  std::uint64_t canonical_max_passes = 0;
  std::uint64_t canonical_executed_pass_count = 0;
  std::uint64_t canonical_applied_pass_count = 0;
  PhysicalMultiNetCongestionCostRouteBoundedImprovementTerminationReasonV0 canonical_termination_reason{};
  std::string canonical_passes_sha256;
  std::string canonical_routes_sha256;
  std::string canonical_edge_occupancy_sha256;
  std::string canonical_edge_overflow_sha256;
  std::uint64_t canonical_total_overflow_units = 0;
  std::uint64_t canonical_overflowing_edge_count = 0;
  std::uint64_t canonical_max_overflow_units = 0;
  std::optional<UnitEdge> canonical_max_overflow_unit_edge;
  std::uint64_t canonical_total_unit_edge_wirelength = 0;
  std::uint64_t canonical_total_bend_count = 0;
  std::uint64_t reroute_blocked_unit_edge_limit = 0;
  std::uint64_t hard_max_passes = 0;
  PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationAuthorityV0 authority;

  [[nodiscard]] static std::expected<PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationV0, PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationError> derive(
      PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationInputV0 input);
  // The compact JSON of the document (nothing is re-derived).
  [[nodiscard]] std::expected<std::string, PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationError> canonical_json_bytes() const;
  [[nodiscard]] quor_json::Value to_json_value() const { return quor_json::to_value(*this); }

  friend bool operator==(const PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationV0&, const PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationV0&) = default;
};

// The "multi-net-congestion-cost-route-improve-bounded-verify" computation.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure>
run_multi_net_congestion_cost_route_improve_bounded_verify_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationError> {
  static constexpr std::array<EnumRow, 5> rows{{
      {"InvalidContract", "invalid bounded congestion-cost route improvement verification contract"},
      {"HardLimitExceeded", "bounded congestion-cost route improvement verification exceeds a hard limit"},
      {"BaselineUnroutable", "bounded congestion-cost route improvement verification baseline is unroutable"},
      {"NonCanonicalMaterialization", "non-canonical bounded congestion-cost route improvement verification materialization"},
      {"SerializationFailed", "bounded congestion-cost route improvement verification serialization failed"}}};
};

QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationInputV0,
    field<&T::original_input>("original_input"),
    field<&T::max_passes>("max_passes"),
    field<&T::claimed_outcome>("claimed_outcome"))
QUOR_PLR_RECORD(
    PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationAuthorityV0,
    field<&T::routing_execution_authority>("routing_execution_authority"),
    field<&T::overflow_improvement_authority>("overflow_improvement_authority"),
    field<&T::bounded_sequential_local_reroute_authority>("bounded_sequential_local_reroute_authority"),
    field<&T::caller_selected_bounded_pass_limit_authority>("caller_selected_bounded_pass_limit_authority"),
    field<&T::unbounded_iteration_authority>("unbounded_iteration_authority"),
    field<&T::general_routing_authority>("general_routing_authority"),
    field<&T::general_rip_up_reroute_authority>("general_rip_up_reroute_authority"),
    field<&T::negotiated_congestion_authority>("negotiated_congestion_authority"),
    field<&T::multi_net_global_optimization_authority>("multi_net_global_optimization_authority"),
    field<&T::congestion_optimization_authority>("congestion_optimization_authority"),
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
    PhysicalMultiNetCongestionCostRouteBoundedImprovementVerificationV0,
    field<&T::schema>("schema"),
    field<&T::verifier_id>("verifier_id"),
    field<&T::verifier_version>("verifier_version"),
    field<&T::verification_scope>("verification_scope"),
    field<&T::verification_performed>("verification_performed"),
    field<&T::baseline_route_rematerialization_performed>("baseline_route_rematerialization_performed"),
    field<&T::first_pass_improvement_rematerialization_performed>("first_pass_improvement_rematerialization_performed"),
    field<&T::bounded_pass_chain_rematerialization_performed>("bounded_pass_chain_rematerialization_performed"),
    field<&T::per_pass_evidence_recomputed>("per_pass_evidence_recomputed"),
    field<&T::early_termination_recomputed>("early_termination_recomputed"),
    field<&T::final_materialization_recomputed>("final_materialization_recomputed"),
    field<&T::routing_execution_authority_exercised>("routing_execution_authority_exercised"),
    field<&T::verified>("verified"),
    field<&T::first_mismatch>("first_mismatch"),
    field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::original_input_sha256>("original_input_sha256"),
    field<&T::claimed_outcome_sha256>("claimed_outcome_sha256"),
    field<&T::canonical_outcome_sha256>("canonical_outcome_sha256"),
    field<&T::verification_identity_sha256>("verification_identity_sha256"),
    field<&T::canonical_bounded_input_sha256>("canonical_bounded_input_sha256"),
    field<&T::canonical_route_input_sha256>("canonical_route_input_sha256"),
    field<&T::canonical_baseline_artifact_sha256>("canonical_baseline_artifact_sha256"),
    field<&T::canonical_first_pass_artifact_sha256>("canonical_first_pass_artifact_sha256"),
    field<&T::canonical_baseline_routes_sha256>("canonical_baseline_routes_sha256"),
    field<&T::canonical_initial_total_overflow_units>("canonical_initial_total_overflow_units"),
    field<&T::canonical_initial_total_unit_edge_wirelength>("canonical_initial_total_unit_edge_wirelength"),
    field<&T::canonical_initial_total_bend_count>("canonical_initial_total_bend_count"),
    field<&T::canonical_max_passes>("canonical_max_passes"),
    field<&T::canonical_executed_pass_count>("canonical_executed_pass_count"),
    field<&T::canonical_applied_pass_count>("canonical_applied_pass_count"),
    field<&T::canonical_termination_reason>("canonical_termination_reason"),
    field<&T::canonical_passes_sha256>("canonical_passes_sha256"),
    field<&T::canonical_routes_sha256>("canonical_routes_sha256"),
    field<&T::canonical_edge_occupancy_sha256>("canonical_edge_occupancy_sha256"),
    field<&T::canonical_edge_overflow_sha256>("canonical_edge_overflow_sha256"),
    field<&T::canonical_total_overflow_units>("canonical_total_overflow_units"),
    field<&T::canonical_overflowing_edge_count>("canonical_overflowing_edge_count"),
    field<&T::canonical_max_overflow_units>("canonical_max_overflow_units"),
    field<&T::canonical_max_overflow_unit_edge>("canonical_max_overflow_unit_edge"),
    field<&T::canonical_total_unit_edge_wirelength>("canonical_total_unit_edge_wirelength"),
    field<&T::canonical_total_bend_count>("canonical_total_bend_count"),
    field<&T::reroute_blocked_unit_edge_limit>("reroute_blocked_unit_edge_limit"),
    field<&T::hard_max_passes>("hard_max_passes"),
    field<&T::authority>("authority"))
