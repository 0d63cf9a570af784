#include "physical_local_runner/runner_error.hpp"


namespace quor_physical_local_runner {

namespace {

// Lists the command forms that take a workspace or identities; the product
// and artifact commands are accepted but not listed.
constexpr std::string_view kUsageText =
    "usage: quor-physical-runner <capabilities|"
    "execute --workspace-root PATH|"
    "routed-layout-ir-semantic-verify --workspace-root . --job-sha256 HEX --set-sha256 HEX|"
    "routed-layout-ir-logic-netlist-verify --workspace-root . --job-sha256 HEX --set-sha256 HEX|"
    "routed-layout-ir-terminal-anchor-verify --workspace-root . --job-sha256 HEX --set-sha256 HEX --source-logic-netlist REL --route-demand-track-graph REL --route-tree REL|"
    "readback --workspace-root PATH --job-sha256 HEX --set-sha256 HEX|"
    "bounded-route-search-readback --workspace-root PATH --job-sha256 HEX --set-sha256 HEX|"
    "route-tree-materialization-readback --workspace-root PATH --job-sha256 HEX --set-sha256 HEX|"
    "route-resource-accounting-readback --workspace-root PATH --job-sha256 HEX --set-sha256 HEX|"
    "route-demand-track-graph-projection-readback --workspace-root PATH --job-sha256 HEX --set-sha256 HEX|"
    "net-demand-commodity-graph-projection-readback --workspace-root PATH --job-sha256 HEX --set-sha256 HEX|"
    "net-terminal-anchor-graph-projection-readback --workspace-root PATH --job-sha256 HEX --set-sha256 HEX|"
    "route-search-problem-projection-readback --workspace-root PATH --job-sha256 HEX --set-sha256 HEX|"
    "route-search-policy-materialization-readback --workspace-root PATH --job-sha256 HEX --set-sha256 HEX|"
    "route-evidence-closure-readback --workspace-root PATH --job-sha256 HEX --set-sha256 HEX|"
    "route-evidence-closure-committed-identities --workspace-root PATH|"
    "route-evidence-closure-committed-identity --workspace-root PATH|"
    "committed-identities --workspace-root PATH>";

constexpr std::array<PhysicalLocalRunnerErrorRow, kPhysicalLocalRunnerErrorCount> kRows{{
    {"usage", 2, kUsageText},
    {"input_too_large", 10, "job input exceeds the local runner byte limit"},
    {"empty_input", 11, "job input is empty"},
    {"invalid_json", 12, "job input is not valid JSON"},
    {"invalid_job", 13, "job input is not an admitted local Physical job"},
    {"unsupported_placement", 14, "Physical Local Runner accepts only local placement"},
    {"input_io", 15, "failed to read job input"},
    {"output_io", 16, "failed to write command output"},
    {"two_pin_manhattan_route_verify_mismatch", 5, "two-pin Manhattan route result does not match exact rematerialization"},
    {"two_pin_manhattan_route_verify_invalid_contract", 3, "two-pin Manhattan route verification input is invalid"},
    {"two_pin_manhattan_route_verify_size_limit", 4, "two-pin Manhattan route verification input exceeds the byte limit"},
    {"two_pin_manhattan_route_verify_internal_io", 2, "two-pin Manhattan route verification I/O failed"},
    {"two_pin_obstacle_route_unroutable", 5, "two-pin obstacle route is valid but unroutable"},
    {"two_pin_obstacle_route_invalid_contract", 3, "two-pin obstacle route input is invalid"},
    {"two_pin_obstacle_route_limit", 4, "two-pin obstacle route input or search exceeds a hard limit"},
    {"two_pin_obstacle_route_internal", 2, "two-pin obstacle route internal I/O failed"},
    {"two_pin_obstacle_route_verify_mismatch", 5, "two-pin obstacle route verification mismatch"},
    {"two_pin_obstacle_route_verify_invalid_contract", 3, "two-pin obstacle route verification input is invalid"},
    {"two_pin_obstacle_route_verify_limit", 4, "two-pin obstacle route verification exceeds a hard limit"},
    {"two_pin_obstacle_route_verify_internal", 2, "two-pin obstacle route verification internal I/O failed"},
    {"multi_net_obstacle_route_unroutable", 5, "multi-net obstacle route is valid but unroutable"},
    {"multi_net_obstacle_route_invalid_contract", 3, "multi-net obstacle route input is invalid"},
    {"multi_net_obstacle_route_limit", 4, "multi-net obstacle route exceeds a hard limit"},
    {"multi_net_obstacle_route_internal", 2, "multi-net obstacle route internal I/O failed"},
    {"multi_net_obstacle_route_verify_mismatch", 5, "multi-net obstacle route verification mismatch"},
    {"multi_net_obstacle_route_verify_invalid_contract", 3, "multi-net obstacle route verification input is invalid"},
    {"multi_net_obstacle_route_verify_limit", 4, "multi-net obstacle route verification exceeds a hard limit"},
    {"multi_net_obstacle_route_verify_internal", 2, "multi-net obstacle route verification internal I/O failed"},
    {"multi_net_route_metrics_route_mismatch", 5, "multi-net route metrics require an exact successful route claim"},
    {"multi_net_route_metrics_invalid_contract", 3, "multi-net route metrics input is invalid"},
    {"multi_net_route_metrics_limit", 4, "multi-net route metrics input exceeds a hard limit"},
    {"multi_net_route_metrics_internal", 2, "multi-net route metrics internal I/O failed"},
    {"two_pin_obstacle_route_bend_aware_unroutable", 5, "two-pin bend-aware obstacle route is valid but unroutable"},
    {"two_pin_obstacle_route_bend_aware_invalid_contract", 3, "two-pin bend-aware obstacle route input is invalid"},
    {"two_pin_obstacle_route_bend_aware_limit", 4, "two-pin bend-aware obstacle route exceeds a hard limit"},
    {"two_pin_obstacle_route_bend_aware_internal", 2, "two-pin bend-aware obstacle route internal I/O failed"},
    {"multi_net_obstacle_route_bend_aware_unroutable", 5, "multi-net bend-aware obstacle route is valid but unroutable"},
    {"multi_net_obstacle_route_bend_aware_invalid_contract", 3, "multi-net bend-aware obstacle route input is invalid"},
    {"multi_net_obstacle_route_bend_aware_limit", 4, "multi-net bend-aware obstacle route exceeds a hard limit"},
    {"multi_net_obstacle_route_bend_aware_internal", 2, "multi-net bend-aware obstacle route internal I/O failed"},
    {"multi_net_obstacle_route_bend_aware_verify_mismatch", 5, "multi-net bend-aware obstacle route verification mismatch"},
    {"multi_net_obstacle_route_bend_aware_verify_invalid_contract", 3, "multi-net bend-aware obstacle route verification input is invalid"},
    {"multi_net_obstacle_route_bend_aware_verify_limit", 4, "multi-net bend-aware obstacle route verification exceeds a hard limit"},
    {"multi_net_obstacle_route_bend_aware_verify_internal", 2, "multi-net bend-aware obstacle route verification internal I/O failed"},
    {"multi_net_uniform_capacity_route_unroutable", 5, "multi-net uniform-capacity route is valid but unroutable"},
    {"multi_net_uniform_capacity_route_invalid_contract", 3, "multi-net uniform-capacity route input is invalid"},
    {"multi_net_uniform_capacity_route_limit", 4, "multi-net uniform-capacity route exceeds a hard limit"},
    {"multi_net_uniform_capacity_route_internal", 2, "multi-net uniform-capacity route internal I/O failed"},
    {"multi_net_uniform_capacity_route_verify_mismatch", 5, "uniform-capacity route verification mismatch"},
    {"multi_net_uniform_capacity_route_verify_invalid_contract", 3, "uniform-capacity route verification input is invalid"},
    {"multi_net_uniform_capacity_route_verify_limit", 4, "uniform-capacity route verification exceeds a hard limit"},
    {"multi_net_uniform_capacity_route_verify_internal", 2, "uniform-capacity route verification internal I/O failed"},
    {"multi_net_edge_capacity_route_unroutable", 5, "multi-net edge-capacity route is valid but unroutable"},
    {"multi_net_edge_capacity_route_invalid_contract", 3, "multi-net edge-capacity route input is invalid"},
    {"multi_net_edge_capacity_route_limit", 4, "multi-net edge-capacity route exceeds a hard limit"},
    {"multi_net_edge_capacity_route_internal", 2, "multi-net edge-capacity route internal I/O failed"},
    {"multi_net_edge_capacity_route_verify_mismatch", 5, "edge-capacity route verification mismatch"},
    {"multi_net_edge_capacity_route_verify_invalid_contract", 3, "edge-capacity route verification input is invalid"},
    {"multi_net_edge_capacity_route_verify_limit", 4, "edge-capacity route verification exceeds a hard limit"},
    {"multi_net_edge_capacity_route_verify_internal", 2, "edge-capacity route verification internal I/O failed"},
    {"multi_net_congestion_cost_route_unroutable", 5, "multi-net congestion-cost route is valid but geometrically unreachable"},
    {"multi_net_congestion_cost_route_invalid_contract", 3, "multi-net congestion-cost route input is invalid"},
    {"multi_net_congestion_cost_route_limit", 4, "multi-net congestion-cost route exceeds a hard limit"},
    {"multi_net_congestion_cost_route_internal", 2, "multi-net congestion-cost route internal I/O failed"},
    {"multi_net_congestion_cost_route_verify_mismatch", 5, "congestion-cost route verification mismatch"},
    {"multi_net_congestion_cost_route_verify_invalid_contract", 3, "congestion-cost route verification input is invalid"},
    {"multi_net_congestion_cost_route_verify_limit", 4, "congestion-cost route verification exceeds a hard limit"},
    {"multi_net_congestion_cost_route_verify_internal", 2, "congestion-cost route verification internal I/O failed"},
    {"multi_net_congestion_cost_route_improve_unroutable", 5, "congestion-cost route improvement baseline is unroutable"},
    {"multi_net_congestion_cost_route_improve_invalid_contract", 3, "congestion-cost route improvement input is invalid"},
    {"multi_net_congestion_cost_route_improve_limit", 4, "congestion-cost route improvement exceeds a hard limit"},
    {"multi_net_congestion_cost_route_improve_internal", 2, "congestion-cost route improvement internal I/O failed"},
    {"multi_net_congestion_cost_route_improve_verify_mismatch", 5, "congestion-cost route improvement verification mismatch"},
    {"multi_net_congestion_cost_route_improve_verify_invalid_contract", 3, "congestion-cost route improvement verification input is invalid"},
    {"multi_net_congestion_cost_route_improve_verify_limit", 4, "congestion-cost route improvement verification exceeds a hard limit"},
    {"multi_net_congestion_cost_route_improve_verify_internal", 2, "congestion-cost route improvement verification internal I/O failed"},
    {"multi_net_congestion_cost_route_improve_two_pass_unroutable", 5, "two-pass congestion-cost route improvement baseline is unroutable"},
    {"multi_net_congestion_cost_route_improve_two_pass_invalid_contract", 3, "two-pass congestion-cost route improvement input is invalid"},
    {"multi_net_congestion_cost_route_improve_two_pass_limit", 4, "two-pass congestion-cost route improvement exceeds a hard limit"},
    {"multi_net_congestion_cost_route_improve_two_pass_internal", 2, "two-pass congestion-cost route improvement internal I/O failed"},
    {"multi_net_congestion_cost_route_improve_two_pass_verify_mismatch", 5, "two-pass congestion-cost route improvement verification mismatch"},
    {"multi_net_congestion_cost_route_improve_two_pass_verify_invalid_contract", 3, "two-pass congestion-cost route improvement verification input is invalid"},
    {"multi_net_congestion_cost_route_improve_two_pass_verify_limit", 4, "two-pass congestion-cost route improvement verification exceeds a hard limit"},
    {"multi_net_congestion_cost_route_improve_two_pass_verify_internal", 2, "two-pass congestion-cost route improvement verification internal I/O failed"},
    {"multi_net_congestion_cost_route_improve_bounded_unroutable", 5, "bounded congestion-cost route improvement baseline is unroutable"},
    {"multi_net_congestion_cost_route_improve_bounded_invalid_contract", 3, "bounded congestion-cost route improvement input is invalid"},
    {"multi_net_congestion_cost_route_improve_bounded_limit", 4, "bounded congestion-cost route improvement exceeds a hard limit"},
    {"multi_net_congestion_cost_route_improve_bounded_internal", 2, "bounded congestion-cost route improvement internal I/O failed"},
    {"multi_net_congestion_cost_route_improve_bounded_verify_mismatch", 5, "bounded congestion-cost route improvement verification mismatch"},
    {"multi_net_congestion_cost_route_improve_bounded_verify_invalid_contract", 3, "bounded congestion-cost route improvement verification input is invalid"},
    {"multi_net_congestion_cost_route_improve_bounded_verify_limit", 4, "bounded congestion-cost route improvement verification exceeds a hard limit"},
    {"multi_net_congestion_cost_route_improve_bounded_verify_internal", 2, "bounded congestion-cost route improvement verification internal I/O failed"},
    {"readback_invalid_identity", 20, "readback requires exact lowercase SHA-256 identities"},
    {"readback_invalid_workspace_root", 21, "readback workspace root is invalid"},
    {"readback_unsupported_platform", 22, "Physical output-set readback is unsupported on this platform"},
    {"readback_io", 23, "Physical output-set readback failed"},
    {"readback_snapshot_changed", 24, "Physical output set changed during readback"},
    {"readback_inexact_file_set", 25, "Physical output directory is not the exact published file set"},
    {"readback_too_large", 26, "Physical output artifact exceeds its readback limit"},
    {"readback_invalid_artifact", 27, "Physical output artifact is invalid"},
    {"readback_non_canonical_artifact", 28, "Physical output artifact is not canonical JSON"},
    {"readback_size_mismatch", 29, "Physical output artifact size does not match"},
    {"readback_digest_mismatch", 30, "Physical output artifact digest does not match"},
    {"readback_identity_mismatch", 31, "Physical output identities do not match"},
    {"routed_layout_ir_logic_netlist_source_io", 23, "source LogicNetlist input I/O failed"},
    {"routed_layout_ir_logic_netlist_source_limit", 26, "source LogicNetlist limit exceeded"},
    {"routed_layout_ir_logic_netlist_source_invalid_semantic", 27, "source LogicNetlist semantics are invalid"},
    {"routed_layout_ir_logic_netlist_source_non_canonical", 28, "source LogicNetlist is not canonical JSON"},
    {"routed_layout_ir_logic_netlist_source_mismatch", 31, "source LogicNetlist binding or logical endpoints do not match"},
    {"routed_layout_ir_terminal_anchor_input_io", 23, "terminal-anchor verification input I/O failed"},
    {"routed_layout_ir_terminal_anchor_input_limit", 26, "terminal-anchor verification input limit exceeded"},
    {"routed_layout_ir_terminal_anchor_input_invalid_artifact", 27, "terminal-anchor verification input artifact is invalid"},
    {"routed_layout_ir_terminal_anchor_input_non_canonical", 28, "terminal-anchor verification input artifact is not canonical JSON"},
    {"routed_layout_ir_terminal_anchor_input_mismatch", 31, "terminal-anchor verification input identities or bindings do not match"},
    {"committed_identity_unsupported_platform", 32, "Physical committed identities are unsupported on this platform"},
    {"committed_identity_invalid_workspace_root", 33, "Physical committed identity workspace root is invalid"},
    {"committed_identity_invalid_record", 34, "Physical committed identity record is invalid"},
    {"committed_identity_conflict", 35, "Physical committed identity conflicts with an existing record"},
    {"committed_identity_too_many", 36, "Physical committed identity count exceeds the local limit"},
    {"committed_identity_io", 37, "Physical committed identity I/O failed"},}};

}  // namespace

const PhysicalLocalRunnerErrorRow& error_row(PhysicalLocalRunnerError e) { return kRows[static_cast<std::size_t>(e)]; }
std::uint8_t exit_code(PhysicalLocalRunnerError e) { return static_cast<std::uint8_t>(error_row(e).exit_code); }
std::string_view category(PhysicalLocalRunnerError e) { return error_row(e).category; }
std::string_view message(PhysicalLocalRunnerError e) { return error_row(e).message; }

std::string json_line(PhysicalLocalRunnerError e) {
  return quor_local_runner::error_line(quor_local_runner::kLocalRunnerErrorSchema, category(e), message(e));
}

}  // namespace quor_physical_local_runner
