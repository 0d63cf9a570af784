#pragma once
// Self-determined types of expressions: width, signedness and, for names and
// selects, the packed and unpacked shape. Only what is certain is answered.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::sem::width {

// Depths 0..=kMaxDepth are analysed; deeper nesting is unknown.
inline constexpr std::uint32_t kMaxDepth = 64;

// The self-determined type of every node at every depth of one view's tree,
// remembered: a pass that sizes each node of a deep expression would
// otherwise re-walk up to kMaxDepth levels under each one. Filled bottom-up
// once per subtree. A node whose answer depends on its children's alone is a
// step function of the depth that changes only where one of theirs does, so
// only those depths are evaluated. A node that asks constant evaluation, a
// node other than its children, or a child kept by depth, is kept by depth:
// each depth is evaluated when first asked.
struct Memo {
  explicit Memo(std::size_t nodes) : state(nodes, kNone), first(nodes, 0), count(nodes, 0) {}
  static constexpr std::uint8_t kNone = 0;
  static constexpr std::uint8_t kSteps = 1;
  static constexpr std::uint8_t kByDepth = 2;
  struct Step {
    std::uint32_t from;  // the answer for depths from..next step's from
    Type type;
  };
  std::vector<std::uint8_t> state;
  // kSteps: steps[first[n] .. first[n] + count[n]) in depth order, one
  // arena so that a node costs no allocation of its own.
  std::vector<std::uint32_t> first;
  std::vector<std::uint8_t> count;
  std::vector<Step> steps;
  // kByDepth: the answer per (node, depth) asked so far.
  std::unordered_map<std::uint64_t, Type> by_depth;
  // State of the node being filled.
  bool building = false;
  NodeId current = 0;
  bool only_children = true;
  bool asked = false;
};

// With view.width_memo set, answers come from (and, at depth 0, fill) it.
Type self_type(const SemView& view, NodeId node, std::uint32_t depth);
// The same question answered by walking the tree every time.
Type self_type_walk(const SemView& view, NodeId node, std::uint32_t depth);
Type operand_type(const SemView& view, NodeId node, std::uint32_t depth);
std::optional<SymbolId> resolve_name(const SemView& view, NodeId node);
Type literal_type(const SemView& view, NodeId node);
Type select_type(const SemView& view, NodeId node, std::uint32_t depth);
Type member_type(const SemView& view, NodeId node, std::uint32_t depth);
Type concat_type(const SemView& view, NodeId node, std::uint32_t depth);
Type repl_type(const SemView& view, NodeId node, std::uint32_t depth);
Type unary_type(const SemView& view, NodeId node, std::uint32_t depth);
Type binary_type(const SemView& view, NodeId node, std::uint32_t depth);
Type ternary_type(const SemView& view, NodeId node, std::uint32_t depth);
std::optional<std::pair<std::string, CallArgs>> call_parts(const SemView& view, NodeId node);
Type call_type(const SemView& view, NodeId node, std::uint32_t depth);
Type user_call_type(const ScopeTree& scopes, NodeId node, std::string_view name);
Type cast_type(const SemView& view, NodeId node, std::uint32_t depth);

// Bits that v needs in two's complement; absent for the most negative value.
std::optional<std::uint32_t> value_bits(i128 v);

}  // namespace quor_rtl_compiler::sem::width
