#include "qj/qj_io/eda_artifact_inspect/semantic_subset.hpp"

namespace qj_io::eda_artifact_inspect {

FormatInspection semantic_subset_format(lef_def::SemanticSubsetInspection inventory, std::string_view primary_code,
                                        std::string_view primary_message, std::string_view parser_id,
                                        std::string_view parser_version) {
  FormatInspection f;
  f.diagnostics.reserve(inventory.diagnostics.size() + 1);
  f.diagnostics.push_back(
      diagnostic(EdaArtifactInspectDiagnosticSeverityV1::Warning, primary_code, primary_message));
  for (const auto& d : inventory.diagnostics) f.diagnostics.push_back(located_warning(d.code, d.message, d.line, d.column));
  f.summary.summary_kind = std::move(inventory.summary_kind);
  f.summary.name = std::move(inventory.name);
  f.summary.counts = std::move(inventory.counts);
  f.summary.properties = std::move(inventory.properties);
  f.parser_id = parser_id;
  f.parser_version = parser_version;
  f.implementation_source = "qj/qj_io/lef_def";
  f.semantic_authority_level = EdaArtifactSemanticAuthorityLevelV1::PartialBounded;
  return f;
}

}  // namespace qj_io::eda_artifact_inspect
