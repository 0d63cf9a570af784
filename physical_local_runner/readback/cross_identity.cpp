#include "physical_local_runner/readback/cross_identity.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "physical_local_runner/implementation_job.hpp"

namespace quor_physical_local_runner::readback {

namespace lir = quor_eda_artifacts::layout_ir;
using lir::DbuRectV0;
using lir::LayoutBlockageKindV0;
using lir::LayoutIoTerminalEdgeV0;
using quor_base::num::i128;

namespace {

CrossCheck mismatch() { return std::unexpected(ReadbackError::IdentityMismatch); }

#define QUOR_CROSS_REQUIRE(cond) \
  do {                           \
    if (!(cond)) return mismatch(); \
  } while (0)

#define QUOR_CROSS_TRY(expr)     \
  do {                           \
    if (auto r_ = (expr); !r_) return r_; \
  } while (0)

enum class LayoutCheck : std::uint8_t { FixedFloorplan, UnitSite, BlockageAware, MultiRowMacro, IoEdge, IoTerminal, IoPad };

constexpr std::string_view kIoPadProducer = "quor_physical_synthetic_io_pad_placement";

// The layout producer and layout check of each run kind, in run kind order.
struct LayoutRow {
  std::string_view producer;
  LayoutCheck check;
};
constexpr std::array<LayoutRow, 9> kLayoutRows{{
    {"quor_physical_fixed_floorplan", LayoutCheck::FixedFloorplan},
    {"quor_physical_synthetic_unit_site_placement", LayoutCheck::UnitSite},
    {"quor_physical_blockage_aware_synthetic_unit_site_placement", LayoutCheck::BlockageAware},
    {"quor_physical_synthetic_multi_row_macro_reservation_placement", LayoutCheck::MultiRowMacro},
    {"quor_physical_synthetic_io_edge_reservation_placement", LayoutCheck::IoEdge},
    {"quor_physical_synthetic_io_terminal_placement", LayoutCheck::IoTerminal},
    {kIoPadProducer, LayoutCheck::IoPad},
    {kIoPadProducer, LayoutCheck::IoPad},
    {kIoPadProducer, LayoutCheck::IoPad},
}};

// The floorplan and placement algorithms each layout check expects.
struct StageAlgorithms {
  std::size_t records;
  std::string_view floorplan;
  std::string_view placement;
};
constexpr std::string_view kIoReservationAwarePlacement =
    "seeded_stable_cell_row_major_first_fit_fixed_io_edge_reservation_aware";
constexpr std::array<StageAlgorithms, 7> kStageAlgorithms{{
    {1, "fixed_outline_row_site_projection", ""},
    {2, "fixed_outline_row_site_projection", "seeded_stable_cell_row_major_first_fit"},
    {2, "fixed_outline_row_site_placement_blockage_projection",
     "seeded_stable_cell_row_major_first_fit_placement_blockage_aware"},
    {2, "strict_multi_row_site_grid_fixed_macro_blockage_projection",
     "seeded_stable_cell_row_major_first_fit_fixed_reservation_aware"},
    {2, "strict_multi_row_site_grid_fixed_macro_blockage_io_edge_reservation_projection",
     kIoReservationAwarePlacement},
    {2, "strict_multi_row_site_grid_fixed_macro_blockage_io_edge_terminal_projection", kIoReservationAwarePlacement},
    {2, "strict_multi_row_site_grid_fixed_macro_blockage_io_edge_terminal_pad_pin_layer_projection",
     kIoReservationAwarePlacement},
}};

constexpr std::string_view kSourceUnqualified = "-source-unqualified";
constexpr std::string_view kRunnerBuildPrefix = "physical-local-runner-";
constexpr std::string_view kPinAccessProducer = "quor_physical_synthetic_standard_cell_pin_access_projection";
constexpr std::string_view kPinAccessAlgorithm = "north_oriented_master_local_pin_access_translation";
constexpr std::string_view kPinTrackProducer = "quor_physical_synthetic_standard_cell_pin_track_access_qualification";
constexpr std::string_view kPinTrackAlgorithm = "preferred_direction_orthogonal_exact_bounded_track_alignment";
constexpr std::size_t kMaxIoReservations = 1024;
constexpr std::size_t kMaxIoTerminals = 1024;
constexpr std::size_t kMaxRoutingLayers = 256;

const RunKindRow* row_of(std::string_view run_kind) {
  for (const RunKindRow& row : kRunKinds) {
    if (row.envelope_run_kind == run_kind) return &row;
  }
  return nullptr;
}

bool is_pin_access_kind(PhysicalLocalRunKind k) {
  return k == PhysicalLocalRunKind::SyntheticStandardCellPinAccessProjection ||
         k == PhysicalLocalRunKind::SyntheticStandardCellPinTrackAccessQualification;
}

// The first input of the role; later inputs of the same role never count.
const RunArtifactRefFacts* input_with_role(const RunEnvelopeFacts& envelope, std::string_view role) {
  for (const RunArtifactRefFacts& input : envelope.inputs) {
    if (input.role == role) return &input;
  }
  return nullptr;
}

bool same_ref(const RunArtifactRefFacts& output, const PhysicalLocalOutputManifestEntryV0& entry) {
  return output.artifact_id == entry.artifact_id && output.role == entry.role &&
         output.artifact_schema == entry.artifact_schema && output.sha256 == entry.sha256;
}

// ------------------------------------------------------------ geometry

i128 width(const DbuRectV0& r) { return i128{r.x_max} - i128{r.x_min}; }
i128 height(const DbuRectV0& r) { return i128{r.y_max} - i128{r.y_min}; }

bool overlaps(const DbuRectV0& a, const DbuRectV0& b) {
  return a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max && b.y_min < a.y_max;
}

// The core edges a rectangle touches, in the order left, right, bottom, top.
std::array<bool, 4> touched_edges(const DbuRectV0& core, const DbuRectV0& r) {
  return {r.x_min == core.x_min, r.x_max == core.x_max, r.y_min == core.y_min, r.y_max == core.y_max};
}

std::size_t touch_count(const std::array<bool, 4>& t) {
  return static_cast<std::size_t>(std::count(t.begin(), t.end(), true));
}

// The one core edge a rectangle touches, when it touches exactly one.
std::optional<LayoutIoTerminalEdgeV0> single_edge(const DbuRectV0& core, const DbuRectV0& r) {
  const auto t = touched_edges(core, r);
  if (touch_count(t) != 1) return std::nullopt;
  static constexpr std::array<LayoutIoTerminalEdgeV0, 4> kEdges{LayoutIoTerminalEdgeV0::Left,
                                                                LayoutIoTerminalEdgeV0::Right,
                                                                LayoutIoTerminalEdgeV0::Bottom,
                                                                LayoutIoTerminalEdgeV0::Top};
  for (std::size_t i = 0; i < 4; ++i) {
    if (t[i]) return kEdges[i];
  }
  return std::nullopt;
}

bool has_prefix_and_more(std::string_view id, std::string_view prefix) {
  return id.size() > prefix.size() && id.starts_with(prefix);
}

// ------------------------------------------------------------ layout rules

bool uniform_rows(const LayoutIrV0& layout) {
  const auto& rows = layout.rows;
  if (rows.size() < 2) return false;
  const auto& first = rows.front();
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& row = rows[i];
    if (row.bounds.x_min != first.bounds.x_min || row.bounds.x_max != first.bounds.x_max ||
        row.site_id != first.site_id || row.site_width_dbu != first.site_width_dbu ||
        row.site_count != first.site_count || height(row.bounds) != height(first.bounds) ||
        row.bounds.y_min != rows[i - 1].bounds.y_max) {
      return false;
    }
  }
  return true;
}

// Every blockage lies on the row grid: inside the rows' extent, its bottom
// and top on row boundaries and its sides on site boundaries of the first
// row; and no two blockages share area.
bool aligned_and_disjoint(const LayoutIrV0& layout) {
  const auto& rows = layout.rows;
  if (rows.empty()) return false;
  const auto& first = rows.front().bounds;
  const i128 site = rows.front().site_width_dbu;
  if (site <= 0) return false;
  std::vector<std::int64_t> bottoms, tops;
  bottoms.reserve(rows.size());
  tops.reserve(rows.size());
  for (const auto& row : rows) {
    bottoms.push_back(row.bounds.y_min);
    tops.push_back(row.bounds.y_max);
  }
  std::sort(bottoms.begin(), bottoms.end());
  std::sort(tops.begin(), tops.end());
  const std::int64_t y_low = first.y_min;
  const std::int64_t y_high = rows.back().bounds.y_max;
  for (const auto& b : layout.blockages) {
    const auto& r = b.bounds;
    if (r.x_min < first.x_min || r.x_max > first.x_max || r.y_min < y_low || r.y_max > y_high) return false;
    if (!std::binary_search(bottoms.begin(), bottoms.end(), r.y_min)) return false;
    if (!std::binary_search(tops.begin(), tops.end(), r.y_max)) return false;
    if ((i128{r.x_min} - i128{first.x_min}) % site != 0) return false;
    if ((i128{r.x_max} - i128{first.x_min}) % site != 0) return false;
  }
  const auto& blockages = layout.blockages;
  for (std::size_t i = 0; i < blockages.size(); ++i) {
    for (std::size_t j = i + 1; j < blockages.size(); ++j) {
      if (overlaps(blockages[i].bounds, blockages[j].bounds)) return false;
    }
  }
  return true;
}

bool macro_reservations(const LayoutIrV0& layout) {
  if (layout.blockages.empty()) return false;
  bool macro = false;
  for (const auto& b : layout.blockages) {
    if (b.kind != LayoutBlockageKindV0::Placement) return false;
    const bool is_macro = has_prefix_and_more(b.id, "macro/");
    if (!is_macro && !has_prefix_and_more(b.id, "blockage/")) return false;
    macro = macro || is_macro;
  }
  return macro && aligned_and_disjoint(layout);
}

bool io_reservations(const LayoutIrV0& layout) {
  std::size_t io = 0;
  bool macro = false;
  for (const auto& b : layout.blockages) {
    if (b.id.starts_with("io/")) ++io;
  }
  if (io < 1 || io > kMaxIoReservations) return false;
  for (const auto& b : layout.blockages) {
    if (b.kind != LayoutBlockageKindV0::Placement) return false;
    const bool is_macro = has_prefix_and_more(b.id, "macro/");
    if (!is_macro && !has_prefix_and_more(b.id, "blockage/") && !has_prefix_and_more(b.id, "io/")) return false;
    macro = macro || is_macro;
  }
  return macro && aligned_and_disjoint(layout);
}

// Every IO reservation touches at least one core edge (`exactly_one`: one
// and only one).
bool io_reservations_touch_core(const LayoutIrV0& layout, bool exactly_one) {
  for (const auto& b : layout.blockages) {
    if (!b.id.starts_with("io/")) continue;
    const std::size_t n = touch_count(touched_edges(layout.core, b.bounds));
    if (exactly_one ? n != 1 : n == 0) return false;
  }
  return true;
}

bool well_formed_routing_layers(const LayoutIrV0& layout) {
  const auto& layers = layout.routing_layers;
  if (layers.empty() || layers.size() > kMaxRoutingLayers) return false;
  std::unordered_set<std::string_view> ids;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto& layer = layers[i];
    if (layer.ordinal != i || layer.id.empty() || !ids.insert(layer.id).second) return false;
    if (layer.minimum_width_dbu == 0 || layer.minimum_spacing_dbu == 0) return false;
  }
  return true;
}

bool well_formed_pads(const LayoutIrV0& layout) {
  std::unordered_map<std::string_view, std::uint64_t> min_width;
  for (const auto& layer : layout.routing_layers) min_width.emplace(layer.id, layer.minimum_width_dbu);
  for (const auto& t : layout.io_terminals) {
    if (!t.physical_pad) return false;
    const auto& pad = *t.physical_pad;
    const auto& pin = pad.pin;
    if (pad.id != "pad/" + t.reservation_id || pad.master_id.empty() || pad.bounds != t.bounds) return false;
    if (pin.pin_name.empty() || pin.layer_id.empty()) return false;
    const auto& p = pin.bounds;
    if (p.x_min < pad.bounds.x_min || p.y_min < pad.bounds.y_min || p.x_max > pad.bounds.x_max ||
        p.y_max > pad.bounds.y_max) {
      return false;
    }
    if (width(p) <= 0 || height(p) <= 0) return false;
    const auto edge = single_edge(layout.core, p);
    if (!edge || *edge != t.edge) return false;
    const auto layer = min_width.find(pin.layer_id);
    if (layer == min_width.end()) return false;
    const i128 minimum = layer->second;
    if (width(p) < minimum || height(p) < minimum) return false;
  }
  return true;
}

struct PortKeyHash {
  std::size_t operator()(const std::pair<std::string_view, std::uint32_t>& k) const {
    return std::hash<std::string_view>{}(k.first) * 31u + k.second;
  }
};

CrossCheck stage_evidence(const RunEnvelopeFacts& envelope, const LayoutIrV0& layout, std::string_view producer,
                          const StageAlgorithms& algorithms) {
  const auto& records = layout.stage_evidence;
  QUOR_CROSS_REQUIRE(records.size() == algorithms.records);
  QUOR_CROSS_REQUIRE(records.front().output_sha256.has_value());
  QUOR_CROSS_REQUIRE(valid_completed_stage(records[0], PhysicalImplementationStageV0::Floorplan, producer,
                                           algorithms.floorplan, layout.input_logic.content_sha256, envelope));
  if (algorithms.records == 2) {
    QUOR_CROSS_REQUIRE(valid_completed_stage(records[1], PhysicalImplementationStageV0::Placement, producer,
                                             algorithms.placement, *records[0].output_sha256, envelope));
  }
  return {};
}

// The capability and instance rules of every placed layout.
bool placed_layout_basics(const LayoutIrV0& layout) {
  static const std::vector<std::string> kPlaced{std::string(lir::kCapabilityIntegerDbu2d),
                                                std::string(lir::kCapabilityPlacedInstances)};
  return layout.declared_capabilities == kPlaced && !layout.instances.empty() &&
         layout.instances.size() == layout.input_logic.cell_count;
}

CrossCheck run_layout_check(LayoutCheck check, const RunEnvelopeFacts& envelope, const LayoutIrV0& layout) {
  switch (check) {
    case LayoutCheck::FixedFloorplan: return validate_fixed_floorplan_layout(envelope, layout);
    case LayoutCheck::UnitSite: return validate_unit_site_placement_layout(envelope, layout);
    case LayoutCheck::BlockageAware: return validate_blockage_aware_unit_site_placement_layout(envelope, layout);
    case LayoutCheck::MultiRowMacro: return validate_multi_row_macro_reservation_placement_layout(envelope, layout);
    case LayoutCheck::IoEdge: return validate_io_edge_reservation_placement_layout(envelope, layout);
    case LayoutCheck::IoTerminal: return validate_io_terminal_placement_layout(envelope, layout);
    case LayoutCheck::IoPad: return validate_io_pad_placement_layout(envelope, layout);
  }
  return mismatch();
}

CrossCheck placed_stage_evidence(LayoutCheck check, const RunEnvelopeFacts& envelope, const LayoutIrV0& layout) {
  const LayoutRow* row = nullptr;
  for (const LayoutRow& r : kLayoutRows) {
    if (r.check == check) {
      row = &r;
      break;
    }
  }
  if (row == nullptr) return mismatch();
  return stage_evidence(envelope, layout, row->producer, kStageAlgorithms[static_cast<std::size_t>(check)]);
}

CrossCheck pin_access_identity(const RunEnvelopeFacts& envelope, const LayoutIrV0& layout,
                               const PlacedPinAccessFacts* pin_access,
                               std::optional<std::string_view> layout_canonical_sha256) {
  const RunKindRow* row = row_of(envelope.run_kind);
  QUOR_CROSS_REQUIRE(row != nullptr);
  if (!is_pin_access_kind(row->kind)) {
    QUOR_CROSS_REQUIRE(pin_access == nullptr);
    return {};
  }
  QUOR_CROSS_REQUIRE(pin_access != nullptr);
  const auto& p = *pin_access;
  QUOR_CROSS_REQUIRE(p.producer.id == kPinAccessProducer && p.producer.version == layout.producer.version &&
                     p.producer.algorithm_id == kPinAccessAlgorithm && p.producer.algorithm_version == "0" &&
                     p.deterministic_seed == envelope.deterministic_seed);
  std::string layout_sha256;
  if (layout_canonical_sha256) {
    layout_sha256 = std::string(*layout_canonical_sha256);
  } else {
    auto canonical = layout.canonical_json_bytes();
    QUOR_CROSS_REQUIRE(canonical.has_value());
    layout_sha256 = quor_base::hash::sha256_hex(*canonical);
  }
  QUOR_CROSS_REQUIRE(p.layout_ir_sha256 == layout_sha256);
  const RunArtifactRefFacts* netlist = input_with_role(envelope, "logic_netlist");
  const RunArtifactRefFacts* constraints = input_with_role(envelope, "constraints");
  const RunArtifactRefFacts* library = input_with_role(envelope, "library");
  QUOR_CROSS_REQUIRE(netlist != nullptr && constraints != nullptr && library != nullptr);
  QUOR_CROSS_REQUIRE(p.logic_netlist_sha256 == layout.input_logic.content_sha256 &&
                     p.logic_netlist_sha256 == netlist->sha256);
  QUOR_CROSS_REQUIRE(p.constraints_sha256 == constraints->sha256 && p.source_library_sha256 == library->sha256);
  if (row->kind == PhysicalLocalRunKind::SyntheticStandardCellPinAccessProjection) {
    const RunArtifactRefFacts* target = input_with_role(envelope, "process_target");
    QUOR_CROSS_REQUIRE(target != nullptr && p.process_target_sha256 == target->sha256);
  }
  return {};
}

CrossCheck cross_identity(const PhysicalLocalOutputSetManifestV0& manifest, const RunEnvelopeFacts& envelope,
                          const LayoutIrV0& layout, const PlacedPinAccessFacts* pin_access,
                          const PinTrackAccessQualificationFacts* pin_track, std::string_view job_sha256,
                          std::optional<std::string_view> layout_canonical_sha256) {
  const std::string& version = manifest.runner_version;
  QUOR_CROSS_REQUIRE(version.ends_with(kSourceUnqualified));
  const std::string_view stem = std::string_view(version).substr(0, version.size() - kSourceUnqualified.size());
  const RunKindRow* row = row_of(envelope.run_kind);
  QUOR_CROSS_REQUIRE(row != nullptr && manifest.numeric_policy_id == row->numeric_policy_id);
  QUOR_CROSS_REQUIRE(envelope.job_sha256 == job_sha256);
  QUOR_CROSS_REQUIRE(envelope.operation_contract_id == manifest.operation_contract_id);
  QUOR_CROSS_REQUIRE(envelope.producer.numeric_policy_id == manifest.numeric_policy_id);
  QUOR_CROSS_REQUIRE(envelope.producer.runner_build_id == std::string(kRunnerBuildPrefix) + version);
  QUOR_CROSS_REQUIRE(envelope.producer.engine_build_id == std::string(row->stage_name) + "-" + version);
  QUOR_CROSS_REQUIRE(!manifest.outputs.empty() && same_ref(envelope.output, manifest.outputs.front()));
  const LayoutRow& layout_row = kLayoutRows[static_cast<std::size_t>(row->kind)];
  QUOR_CROSS_REQUIRE(layout.producer.id == layout_row.producer && layout.producer.version == stem);
  if (layout_row.check != LayoutCheck::IoPad) QUOR_CROSS_REQUIRE(layout.routing_layers.empty());
  for (const auto& net : layout.nets) QUOR_CROSS_REQUIRE(net.routed_segments.empty());
  const RunArtifactRefFacts* netlist = input_with_role(envelope, "logic_netlist");
  QUOR_CROSS_REQUIRE(netlist != nullptr && netlist->sha256 == layout.input_logic.content_sha256);
  QUOR_CROSS_TRY(pin_access_identity(envelope, layout, pin_access, layout_canonical_sha256));
  QUOR_CROSS_TRY(validate_pin_track_access_qualification_identity(envelope, pin_access, pin_track));
  return run_layout_check(layout_row.check, envelope, layout);
}

}  // namespace

CrossCheck validate_cross_identity(const PhysicalLocalOutputSetManifestV0& manifest, const RunEnvelopeFacts& envelope,
                                   const LayoutIrV0& layout, const PlacedPinAccessFacts* pin_access,
                                   const PinTrackAccessQualificationFacts* pin_track, std::string_view job_sha256) {
  return cross_identity(manifest, envelope, layout, pin_access, pin_track, job_sha256, std::nullopt);
}

namespace detail {
CrossCheck validate_cross_identity_with_layout_digest(const PhysicalLocalOutputSetManifestV0& manifest,
                                                      const RunEnvelopeFacts& envelope, const LayoutIrV0& layout,
                                                      const PlacedPinAccessFacts* pin_access,
                                                      const PinTrackAccessQualificationFacts* pin_track,
                                                      std::string_view job_sha256,
                                                      std::string_view layout_canonical_sha256) {
  return cross_identity(manifest, envelope, layout, pin_access, pin_track, job_sha256, layout_canonical_sha256);
}
}  // namespace detail

CrossCheck validate_placed_pin_access_identity(const RunEnvelopeFacts& envelope, const LayoutIrV0& layout,
                                               const PlacedPinAccessFacts* pin_access) {
  return pin_access_identity(envelope, layout, pin_access, std::nullopt);
}

CrossCheck validate_pin_track_access_qualification_identity(const RunEnvelopeFacts& envelope,
                                                            const PlacedPinAccessFacts* pin_access,
                                                            const PinTrackAccessQualificationFacts* pin_track) {
  const RunKindRow* row = row_of(envelope.run_kind);
  QUOR_CROSS_REQUIRE(row != nullptr);
  if (row->kind != PhysicalLocalRunKind::SyntheticStandardCellPinTrackAccessQualification) {
    QUOR_CROSS_REQUIRE(pin_track == nullptr);
    return {};
  }
  QUOR_CROSS_REQUIRE(pin_access != nullptr && pin_track != nullptr && !envelope.inputs.empty());
  const RunArtifactRefFacts* target = input_with_role(envelope, "process_target");
  QUOR_CROSS_REQUIRE(target != nullptr);
  const auto& t = *pin_track;
  QUOR_CROSS_REQUIRE(t.producer.id == kPinTrackProducer && t.producer.version == pin_access->producer.version &&
                     t.producer.algorithm_id == kPinTrackAlgorithm && t.producer.algorithm_version == "0" &&
                     t.deterministic_seed == envelope.deterministic_seed);
  QUOR_CROSS_REQUIRE(t.routing_layer_process_target_sha256 == pin_access->process_target_sha256);
  QUOR_CROSS_REQUIRE(t.track_via_process_target_sha256 == target->sha256);
  return {};
}

CrossCheck validate_fixed_floorplan_layout(const RunEnvelopeFacts& envelope, const LayoutIrV0& layout) {
  static const std::vector<std::string> kFloorplan{std::string(lir::kCapabilityIntegerDbu2d)};
  QUOR_CROSS_REQUIRE(layout.declared_capabilities == kFloorplan);
  QUOR_CROSS_REQUIRE(layout.instances.empty() && layout.blockages.empty());
  return placed_stage_evidence(LayoutCheck::FixedFloorplan, envelope, layout);
}

CrossCheck validate_unit_site_placement_layout(const RunEnvelopeFacts& envelope, const LayoutIrV0& layout) {
  QUOR_CROSS_REQUIRE(placed_layout_basics(layout));
  QUOR_CROSS_REQUIRE(layout.blockages.empty());
  return placed_stage_evidence(LayoutCheck::UnitSite, envelope, layout);
}

CrossCheck validate_blockage_aware_unit_site_placement_layout(const RunEnvelopeFacts& envelope,
                                                              const LayoutIrV0& layout) {
  QUOR_CROSS_REQUIRE(placed_layout_basics(layout));
  QUOR_CROSS_REQUIRE(!layout.blockages.empty());
  for (const auto& b : layout.blockages) QUOR_CROSS_REQUIRE(b.kind == LayoutBlockageKindV0::Placement);
  return placed_stage_evidence(LayoutCheck::BlockageAware, envelope, layout);
}

CrossCheck validate_multi_row_macro_reservation_placement_layout(const RunEnvelopeFacts& envelope,
                                                                 const LayoutIrV0& layout) {
  QUOR_CROSS_REQUIRE(placed_layout_basics(layout));
  QUOR_CROSS_REQUIRE(uniform_rows(layout) && macro_reservations(layout));
  return placed_stage_evidence(LayoutCheck::MultiRowMacro, envelope, layout);
}

CrossCheck validate_io_edge_reservation_placement_layout(const RunEnvelopeFacts& envelope, const LayoutIrV0& layout) {
  QUOR_CROSS_REQUIRE(placed_layout_basics(layout));
  QUOR_CROSS_REQUIRE(uniform_rows(layout) && io_reservations(layout));
  QUOR_CROSS_REQUIRE(io_reservations_touch_core(layout, false));
  QUOR_CROSS_REQUIRE(layout.io_terminals.empty());
  return placed_stage_evidence(LayoutCheck::IoEdge, envelope, layout);
}

CrossCheck validate_io_terminal_placement_layout(const RunEnvelopeFacts& envelope, const LayoutIrV0& layout) {
  QUOR_CROSS_REQUIRE(placed_layout_basics(layout));
  QUOR_CROSS_REQUIRE(uniform_rows(layout) && io_reservations(layout));
  QUOR_CROSS_REQUIRE(io_reservations_touch_core(layout, true));
  QUOR_CROSS_REQUIRE(io_terminal_bijection_is_exact(layout));
  for (const auto& t : layout.io_terminals) QUOR_CROSS_REQUIRE(!t.physical_pad.has_value());
  return placed_stage_evidence(LayoutCheck::IoTerminal, envelope, layout);
}

CrossCheck validate_io_pad_placement_layout(const RunEnvelopeFacts& envelope, const LayoutIrV0& layout) {
  QUOR_CROSS_REQUIRE(placed_layout_basics(layout));
  QUOR_CROSS_REQUIRE(uniform_rows(layout) && io_reservations(layout));
  QUOR_CROSS_REQUIRE(io_reservations_touch_core(layout, true));
  QUOR_CROSS_REQUIRE(io_terminal_bijection_is_exact(layout));
  QUOR_CROSS_REQUIRE(well_formed_routing_layers(layout) && well_formed_pads(layout));
  return placed_stage_evidence(LayoutCheck::IoPad, envelope, layout);
}

bool io_terminal_bijection_is_exact(const LayoutIrV0& layout) {
  const auto& terminals = layout.io_terminals;
  if (terminals.empty() || terminals.size() > kMaxIoTerminals) return false;
  std::unordered_map<std::string_view, const lir::LayoutBlockageV0*> reservations;
  std::size_t io_count = 0;
  for (const auto& b : layout.blockages) {
    if (!b.id.starts_with("io/")) continue;
    if (++io_count > kMaxIoReservations) return false;
  }
  for (const auto& b : layout.blockages) {
    if (b.id.starts_with("io/")) reservations.emplace(std::string_view(b.id).substr(3), &b);
  }
  if (reservations.size() != terminals.size()) return false;

  using PortKey = std::pair<std::string_view, std::uint32_t>;
  std::unordered_map<PortKey, std::uint32_t, PortKeyHash> ports;
  for (const auto& net : layout.nets) {
    for (const auto& endpoint : net.endpoints) {
      const auto* port = std::get_if<lir::layout_endpoint::TopPort>(&endpoint);
      if (port == nullptr) continue;
      if (!ports.emplace(PortKey{port->port_name, port->bit_index}, net.logic_net).second) return false;
      if (ports.size() > terminals.size()) return false;
    }
  }
  if (ports.size() != terminals.size()) return false;

  std::unordered_set<std::string_view> seen_reservations;
  std::unordered_set<PortKey, PortKeyHash> seen_ports;
  for (const auto& t : terminals) {
    if (t.reservation_id.empty() || t.port_name.empty()) return false;
    if (t.bit_index > 65535 || t.logic_net >= layout.input_logic.net_count) return false;
    if (!seen_reservations.insert(t.reservation_id).second) return false;
    const PortKey key{t.port_name, t.bit_index};
    if (!seen_ports.insert(key).second) return false;
    const auto reservation = reservations.find(t.reservation_id);
    if (reservation == reservations.end() || reservation->second->kind != LayoutBlockageKindV0::Placement ||
        reservation->second->bounds != t.bounds) {
      return false;
    }
    const auto port = ports.find(key);
    if (port == ports.end() || port->second != t.logic_net) return false;
    const auto edge = single_edge(layout.core, t.bounds);
    if (!edge || *edge != t.edge) return false;
  }
  return true;
}

bool valid_completed_stage(const PhysicalStageEvidenceV0& record, PhysicalImplementationStageV0 stage,
                           std::string_view producer_id, std::string_view algorithm_id,
                           std::string_view input_sha256, const RunEnvelopeFacts& envelope) {
  const auto& granted = record.granted;
  const auto& requested = envelope.requested_resources;
  return record.stage == stage && record.status == lir::PhysicalStageStatusV0::Completed &&
         record.producer_id == producer_id && record.algorithm_id == algorithm_id &&
         record.algorithm_version == "0" && !record.unavailable_reason.has_value() &&
         record.deterministic_seed == envelope.deterministic_seed &&
         granted.memory_bytes == requested.memory_bytes && granted.cpu_threads == requested.cpu_threads &&
         granted.gpu_devices == requested.gpu_devices && record.input_sha256 == input_sha256 &&
         record.output_sha256.has_value();
}

}  // namespace quor_physical_local_runner::readback
