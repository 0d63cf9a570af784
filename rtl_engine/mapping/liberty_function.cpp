#include "rtl_engine/mapping/liberty_function.hpp"

namespace quor_rtl_engine::mapping {

namespace {

using Kind = FunctionToken::Kind;
using Op = BoolExpression::Op;

bool is_separator(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// A byte that ends a name: separators, operators, parentheses and the apostrophe.
bool ends_name(char c) {
  if (is_separator(c)) return true;
  switch (c) {
    case '!': case '~': case '\'': case '&': case '*': case '+': case '|': case '^': case '(': case ')':
      return true;
    default:
      return false;
  }
}

std::vector<FunctionToken> tokenize(std::string_view text) {
  std::vector<FunctionToken> out;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (is_separator(c)) {
      ++i;
      continue;
    }
    FunctionToken t;
    switch (c) {
      case '!': case '~': t.kind = Kind::PrefixNot; break;
      case '\'': t.kind = Kind::PostfixNot; break;
      case '&': case '*': t.kind = Kind::And; break;
      case '+': case '|': t.kind = Kind::Or; break;
      case '^': t.kind = Kind::Xor; break;
      case '(': t.kind = Kind::Open; break;
      case ')': t.kind = Kind::Close; break;
      case '0': case '1':
        t.kind = Kind::Const;
        t.value = c == '1';
        break;
      default: {
        // A name never begins with 0 or 1, but may hold them later.
        std::size_t j = i + 1;
        while (j < text.size() && !ends_name(text[j])) ++j;
        t.kind = Kind::Name;
        t.name = text.substr(i, j - i);
        out.push_back(t);
        i = j;
        continue;
      }
    }
    out.push_back(t);
    ++i;
  }
  return out;
}

bool begins_operand(Kind k) { return k == Kind::Name || k == Kind::Const || k == Kind::PrefixNot || k == Kind::Open; }

}  // namespace

std::optional<std::string_view> BoolExpression::as_var() const {
  if (nodes.empty() || root().op != Op::Var) return std::nullopt;
  return std::string_view(root().name);
}

std::optional<std::string_view> BoolExpression::as_not_var() const {
  if (nodes.empty() || root().op != Op::Not) return std::nullopt;
  const Node& child = nodes[root().left];
  if (child.op != Op::Var) return std::nullopt;
  return std::string_view(child.name);
}

std::vector<std::string_view> BoolExpression::variables() const {
  std::vector<std::string_view> out;
  for (const Node& n : nodes) {
    if (n.op == Op::Var) out.emplace_back(n.name);
  }
  return out;
}

std::optional<BoolExpression> FunctionParser::parse(std::string_view text) {
  if (text.size() > kMaxFunctionBytes) return std::nullopt;
  FunctionParser p(tokenize(text));
  if (p.tokens_.empty()) return std::nullopt;
  auto root = p.parse_or(0);
  if (!root || p.position_ != p.tokens_.size()) return std::nullopt;
  return std::move(p.out_);
}

std::optional<std::uint32_t> FunctionParser::make(BoolExpression::Node node) {
  if (++node_count_ > kMaxFunctionNodes) return std::nullopt;
  out_.nodes.push_back(std::move(node));
  return static_cast<std::uint32_t>(out_.nodes.size() - 1);
}

std::optional<std::uint32_t> FunctionParser::parse_or(std::size_t depth) {
  auto left = parse_xor(depth + 1);
  while (left && current_is(Kind::Or)) {
    ++position_;
    auto right = parse_xor(depth + 1);
    if (!right) return std::nullopt;
    left = make({Op::Or, false, {}, *left, *right});
  }
  return left;
}

std::optional<std::uint32_t> FunctionParser::parse_xor(std::size_t depth) {
  auto left = parse_and(depth + 1);
  while (left && current_is(Kind::Xor)) {
    ++position_;
    auto right = parse_and(depth + 1);
    if (!right) return std::nullopt;
    left = make({Op::Xor, false, {}, *left, *right});
  }
  return left;
}

std::optional<std::uint32_t> FunctionParser::parse_and(std::size_t depth) {
  auto left = parse_unary(depth + 1);
  while (left && current() != nullptr) {
    // Juxtaposition is a conjunction: "A B" and "A(B)" read like "A & B".
    if (current_is(Kind::And)) {
      ++position_;
    } else if (!begins_operand(current()->kind)) {
      break;
    }
    auto right = parse_unary(depth + 1);
    if (!right) return std::nullopt;
    left = make({Op::And, false, {}, *left, *right});
  }
  return left;
}

std::optional<std::uint32_t> FunctionParser::parse_unary(std::size_t depth) {
  if (depth > kMaxFunctionDepth || current() == nullptr) return std::nullopt;
  std::optional<std::uint32_t> operand;
  const FunctionToken t = *current();
  switch (t.kind) {
    case Kind::Open:
      ++position_;
      operand = parse_or(depth + 1);
      if (!operand || !current_is(Kind::Close)) return std::nullopt;
      ++position_;
      break;
    case Kind::PrefixNot: {
      ++position_;
      auto child = parse_unary(depth + 1);
      if (!child) return std::nullopt;
      operand = make({Op::Not, false, {}, *child, 0});
      break;
    }
    case Kind::Name:
      ++position_;
      operand = make({Op::Var, false, std::string(t.name), 0, 0});
      break;
    case Kind::Const:
      ++position_;
      operand = make({Op::Const, t.value, {}, 0, 0});
      break;
    case Kind::And:
    case Kind::Or:
    case Kind::Xor:
    case Kind::Close:
    case Kind::PostfixNot:
      return std::nullopt;
  }
  // The apostrophe binds tighter than anything else and adds no depth.
  while (operand && current_is(Kind::PostfixNot)) {
    ++position_;
    operand = make({Op::Not, false, {}, *operand, 0});
  }
  return operand;
}

std::optional<bool> evaluate_expression(const BoolExpression& expr, std::span<const std::string> names,
                                        std::span<const bool> values) {
  if (expr.nodes.empty()) return std::nullopt;
  // Children precede parents, so one forward pass fills every node's value.
  std::vector<std::optional<bool>> v(expr.nodes.size());
  for (std::size_t i = 0; i < expr.nodes.size(); ++i) {
    const BoolExpression::Node& n = expr.nodes[i];
    switch (n.op) {
      case Op::Const:
        v[i] = n.value;
        break;
      case Op::Var:
        for (std::size_t k = 0; k < names.size() && k < values.size(); ++k) {
          if (names[k] == n.name) {
            v[i] = values[k];
            break;
          }
        }
        break;
      case Op::Not:
        if (v[n.left]) v[i] = !*v[n.left];
        break;
      case Op::And:
        if (v[n.left] && v[n.right]) v[i] = *v[n.left] && *v[n.right];
        break;
      case Op::Or:
        if (v[n.left] && v[n.right]) v[i] = *v[n.left] || *v[n.right];
        break;
      case Op::Xor:
        if (v[n.left] && v[n.right]) v[i] = *v[n.left] != *v[n.right];
        break;
    }
  }
  return v.back();
}

std::size_t truth_reference_inputs(TruthReference ref) {
  switch (ref) {
    case TruthReference::Buffer:
    case TruthReference::Inverter:
      return 1;
    case TruthReference::And:
    case TruthReference::Or:
    case TruthReference::Xor:
    case TruthReference::Nand:
    case TruthReference::Nor:
    case TruthReference::Xnor:
      return 2;
  }
  return 0;
}

namespace {

bool reference_value(TruthReference ref, bool x, bool y) {
  switch (ref) {
    case TruthReference::Buffer: return x;
    case TruthReference::Inverter: return !x;
    case TruthReference::And: return x && y;
    case TruthReference::Or: return x || y;
    case TruthReference::Xor: return x != y;
    case TruthReference::Nand: return !(x && y);
    case TruthReference::Nor: return !(x || y);
    case TruthReference::Xnor: return x == y;
  }
  return false;
}

}  // namespace

bool truth_matches(const BoolExpression& expr, std::span<const std::string> inputs, TruthReference ref) {
  const std::size_t n = truth_reference_inputs(ref);
  if (inputs.size() != n) return false;
  bool values[2] = {false, false};
  for (std::size_t row = 0; row < (std::size_t{1} << n); ++row) {
    for (std::size_t i = 0; i < n; ++i) values[i] = ((row >> i) & 1U) != 0;
    auto got = evaluate_expression(expr, inputs, std::span<const bool>(values, n));
    if (!got || *got != reference_value(ref, values[0], values[1])) return false;
  }
  return true;
}

}  // namespace quor_rtl_engine::mapping
