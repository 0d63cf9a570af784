#pragma once
// What a node rule sees: the context and one syntax node, with the facts of
// part-selects cached per node so that the rules judging one node compute
// them once.
#include <cstdint>
#include <optional>
#include <utility>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/sem/ty.hpp"

namespace quor_rtl_compiler::rules::view {

using cst::NodeId;

// A memo cell: unset, or set to an answer that may itself be absent.
template <class T>
using Memo = std::optional<std::optional<T>>;

struct NodeFacts {
  Memo<std::pair<NodeId, NodeId>> part_select;   // (base, range)
  Memo<std::pair<NodeId, NodeId>> bounds;        // (left, right)
  Memo<std::pair<sem::i128, sem::i128>> bound_values;
  std::uint64_t calls = 0;
  std::uint64_t cache_hits = 0;
  std::uint64_t cache_misses = 0;
};

class PartSelectFacts;

class NodeView {
 public:
  NodeView(const ctx::Ctx& ctx, NodeId node, NodeFacts* facts = nullptr) : ctx_(&ctx), facts_(facts), node_(node) {}

  const ctx::Ctx& ctx() const { return *ctx_; }
  NodeId node() const { return node_; }
  NodeFacts* facts() const { return facts_; }

  // Some proper ancestor makes the node's evaluation depend on a condition.
  bool is_conditional() const;
  std::optional<PartSelectFacts> part_select() const;

 private:
  const ctx::Ctx* ctx_;
  NodeFacts* facts_;
  NodeId node_;
};

class PartSelectFacts {
 public:
  PartSelectFacts(const ctx::Ctx& ctx, NodeId base, NodeId range, NodeFacts* facts)
      : ctx_(&ctx), base_(base), range_(range), facts_(facts) {}
  NodeId base() const { return base_; }
  NodeId range() const { return range_; }
  std::optional<std::pair<NodeId, NodeId>> bounds() const;
  std::optional<std::pair<sem::i128, sem::i128>> bound_values() const;

 private:
  const ctx::Ctx* ctx_;
  NodeId base_;
  NodeId range_;
  NodeFacts* facts_;
};

// The two bound expressions of a range select.
std::optional<std::pair<NodeId, NodeId>> part_select_bounds(const cst::Cst& tree, NodeId range);

}  // namespace quor_rtl_compiler::rules::view
