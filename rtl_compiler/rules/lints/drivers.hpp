#pragma once
// Two drivers of the whole of one variable: two processes, or a process and a
// continuous assign. Signals written through a select are left to the
// bit-overlap rule, since disjoint slices may be driven from different places.
#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::drivers {

class MultiDriver final : public engine::ModuleRule {
 public:
  engine::RuleId id() const override { return 6001; }
  void judge(engine::Site<const view::ModuleView*> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::drivers
