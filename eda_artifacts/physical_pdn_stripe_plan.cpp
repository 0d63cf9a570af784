// The alternating power stripe plan: input checks, the layout, derivation
// and verification by re-derivation.
#include "eda_artifacts/physical_pdn_stripe_plan.hpp"

#include "base/num/checked.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalPdnStripePlanError;
using Kind = PhysicalPdnStripePlanErrorKind;
using Doc = PhysicalSyntheticPdnStripePlanV0;
using Input = PhysicalSyntheticPdnStripePlanInputV0;
using Producer = PhysicalPdnStripePlanProducerV0;
using Role = PhysicalSyntheticPdnNetRoleV0;
using quor_base::num::i128;

constexpr std::uint32_t kMaxStripes = 4096;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text)});
}

bool fits_i64(i128 v) { return v >= INT64_MIN && v <= INT64_MAX; }

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

quor_json::Result<Input> Input::read_json(quor_base::ByteView bytes) { return quor_json::read<Input>(bytes); }

namespace physical_pdn_stripe_plan {

std::expected<void, Error> validate_core(const DbuRectV0& core) {
  if (!(core.x_min < core.x_max) || !(core.y_min < core.y_max) || !detail::rect_within_bound(core)) {
    return fail(Kind::InvalidCore);
  }
  return {};
}

std::expected<void, Error> validate_inputs(const Input& input, const Producer& producer) {
  if (!detail::is_placement_identifier(producer.id)) return fail(Kind::InvalidField, "producer.id");
  if (!detail::is_placement_identifier(producer.version)) return fail(Kind::InvalidField, "producer.version");
  if (producer.algorithm_id != kPdnStripePlanAlgorithmId || producer.algorithm_version != kPdnStripePlanAlgorithmVersion) {
    return fail(Kind::ProducerMismatch);
  }
  if (!detail::is_placement_identifier(input.power_net_id)) return fail(Kind::InvalidField, "power_net_id");
  if (!detail::is_placement_identifier(input.ground_net_id)) return fail(Kind::InvalidField, "ground_net_id");
  if (input.power_net_id == input.ground_net_id) return fail(Kind::DuplicateNetId);
  if (auto v = validate_core(input.core); !v) return v;
  const std::uint64_t width = input.stripe_width_dbu;
  const std::uint64_t pitch = input.stripe_pitch_dbu;
  if (width == 0 || width > pitch || pitch > detail::kLengthBound || width > detail::kLengthBound ||
      input.first_stripe_offset_dbu >= pitch) {
    return fail(Kind::InvalidStripeGeometry);
  }
  return {};
}

std::expected<Doc, Error> materialize(Input input, Producer producer) {
  const bool horizontal = input.direction == PhysicalSyntheticPdnStripeDirectionV0::Horizontal;
  const auto& core = input.core;
  const i128 along = horizontal ? i128{core.x_max} - core.x_min : i128{core.y_max} - core.y_min;
  if (along < 0) return fail(Kind::ArithmeticOverflow);
  const i128 c0 = horizontal ? core.y_min : core.x_min;
  const i128 c1 = horizontal ? core.y_max : core.x_max;
  const Role other = input.first_net_role == Role::Power ? Role::Ground : Role::Power;

  std::vector<PhysicalSyntheticPdnStripeV0> stripes;
  std::uint32_t power = 0;
  i128 start = c0 + input.first_stripe_offset_dbu;
  for (std::uint64_t k = 0;; ++k) {
    const i128 end = start + input.stripe_width_dbu;
    if (end > c1) break;
    if (k == kMaxStripes) return fail(Kind::TooManyStripes);
    if (!fits_i64(start) || !fits_i64(end)) return fail(Kind::ArithmeticOverflow);
    const Role role = k % 2 == 0 ? input.first_net_role : other;
    if (role == Role::Power) ++power;
    const auto s = static_cast<std::int64_t>(start);
    const auto e = static_cast<std::int64_t>(end);
    const DbuRectV0 bounds = horizontal ? DbuRectV0{core.x_min, s, core.x_max, e} : DbuRectV0{s, core.y_min, e, core.y_max};
    stripes.push_back({static_cast<std::uint32_t>(k), role, role == Role::Power ? input.power_net_id : input.ground_net_id,
                       input.layer_ordinal, bounds});
    start += input.stripe_pitch_dbu;
  }
  if (stripes.empty()) return fail(Kind::NoStripeFits);
  auto count = quor_base::num::narrow<std::uint32_t>(stripes.size());
  if (!count) return fail(Kind::ArithmeticOverflow);
  auto covered = quor_base::num::mul<std::uint64_t>(*count, input.stripe_width_dbu);
  auto length = quor_base::num::mul<std::uint64_t>(*count, static_cast<std::uint64_t>(along));
  if (!covered || !length || along > static_cast<i128>(UINT64_MAX)) return fail(Kind::ArithmeticOverflow);

  Doc doc;
  doc.schema = std::string(kPhysicalPdnStripePlanSchemaV0);
  doc.producer = std::move(producer);
  doc.input = std::move(input);
  doc.stripes = std::move(stripes);
  doc.power_stripe_count = power;
  doc.ground_stripe_count = *count - power;
  doc.covered_cross_axis_dbu = *covered;
  doc.total_stripe_length_dbu = *length;
  return doc;
}

}  // namespace physical_pdn_stripe_plan

std::expected<Doc, Error> Doc::derive(Input input, Producer producer) {
  if (auto v = physical_pdn_stripe_plan::validate_inputs(input, producer); !v) {
    return std::unexpected(std::move(v.error()));
  }
  auto doc = physical_pdn_stripe_plan::materialize(std::move(input), std::move(producer));
  if (!doc) return doc;
  if (auto v = doc->validate(); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

std::expected<void, Error> Doc::validate() const {
  if (schema != kPhysicalPdnStripePlanSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (auto v = physical_pdn_stripe_plan::validate_inputs(input, producer); !v) return v;
  auto again = physical_pdn_stripe_plan::materialize(input, producer);
  if (!again) return std::unexpected(std::move(again.error()));
  if (!(*again == *this)) return fail(Kind::DerivationMismatch);
  return {};
}

std::expected<std::string, Error> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

}  // namespace quor_eda_artifacts
