#pragma once
// Bounded hierarchy elaboration: the instance tree below the top is checked,
// specialised where the design needs it, and flattened into the top under
// dotted names, with every growing quantity bounded.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/constant_eval.hpp"
#include "rtl_engine/synth/constant_resolver.hpp"
#include "rtl_engine/synth/generate_eval.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxHierarchyDepth = 64;
inline constexpr std::uint64_t kMaxFlattenedInstances = 4096;

struct HierarchyParentContext {
  NameSet parameter_names;
  NameSet localparam_names;
  NameSet signal_names;
  NameSet input_names;
  NameSet constant_names;
  ConstantMap effective_constants;

  static std::shared_ptr<const HierarchyParentContext> make(const ModuleAst& module, bool parameters_flattened,
                                                            ConstantMap constants);
};

struct PendingHierarchyInstance {
  ModuleInstance instance;
  std::optional<std::string> prefix;
  std::vector<std::string> ancestors;
  std::shared_ptr<const HierarchyParentContext> parent;
  std::uint64_t depth = 1;
};

struct RequiredHierarchyOutput {
  std::string signal;
  std::string port;
  std::string instance;
  SourceLocation location;
  std::uint64_t width = 1;
};

// Flattens everything below `top`; the result has no instances left.
SynthResult<ModuleAst> elaborate_bounded_hierarchy(ModuleAst top, const std::vector<ModuleAst>& others);

SynthStatus enqueue_hierarchy_instances(std::vector<PendingHierarchyInstance>& stack, std::uint64_t& enqueued,
                                        const std::vector<ModuleInstance>& instances,
                                        const std::optional<std::string>& prefix,
                                        const std::shared_ptr<const HierarchyParentContext>& parent,
                                        const std::vector<std::string>& ancestors, std::uint64_t depth);
SynthResult<OverrideMap> validate_instance_parameter_overrides(const ModuleInstance& instance, const ModuleAst& module,
                                                               const HierarchyParentContext& parent);
SynthResult<std::map<std::string, const NamedPortConnection*, std::less<>>> validate_instance_connections(
    const ModuleInstance& instance, const ModuleAst& module);
SynthStatus validate_combinational_hierarchy_leaf(const ModuleAst& module);
SynthStatus validate_required_hierarchy_outputs(const std::vector<Assignment>& assignments,
                                                const std::vector<RequiredHierarchyOutput>& required);

}  // namespace quor_rtl_engine::synth
