#include "rtl_engine/synth/design.hpp"

#include "rtl_engine/synth/lower_design.hpp"

namespace quor_rtl_engine::synth {

// Elaboration needs the full design construction of the lowering: the same
// resolution, width passes and declaration checks, keeping only the module
// and its constants.
SynthResult<Design> Design::new_with_output_requirement(ModuleAst module, bool require_outputs) {
  auto checked = CheckedDesign::new_with_output_requirement(std::move(module), require_outputs);
  if (!checked) return std::unexpected(std::move(checked).error());
  return Design{std::move(checked->module), std::move(checked->constants)};
}

}  // namespace quor_rtl_engine::synth
