#pragma once
// The net-terminal-anchor-graph-projection stage: its operation descriptor and job validator.
#include <cstdint>
#include <expected>
#include <string>

#include <string_view>
#include <variant>

#include "base/bytes.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_net_demand.hpp"
#include "eda_artifacts/physical_net_terminal.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::net_terminal_anchor_graph_projection_job {

struct PhysicalNetTerminalAnchorGraphProjectionJobError {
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
    LayoutInput,
    RouteDemandTrackGraphInput,
    NetDemandCommodityGraphInput,
    Projection,
    OutputTooLarge,
  };
  using Cause = std::variant<std::monostate, quor_eda_artifacts::layout_ir::LayoutIrError,
                             quor_eda_artifacts::physical_route_demand::PhysicalRouteDemandTrackGraphError,
                             quor_eda_artifacts::physical_net_demand::PhysicalNetDemandCommodityGraphError,
                             quor_eda_artifacts::physical_net_terminal::PhysicalNetTerminalAnchorGraphError>;
  Kind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob: what the job contract refused
  Cause cause;  // the input's or the output document's own failure
};

// The word the route evidence execution appends to the stage's failure code
// (empty for the kinds whose code is the stage's bare one).
[[nodiscard]] std::string_view code_word(PhysicalNetTerminalAnchorGraphProjectionJobError::Kind kind);

// The job's input references, in position order; the job stays the owner.
struct PhysicalNetTerminalAnchorGraphProjectionJobInputRefsV0 {
  const quor_engine_contracts::EngineArtifactRefV1* layout_ir = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* route_demand_track_graph = nullptr;
  const quor_engine_contracts::EngineArtifactRefV1* net_demand_commodity_graph = nullptr;
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_net_terminal_anchor_graph_projection_operation_v0();

[[nodiscard]] std::expected<PhysicalNetTerminalAnchorGraphProjectionJobInputRefsV0,
                            PhysicalNetTerminalAnchorGraphProjectionJobError>
validate_physical_net_terminal_anchor_graph_projection_job(const quor_engine_contracts::EngineJobV1& job);

// Layout IR, route demand track graph and net demand commodity graph (at
// most 256 MiB each, 512 MiB together) to the net terminal anchor graph (at
// most 256 MiB).
[[nodiscard]] std::expected<PhysicalBridgeOutputV0, PhysicalNetTerminalAnchorGraphProjectionJobError>
execute_physical_net_terminal_anchor_graph_projection_job(
    const quor_engine_contracts::EngineJobV1& job,
    quor_base::ByteView layout_ir,
    quor_base::ByteView route_demand_track_graph,
    quor_base::ByteView net_demand_commodity_graph);

using quor_physical_runner_bridge::sha256_hex;

}  // namespace quor_physical_runner_bridge::net_terminal_anchor_graph_projection_job
