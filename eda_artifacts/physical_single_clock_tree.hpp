#pragma once
// The single clock tree "physical-synthetic-single-clock-tree.v0": a purely
// geometric distribution tree for one clock. Sinks are joined pairwise,
// nearest (Manhattan) pair first, at the floored midpoint of their top
// nodes; the source drives the last subtree. Every link is an L-shaped
// path with at most one bend. The document records its producer, its
// complete input, the whole tree and its lengths and skew, and is verified
// by re-derivation. It is produced and written here, never read whole.
#include <array>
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

namespace quor_eda_artifacts {

using layout_ir::DbuPointV0;
using placement::PhysicalSyntheticClockTerminalV0;

inline constexpr std::string_view kPhysicalSingleClockTreeSchemaV0 = "physical-synthetic-single-clock-tree.v0";
inline constexpr std::string_view kSingleClockTreeAlgorithmId = "bounded_nearest_pair_manhattan_clock_tree";
inline constexpr std::string_view kSingleClockTreeAlgorithmVersion = "0";

struct PhysicalSingleClockTreeProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalSingleClockTreeProducerV0&, const PhysicalSingleClockTreeProducerV0&) = default;
};

enum class PhysicalSyntheticClockTreeNodeKindV0 : std::uint8_t { Source, Sink, Branch };

struct PhysicalSyntheticClockTreeNodeV0 {
  std::uint32_t node_ordinal = 0;
  PhysicalSyntheticClockTreeNodeKindV0 kind = PhysicalSyntheticClockTreeNodeKindV0::Sink;
  std::optional<std::string> terminal_id;  // null for branch nodes
  DbuPointV0 point;
  friend bool operator==(const PhysicalSyntheticClockTreeNodeV0&, const PhysicalSyntheticClockTreeNodeV0&) = default;
};

struct PhysicalSyntheticClockTreeEdgeV0 {
  std::uint32_t parent_node_ordinal = 0;
  std::uint32_t child_node_ordinal = 0;
  std::optional<DbuPointV0> bend;  // null when parent and child share x or y
  std::uint64_t manhattan_length_dbu = 0;
  friend bool operator==(const PhysicalSyntheticClockTreeEdgeV0&, const PhysicalSyntheticClockTreeEdgeV0&) = default;
};

enum class PhysicalSingleClockTreeErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidField,
  CoordinateOutOfRange,
  ProducerMismatch,
  EmptySinks,
  TooManySinks,
  DuplicateTerminalId,
  UnsortedSinks,
  DerivationMismatch,
  ArithmeticOverflow,
  Serialization,
};

// `text`: the schema found, the field path, the duplicated id or the
// writer's message, by kind.
struct PhysicalSingleClockTreeError {
  PhysicalSingleClockTreeErrorKind kind = PhysicalSingleClockTreeErrorKind::SchemaMismatch;
  std::string text;

  std::string message() const;
  friend bool operator==(const PhysicalSingleClockTreeError&, const PhysicalSingleClockTreeError&) = default;
};

struct PhysicalSyntheticSingleClockTreeV0 {
  std::string schema;
  PhysicalSingleClockTreeProducerV0 producer;
  std::string clock_id;
  PhysicalSyntheticClockTerminalV0 source;
  std::vector<PhysicalSyntheticClockTerminalV0> sinks;
  std::uint32_t root_node_ordinal = 0;
  std::vector<PhysicalSyntheticClockTreeNodeV0> nodes;
  std::vector<PhysicalSyntheticClockTreeEdgeV0> edges;
  std::uint64_t total_tree_edge_length_dbu = 0;
  std::uint64_t min_source_to_sink_length_dbu = 0;
  std::uint64_t max_source_to_sink_length_dbu = 0;
  std::uint64_t geometric_skew_dbu = 0;
  friend bool operator==(const PhysicalSyntheticSingleClockTreeV0&,
                         const PhysicalSyntheticSingleClockTreeV0&) = default;

  using Error = PhysicalSingleClockTreeError;

  // Sorts the sinks by id, checks, builds the tree and verifies it.
  [[nodiscard]] static std::expected<PhysicalSyntheticSingleClockTreeV0, Error> derive(
      std::string clock_id, PhysicalSyntheticClockTerminalV0 source, std::vector<PhysicalSyntheticClockTerminalV0> sinks,
      PhysicalSingleClockTreeProducerV0 producer);
  [[nodiscard]] std::expected<void, Error> validate() const;
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;
  [[nodiscard]] std::expected<std::string, Error> content_sha256() const;
};

namespace physical_single_clock_tree {

using Error = PhysicalSingleClockTreeError;

[[nodiscard]] std::expected<void, Error> validate_inputs(const std::string& clock_id,
                                                         const PhysicalSyntheticClockTerminalV0& source,
                                                         const std::vector<PhysicalSyntheticClockTerminalV0>& sinks,
                                                         const PhysicalSingleClockTreeProducerV0& producer);
// The construction proper, on inputs that passed validate_inputs with the
// sinks in ascending id order.
[[nodiscard]] std::expected<PhysicalSyntheticSingleClockTreeV0, Error> materialize(
    std::string clock_id, PhysicalSyntheticClockTerminalV0 source, std::vector<PhysicalSyntheticClockTerminalV0> sinks,
    PhysicalSingleClockTreeProducerV0 producer);
// Path lengths from the source node to nodes 0 .. sink_count - 1.
[[nodiscard]] std::expected<std::vector<std::uint64_t>, Error> source_to_sink_distances(
    std::uint32_t source_ordinal, std::uint32_t sink_count, std::uint32_t node_count,
    const std::vector<PhysicalSyntheticClockTreeEdgeV0>& edges);

}  // namespace physical_single_clock_tree

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalSyntheticClockTreeNodeKindV0> {
  static constexpr std::array<EnumRow, 3> rows{{{"source", ""}, {"sink", ""}, {"branch", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalSingleClockTreeErrorKind> {
  static constexpr std::array<EnumRow, 11> rows{{
      {"SchemaMismatch", ""},
      {"InvalidField", ""},
      {"CoordinateOutOfRange", ""},
      {"ProducerMismatch", ""},
      {"EmptySinks", ""},
      {"TooManySinks", ""},
      {"DuplicateTerminalId", ""},
      {"UnsortedSinks", ""},
      {"DerivationMismatch", ""},
      {"ArithmeticOverflow", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSingleClockTreeProducerV0> {
  using T = quor_eda_artifacts::PhysicalSingleClockTreeProducerV0;
  static constexpr auto json =
      record<T>("PhysicalSingleClockTreeProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
// Absent terminal ids and bends are written as null, never left out.
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticClockTreeNodeV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticClockTreeNodeV0;
  static constexpr auto json =
      record<T>("PhysicalSyntheticClockTreeNodeV0", field<&T::node_ordinal>("node_ordinal"), field<&T::kind>("kind"),
                field<&T::terminal_id>("terminal_id"), field<&T::point>("point"))
          .absent(Absent::Null);
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticClockTreeEdgeV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticClockTreeEdgeV0;
  static constexpr auto json =
      record<T>("PhysicalSyntheticClockTreeEdgeV0", field<&T::parent_node_ordinal>("parent_node_ordinal"),
                field<&T::child_node_ordinal>("child_node_ordinal"), field<&T::bend>("bend"),
                field<&T::manhattan_length_dbu>("manhattan_length_dbu"))
          .absent(Absent::Null);
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticSingleClockTreeV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticSingleClockTreeV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticSingleClockTreeV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::clock_id>("clock_id"), field<&T::source>("source"), field<&T::sinks>("sinks"),
      field<&T::root_node_ordinal>("root_node_ordinal"), field<&T::nodes>("nodes"), field<&T::edges>("edges"),
      field<&T::total_tree_edge_length_dbu>("total_tree_edge_length_dbu"),
      field<&T::min_source_to_sink_length_dbu>("min_source_to_sink_length_dbu"),
      field<&T::max_source_to_sink_length_dbu>("max_source_to_sink_length_dbu"),
      field<&T::geometric_skew_dbu>("geometric_skew_dbu"));
};
