#include "physical_local_runner/cli_capabilities.hpp"

#include "base/err/error.hpp"
#include "physical_runner_bridge/bounded_route_search_job.hpp"
#include "physical_runner_bridge/net_demand_commodity_graph_projection_job.hpp"
#include "physical_runner_bridge/net_terminal_anchor_graph_projection_job.hpp"
#include "physical_runner_bridge/route_centerline_projection_job.hpp"
#include "physical_runner_bridge/route_congestion_screening_job.hpp"
#include "physical_runner_bridge/route_congestion_summary_job.hpp"
#include "physical_runner_bridge/route_demand_track_graph_projection_job.hpp"
#include "physical_runner_bridge/route_evidence_closure_job.hpp"
#include "physical_runner_bridge/route_resource_accounting_job.hpp"
#include "physical_runner_bridge/route_search_policy_materialization_job.hpp"
#include "physical_runner_bridge/route_search_problem_projection_job.hpp"
#include "physical_runner_bridge/route_tree_materialization_job.hpp"

namespace quor_physical_local_runner {

namespace ec = quor_engine_contracts;

const CliCommandRow* find_cli_command(std::string_view word) {
  for (const CliCommandRow& row : kCliCommands) {
    if (row.subcommand == word) return &row;
  }
  return nullptr;
}

PhysicalLocalCliCapabilitiesV0 cli_capabilities() {
  PhysicalLocalCliCapabilitiesV0 doc;
  doc.schema = std::string(kCliCapabilitiesSchema);
  doc.runner_version = std::string(kRunnerVersion);
  doc.commands.reserve(kCliCommands.size());
  for (const CliCommandRow& row : kCliCommands) {
    doc.commands.push_back({std::string(row.subcommand), std::string(row.input_schema),
                            std::string(row.output_schema), row.max_input_bytes});
  }
  return doc;
}

ec::LocalRunnerCapabilitiesV1 capabilities() {
  namespace br = quor_physical_runner_bridge;
  // The thirteen operations that run in a worker; capabilities_with_operations
  // sorts them.
  std::vector<ec::EngineOperationV1> ops{
      br::physical_implementation_operation_v0(),
      br::bounded_route_search_job::physical_bounded_route_search_operation_v0(),
      br::route_tree_materialization_job::physical_route_tree_materialization_operation_v0(),
      br::route_resource_accounting_job::physical_route_resource_accounting_operation_v0(),
      br::route_demand_track_graph_projection_job::physical_route_demand_track_graph_projection_operation_v0(),
      br::net_demand_commodity_graph_projection_job::physical_net_demand_commodity_graph_projection_operation_v0(),
      br::net_terminal_anchor_graph_projection_job::physical_net_terminal_anchor_graph_projection_operation_v0(),
      br::route_search_problem_projection_job::physical_route_search_problem_projection_operation_v0(),
      br::route_search_policy_materialization_job::physical_route_search_policy_materialization_operation_v0(),
      br::route_congestion_summary_job::physical_route_congestion_summary_operation_v0(),
      br::route_congestion_screening_job::physical_route_congestion_screening_operation_v0(),
      br::route_centerline_projection_job::physical_route_centerline_projection_operation_v0(),
      br::route_evidence_closure_job::physical_route_evidence_closure_operation_v0(),
  };
  auto doc = ec::capabilities_with_operations(std::move(ops));
  if (!doc) quor_base::internal_fault("the static Physical operation identity is valid");
  doc->runner_version = std::string(kRunnerVersion);
  return std::move(*doc);
}

}  // namespace quor_physical_local_runner
