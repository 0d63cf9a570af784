// The legacy SDC inventory: lines are counted and classified, nothing is
// parsed as SDC or Tcl.
#include "base/num/checked.hpp"
#include "base/text/text.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/text/white_space.hpp"

namespace qj_io::eda_artifact_inspect {
namespace {

constexpr std::string_view kLabel = "SDC legacy";

}  // namespace

InspectResult<FormatInspection> inspect_sdc_legacy(quor_base::ByteView bytes) {
  if (!quor_base::text::valid_utf8(bytes)) return std::unexpected(EdaArtifactInspectError::not_utf8(kLabel));
  if (bytes.find('\0') != quor_base::ByteView::npos)
    return std::unexpected(EdaArtifactInspectError::failed(kLabel, "NUL bytes are not accepted"));
  std::uint64_t lines = 0, comments = 0, commands = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t lf = bytes.find('\n', pos);
    std::string_view line = lf == quor_base::ByteView::npos ? bytes.substr(pos) : bytes.substr(pos, lf - pos);
    if (lf != quor_base::ByteView::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = lf == quor_base::ByteView::npos ? bytes.size() : lf + 1;
    ++lines;
    std::string_view rest = qj_io::text::trim_white_space(line);
    if (rest.empty()) continue;
    if (rest.front() == '#') {
      ++comments;
    } else {
      ++commands;
    }
  }
  FormatInspection f;
  f.summary.summary_kind = "sdc_legacy_opaque";
  f.summary.counts["line_count"] = lines;
  f.summary.counts["comment_line_count"] = comments;
  f.summary.counts["opaque_command_line_count"] = commands;
  f.summary.properties["support_status"] = "artifact_legacy_only";
  f.summary.properties["tcl_evaluation"] = "not_performed";
  f.summary.properties["constraint_import"] = "not_performed";
  f.diagnostics.push_back(diagnostic(
      EdaArtifactInspectDiagnosticSeverityV1::Warning, "sdc_legacy_not_semantically_parsed",
      "Legacy SDC was bounded and counted only; Tcl evaluation, object resolution, and constraint import did not run."));
  f.parser_id = "quor-sdc-legacy-opaque-inspector";
  f.parser_version = "1";
  f.implementation_source = "qj/qj_io/eda_artifact_inspect";
  f.semantic_authority_level = EdaArtifactSemanticAuthorityLevelV1::None;
  return f;
}

}  // namespace qj_io::eda_artifact_inspect
