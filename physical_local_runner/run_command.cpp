#include "physical_local_runner/run_command.hpp"

#include "physical_local_runner/artifact_followup/artifact_followup.hpp"
#include "physical_local_runner/artifact_store/artifact_store.hpp"
#include "physical_local_runner/bounded_io.hpp"
#include "physical_local_runner/bounded_route_search.hpp"
#include "physical_local_runner/cli_capabilities.hpp"
#include "physical_local_runner/committed_identity/closure_identity.hpp"
#include "physical_local_runner/committed_identity/physical_identity.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/engine_results.hpp"
#include "physical_local_runner/implementation_job.hpp"
#include "physical_local_runner/job_admission.hpp"
#include "physical_local_runner/readback/output_set_readback.hpp"
#include "physical_local_runner/readback/root_pinning.hpp"
#include "physical_local_runner/route_evidence/readback.hpp"
#include "physical_local_runner/routed_layout_ir_materialization/stage_run.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/logic_netlist_verify.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/semantic_verify.hpp"
#include "physical_local_runner/route_evidence/stage_run.hpp"
#include "physical_local_runner/route_resource_accounting.hpp"
#include "physical_local_runner/route_tree_materialization.hpp"
#include "physical_local_runner/stage_worker.hpp"
#include "physical_local_runner/operation/dispatcher.hpp"
#include "physical_local_runner/operation/operation_request.hpp"
#include "physical_local_runner/optimize_detailed_route/optimize_detailed_route.hpp"
#include "physical_local_runner/verify_detailed_route/verify_detailed_route.hpp"

namespace quor_physical_local_runner {

namespace {

using Result = std::expected<void, CommandFailure>;

Result from(std::expected<void, PhysicalLocalRunnerError> r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

// The 34 single-word commands that read one document from standard input:
// the product commands through the typed dispatcher, the direct verification
// and analysis commands straight.
Result run_single_word(const PhysicalLocalRunnerCommand& command, int in, int out) {
  const CommandHandlerRow* row = find_command_handler(command.word);
  if (row == nullptr) return std::unexpected(CommandUnavailable{command.word});
  if (row->group == HandlerGroup::Product || row->group == HandlerGroup::ProductRoute) {
    if (row->rewrite_input == nullptr) return std::unexpected(CommandUnavailable{command.word});
    return from(operation::run_product_command_cli(*row, in, out));
  }
  if (row->compute == nullptr) return std::unexpected(CommandUnavailable{command.word});
  return from(run_direct_command(*row, in, out));
}

// The workspace operations behind `readback` and `committed-identities`: the
// output-set readback with its summary, and the committed identity listing.
// The readback needs the decoders of every document a set may hold; without
// them the command is not available. The listing works without them as
// long as no identity has to be re-verified.
operation::OperationBackends workspace_operations() {
  operation::OperationBackends backends;
  if (readback::output_set_document_decoders().complete()) {
    backends.readback_summary = [](const quor_base::Bytes& root, std::string_view job, std::string_view set) {
      return readback::read_physical_local_output_set_summary(root, job, set);
    };
  }
  backends.committed_identity_list =
      [](const quor_base::Bytes& root) -> std::expected<operation::CommittedIdentityListDocument,
                                                        PhysicalLocalRunnerError> {
    auto list = committed_identity::list_physical_local_committed_identities(root);
    if (!list) return std::unexpected(list.error());
    return operation::CommittedIdentityListDocument{quor_json::to_compact(*list)};
  };
  return backends;
}

Result run_workspace_operation(const PhysicalLocalRunnerCommand& command, int out) {
  const operation::OperationBackends backends = workspace_operations();
  const bool readback = command.kind == CommandKind::Readback;
  if (readback ? !backends.readback_summary : !backends.committed_identity_list) {
    return std::unexpected(CommandUnavailable{command.word});
  }
  auto request = readback ? operation::output_set_readback_request_v1(command.job_sha256, command.set_sha256)
                          : operation::committed_identity_list_request_v1();
  auto result = operation::execute_operation_v1(command.workspace_root, std::move(request), backends);
  if (!result) return std::unexpected(operation::into_runner_error(result.error()));
  // Only the payload is printed: the summary, or the identity list.
  const bool carries_summary = std::holds_alternative<PhysicalLocalReadbackSummaryV0>(result->artifact.payload);
  if (carries_summary != readback) return std::unexpected(PhysicalLocalRunnerError::InvalidJob);
  return from(write_json_line(out, operation::operation_payload_bytes(result->artifact.payload)));
}

namespace ec = quor_engine_contracts;

// The routed layout IR materialisation runs inside this process with the
// pinned root; it has no worker.
ec::EngineResultV1 run_routed_layout_ir_materialization(const ec::EngineJobV1& job, quor_base::ByteView root_path,
                                                        int root_fd) {
  return routed_layout_ir_materialization::execute_linux(job, root_path, root_fd);
}

// Publishes the committed identity of a succeeded implementation or route
// evidence closure below the pinned root. The entry itself is not printed.
std::expected<void, PhysicalLocalRunnerError> commit_succeeded_identity(PhysicalJobOperation op, int root_fd,
                                                                        const ec::EngineJobV1& job,
                                                                        const ec::EngineResultV1& result) {
  if (op == PhysicalJobOperation::RouteEvidenceClosure) {
    auto entry = committed_identity::commit_succeeded_route_evidence_closure_identity(root_fd, job, result);
    if (!entry) return std::unexpected(entry.error());
    return {};
  }
  auto entry = committed_identity::commit_succeeded_result_identity(root_fd, job, result);
  if (!entry) return std::unexpected(entry.error());
  return {};
}

// The closure identity list, and one closure entry read back: the entry
// given on standard input must be the committed one.
// A route-evidence readback prints the stage's record; whatever failed, the
// command reports the artifact invalid.
Result run_route_evidence_readback(const PhysicalLocalRunnerCommand& command, int out) {
  const auto kind = route_evidence::kind_of_readback_word(command.word);
  if (!kind) return std::unexpected(CommandUnavailable{command.word});
  auto record = route_evidence::read_route_evidence_output_set(*kind, command.workspace_root, command.job_sha256,
                                                               command.set_sha256);
  if (!record) return std::unexpected(PhysicalLocalRunnerError::ReadbackInvalidArtifact);
  return from(write_json_line(out, record->json_bytes()));
}

// Verifier kind k is the runner's error 92 + k.
PhysicalLocalRunnerError semantic_verify_error(semantic_verify::VerifyError kind) {
  return static_cast<PhysicalLocalRunnerError>(static_cast<int>(PhysicalLocalRunnerError::ReadbackInvalidIdentity) +
                                               static_cast<int>(kind));
}

Result run_routed_layout_ir_semantic_verify(const PhysicalLocalRunnerCommand& command, int out) {
  auto receipt = semantic_verify::verify_physical_routed_layout_ir_semantics(std::string_view(command.workspace_root),
                                                                             command.job_sha256, command.set_sha256);
  if (!receipt) return std::unexpected(semantic_verify_error(receipt.error()));
  return from(write_record_line(out, *receipt));
}

// Semantic kinds keep their rows; the five source kinds have rows of their own.
PhysicalLocalRunnerError logic_netlist_verify_error(const semantic_verify::LogicNetlistError& error) {
  if (const auto* kind = std::get_if<semantic_verify::VerifyError>(&error)) return semantic_verify_error(*kind);
  switch (std::get<semantic_verify::SourceKind>(error)) {
    case semantic_verify::SourceKind::SourceIo: return PhysicalLocalRunnerError::RoutedLayoutIrLogicNetlistSourceIo;
    case semantic_verify::SourceKind::SourceLimitExceeded:
      return PhysicalLocalRunnerError::RoutedLayoutIrLogicNetlistSourceLimit;
    case semantic_verify::SourceKind::SourceInvalid:
      return PhysicalLocalRunnerError::RoutedLayoutIrLogicNetlistSourceInvalidSemantic;
    case semantic_verify::SourceKind::SourceNonCanonicalJson:
      return PhysicalLocalRunnerError::RoutedLayoutIrLogicNetlistSourceNonCanonical;
    case semantic_verify::SourceKind::SourceMismatch:
      return PhysicalLocalRunnerError::RoutedLayoutIrLogicNetlistSourceMismatch;
  }
  return PhysicalLocalRunnerError::RoutedLayoutIrLogicNetlistSourceInvalidSemantic;
}

Result run_routed_layout_ir_logic_netlist_verify(const PhysicalLocalRunnerCommand& command, int in, int out) {
  auto receipt = semantic_verify::verify_physical_routed_layout_ir_logic_netlist(
      std::string_view(command.workspace_root), command.job_sha256, command.set_sha256, in);
  if (!receipt) return std::unexpected(logic_netlist_verify_error(receipt.error()));
  return from(write_record_line(out, *receipt));
}

Result run_closure_identities(const PhysicalLocalRunnerCommand& command, int out) {
  auto list = committed_identity::list_physical_route_evidence_closure_committed_identities(command.workspace_root);
  if (!list) return std::unexpected(list.error());
  return from(write_record_line(out, *list));
}

Result run_closure_identity(const PhysicalLocalRunnerCommand& command, int in, int out) {
  auto bytes = read_bounded(in, kCommittedIdentityEntryLimit);
  if (!bytes) return std::unexpected(bytes.error());
  auto given = quor_json::read<committed_identity::PhysicalRouteEvidenceClosureCommittedIdentityEntryV0>(*bytes);
  if (!given) return std::unexpected(PhysicalLocalRunnerError::CommittedIdentityInvalidRecord);
  auto entry =
      committed_identity::read_physical_route_evidence_closure_committed_identity(command.workspace_root, *given);
  if (!entry) return std::unexpected(entry.error());
  return from(write_record_line(out, *entry));
}

// Conflicting bytes and failed file operations are output failures; every
// other refusal of the store is the job's.
PhysicalLocalRunnerError map_physical_artifact_store_error(const artifact_store::PhysicalArtifactStoreError& e) {
  using K = artifact_store::PhysicalArtifactStoreErrorKind;
  switch (e.kind) {
    case K::DigestCollision:
    case K::Io: return PhysicalLocalRunnerError::OutputIo;
    case K::InvalidWorkspace:
    case K::Symlink:
    case K::NonRegularFile:
    case K::NonDirectory:
    case K::ResultTooLarge:
    case K::InvalidResult:
    case K::InvalidManifest:
    case K::EntryNotFound:
    case K::Json: return PhysicalLocalRunnerError::InvalidJob;
  }
  return PhysicalLocalRunnerError::InvalidJob;
}

// `artifact store|list|show`: one store operation, its answer on one line.
Result run_artifact(const PhysicalLocalRunnerCommand& command, int in, int out) {
  using artifact_store::PhysicalArtifactStore;
  quor_base::Bytes text;
  if (command.kind == CommandKind::ArtifactStore) {
    auto read = read_physical_artifact_result(command.source, in);
    if (!read) return std::unexpected(read.error());
    text = std::move(*read);
  }
  auto store = PhysicalArtifactStore::open(command.workspace_root);
  if (!store) return std::unexpected(map_physical_artifact_store_error(store.error()));
  switch (command.kind) {
    case CommandKind::ArtifactStore: {
      auto manifest = store->store_result_json(text);
      if (!manifest) return std::unexpected(map_physical_artifact_store_error(manifest.error()));
      return from(write_record_line(out, *manifest));
    }
    case CommandKind::ArtifactList: {
      auto manifests = store->list();
      if (!manifests) return std::unexpected(map_physical_artifact_store_error(manifests.error()));
      return from(write_record_line(out, *manifests));
    }
    default: {
      auto bytes = store->load_result_json(command.entry_id);
      if (!bytes) return std::unexpected(map_physical_artifact_store_error(bytes.error()));
      return from(write_json_line(out, *bytes));
    }
  }
}

// A follow-up on a stored entry. Its failure text is not shown: every
// refusal is the job's, except an operation this build does not carry.
Result run_artifact_followup(const PhysicalLocalRunnerCommand& command, int out) {
  namespace af = artifact_followup;
  auto request = af::artifact_followup_request_v1(static_cast<af::PhysicalArtifactFollowupOperationV1>(command.followup),
                                                  command.entry_id);
  auto result = af::execute_artifact_followup_v1(command.workspace_root, std::move(request));
  if (!result) {
    if (result.error().kind == af::PhysicalArtifactFollowupErrorKind::NotBuilt) {
      return std::unexpected(CommandUnavailable{command.word});
    }
    return std::unexpected(PhysicalLocalRunnerError::InvalidJob);
  }
  return from(write_json_line(out, af::result_json_bytes(*result)));
}

// A dedicated route stage readback prints the set's summary: any readback
// failure is an invalid artifact, a summary that cannot be counted an
// identity mismatch.
template <class Record, class Summarize>
Result print_dedicated_summary(const dedicated_route::DedicatedReadbackResult<Record>& record, Summarize summarize,
                               int out) {
  if (!record) return std::unexpected(PhysicalLocalRunnerError::ReadbackInvalidArtifact);
  auto summary = summarize(*record);
  if (!summary) return std::unexpected(PhysicalLocalRunnerError::ReadbackIdentityMismatch);
  return from(write_json_line(out, quor_json::to_compact(*summary)));
}

Result run_dedicated_readback(const PhysicalLocalRunnerCommand& command, int out) {
  const auto& root = command.workspace_root;
  const auto& job = command.job_sha256;
  const auto& set = command.set_sha256;
  switch (command.kind) {
    case CommandKind::BoundedRouteSearchReadback:
      return print_dedicated_summary(bounded_route_search::read_physical_bounded_route_search_output_set(root, job, set),
                                     &bounded_route_search::readback_summary, out);
    case CommandKind::RouteResourceAccountingReadback:
      return print_dedicated_summary(
          route_resource_accounting::read_physical_route_resource_accounting_output_set(root, job, set),
          &route_resource_accounting::readback_summary, out);
    case CommandKind::RouteTreeMaterializationReadback:
      return print_dedicated_summary(
          route_tree_materialization::read_physical_route_tree_materialization_output_set(root, job, set),
          &route_tree_materialization::readback_summary, out);
    default: break;
  }
  return std::unexpected(CommandUnavailable{command.word});
}

PhysicalLocalRunnerError root_error(readback::ReadbackError e) { return readback::readback_runner_error(e); }

Result run_execute(const PhysicalLocalRunnerCommand& command, int in, int out, const quor_base::Bytes& executable) {
  auto bytes = read_bounded(in, kEngineJobLimit);
  if (!bytes) return std::unexpected(bytes.error());
  // Admission comes before anything of the workspace is touched.
  auto job = parse_and_admit_job(*bytes);
  if (!job) return std::unexpected(job.error());
  auto root = readback::open_physical_workspace_root(command.workspace_root);
  if (!root) return std::unexpected(root_error(root.error()));
  auto identity = readback::physical_workspace_root_identity(root->get());
  if (!identity) return std::unexpected(root_error(identity.error()));

  const PhysicalJobOperation op = classify_job_operation(*job);
  const std::optional<WorkerStage> stage = worker_stage_of(op);
  // Without the runner's own path a route-evidence stage runs in this
  // process against the pinned root.
  const bool in_process = executable.empty() && route_evidence::kind_from_job(*job).has_value();
  const bool dedicated_in_process = executable.empty() && dedicated_route::stage_of_job(*job).has_value() && stage;
  ec::EngineResultV1 result =
      in_process             ? route_evidence::execute_linux(*job, command.workspace_root, root->get())
      : dedicated_in_process ? run_stage_executor(*stage, *job, command.workspace_root, root->get())
      : stage                ? execute_worker_stage(*stage, *job, command.workspace_root, executable)
                             : run_routed_layout_ir_materialization(*job, command.workspace_root, root->get());
  if (!result.validate_against(*job)) return std::unexpected(PhysicalLocalRunnerError::OutputIo);
  // A failed or cancelled job travels in its printed result.
  if (result.status != ec::EngineResultStatusV1::Succeeded) return from(write_record_line(out, result));

  if (auto same = readback::verify_physical_workspace_root_path(root->get(), *identity, command.workspace_root);
      !same) {
    return std::unexpected(root_error(same.error()));
  }
  if (op == PhysicalJobOperation::Implement || op == PhysicalJobOperation::RouteEvidenceClosure) {
    if (auto committed = commit_succeeded_identity(op, root->get(), *job, result); !committed) {
      return std::unexpected(committed.error());
    }
  }
  if (auto same = readback::verify_physical_workspace_root_path(root->get(), *identity, command.workspace_root);
      !same) {
    return std::unexpected(root_error(same.error()));
  }
  return from(write_record_line(out, result));
}

// Detailed routing of a stored global route: the rules come on standard
// input; any failure of the command itself is an inadmissible job.
Result run_optimize_detailed_route(const PhysicalLocalRunnerCommand& command, int in, int out) {
  namespace odr = optimize_detailed_route;
  auto bytes = read_bounded(in, odr::kRulesInputLimit);
  if (!bytes) return std::unexpected(bytes.error());
  auto rules = quor_json::read<odr::PhysicalOptimizeDetailedRouteRulesV1>(*bytes);
  if (!rules) return std::unexpected(PhysicalLocalRunnerError::InvalidJson);
  auto result = odr::execute_optimize_detailed_route_v1(command.workspace_root, command.entry_id, std::move(*rules));
  if (!result) return std::unexpected(PhysicalLocalRunnerError::InvalidJob);
  return from(write_json_line(out, operation::result_canonical_bytes(*result)));
}

// Verification of a stored detailed route: the rule binding comes on
// standard input, or is bound to the stored rules without reading any.
Result run_verify_detailed_route(const PhysicalLocalRunnerCommand& command, int in, int out) {
  namespace vdr = verify_detailed_route;
  std::expected<operation::PhysicalCommandResultV1, vdr::PhysicalVerifyDetailedRouteError> result;
  if (command.source_bound_rules) {
    result = vdr::execute_verify_detailed_route_source_bound_v1(command.workspace_root, command.entry_id);
  } else {
    auto bytes = read_bounded(in, vdr::kBindingInputLimit);
    if (!bytes) return std::unexpected(bytes.error());
    auto binding = quor_json::read<vdr::PhysicalVerifyDetailedRouteRuleBindingV1>(*bytes);
    if (!binding) return std::unexpected(PhysicalLocalRunnerError::InvalidJson);
    result = vdr::execute_verify_detailed_route_v1(command.workspace_root, command.entry_id, std::move(*binding));
  }
  if (!result) return std::unexpected(PhysicalLocalRunnerError::InvalidJob);
  return from(write_json_line(out, operation::result_canonical_bytes(*result)));
}

}  // namespace

Result run_command_inner(const PhysicalLocalRunnerCommand& command, int in, int out,
                         const quor_base::Bytes& executable) {
  switch (command.kind) {
    case CommandKind::Capabilities: return from(write_record_line(out, capabilities()));
    case CommandKind::CapabilitiesJson: return from(write_record_line(out, cli_capabilities()));
    case CommandKind::Execute: return run_execute(command, in, out, executable);
    case CommandKind::Readback:
    case CommandKind::CommittedIdentities: return run_workspace_operation(command, out);
    case CommandKind::ArtifactStore:
    case CommandKind::ArtifactList:
    case CommandKind::ArtifactShow: return run_artifact(command, in, out);
    case CommandKind::ArtifactFollowup: return run_artifact_followup(command, out);
    case CommandKind::OptimizeDetailedRoute: return run_optimize_detailed_route(command, in, out);
    case CommandKind::VerifyDetailedRoute: return run_verify_detailed_route(command, in, out);
    case CommandKind::RouteCongestionSummaryReadback:
    case CommandKind::RouteCongestionScreeningReadback:
    case CommandKind::RouteCenterlineProjectionReadback:
    case CommandKind::RouteDemandTrackGraphProjectionReadback:
    case CommandKind::NetDemandCommodityGraphProjectionReadback:
    case CommandKind::NetTerminalAnchorGraphProjectionReadback:
    case CommandKind::RouteSearchProblemProjectionReadback:
    case CommandKind::RouteSearchPolicyMaterializationReadback:
    case CommandKind::RouteEvidenceClosureReadback: return run_route_evidence_readback(command, out);
    case CommandKind::BoundedRouteSearchReadback:
    case CommandKind::RouteTreeMaterializationReadback:
    case CommandKind::RouteResourceAccountingReadback: return run_dedicated_readback(command, out);
    // The netlist and anchor verifications land with their own library.
    case CommandKind::RoutedLayoutIrLogicNetlistVerify: return run_routed_layout_ir_logic_netlist_verify(command, in, out);
    case CommandKind::RoutedLayoutIrTerminalAnchorVerify: return std::unexpected(CommandUnavailable{command.word});
    case CommandKind::RoutedLayoutIrSemanticVerify: return run_routed_layout_ir_semantic_verify(command, out);
    case CommandKind::RouteEvidenceClosureCommittedIdentities: return run_closure_identities(command, out);
    case CommandKind::RouteEvidenceClosureCommittedIdentity: return run_closure_identity(command, in, out);
    case CommandKind::PdnStripePlan:
    case CommandKind::OptimizeClockTree:
    case CommandKind::OptimizeGlobalRoute:
    case CommandKind::OptimizePlacement:
    case CommandKind::PlacementLegalize:
    case CommandKind::PlacementPipelineAnalyze:
    case CommandKind::PlacementPipelineManifest:
    case CommandKind::PlacementPipelineRun:
    case CommandKind::PlacementPipelineVerify:
    case CommandKind::PlacementSeedGrid:
    case CommandKind::SingleClockTree:
    case CommandKind::TwoPinManhattanRoute:
    case CommandKind::TwoPinManhattanRouteVerify:
    case CommandKind::TwoPinManhattanRouteCongestion:
    case CommandKind::TwoPinObstacleRoute:
    case CommandKind::TwoPinObstacleRouteVerify:
    case CommandKind::MultiNetObstacleRoute:
    case CommandKind::MultiNetObstacleRouteVerify:
    case CommandKind::MultiNetRouteMetrics:
    case CommandKind::TwoPinObstacleRouteBendAware:
    case CommandKind::MultiNetObstacleRouteBendAware:
    case CommandKind::MultiNetObstacleRouteBendAwareVerify:
    case CommandKind::MultiNetUniformCapacityRoute:
    case CommandKind::MultiNetUniformCapacityRouteVerify:
    case CommandKind::MultiNetEdgeCapacityRoute:
    case CommandKind::MultiNetEdgeCapacityRouteVerify:
    case CommandKind::MultiNetCongestionCostRoute:
    case CommandKind::MultiNetCongestionCostRouteVerify:
    case CommandKind::MultiNetCongestionCostRouteImprove:
    case CommandKind::MultiNetCongestionCostRouteImproveVerify:
    case CommandKind::MultiNetCongestionCostRouteImproveTwoPass:
    case CommandKind::MultiNetCongestionCostRouteImproveTwoPassVerify:
    case CommandKind::MultiNetCongestionCostRouteImproveBounded:
    case CommandKind::MultiNetCongestionCostRouteImproveBoundedVerify: return run_single_word(command, in, out);
  }
  return std::unexpected(CommandUnavailable{command.word});
}

std::string failure_line(const CommandFailure& failure) {
  if (const auto* e = std::get_if<PhysicalLocalRunnerError>(&failure)) return json_line(*e);
  const auto& unavailable = std::get<CommandUnavailable>(failure);
  return quor_local_runner::error_line(quor_local_runner::kLocalRunnerErrorSchema,
                                      category(PhysicalLocalRunnerError::Usage),
                                      "quor-physical-runner: " + unavailable.word + " is not available in this build yet");
}

std::uint8_t failure_exit_code(const CommandFailure& failure) {
  if (const auto* e = std::get_if<PhysicalLocalRunnerError>(&failure)) return exit_code(*e);
  return exit_code(PhysicalLocalRunnerError::Usage);
}

}  // namespace quor_physical_local_runner
