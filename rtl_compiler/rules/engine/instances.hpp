#pragma once
// The instance analysis of a rule run: every instance view computed with the
// port-contract cache that lives for the whole analysis, its resolution
// counters added to the run's timings.
#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/rules/engine/run.hpp"

namespace quor_rtl_compiler::rules::engine {

class ContractAnalyzer final : public InstanceAnalyzer {
 public:
  explicit ContractAnalyzer(design::ContractCache& cache) : cache_(&cache) {}
  void compute(view::InstanceView& view, timing::RulesTimings& timings) override;

 private:
  design::ContractCache* cache_;
};

}  // namespace quor_rtl_compiler::rules::engine
