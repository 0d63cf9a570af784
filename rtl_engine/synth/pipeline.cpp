#include "rtl_engine/synth/pipeline.hpp"

#include <utility>

#include "rtl_engine/synth/detail/large_stack.hpp"
#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/divisor_preflight.hpp"
#include "rtl_engine/synth/expr_widths.hpp"
#include "rtl_engine/synth/hierarchy.hpp"
#include "rtl_engine/synth/lower_design.hpp"
#include "rtl_engine/synth/lower_resolver.hpp"
#include "rtl_engine/synth/netlist_build.hpp"

namespace quor_rtl_engine::synth {

namespace la = quor_eda_artifacts;

SynthResult<SynthRunResult> synthesize(const SynthRequest& request) {
  if (request.sources.empty()) return std::unexpected(SynthError::no_sources());
  SYNTH_CHECK(validate_synth_top(request.top));
  SYNTH_TRY(bundle, source_bundle_sha256(request.sources));
  SYNTH_TRY(plan, IncludePlan::build(request.sources));
  std::string input = input_sha256_with_include_ledger(bundle, plan.ledger);
  std::vector<ModuleAst> modules;
  {
    SYNTH_TRY(streams, IncludePlan::expanded_token_streams(plan, request.sources));
    SYNTH_TRY(parsed, parse_bundle_modules(streams));
    modules = std::move(parsed);
  }
  for (auto& m : modules) div_rem::admit_runtime_signals(m);
  SYNTH_CHECK(preflight_module_bare_constant_divisor_markers(modules));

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
  modules.clear();

  SYNTH_TRY(design, CheckedDesign::new_with_output_requirement(std::move(flattened), true));
  bool has_registers = false;
  for (const auto& a : design.module.assignments) {
    has_registers = has_registers || std::holds_alternative<DriveRegister>(a.drive);
  }
  std::vector<OutputBits> outputs;
  std::vector<RegisterBit> registers;
  std::vector<NodeOp> nodes;
  SynthStatus resolved;
  detail::run_on_large_stack(detail::kLoweringStackBytes, [&] {
    resolved = [&]() -> SynthStatus {
      Resolver resolver(design);
      SYNTH_TRY(o, resolver.resolve_outputs());
      SYNTH_TRY(r, resolver.resolve_registers());
      outputs = std::move(o);
      registers = std::move(r);
      nodes = resolver.factory().take_nodes();
      return {};
    }();
  });
  SYNTH_CHECK(std::move(resolved));
  SYNTH_TRY(netlist, materialize_netlist(design, std::move(outputs), registers, std::move(nodes), input));
  if (auto v = netlist.validate(); !v) return std::unexpected(SynthError::netlist_validation(v.error().message()));

  SynthRunResult result;
  result.report.stats = synth_stats(netlist, request.sources.size(), design.module.assignments.size());
  if (has_registers) result.report.passes.emplace_back(kPassPosedgeRegisterLower);
  for (const char* p : {"constant-fold", "identity-simplify", "structural-hash", "dead-logic-prune"}) {
    result.report.passes.emplace_back(p);
  }
  result.report.schema = netlist.schema == la::kLogicNetlistSchemaV2   ? kSynthReportSchemaV2
                         : netlist.schema == la::kLogicNetlistSchemaV1 ? kSynthReportSchemaV1
                                                                       : kSynthReportSchemaV0;
  result.report.top = request.top;
  result.report.input_sha256 = input;
  result.report.netlist_content_sha256 = netlist.content_sha256();
  result.report.include_dependency_ledger = std::move(plan.ledger);
  result.netlist = std::move(netlist);
  return result;
}

}  // namespace quor_rtl_engine::synth
