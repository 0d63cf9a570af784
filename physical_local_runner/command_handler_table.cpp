// The registry of the runner's typed product commands and direct
// verification and analysis commands: one row per command word.
//
// Adding a command is one row plus one function:
//  1. In the module of the command's algorithm, write its computation with
//     the shape of HandlerCompute (command_handlers.hpp): read the typed input
//     record with read_handler_input<Input>(input) (Unreadable on failure),
//     run the algorithm, and return HandlerDocument{canonical bytes without a
//     trailing LF, verdict}, or the HandlerFailure kind that matches the
//     algorithm's failure (the shell maps kinds to the command's categories).
//     The verdict is the document's success flag for the seven route
//     commands that have one (routed, routing_succeeded), the verified /
//     exact_result_match member for the verifiers, and true for the rest.
//  2. Include that module's header below and fill the command's row:
//     product commands also set rewrite_input to
//     &rewrite_handler_input<Input> (the record the dispatcher reads from
//     standard input and identifies), then compute. A row whose compute is
//     nullptr answers "not available in this build yet" on the command line
//     (product commands: once their input record exists, "not exposed by the
//     typed v1 API" from the dispatcher).
// Group, category family and byte limits are fixed already; the limits come
// from the command table of the CLI capabilities (cli_capabilities.hpp).
#include "eda_artifacts/physical_pdn_stripe_plan.hpp"
#include "eda_artifacts/physical_placement_legalization.hpp"
#include "eda_artifacts/physical_placement_seed_grid.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_bounded_improvement.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_bounded_improvement_verification.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_improvement.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_improvement_verification.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_two_pass_improvement.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_two_pass_improvement_verification.hpp"
#include "physical_local_runner/multi_net_congestion_cost_route_verification.hpp"
#include "physical_local_runner/multi_net_edge_capacity_route.hpp"
#include "physical_local_runner/multi_net_edge_capacity_route_verification.hpp"
#include "physical_local_runner/multi_net_obstacle_route.hpp"
#include "physical_local_runner/multi_net_obstacle_route_bend_aware.hpp"
#include "physical_local_runner/multi_net_obstacle_route_bend_aware_verification.hpp"
#include "physical_local_runner/multi_net_obstacle_route_verification.hpp"
#include "physical_local_runner/multi_net_route_metrics.hpp"
#include "physical_local_runner/multi_net_uniform_capacity_route.hpp"
#include "physical_local_runner/multi_net_uniform_capacity_route_verification.hpp"
#include "physical_local_runner/optimize_clock_tree.hpp"
#include "physical_local_runner/optimize_global_route.hpp"
#include "physical_local_runner/optimize_placement.hpp"
#include "physical_local_runner/placement_document_commands.hpp"
#include "physical_local_runner/placement_pipeline_analysis.hpp"
#include "physical_local_runner/placement_pipeline_manifest.hpp"
#include "physical_local_runner/placement_pipeline_run.hpp"
#include "physical_local_runner/single_clock_tree_input.hpp"
#include "physical_local_runner/two_pin_manhattan_route.hpp"
#include "physical_local_runner/two_pin_manhattan_route_congestion.hpp"
#include "physical_local_runner/two_pin_manhattan_route_verification.hpp"
#include "physical_local_runner/two_pin_obstacle_route.hpp"
#include "physical_local_runner/two_pin_obstacle_route_bend_aware.hpp"
#include "physical_local_runner/two_pin_obstacle_route_verification.hpp"

namespace quor_physical_local_runner {

namespace {

using G = HandlerGroup;
using E = PhysicalLocalRunnerError;

constexpr std::array<CommandHandlerRow, 34> kRows{{
    // word, group, exit-5 category, typed input record, computation
    {"pdn-stripe-plan", G::Product, E::Usage,
     &rewrite_handler_input<quor_eda_artifacts::PhysicalSyntheticPdnStripePlanInputV0>, &run_pdn_stripe_plan_cli},
    {"optimize-clock-tree", G::Product, E::Usage, &rewrite_handler_input<PhysicalOptimizeClockTreeInputV1>,
     &run_optimize_clock_tree_cli},
    {"optimize-global-route", G::Product, E::Usage, &rewrite_handler_input<PhysicalOptimizeGlobalRouteInputV1>,
     &run_optimize_global_route_cli},
    {"optimize-placement", G::Product, E::Usage, &rewrite_handler_input<PhysicalOptimizePlacementInputV1>,
     &run_optimize_placement_cli},
    {"placement-legalize", G::Product, E::Usage,
     &rewrite_handler_input<quor_eda_artifacts::PhysicalSyntheticPlacementLegalizationInputV0>,
     &run_placement_legalize_cli},
    // Prints the analysis of a canonical run document.
    {"placement-pipeline-analyze", G::PlacementCheck, E::Usage, nullptr, &run_placement_pipeline_analyze_cli},
    {"placement-pipeline-manifest", G::Product, E::Usage,
     &rewrite_handler_input<quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0>,
     &run_placement_pipeline_manifest_cli},
    {"placement-pipeline-run", G::Product, E::Usage,
     &rewrite_handler_input<quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0>,
     &run_placement_pipeline_run_cli},
    // Echoes a manifest that is exactly its canonical bytes and one LF: the
    // computation returns the canonical bytes after comparing them.
    {"placement-pipeline-verify", G::PlacementCheck, E::Usage, nullptr, &run_placement_pipeline_verify_cli},
    {"placement-seed-grid", G::Product, E::Usage,
     &rewrite_handler_input<quor_eda_artifacts::PhysicalSyntheticPlacementSeedGridInputV0>,
     &run_placement_seed_grid_cli},
    {"single-clock-tree", G::Product, E::Usage, &rewrite_handler_input<PhysicalSingleClockTreeCliInputV0>,
     &run_single_clock_tree_cli},
    {"two-pin-manhattan-route", G::Product, E::Usage, &rewrite_handler_input<PhysicalTwoPinManhattanRouteInputV0>,
     &run_two_pin_manhattan_route_cli},
    {"two-pin-manhattan-route-verify", G::Verdict, E::TwoPinManhattanRouteVerifyMismatch, nullptr,
     &run_two_pin_manhattan_route_verify_cli},
    {"two-pin-manhattan-route-congestion", G::Product, E::Usage,
     &rewrite_handler_input<PhysicalTwoPinManhattanRouteCongestionInputV0>, &run_two_pin_manhattan_route_congestion_cli},
    {"two-pin-obstacle-route", G::ProductRoute, E::TwoPinObstacleRouteUnroutable,
     &rewrite_handler_input<PhysicalTwoPinObstacleRouteInputV0>, &run_two_pin_obstacle_route_cli},
    {"two-pin-obstacle-route-verify", G::Verdict, E::TwoPinObstacleRouteVerifyMismatch, nullptr,
     &run_two_pin_obstacle_route_verify_cli},
    {"multi-net-obstacle-route", G::ProductRoute, E::MultiNetObstacleRouteUnroutable,
     &rewrite_handler_input<PhysicalMultiNetObstacleRouteInputV0>, &run_multi_net_obstacle_route_cli},
    {"multi-net-obstacle-route-verify", G::Verdict, E::MultiNetObstacleRouteVerifyMismatch, nullptr,
     &run_multi_net_obstacle_route_verify_cli},
    {"multi-net-route-metrics", G::Metrics, E::MultiNetRouteMetricsRouteMismatch, nullptr,
     &run_multi_net_route_metrics_cli},
    {"two-pin-obstacle-route-bend-aware", G::ProductRoute, E::TwoPinObstacleRouteBendAwareUnroutable,
     &rewrite_handler_input<PhysicalTwoPinObstacleRouteInputV0>, &run_two_pin_obstacle_route_bend_aware_cli},
    {"multi-net-obstacle-route-bend-aware", G::ProductRoute, E::MultiNetObstacleRouteBendAwareUnroutable,
     &rewrite_handler_input<PhysicalMultiNetObstacleRouteBendAwareInputV0>,
     &run_multi_net_obstacle_route_bend_aware_cli},
    {"multi-net-obstacle-route-bend-aware-verify", G::Verdict, E::MultiNetObstacleRouteBendAwareVerifyMismatch,
     nullptr, &run_multi_net_obstacle_route_bend_aware_verify_cli},
    {"multi-net-uniform-capacity-route", G::ProductRoute, E::MultiNetUniformCapacityRouteUnroutable,
     &rewrite_handler_input<PhysicalMultiNetUniformCapacityRouteInputV0>, &run_multi_net_uniform_capacity_route_cli},
    {"multi-net-uniform-capacity-route-verify", G::Verdict, E::MultiNetUniformCapacityRouteVerifyMismatch, nullptr,
     &run_multi_net_uniform_capacity_route_verify_cli},
    {"multi-net-edge-capacity-route", G::ProductRoute, E::MultiNetEdgeCapacityRouteUnroutable,
     &rewrite_handler_input<PhysicalMultiNetEdgeCapacityRouteInputV0>, &run_multi_net_edge_capacity_route_cli},
    {"multi-net-edge-capacity-route-verify", G::Verdict, E::MultiNetEdgeCapacityRouteVerifyMismatch, nullptr,
     &run_multi_net_edge_capacity_route_verify_cli},
    {"multi-net-congestion-cost-route", G::ProductRoute, E::MultiNetCongestionCostRouteUnroutable,
     &rewrite_handler_input<PhysicalMultiNetCongestionCostRouteInputV0>, &run_multi_net_congestion_cost_route_cli},
    {"multi-net-congestion-cost-route-verify", G::Verdict, E::MultiNetCongestionCostRouteVerifyMismatch, nullptr,
     &run_multi_net_congestion_cost_route_verify_cli},
    // The three improvement commands have no success flag: their verdict is
    // always true, and only BaselineUnroutable reaches the exit-5 category.
    {"multi-net-congestion-cost-route-improve", G::ProductRoute, E::MultiNetCongestionCostRouteImproveUnroutable,
     &rewrite_handler_input<PhysicalMultiNetCongestionCostRouteInputV0>, &run_multi_net_congestion_cost_route_improve_cli},
    {"multi-net-congestion-cost-route-improve-verify", G::Verdict,
     E::MultiNetCongestionCostRouteImproveVerifyMismatch, nullptr, &run_multi_net_congestion_cost_route_improve_verify_cli},
    {"multi-net-congestion-cost-route-improve-two-pass", G::ProductRoute,
     E::MultiNetCongestionCostRouteImproveTwoPassUnroutable,
     &rewrite_handler_input<PhysicalMultiNetCongestionCostRouteInputV0>,
     &run_multi_net_congestion_cost_route_improve_two_pass_cli},
    {"multi-net-congestion-cost-route-improve-two-pass-verify", G::Verdict,
     E::MultiNetCongestionCostRouteImproveTwoPassVerifyMismatch, nullptr,
     &run_multi_net_congestion_cost_route_improve_two_pass_verify_cli},
    {"multi-net-congestion-cost-route-improve-bounded", G::ProductRoute,
     E::MultiNetCongestionCostRouteImproveBoundedUnroutable,
     &rewrite_handler_input<PhysicalMultiNetCongestionCostRouteBoundedImprovementInputV0>,
     &run_multi_net_congestion_cost_route_improve_bounded_cli},
    {"multi-net-congestion-cost-route-improve-bounded-verify", G::Verdict,
     E::MultiNetCongestionCostRouteImproveBoundedVerifyMismatch, nullptr,
     &run_multi_net_congestion_cost_route_improve_bounded_verify_cli},
}};

}  // namespace

std::span<const CommandHandlerRow> command_handlers() { return kRows; }

}  // namespace quor_physical_local_runner
