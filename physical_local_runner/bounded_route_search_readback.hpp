#pragma once
// Reading back a committed bounded route search set: manifest, result and
// run envelope, each exact, and agreeing with one another.
#include <string_view>

#include "eda_artifacts/physical_bounded_route_search_result.hpp"
#include "eda_artifacts/physical_bounded_route_search_run.hpp"
#include "physical_local_runner/dedicated_route/readback.hpp"

namespace quor_physical_local_runner::bounded_route_search {

using PhysicalBoundedRouteSearchLocalOutputSetManifestV0 = dedicated_route::DedicatedRouteLocalOutputSetManifestV0;
using PhysicalBoundedRouteSearchLocalOutputManifestEntryV0 =
    dedicated_route::DedicatedRouteLocalOutputManifestEntryV0;
using Document = quor_eda_artifacts::physical_bounded_route_search_result::PhysicalSyntheticBoundedRouteSearchResultV0;
using RunEnvelope = quor_eda_artifacts::physical_bounded_route_search_run::PhysicalBoundedRouteSearchRunEnvelopeV0;
using PhysicalBoundedRouteSearchLocalOutputSetReadbackV0 = dedicated_route::DedicatedReadbackRecord<Document, RunEnvelope>;
using dedicated_route::DedicatedReadbackResult;

[[nodiscard]] bool validate_manifest(const PhysicalBoundedRouteSearchLocalOutputSetManifestV0& manifest,
                                     std::string_view job_sha256);
[[nodiscard]] bool validate_cross_identity(const PhysicalBoundedRouteSearchLocalOutputSetManifestV0& manifest,
                                           const RunEnvelope& envelope, const Document& document,
                                           std::string_view job_sha256);

[[nodiscard]] DedicatedReadbackResult<PhysicalBoundedRouteSearchLocalOutputSetReadbackV0>
read_physical_bounded_route_search_output_set(quor_base::ByteView workspace_root, std::string_view job_sha256,
                                              std::string_view set_sha256);
[[nodiscard]] DedicatedReadbackResult<PhysicalBoundedRouteSearchLocalOutputSetReadbackV0>
read_physical_bounded_route_search_output_set_from_pinned_root(int root, std::string_view job_sha256,
                                                               std::string_view set_sha256);

}  // namespace quor_physical_local_runner::bounded_route_search
