#pragma once
// The Boolean function of a Liberty pin: a small owned tree of constants,
// pin names, negation and the three binary operators, its bounded tokenizer
// and recursive-descent parser, its fully parenthesised canonical text and
// its checker. Every recursion here is bounded by a depth limit, so hostile
// input ends in a message, never in a deep stack.
#include <cstdint>
#include <expected>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/json.hpp"
#include "qj/qj_io/liberty_semantics/error.hpp"

namespace qj_io::liberty_semantics {

inline constexpr std::size_t kMaxFunctionBytes = 4096;
inline constexpr std::size_t kMaxFunctionTokens = 2048;
inline constexpr std::uint64_t kMaxFunctionNodes = 1024;
inline constexpr std::uint64_t kMaxFunctionDepth = 64;

struct LibertyBooleanExpressionV1;

// The owner of one child node. Copying copies the whole subtree; equality is
// that of the subtrees.
class BooleanChild {
 public:
  BooleanChild();
  explicit BooleanChild(LibertyBooleanExpressionV1 node);
  BooleanChild(const BooleanChild& other);
  BooleanChild(BooleanChild&&) noexcept = default;
  BooleanChild& operator=(const BooleanChild& other);
  BooleanChild& operator=(BooleanChild&&) noexcept = default;
  ~BooleanChild();

  [[nodiscard]] const LibertyBooleanExpressionV1& get() const { return *node_; }
  [[nodiscard]] LibertyBooleanExpressionV1& get() { return *node_; }
  friend bool operator==(const BooleanChild& a, const BooleanChild& b);

 private:
  std::unique_ptr<LibertyBooleanExpressionV1> node_;
};

namespace boolean_node {
struct Constant {
  bool value = false;
  friend bool operator==(const Constant&, const Constant&) = default;
};
struct Variable {
  std::string name;
  friend bool operator==(const Variable&, const Variable&) = default;
};
struct Not {
  BooleanChild expression;
  friend bool operator==(const Not&, const Not&) = default;
};
struct And {
  BooleanChild left;
  BooleanChild right;
  friend bool operator==(const And&, const And&) = default;
};
struct Or {
  BooleanChild left;
  BooleanChild right;
  friend bool operator==(const Or&, const Or&) = default;
};
struct Xor {
  BooleanChild left;
  BooleanChild right;
  friend bool operator==(const Xor&, const Xor&) = default;
};
}  // namespace boolean_node

// Alternatives in their fixed order (their index is the variant index).
using BooleanNode = std::variant<boolean_node::Constant, boolean_node::Variable, boolean_node::Not,
                                 boolean_node::And, boolean_node::Or, boolean_node::Xor>;

struct LibertyBooleanExpressionV1 {
  BooleanNode node;
  friend bool operator==(const LibertyBooleanExpressionV1&, const LibertyBooleanExpressionV1&) = default;
};

inline BooleanChild::BooleanChild() : node_(std::make_unique<LibertyBooleanExpressionV1>()) {}
inline BooleanChild::BooleanChild(LibertyBooleanExpressionV1 node)
    : node_(std::make_unique<LibertyBooleanExpressionV1>(std::move(node))) {}
inline BooleanChild::BooleanChild(const BooleanChild& other)
    : node_(other.node_ ? std::make_unique<LibertyBooleanExpressionV1>(*other.node_) : nullptr) {}
inline BooleanChild& BooleanChild::operator=(const BooleanChild& other) {
  if (this != &other) node_ = other.node_ ? std::make_unique<LibertyBooleanExpressionV1>(*other.node_) : nullptr;
  return *this;
}
inline BooleanChild::~BooleanChild() = default;
inline bool operator==(const BooleanChild& a, const BooleanChild& b) {
  if (!a.node_ || !b.node_) return !a.node_ && !b.node_;
  return *a.node_ == *b.node_;
}

enum class BooleanTokenKind : std::uint8_t { Constant, Identifier, Not, And, Or, Xor, LeftParen, RightParen };

struct BooleanToken {
  BooleanTokenKind kind = BooleanTokenKind::Constant;
  bool value = false;  // Constant
  std::string text;    // Identifier
};

// The tokens of a function text, or a message.
[[nodiscard]] std::expected<std::vector<BooleanToken>, std::string> boolean_tokens(std::string_view text);

// Precedence from low to high: OR, XOR, AND, then negation, parentheses and
// operands; binary operators associate to the left.
class BooleanParser {
 public:
  explicit BooleanParser(std::vector<BooleanToken> tokens) : tokens_(std::move(tokens)) {}
  using Parsed = std::expected<LibertyBooleanExpressionV1, std::string>;
  Parsed parse_or(std::uint64_t depth);
  Parsed parse_xor(std::uint64_t depth);
  Parsed parse_and(std::uint64_t depth);
  Parsed parse_unary(std::uint64_t depth);
  // Counts a freshly built node against the node limit.
  Parsed node(LibertyBooleanExpressionV1 built);
  [[nodiscard]] bool at_end() const { return cursor_ >= tokens_.size(); }

 private:
  Parsed parse_binary(std::uint64_t depth, BooleanTokenKind op, Parsed (BooleanParser::*next)(std::uint64_t));
  std::vector<BooleanToken> tokens_;
  std::size_t cursor_ = 0;
  std::uint64_t nodes_ = 0;
};

// The tree of a function text, or a message.
[[nodiscard]] std::expected<LibertyBooleanExpressionV1, std::string> parse_boolean_function(std::string_view text);

// The canonical text: every binary node and every negation parenthesised.
[[nodiscard]] std::string boolean_string(const LibertyBooleanExpressionV1& e);
void append_boolean_string(std::string& out, const LibertyBooleanExpressionV1& e);

// Checks depth, node count and variable names (depth first, node before
// children, left before right) and collects the variable names.
[[nodiscard]] LibertyResult<void> validate_boolean(const LibertyBooleanExpressionV1& e, std::uint64_t depth,
                                                   std::uint64_t& nodes, std::set<std::string>& names);

}  // namespace qj_io::liberty_semantics

namespace quor_json {

template <>
struct Describe<qj_io::liberty_semantics::boolean_node::Constant> {
  using T = qj_io::liberty_semantics::boolean_node::Constant;
  static constexpr auto json = record<T>("Constant", field<&T::value>("value"));
};
template <>
struct Describe<qj_io::liberty_semantics::boolean_node::Variable> {
  using T = qj_io::liberty_semantics::boolean_node::Variable;
  static constexpr auto json = record<T>("Variable", field<&T::name>("name"));
};
template <>
struct Describe<qj_io::liberty_semantics::boolean_node::Not> {
  using T = qj_io::liberty_semantics::boolean_node::Not;
  static constexpr auto json = record<T>("Not", field<&T::expression>("expression"));
};
template <>
struct Describe<qj_io::liberty_semantics::boolean_node::And> {
  using T = qj_io::liberty_semantics::boolean_node::And;
  static constexpr auto json = record<T>("And", field<&T::left>("left"), field<&T::right>("right"));
};
template <>
struct Describe<qj_io::liberty_semantics::boolean_node::Or> {
  using T = qj_io::liberty_semantics::boolean_node::Or;
  static constexpr auto json = record<T>("Or", field<&T::left>("left"), field<&T::right>("right"));
};
template <>
struct Describe<qj_io::liberty_semantics::boolean_node::Xor> {
  using T = qj_io::liberty_semantics::boolean_node::Xor;
  static constexpr auto json = record<T>("Xor", field<&T::left>("left"), field<&T::right>("right"));
};
template <>
struct Describe<qj_io::liberty_semantics::BooleanNode> {
  static constexpr auto json = internal<qj_io::liberty_semantics::BooleanNode>(
      "LibertyBooleanExpressionV1", "kind", alt<qj_io::liberty_semantics::boolean_node::Constant>("constant", "Constant"),
      alt<qj_io::liberty_semantics::boolean_node::Variable>("variable", "Variable"),
      alt<qj_io::liberty_semantics::boolean_node::Not>("not", "Not"),
      alt<qj_io::liberty_semantics::boolean_node::And>("and", "And"),
      alt<qj_io::liberty_semantics::boolean_node::Or>("or", "Or"),
      alt<qj_io::liberty_semantics::boolean_node::Xor>("xor", "Xor"));
};

template <>
struct Codec<qj_io::liberty_semantics::LibertyBooleanExpressionV1> {
  static std::string expecting() { return Codec<qj_io::liberty_semantics::BooleanNode>::expecting(); }
  template <class Src>
  static Result<void> read(Src& s, qj_io::liberty_semantics::LibertyBooleanExpressionV1& out) {
    return Codec<qj_io::liberty_semantics::BooleanNode>::read(s, out.node);
  }
  template <class W>
  static void write(W& w, const qj_io::liberty_semantics::LibertyBooleanExpressionV1& v) {
    Codec<qj_io::liberty_semantics::BooleanNode>::write(w, v.node);
  }
};

template <>
struct Codec<qj_io::liberty_semantics::BooleanChild> {
  static std::string expecting() { return Codec<qj_io::liberty_semantics::BooleanNode>::expecting(); }
  template <class Src>
  static Result<void> read(Src& s, qj_io::liberty_semantics::BooleanChild& out) {
    out = qj_io::liberty_semantics::BooleanChild();
    return Codec<qj_io::liberty_semantics::LibertyBooleanExpressionV1>::read(s, out.get());
  }
  template <class W>
  static void write(W& w, const qj_io::liberty_semantics::BooleanChild& v) {
    Codec<qj_io::liberty_semantics::LibertyBooleanExpressionV1>::write(w, v.get());
  }
};

}  // namespace quor_json
