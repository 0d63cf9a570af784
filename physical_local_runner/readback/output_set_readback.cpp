#include "physical_local_runner/readback/output_set_readback.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <utility>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/readback/cross_identity.hpp"

namespace quor_physical_local_runner::readback {

using quor_base::Bytes;
using quor_base::ByteView;
using quor_base::fs::UniqueFd;
namespace lir = quor_eda_artifacts::layout_ir;
namespace rt = quor_local_runner::runtime;

const std::array<ExpectedOutputEntry, 4> kExpectedOutputEntries{{
    {"physical-layout-ir", "layout_ir", "layout-ir-0", kLayoutIrFile, kLayoutIrLimit},
    {"physical-run-envelope", "run_evidence", "physical-run-envelope.v0", kRunEnvelopeFile, kRunEnvelopeLimit},
    {"physical-placed-standard-cell-pin-access", "placed_pin_access",
     "physical-synthetic-placed-standard-cell-pin-access.v0", kPlacedPinAccessFile, kPinDocumentLimit},
    {"physical-placed-standard-cell-pin-track-access-qualification", "pin_track_access_qualification",
     "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0", kPinTrackAccessFile,
     kPinDocumentLimit},
}};

namespace {

using Check = ReadbackResult<void>;

std::unexpected<ReadbackError> fail(ReadbackError e) { return std::unexpected(e); }

constexpr std::string_view kImplementationContract = "physical-implementation-request.v0";
constexpr std::string_view kSourceUnqualified = "-source-unqualified";

struct PolicyEntries {
  std::string_view numeric_policy_id;
  std::size_t entries;
};
constexpr std::array<PolicyEntries, 9> kPolicyEntries{{
    {"physical-fixed-floorplan-exact.v0", 2},
    {"physical-synthetic-unit-site-placement-exact.v0", 2},
    {"physical-blockage-aware-synthetic-unit-site-placement-exact.v0", 2},
    {"physical-synthetic-multi-row-macro-reservation-placement-exact.v0", 2},
    {"physical-synthetic-io-edge-reservation-placement-exact.v0", 2},
    {"physical-synthetic-io-terminal-placement-exact.v0", 2},
    {"physical-synthetic-io-pad-placement-exact.v0", 2},
    {"physical-synthetic-standard-cell-pin-access-projection-exact.v0", 3},
    {"physical-synthetic-standard-cell-pin-track-access-qualification-exact.v0", 4},
}};

bool runner_version_ok(std::string_view v) {
  if (v.size() < 20 || v.size() > 275 || !v.ends_with(kSourceUnqualified)) return false;
  const std::string_view stem = v.substr(0, v.size() - kSourceUnqualified.size());
  if (stem.empty() || stem.size() > 256) return false;
  return std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.' || c == '_';
  });
}

// The names a set directory may hold, in listing order of the checks.
enum FileBit : unsigned { ManifestBit = 1, EnvelopeBit = 2, LayoutBit = 4, PinAccessBit = 8, PinTrackBit = 16 };

std::optional<FileBit> file_bit(std::string_view name) {
  if (name == kOutputSetManifestFile) return ManifestBit;
  if (name == kRunEnvelopeFile) return EnvelopeBit;
  if (name == kLayoutIrFile) return LayoutBit;
  if (name == kPlacedPinAccessFile) return PinAccessBit;
  if (name == kPinTrackAccessFile) return PinTrackBit;
  return std::nullopt;
}

ReadbackError document_fault(DocumentFault f, ReadbackError invalid, ReadbackError non_canonical) {
  return f == DocumentFault::Invalid ? invalid : non_canonical;
}

const PinnedOutputFile* optional_file(const std::optional<PinnedOutputFile>& f) { return f ? &*f : nullptr; }

}  // namespace

// ------------------------------------------------------------ pinned files

ReadbackError pinning_error(rt::ReadbackFault fault) {
  switch (fault) {
    case rt::ReadbackFault::Io: return ReadbackError::Io;
    case rt::ReadbackFault::InexactFileSet: return ReadbackError::NotExactFileSet;
    case rt::ReadbackFault::Changed: return ReadbackError::Changed;
    case rt::ReadbackFault::TooLarge: return ReadbackError::LimitExceeded;
  }
  return ReadbackError::Io;
}

ReadbackResult<PinnedOutputFiles> PinnedOutputFiles::open(int set_dir, std::uint8_t optional_count) {
  PinnedOutputFiles files;
  auto pin = [&](std::optional<PinnedOutputFile>& slot, std::string_view name, std::uint64_t limit) -> Check {
    auto f = PinnedOutputFile::open(set_dir, name, limit, kPinStrictness);
    if (!f) return fail(pinning_error(f.error()));
    slot = std::move(*f);
    return {};
  };
  // On a failure the files opened so far close with `files`.
  if (auto r = pin(files.manifest, kOutputSetManifestFile, kManifestLimit); !r) return std::unexpected(r.error());
  if (auto r = pin(files.run_envelope, kRunEnvelopeFile, kRunEnvelopeLimit); !r) return std::unexpected(r.error());
  if (auto r = pin(files.layout_ir, kLayoutIrFile, kLayoutIrLimit); !r) return std::unexpected(r.error());
  if (optional_count >= 1) {
    if (auto r = pin(files.placed_pin_access, kPlacedPinAccessFile, kPinDocumentLimit); !r) {
      return std::unexpected(r.error());
    }
  }
  if (optional_count >= 2) {
    if (auto r = pin(files.pin_track, kPinTrackAccessFile, kPinDocumentLimit); !r) return std::unexpected(r.error());
  }
  return files;
}

Check PinnedOutputFiles::verify_unchanged() const {
  for (const auto* f : {optional_file(manifest), optional_file(run_envelope), optional_file(layout_ir),
                        optional_file(placed_pin_access), optional_file(pin_track)}) {
    if (f == nullptr) continue;
    if (auto r = f->verify_unchanged(); !r) return fail(pinning_error(r.error()));
  }
  return {};
}

Check PinnedOutputFiles::verify_same_files(const PinnedOutputFiles& second) const {
  if (auto r = second.verify_unchanged(); !r) return r;
  const std::array<std::pair<const std::optional<PinnedOutputFile>*, const std::optional<PinnedOutputFile>*>, 5>
      pairs{{{&manifest, &second.manifest},
             {&run_envelope, &second.run_envelope},
             {&layout_ir, &second.layout_ir},
             {&placed_pin_access, &second.placed_pin_access},
             {&pin_track, &second.pin_track}}};
  for (const auto& [a, b] : pairs) {
    if (a->has_value() != b->has_value()) return fail(ReadbackError::Changed);
    if (a->has_value() && !(*a)->same_snapshot(**b)) return fail(ReadbackError::Changed);
  }
  return {};
}

ReadbackResult<std::uint8_t> require_exact_files(const rt::PinnedOutputSet& set) {
  // More than five entries can never be the exact set; the listing stops at six.
  auto names = set.names(5);
  if (!names) return fail(ReadbackError::NotExactFileSet);
  unsigned seen = 0;
  for (const Bytes& name : *names) {
    const auto bit = file_bit(name);
    if (!bit || (seen & *bit) != 0) return fail(ReadbackError::NotExactFileSet);
    seen |= *bit;
  }
  const unsigned required = ManifestBit | EnvelopeBit | LayoutBit;
  if ((seen & required) != required) return fail(ReadbackError::NotExactFileSet);
  const bool pin_access = (seen & PinAccessBit) != 0;
  const bool pin_track = (seen & PinTrackBit) != 0;
  if (pin_track && !pin_access) return fail(ReadbackError::NotExactFileSet);
  return static_cast<std::uint8_t>(pin_track ? 2 : (pin_access ? 1 : 0));
}

// ------------------------------------------------------------ manifest

bool validate_manifest_entry(const PhysicalLocalOutputManifestEntryV0& entry, const ExpectedOutputEntry& expected) {
  return entry.artifact_id == expected.artifact_id && entry.role == expected.role &&
         entry.artifact_schema == expected.artifact_schema && entry.file_name == expected.file_name &&
         quor_base::hash::is_lower_sha256_hex(entry.sha256) && entry.size_bytes >= 1 &&
         entry.size_bytes <= expected.limit;
}

Check validate_manifest(const PhysicalLocalOutputSetManifestV0& manifest, std::string_view job_sha256) {
  if (manifest.schema != kOutputSetManifestSchema || manifest.job_sha256 != job_sha256 ||
      manifest.operation_contract_id != kImplementationContract) {
    return fail(ReadbackError::InvalidManifest);
  }
  const auto policy = std::find_if(kPolicyEntries.begin(), kPolicyEntries.end(), [&](const PolicyEntries& p) {
    return p.numeric_policy_id == manifest.numeric_policy_id;
  });
  if (policy == kPolicyEntries.end() || manifest.outputs.size() != policy->entries) {
    return fail(ReadbackError::InvalidManifest);
  }
  if (!runner_version_ok(manifest.runner_version)) return fail(ReadbackError::InvalidManifest);
  for (std::size_t i = 0; i < manifest.outputs.size(); ++i) {
    if (!validate_manifest_entry(manifest.outputs[i], kExpectedOutputEntries[i])) {
      return fail(ReadbackError::InvalidManifest);
    }
  }
  return {};
}

Check validate_entry_bytes(const PhysicalLocalOutputManifestEntryV0& entry, ByteView bytes) {
  if (bytes.size() != entry.size_bytes) return fail(ReadbackError::SizeMismatch);
  if (quor_base::hash::sha256_hex(bytes) != entry.sha256) return fail(ReadbackError::DigestMismatch);
  return {};
}

// ------------------------------------------------------------ readback

ReadbackResult<PhysicalLocalOutputSetReadbackV0> read_physical_local_output_set_from_pinned_root(
    int root, std::string_view job_sha256, std::string_view set_sha256, const OutputSetDocumentDecoders& decoders) {
  using quor_base::hash::is_lower_sha256_hex;
  if (!is_lower_sha256_hex(job_sha256) || !is_lower_sha256_hex(set_sha256)) return fail(ReadbackError::InvalidSha256);

  auto set = rt::PinnedOutputSet::open(root, job_sha256, set_sha256);
  if (!set) return fail(pinning_error(set.error()));

  auto count = require_exact_files(*set);
  if (!count) return std::unexpected(count.error());
  auto files = PinnedOutputFiles::open(set->fd(), *count);
  if (!files) return std::unexpected(files.error());

  PhysicalLocalOutputSetReadbackV0 out;
  out.job_sha256 = std::string(job_sha256);
  out.set_sha256 = std::string(set_sha256);

  // The manifest: its digest is the set identity, then its content, its
  // entry count against the files present, and its canonical form.
  auto manifest_bytes = files->manifest->read_bounded();
  if (!manifest_bytes) return fail(pinning_error(manifest_bytes.error()));
  if (quor_base::hash::sha256_hex(*manifest_bytes) != set_sha256) return fail(ReadbackError::DigestMismatch);
  auto manifest = quor_json::read<PhysicalLocalOutputSetManifestV0>(*manifest_bytes);
  if (!manifest) return fail(ReadbackError::InvalidManifest);
  if (auto r = validate_manifest(*manifest, job_sha256); !r) return std::unexpected(r.error());
  if (manifest->outputs.size() != static_cast<std::size_t>(*count) + 2) return fail(ReadbackError::NotExactFileSet);
  if (quor_json::to_compact(*manifest) != *manifest_bytes) return fail(ReadbackError::NonCanonicalManifest);
  out.manifest = std::move(*manifest);
  const auto& entries = out.manifest.outputs;

  // The run envelope.
  {
    auto bytes = files->run_envelope->read_bounded();
    if (!bytes) return fail(pinning_error(bytes.error()));
    if (auto r = validate_entry_bytes(entries[1], *bytes); !r) return std::unexpected(r.error());
    if (decoders.run_envelope == nullptr) return fail(ReadbackError::Unsupported);
    auto decoded = decoders.run_envelope(*bytes);
    if (!decoded) {
      return fail(document_fault(decoded.error(), ReadbackError::InvalidRunEnvelope,
                                 ReadbackError::NonCanonicalRunEnvelope));
    }
    out.run_envelope = std::move(*decoded);
  }

  // The layout IR: read, validated and re-encoded once.
  {
    auto bytes = files->layout_ir->read_bounded();
    if (!bytes) return fail(pinning_error(bytes.error()));
    if (auto r = validate_entry_bytes(entries[0], *bytes); !r) return std::unexpected(r.error());
    auto layout = lir::LayoutIrV0::read_json(*bytes);
    if (!layout) return fail(ReadbackError::InvalidLayoutIr);
    auto canonical = layout->canonical_json_bytes();
    if (!canonical) return fail(ReadbackError::InvalidLayoutIr);
    if (*canonical != *bytes) return fail(ReadbackError::NonCanonicalLayoutIr);
    out.layout_ir = std::move(*layout);
  }

  if (files->placed_pin_access) {
    auto bytes = files->placed_pin_access->read_bounded();
    if (!bytes) return fail(pinning_error(bytes.error()));
    if (auto r = validate_entry_bytes(entries[2], *bytes); !r) return std::unexpected(r.error());
    if (decoders.placed_pin_access == nullptr) return fail(ReadbackError::Unsupported);
    auto decoded = decoders.placed_pin_access(*bytes, out.layout_ir);
    if (!decoded) {
      return fail(document_fault(decoded.error(), ReadbackError::InvalidPlacedPinAccess,
                                 ReadbackError::NonCanonicalPlacedPinAccess));
    }
    out.placed_pin_access = std::move(*decoded);
  }

  if (files->pin_track) {
    auto bytes = files->pin_track->read_bounded();
    if (!bytes) return fail(pinning_error(bytes.error()));
    if (auto r = validate_entry_bytes(entries[3], *bytes); !r) return std::unexpected(r.error());
    if (decoders.pin_track_access_qualification == nullptr) return fail(ReadbackError::Unsupported);
    auto decoded = decoders.pin_track_access_qualification(*bytes, *out.placed_pin_access);
    if (!decoded) {
      return fail(document_fault(decoded.error(), ReadbackError::InvalidPinTrackAccessQualification,
                                 ReadbackError::NonCanonicalPinTrackAccessQualification));
    }
    out.pin_track_access_qualification = std::move(*decoded);
  }

  if (auto r = detail::validate_cross_identity_with_layout_digest(
          out.manifest, out.run_envelope.facts, out.layout_ir,
          out.placed_pin_access ? &out.placed_pin_access->facts : nullptr,
          out.pin_track_access_qualification ? &out.pin_track_access_qualification->facts : nullptr, job_sha256,
          entries[0].sha256);
      !r) {
    return std::unexpected(r.error());
  }

  // Nothing may have changed while the documents were read: the pinned
  // files, the listing, and a second opening of every file.
  if (auto r = files->verify_unchanged(); !r) return std::unexpected(r.error());
  auto recount = require_exact_files(*set);
  if (!recount) return std::unexpected(recount.error());
  if (*recount != *count) return fail(ReadbackError::Changed);
  auto again = PinnedOutputFiles::open(set->fd(), *count);
  if (!again) return std::unexpected(again.error());
  if (auto r = files->verify_same_files(*again); !r) return std::unexpected(r.error());
  return out;
}

ReadbackResult<PhysicalLocalOutputSetReadbackV0> read_physical_local_output_set(
    ByteView workspace_root, std::string_view job_sha256, std::string_view set_sha256,
    const OutputSetDocumentDecoders& decoders) {
  using quor_base::hash::is_lower_sha256_hex;
  if (!is_lower_sha256_hex(job_sha256) || !is_lower_sha256_hex(set_sha256)) return fail(ReadbackError::InvalidSha256);
  auto root = open_physical_workspace_root(workspace_root);
  if (!root) return std::unexpected(root.error());
  return read_physical_local_output_set_from_pinned_root(root->get(), job_sha256, set_sha256, decoders);
}

OutputSetSummarySource summary_source(PhysicalLocalOutputSetReadbackV0 readback) {
  OutputSetSummarySource s;
  s.job_sha256 = std::move(readback.job_sha256);
  s.set_sha256 = std::move(readback.set_sha256);
  s.manifest = std::move(readback.manifest);
  s.run_kind = std::move(readback.run_envelope.facts.run_kind);
  auto& layout = readback.layout_ir;
  s.layout_producer_id = std::move(layout.producer.id);
  s.layout_producer_version = std::move(layout.producer.version);
  s.geometry_sha256 = std::move(layout.geometry_sha256);
  s.connectivity_sha256 = std::move(layout.connectivity_sha256);
  s.stage_evidence_count = layout.stage_evidence.size();
  s.declared_capability_count = layout.declared_capabilities.size();
  s.instance_count = layout.instances.size();
  return s;
}

std::expected<PhysicalLocalReadbackSummaryV0, PhysicalLocalRunnerError> read_physical_local_output_set_summary(
    const Bytes& workspace_root, std::string_view job_sha256, std::string_view set_sha256,
    const OutputSetDocumentDecoders& decoders) {
  auto readback = read_physical_local_output_set(workspace_root, job_sha256, set_sha256, decoders);
  if (!readback) return std::unexpected(readback_runner_error(readback.error()));
  return summary_from_readback(summary_source(std::move(*readback)));
}

}  // namespace quor_physical_local_runner::readback
