#pragma once
// What the three dedicated route stages (bounded route search, route
// resource accounting, route tree materialization) share: the table of every
// literal that differs between them, the three-file set's manifest, the
// pinned readback primitives, the cross identity common to the three, and
// the engine result builders. The stage modules add only their document
// types and their stage-specific checks.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_run.hpp"
#include "engine_contracts/job.hpp"
#include "engine_contracts/result.hpp"
#include "local_runner/runtime/pinned_output_set.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_local_runner::dedicated_route {

enum class DedicatedStage : std::uint8_t { BoundedRouteSearch, RouteResourceAccounting, RouteTreeMaterialization };
inline constexpr std::size_t kDedicatedStages = 3;

// One input position of a stage's job.
struct DedicatedInput {
  std::string_view role;
  std::string_view schema;
  std::uint64_t read_bound;
};

struct DedicatedStageRow {
  DedicatedStage stage;
  std::string_view operation_id;
  std::string_view contract_id;
  std::span<const DedicatedInput> inputs;
  std::uint64_t total_input_bound;
  std::string_view code_prefix;  // "physical.local_runner." + stage name
  std::string_view document_artifact_id;
  std::string_view document_role;
  std::string_view document_schema;
  std::string_view numeric_policy_id;
  std::string_view document_file_name;
  std::string_view envelope_schema;
  std::string_view envelope_artifact_id;
  std::string_view envelope_file_name;
  std::string_view manifest_schema;
  std::string_view engine_word;  // backend id; engine build id prefix
  std::string_view failure_message;
  std::string_view summary_schema;
  std::string_view producer_id;
  std::string_view producer_algorithm_id;
};

extern const std::array<DedicatedStageRow, kDedicatedStages> kDedicatedStageRows;
inline const DedicatedStageRow& row_of(DedicatedStage s) { return kDedicatedStageRows[static_cast<std::size_t>(s)]; }

inline constexpr std::string_view kBuildQualifier = "-source-unqualified";
inline constexpr std::string_view kRunnerBuildId = "physical-local-runner-0.1.0-source-unqualified";
inline constexpr std::string_view kRunnerVersion = "0.1.0-source-unqualified";
inline constexpr std::string_view kRunEvidenceRole = "run_evidence";
inline constexpr std::string_view kManifestFileName = ".tessavirn-output-set.json";
inline constexpr std::uint64_t kDocumentBound = 268435456;
inline constexpr std::uint64_t kEnvelopeBound = 1048576;
inline constexpr std::uint64_t kManifestBound = 65536;
inline constexpr std::string_view kMaxWallTimeCode = "physical.local_runner.max_wall_time";

// "input", "output", "output_exists", "readback", "not_materializable"
// give the suffixed codes; an empty suffix the bare stage code.
[[nodiscard]] std::string failure_code(DedicatedStage stage, std::string_view suffix);
// The engine build id: the stage's word, "-0.1.0" and the qualifier.
[[nodiscard]] std::string engine_build_id(DedicatedStage stage);

// ---------------------------------------------------------------------------
// Manifest: the same record for the three stages; the values tell them apart.

struct DedicatedRouteLocalOutputManifestEntryV0 {
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  std::string file_name;
  bool operator==(const DedicatedRouteLocalOutputManifestEntryV0&) const = default;
};

struct DedicatedRouteLocalOutputSetManifestV0 {
  std::string schema;
  std::string job_sha256;
  std::string operation_contract_id;
  std::string numeric_policy_id;
  std::string runner_version;
  std::vector<DedicatedRouteLocalOutputManifestEntryV0> outputs;
  bool operator==(const DedicatedRouteLocalOutputSetManifestV0&) const = default;
};

[[nodiscard]] quor_base::Bytes manifest_bytes(const DedicatedRouteLocalOutputSetManifestV0& manifest);
// Strict: exactly the declared keys (or the positional form); no value checked.
[[nodiscard]] quor_json::Result<DedicatedRouteLocalOutputSetManifestV0> read_manifest(quor_base::ByteView bytes);
// The manifest a stage writes for these two files.
[[nodiscard]] DedicatedRouteLocalOutputSetManifestV0 stage_manifest(DedicatedStage stage, std::string_view job_sha256,
                                                                   std::string_view document_sha256,
                                                                   std::uint64_t document_size,
                                                                   std::string_view envelope_sha256,
                                                                   std::uint64_t envelope_size);

[[nodiscard]] bool validate_entry(const DedicatedRouteLocalOutputManifestEntryV0& entry, std::string_view artifact_id,
                                  std::string_view role, std::string_view artifact_schema,
                                  std::string_view file_name, std::uint64_t bound);
[[nodiscard]] bool validate_manifest(DedicatedStage stage, const DedicatedRouteLocalOutputSetManifestV0& manifest,
                                     std::string_view job_sha256);
// A stem of 1 to 256 bytes of [A-Za-z0-9+._-] followed by the qualifier.
[[nodiscard]] bool runner_version_ok(std::string_view version);

// ---------------------------------------------------------------------------
// Readback.

enum class DedicatedRouteReadbackError : std::uint8_t {
  InvalidIdentity,
  InvalidWorkspaceRoot,
  Io,
  InexactFileSet,
  SnapshotChanged,
  InvalidManifest,
  NoncanonicalManifest,
  InvalidDocument,
  NoncanonicalDocument,
  InvalidRunEnvelope,
  NoncanonicalRunEnvelope,
  DigestMismatch,
  IdentityMismatch,
};
[[nodiscard]] std::string_view error_name(DedicatedRouteReadbackError e);

template <class T>
using DedicatedReadbackResult = std::expected<T, DedicatedRouteReadbackError>;

// `size_bytes` and SHA-256 of the bytes are what the entry states.
[[nodiscard]] DedicatedReadbackResult<void> validate_entry_bytes(const DedicatedRouteLocalOutputManifestEntryV0& entry,
                                                                 quor_base::ByteView bytes);

// One committed set held open: its three files pinned before any is read,
// the manifest checked first, and at the end every file re-checked, the
// listing checked again and the three names pinned afresh.
class PinnedDedicatedSet {
 public:
  // Identities, the directories below the root, the exact listing, the
  // three pins; then the manifest read, hashed, decoded, validated and
  // compared with its canonical bytes.
  static DedicatedReadbackResult<PinnedDedicatedSet> open(int root, DedicatedStage stage,
                                                          std::string_view job_sha256, std::string_view set_sha256);
  [[nodiscard]] const DedicatedRouteLocalOutputSetManifestV0& manifest() const { return manifest_; }
  DedicatedRouteLocalOutputSetManifestV0 take_manifest() { return std::move(manifest_); }
  // The stage document's and the run envelope's bytes, each against its
  // manifest entry.
  DedicatedReadbackResult<quor_base::Bytes> read_document();
  DedicatedReadbackResult<quor_base::Bytes> read_envelope();
  // Files unchanged, the listing still exact, the names still the files read.
  DedicatedReadbackResult<void> finish() const;

 private:
  DedicatedStage stage_ = DedicatedStage::BoundedRouteSearch;
  quor_local_runner::runtime::PinnedOutputSet set_;
  std::vector<quor_local_runner::runtime::PinnedOutputFile> files_;  // document, envelope, manifest
  DedicatedRouteLocalOutputSetManifestV0 manifest_;
};

// The identities checked, then the workspace root path opened as a
// workspace root ("." and relative paths refused).
[[nodiscard]] DedicatedReadbackResult<quor_base::fs::UniqueFd> open_root_checked(quor_base::ByteView workspace_root,
                                                                                 std::string_view job_sha256,
                                                                                 std::string_view set_sha256);

// Reads, validates and requires canonical bytes of one document type.
template <class Doc>
DedicatedReadbackResult<Doc> decode_exact(quor_base::ByteView bytes, DedicatedRouteReadbackError invalid,
                                          DedicatedRouteReadbackError noncanonical) {
  auto doc = Doc::read_json(bytes);
  if (!doc) return std::unexpected(invalid);
  if (auto ok = doc->validate(); !ok) return std::unexpected(invalid);
  auto canonical = doc->canonical_json_bytes();
  if (!canonical) return std::unexpected(invalid);
  if (quor_base::ByteView(*canonical) != bytes) return std::unexpected(noncanonical);
  return std::move(*doc);
}

// The checks every stage makes of manifest, run envelope and document, in
// order, before its own.
template <class Envelope, class Document>
bool common_cross_identity(DedicatedStage stage, const DedicatedRouteLocalOutputSetManifestV0& manifest,
                           const Envelope& envelope, const Document& document, std::string_view job_sha256) {
  const DedicatedStageRow& row = row_of(stage);
  const std::string& version = manifest.runner_version;
  if (version.size() <= kBuildQualifier.size() || !std::string_view(version).ends_with(kBuildQualifier)) return false;
  const std::string_view stem = std::string_view(version).substr(0, version.size() - kBuildQualifier.size());
  if (envelope.job_sha256.size() != 64 || envelope.job_sha256 != job_sha256) return false;
  if (envelope.operation_contract_id != manifest.operation_contract_id) return false;
  if (envelope.producer.numeric_policy_id != manifest.numeric_policy_id) return false;
  if (envelope.producer.runner_build_id != std::string("physical-local-runner-") + version) return false;
  if (envelope.producer.engine_build_id != std::string(row.engine_word) + "-" + version) return false;
  if (manifest.outputs.empty()) return false;
  const auto& entry = manifest.outputs[0];
  if (envelope.output.artifact_id != entry.artifact_id || envelope.output.role != entry.role ||
      envelope.output.artifact_schema != entry.artifact_schema || envelope.output.sha256 != entry.sha256) {
    return false;
  }
  if (document.producer.id != row.producer_id || document.producer.algorithm_id != row.producer_algorithm_id ||
      document.producer.version != stem || document.producer.algorithm_version != "0") {
    return false;
  }
  return true;
}

// An input of the run envelope by position, with its role and digest.
inline bool input_is(const std::vector<quor_eda_artifacts::PhysicalRunArtifactRefV0>& inputs, std::size_t position,
                     std::string_view role, std::string_view sha256) {
  return position < inputs.size() && inputs[position].role == role && inputs[position].sha256 == sha256;
}

// ---------------------------------------------------------------------------
// Output set and engine results.

template <class Envelope>
struct DedicatedOutputSet {
  quor_physical_runner_bridge::PhysicalBridgeOutputV0 bridge_output;
  Envelope run_envelope;
  quor_base::Bytes run_envelope_bytes;
  std::string run_envelope_sha256;
  quor_base::Bytes manifest_bytes;
  std::string set_sha256;
  std::string job_sha256;
};

// The bridge output's four texts are the stage's and its digest is the
// lowercase SHA-256 of its bytes.
[[nodiscard]] bool bridge_output_is_stage(DedicatedStage stage,
                                          const quor_physical_runner_bridge::PhysicalBridgeOutputV0& output);

// The run envelope every stage writes; nullopt when the job's CPU slots do
// not fit 16 bits.
template <class Envelope>
std::optional<Envelope> stage_envelope(DedicatedStage stage, const quor_engine_contracts::EngineJobV1& job,
                                       std::string_view job_sha256, std::uint64_t seed,
                                       const quor_physical_runner_bridge::PhysicalBridgeOutputV0& output) {
  if (job.resources.cpu_slots >= 65536) return std::nullopt;
  const DedicatedStageRow& row = row_of(stage);
  Envelope e;
  e.schema = std::string(row.envelope_schema);
  e.job_id = job.job_id;
  e.job_sha256 = std::string(job_sha256);
  e.operation_contract_id = std::string(row.contract_id);
  e.deterministic_seed = seed;
  e.requested_resources.cpu_threads = static_cast<std::uint16_t>(job.resources.cpu_slots);
  e.requested_resources.gpu_devices = 0;
  e.requested_resources.memory_bytes = job.resources.memory_bytes;
  e.producer = {std::string(kRunnerBuildId), engine_build_id(stage), std::string(row.numeric_policy_id)};
  e.inputs.reserve(job.inputs.size());
  for (const auto& in : job.inputs) e.inputs.push_back({in.artifact_id, in.role, in.artifact_schema, in.sha256});
  e.output = {std::string(output.artifact_id), std::string(output.role), std::string(output.artifact_schema),
              output.sha256};
  return e;
}

// Steps 3 to 6 of the builder, after the stage's own checks of the output.
template <class Envelope>
std::optional<DedicatedOutputSet<Envelope>> assemble_output_set(
    DedicatedStage stage, const quor_engine_contracts::EngineJobV1& job, std::string_view job_sha256,
    quor_physical_runner_bridge::PhysicalBridgeOutputV0 output, std::uint64_t seed) {
  auto envelope = stage_envelope<Envelope>(stage, job, job_sha256, seed, output);
  if (!envelope) return std::nullopt;
  auto envelope_bytes = envelope->canonical_json_bytes();
  if (!envelope_bytes) return std::nullopt;
  DedicatedOutputSet<Envelope> set;
  set.run_envelope_sha256 = quor_base::hash::sha256_hex(*envelope_bytes);
  const auto manifest = stage_manifest(stage, job_sha256, output.sha256, output.bytes.size(),
                                       set.run_envelope_sha256, envelope_bytes->size());
  set.manifest_bytes = manifest_bytes(manifest);
  set.set_sha256 = quor_base::hash::sha256_hex(set.manifest_bytes);
  set.job_sha256 = std::string(job_sha256);
  set.run_envelope = std::move(*envelope);
  set.run_envelope_bytes = std::move(*envelope_bytes);
  set.bridge_output = std::move(output);
  return set;
}

[[nodiscard]] quor_engine_contracts::EngineExecutionProvenanceV1 provenance(DedicatedStage stage,
                                                                           std::string_view job_sha256,
                                                                           std::string_view status_word);
[[nodiscard]] quor_engine_contracts::EngineResultV1 failed(DedicatedStage stage,
                                                           const quor_engine_contracts::EngineJobV1& job,
                                                           std::string_view code);
[[nodiscard]] quor_engine_contracts::EngineResultV1 cancelled(DedicatedStage stage,
                                                              const quor_engine_contracts::EngineJobV1& job,
                                                              std::string_view job_sha256);
// The two references (document, run envelope) below the committed set.
[[nodiscard]] quor_engine_contracts::EngineResultV1 succeeded_result(
    DedicatedStage stage, const quor_engine_contracts::EngineJobV1& job, std::string_view job_sha256,
    std::string_view set_sha256, const quor_physical_runner_bridge::PhysicalBridgeOutputV0& output,
    std::string_view envelope_sha256);

// The stage whose operation the job names, if any of the three.
[[nodiscard]] std::optional<DedicatedStage> stage_of_job(const quor_engine_contracts::EngineJobV1& job);

}  // namespace quor_physical_local_runner::dedicated_route

template <>
struct quor_json::Describe<quor_physical_local_runner::dedicated_route::DedicatedRouteLocalOutputManifestEntryV0> {
  using T = quor_physical_local_runner::dedicated_route::DedicatedRouteLocalOutputManifestEntryV0;
  static constexpr auto json = record<T>(
      "DedicatedRouteLocalOutputManifestEntryV0", field<&T::artifact_id>("artifact_id"), field<&T::role>("role"),
      field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"),
      field<&T::size_bytes>("size_bytes"), field<&T::file_name>("file_name"));
};

template <>
struct quor_json::Describe<quor_physical_local_runner::dedicated_route::DedicatedRouteLocalOutputSetManifestV0> {
  using T = quor_physical_local_runner::dedicated_route::DedicatedRouteLocalOutputSetManifestV0;
  static constexpr auto json = record<T>(
      "DedicatedRouteLocalOutputSetManifestV0", field<&T::schema>("schema"), field<&T::job_sha256>("job_sha256"),
      field<&T::operation_contract_id>("operation_contract_id"), field<&T::numeric_policy_id>("numeric_policy_id"),
      field<&T::runner_version>("runner_version"), field<&T::outputs>("outputs"));
};
