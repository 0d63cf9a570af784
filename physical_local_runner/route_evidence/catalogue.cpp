#include "physical_local_runner/route_evidence/catalogue.hpp"

#include "physical_runner_bridge/net_demand_commodity_graph_projection_job.hpp"
#include "physical_runner_bridge/net_terminal_anchor_graph_projection_job.hpp"
#include "physical_runner_bridge/route_centerline_projection_job.hpp"
#include "physical_runner_bridge/route_congestion_screening_job.hpp"
#include "physical_runner_bridge/route_congestion_summary_job.hpp"
#include "physical_runner_bridge/route_demand_track_graph_projection_job.hpp"
#include "physical_runner_bridge/route_evidence_closure_job.hpp"
#include "physical_runner_bridge/route_search_policy_materialization_job.hpp"
#include "physical_runner_bridge/route_search_problem_projection_job.hpp"

namespace quor_physical_local_runner::route_evidence {

namespace br = quor_physical_runner_bridge;
namespace ec = quor_engine_contracts;
using K = RouteEvidenceKind;

namespace {

constexpr std::string_view kTrackGraph = "physical-synthetic-route-demand-track-graph.v0";
constexpr std::string_view kCommodityGraph = "physical-synthetic-net-demand-commodity-graph.v0";
constexpr std::string_view kAnchorGraph = "physical-synthetic-net-terminal-anchor-graph.v0";
constexpr std::string_view kSearchProblem = "physical-synthetic-route-search-problem.v0";
constexpr std::string_view kAccounting = "physical-synthetic-route-resource-accounting.v0";
constexpr std::string_view kSummary = "physical-synthetic-route-congestion-summary.v0";
constexpr std::string_view kCertificate = "physical-synthetic-route-congestion-screening-certificate.v0";
constexpr std::string_view kRouteTree = "physical-synthetic-route-tree.v0";

// The same document has different bounds in different stages; each bound
// belongs to its stage and position.
constexpr std::array<RouteEvidenceInput, 2> kTrackGraphInputs{{
    {"pin_track_access_qualification", "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0",
     256 * kMiB},
    {"track_via_process_target", "physical-synthetic-track-via-process-target.v0", 64 * kMiB},
}};
constexpr std::array<RouteEvidenceInput, 2> kCommodityInputs{{
    {"logic_netlist", "", 64 * kMiB},
    {"route_demand_track_graph", kTrackGraph, 256 * kMiB},
}};
constexpr std::array<RouteEvidenceInput, 3> kAnchorInputs{{
    {"layout_ir", "layout-ir-0", 256 * kMiB},
    {"route_demand_track_graph", kTrackGraph, 256 * kMiB},
    {"net_demand_commodity_graph", kCommodityGraph, 256 * kMiB},
}};
constexpr std::array<RouteEvidenceInput, 4> kProblemInputs{{
    {"layout_ir", "layout-ir-0", 512 * kMiB},
    {"route_demand_track_graph", kTrackGraph, 256 * kMiB},
    {"net_demand_commodity_graph", kCommodityGraph, 256 * kMiB},
    {"net_terminal_anchor_graph", kAnchorGraph, 512 * kMiB},
}};
constexpr std::array<RouteEvidenceInput, 1> kPolicyInputs{{{"route_search_problem", kSearchProblem, 64 * kMiB}}};
constexpr std::array<RouteEvidenceInput, 1> kSummaryInputs{{{"route_resource_accounting", kAccounting, 256 * kMiB}}};
constexpr std::array<RouteEvidenceInput, 1> kScreeningInputs{{{"route_congestion_summary", kSummary, 8 * kMiB}}};
constexpr std::array<RouteEvidenceInput, 4> kCenterlineInputs{{
    {"route_demand_track_graph", kTrackGraph, 64 * kMiB},
    {"route_tree", kRouteTree, 256 * kMiB},
    {"route_congestion_summary", kSummary, 8 * kMiB},
    {"route_congestion_screening_certificate", kCertificate, 64 * kKiB},
}};
constexpr std::array<RouteEvidenceInput, 3> kClosureInputs{{
    {"route_demand_track_graph", kTrackGraph, 64 * kMiB},
    {"route_tree", kRouteTree, 256 * kMiB},
    {"route_resource_accounting", kAccounting, 256 * kMiB},
}};

// Suffixes of the bridge job error variants in declaration order; an empty
// suffix reports the bare stage prefix.
constexpr std::array<std::string_view, 14> kTrackGraphVariants{
    "invalid_job",   "unsupported_operation", "unsupported_placement", "unsupported_resources",
    "input_identity", "input_size",           "input_bundle_size",     "input_digest",
    "malformed_input", "noncanonical_input",  "qualification_input",   "process_target_input",
    "projection",    "output"};
constexpr std::array<std::string_view, 14> kCommodityVariants{
    "invalid_job",     "unsupported_operation", "unsupported_placement",        "unsupported_resources",
    "input_identity",  "input_size",            "input_bundle_size",            "input_digest",
    "malformed_input", "noncanonical_input",    "logic_netlist_input",          "route_demand_track_graph_input",
    "projection",      "output"};
constexpr std::array<std::string_view, 15> kAnchorVariants{
    "invalid_job",     "unsupported_operation", "unsupported_placement", "unsupported_resources",
    "input_identity",  "input_size",            "input_bundle_size",     "input_digest",
    "malformed_input", "noncanonical_input",    "layout_input",          "route_demand_track_graph_input",
    "net_demand_commodity_graph_input", "projection", "output"};
constexpr std::array<std::string_view, 16> kProblemVariants{
    "invalid_job",     "unsupported_operation", "unsupported_placement", "unsupported_resources",
    "input_identity",  "input_size",            "input_bundle_size",     "input_digest",
    "malformed_input", "noncanonical_input",    "layout_input",          "route_demand_track_graph_input",
    "net_demand_commodity_graph_input", "net_terminal_anchor_graph_input", "projection", "output"};
// No input bundle bound; the policy document's own error and the variant
// after it report the bare prefix.
constexpr std::array<std::string_view, 13> kPolicyVariants{
    "invalid_job",     "unsupported_operation", "unsupported_placement", "unsupported_resources",
    "input_identity",  "input_size",            "input_digest",          "malformed_input",
    "noncanonical_input", "problem_input",      "",                      "",
    "output"};
constexpr std::array<std::string_view, 18> kClosureVariants{
    "invalid_job",     "unsupported_operation", "unsupported_placement", "unsupported_resources",
    "input_identity",  "input_size",            "input_bundle_size",     "input_digest",
    "malformed_input", "noncanonical_input",    "graph_input",           "tree_input",
    "accounting_input", "summary",              "no_certificate",        "centerline",
    "closure_validation", "output"};

std::span<const std::string_view> bridge_variants(K kind) {
  switch (kind) {
    case K::RouteDemandTrackGraphProjection: return kTrackGraphVariants;
    case K::NetDemandCommodityGraphProjection: return kCommodityVariants;
    case K::NetTerminalAnchorGraphProjection: return kAnchorVariants;
    case K::RouteSearchProblemProjection: return kProblemVariants;
    case K::RouteSearchPolicyMaterialization: return kPolicyVariants;
    case K::RouteEvidenceClosure: return kClosureVariants;
    case K::RouteCongestionSummary:
    case K::RouteCongestionScreening:
    case K::RouteCenterlineProjection: return {};
  }
  return {};
}

}  // namespace

const std::array<RouteEvidenceStage, kRouteEvidenceKinds> kRouteEvidenceStages{{
    {K::RouteDemandTrackGraphProjection, "route_demand_track_graph_projection",
     "physical-route-demand-track-graph-projection", "route-demand-track-graph-projection",
     "physical-route-demand-track-graph-projection-job.v0", kTrackGraphInputs,
     "physical-synthetic-route-demand-track-graph", "route_demand_track_graph", kTrackGraph,
     "physical-synthetic-route-demand-track-graph.json", 64 * kMiB,
     "physical-synthetic-route-demand-track-graph-projection-exact.v0",
     "tessavirn.physical.local-route-demand-track-graph-projection-output-set.v0",
     "physical.local_runner.route_demand_track_graph_projection", "route_demand_track_graph",
     "route-demand-track-graph-projection-readback"},
    {K::NetDemandCommodityGraphProjection, "net_demand_commodity_graph_projection",
     "physical-net-demand-commodity-graph-projection", "net-demand-commodity-graph-projection",
     "physical-net-demand-commodity-graph-projection-job.v0", kCommodityInputs,
     "physical-synthetic-net-demand-commodity-graph", "net_demand_commodity_graph", kCommodityGraph,
     "physical-synthetic-net-demand-commodity-graph.json", 256 * kMiB,
     "physical-synthetic-net-demand-commodity-graph-projection-exact.v0",
     "tessavirn.physical.local-net-demand-commodity-graph-projection-output-set.v0",
     "physical.local_runner.net_demand_commodity_graph_projection", "net_demand_commodity_graph",
     "net-demand-commodity-graph-projection-readback"},
    {K::NetTerminalAnchorGraphProjection, "net_terminal_anchor_graph_projection",
     "physical-net-terminal-anchor-graph-projection", "net-terminal-anchor-graph-projection",
     "physical-net-terminal-anchor-graph-projection-job.v0", kAnchorInputs,
     "physical-synthetic-net-terminal-anchor-graph", "net_terminal_anchor_graph", kAnchorGraph,
     "physical-synthetic-net-terminal-anchor-graph.json", 256 * kMiB,
     "physical-synthetic-net-terminal-anchor-graph-projection-exact.v0",
     "tessavirn.physical.local-net-terminal-anchor-graph-projection-output-set.v0",
     "physical.local_runner.net_terminal_anchor_graph_projection", "net_terminal_anchor_graph",
     "net-terminal-anchor-graph-projection-readback"},
    {K::RouteSearchProblemProjection, "route_search_problem_projection", "physical-route-search-problem-projection",
     "route-search-problem-projection", "physical-route-search-problem-projection-job.v0", kProblemInputs,
     "physical-synthetic-route-search-problem", "route_search_problem", kSearchProblem,
     "physical-synthetic-route-search-problem.json", 64 * kMiB,
     "physical-synthetic-route-search-problem-projection-exact.v0",
     "tessavirn.physical.local-route-search-problem-projection-output-set.v0",
     "physical.local_runner.route_search_problem_projection", "route_search_problem",
     "route-search-problem-projection-readback"},
    {K::RouteSearchPolicyMaterialization, "route_search_policy_materialization",
     "physical-route-search-policy-materialization", "route-search-policy-materialization",
     "physical-route-search-policy-materialization-job.v0", kPolicyInputs, "physical-synthetic-route-search-policy",
     "route_search_policy", "physical-synthetic-route-search-policy.v0",
     "physical-synthetic-route-search-policy.json", 64 * kKiB,
     "physical-synthetic-route-search-policy-materialization-exact.v0",
     "tessavirn.physical.local-route-search-policy-materialization-output-set.v0",
     "physical.local_runner.route_search_policy_materialization", "route_search_policy",
     "route-search-policy-materialization-readback"},
    {K::RouteCongestionSummary, "route_congestion_summary", "physical-route-congestion-summary",
     "route-congestion-summary", "physical-route-congestion-summary-job.v0", kSummaryInputs,
     "physical-synthetic-route-congestion-summary", "route_congestion_summary", kSummary,
     "physical-synthetic-route-congestion-summary.json", 8 * kMiB,
     "physical-synthetic-unit-resource-overflow-summary-exact.v0",
     "tessavirn.physical.local-route-congestion-summary-output-set.v0",
     "physical.local_runner.route_congestion_summary", "summary", "route-congestion-summary-readback"},
    {K::RouteCongestionScreening, "route_congestion_screening", "physical-route-congestion-screening",
     "route-congestion-screening", "physical-route-congestion-screening-job.v0", kScreeningInputs,
     "physical-synthetic-route-congestion-screening-certificate", "route_congestion_screening_certificate",
     kCertificate, "physical-synthetic-route-congestion-screening-certificate.json", 64 * kKiB,
     "physical-synthetic-zero-overflow-route-congestion-screening-exact.v0",
     "tessavirn.physical.local-route-congestion-screening-output-set.v0",
     "physical.local_runner.route_congestion_screening", "certificate", "route-congestion-screening-readback"},
    {K::RouteCenterlineProjection, "route_centerline_projection", "physical-route-centerline-projection",
     "route-centerline-projection", "physical-route-centerline-projection-job.v0", kCenterlineInputs,
     "physical-synthetic-route-centerline-projection", "route_centerline_projection",
     "physical-synthetic-route-centerline-projection.v0", "physical-synthetic-route-centerline-projection.json",
     512 * kMiB, "physical-synthetic-route-centerline-projection-exact.v0",
     "tessavirn.physical.local-route-centerline-projection-output-set.v0",
     "physical.local_runner.route_centerline_projection", "projection", "route-centerline-projection-readback"},
    // The closure's artifact id lacks the word "synthetic" that its schema
    // and file name carry; its bound is the centerline, summary and
    // screening bounds together.
    {K::RouteEvidenceClosure, "route_evidence_closure", "physical-route-evidence-closure", "route-evidence-closure",
     "physical-route-evidence-closure-job.v0", kClosureInputs, "physical-route-evidence-closure",
     "route_evidence_closure", "physical-synthetic-route-evidence-closure.v0",
     "physical-synthetic-route-evidence-closure.json", 512 * kMiB + 8 * kMiB + 64 * kKiB,
     "physical-synthetic-route-evidence-closure-exact.v0",
     "tessavirn.physical.local-route-evidence-closure-output-set.v0", "physical.local_runner.route_evidence_closure",
     "closure", "route-evidence-closure-readback"},
}};

std::optional<RouteEvidenceKind> kind_from_job(const ec::EngineJobV1& job) {
  // The bridge's descriptors are the stage operations; the table must agree.
  static const std::array<ec::EngineOperationV1, kRouteEvidenceKinds> operations{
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
  for (std::size_t i = 0; i < operations.size(); ++i) {
    const ec::EngineOperationV1& op = operations[i];
    if (job.operation.engine_id == op.engine_id && job.operation.operation_id == op.operation_id &&
        job.operation.contract_id == op.contract_id) {
      return static_cast<RouteEvidenceKind>(i);
    }
  }
  return std::nullopt;
}

std::string failure_code(RouteEvidenceKind kind, std::string_view suffix) {
  std::string code(stage_of(kind).failure_prefix);
  if (suffix == "input" || suffix == "output" || suffix == "output_conflict") {
    code.push_back('_');
    code.append(suffix);
  }
  return code;
}

std::optional<std::string> bridge_variant_code(RouteEvidenceKind kind, std::size_t variant) {
  const auto variants = bridge_variants(kind);
  if (variant >= variants.size()) return std::nullopt;
  std::string code(stage_of(kind).failure_prefix);
  if (!variants[variant].empty()) {
    code.push_back('_');
    code.append(variants[variant]);
  }
  return code;
}

bool input_schema_matches(const RouteEvidenceInput& input, std::string_view schema) {
  if (input.schema.empty()) return br::is_logic_netlist_schema(schema);
  return schema == input.schema;
}

}  // namespace quor_physical_local_runner::route_evidence
