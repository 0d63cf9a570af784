#include "rtl_compiler/rules/engine/instances.hpp"

namespace quor_rtl_compiler::rules::engine {

void ContractAnalyzer::compute(view::InstanceView& view, timing::RulesTimings& t) {
  design::ResolutionStats s;
  (void)view.compute(*cache_, s);
  t.variant_resolution_calls += s.variant_resolution_calls;
  t.contract_requests.count += s.contract_requests;
  t.contract_requests.cache_hits += s.contract_cache_hits;
  t.contract_requests.cache_misses += s.contract_cache_misses;
  t.contract_build.time.add(s.contract_build_time);
  t.contract_build.calls += s.contract_builds;
}

}  // namespace quor_rtl_compiler::rules::engine
