#pragma once
// The power stripe plan "physical-synthetic-pdn-stripe-plan.v0": straight
// stripes of one width on one routing layer, repeated at one pitch from an
// offset across the whole core, alternating between the power and the
// ground net; as many whole stripes as fit, at most 4,096. The document
// records its producer, its complete input, every stripe and the counts and
// totals, and is verified by re-derivation. No electrical model, vias or
// rings. Only the input is ever read.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/geometry.hpp"

namespace quor_eda_artifacts {

using layout_ir::DbuRectV0;

inline constexpr std::string_view kPhysicalPdnStripePlanSchemaV0 = "physical-synthetic-pdn-stripe-plan.v0";
inline constexpr std::string_view kPdnStripePlanAlgorithmId = "bounded_alternating_core_stripes";
inline constexpr std::string_view kPdnStripePlanAlgorithmVersion = "0";

struct PhysicalPdnStripePlanProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalPdnStripePlanProducerV0&, const PhysicalPdnStripePlanProducerV0&) = default;
};

// Horizontal stripes run along x and stack in y; vertical ones the other way.
enum class PhysicalSyntheticPdnStripeDirectionV0 : std::uint8_t { Horizontal, Vertical };
enum class PhysicalSyntheticPdnNetRoleV0 : std::uint8_t { Power, Ground };

struct PhysicalSyntheticPdnStripePlanInputV0 {
  DbuRectV0 core;
  std::uint16_t layer_ordinal = 0;
  PhysicalSyntheticPdnStripeDirectionV0 direction = PhysicalSyntheticPdnStripeDirectionV0::Horizontal;
  std::uint64_t stripe_width_dbu = 0;
  std::uint64_t stripe_pitch_dbu = 0;
  std::uint64_t first_stripe_offset_dbu = 0;
  PhysicalSyntheticPdnNetRoleV0 first_net_role = PhysicalSyntheticPdnNetRoleV0::Power;
  std::string power_net_id;
  std::string ground_net_id;
  friend bool operator==(const PhysicalSyntheticPdnStripePlanInputV0&,
                         const PhysicalSyntheticPdnStripePlanInputV0&) = default;

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticPdnStripePlanInputV0> read_json(quor_base::ByteView bytes);
};

struct PhysicalSyntheticPdnStripeV0 {
  std::uint32_t stripe_ordinal = 0;
  PhysicalSyntheticPdnNetRoleV0 net_role = PhysicalSyntheticPdnNetRoleV0::Power;
  std::string net_id;
  std::uint16_t layer_ordinal = 0;
  DbuRectV0 bounds;
  friend bool operator==(const PhysicalSyntheticPdnStripeV0&, const PhysicalSyntheticPdnStripeV0&) = default;
};

enum class PhysicalPdnStripePlanErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidField,
  ProducerMismatch,
  DuplicateNetId,
  InvalidCore,
  InvalidStripeGeometry,
  NoStripeFits,
  TooManyStripes,
  DerivationMismatch,
  ArithmeticOverflow,
  Serialization,
};

// `text`: the schema found, the field path or the writer's message, by kind.
struct PhysicalPdnStripePlanError {
  PhysicalPdnStripePlanErrorKind kind = PhysicalPdnStripePlanErrorKind::SchemaMismatch;
  std::string text;

  std::string message() const;
  friend bool operator==(const PhysicalPdnStripePlanError&, const PhysicalPdnStripePlanError&) = default;
};

struct PhysicalSyntheticPdnStripePlanV0 {
  std::string schema;
  PhysicalPdnStripePlanProducerV0 producer;
  PhysicalSyntheticPdnStripePlanInputV0 input;
  std::vector<PhysicalSyntheticPdnStripeV0> stripes;
  std::uint32_t power_stripe_count = 0;
  std::uint32_t ground_stripe_count = 0;
  std::uint64_t covered_cross_axis_dbu = 0;
  std::uint64_t total_stripe_length_dbu = 0;
  friend bool operator==(const PhysicalSyntheticPdnStripePlanV0&, const PhysicalSyntheticPdnStripePlanV0&) = default;

  using Error = PhysicalPdnStripePlanError;

  [[nodiscard]] static std::expected<PhysicalSyntheticPdnStripePlanV0, Error> derive(
      PhysicalSyntheticPdnStripePlanInputV0 input, PhysicalPdnStripePlanProducerV0 producer);
  [[nodiscard]] std::expected<void, Error> validate() const;
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;
};

namespace physical_pdn_stripe_plan {

using Error = PhysicalPdnStripePlanError;

[[nodiscard]] std::expected<void, Error> validate_inputs(const PhysicalSyntheticPdnStripePlanInputV0& input,
                                                         const PhysicalPdnStripePlanProducerV0& producer);
[[nodiscard]] std::expected<void, Error> validate_core(const DbuRectV0& core);
// The layout proper, on inputs that passed validate_inputs.
[[nodiscard]] std::expected<PhysicalSyntheticPdnStripePlanV0, Error> materialize(
    PhysicalSyntheticPdnStripePlanInputV0 input, PhysicalPdnStripePlanProducerV0 producer);

}  // namespace physical_pdn_stripe_plan

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalSyntheticPdnStripeDirectionV0> {
  static constexpr std::array<EnumRow, 2> rows{{{"horizontal", ""}, {"vertical", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalSyntheticPdnNetRoleV0> {
  static constexpr std::array<EnumRow, 2> rows{{{"power", ""}, {"ground", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalPdnStripePlanErrorKind> {
  static constexpr std::array<EnumRow, 11> rows{{
      {"SchemaMismatch", ""},
      {"InvalidField", ""},
      {"ProducerMismatch", ""},
      {"DuplicateNetId", ""},
      {"InvalidCore", ""},
      {"InvalidStripeGeometry", ""},
      {"NoStripeFits", ""},
      {"TooManyStripes", ""},
      {"DerivationMismatch", ""},
      {"ArithmeticOverflow", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalPdnStripePlanProducerV0> {
  using T = quor_eda_artifacts::PhysicalPdnStripePlanProducerV0;
  static constexpr auto json =
      record<T>("PhysicalPdnStripePlanProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPdnStripePlanInputV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPdnStripePlanInputV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticPdnStripePlanInputV0", field<&T::core>("core"), field<&T::layer_ordinal>("layer_ordinal"),
      field<&T::direction>("direction"), field<&T::stripe_width_dbu>("stripe_width_dbu"),
      field<&T::stripe_pitch_dbu>("stripe_pitch_dbu"), field<&T::first_stripe_offset_dbu>("first_stripe_offset_dbu"),
      field<&T::first_net_role>("first_net_role"), field<&T::power_net_id>("power_net_id"),
      field<&T::ground_net_id>("ground_net_id"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPdnStripeV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPdnStripeV0;
  static constexpr auto json =
      record<T>("PhysicalSyntheticPdnStripeV0", field<&T::stripe_ordinal>("stripe_ordinal"),
                field<&T::net_role>("net_role"), field<&T::net_id>("net_id"),
                field<&T::layer_ordinal>("layer_ordinal"), field<&T::bounds>("bounds"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalSyntheticPdnStripePlanV0> {
  using T = quor_eda_artifacts::PhysicalSyntheticPdnStripePlanV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticPdnStripePlanV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::input>("input"), field<&T::stripes>("stripes"), field<&T::power_stripe_count>("power_stripe_count"),
      field<&T::ground_stripe_count>("ground_stripe_count"),
      field<&T::covered_cross_axis_dbu>("covered_cross_axis_dbu"),
      field<&T::total_stripe_length_dbu>("total_stripe_length_dbu"));
};
