#pragma once
// The route resource accounting stage: the routing resources a route tree
// occupies on the demand track graph, committed with the runner's run
// envelope and the stage's manifest, read back and compared before it is
// reported.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "physical_local_runner/dedicated_route/stage_run.hpp"
#include "physical_local_runner/route_resource_accounting_readback.hpp"

namespace quor_physical_local_runner::route_resource_accounting {

using OutputSet = dedicated_route::DedicatedOutputSet<RunEnvelope>;

struct PhysicalRouteResourceAccountingLocalReadbackSummaryV0 {
  std::string schema;
  std::string job_sha256;
  std::string set_sha256;
  std::string accounting_sha256;
  std::uint64_t deterministic_seed = 0;
  std::uint64_t wire_span_count = 0;
  std::uint64_t via_site_count = 0;
  std::uint64_t overflowed_resource_count = 0;
  bool operator==(const PhysicalRouteResourceAccountingLocalReadbackSummaryV0&) const = default;
};

// The bytes must be the accounting's canonical form.
[[nodiscard]] std::optional<OutputSet> build_output_set(const quor_engine_contracts::EngineJobV1& job,
                                                        std::string_view job_sha256,
                                                        quor_physical_runner_bridge::PhysicalBridgeOutputV0 output,
                                                        const Document& accounting);
[[nodiscard]] quor_engine_contracts::EngineResultV1 succeeded(const quor_engine_contracts::EngineJobV1& job,
                                                              OutputSet set);
[[nodiscard]] quor_engine_contracts::EngineResultV1 failed(const quor_engine_contracts::EngineJobV1& job,
                                                           std::string_view code);
[[nodiscard]] quor_engine_contracts::EngineResultV1 cancelled(const quor_engine_contracts::EngineJobV1& job,
                                                              std::string_view job_sha256);
[[nodiscard]] quor_engine_contracts::EngineExecutionProvenanceV1 provenance(std::string_view job_sha256,
                                                                           std::string_view status_word);
// Counts of wire spans and via sites with a non-zero overflow, each once.
[[nodiscard]] std::optional<PhysicalRouteResourceAccountingLocalReadbackSummaryV0> readback_summary(
    const PhysicalRouteResourceAccountingLocalOutputSetReadbackV0& record);

// The bridge's accounting, its refusals mapped to the stage's codes.
[[nodiscard]] dedicated_route::DedicatedComputation route_resource_accounting_computation();

[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_linux(const quor_engine_contracts::EngineJobV1& job,
                                                                  quor_base::ByteView workspace_root,
                                                                  int pinned_root);
[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_linux_with(const quor_engine_contracts::EngineJobV1& job,
                                                                       quor_base::ByteView workspace_root,
                                                                       int pinned_root,
                                                                       dedicated_route::DedicatedComputation compute);

}  // namespace quor_physical_local_runner::route_resource_accounting

template <>
struct quor_json::Describe<
    quor_physical_local_runner::route_resource_accounting::PhysicalRouteResourceAccountingLocalReadbackSummaryV0> {
  using T = quor_physical_local_runner::route_resource_accounting::PhysicalRouteResourceAccountingLocalReadbackSummaryV0;
  static constexpr auto json = record<T>(
      "PhysicalRouteResourceAccountingLocalReadbackSummaryV0", field<&T::schema>("schema"),
      field<&T::job_sha256>("job_sha256"), field<&T::set_sha256>("set_sha256"),
      field<&T::accounting_sha256>("accounting_sha256"), field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::wire_span_count>("wire_span_count"), field<&T::via_site_count>("via_site_count"),
      field<&T::overflowed_resource_count>("overflowed_resource_count"));
};
