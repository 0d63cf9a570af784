// The placed standard-cell pin access: its own rules and its agreement with
// the layout IR document it describes.
#include "eda_artifacts/physical_pin_access.hpp"

#include <unordered_set>

#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalPlacedPinAccessError;
using Kind = PhysicalPlacedPinAccessErrorKind;
using Doc = PhysicalSyntheticPlacedStandardCellPinAccessV0;
using layout_ir::DbuRectV0;

constexpr std::size_t kMaxInstances = 4096;
constexpr std::size_t kMaxPinsPerInstance = 4;
constexpr std::uint64_t kMaxPins = 16384;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text), 0, 0, std::nullopt});
}
std::unexpected<Error> fail_count(Kind kind, std::uint64_t count, std::uint64_t limit) {
  return std::unexpected(Error{kind, {}, count, limit, std::nullopt});
}
std::unexpected<Error> fail_layout(layout_ir::LayoutIrError e) {
  return std::unexpected(Error{Kind::LayoutIr, {}, 0, 0, std::move(e)});
}

bool proper(const DbuRectV0& r) { return r.x_min < r.x_max && r.y_min < r.y_max; }

// One (logic cell, logic pin) pair as a set key.
std::uint64_t pin_key(std::uint32_t cell, layout_ir::LogicPinV0 pin) {
  return (std::uint64_t{cell} << 8) | static_cast<std::uint8_t>(pin);
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  switch (kind) {
    case Kind::InvalidInstanceCount:
    case Kind::InvalidPinCount:
      return out + "(" + std::to_string(count) + ", " + std::to_string(limit) + ")";
    case Kind::LayoutIr:
      return out + "(" + (layout ? layout->message() : std::string()) + ")";
    default:
      break;
  }
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }

std::expected<void, Error> Doc::validate() const {
  if (schema != kPhysicalPlacedPinAccessSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (!detail::is_identifier(producer.id)) return fail(Kind::InvalidField, "producer.id");
  if (!detail::is_identifier(producer.version)) return fail(Kind::InvalidField, "producer.version");
  if (!detail::is_identifier(producer.algorithm_id)) return fail(Kind::InvalidField, "producer.algorithm_id");
  if (!detail::is_identifier(producer.algorithm_version)) {
    return fail(Kind::InvalidField, "producer.algorithm_version");
  }
  const std::array<std::pair<const std::string*, std::string_view>, 5> digests{{
      {&layout_ir_sha256, "layout_ir_sha256"},
      {&logic_netlist_sha256, "logic_netlist_sha256"},
      {&constraints_sha256, "constraints_sha256"},
      {&source_library_sha256, "source_library_sha256"},
      {&process_target_sha256, "process_target_sha256"},
  }};
  for (const auto& [value, path] : digests) {
    if (!detail::is_digest(*value)) return fail(Kind::InvalidSha256, path);
  }
  if (instances.empty() || instances.size() > kMaxInstances) {
    return fail_count(Kind::InvalidInstanceCount, instances.size(), kMaxInstances);
  }
  std::uint64_t total = 0;
  std::unordered_set<std::string_view> names;
  for (std::size_t i = 0; i < instances.size(); ++i) {
    const auto& inst = instances[i];
    if (inst.logic_cell != i) return fail(Kind::InstanceOrderMismatch);
    if (!detail::is_identifier(inst.master_id)) return fail(Kind::InvalidField, "instances.master_id");
    if (!proper(inst.bounds)) return fail(Kind::InvalidRectangle, "instances.bounds");
    if (inst.orientation != layout_ir::InstanceOrientationV0::North) return fail(Kind::UnsupportedOrientation);
    if (inst.status != layout_ir::InstancePlacementStatusV0::Legalized) {
      return fail(Kind::UnsupportedPlacementStatus);
    }
    if (inst.pins.empty() || inst.pins.size() > kMaxPinsPerInstance) {
      return fail_count(Kind::InvalidPinCount, inst.pins.size(), kMaxPinsPerInstance);
    }
    total += inst.pins.size();
    if (total > kMaxPins) return fail_count(Kind::InvalidPinCount, total, kMaxPins);
    names.clear();
    for (std::size_t j = 0; j < inst.pins.size(); ++j) {
      const auto& pin = inst.pins[j];
      if (j > 0 && !(inst.pins[j - 1].logic_pin < pin.logic_pin)) return fail(Kind::UnsortedPins);
      if (!detail::is_identifier(pin.pin_name)) return fail(Kind::InvalidField, "instances.pins.pin_name");
      if (!detail::is_identifier(pin.layer_id)) return fail(Kind::InvalidField, "instances.pins.layer_id");
      if (!names.insert(pin.pin_name).second) return fail(Kind::DuplicatePinName);
      if (!proper(pin.bounds)) return fail(Kind::InvalidRectangle, "instances.pins.bounds");
      if (!detail::inside(pin.bounds, inst.bounds)) return fail(Kind::PinOutsideInstance);
      if (!detail::point_inside(pin.access_point, pin.bounds)) return fail(Kind::AccessPointOutsidePin);
    }
  }
  return {};
}

std::expected<void, Error> Doc::validate_against_layout(const layout_ir::LayoutIrV0& layout) const {
  if (auto v = validate(); !v) return v;
  if (auto v = layout.validate(); !v) return fail_layout(std::move(v.error()));
  auto bytes = layout.canonical_json_bytes();
  if (!bytes) return fail_layout(std::move(bytes.error()));
  if (hash_bytes(*bytes) != layout_ir_sha256) return fail(Kind::LayoutMismatch);
  if (logic_netlist_sha256 != layout.input_logic.content_sha256) return fail(Kind::LayoutMismatch);
  if (instances.size() != layout.instances.size()) return fail(Kind::LayoutMismatch);
  // Every instance pin some net connects, each at most once.
  std::unordered_set<std::uint64_t> expected;
  for (const auto& net : layout.nets) {
    for (const auto& endpoint : net.endpoints) {
      const auto* pin = std::get_if<layout_ir::layout_endpoint::InstancePin>(&endpoint);
      if (pin == nullptr) continue;
      if (!expected.insert(pin_key(pin->logic_cell, pin->pin)).second) return fail(Kind::LayoutMismatch);
    }
  }
  std::unordered_set<std::string_view> layers;
  for (const auto& layer : layout.routing_layers) layers.insert(layer.id);
  for (std::size_t i = 0; i < instances.size(); ++i) {
    const auto& inst = instances[i];
    const auto& placed = layout.instances[i];
    if (inst.logic_cell != placed.logic_cell || inst.master_id != placed.master_id || inst.bounds != placed.bounds ||
        inst.orientation != placed.orientation || inst.status != placed.status) {
      return fail(Kind::LayoutMismatch);
    }
    for (const auto& pin : inst.pins) {
      if (expected.erase(pin_key(inst.logic_cell, pin.logic_pin)) == 0) return fail(Kind::LayoutMismatch);
      if (!layers.contains(pin.layer_id)) return fail(Kind::LayoutMismatch);
    }
  }
  if (!expected.empty()) return fail(Kind::LayoutMismatch);
  return {};
}

std::expected<std::string, Error> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

}  // namespace quor_eda_artifacts
