// A Liberty semantic receipt is not taken on its word: the model it carries
// is written canonically again, its round trip re-run, its text re-read by
// the semantic parser and by the direct-mapping catalogue, and every count,
// digest and fixed property must agree with what the receipt says.
#include "qj/qj_io/eda_artifact_inspect_store/store.hpp"
#include "qj/qj_io/liberty_semantics/parser.hpp"
#include "qj/qj_io/liberty_semantics/round_trip.hpp"
#include "qj/qj_io/liberty_semantics/writer.hpp"
#include "rtl_engine/mapping/liberty_catalog.hpp"

namespace qj_io::eda_artifact_inspect_store {

namespace ins = eda_artifact_inspect;
namespace ls = liberty_semantics;

bool validate_liberty_inventory(const ins::EdaArtifactNormalizedSummaryV1& s, std::string_view input_sha256) {
  if (!s.liberty_semantics) return false;
  const auto& r = *s.liberty_semantics;
  const auto& m = r.model;
  if (r.schema != ls::kLibertyRoundTripSchema || r.subset_id != ls::kLibertySubsetId ||
      r.source_sha256 != input_sha256 || m.schema != ls::kLibertyModelSchema || m.subset_id != ls::kLibertySubsetId)
    return false;
  if (!s.name || *s.name != m.library_name) return false;
  if (!r.independently_verified) return false;
  auto v = ls::verify_liberty_semantic_round_trip_v1(m);
  if (!v || v->semantic_sha256 != r.semantic_sha256 || v->canonical_liberty_sha256 != r.canonical_liberty_sha256 ||
      v->independent_readback_sha256 != r.independent_readback_sha256 ||
      v->canonical_byte_length != r.canonical_byte_length || v->independently_verified != r.independently_verified)
    return false;
  auto text = ls::export_canonical_liberty_subset_v1(m);
  if (!text) return false;
  auto reparsed = ls::parse_liberty_semantic_subset_v1(*text);
  if (!reparsed || !ls::LibertySemanticModelV1::equals(*reparsed, m)) return false;
  auto catalog = quor_rtl_engine::mapping::parse_liberty_catalog(*text);
  if (!catalog || catalog->library_name != m.library_name) return false;
  auto n = ls::liberty_model_counts(m);
  if (!n) return false;
  const ins::CountMap counts{{"direct_mapping_candidate_count", catalog->candidates.size()},
                             {"semantic_cell_count", n->cells},
                             {"semantic_pin_count", n->pins},
                             {"semantic_function_count", n->functions},
                             {"semantic_timing_arc_count", n->timing_arcs},
                             {"semantic_timing_table_count", n->timing_tables},
                             {"semantic_timing_table_point_count", n->timing_table_points},
                             {"canonical_byte_length", r.canonical_byte_length}};
  const ins::PropertyMap properties{
      {"subset", "liberty_common_ascii_v1"},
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
      {"semantic_sha256", r.semantic_sha256},
      {"canonical_liberty_sha256", r.canonical_liberty_sha256},
      {"independent_readback_sha256", r.independent_readback_sha256},
      {"canonical_round_trip", "verified"}};
  // Exactly these keys with exactly these values.
  return s.counts == counts && s.properties == properties;
}

}  // namespace qj_io::eda_artifact_inspect_store
