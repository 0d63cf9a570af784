#include "physical_local_runner/placement_document_commands.hpp"

#include "eda_artifacts/physical_pdn_stripe_plan.hpp"
#include "eda_artifacts/physical_placement_legalization.hpp"
#include "eda_artifacts/physical_placement_seed_grid.hpp"
#include "eda_artifacts/physical_single_clock_tree.hpp"
#include "physical_local_runner/single_clock_tree_input.hpp"

namespace quor_physical_local_runner {

namespace {

namespace ea = quor_eda_artifacts;

template <class Producer>
Producer runner_producer(std::string_view algorithm_id) {
  return Producer{std::string(kProducerId), std::string(kProducerVersion), std::string(algorithm_id),
                  std::string(kProducerAlgorithmVersion)};
}

// The canonical bytes of a derived document; any failure on the way is one.
template <class Derived>
std::expected<HandlerDocument, HandlerFailure> encode(const Derived& derived) {
  if (!derived) return std::unexpected(HandlerFailure::Failed);
  auto bytes = derived->canonical_json_bytes();
  if (!bytes) return std::unexpected(HandlerFailure::Failed);
  return HandlerDocument{std::move(*bytes), true};
}

}  // namespace

std::expected<HandlerDocument, HandlerFailure> run_pdn_stripe_plan_cli(quor_base::ByteView input) {
  auto request = read_handler_input<ea::PhysicalSyntheticPdnStripePlanInputV0>(input);
  if (!request) return std::unexpected(request.error());
  return encode(ea::PhysicalSyntheticPdnStripePlanV0::derive(
      std::move(*request), runner_producer<ea::PhysicalPdnStripePlanProducerV0>(algorithm_id::kPdnStripePlan)));
}

std::expected<HandlerDocument, HandlerFailure> run_placement_seed_grid_cli(quor_base::ByteView input) {
  auto request = read_handler_input<ea::PhysicalSyntheticPlacementSeedGridInputV0>(input);
  if (!request) return std::unexpected(request.error());
  return encode(ea::PhysicalSyntheticPlacementSeedGridV0::derive(
      std::move(*request),
      runner_producer<ea::PhysicalPlacementSeedGridProducerV0>(algorithm_id::kPlacementSeedGrid)));
}

std::expected<HandlerDocument, HandlerFailure> run_placement_legalize_cli(quor_base::ByteView input) {
  auto request = read_handler_input<ea::PhysicalSyntheticPlacementLegalizationInputV0>(input);
  if (!request) return std::unexpected(request.error());
  return encode(ea::PhysicalSyntheticPlacementLegalizationV0::derive(
      std::move(*request),
      runner_producer<ea::PhysicalPlacementLegalizationProducerV0>(algorithm_id::kPlacementLegalize)));
}

std::expected<HandlerDocument, HandlerFailure> run_single_clock_tree_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalSingleClockTreeCliInputV0>(input);
  if (!request) return std::unexpected(request.error());
  return encode(ea::PhysicalSyntheticSingleClockTreeV0::derive(
      std::move(request->clock_id), std::move(request->source), std::move(request->sinks),
      runner_producer<ea::PhysicalSingleClockTreeProducerV0>(algorithm_id::kSingleClockTree)));
}

}  // namespace quor_physical_local_runner
