// The semantic verification readback: the runner's one-line receipt is shown
// only as the exact canonical bytes of a receipt whose identities, files,
// inputs, authority claims and counts quor has checked itself.
#include <limits>

#include "base/hash/sha256.hpp"
#include "cli/api/api_config.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/dispatch/physical_netlist.hpp"
#include "cli/dispatch/physical_readback.hpp"
#include "cli/runner/launch.hpp"
#include "cli/runner/pinned_project.hpp"

namespace quor_cli::dispatch::physical_readback {

namespace {

constexpr std::string_view kProgram = "quor-physical-runner";
constexpr std::string_view kPrefix = "Physical routed LayoutIR semantic";
constexpr std::string_view kReceiptSchema = "tessavirn.physical.local-routed-layout-ir-semantic-verification.v0";
constexpr std::string_view kManifestFile = ".tessavirn-output-set.json";
constexpr std::int64_t kCoordinateMax = 1000000000000000;  // 10^15 database units

constexpr std::string_view kBadSize = "invalid Physical routed LayoutIR semantic verification receipt size";
constexpr std::string_view kNoNewline = "Physical routed LayoutIR semantic verification receipt must have one newline";
constexpr std::string_view kNoncanonical = "noncanonical Physical routed LayoutIR semantic verification receipt";
constexpr std::string_view kInvalidReceipt = "invalid Physical routed LayoutIR semantic verification receipt";
constexpr std::string_view kOutputCount = "invalid Physical routed LayoutIR output identities";
constexpr std::string_view kOutputRow = "invalid Physical routed LayoutIR output identity";
constexpr std::string_view kInputCount = "invalid Physical routed LayoutIR input identities";
constexpr std::string_view kInputRow = "invalid Physical routed LayoutIR input identity";
constexpr std::string_view kBlockageArithmetic = "invalid Physical routed LayoutIR blockage count arithmetic";
constexpr std::string_view kCounts = "invalid Physical routed LayoutIR semantic counts";

struct OutputRow {
  std::string_view file_name, artifact_id, role, artifact_schema;
  std::uint64_t cap;
};
constexpr OutputRow kOutputs[] = {
    {"physical-synthetic-route-centerline-projection.json", "physical-synthetic-route-centerline-projection",
     "route_centerline_projection", "physical-synthetic-route-centerline-projection.v0", 4194304},
    {"layout-ir.json", "physical-layout-ir", "layout_ir", "layout-ir-0", 8388608},
    {"physical-routed-layout-ir-materialization-evidence.json", "physical-routed-layout-ir-materialization-evidence",
     "materialization_evidence", "physical-routed-layout-ir-materialization-evidence.v0", 262144},
    {"physical-routed-layout-ir-materialization-run-envelope.json",
     "physical-routed-layout-ir-materialization-run-envelope", "run_evidence",
     "physical-routed-layout-ir-materialization-run-envelope.v0", 262144},
};
struct InputRow {
  std::string_view artifact_id, role, artifact_schema;
};
constexpr InputRow kInputs[] = {
    {"physical-layout-ir", "base_layout_ir", "layout-ir-0"},
    {"physical-synthetic-route-search-problem", "route_search_problem", "physical-synthetic-route-search-problem.v0"},
    {"physical-synthetic-route-demand-track-graph", "route_demand_track_graph",
     "physical-synthetic-route-demand-track-graph.v0"},
    {"physical-synthetic-route-tree", "route_tree", "physical-synthetic-route-tree.v0"},
    {"physical-synthetic-route-congestion-summary", "route_congestion_summary",
     "physical-synthetic-route-congestion-summary.v0"},
    {"physical-synthetic-route-congestion-screening-certificate", "route_congestion_screening_certificate",
     "physical-synthetic-route-congestion-screening-certificate.v0"},
};

bool digest(std::string_view s) { return is_lower_hex_digits(s, 64); }

std::unexpected<std::string> error(std::string_view text) { return std::unexpected(std::string(text)); }

physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 expected_authority() {
  physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 a;
  for (std::size_t i = 0; i < 5; ++i) a.flags[i] = true;
  return a;
}

// 1 to 256 bytes, equal to its trimmed form, no byte below 0x20 nor 0x7F.
bool is_plain_ascii_label(std::string_view t) {
  if (t.empty() || t.size() > 256) return false;
  for (char c : t) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  auto trimmed = api::non_empty_trimmed(t);
  return trimmed && *trimmed == t;
}

}  // namespace

std::expected<PhysicalRunnerOutput, std::string> run_physical_sibling_runner(const std::string& project,
                                                                             std::vector<std::string> arguments,
                                                                             std::optional<int> source_fd,
                                                                             std::string_view prefix,
                                                                             std::string_view sibling_required) {
  auto dir = runner::open_physical_project_dir(project);
  if (!dir) return error(dir.error().text);
  auto engine = runner::resolve_local_engine(runner::EngineHost::current(), kProgram);
  if (!engine) return error(engine.error());
  if (engine->resolution != runner::kResolutionSibling || engine->path.empty() || engine->path.front() != '/')
    return error(sibling_required);
  auto command = runner::engine_command(*engine);
  for (auto& a : arguments) runner::append_argument(command, std::move(a));
  command.in = source_fd ? quor_base::proc::Stdio::Pipe : quor_base::proc::Stdio::Null;
  command.out = quor_base::proc::Stdio::Pipe;
  command.err = quor_base::proc::Stdio::Pipe;
  runner::pin_working_directory(command, dir->get());
  auto run = source_fd ? runner::run_child_streaming_with_capture(command, *source_fd, kForwardedSourceMaxBytes,
                                                                 kSemanticRunnerStreamMaxBytes,
                                                                 kSemanticRunnerStreamMaxBytes)
                       : runner::run_child_with_capture(command, std::nullopt, kSemanticRunnerStreamMaxBytes,
                                                        kSemanticRunnerStreamMaxBytes);
  if (!run) {
    if (std::holds_alternative<runner::LimitsExceeded>(run.error()))
      return error(std::string(prefix) + " runner output exceeds its byte limit");
    return error(std::get<runner::IoError>(run.error()).text);
  }
  PhysicalRunnerOutput o;
  // A run that did not exit on its own (a signal) counts as 126 here.
  o.exit_code = run->exited() ? run->exit_code() : 126;
  // A runner that stopped reading its input may only fail: a success after
  // an input cut short is the forwarding's failure.
  if (run->broken_pipe && o.exit_code == 0) return error(run->broken_pipe->text);
  if (o.exit_code == 0 && !run->err.empty()) return error(std::string(prefix) + " runner wrote stderr on success");
  if (o.exit_code != 0 && !run->out.empty()) return error(std::string(prefix) + " runner wrote stdout on failure");
  o.source = std::move(run->forwarded);
  o.out = std::move(run->out);
  o.err = std::move(run->err);
  return o;
}

Outcome relay_runner_failure(const Context& ctx, const PhysicalRunnerOutput& run) {
  std::string err = run.err;
  if (!err.empty() && err.back() != '\n') err += '\n';
  if (auto ok = quor_base::io::write_all(ctx.fds.err, err); !ok) return fail(ok.error().text());
  return run.exit_code;
}

void PublicPhysicalRoutedLayoutIrSemanticRectV0::write_json(quor_json::Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRoutedLayoutIrSemanticCountsV0::write_json(quor_json::Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRoutedLayoutIrSemanticReceiptV0::write_json(quor_json::Writer& w) const {
  quor_json::write(w, *this);
}

physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 authority_from_wire(const SemanticAuthorityWire& a) {
  physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 r;
  r.flags = {a.read_only_output_set_verification, a.strict_layout_ir_semantics,
             a.geometry_digest_recomputation,     a.connectivity_digest_recomputation,
             a.exact_projection_segment_mapping,  a.source_logic_netlist_equivalence,
             a.routed_layout_ir_materialization,  a.route_search,
             a.route_optimization,                a.full_netlist_routing,
             a.via_routing,                       a.multilayer_routing,
             a.detailed_routing,                  a.def,
             a.lef_pdk,                           a.drc,
             a.timing,                            a.rc_signoff,
             a.external_tool,                     a.cloud,
             a.product,                           a.commercial,
             a.foundry};
  return r;
}

std::expected<PublicPhysicalRoutedLayoutIrSemanticReceiptV0, std::string>
PublicPhysicalRoutedLayoutIrSemanticReceiptV0::from_json_bytes(std::string_view bytes) {
  auto r = quor_json::read<PublicPhysicalRoutedLayoutIrSemanticReceiptV0>(bytes);
  if (!r) return std::unexpected(r.error().describe());
  return std::move(*r);
}

bool semantic_rect_is_valid(const PublicPhysicalRoutedLayoutIrSemanticRectV0& r) {
  auto in_range = [](std::int64_t v) { return v >= -kCoordinateMax && v <= kCoordinateMax; };
  return in_range(r.x_min) && in_range(r.y_min) && in_range(r.x_max) && in_range(r.y_max) && r.x_min < r.x_max &&
         r.y_min < r.y_max;
}

bool authority_flags_equal(const physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0& a,
                           const physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0& b) {
  return a.flags == b.flags;
}

std::expected<void, std::string> check_semantic_verification_receipt(
    const PublicPhysicalRoutedLayoutIrSemanticReceiptV0& r, std::string_view job, std::string_view set) {
  const auto& die = r.die;
  const auto& core = r.core;
  bool identity =
      r.schema == kReceiptSchema && r.job_sha256 == job && r.set_sha256 == set && digest(job) && digest(set) &&
      r.manifest.file_name == kManifestFile && r.manifest.sha256 == set && r.manifest.size_bytes >= 1 &&
      r.manifest.size_bytes <= 65536 && authority_flags_equal(r.authority, expected_authority()) &&
      digest(r.materialization_input_sha256) && digest(r.input_logic.content_sha256) && digest(r.geometry_sha256) &&
      digest(r.connectivity_sha256) && is_plain_ascii_label(r.input_logic.schema) &&
      is_plain_ascii_label(r.input_logic.top) && r.dbu_per_micron >= 1 && r.dbu_per_micron <= 1000000 &&
      semantic_rect_is_valid(die) && semantic_rect_is_valid(core) && core.x_min >= die.x_min &&
      core.y_min >= die.y_min && core.x_max <= die.x_max && core.y_max <= die.y_max;
  if (!identity) return error(kInvalidReceipt);

  if (r.outputs.size() != std::size(kOutputs)) return error(kOutputCount);
  for (std::size_t i = 0; i < r.outputs.size(); ++i) {
    const auto& o = r.outputs[i];
    const auto& e = kOutputs[i];
    if (o.file_name != e.file_name || o.artifact_id != e.artifact_id || o.role != e.role ||
        o.artifact_schema != e.artifact_schema || o.size_bytes < 1 || o.size_bytes > e.cap || !digest(o.sha256))
      return error(kOutputRow);
  }
  if (r.inputs.size() != std::size(kInputs)) return error(kInputCount);
  for (std::size_t i = 0; i < r.inputs.size(); ++i) {
    const auto& in = r.inputs[i];
    const auto& e = kInputs[i];
    if (in.artifact_id != e.artifact_id || in.role != e.role || in.artifact_schema != e.artifact_schema ||
        !digest(in.sha256))
      return error(kInputRow);
  }
  std::vector<physical::PublicPhysicalMaterializationInput> identity_inputs;
  for (const auto& in : r.inputs) identity_inputs.push_back({in.role, in.artifact_schema, in.sha256});
  if (auto ok = physical::check_materialization_input_identity(identity_inputs, r.materialization_input_sha256); !ok)
    return std::unexpected(std::move(ok).error());

  const auto& c = r.counts;
  const std::uint64_t blockage_sum = std::uint64_t{c.placement_blockages} + c.routing_blockages;
  if (blockage_sum > std::numeric_limits<std::uint32_t>::max()) return error(kBlockageArithmetic);
  bool counts = c.blockages == blockage_sum && c.blockages <= 4096 && c.rows <= 4096 && c.io_terminals <= 1024 &&
                c.routing_layers >= 1 && c.routing_layers <= 256 && c.instances <= 4096 && c.nets <= 65536 &&
                c.endpoints <= 262144 && c.projected_nets >= 1 && c.projected_nets <= 256 &&
                c.projected_nets <= c.nets && c.routed_segments == c.projected_wires && c.projected_wires >= 1 &&
                c.projected_wires <= 4096 && c.projected_vias == 0 && c.stage_evidence >= 1 &&
                c.stage_evidence <= 16 && c.distinct_routed_layers == 1 &&
                c.segment_blockage_work == std::uint64_t{c.blockages} * c.routed_segments &&
                c.segment_blockage_work <= 8388608 && r.input_logic.net_count == c.nets &&
                r.input_logic.cell_count <= 4096 && r.total_wire_length_dbu >= 1;
  if (!counts) return error(kCounts);
  return {};
}

std::expected<void, std::string> check_semantic_verification_output(std::string_view out, std::string_view job,
                                                                    std::string_view set) {
  if (out.empty() || out.size() > kSemanticReceiptMaxBytes) return error(kBadSize);
  if (out.back() != '\n') return error(kNoNewline);
  auto receipt = PublicPhysicalRoutedLayoutIrSemanticReceiptV0::from_json_bytes(out.substr(0, out.size() - 1));
  if (!receipt) return std::unexpected(std::move(receipt).error());
  if (physical::compact_json(*receipt) + "\n" != out) return error(kNoncanonical);
  return check_semantic_verification_receipt(*receipt, job, set);
}

Outcome read_semantic_verification_receipt(const Context& ctx, const std::string& project, const std::string& job,
                                           const std::string& set) {
  auto run = run_physical_sibling_runner(
      project, {"routed-layout-ir-semantic-verify", "--workspace-root", ".", "--job-sha256", job, "--set-sha256", set},
      std::nullopt, kPrefix, "Physical routed LayoutIR semantic verification requires the installed sibling runner");
  if (!run) return fail(std::move(run).error());
  if (run->exit_code != 0) return relay_runner_failure(ctx, *run);
  if (auto ok = check_semantic_verification_output(run->out, job, set); !ok) return fail(std::move(ok).error());
  if (auto ok = quor_base::io::write_all(ctx.fds.out, run->out); !ok) return fail(ok.error().text());
  return 0;
}

}  // namespace quor_cli::dispatch::physical_readback
