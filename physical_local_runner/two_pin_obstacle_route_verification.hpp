#pragma once
// Decides whether a claimed path for one net is exactly the breadth-first
// obstacle route of the same request, and reports the first mismatch if not.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "physical_local_runner/two_pin_obstacle_route.hpp"
#include "physical_local_runner/command_handlers.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kTwoPinObstacleRouteVerificationSchema =
    "tessavirn.physical.local-two-pin-obstacle-route-verification.v0";
inline constexpr std::size_t kCandidatePathPointLimit = 65536;

using PhysicalTwoPinObstacleRouteVerificationError = PhysicalTwoPinObstacleRouteError;

struct PhysicalTwoPinObstacleRouteVerificationInputV0 {
  DbuRectV0 grid_bounds;
  std::string net_id;
  DbuPointV0 source;
  DbuPointV0 sink;
  std::vector<UnitEdge> blocked_unit_edges;
  std::vector<DbuPointV0> candidate_path_points;
  friend bool operator==(const PhysicalTwoPinObstacleRouteVerificationInputV0&,
                         const PhysicalTwoPinObstacleRouteVerificationInputV0&) = default;
};

enum class PhysicalTwoPinObstacleRouteMismatchReasonV0 : std::uint8_t {
  ClaimedUnroutableButCanonicalRouteExists,
  ClaimedRoutedButCanonicalRouteIsUnroutable,
  CandidateSourceMismatch,
  CandidateSinkMismatch,
  CandidatePointOutOfBounds,
  CandidateStepIsNotAxisAlignedUnitEdge,
  CandidateTraversesBlockedUnitEdge,
  CandidateRepeatsUnitEdge,
  CandidateRepeatsNode,
  CandidatePathPointMismatch,
  CandidatePathLengthMismatch,
};

struct PhysicalTwoPinObstacleRouteFirstMismatchV0 {
  PhysicalTwoPinObstacleRouteMismatchReasonV0 reason = PhysicalTwoPinObstacleRouteMismatchReasonV0::CandidateSourceMismatch;
  std::optional<std::uint64_t> path_index;
  std::optional<DbuPointV0> expected_point;
  std::optional<DbuPointV0> actual_point;
  std::optional<UnitEdge> actual_unit_edge;
  friend bool operator==(const PhysicalTwoPinObstacleRouteFirstMismatchV0&,
                         const PhysicalTwoPinObstacleRouteFirstMismatchV0&) = default;
};

struct PhysicalTwoPinObstacleRouteVerificationAuthorityV0 {
  bool multi_net_negotiation_authority = false;
  bool congestion_optimization_authority = false;
  bool non_uniform_capacity_authority = false;
  bool per_layer_capacity_authority = false;
  bool layer_authority = false;
  bool via_authority = false;
  bool detailed_routing_authority = false;
  bool drc_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  bool external_tool_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  friend bool operator==(const PhysicalTwoPinObstacleRouteVerificationAuthorityV0&,
                         const PhysicalTwoPinObstacleRouteVerificationAuthorityV0&) = default;
};

struct PhysicalTwoPinObstacleRouteVerificationV0 {
  std::string schema;
  std::string verifier_id;
  std::string verifier_version;
  std::string neighbor_order;
  std::string verification_scope;
  bool verification_performed = false;
  bool rematerialization_performed = false;
  bool routing_execution_performed = false;
  bool verified = false;
  std::optional<PhysicalTwoPinObstacleRouteFirstMismatchV0> first_mismatch;
  PhysicalTwoPinObstacleRouteVerificationInputV0 requested_input;
  std::string requested_input_sha256;
  std::string semantic_route_request_sha256;
  std::string normalized_blocked_unit_edges_sha256;
  std::string candidate_path_sha256;
  std::string canonical_path_sha256;
  std::string verification_identity_sha256;
  bool candidate_claimed_routed = false;
  bool canonical_route_routed = false;
  std::optional<std::uint64_t> candidate_manhattan_length_dbu;
  std::optional<std::uint64_t> canonical_manhattan_length_dbu;
  std::uint64_t blocked_unit_edge_limit = 0;
  std::uint64_t node_visit_limit = 0;
  std::uint64_t edge_visit_limit = 0;
  std::uint64_t node_visit_count = 0;
  std::uint64_t edge_visit_count = 0;
  PhysicalTwoPinObstacleRouteVerificationAuthorityV0 authority;

  // A flawed claim is a document with "verified" false, never an error.
  [[nodiscard]] static std::expected<PhysicalTwoPinObstacleRouteVerificationV0, PhysicalTwoPinObstacleRouteError>
  derive(PhysicalTwoPinObstacleRouteVerificationInputV0 input);
  [[nodiscard]] std::expected<void, PhysicalTwoPinObstacleRouteError> validate() const;
  [[nodiscard]] std::expected<std::string, PhysicalTwoPinObstacleRouteError> canonical_json_bytes() const;
  // The sorted-key value tree of the document.
  [[nodiscard]] quor_json::Value to_json_value() const;

  friend bool operator==(const PhysicalTwoPinObstacleRouteVerificationV0&,
                         const PhysicalTwoPinObstacleRouteVerificationV0&) = default;
};

// A stored obstacle route document read back from a value tree (shape only),
// and the verification input that checks it: its own request, its own path.
[[nodiscard]] quor_json::Result<PhysicalTwoPinObstacleRouteV0> read_obstacle_route_json_value(
    const quor_json::Value& value);
[[nodiscard]] PhysicalTwoPinObstacleRouteVerificationInputV0 obstacle_verification_input_for_stored(
    const PhysicalTwoPinObstacleRouteV0& stored);

// The "two-pin-obstacle-route-verify" computation; the verdict is "verified".
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_two_pin_obstacle_route_verify_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalTwoPinObstacleRouteMismatchReasonV0> {
  static constexpr std::array<EnumRow, 11> rows{{{"claimed_unroutable_but_canonical_route_exists", ""},
                                                 {"claimed_routed_but_canonical_route_is_unroutable", ""},
                                                 {"candidate_source_mismatch", ""},
                                                 {"candidate_sink_mismatch", ""},
                                                 {"candidate_point_out_of_bounds", ""},
                                                 {"candidate_step_is_not_axis_aligned_unit_edge", ""},
                                                 {"candidate_traverses_blocked_unit_edge", ""},
                                                 {"candidate_repeats_unit_edge", ""},
                                                 {"candidate_repeats_node", ""},
                                                 {"candidate_path_point_mismatch", ""},
                                                 {"candidate_path_length_mismatch", ""}}};
};

QUOR_PLR_RECORD(PhysicalTwoPinObstacleRouteVerificationInputV0, field<&T::grid_bounds>("grid_bounds"),
                field<&T::net_id>("net_id"), field<&T::source>("source"), field<&T::sink>("sink"),
                field<&T::blocked_unit_edges>("blocked_unit_edges"),
                field<&T::candidate_path_points>("candidate_path_points"))
QUOR_PLR_RECORD_NULLS(PhysicalTwoPinObstacleRouteFirstMismatchV0, field<&T::reason>("reason"),
                      field<&T::path_index>("path_index"), field<&T::expected_point>("expected_point"),
                      field<&T::actual_point>("actual_point"), field<&T::actual_unit_edge>("actual_unit_edge"))
QUOR_PLR_RECORD(PhysicalTwoPinObstacleRouteVerificationAuthorityV0,
                field<&T::multi_net_negotiation_authority>("multi_net_negotiation_authority"),
                field<&T::congestion_optimization_authority>("congestion_optimization_authority"),
                field<&T::non_uniform_capacity_authority>("non_uniform_capacity_authority"),
                field<&T::per_layer_capacity_authority>("per_layer_capacity_authority"),
                field<&T::layer_authority>("layer_authority"), field<&T::via_authority>("via_authority"),
                field<&T::detailed_routing_authority>("detailed_routing_authority"),
                field<&T::drc_authority>("drc_authority"), field<&T::timing_authority>("timing_authority"),
                field<&T::signoff_authority>("signoff_authority"),
                field<&T::external_tool_authority>("external_tool_authority"),
                field<&T::cloud_execution_authority>("cloud_execution_authority"),
                field<&T::publication_authority>("publication_authority"))
QUOR_PLR_RECORD_NULLS(
    PhysicalTwoPinObstacleRouteVerificationV0, field<&T::schema>("schema"), field<&T::verifier_id>("verifier_id"),
    field<&T::verifier_version>("verifier_version"), field<&T::neighbor_order>("neighbor_order"),
    field<&T::verification_scope>("verification_scope"), field<&T::verification_performed>("verification_performed"),
    field<&T::rematerialization_performed>("rematerialization_performed"),
    field<&T::routing_execution_performed>("routing_execution_performed"), field<&T::verified>("verified"),
    field<&T::first_mismatch>("first_mismatch"), field<&T::requested_input>("requested_input"),
    field<&T::requested_input_sha256>("requested_input_sha256"),
    field<&T::semantic_route_request_sha256>("semantic_route_request_sha256"),
    field<&T::normalized_blocked_unit_edges_sha256>("normalized_blocked_unit_edges_sha256"),
    field<&T::candidate_path_sha256>("candidate_path_sha256"),
    field<&T::canonical_path_sha256>("canonical_path_sha256"),
    field<&T::verification_identity_sha256>("verification_identity_sha256"),
    field<&T::candidate_claimed_routed>("candidate_claimed_routed"),
    field<&T::canonical_route_routed>("canonical_route_routed"),
    field<&T::candidate_manhattan_length_dbu>("candidate_manhattan_length_dbu"),
    field<&T::canonical_manhattan_length_dbu>("canonical_manhattan_length_dbu"),
    field<&T::blocked_unit_edge_limit>("blocked_unit_edge_limit"), field<&T::node_visit_limit>("node_visit_limit"),
    field<&T::edge_visit_limit>("edge_visit_limit"), field<&T::node_visit_count>("node_visit_count"),
    field<&T::edge_visit_count>("edge_visit_count"), field<&T::authority>("authority"))
