#pragma once
// The conditional-compilation stack, shared by file scanning and by the
// rescan of macro bodies.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::preproc {

struct CondFrame {
  source::FileSpan span;   // the opening directive
  bool parent_active = true;
  bool active = true;
  bool taken = false;
  bool seen_else = false;
};

enum class CondDirective : std::uint8_t { Ifdef, Ifndef, Elsif, Else, Endif };

std::optional<CondDirective> cond_directive(std::string_view name);

// Copying state: the stack is empty or the top frame is live on both counts.
inline bool cond_active(const std::vector<CondFrame>& stack) {
  return stack.empty() || (stack.back().parent_active && stack.back().active);
}

// Applies one conditional directive; `defined` is the condition's definedness
// (ignored for else and endif). Returns the two texts of the SV1010 finding to
// report, if the directive has no matching opener or comes after the else.
std::optional<std::pair<std::string_view, std::string_view>> apply_cond(
    std::vector<CondFrame>& stack, CondDirective d, bool defined, source::FileSpan span);

}  // namespace quor_rtl_compiler::preproc
