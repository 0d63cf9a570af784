#pragma once
// Integer database-unit geometry: the point and the axis-aligned rectangle
// that nearly every physical document embeds. Neither type enforces an
// invariant; bounds belong to the validators of the documents holding them.

#include <cstdint>

#include "base/json/json.hpp"

namespace quor_eda_artifacts::layout_ir {

struct DbuPointV0 {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const DbuPointV0&, const DbuPointV0&) = default;
};

struct DbuRectV0 {
  std::int64_t x_min = 0;
  std::int64_t y_min = 0;
  std::int64_t x_max = 0;
  std::int64_t y_max = 0;
  friend bool operator==(const DbuRectV0&, const DbuRectV0&) = default;
};

}  // namespace quor_eda_artifacts::layout_ir

// Object or array form when read; compact objects in member order when written.
template <>
struct quor_json::Describe<quor_eda_artifacts::layout_ir::DbuPointV0> {
  using T = quor_eda_artifacts::layout_ir::DbuPointV0;
  static constexpr auto json = record<T>("DbuPointV0", field<&T::x>("x"), field<&T::y>("y"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::layout_ir::DbuRectV0> {
  using T = quor_eda_artifacts::layout_ir::DbuRectV0;
  static constexpr auto json = record<T>("DbuRectV0", field<&T::x_min>("x_min"), field<&T::y_min>("y_min"),
                                         field<&T::x_max>("x_max"), field<&T::y_max>("y_max"));
};
