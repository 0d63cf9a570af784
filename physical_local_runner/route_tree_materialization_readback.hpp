#pragma once
// Reading back a committed route tree materialization set: manifest, tree and
// run envelope, each exact, and agreeing with one another.
#include <string_view>

#include "eda_artifacts/physical_route_tree.hpp"
#include "eda_artifacts/physical_route_tree_run.hpp"
#include "physical_local_runner/dedicated_route/readback.hpp"

namespace quor_physical_local_runner::route_tree_materialization {

using PhysicalRouteTreeLocalOutputSetManifestV0 = dedicated_route::DedicatedRouteLocalOutputSetManifestV0;
using PhysicalRouteTreeLocalOutputManifestEntryV0 =
    dedicated_route::DedicatedRouteLocalOutputManifestEntryV0;
using Document = quor_eda_artifacts::physical_route_tree::PhysicalSyntheticRouteTreeV0;
using RunEnvelope = quor_eda_artifacts::physical_route_tree_run::PhysicalRouteTreeMaterializationRunEnvelopeV0;
using PhysicalRouteTreeLocalOutputSetReadbackV0 = dedicated_route::DedicatedReadbackRecord<Document, RunEnvelope>;
using dedicated_route::DedicatedReadbackResult;

[[nodiscard]] bool validate_manifest(const PhysicalRouteTreeLocalOutputSetManifestV0& manifest,
                                     std::string_view job_sha256);
[[nodiscard]] bool validate_cross_identity(const PhysicalRouteTreeLocalOutputSetManifestV0& manifest,
                                           const RunEnvelope& envelope, const Document& document,
                                           std::string_view job_sha256);

[[nodiscard]] DedicatedReadbackResult<PhysicalRouteTreeLocalOutputSetReadbackV0>
read_physical_route_tree_materialization_output_set(quor_base::ByteView workspace_root, std::string_view job_sha256,
                                              std::string_view set_sha256);
[[nodiscard]] DedicatedReadbackResult<PhysicalRouteTreeLocalOutputSetReadbackV0>
read_physical_route_tree_materialization_output_set_from_pinned_root(int root, std::string_view job_sha256,
                                                               std::string_view set_sha256);

}  // namespace quor_physical_local_runner::route_tree_materialization
