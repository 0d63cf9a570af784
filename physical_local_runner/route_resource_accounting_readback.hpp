#pragma once
// Reading back a committed route resource accounting set: manifest, accounting and
// run envelope, each exact, and agreeing with one another.
#include <string_view>

#include "eda_artifacts/physical_route_resource_accounting.hpp"
#include "eda_artifacts/physical_route_resource_accounting_run.hpp"
#include "physical_local_runner/dedicated_route/readback.hpp"

namespace quor_physical_local_runner::route_resource_accounting {

using PhysicalRouteResourceAccountingLocalOutputSetManifestV0 = dedicated_route::DedicatedRouteLocalOutputSetManifestV0;
using PhysicalRouteResourceAccountingLocalOutputManifestEntryV0 =
    dedicated_route::DedicatedRouteLocalOutputManifestEntryV0;
using Document = quor_eda_artifacts::physical_route_resource_accounting::PhysicalSyntheticRouteResourceAccountingV0;
using RunEnvelope = quor_eda_artifacts::physical_route_resource_accounting_run::PhysicalRouteResourceAccountingRunEnvelopeV0;
using PhysicalRouteResourceAccountingLocalOutputSetReadbackV0 = dedicated_route::DedicatedReadbackRecord<Document, RunEnvelope>;
using dedicated_route::DedicatedReadbackResult;

[[nodiscard]] bool validate_manifest(const PhysicalRouteResourceAccountingLocalOutputSetManifestV0& manifest,
                                     std::string_view job_sha256);
[[nodiscard]] bool validate_cross_identity(const PhysicalRouteResourceAccountingLocalOutputSetManifestV0& manifest,
                                           const RunEnvelope& envelope, const Document& document,
                                           std::string_view job_sha256);

[[nodiscard]] DedicatedReadbackResult<PhysicalRouteResourceAccountingLocalOutputSetReadbackV0>
read_physical_route_resource_accounting_output_set(quor_base::ByteView workspace_root, std::string_view job_sha256,
                                              std::string_view set_sha256);
[[nodiscard]] DedicatedReadbackResult<PhysicalRouteResourceAccountingLocalOutputSetReadbackV0>
read_physical_route_resource_accounting_output_set_from_pinned_root(int root, std::string_view job_sha256,
                                                               std::string_view set_sha256);

}  // namespace quor_physical_local_runner::route_resource_accounting
