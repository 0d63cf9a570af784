#pragma once
// The read-only physical commands whose runner answers quor re-validates
// before it shows them.
#include <optional>
#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "cli/dispatch/engine_run.hpp"
#include "cli/dispatch/physical_records.hpp"

namespace quor_cli::dispatch::physical_readback {

// Mirror records of the runner's committed route-evidence closure identities.
struct PublicPhysicalRouteEvidenceIdentityV0 {
  std::string schema, job_sha256, set_sha256, closure_sha256, closure_uri, route_demand_track_graph_sha256,
      route_tree_sha256, route_resource_accounting_sha256;
  friend bool operator==(const PublicPhysicalRouteEvidenceIdentityV0&,
                         const PublicPhysicalRouteEvidenceIdentityV0&) = default;
};
struct PublicPhysicalRouteEvidenceIdentityEntryV0 {
  std::string schema, identity_key_sha256, record_sha256;
  PublicPhysicalRouteEvidenceIdentityV0 identity;
  friend bool operator==(const PublicPhysicalRouteEvidenceIdentityEntryV0&,
                         const PublicPhysicalRouteEvidenceIdentityEntryV0&) = default;
};
struct PublicPhysicalRouteEvidenceIdentityListV0 {
  std::string schema;
  std::vector<PublicPhysicalRouteEvidenceIdentityEntryV0> identities;
};

inline constexpr std::size_t kClosureListMaxEntries = 256;

bool closure_entry_valid(const PublicPhysicalRouteEvidenceIdentityEntryV0& entry);
// Schema, size, every entry, then strictly ascending keys; the message of
// the first failing rule.
std::expected<void, std::string> check_closure_list(const PublicPhysicalRouteEvidenceIdentityListV0& list);
// Canonical compact bytes, members in declaration order, no line feed.
std::string closure_entry_encoding(const PublicPhysicalRouteEvidenceIdentityEntryV0& entry);
std::expected<PublicPhysicalRouteEvidenceIdentityListV0, std::string> read_closure_list(std::string_view bytes);
std::expected<PublicPhysicalRouteEvidenceIdentityEntryV0, std::string> read_closure_entry(std::string_view bytes);

// The runner's route-search policy readback receipt, read through quor's own
// mirror of it; the manifest, its artifact and the producer are the shared
// readback records.
struct PublicPhysicalRouteSearchPolicyWorkBudgetV0 {
  std::uint64_t max_frontier_states = 0, max_expanded_states_per_connection = 0, max_total_expanded_states = 0;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalRouteSearchPolicyV0 {
  std::string schema;
  physical::PublicPhysicalRouteSearchPolicyProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string route_search_problem_sha256;
  PublicPhysicalRouteSearchPolicyWorkBudgetV0 work_budget;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalRouteSearchPolicyReadbackV0 {
  std::string job_sha256, set_sha256;
  physical::PublicPhysicalRouteSearchPolicyManifestV0 manifest;
  PublicPhysicalRouteSearchPolicyV0 route_search_policy;
  void write_json(quor_json::Writer& w) const;
};

inline constexpr std::uint64_t kPolicyReceiptMaxBytes = 131269;
inline constexpr std::uint64_t kPolicyRunnerStderrMaxBytes = 65536;
inline constexpr std::uint64_t kPolicyPartMaxBytes = 65536;

// True for 20 to 275 bytes ending in "-source-unqualified" whose stem holds
// only ASCII letters, digits, "+", "-", "." and "_".
bool is_source_unqualified_policy_id(std::string_view text);

// The receipt bytes as the runner printed them: size, one final line feed,
// the exact canonical form, every fixed and ranged field and both digest
// bindings. The message of the first failing check.
std::expected<void, std::string> check_route_search_policy_receipt(std::string_view receipt,
                                                                   std::string_view job_sha256,
                                                                   std::string_view set_sha256);

// Runs the sealed runner beside quor in the pinned project and prints the
// receipt only once it passed every check; a failed run passes its standard
// error and status through.
Outcome read_route_search_policy_receipt(const Context& ctx, const std::string& canonical_project,
                                         const std::string& job_sha256, const std::string& set_sha256);

// The semantic verification receipt of one routed layout output set.
struct PublicPhysicalRoutedLayoutIrSemanticRectV0 {
  std::int64_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalRoutedLayoutIrSemanticCountsV0 {
  std::uint32_t rows = 0, blockages = 0, placement_blockages = 0, routing_blockages = 0, io_terminals = 0,
                routing_layers = 0, instances = 0, nets = 0;
  std::uint64_t endpoints = 0;
  std::uint32_t projected_nets = 0, projected_wires = 0, projected_vias = 0, routed_segments = 0, stage_evidence = 0,
                distinct_routed_layers = 0;
  std::uint64_t segment_blockage_work = 0;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalRoutedLayoutIrSemanticReceiptV0 {
  std::string schema, job_sha256, set_sha256;
  physical::PublicPhysicalRoutedLayoutIrSemanticManifestV0 manifest;
  std::vector<physical::PublicPhysicalRoutedLayoutIrSemanticArtifactV0> outputs;
  std::vector<physical::PublicPhysicalRoutedLayoutIrSemanticInputV0> inputs;
  std::string materialization_input_sha256;
  physical::PublicPhysicalRoutedLayoutIrSemanticInputLogicV0 input_logic;
  std::uint32_t dbu_per_micron = 0;
  PublicPhysicalRoutedLayoutIrSemanticRectV0 die, core;
  PublicPhysicalRoutedLayoutIrSemanticCountsV0 counts;
  std::uint64_t total_wire_length_dbu = 0;
  std::string geometry_sha256, connectivity_sha256;
  physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 authority;
  static std::expected<PublicPhysicalRoutedLayoutIrSemanticReceiptV0, std::string> from_json_bytes(std::string_view);
  void write_json(quor_json::Writer& w) const;
};

inline constexpr std::uint64_t kSemanticReceiptMaxBytes = 65536;
inline constexpr std::uint64_t kSemanticRunnerStreamMaxBytes = 65536;

// One run of the runner beside quor (never one found on PATH) in the project
// opened one component at a time, both streams capped at 65536 bytes and
// required to agree with its status; a signal counts as status 126. With a
// source descriptor, at most kForwardedSourceMaxBytes of it are streamed to the
// runner once it has started (never before the project and the runner are
// found), and kept in `source`.
struct PhysicalRunnerOutput {
  quor_base::Bytes source, out, err;
  int exit_code = 126;
};
std::expected<PhysicalRunnerOutput, std::string> run_physical_sibling_runner(const std::string& project,
                                                                             std::vector<std::string> arguments,
                                                                             std::optional<int> source_fd,
                                                                             std::string_view prefix,
                                                                             std::string_view sibling_required);
// A failed run: its standard error (with a final line feed) and its status.
Outcome relay_runner_failure(const Context& ctx, const PhysicalRunnerOutput& run);

bool semantic_rect_is_valid(const PublicPhysicalRoutedLayoutIrSemanticRectV0& rect);
bool authority_flags_equal(const physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0& a,
                           const physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0& b);
// Content rules against the requested identities; the message of the first
// failing rule.
std::expected<void, std::string> check_semantic_verification_receipt(
    const PublicPhysicalRoutedLayoutIrSemanticReceiptV0& receipt, std::string_view job_sha256,
    std::string_view set_sha256);
// The runner's output bytes: size, one final line feed, exact canonical form,
// then the content rules.
std::expected<void, std::string> check_semantic_verification_output(std::string_view out, std::string_view job_sha256,
                                                                    std::string_view set_sha256);
Outcome read_semantic_verification_receipt(const Context& ctx, const std::string& canonical_project,
                                           const std::string& job_sha256, const std::string& set_sha256);

// The list (no key) or list-then-read protocol in the canonical project.
Outcome run_route_evidence_closure(const Context& ctx, const std::string& canonical_project,
                                   const std::optional<std::string>& identity_key);

}  // namespace quor_cli::dispatch::physical_readback


template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityV0;
  static constexpr auto json = record<T>(
      "PublicPhysicalRouteEvidenceIdentityV0", field<&T::schema>("schema"), field<&T::job_sha256>("job_sha256"),
      field<&T::set_sha256>("set_sha256"), field<&T::closure_sha256>("closure_sha256"),
      field<&T::closure_uri>("closure_uri"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::route_tree_sha256>("route_tree_sha256"),
      field<&T::route_resource_accounting_sha256>("route_resource_accounting_sha256"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityEntryV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityEntryV0;
  static constexpr auto json =
      record<T>("PublicPhysicalRouteEvidenceIdentityEntryV0", field<&T::schema>("schema"),
                field<&T::identity_key_sha256>("identity_key_sha256"), field<&T::record_sha256>("record_sha256"),
                field<&T::identity>("identity"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityListV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRouteEvidenceIdentityListV0;
  static constexpr auto json = record<T>("PublicPhysicalRouteEvidenceIdentityListV0", field<&T::schema>("schema"),
                                         field<&T::identities>("identities"));
};

template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRouteSearchPolicyWorkBudgetV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRouteSearchPolicyWorkBudgetV0;
  static constexpr auto json = record<T>(
      "PublicPhysicalRouteSearchPolicyWorkBudgetV0", field<&T::max_frontier_states>("max_frontier_states"),
      field<&T::max_expanded_states_per_connection>("max_expanded_states_per_connection"),
      field<&T::max_total_expanded_states>("max_total_expanded_states"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRouteSearchPolicyV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRouteSearchPolicyV0;
  static constexpr auto json =
      record<T>("PublicPhysicalRouteSearchPolicyV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
                field<&T::deterministic_seed>("deterministic_seed"),
                field<&T::route_search_problem_sha256>("route_search_problem_sha256"),
                field<&T::work_budget>("work_budget"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRouteSearchPolicyReadbackV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRouteSearchPolicyReadbackV0;
  static constexpr auto json =
      record<T>("PublicPhysicalRouteSearchPolicyReadbackV0", field<&T::job_sha256>("job_sha256"),
                field<&T::set_sha256>("set_sha256"), field<&T::manifest>("manifest"),
                field<&T::route_search_policy>("route_search_policy"));
};

namespace quor_cli::dispatch::physical_readback {

// The authority claims as the receipts spell them: one named member per
// claim, in writing order.
struct SemanticAuthorityWire {
  bool read_only_output_set_verification, strict_layout_ir_semantics, geometry_digest_recomputation,
      connectivity_digest_recomputation, exact_projection_segment_mapping, source_logic_netlist_equivalence,
      routed_layout_ir_materialization, route_search, route_optimization, full_netlist_routing, via_routing,
      multilayer_routing, detailed_routing, def, lef_pdk, drc, timing, rc_signoff, external_tool, cloud, product,
      commercial, foundry;
};

physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 authority_from_wire(const SemanticAuthorityWire& a);

}  // namespace quor_cli::dispatch::physical_readback


template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRoutedLayoutIrSemanticRectV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRoutedLayoutIrSemanticRectV0;
  static constexpr auto json = record<T>("PublicPhysicalRoutedLayoutIrSemanticRectV0", field<&T::x_min>("x_min"),
                                         field<&T::y_min>("y_min"), field<&T::x_max>("x_max"),
                                         field<&T::y_max>("y_max"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRoutedLayoutIrSemanticCountsV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRoutedLayoutIrSemanticCountsV0;
  static constexpr auto json = record<T>(
      "PublicPhysicalRoutedLayoutIrSemanticCountsV0", field<&T::rows>("rows"), field<&T::blockages>("blockages"),
      field<&T::placement_blockages>("placement_blockages"), field<&T::routing_blockages>("routing_blockages"),
      field<&T::io_terminals>("io_terminals"), field<&T::routing_layers>("routing_layers"),
      field<&T::instances>("instances"), field<&T::nets>("nets"), field<&T::endpoints>("endpoints"),
      field<&T::projected_nets>("projected_nets"), field<&T::projected_wires>("projected_wires"),
      field<&T::projected_vias>("projected_vias"), field<&T::routed_segments>("routed_segments"),
      field<&T::stage_evidence>("stage_evidence"), field<&T::distinct_routed_layers>("distinct_routed_layers"),
      field<&T::segment_blockage_work>("segment_blockage_work"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::SemanticAuthorityWire> {
  using T = quor_cli::dispatch::physical_readback::SemanticAuthorityWire;
  static constexpr auto json = record<T>(
      "PublicPhysicalRoutedLayoutIrSemanticAuthorityV0",
      field<&T::read_only_output_set_verification>("read_only_output_set_verification"),
      field<&T::strict_layout_ir_semantics>("strict_layout_ir_semantics"),
      field<&T::geometry_digest_recomputation>("geometry_digest_recomputation"),
      field<&T::connectivity_digest_recomputation>("connectivity_digest_recomputation"),
      field<&T::exact_projection_segment_mapping>("exact_projection_segment_mapping"),
      field<&T::source_logic_netlist_equivalence>("source_logic_netlist_equivalence"),
      field<&T::routed_layout_ir_materialization>("routed_layout_ir_materialization"),
      field<&T::route_search>("route_search"), field<&T::route_optimization>("route_optimization"),
      field<&T::full_netlist_routing>("full_netlist_routing"), field<&T::via_routing>("via_routing"),
      field<&T::multilayer_routing>("multilayer_routing"), field<&T::detailed_routing>("detailed_routing"),
      field<&T::def>("def"), field<&T::lef_pdk>("lef_pdk"), field<&T::drc>("drc"), field<&T::timing>("timing"),
      field<&T::rc_signoff>("rc_signoff"), field<&T::external_tool>("external_tool"), field<&T::cloud>("cloud"),
      field<&T::product>("product"), field<&T::commercial>("commercial"), field<&T::foundry>("foundry"));
};
namespace quor_cli::dispatch::physical_readback {

// A receipt keeps its authority claims as flags and reads and writes them by
// name, through the named-member record: its reader errors stay those of
// that record.
struct SemanticAuthorityCodec {
  using Wire = SemanticAuthorityWire;
  static std::string expecting() { return quor_json::Codec<Wire>::expecting(); }
  template <class Src>
  static quor_json::Result<void> read(Src& s, physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0& out) {
    Wire wire{};
    if (auto r = quor_json::Codec<Wire>::read(s, wire); !r) return r;
    out = authority_from_wire(wire);
    return {};
  }
  template <class W>
  static void write(W& w, const physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0& a) {
    w.begin_object();
    for (std::size_t i = 0; i < physical::kAuthorityFlags; ++i) {
      w.key(physical::kAuthorityNames[i]);
      w.boolean(a.flags[i]);
    }
    w.end_object();
  }
};

}  // namespace quor_cli::dispatch::physical_readback

template <>
struct quor_json::Describe<quor_cli::dispatch::physical_readback::PublicPhysicalRoutedLayoutIrSemanticReceiptV0> {
  using T = quor_cli::dispatch::physical_readback::PublicPhysicalRoutedLayoutIrSemanticReceiptV0;
  static constexpr auto json = record<T>(
      "PublicPhysicalRoutedLayoutIrSemanticReceiptV0", field<&T::schema>("schema"),
      field<&T::job_sha256>("job_sha256"), field<&T::set_sha256>("set_sha256"), field<&T::manifest>("manifest"),
      field<&T::outputs>("outputs"), field<&T::inputs>("inputs"),
      field<&T::materialization_input_sha256>("materialization_input_sha256"),
      field<&T::input_logic>("input_logic"), field<&T::dbu_per_micron>("dbu_per_micron"), field<&T::die>("die"),
      field<&T::core>("core"), field<&T::counts>("counts"),
      field<&T::total_wire_length_dbu>("total_wire_length_dbu"), field<&T::geometry_sha256>("geometry_sha256"),
      field<&T::connectivity_sha256>("connectivity_sha256"),
      field<&T::authority>("authority").codec<quor_cli::dispatch::physical_readback::SemanticAuthorityCodec>());
};

