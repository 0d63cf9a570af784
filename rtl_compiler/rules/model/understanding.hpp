#pragma once
// Whether a model record was fully understood, and if not, why: the gaps,
// sorted and without repeats.
#include <algorithm>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"

namespace quor_rtl_compiler::rules::model::understanding {

struct Understanding {
  std::vector<coverage::Suppression> reasons;   // empty when fully understood

  bool fully() const { return reasons.empty(); }

  // Sorted by reason, then detail (absent first), repeats dropped.
  static Understanding of(std::vector<coverage::Suppression> gaps) {
    std::sort(gaps.begin(), gaps.end());
    gaps.erase(std::unique(gaps.begin(), gaps.end()), gaps.end());
    return Understanding{std::move(gaps)};
  }
};

}  // namespace quor_rtl_compiler::rules::model::understanding
