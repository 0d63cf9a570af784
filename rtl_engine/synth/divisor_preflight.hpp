#pragma once
// The check of the divisor markers the parser leaves where it cannot yet tell
// a constant name from a signal: across one or more modules, the earliest
// inadmissible marker in source order is reported.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rtl_engine/synth/ast.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxDivisorPreflightWork = 4194304;

SynthStatus preflight_module_bare_constant_divisor_markers(const std::vector<ModuleAst>& modules);

}  // namespace quor_rtl_engine::synth
