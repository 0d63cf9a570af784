#pragma once
// The front half of synthesis in the order the synthesis entry runs it: top
// name and bundle checks, identities, include plan, token streams, parsing,
// top lookup and hierarchy flattening.
#include <optional>
#include <string>
#include <vector>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/include_plan.hpp"

namespace quor_rtl_engine::synth {

struct SynthRequest {
  std::string top;
  std::vector<SvSource> sources;
};

struct FrontHalfResult {
  std::string bundle_sha256;
  std::string input_sha256;
  std::optional<SynthIncludeDependencyLedgerV0> include_dependency_ledger;
  ModuleAst flattened;
};

SynthResult<std::vector<ModuleAst>> parse_bundle_modules(const std::vector<TokenStream>& streams);
SynthResult<FrontHalfResult> run_front_half(const SynthRequest& request);

}  // namespace quor_rtl_engine::synth
