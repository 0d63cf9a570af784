#include "physical_local_runner/command.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "base/args/args.hpp"
#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"

namespace quor_physical_local_runner {

namespace {

using quor_base::Bytes;
using quor_base::args::FormPart;
using quor_base::args::Slot;
using Kind = CommandKind;
using Parsed = std::expected<PhysicalLocalRunnerCommand, PhysicalLocalRunnerError>;

constexpr std::size_t kSourcePathMaxBytes = 4096;
constexpr std::size_t kSourcePathMaxSegments = 64;
constexpr std::size_t kSourcePathSegmentLimit = 256;  // a segment must be shorter

struct WordForm {
  std::string_view word;
  Kind kind;
};

// Commands that are their only argument.
constexpr std::array<WordForm, 36> kSingleWords{{
    {"capabilities", Kind::Capabilities},
    {"--capabilities-json", Kind::CapabilitiesJson},
    {"pdn-stripe-plan", Kind::PdnStripePlan},
    {"optimize-clock-tree", Kind::OptimizeClockTree},
    {"optimize-global-route", Kind::OptimizeGlobalRoute},
    {"optimize-placement", Kind::OptimizePlacement},
    {"placement-legalize", Kind::PlacementLegalize},
    {"placement-pipeline-analyze", Kind::PlacementPipelineAnalyze},
    {"placement-pipeline-manifest", Kind::PlacementPipelineManifest},
    {"placement-pipeline-run", Kind::PlacementPipelineRun},
    {"placement-pipeline-verify", Kind::PlacementPipelineVerify},
    {"placement-seed-grid", Kind::PlacementSeedGrid},
    {"single-clock-tree", Kind::SingleClockTree},
    {"two-pin-manhattan-route", Kind::TwoPinManhattanRoute},
    {"two-pin-manhattan-route-verify", Kind::TwoPinManhattanRouteVerify},
    {"two-pin-manhattan-route-congestion", Kind::TwoPinManhattanRouteCongestion},
    {"two-pin-obstacle-route", Kind::TwoPinObstacleRoute},
    {"two-pin-obstacle-route-verify", Kind::TwoPinObstacleRouteVerify},
    {"multi-net-obstacle-route", Kind::MultiNetObstacleRoute},
    {"multi-net-obstacle-route-verify", Kind::MultiNetObstacleRouteVerify},
    {"multi-net-route-metrics", Kind::MultiNetRouteMetrics},
    {"two-pin-obstacle-route-bend-aware", Kind::TwoPinObstacleRouteBendAware},
    {"multi-net-obstacle-route-bend-aware", Kind::MultiNetObstacleRouteBendAware},
    {"multi-net-obstacle-route-bend-aware-verify", Kind::MultiNetObstacleRouteBendAwareVerify},
    {"multi-net-uniform-capacity-route", Kind::MultiNetUniformCapacityRoute},
    {"multi-net-uniform-capacity-route-verify", Kind::MultiNetUniformCapacityRouteVerify},
    {"multi-net-edge-capacity-route", Kind::MultiNetEdgeCapacityRoute},
    {"multi-net-edge-capacity-route-verify", Kind::MultiNetEdgeCapacityRouteVerify},
    {"multi-net-congestion-cost-route", Kind::MultiNetCongestionCostRoute},
    {"multi-net-congestion-cost-route-verify", Kind::MultiNetCongestionCostRouteVerify},
    {"multi-net-congestion-cost-route-improve", Kind::MultiNetCongestionCostRouteImprove},
    {"multi-net-congestion-cost-route-improve-verify", Kind::MultiNetCongestionCostRouteImproveVerify},
    {"multi-net-congestion-cost-route-improve-two-pass", Kind::MultiNetCongestionCostRouteImproveTwoPass},
    {"multi-net-congestion-cost-route-improve-two-pass-verify",
     Kind::MultiNetCongestionCostRouteImproveTwoPassVerify},
    {"multi-net-congestion-cost-route-improve-bounded", Kind::MultiNetCongestionCostRouteImproveBounded},
    {"multi-net-congestion-cost-route-improve-bounded-verify",
     Kind::MultiNetCongestionCostRouteImproveBoundedVerify},
}};

// "<word> --workspace-root ROOT"
constexpr std::array<WordForm, 4> kRootWords{{
    {"execute", Kind::Execute},
    {"committed-identities", Kind::CommittedIdentities},
    {"route-evidence-closure-committed-identities", Kind::RouteEvidenceClosureCommittedIdentities},
    {"route-evidence-closure-committed-identity", Kind::RouteEvidenceClosureCommittedIdentity},
}};

// "<word> --workspace-root ROOT --job-sha256 JOB --set-sha256 SET"
constexpr std::array<WordForm, 13> kReadbackWords{{
    {"readback", Kind::Readback},
    {"bounded-route-search-readback", Kind::BoundedRouteSearchReadback},
    {"route-tree-materialization-readback", Kind::RouteTreeMaterializationReadback},
    {"route-resource-accounting-readback", Kind::RouteResourceAccountingReadback},
    {"route-congestion-summary-readback", Kind::RouteCongestionSummaryReadback},
    {"route-congestion-screening-readback", Kind::RouteCongestionScreeningReadback},
    {"route-centerline-projection-readback", Kind::RouteCenterlineProjectionReadback},
    {"route-demand-track-graph-projection-readback", Kind::RouteDemandTrackGraphProjectionReadback},
    {"net-demand-commodity-graph-projection-readback", Kind::NetDemandCommodityGraphProjectionReadback},
    {"net-terminal-anchor-graph-projection-readback", Kind::NetTerminalAnchorGraphProjectionReadback},
    {"route-search-problem-projection-readback", Kind::RouteSearchProblemProjectionReadback},
    {"route-search-policy-materialization-readback", Kind::RouteSearchPolicyMaterializationReadback},
    {"route-evidence-closure-readback", Kind::RouteEvidenceClosureReadback},
}};

template <std::size_t N>
std::optional<Kind> lookup(const std::array<WordForm, N>& table, std::string_view word) {
  for (const WordForm& f : table) {
    if (f.word == word) return f.kind;
  }
  return std::nullopt;
}

std::unexpected<PhysicalLocalRunnerError> usage() { return std::unexpected(PhysicalLocalRunnerError::Usage); }

PhysicalLocalRunnerCommand command(Kind kind, std::string_view word, std::string_view root = {}) {
  PhysicalLocalRunnerCommand c;
  c.kind = kind;
  c.word = std::string(word);
  c.workspace_root = Bytes(root);
  return c;
}

std::optional<std::vector<std::string_view>> match(std::span<const Bytes> args,
                                                   std::initializer_list<FormPart> form) {
  return quor_base::args::match_form(args, std::span<const FormPart>(form.begin(), form.size()));
}

// Stores an identity argument into `out`, or reports it malformed.
bool take_identity(std::string_view arg, std::string& out) {
  auto id = parse_readback_sha256(arg);
  if (!id) return false;
  out = std::move(*id);
  return true;
}

Parsed with_entry(PhysicalLocalRunnerCommand c, std::string_view entry) {
  if (!take_identity(entry, c.entry_id)) return std::unexpected(PhysicalLocalRunnerError::ReadbackInvalidIdentity);
  return c;
}

Parsed with_job_and_set(PhysicalLocalRunnerCommand c, std::string_view job, std::string_view set) {
  if (!take_identity(job, c.job_sha256) || !take_identity(set, c.set_sha256)) {
    return std::unexpected(PhysicalLocalRunnerError::ReadbackInvalidIdentity);
  }
  return c;
}

Parsed parse_one(std::span<const Bytes> args) {
  if (auto kind = lookup(kSingleWords, args[0])) return command(*kind, args[0]);
  return usage();
}

Parsed parse_two(std::span<const Bytes> args) {
  if (match(args, {"artifact", "list"})) return command(Kind::ArtifactList, "artifact", ".");
  return usage();
}

Parsed parse_three(std::span<const Bytes> args) {
  if (auto m = match(args, {"artifact", "store", Slot::Any})) {
    PhysicalLocalRunnerCommand c = command(Kind::ArtifactStore, "artifact", ".");
    c.source = Bytes((*m)[0]);
    return c;
  }
  if (auto m = match(args, {"artifact", "show", Slot::Any})) {
    return with_entry(command(Kind::ArtifactShow, "artifact", "."), (*m)[0]);
  }
  if (auto kind = lookup(kRootWords, args[0])) {
    if (auto m = match(args, {args[0], "--workspace-root", Slot::NonEmpty})) return command(*kind, args[0], (*m)[0]);
  }
  return usage();
}

Parsed parse_four(std::span<const Bytes> args) {
  if (auto m = match(args, {"artifact", "list", "--workspace-root", Slot::NonEmpty})) {
    return command(Kind::ArtifactList, "artifact", (*m)[0]);
  }
  return usage();
}

Parsed parse_five(std::span<const Bytes> args) {
  if (auto m = match(args, {"artifact", "store", "--workspace-root", Slot::NonEmpty, Slot::Any})) {
    PhysicalLocalRunnerCommand c = command(Kind::ArtifactStore, "artifact", (*m)[0]);
    c.source = Bytes((*m)[1]);
    return c;
  }
  if (auto m = match(args, {"artifact", "show", "--workspace-root", Slot::NonEmpty, Slot::Any})) {
    return with_entry(command(Kind::ArtifactShow, "artifact", (*m)[0]), (*m)[1]);
  }
  auto entry_form = match(args, {args[0], "--workspace-root", Slot::NonEmpty, "--entry-id", Slot::Any});
  if (!entry_form) return usage();
  const std::string_view root = (*entry_form)[0];
  const std::string_view entry = (*entry_form)[1];
  if (args[0] == "optimize-detailed-route") return with_entry(command(Kind::OptimizeDetailedRoute, args[0], root), entry);
  if (args[0] == "verify-detailed-route") return with_entry(command(Kind::VerifyDetailedRoute, args[0], root), entry);
  for (std::size_t i = 0; i < kFollowupCommands.size(); ++i) {
    if (args[0] == kFollowupCommands[i]) {
      PhysicalLocalRunnerCommand c = command(Kind::ArtifactFollowup, args[0], root);
      c.followup = static_cast<std::uint8_t>(i);
      return with_entry(std::move(c), entry);
    }
  }
  return usage();
}

Parsed parse_six(std::span<const Bytes> args) {
  if (auto m = match(args, {"verify-detailed-route", "--workspace-root", Slot::NonEmpty, "--entry-id", Slot::Any,
                            "--source-bound-rules"})) {
    PhysicalLocalRunnerCommand c = command(Kind::VerifyDetailedRoute, args[0], (*m)[0]);
    c.source_bound_rules = true;
    return with_entry(std::move(c), (*m)[1]);
  }
  return usage();
}

Parsed parse_seven(std::span<const Bytes> args) {
  if (auto kind = lookup(kReadbackWords, args[0])) {
    auto m = match(args, {args[0], "--workspace-root", Slot::NonEmpty, "--job-sha256", Slot::Any, "--set-sha256",
                          Slot::Any});
    if (!m) return usage();
    return with_job_and_set(command(*kind, args[0], (*m)[0]), (*m)[1], (*m)[2]);
  }
  std::optional<Kind> kind;
  if (args[0] == "routed-layout-ir-semantic-verify") kind = Kind::RoutedLayoutIrSemanticVerify;
  if (args[0] == "routed-layout-ir-logic-netlist-verify") kind = Kind::RoutedLayoutIrLogicNetlistVerify;
  if (!kind) return usage();
  auto m = match(args, {args[0], "--workspace-root", ".", "--job-sha256", Slot::Any, "--set-sha256", Slot::Any});
  if (!m) return usage();
  return with_job_and_set(command(*kind, args[0], "."), (*m)[0], (*m)[1]);
}

Parsed parse_thirteen(std::span<const Bytes> args) {
  auto m = match(args, {"routed-layout-ir-terminal-anchor-verify", "--workspace-root", ".", "--job-sha256", Slot::Any,
                        "--set-sha256", Slot::Any, "--source-logic-netlist", Slot::Any,
                        "--route-demand-track-graph", Slot::Any, "--route-tree", Slot::Any});
  if (!m) return usage();
  const std::string_view netlist = (*m)[2], graph = (*m)[3], tree = (*m)[4];
  // Distinct paths first, then each path in order; all before the identities.
  if (netlist == graph || netlist == tree || graph == tree) return usage();
  if (!is_source_path(netlist) || !is_source_path(graph) || !is_source_path(tree)) return usage();
  PhysicalLocalRunnerCommand c = command(Kind::RoutedLayoutIrTerminalAnchorVerify, args[0], ".");
  c.source_logic_netlist = Bytes(netlist);
  c.route_demand_track_graph = Bytes(graph);
  c.route_tree = Bytes(tree);
  return with_job_and_set(std::move(c), (*m)[0], (*m)[1]);
}

bool is_control_scalar_start(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x20 || b == 0x7F) return true;
  // U+0080..U+009F are encoded C2 80..C2 9F.
  return b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

}  // namespace

std::expected<std::string, PhysicalLocalRunnerError> parse_readback_sha256(std::string_view arg) {
  if (!quor_base::hash::is_lower_sha256_hex(arg)) {
    return std::unexpected(PhysicalLocalRunnerError::ReadbackInvalidIdentity);
  }
  return std::string(arg);
}

bool is_source_path(std::string_view path) {
  if (path.empty() || path.size() > kSourcePathMaxBytes || !quor_base::text::valid_utf8(path)) return false;
  if (path.front() == '/') return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || is_control_scalar_start(path, i)) return false;
  }
  auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') return false;
  std::size_t segments = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('/', start);
    std::string_view seg = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (seg.empty() || seg == "." || seg == ".." || seg.size() >= kSourcePathSegmentLimit) return false;
    if (++segments > kSourcePathMaxSegments) return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

std::expected<PhysicalLocalRunnerCommand, PhysicalLocalRunnerError> parse_command(std::span<const Bytes> args) {
  switch (args.size()) {
    case 1: return parse_one(args);
    case 2: return parse_two(args);
    case 3: return parse_three(args);
    case 4: return parse_four(args);
    case 5: return parse_five(args);
    case 6: return parse_six(args);
    case 7: return parse_seven(args);
    case 13: return parse_thirteen(args);
    default: return usage();
  }
}

}  // namespace quor_physical_local_runner
