#pragma once
// The design of one module as far as the front half needs it: every
// parameter and localparam resolved, packed widths resolved, and the
// declaration checks of its assignments.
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
