// The claim checks that the uniform- and edge-capacity verifiers share, run
// against both: every mutation of a correct claim must be reported by the
// same reason, with the same net, by either verifier.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "physical_local_runner/multi_net_edge_capacity_route_verification.hpp"
#include "physical_local_runner/multi_net_uniform_capacity_route_verification.hpp"

namespace pr = quor_physical_local_runner;
using pr::DbuPointV0;
using Path = std::vector<DbuPointV0>;

namespace {

// Row 1 is cut in the middle, so "b" must share row 0's middle edges with "a".
struct Uniform {
  using Claim = pr::PhysicalMultiNetUniformCapacityRouteClaimedOutcomeV0;
  static pr::PhysicalMultiNetUniformCapacityRouteInputV0 input(std::uint64_t capacity) {
    return {{0, 0, 4, 1}, {{{1, 1}, {2, 1}}, {{2, 1}, {3, 1}}}, {{"b", {0, 1}, {4, 1}}, {"a", {0, 0}, {4, 0}}},
            capacity};
  }
  static Claim claim(std::uint64_t capacity) {
    return pr::claimed_outcome_from_result(*pr::PhysicalMultiNetUniformCapacityRouteV0::derive(input(capacity)));
  }
  static std::optional<std::pair<std::string, std::optional<std::string>>> first(std::uint64_t capacity,
                                                                                const Claim& c) {
    auto doc = pr::PhysicalMultiNetUniformCapacityRouteVerificationV0::derive({input(capacity), c});
    if (!doc || !doc->first_mismatch) return std::nullopt;
    return std::pair{std::string(quor_base::enum_name(doc->first_mismatch->reason)), doc->first_mismatch->net_id};
  }
};

struct PerEdge {
  using Claim = pr::PhysicalMultiNetEdgeCapacityRouteClaimedOutcomeV0;
  static pr::PhysicalMultiNetEdgeCapacityRouteInputV0 input(std::uint64_t capacity) {
    return {{0, 0, 4, 1}, {{{1, 1}, {2, 1}}, {{2, 1}, {3, 1}}}, {{"b", {0, 1}, {4, 1}}, {"a", {0, 0}, {4, 0}}},
            capacity, {}};
  }
  static Claim claim(std::uint64_t capacity) {
    return pr::claimed_outcome_from_result(*pr::PhysicalMultiNetEdgeCapacityRouteV0::derive(input(capacity)));
  }
  static std::optional<std::pair<std::string, std::optional<std::string>>> first(std::uint64_t capacity,
                                                                                const Claim& c) {
    auto doc = pr::PhysicalMultiNetEdgeCapacityRouteVerificationV0::derive({input(capacity), c});
    if (!doc || !doc->first_mismatch) return std::nullopt;
    return std::pair{std::string(quor_base::enum_name(doc->first_mismatch->reason)), doc->first_mismatch->net_id};
  }
};

template <class V>
class CapacityVerificationReasons : public ::testing::Test {};
using Verifiers = ::testing::Types<Uniform, PerEdge>;
TYPED_TEST_SUITE(CapacityVerificationReasons, Verifiers);

template <class Claim>
struct Case {
  const char* name;
  std::uint64_t capacity;
  std::function<void(Claim&)> mutate;
  const char* reason;
  std::optional<std::string> net_id;
};

}  // namespace

TYPED_TEST(CapacityVerificationReasons, ReportTheSameFirstMismatch) {
  using Claim = typename TypeParam::Claim;
  auto a_path = [](Claim& c, Path p) { c.routes[0].path_points = std::move(p); };
  const std::vector<Case<Claim>> cases = {
      {"success naming a net", 2, [](Claim& c) { c.first_unroutable_net_id = "x"; },
       "success_claim_has_unroutable_net", "x"},
      {"provisional routes", 2, [](Claim& c) { c.provisional_route_count_before_failure = 3; },
       "success_provisional_route_count_mismatch", std::nullopt},
      {"provisional edges", 2, [](Claim& c) { ++c.provisional_edge_occupancy_count_before_failure; },
       "success_provisional_used_edge_count_mismatch", std::nullopt},
      {"provisional wirelength", 2, [](Claim& c) { ++c.provisional_total_unit_edge_wirelength_before_failure; },
       "success_provisional_wirelength_mismatch", std::nullopt},
      {"provisional bends", 2, [](Claim& c) { ++c.provisional_total_bend_count_before_failure; },
       "success_provisional_bend_count_mismatch", std::nullopt},
      {"routes swapped", 2, [](Claim& c) { std::swap(c.routes[0], c.routes[1]); }, "routes_not_sorted_unique",
       std::nullopt},
      {"a net left out", 2,
       [](Claim& c) {
         c.routes.erase(c.routes.begin());
         c.provisional_route_count_before_failure = 1;
       },
       "net_coverage_mismatch", "b"},
      {"another sink", 2, [](Claim& c) { c.routes[1].sink = {3, 1}; }, "route_endpoint_mismatch", "b"},
      {"path ends early", 2, [&](Claim& c) { a_path(c, {{0, 0}, {1, 0}}); }, "route_endpoint_mismatch", "a"},
      {"empty path", 2, [&](Claim& c) { a_path(c, {}); }, "route_path_empty", "a"},
      {"off the grid", 2, [&](Claim& c) { a_path(c, {{0, 0}, {0, -1}, {4, -1}, {4, 0}}); }, "route_point_out_of_bounds",
       "a"},
      {"diagonal", 2, [&](Claim& c) { a_path(c, {{0, 0}, {1, 1}, {4, 0}}); }, "route_step_is_not_axis_aligned_unit_edge",
       "a"},
      {"over a fixed edge", 2, [&](Claim& c) { a_path(c, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 0}, {4, 0}}); },
       "route_traverses_fixed_blocked_edge", "a"},
      {"back and forth", 2, [&](Claim& c) { a_path(c, {{0, 0}, {1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}); },
       "route_repeats_unit_edge", "a"},
      {"round a block", 2,
       [&](Claim& c) { a_path(c, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}); },
       "route_repeats_node", "a"},
      {"wirelength", 2, [](Claim& c) { ++c.routes[0].unit_edge_wirelength; }, "route_wirelength_mismatch", "a"},
      {"bends", 2, [](Claim& c) { ++c.routes[1].bend_count; }, "route_bend_count_mismatch", "b"},
      {"upper-case digest", 2,
       [](Claim& c) {
         for (char& ch : c.routes[0].path_sha256) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
       },
       "route_path_sha256_mismatch", "a"},
      {"total wirelength", 2,
       [](Claim& c) {
         ++c.total_unit_edge_wirelength;
         ++c.provisional_total_unit_edge_wirelength_before_failure;
       },
       "aggregate_wirelength_mismatch", std::nullopt},
      {"total bends", 2,
       [](Claim& c) {
         ++c.total_bend_count;
         ++c.provisional_total_bend_count_before_failure;
       },
       "aggregate_bend_count_mismatch", std::nullopt},
      {"another search identity", 2, [](Claim& c) { c.routes[0].route_search_sha256 = "x"; },
       "canonical_route_evidence_mismatch", "a"},
      {"failure claimed where routing succeeds", 2,
       [](Claim& c) {
         c = Claim{};
         c.first_unroutable_net_id = "b";
       },
       "claimed_routing_status_mismatch", "b"},
      {"failure without a net", 1, [](Claim& c) { c.first_unroutable_net_id.reset(); },
       "failure_claim_missing_unroutable_net", std::nullopt},
      {"failure with a route", 1,
       [](Claim& c) {
         c.routes.resize(1);
         c.routes[0].net_id = "q";
       },
       "atomic_failure_contains_routes", "q"},
      {"failure with a wirelength", 1, [](Claim& c) { c.total_unit_edge_wirelength = 1; },
       "atomic_failure_has_nonzero_wirelength", "b"},
      {"failure with bends", 1, [](Claim& c) { c.total_bend_count = 1; }, "atomic_failure_has_nonzero_bends", "b"},
      {"another unroutable net", 1, [](Claim& c) { c.first_unroutable_net_id = "a"; }, "first_unroutable_net_mismatch",
       "a"},
      {"another provisional route count", 1, [](Claim& c) { c.provisional_route_count_before_failure = 0; },
       "provisional_route_count_mismatch", "b"},
      {"another provisional edge count", 1, [](Claim& c) { c.provisional_edge_occupancy_count_before_failure = 0; },
       "provisional_used_edge_count_mismatch", "b"},
      {"another provisional wirelength", 1,
       [](Claim& c) { ++c.provisional_total_unit_edge_wirelength_before_failure; }, "provisional_wirelength_mismatch",
       "b"},
      {"another provisional bend count", 1, [](Claim& c) { ++c.provisional_total_bend_count_before_failure; },
       "provisional_bend_count_mismatch", "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto claim = TypeParam::claim(c.capacity);
    EXPECT_FALSE(TypeParam::first(c.capacity, claim).has_value());
    c.mutate(claim);
    auto m = TypeParam::first(c.capacity, claim);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->first, c.reason);
    EXPECT_EQ(m->second, c.net_id);
  }
}

TYPED_TEST(CapacityVerificationReasons, RecomputeTheTotalsFromTheClaimedRoutes) {
  using Claim = typename TypeParam::Claim;
  // A longer but valid path for "a", with its own wirelength, bends and
  // digest right: the claimed totals no longer add up.
  auto claim = TypeParam::claim(2);
  const Path other{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  Claim rebuilt = claim;
  rebuilt.routes[0].path_points = other;
  rebuilt.routes[0].unit_edge_wirelength = 6;
  rebuilt.routes[0].bend_count = 3;
  rebuilt.routes[0].path_sha256 = pr::canonical_sha256(std::span<const DbuPointV0>(other));
  auto m = TypeParam::first(2, rebuilt);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->first, "aggregate_wirelength_mismatch");
  EXPECT_EQ(m->second, std::nullopt);
}
