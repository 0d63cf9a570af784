#include "rtl_engine/synth/front_half.hpp"

#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/hierarchy.hpp"
#include "rtl_engine/synth/parser.hpp"

namespace quor_rtl_engine::synth {

SynthResult<std::vector<ModuleAst>> parse_bundle_modules(const std::vector<TokenStream>& streams) {
  std::vector<ModuleAst> modules;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    Parser parser(streams[i].root_path, streams[i].tokens, i);
    SYNTH_TRY(parsed, parser.parse_modules_with_limit(modules.size()));
    for (auto& m : parsed) modules.push_back(std::move(m));
  }
  return modules;
}

SynthResult<FrontHalfResult> run_front_half(const SynthRequest& request) {
  if (request.sources.empty()) return std::unexpected(SynthError::no_sources());
  SYNTH_CHECK(validate_synth_top(request.top));
  SYNTH_TRY(bundle, source_bundle_sha256(request.sources));
  SYNTH_TRY(plan, IncludePlan::build(request.sources));
  std::string input = input_sha256_with_include_ledger(bundle, plan.ledger);
  SYNTH_TRY(streams, IncludePlan::expanded_token_streams(plan, request.sources));
  SYNTH_TRY(modules, parse_bundle_modules(streams));
  std::optional<std::size_t> top_index;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (modules[i].name != request.top) continue;
    if (top_index) return std::unexpected(SynthError::top_defined_twice(request.top));
    top_index = i;
  }
  if (!top_index) return std::unexpected(SynthError::top_not_found(request.top));
  ModuleAst top = std::move(modules[*top_index]);
  modules.erase(modules.begin() + static_cast<std::ptrdiff_t>(*top_index));
  SYNTH_TRY(flattened, elaborate_bounded_hierarchy(std::move(top), modules));
  return FrontHalfResult{std::move(bundle), std::move(input), std::move(plan.ledger), std::move(flattened)};
}

}  // namespace quor_rtl_engine::synth
