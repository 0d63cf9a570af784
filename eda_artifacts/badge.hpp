#pragma once
// How an artifact's content was obtained, and the fidelity level of a model
// that produced it. Both travel inside transport records.
#include <array>
#include <cstdint>

#include "base/err/error.hpp"

namespace quor_eda_artifacts {

enum class EvidenceBadge : std::uint8_t { Estimated, Simulated };
enum class Fidelity : std::uint8_t { L0, L1, L2, L3 };

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::EvidenceBadge> {
  static constexpr std::array<EnumRow, 2> rows{{{"estimated", ""}, {"simulated", ""}}};
};
template <>
struct quor_base::EnumTable<quor_eda_artifacts::Fidelity> {
  static constexpr std::array<EnumRow, 4> rows{{{"L0", ""}, {"L1", ""}, {"L2", ""}, {"L3", ""}}};
};
