#pragma once
// What the instance rules see: the context, the module model and one of its
// instances, with the outcome of the instance's analysis once computed.
#include <optional>

#include "rtl_compiler/coverage/instance_outcome.hpp"
#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/model/module.hpp"

namespace quor_rtl_compiler::rules::view {

class InstanceView {
 public:
  InstanceView(const ctx::Ctx& ctx, const model::ModuleModel& model, const model::Instance& instance)
      : ctx_(&ctx), model_(&model), instance_(&instance) {}

  const ctx::Ctx& ctx() const { return *ctx_; }
  const model::ModuleModel& model() const { return *model_; }
  const model::Instance& instance() const { return *instance_; }
  const std::optional<coverage::InstanceOutcome>& outcome() const { return outcome_; }
  // Keeps the first outcome it is given.
  void set_outcome(coverage::InstanceOutcome o) {
    if (!outcome_) outcome_ = std::move(o);
  }

 private:
  const ctx::Ctx* ctx_;
  const model::ModuleModel* model_;
  const model::Instance* instance_;
  std::optional<coverage::InstanceOutcome> outcome_;
};

}  // namespace quor_rtl_compiler::rules::view
