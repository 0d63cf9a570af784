// The SPEF path: the RC subset reader on the text, and the numbers of its
// name-map entries, ports, nets and per-net rows.
#include "base/text/text.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/spef/spef.hpp"

namespace qj_io::eda_artifact_inspect {

InspectResult<FormatInspection> inspect_spef(quor_base::ByteView bytes) {
  constexpr std::string_view kLabel = "SPEF";
  // The reader takes text: the UTF-8 check is the dispatch's own.
  if (!quor_base::text::valid_utf8(bytes)) return std::unexpected(EdaArtifactInspectError::not_utf8(kLabel));
  auto design = spef::parse_spef_str(bytes);
  if (!design) return std::unexpected(EdaArtifactInspectError::failed(kLabel, design.error().display()));
  std::uint64_t connections = 0, caps = 0, resistors = 0;
  for (const auto& net : design->nets) {
    if (__builtin_add_overflow(connections, net.connections.size(), &connections) ||
        __builtin_add_overflow(caps, net.caps.size(), &caps) ||
        __builtin_add_overflow(resistors, net.resistors.size(), &resistors))
      return std::unexpected(EdaArtifactInspectError::of(EdaArtifactInspectErrorKind::CountOverflow));
  }
  FormatInspection f;
  f.summary.summary_kind = "spef_bounded";
  f.summary.counts = CountMap{{"name_map_count", design->name_map.size()},
                              {"port_count", design->ports.size()},
                              {"net_count", design->nets.size()},
                              {"connection_count", connections},
                              {"capacitance_record_count", caps},
                              {"resistance_record_count", resistors}};
  f.summary.properties["subset"] = "bounded_rc";
  f.diagnostics.push_back(diagnostic(EdaArtifactInspectDiagnosticSeverityV1::Warning, "spef_bounded_subset",
                                     "Existing bounded RC subset only; no extraction, vendor, timing, or signoff "
                                     "authority."));
  f.parser_id = "qj_io::spef::parse_spef_str";
  f.parser_version = "1";
  f.implementation_source = "qj/qj_io/spef";
  f.semantic_authority_level = EdaArtifactSemanticAuthorityLevelV1::None;
  return f;
}

}  // namespace qj_io::eda_artifact_inspect
