#pragma once
// The net-demand-commodity-graph-projection stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include <string_view>
#include <variant>

#include "base/bytes.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_net_demand.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::net_demand_commodity_graph_projection_job {

struct PhysicalNetDemandCommodityGraphProjectionJobError {
  // The validation kinds come first; the stage's own kinds follow them.
  enum class Kind : std::uint8_t {
    InvalidJob,
    UnsupportedOperation,
    UnsupportedPlacement,
    UnsupportedResources,
    InputIdentity,
    InputSize,
    InputBundleSize,
    InputDigest,
    MalformedInput,
    NoncanonicalInput,
    LogicNetlistInput,
    RouteDemandTrackGraphInput,
    Projection,
    OutputTooLarge,
  };
  using Cause = std::variant<std::monostate, quor_eda_artifacts::LogicNetlistError, quor_eda_artifacts::physical_route_demand::PhysicalRouteDemandTrackGraphError,
                             quor_eda_artifacts::physical_net_demand::PhysicalNetDemandCommodityGraphError>;
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  Cause cause;  // the input's or the output document's own failure
};

// The word the route evidence execution appends to the stage's failure code
// (empty for the kinds whose code is the stage's bare one).
[[nodiscard]] std::string_view code_word(PhysicalNetDemandCommodityGraphProjectionJobError::Kind kind);

// The job's input references, in position order; the job stays the owner.
struct PhysicalNetDemandCommodityGraphProjectionJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* logic_netlist = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_demand_track_graph = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_net_demand_commodity_graph_projection_operation_v0();

[[nodiscard]] std::expected<PhysicalNetDemandCommodityGraphProjectionJobInputRefsV0,
                            PhysicalNetDemandCommodityGraphProjectionJobError>
validate_physical_net_demand_commodity_graph_projection_job(const quor_engine_contracts::EngineJobV1& job);

// Logic netlist (at most 64 MiB) and route demand track graph (at most
// 256 MiB) to the net demand commodity graph (at most 256 MiB).
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalNetDemandCommodityGraphProjectionJobError>
execute_physical_net_demand_commodity_graph_projection_job(
    const quor_engine_contracts::EngineJobV1& job,
    quor_base::ByteView logic_netlist,
    quor_base::ByteView route_demand_track_graph);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::net_demand_commodity_graph_projection_job
