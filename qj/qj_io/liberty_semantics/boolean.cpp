#include "qj/qj_io/liberty_semantics/boolean.hpp"

namespace qj_io::liberty_semantics {
namespace {

using namespace boolean_node;

bool is_function_space(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_identifier_byte(unsigned char c) {
  return is_letter(c) || (c >= '0' && c <= '9') || c == '$' || c == '.' || c == '/' || c == '[' || c == ']' ||
         c == '_';
}

LibertyBooleanExpressionV1 binary(BooleanTokenKind op, LibertyBooleanExpressionV1 l, LibertyBooleanExpressionV1 r) {
  switch (op) {
    case BooleanTokenKind::And:
      return {And{BooleanChild(std::move(l)), BooleanChild(std::move(r))}};
    case BooleanTokenKind::Or:
      return {Or{BooleanChild(std::move(l)), BooleanChild(std::move(r))}};
    default:
      return {Xor{BooleanChild(std::move(l)), BooleanChild(std::move(r))}};
  }
}

}  // namespace

std::expected<std::vector<BooleanToken>, std::string> boolean_tokens(std::string_view text) {
  if (text.empty() || text.size() > kMaxFunctionBytes) {
    return std::unexpected(std::string("Boolean function exceeds the bounded ASCII contract"));
  }
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) > 127) {
      return std::unexpected(std::string("Boolean function exceeds the bounded ASCII contract"));
    }
  }
  std::vector<BooleanToken> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_function_space(c)) {
      ++i;
      continue;
    }
    BooleanToken t;
    if (c == '!' || c == '~') {
      t.kind = BooleanTokenKind::Not;
      ++i;
    } else if (c == '&' || c == '*') {
      t.kind = BooleanTokenKind::And;
      ++i;
    } else if (c == '+' || c == '|') {
      t.kind = BooleanTokenKind::Or;
      ++i;
    } else if (c == '^') {
      t.kind = BooleanTokenKind::Xor;
      ++i;
    } else if (c == '(') {
      t.kind = BooleanTokenKind::LeftParen;
      ++i;
    } else if (c == ')') {
      t.kind = BooleanTokenKind::RightParen;
      ++i;
    } else if (c == '0' || c == '1') {
      t.kind = BooleanTokenKind::Constant;
      t.value = c == '1';
      ++i;
    } else if (is_letter(c) || c == '_' || c == '$') {
      std::size_t end = i + 1;
      while (end < text.size() && is_identifier_byte(static_cast<unsigned char>(text[end]))) ++end;
      std::string_view name = text.substr(i, end - i);
      if (!is_liberty_identifier(name)) return std::unexpected(invalid_label("Boolean variable").display());
      t.kind = BooleanTokenKind::Identifier;
      t.text = std::string(name);
      i = end;
    } else {
      return std::unexpected(std::string("unsupported Boolean function token"));
    }
    out.push_back(std::move(t));
    if (out.size() > kMaxFunctionTokens) {
      return std::unexpected(std::string("Boolean token count exceeds the bounded limit"));
    }
  }
  return out;
}

BooleanParser::Parsed BooleanParser::node(LibertyBooleanExpressionV1 built) {
  if (nodes_ >= kMaxFunctionNodes) return std::unexpected(std::string("Boolean node count exceeds the bounded limit"));
  ++nodes_;
  return built;
}

BooleanParser::Parsed BooleanParser::parse_binary(std::uint64_t depth, BooleanTokenKind op,
                                                  Parsed (BooleanParser::*next)(std::uint64_t)) {
  auto left = (this->*next)(depth + 1);
  if (!left) return left;
  while (cursor_ < tokens_.size() && tokens_[cursor_].kind == op) {
    ++cursor_;
    auto right = (this->*next)(depth + 1);
    if (!right) return right;
    auto made = node(binary(op, std::move(*left), std::move(*right)));
    if (!made) return made;
    left = std::move(made);
  }
  return left;
}

BooleanParser::Parsed BooleanParser::parse_or(std::uint64_t depth) {
  return parse_binary(depth, BooleanTokenKind::Or, &BooleanParser::parse_xor);
}
BooleanParser::Parsed BooleanParser::parse_xor(std::uint64_t depth) {
  return parse_binary(depth, BooleanTokenKind::Xor, &BooleanParser::parse_and);
}
BooleanParser::Parsed BooleanParser::parse_and(std::uint64_t depth) {
  return parse_binary(depth, BooleanTokenKind::And, &BooleanParser::parse_unary);
}

BooleanParser::Parsed BooleanParser::parse_unary(std::uint64_t depth) {
  if (depth > kMaxFunctionDepth) return std::unexpected(std::string("Boolean function nesting exceeds the bounded limit"));
  if (cursor_ >= tokens_.size()) return std::unexpected(std::string("Boolean function ended unexpectedly"));
  BooleanToken& t = tokens_[cursor_];
  switch (t.kind) {
    case BooleanTokenKind::Not: {
      ++cursor_;
      auto operand = parse_unary(depth + 1);
      if (!operand) return operand;
      return node({Not{BooleanChild(std::move(*operand))}});
    }
    case BooleanTokenKind::LeftParen: {
      ++cursor_;
      auto inner = parse_or(depth + 1);
      if (!inner) return inner;
      if (cursor_ >= tokens_.size() || tokens_[cursor_].kind != BooleanTokenKind::RightParen) {
        return std::unexpected(std::string("Boolean function is missing `)`"));
      }
      ++cursor_;
      return inner;
    }
    case BooleanTokenKind::Constant:
      ++cursor_;
      return node({Constant{t.value}});
    case BooleanTokenKind::Identifier:
      ++cursor_;
      return node({Variable{std::move(t.text)}});
    case BooleanTokenKind::And:
    case BooleanTokenKind::Or:
    case BooleanTokenKind::Xor:
    case BooleanTokenKind::RightParen:
      break;
  }
  return std::unexpected(std::string("expected Boolean variable or constant"));
}

std::expected<LibertyBooleanExpressionV1, std::string> parse_boolean_function(std::string_view text) {
  auto tokens = boolean_tokens(text);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  if (tokens->empty()) return std::unexpected(std::string("Boolean function is empty"));
  BooleanParser p(std::move(*tokens));
  auto tree = p.parse_or(0);
  if (!tree) return tree;
  if (!p.at_end()) return std::unexpected(std::string("unsupported token follows Boolean function"));
  return tree;
}

void append_boolean_string(std::string& out, const LibertyBooleanExpressionV1& e) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, Constant>) {
          out += n.value ? '1' : '0';
        } else if constexpr (std::is_same_v<N, Variable>) {
          out += n.name;
        } else if constexpr (std::is_same_v<N, Not>) {
          out += "!(";
          append_boolean_string(out, n.expression.get());
          out += ')';
        } else {
          constexpr std::string_view op = std::is_same_v<N, And> ? " & " : std::is_same_v<N, Or> ? " | " : " ^ ";
          out += '(';
          append_boolean_string(out, n.left.get());
          out += op;
          append_boolean_string(out, n.right.get());
          out += ')';
        }
      },
      e.node);
}

std::string boolean_string(const LibertyBooleanExpressionV1& e) {
  std::string out;
  append_boolean_string(out, e);
  return out;
}

LibertyResult<void> validate_boolean(const LibertyBooleanExpressionV1& e, std::uint64_t depth, std::uint64_t& nodes,
                                     std::set<std::string>& names) {
  if (depth > kMaxFunctionDepth) {
    return std::unexpected(LibertySemanticError::invalid("Boolean expression depth exceeds the bounded limit"));
  }
  if (nodes >= kMaxFunctionNodes) {
    return std::unexpected(LibertySemanticError::invalid("Boolean node count exceeds the bounded limit"));
  }
  ++nodes;
  return std::visit(
      [&](const auto& n) -> LibertyResult<void> {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, Constant>) {
          return {};
        } else if constexpr (std::is_same_v<N, Variable>) {
          if (!is_liberty_identifier(n.name)) return std::unexpected(invalid_label("Boolean variable"));
          names.insert(n.name);
          return {};
        } else if constexpr (std::is_same_v<N, Not>) {
          return validate_boolean(n.expression.get(), depth + 1, nodes, names);
        } else {
          if (auto l = validate_boolean(n.left.get(), depth + 1, nodes, names); !l) return l;
          return validate_boolean(n.right.get(), depth + 1, nodes, names);
        }
      },
      e.node);
}

}  // namespace qj_io::liberty_semantics
