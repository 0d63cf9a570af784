#pragma once
// Engine jobs the runner admits, to be varied by each test.
#include <string>
#include <vector>

#include "engine_contracts/job.hpp"

namespace quor_physical_local_runner::testing {

namespace ec = quor_engine_contracts;

inline ec::EngineArtifactRefV1 job_input(std::string role, std::string schema, std::string file,
                                         std::string id = "") {
  return {id.empty() ? role : id, std::move(role), std::move(schema), "workspace://inputs/" + file,
          std::string(64, '0')};
}

inline ec::EngineJobV1 base_job(std::string operation_id, std::string contract_id,
                                std::vector<ec::EngineArtifactRefV1> inputs, std::uint64_t memory) {
  ec::EngineJobV1 j;
  j.schema = std::string(ec::kEngineJobSchema);
  j.job_id = "job-1";
  j.operation = {"physical-implementation", std::move(operation_id), std::move(contract_id)};
  j.execution_placement = ec::ExecutionPlacementV1::Local;
  j.device_preference = {ec::DeviceClassV1::Cpu, ec::DeviceFallbackPolicyV1::Deny};
  j.resources = {1, memory, 0, 0, 20000};
  j.inputs = std::move(inputs);
  j.cancellation = {"cancel-1", std::nullopt};
  return j;
}

// A fixed floorplan implementation job reading inputs/<role>.json.
inline ec::EngineJobV1 implement_job(std::uint64_t memory = 1073741824) {
  return base_job("implement", "physical-implementation-request.v0",
                  {job_input("physical_request", "physical-implementation-request.v0", "physical_request.json"),
                   job_input("logic_netlist", "logic-netlist-2", "logic_netlist.json"),
                   job_input("constraints", "physical-fixed-floorplan-constraints.v0", "constraints.json"),
                   job_input("library", "physical-cell-library.v0", "library.json"),
                   job_input("process_target", "physical-process-target.v0", "process_target.json")},
                  memory);
}

inline ec::EngineJobV1 route_job(std::string word, std::vector<ec::EngineArtifactRefV1> inputs,
                                 std::uint64_t memory = 536870912) {
  std::string contract = "physical-" + word + "-job.v0";
  return base_job(std::move(word), std::move(contract), std::move(inputs), memory);
}

inline ec::EngineJobV1 search_job(std::uint64_t memory = 536870912) {
  return route_job("bounded-route-search",
                   {job_input("route_search_problem", "physical-synthetic-route-search-problem.v0", "p.json"),
                    job_input("route_search_policy", "physical-synthetic-route-search-policy.v0", "q.json"),
                    job_input("route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0",
                              "g.json")},
                   memory);
}

inline ec::EngineJobV1 problem_job(std::uint64_t memory = 4294967296) {
  return route_job(
      "route-search-problem-projection",
      {job_input("layout_ir", "layout-ir-0", "l.json"),
       job_input("route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", "g.json"),
       job_input("net_demand_commodity_graph", "physical-synthetic-net-demand-commodity-graph.v0", "n.json"),
       job_input("net_terminal_anchor_graph", "physical-synthetic-net-terminal-anchor-graph.v0", "a.json")},
      memory);
}

inline ec::EngineJobV1 closure_job(std::uint64_t memory = 536870912) {
  return route_job(
      "route-evidence-closure",
      {job_input("route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", "g.json"),
       job_input("route_tree", "physical-synthetic-route-tree.v0", "t.json"),
       job_input("route_resource_accounting", "physical-synthetic-route-resource-accounting.v0", "r.json")},
      memory);
}

inline ec::EngineJobV1 materialization_job() {
  return route_job(
      "routed-layout-ir-materialization",
      {job_input("base_layout_ir", "layout-ir-0", "l.json", "physical-layout-ir"),
       job_input("route_search_problem", "physical-synthetic-route-search-problem.v0", "p.json",
                 "physical-synthetic-route-search-problem"),
       job_input("route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", "g.json",
                 "physical-synthetic-route-demand-track-graph"),
       job_input("route_tree", "physical-synthetic-route-tree.v0", "t.json", "physical-synthetic-route-tree"),
       job_input("route_congestion_summary", "physical-synthetic-route-congestion-summary.v0", "s.json",
                 "physical-synthetic-route-congestion-summary"),
       job_input("route_congestion_screening_certificate",
                 "physical-synthetic-route-congestion-screening-certificate.v0", "c.json",
                 "physical-synthetic-route-congestion-screening-certificate")});
}

template <class F>
ec::EngineJobV1 edited(ec::EngineJobV1 j, F f) {
  f(j);
  return j;
}

}  // namespace quor_physical_local_runner::testing
