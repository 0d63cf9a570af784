#pragma once
// The bounded route search stage: the search result of the route search
// problem on the demand track graph under the search policy, committed with
// the runner's run envelope and the stage's manifest, read back and
// compared before it is reported.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "physical_local_runner/bounded_route_search_readback.hpp"
#include "physical_local_runner/dedicated_route/stage_run.hpp"

namespace quor_physical_local_runner::bounded_route_search {

using OutputSet = dedicated_route::DedicatedOutputSet<RunEnvelope>;

struct PhysicalBoundedRouteSearchLocalReadbackSummaryV0 {
  std::string schema;
  std::string job_sha256;
  std::string set_sha256;
  std::string result_sha256;
  std::uint64_t deterministic_seed = 0;
  bool complete = false;
  std::uint32_t completed_connection_count = 0;
  std::uint64_t total_expanded_states = 0;
  bool operator==(const PhysicalBoundedRouteSearchLocalReadbackSummaryV0&) const = default;
};

// The search result's bytes are committed as the bridge produced them.
[[nodiscard]] std::optional<OutputSet> build_output_set(const quor_engine_contracts::EngineJobV1& job,
                                                        std::string_view job_sha256,
                                                        quor_physical_runner_bridge::PhysicalBridgeOutputV0 output,
                                                        std::uint64_t deterministic_seed);
[[nodiscard]] quor_engine_contracts::EngineResultV1 succeeded(const quor_engine_contracts::EngineJobV1& job,
                                                              OutputSet set);
[[nodiscard]] quor_engine_contracts::EngineResultV1 failed(const quor_engine_contracts::EngineJobV1& job,
                                                           std::string_view code);
[[nodiscard]] quor_engine_contracts::EngineResultV1 cancelled(const quor_engine_contracts::EngineJobV1& job,
                                                              std::string_view job_sha256);
[[nodiscard]] quor_engine_contracts::EngineExecutionProvenanceV1 provenance(std::string_view job_sha256,
                                                                           std::string_view status_word);
[[nodiscard]] std::optional<PhysicalBoundedRouteSearchLocalReadbackSummaryV0> readback_summary(
    const PhysicalBoundedRouteSearchLocalOutputSetReadbackV0& record);

// The bridge's search; every refusal is the stage code.
[[nodiscard]] dedicated_route::DedicatedComputation bounded_route_search_computation();

[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_linux(const quor_engine_contracts::EngineJobV1& job,
                                                                  quor_base::ByteView workspace_root,
                                                                  int pinned_root);
[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_linux_with(const quor_engine_contracts::EngineJobV1& job,
                                                                       quor_base::ByteView workspace_root,
                                                                       int pinned_root,
                                                                       dedicated_route::DedicatedComputation compute);

}  // namespace quor_physical_local_runner::bounded_route_search

template <>
struct quor_json::Describe<quor_physical_local_runner::bounded_route_search::PhysicalBoundedRouteSearchLocalReadbackSummaryV0> {
  using T = quor_physical_local_runner::bounded_route_search::PhysicalBoundedRouteSearchLocalReadbackSummaryV0;
  static constexpr auto json = record<T>(
      "PhysicalBoundedRouteSearchLocalReadbackSummaryV0", field<&T::schema>("schema"),
      field<&T::job_sha256>("job_sha256"), field<&T::set_sha256>("set_sha256"),
      field<&T::result_sha256>("result_sha256"), field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::complete>("complete"), field<&T::completed_connection_count>("completed_connection_count"),
      field<&T::total_expanded_states>("total_expanded_states"));
};
