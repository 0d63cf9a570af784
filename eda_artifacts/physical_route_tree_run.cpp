// The run envelope of the route tree materialization stage: its fixed texts applied to
// the shared envelope checks.
#include "eda_artifacts/physical_route_tree_run.hpp"

namespace quor_eda_artifacts::physical_route_tree_run {

namespace {

using Doc = PhysicalRouteTreeMaterializationRunEnvelopeV0;
using Error = PhysicalRouteTreeMaterializationRunEnvelopeError;

constexpr detail::RouteRunEnvelopeTexts kTexts{kRunEnvelopeSchemaV0, kOperationContractId, kInputs, kOutputArtifactId,
                                              {kOutputRole, kOutputSchema}};

}  // namespace

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

std::expected<void, Error> validate_artifact(const PhysicalRunArtifactRefV0& artifact) {
  if (auto k = detail::check_run_artifact(artifact)) return std::unexpected(Error{*k, {}});
  return {};
}

std::expected<void, Error> Doc::validate() const {
  if (auto k = detail::check_route_run_envelope(*this, kTexts)) return std::unexpected(Error{*k, {}});
  return {};
}

std::expected<std::string, Error> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

}  // namespace quor_eda_artifacts::physical_route_tree_run
