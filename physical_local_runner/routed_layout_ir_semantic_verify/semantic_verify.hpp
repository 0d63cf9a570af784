#pragma once
// Read-only semantic verification of one committed routed layout IR output
// set: the five files are held pinned, read once each, proven to be the
// canonical bytes of the verifier's own records, checked against each other
// and against the job, and re-checked on disk at the end. The first failed
// check decides the one error kind reported.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"
#include "local_runner/runtime/pinned_output_set.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/records.hpp"

namespace quor_physical_local_runner::semantic_verify {

// The runner reports kind k as its error 92 + k.
enum class PhysicalRoutedLayoutIrSemanticVerifyError : std::uint8_t {
  InvalidSha256,
  InvalidWorkspaceRoot,
  UnsupportedPlatform,
  Io,
  ChangedDuringReadback,
  FileSetMismatch,
  LimitExceeded,
  InvalidArtifact,
  NonCanonicalJson,
  SizeMismatch,
  DigestMismatch,
  IdentityMismatch,
};
using VerifyError = PhysicalRoutedLayoutIrSemanticVerifyError;
template <class T>
using Verified = std::expected<T, VerifyError>;

inline constexpr std::string_view kReceiptSchema = "tessavirn.physical.local-routed-layout-ir-semantic-verification.v0";
inline constexpr std::string_view kManifestSchema =
    "tessavirn.physical.local-routed-layout-ir-materialization-output-set.v0";
inline constexpr std::string_view kManifestFile = ".tessavirn-output-set.json";
inline constexpr std::string_view kOperationContract = "physical-routed-layout-ir-materialization-job.v0";
inline constexpr std::string_view kNumericPolicy = "physical-zero-overflow-single-layer-centerline-to-layout-ir-exact.v0";
inline constexpr std::string_view kRunnerVersionSuffix = "-source-unqualified";
inline constexpr std::string_view kProjectionSchema = "physical-synthetic-route-centerline-projection.v0";
inline constexpr std::string_view kLayoutSchema = "layout-ir-0";
inline constexpr std::string_view kEvidenceSchema = "physical-routed-layout-ir-materialization-evidence.v0";
inline constexpr std::string_view kRunEnvelopeSchema = "physical-routed-layout-ir-materialization-run-envelope.v0";
inline constexpr std::string_view kRunKind = "synthetic_routed_layout_ir_materialization.v0";
inline constexpr std::string_view kMaterializationProducerId = "quor_physical_routed_layout_ir_materialization";
inline constexpr std::string_view kProjectionAlgorithm = "complete_tree_zero_overflow_centerline_projection";
inline constexpr std::string_view kRoutingStageAlgorithm = "single_layer_centerline_to_layout_ir_exact";
inline constexpr std::string_view kInputIdentitySchema = "physical-routed-layout-ir-materialization-input-identity.v0";
inline constexpr std::uint64_t kSetTotalLimit = 13631488;
inline constexpr std::uint64_t kReceiptLimit = 65536;

// The five files in their fixed order: projection, layout IR, evidence, run
// envelope, manifest.
struct PinnedFileRow {
  std::string_view name;
  std::uint64_t limit;
};
inline constexpr PinnedFileRow kPinnedFiles[5] = {
    {"physical-synthetic-route-centerline-projection.json", 4194304},
    {"layout-ir.json", 8388608},
    {"physical-routed-layout-ir-materialization-evidence.json", 262144},
    {"physical-routed-layout-ir-materialization-run-envelope.json", 262144},
    {".tessavirn-output-set.json", 65536},
};

struct ArtifactRow {
  std::string_view artifact_id, role, artifact_schema, file_name;
  std::uint64_t limit = 0;
};
inline constexpr ArtifactRow kManifestOutputs[4] = {
    {"physical-synthetic-route-centerline-projection", "route_centerline_projection",
     "physical-synthetic-route-centerline-projection.v0", "physical-synthetic-route-centerline-projection.json",
     4194304},
    {"physical-layout-ir", "layout_ir", "layout-ir-0", "layout-ir.json", 8388608},
    {"physical-routed-layout-ir-materialization-evidence", "materialization_evidence",
     "physical-routed-layout-ir-materialization-evidence.v0",
     "physical-routed-layout-ir-materialization-evidence.json", 262144},
    {"physical-routed-layout-ir-materialization-run-envelope", "run_evidence",
     "physical-routed-layout-ir-materialization-run-envelope.v0",
     "physical-routed-layout-ir-materialization-run-envelope.json", 262144},
};
inline constexpr ArtifactRow kMaterializationInputs[6] = {
    {"physical-layout-ir", "base_layout_ir", "layout-ir-0", "", 0},
    {"physical-synthetic-route-search-problem", "route_search_problem", "physical-synthetic-route-search-problem.v0",
     "", 0},
    {"physical-synthetic-route-demand-track-graph", "route_demand_track_graph",
     "physical-synthetic-route-demand-track-graph.v0", "", 0},
    {"physical-synthetic-route-tree", "route_tree", "physical-synthetic-route-tree.v0", "", 0},
    {"physical-synthetic-route-congestion-summary", "route_congestion_summary",
     "physical-synthetic-route-congestion-summary.v0", "", 0},
    {"physical-synthetic-route-congestion-screening-certificate", "route_congestion_screening_certificate",
     "physical-synthetic-route-congestion-screening-certificate.v0", "", 0},
};

// ---- text, geometry and identity helpers ----
[[nodiscard]] bool valid_sha256(std::string_view text);
[[nodiscard]] bool valid_identifier(std::string_view text);
// "." component by component: ".", "./", "./.", never absolute or empty.
[[nodiscard]] bool workspace_root_is_dot(std::string_view workspace_root);
[[nodiscard]] bool valid_rect(const SemanticDbuRectV0& r);
[[nodiscard]] std::optional<SemanticDbuRectV0> route_segment_footprint(const SemanticRoutedSegmentV0& s);
[[nodiscard]] std::optional<SemanticIoTerminalEdgeV0> derive_io_terminal_edge(const SemanticDbuRectV0& core,
                                                                              const SemanticDbuRectV0& r);
[[nodiscard]] std::string sha256_hex(std::string_view bytes);
[[nodiscard]] Verified<std::string> computed_geometry_sha256(const SemanticLayoutIrV0& layout);
[[nodiscard]] Verified<std::string> computed_connectivity_sha256(const SemanticLayoutIrV0& layout);

// Reads with the record's strict reader (InvalidArtifact) and requires the
// bytes to be its canonical writing (NonCanonicalJson).
template <class T>
Verified<T> parse_exact_json(std::string_view bytes) {
  auto r = quor_json::read_exact<T>(bytes);
  if (!r) {
    return std::unexpected(std::holds_alternative<quor_json::NotCanonical>(r.error()) ? VerifyError::NonCanonicalJson
                                                                                     : VerifyError::InvalidArtifact);
  }
  return std::move(*r);
}

// ---- layout checks ----
struct LayoutCounts {
  std::uint64_t endpoints = 0;
  std::uint64_t routed_segments = 0;
  std::uint64_t placement_blockages = 0;
  std::uint64_t routing_blockages = 0;
};
[[nodiscard]] Verified<LayoutCounts> validate_layout(const SemanticLayoutIrV0& layout);

// ---- projection, evidence and run checks ----
struct ProjectionSummary {
  std::uint64_t wire_count = 0;
  std::uint64_t via_count = 0;
  std::uint64_t distinct_layer_count = 0;
  std::uint64_t total_wire_length_dbu = 0;
};
[[nodiscard]] Verified<ProjectionSummary> validate_projection(const SemanticProjectionV0& projection,
                                                              const SemanticLayoutIrV0& layout,
                                                              std::string_view runner_version);
[[nodiscard]] Verified<void> validate_projection_net_topology(const std::vector<SemanticProjectionEdgeV0>& edges);
[[nodiscard]] Verified<void> validate_input_refs(const std::vector<SemanticRunArtifactRefV0>& inputs);
[[nodiscard]] Verified<std::string> materialization_input_sha256(const std::vector<SemanticRunArtifactRefV0>& inputs);
[[nodiscard]] Verified<void> validate_evidence_and_run(const SemanticEvidenceV0& evidence,
                                                       const SemanticRunEnvelopeV0& run,
                                                       const SemanticOutputSetManifestV0& manifest,
                                                       const SemanticProjectionV0& projection,
                                                       const SemanticLayoutIrV0& layout,
                                                       std::uint64_t layout_segment_count,
                                                       const ProjectionSummary& summary, std::string_view job_sha256);
[[nodiscard]] Verified<void> validate_projection_mapping(const std::vector<SemanticProjectionNetV0>& nets,
                                                         const SemanticLayoutIrV0& layout);

// ---- pinned access ----
// One directory held open with its snapshot from right after the open.
struct PinnedDirectory {
  quor_base::fs::UniqueFd fd;
  quor_base::fs::FileStat snapshot;
  static Verified<PinnedDirectory> open(int parent, std::string_view name);
  [[nodiscard]] Verified<void> verify_identity() const;
};
// The workspace root, "outputs", the job and the set directory. The set
// directory is held by the shared pinned output set, which lists it and
// opens its files.
struct PinnedDirectories {
  PinnedDirectory root, outputs, job;
  quor_local_runner::runtime::PinnedOutputSet set;
  quor_base::fs::FileStat set_snapshot;
  static Verified<PinnedDirectories> open(std::string_view workspace_root, std::string_view job_sha256,
                                          std::string_view set_sha256);
  [[nodiscard]] Verified<void> verify_unchanged() const;
};
[[nodiscard]] Verified<void> require_exact_files(const PinnedDirectories& dirs);
// The five files in kPinnedFiles order.
struct PinnedFiles {
  std::vector<quor_local_runner::runtime::PinnedOutputFile> files;
  static Verified<PinnedFiles> open(const PinnedDirectories& dirs);
  [[nodiscard]] Verified<void> validate_total_size() const;
  [[nodiscard]] Verified<void> verify_unchanged() const;
  [[nodiscard]] Verified<void> verify_same(const PinnedFiles& other) const;
};
[[nodiscard]] Verified<void> finalize_pinned_output_set(std::string_view workspace_root, std::string_view job_sha256,
                                                        std::string_view set_sha256, const PinnedDirectories& dirs,
                                                        const PinnedFiles& files);

// ---- pinned sources ----
inline constexpr std::uint64_t kSourceLimit = 4194304;
// One source file named by a workspace-relative path: every directory on
// the way is held open, the file itself pinned as a source.
struct PinnedSourcePath {
  std::string path;
  std::vector<PinnedDirectory> directories;  // path order
  quor_local_runner::runtime::PinnedOutputFile file;
  // 1 to 64 non-empty components, none "." or "..", walked from `root`
  // without following links.
  static Verified<PinnedSourcePath> open(const PinnedDirectory& root, std::string_view relative_path,
                                         std::uint64_t limit);
  [[nodiscard]] Verified<void> verify_unchanged() const;
  [[nodiscard]] Verified<void> verify_same(const PinnedSourcePath& other) const;
};
// The netlist, track graph and route tree are three different files, none
// of them a file of the output set.
[[nodiscard]] Verified<void> validate_distinct_pinned_sources(const PinnedFiles& files,
                                                              const PinnedSourcePath& netlist,
                                                              const PinnedSourcePath& track_graph,
                                                              const PinnedSourcePath& route_tree);

// ---- the terminal-anchor transaction ----
inline constexpr std::uint64_t kSourcesTotalLimit = 12582912;
enum class PinnedTransactionSide : std::uint8_t { OutputSetSide, SourcesSide };
struct PinnedTransactionError {
  VerifyError kind;
  PinnedTransactionSide side;
};
// The committed set and three source files (0: logic netlist, 1: route
// demand track graph, 2: route tree) held open together from `begin` to
// `finalize`, which proves nothing read was replaced or changed.
class PhysicalRoutedLayoutIrTerminalAnchorPinnedTransaction {
 public:
  static std::expected<PhysicalRoutedLayoutIrTerminalAnchorPinnedTransaction, PinnedTransactionError> begin(
      std::string_view workspace_root, std::string_view job_sha256, std::string_view set_sha256,
      std::string_view netlist_path, std::string_view track_graph_path, std::string_view route_tree_path);
  // Each source once; an index above 2 is InvalidArtifact.
  [[nodiscard]] Verified<quor_base::Bytes> read_source(std::size_t index);
  [[nodiscard]] Verified<void> finalize() const;
  [[nodiscard]] PinnedFiles& files() { return files_; }
  [[nodiscard]] const std::string& job_sha256() const { return job_; }
  [[nodiscard]] const std::string& set_sha256() const { return set_; }

 private:
  [[nodiscard]] Verified<void> old_state_unchanged() const;

  std::string root_, job_, set_;
  PinnedDirectories dirs_;
  PinnedFiles files_;
  std::vector<PinnedSourcePath> sources_;
};

// The terminal-anchor verifier's kinds: the first twelve are the output
// set's, the last five its sources' (the runner's rows for these follow).
enum class PhysicalRoutedLayoutIrTerminalAnchorVerifyError : std::uint8_t {
  InvalidSha256,
  InvalidWorkspaceRoot,
  UnsupportedPlatform,
  Io,
  ChangedDuringReadback,
  FileSetMismatch,
  LimitExceeded,
  InvalidArtifact,
  NonCanonicalJson,
  SizeMismatch,
  DigestMismatch,
  IdentityMismatch,
  SourceIo,
  SourceLimitExceeded,
  SourceInvalid,
  SourceNonCanonicalJson,
  SourceMismatch,
};
// A failure the transaction reports about a source file, in the source
// kinds: a source that could not be kept distinct is an input fault.
[[nodiscard]] PhysicalRoutedLayoutIrTerminalAnchorVerifyError terminal_anchor_source_error(VerifyError kind);
// A failure about the output set keeps its kind.
[[nodiscard]] PhysicalRoutedLayoutIrTerminalAnchorVerifyError terminal_anchor_set_error(VerifyError kind);

// ---- driver ----
struct VerifiedOutputSet {
  PhysicalRoutedLayoutIrSemanticVerifyReceiptV0 receipt;
  SemanticLayoutIrV0 layout;
  std::string projection_bytes;
  std::string layout_bytes;
};
[[nodiscard]] Verified<VerifiedOutputSet> verify_pinned_output_set(PinnedFiles& files, std::string_view job_sha256,
                                                                   std::string_view set_sha256);
[[nodiscard]] Verified<PhysicalRoutedLayoutIrSemanticVerifyReceiptV0> verify_physical_routed_layout_ir_semantics(
    std::string_view workspace_root, std::string_view job_sha256, std::string_view set_sha256);
[[nodiscard]] Verified<PhysicalRoutedLayoutIrSemanticVerifyReceiptV0>
verify_physical_routed_layout_ir_semantics_pinned_root(std::string_view workspace_root, std::string_view job_sha256,
                                                       std::string_view set_sha256);

}  // namespace quor_physical_local_runner::semantic_verify
