#pragma once
// The independent verifier of a stored detailed route: it follows the route
// back to its stored global route, derives that again, rebuilds the whole
// track and via occupancy from the stored assignments with its own edge
// classification, and turns every disagreement into a hashed evidence
// record. Findings never fail the command; only unloadable, inauthentic or
// oversized input does. Nothing here is shared with the router itself: the
// verifier reads the router's records, never its working code.
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/artifact_store/store_error.hpp"
#include "physical_local_runner/operation/command_documents.hpp"
#include "physical_local_runner/optimize_detailed_route/optimize_detailed_route.hpp"
#include "physical_local_runner/optimize_global_route.hpp"

namespace quor_physical_local_runner::verify_detailed_route {

using optimize_detailed_route::PhysicalDetailedRouteViolationsV1;
using optimize_detailed_route::PhysicalOptimizeDetailedRouteRulesV1;
using optimize_detailed_route::PhysicalOptimizeDetailedRouteV1;
using quor_physical_local_runner::PhysicalGlobalRouteEdgeV1;

inline constexpr std::string_view kVerifyReportSchema = "tessavirn.physical.verify-detailed-route.v1";
inline constexpr std::string_view kVerifyRequestSchema = "tessavirn.physical.verify-detailed-route.request.v1";
inline constexpr std::string_view kVerifierId = "independent_bounded_abstract_track_via_occupancy_verifier";
inline constexpr std::string_view kVerifierScope =
    "trusted_persisted_abstract_detailed_route_track_via_spacing_capacity_verification";
inline constexpr std::string_view kVerifyAssignmentsImplementation =
    "quor_physical_local_runner::verify_detailed_route::verify_assignments";
inline constexpr std::string_view kVerifyDetailedRouteImplementation =
    "quor_physical_local_runner::verify_detailed_route::execute_verify_detailed_route_v1";
inline constexpr std::string_view kVerifyDetailedRouteSemantics =
    "Independent bounded reconstruction of abstract track/via occupancy from revalidated persisted detailed-route "
    "and global-route receipts; claimed violation arrays are not trusted, and no foundry DRC, LEF/DEF, antenna, SI, "
    "timing, production-router, or signoff authority is claimed.";
inline constexpr std::uint64_t kBindingInputLimit = 65536;
inline constexpr std::size_t kMaxRoutes = 32;
inline constexpr std::uint64_t kMaxAssignments = 4096;
inline constexpr std::size_t kMaxFindingsPerList = 200000;

namespace rule_binding {
struct ExplicitRules {
  PhysicalOptimizeDetailedRouteRulesV1 rules;
  friend bool operator==(const ExplicitRules&, const ExplicitRules&) = default;
};
struct SourceBoundRulesDigest {
  std::string source_rules_sha256;
  friend bool operator==(const SourceBoundRulesDigest&, const SourceBoundRulesDigest&) = default;
};
}  // namespace rule_binding

// Tagged by "mode", which is written first.
using PhysicalVerifyDetailedRouteRuleBindingV1 =
    std::variant<rule_binding::ExplicitRules, rule_binding::SourceBoundRulesDigest>;

struct PhysicalVerifyDetailedRouteRequestV1 {
  std::string schema;
  std::uint32_t version = 0;
  std::string source_entry_id;
  PhysicalVerifyDetailedRouteRuleBindingV1 rules_binding;
};

struct PhysicalVerifyDetailedRouteEvidenceV1 {
  std::string code;
  std::vector<std::string> net_ids;
  std::optional<PhysicalGlobalRouteEdgeV1> edge;
  std::vector<std::uint8_t> slots;
  std::string expected;
  std::string actual;
  std::string evidence_sha256;
  friend bool operator==(const PhysicalVerifyDetailedRouteEvidenceV1&,
                         const PhysicalVerifyDetailedRouteEvidenceV1&) = default;
};

struct PhysicalVerifyDetailedRouteViolationReportV1 {
  std::vector<PhysicalVerifyDetailedRouteEvidenceV1> shorts;
  std::vector<PhysicalVerifyDetailedRouteEvidenceV1> spacing;
  std::vector<PhysicalVerifyDetailedRouteEvidenceV1> off_grid;
  std::vector<PhysicalVerifyDetailedRouteEvidenceV1> via;
  std::vector<PhysicalVerifyDetailedRouteEvidenceV1> capacity;
  friend bool operator==(const PhysicalVerifyDetailedRouteViolationReportV1&,
                         const PhysicalVerifyDetailedRouteViolationReportV1&) = default;
};

struct PhysicalVerifyDetailedRouteSummaryV1 {
  bool verified = false;
  std::uint64_t assignment_count = 0;
  std::uint32_t short_count = 0;
  std::uint32_t spacing_count = 0;
  std::uint32_t off_grid_count = 0;
  std::uint32_t via_count = 0;
  std::uint32_t capacity_count = 0;
  std::uint32_t source_binding_mismatch_count = 0;
  friend bool operator==(const PhysicalVerifyDetailedRouteSummaryV1&,
                         const PhysicalVerifyDetailedRouteSummaryV1&) = default;
};

struct PhysicalVerifyDetailedRouteAuthorityV1 {
  bool bounded_abstract_verifier = false;
  bool trusted_persisted_artifacts_only = false;
  bool independent_occupancy_reconstruction = false;
  bool claimed_violation_arrays_trusted = false;
  bool production_detailed_route_verifier = false;
  bool lef_def_authority = false;
  bool foundry_drc_authority = false;
  bool antenna_authority = false;
  bool signal_integrity_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  friend bool operator==(const PhysicalVerifyDetailedRouteAuthorityV1&,
                         const PhysicalVerifyDetailedRouteAuthorityV1&) = default;
};

struct PhysicalVerifyDetailedRouteProvenanceV1 {
  std::string engine;
  std::string engine_version;
  std::string implementation;
  std::string verifier_id;
  std::string verifier_version;
  bool deterministic = false;
  std::string source_detailed_route_entry_id;
  std::string source_detailed_route_content_sha256;
  std::string source_global_route_entry_id;
  std::string source_global_route_content_sha256;
  std::string source_rules_sha256;
  std::string applied_rules_sha256;
  std::string reconstructed_occupancy_sha256;
  std::string claimed_violations_sha256;
  std::string reconstructed_violations_sha256;
  bool claimed_violation_arrays_trusted = false;
  bool source_global_route_rematerialized = false;
  bool workspace_read_used = false;
  bool network_used = false;
  bool external_process_used = false;
  friend bool operator==(const PhysicalVerifyDetailedRouteProvenanceV1&,
                         const PhysicalVerifyDetailedRouteProvenanceV1&) = default;
};

struct PhysicalVerifyDetailedRouteV1 {
  std::string schema;
  std::string verifier_id;
  std::string verifier_version;
  std::string scope;
  PhysicalVerifyDetailedRouteAuthorityV1 authority;
  PhysicalVerifyDetailedRouteSummaryV1 summary;
  std::string source_entry_id;
  std::string source_global_route_entry_id;
  PhysicalOptimizeDetailedRouteRulesV1 rules;
  PhysicalVerifyDetailedRouteRuleBindingV1 rules_binding;
  PhysicalVerifyDetailedRouteViolationReportV1 violations;
  std::vector<PhysicalVerifyDetailedRouteEvidenceV1> source_binding_mismatches;
  PhysicalVerifyDetailedRouteProvenanceV1 provenance;

  // The report as a generic value (objects keyed in byte order).
  [[nodiscard]] quor_json::Value write_json_value() const { return quor_json::to_value(*this); }
  friend bool operator==(const PhysicalVerifyDetailedRouteV1&, const PhysicalVerifyDetailedRouteV1&) = default;
};

// One stored assignment as the verifier sees it; hashed, never reported.
struct ReconstructedOccupancyV1 {
  std::string net_id;
  PhysicalGlobalRouteEdgeV1 edge;
  std::uint8_t kind_rank = 0;
  std::optional<std::uint8_t> slot;  // none sorts before every value
  friend auto operator<=>(const ReconstructedOccupancyV1&, const ReconstructedOccupancyV1&) = default;
};

// 0 horizontal, 1 vertical, 2 via, 3 not one in-bounds unit corridor; either
// direction.
[[nodiscard]] std::uint8_t classify_edge(const PhysicalGlobalRouteEdgeV1& edge, const PhysicalGlobalRouteGridV1& grid);

struct InvalidInput {
  std::string reason;
};
struct SourceMismatch {
  std::string reason;
};
struct LimitExceeded {};
struct Overflow {};
struct Store {
  artifact_store::PhysicalArtifactStoreError error;
};
struct Json {
  std::string description;
};
using PhysicalVerifyDetailedRouteError =
    std::variant<InvalidInput, SourceMismatch, LimitExceeded, Overflow, Store, Json>;

struct VerifyInputs {
  std::string_view detailed_entry_id;
  const operation::PhysicalCommandResultV1& detailed_result;
  const PhysicalOptimizeDetailedRouteV1& detailed_route;
  std::string_view global_entry_id;
  const operation::PhysicalCommandResultV1& global_result;
  const PhysicalOptimizeGlobalRouteV1& global_route;
};

// The verifier proper, over documents the command has loaded and proven.
[[nodiscard]] std::expected<PhysicalVerifyDetailedRouteV1, PhysicalVerifyDetailedRouteError> verify_assignments(
    const VerifyInputs& in, PhysicalOptimizeDetailedRouteRulesV1 applied_rules,
    PhysicalVerifyDetailedRouteRuleBindingV1 binding, std::string_view source_rules_sha256,
    std::string_view applied_rules_sha256);

// The command with a binding read from standard input.
[[nodiscard]] std::expected<operation::PhysicalCommandResultV1, PhysicalVerifyDetailedRouteError>
execute_verify_detailed_route_v1(quor_base::ByteView workspace_root, std::string_view source_entry_id,
                                 PhysicalVerifyDetailedRouteRuleBindingV1 binding);
// The command bound to the rules stored in the detailed route.
[[nodiscard]] std::expected<operation::PhysicalCommandResultV1, PhysicalVerifyDetailedRouteError>
execute_verify_detailed_route_source_bound_v1(quor_base::ByteView workspace_root, std::string_view source_entry_id);

}  // namespace quor_physical_local_runner::verify_detailed_route

#define QUOR_VDR_RECORD(Type, ...)                                                        \
  template <>                                                                             \
  struct quor_json::Describe<quor_physical_local_runner::verify_detailed_route::Type> {   \
    using T = quor_physical_local_runner::verify_detailed_route::Type;                    \
    static constexpr auto json = record<T>(#Type, __VA_ARGS__).absent(Absent::Null);      \
  };

QUOR_VDR_RECORD(rule_binding::ExplicitRules, field<&T::rules>("rules"))
QUOR_VDR_RECORD(rule_binding::SourceBoundRulesDigest, field<&T::source_rules_sha256>("source_rules_sha256"))
template <>
struct quor_json::Describe<quor_physical_local_runner::verify_detailed_route::PhysicalVerifyDetailedRouteRuleBindingV1> {
  static constexpr auto json =
      internal<quor_physical_local_runner::verify_detailed_route::PhysicalVerifyDetailedRouteRuleBindingV1>(
          "PhysicalVerifyDetailedRouteRuleBindingV1", "mode",
          alt<quor_physical_local_runner::verify_detailed_route::rule_binding::ExplicitRules>("explicit_rules",
                                                                                              "ExplicitRules"),
          alt<quor_physical_local_runner::verify_detailed_route::rule_binding::SourceBoundRulesDigest>(
              "source_bound_rules_digest", "SourceBoundRulesDigest"));
};
QUOR_VDR_RECORD(PhysicalVerifyDetailedRouteRequestV1, field<&T::schema>("schema"), field<&T::version>("version"),
                field<&T::source_entry_id>("source_entry_id"), field<&T::rules_binding>("rules_binding"))
QUOR_VDR_RECORD(PhysicalVerifyDetailedRouteEvidenceV1, field<&T::code>("code"), field<&T::net_ids>("net_ids"),
                field<&T::edge>("edge"), field<&T::slots>("slots"), field<&T::expected>("expected"),
                field<&T::actual>("actual"), field<&T::evidence_sha256>("evidence_sha256"))
QUOR_VDR_RECORD(PhysicalVerifyDetailedRouteViolationReportV1, field<&T::shorts>("shorts"),
                field<&T::spacing>("spacing"), field<&T::off_grid>("off_grid"), field<&T::via>("via"),
                field<&T::capacity>("capacity"))
QUOR_VDR_RECORD(PhysicalVerifyDetailedRouteSummaryV1, field<&T::verified>("verified"),
                field<&T::assignment_count>("assignment_count"), field<&T::short_count>("short_count"),
                field<&T::spacing_count>("spacing_count"), field<&T::off_grid_count>("off_grid_count"),
                field<&T::via_count>("via_count"), field<&T::capacity_count>("capacity_count"),
                field<&T::source_binding_mismatch_count>("source_binding_mismatch_count"))
QUOR_VDR_RECORD(PhysicalVerifyDetailedRouteAuthorityV1, field<&T::bounded_abstract_verifier>("bounded_abstract_verifier"),
                field<&T::trusted_persisted_artifacts_only>("trusted_persisted_artifacts_only"),
                field<&T::independent_occupancy_reconstruction>("independent_occupancy_reconstruction"),
                field<&T::claimed_violation_arrays_trusted>("claimed_violation_arrays_trusted"),
                field<&T::production_detailed_route_verifier>("production_detailed_route_verifier"),
                field<&T::lef_def_authority>("lef_def_authority"),
                field<&T::foundry_drc_authority>("foundry_drc_authority"),
                field<&T::antenna_authority>("antenna_authority"),
                field<&T::signal_integrity_authority>("signal_integrity_authority"),
                field<&T::timing_authority>("timing_authority"), field<&T::signoff_authority>("signoff_authority"))
QUOR_VDR_RECORD(PhysicalVerifyDetailedRouteProvenanceV1, field<&T::engine>("engine"),
                field<&T::engine_version>("engine_version"), field<&T::implementation>("implementation"),
                field<&T::verifier_id>("verifier_id"), field<&T::verifier_version>("verifier_version"),
                field<&T::deterministic>("deterministic"),
                field<&T::source_detailed_route_entry_id>("source_detailed_route_entry_id"),
                field<&T::source_detailed_route_content_sha256>("source_detailed_route_content_sha256"),
                field<&T::source_global_route_entry_id>("source_global_route_entry_id"),
                field<&T::source_global_route_content_sha256>("source_global_route_content_sha256"),
                field<&T::source_rules_sha256>("source_rules_sha256"),
                field<&T::applied_rules_sha256>("applied_rules_sha256"),
                field<&T::reconstructed_occupancy_sha256>("reconstructed_occupancy_sha256"),
                field<&T::claimed_violations_sha256>("claimed_violations_sha256"),
                field<&T::reconstructed_violations_sha256>("reconstructed_violations_sha256"),
                field<&T::claimed_violation_arrays_trusted>("claimed_violation_arrays_trusted"),
                field<&T::source_global_route_rematerialized>("source_global_route_rematerialized"),
                field<&T::workspace_read_used>("workspace_read_used"), field<&T::network_used>("network_used"),
                field<&T::external_process_used>("external_process_used"))
QUOR_VDR_RECORD(PhysicalVerifyDetailedRouteV1, field<&T::schema>("schema"), field<&T::verifier_id>("verifier_id"),
                field<&T::verifier_version>("verifier_version"), field<&T::scope>("scope"),
                field<&T::authority>("authority"), field<&T::summary>("summary"),
                field<&T::source_entry_id>("source_entry_id"),
                field<&T::source_global_route_entry_id>("source_global_route_entry_id"), field<&T::rules>("rules"),
                field<&T::rules_binding>("rules_binding"), field<&T::violations>("violations"),
                field<&T::source_binding_mismatches>("source_binding_mismatches"),
                field<&T::provenance>("provenance"))
QUOR_VDR_RECORD(ReconstructedOccupancyV1, field<&T::net_id>("net_id"), field<&T::edge>("edge"),
                field<&T::kind_rank>("kind_rank"), field<&T::slot>("slot"))
