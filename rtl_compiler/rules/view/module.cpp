#include "rtl_compiler/rules/view/module.hpp"

#include "rtl_compiler/rules/pred.hpp"

namespace quor_rtl_compiler::rules::view {

const model::NameSet& ModuleView::excluded_names() const {
  if (!excluded_) excluded_ = pred::excluded_names(*model_);
  return *excluded_;
}

coverage::Suppression ModuleView::not_understood() const {
  if (!model_->understanding.empty()) return model_->understanding.front();
  return coverage::Suppression::plain("unsupported-construct");
}

std::optional<sem::ScopeId> ModuleView::scope() const {
  for (cst::NodeId c : sem::child_nodes(ctx_->tree(), model_->node)) {
    if (auto s = ctx_->view().scopes->scope_of(c)) return s;
  }
  return std::nullopt;
}

}  // namespace quor_rtl_compiler::rules::view
