#pragma once
// The checked design that lowering reads: the flattened module annotated by
// the width and signedness passes, one optional driver per signal bit, the
// signal index and the resolved constants.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/constant_eval.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxIndexedTargetWidth = 65536;

struct Driver {
  enum class Kind : std::uint8_t { Assignment, Register };
  Kind kind = Kind::Assignment;
  std::uint64_t assignment = 0;
  std::uint64_t bit = 0;
  friend bool operator==(const Driver&, const Driver&) = default;
};

struct CheckedDesign {
  ModuleAst module;
  std::vector<std::vector<std::optional<Driver>>> drivers;
  std::map<std::string, std::uint64_t, std::less<>> signal_index;
  ConstantMap constants;

  static SynthResult<CheckedDesign> new_with_output_requirement(ModuleAst module, bool require_outputs);
};

// The lowest bit and the number of bits an assignment's target covers in a
// checked design.
std::pair<std::uint64_t, std::uint64_t> target_start_width(const Target& target, std::uint64_t signal_width);

}  // namespace quor_rtl_engine::synth
