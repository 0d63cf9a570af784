#pragma once
// The route search policy "physical-synthetic-route-search-policy.v0": how
// the bounded route search may search one route search problem (named by
// identity): the one admitted algorithm and a work budget of three state
// counts.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"

namespace quor_eda_artifacts::physical_route_search_policy {

inline constexpr std::string_view kRouteSearchPolicySchemaV0 = "physical-synthetic-route-search-policy.v0";
inline constexpr std::string_view kAdmittedAlgorithmId = "bounded_zero_heuristic_lexicographic_dijkstra";
inline constexpr std::string_view kAdmittedAlgorithmVersion = "0";

// The block the materialization stage writes.
inline constexpr std::string_view kMaterializationProducerId = "quor_physical_route_search_policy_materialization";
inline constexpr std::string_view kMaterializationProducerVersion = "0";

inline constexpr std::uint64_t kMaxFrontierStates = std::uint64_t{1} << 18;
inline constexpr std::uint64_t kMaxExpandedStatesPerConnection = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMaxTotalExpandedStates = std::uint64_t{1} << 23;

using physical_route_search_problem::PhysicalRouteSearchProblemError;
using physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0;

struct PhysicalRouteSearchPolicyProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalRouteSearchPolicyProducerV0&,
                         const PhysicalRouteSearchPolicyProducerV0&) = default;
};

struct PhysicalRouteSearchWorkBudgetV0 {
  std::uint64_t max_frontier_states = 0;
  std::uint64_t max_expanded_states_per_connection = 0;
  std::uint64_t max_total_expanded_states = 0;
  friend bool operator==(const PhysicalRouteSearchWorkBudgetV0&, const PhysicalRouteSearchWorkBudgetV0&) = default;
};

enum class PhysicalRouteSearchPolicyErrorKind : std::uint8_t {
  UnsupportedSchema,
  InvalidText,
  InvalidSha256,
  UnsupportedAlgorithm,
  WorkBudgetOutOfRange,
  TotalBudgetTooSmall,
  ProblemMismatch,
  ArithmeticOverflow,
  RouteSearchProblem,
  Serialization,
};

// `text`: schema, field path or writer message; `value` and `limit`: the
// budget value and its maximum of WorkBudgetOutOfRange, or the required
// amount and the total of TotalBudgetTooSmall; the problem's own failure in
// `route_search_problem`.
struct PhysicalRouteSearchPolicyError {
  PhysicalRouteSearchPolicyErrorKind kind = PhysicalRouteSearchPolicyErrorKind::UnsupportedSchema;
  std::string text;
  std::uint64_t value = 0;
  std::uint64_t limit = 0;
  std::optional<PhysicalRouteSearchProblemError> route_search_problem;

  std::string message() const;
  friend bool operator==(const PhysicalRouteSearchPolicyError&, const PhysicalRouteSearchPolicyError&) = default;
};

template <class T>
using RouteSearchPolicyResult = std::expected<T, PhysicalRouteSearchPolicyError>;

struct PhysicalSyntheticRouteSearchPolicyV0 {
  std::string schema;
  PhysicalRouteSearchPolicyProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string route_search_problem_sha256;
  PhysicalRouteSearchWorkBudgetV0 work_budget;
  friend bool operator==(const PhysicalSyntheticRouteSearchPolicyV0&,
                         const PhysicalSyntheticRouteSearchPolicyV0&) = default;

  using Error = PhysicalRouteSearchPolicyError;

  [[nodiscard]] static RouteSearchPolicyResult<PhysicalSyntheticRouteSearchPolicyV0> derive(
      const PhysicalSyntheticRouteSearchProblemV0& problem, PhysicalRouteSearchPolicyProducerV0 producer,
      PhysicalRouteSearchWorkBudgetV0 work_budget);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticRouteSearchPolicyV0> read_json(quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;

  [[nodiscard]] RouteSearchPolicyResult<void> validate() const;
  [[nodiscard]] RouteSearchPolicyResult<void> validate_against_problem(
      const PhysicalSyntheticRouteSearchProblemV0& problem) const;
  [[nodiscard]] RouteSearchPolicyResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] RouteSearchPolicyResult<std::string> content_sha256() const;
};

// The producer block of the materialization stage.
PhysicalRouteSearchPolicyProducerV0 materialization_producer();

// The budget the materialization stage supplies for a problem with
// `connections` connections: q = 2^23 / max(connections, 1), then
// (min(q, 2^18), min(q, 2^20), 2^23). Nothing above 2^23 connections.
std::optional<PhysicalRouteSearchWorkBudgetV0> materialization_work_budget(std::uint64_t connections);

}  // namespace quor_eda_artifacts::physical_route_search_policy

template <>
struct quor_base::EnumTable<quor_eda_artifacts::physical_route_search_policy::PhysicalRouteSearchPolicyErrorKind> {
  static constexpr std::array<EnumRow, 10> rows{{
      {"UnsupportedSchema", ""},
      {"InvalidText", ""},
      {"InvalidSha256", ""},
      {"UnsupportedAlgorithm", ""},
      {"WorkBudgetOutOfRange", ""},
      {"TotalBudgetTooSmall", ""},
      {"ProblemMismatch", ""},
      {"ArithmeticOverflow", ""},
      {"RouteSearchProblem", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_search_policy::PhysicalRouteSearchPolicyProducerV0> {
  using T = quor_eda_artifacts::physical_route_search_policy::PhysicalRouteSearchPolicyProducerV0;
  static constexpr auto json =
      record<T>("PhysicalRouteSearchPolicyProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_search_policy::PhysicalRouteSearchWorkBudgetV0> {
  using T = quor_eda_artifacts::physical_route_search_policy::PhysicalRouteSearchWorkBudgetV0;
  static constexpr auto json =
      record<T>("PhysicalRouteSearchWorkBudgetV0", field<&T::max_frontier_states>("max_frontier_states"),
                field<&T::max_expanded_states_per_connection>("max_expanded_states_per_connection"),
                field<&T::max_total_expanded_states>("max_total_expanded_states"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_search_policy::PhysicalSyntheticRouteSearchPolicyV0> {
  using T = quor_eda_artifacts::physical_route_search_policy::PhysicalSyntheticRouteSearchPolicyV0;
  static constexpr auto json =
      record<T>("PhysicalSyntheticRouteSearchPolicyV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
                field<&T::deterministic_seed>("deterministic_seed"),
                field<&T::route_search_problem_sha256>("route_search_problem_sha256"),
                field<&T::work_budget>("work_budget"));
};
