#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"

#include "base/hash/sha256.hpp"

namespace qj_io::eda_artifact_inspect {
namespace {

using Fmt = EdaArtifactInspectFormatV1;
using Sev = EdaArtifactInspectDiagnosticSeverityV1;
using Level = EdaArtifactSemanticAuthorityLevelV1;
using quor_eda_artifacts::ArtifactKind;

constexpr std::string_view kTransportParser = "quor-eda-artifacts::RunArtifact";
constexpr std::string_view kTransportSource = "engines/eda_artifacts/artifact";

InspectResult<FormatInspection> transport(quor_base::ByteView bytes, ArtifactKind kind, std::string_view word,
                                          std::string_view summary_kind, Sev severity, std::string_view code,
                                          std::string_view message) {
  auto summary = inspect_transport_artifact(bytes, kind, word, summary_kind);
  if (!summary) return std::unexpected(std::move(summary.error()));
  FormatInspection f;
  f.summary = std::move(*summary);
  f.diagnostics.push_back(diagnostic(severity, code, message));
  f.parser_id = kTransportParser;
  f.parser_version = "1";
  f.implementation_source = kTransportSource;
  f.semantic_authority_level = Level::None;
  return f;
}

}  // namespace

EdaArtifactInspectDiagnosticV1 diagnostic(Sev severity, std::string_view code, std::string_view message) {
  EdaArtifactInspectDiagnosticV1 d;
  d.severity = severity;
  d.code = std::string(code);
  d.message = std::string(message);
  return d;
}

EdaArtifactInspectDiagnosticV1 located_warning(std::string_view code, std::string_view message, std::uint64_t line,
                                               std::uint64_t column) {
  auto d = diagnostic(Sev::Warning, code, message);
  d.line = line;
  d.column = column;
  return d;
}

EdaArtifactInspectDiagnosticV1 byte_warning(std::string_view code, std::string_view message,
                                            std::uint64_t byte_offset) {
  auto d = diagnostic(Sev::Warning, code, message);
  d.byte_offset = byte_offset;
  return d;
}

std::string sha256_hex(quor_base::ByteView bytes) { return quor_base::hash::sha256_hex(bytes); }

EdaArtifactInspectError reader_not_built(std::string_view label) {
  return EdaArtifactInspectError::failed(label, "reader not built");
}

InspectResult<FormatInspection> inspect_format(Fmt format, quor_base::ByteView bytes) {
  switch (format) {
    case Fmt::SdcArtifact:
      return transport(bytes, ArtifactKind::Constraint, "sdc", "sdc_artifact", Sev::Info, "artifact_identity_only",
                       "SDC transport identity only; referenced SDC content was not read or executed.");
    case Fmt::DefArtifact:
      return transport(bytes, ArtifactKind::LayoutDef, "def", "def_artifact", Sev::Warning,
                       "def_artifact_identity_only",
                       "DEF transport identity only; no DEF parser, semantic import, write, or export ran.");
    case Fmt::Sdc:
      return inspect_sdc(bytes);
    case Fmt::SdcLegacy:
      return inspect_sdc_legacy(bytes);
    case Fmt::Liberty:
      return inspect_liberty(bytes);
    case Fmt::Spef:
      return inspect_spef(bytes);
    case Fmt::Gds:
      return inspect_gds(bytes);
    case Fmt::Oasis:
      return inspect_oasis(bytes);
    case Fmt::Lef:
      return inspect_lef(bytes);
    case Fmt::Def:
      return inspect_def(bytes);
    case Fmt::KicadPcb:
      return inspect_kicad_pcb(bytes);
  }
  return std::unexpected(EdaArtifactInspectError::of(EdaArtifactInspectErrorKind::UnsupportedRequestSchema));
}

InspectResult<EdaArtifactInspectResultV1> build_eda_artifact_inspect_result_v1(EdaArtifactInspectRequestV1 request) {
  if (request.schema != kRequestSchema)
    return std::unexpected(EdaArtifactInspectError::of(EdaArtifactInspectErrorKind::UnsupportedRequestSchema));
  if (request.input_bytes.empty())
    return std::unexpected(EdaArtifactInspectError::of(EdaArtifactInspectErrorKind::EmptyInput));
  if (request.input_bytes.size() > kMaxInputBytes)
    return std::unexpected(EdaArtifactInspectError::of(EdaArtifactInspectErrorKind::InputTooLarge));
  std::string request_digest = request_sha256(request);
  std::string input_digest = sha256_hex(request.input_bytes);
  auto inspection = inspect_format(request.format, request.input_bytes);
  if (!inspection) return std::unexpected(std::move(inspection.error()));

  EdaArtifactInspectResultV1 r;
  r.schema = std::string(kResultSchema);
  r.operation_id = std::string(kOperationId);
  r.version = 1;
  r.format = request.format;
  r.input = EdaArtifactInputIdentityV1{input_digest, request.input_bytes.size()};
  r.normalized_summary = std::move(inspection->summary);
  r.diagnostics = std::move(inspection->diagnostics);
  r.parser.engine = std::string(kEngine);
  r.parser.engine_version = std::string(kEngineVersion);
  r.parser.parser_id = std::string(inspection->parser_id);
  r.parser.parser_version = std::string(inspection->parser_version);
  r.parser.implementation_source = std::string(inspection->implementation_source);
  r.parser.request_sha256 = std::move(request_digest);
  r.parser.input_sha256 = std::move(input_digest);
  r.authority = EdaArtifactInspectAuthorityV1{};
  r.authority.semantic_authority_level = inspection->semantic_authority_level;
  return r;
}

InspectResult<quor_base::Bytes> inspect_eda_artifact_json_v1(EdaArtifactInspectRequestV1 request) {
  auto result = build_eda_artifact_inspect_result_v1(std::move(request));
  if (!result) return std::unexpected(std::move(result.error()));
  return canonical_eda_artifact_inspect_result_json_v1(*result);
}

}  // namespace qj_io::eda_artifact_inspect
