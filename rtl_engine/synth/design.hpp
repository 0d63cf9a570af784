#pragma once
// The design of one module as far as elaboration needs it: the module after
// the full design construction (constants, packed widths, width passes and
// declaration checks) and its resolved constants.
#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/constant_eval.hpp"

namespace quor_rtl_engine::synth {

struct Design {
  ModuleAst module;
  ConstantMap constants;

  // With `require_outputs`, every bit of every output port needs a driver.
  static SynthResult<Design> new_with_output_requirement(ModuleAst module, bool require_outputs);
};

}  // namespace quor_rtl_engine::synth
