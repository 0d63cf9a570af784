#pragma once
// The few token facts the node rules read off a node's own tokens: its first
// punctuator (the operator of an expression), its keywords, its first
// significant token. Trivia never counts.
#include <optional>
#include <string_view>
#include <vector>

#include "rtl_compiler/rules/ctx.hpp"

namespace quor_rtl_compiler::rules::lints::detail {

using cst::NodeId;
using lex::TokenId;

// The node's first own token that is a punctuator.
inline std::optional<TokenId> first_punct(const ctx::Ctx& c, NodeId node) {
  for (const cst::Child& ch : c.tree().child_tokens(node)) {
    if (ch.is_token() && c.tokens().tokens[ch.id].kind == lex::TokenKind::Punct) return ch.id;
  }
  return std::nullopt;
}

// The spelling of the node's first own punctuator; empty when it has none.
inline std::string_view operator_text(const ctx::Ctx& c, NodeId node) {
  const auto t = first_punct(c, node);
  return t ? lex::punct_text(c.tokens().tokens[*t].punct()) : std::string_view{};
}

// The node's own keyword tokens, in order.
inline std::vector<TokenId> direct_keywords(const ctx::Ctx& c, NodeId node) {
  std::vector<TokenId> out;
  for (const cst::Child& ch : c.tree().child_tokens(node)) {
    if (ch.is_token() && c.tokens().tokens[ch.id].kind == lex::TokenKind::Keyword) out.push_back(ch.id);
  }
  return out;
}

// The node's first own token that is not trivia.
inline std::optional<TokenId> first_significant(const ctx::Ctx& c, NodeId node) {
  for (const cst::Child& ch : c.tree().child_tokens(node)) {
    if (ch.is_token() && !lex::is_trivia(c.tokens().tokens[ch.id].kind)) return ch.id;
  }
  return std::nullopt;
}

// The text without the white space around it.
inline std::string_view trim_blanks(std::string_view s) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

inline std::string_view text_of(const ctx::Ctx& c, TokenId t) { return c.tokens().text(c.src(), t); }
inline source::PSpan span_of(const ctx::Ctx& c, TokenId t) { return c.tokens().tokens[t].span; }

}  // namespace quor_rtl_compiler::rules::lints::detail
