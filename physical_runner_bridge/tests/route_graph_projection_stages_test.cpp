#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/tests/route_graph_fixture.hpp"
#include "physical_runner_bridge/net_demand_commodity_graph_projection_job.hpp"
#include "physical_runner_bridge/net_terminal_anchor_graph_projection_job.hpp"
#include "physical_runner_bridge/route_demand_track_graph_projection_job.hpp"
#include "physical_runner_bridge/route_search_policy_materialization_job.hpp"
#include "physical_runner_bridge/route_search_problem_projection_job.hpp"

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;
namespace fx = route_graph_fixture;
namespace tg = br::route_demand_track_graph_projection_job;
namespace cg = br::net_demand_commodity_graph_projection_job;
namespace ag = br::net_terminal_anchor_graph_projection_job;
namespace pp = br::route_search_problem_projection_job;
namespace pm = br::route_search_policy_materialization_job;

namespace {

struct Input {
  std::string role;
  std::string schema;
  std::string bytes;
};

ec::EngineJobV1 job(std::string word, const std::vector<Input>& inputs) {
  ec::EngineJobV1 j;
  j.schema = std::string(ec::kEngineJobSchema);
  j.job_id = "job-1";
  j.operation = {"physical-implementation", word, "physical-" + word + "-job.v0"};
  j.execution_placement = ec::ExecutionPlacementV1::Local;
  j.device_preference = {ec::DeviceClassV1::Cpu, ec::DeviceFallbackPolicyV1::Deny};
  j.resources = {1, 536870912, 0, 0, 60000};
  for (const Input& in : inputs) {
    j.inputs.push_back({"artifact-" + in.role, in.role, in.schema, "workspace://inputs/" + in.role + ".json",
                        br::sha256_hex(in.bytes)});
  }
  j.cancellation = {"cancel-1", std::nullopt};
  return j;
}

template <class T>
std::string bytes_of(const T& doc) {
  auto b = doc.canonical_json_bytes();
  EXPECT_TRUE(b);
  return b ? *b : std::string{};
}

// The chain's source documents as bytes.
struct Sources {
  fx::Chain chain = fx::chain();
  std::string qualification = bytes_of(chain.qualification);
  std::string target = bytes_of(chain.target);
  std::string netlist = chain.netlist.write_json();
  std::string layout = bytes_of(chain.layout);
};

const Sources& sources() {
  static const Sources s;
  return s;
}

Input qualification_input(std::string bytes) {
  return {"pin_track_access_qualification",
          "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0", std::move(bytes)};
}
Input target_input(std::string bytes) {
  return {"track_via_process_target", "physical-synthetic-track-via-process-target.v0", std::move(bytes)};
}
Input track_graph_input(std::string bytes) {
  return {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", std::move(bytes)};
}
Input commodity_graph_input(std::string bytes) {
  return {"net_demand_commodity_graph", "physical-synthetic-net-demand-commodity-graph.v0", std::move(bytes)};
}
Input anchor_graph_input(std::string bytes) {
  return {"net_terminal_anchor_graph", "physical-synthetic-net-terminal-anchor-graph.v0", std::move(bytes)};
}
Input layout_input(std::string bytes) { return {"layout_ir", "layout-ir-0", std::move(bytes)}; }

ec::EngineJobV1 track_graph_job(const std::string& qualification, const std::string& target) {
  return job("route-demand-track-graph-projection", {qualification_input(qualification), target_input(target)});
}

std::string with_blank(std::string bytes) { return bytes.insert(1, " "); }

}  // namespace

// Each stage reads what the one before it wrote; every output is exactly the
// document derived from the same sources, with the stage's fixed texts.
TEST(RouteGraphProjectionStages, ChainReproducesTheDerivedDocuments) {
  const Sources& s = sources();
  auto track = tg::execute_physical_route_demand_track_graph_projection_job(
      track_graph_job(s.qualification, s.target), s.qualification, s.target);
  ASSERT_TRUE(track);
  EXPECT_EQ(track->bytes, bytes_of(s.chain.track_graph));
  EXPECT_EQ(track->sha256, br::sha256_hex(track->bytes));
  EXPECT_EQ(track->artifact_id, "physical-synthetic-route-demand-track-graph");
  EXPECT_EQ(track->role, "route_demand_track_graph");
  EXPECT_EQ(track->artifact_schema, "physical-synthetic-route-demand-track-graph.v0");
  EXPECT_EQ(track->numeric_policy_id, "physical-synthetic-route-demand-track-graph-projection-exact.v0");

  const Input netlist{"logic_netlist", s.chain.netlist.schema, s.netlist};
  auto commodity = cg::execute_physical_net_demand_commodity_graph_projection_job(
      job("net-demand-commodity-graph-projection", {netlist, track_graph_input(track->bytes)}), s.netlist,
      track->bytes);
  ASSERT_TRUE(commodity);
  EXPECT_EQ(commodity->bytes, bytes_of(s.chain.commodity_graph));
  EXPECT_EQ(commodity->numeric_policy_id, "physical-synthetic-net-demand-commodity-graph-projection-exact.v0");

  auto anchor = ag::execute_physical_net_terminal_anchor_graph_projection_job(
      job("net-terminal-anchor-graph-projection",
          {layout_input(s.layout), track_graph_input(track->bytes), commodity_graph_input(commodity->bytes)}),
      s.layout, track->bytes, commodity->bytes);
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->bytes, bytes_of(s.chain.anchor_graph));
  EXPECT_EQ(anchor->role, "net_terminal_anchor_graph");

  const ec::EngineJobV1 problem_job =
      job("route-search-problem-projection", {layout_input(s.layout), track_graph_input(track->bytes),
                                              commodity_graph_input(commodity->bytes), anchor_graph_input(anchor->bytes)});
  auto problem = pp::execute_physical_route_search_problem_projection_job(problem_job, s.layout, track->bytes,
                                                                          commodity->bytes, anchor->bytes);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->bytes, bytes_of(s.chain.problem));
  EXPECT_EQ(problem->artifact_schema, "physical-synthetic-route-search-problem.v0");

  auto policy = pm::execute_physical_route_search_policy_materialization_job(
      job("route-search-policy-materialization",
          {{"route_search_problem", "physical-synthetic-route-search-problem.v0", problem->bytes}}),
      problem->bytes);
  ASSERT_TRUE(policy);
  auto decoded = fx::po::PhysicalSyntheticRouteSearchPolicyV0::read_json(policy->bytes);
  ASSERT_TRUE(decoded);
  const std::uint64_t connections = *s.chain.problem.connection_count();
  EXPECT_EQ(decoded->work_budget, *fx::po::materialization_work_budget(connections));
  EXPECT_EQ(decoded->producer.version, "0");
  EXPECT_EQ(decoded->producer.id, "quor_physical_route_search_policy_materialization");
  EXPECT_EQ(decoded->route_search_problem_sha256, problem->sha256);
  EXPECT_EQ(policy->artifact_id, "physical-synthetic-route-search-policy");
  EXPECT_EQ(policy->numeric_policy_id, "physical-synthetic-route-search-policy-materialization-exact.v0");

  // The same job and bytes give the same bytes again.
  auto again = pp::execute_physical_route_search_problem_projection_job(problem_job, s.layout, track->bytes,
                                                                        commodity->bytes, anchor->bytes);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->bytes, problem->bytes);
  EXPECT_EQ(again->sha256, problem->sha256);
}

// The first failing check wins: sizes, then every digest, then each input
// decoded and finished in position order.
TEST(RouteGraphProjectionStages, TrackGraphStageRefusesInOrder) {
  using K = tg::PhysicalRouteDemandTrackGraphProjectionJobError::Kind;
  const Sources& s = sources();
  auto invalid_qualification = s.chain.qualification;
  invalid_qualification.schema = "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v9";
  const std::string invalid = quor_json::to_compact(invalid_qualification);

  struct Case {
    const char* name;
    ec::EngineJobV1 job;  // names the digests
    std::string qualification;
    std::string target;
    K kind;
  };
  const std::vector<Case> cases = {
      {"another operation", [&] { auto j = track_graph_job(s.qualification, s.target); j.operation.operation_id = "implement"; return j; }(),
       s.qualification, s.target, K::UnsupportedOperation},
      {"an empty input before any digest", track_graph_job(s.qualification, s.target), "", s.target, K::InputSize},
      {"a digest of other bytes", track_graph_job(s.qualification, s.target + " "), s.qualification, s.target,
       K::InputDigest},
      {"every digest before any decoding", track_graph_job("not json", s.target + " "), "not json", s.target,
       K::InputDigest},
      {"not JSON", track_graph_job("not json", s.target), "not json", s.target, K::MalformedInput},
      {"the first input finished before the second is read", track_graph_job(invalid, "not json"), invalid,
       "not json", K::QualificationInput},
      {"valid but with a blank", track_graph_job(with_blank(s.qualification), s.target), with_blank(s.qualification),
       s.target, K::NoncanonicalInput},
      {"the second input's own failure", track_graph_job(s.qualification, "{}"), s.qualification, "{}",
       K::MalformedInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = tg::execute_physical_route_demand_track_graph_projection_job(c.job, c.qualification, c.target);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind);
  }

  // A valid process target of another design binds to nothing: the projection refuses.
  auto other_target = s.chain.target;
  other_target.standard_cell_pin_access_library_sha256 = std::string(64, 'e');
  const std::string other = bytes_of(other_target);
  ASSERT_FALSE(other.empty());
  auto r = tg::execute_physical_route_demand_track_graph_projection_job(track_graph_job(s.qualification, other),
                                                                        s.qualification, other);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, K::Projection);
  EXPECT_TRUE(std::holds_alternative<quor_eda_artifacts::physical_route_demand::PhysicalRouteDemandTrackGraphError>(
      r.error().cause));
}

TEST(RouteGraphProjectionStages, CommodityGraphStageTellsAnInvalidNetlistFromMalformedBytes) {
  using K = cg::PhysicalNetDemandCommodityGraphProjectionJobError::Kind;
  const Sources& s = sources();
  const std::string track = bytes_of(s.chain.track_graph);
  auto run = [&](const std::string& netlist) {
    return cg::execute_physical_net_demand_commodity_graph_projection_job(
        job("net-demand-commodity-graph-projection",
            {{"logic_netlist", s.chain.netlist.schema, netlist}, track_graph_input(track)}),
        netlist, track);
  };
  auto broken = s.chain.netlist;
  broken.schema = "logic-netlist-9";
  auto r = run(broken.write_json());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, K::LogicNetlistInput);
  r = run(s.netlist.substr(0, s.netlist.size() - 1));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, K::MalformedInput);
  r = run(with_blank(s.netlist));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, K::NoncanonicalInput);
}

// Three inputs of 200 MiB each pass their own bound and fail the bundle's;
// an input above 256 MiB is too large for the anchor graph stage but not
// for the problem stage, which reaches the digests.
TEST(RouteGraphProjectionStages, SizeBoundsPerPositionAndPerBundle) {
  const std::string big(std::size_t{257} << 20, 'x');
  const std::string_view two_hundred(big.data(), std::size_t{200} << 20);
  const std::string small = "x";
  const ec::EngineJobV1 anchor_job = job("net-terminal-anchor-graph-projection",
                                         {layout_input(small), track_graph_input(small), commodity_graph_input(small)});
  using AK = ag::PhysicalNetTerminalAnchorGraphProjectionJobError::Kind;
  auto r = ag::execute_physical_net_terminal_anchor_graph_projection_job(anchor_job, two_hundred, two_hundred,
                                                                         two_hundred);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, AK::InputBundleSize);
  r = ag::execute_physical_net_terminal_anchor_graph_projection_job(anchor_job, big, small, small);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, AK::InputSize);

  using PK = pp::PhysicalRouteSearchProblemProjectionJobError::Kind;
  auto p = pp::execute_physical_route_search_problem_projection_job(
      job("route-search-problem-projection", {layout_input(small), track_graph_input(small),
                                              commodity_graph_input(small), anchor_graph_input(small)}),
      big, small, small, small);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().kind, PK::InputDigest);
}

TEST(RouteGraphProjectionStages, PolicyStageRefusesAProblemThatIsNotCanonical) {
  using K = pm::PhysicalRouteSearchPolicyMaterializationJobError::Kind;
  const std::string problem = with_blank(bytes_of(sources().chain.problem));
  auto r = pm::execute_physical_route_search_policy_materialization_job(
      job("route-search-policy-materialization",
          {{"route_search_problem", "physical-synthetic-route-search-problem.v0", problem}}),
      problem);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, K::NoncanonicalInput);
}

// The budget shares 2^23 expansions among the connections.
TEST(RouteGraphProjectionStages, WorkBudgetFigures) {
  struct Case {
    std::uint64_t connections, frontier, per_connection, total;
  };
  const std::vector<Case> cases = {{0, 262144, 1048576, 8388608},   {1, 262144, 1048576, 8388608},
                                   {8, 262144, 1048576, 8388608},   {9, 262144, 932067, 8388608},
                                   {100, 83886, 83886, 8388608},    {1000, 8388, 8388, 8388608},
                                   {8388608, 1, 1, 8388608}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connections);
    auto b = fx::po::materialization_work_budget(c.connections);
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, (fx::po::PhysicalRouteSearchWorkBudgetV0{c.frontier, c.per_connection, c.total}));
  }
  EXPECT_FALSE(fx::po::materialization_work_budget(8388609));
}

TEST(RouteGraphProjectionStages, FailureCodeWords) {
  auto code = [](std::string_view stage, std::string_view word) {
    return "physical.local_runner." + std::string(stage) + (word.empty() ? "" : "_" + std::string(word));
  };
  EXPECT_EQ(code("route_demand_track_graph_projection",
                 tg::code_word(tg::PhysicalRouteDemandTrackGraphProjectionJobError::Kind::InputDigest)),
            "physical.local_runner.route_demand_track_graph_projection_input_digest");
  EXPECT_EQ(cg::code_word(cg::PhysicalNetDemandCommodityGraphProjectionJobError::Kind::RouteDemandTrackGraphInput),
            "route_demand_track_graph_input");
  EXPECT_EQ(ag::code_word(ag::PhysicalNetTerminalAnchorGraphProjectionJobError::Kind::InputBundleSize),
            "input_bundle_size");
  EXPECT_EQ(pp::code_word(pp::PhysicalRouteSearchProblemProjectionJobError::Kind::OutputTooLarge), "output");
  EXPECT_EQ(pp::code_word(pp::PhysicalRouteSearchProblemProjectionJobError::Kind::InputIdentity), "input_identity");
  using PK = pm::PhysicalRouteSearchPolicyMaterializationJobError::Kind;
  EXPECT_EQ(code("route_search_policy_materialization", pm::code_word(PK::WorkBudget)),
            "physical.local_runner.route_search_policy_materialization");
  EXPECT_EQ(pm::code_word(PK::Materialization), "");
  EXPECT_EQ(pm::code_word(PK::ProblemInput), "problem_input");
}
