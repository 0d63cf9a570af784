#pragma once
// Reading a committed physical implementation output set back from a pinned
// workspace root: the set directory holds exactly the published files, each
// a regular file within its limit, the manifest hashes to the set identity,
// every document has the size and digest its manifest entry records, is
// valid and stored canonically, the documents agree with one another, and
// nothing changed while they were read (every file is pinned by descriptor
// and snapshot, and the directory is listed and every file reopened and
// compared once more at the end).
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "local_runner/runtime/pinned_output_set.hpp"
#include "physical_local_runner/output_set_manifest.hpp"
#include "physical_local_runner/readback/output_set_documents.hpp"
#include "physical_local_runner/readback/root_pinning.hpp"
#include "physical_local_runner/readback_summary.hpp"

namespace quor_physical_local_runner::readback {

template <class T>
using ReadbackResult = std::expected<T, ReadbackError>;

// The files of a set, in pinning order, with their byte limits.
inline constexpr std::string_view kRunEnvelopeFile = "physical-run-envelope.json";
inline constexpr std::string_view kLayoutIrFile = "layout-ir.json";
inline constexpr std::string_view kPlacedPinAccessFile = "placed-standard-cell-pin-access.json";
inline constexpr std::string_view kPinTrackAccessFile = "placed-standard-cell-pin-track-access-qualification.json";
inline constexpr std::uint64_t kManifestLimit = 65536;
inline constexpr std::uint64_t kRunEnvelopeLimit = 1048576;
inline constexpr std::uint64_t kLayoutIrLimit = 268435456;
inline constexpr std::uint64_t kPinDocumentLimit = 67108864;

// One manifest entry as the run kind's policy fixes it.
struct ExpectedOutputEntry {
  std::string_view artifact_id;
  std::string_view role;
  std::string_view artifact_schema;
  std::string_view file_name;
  std::uint64_t limit;
};
// Entries 0 to 3: layout IR, run envelope, pin access, pin-track access.
extern const std::array<ExpectedOutputEntry, 4> kExpectedOutputEntries;

// The files of a set are held as plain regular files within their limits,
// every status field compared again at the re-checks.
using quor_local_runner::runtime::PinnedOutputFile;
inline constexpr auto kPinStrictness = quor_local_runner::runtime::Strictness::Regular;
// The readback kind of a pinning fault.
[[nodiscard]] ReadbackError pinning_error(quor_local_runner::runtime::ReadbackFault fault);

// The files of one set: manifest, run envelope and layout IR always; the pin
// access file with an optional count of 1 or 2, the pin-track file with 2.
struct PinnedOutputFiles {
  std::optional<PinnedOutputFile> manifest, run_envelope, layout_ir, placed_pin_access, pin_track;

  static ReadbackResult<PinnedOutputFiles> open(int set_dir, std::uint8_t optional_count);
  ReadbackResult<void> verify_unchanged() const;
  // Runs verify_unchanged on `second`, then requires every file of both
  // sets to have the same snapshot (and the same optional files present).
  ReadbackResult<void> verify_same_files(const PinnedOutputFiles& second) const;
};

// Lists the set directory: only the five file names, each once, the three
// required ones present, the pin-track file only with the pin access file.
// Returns the optional count (0, 1 or 2).
[[nodiscard]] ReadbackResult<std::uint8_t> require_exact_files(const quor_local_runner::runtime::PinnedOutputSet& set);

// The manifest of a physical implementation set for the requested job: schema,
// job, contract, a known policy with its entry count, the runner version, and
// the fixed entries.
[[nodiscard]] ReadbackResult<void> validate_manifest(const PhysicalLocalOutputSetManifestV0& manifest,
                                                     std::string_view job_sha256);
[[nodiscard]] bool validate_manifest_entry(const PhysicalLocalOutputManifestEntryV0& entry,
                                           const ExpectedOutputEntry& expected);
// Size first (SizeMismatch), then digest (DigestMismatch).
[[nodiscard]] ReadbackResult<void> validate_entry_bytes(const PhysicalLocalOutputManifestEntryV0& entry,
                                                        quor_base::ByteView bytes);

// The verified contents of one output set; owns every parsed document.
struct PhysicalLocalOutputSetReadbackV0 {
  std::string job_sha256;
  std::string set_sha256;
  PhysicalLocalOutputSetManifestV0 manifest;
  DecodedDocument<RunEnvelopeFacts> run_envelope;
  quor_eda_artifacts::layout_ir::LayoutIrV0 layout_ir;
  std::optional<DecodedDocument<PlacedPinAccessFacts>> placed_pin_access;
  std::optional<DecodedDocument<PinTrackAccessQualificationFacts>> pin_track_access_qualification;
};

// Both identities are checked before anything is opened; the root is pinned
// from the path and closed again.
[[nodiscard]] ReadbackResult<PhysicalLocalOutputSetReadbackV0> read_physical_local_output_set(
    quor_base::ByteView workspace_root, std::string_view job_sha256, std::string_view set_sha256,
    const OutputSetDocumentDecoders& decoders = output_set_document_decoders());
// The same below a root the caller has pinned and keeps.
[[nodiscard]] ReadbackResult<PhysicalLocalOutputSetReadbackV0> read_physical_local_output_set_from_pinned_root(
    int root, std::string_view job_sha256, std::string_view set_sha256,
    const OutputSetDocumentDecoders& decoders = output_set_document_decoders());

// What the summary takes from a verified readback (consumed).
[[nodiscard]] OutputSetSummarySource summary_source(PhysicalLocalOutputSetReadbackV0 readback);

// The readback followed by its summary; a readback failure is the runner
// error of its kind.
[[nodiscard]] std::expected<PhysicalLocalReadbackSummaryV0, PhysicalLocalRunnerError>
read_physical_local_output_set_summary(const quor_base::Bytes& workspace_root, std::string_view job_sha256,
                                       std::string_view set_sha256,
                                       const OutputSetDocumentDecoders& decoders = output_set_document_decoders());

}  // namespace quor_physical_local_runner::readback
