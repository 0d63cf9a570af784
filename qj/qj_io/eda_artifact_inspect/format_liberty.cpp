// The Liberty path: the semantic subset reader with its verified round trip
// first, its canonical text read once more by the direct-mapping cell
// catalogue; a file the semantic reader refuses falls back to that
// catalogue alone. When both refuse, the semantic reader's text is reported,
// never the catalogue's.
#include <utility>

#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/liberty_semantics/round_trip.hpp"
#include "qj/qj_io/liberty_semantics/writer.hpp"
#include "rtl_engine/mapping/liberty_catalog.hpp"

namespace qj_io::eda_artifact_inspect {
namespace {

namespace ls = liberty_semantics;

constexpr std::string_view kLabel = "Liberty";
constexpr std::string_view kSemanticMessage =
    "Owned common-ASCII library units, cell area/leakage, pin direction/capacitance, bounded Boolean function, and "
    "explicit scalar or one-dimensional timing-table subset with typed per-object semantics and aggregate inventory "
    "readback; no STA, multicorner, full CCS/LVF, arbitrary expression, source write, redistribution, or signoff "
    "authority.";
constexpr std::string_view kFallbackMessage =
    "Existing direct-mapping subset only; no complete-library, timing, vendor, or signoff authority.";

EdaArtifactNormalizedSummaryV1 summary(std::optional<std::string> name, std::optional<std::string> referenced,
                                       std::initializer_list<std::pair<std::string_view, std::uint64_t>> counts,
                                       std::initializer_list<std::pair<std::string_view, std::string>> properties) {
  EdaArtifactNormalizedSummaryV1 s;
  s.summary_kind = "liberty_bounded";
  s.name = std::move(name);
  s.referenced_content_sha256 = std::move(referenced);
  for (const auto& [k, v] : counts) s.counts[std::string(k)] = v;
  for (const auto& [k, v] : properties) s.properties[std::string(k)] = v;
  return s;
}

InspectResult<FormatInspection> semantic_path(ls::LibertySemanticRoundTripV1 round_trip) {
  const auto& m = round_trip.model;
  auto text = ls::export_canonical_liberty_subset_v1(m);
  if (!text) return std::unexpected(EdaArtifactInspectError::failed(kLabel, text.error().display()));
  auto catalog = quor_rtl_engine::mapping::parse_liberty_catalog(*text);
  if (!catalog) return std::unexpected(EdaArtifactInspectError::failed(kLabel, catalog.error().fmt()));
  if (catalog->library_name != m.library_name) {
    return std::unexpected(
        EdaArtifactInspectError::failed(kLabel, "canonical direct-mapping readback changed the library name"));
  }
  auto n = ls::liberty_model_counts(m);
  if (!n) return std::unexpected(EdaArtifactInspectError::of(EdaArtifactInspectErrorKind::CountOverflow));
  FormatInspection f;
  f.summary = summary(m.library_name, round_trip.source_sha256,
                      {{"direct_mapping_candidate_count", catalog->candidates.size()},
                       {"semantic_cell_count", n->cells},
                       {"semantic_pin_count", n->pins},
                       {"semantic_function_count", n->functions},
                       {"semantic_timing_arc_count", n->timing_arcs},
                       {"semantic_timing_table_count", n->timing_tables},
                       {"semantic_timing_table_point_count", n->timing_table_points},
                       {"canonical_byte_length", round_trip.canonical_byte_length}},
                      {{"subset", "liberty_common_ascii_v1"},
                       {"semantic_authority", "partial_bounded"},
                       {"read_only", "true"},
                       {"write_supported", "false"},
                       {"export_supported", "false"},
                       {"sta_authority", "false"},
                       {"signoff_authority", "false"},
                       {"multicorner_authority", "false"},
                       {"redistribution_authority", "false"},
                       {"time_unit", std::string(ls::time_unit_text(m.time_unit))},
                       {"capacitance_unit", std::string(ls::capacitance_unit_text(m.capacitance_unit))},
                       {"leakage_power_unit", std::string(ls::leakage_power_unit_text(m.leakage_power_unit))},
                       {"semantic_subset", std::string(ls::kLibertySubsetId)},
                       {"semantic_sha256", round_trip.semantic_sha256},
                       {"canonical_liberty_sha256", round_trip.canonical_liberty_sha256},
                       {"independent_readback_sha256", round_trip.independent_readback_sha256},
                       {"canonical_round_trip", "verified"}});
  f.summary.liberty_semantics = std::move(round_trip);
  f.diagnostics.push_back(
      diagnostic(EdaArtifactInspectDiagnosticSeverityV1::Warning, "liberty_bounded_semantic_subset", kSemanticMessage));
  f.parser_id = "quor-liberty-common-ascii-semantic-inspector";
  f.parser_version = "liberty-common-ascii-r2";
  f.implementation_source = "qj/qj_io/liberty_semantics";
  f.semantic_authority_level = EdaArtifactSemanticAuthorityLevelV1::PartialBounded;
  return f;
}

}  // namespace

InspectResult<FormatInspection> inspect_liberty(quor_base::ByteView bytes) {
  auto round_trip = ls::parse_and_verify_liberty_semantic_subset_v1(bytes);
  if (round_trip) return semantic_path(std::move(*round_trip));
  auto catalog = quor_rtl_engine::mapping::parse_liberty_catalog(bytes);
  if (!catalog) return std::unexpected(EdaArtifactInspectError::failed(kLabel, round_trip.error().display()));
  FormatInspection f;
  f.summary = summary(catalog->library_name, catalog->liberty_sha256,
                      {{"direct_mapping_candidate_count", catalog->candidates.size()}},
                      {{"subset", "direct_mapping_bounded"}});
  f.diagnostics.push_back(
      diagnostic(EdaArtifactInspectDiagnosticSeverityV1::Warning, "liberty_bounded_subset", kFallbackMessage));
  f.parser_id = "quor-rtl-engine::mapping::parse_liberty_catalog";
  f.parser_version = "rtl-liberty-direct-map-r1";
  f.implementation_source = "engines/rtl_engine/mapping";
  f.semantic_authority_level = EdaArtifactSemanticAuthorityLevelV1::None;
  return f;
}

}  // namespace qj_io::eda_artifact_inspect
