// The DEF path: the semantic subset reader with its verified round trip,
// the line inventory of the input, and the line inventory of the canonical
// text, whose statement count the receipt reports.
#include "qj/qj_io/def_semantics/writer.hpp"
#include "qj/qj_io/eda_artifact_inspect/semantic_subset.hpp"
#include "qj/qj_io/lef_def/def_inventory.hpp"

namespace qj_io::eda_artifact_inspect {
namespace {

constexpr std::string_view kLabel = "DEF";
constexpr std::string_view kPrimaryMessage =
    "Owned common-ASCII DEF design, units, die area, rows, tracks, vias, components, pins, nets, special nets, "
    "placement, connection, explicit RECT, and unambiguous Manhattan route subset with typed per-object semantics "
    "and verified canonical readback; no LayoutIR projection, arbitrary polygon or via-rule semantics, PDK, DRC, "
    "source write, routed signoff, or foundry authority.";

}  // namespace

InspectResult<FormatInspection> inspect_def(quor_base::ByteView bytes) {
  auto round_trip = def_semantics::parse_and_verify_def_semantic_subset_v1(bytes);
  if (!round_trip) return std::unexpected(EdaArtifactInspectError::failed(kLabel, round_trip.error().display()));
  auto source = lef_def::inspect_def_ascii(bytes);
  if (!source) return std::unexpected(EdaArtifactInspectError::failed(kLabel, std::move(source.error())));
  auto text = def_semantics::export_canonical_def_subset_v1(round_trip->model);
  if (!text) return std::unexpected(EdaArtifactInspectError::failed(kLabel, text.error().display()));
  auto canonical = lef_def::inspect_def_ascii(*text);
  if (!canonical) return std::unexpected(EdaArtifactInspectError::failed(kLabel, std::move(canonical.error())));
  auto parsed = canonical->counts.find("parsed_statement_count");
  if (parsed == canonical->counts.end())
    return std::unexpected(EdaArtifactInspectError::failed(kLabel, "canonical inventory omitted parsed_statement_count"));
  auto counts = def_semantics::def_model_counts(round_trip->model);
  if (!counts) return std::unexpected(EdaArtifactInspectError::of(EdaArtifactInspectErrorKind::CountOverflow));

  FormatInspection f = semantic_subset_format(std::move(*source), "def_bounded_semantic_subset", kPrimaryMessage,
                                              "quor-def-common-ascii-semantic-inspector", "def-common-ascii-r2");
  f.implementation_source = "qj/qj_io/def_semantics";
  auto& c = f.summary.counts;
  c["parsed_statement_count"] = parsed->second;
  c["semantic_row_count"] = counts->rows;
  c["semantic_track_count"] = counts->tracks;
  c["semantic_via_count"] = counts->vias;
  c["semantic_component_count"] = counts->components;
  c["semantic_pin_count"] = counts->pins;
  c["semantic_net_count"] = counts->nets;
  c["semantic_special_net_count"] = counts->special_nets;
  c["semantic_connection_count"] = counts->connections;
  c["semantic_route_count"] = counts->routes;
  c["semantic_route_point_count"] = counts->route_points;
  c["semantic_route_segment_count"] = counts->route_segments;
  c["semantic_rectangle_count"] = counts->rectangles;
  c["canonical_byte_length"] = round_trip->canonical_byte_length;
  auto& p = f.summary.properties;
  p["version"] = round_trip->model.version;
  p["database_units_per_micron"] = std::to_string(round_trip->model.database_units_per_micron);
  p["semantic_subset"] = std::string(def_semantics::kDefSubsetId);
  p["semantic_sha256"] = round_trip->semantic_sha256;
  p["canonical_def_sha256"] = round_trip->canonical_def_sha256;
  p["independent_readback_sha256"] = round_trip->independent_readback_sha256;
  p["canonical_round_trip"] = "verified";
  f.summary.def_semantics = std::move(*round_trip);
  return f;
}

}  // namespace qj_io::eda_artifact_inspect
