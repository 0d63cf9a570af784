#pragma once
// What the module, signal and continuous-assignment rules see: the context
// and one module model, with the module's excluded names memoised.
#include <any>
#include <cstdint>
#include <optional>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/timing.hpp"

namespace quor_rtl_compiler::rules::view {

// Use counters of a memoised table, reported with the rule run's timings.
struct MemoStats {
  std::uint64_t calls = 0;
  std::uint64_t cache_hits = 0;
  std::uint64_t first_computations = 0;
  timing::Duration time;
};

class ModuleView {
 public:
  ModuleView(const ctx::Ctx& ctx, const model::ModuleModel& model) : ctx_(&ctx), model_(&model) {}

  const ctx::Ctx& ctx() const { return *ctx_; }
  const model::ModuleModel& model() const { return *model_; }

  const model::NameSet& excluded_names() const;
  // The first reason the module was not understood.
  coverage::Suppression not_understood() const;
  std::optional<sem::ScopeId> scope() const;
  // The bit-driver table is memoised by the dataflow rules; these are its
  // counters for the timing report.
  MemoStats& bit_driver_stats() const { return bit_driver_stats_; }
  // Where the dataflow rules keep that table; its type is theirs.
  std::any& bit_driver_memo() const { return bit_driver_memo_; }

 private:
  const ctx::Ctx* ctx_;
  const model::ModuleModel* model_;
  mutable std::optional<model::NameSet> excluded_;
  mutable MemoStats bit_driver_stats_;
  mutable std::any bit_driver_memo_;
};

}  // namespace quor_rtl_compiler::rules::view
