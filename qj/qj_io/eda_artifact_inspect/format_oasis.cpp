// The OASIS path: framing, record inventory and the bounded semantic model,
// which must pass its document validator against the summary it comes with.
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/oasis_inventory/inventory.hpp"

namespace qj_io::eda_artifact_inspect {

InspectResult<FormatInspection> inspect_oasis(quor_base::ByteView bytes) {
  constexpr std::string_view kLabel = "OASIS";
  auto inv = oasis_inventory::inspect_oasis_inventory(bytes);
  if (!inv)
    return std::unexpected(EdaArtifactInspectError::failed(
        kLabel, inv.error().message + " at byte offset " + std::to_string(inv.error().byte_offset)));
  if (!oasis_semantics::validate_oasis_semantic_dto_v1(inv->model, bytes.size(), inv->name, inv->counts,
                                                       inv->properties))
    return std::unexpected(
        EdaArtifactInspectError::failed(kLabel, "decoded OASIS semantic DTO failed bounded validation"));
  FormatInspection f;
  f.summary.summary_kind = "oasis_bounded_inventory";
  f.summary.name = inv->name;
  f.summary.counts = std::move(inv->counts);
  f.summary.properties = std::move(inv->properties);
  f.summary.oasis_semantics = std::move(inv->model);
  f.diagnostics.reserve(1 + inv->diagnostics.size());
  f.diagnostics.push_back(diagnostic(
      EdaArtifactInspectDiagnosticSeverityV1::Warning, "oasis_bounded_inventory_only",
      "OASIS magic, START/END framing, bounded record inventory, and exact bounded CELL hierarchy, placement, "
      "TEXTSTRING/TEXT, point-list, repetition, rectangle, polygon, path, trapezoid, ctrapezoid, and circle "
      "semantics; no CBLOCK decompression, extension semantics, full format validation, DRC, signoff, write, export, "
      "OpenAccess, or vendor authority."));
  for (auto& d : inv->diagnostics) f.diagnostics.push_back(byte_warning(d.code, d.message, d.byte_offset));
  f.parser_id = "quor-oasis-bounded-inventory";
  f.parser_version = "oasis-inventory-r2";
  f.implementation_source = "qj/qj_io/oasis_inventory";
  f.semantic_authority_level = EdaArtifactSemanticAuthorityLevelV1::PartialBounded;
  return f;
}

}  // namespace qj_io::eda_artifact_inspect
