#pragma once
// What the process rules see: the context, the module model and one process.
#include <any>
#include <optional>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/pred.hpp"
#include "rtl_compiler/rules/model/module.hpp"

namespace quor_rtl_compiler::rules::view {

class ProcView {
 public:
  ProcView(const ctx::Ctx& ctx, const model::ModuleModel& model, const model::ProcBlock& proc)
      : ctx_(&ctx), model_(&model), proc_(&proc) {}

  const ctx::Ctx& ctx() const { return *ctx_; }
  const model::ModuleModel& model() const { return *model_; }
  const model::ProcBlock& proc() const { return *proc_; }
  // Where the latch rule keeps the block's assignment coverage, computed once
  // for all its targets; the type is the rule's.
  std::any& coverage_memo() const { return coverage_memo_; }

  // Whether the block holds a node the parser did not understand. The
  // assignment rules ask once per assignment; the walk runs once per block.
  bool block_has_poison() const {
    if (!block_has_poison_) block_has_poison_ = pred::subtree_has_poison(ctx_->tree(), proc_->block);
    return *block_has_poison_;
  }

  // The first (alphabetically smallest) reason the process was not understood.
  coverage::Suppression not_understood() const {
    if (!proc_->understanding.fully()) return proc_->understanding.reasons.front();
    return coverage::Suppression::plain("unsupported-construct");
  }

 private:
  const ctx::Ctx* ctx_;
  const model::ModuleModel* model_;
  const model::ProcBlock* proc_;
  mutable std::any coverage_memo_;
  mutable std::optional<bool> block_has_poison_;
};

}  // namespace quor_rtl_compiler::rules::view
