#include "physical_local_runner/route_evidence/stage_run.hpp"

#include <chrono>
#include <limits>
#include <tuple>
#include <utility>

#include "base/hash/sha256.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "eda_artifacts/physical_net_demand.hpp"
#include "eda_artifacts/physical_net_terminal.hpp"
#include "eda_artifacts/physical_pin_track_access.hpp"
#include "eda_artifacts/physical_preflight.hpp"
#include "eda_artifacts/physical_route_centerline_projection.hpp"
#include "eda_artifacts/physical_route_congestion_screening.hpp"
#include "eda_artifacts/physical_route_congestion_summary.hpp"
#include "eda_artifacts/physical_route_resource_accounting.hpp"
#include "eda_artifacts/physical_route_search_policy.hpp"
#include "eda_artifacts/physical_route_demand.hpp"
#include "eda_artifacts/physical_route_evidence_closure.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"
#include "eda_artifacts/physical_route_tree.hpp"
#include "local_runner/runtime/output_set.hpp"
#include "local_runner/runtime/workspace_input.hpp"
#include "physical_local_runner/engine_results.hpp"
#include "physical_local_runner/implementation_run.hpp"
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

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;
namespace rt = quor_local_runner::runtime;
namespace ea = quor_eda_artifacts;
using quor_base::Bytes;
using quor_base::ByteView;
using K = RouteEvidenceKind;

namespace {

using Refs = std::vector<const ec::EngineArtifactRefV1*>;
using JobCheck = std::expected<Refs, std::string>;

// The bridge's validation outcome as the stage reports it: stages 0 to 4 by
// the failed variant, the others as an input failure.
template <class Result, class... Members>
JobCheck job_check_of(K kind, const Result& checked, Members... members) {
  if (!checked) {
    if (auto code = bridge_variant_code(kind, static_cast<std::size_t>(checked.error().kind));
        code && index_of(kind) <= index_of(K::RouteSearchPolicyMaterialization)) {
      return std::unexpected(std::move(*code));
    }
    return std::unexpected(failure_code(kind, "input"));
  }
  return Refs{((*checked).*members)...};
}

// A stage's code for a bridge refusal: its variant's word after the prefix,
// or the bare prefix when the word is empty.
std::string bridge_code(K kind, std::string_view word) {
  std::string code(stage_of(kind).failure_prefix);
  if (!word.empty()) code.append("_").append(word);
  return code;
}

// After the bridge computed: the stage decodes its inputs (in position
// order) and the computed document itself, checks one against the others
// and writes the document's canonical bytes.
template <class Output, class... Inputs, class Cross, std::size_t... I>
std::expected<ComputedArtifact, std::string> checked_impl(K kind, br::PhysicalBridgeOutputV0 output,
                                                          std::span<const Bytes> inputs, Cross cross,
                                                          std::index_sequence<I...>) {
  std::tuple<quor_json::Result<Inputs>...> decoded{Inputs::read_json(inputs[I])...};
  if (!(std::get<I>(decoded).has_value() && ...)) return std::unexpected(failure_code(kind, "input"));
  auto document = Output::read_json(output.bytes);
  if (!document) return std::unexpected(failure_code(kind, ""));
  if (!cross(*document, *std::get<I>(decoded)...)) return std::unexpected(failure_code(kind, ""));
  auto canonical = document->canonical_json_bytes();
  if (!canonical) return std::unexpected(failure_code(kind, ""));
  return ComputedArtifact{std::move(output), Bytes(std::move(*canonical))};
}

template <class Output, class... Inputs, class Cross>
std::expected<ComputedArtifact, std::string> checked(K kind, br::PhysicalBridgeOutputV0 output,
                                                     std::span<const Bytes> inputs, Cross cross) {
  return checked_impl<Output, Inputs...>(kind, std::move(output), inputs, cross, std::index_sequence_for<Inputs...>{});
}

template <class Input, class Output, class Cross>
std::expected<ComputedArtifact, std::string> checked_single_input(K kind, br::PhysicalBridgeOutputV0 output,
                                                                  ByteView input, Cross cross) {
  const std::array<Bytes, 1> one{Bytes(input)};
  return checked<Output, Input>(kind, std::move(output), one, cross);
}

using TrackGraph = ea::physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;
using CommodityGraph = ea::physical_net_demand::PhysicalSyntheticNetDemandCommodityGraphV0;
using AnchorGraph = ea::physical_net_terminal::PhysicalSyntheticNetTerminalAnchorGraphV0;
using Layout = ea::layout_ir::LayoutIrV0;

std::expected<ComputedArtifact, std::string> compute_track_graph(const ec::EngineJobV1& job,
                                                                 std::span<const Bytes> inputs) {
  namespace s = br::route_demand_track_graph_projection_job;
  constexpr K kind = K::RouteDemandTrackGraphProjection;
  auto out = s::execute_physical_route_demand_track_graph_projection_job(job, inputs[0], inputs[1]);
  if (!out) return std::unexpected(bridge_code(kind, s::code_word(out.error().kind)));
  return checked<TrackGraph, ea::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0,
                 ea::PhysicalSyntheticTrackViaProcessTargetV0>(
      kind, std::move(*out), inputs, [](const auto& graph, const auto& qualification, const auto& target) {
        return graph.validate_against_inputs(qualification, target).has_value();
      });
}

std::expected<ComputedArtifact, std::string> compute_commodity_graph(const ec::EngineJobV1& job,
                                                                     std::span<const Bytes> inputs) {
  namespace s = br::net_demand_commodity_graph_projection_job;
  constexpr K kind = K::NetDemandCommodityGraphProjection;
  auto out = s::execute_physical_net_demand_commodity_graph_projection_job(job, inputs[0], inputs[1]);
  if (!out) return std::unexpected(bridge_code(kind, s::code_word(out.error().kind)));
  return checked<CommodityGraph, ea::LogicNetlist, TrackGraph>(
      kind, std::move(*out), inputs, [](const auto& graph, const auto& netlist, const auto& track_graph) {
        return graph.validate_against_inputs(netlist, track_graph).has_value();
      });
}

std::expected<ComputedArtifact, std::string> compute_anchor_graph(const ec::EngineJobV1& job,
                                                                  std::span<const Bytes> inputs) {
  namespace s = br::net_terminal_anchor_graph_projection_job;
  constexpr K kind = K::NetTerminalAnchorGraphProjection;
  auto out = s::execute_physical_net_terminal_anchor_graph_projection_job(job, inputs[0], inputs[1], inputs[2]);
  if (!out) return std::unexpected(bridge_code(kind, s::code_word(out.error().kind)));
  return checked<AnchorGraph, Layout, TrackGraph, CommodityGraph>(
      kind, std::move(*out), inputs,
      [](const auto& graph, const auto& layout, const auto& track_graph, const auto& commodity_graph) {
        return graph.validate_against_inputs(layout, track_graph, commodity_graph).has_value();
      });
}

std::expected<ComputedArtifact, std::string> compute_problem(const ec::EngineJobV1& job,
                                                             std::span<const Bytes> inputs) {
  namespace s = br::route_search_problem_projection_job;
  constexpr K kind = K::RouteSearchProblemProjection;
  auto out =
      s::execute_physical_route_search_problem_projection_job(job, inputs[0], inputs[1], inputs[2], inputs[3]);
  if (!out) return std::unexpected(bridge_code(kind, s::code_word(out.error().kind)));
  return checked<ea::physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0, Layout, TrackGraph,
                 CommodityGraph, AnchorGraph>(
      kind, std::move(*out), inputs,
      [](const auto& problem, const auto& layout, const auto& track_graph, const auto& commodity_graph,
         const auto& anchor_graph) {
        return problem.validate_against_inputs(layout, track_graph, commodity_graph, anchor_graph).has_value();
      });
}

std::expected<ComputedArtifact, std::string> compute_centerline(const ec::EngineJobV1& job,
                                                                std::span<const Bytes> inputs) {
  namespace s = br::route_centerline_projection_job;
  constexpr K kind = K::RouteCenterlineProjection;
  auto out = s::execute_physical_route_centerline_projection_job(job, inputs[0], inputs[1], inputs[2], inputs[3]);
  if (!out) return std::unexpected(failure_code(kind, ""));
  return checked<ea::physical_route_centerline_projection::PhysicalSyntheticRouteCenterlineProjectionV0,
                 ea::physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0,
                 ea::physical_route_tree::PhysicalSyntheticRouteTreeV0,
                 ea::physical_route_congestion_summary::PhysicalSyntheticRouteCongestionSummaryV0,
                 ea::physical_route_congestion_screening::PhysicalSyntheticRouteCongestionScreeningCertificateV0>(
      kind, std::move(*out), inputs, [](const auto& projection, const auto& graph, const auto& tree,
                                        const auto& summary, const auto& certificate) {
        return projection.validate_against_inputs(graph, tree, summary, certificate).has_value();
      });
}

// The closure's relation to its inputs is the bridge's alone to check.
std::expected<ComputedArtifact, std::string> compute_closure(const ec::EngineJobV1& job,
                                                             std::span<const Bytes> inputs) {
  namespace s = br::route_evidence_closure_job;
  constexpr K kind = K::RouteEvidenceClosure;
  auto out = s::execute_physical_route_evidence_closure_job(job, inputs[0], inputs[1], inputs[2]);
  if (!out) return std::unexpected(bridge_code(kind, s::code_word(out.error())));
  return checked<ea::physical_route_evidence_closure::PhysicalSyntheticRouteEvidenceClosureV0>(
      kind, std::move(*out), inputs, [](const auto&) { return true; });
}

std::expected<ComputedArtifact, std::string> compute_policy(const ec::EngineJobV1& job,
                                                            std::span<const Bytes> inputs) {
  namespace s = br::route_search_policy_materialization_job;
  constexpr K kind = K::RouteSearchPolicyMaterialization;
  auto out = s::execute_physical_route_search_policy_materialization_job(job, inputs[0]);
  if (!out) return std::unexpected(bridge_code(kind, s::code_word(out.error().kind)));
  return checked_single_input<ea::physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0,
                              ea::physical_route_search_policy::PhysicalSyntheticRouteSearchPolicyV0>(
      kind, std::move(*out), inputs[0],
      [](const auto& policy, const auto& problem) { return policy.validate_against_problem(problem).has_value(); });
}

std::expected<ComputedArtifact, std::string> compute_summary(const ec::EngineJobV1& job,
                                                             std::span<const Bytes> inputs) {
  namespace s = br::route_congestion_summary_job;
  constexpr K kind = K::RouteCongestionSummary;
  auto out = s::execute_physical_route_congestion_summary_job(job, inputs[0]);
  if (!out) return std::unexpected(failure_code(kind, ""));
  return checked_single_input<ea::physical_route_resource_accounting::PhysicalSyntheticRouteResourceAccountingV0,
                              ea::physical_route_congestion_summary::PhysicalSyntheticRouteCongestionSummaryV0>(
      kind, std::move(*out), inputs[0], [](const auto& summary, const auto& accounting) {
        return summary.validate_against_accounting(accounting).has_value();
      });
}

std::expected<ComputedArtifact, std::string> compute_screening(const ec::EngineJobV1& job,
                                                               std::span<const Bytes> inputs) {
  namespace s = br::route_congestion_screening_job;
  constexpr K kind = K::RouteCongestionScreening;
  auto out = s::execute_physical_route_congestion_screening_job(job, inputs[0]);
  if (!out) return std::unexpected(bridge_code(kind, s::code_word(out.error().kind)));
  return checked_single_input<
      ea::physical_route_congestion_summary::PhysicalSyntheticRouteCongestionSummaryV0,
      ea::physical_route_congestion_screening::PhysicalSyntheticRouteCongestionScreeningCertificateV0>(
      kind, std::move(*out), inputs[0], [](const auto& certificate, const auto& summary) {
        return certificate.validate_against_summary(summary).has_value();
      });
}

// In kind order.
const RouteEvidenceComputations kComputations{
    &compute_track_graph, &compute_commodity_graph, &compute_anchor_graph,
    &compute_problem,     &compute_policy,          &compute_summary,
    &compute_screening,   &compute_centerline,      &compute_closure,
};

std::string cat3(std::string_view a, std::string_view b, std::string_view c) {
  std::string s;
  s.reserve(a.size() + b.size() + c.size());
  s.append(a).append(b).append(c);
  return s;
}

// Reaching the limit counts as exceeding it.
bool wall_time_exceeded(std::chrono::steady_clock::time_point started, std::uint64_t max_wall_time_ms) {
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const auto elapsed_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  if (elapsed_ns < 0) return false;
  constexpr std::uint64_t kNsPerMs = 1000000;
  if (max_wall_time_ms > std::numeric_limits<std::uint64_t>::max() / kNsPerMs) return false;
  return static_cast<std::uint64_t>(elapsed_ns) >= max_wall_time_ms * kNsPerMs;
}

}  // namespace

std::string_view outcome_word(Outcome outcome) {
  switch (outcome) {
    case Outcome::NotStarted: return "not_started";
    case Outcome::Attempted: return "attempted";
    case Outcome::Completed: return "completed";
    case Outcome::Cancelled: return "cancelled";
  }
  return "attempted";
}

ec::EngineExecutionProvenanceV1 provenance(K kind, std::string_view job_sha256, Outcome outcome) {
  const RouteEvidenceStage& stage = stage_of(kind);
  ec::EngineExecutionProvenanceV1 p;
  p.runner_build_id = "physical-local-runner-0.1.0-source-unqualified";
  p.engine_build_id = cat3(stage.engine_word, "-0.1.0", kBuildQualifier);
  p.resolved_placement = ec::ExecutionPlacementV1::Local;
  p.resolved_device_class = ec::DeviceClassV1::Cpu;
  p.backend_id = std::string(stage.engine_word);
  p.device_fingerprint = "host-cpu-unfingerprinted";
  p.runtime_fingerprint = cat3("linux-in-process-", stage.engine_word, "-");
  p.runtime_fingerprint.append(outcome_word(outcome));
  p.numeric_policy_id = std::string(stage.numeric_policy_id);
  p.job_sha256 = std::string(job_sha256);
  return p;
}

ec::EngineResultV1 failed(const ec::EngineJobV1& job, std::string_view code, Outcome outcome) {
  const K kind = kind_from_job(job).value_or(K::RouteCongestionSummary);
  const std::string job_sha256 = job_sha256_or_zero(job);
  ec::EngineResultV1 r =
      job_result(job, ec::EngineResultStatusV1::Failed, ec::EngineCancellationStateV1::NotRequested);
  r.failure = ec::EngineFailureV1{
      std::string(code), cat3("local ", stage_of(kind).engine_word, " execution failed within the requested boundary"),
      false};
  r.provenance = provenance(kind, job_sha256, outcome);
  return r;
}

ec::EngineResultV1 cancelled(const ec::EngineJobV1& job, K kind, std::string_view job_sha256) {
  ec::EngineResultV1 r =
      job_result(job, ec::EngineResultStatusV1::Cancelled, ec::EngineCancellationStateV1::Acknowledged);
  r.provenance = provenance(kind, job_sha256, Outcome::Cancelled);
  return r;
}

OutputSet build_output_set(K kind, std::string_view job_sha256, br::PhysicalBridgeOutputV0 bridge_output) {
  OutputSet set;
  set.manifest = stage_manifest(kind, job_sha256, bridge_output.sha256, bridge_output.bytes.size());
  set.manifest_bytes = manifest_bytes(set.manifest);
  set.set_sha256 = quor_base::hash::sha256_hex(set.manifest_bytes);
  set.job_sha256 = std::string(job_sha256);
  set.kind = kind;
  set.bridge_output = std::move(bridge_output);
  return set;
}

ec::EngineResultV1 succeeded(const ec::EngineJobV1& job, const OutputSet& set) {
  ec::EngineResultV1 r =
      job_result(job, ec::EngineResultStatusV1::Succeeded, ec::EngineCancellationStateV1::NotRequested);
  const br::PhysicalBridgeOutputV0& out = set.bridge_output;
  std::string uri = "workspace://outputs/";
  uri.append(set.job_sha256).append("/").append(set.set_sha256).append("/").append(stage_of(set.kind).file_name);
  r.outputs.push_back(ec::EngineArtifactRefV1{std::string(out.artifact_id), std::string(out.role),
                                              std::string(out.artifact_schema), std::move(uri), out.sha256});
  r.provenance = provenance(set.kind, set.job_sha256, Outcome::Completed);
  return r;
}

const RouteEvidenceComputations& route_evidence_computations() { return kComputations; }

JobCheck check_job(K kind, const ec::EngineJobV1& job) {
  switch (kind) {
    case K::RouteDemandTrackGraphProjection: {
      namespace s = br::route_demand_track_graph_projection_job;
      using R = s::PhysicalRouteDemandTrackGraphProjectionJobInputRefsV0;
      return job_check_of(kind, s::validate_physical_route_demand_track_graph_projection_job(job),
                          &R::pin_track_access_qualification, &R::track_via_process_target);
    }
    case K::NetDemandCommodityGraphProjection: {
      namespace s = br::net_demand_commodity_graph_projection_job;
      using R = s::PhysicalNetDemandCommodityGraphProjectionJobInputRefsV0;
      return job_check_of(kind, s::validate_physical_net_demand_commodity_graph_projection_job(job),
                          &R::logic_netlist, &R::route_demand_track_graph);
    }
    case K::NetTerminalAnchorGraphProjection: {
      namespace s = br::net_terminal_anchor_graph_projection_job;
      using R = s::PhysicalNetTerminalAnchorGraphProjectionJobInputRefsV0;
      return job_check_of(kind, s::validate_physical_net_terminal_anchor_graph_projection_job(job), &R::layout_ir,
                          &R::route_demand_track_graph, &R::net_demand_commodity_graph);
    }
    case K::RouteSearchProblemProjection: {
      namespace s = br::route_search_problem_projection_job;
      using R = s::PhysicalRouteSearchProblemProjectionJobInputRefsV0;
      return job_check_of(kind, s::validate_physical_route_search_problem_projection_job(job), &R::layout_ir,
                          &R::route_demand_track_graph, &R::net_demand_commodity_graph,
                          &R::net_terminal_anchor_graph);
    }
    case K::RouteSearchPolicyMaterialization: {
      namespace s = br::route_search_policy_materialization_job;
      using R = s::PhysicalRouteSearchPolicyMaterializationJobInputRefsV0;
      return job_check_of(kind, s::validate_physical_route_search_policy_materialization_job(job),
                          &R::route_search_problem);
    }
    case K::RouteCongestionSummary: {
      namespace s = br::route_congestion_summary_job;
      using R = s::PhysicalRouteCongestionSummaryJobInputRefsV0;
      return job_check_of(kind, s::validate_physical_route_congestion_summary_job(job),
                          &R::route_resource_accounting);
    }
    case K::RouteCongestionScreening: {
      namespace s = br::route_congestion_screening_job;
      using R = s::PhysicalRouteCongestionScreeningJobInputRefsV0;
      return job_check_of(kind, s::validate_physical_route_congestion_screening_job(job),
                          &R::route_congestion_summary);
    }
    case K::RouteCenterlineProjection: {
      namespace s = br::route_centerline_projection_job;
      using R = s::PhysicalRouteCenterlineProjectionJobInputRefsV0;
      return job_check_of(kind, s::validate_physical_route_centerline_projection_job(job),
                          &R::route_demand_track_graph, &R::route_tree, &R::route_congestion_summary,
                          &R::route_congestion_screening_certificate);
    }
    case K::RouteEvidenceClosure: {
      namespace s = br::route_evidence_closure_job;
      using R = s::PhysicalRouteEvidenceClosureJobInputRefsV0;
      return job_check_of(kind, s::validate_physical_route_evidence_closure_job(job), &R::route_demand_track_graph,
                          &R::route_tree, &R::route_resource_accounting);
    }
  }
  return std::unexpected(failure_code(kind, "input"));
}

std::expected<br::PhysicalBridgeOutputV0, std::string> execute_bridge(K kind, const ec::EngineJobV1& job,
                                                                      ByteView workspace_root,
                                                                      const RouteEvidenceComputations& computations) {
  auto refs = check_job(kind, job);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const RouteEvidenceStage& stage = stage_of(kind);
  if (refs->size() != stage.inputs.size()) return std::unexpected(failure_code(kind, "input"));

  // Each input within its own stage's bound, in position order; the first
  // failed read ends the run before any later input is touched. A file
  // within this bound but above the bridge's own is the bridge's to refuse.
  std::vector<Bytes> inputs;
  inputs.reserve(refs->size());
  for (std::size_t i = 0; i < refs->size(); ++i) {
    const ec::EngineArtifactRefV1* ref = (*refs)[i];
    if (ref == nullptr) return std::unexpected(failure_code(kind, "input"));
    auto bytes = rt::read_workspace_input_bounded(workspace_root, ref->uri, stage.inputs[i].read_bound);
    if (!bytes) return std::unexpected(failure_code(kind, "input"));
    inputs.push_back(std::move(*bytes));
  }

  const RouteEvidenceComputation compute = computations[index_of(kind)];
  if (compute == nullptr) return std::unexpected(failure_code(kind, ""));
  auto computed = compute(job, inputs);
  if (!computed) return std::unexpected(std::move(computed.error()));
  if (auto bad = verify_bridge_output(kind, computed->output, computed->canonical)) {
    return std::unexpected(std::move(*bad));
  }
  return std::move(computed->output);
}

std::optional<std::string> verify_bridge_output(K kind, const br::PhysicalBridgeOutputV0& output,
                                                ByteView canonical) {
  const RouteEvidenceStage& stage = stage_of(kind);
  const bool fixed_texts = output.artifact_id == stage.artifact_id && output.role == stage.artifact_role &&
                           output.artifact_schema == stage.artifact_schema &&
                           output.numeric_policy_id == stage.numeric_policy_id;
  if (!fixed_texts || quor_base::hash::sha256_hex(output.bytes) != output.sha256 ||
      ByteView(output.bytes) != canonical || canonical.empty() || canonical.size() > stage.artifact_bound) {
    return failure_code(kind, "output");
  }
  return std::nullopt;
}

ec::EngineResultV1 execute_linux_with(const ec::EngineJobV1& job, ByteView workspace_root, int pinned_root,
                                      const RouteEvidenceBackends& backends) {
  const std::optional<K> kind = kind_from_job(job);
  if (!kind) return failed(job, code::kUnsupported, Outcome::NotStarted);
  const auto started = std::chrono::steady_clock::now();
  auto job_sha256 = job.content_sha256();
  if (!job_sha256) return failed(job, failure_code(*kind, "input"), Outcome::NotStarted);
  if (deadline_elapsed(job)) return cancelled(job, *kind, *job_sha256);

  auto output = execute_bridge(*kind, job, workspace_root, *backends.computations);
  if (!output) return failed(job, output.error(), Outcome::Attempted);

  if (deadline_elapsed(job)) return cancelled(job, *kind, *job_sha256);
  if (wall_time_exceeded(started, job.resources.max_wall_time_ms)) {
    return failed(job, code::kMaxWallTime, Outcome::Attempted);
  }

  OutputSet set = build_output_set(*kind, *job_sha256, std::move(*output));
  // The artifact moves into the commit and back, so a worker under its
  // address-space limit never holds it twice.
  std::array<rt::ImmutableOutputFile, 2> files{{
      {std::string(stage_of(*kind).file_name), std::move(set.bridge_output.bytes)},
      {std::string(kManifestFileName), set.manifest_bytes},
  }};
  auto committed = rt::commit_immutable_output_set(workspace_root, set.job_sha256, set.set_sha256, files);
  set.bridge_output.bytes = std::move(files[0].bytes);
  // A different set already under this identity is the readback's to judge.
  if (!committed && committed.error() != rt::OutputSetCommitError::ExistingSetDiffers) {
    return failed(job, failure_code(*kind, "output"), Outcome::Attempted);
  }

  auto readback = read_raw_from_pinned_root(pinned_root, *kind, set.job_sha256, set.set_sha256, *backends.documents);
  if (!readback) return failed(job, readback_failure_code(readback.error()), Outcome::Attempted);
  if (!(readback->manifest == set.manifest) || readback->artifact != set.bridge_output.bytes) {
    return failed(job, failure_code(*kind, "output_conflict"), Outcome::Attempted);
  }
  return succeeded(job, set);
}

ec::EngineResultV1 execute_linux(const ec::EngineJobV1& job, ByteView workspace_root, int pinned_root) {
  return execute_linux_with(job, workspace_root, pinned_root, RouteEvidenceBackends{});
}

}  // namespace quor_physical_local_runner::route_evidence
