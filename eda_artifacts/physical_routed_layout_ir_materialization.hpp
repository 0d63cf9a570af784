#pragma once
// The routed layout IR materialisation: a zero-overflow, single-layer
// route centerline projection written as routed segments into a copy of
// the base layout IR, with the documents of that stage: the input identity
// (the six inputs by role, schema and identity), the evidence (what went
// in, what came out, the counts and the authority claims), the run
// envelope and the authority record.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/physical_route_centerline_projection.hpp"
#include "eda_artifacts/physical_route_search_problem.hpp"
#include "eda_artifacts/physical_run.hpp"

namespace quor_eda_artifacts::physical_routed_layout_ir_materialization {

inline constexpr std::string_view kNumericPolicyId = "physical-zero-overflow-single-layer-centerline-to-layout-ir-exact.v0";
inline constexpr std::string_view kInputIdentitySchemaV0 = "physical-routed-layout-ir-materialization-input-identity.v0";
inline constexpr std::string_view kEvidenceSchemaV0 = "physical-routed-layout-ir-materialization-evidence.v0";
inline constexpr std::string_view kRunEnvelopeSchemaV0 = "physical-routed-layout-ir-materialization-run-envelope.v0";
inline constexpr std::string_view kRunKind = "synthetic_routed_layout_ir_materialization.v0";
inline constexpr std::string_view kOperationContractId = "physical-routed-layout-ir-materialization-job.v0";
inline constexpr std::string_view kProducerId = "quor_physical_routed_layout_ir_materialization";
inline constexpr std::string_view kStageAlgorithmId = "single_layer_centerline_to_layout_ir_exact";
inline constexpr std::string_view kEngineBuildId = "physical-routed-layout-ir-materialization-0.1.0-source-unqualified";
inline constexpr std::string_view kEvidenceFileName = "physical-routed-layout-ir-materialization-evidence.json";
inline constexpr std::string_view kRunEnvelopeFileName = "physical-routed-layout-ir-materialization-run-envelope.json";

struct ArtifactSlot {
  std::string_view role;
  std::string_view artifact_schema;
};
// The stage's six inputs and three outputs, in their fixed order.
inline constexpr std::array<ArtifactSlot, 6> kStageInputs{{
    {"base_layout_ir", "layout-ir-0"},
    {"route_search_problem", "physical-synthetic-route-search-problem.v0"},
    {"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    {"route_tree", "physical-synthetic-route-tree.v0"},
    {"route_congestion_summary", "physical-synthetic-route-congestion-summary.v0"},
    {"route_congestion_screening_certificate", "physical-synthetic-route-congestion-screening-certificate.v0"},
}};
inline constexpr std::array<ArtifactSlot, 3> kStageOutputs{{
    {"route_centerline_projection", "physical-synthetic-route-centerline-projection.v0"},
    {"layout_ir", "layout-ir-0"},
    {"materialization_evidence", "physical-routed-layout-ir-materialization-evidence.v0"},
}};

enum class PhysicalRoutedLayoutIrMaterializationErrorKind : std::uint8_t {
  Invalid,
  LimitExceeded,
  Unsupported,
  Serialization,
};

struct PhysicalRoutedLayoutIrMaterializationError {
  PhysicalRoutedLayoutIrMaterializationErrorKind kind = PhysicalRoutedLayoutIrMaterializationErrorKind::Invalid;
  std::string message() const { return std::string(quor_base::enum_name(kind)); }
  friend bool operator==(const PhysicalRoutedLayoutIrMaterializationError&,
                         const PhysicalRoutedLayoutIrMaterializationError&) = default;
};

template <class T>
using MaterializationResult = std::expected<T, PhysicalRoutedLayoutIrMaterializationError>;

// The four claims the stage makes (true) and the sixteen it does not.
struct PhysicalRoutedLayoutIrAuthorityV0 {
  bool local_owned_runner = true;
  bool single_layer_centerline_projection = true;
  bool routed_layout_ir_materialization = true;
  bool immutable_local_publication = true;
  bool route_search = false;
  bool route_optimization = false;
  bool full_netlist_routing = false;
  bool via_routing = false;
  bool multilayer_routing = false;
  bool detailed_routing = false;
  bool def = false;
  bool lef_pdk = false;
  bool drc = false;
  bool timing = false;
  bool rc_signoff = false;
  bool external_tool = false;
  bool cloud = false;
  bool product = false;
  bool commercial = false;
  bool foundry = false;
  friend bool operator==(const PhysicalRoutedLayoutIrAuthorityV0&, const PhysicalRoutedLayoutIrAuthorityV0&) = default;
  bool equals(const PhysicalRoutedLayoutIrAuthorityV0& other) const { return *this == other; }
  [[nodiscard]] static quor_json::Result<PhysicalRoutedLayoutIrAuthorityV0> read_json(quor_base::ByteView bytes);
  void write_json(std::string& out) const;
};

struct PhysicalRoutedLayoutIrMaterializationHashInputV0 {
  std::string role;
  std::string artifact_schema;
  std::string sha256;
  friend bool operator==(const PhysicalRoutedLayoutIrMaterializationHashInputV0&,
                         const PhysicalRoutedLayoutIrMaterializationHashInputV0&) = default;
  void write_json(std::string& out) const;
};

struct PhysicalRoutedLayoutIrMaterializationInputIdentityV0 {
  std::string schema;
  std::string numeric_policy_id;
  std::vector<PhysicalRoutedLayoutIrMaterializationHashInputV0> inputs;
  friend bool operator==(const PhysicalRoutedLayoutIrMaterializationInputIdentityV0&,
                         const PhysicalRoutedLayoutIrMaterializationInputIdentityV0&) = default;

  // The identity of a list of references: role, schema and identity of each.
  static PhysicalRoutedLayoutIrMaterializationInputIdentityV0 of(std::string numeric_policy_id,
                                                                 const std::vector<PhysicalRunArtifactRefV0>& refs);
  [[nodiscard]] MaterializationResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] MaterializationResult<std::string> content_sha256() const;
};

struct PhysicalRoutedLayoutIrMaterializationEvidenceV0 {
  std::string schema;
  std::string numeric_policy_id;
  std::string materialization_input_sha256;
  std::vector<PhysicalRunArtifactRefV0> inputs;
  std::string route_centerline_projection_sha256;
  std::string base_layout_ir_sha256;
  std::string output_layout_ir_sha256;
  std::string output_geometry_sha256;
  std::string output_connectivity_sha256;
  std::uint32_t routed_net_count = 0;
  std::uint32_t wire_count = 0;
  std::uint32_t via_count = 0;
  std::uint32_t distinct_layer_count = 0;
  std::uint32_t output_segment_count = 0;
  std::uint64_t total_wire_length_dbu = 0;
  std::uint64_t segment_blockage_work = 0;
  PhysicalRunProducerV0 producer;
  PhysicalRoutedLayoutIrAuthorityV0 authority;
  friend bool operator==(const PhysicalRoutedLayoutIrMaterializationEvidenceV0&,
                         const PhysicalRoutedLayoutIrMaterializationEvidenceV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalRoutedLayoutIrMaterializationEvidenceV0> read_json(
      quor_base::ByteView bytes);
  void write_json(std::string& out) const;
  [[nodiscard]] MaterializationResult<void> validate() const;
  [[nodiscard]] MaterializationResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] MaterializationResult<std::string> content_sha256() const;
};

struct PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0 {
  std::string schema;
  std::string run_kind;
  std::string job_id;
  std::string job_sha256;
  std::string operation_contract_id;
  std::uint64_t deterministic_seed = 0;
  layout_ir::PhysicalStageResourceBudgetV0 requested_resources;
  PhysicalRunProducerV0 producer;
  std::vector<PhysicalRunArtifactRefV0> inputs;
  std::vector<PhysicalRunArtifactRefV0> outputs;
  PhysicalRoutedLayoutIrAuthorityV0 authority;
  friend bool operator==(const PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0&,
                         const PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0&) = default;
  bool equals(const PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0& other) const { return *this == other; }

  [[nodiscard]] static quor_json::Result<PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0> read_json(
      quor_base::ByteView bytes);
  void write_json(std::string& out) const;
  [[nodiscard]] MaterializationResult<void> validate() const;
  [[nodiscard]] MaterializationResult<std::string> canonical_json_bytes() const;
};

struct PhysicalRoutedLayoutIrMaterializationOutputV0 {
  physical_route_centerline_projection::PhysicalSyntheticRouteCenterlineProjectionV0 projection;
  layout_ir::LayoutIrV0 layout_ir;
  PhysicalRoutedLayoutIrMaterializationEvidenceV0 evidence;
};

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string sha256_hex(quor_base::ByteView bytes);
// Do the references match the stage's six inputs, position by position?
[[nodiscard]] MaterializationResult<void> validate_input_refs(const std::vector<PhysicalRunArtifactRefV0>& refs);

// The routed layout IR of a zero-overflow, single-layer route.
[[nodiscard]] MaterializationResult<PhysicalRoutedLayoutIrMaterializationOutputV0> materialize_physical_routed_layout_ir(
    const layout_ir::LayoutIrV0& base_layout_ir,
    const physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0& problem,
    const physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0& track_graph,
    const physical_route_tree::PhysicalSyntheticRouteTreeV0& tree,
    const physical_route_congestion_summary::PhysicalSyntheticRouteCongestionSummaryV0& summary,
    const physical_route_congestion_screening::PhysicalSyntheticRouteCongestionScreeningCertificateV0& certificate,
    std::vector<PhysicalRunArtifactRefV0> input_refs, PhysicalRunProducerV0 producer,
    layout_ir::PhysicalStageResourceBudgetV0 granted);

}  // namespace quor_eda_artifacts::physical_routed_layout_ir_materialization

template <>
struct quor_base::EnumTable<quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationErrorKind> {
  static constexpr std::array<EnumRow, 4> rows{{
      {"Invalid", ""}, {"LimitExceeded", ""}, {"Unsupported", ""}, {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrAuthorityV0> {
  using T = quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrAuthorityV0;
  static constexpr auto json = record<T>("PhysicalRoutedLayoutIrAuthorityV0", field<&T::local_owned_runner>("local_owned_runner"), field<&T::single_layer_centerline_projection>("single_layer_centerline_projection"), field<&T::routed_layout_ir_materialization>("routed_layout_ir_materialization"), field<&T::immutable_local_publication>("immutable_local_publication"), field<&T::route_search>("route_search"), field<&T::route_optimization>("route_optimization"), field<&T::full_netlist_routing>("full_netlist_routing"), field<&T::via_routing>("via_routing"), field<&T::multilayer_routing>("multilayer_routing"), field<&T::detailed_routing>("detailed_routing"), field<&T::def>("def"), field<&T::lef_pdk>("lef_pdk"), field<&T::drc>("drc"), field<&T::timing>("timing"), field<&T::rc_signoff>("rc_signoff"), field<&T::external_tool>("external_tool"), field<&T::cloud>("cloud"), field<&T::product>("product"), field<&T::commercial>("commercial"), field<&T::foundry>("foundry"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationHashInputV0> {
  using T = quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationHashInputV0;
  static constexpr auto json = record<T>("PhysicalRoutedLayoutIrMaterializationHashInputV0",
                                         field<&T::role>("role"), field<&T::artifact_schema>("artifact_schema"),
                                         field<&T::sha256>("sha256"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationInputIdentityV0> {
  using T = quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationInputIdentityV0;
  static constexpr auto json = record<T>("PhysicalRoutedLayoutIrMaterializationInputIdentityV0",
                                         field<&T::schema>("schema"),
                                         field<&T::numeric_policy_id>("numeric_policy_id"),
                                         field<&T::inputs>("inputs"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationEvidenceV0> {
  using T = quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationEvidenceV0;
  static constexpr auto json = record<T>(
      "PhysicalRoutedLayoutIrMaterializationEvidenceV0",
      field<&T::schema>("schema"),
      field<&T::numeric_policy_id>("numeric_policy_id"),
      field<&T::materialization_input_sha256>("materialization_input_sha256"),
      field<&T::inputs>("inputs"),
      field<&T::route_centerline_projection_sha256>("route_centerline_projection_sha256"),
      field<&T::base_layout_ir_sha256>("base_layout_ir_sha256"),
      field<&T::output_layout_ir_sha256>("output_layout_ir_sha256"),
      field<&T::output_geometry_sha256>("output_geometry_sha256"),
      field<&T::output_connectivity_sha256>("output_connectivity_sha256"),
      field<&T::routed_net_count>("routed_net_count"),
      field<&T::wire_count>("wire_count"),
      field<&T::via_count>("via_count"),
      field<&T::distinct_layer_count>("distinct_layer_count"),
      field<&T::output_segment_count>("output_segment_count"),
      field<&T::total_wire_length_dbu>("total_wire_length_dbu"),
      field<&T::segment_blockage_work>("segment_blockage_work"),
      field<&T::producer>("producer"),
      field<&T::authority>("authority"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0> {
  using T = quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0;
  static constexpr auto json = record<T>(
      "PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0",
      field<&T::schema>("schema"),
      field<&T::run_kind>("run_kind"),
      field<&T::job_id>("job_id"),
      field<&T::job_sha256>("job_sha256"),
      field<&T::operation_contract_id>("operation_contract_id"),
      field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::requested_resources>("requested_resources"),
      field<&T::producer>("producer"),
      field<&T::inputs>("inputs"),
      field<&T::outputs>("outputs"),
      field<&T::authority>("authority"));
};
