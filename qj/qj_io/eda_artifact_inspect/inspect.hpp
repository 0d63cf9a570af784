#pragma once
// Inspection: checks a request, computes its identities, dispatches by
// format alone to one bounded reader and wraps what it found into the
// receipt. A pure function of the request: no clock, environment, file
// access or randomness, so the same request gives byte-identical receipts.
#include <string_view>
#include <vector>

#include "eda_artifacts/artifact.hpp"
#include "qj/qj_io/eda_artifact_inspect/documents.hpp"

namespace qj_io::eda_artifact_inspect {

// What one format's inspection hands back to the result builder.
struct FormatInspection {
  EdaArtifactNormalizedSummaryV1 summary;
  std::vector<EdaArtifactInspectDiagnosticV1> diagnostics;  // never empty; the primary one first
  std::string_view parser_id;
  std::string_view parser_version;
  std::string_view implementation_source;
  EdaArtifactSemanticAuthorityLevelV1 semantic_authority_level = EdaArtifactSemanticAuthorityLevelV1::None;
};

InspectResult<EdaArtifactInspectResultV1> build_eda_artifact_inspect_result_v1(EdaArtifactInspectRequestV1 request);
// The canonical receipt bytes of a request (no trailing LF).
InspectResult<quor_base::Bytes> inspect_eda_artifact_json_v1(EdaArtifactInspectRequestV1 request);
InspectResult<FormatInspection> inspect_format(EdaArtifactInspectFormatV1 format, quor_base::ByteView bytes);

EdaArtifactInspectDiagnosticV1 diagnostic(EdaArtifactInspectDiagnosticSeverityV1 severity, std::string_view code,
                                          std::string_view message);
EdaArtifactInspectDiagnosticV1 located_warning(std::string_view code, std::string_view message, std::uint64_t line,
                                               std::uint64_t column);
EdaArtifactInspectDiagnosticV1 byte_warning(std::string_view code, std::string_view message,
                                            std::uint64_t byte_offset);
std::string sha256_hex(quor_base::ByteView bytes);

// The per-format paths. Each fails with its format's label.
InspectResult<EdaArtifactNormalizedSummaryV1> inspect_transport_artifact(quor_base::ByteView bytes,
                                                                          quor_eda_artifacts::ArtifactKind expected,
                                                                          std::string_view wire_format,
                                                                          std::string_view summary_kind);
InspectResult<FormatInspection> inspect_sdc_legacy(quor_base::ByteView bytes);
InspectResult<FormatInspection> inspect_gds(quor_base::ByteView bytes);
InspectResult<FormatInspection> inspect_sdc(quor_base::ByteView bytes);
InspectResult<FormatInspection> inspect_liberty(quor_base::ByteView bytes);
InspectResult<FormatInspection> inspect_spef(quor_base::ByteView bytes);
InspectResult<FormatInspection> inspect_oasis(quor_base::ByteView bytes);
InspectResult<FormatInspection> inspect_lef(quor_base::ByteView bytes);
InspectResult<FormatInspection> inspect_def(quor_base::ByteView bytes);
InspectResult<FormatInspection> inspect_kicad_pcb(quor_base::ByteView bytes);

// The eleven per-kind counts of an SDC receipt (the store recounts them).
CountMap sdc_constraint_counts(const sdc::SdcConstraintSetV1& set, std::uint64_t canonical_byte_length);

// The refusal of a format whose reader library is not linked into this
// build: "{label} inspection failed: reader not built".
EdaArtifactInspectError reader_not_built(std::string_view label);

}  // namespace qj_io::eda_artifact_inspect
