#include "physical_local_runner/route_tree_materialization_readback.hpp"

namespace quor_physical_local_runner::route_tree_materialization {

namespace dr = dedicated_route;
constexpr dr::DedicatedStage kStage = dr::DedicatedStage::RouteTreeMaterialization;

bool validate_manifest(const PhysicalRouteTreeLocalOutputSetManifestV0& manifest,
                       std::string_view job_sha256) {
  return dr::validate_manifest(kStage, manifest, job_sha256);
}

bool validate_cross_identity(const PhysicalRouteTreeLocalOutputSetManifestV0& manifest,
                             const RunEnvelope& envelope, const Document& document, std::string_view job_sha256) {
  if (!dr::common_cross_identity(kStage, manifest, envelope, document, job_sha256)) return false;
  if (envelope.deterministic_seed != document.deterministic_seed) return false;
  return envelope.inputs.size() == 4 &&
         dr::input_is(envelope.inputs, 0, "route_search_problem", document.route_search_problem_sha256) &&
         dr::input_is(envelope.inputs, 1, "route_search_policy", document.route_search_policy_sha256) &&
         dr::input_is(envelope.inputs, 2, "route_demand_track_graph", document.route_demand_track_graph_sha256) &&
         dr::input_is(envelope.inputs, 3, "route_search_result", document.bounded_route_search_result_sha256);
}

DedicatedReadbackResult<PhysicalRouteTreeLocalOutputSetReadbackV0>
read_physical_route_tree_materialization_output_set_from_pinned_root(int root, std::string_view job_sha256,
                                                               std::string_view set_sha256) {
  return dr::read_dedicated_set<Document, RunEnvelope>(root, kStage, job_sha256, set_sha256, &validate_cross_identity);
}

DedicatedReadbackResult<PhysicalRouteTreeLocalOutputSetReadbackV0>
read_physical_route_tree_materialization_output_set(quor_base::ByteView workspace_root, std::string_view job_sha256,
                                              std::string_view set_sha256) {
  auto root = dr::open_root_checked(workspace_root, job_sha256, set_sha256);
  if (!root) return std::unexpected(root.error());
  return read_physical_route_tree_materialization_output_set_from_pinned_root(root->get(), job_sha256, set_sha256);
}

}  // namespace quor_physical_local_runner::route_tree_materialization
