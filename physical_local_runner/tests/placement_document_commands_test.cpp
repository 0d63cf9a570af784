// The four synthetic placement document words of quor-physical-runner:
// the worked examples byte for byte on standard output, every failure as
// its category with nothing printed, and the same bytes through quor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "base/testing/testing.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace pr = quor_physical_local_runner;
using quor_testing::run_program;
using E = pr::PhysicalLocalRunnerError;

namespace {

struct Example {
  const char* word;
  std::string input;
  std::string output;  // without the line feed
};

const std::vector<Example>& examples() {
  static const std::vector<Example> all = {
      {"pdn-stripe-plan",
       R"({"core":{"x_min":0,"y_min":0,"x_max":100,"y_max":50},"layer_ordinal":2,"direction":"horizontal","stripe_width_dbu":4,"stripe_pitch_dbu":10,"first_stripe_offset_dbu":3,"first_net_role":"power","power_net_id":"PWR","ground_net_id":"GND"})",
       R"({"schema":"physical-synthetic-pdn-stripe-plan.v0","producer":{"id":"quor_physical_local_runner","version":"0.1.0","algorithm_id":"bounded_alternating_core_stripes","algorithm_version":"0"},)"
       R"("input":{"core":{"x_min":0,"y_min":0,"x_max":100,"y_max":50},"layer_ordinal":2,"direction":"horizontal","stripe_width_dbu":4,"stripe_pitch_dbu":10,"first_stripe_offset_dbu":3,"first_net_role":"power","power_net_id":"PWR","ground_net_id":"GND"},)"
       R"("stripes":[{"stripe_ordinal":0,"net_role":"power","net_id":"PWR","layer_ordinal":2,"bounds":{"x_min":0,"y_min":3,"x_max":100,"y_max":7}},)"
       R"({"stripe_ordinal":1,"net_role":"ground","net_id":"GND","layer_ordinal":2,"bounds":{"x_min":0,"y_min":13,"x_max":100,"y_max":17}},)"
       R"({"stripe_ordinal":2,"net_role":"power","net_id":"PWR","layer_ordinal":2,"bounds":{"x_min":0,"y_min":23,"x_max":100,"y_max":27}},)"
       R"({"stripe_ordinal":3,"net_role":"ground","net_id":"GND","layer_ordinal":2,"bounds":{"x_min":0,"y_min":33,"x_max":100,"y_max":37}},)"
       R"({"stripe_ordinal":4,"net_role":"power","net_id":"PWR","layer_ordinal":2,"bounds":{"x_min":0,"y_min":43,"x_max":100,"y_max":47}}],)"
       R"("power_stripe_count":3,"ground_stripe_count":2,"covered_cross_axis_dbu":20,"total_stripe_length_dbu":500})"},
      {"placement-seed-grid",
       R"({"core":{"x_min":0,"y_min":0,"x_max":30,"y_max":30},"site_width_dbu":10,"row_height_dbu":10,"instances":[{"instance_id":"b","width_sites":1,"height_rows":1},{"instance_id":"a","width_sites":1,"height_rows":1}]})",
       R"({"schema":"physical-synthetic-placement-seed-grid.v0","producer":{"id":"quor_physical_local_runner","version":"0.1.0","algorithm_id":"bounded_center_out_grid_placement_seed","algorithm_version":"0"},)"
       R"("input":{"core":{"x_min":0,"y_min":0,"x_max":30,"y_max":30},"site_width_dbu":10,"row_height_dbu":10,"instances":[{"instance_id":"a","width_sites":1,"height_rows":1},{"instance_id":"b","width_sites":1,"height_rows":1}]},)"
       R"("grid_columns":3,"grid_rows":3,"placements":[{"instance_id":"a","placement_rank":0,"site_column":1,"site_row":1,"bounds":{"x_min":10,"y_min":10,"x_max":20,"y_max":20}},)"
       R"({"instance_id":"b","placement_rank":1,"site_column":1,"site_row":0,"bounds":{"x_min":10,"y_min":0,"x_max":20,"y_max":10}}],)"
       R"("occupied_site_count":2,"utilization_ppm":222222,"placement_bounds":{"x_min":10,"y_min":0,"x_max":20,"y_max":20},"total_center_distance_x2_dbu":20,"search_work_units":18})"},
      {"placement-legalize",
       R"({"grid":{"core":{"x_min":0,"y_min":0,"x_max":40,"y_max":20},"site_width_dbu":10,"row_height_dbu":10,"instances":[{"instance_id":"c","width_sites":1,"height_rows":1},{"instance_id":"a","width_sites":2,"height_rows":1},{"instance_id":"b","width_sites":1,"height_rows":2}]},)"
       R"("targets":[{"instance_id":"b","tentative_origin":{"x":0,"y":0}},{"instance_id":"a","tentative_origin":{"x":0,"y":0}},{"instance_id":"c","tentative_origin":{"x":0,"y":0}}]})",
       R"({"schema":"physical-synthetic-placement-legalization.v0","producer":{"id":"quor_physical_local_runner","version":"0.1.0","algorithm_id":"bounded_minimum_displacement_grid_legalization","algorithm_version":"0"},)"
       R"("input":{"grid":{"core":{"x_min":0,"y_min":0,"x_max":40,"y_max":20},"site_width_dbu":10,"row_height_dbu":10,"instances":[{"instance_id":"a","width_sites":2,"height_rows":1},{"instance_id":"b","width_sites":1,"height_rows":2},{"instance_id":"c","width_sites":1,"height_rows":1}]},)"
       R"("targets":[{"instance_id":"a","tentative_origin":{"x":0,"y":0}},{"instance_id":"b","tentative_origin":{"x":0,"y":0}},{"instance_id":"c","tentative_origin":{"x":0,"y":0}}]},)"
       R"("grid_columns":4,"grid_rows":2,"placements":[)"
       R"({"instance_id":"a","legalization_rank":1,"site_column":1,"site_row":0,"bounds":{"x_min":10,"y_min":0,"x_max":30,"y_max":10},"displacement_manhattan_dbu":10},)"
       R"({"instance_id":"b","legalization_rank":0,"site_column":0,"site_row":0,"bounds":{"x_min":0,"y_min":0,"x_max":10,"y_max":20},"displacement_manhattan_dbu":0},)"
       R"({"instance_id":"c","legalization_rank":2,"site_column":1,"site_row":1,"bounds":{"x_min":10,"y_min":10,"x_max":20,"y_max":20},"displacement_manhattan_dbu":20}],)"
       R"("occupied_site_count":5,"utilization_ppm":625000,"placement_bounds":{"x_min":0,"y_min":0,"x_max":30,"y_max":20},"zero_displacement_count":1,"total_displacement_manhattan_dbu":30,"max_displacement_manhattan_dbu":20,"search_work_units":26})"},
      {"single-clock-tree",
       R"({"clock_id":"clk","source":{"terminal_id":"s","point":{"x":5,"y":5}},"sinks":[{"terminal_id":"c","point":{"x":0,"y":10}},{"terminal_id":"a","point":{"x":0,"y":0}},{"terminal_id":"b","point":{"x":10,"y":0}}]})",
       R"({"schema":"physical-synthetic-single-clock-tree.v0","producer":{"id":"quor_physical_local_runner","version":"0.1.0","algorithm_id":"bounded_nearest_pair_manhattan_clock_tree","algorithm_version":"0"},)"
       R"("clock_id":"clk","source":{"terminal_id":"s","point":{"x":5,"y":5}},)"
       R"("sinks":[{"terminal_id":"a","point":{"x":0,"y":0}},{"terminal_id":"b","point":{"x":10,"y":0}},{"terminal_id":"c","point":{"x":0,"y":10}}],)"
       R"("root_node_ordinal":5,"nodes":[{"node_ordinal":0,"kind":"sink","terminal_id":"a","point":{"x":0,"y":0}},)"
       R"({"node_ordinal":1,"kind":"sink","terminal_id":"b","point":{"x":10,"y":0}},)"
       R"({"node_ordinal":2,"kind":"sink","terminal_id":"c","point":{"x":0,"y":10}},)"
       R"({"node_ordinal":3,"kind":"branch","terminal_id":null,"point":{"x":5,"y":0}},)"
       R"({"node_ordinal":4,"kind":"branch","terminal_id":null,"point":{"x":2,"y":5}},)"
       R"({"node_ordinal":5,"kind":"source","terminal_id":"s","point":{"x":5,"y":5}}],)"
       R"("edges":[{"parent_node_ordinal":3,"child_node_ordinal":0,"bend":null,"manhattan_length_dbu":5},)"
       R"({"parent_node_ordinal":3,"child_node_ordinal":1,"bend":null,"manhattan_length_dbu":5},)"
       R"({"parent_node_ordinal":4,"child_node_ordinal":2,"bend":{"x":0,"y":5},"manhattan_length_dbu":7},)"
       R"({"parent_node_ordinal":4,"child_node_ordinal":3,"bend":{"x":5,"y":5},"manhattan_length_dbu":8},)"
       R"({"parent_node_ordinal":5,"child_node_ordinal":4,"bend":null,"manhattan_length_dbu":3}],)"
       R"("total_tree_edge_length_dbu":28,"min_source_to_sink_length_dbu":10,"max_source_to_sink_length_dbu":16,"geometric_skew_dbu":6})"},
  };
  return all;
}

TEST(PlacementDocumentCommands, PrintTheWorkedExamples) {
  for (const Example& e : examples()) {
    SCOPED_TRACE(e.word);
    auto r = run_program("quor-physical-runner", {e.word}, e.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, e.output + "\n");
  }
}

TEST(PlacementDocumentCommands, FailuresPrintNothingAndOneErrorLine) {
  struct Case {
    const char* name;
    const char* word;
    std::string input;
    E error;
  };
  const std::string& pdn = examples()[0].input;
  const std::vector<Case> cases = {
      {"exactly the bound", "pdn-stripe-plan", pdn + std::string(65536 - pdn.size(), ' '), E::Usage},
      {"one byte over", "pdn-stripe-plan", pdn + std::string(65537 - pdn.size(), ' '), E::InputTooLarge},
      {"blank", "placement-seed-grid", " \n\t\r\f", E::EmptyInput},
      {"empty", "placement-legalize", "", E::EmptyInput},
      {"not the input record", "placement-seed-grid", R"({"core":[0,0,1,1]})", E::InvalidJson},
      {"not JSON", "single-clock-tree", "{", E::InvalidJson},
      {"an extra key", "pdn-stripe-plan", pdn.substr(0, pdn.size() - 1) + R"(,"schema":"x"})", E::InvalidJson},
      {"equal nets", "pdn-stripe-plan",
       R"({"core":[0,0,100,50],"layer_ordinal":2,"direction":"vertical","stripe_width_dbu":4,"stripe_pitch_dbu":10,"first_stripe_offset_dbu":3,"first_net_role":"power","power_net_id":"N","ground_net_id":"N"})",
       E::InvalidJob},
      {"fragmented grid", "placement-seed-grid",
       R"([[0,0,50,10],10,10,[["p",3,1],["q",2,1]]])", E::InvalidJob},
      {"a target without its instance", "placement-legalize",
       R"({"grid":[[0,0,40,10],10,10,[["a",1,1]]],"targets":[["b",[0,0]]]})", E::InvalidJob},
      {"a sink named like the source", "single-clock-tree",
       R"({"clock_id":"clk","source":["s",[0,0]],"sinks":[["s",[1,1]]]})", E::InvalidJob},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_program("quor-physical-runner", {c.word}, c.input);
    if (c.error == E::Usage) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, examples()[0].output + "\n");
      continue;
    }
    EXPECT_EQ(r.status, pr::exit_code(c.error));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, pr::json_line(c.error));
  }
}

TEST(PlacementDocumentCommands, ArrayFormsReadLikeObjects) {
  auto tree = run_program("quor-physical-runner", {"single-clock-tree"},
                          R"(["clk",["s",[5,5]],[["c",[0,10]],["a",[0,0]],["b",[10,0]]]])");
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(tree.out, examples()[3].output + "\n");
  auto pdn = run_program("quor-physical-runner", {"pdn-stripe-plan"},
                         R"([[0,0,100,50],2,{"horizontal":null},4,10,3,"power","PWR","GND"])");
  EXPECT_EQ(pdn.status, 0) << pdn.err;
  EXPECT_EQ(pdn.out, examples()[0].output + "\n");
}

TEST(PlacementDocumentCommands, QuorPhysicalPassesThemThrough) {
  quor_testing::TempWorkspace ws;
  quor_testing::RunOptions in_workspace;
  in_workspace.cwd = ws.path();
  for (const Example& e : examples()) {
    SCOPED_TRACE(e.word);
    auto r = run_program("quor", {"physical", e.word}, e.input, in_workspace);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, e.output + "\n");
  }
  auto receipt = run_program("quor", {"physical", "placement-seed-grid", "--json"}, examples()[1].input, in_workspace);
  EXPECT_EQ(receipt.status, 0) << receipt.err;
  auto value = quor_json::parse_value(receipt.out);
  ASSERT_TRUE(value.has_value()) << receipt.out;
  EXPECT_EQ(*value->find("status")->as_string(), "completed");
  EXPECT_EQ(*value->find("stdout")->as_string(), examples()[1].output + "\n");
  auto failed = run_program("quor", {"physical", "placement-legalize"}, "{}", in_workspace);
  EXPECT_EQ(failed.status, pr::exit_code(E::InvalidJson));
  EXPECT_EQ(failed.out, "");
}

}  // namespace
