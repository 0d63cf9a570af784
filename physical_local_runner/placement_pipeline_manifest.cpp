#include "physical_local_runner/placement_pipeline_manifest.hpp"

#include "base/hash/sha256.hpp"

namespace quor_physical_local_runner {

namespace {

namespace ea = quor_eda_artifacts;
using Error = PhysicalLocalPlacementPipelineManifestError;
using Kind = PhysicalLocalPlacementPipelineManifestErrorKind;
using Manifest = PhysicalLocalPlacementPipelineManifestV0;

std::unexpected<Error> fail(Kind kind, std::string text = {}) { return std::unexpected(Error{kind, std::move(text)}); }

}  // namespace

std::string PhysicalLocalPlacementPipelineManifestError::message() const {
  return std::string(quor_base::enum_message(kind)) + text;
}

quor_json::Result<PhysicalLocalPlacementPipelineProducerV0> PhysicalLocalPlacementPipelineProducerV0::read_json(
    quor_base::ByteView bytes) {
  return quor_json::read<PhysicalLocalPlacementPipelineProducerV0>(bytes);
}
quor_json::Result<PhysicalLocalPlacementPipelineProducerV0> PhysicalLocalPlacementPipelineProducerV0::read_json_value(
    const quor_json::Value& value) {
  return quor_json::read_value<PhysicalLocalPlacementPipelineProducerV0>(value);
}
quor_json::Value PhysicalLocalPlacementPipelineProducerV0::to_json_value() const { return quor_json::to_value(*this); }

quor_json::Result<Manifest> Manifest::read_json(quor_base::ByteView bytes) { return quor_json::read<Manifest>(bytes); }
quor_json::Result<Manifest> Manifest::read_json_value(const quor_json::Value& value) {
  return quor_json::read_value<Manifest>(value);
}
quor_json::Value Manifest::to_json_value() const { return quor_json::to_value(*this); }

namespace placement_pipeline_manifest {

std::expected<Manifest, Error> materialize(ea::PhysicalSyntheticPlacementSeedGridInputV0 input,
                                           PhysicalLocalPlacementPipelineProducerV0 producer) {
  if (producer.algorithm_id != kPlacementPipelineAlgorithmId) return fail(Kind::AlgorithmIdentityMismatch);
  Manifest m;
  m.requested_instance_order.reserve(input.instances.size());
  for (const auto& instance : input.instances) m.requested_instance_order.push_back(instance.instance_id);
  m.requested_input_sha256 = quor_base::hash::sha256_hex(input.write_json());

  auto seed = ea::PhysicalSyntheticPlacementSeedGridV0::derive(
      input, {producer.id, producer.version, std::string(ea::kPlacementSeedGridAlgorithmId),
              std::string(ea::kPlacementSeedGridAlgorithmVersion)});
  if (!seed) return fail(Kind::SeedGridStageInvalid);
  auto seed_sha256 = seed->content_sha256();
  if (!seed_sha256) return fail(Kind::SeedGridStageInvalid);

  // The legalization takes the seeds, in the seed document's order, as its
  // targets, on the grid the seed document recorded.
  ea::PhysicalSyntheticPlacementLegalizationInputV0 legalization_input;
  legalization_input.grid = seed->input;
  legalization_input.targets.reserve(seed->placements.size());
  for (const auto& p : seed->placements) {
    legalization_input.targets.push_back({p.instance_id, {p.bounds.x_min, p.bounds.y_min}});
  }
  auto legalization = ea::PhysicalSyntheticPlacementLegalizationV0::derive(
      std::move(legalization_input), {producer.id, producer.version, std::string(ea::kPlacementLegalizationAlgorithmId),
                                      std::string(ea::kPlacementLegalizationAlgorithmVersion)});
  if (!legalization) return fail(Kind::LegalizationStageInvalid);
  auto legalization_sha256 = legalization->content_sha256();
  if (!legalization_sha256) return fail(Kind::LegalizationStageInvalid);

  m.schema = kPlacementPipelineManifestSchema;
  m.producer = std::move(producer);
  m.execution_performed = false;
  m.stage_order = {std::string(kPlacementPipelineSeedGridStage), std::string(kPlacementPipelineLegalizeStage)};
  m.requested_seed_grid_input = std::move(input);
  m.seed_grid_artifact = std::move(*seed);
  m.seed_grid_sha256 = std::move(*seed_sha256);
  m.legalization_artifact = std::move(*legalization);
  m.legalization_sha256 = std::move(*legalization_sha256);
  return m;
}

}  // namespace placement_pipeline_manifest

std::expected<void, Error> Manifest::validate() const {
  if (schema != kPlacementPipelineManifestSchema) return fail(Kind::UnsupportedSchema, schema);
  if (producer.algorithm_id != kPlacementPipelineAlgorithmId ||
      producer.algorithm_version != kPlacementPipelineAlgorithmVersion) {
    return fail(Kind::AlgorithmIdentityMismatch);
  }
  auto fresh = placement_pipeline_manifest::materialize(requested_seed_grid_input, producer);
  if (!fresh) return std::unexpected(fresh.error());
  if (*fresh != *this) return fail(Kind::ReplayMismatch);
  return {};
}

std::expected<std::string, Error> Manifest::canonical_json_bytes() const {
  if (auto ok = validate(); !ok) return std::unexpected(ok.error());
  return quor_json::to_compact(*this);
}

PhysicalLocalPlacementPipelineProducerV0 runner_pipeline_producer() {
  return {std::string(kProducerId), std::string(kProducerVersion), std::string(kPlacementPipelineAlgorithmId),
          std::string(kPlacementPipelineAlgorithmVersion)};
}

std::expected<HandlerDocument, HandlerFailure> run_placement_pipeline_manifest_cli(quor_base::ByteView input) {
  auto request = read_handler_input<ea::PhysicalSyntheticPlacementSeedGridInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto manifest = placement_pipeline_manifest::materialize(std::move(*request), runner_pipeline_producer());
  if (!manifest || !manifest->validate()) return std::unexpected(HandlerFailure::Failed);
  auto bytes = manifest->canonical_json_bytes();
  if (!bytes) return std::unexpected(HandlerFailure::Failed);
  return HandlerDocument{std::move(*bytes), true};
}

std::expected<HandlerDocument, HandlerFailure> run_placement_pipeline_verify_cli(quor_base::ByteView input) {
  auto manifest = read_handler_input<Manifest>(input);
  if (!manifest) return std::unexpected(manifest.error());
  auto bytes = manifest->canonical_json_bytes();
  if (!bytes) return std::unexpected(HandlerFailure::Failed);
  // Only the exact stored form passes: the canonical bytes and one LF.
  if (input.size() != bytes->size() + 1 || !input.starts_with(*bytes) || input.back() != '\n') {
    return std::unexpected(HandlerFailure::Failed);
  }
  return HandlerDocument{std::move(*bytes), true};
}

}  // namespace quor_physical_local_runner
