// The physical namespace: every placement and routing operation is one run
// of quor-physical-runner by path; the read-only verification commands hold
// their project and path arguments to strict rules before anything starts,
// and show the runner's answer only once quor has re-validated it.
#include <type_traits>

#include "base/text/text.hpp"
#include "cli/dispatch/dispatch.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/dispatch/physical_netlist.hpp"
#include "cli/dispatch/physical_readback.hpp"

namespace quor_cli::dispatch {

namespace {

constexpr std::string_view kPhysicalRunner = "quor-physical-runner";

template <class T>
struct Word;
#define QUOR_PHYSICAL_WORD(Type, text)                           \
  template <>                                                    \
  struct Word<quor_cli::physical::PhysicalCommand::Type> {                 \
    static constexpr std::string_view value = text;              \
  };
// Producers: the word alone.
QUOR_PHYSICAL_WORD(PdnStripePlan, "pdn-stripe-plan")
QUOR_PHYSICAL_WORD(OptimizeClockTree, "optimize-clock-tree")
QUOR_PHYSICAL_WORD(OptimizeGlobalRoute, "optimize-global-route")
QUOR_PHYSICAL_WORD(OptimizePlacement, "optimize-placement")
QUOR_PHYSICAL_WORD(PlacementLegalize, "placement-legalize")
QUOR_PHYSICAL_WORD(PlacementPipelineManifest, "placement-pipeline-manifest")
QUOR_PHYSICAL_WORD(PlacementPipelineRun, "placement-pipeline-run")
QUOR_PHYSICAL_WORD(PlacementSeedGrid, "placement-seed-grid")
QUOR_PHYSICAL_WORD(SingleClockTree, "single-clock-tree")
QUOR_PHYSICAL_WORD(TwoPinManhattanRoute, "two-pin-manhattan-route")
QUOR_PHYSICAL_WORD(TwoPinManhattanRouteCongestion, "two-pin-manhattan-route-congestion")
QUOR_PHYSICAL_WORD(TwoPinObstacleRoute, "two-pin-obstacle-route")
QUOR_PHYSICAL_WORD(MultiNetObstacleRoute, "multi-net-obstacle-route")
QUOR_PHYSICAL_WORD(TwoPinObstacleRouteBendAware, "two-pin-obstacle-route-bend-aware")
QUOR_PHYSICAL_WORD(MultiNetObstacleRouteBendAware, "multi-net-obstacle-route-bend-aware")
QUOR_PHYSICAL_WORD(MultiNetUniformCapacityRoute, "multi-net-uniform-capacity-route")
QUOR_PHYSICAL_WORD(MultiNetEdgeCapacityRoute, "multi-net-edge-capacity-route")
QUOR_PHYSICAL_WORD(MultiNetCongestionCostRoute, "multi-net-congestion-cost-route")
QUOR_PHYSICAL_WORD(MultiNetCongestionCostRouteImprove, "multi-net-congestion-cost-route-improve")
QUOR_PHYSICAL_WORD(MultiNetCongestionCostRouteImproveTwoPass, "multi-net-congestion-cost-route-improve-two-pass")
QUOR_PHYSICAL_WORD(MultiNetCongestionCostRouteImproveBounded, "multi-net-congestion-cost-route-improve-bounded")
// Follow-ups of one stored result.
QUOR_PHYSICAL_WORD(OptimizeDetailedRoute, "optimize-detailed-route")
QUOR_PHYSICAL_WORD(VerifyDetailedRoute, "verify-detailed-route")
QUOR_PHYSICAL_WORD(PlacementPipelineAnalyze, "placement-pipeline-analyze")
QUOR_PHYSICAL_WORD(PlacementPipelineVerify, "placement-pipeline-verify")
QUOR_PHYSICAL_WORD(TwoPinManhattanRouteVerify, "two-pin-manhattan-route-verify")
QUOR_PHYSICAL_WORD(TwoPinObstacleRouteVerify, "two-pin-obstacle-route-verify")
QUOR_PHYSICAL_WORD(MultiNetObstacleRouteVerify, "multi-net-obstacle-route-verify")
QUOR_PHYSICAL_WORD(MultiNetRouteMetrics, "multi-net-route-metrics")
QUOR_PHYSICAL_WORD(MultiNetObstacleRouteBendAwareVerify, "multi-net-obstacle-route-bend-aware-verify")
QUOR_PHYSICAL_WORD(MultiNetUniformCapacityRouteVerify, "multi-net-uniform-capacity-route-verify")
QUOR_PHYSICAL_WORD(MultiNetEdgeCapacityRouteVerify, "multi-net-edge-capacity-route-verify")
QUOR_PHYSICAL_WORD(MultiNetCongestionCostRouteVerify, "multi-net-congestion-cost-route-verify")
QUOR_PHYSICAL_WORD(MultiNetCongestionCostRouteImproveVerify, "multi-net-congestion-cost-route-improve-verify")
QUOR_PHYSICAL_WORD(MultiNetCongestionCostRouteImproveTwoPassVerify,
                   "multi-net-congestion-cost-route-improve-two-pass-verify")
QUOR_PHYSICAL_WORD(MultiNetCongestionCostRouteImproveBoundedVerify,
                   "multi-net-congestion-cost-route-improve-bounded-verify")
#undef QUOR_PHYSICAL_WORD

template <class T>
concept HasWord = requires { Word<T>::value; };

constexpr std::string_view kSemanticLabel = "Physical routed LayoutIR semantic verification";
constexpr std::string_view kClosureLabel = "Physical route-evidence closure";
constexpr std::string_view kPolicyLabel = "Physical route-search policy readback";
constexpr std::string_view kAnchorLabel = "Physical routed LayoutIR terminal-anchor verification";

// The first steps of a readback project rule set, worded with its label.
std::expected<std::string, std::string> readback_project(std::string_view path, std::string_view label,
                                                         bool byte_for_byte) {
  const std::string l(label);
  const std::string absolute = l + " project must be absolute";
  const std::string inspect = "cannot inspect " + l + " project: ";
  const std::string real = l + " project must be a real directory";
  const std::string resolve = "cannot resolve " + l + " project: ";
  const std::string canonical = l + " project must be canonical and contain no symlink boundary";
  ProjectRuleTexts texts{absolute, inspect, real, resolve, canonical, byte_for_byte};
  return pin_project(path, texts);
}

std::expected<std::string, std::string> readback_project_utf8(std::string_view path, std::string_view label,
                                                              bool byte_for_byte) {
  auto canonical = readback_project(path, label, byte_for_byte);
  if (!canonical) return canonical;
  if (!quor_base::text::valid_utf8(*canonical))
    return std::unexpected(std::string(label) + " project path must be UTF-8");
  return canonical;
}

}  // namespace

std::expected<std::string, std::string> check_physical_relative_path(std::string_view path, std::string_view label) {
  const std::string l(label);
  if (path.empty() || path.size() > kProjectRelativeMaxBytes)
    return std::unexpected(l + " path must contain 1..=" + std::to_string(kProjectRelativeMaxBytes) + " UTF-8 bytes");
  auto ascii_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path[0] == '/' || path.find('\\') != std::string_view::npos ||
      (path.size() >= 2 && ascii_letter(path[0]) && path[1] == ':'))
    return std::unexpected(l + " path must use slash-relative project syntax");
  if (has_control_character(path)) return std::unexpected(l + " path must not contain control characters");
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    auto slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.size() > kProjectRelativeMaxComponents)
    return std::unexpected(l + " path must contain at most " + std::to_string(kProjectRelativeMaxComponents) +
                           " components");
  for (auto part : parts) {
    if (part.empty() || part == "." || part == "..")
      return std::unexpected(l + " path must contain only nonempty normal components");
    if (part.size() > kProjectRelativeComponentMaxBytes)
      return std::unexpected(l + " path components must not exceed " +
                             std::to_string(kProjectRelativeComponentMaxBytes) + " UTF-8 bytes");
  }
  return std::string(path);
}

std::expected<void, std::string> check_terminal_anchor_arguments(
    const quor_cli::physical::PhysicalRoutedLayoutIrTerminalAnchorVerifyArgs& a) {
  if (has_control_character(a.project))
    return std::unexpected(std::string(kAnchorLabel) + " project must not contain control characters");
  auto canonical = readback_project(a.project, kAnchorLabel, true);
  if (!canonical) return std::unexpected(std::move(canonical).error());
  auto source = check_physical_relative_path(a.source_logic_netlist, "Physical terminal-anchor source LogicNetlist");
  if (!source) return std::unexpected(std::move(source).error());
  auto graph =
      check_physical_relative_path(a.route_demand_track_graph, "Physical terminal-anchor route-demand track graph");
  if (!graph) return std::unexpected(std::move(graph).error());
  auto tree = check_physical_relative_path(a.route_tree, "Physical terminal-anchor route tree");
  if (!tree) return std::unexpected(std::move(tree).error());
  if (*source == *graph || *source == *tree || *graph == *tree)
    return std::unexpected(std::string("Physical terminal-anchor source paths must be distinct"));
  if (!quor_base::text::valid_utf8(*canonical))
    return std::unexpected(std::string(kAnchorLabel) + " project path must be UTF-8");
  return {};
}

Outcome run_physical_command(const Context& ctx, quor_cli::physical::PhysicalCommand command) {
  using P = quor_cli::physical::PhysicalCommand;
  const std::string program(kPhysicalRunner);
  return std::visit(
      [&](auto& c) -> Outcome {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, P::Capabilities>) {
          return run_engine(ctx, "physical", "capabilities", program, "--capabilities-json", {}, std::nullopt);
        } else if constexpr (std::is_same_v<T, P::RoutedLayoutIrSemanticVerify>) {
          auto canonical = readback_project_utf8(c.args.project, kSemanticLabel, false);
          if (!canonical) return fail(canonical.error());
          return physical_readback::read_semantic_verification_receipt(ctx, *canonical, c.args.job_sha256,
                                                                       c.args.set_sha256);
        } else if constexpr (std::is_same_v<T, P::RoutedLayoutIrLogicNetlistVerify>) {
          auto canonical = readback_project_utf8(c.args.project, kSemanticLabel, false);
          if (!canonical) return fail(canonical.error());
          return physical_readback::verify_logic_netlist_receipt(ctx, *canonical, c.args.job_sha256,
                                                                 c.args.set_sha256);
        } else if constexpr (std::is_same_v<T, P::RouteSearchPolicyMaterializationReadback>) {
          auto canonical = readback_project_utf8(c.args.project, kPolicyLabel, true);
          if (!canonical) return fail(canonical.error());
          return physical_readback::read_route_search_policy_receipt(ctx, *canonical, c.args.job_sha256,
                                                                     c.args.set_sha256);
        } else if constexpr (std::is_same_v<T, P::RoutedLayoutIrTerminalAnchorVerify>) {
          if (auto ok = check_terminal_anchor_arguments(c.args); !ok) return fail(ok.error());
          // The rules above made the project equal to its canonical form.
          return physical_readback::read_terminal_anchor_receipt(ctx, c.args.project, c.args.job_sha256,
                                                                 c.args.set_sha256, c.args.source_logic_netlist,
                                                                 c.args.route_demand_track_graph, c.args.route_tree);
        } else if constexpr (std::is_same_v<T, P::RouteEvidenceClosure>) {
          const std::string& project = std::visit([](auto& form) -> const std::string& { return form.project; },
                                                  c.args.choice);
          auto canonical = readback_project_utf8(project, kClosureLabel, false);
          if (!canonical) return fail(canonical.error());
          std::optional<std::string> key;
          if (auto* read = std::get_if<quor_cli::physical::PhysicalRouteEvidenceClosureCommand::Read>(&c.args.choice))
            key = read->identity_key_sha256;
          return physical_readback::run_route_evidence_closure(ctx, *canonical, key);
        } else if constexpr (std::is_same_v<T, P::Artifact>) {
          return run_local_artifact_command(ctx, "physical", program, "--workspace-root", std::move(c.args));
        } else if constexpr (std::is_same_v<T, P::Run>) {
          const auto& words = c.args.engine_args;
          if (words.empty()) return fail("legacy local engine operation is required after `--`");
          const std::string& first = words.front();
          if (first != "execute" && first != "capabilities" && first != "--capabilities-json")
            return fail("legacy local engine operation `" + first + "` is not in the public allowlist");
          return run_engine_args(ctx, "physical", "run", program, std::nullopt, std::move(c.args));
        } else {
          static_assert(HasWord<T>, "every physical operation has its word");
          constexpr std::string_view word = Word<T>::value;
          if constexpr (std::is_same_v<decltype(c.args), quor_cli::physical::PhysicalArtifactFollowupArgs>) {
            std::vector<std::string> args{"--workspace-root", ".", "--entry-id", c.args.entry_id};
            if constexpr (std::is_same_v<T, P::VerifyDetailedRoute>) args.emplace_back("--source-bound-rules");
            return run_engine(ctx, "physical", word, program, std::string(word), std::move(args),
                              c.args.project.project);
          } else {
            return run_engine(ctx, "physical", word, program, std::string(word), {}, c.args.project);
          }
        }
      },
      command.choice);
}

}  // namespace quor_cli::dispatch
