// The route search policy: its own rules, its agreement with the problem
// and the budget the materialization stage supplies.
#include "eda_artifacts/physical_route_search_policy.hpp"

#include <algorithm>
#include <limits>

#include "base/num/checked.hpp"
#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_route_search_policy {

namespace {

using Error = PhysicalRouteSearchPolicyError;
using Kind = PhysicalRouteSearchPolicyErrorKind;
using Doc = PhysicalSyntheticRouteSearchPolicyV0;
using Problem = PhysicalSyntheticRouteSearchProblemV0;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}, std::uint64_t value = 0, std::uint64_t limit = 0) {
  return std::unexpected(Error{kind, std::string(text), value, limit, std::nullopt});
}
std::unexpected<Error> fail_problem(PhysicalRouteSearchProblemError e) {
  return std::unexpected(Error{Kind::RouteSearchProblem, {}, 0, 0, std::move(e)});
}

bool is_text(std::string_view s) { return layout_ir::is_layout_identifier(s); }

RouteSearchPolicyResult<std::string> problem_identity(const Problem& p) {
  auto identity = p.content_sha256();
  if (!identity) return fail_problem(std::move(identity.error()));
  return std::move(*identity);
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (route_search_problem) return out + "(" + route_search_problem->message() + ")";
  if (kind == Kind::WorkBudgetOutOfRange) {
    return out + "(" + text + ", " + std::to_string(value) + ", " + std::to_string(limit) + ")";
  }
  if (kind == Kind::TotalBudgetTooSmall) {
    return out + "(" + std::to_string(value) + ", " + std::to_string(limit) + ")";
  }
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

PhysicalRouteSearchPolicyProducerV0 materialization_producer() {
  return {std::string(kMaterializationProducerId), std::string(kMaterializationProducerVersion),
          std::string(kAdmittedAlgorithmId), std::string(kAdmittedAlgorithmVersion)};
}

std::optional<PhysicalRouteSearchWorkBudgetV0> materialization_work_budget(std::uint64_t connections) {
  if (connections > kMaxTotalExpandedStates) return std::nullopt;
  const std::uint64_t q = kMaxTotalExpandedStates / std::max<std::uint64_t>(connections, 1);
  return PhysicalRouteSearchWorkBudgetV0{std::min(q, kMaxFrontierStates), std::min(q, kMaxExpandedStatesPerConnection),
                                         kMaxTotalExpandedStates};
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

RouteSearchPolicyResult<void> Doc::validate() const {
  if (schema != kRouteSearchPolicySchemaV0) return fail(Kind::UnsupportedSchema, schema);
  if (!is_text(producer.id)) return fail(Kind::InvalidText, "producer.id");
  if (!is_text(producer.version)) return fail(Kind::InvalidText, "producer.version");
  if (!is_text(producer.algorithm_id)) return fail(Kind::InvalidText, "producer.algorithm_id");
  if (!is_text(producer.algorithm_version)) return fail(Kind::InvalidText, "producer.algorithm_version");
  if (producer.algorithm_id != kAdmittedAlgorithmId || producer.algorithm_version != kAdmittedAlgorithmVersion) {
    return fail(Kind::UnsupportedAlgorithm);
  }
  if (!detail::is_digest(route_search_problem_sha256)) return fail(Kind::InvalidSha256, "route_search_problem_sha256");
  const auto& b = work_budget;
  struct Limit {
    std::string_view path;
    std::uint64_t value;
    std::uint64_t max;
  };
  const Limit limits[] = {
      {"work_budget.max_frontier_states", b.max_frontier_states, kMaxFrontierStates},
      {"work_budget.max_expanded_states_per_connection", b.max_expanded_states_per_connection,
       kMaxExpandedStatesPerConnection},
      {"work_budget.max_total_expanded_states", b.max_total_expanded_states, kMaxTotalExpandedStates},
  };
  for (const auto& l : limits) {
    if (l.value < 1 || l.value > l.max) return fail(Kind::WorkBudgetOutOfRange, l.path, l.value, l.max);
  }
  if (b.max_expanded_states_per_connection > b.max_total_expanded_states) {
    return fail(Kind::TotalBudgetTooSmall, {}, b.max_expanded_states_per_connection, b.max_total_expanded_states);
  }
  return {};
}

RouteSearchPolicyResult<void> Doc::validate_against_problem(const Problem& problem) const {
  if (auto v = validate(); !v) return v;
  if (auto v = problem.validate(); !v) return fail_problem(std::move(v.error()));
  if (deterministic_seed != problem.deterministic_seed) return fail(Kind::ProblemMismatch);
  auto identity = problem_identity(problem);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (*identity != route_search_problem_sha256) return fail(Kind::ProblemMismatch);
  const auto connections = problem.connection_count();
  if (!connections) return fail(Kind::ArithmeticOverflow);
  const auto required = quor_base::num::mul<std::uint64_t>(work_budget.max_expanded_states_per_connection, *connections);
  if (!required) return fail(Kind::ArithmeticOverflow);
  if (work_budget.max_total_expanded_states < *required) {
    return fail(Kind::TotalBudgetTooSmall, {}, *required, work_budget.max_total_expanded_states);
  }
  return {};
}

RouteSearchPolicyResult<Doc> Doc::derive(const Problem& problem, PhysicalRouteSearchPolicyProducerV0 producer,
                                         PhysicalRouteSearchWorkBudgetV0 budget) {
  if (auto v = problem.validate(); !v) return fail_problem(std::move(v.error()));
  Doc doc;
  doc.schema = std::string(kRouteSearchPolicySchemaV0);
  doc.deterministic_seed = problem.deterministic_seed;
  auto identity = problem_identity(problem);
  if (!identity) return std::unexpected(std::move(identity.error()));
  doc.route_search_problem_sha256 = std::move(*identity);
  doc.producer = std::move(producer);
  doc.work_budget = budget;
  if (auto v = doc.validate_against_problem(problem); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

RouteSearchPolicyResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

RouteSearchPolicyResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_route_search_policy
