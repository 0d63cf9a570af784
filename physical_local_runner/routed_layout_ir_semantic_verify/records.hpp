#pragma once
// The semantic verifier's own records of the five documents of a committed
// routed layout IR output set. They deliberately mirror the committed bytes
// instead of reusing the producer's types: a document is accepted only when
// these readers take it and these writers give back the very same bytes, so
// a fault shared by the producer's reader and writer cannot hide here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"

namespace quor_physical_local_runner::semantic_verify {

enum class SemanticBlockageKindV0 : std::uint8_t { Placement, Routing };
enum class SemanticIoTerminalEdgeV0 : std::uint8_t { Left, Right, Bottom, Top };
enum class SemanticRoutingDirectionV0 : std::uint8_t { Horizontal, Vertical };
enum class SemanticInstanceOrientationV0 : std::uint8_t {
  North,
  South,
  East,
  West,
  FlipNorth,
  FlipSouth,
  FlipEast,
  FlipWest
};
enum class SemanticInstanceStatusV0 : std::uint8_t { Fixed, Legalized };
enum class SemanticLayoutNetRoleV0 : std::uint8_t { Signal, Clock, Special };
enum class SemanticLogicPinV0 : std::uint8_t { Output, A, B, Select, WhenFalse, WhenTrue, Clock, D, Reset };
enum class SemanticPhysicalStageV0 : std::uint8_t { Floorplan, Pdn, Placement, ClockTree, Routing, Extraction };
enum class SemanticStageStatusV0 : std::uint8_t { Requested, Available, Completed, Unavailable };
enum class SemanticStageUnavailableReasonV0 : std::uint8_t {
  NotImplemented,
  MissingInput,
  UnsupportedCapability,
  ResourceDenied,
  BackendUnavailable
};

struct SemanticLayoutProducerV0 {
  std::string id;
  std::string version;
};
struct SemanticLogicBindingV0 {
  std::string schema;
  std::string top;
  std::string content_sha256;
  std::uint32_t net_count = 0;
  std::uint32_t cell_count = 0;
};
struct SemanticDbuPointV0 {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const SemanticDbuPointV0&, const SemanticDbuPointV0&) = default;
};
struct SemanticDbuRectV0 {
  std::int64_t x_min = 0;
  std::int64_t y_min = 0;
  std::int64_t x_max = 0;
  std::int64_t y_max = 0;
  friend bool operator==(const SemanticDbuRectV0&, const SemanticDbuRectV0&) = default;
};
struct SemanticPlacementRowV0 {
  std::string id;
  std::string site_id;
  SemanticDbuRectV0 bounds;
  std::uint64_t site_width_dbu = 0;
  std::uint32_t site_count = 0;
};
struct SemanticBlockageV0 {
  std::string id;
  SemanticBlockageKindV0 kind = SemanticBlockageKindV0::Placement;
  SemanticDbuRectV0 bounds;
};
struct SemanticPhysicalPinRectV0 {
  std::string pin_name;
  std::string layer_id;
  SemanticDbuRectV0 bounds;
};
struct SemanticIoPhysicalPadV0 {
  std::string id;
  std::string master_id;
  SemanticDbuRectV0 bounds;
  SemanticPhysicalPinRectV0 pin;
};
struct SemanticIoTerminalV0 {
  std::string reservation_id;
  std::string port_name;
  std::uint32_t bit_index = 0;
  std::uint32_t logic_net = 0;
  SemanticIoTerminalEdgeV0 edge = SemanticIoTerminalEdgeV0::Left;
  SemanticDbuRectV0 bounds;
  // Omitted when absent, in the file and in both identity projections.
  std::optional<SemanticIoPhysicalPadV0> physical_pad;
};
struct SemanticRoutingLayerV0 {
  std::string id;
  std::uint16_t ordinal = 0;
  SemanticRoutingDirectionV0 preferred_direction = SemanticRoutingDirectionV0::Horizontal;
  std::uint64_t minimum_width_dbu = 0;
  std::uint64_t minimum_spacing_dbu = 0;
};
struct SemanticPlacedInstanceV0 {
  std::uint32_t logic_cell = 0;
  std::string master_id;
  SemanticDbuRectV0 bounds;
  SemanticInstanceOrientationV0 orientation = SemanticInstanceOrientationV0::North;
  SemanticInstanceStatusV0 status = SemanticInstanceStatusV0::Fixed;
};
namespace endpoint {
struct TopPort {
  std::string port_name;
  std::uint32_t bit_index = 0;
};
struct InstancePin {
  std::uint32_t logic_cell = 0;
  SemanticLogicPinV0 pin = SemanticLogicPinV0::Output;
};
}  // namespace endpoint
// Tagged by "kind", written first.
using SemanticLayoutEndpointV0 = std::variant<endpoint::TopPort, endpoint::InstancePin>;
struct SemanticRoutedSegmentV0 {
  std::string layer_id;
  SemanticDbuPointV0 start;
  SemanticDbuPointV0 end;
  std::uint64_t width_dbu = 0;
};
struct SemanticLayoutNetV0 {
  std::uint32_t logic_net = 0;
  SemanticLayoutNetRoleV0 role = SemanticLayoutNetRoleV0::Signal;
  std::vector<SemanticLayoutEndpointV0> endpoints;
  std::vector<SemanticRoutedSegmentV0> routed_segments;
};
struct SemanticStageResourceBudgetV0 {
  std::uint16_t cpu_threads = 0;
  std::uint8_t gpu_devices = 0;
  std::uint64_t memory_bytes = 0;
};
struct SemanticStageEvidenceV0 {
  SemanticPhysicalStageV0 stage = SemanticPhysicalStageV0::Floorplan;
  SemanticStageStatusV0 status = SemanticStageStatusV0::Requested;
  std::string producer_id;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string input_sha256;
  std::optional<std::string> output_sha256;
  std::optional<SemanticStageUnavailableReasonV0> unavailable_reason;
  std::uint64_t deterministic_seed = 0;
  SemanticStageResourceBudgetV0 granted;
};
struct SemanticLayoutIrV0 {
  std::string schema;
  SemanticLayoutProducerV0 producer;
  std::uint32_t dbu_per_micron = 0;
  SemanticLogicBindingV0 input_logic;
  std::vector<std::string> declared_capabilities;
  SemanticDbuRectV0 die;
  SemanticDbuRectV0 core;
  std::vector<SemanticPlacementRowV0> rows;
  std::vector<SemanticBlockageV0> blockages;
  std::vector<SemanticIoTerminalV0> io_terminals;
  std::vector<SemanticRoutingLayerV0> routing_layers;
  std::vector<SemanticPlacedInstanceV0> instances;
  std::vector<SemanticLayoutNetV0> nets;
  std::vector<SemanticStageEvidenceV0> stage_evidence;
  std::string geometry_sha256;
  std::string connectivity_sha256;
};


struct SemanticOutputManifestEntryV0 {
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  std::string file_name;
};
struct SemanticOutputSetManifestV0 {
  std::string schema;
  std::string job_sha256;
  std::string operation_contract_id;
  std::string numeric_policy_id;
  std::string runner_version;
  std::vector<SemanticOutputManifestEntryV0> outputs;
};

struct SemanticProjectionProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
};
namespace edge {
struct Wire {
  std::uint64_t source_edge_ordinal = 0;
  std::uint32_t parent_node_ordinal = 0;
  std::uint32_t child_node_ordinal = 0;
  std::string layer_id;
  std::uint16_t layer_ordinal = 0;
  std::uint32_t track_ordinal = 0;
  SemanticDbuPointV0 start;
  SemanticDbuPointV0 end;
  std::uint64_t length_dbu = 0;
};
struct Via {
  std::uint64_t source_edge_ordinal = 0;
  std::uint32_t parent_node_ordinal = 0;
  std::uint32_t child_node_ordinal = 0;
  std::string via_rule_id;
  std::string lower_layer_id;
  std::uint16_t lower_layer_ordinal = 0;
  std::string upper_layer_id;
  std::uint16_t upper_layer_ordinal = 0;
  SemanticDbuPointV0 at;
};
}  // namespace edge
using SemanticProjectionEdgeV0 = std::variant<edge::Wire, edge::Via>;
struct SemanticProjectionNetV0 {
  std::uint32_t logic_net = 0;
  std::vector<SemanticProjectionEdgeV0> edges;
};
struct SemanticProjectionV0 {
  std::string schema;
  SemanticProjectionProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string route_tree_sha256;
  std::string route_demand_track_graph_sha256;
  std::string route_congestion_summary_sha256;
  std::string route_congestion_screening_certificate_sha256;
  std::vector<SemanticProjectionNetV0> nets;
};

struct SemanticRunProducerV0 {
  std::string runner_build_id;
  std::string engine_build_id;
  std::string numeric_policy_id;
  friend bool operator==(const SemanticRunProducerV0&, const SemanticRunProducerV0&) = default;
};
struct SemanticRunArtifactRefV0 {
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::string sha256;
  friend bool operator==(const SemanticRunArtifactRefV0&, const SemanticRunArtifactRefV0&) = default;
};
struct SemanticMaterializationAuthorityV0 {
  bool local_owned_runner = false;
  bool single_layer_centerline_projection = false;
  bool routed_layout_ir_materialization = false;
  bool immutable_local_publication = false;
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
  friend bool operator==(const SemanticMaterializationAuthorityV0&,
                         const SemanticMaterializationAuthorityV0&) = default;
};
struct SemanticEvidenceV0 {
  std::string schema;
  std::string numeric_policy_id;
  std::string materialization_input_sha256;
  std::vector<SemanticRunArtifactRefV0> inputs;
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
  SemanticRunProducerV0 producer;
  SemanticMaterializationAuthorityV0 authority;
};
struct SemanticRunEnvelopeV0 {
  std::string schema;
  std::string run_kind;
  std::string job_id;
  std::string job_sha256;
  std::string operation_contract_id;
  std::uint64_t deterministic_seed = 0;
  SemanticStageResourceBudgetV0 requested_resources;
  SemanticRunProducerV0 producer;
  std::vector<SemanticRunArtifactRefV0> inputs;
  std::vector<SemanticRunArtifactRefV0> outputs;
  SemanticMaterializationAuthorityV0 authority;
};

// Borrowed view of one input reference, hashed into the materialization
// input identity (the artifact id is not part of it).
struct SemanticHashInputRefV0 {
  std::string role;
  std::string artifact_schema;
  std::string sha256;
};
struct SemanticHashInputDocument {
  std::string schema;
  std::string numeric_policy_id;
  std::vector<SemanticHashInputRefV0> inputs;
};

// The receipt.
struct PhysicalRoutedLayoutIrSemanticManifestIdentityV0 {
  std::string file_name;
  std::uint64_t size_bytes = 0;
  std::string sha256;
};
struct PhysicalRoutedLayoutIrSemanticArtifactIdentityV0 {
  std::string file_name;
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::uint64_t size_bytes = 0;
  std::string sha256;
};
struct PhysicalRoutedLayoutIrSemanticInputIdentityV0 {
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::string sha256;
};
struct PhysicalRoutedLayoutIrSemanticInputLogicV0 {
  std::string schema;
  std::string top;
  std::string content_sha256;
  std::uint32_t net_count = 0;
  std::uint32_t cell_count = 0;
};
struct PhysicalRoutedLayoutIrSemanticCountsV0 {
  std::uint32_t rows = 0;
  std::uint32_t blockages = 0;
  std::uint32_t placement_blockages = 0;
  std::uint32_t routing_blockages = 0;
  std::uint32_t io_terminals = 0;
  std::uint32_t routing_layers = 0;
  std::uint32_t instances = 0;
  std::uint32_t nets = 0;
  std::uint64_t endpoints = 0;
  std::uint32_t projected_nets = 0;
  std::uint32_t projected_wires = 0;
  std::uint32_t projected_vias = 0;
  std::uint32_t routed_segments = 0;
  std::uint32_t stage_evidence = 0;
  std::uint32_t distinct_routed_layers = 0;
  std::uint64_t segment_blockage_work = 0;
};
struct PhysicalRoutedLayoutIrSemanticVerifyAuthorityV0 {
  bool read_only_output_set_verification = false;
  bool strict_layout_ir_semantics = false;
  bool geometry_digest_recomputation = false;
  bool connectivity_digest_recomputation = false;
  bool exact_projection_segment_mapping = false;
  bool source_logic_netlist_equivalence = false;
  bool routed_layout_ir_materialization = false;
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
};
struct PhysicalRoutedLayoutIrSemanticVerifyReceiptV0 {
  std::string schema;
  std::string job_sha256;
  std::string set_sha256;
  PhysicalRoutedLayoutIrSemanticManifestIdentityV0 manifest;
  std::vector<PhysicalRoutedLayoutIrSemanticArtifactIdentityV0> outputs;
  std::vector<PhysicalRoutedLayoutIrSemanticInputIdentityV0> inputs;
  std::string materialization_input_sha256;
  PhysicalRoutedLayoutIrSemanticInputLogicV0 input_logic;
  std::uint32_t dbu_per_micron = 0;
  SemanticDbuRectV0 die;
  SemanticDbuRectV0 core;
  PhysicalRoutedLayoutIrSemanticCountsV0 counts;
  std::uint64_t total_wire_length_dbu = 0;
  std::string geometry_sha256;
  std::string connectivity_sha256;
  PhysicalRoutedLayoutIrSemanticVerifyAuthorityV0 authority;
};

}  // namespace quor_physical_local_runner::semantic_verify

#define QUOR_SEM_ENUM(Type, N, ...)                                                  \
  template <>                                                                        \
  struct quor_base::EnumTable<quor_physical_local_runner::semantic_verify::Type> {   \
    static constexpr std::array<EnumRow, N> rows{{__VA_ARGS__}};                     \
  };
QUOR_SEM_ENUM(SemanticBlockageKindV0, 2, {"placement", ""}, {"routing", ""})
QUOR_SEM_ENUM(SemanticIoTerminalEdgeV0, 4, {"left", ""}, {"right", ""}, {"bottom", ""}, {"top", ""})
QUOR_SEM_ENUM(SemanticRoutingDirectionV0, 2, {"horizontal", ""}, {"vertical", ""})
QUOR_SEM_ENUM(SemanticInstanceOrientationV0, 8, {"north", ""}, {"south", ""}, {"east", ""}, {"west", ""},
              {"flip_north", ""}, {"flip_south", ""}, {"flip_east", ""}, {"flip_west", ""})
QUOR_SEM_ENUM(SemanticInstanceStatusV0, 2, {"fixed", ""}, {"legalized", ""})
QUOR_SEM_ENUM(SemanticLayoutNetRoleV0, 3, {"signal", ""}, {"clock", ""}, {"special", ""})
QUOR_SEM_ENUM(SemanticLogicPinV0, 9, {"output", ""}, {"a", ""}, {"b", ""}, {"select", ""}, {"when_false", ""},
              {"when_true", ""}, {"clock", ""}, {"d", ""}, {"reset", ""})
QUOR_SEM_ENUM(SemanticPhysicalStageV0, 6, {"floorplan", ""}, {"pdn", ""}, {"placement", ""}, {"clock_tree", ""},
              {"routing", ""}, {"extraction", ""})
QUOR_SEM_ENUM(SemanticStageStatusV0, 4, {"requested", ""}, {"available", ""}, {"completed", ""},
              {"unavailable", ""})
QUOR_SEM_ENUM(SemanticStageUnavailableReasonV0, 5, {"not_implemented", ""}, {"missing_input", ""},
              {"unsupported_capability", ""}, {"resource_denied", ""}, {"backend_unavailable", ""})
#undef QUOR_SEM_ENUM

#define QUOR_SEM_RECORD(Type, ...)                                                  \
  template <>                                                                       \
  struct quor_json::Describe<quor_physical_local_runner::semantic_verify::Type> {   \
    using T = quor_physical_local_runner::semantic_verify::Type;                    \
    static constexpr auto json = record<T>(#Type, __VA_ARGS__);                     \
  };

QUOR_SEM_RECORD(SemanticLayoutProducerV0, field<&T::id>("id"), field<&T::version>("version"))
QUOR_SEM_RECORD(SemanticLogicBindingV0, field<&T::schema>("schema"), field<&T::top>("top"),
                field<&T::content_sha256>("content_sha256"), field<&T::net_count>("net_count"),
                field<&T::cell_count>("cell_count"))
QUOR_SEM_RECORD(SemanticDbuPointV0, field<&T::x>("x"), field<&T::y>("y"))
QUOR_SEM_RECORD(SemanticDbuRectV0, field<&T::x_min>("x_min"), field<&T::y_min>("y_min"), field<&T::x_max>("x_max"),
                field<&T::y_max>("y_max"))
QUOR_SEM_RECORD(SemanticPlacementRowV0, field<&T::id>("id"), field<&T::site_id>("site_id"),
                field<&T::bounds>("bounds"), field<&T::site_width_dbu>("site_width_dbu"),
                field<&T::site_count>("site_count"))
QUOR_SEM_RECORD(SemanticBlockageV0, field<&T::id>("id"), field<&T::kind>("kind"), field<&T::bounds>("bounds"))
QUOR_SEM_RECORD(SemanticPhysicalPinRectV0, field<&T::pin_name>("pin_name"), field<&T::layer_id>("layer_id"),
                field<&T::bounds>("bounds"))
QUOR_SEM_RECORD(SemanticIoPhysicalPadV0, field<&T::id>("id"), field<&T::master_id>("master_id"),
                field<&T::bounds>("bounds"), field<&T::pin>("pin"))
QUOR_SEM_RECORD(SemanticIoTerminalV0, field<&T::reservation_id>("reservation_id"),
                field<&T::port_name>("port_name"), field<&T::bit_index>("bit_index"),
                field<&T::logic_net>("logic_net"), field<&T::edge>("edge"), field<&T::bounds>("bounds"),
                field<&T::physical_pad>("physical_pad"))
QUOR_SEM_RECORD(SemanticRoutingLayerV0, field<&T::id>("id"), field<&T::ordinal>("ordinal"),
                field<&T::preferred_direction>("preferred_direction"),
                field<&T::minimum_width_dbu>("minimum_width_dbu"),
                field<&T::minimum_spacing_dbu>("minimum_spacing_dbu"))
QUOR_SEM_RECORD(SemanticPlacedInstanceV0, field<&T::logic_cell>("logic_cell"), field<&T::master_id>("master_id"),
                field<&T::bounds>("bounds"), field<&T::orientation>("orientation"), field<&T::status>("status"))
QUOR_SEM_RECORD(endpoint::TopPort, field<&T::port_name>("port_name"), field<&T::bit_index>("bit_index"))
QUOR_SEM_RECORD(endpoint::InstancePin, field<&T::logic_cell>("logic_cell"), field<&T::pin>("pin"))
template <>
struct quor_json::Describe<quor_physical_local_runner::semantic_verify::SemanticLayoutEndpointV0> {
  static constexpr auto json = internal<quor_physical_local_runner::semantic_verify::SemanticLayoutEndpointV0>(
      "SemanticLayoutEndpointV0", "kind",
      alt<quor_physical_local_runner::semantic_verify::endpoint::TopPort>("top_port", "TopPort"),
      alt<quor_physical_local_runner::semantic_verify::endpoint::InstancePin>("instance_pin", "InstancePin"));
};
QUOR_SEM_RECORD(SemanticRoutedSegmentV0, field<&T::layer_id>("layer_id"), field<&T::start>("start"),
                field<&T::end>("end"), field<&T::width_dbu>("width_dbu"))
QUOR_SEM_RECORD(SemanticLayoutNetV0, field<&T::logic_net>("logic_net"), field<&T::role>("role"),
                field<&T::endpoints>("endpoints"), field<&T::routed_segments>("routed_segments"))
QUOR_SEM_RECORD(SemanticStageResourceBudgetV0, field<&T::cpu_threads>("cpu_threads"),
                field<&T::gpu_devices>("gpu_devices"), field<&T::memory_bytes>("memory_bytes"))
QUOR_SEM_RECORD(SemanticStageEvidenceV0, field<&T::stage>("stage"), field<&T::status>("status"),
                field<&T::producer_id>("producer_id"), field<&T::algorithm_id>("algorithm_id"),
                field<&T::algorithm_version>("algorithm_version"), field<&T::input_sha256>("input_sha256"),
                field<&T::output_sha256>("output_sha256"), field<&T::unavailable_reason>("unavailable_reason"),
                field<&T::deterministic_seed>("deterministic_seed"), field<&T::granted>("granted"))
QUOR_SEM_RECORD(SemanticLayoutIrV0, field<&T::schema>("schema"), field<&T::producer>("producer"),
                field<&T::dbu_per_micron>("dbu_per_micron"), field<&T::input_logic>("input_logic"),
                field<&T::declared_capabilities>("declared_capabilities"), field<&T::die>("die"),
                field<&T::core>("core"), field<&T::rows>("rows"), field<&T::blockages>("blockages"),
                field<&T::io_terminals>("io_terminals").defaulted().omit_empty(),
                field<&T::routing_layers>("routing_layers"), field<&T::instances>("instances"),
                field<&T::nets>("nets"), field<&T::stage_evidence>("stage_evidence"),
                field<&T::geometry_sha256>("geometry_sha256"), field<&T::connectivity_sha256>("connectivity_sha256"))

QUOR_SEM_RECORD(SemanticOutputManifestEntryV0, field<&T::artifact_id>("artifact_id"), field<&T::role>("role"),
                field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"),
                field<&T::size_bytes>("size_bytes"), field<&T::file_name>("file_name"))
QUOR_SEM_RECORD(SemanticOutputSetManifestV0, field<&T::schema>("schema"), field<&T::job_sha256>("job_sha256"),
                field<&T::operation_contract_id>("operation_contract_id"),
                field<&T::numeric_policy_id>("numeric_policy_id"), field<&T::runner_version>("runner_version"),
                field<&T::outputs>("outputs"))
QUOR_SEM_RECORD(SemanticProjectionProducerV0, field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"))
QUOR_SEM_RECORD(edge::Wire, field<&T::source_edge_ordinal>("source_edge_ordinal"),
                field<&T::parent_node_ordinal>("parent_node_ordinal"),
                field<&T::child_node_ordinal>("child_node_ordinal"), field<&T::layer_id>("layer_id"),
                field<&T::layer_ordinal>("layer_ordinal"), field<&T::track_ordinal>("track_ordinal"),
                field<&T::start>("start"), field<&T::end>("end"), field<&T::length_dbu>("length_dbu"))
QUOR_SEM_RECORD(edge::Via, field<&T::source_edge_ordinal>("source_edge_ordinal"),
                field<&T::parent_node_ordinal>("parent_node_ordinal"),
                field<&T::child_node_ordinal>("child_node_ordinal"), field<&T::via_rule_id>("via_rule_id"),
                field<&T::lower_layer_id>("lower_layer_id"), field<&T::lower_layer_ordinal>("lower_layer_ordinal"),
                field<&T::upper_layer_id>("upper_layer_id"), field<&T::upper_layer_ordinal>("upper_layer_ordinal"),
                field<&T::at>("at"))
template <>
struct quor_json::Describe<quor_physical_local_runner::semantic_verify::SemanticProjectionEdgeV0> {
  static constexpr auto json = internal<quor_physical_local_runner::semantic_verify::SemanticProjectionEdgeV0>(
      "SemanticProjectionEdgeV0", "kind",
      alt<quor_physical_local_runner::semantic_verify::edge::Wire>("wire", "Wire"),
      alt<quor_physical_local_runner::semantic_verify::edge::Via>("via", "Via"));
};
QUOR_SEM_RECORD(SemanticProjectionNetV0, field<&T::logic_net>("logic_net"), field<&T::edges>("edges"))
QUOR_SEM_RECORD(SemanticProjectionV0, field<&T::schema>("schema"), field<&T::producer>("producer"),
                field<&T::deterministic_seed>("deterministic_seed"), field<&T::route_tree_sha256>("route_tree_sha256"),
                field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
                field<&T::route_congestion_summary_sha256>("route_congestion_summary_sha256"),
                field<&T::route_congestion_screening_certificate_sha256>(
                    "route_congestion_screening_certificate_sha256"),
                field<&T::nets>("nets"))
QUOR_SEM_RECORD(SemanticRunProducerV0, field<&T::runner_build_id>("runner_build_id"),
                field<&T::engine_build_id>("engine_build_id"), field<&T::numeric_policy_id>("numeric_policy_id"))
QUOR_SEM_RECORD(SemanticRunArtifactRefV0, field<&T::artifact_id>("artifact_id"), field<&T::role>("role"),
                field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"))
QUOR_SEM_RECORD(SemanticMaterializationAuthorityV0, field<&T::local_owned_runner>("local_owned_runner"),
                field<&T::single_layer_centerline_projection>("single_layer_centerline_projection"),
                field<&T::routed_layout_ir_materialization>("routed_layout_ir_materialization"),
                field<&T::immutable_local_publication>("immutable_local_publication"),
                field<&T::route_search>("route_search"), field<&T::route_optimization>("route_optimization"),
                field<&T::full_netlist_routing>("full_netlist_routing"), field<&T::via_routing>("via_routing"),
                field<&T::multilayer_routing>("multilayer_routing"), field<&T::detailed_routing>("detailed_routing"),
                field<&T::def>("def"), field<&T::lef_pdk>("lef_pdk"), field<&T::drc>("drc"),
                field<&T::timing>("timing"), field<&T::rc_signoff>("rc_signoff"),
                field<&T::external_tool>("external_tool"), field<&T::cloud>("cloud"), field<&T::product>("product"),
                field<&T::commercial>("commercial"), field<&T::foundry>("foundry"))
QUOR_SEM_RECORD(SemanticEvidenceV0, field<&T::schema>("schema"), field<&T::numeric_policy_id>("numeric_policy_id"),
                field<&T::materialization_input_sha256>("materialization_input_sha256"),
                field<&T::inputs>("inputs"),
                field<&T::route_centerline_projection_sha256>("route_centerline_projection_sha256"),
                field<&T::base_layout_ir_sha256>("base_layout_ir_sha256"),
                field<&T::output_layout_ir_sha256>("output_layout_ir_sha256"),
                field<&T::output_geometry_sha256>("output_geometry_sha256"),
                field<&T::output_connectivity_sha256>("output_connectivity_sha256"),
                field<&T::routed_net_count>("routed_net_count"), field<&T::wire_count>("wire_count"),
                field<&T::via_count>("via_count"), field<&T::distinct_layer_count>("distinct_layer_count"),
                field<&T::output_segment_count>("output_segment_count"),
                field<&T::total_wire_length_dbu>("total_wire_length_dbu"),
                field<&T::segment_blockage_work>("segment_blockage_work"), field<&T::producer>("producer"),
                field<&T::authority>("authority"))
QUOR_SEM_RECORD(SemanticRunEnvelopeV0, field<&T::schema>("schema"), field<&T::run_kind>("run_kind"),
                field<&T::job_id>("job_id"), field<&T::job_sha256>("job_sha256"),
                field<&T::operation_contract_id>("operation_contract_id"),
                field<&T::deterministic_seed>("deterministic_seed"),
                field<&T::requested_resources>("requested_resources"), field<&T::producer>("producer"),
                field<&T::inputs>("inputs"), field<&T::outputs>("outputs"), field<&T::authority>("authority"))
QUOR_SEM_RECORD(SemanticHashInputRefV0, field<&T::role>("role"), field<&T::artifact_schema>("artifact_schema"),
                field<&T::sha256>("sha256"))
QUOR_SEM_RECORD(SemanticHashInputDocument, field<&T::schema>("schema"),
                field<&T::numeric_policy_id>("numeric_policy_id"), field<&T::inputs>("inputs"))

QUOR_SEM_RECORD(PhysicalRoutedLayoutIrSemanticManifestIdentityV0, field<&T::file_name>("file_name"),
                field<&T::size_bytes>("size_bytes"), field<&T::sha256>("sha256"))
QUOR_SEM_RECORD(PhysicalRoutedLayoutIrSemanticArtifactIdentityV0, field<&T::file_name>("file_name"),
                field<&T::artifact_id>("artifact_id"), field<&T::role>("role"),
                field<&T::artifact_schema>("artifact_schema"), field<&T::size_bytes>("size_bytes"),
                field<&T::sha256>("sha256"))
QUOR_SEM_RECORD(PhysicalRoutedLayoutIrSemanticInputIdentityV0, field<&T::artifact_id>("artifact_id"),
                field<&T::role>("role"), field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"))
QUOR_SEM_RECORD(PhysicalRoutedLayoutIrSemanticInputLogicV0, field<&T::schema>("schema"), field<&T::top>("top"),
                field<&T::content_sha256>("content_sha256"), field<&T::net_count>("net_count"),
                field<&T::cell_count>("cell_count"))
QUOR_SEM_RECORD(PhysicalRoutedLayoutIrSemanticCountsV0, field<&T::rows>("rows"), field<&T::blockages>("blockages"),
                field<&T::placement_blockages>("placement_blockages"),
                field<&T::routing_blockages>("routing_blockages"), field<&T::io_terminals>("io_terminals"),
                field<&T::routing_layers>("routing_layers"), field<&T::instances>("instances"),
                field<&T::nets>("nets"), field<&T::endpoints>("endpoints"),
                field<&T::projected_nets>("projected_nets"), field<&T::projected_wires>("projected_wires"),
                field<&T::projected_vias>("projected_vias"), field<&T::routed_segments>("routed_segments"),
                field<&T::stage_evidence>("stage_evidence"),
                field<&T::distinct_routed_layers>("distinct_routed_layers"),
                field<&T::segment_blockage_work>("segment_blockage_work"))
QUOR_SEM_RECORD(PhysicalRoutedLayoutIrSemanticVerifyAuthorityV0,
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
                field<&T::def>("def"), field<&T::lef_pdk>("lef_pdk"), field<&T::drc>("drc"),
                field<&T::timing>("timing"), field<&T::rc_signoff>("rc_signoff"),
                field<&T::external_tool>("external_tool"), field<&T::cloud>("cloud"), field<&T::product>("product"),
                field<&T::commercial>("commercial"), field<&T::foundry>("foundry"))
QUOR_SEM_RECORD(PhysicalRoutedLayoutIrSemanticVerifyReceiptV0, field<&T::schema>("schema"),
                field<&T::job_sha256>("job_sha256"), field<&T::set_sha256>("set_sha256"),
                field<&T::manifest>("manifest"), field<&T::outputs>("outputs"), field<&T::inputs>("inputs"),
                field<&T::materialization_input_sha256>("materialization_input_sha256"),
                field<&T::input_logic>("input_logic"), field<&T::dbu_per_micron>("dbu_per_micron"),
                field<&T::die>("die"), field<&T::core>("core"), field<&T::counts>("counts"),
                field<&T::total_wire_length_dbu>("total_wire_length_dbu"),
                field<&T::geometry_sha256>("geometry_sha256"), field<&T::connectivity_sha256>("connectivity_sha256"),
                field<&T::authority>("authority"))
#undef QUOR_SEM_RECORD
