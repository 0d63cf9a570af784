#pragma once
// The loop evaluator of the lint model over one unit's semantic view: the
// constant evaluator runs each "for" header under the bindings it is given.
#include "rtl_compiler/rules/model/loops.hpp"
#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::rules::model {

class SemLoopEval final : public LoopEval {
 public:
  // The view's syntax tree, tokens and scopes must outlive the evaluator.
  explicit SemLoopEval(const sem::SemView& view) : view_(view) {}

  std::expected<std::uint64_t, std::string> for_trips(cst::NodeId for_stmt,
                                                      std::span<const Binding> env) const override;
  std::optional<LoopValues> for_values(cst::NodeId for_stmt, std::span<const Binding> env) const override;
  bool body_assigns_control_var(cst::NodeId for_stmt) const override;

 private:
  sem::SemView view_;
};

}  // namespace quor_rtl_compiler::rules::model
