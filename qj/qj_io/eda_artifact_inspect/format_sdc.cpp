// The SDC path: the literal subset reader, its verified canonical round
// trip, and per-kind counts of the set, which the receipt carries whole.
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/sdc/sdc.hpp"

namespace qj_io::eda_artifact_inspect {
namespace {

constexpr std::string_view kLabel = "SDC";
constexpr std::string_view kPrimaryMessage =
    "Literal primary clocks, clock uncertainty/transition, whole-interface I/O delays, and fixed all-inputs to "
    "all-outputs path constraints only; no Tcl evaluation, variable substitution, general object resolution, timing "
    "closure, or signoff authority.";

}  // namespace

CountMap sdc_constraint_counts(const sdc::SdcConstraintSetV1& set, std::uint64_t canonical_byte_length) {
  std::uint64_t inputs = 0, outputs = 0;
  for (const auto& d : set.whole_interface_delays) {
    if (d.direction == sdc::SdcIoDelayDirectionV1::Input) {
      ++inputs;
    } else {
      ++outputs;
    }
  }
  std::array<std::uint64_t, 5> kinds{};
  for (const auto& p : set.whole_interface_paths) ++kinds[p.index()];
  return CountMap{{"clock_count", set.clocks.size()},
                  {"clock_uncertainty_count", set.clock_uncertainties.size()},
                  {"clock_transition_count", set.clock_transitions.size()},
                  {"input_delay_count", inputs},
                  {"output_delay_count", outputs},
                  {"false_path_count", kinds[0]},
                  {"max_delay_count", kinds[1]},
                  {"min_delay_count", kinds[2]},
                  {"multicycle_setup_count", kinds[3]},
                  {"multicycle_hold_count", kinds[4]},
                  {"canonical_byte_length", canonical_byte_length}};
}

InspectResult<FormatInspection> inspect_sdc(quor_base::ByteView bytes) {
  auto set = sdc::parse_sdc_subset_v1(bytes);
  if (!set) return std::unexpected(EdaArtifactInspectError::failed(kLabel, set.error().display()));
  auto canonical = sdc::verify_sdc_subset_round_trip_v1(*set);
  if (!canonical) return std::unexpected(EdaArtifactInspectError::failed(kLabel, canonical.error().display()));
  FormatInspection f;
  f.summary.summary_kind = "sdc_literal_constraint_set";
  f.summary.counts = sdc_constraint_counts(*set, canonical->size());
  f.summary.properties["subset"] = std::string(sdc::kSubsetId);
  f.summary.properties["time_unit"] = "decimal_ns_exact_to_fs";
  f.summary.properties["canonical_sdc_sha256"] = sdc::sdc_subset_sha256(*canonical);
  f.summary.properties["canonical_round_trip"] = "verified";
  f.summary.sdc_constraints = std::move(*set);
  f.diagnostics.push_back(diagnostic(EdaArtifactInspectDiagnosticSeverityV1::Warning, "sdc_literal_bounded_subset",
                                     kPrimaryMessage));
  f.parser_id = "qj_io::sdc::parse_sdc_subset_v1";
  f.parser_version = "sdc-literal-r2";
  f.implementation_source = "qj/qj_io/sdc";
  f.semantic_authority_level = EdaArtifactSemanticAuthorityLevelV1::PartialBounded;
  return f;
}

}  // namespace qj_io::eda_artifact_inspect
