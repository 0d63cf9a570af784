#pragma once
// The rules of the engine: the node rules in registry order (the order in
// which they judge one node) and the rules the run calls directly, each in
// its slot. A slot left empty offers no sites.
#include <array>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::engine {

struct RuleSet {
  std::vector<const NodeRule*> node_rules;
  // Model pass, in the order the run offers them.
  const ModuleRule* multi_driver = nullptr;
  const ModuleRule* undriven = nullptr;
  const ModuleRule* comb_loop = nullptr;
  const ModuleSignalRule* bit_overlap = nullptr;
  const ContAssignRule* self_loop = nullptr;
  const ProcRule* always_star = nullptr;
  // Serves the timing-control rules of always_comb and always_ff; the site's
  // rule id tells which.
  const ProcRule* timing = nullptr;
  const ProcAssignRule* nonblocking_in_comb = nullptr;
  const ProcAssignRule* blocking_in_ff = nullptr;
  const ProcTargetRule* inferred_latch = nullptr;
  // Connection width, unconnected input, no such port, too many positional.
  std::array<const InstanceRule*, 4> instance_rules{};
  // Factory utils kind, component super.new, TLM connect phase, config get
  // phase, driver item protocol, analysis port construction.
  std::array<const ClassRule*, 6> class_rules{};
};

inline constexpr RuleId kTimingInComb = 6014;
inline constexpr RuleId kTimingInFf = 6015;

// The rules registered with the engine.
const RuleSet& engine_rules();

using NodeDispatch = std::map<cst::NodeKind, std::vector<const NodeRule*>>;

// Each kind to the rules subscribed to it, in registry order.
NodeDispatch node_dispatch(std::span<const NodeRule* const> registry);
NodeDispatch node_dispatch();

enum class TimingFamily : std::uint8_t { Case, Expression, Assertion };

std::optional<TimingFamily> timing_family(RuleId rule);

}  // namespace quor_rtl_compiler::rules::engine
