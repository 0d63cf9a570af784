#pragma once
// The placed standard-cell pin access
// "physical-synthetic-placed-standard-cell-pin-access.v0": for every placed
// standard cell of one layout IR document, where each connected logic pin
// can be reached (its master pin name, routing layer, rectangle and one
// access point, in layout coordinates). It names the layout by the SHA-256
// of the layout's canonical bytes and repeats the identities of the other
// implementation inputs. A stage of the stage bridge produces it; this
// module owns its records, readers, checks and canonical bytes.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"

namespace quor_eda_artifacts {

inline constexpr std::string_view kPhysicalPlacedPinAccessSchemaV0 =
    "physical-synthetic-placed-standard-cell-pin-access.v0";

struct PhysicalPlacedPinAccessProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalPlacedPinAccessProducerV0&, const PhysicalPlacedPinAccessProducerV0&) = default;
};

struct PhysicalPlacedStandardCellPinAccessV0 {
  layout_ir::LogicPinV0 logic_pin = layout_ir::LogicPinV0::Output;
  std::string pin_name;
  std::string layer_id;
  layout_ir::DbuRectV0 bounds;
  layout_ir::DbuPointV0 access_point;
  friend bool operator==(const PhysicalPlacedStandardCellPinAccessV0&,
                         const PhysicalPlacedStandardCellPinAccessV0&) = default;
};

struct PhysicalPlacedStandardCellInstancePinAccessV0 {
  std::uint32_t logic_cell = 0;
  std::string master_id;
  layout_ir::DbuRectV0 bounds;
  layout_ir::InstanceOrientationV0 orientation = layout_ir::InstanceOrientationV0::North;
  layout_ir::InstancePlacementStatusV0 status = layout_ir::InstancePlacementStatusV0::Legalized;
  std::vector<PhysicalPlacedStandardCellPinAccessV0> pins;
  friend bool operator==(const PhysicalPlacedStandardCellInstancePinAccessV0&,
                         const PhysicalPlacedStandardCellInstancePinAccessV0&) = default;
};

enum class PhysicalPlacedPinAccessErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidField,
  InvalidSha256,
  InvalidInstanceCount,
  InvalidPinCount,
  InstanceOrderMismatch,
  UnsortedPins,
  DuplicatePinName,
  UnsupportedOrientation,
  UnsupportedPlacementStatus,
  InvalidRectangle,
  PinOutsideInstance,
  AccessPointOutsidePin,
  LayoutMismatch,
  LayoutIr,
  Serialization,
};

// `text`: the schema found, the field path or a message, by kind; `count`
// and `limit` for the two count kinds; `layout` the layout's own failure.
struct PhysicalPlacedPinAccessError {
  PhysicalPlacedPinAccessErrorKind kind = PhysicalPlacedPinAccessErrorKind::SchemaMismatch;
  std::string text;
  std::uint64_t count = 0;
  std::uint64_t limit = 0;
  std::optional<layout_ir::LayoutIrError> layout;

  std::string message() const;
  friend bool operator==(const PhysicalPlacedPinAccessError&, const PhysicalPlacedPinAccessError&) = default;
};

struct PhysicalSyntheticPlacedStandardCellPinAccessV0 {
  std::string schema;
  PhysicalPlacedPinAccessProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string layout_ir_sha256;
  std::string logic_netlist_sha256;
  std::string constraints_sha256;
  std::string source_library_sha256;
  std::string process_target_sha256;
  std::vector<PhysicalPlacedStandardCellInstancePinAccessV0> instances;
  friend bool operator==(const PhysicalSyntheticPlacedStandardCellPinAccessV0&,
                         const PhysicalSyntheticPlacedStandardCellPinAccessV0&) = default;

  using Error = PhysicalPlacedPinAccessError;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticPlacedStandardCellPinAccessV0> read_json(
      quor_base::ByteView bytes);
  // The document's own rules, in their fixed order.
  [[nodiscard]] std::expected<void, Error> validate() const;
  // validate(), then agreement with the layout it names: the same instances
  // and placements, and exactly one pin for every instance pin a net connects.
  [[nodiscard]] std::expected<void, Error> validate_against_layout(const layout_ir::LayoutIrV0& layout) const;
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;
};

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalPlacedPinAccessErrorKind> {
  static constexpr std::array<EnumRow, 16> rows{{
      {"SchemaMismatch", ""},
      {"InvalidField", ""},
      {"InvalidSha256", ""},
      {"InvalidInstanceCount", ""},
      {"InvalidPinCount", ""},
      {"InstanceOrderMismatch", ""},
      {"UnsortedPins", ""},
      {"DuplicatePinName", ""},
      {"UnsupportedOrientation", ""},
      {"UnsupportedPlacementStatus", ""},
      {"InvalidRectangle", ""},
      {"PinOutsideInstance", ""},
      {"AccessPointOutsidePin", ""},
      {"LayoutMismatch", ""},
      {"LayoutIr", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalPlacedPinAccessProducerV0> {
  using T = quor_eda_artifacts::PhysicalPlacedPinAccessProducerV0;
  static constexpr auto json =
      record<T>("PhysicalPlacedPinAccessProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalPlacedStandardCellPinAccessV0> {
  using T = quor_eda_artifacts::PhysicalPlacedStandardCellPinAccessV0;
  static constexpr auto json = record<T>(
      "PhysicalPlacedStandardCellPinAccessV0", field<&T::logic_pin>("logic_pin"), field<&T::pin_name>("pin_name"),
      field<&T::layer_id>("layer_id"), field<&T::bounds>("bounds"), field<&T::access_point>("access_point"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalPlacedStandardCellInstancePinAccessV0> {
  using T = quor_eda_artifacts::PhysicalPlacedStandardCellInstancePinAccessV0;
  static constexpr auto json =
      record<T>("PhysicalPlacedStandardCellInstancePinAccessV0", field<&T::logic_cell>("logic_cell"),
                field<&T::master_id>("master_id"), field<&T::bounds>("bounds"),
                field<&T::orientation>("orientation"), field<&T::status>("status"), field<&T::pins>("pins"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPlacedStandardCellPinAccessV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPlacedStandardCellPinAccessV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticPlacedStandardCellPinAccessV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"), field<&T::layout_ir_sha256>("layout_ir_sha256"),
      field<&T::logic_netlist_sha256>("logic_netlist_sha256"), field<&T::constraints_sha256>("constraints_sha256"),
      field<&T::source_library_sha256>("source_library_sha256"),
      field<&T::process_target_sha256>("process_target_sha256"), field<&T::instances>("instances"));
};
