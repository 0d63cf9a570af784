#pragma once
// Liberty Boolean function texts: the parser into expression trees,
// evaluation over named inputs, and matching against the truth tables of the
// generic two-state primitives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor_rtl_engine::mapping {

inline constexpr std::size_t kMaxFunctionBytes = 4096;
inline constexpr std::size_t kMaxFunctionNodes = 4096;
inline constexpr std::size_t kMaxFunctionDepth = 128;

// A parsed function. The tree lives in one node array in which every child
// precedes its parent, so the last node is the root and one forward pass
// evaluates the whole tree without recursion.
struct BoolExpression {
  enum class Op : std::uint8_t { Const, Var, Not, And, Or, Xor };
  struct Node {
    Op op = Op::Const;
    bool value = false;      // Const
    std::string name;        // Var
    std::uint32_t left = 0;  // Not: the child; And/Or/Xor: left child
    std::uint32_t right = 0; // And/Or/Xor: right child
    friend bool operator==(const Node&, const Node&) = default;
  };
  std::vector<Node> nodes;

  const Node& root() const { return nodes.back(); }
  const Node& node(std::uint32_t i) const { return nodes[i]; }
  // The variable's name when the whole expression is one variable.
  std::optional<std::string_view> as_var() const;
  // The variable's name when the expression is NOT of one variable.
  std::optional<std::string_view> as_not_var() const;
  // Every variable name used, in node order, repeats included.
  std::vector<std::string_view> variables() const;

  friend bool operator==(const BoolExpression&, const BoolExpression&) = default;
};

struct FunctionToken {
  enum class Kind : std::uint8_t { PrefixNot, PostfixNot, And, Or, Xor, Open, Close, Const, Name };
  Kind kind = Kind::Name;
  bool value = false;     // Const
  std::string_view name;  // Name: a view into the function text
};

class FunctionParser {
 public:
  // The tree of a valid function text, or nothing. A failed parse has no
  // message: the caller knows which cell and field it was reading.
  [[nodiscard]] static std::optional<BoolExpression> parse(std::string_view text);

 private:
  explicit FunctionParser(std::vector<FunctionToken> tokens) : tokens_(std::move(tokens)) {}
  // Each level returns the index of the node it built.
  std::optional<std::uint32_t> parse_or(std::size_t depth);
  std::optional<std::uint32_t> parse_xor(std::size_t depth);
  std::optional<std::uint32_t> parse_and(std::size_t depth);
  std::optional<std::uint32_t> parse_unary(std::size_t depth);
  std::optional<std::uint32_t> make(BoolExpression::Node node);
  const FunctionToken* current() const { return position_ < tokens_.size() ? &tokens_[position_] : nullptr; }
  bool current_is(FunctionToken::Kind k) const { return current() != nullptr && current()->kind == k; }

  std::vector<FunctionToken> tokens_;
  std::size_t position_ = 0;
  std::size_t node_count_ = 0;
  BoolExpression out_;
};

// The expression's value with names[i] holding values[i] (the first equal
// name wins), or nothing when a variable is not among the names.
[[nodiscard]] std::optional<bool> evaluate_expression(const BoolExpression& expr,
                                                      std::span<const std::string> names,
                                                      std::span<const bool> values);

// The reference primitives, in the order the catalogue tries them.
enum class TruthReference : std::uint8_t { Buffer, Inverter, And, Or, Xor, Nand, Nor, Xnor };

std::size_t truth_reference_inputs(TruthReference ref);

// True when the expression has the reference's truth table over exactly these
// inputs (as many as the reference reads); input i takes bit i of the row.
[[nodiscard]] bool truth_matches(const BoolExpression& expr, std::span<const std::string> inputs,
                                 TruthReference ref);

}  // namespace quor_rtl_engine::mapping
