// The recursive grid clustering clock tree: the exact document of the
// three-sink example, 64 sinks under eight buffers, the admission checks in
// their order, the sink order of a split, and the strict input reader.
#include "physical_local_runner/optimize_clock_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "eda_artifacts/physical_single_clock_tree.hpp"
#include "physical_local_runner/runner_error.hpp"
#include "physical_local_runner/two_pin_manhattan_route.hpp"

namespace pr = quor_physical_local_runner;
namespace ea = quor_eda_artifacts;
using pr::PhysicalOptimizeClockTreeError;
using pr::PhysicalOptimizeClockTreeInputV1;
using pr::PhysicalOptimizeClockTreeV1;
using Error = PhysicalOptimizeClockTreeError;
using Terminal = pr::PhysicalSyntheticClockTerminalV0;
using quor_testing::run_program;

namespace {

const std::string kTail =
    R"("timing_constraints":[],"obstacles":[],"additional_clock_roots":[],"gating_constraints":[]})";

// Core (0,0)-(100,100), grid 10, root src at the origin and three sinks
// given out of order.
std::string example_input(int budget = 2) {
  return R"({"core":{"x_min":0,"y_min":0,"x_max":100,"y_max":100},"grid_unit_dbu":10,"deterministic_seed":0,"clock_id":"clk","root":{"terminal_id":"src","point":{"x":0,"y":0}},)"
         R"("sinks":[{"terminal_id":"s3","point":{"x":90,"y":90}},{"terminal_id":"s1","point":{"x":10,"y":10}},{"terminal_id":"s2","point":{"x":90,"y":10}}],"max_fanout":2,"max_depth":2,"buffer_budget":)" +
         std::to_string(budget) + "," + kTail;
}

const std::string kOrderedInput =
    R"({"core":{"x_min":0,"y_min":0,"x_max":100,"y_max":100},"grid_unit_dbu":10,"deterministic_seed":0,"clock_id":"clk","root":{"terminal_id":"src","point":{"x":0,"y":0}},)"
    R"("sinks":[{"terminal_id":"s1","point":{"x":10,"y":10}},{"terminal_id":"s2","point":{"x":90,"y":10}},{"terminal_id":"s3","point":{"x":90,"y":90}}],"max_fanout":2,"max_depth":2,"buffer_budget":2,)"
    R"("technology":null,"liberty":null,"timing_corner":null,"timing_constraints":[],"obstacles":[],"additional_clock_roots":[],"gating_constraints":[],"clock_uncertainty":null})";

// The identities behind the example, derived here without the optimiser.
std::string baseline_sha256() {
  auto tree = ea::PhysicalSyntheticSingleClockTreeV0::derive(
      "clk", {"src", {0, 0}}, {{"s1", {10, 10}}, {"s2", {90, 10}}, {"s3", {90, 90}}},
      {"quor_physical_optimize_clock_tree", "0.1.0", "bounded_nearest_pair_manhattan_clock_tree", "0"});
  EXPECT_TRUE(tree.has_value());
  return *tree->content_sha256();
}
std::string route_primitive_sha256() {
  pr::PhysicalTwoPinManhattanRouteInputV0 in{{0, 0, 100, 100},
                                             {{"clk:edge_0", {0, 0}, {50, 10}},
                                              {"clk:edge_1", {50, 10}, {10, 10}},
                                              {"clk:edge_2", {50, 10}, {90, 10}},
                                              {"clk:edge_3", {0, 0}, {90, 90}},
                                              {"clk:edge_4", {90, 90}, {90, 90}}}};
  auto doc = pr::PhysicalTwoPinManhattanRouteV0::materialize(std::move(in));
  EXPECT_TRUE(doc.has_value());
  return quor_base::hash::sha256_hex(doc->to_json_bytes());
}

std::string expected_example() {
  return R"({"schema":"tessavirn.physical.optimize-clock-tree.v1","algorithm_id":"bounded_deterministic_recursive_grid_clock_clustering","algorithm_version":"1","scope":"abstract_unit_delay_single_clock_obstacle_free_grid_subset",)"
         R"("authority":{"bounded_partial_cts":true,"production_cts":false,"technology_aware":false,"liberty_aware":false,"electrical_buffer_model":false,"obstacle_aware":false,"multi_clock":false,"clock_gating":false,"timing_authority":false,"signoff_authority":false},)"
         R"("requested_input_sha256":")" +
         quor_base::hash::sha256_hex(kOrderedInput) + R"(","input":)" + kOrderedInput +
         R"(,"root_node_ordinal":0,"nodes":[)"
         R"({"node_ordinal":0,"kind":"root","terminal_id":"src","point":{"x":0,"y":0},"depth":0,"fanout":2},)"
         R"({"node_ordinal":1,"kind":"sink","terminal_id":"s1","point":{"x":10,"y":10},"depth":2,"fanout":0},)"
         R"({"node_ordinal":2,"kind":"sink","terminal_id":"s2","point":{"x":90,"y":10},"depth":2,"fanout":0},)"
         R"({"node_ordinal":3,"kind":"sink","terminal_id":"s3","point":{"x":90,"y":90},"depth":2,"fanout":0},)"
         R"({"node_ordinal":4,"kind":"buffer","terminal_id":null,"point":{"x":50,"y":10},"depth":1,"fanout":2},)"
         R"({"node_ordinal":5,"kind":"buffer","terminal_id":null,"point":{"x":90,"y":90},"depth":1,"fanout":1}],)"
         R"("routes":[{"route_ordinal":0,"parent_node_ordinal":0,"child_node_ordinal":4,"bend":{"x":50,"y":0},"manhattan_length_dbu":60,"abstract_delay_units":6},)"
         R"({"route_ordinal":1,"parent_node_ordinal":4,"child_node_ordinal":1,"bend":null,"manhattan_length_dbu":40,"abstract_delay_units":4},)"
         R"({"route_ordinal":2,"parent_node_ordinal":4,"child_node_ordinal":2,"bend":null,"manhattan_length_dbu":40,"abstract_delay_units":4},)"
         R"({"route_ordinal":3,"parent_node_ordinal":0,"child_node_ordinal":5,"bend":{"x":90,"y":0},"manhattan_length_dbu":180,"abstract_delay_units":18},)"
         R"({"route_ordinal":4,"parent_node_ordinal":5,"child_node_ordinal":3,"bend":null,"manhattan_length_dbu":0,"abstract_delay_units":0}],)"
         R"("sink_paths":[{"terminal_id":"s1","sink_node_ordinal":1,"route_edge_count":2,"buffer_count":1,"path_length_dbu":100,"abstract_delay_units":10},)"
         R"({"terminal_id":"s2","sink_node_ordinal":2,"route_edge_count":2,"buffer_count":1,"path_length_dbu":100,"abstract_delay_units":10},)"
         R"({"terminal_id":"s3","sink_node_ordinal":3,"route_edge_count":2,"buffer_count":1,"path_length_dbu":180,"abstract_delay_units":18}],)"
         R"("metrics":{"sink_count":3,"buffer_count":2,"route_count":5,"maximum_observed_fanout":2,"maximum_observed_depth":2,"total_route_length_dbu":320,"minimum_sink_path_length_dbu":100,"maximum_sink_path_length_dbu":180,"geometric_skew_dbu":80,"minimum_sink_abstract_delay_units":10,"maximum_sink_abstract_delay_units":18,"abstract_skew_units":8},)"
         R"("provenance":{"engine":"physical","engine_version":"0.1.0","implementation":"quor_physical_local_runner","deterministic":true,"deterministic_seed":0,"network_used":false,"external_process_used":false,"delay_model":"one_abstract_delay_unit_per_manhattan_grid_step","buffer_intrinsic_delay_units":0,)"
         R"("baseline_single_clock_tree_schema":"physical-synthetic-single-clock-tree.v0","baseline_single_clock_tree_sha256":")" +
         baseline_sha256() +
         R"(","route_primitive_schema":"tessavirn.physical.local-two-pin-manhattan-route.v0","route_primitive_sha256":")" +
         route_primitive_sha256() + R"("}})";
}

PhysicalOptimizeClockTreeInputV1 read_input(const std::string& text) {
  auto in = PhysicalOptimizeClockTreeInputV1::read_json(text);
  EXPECT_TRUE(in.has_value()) << (in ? "" : in.error().describe());
  return *in;
}

// n sinks on an 8 x 8 lattice of pitch 10 (ids s00 .. s63), root at the origin.
PhysicalOptimizeClockTreeInputV1 lattice(std::size_t n, std::uint32_t fanout, std::uint32_t depth,
                                         std::uint32_t budget) {
  PhysicalOptimizeClockTreeInputV1 in;
  in.core = {0, 0, 100, 100};
  in.grid_unit_dbu = 10;
  in.clock_id = "clk";
  in.root = {"root", {0, 0}};
  for (std::size_t i = 0; i < n; ++i) {
    const std::string id = std::string("s") + static_cast<char>('0' + i / 10) + static_cast<char>('0' + i % 10);
    in.sinks.push_back({id, {static_cast<std::int64_t>(10 + 10 * (i % 8)), static_cast<std::int64_t>(10 + 10 * (i / 8))}});
  }
  in.max_fanout = fanout;
  in.max_depth = depth;
  in.buffer_budget = budget;
  return in;
}

Error failure(PhysicalOptimizeClockTreeInputV1 in) {
  auto doc = PhysicalOptimizeClockTreeV1::derive(std::move(in), "0.1.0");
  EXPECT_FALSE(doc.has_value());
  return doc ? Error::InternalInconsistency : doc.error();
}

}  // namespace

TEST(OptimizeClockTree, PrintsTheThreeSinkExample) {
  auto r = run_program("quor-physical-runner", {"optimize-clock-tree"}, example_input());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected_example() + "\n");
  // One buffer short, or one level short, fails.
  EXPECT_EQ(failure(read_input(example_input(1))), Error::BufferBudgetExceeded);
  PhysicalOptimizeClockTreeInputV1 shallow = read_input(example_input());
  shallow.max_depth = 1;
  EXPECT_EQ(failure(std::move(shallow)), Error::DepthCapacityExceeded);
}

TEST(OptimizeClockTree, SixtyFourSinksHangUnderEightBuffers) {
  auto doc = PhysicalOptimizeClockTreeV1::derive(lattice(64, 8, 2, 8), "0.1.0");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->metrics.sink_count, 64u);
  EXPECT_EQ(doc->metrics.buffer_count, 8u);
  EXPECT_EQ(doc->metrics.route_count, 72u);
  EXPECT_EQ(doc->metrics.maximum_observed_fanout, 8u);
  EXPECT_EQ(doc->metrics.maximum_observed_depth, 2u);
  ASSERT_EQ(doc->nodes.size(), 73u);
  EXPECT_EQ(doc->nodes[0].fanout, 8u);
  for (std::size_t i = 1; i <= 64; ++i) EXPECT_EQ(doc->nodes[i].depth, 2u);
  // The square lattice splits along x under an even seed: each buffer takes
  // one column of eight sinks and sits at its centroid, snapped down.
  for (std::size_t b = 0; b < 8; ++b) {
    const auto& node = doc->nodes[65 + b];
    EXPECT_EQ(node.kind, pr::PhysicalOptimizedClockNodeKindV1::Buffer);
    EXPECT_FALSE(node.terminal_id.has_value());
    EXPECT_EQ(node.fanout, 8u);
    EXPECT_EQ(node.point.x, static_cast<std::int64_t>(10 + 10 * b));
    EXPECT_EQ(node.point.y, 40);  // (10 + ... + 80) / 8 = 45, rounded down
  }
  for (const auto& path : doc->sink_paths) EXPECT_EQ(path.buffer_count, 1u);
  // An odd seed splits along y instead: rows.
  auto odd = lattice(64, 8, 2, 8);
  odd.deterministic_seed = 1;
  auto rows = PhysicalOptimizeClockTreeV1::derive(std::move(odd), "0.1.0");
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->nodes[65].point.x, 40);
  EXPECT_EQ(rows->nodes[65].point.y, 10);
  // The eighth buffer is one too many for a budget of seven.
  EXPECT_EQ(failure(lattice(64, 8, 2, 7)), Error::BufferBudgetExceeded);
  // Through the command, 64 sinks print the same document.
  auto r = run_program("quor-physical-runner", {"optimize-clock-tree"}, quor_json::to_compact(lattice(64, 8, 2, 8)));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, *doc->canonical_json_bytes() + "\n");
}

TEST(OptimizeClockTree, SmallTrees) {
  // One sink: straight to the root, no buffer, skews 0.
  auto one = PhysicalOptimizeClockTreeV1::derive(lattice(1, 2, 1, 0), "0.1.0");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->metrics.buffer_count, 0u);
  EXPECT_EQ(one->metrics.route_count, 1u);
  EXPECT_EQ(one->nodes[1].depth, 1u);
  EXPECT_EQ(one->metrics.geometric_skew_dbu, 0u);
  EXPECT_EQ(one->metrics.abstract_skew_units, 0u);
  // Exactly the fanout: all direct, in id order, even with no budget.
  auto direct = PhysicalOptimizeClockTreeV1::derive(lattice(4, 4, 1, 0), "0.1.0");
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(direct->metrics.buffer_count, 0u);
  for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(direct->routes[k].child_node_ordinal, k + 1);
  // One more than the fanout at depth 1: refused at admission.
  EXPECT_EQ(failure(lattice(5, 4, 1, 127)), Error::DepthCapacityExceeded);
  // A group of one sink still gets its buffer, on the sink: length 0, no bend.
  auto single = PhysicalOptimizeClockTreeV1::derive(lattice(3, 2, 2, 2), "0.1.0");
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->metrics.buffer_count, 2u);
  const auto& last = single->routes.back();
  EXPECT_EQ(last.manhattan_length_dbu, 0u);
  EXPECT_FALSE(last.bend.has_value());
}

TEST(OptimizeClockTree, AdmissionChecksInTheirOrder) {
  struct Case {
    const char* name;
    void (*edit)(PhysicalOptimizeClockTreeInputV1&);
    Error error;
  };
  const std::vector<Case> cases = {
      {"technology", [](auto& in) { in.technology = ""; }, Error::UnsupportedTechnology},
      {"liberty", [](auto& in) { in.liberty = "l"; }, Error::UnsupportedLiberty},
      {"timing corner before a broken core",
       [](auto& in) {
         in.timing_corner = "tt";
         in.core.x_max = 0;
       },
       Error::UnsupportedTiming},
      {"timing constraint", [](auto& in) { in.timing_constraints = {"c"}; }, Error::UnsupportedTiming},
      {"obstacle", [](auto& in) { in.obstacles = {{0, 0, 1, 1}}; }, Error::UnsupportedObstacles},
      {"second root", [](auto& in) { in.additional_clock_roots = {{"r2", {0, 0}}}; },
       Error::UnsupportedAdditionalClockRoots},
      {"gating", [](auto& in) { in.gating_constraints = {"g"}; }, Error::UnsupportedClockGating},
      {"uncertainty 0", [](auto& in) { in.clock_uncertainty = 0; }, Error::UnsupportedClockUncertainty},
      {"flat core", [](auto& in) { in.core.y_max = 0; }, Error::InvalidCore},
      {"zero grid", [](auto& in) { in.grid_unit_dbu = 0; }, Error::InvalidCore},
      {"core not whole grid units", [](auto& in) { in.core.x_max = 105; }, Error::InvalidCore},
      {"129 x 128 points",
       [](auto& in) {
         in.core = {0, 0, 1280, 1270};
       },
       Error::GridTooLarge},
      {"i64 extremes",
       [](auto& in) {
         in.core = {std::numeric_limits<std::int64_t>::min(), 0, std::numeric_limits<std::int64_t>::max(), 10};
         in.grid_unit_dbu = 1;
       },
       Error::ArithmeticOverflow},
      {"no sinks", [](auto& in) { in.sinks.clear(); }, Error::SinkCountOutOfRange},
      {"65 sinks",
       [](auto& in) {
         in.sinks.resize(65, in.sinks[0]);
       },
       Error::SinkCountOutOfRange},
      {"fanout 1", [](auto& in) { in.max_fanout = 1; }, Error::FanoutOutOfRange},
      {"fanout 9", [](auto& in) { in.max_fanout = 9; }, Error::FanoutOutOfRange},
      {"depth 0", [](auto& in) { in.max_depth = 0; }, Error::DepthCapacityExceeded},
      {"depth 17", [](auto& in) { in.max_depth = 17; }, Error::DepthCapacityExceeded},
      {"budget 128", [](auto& in) { in.buffer_budget = 128; }, Error::BufferBudgetExceeded},
      {"clock id with a plus", [](auto& in) { in.clock_id = "c+k"; }, Error::InvalidIdentifier},
      {"129-byte clock id", [](auto& in) { in.clock_id = std::string(129, 'c'); }, Error::InvalidIdentifier},
      {"root id", [](auto& in) { in.root.terminal_id = "r t"; }, Error::InvalidIdentifier},
      {"a grid unit outside", [](auto& in) { in.sinks[2].point = {110, 10}; }, Error::TerminalOutsideCore},
      {"off the grid", [](auto& in) { in.sinks[2].point = {85, 10}; }, Error::OffGrid},
      {"a sink named like the root", [](auto& in) { in.sinks[1].terminal_id = "root"; }, Error::DuplicateTerminal},
      {"a sink's own fault before its duplicate",
       [](auto& in) {
         in.sinks[1].terminal_id = "s00";
         in.sinks[1].point = {5, 5};
       },
       Error::OffGrid},
      {"two sinks of one id", [](auto& in) { in.sinks[1].terminal_id = "s00"; }, Error::DuplicateTerminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicalOptimizeClockTreeInputV1 in = lattice(3, 2, 2, 2);
    c.edit(in);
    EXPECT_EQ(failure(std::move(in)), c.error) << c.name;
  }
  // The limits themselves pass: 128 x 128 points, a terminal on the core edge.
  PhysicalOptimizeClockTreeInputV1 wide = lattice(3, 2, 2, 2);
  wide.core = {0, 0, 1270, 1270};
  wide.sinks[2].point = {1270, 1270};
  EXPECT_TRUE(PhysicalOptimizeClockTreeV1::derive(std::move(wide), "0.1.0").has_value());
}

TEST(OptimizeClockTree, SinkOrderAlongTheSplitAxis) {
  using pr::optimize_clock_tree::compare_clock_sinks_along_axis;
  PhysicalOptimizeClockTreeInputV1 in;
  in.sinks = {{"a", {0, 5}}, {"b", {3, 0}}, {"c", {3, 2}}, {"d", {3, 2}}};
  // Along x: x, then y; along y: y, then x.
  EXPECT_TRUE(compare_clock_sinks_along_axis(in, true, 0, 1) < 0);
  EXPECT_TRUE(compare_clock_sinks_along_axis(in, true, 1, 2) < 0);
  EXPECT_TRUE(compare_clock_sinks_along_axis(in, false, 0, 1) > 0);
  EXPECT_TRUE(compare_clock_sinks_along_axis(in, false, 1, 2) < 0);
  // At one point the seeded hash of the ids decides, smaller first; the
  // comparison is antisymmetric, and some seed reverses the pair.
  auto fnv = [](const std::string& id, std::uint64_t seed) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
    for (unsigned char byte : id) h = (h ^ byte) * 0x100000001b3ULL;
    return h;
  };
  bool flipped = false;
  for (std::uint64_t seed = 0; seed < 64; ++seed) {
    in.deterministic_seed = seed;
    const bool c_first = fnv("c", seed) < fnv("d", seed);
    EXPECT_EQ(compare_clock_sinks_along_axis(in, true, 2, 3) < 0, c_first);
    EXPECT_EQ(compare_clock_sinks_along_axis(in, false, 3, 2) < 0, !c_first);
    EXPECT_EQ(compare_clock_sinks_along_axis(in, true, 2, 2), std::strong_ordering::equal);
    flipped = flipped || c_first != (fnv("c", 0) < fnv("d", 0));
  }
  EXPECT_TRUE(flipped);
}

TEST(OptimizeClockTree, SplitAxisFollowsTheBoundingBox) {
  // Four sinks under fanout 2: the root splits them into two groups whose
  // buffers show the axis. Wide clusters split along x, tall ones along y
  // whatever the seed, and a square one by the seed's parity.
  struct Case {
    const char* name;
    std::vector<Terminal> sinks;
    std::uint64_t seed;
    pr::DbuPointV0 first_buffer;
  };
  const std::vector<Case> cases = {
      {"10 wide, 4 tall", {{"a", {100, 0}}, {"b", {0, 40}}, {"c", {60, 0}}, {"d", {20, 40}}}, 1, {10, 40}},
      {"4 wide, 10 tall", {{"a", {0, 100}}, {"b", {40, 0}}, {"c", {0, 60}}, {"d", {40, 20}}}, 0, {40, 10}},
      {"square, even seed", {{"a", {0, 0}}, {"b", {100, 100}}, {"c", {0, 100}}, {"d", {100, 0}}}, 0, {0, 50}},
      {"square, odd seed", {{"a", {0, 0}}, {"b", {100, 100}}, {"c", {0, 100}}, {"d", {100, 0}}}, 1, {50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicalOptimizeClockTreeInputV1 in = lattice(0, 2, 2, 2);
    in.core = {0, 0, 100, 100};
    in.sinks = c.sinks;
    in.deterministic_seed = c.seed;
    auto doc = PhysicalOptimizeClockTreeV1::derive(std::move(in), "0.1.0");
    ASSERT_TRUE(doc.has_value()) << quor_base::enum_name(doc.error());
    EXPECT_EQ(doc->nodes[5].point, c.first_buffer);
  }
}

TEST(OptimizeClockTree, InputOrderNeverMatters) {
  PhysicalOptimizeClockTreeInputV1 a = lattice(20, 4, 3, 20);
  PhysicalOptimizeClockTreeInputV1 b = a;
  std::reverse(b.sinks.begin(), b.sinks.end());
  auto da = PhysicalOptimizeClockTreeV1::derive(std::move(a), "0.1.0");
  auto db = PhysicalOptimizeClockTreeV1::derive(std::move(b), "0.1.0");
  ASSERT_TRUE(da && db);
  EXPECT_EQ(*da->canonical_json_bytes(), *db->canonical_json_bytes());
}

TEST(OptimizeClockTree, ReaderIsStrict) {
  const std::string object = example_input();
  const PhysicalOptimizeClockTreeInputV1 expected = read_input(object);
  // Reordered keys, explicit nulls and the 17-value array form read alike.
  EXPECT_EQ(read_input(R"({"gating_constraints":[],"additional_clock_roots":[],"obstacles":[],"timing_constraints":[],"clock_uncertainty":null,"timing_corner":null,"liberty":null,"technology":null,"buffer_budget":2,"max_depth":2,"max_fanout":2,"sinks":[["s3",[90,90]],["s1",[10,10]],["s2",[90,10]]],"root":["src",[0,0]],"clock_id":"clk","deterministic_seed":0,"grid_unit_dbu":10,"core":[0,0,100,100]})"),
            expected);
  EXPECT_EQ(read_input(R"([[0,0,100,100],10,0,"clk",["src",[0,0]],[["s3",[90,90]],["s1",[10,10]],["s2",[90,10]]],2,2,2,null,null,null,[],[],[],[],null])"),
            expected);
  EXPECT_EQ(read_input(object.substr(0, object.size() - 1) + R"(,"clock_uncertainty":0})").clock_uncertainty,
            std::optional<std::uint64_t>(0));
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = object;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"liberty twice", replace(R"("timing_constraints")", R"("liberty":null,"liberty":null,"timing_constraints")")},
      {"missing obstacles", replace(R"("obstacles":[],)", "")},
      {"missing gating", replace(R"(,"gating_constraints":[])", "")},
      {"schema key", replace(R"("core")", R"("schema":"x","core")")},
      {"extra key in a terminal", replace(R"("terminal_id":"src",)", R"("terminal_id":"src","x":1,)")},
      {"fanout 2^32", replace(R"("max_fanout":2)", R"("max_fanout":4294967296)")},
      {"negative grid", replace(R"("grid_unit_dbu":10)", R"("grid_unit_dbu":-1)")},
      {"null clock id", replace(R"("clock_id":"clk")", R"("clock_id":null)")},
      {"sixteen-value array", R"([[0,0,100,100],10,0,"clk",["src",[0,0]],[],2,2,2,null,null,null,[],[],[],[]])"},
      {"trailing text", object + "]"},
  };
  for (const auto& [name, text] : bad) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(PhysicalOptimizeClockTreeInputV1::read_json(text).has_value());
  }
}

TEST(OptimizeClockTree, CommandFailuresPrintNothing) {
  using E = pr::PhysicalLocalRunnerError;
  const std::string good = example_input();
  const std::vector<std::tuple<const char*, std::string, E>> cases = {
      {"empty", "", E::EmptyInput},
      {"one byte over the bound", good + std::string(131073 - good.size(), '\n'), E::InputTooLarge},
      {"not the input record", R"({"core":[0,0,1,1]})", E::InvalidJson},
      {"one buffer short", example_input(1), E::InvalidJob},
  };
  for (const auto& [name, input, error] : cases) {
    SCOPED_TRACE(name);
    auto r = run_program("quor-physical-runner", {"optimize-clock-tree"}, input);
    EXPECT_EQ(r.status, pr::exit_code(error));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, pr::json_line(error));
  }
}
