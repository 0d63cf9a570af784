// The KiCad PCB path: the bounded board inventory (its geometry is not
// used here), counted, with one warning per row diagnostic.
#include "base/json/number.hpp"
#include "base/text/text.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/kicad_pcb/kicad_pcb.hpp"

namespace qj_io::eda_artifact_inspect {

InspectResult<FormatInspection> inspect_kicad_pcb(quor_base::ByteView bytes) {
  constexpr std::string_view kLabel = "KiCad PCB";
  // The reader takes text: the UTF-8 check is the dispatch's own.
  if (!quor_base::text::valid_utf8(bytes)) return std::unexpected(EdaArtifactInspectError::not_utf8(kLabel));
  auto board = kicad_pcb::parse_kicad_pcb_with_geometry_str(bytes);
  if (!board) return std::unexpected(EdaArtifactInspectError::failed(kLabel, board.error().display()));
  const auto& inv = board->inventory;
  std::uint64_t opaque_total = 0;
  for (const auto& [_, count] : inv.opaque_nodes) {
    if (__builtin_add_overflow(opaque_total, count, &opaque_total))
      return std::unexpected(EdaArtifactInspectError::of(EdaArtifactInspectErrorKind::CountOverflow));
  }
  FormatInspection f;
  f.summary.summary_kind = "kicad_pcb_bounded_inventory";
  f.summary.counts = CountMap{{"layer_count", inv.layers.size()},
                              {"net_count", inv.nets.size()},
                              {"footprint_count", inv.footprints.size()},
                              {"track_aggregate_count", inv.track_aggregates.size()},
                              {"via_net_count", inv.via_nets.size()},
                              {"zone_count", inv.zones.size()},
                              {"graphic_item_count", inv.graphic_item_count},
                              {"parsed_node_count", inv.parsed_node_count},
                              {"opaque_node_kind_count", inv.opaque_nodes.size()},
                              {"opaque_node_total", opaque_total},
                              {"row_diagnostic_count", inv.row_diagnostics.size()}};
  auto& p = f.summary.properties;
  p["subset"] = "bounded_inventory";
  if (inv.format_version) p["format_version"] = std::to_string(*inv.format_version);
  if (inv.generator) p["generator"] = *inv.generator;
  if (inv.generator_version) p["generator_version"] = *inv.generator_version;
  if (inv.board_thickness_m)
    p["board_thickness_m"] = quor_json::format_double(*inv.board_thickness_m, quor_json::FloatStyle::Plain);
  f.diagnostics.reserve(1 + inv.row_diagnostics.size());
  f.diagnostics.push_back(diagnostic(
      EdaArtifactInspectDiagnosticSeverityV1::Warning, "kicad_pcb_bounded_inventory_only",
      "Bounded KiCad board inventory only (layers, nets, footprints, routed-copper and via aggregates, zone outlines); "
      "unsupported nodes are counted as opaque. No board semantics, DRC, write, export, vendor, or signoff "
      "authority."));
  for (const auto& text : inv.row_diagnostics)
    f.diagnostics.push_back(diagnostic(EdaArtifactInspectDiagnosticSeverityV1::Warning, "kicad_pcb_row_diagnostic", text));
  f.parser_id = "quor-kicad-pcb-bounded-inventory";
  f.parser_version = "kicad-pcb-inventory-r1";
  f.implementation_source = "qj/qj_io/kicad_pcb";
  f.semantic_authority_level = EdaArtifactSemanticAuthorityLevelV1::PartialBounded;
  return f;
}

}  // namespace qj_io::eda_artifact_inspect
