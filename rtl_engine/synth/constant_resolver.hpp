#pragma once
// Resolution of header parameters (strictly in declaration order) and of
// localparams (in dependency order, with cycle detection). Both count the
// resolution depth and the combined depth, each bounded at 256, so that the
// recursion they use is bounded.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/constant_eval.hpp"

namespace quor_rtl_engine::synth {

using NameSet = std::set<std::string, std::less<>>;

struct ParameterResolver {
  // Resolves every header parameter; `localparams` and `signals` name what a
  // parameter may not reference.
  static SynthResult<ConstantMap> resolve_all(std::string_view module, const std::vector<ScalarConstantDecl>& parameters,
                                              const NameSet& localparams, const NameSet& signals);
};

struct LocalparamResolver {
  // Resolves `decls`, following references among them and into `constants`.
  // Returns the new entries only, ordered by name.
  static SynthResult<ConstantMap> resolve_all(std::string_view module, const std::vector<ScalarConstantDecl>& decls,
                                              const NameSet& signals, const ConstantMap& constants);
};

}  // namespace quor_rtl_engine::synth
