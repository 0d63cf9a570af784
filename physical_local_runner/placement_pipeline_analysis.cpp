#include "physical_local_runner/placement_pipeline_analysis.hpp"

#include <algorithm>
#include <limits>

#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"

namespace quor_physical_local_runner {

namespace {

namespace ea = quor_eda_artifacts;
using Analysis = PhysicalLocalPlacementPipelineAnalysisV0;
using Error = PhysicalLocalPlacementPipelineAnalysisError;
using Kind = PhysicalLocalPlacementPipelineAnalysisErrorKind;

std::unexpected<Error> fail(Kind kind, std::string text = {}) { return std::unexpected(Error{kind, std::move(text)}); }

// |a - b| of two signed 64-bit values; always fits in 64 unsigned bits.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
  auto ua = static_cast<std::uint64_t>(a);
  auto ub = static_cast<std::uint64_t>(b);
  return a >= b ? ua - ub : ub - ua;
}

}  // namespace

std::string PhysicalLocalPlacementPipelineAnalysisError::message() const {
  return std::string(quor_base::enum_message(kind)) + text;
}

quor_json::Value Analysis::to_json_value() const { return quor_json::to_value(*this); }

namespace placement_pipeline_analysis {

std::expected<DisplacementMeasure, Error> measure(const ea::PhysicalSyntheticPlacementLegalizationV0& legalization) {
  const auto& targets = legalization.input.targets;
  const auto& placements = legalization.placements;
  if (targets.size() != placements.size()) return fail(Kind::MetricsDisagree);
  DisplacementMeasure m;
  m.records.reserve(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const auto& t = targets[i];
    const auto& p = placements[i];
    // Paired by position, not looked up by id.
    if (t.instance_id != p.instance_id) return fail(Kind::MetricsDisagree);
    auto w = quor_base::num::add(distance(p.bounds.x_min, t.tentative_origin.x),
                                 distance(p.bounds.y_min, t.tentative_origin.y));
    if (!w) return fail(Kind::Overflow);
    if (*w != p.displacement_manhattan_dbu) return fail(Kind::MetricsDisagree);
    if (*w != 0) {
      if (m.moved == std::numeric_limits<std::uint32_t>::max()) return fail(Kind::Overflow);
      ++m.moved;
    }
    auto total = quor_base::num::add(m.total, *w);
    if (!total) return fail(Kind::Overflow);
    m.total = *total;
    if (!m.worst || *w > m.max || (*w == m.max && p.instance_id < *m.worst)) {
      m.worst = p.instance_id;
      m.max = *w;
    }
    m.records.push_back({p.instance_id, t.tentative_origin, {p.bounds.x_min, p.bounds.y_min}, *w});
  }
  std::stable_sort(m.records.begin(), m.records.end(),
                   [](const auto& a, const auto& b) { return a.instance_id < b.instance_id; });
  const std::size_t n = m.records.size();
  if (n > std::numeric_limits<std::uint32_t>::max()) return fail(Kind::Overflow);
  if (n < legalization.zero_displacement_count || m.moved != n - legalization.zero_displacement_count ||
      m.total != legalization.total_displacement_manhattan_dbu || m.max != legalization.max_displacement_manhattan_dbu) {
    return fail(Kind::MetricsDisagree);
  }
  return m;
}

std::expected<Analysis, Error> materialize(const PhysicalLocalPlacementPipelineRunV0& run) {
  // Writing the run re-verifies it by running the whole pipeline again.
  auto bytes = run.canonical_json_bytes();
  if (!bytes) return fail(Kind::InvalidRun);
  auto m = measure(run.legalization_artifact);
  if (!m) return std::unexpected(m.error());
  Analysis a;
  a.schema = kPlacementPipelineAnalysisSchema;
  a.analysis_performed = true;
  a.placement_execution_performed = false;
  a.source_run_rematerialization_verified = true;
  a.authority = {};
  a.source_run_sha256 = quor_base::hash::sha256_hex(*bytes);
  a.source_seed_grid_sha256 = run.seed_grid_sha256;
  a.source_legalization_sha256 = run.legalization_sha256;
  a.displacement_metric = kPlacementPipelineDisplacementMetric;
  a.per_instance_displacements = std::move(m->records);
  a.moved_instance_count = m->moved;
  a.total_displacement_manhattan_dbu = m->total;
  a.max_displacement_manhattan_dbu = m->max;
  a.worst_instance_id = std::move(m->worst);
  a.worst_instance_tie_break = kPlacementPipelineWorstTieBreak;
  a.final_placement_bounds = run.legalization_artifact.placement_bounds;
  a.utilized_grid_site_count = run.legalization_artifact.occupied_site_count;
  return a;
}

}  // namespace placement_pipeline_analysis

std::expected<Analysis, Error> Analysis::derive(const PhysicalLocalPlacementPipelineRunV0& run) {
  auto a = placement_pipeline_analysis::materialize(run);
  if (!a) return std::unexpected(a.error());
  if (auto ok = a->validate_against(run); !ok) return std::unexpected(ok.error());
  return a;
}

std::expected<void, Error> Analysis::validate_against(const PhysicalLocalPlacementPipelineRunV0& run) const {
  if (schema != kPlacementPipelineAnalysisSchema) return fail(Kind::UnsupportedSchema, schema);
  auto expected = placement_pipeline_analysis::materialize(run);
  if (!expected) return std::unexpected(expected.error());
  if (*expected != *this) return fail(Kind::ReplayMismatch);
  return {};
}

std::expected<std::string, Error> Analysis::canonical_json_bytes(const PhysicalLocalPlacementPipelineRunV0& run) const {
  if (auto ok = validate_against(run); !ok) return std::unexpected(ok.error());
  return quor_json::to_compact(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_placement_pipeline_analyze_cli(quor_base::ByteView input) {
  auto run = read_handler_input<PhysicalLocalPlacementPipelineRunV0>(input);
  if (!run) return std::unexpected(run.error());
  auto run_bytes = run->canonical_json_bytes();
  if (!run_bytes) return std::unexpected(HandlerFailure::Failed);
  // Only the exact stored form passes: the canonical bytes and one LF.
  if (input.size() != run_bytes->size() + 1 || !input.starts_with(*run_bytes) || input.back() != '\n') {
    return std::unexpected(HandlerFailure::Failed);
  }
  auto analysis = PhysicalLocalPlacementPipelineAnalysisV0::derive(*run);
  if (!analysis) return std::unexpected(HandlerFailure::Failed);
  auto bytes = analysis->canonical_json_bytes(*run);
  if (!bytes) return std::unexpected(HandlerFailure::Failed);
  return HandlerDocument{std::move(*bytes), true};
}

}  // namespace quor_physical_local_runner
