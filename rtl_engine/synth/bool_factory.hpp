#pragma once
// Single-bit values and the hash-consed table of not/and/or/xor/mux nodes
// that every lowered bit is built from. The builders fold constants and apply
// a fixed set of one-level rules before they create a node, so the same
// sequence of requests always yields the same table with the same ids.
#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

namespace quor_rtl_engine::synth {

struct Value {
  // Declaration order is the sort order of values.
  enum class Kind : std::uint8_t { Zero, One, Input, Register, Node };
  Kind kind = Kind::Zero;
  std::uint64_t a = 0;  // Input: signal; Register: assignment; Node: id
  std::uint64_t b = 0;  // Input and Register: bit

  static constexpr Value zero() { return {Kind::Zero, 0, 0}; }
  static constexpr Value one() { return {Kind::One, 0, 0}; }
  static constexpr Value input(std::uint64_t signal, std::uint64_t bit) { return {Kind::Input, signal, bit}; }
  static constexpr Value reg(std::uint64_t assignment, std::uint64_t bit) { return {Kind::Register, assignment, bit}; }
  static constexpr Value node(std::uint64_t id) { return {Kind::Node, id, 0}; }

  bool is_const() const { return kind == Kind::Zero || kind == Kind::One; }
  bool is_node() const { return kind == Kind::Node; }
  friend auto operator<=>(const Value&, const Value&) = default;
  friend bool operator==(const Value&, const Value&) = default;
};

struct NodeOp {
  enum class Kind : std::uint8_t { Not, And, Or, Xor, Mux };
  Kind kind = Kind::Not;
  // Not: a; And/Or/Xor: a, b (ascending); Mux: select = a, when_zero = b, when_one = c.
  Value a, b, c;
  friend auto operator<=>(const NodeOp&, const NodeOp&) = default;
  friend bool operator==(const NodeOp&, const NodeOp&) = default;
};

class ExprFactory {
 public:
  Value not_(Value a);
  Value and_(Value a, Value b);
  Value or_(Value a, Value b);
  Value xor_(Value a, Value b);
  Value mux(Value select, Value when_zero, Value when_one);
  Value intern(const NodeOp& op);

  bool and_contains(Value v, Value p) const;
  bool or_contains(Value v, Value p) const;
  bool and_contains_complement(Value v, Value p) const;
  bool or_contains_complement(Value v, Value p) const;
  bool complementary(Value x, Value y) const;
  std::optional<Value> common_complementary_cofactor(Value a1, Value a2, Value b1, Value b2) const;
  std::optional<Value> complementary_and_cofactor(Value x, Value y) const;
  std::optional<Value> complementary_or_cofactor(Value x, Value y) const;

  const std::vector<NodeOp>& nodes() const { return nodes_; }
  std::vector<NodeOp> take_nodes() {
    slots_.clear();
    return std::move(nodes_);
  }
  std::uint64_t size() const { return nodes_.size(); }

 private:
  const NodeOp* op_of(Value v) const { return v.is_node() ? &nodes_[v.a] : nullptr; }
  bool is_not_of(Value v, Value u) const {
    const NodeOp* op = op_of(v);
    return op && op->kind == NodeOp::Kind::Not && op->a == u;
  }
  bool contains(NodeOp::Kind kind, Value v, Value p) const;
  bool contains_complement(NodeOp::Kind kind, Value v, Value p) const;
  std::optional<Value> cofactor_of(NodeOp::Kind kind, Value x, Value y) const;
  void grow_slots();

  std::vector<NodeOp> nodes_;
  // Open-addressed index of nodes_ for hash-consing: each slot holds a node
  // id plus one, zero when empty. Ids come from nodes_ in creation order, so
  // the table's layout never shows in the result.
  std::vector<std::uint64_t> slots_;
};

}  // namespace quor_rtl_engine::synth
