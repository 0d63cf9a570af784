#pragma once
// Generate expansion: selects generate-if and generate-case blocks, unrolls
// generate-for loops, and moves every selected block's declarations,
// assignments and instances into the module under scoped names, within one
// work budget shared by a whole hierarchy elaboration.
#include <cstdint>
#include <string_view>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/constant_eval.hpp"
#include "rtl_engine/synth/generate_eval.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxGenerateIterations = 4096;
inline constexpr std::uint64_t kMaxGenerateWork = 4194304;
inline constexpr std::uint64_t kMaxDirectInstances = 4096;

struct GenerateExpansionBudget {
  std::uint64_t iteration_count = 0;
  std::uint64_t selected_token_work = 0;
  std::uint64_t binding_copy_work = 0;
  std::uint64_t occurrence_token_work = 0;

  SynthStatus admit_selected_block(const GenerateBlock& block);
  SynthStatus admit_binding_copy(std::uint64_t count, const SourceLocation& at, std::string_view label);
  SynthStatus admit_occurrence_specialization(const ModuleAst& module, std::string_view occurrence,
                                              const SourceLocation& at);
};

// Expands every generate construct of `module`; the result has none left and
// the constant map gains one entry per generated localparam.
SynthResult<EffectiveModule> specialize_module_generates(ModuleAst module, ConstantMap constants,
                                                         GenerateExpansionBudget& budget);

}  // namespace quor_rtl_engine::synth
