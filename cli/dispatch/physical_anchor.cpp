// The terminal-anchor readback: the runner's receipt embeds the logic-netlist
// receipt (and with it the semantic receipt); quor checks the sources against
// the command line and the embedded receipts, and the anchor counts against
// each other and the layout, and reports every run with one status line.
#include <limits>

#include "cli/dispatch/paths.hpp"
#include "cli/dispatch/physical_netlist.hpp"
#include "cli/runner/launch.hpp"
#include "cli/runner/pinned_project.hpp"
#include "cli/runner/required_sibling.hpp"
#include "cli/runner/sealed_snapshot.hpp"

namespace quor_cli::dispatch::physical_readback {

struct PublicPhysicalTerminalAnchorCountsV0 {
  std::uint32_t source_nets = 0, routed_nets = 0, unrouted_nets = 0;
  std::uint64_t source_endpoints = 0;
  std::uint32_t routed_drivers = 0;
  std::uint64_t routed_sinks = 0, top_port_anchors = 0, pin_demand_anchors = 0, route_tree_nodes = 0,
                route_tree_edges = 0, binding_records = 0;
};
struct PublicPhysicalTerminalAnchorAuthorityV0 {
  bool read_only_output_set_verification, source_logic_netlist_equivalence, route_demand_track_graph_equivalence,
      route_tree_equivalence, route_tree_to_projection_equivalence, projection_to_layout_ir_equivalence,
      routed_driver_sink_equivalence, top_port_pad_pin_rectangle_equivalence, cell_pin_access_point_equivalence,
      artifact_authenticity, route_search, route_optimization, full_netlist_routing, pin_selection,
      electrical_connectivity, via_routing, multilayer_routing, lef_pdk, drc, extraction, timing, signoff, product;
};
struct TerminalAnchorReceiptWire {
  std::string schema;
  PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0 logic_netlist_verification;
  std::vector<physical::PublicPhysicalTerminalAnchorSourceV0> sources;
  PublicPhysicalTerminalAnchorCountsV0 counts;
  std::string terminal_anchor_binding_sha256;
  PublicPhysicalTerminalAnchorAuthorityV0 authority{};
};

}  // namespace quor_cli::dispatch::physical_readback

namespace ta = quor_cli::dispatch::physical_readback;

template <>
struct quor_json::Describe<ta::PublicPhysicalTerminalAnchorCountsV0> {
  using T = ta::PublicPhysicalTerminalAnchorCountsV0;
  static constexpr auto json = record<T>(
      "PublicPhysicalTerminalAnchorCountsV0", field<&T::source_nets>("source_nets"),
      field<&T::routed_nets>("routed_nets"), field<&T::unrouted_nets>("unrouted_nets"),
      field<&T::source_endpoints>("source_endpoints"), field<&T::routed_drivers>("routed_drivers"),
      field<&T::routed_sinks>("routed_sinks"), field<&T::top_port_anchors>("top_port_anchors"),
      field<&T::pin_demand_anchors>("pin_demand_anchors"), field<&T::route_tree_nodes>("route_tree_nodes"),
      field<&T::route_tree_edges>("route_tree_edges"), field<&T::binding_records>("binding_records"));
};
template <>
struct quor_json::Describe<ta::PublicPhysicalTerminalAnchorAuthorityV0> {
  using T = ta::PublicPhysicalTerminalAnchorAuthorityV0;
  static constexpr auto json = record<T>(
      "PublicPhysicalTerminalAnchorAuthorityV0",
      field<&T::read_only_output_set_verification>("read_only_output_set_verification"),
      field<&T::source_logic_netlist_equivalence>("source_logic_netlist_equivalence"),
      field<&T::route_demand_track_graph_equivalence>("route_demand_track_graph_equivalence"),
      field<&T::route_tree_equivalence>("route_tree_equivalence"),
      field<&T::route_tree_to_projection_equivalence>("route_tree_to_projection_equivalence"),
      field<&T::projection_to_layout_ir_equivalence>("projection_to_layout_ir_equivalence"),
      field<&T::routed_driver_sink_equivalence>("routed_driver_sink_equivalence"),
      field<&T::top_port_pad_pin_rectangle_equivalence>("top_port_pad_pin_rectangle_equivalence"),
      field<&T::cell_pin_access_point_equivalence>("cell_pin_access_point_equivalence"),
      field<&T::artifact_authenticity>("artifact_authenticity"), field<&T::route_search>("route_search"),
      field<&T::route_optimization>("route_optimization"), field<&T::full_netlist_routing>("full_netlist_routing"),
      field<&T::pin_selection>("pin_selection"), field<&T::electrical_connectivity>("electrical_connectivity"),
      field<&T::via_routing>("via_routing"), field<&T::multilayer_routing>("multilayer_routing"),
      field<&T::lef_pdk>("lef_pdk"), field<&T::drc>("drc"), field<&T::extraction>("extraction"),
      field<&T::timing>("timing"), field<&T::signoff>("signoff"), field<&T::product>("product"));
};
template <>
struct quor_json::Describe<ta::TerminalAnchorReceiptWire> {
  using T = ta::TerminalAnchorReceiptWire;
  static constexpr auto json =
      record<T>("PublicPhysicalTerminalAnchorReceiptV0", field<&T::schema>("schema"),
                field<&T::logic_netlist_verification>("logic_netlist_verification"), field<&T::sources>("sources"),
                field<&T::counts>("counts"), field<&T::terminal_anchor_binding_sha256>("terminal_anchor_binding_sha256"),
                field<&T::authority>("authority"));
};

namespace quor_cli::dispatch::physical_readback {

namespace {

constexpr std::string_view kProgram = "quor-physical-runner";
constexpr std::string_view kPinLabel = "Physical routed LayoutIR terminal-anchor verification";
constexpr std::string_view kRunPrefix = "Physical routed LayoutIR terminal-anchor";
constexpr std::uint64_t kAnchorStdoutCap = 131072;
constexpr std::uint64_t kAnchorStderrCap = 65536;
constexpr std::uint64_t kAnchorReceiptMaxBytes = 65536;
constexpr std::uint64_t kSourceFileMaxBytes = 4194304;

constexpr std::string_view kReceiptSchema = "tessavirn.physical.local-routed-layout-ir-terminal-anchor-verification.v0";
constexpr std::string_view kLogicSchema = "tessavirn.physical.local-routed-layout-ir-logic-netlist-verification.v0";
constexpr std::string_view kInvalid = "invalid Physical terminal-anchor verification receipt";
constexpr std::string_view kCounts = "invalid Physical terminal-anchor verification counts";

struct AnchorRun {
  std::string status, resolution, executable;
  quor_base::Bytes out, err;
  int exit_code = 126;
};

AnchorRun refused(std::string_view resolution, std::string executable, std::string message, int code = 126,
                  std::string status = "failed") {
  return AnchorRun{std::move(status), std::string(resolution), std::move(executable), {}, std::move(message), code};
}

// The sealed copy of the runner beside quor in the pinned project; every
// failure comes back as a run record, never as an error.
AnchorRun run_physical_runner_terminal_anchor(const std::string& project, const std::vector<std::string>& arguments) {
  auto pinned = runner::open_project_directory(project, kPinLabel);
  if (!pinned) return refused("unresolved", std::string(kProgram), pinned.error().text);
  auto engine = runner::resolve_required_sibling(runner::EngineHost::current(), kProgram);
  if (!engine)
    return refused("sibling", std::string(kProgram), engine.error().message, engine.error().exit_code,
                   engine.error().status);
  const std::string executable = engine->executable;
  const std::string sibling = "required packaged local engine sibling " + std::string(kProgram);
  if (auto ok = runner::verify_sibling_unchanged(*engine); !ok)
    return refused("sibling", executable, sibling + " changed before launch: " + ok.error().text);
  auto command = runner::engine_command(*engine);
  for (const auto& a : arguments) runner::append_argument(command, a);
  command.in = quor_base::proc::Stdio::Null;
  command.out = quor_base::proc::Stdio::Pipe;
  command.err = quor_base::proc::Stdio::Pipe;
  runner::pin_working_directory(command, pinned->descriptor.get());
  auto run = runner::run_child_with_capture(command, std::nullopt, kAnchorStdoutCap, kAnchorStderrCap);
  auto project_ok = runner::verify_project_unchanged(*pinned);
  auto runner_ok = runner::verify_sibling_unchanged(*engine);
  if (!project_ok) return refused("sibling", executable, project_ok.error().text);
  if (!runner_ok) return refused("sibling", executable, sibling + " changed during execution: " + runner_ok.error().text);
  if (!run) {
    if (std::holds_alternative<runner::LimitsExceeded>(run.error()))
      return refused("sibling", executable, std::string(kRunPrefix) + " runner output exceeds its byte limit");
    return refused("sibling", executable,
                   "failed to start local engine " + std::string(kProgram) + ": " +
                       std::get<runner::IoError>(run.error()).text);
  }
  const int code = run->exited() ? run->exit_code() : 126;
  if (code == 0 && !run->err.empty())
    return refused("sibling", executable, std::string(kRunPrefix) + " runner wrote stderr on success");
  if (code != 0 && !run->out.empty())
    return refused("sibling", executable, std::string(kRunPrefix) + " runner wrote stdout on failure");
  return AnchorRun{code == 0 ? "completed" : "failed", "sibling", executable, std::move(run->out),
                   std::move(run->err), code};
}

std::string status_line(const AnchorRun& run, std::string_view status, int exit_code, const std::string& project) {
  return "[" + std::string(status) +
         "] physical.routed-layout-ir-terminal-anchor-verify runner=local engine=quor-physical-runner/"
         "routed-layout-ir-terminal-anchor-verify executable=" +
         run.executable + " resolution=" + run.resolution + " exit=" + std::to_string(exit_code) +
         " project=" + project + "\n";
}

bool digest(std::string_view s) { return is_lower_hex_digits(s, 64); }

bool expected_anchor_authority(const PublicPhysicalTerminalAnchorAuthorityV0& a) {
  return a.read_only_output_set_verification && a.source_logic_netlist_equivalence &&
         a.route_demand_track_graph_equivalence && a.route_tree_equivalence && a.route_tree_to_projection_equivalence &&
         a.projection_to_layout_ir_equivalence && a.routed_driver_sink_equivalence &&
         a.top_port_pad_pin_rectangle_equivalence && a.cell_pin_access_point_equivalence && !a.artifact_authenticity &&
         !a.route_search && !a.route_optimization && !a.full_netlist_routing && !a.pin_selection &&
         !a.electrical_connectivity && !a.via_routing && !a.multilayer_routing && !a.lef_pdk && !a.drc &&
         !a.extraction && !a.timing && !a.signoff && !a.product;
}

struct Paths {
  const std::string& logic_netlist;
  const std::string& demand_graph;
  const std::string& route_tree;
};

std::expected<void, std::string> check_terminal_anchor_output(std::string_view out, std::string_view job,
                                                              std::string_view set, const Paths& paths) {
  auto fail_with = [](std::string_view m) { return std::unexpected(std::string(m)); };
  if (out.empty() || out.size() > kAnchorReceiptMaxBytes)
    return fail_with("invalid Physical terminal-anchor verification receipt size");
  if (out.back() != '\n') return fail_with("Physical terminal-anchor verification receipt must have one newline");
  auto wire = quor_json::read<TerminalAnchorReceiptWire>(out.substr(0, out.size() - 1));
  if (!wire) return std::unexpected(wire.error().describe());
  const auto& r = *wire;
  const auto& logic = r.logic_netlist_verification;
  if (quor_json::to_compact(r) + "\n" != out) return fail_with("noncanonical Physical terminal-anchor verification receipt");

  const auto& S = logic.semantic_verification;
  const auto& N = logic.source_logic_netlist;
  const auto& C = r.counts;
  const auto& SC = S.counts;
  if (auto ok = check_semantic_verification_receipt(S, job, set); !ok) return std::unexpected(std::move(ok).error());
  bool identity =
      r.schema == kReceiptSchema && logic.schema == kLogicSchema &&
      authority_flags_equal(logic.authority, logic_netlist_expected_authority()) &&
      digest(logic.source_endpoint_projection_sha256) && expected_anchor_authority(r.authority) &&
      digest(r.terminal_anchor_binding_sha256) && N.schema == S.input_logic.schema && N.top == S.input_logic.top &&
      N.content_sha256 == S.input_logic.content_sha256 && N.net_count == S.input_logic.net_count &&
      N.cell_count == S.input_logic.cell_count && digest(N.input_sha256) && digest(N.content_sha256) &&
      N.cell_count <= 4096 && N.net_count <= 65536 && N.size_bytes >= 1 && N.size_bytes <= kSourceFileMaxBytes &&
      N.port_count >= 1 && N.port_bit_count >= N.port_count && N.port_bit_count <= 262144 &&
      logic.source_endpoint_count <= 262144 &&
      (N.schema == "logic-netlist-0" || N.schema == "logic-netlist-1" || N.schema == "logic-netlist-2");
  if (!identity) return fail_with(kInvalid);

  if (r.sources.size() != 3) return fail_with("invalid Physical terminal-anchor source identities");
  const struct {
    std::string_view role, path, schema;
  } rows[] = {{"logic_netlist", paths.logic_netlist, N.schema},
              {"route_demand_track_graph", paths.demand_graph, "physical-synthetic-route-demand-track-graph.v0"},
              {"route_tree", paths.route_tree, "physical-synthetic-route-tree.v0"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& s = r.sources[i];
    if (s.role != rows[i].role || s.path != rows[i].path || s.artifact_schema != rows[i].schema ||
        s.size_bytes < 1 || s.size_bytes > kSourceFileMaxBytes || !digest(s.sha256))
      return fail_with("invalid Physical terminal-anchor source identity");
  }
  if (r.sources[0].sha256 != N.content_sha256 || r.sources[0].size_bytes != N.size_bytes ||
      r.sources[1].sha256 != S.inputs[2].sha256 || r.sources[1].artifact_schema != S.inputs[2].artifact_schema ||
      r.sources[2].sha256 != S.inputs[3].sha256 || r.sources[2].artifact_schema != S.inputs[3].artifact_schema)
    return fail_with("invalid Physical terminal-anchor source binding");

  constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
  if (std::uint64_t{C.routed_nets} + C.unrouted_nets > std::numeric_limits<std::uint32_t>::max())
    return fail_with("invalid Physical terminal-anchor net count arithmetic");
  if (C.top_port_anchors > kU64Max - C.pin_demand_anchors)
    return fail_with("invalid Physical terminal-anchor anchor count arithmetic");
  if (C.routed_drivers > kU64Max - C.routed_sinks)
    return fail_with("invalid Physical terminal-anchor endpoint count arithmetic");
  if (C.route_tree_edges > kU64Max - C.routed_nets)
    return fail_with("invalid Physical terminal-anchor route-tree count arithmetic");
  if (C.source_endpoints < C.source_nets) return fail_with("invalid Physical terminal-anchor source endpoint arithmetic");
  if (SC.endpoints < SC.io_terminals) return fail_with("invalid Physical terminal-anchor layout endpoint arithmetic");

  const std::uint64_t anchors = C.top_port_anchors + C.pin_demand_anchors;
  bool relations =
      C.source_endpoints == SC.endpoints && C.source_nets == N.net_count && C.source_nets == SC.nets &&
      C.source_endpoints == logic.source_endpoint_count && C.pin_demand_anchors <= SC.endpoints - SC.io_terminals &&
      C.top_port_anchors <= N.port_bit_count && C.top_port_anchors <= SC.io_terminals && C.binding_records == anchors &&
      C.binding_records == C.routed_drivers + C.routed_sinks && C.routed_nets <= C.routed_sinks &&
      C.routed_sinks <= C.source_endpoints - C.source_nets && C.routed_drivers == C.routed_nets &&
      N.net_count == std::uint64_t{C.routed_nets} + C.unrouted_nets && C.routed_nets == SC.projected_nets &&
      (C.pin_demand_anchors == 0 || N.cell_count != 0) && C.route_tree_edges == SC.projected_wires &&
      C.route_tree_edges == SC.routed_segments && C.binding_records <= logic.source_endpoint_count &&
      C.route_tree_nodes == C.route_tree_edges + C.routed_nets && N.port_bit_count >= SC.io_terminals &&
      (SC.instances == 0 || SC.instances == N.cell_count);
  if (!relations) return fail_with(kCounts);
  return {};
}

}  // namespace

Outcome read_terminal_anchor_receipt(const Context& ctx, const std::string& project, const std::string& job,
                                     const std::string& set, const std::string& logic_netlist_path,
                                     const std::string& demand_graph_path, const std::string& route_tree_path) {
  auto run = run_physical_runner_terminal_anchor(
      project, {"routed-layout-ir-terminal-anchor-verify", "--workspace-root", ".", "--job-sha256", job, "--set-sha256",
                set, "--source-logic-netlist", logic_netlist_path, "--route-demand-track-graph", demand_graph_path,
                "--route-tree", route_tree_path});
  auto write_err = [&](const std::string& text) -> std::expected<void, std::string> {
    if (auto ok = quor_base::io::write_all(ctx.fds.err, text); !ok) return std::unexpected(ok.error().text());
    return {};
  };
  if (run.exit_code != 0) {
    std::string err = run.err;
    if (!err.empty() && err.back() != '\n') err += '\n';
    if (auto ok = write_err(err + status_line(run, run.status, run.exit_code, project)); !ok) return fail(ok.error());
    return run.exit_code;
  }
  auto checked = check_terminal_anchor_output(run.out, job, set, Paths{logic_netlist_path, demand_graph_path, route_tree_path});
  if (!checked) {
    if (auto ok = write_err("error: " + checked.error() + "\n" + status_line(run, "failed", 126, project)); !ok)
      return fail(ok.error());
    return 126;
  }
  if (auto ok = quor_base::io::write_all(ctx.fds.out, run.out); !ok) return fail(ok.error().text());
  if (auto ok = write_err(status_line(run, "completed", 0, project)); !ok) return fail(ok.error());
  return 0;
}

}  // namespace quor_cli::dispatch::physical_readback
