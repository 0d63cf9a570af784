#pragma once
// Self-determined types of expressions: width, signedness and, for names and
// selects, the packed and unpacked shape. Only what is certain is answered.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::sem::width {

// Depths 0..=kMaxDepth are analysed; deeper nesting is unknown.
inline constexpr std::uint32_t kMaxDepth = 64;

// The self-determined type of every node at every depth of one view's tree,
// built bottom-up once per subtree: a pass that sizes each node of a deep
// expression would otherwise re-walk up to kMaxDepth levels under each one.
// A node's answers form a step function of the depth; a node whose answer
// depends on its children's alone changes only where one of theirs does, so
// only those depths are evaluated. A node that asks constant evaluation or a
// node other than its children is evaluated at every depth.
struct Memo {
  explicit Memo(std::size_t nodes) : tables(nodes), built(nodes, 0) {}
  struct Step {
    std::uint32_t from;  // the answer for depths from..next step's from
    Type type;
  };
  std::vector<std::vector<Step>> tables;
  std::vector<std::uint8_t> built;
  // State of the node being filled.
  bool building = false;
  NodeId current = 0;
  bool only_children = true;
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
