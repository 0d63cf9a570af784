#include "physical_local_runner/two_pin_obstacle_route_verification.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::DbuPointV0;
using pr::PhysicalTwoPinObstacleRouteVerificationInputV0;
using pr::PhysicalTwoPinObstacleRouteVerificationV0;
using pr::UnitEdge;
using Error = pr::PhysicalTwoPinObstacleRouteError;
using Reason = pr::PhysicalTwoPinObstacleRouteMismatchReasonV0;
using Path = std::vector<DbuPointV0>;

namespace {

PhysicalTwoPinObstacleRouteVerificationInputV0 claim(Path candidate, std::vector<UnitEdge> blocked = {},
                                                     pr::DbuRectV0 bounds = {0, 0, 3, 3}, DbuPointV0 source = {0, 0},
                                                     DbuPointV0 sink = {2, 1}) {
  return {bounds, "clk", source, sink, std::move(blocked), std::move(candidate)};
}

PhysicalTwoPinObstacleRouteVerificationV0 verify(PhysicalTwoPinObstacleRouteVerificationInputV0 in) {
  auto doc = PhysicalTwoPinObstacleRouteVerificationV0::derive(std::move(in));
  EXPECT_TRUE(doc.has_value());
  return doc ? *doc : PhysicalTwoPinObstacleRouteVerificationV0{};
}

}  // namespace

TEST(ObstacleRouteVerification, VerifiesTheCanonicalPath) {
  auto doc = verify(claim({{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
  EXPECT_TRUE(doc.verified);
  EXPECT_FALSE(doc.first_mismatch.has_value());
  EXPECT_EQ(doc.candidate_manhattan_length_dbu, 3u);
  EXPECT_EQ(doc.canonical_manhattan_length_dbu, 3u);
  EXPECT_EQ(doc.node_visit_count, 8u);
  EXPECT_EQ(doc.edge_visit_count, 10u);
  EXPECT_EQ(doc.candidate_path_sha256, doc.canonical_path_sha256);
  EXPECT_EQ(doc.verification_identity_sha256,
            quor_base::hash::sha256_hex(R"({"semantic_route_request_sha256":")" + doc.semantic_route_request_sha256 +
                                        R"(","candidate_path_sha256":")" + doc.candidate_path_sha256 + R"("})"));
  auto bytes = doc.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"tessavirn.physical.local-two-pin-obstacle-route-verification.v0","verifier_id":"exact_bounded_obstacle_route_bfs_rematerialization","verifier_version":"0","neighbor_order":"east_north_west_south","verification_scope":"local_single_two_pin_obstacle_route_verification","verification_performed":true,"rematerialization_performed":true,"routing_execution_performed":false,"verified":true,"first_mismatch":null,"requested_input":{"grid_bounds":{"x_min":0,"y_min":0,"x_max":3,"y_max":3},"net_id":"clk","source":{"x":0,"y":0},"sink":{"x":2,"y":1},"blocked_unit_edges":[],"candidate_path_points":[{"x":0,"y":0},)"));
  EXPECT_NE(bytes->find(
                R"("candidate_claimed_routed":true,"canonical_route_routed":true,"candidate_manhattan_length_dbu":3,"canonical_manhattan_length_dbu":3,"blocked_unit_edge_limit":4096,"node_visit_limit":65536,"edge_visit_limit":262144,"node_visit_count":8,"edge_visit_count":10,"authority":{"multi_net_negotiation_authority":false,)"),
            std::string::npos);
}

TEST(ObstacleRouteVerification, ReportsTheFirstMismatch) {
  struct Case {
    const char* name;
    PhysicalTwoPinObstacleRouteVerificationInputV0 input;
    Reason reason;
    std::optional<std::uint64_t> index;
    std::optional<DbuPointV0> expected;
    std::optional<DbuPointV0> actual;
    std::optional<UnitEdge> edge;
    std::optional<std::uint64_t> candidate_length;
  };
  const std::vector<Case> cases = {
      {"another shortest path", claim({{0, 0}, {0, 1}, {1, 1}, {2, 1}}), Reason::CandidatePathPointMismatch, 1,
       DbuPointV0{1, 0}, DbuPointV0{0, 1}, std::nullopt, 3},
      {"empty", claim({}), Reason::ClaimedUnroutableButCanonicalRouteExists, std::nullopt, DbuPointV0{0, 0},
       std::nullopt, std::nullopt, std::nullopt},
      {"wrong start", claim({{1, 0}, {2, 0}, {2, 1}}), Reason::CandidateSourceMismatch, 0, DbuPointV0{0, 0},
       DbuPointV0{1, 0}, std::nullopt, std::nullopt},
      {"wrong end", claim({{0, 0}, {1, 0}, {2, 0}}), Reason::CandidateSinkMismatch, 2, DbuPointV0{2, 1},
       DbuPointV0{2, 0}, std::nullopt, std::nullopt},
      {"wrong start and end", claim({{1, 0}, {2, 0}}), Reason::CandidateSourceMismatch, 0, DbuPointV0{0, 0},
       DbuPointV0{1, 0}, std::nullopt, std::nullopt},
      {"bad step and wrong end", claim({{0, 0}, {2, 0}}), Reason::CandidateSinkMismatch, 1, DbuPointV0{2, 1},
       DbuPointV0{2, 0}, std::nullopt, std::nullopt},
      {"two-unit step", claim({{0, 0}, {2, 0}, {2, 1}}), Reason::CandidateStepIsNotAxisAlignedUnitEdge, 1,
       std::nullopt, DbuPointV0{2, 0}, UnitEdge{{0, 0}, {2, 0}}, std::nullopt},
      {"outside", claim({{0, 0}, {0, -1}, {1, -1}, {1, 0}, {2, 0}, {2, 1}}), Reason::CandidatePointOutOfBounds, 1,
       std::nullopt, DbuPointV0{0, -1}, std::nullopt, std::nullopt},
      {"repeated edge", claim({{0, 0}, {1, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 1}}), Reason::CandidateRepeatsUnitEdge, 2,
       std::nullopt, DbuPointV0{0, 0}, UnitEdge{{0, 0}, {1, 0}}, std::nullopt},
      {"repeated node", claim({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {2, 1}}),
       Reason::CandidateRepeatsNode, 6, std::nullopt, DbuPointV0{1, 1}, UnitEdge{{1, 1}, {1, 2}}, std::nullopt},
      {"valid detour", claim({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {2, 1}}), Reason::CandidatePathPointMismatch, 3,
       DbuPointV0{2, 1}, DbuPointV0{3, 0}, std::nullopt, 5},
      {"blocked edge", claim({{0, 0}, {1, 0}, {2, 0}, {2, 1}}, {{{2, 0}, {1, 0}}}),
       Reason::CandidateTraversesBlockedUnitEdge, 2, std::nullopt, DbuPointV0{2, 0}, UnitEdge{{1, 0}, {2, 0}},
       std::nullopt},
      {"claimed route where none exists",
       claim({{0, 0}, {1, 0}, {1, 1}}, {{{0, 0}, {1, 0}}, {{0, 1}, {0, 0}}}, {0, 0, 1, 1}, {0, 0}, {1, 1}),
       Reason::ClaimedRoutedButCanonicalRouteIsUnroutable, 0, std::nullopt, DbuPointV0{0, 0}, std::nullopt,
       std::nullopt},
      {"shorter than canonical", claim({{0, 0}, {1, 0}}, {}, {0, 0, 3, 3}, {0, 0}, {0, 0}),
       Reason::CandidateSinkMismatch, 1, DbuPointV0{0, 0}, DbuPointV0{1, 0}, std::nullopt, std::nullopt},
      {"longer at the same start", claim({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {}, {0, 0, 3, 3}, {0, 0}, {0, 0}),
       Reason::CandidateRepeatsNode, 4, std::nullopt, DbuPointV0{0, 0}, UnitEdge{{0, 0}, {0, 1}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = verify(c.input);
    EXPECT_FALSE(doc.verified);
    ASSERT_TRUE(doc.first_mismatch.has_value());
    EXPECT_EQ(doc.first_mismatch->reason, c.reason);
    EXPECT_EQ(doc.first_mismatch->path_index, c.index);
    EXPECT_EQ(doc.first_mismatch->expected_point, c.expected);
    EXPECT_EQ(doc.first_mismatch->actual_point, c.actual);
    EXPECT_EQ(doc.first_mismatch->actual_unit_edge, c.edge);
    EXPECT_EQ(doc.candidate_manhattan_length_dbu, c.candidate_length);
    EXPECT_TRUE(doc.validate().has_value());
  }
}

TEST(ObstacleRouteVerification, WritesMismatchesWithTheirNulls) {
  auto empty = verify(claim({}));
  EXPECT_FALSE(empty.candidate_claimed_routed);
  auto bytes = empty.canonical_json_bytes();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_NE(bytes->find(
                R"("verified":false,"first_mismatch":{"reason":"claimed_unroutable_but_canonical_route_exists","path_index":null,"expected_point":{"x":0,"y":0},"actual_point":null,"actual_unit_edge":null},)"),
            std::string::npos);
  auto step = verify(claim({{0, 0}, {2, 0}, {2, 1}}));
  EXPECT_NE(step.canonical_json_bytes()->find(
                R"("first_mismatch":{"reason":"candidate_step_is_not_axis_aligned_unit_edge","path_index":1,"expected_point":null,"actual_point":{"x":2,"y":0},"actual_unit_edge":{"start":{"x":0,"y":0},"end":{"x":2,"y":0}}},)"),
            std::string::npos);
}

TEST(ObstacleRouteVerification, AcceptsRightClaimsOfUnroutableAndTrivialNets) {
  auto none = verify(claim({}, {{{0, 0}, {1, 0}}, {{0, 1}, {0, 0}}}, {0, 0, 1, 1}, {0, 0}, {1, 1}));
  EXPECT_TRUE(none.verified);
  EXPECT_FALSE(none.canonical_route_routed);
  EXPECT_FALSE(none.candidate_manhattan_length_dbu.has_value());
  EXPECT_FALSE(none.canonical_manhattan_length_dbu.has_value());
  auto still = verify(claim({{2, 2}}, {}, {0, 0, 3, 3}, {2, 2}, {2, 2}));
  EXPECT_TRUE(still.verified);
  EXPECT_EQ(still.candidate_manhattan_length_dbu, 0u);
  EXPECT_EQ(still.canonical_manhattan_length_dbu, 0u);
}

TEST(ObstacleRouteVerification, RefusesByLimitAndContract) {
  Path huge(65537, DbuPointV0{0, 0});
  auto bad_request = claim(huge);
  bad_request.net_id = std::string(257, 'a');
  EXPECT_EQ(PhysicalTwoPinObstacleRouteVerificationV0::derive(bad_request).error(), Error::LimitExceeded);
  Path at_limit(65536, DbuPointV0{0, 0});
  auto accepted = verify(claim(at_limit));
  EXPECT_EQ(accepted.first_mismatch->reason, Reason::CandidateSinkMismatch);

  std::vector<UnitEdge> many;
  for (std::int64_t i = 0; i < 4097; ++i) many.push_back({{i, 0}, {i + 1, 0}});
  EXPECT_EQ(PhysicalTwoPinObstacleRouteVerificationV0::derive(claim({}, many, {0, 0, 5000, 3})).error(),
            Error::InvalidContract);
  auto long_id = claim({{0, 0}});
  long_id.net_id = std::string(257, 'a');
  EXPECT_EQ(PhysicalTwoPinObstacleRouteVerificationV0::derive(long_id).error(), Error::InvalidContract);
  EXPECT_EQ(quor_base::enum_name(Error::LimitExceeded), "LimitExceeded");
}

TEST(ObstacleRouteVerification, IdentifiesTheClaimIndependentlyOfEdgeOrder) {
  auto a = verify(claim({{0, 0}}, {{{1, 0}, {2, 0}}, {{1, 2}, {1, 1}}}));
  auto b = verify(claim({{0, 0}}, {{{1, 1}, {1, 2}}, {{2, 0}, {1, 0}}}));
  EXPECT_EQ(a.verification_identity_sha256, b.verification_identity_sha256);
  EXPECT_NE(a.requested_input_sha256, b.requested_input_sha256);
}

TEST(ObstacleRouteVerification, ValidateDemandsTheRederivation) {
  const auto good = verify(claim({{0, 0}, {0, 1}, {1, 1}, {2, 1}}));
  auto flipped = good;
  flipped.verified = true;
  EXPECT_EQ(flipped.validate().error(), Error::NonCanonicalMaterialization);
  auto index = good;
  index.first_mismatch->path_index = 2;
  EXPECT_EQ(index.validate().error(), Error::NonCanonicalMaterialization);
  auto flag = good;
  flag.authority.drc_authority = true;
  EXPECT_EQ(flag.canonical_json_bytes().error(), Error::NonCanonicalMaterialization);
}

TEST(ObstacleRouteVerification, FollowUpChecksAStoredRoute) {
  auto stored = pr::PhysicalTwoPinObstacleRouteV0::materialize({{0, 0, 3, 3}, "clk", {0, 0}, {2, 1}, {}});
  auto tree = json::parse_value(*stored->canonical_json_bytes());
  auto read = pr::read_obstacle_route_json_value(*tree);
  ASSERT_TRUE(read.has_value());
  auto doc = verify(pr::obstacle_verification_input_for_stored(*read));
  EXPECT_TRUE(doc.verified);
  auto value = doc.to_json_value();
  EXPECT_TRUE(json::to_compact(value).starts_with(R"({"authority":{)"));
  EXPECT_NE(json::to_compact(value).find(R"("first_mismatch":null)"), std::string::npos);
}

TEST(ObstacleRouteVerification, ReadsItsInputFromText) {
  auto r = json::read<PhysicalTwoPinObstacleRouteVerificationInputV0>(
      R"([[0,0,3,3],"clk",[0,0],[2,1],[],[[0,0],[1,0]]])");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->candidate_path_points.size(), 2u);
  auto unknown = json::read<PhysicalTwoPinObstacleRouteVerificationInputV0>(R"({"candidate":[]})");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message,
            "unknown field `candidate`, expected one of `grid_bounds`, `net_id`, `source`, `sink`, "
            "`blocked_unit_edges`, `candidate_path_points`");
  auto wrong = json::read<PhysicalTwoPinObstacleRouteVerificationInputV0>("7");
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message,
            "invalid type: integer `7`, expected struct PhysicalTwoPinObstacleRouteVerificationInputV0");
}
