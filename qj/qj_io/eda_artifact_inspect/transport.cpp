// Identity-only inspection of a transport record: the record is read and
// its kind, wire format and content digest are checked; the content it names
// is never opened.
#include "base/hash/sha256.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"

namespace qj_io::eda_artifact_inspect {

InspectResult<EdaArtifactNormalizedSummaryV1> inspect_transport_artifact(quor_base::ByteView bytes,
                                                                          quor_eda_artifacts::ArtifactKind expected,
                                                                          std::string_view wire_format,
                                                                          std::string_view summary_kind) {
  auto record = quor_eda_artifacts::RunArtifact::read_json(bytes);
  if (!record) return std::unexpected(EdaArtifactInspectError::failed(wire_format, record.error().describe()));
  if (record->kind != expected || record->format != wire_format)
    return std::unexpected(EdaArtifactInspectError::contract(
        wire_format, "artifact kind or wire format does not match the selected format"));
  if (!quor_base::hash::is_lower_sha256_hex(record->sha256))
    return std::unexpected(
        EdaArtifactInspectError::contract(wire_format, "artifact content sha256 must be lowercase hexadecimal"));
  EdaArtifactNormalizedSummaryV1 s;
  s.summary_kind = std::string(summary_kind);
  s.referenced_content_sha256 = record->sha256;
  s.counts["provenance_entry_count"] = record->provenance.size();
  s.properties["artifact_id"] = std::move(record->id);
  s.properties["produced_by"] = std::move(record->produced_by);
  s.properties["transport_only"] = "true";
  return s;
}

}  // namespace qj_io::eda_artifact_inspect
