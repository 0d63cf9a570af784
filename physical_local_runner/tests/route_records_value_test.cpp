#include <gtest/gtest.h>

#include <string>

#include "base/json/json.hpp"
#include "eda_artifacts/physical_placement_seed_grid.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_improvement.hpp"
#include "physical_local_runner/multi_net_edge_capacity_route.hpp"
#include "physical_local_runner/multi_net_obstacle_route.hpp"
#include "physical_local_runner/multi_net_obstacle_route_bend_aware.hpp"
#include "physical_local_runner/multi_net_uniform_capacity_route.hpp"
#include "physical_local_runner/placement_pipeline_run.hpp"
#include "physical_local_runner/two_pin_manhattan_route.hpp"
#include "physical_local_runner/two_pin_obstacle_route.hpp"

namespace {

namespace json = quor_json;
using namespace quor_physical_local_runner;
using quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0;
using quor_eda_artifacts::PhysicalSyntheticPlacementSeedInstanceV0;
using quor_eda_artifacts::PhysicalSyntheticPlacementSeedV0;

template <class T>
std::string value_message(std::string_view text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v) << text;
  if (!v) return "<unparsed>";
  auto r = json::read_value<T>(*v);
  return r ? "<ok>" : r.error().describe();
}

struct Case {
  const char* input;
  const char* message;
};

template <class T>
void expect_messages(std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(value_message<T>(c.input), c.message);
  }
}

// Each record reads back the value tree it writes, and its text form.
template <class... T>
void expect_round_trips() {
  (
      [] {
        SCOPED_TRACE(typeid(T).name());
        const T v{};
        auto from_value = json::read_value<T>(json::to_value(v));
        ASSERT_TRUE(from_value) << from_value.error().describe();
        EXPECT_EQ(*from_value, v);
        auto from_text = json::read<T>(json::to_compact(v));
        ASSERT_TRUE(from_text) << from_text.error().describe();
        EXPECT_EQ(*from_text, v);
      }(),
      ...);
}

TEST(RouteRecordValues, EveryRecordReadsBackWhatItWrites) {
  expect_round_trips<
      PhysicalTwoPinManhattanRouteNetInputV0, PhysicalTwoPinManhattanRouteInputV0, PhysicalTwoPinManhattanRouteSegmentV0,
      PhysicalTwoPinManhattanNetRouteV0, PhysicalTwoPinObstacleRouteUnitEdgeV0, PhysicalTwoPinObstacleRouteInputV0,
      PhysicalMultiNetObstacleRouteNetV0, PhysicalMultiNetObstacleRouteInputV0, PhysicalMultiNetObstacleRouteNetResultV0,
      PhysicalMultiNetObstacleRouteUsedUnitEdgeV0, PhysicalMultiNetObstacleRouteBendAwareNetV0,
      PhysicalMultiNetObstacleRouteBendAwareInputV0, PhysicalMultiNetObstacleRouteBendAwareNetResultV0,
      PhysicalMultiNetObstacleRouteBendAwareUsedUnitEdgeV0, PhysicalMultiNetUniformCapacityRouteNetV0,
      PhysicalMultiNetUniformCapacityRouteInputV0, PhysicalMultiNetUniformCapacityRouteNetResultV0,
      PhysicalMultiNetUniformCapacityRouteEdgeOccupancyV0, PhysicalMultiNetUniformCapacityRouteAuthorityV0,
      PhysicalMultiNetEdgeCapacityRouteNetV0, PhysicalMultiNetEdgeCapacityRouteEdgeCapacityOverrideV0,
      PhysicalMultiNetEdgeCapacityRouteInputV0, PhysicalMultiNetEdgeCapacityRouteNetResultV0,
      PhysicalMultiNetEdgeCapacityRouteEdgeOccupancyV0, PhysicalMultiNetCongestionCostRouteNetV0,
      PhysicalMultiNetCongestionCostRouteEdgeCapacityOverrideV0, PhysicalMultiNetCongestionCostRouteInputV0,
      PhysicalMultiNetCongestionCostRouteNetResultV0, PhysicalMultiNetCongestionCostRouteEdgeOccupancyV0,
      PhysicalMultiNetCongestionCostRouteEdgeOverflowV0, PhysicalMultiNetCongestionCostRouteImprovementRouteV0,
      PhysicalSyntheticPlacementSeedGridInputV0, PhysicalSyntheticPlacementSeedInstanceV0,
      PhysicalSyntheticPlacementSeedV0, PhysicalLocalPlacementPipelineLegalizedInstanceV0>();
}

TEST(RouteRecordValues, NetsReadByNameOrPosition) {
  const PhysicalMultiNetObstacleRouteNetV0 want{"n1", {1, 2}, {3, -4}};
  for (const char* text : {R"({"sink":{"x":3,"y":-4},"source":{"x":1,"y":2},"net_id":"n1"})",
                           R"(["n1",{"x":1,"y":2},[3,-4]])"}) {
    SCOPED_TRACE(text);
    auto r = json::read_value<PhysicalMultiNetObstacleRouteNetV0>(json::parse_value(text).value());
    ASSERT_TRUE(r) << r.error().describe();
    EXPECT_EQ(*r, want);
  }
  expect_messages<PhysicalMultiNetObstacleRouteNetV0>({
      {R"([{"x":1,"y":2},{"x":3,"y":-4},"n1"])", "invalid type: map, expected a string"},
      {"{}", "missing field `net_id`"},
      {"[]", "invalid length 0, expected struct PhysicalMultiNetObstacleRouteNetV0 with 3 elements"},
      {R"(["n1",[1,2],[3,4],5])", "invalid length 4, expected fewer elements in array"},
      {R"({"Net_id":null,"net_id":"n","source":[0,0],"sink":[0,0]})",
       "unknown field `Net_id`, expected one of `net_id`, `source`, `sink`"},
      {R"({"net_id":null,"source":[0,0],"sink":[0,0]})", "invalid type: null, expected a string"},
      {"7", "invalid type: integer `7`, expected struct PhysicalMultiNetObstacleRouteNetV0"},
      // Members are met in ascending name order; missing ones only at the end.
      {R"({"net_id":"n","source":[0,0],"sink":true,"a_extra":1})",
       "unknown field `a_extra`, expected one of `net_id`, `source`, `sink`"},
      {R"({"net_id":"n","sink":true})", "invalid type: boolean `true`, expected struct DbuPointV0"},
      {R"({"net_id":"n","source":[0,0,0],"sink":[0,0]})", "invalid length 3, expected fewer elements in array"},
  });
}

TEST(RouteRecordValues, IntegerFieldsTakeOnlyIntegersOfTheirWidth) {
  const char* prefix = R"({"start":[0,0],"end":[0,1],"occupancy":)";
  struct Width {
    const char* value;
    const char* message;
  } widths[] = {
      {"0", "<ok>"},
      {"18446744073709551615", "<ok>"},
      {"3.0", "invalid type: floating point `3.0`, expected u64"},
      {"1e2", "invalid type: floating point `100.0`, expected u64"},
      {"-1", "invalid value: integer `-1`, expected u64"},
      {"18446744073709551616", "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
  };
  for (const auto& w : widths) {
    std::string text = std::string(prefix) + w.value + "}";
    SCOPED_TRACE(text);
    EXPECT_EQ(value_message<PhysicalMultiNetUniformCapacityRouteEdgeOccupancyV0>(text), w.message);
  }
  expect_messages<PhysicalSyntheticPlacementSeedV0>({
      {R"(["i",4294967295,0,0,[0,0,1,1]])", "<ok>"},
      {R"(["i",4294967296,0,0,[0,0,1,1]])", "invalid value: integer `4294967296`, expected u32"},
  });
  // Digests are free text here; their form is the documents' validators' concern.
  expect_messages<PhysicalMultiNetCongestionCostRouteImprovementRouteV0>({
      {R"(["n",[0,0],[0,1],[],1,0,""])", "<ok>"},
      {R"(["n",[0,0],[0,1],[],1,0,"ABCDEF"])", "<ok>"},
  });
}

TEST(RouteRecordValues, AuthorityFlagsAreTakenAsGiven) {
  std::string all_false = "{";
  const char* names[] = {"overflow_authority", "per_edge_variable_capacity_authority",
                         "multi_net_global_optimization_authority", "rip_up_reroute_authority",
                         "negotiated_congestion_authority", "congestion_optimization_authority",
                         "non_uniform_capacity_authority", "per_layer_capacity_authority", "layer_authority",
                         "via_authority", "detailed_routing_authority", "drc_authority", "timing_authority",
                         "signoff_authority", "external_tool_authority", "cloud_execution_authority",
                         "publication_authority"};
  for (const char* n : names) {
    if (all_false.size() > 1) all_false += ",";
    all_false += std::string("\"") + n + "\":false";
  }
  all_false += "}";
  EXPECT_EQ(value_message<PhysicalMultiNetUniformCapacityRouteAuthorityV0>(all_false), "<ok>");
  std::string one_true = all_false;
  const std::string drc = "\"drc_authority\":false";
  one_true.replace(one_true.find(drc), drc.size(), "\"drc_authority\":true");
  auto r = json::read_value<PhysicalMultiNetUniformCapacityRouteAuthorityV0>(json::parse_value(one_true).value());
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->drc_authority);
  std::string missing = all_false;
  const std::string last = ",\"publication_authority\":false";
  missing.replace(missing.find(last), last.size(), "");
  EXPECT_EQ(value_message<PhysicalMultiNetUniformCapacityRouteAuthorityV0>(missing),
            "missing field `publication_authority`");
}

}  // namespace
