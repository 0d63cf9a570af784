#pragma once
// The route tree materialization stage: per-net route trees of a complete
// bounded route search result, committed with the runner's run envelope and
// the stage's manifest, read back and compared before it is reported.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "physical_local_runner/dedicated_route/stage_run.hpp"
#include "physical_local_runner/route_tree_materialization_readback.hpp"

namespace quor_physical_local_runner::route_tree_materialization {

using OutputSet = dedicated_route::DedicatedOutputSet<RunEnvelope>;

struct PhysicalRouteTreeLocalReadbackSummaryV0 {
  std::string schema;
  std::string job_sha256;
  std::string set_sha256;
  std::string tree_sha256;
  std::uint64_t deterministic_seed = 0;
  std::uint32_t net_count = 0;
  std::uint64_t node_count = 0;
  std::uint64_t edge_count = 0;
  bool operator==(const PhysicalRouteTreeLocalReadbackSummaryV0&) const = default;
};

// The bytes must be the tree's canonical form.
[[nodiscard]] std::optional<OutputSet> build_output_set(const quor_engine_contracts::EngineJobV1& job,
                                                        std::string_view job_sha256,
                                                        quor_physical_runner_bridge::PhysicalBridgeOutputV0 output,
                                                        const Document& tree);
[[nodiscard]] quor_engine_contracts::EngineResultV1 succeeded(const quor_engine_contracts::EngineJobV1& job,
                                                              OutputSet set);
[[nodiscard]] quor_engine_contracts::EngineResultV1 failed(const quor_engine_contracts::EngineJobV1& job,
                                                           std::string_view code);
[[nodiscard]] quor_engine_contracts::EngineResultV1 cancelled(const quor_engine_contracts::EngineJobV1& job,
                                                              std::string_view job_sha256);
[[nodiscard]] quor_engine_contracts::EngineExecutionProvenanceV1 provenance(std::string_view job_sha256,
                                                                           std::string_view status_word);
[[nodiscard]] std::optional<PhysicalRouteTreeLocalReadbackSummaryV0> readback_summary(
    const PhysicalRouteTreeLocalOutputSetReadbackV0& record);

// The bridge's tree derivation, its refusals mapped to the stage's codes.
[[nodiscard]] dedicated_route::DedicatedComputation route_tree_materialization_computation();

[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_linux(const quor_engine_contracts::EngineJobV1& job,
                                                                  quor_base::ByteView workspace_root,
                                                                  int pinned_root);
[[nodiscard]] quor_engine_contracts::EngineResultV1 execute_linux_with(const quor_engine_contracts::EngineJobV1& job,
                                                                       quor_base::ByteView workspace_root,
                                                                       int pinned_root,
                                                                       dedicated_route::DedicatedComputation compute);

}  // namespace quor_physical_local_runner::route_tree_materialization

template <>
struct quor_json::Describe<quor_physical_local_runner::route_tree_materialization::PhysicalRouteTreeLocalReadbackSummaryV0> {
  using T = quor_physical_local_runner::route_tree_materialization::PhysicalRouteTreeLocalReadbackSummaryV0;
  static constexpr auto json = record<T>(
      "PhysicalRouteTreeLocalReadbackSummaryV0", field<&T::schema>("schema"), field<&T::job_sha256>("job_sha256"),
      field<&T::set_sha256>("set_sha256"), field<&T::tree_sha256>("tree_sha256"),
      field<&T::deterministic_seed>("deterministic_seed"), field<&T::net_count>("net_count"),
      field<&T::node_count>("node_count"), field<&T::edge_count>("edge_count"));
};
