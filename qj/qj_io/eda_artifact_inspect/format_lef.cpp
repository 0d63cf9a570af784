// The LEF path: the semantic subset reader with its verified round trip,
// then the line inventory of the same bytes; the receipt carries both.
#include "qj/qj_io/eda_artifact_inspect/semantic_subset.hpp"
#include "qj/qj_io/lef_def/lef_state.hpp"
#include "qj/qj_io/lef_semantics/round_trip.hpp"

namespace qj_io::eda_artifact_inspect {
namespace {

constexpr std::string_view kLabel = "LEF";
constexpr std::string_view kPrimaryMessage =
    "Owned common-ASCII LEF units, layer, via, site, macro, pin, port, obstruction, and RECT subset with typed "
    "per-object semantics and verified canonical readback; no external PDK, LayoutIR projection, DRC, source write, "
    "arbitrary export, or signoff authority.";

}  // namespace

InspectResult<FormatInspection> inspect_lef(quor_base::ByteView bytes) {
  auto round_trip = lef_semantics::parse_and_verify_lef_semantic_subset_v1(bytes);
  if (!round_trip) return std::unexpected(EdaArtifactInspectError::failed(kLabel, round_trip.error().display()));
  auto inventory = lef_def::inspect_lef_ascii(bytes);
  if (!inventory) return std::unexpected(EdaArtifactInspectError::failed(kLabel, std::move(inventory.error())));
  auto counts = lef_semantics::lef_model_counts(round_trip->model);
  if (!counts) return std::unexpected(EdaArtifactInspectError::of(EdaArtifactInspectErrorKind::CountOverflow));

  FormatInspection f = semantic_subset_format(std::move(*inventory), "lef_bounded_semantic_subset", kPrimaryMessage,
                                              "quor-lef-common-ascii-semantic-inspector", "lef-common-ascii-r2");
  f.implementation_source = "qj/qj_io/lef_semantics";
  auto& c = f.summary.counts;
  c["semantic_layer_count"] = counts->layers;
  c["semantic_via_count"] = counts->vias;
  c["semantic_site_count"] = counts->sites;
  c["semantic_macro_count"] = counts->macros;
  c["semantic_pin_count"] = counts->pins;
  c["semantic_port_count"] = counts->ports;
  c["semantic_rectangle_count"] = counts->rectangles;
  c["canonical_byte_length"] = round_trip->canonical_byte_length;
  auto& p = f.summary.properties;
  p["version"] = round_trip->model.version;
  p["database_units_per_micron"] = std::to_string(round_trip->model.database_units_per_micron);
  p["semantic_subset"] = std::string(lef_semantics::kLefSubsetId);
  p["semantic_sha256"] = round_trip->semantic_sha256;
  p["canonical_lef_sha256"] = round_trip->canonical_lef_sha256;
  p["independent_readback_sha256"] = round_trip->independent_readback_sha256;
  p["canonical_round_trip"] = "verified";
  f.summary.lef_semantics = std::move(*round_trip);
  return f;
}

}  // namespace qj_io::eda_artifact_inspect
