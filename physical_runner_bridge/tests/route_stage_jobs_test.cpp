#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physical_runner_bridge/bounded_route_search_job.hpp"
#include "physical_runner_bridge/net_demand_commodity_graph_projection_job.hpp"
#include "physical_runner_bridge/route_congestion_summary_job.hpp"
#include "physical_runner_bridge/route_demand_track_graph_projection_job.hpp"
#include "physical_runner_bridge/routed_layout_ir_materialization_job.hpp"

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;

namespace {

ec::EngineArtifactRefV1 input(std::string id, std::string role, std::string schema) {
  return {std::move(id), std::move(role), std::move(schema), "workspace://inputs/" + std::string("x.json"),
          std::string(64, '0')};
}

ec::EngineJobV1 job(std::string word, std::vector<ec::EngineArtifactRefV1> inputs) {
  ec::EngineJobV1 j;
  j.schema = std::string(ec::kEngineJobSchema);
  j.job_id = "job-1";
  j.operation = {"physical-implementation", word, "physical-" + word + "-job.v0"};
  j.execution_placement = ec::ExecutionPlacementV1::Local;
  j.device_preference = {ec::DeviceClassV1::Cpu, ec::DeviceFallbackPolicyV1::Deny};
  j.resources = {1, 536870912, 0, 0, 60000};
  j.inputs = std::move(inputs);
  j.cancellation = {"cancel-1", std::nullopt};
  return j;
}

ec::EngineJobV1 search() {
  return job("bounded-route-search",
             {input("a", "route_search_problem", "physical-synthetic-route-search-problem.v0"),
              input("b", "route_search_policy", "physical-synthetic-route-search-policy.v0"),
              input("c", "route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0")});
}

ec::EngineJobV1 materialization() {
  return job("routed-layout-ir-materialization",
             {input("physical-layout-ir", "base_layout_ir", "layout-ir-0"),
              input("physical-synthetic-route-search-problem", "route_search_problem",
                    "physical-synthetic-route-search-problem.v0"),
              input("physical-synthetic-route-demand-track-graph", "route_demand_track_graph",
                    "physical-synthetic-route-demand-track-graph.v0"),
              input("physical-synthetic-route-tree", "route_tree", "physical-synthetic-route-tree.v0"),
              input("physical-synthetic-route-congestion-summary", "route_congestion_summary",
                    "physical-synthetic-route-congestion-summary.v0"),
              input("physical-synthetic-route-congestion-screening-certificate",
                    "route_congestion_screening_certificate",
                    "physical-synthetic-route-congestion-screening-certificate.v0")});
}

template <class F>
ec::EngineJobV1 with(ec::EngineJobV1 j, F f) {
  f(j);
  return j;
}

}  // namespace

TEST(RouteStageJobs, DescriptorsNameTheirStage) {
  EXPECT_EQ(br::physical_implementation_operation_v0(),
            (ec::EngineOperationV1{"physical-implementation", "implement", "physical-implementation-request.v0"}));
  EXPECT_EQ(br::bounded_route_search_job::physical_bounded_route_search_operation_v0(),
            (ec::EngineOperationV1{"physical-implementation", "bounded-route-search",
                                   "physical-bounded-route-search-job.v0"}));
  EXPECT_EQ(br::routed_layout_ir_materialization_job::physical_routed_layout_ir_materialization_operation_v0()
                .contract_id,
            "physical-routed-layout-ir-materialization-job.v0");
}

TEST(RouteStageJobs, BoundedRouteSearchChecksInOrder) {
  using K = br::bounded_route_search_job::PhysicalBoundedRouteSearchJobError::Kind;
  auto validate = [](const ec::EngineJobV1& j) {
    return br::bounded_route_search_job::validate_physical_bounded_route_search_job(j);
  };
  const ec::EngineJobV1 admitted = search();
  auto ok = validate(admitted);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->route_search_policy->artifact_id, "b");

  struct Case {
    const char* name;
    ec::EngineJobV1 job;
    std::optional<K> kind;
  };
  const std::vector<Case> cases = {
      {"inputs out of order",
       with(search(), [](auto& j) { std::swap(j.inputs[0], j.inputs[1]); }), K::InputIdentity},
      {"a fourth input", with(search(), [](auto& j) { j.inputs.push_back(j.inputs[0]); j.inputs[3].artifact_id = "d"; }),
       K::UnsupportedResources},
      {"a role in other case", with(search(), [](auto& j) { j.inputs[2].role = "Route_demand_track_graph"; }),
       K::InputIdentity},
      // A blank is no identifier character: the job contract refuses it first.
      {"a role with a trailing blank", with(search(), [](auto& j) { j.inputs[0].role += " "; }), K::InvalidJob},
      {"another contract version",
       with(search(), [](auto& j) { j.operation.contract_id = "physical-bounded-route-search-job.v1"; }),
       K::UnsupportedOperation},
      {"cloud placement passes this validator",
       with(search(), [](auto& j) { j.execution_placement = ec::ExecutionPlacementV1::Cloud; }), std::nullopt},
      {"an accelerator class with its slot", with(search(), [](auto& j) {
         j.device_preference.selection = ec::DeviceClassV1::PortableGpu;
         j.resources.device_slots = 1;
       }),
       K::UnsupportedResources},
      {"empty job id and wrong operation",
       with(search(), [](auto& j) { j.job_id = ""; j.operation.operation_id = "x"; }), K::InvalidJob},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = validate(c.job);
    if (c.kind) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind, *c.kind);
    } else {
      EXPECT_TRUE(r);
    }
  }
}

TEST(RouteStageJobs, PlacementAndLogicNetlistPositions) {
  auto graph = job("route-demand-track-graph-projection",
                   {input("a", "pin_track_access_qualification",
                          "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0"),
                    input("b", "track_via_process_target", "physical-synthetic-track-via-process-target.v0")});
  EXPECT_TRUE(br::route_demand_track_graph_projection_job::validate_physical_route_demand_track_graph_projection_job(
      graph));
  graph.execution_placement = ec::ExecutionPlacementV1::Cloud;
  EXPECT_EQ(br::route_demand_track_graph_projection_job::validate_physical_route_demand_track_graph_projection_job(
                graph)
                .error()
                .kind,
            br::route_demand_track_graph_projection_job::PhysicalRouteDemandTrackGraphProjectionJobError::Kind::
                UnsupportedPlacement);

  for (const char* schema : {"logic-netlist-0", "logic-netlist-1", "logic-netlist-2", "logic-netlist-3"}) {
    SCOPED_TRACE(schema);
    auto commodity = job("net-demand-commodity-graph-projection",
                         {input("a", "logic_netlist", schema),
                          input("b", "route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0")});
    EXPECT_EQ(br::net_demand_commodity_graph_projection_job::validate_physical_net_demand_commodity_graph_projection_job(
                  commodity)
                  .has_value(),
              std::string_view(schema) != "logic-netlist-3");
  }

  auto summary = job("route-congestion-summary",
                     {input("a", "route_resource_accounting", "physical-synthetic-route-resource-accounting.v0")});
  summary.device_preference.selection = ec::DeviceClassV1::PortableGpu;
  summary.resources.device_slots = 1;
  EXPECT_EQ(br::route_congestion_summary_job::validate_physical_route_congestion_summary_job(summary).error().kind,
            br::route_congestion_summary_job::PhysicalRouteCongestionSummaryJobError::Kind::UnsupportedResources);
}

TEST(RouteStageJobs, MaterializationFixesArtifactIdsAndOneSlot) {
  using K = br::routed_layout_ir_materialization_job::PhysicalRoutedLayoutIrMaterializationJobError::Kind;
  auto validate = [](const ec::EngineJobV1& j) {
    return br::routed_layout_ir_materialization_job::validate_physical_routed_layout_ir_materialization_job(j);
  };
  EXPECT_TRUE(validate(materialization()));
  EXPECT_EQ(validate(with(materialization(), [](auto& j) { j.resources.cpu_slots = 2; })).error().kind,
            K::UnsupportedResources);
  EXPECT_EQ(validate(with(materialization(), [](auto& j) { j.resources.memory_bytes = 536870913; })).error().kind,
            K::UnsupportedResources);
  EXPECT_EQ(validate(with(materialization(), [](auto& j) { j.inputs[0].role = "layout_ir"; })).error().kind,
            K::InputIdentity);
  EXPECT_EQ(validate(with(materialization(), [](auto& j) { j.inputs[3].artifact_id = "tree"; })).error().kind,
            K::InputIdentity);
}
