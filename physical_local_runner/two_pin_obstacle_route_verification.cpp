#include "physical_local_runner/two_pin_obstacle_route_verification.hpp"

#include <set>

#include "physical_local_runner/detail/rederived_document.hpp"

namespace quor_physical_local_runner {

namespace {

using Error = PhysicalTwoPinObstacleRouteError;
using Reason = PhysicalTwoPinObstacleRouteMismatchReasonV0;
using Mismatch = PhysicalTwoPinObstacleRouteFirstMismatchV0;

std::string verification_identity(std::string_view semantic, std::string_view candidate) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("semantic_route_request_sha256");
    w.string(semantic);
    w.key("candidate_path_sha256");
    w.string(candidate);
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

struct Finding {
  std::optional<Mismatch> mismatch;
  std::optional<std::uint64_t> candidate_length;
};

Finding find_first_mismatch(const std::vector<DbuPointV0>& c, const PhysicalTwoPinObstacleRouteV0& canonical,
                       const DbuRectV0& bounds, const DbuPointV0& source, const DbuPointV0& sink,
                       const UnitEdgeSet& blocked) {
  const std::size_t n = c.size();
  if (n == 0) {
    if (canonical.routed) {
      // The canonical path of a routed result starts at the source.
      return {Mismatch{Reason::ClaimedUnroutableButCanonicalRouteExists, std::nullopt, source, std::nullopt,
                       std::nullopt},
              std::nullopt};
    }
    return {};
  }
  if (!canonical.routed) return {Mismatch{Reason::ClaimedRoutedButCanonicalRouteIsUnroutable, 0, std::nullopt, c[0], std::nullopt}, {}};
  if (!(c[0] == source)) return {Mismatch{Reason::CandidateSourceMismatch, 0, source, c[0], std::nullopt}, {}};
  if (!(c[n - 1] == sink)) return {Mismatch{Reason::CandidateSinkMismatch, n - 1, sink, c[n - 1], std::nullopt}, {}};

  std::set<UnitEdge, UnitEdgeLess> crossed;
  std::set<DbuPointV0, PointLess> seen{c[0]};
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint64_t at = i;
    if (!inside(bounds, c[i])) return {Mismatch{Reason::CandidatePointOutOfBounds, at, std::nullopt, c[i], std::nullopt}, {}};
    const UnitEdge edge = normal_edge(c[i - 1], c[i]);
    auto d = step_distance(c[i - 1], c[i]);
    if (!d || *d != 1) return {Mismatch{Reason::CandidateStepIsNotAxisAlignedUnitEdge, at, std::nullopt, c[i], edge}, {}};
    if (blocked.contains(edge)) return {Mismatch{Reason::CandidateTraversesBlockedUnitEdge, at, std::nullopt, c[i], edge}, {}};
    if (!crossed.insert(edge).second) return {Mismatch{Reason::CandidateRepeatsUnitEdge, at, std::nullopt, c[i], edge}, {}};
    if (!seen.insert(c[i]).second) return {Mismatch{Reason::CandidateRepeatsNode, at, std::nullopt, c[i], edge}, {}};
  }

  Finding f;
  f.candidate_length = n - 1;
  const auto& path = canonical.path_points;
  const std::size_t m = std::min(n, path.size());
  for (std::size_t i = 0; i < m; ++i) {
    if (!(c[i] == path[i])) {
      f.mismatch = Mismatch{Reason::CandidatePathPointMismatch, i, path[i], c[i], std::nullopt};
      return f;
    }
  }
  if (n != path.size()) {
    f.mismatch = Mismatch{Reason::CandidatePathLengthMismatch, m,
                          path.size() > m ? std::optional(path[m]) : std::nullopt,
                          n > m ? std::optional(c[m]) : std::nullopt, std::nullopt};
  }
  return f;
}

}  // namespace

std::expected<PhysicalTwoPinObstacleRouteVerificationV0, PhysicalTwoPinObstacleRouteError>
PhysicalTwoPinObstacleRouteVerificationV0::derive(PhysicalTwoPinObstacleRouteVerificationInputV0 input) {
  if (input.candidate_path_points.size() > kCandidatePathPointLimit) return std::unexpected(Error::LimitExceeded);
  PhysicalTwoPinObstacleRouteVerificationV0 doc;
  doc.requested_input_sha256 = quor_json::content_sha256(input);

  auto canonical = PhysicalTwoPinObstacleRouteV0::materialize(
      {input.grid_bounds, input.net_id, input.source, input.sink, input.blocked_unit_edges});
  if (!canonical) return std::unexpected(canonical.error());

  doc.candidate_path_sha256 = canonical_sha256(std::span<const DbuPointV0>(input.candidate_path_points));
  doc.verification_identity_sha256 =
      verification_identity(canonical->semantic_request_sha256, doc.candidate_path_sha256);
  const UnitEdgeSet blocked = UnitEdgeSet::from_sorted(canonical->normalized_blocked_unit_edges);
  Finding f = find_first_mismatch(input.candidate_path_points, *canonical, input.grid_bounds, input.source, input.sink,
                             blocked);

  doc.schema = kTwoPinObstacleRouteVerificationSchema;
  doc.verifier_id = "exact_bounded_obstacle_route_bfs_rematerialization";
  doc.verifier_version = "0";
  doc.neighbor_order = kNeighborOrder;
  doc.verification_scope = "local_single_two_pin_obstacle_route_verification";
  doc.verification_performed = true;
  doc.rematerialization_performed = true;
  doc.routing_execution_performed = false;
  doc.verified = !f.mismatch.has_value();
  doc.first_mismatch = std::move(f.mismatch);
  doc.semantic_route_request_sha256 = canonical->semantic_request_sha256;
  doc.normalized_blocked_unit_edges_sha256 = canonical->normalized_blocked_unit_edges_sha256;
  doc.canonical_path_sha256 = canonical->path_sha256;
  doc.candidate_claimed_routed = !input.candidate_path_points.empty();
  doc.canonical_route_routed = canonical->routed;
  doc.candidate_manhattan_length_dbu = f.candidate_length;
  doc.canonical_manhattan_length_dbu = canonical->manhattan_length_dbu;
  doc.blocked_unit_edge_limit = kBlockedUnitEdgeLimit;
  doc.node_visit_limit = kObstacleRouteNodeVisitLimit;
  doc.edge_visit_limit = kObstacleRouteEdgeVisitLimit;
  doc.node_visit_count = canonical->node_visit_count;
  doc.edge_visit_count = canonical->edge_visit_count;
  doc.requested_input = std::move(input);
  doc.authority = {};
  return doc;
}

std::expected<void, PhysicalTwoPinObstacleRouteError> PhysicalTwoPinObstacleRouteVerificationV0::validate() const {
  return detail::validate_by_rederivation(*this);
}

std::expected<std::string, PhysicalTwoPinObstacleRouteError>
PhysicalTwoPinObstacleRouteVerificationV0::canonical_json_bytes() const {
  return detail::validated_compact_bytes(*this);
}

quor_json::Value PhysicalTwoPinObstacleRouteVerificationV0::to_json_value() const { return quor_json::to_value(*this); }

quor_json::Result<PhysicalTwoPinObstacleRouteV0> read_obstacle_route_json_value(const quor_json::Value& value) {
  return quor_json::read_value<PhysicalTwoPinObstacleRouteV0>(value);
}

PhysicalTwoPinObstacleRouteVerificationInputV0 obstacle_verification_input_for_stored(
    const PhysicalTwoPinObstacleRouteV0& stored) {
  const auto& r = stored.requested_input;
  return {r.grid_bounds, r.net_id, r.source, r.sink, r.blocked_unit_edges, stored.path_points};
}

std::expected<HandlerDocument, HandlerFailure> run_two_pin_obstacle_route_verify_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalTwoPinObstacleRouteVerificationInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalTwoPinObstacleRouteVerificationV0::derive(std::move(*request));
  if (!doc) return std::unexpected(handler_failure(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(handler_failure(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->verified};
}

}  // namespace quor_physical_local_runner
