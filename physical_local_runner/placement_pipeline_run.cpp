#include "physical_local_runner/placement_pipeline_run.hpp"

namespace quor_physical_local_runner {

namespace {

namespace ea = quor_eda_artifacts;
using Run = PhysicalLocalPlacementPipelineRunV0;
using Error = PhysicalLocalPlacementPipelineRunError;
using Kind = PhysicalLocalPlacementPipelineRunErrorKind;

}  // namespace

quor_json::Result<Run> Run::read_json(quor_base::ByteView bytes) { return quor_json::read<Run>(bytes); }
quor_json::Result<Run> Run::read_json_value(const quor_json::Value& value) { return quor_json::read_value<Run>(value); }
quor_json::Value Run::to_json_value() const { return quor_json::to_value(*this); }

namespace placement_pipeline_run {

std::expected<Run, Error> materialize(ea::PhysicalSyntheticPlacementSeedGridInputV0 input,
                                      PhysicalLocalPlacementPipelineProducerV0 producer) {
  auto manifest = placement_pipeline_manifest::materialize(std::move(input), std::move(producer));
  if (!manifest || !manifest->validate()) return std::unexpected(Error{Kind::PipelineFailed, {}});
  Run run;
  run.final_legalized_placements.reserve(manifest->legalization_artifact.placements.size());
  for (const auto& p : manifest->legalization_artifact.placements) {
    run.final_legalized_placements.push_back({p.instance_id, p.bounds});
  }
  run.schema = kPlacementPipelineRunSchema;
  run.producer = std::move(manifest->producer);
  run.execution_performed = true;
  run.execution_scope = {true, true, std::string(kPlacementPipelineRunOperation)};
  run.authority = {};
  run.stage_order = std::move(manifest->stage_order);
  run.source_seed_grid_input = std::move(manifest->requested_seed_grid_input);
  run.source_instance_order = std::move(manifest->requested_instance_order);
  run.source_sha256 = std::move(manifest->requested_input_sha256);
  run.seed_grid_artifact = std::move(manifest->seed_grid_artifact);
  run.seed_grid_sha256 = std::move(manifest->seed_grid_sha256);
  run.legalization_artifact = std::move(manifest->legalization_artifact);
  run.legalization_sha256 = std::move(manifest->legalization_sha256);
  return run;
}

}  // namespace placement_pipeline_run

std::expected<void, Error> Run::validate() const {
  if (schema != kPlacementPipelineRunSchema) return std::unexpected(Error{Kind::UnsupportedSchema, schema});
  auto expected = placement_pipeline_run::materialize(source_seed_grid_input, producer);
  if (!expected) return std::unexpected(expected.error());
  if (*expected != *this) return std::unexpected(Error{Kind::ReplayMismatch, {}});
  return {};
}

std::expected<std::string, Error> Run::canonical_json_bytes() const {
  if (auto ok = validate(); !ok) return std::unexpected(ok.error());
  return quor_json::to_compact(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_placement_pipeline_run_cli(quor_base::ByteView input) {
  auto request = read_handler_input<ea::PhysicalSyntheticPlacementSeedGridInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto run = placement_pipeline_run::materialize(std::move(*request), runner_pipeline_producer());
  if (!run || !run->validate()) return std::unexpected(HandlerFailure::Failed);
  auto bytes = run->canonical_json_bytes();
  if (!bytes) return std::unexpected(HandlerFailure::Failed);
  return HandlerDocument{std::move(*bytes), true};
}

}  // namespace quor_physical_local_runner
