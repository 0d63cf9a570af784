#pragma once
// The recursive grid clustering clock tree "tessavirn.physical.optimize-clock-tree.v1":
// one clock on an obstacle-free grid. A cluster of sinks larger than the
// fanout is sorted along the longer side of its bounding box and cut into
// consecutive groups; each group gets one buffer at its centroid rounded
// down onto the grid, and the groups are clustered again below their
// buffers. Every tree edge is laid as a Manhattan L-route by the two-pin
// route primitive; paths, lengths, abstract delays (one unit per grid step,
// buffers adding nothing) and skews are reported beside the identity of the
// single clock tree derived from the same terminals as a baseline.
//
// The input record carries no "schema" key; every record reads from its
// object form (exact keys) or from its array form.
#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"
#include "eda_artifacts/placement/clock_terminal.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/detail/json_record.hpp"

namespace quor_physical_local_runner {

using quor_eda_artifacts::layout_ir::DbuPointV0;
using quor_eda_artifacts::layout_ir::DbuRectV0;
using quor_eda_artifacts::placement::PhysicalSyntheticClockTerminalV0;

inline constexpr std::string_view kOptimizeClockTreeSchema = "tessavirn.physical.optimize-clock-tree.v1";
inline constexpr std::string_view kOptimizeClockTreeAlgorithmId =
    "bounded_deterministic_recursive_grid_clock_clustering";
inline constexpr std::string_view kOptimizeClockTreeAlgorithmVersion = "1";
inline constexpr std::string_view kOptimizeClockTreeScope = "abstract_unit_delay_single_clock_obstacle_free_grid_subset";
inline constexpr std::string_view kOptimizeClockTreeProducerId = "quor_physical_optimize_clock_tree";
inline constexpr std::string_view kOptimizeClockTreeDelayModel = "one_abstract_delay_unit_per_manhattan_grid_step";

// Limits of the optimiser, inclusive.
inline constexpr std::uint64_t kClockTreeMaxGridPoints = 16384;
inline constexpr std::size_t kClockTreeMaxSinks = 64;
inline constexpr std::uint32_t kClockTreeMinFanout = 2;
inline constexpr std::uint32_t kClockTreeMaxFanout = 8;
inline constexpr std::uint32_t kClockTreeMaxDepth = 16;
inline constexpr std::uint32_t kClockTreeMaxBufferBudget = 127;
// Subtree capacities saturate here: more than the most sinks admitted.
inline constexpr std::uint64_t kClockTreeCapacityCap = 65;

struct PhysicalOptimizeClockTreeInputV1 {
  DbuRectV0 core;
  std::uint64_t grid_unit_dbu = 0;
  std::uint64_t deterministic_seed = 0;
  std::string clock_id;
  PhysicalSyntheticClockTerminalV0 root;
  std::vector<PhysicalSyntheticClockTerminalV0> sinks;
  std::uint32_t max_fanout = 0;
  std::uint32_t max_depth = 0;
  std::uint32_t buffer_budget = 0;
  std::optional<std::string> technology;
  std::optional<std::string> liberty;
  std::optional<std::string> timing_corner;
  std::vector<std::string> timing_constraints;
  std::vector<DbuRectV0> obstacles;
  std::vector<PhysicalSyntheticClockTerminalV0> additional_clock_roots;
  std::vector<std::string> gating_constraints;
  std::optional<std::uint64_t> clock_uncertainty;
  friend bool operator==(const PhysicalOptimizeClockTreeInputV1&, const PhysicalOptimizeClockTreeInputV1&) = default;

  // Strict reader from one JSON text; nothing but whitespace may follow.
  [[nodiscard]] static quor_json::Result<PhysicalOptimizeClockTreeInputV1> read_json(quor_base::ByteView bytes);
};

enum class PhysicalOptimizedClockNodeKindV1 : std::uint8_t { Root, Buffer, Sink };

struct PhysicalOptimizedClockNodeV1 {
  std::uint32_t node_ordinal = 0;
  PhysicalOptimizedClockNodeKindV1 kind = PhysicalOptimizedClockNodeKindV1::Sink;
  std::optional<std::string> terminal_id;  // null for buffers
  DbuPointV0 point;
  std::uint32_t depth = 0;
  std::uint32_t fanout = 0;
  friend bool operator==(const PhysicalOptimizedClockNodeV1&, const PhysicalOptimizedClockNodeV1&) = default;
};

struct PhysicalOptimizedClockRouteV1 {
  std::uint32_t route_ordinal = 0;
  std::uint32_t parent_node_ordinal = 0;
  std::uint32_t child_node_ordinal = 0;
  std::optional<DbuPointV0> bend;  // null for a straight or empty route
  std::uint64_t manhattan_length_dbu = 0;
  std::uint64_t abstract_delay_units = 0;
  friend bool operator==(const PhysicalOptimizedClockRouteV1&, const PhysicalOptimizedClockRouteV1&) = default;
};

struct PhysicalOptimizedClockSinkPathV1 {
  std::string terminal_id;
  std::uint32_t sink_node_ordinal = 0;
  std::uint32_t route_edge_count = 0;
  std::uint32_t buffer_count = 0;
  std::uint64_t path_length_dbu = 0;
  std::uint64_t abstract_delay_units = 0;
  friend bool operator==(const PhysicalOptimizedClockSinkPathV1&, const PhysicalOptimizedClockSinkPathV1&) = default;
};

struct PhysicalOptimizeClockTreeMetricsV1 {
  std::uint32_t sink_count = 0;
  std::uint32_t buffer_count = 0;
  std::uint32_t route_count = 0;
  std::uint32_t maximum_observed_fanout = 0;
  std::uint32_t maximum_observed_depth = 0;
  std::uint64_t total_route_length_dbu = 0;
  std::uint64_t minimum_sink_path_length_dbu = 0;
  std::uint64_t maximum_sink_path_length_dbu = 0;
  std::uint64_t geometric_skew_dbu = 0;
  std::uint64_t minimum_sink_abstract_delay_units = 0;
  std::uint64_t maximum_sink_abstract_delay_units = 0;
  std::uint64_t abstract_skew_units = 0;
  friend bool operator==(const PhysicalOptimizeClockTreeMetricsV1&,
                         const PhysicalOptimizeClockTreeMetricsV1&) = default;
};

struct PhysicalOptimizeClockTreeAuthorityV1 {
  bool bounded_partial_cts = true;
  bool production_cts = false;
  bool technology_aware = false;
  bool liberty_aware = false;
  bool electrical_buffer_model = false;
  bool obstacle_aware = false;
  bool multi_clock = false;
  bool clock_gating = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  friend bool operator==(const PhysicalOptimizeClockTreeAuthorityV1&,
                         const PhysicalOptimizeClockTreeAuthorityV1&) = default;
};

struct PhysicalOptimizeClockTreeProvenanceV1 {
  std::string engine;
  std::string engine_version;
  std::string implementation;
  bool deterministic = true;
  std::uint64_t deterministic_seed = 0;
  bool network_used = false;
  bool external_process_used = false;
  std::string delay_model;
  std::uint64_t buffer_intrinsic_delay_units = 0;
  std::string baseline_single_clock_tree_schema;
  std::string baseline_single_clock_tree_sha256;
  std::string route_primitive_schema;
  std::string route_primitive_sha256;
  friend bool operator==(const PhysicalOptimizeClockTreeProvenanceV1&,
                         const PhysicalOptimizeClockTreeProvenanceV1&) = default;
};

// In the order of the derivation's checks; the first failing check decides.
enum class PhysicalOptimizeClockTreeError : std::uint8_t {
  UnsupportedTechnology,
  UnsupportedLiberty,
  UnsupportedTiming,
  UnsupportedObstacles,
  UnsupportedAdditionalClockRoots,
  UnsupportedClockGating,
  UnsupportedClockUncertainty,
  InvalidCore,
  GridTooLarge,
  SinkCountOutOfRange,
  FanoutOutOfRange,
  DepthCapacityExceeded,
  BufferBudgetExceeded,
  InvalidIdentifier,
  DuplicateTerminal,
  TerminalOutsideCore,
  OffGrid,
  InternalInconsistency,
  BaselineTreeFailed,
  RoutePrimitiveFailed,
  ArithmeticOverflow,
  SerializationFailed,
};

struct PhysicalOptimizeClockTreeV1 {
  std::string schema;
  std::string algorithm_id;
  std::string algorithm_version;
  std::string scope;
  PhysicalOptimizeClockTreeAuthorityV1 authority;
  std::string requested_input_sha256;
  PhysicalOptimizeClockTreeInputV1 input;
  std::uint32_t root_node_ordinal = 0;
  std::vector<PhysicalOptimizedClockNodeV1> nodes;
  std::vector<PhysicalOptimizedClockRouteV1> routes;
  std::vector<PhysicalOptimizedClockSinkPathV1> sink_paths;
  PhysicalOptimizeClockTreeMetricsV1 metrics;
  PhysicalOptimizeClockTreeProvenanceV1 provenance;
  friend bool operator==(const PhysicalOptimizeClockTreeV1&, const PhysicalOptimizeClockTreeV1&) = default;

  // Orders the sinks by id, checks, builds, routes and measures the tree.
  [[nodiscard]] static std::expected<PhysicalOptimizeClockTreeV1, PhysicalOptimizeClockTreeError> derive(
      PhysicalOptimizeClockTreeInputV1 input, std::string_view runner_version);
  // Compact JSON in declaration order; only derived documents are written.
  [[nodiscard]] std::expected<std::string, PhysicalOptimizeClockTreeError> canonical_json_bytes() const;
};

namespace optimize_clock_tree {

// The order of two sinks (indices into input.sinks) within a cluster split
// along x (x, then y) or along y (y, then x); sinks at one point by the
// seeded FNV-1a of their ids, then by the id bytes.
[[nodiscard]] std::strong_ordering compare_clock_sinks_along_axis(const PhysicalOptimizeClockTreeInputV1& input,
                                                                  bool along_x, std::size_t a, std::size_t b);

// A valid identifier, inside the core (bounds inclusive), on the grid.
[[nodiscard]] std::expected<void, PhysicalOptimizeClockTreeError> validate_terminal(
    const PhysicalOptimizeClockTreeInputV1& input, const PhysicalSyntheticClockTerminalV0& terminal);

}  // namespace optimize_clock_tree

// The "optimize-clock-tree" computation: reads the input record, derives the
// tree with the runner's version and returns its bytes.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_optimize_clock_tree_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalOptimizedClockNodeKindV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"root", ""}, {"buffer", ""}, {"sink", ""}}};
};

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalOptimizeClockTreeError> {
  static constexpr std::array<EnumRow, 22> rows{{
      {"UnsupportedTechnology", ""},
      {"UnsupportedLiberty", ""},
      {"UnsupportedTiming", ""},
      {"UnsupportedObstacles", ""},
      {"UnsupportedAdditionalClockRoots", ""},
      {"UnsupportedClockGating", ""},
      {"UnsupportedClockUncertainty", ""},
      {"InvalidCore", ""},
      {"GridTooLarge", ""},
      {"SinkCountOutOfRange", ""},
      {"FanoutOutOfRange", ""},
      {"DepthCapacityExceeded", ""},
      {"BufferBudgetExceeded", ""},
      {"InvalidIdentifier", ""},
      {"DuplicateTerminal", ""},
      {"TerminalOutsideCore", ""},
      {"OffGrid", ""},
      {"InternalInconsistency", ""},
      {"BaselineTreeFailed", ""},
      {"RoutePrimitiveFailed", ""},
      {"ArithmeticOverflow", ""},
      {"SerializationFailed", ""},
  }};
};

// Absent optional values are written as null: the input identity hashes them so.
QUOR_PLR_RECORD_NULLS(PhysicalOptimizeClockTreeInputV1, field<&T::core>("core"),
                      field<&T::grid_unit_dbu>("grid_unit_dbu"), field<&T::deterministic_seed>("deterministic_seed"),
                      field<&T::clock_id>("clock_id"), field<&T::root>("root"), field<&T::sinks>("sinks"),
                      field<&T::max_fanout>("max_fanout"), field<&T::max_depth>("max_depth"),
                      field<&T::buffer_budget>("buffer_budget"), field<&T::technology>("technology"),
                      field<&T::liberty>("liberty"), field<&T::timing_corner>("timing_corner"),
                      field<&T::timing_constraints>("timing_constraints"), field<&T::obstacles>("obstacles"),
                      field<&T::additional_clock_roots>("additional_clock_roots"),
                      field<&T::gating_constraints>("gating_constraints"),
                      field<&T::clock_uncertainty>("clock_uncertainty"))
QUOR_PLR_RECORD_NULLS(PhysicalOptimizedClockNodeV1, field<&T::node_ordinal>("node_ordinal"), field<&T::kind>("kind"),
                      field<&T::terminal_id>("terminal_id"), field<&T::point>("point"), field<&T::depth>("depth"),
                      field<&T::fanout>("fanout"))
QUOR_PLR_RECORD_NULLS(PhysicalOptimizedClockRouteV1, field<&T::route_ordinal>("route_ordinal"),
                      field<&T::parent_node_ordinal>("parent_node_ordinal"),
                      field<&T::child_node_ordinal>("child_node_ordinal"), field<&T::bend>("bend"),
                      field<&T::manhattan_length_dbu>("manhattan_length_dbu"),
                      field<&T::abstract_delay_units>("abstract_delay_units"))
QUOR_PLR_RECORD(PhysicalOptimizedClockSinkPathV1, field<&T::terminal_id>("terminal_id"),
                field<&T::sink_node_ordinal>("sink_node_ordinal"), field<&T::route_edge_count>("route_edge_count"),
                field<&T::buffer_count>("buffer_count"), field<&T::path_length_dbu>("path_length_dbu"),
                field<&T::abstract_delay_units>("abstract_delay_units"))
QUOR_PLR_RECORD(PhysicalOptimizeClockTreeMetricsV1, field<&T::sink_count>("sink_count"),
                field<&T::buffer_count>("buffer_count"), field<&T::route_count>("route_count"),
                field<&T::maximum_observed_fanout>("maximum_observed_fanout"),
                field<&T::maximum_observed_depth>("maximum_observed_depth"),
                field<&T::total_route_length_dbu>("total_route_length_dbu"),
                field<&T::minimum_sink_path_length_dbu>("minimum_sink_path_length_dbu"),
                field<&T::maximum_sink_path_length_dbu>("maximum_sink_path_length_dbu"),
                field<&T::geometric_skew_dbu>("geometric_skew_dbu"),
                field<&T::minimum_sink_abstract_delay_units>("minimum_sink_abstract_delay_units"),
                field<&T::maximum_sink_abstract_delay_units>("maximum_sink_abstract_delay_units"),
                field<&T::abstract_skew_units>("abstract_skew_units"))
QUOR_PLR_RECORD(PhysicalOptimizeClockTreeAuthorityV1, field<&T::bounded_partial_cts>("bounded_partial_cts"),
                field<&T::production_cts>("production_cts"), field<&T::technology_aware>("technology_aware"),
                field<&T::liberty_aware>("liberty_aware"), field<&T::electrical_buffer_model>("electrical_buffer_model"),
                field<&T::obstacle_aware>("obstacle_aware"), field<&T::multi_clock>("multi_clock"),
                field<&T::clock_gating>("clock_gating"), field<&T::timing_authority>("timing_authority"),
                field<&T::signoff_authority>("signoff_authority"))
QUOR_PLR_RECORD(PhysicalOptimizeClockTreeProvenanceV1, field<&T::engine>("engine"),
                field<&T::engine_version>("engine_version"), field<&T::implementation>("implementation"),
                field<&T::deterministic>("deterministic"), field<&T::deterministic_seed>("deterministic_seed"),
                field<&T::network_used>("network_used"), field<&T::external_process_used>("external_process_used"),
                field<&T::delay_model>("delay_model"),
                field<&T::buffer_intrinsic_delay_units>("buffer_intrinsic_delay_units"),
                field<&T::baseline_single_clock_tree_schema>("baseline_single_clock_tree_schema"),
                field<&T::baseline_single_clock_tree_sha256>("baseline_single_clock_tree_sha256"),
                field<&T::route_primitive_schema>("route_primitive_schema"),
                field<&T::route_primitive_sha256>("route_primitive_sha256"))
QUOR_PLR_RECORD(PhysicalOptimizeClockTreeV1, field<&T::schema>("schema"), field<&T::algorithm_id>("algorithm_id"),
                field<&T::algorithm_version>("algorithm_version"), field<&T::scope>("scope"),
                field<&T::authority>("authority"), field<&T::requested_input_sha256>("requested_input_sha256"),
                field<&T::input>("input"), field<&T::root_node_ordinal>("root_node_ordinal"),
                field<&T::nodes>("nodes"), field<&T::routes>("routes"), field<&T::sink_paths>("sink_paths"),
                field<&T::metrics>("metrics"), field<&T::provenance>("provenance"))
