#include "physical_local_runner/dedicated_route/family.hpp"

#include <algorithm>

#include "physical_local_runner/engine_results.hpp"
#include "physical_local_runner/readback/root_pinning.hpp"

namespace quor_physical_local_runner::dedicated_route {

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;
namespace rt = quor_local_runner::runtime;
using quor_base::Bytes;
using quor_base::ByteView;
using E = DedicatedRouteReadbackError;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

constexpr std::array<DedicatedInput, 5> kInputs{{
    {"route_search_problem", "physical-synthetic-route-search-problem.v0", 64 * kMiB},
    {"route_search_policy", "physical-synthetic-route-search-policy.v0", 64 * kMiB},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0", 64 * kMiB},
    {"route_search_result", "physical-synthetic-bounded-route-search-result.v0", 256 * kMiB},
    {"route_tree", "physical-synthetic-route-tree.v0", 256 * kMiB},
}};

std::unexpected<E> fail(E e) { return std::unexpected(e); }

E fault(rt::ReadbackFault f) {
  switch (f) {
    case rt::ReadbackFault::Io: return E::Io;
    case rt::ReadbackFault::InexactFileSet: return E::InexactFileSet;
    case rt::ReadbackFault::Changed: return E::SnapshotChanged;
    case rt::ReadbackFault::TooLarge: return E::Io;
  }
  return E::Io;
}

constexpr std::array<std::string_view, 13> kErrorNames{
    "invalid_identity",      "invalid_workspace_root", "io",
    "inexact_file_set",      "snapshot_changed",       "invalid_manifest",
    "noncanonical_manifest", "invalid_document",       "noncanonical_document",
    "invalid_run_envelope",  "noncanonical_run_envelope", "digest_mismatch",
    "identity_mismatch"};

struct Named {
  std::string_view name;
  std::uint64_t bound;
};

std::array<Named, 3> pinned_names(DedicatedStage stage) {
  const DedicatedStageRow& row = row_of(stage);
  return {{{row.document_file_name, kDocumentBound},
           {row.envelope_file_name, kEnvelopeBound},
           {kManifestFileName, kManifestBound}}};
}

std::expected<std::vector<rt::PinnedOutputFile>, E> pin_all(const rt::PinnedOutputSet& set, DedicatedStage stage) {
  std::vector<rt::PinnedOutputFile> files;
  files.reserve(3);
  for (const Named& n : pinned_names(stage)) {
    auto f = set.pin(n.name, n.bound, rt::Strictness::OwnedPrivate);
    if (!f) return fail(fault(f.error()));
    files.push_back(std::move(*f));
  }
  return files;
}

std::expected<void, E> require_exact(const rt::PinnedOutputSet& set, DedicatedStage stage) {
  const auto names = pinned_names(stage);
  const std::array<std::string_view, 3> expected{names[0].name, names[1].name, names[2].name};
  if (auto r = set.require_exact_names(expected); !r) return fail(fault(r.error()));
  return {};
}

std::string cat(std::string_view a, std::string_view b) {
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a).append(b);
  return s;
}

}  // namespace

const std::array<DedicatedStageRow, kDedicatedStages> kDedicatedStageRows{{
    {DedicatedStage::BoundedRouteSearch, "bounded-route-search", "physical-bounded-route-search-job.v0",
     std::span<const DedicatedInput>(kInputs.data(), 3), 201326592,
     "physical.local_runner.bounded_route_search", "physical-bounded-route-search-result", "route_search_result",
     "physical-synthetic-bounded-route-search-result.v0", "physical-bounded-synthetic-track-lattice-search-exact.v0",
     "bounded-route-search-result.json", "physical-bounded-route-search-run-envelope.v0",
     "physical-bounded-route-search-run-envelope", "physical-bounded-route-search-run-envelope.json",
     "tessavirn.physical.local-bounded-route-search-output-set.v0", "physical-bounded-route-search",
     "local Physical bounded route-search execution failed within the requested boundary",
     "tessavirn.physical.local-bounded-route-search-readback-summary.v0", "quor_physical_bounded_route_search",
     "bounded_synthetic_track_lattice_search"},
    {DedicatedStage::RouteResourceAccounting, "route-resource-accounting",
     "physical-route-resource-accounting-job.v0", std::span<const DedicatedInput>(kInputs.data(), 5), 738197504,
     "physical.local_runner.route_resource_accounting", "physical-synthetic-route-resource-accounting",
     "route_resource_accounting", "physical-synthetic-route-resource-accounting.v0",
     "physical-complete-tree-unit-resource-accounting-exact.v0", "physical-synthetic-route-resource-accounting.json",
     "physical-route-resource-accounting-run-envelope.v0", "physical-route-resource-accounting-run-envelope",
     "physical-route-resource-accounting-run-envelope.json",
     "tessavirn.physical.local-route-resource-accounting-output-set.v0", "physical-route-resource-accounting",
     "local Physical route-resource accounting failed within the requested boundary",
     "tessavirn.physical.local-route-resource-accounting-readback-summary.v0",
     "quor_physical_route_resource_accounting", "complete_tree_unit_resource_accounting"},
    {DedicatedStage::RouteTreeMaterialization, "route-tree-materialization",
     "physical-route-tree-materialization-job.v0", std::span<const DedicatedInput>(kInputs.data(), 4), 469762048,
     "physical.local_runner.route_tree_materialization", "physical-synthetic-route-tree", "route_tree",
     "physical-synthetic-route-tree.v0", "physical-complete-witness-route-tree-materialization-exact.v0",
     "physical-synthetic-route-tree.json", "physical-route-tree-materialization-run-envelope.v0",
     "physical-route-tree-materialization-run-envelope", "physical-route-tree-materialization-run-envelope.json",
     "tessavirn.physical.local-route-tree-materialization-output-set.v0", "physical-route-tree-materialization",
     "local Physical route-tree materialization failed within the requested boundary",
     "tessavirn.physical.local-route-tree-materialization-readback-summary.v0",
     "quor_physical_route_tree_materialization", "complete_witness_route_tree_materialization"},
}};

std::string failure_code(DedicatedStage stage, std::string_view suffix) {
  std::string code(row_of(stage).code_prefix);
  if (!suffix.empty()) code.append("_").append(suffix);
  return code;
}

std::string engine_build_id(DedicatedStage stage) {
  return cat(row_of(stage).engine_word, cat("-0.1.0", kBuildQualifier));
}

Bytes manifest_bytes(const DedicatedRouteLocalOutputSetManifestV0& manifest) { return quor_json::to_compact(manifest); }

quor_json::Result<DedicatedRouteLocalOutputSetManifestV0> read_manifest(ByteView bytes) {
  return quor_json::read<DedicatedRouteLocalOutputSetManifestV0>(bytes);
}

DedicatedRouteLocalOutputSetManifestV0 stage_manifest(DedicatedStage stage, std::string_view job_sha256,
                                                      std::string_view document_sha256, std::uint64_t document_size,
                                                      std::string_view envelope_sha256, std::uint64_t envelope_size) {
  const DedicatedStageRow& row = row_of(stage);
  DedicatedRouteLocalOutputSetManifestV0 m;
  m.schema = std::string(row.manifest_schema);
  m.job_sha256 = std::string(job_sha256);
  m.operation_contract_id = std::string(row.contract_id);
  m.numeric_policy_id = std::string(row.numeric_policy_id);
  m.runner_version = std::string(kRunnerVersion);
  m.outputs.push_back({std::string(row.document_artifact_id), std::string(row.document_role),
                       std::string(row.document_schema), std::string(document_sha256), document_size,
                       std::string(row.document_file_name)});
  m.outputs.push_back({std::string(row.envelope_artifact_id), std::string(kRunEvidenceRole),
                       std::string(row.envelope_schema), std::string(envelope_sha256), envelope_size,
                       std::string(row.envelope_file_name)});
  return m;
}

bool runner_version_ok(std::string_view v) {
  if (v.size() < 20 || v.size() > 275 || !v.ends_with(kBuildQualifier)) return false;
  const std::string_view stem = v.substr(0, v.size() - kBuildQualifier.size());
  return std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.' || c == '_';
  });
}

bool validate_entry(const DedicatedRouteLocalOutputManifestEntryV0& entry, std::string_view artifact_id,
                    std::string_view role, std::string_view artifact_schema, std::string_view file_name,
                    std::uint64_t bound) {
  if (entry.artifact_id != artifact_id || entry.role != role || entry.artifact_schema != artifact_schema ||
      entry.file_name != file_name) {
    return false;
  }
  if (!quor_base::hash::is_lower_sha256_hex(entry.sha256)) return false;
  return entry.size_bytes >= 1 && entry.size_bytes <= bound;
}

bool validate_manifest(DedicatedStage stage, const DedicatedRouteLocalOutputSetManifestV0& m,
                       std::string_view job_sha256) {
  const DedicatedStageRow& row = row_of(stage);
  if (m.schema != row.manifest_schema) return false;
  if (m.job_sha256.size() != 64 || m.job_sha256 != job_sha256) return false;
  if (m.operation_contract_id != row.contract_id || m.numeric_policy_id != row.numeric_policy_id) return false;
  if (m.outputs.size() != 2) return false;
  if (!runner_version_ok(m.runner_version)) return false;
  return validate_entry(m.outputs[0], row.document_artifact_id, row.document_role, row.document_schema,
                        row.document_file_name, kDocumentBound) &&
         validate_entry(m.outputs[1], row.envelope_artifact_id, kRunEvidenceRole, row.envelope_schema,
                        row.envelope_file_name, kEnvelopeBound);
}

std::string_view error_name(E e) { return kErrorNames[static_cast<std::size_t>(e)]; }

DedicatedReadbackResult<void> validate_entry_bytes(const DedicatedRouteLocalOutputManifestEntryV0& entry,
                                                   ByteView bytes) {
  if (entry.size_bytes != bytes.size()) return fail(E::DigestMismatch);
  if (quor_base::hash::sha256_hex(bytes) != entry.sha256) return fail(E::DigestMismatch);
  return {};
}

DedicatedReadbackResult<PinnedDedicatedSet> PinnedDedicatedSet::open(int root, DedicatedStage stage,
                                                                     std::string_view job_sha256,
                                                                     std::string_view set_sha256) {
  if (!quor_base::hash::is_lower_sha256_hex(job_sha256) || !quor_base::hash::is_lower_sha256_hex(set_sha256)) {
    return fail(E::InvalidIdentity);
  }
  auto set = rt::PinnedOutputSet::open(root, job_sha256, set_sha256);
  if (!set) return fail(E::Io);
  if (auto r = require_exact(*set, stage); !r) return std::unexpected(r.error());
  auto files = pin_all(*set, stage);
  if (!files) return std::unexpected(files.error());

  // The manifest is small and names everything else: it is judged before
  // the large document is read.
  auto bytes = (*files)[2].read_bounded();
  if (!bytes) return fail(fault(bytes.error()));
  if (quor_base::hash::sha256_hex(*bytes) != set_sha256) return fail(E::DigestMismatch);
  auto manifest = read_manifest(*bytes);
  if (!manifest) return fail(E::InvalidManifest);
  if (!validate_manifest(stage, *manifest, job_sha256)) return fail(E::InvalidManifest);
  if (manifest_bytes(*manifest) != *bytes) return fail(E::NoncanonicalManifest);

  PinnedDedicatedSet out;
  out.stage_ = stage;
  out.set_ = std::move(*set);
  out.files_ = std::move(*files);
  out.manifest_ = std::move(*manifest);
  return out;
}

DedicatedReadbackResult<Bytes> PinnedDedicatedSet::read_document() {
  auto bytes = files_[0].read_bounded();
  if (!bytes) return fail(fault(bytes.error()));
  if (auto r = validate_entry_bytes(manifest_.outputs[0], *bytes); !r) return std::unexpected(r.error());
  return std::move(*bytes);
}

DedicatedReadbackResult<Bytes> PinnedDedicatedSet::read_envelope() {
  auto bytes = files_[1].read_bounded();
  if (!bytes) return fail(fault(bytes.error()));
  if (auto r = validate_entry_bytes(manifest_.outputs[1], *bytes); !r) return std::unexpected(r.error());
  return std::move(*bytes);
}

DedicatedReadbackResult<void> PinnedDedicatedSet::finish() const {
  for (const auto& f : files_) {
    if (auto r = f.verify_unchanged(); !r) return fail(fault(r.error()));
  }
  if (auto r = require_exact(set_, stage_); !r) return std::unexpected(r.error());
  auto fresh = pin_all(set_, stage_);
  if (!fresh) return std::unexpected(fresh.error());
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (auto r = (*fresh)[i].verify_unchanged(); !r) return fail(fault(r.error()));
    if (!files_[i].same_snapshot((*fresh)[i])) return fail(E::SnapshotChanged);
  }
  return {};
}

DedicatedReadbackResult<quor_base::fs::UniqueFd> open_root_checked(ByteView workspace_root,
                                                                   std::string_view job_sha256,
                                                                   std::string_view set_sha256) {
  if (!quor_base::hash::is_lower_sha256_hex(job_sha256) || !quor_base::hash::is_lower_sha256_hex(set_sha256)) {
    return fail(E::InvalidIdentity);
  }
  auto root = readback::open_physical_workspace_root(workspace_root);
  if (!root) return fail(E::InvalidWorkspaceRoot);
  return std::move(*root);
}

bool bridge_output_is_stage(DedicatedStage stage, const br::PhysicalBridgeOutputV0& output) {
  const DedicatedStageRow& row = row_of(stage);
  return output.artifact_id == row.document_artifact_id && output.role == row.document_role &&
         output.artifact_schema == row.document_schema && output.numeric_policy_id == row.numeric_policy_id &&
         quor_base::hash::sha256_hex(output.bytes) == output.sha256;
}

ec::EngineExecutionProvenanceV1 provenance(DedicatedStage stage, std::string_view job_sha256,
                                           std::string_view status_word) {
  const DedicatedStageRow& row = row_of(stage);
  ec::EngineExecutionProvenanceV1 p;
  p.runner_build_id = std::string(kRunnerBuildId);
  p.engine_build_id = engine_build_id(stage);
  p.resolved_placement = ec::ExecutionPlacementV1::Local;
  p.resolved_device_class = ec::DeviceClassV1::Cpu;
  p.backend_id = std::string(row.engine_word);
  p.device_fingerprint = "host-cpu-unfingerprinted";
  p.runtime_fingerprint = cat(cat("linux-in-process-", row.operation_id), cat("-", status_word));
  p.numeric_policy_id = std::string(row.numeric_policy_id);
  p.job_sha256 = std::string(job_sha256);
  return p;
}

ec::EngineResultV1 failed(DedicatedStage stage, const ec::EngineJobV1& job, std::string_view code) {
  const std::string job_sha256 = job_sha256_or_zero(job);
  ec::EngineResultV1 r =
      job_result(job, ec::EngineResultStatusV1::Failed, ec::EngineCancellationStateV1::NotRequested);
  r.failure = ec::EngineFailureV1{std::string(code), std::string(row_of(stage).failure_message), false};
  r.provenance = provenance(stage, job_sha256, "failed");
  return r;
}

ec::EngineResultV1 cancelled(DedicatedStage stage, const ec::EngineJobV1& job, std::string_view job_sha256) {
  ec::EngineResultV1 r =
      job_result(job, ec::EngineResultStatusV1::Cancelled, ec::EngineCancellationStateV1::Acknowledged);
  r.provenance = provenance(stage, job_sha256, "cancelled");
  return r;
}

ec::EngineResultV1 succeeded_result(DedicatedStage stage, const ec::EngineJobV1& job, std::string_view job_sha256,
                                    std::string_view set_sha256, const br::PhysicalBridgeOutputV0& output,
                                    std::string_view envelope_sha256) {
  const DedicatedStageRow& row = row_of(stage);
  ec::EngineResultV1 r =
      job_result(job, ec::EngineResultStatusV1::Succeeded, ec::EngineCancellationStateV1::NotRequested);
  std::string base = "workspace://outputs/";
  base.append(job_sha256).append("/").append(set_sha256).append("/");
  r.outputs.push_back(ec::EngineArtifactRefV1{std::string(output.artifact_id), std::string(output.role),
                                              std::string(output.artifact_schema),
                                              cat(base, row.document_file_name), output.sha256});
  r.outputs.push_back(ec::EngineArtifactRefV1{std::string(row.envelope_artifact_id), std::string(kRunEvidenceRole),
                                              std::string(row.envelope_schema), cat(base, row.envelope_file_name),
                                              std::string(envelope_sha256)});
  r.provenance = provenance(stage, job_sha256, "completed");
  return r;
}

std::optional<DedicatedStage> stage_of_job(const ec::EngineJobV1& job) {
  for (const DedicatedStageRow& row : kDedicatedStageRows) {
    if (job.operation.engine_id == "physical-implementation" && job.operation.operation_id == row.operation_id &&
        job.operation.contract_id == row.contract_id) {
      return row.stage;
    }
  }
  return std::nullopt;
}

}  // namespace quor_physical_local_runner::dedicated_route
