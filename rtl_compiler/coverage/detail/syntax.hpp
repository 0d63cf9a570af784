#pragma once
// Small syntax helpers of the coverage collection and its validators.
#include <string_view>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"

namespace quor_rtl_compiler::coverage::detail {

// The code of a reserved word, found when the program is compiled.
consteval lex::KeywordCode kw(std::string_view word) {
  for (std::size_t i = 0; i < lex::kKeywords.size(); ++i) {
    if (lex::kKeywords[i] == word) return static_cast<lex::KeywordCode>(i);
  }
  throw "not a keyword";
}

inline std::vector<cst::NodeId> child_nodes(const cst::Cst& t, cst::NodeId n) {
  std::vector<cst::NodeId> out;
  for (const cst::Child& c : t.child_tokens(n)) {
    if (c.is_node()) out.push_back(c.id);
  }
  return out;
}

inline std::vector<lex::TokenId> direct_tokens_of(const cst::Cst& t, cst::NodeId n) {
  std::vector<lex::TokenId> out;
  for (const cst::Child& c : t.child_tokens(n)) {
    if (c.is_token()) out.push_back(c.id);
  }
  return out;
}

inline std::vector<lex::TokenId> direct_significant(const cst::Cst& t, const lex::TokenStream& ts, cst::NodeId n) {
  std::vector<lex::TokenId> out;
  for (const cst::Child& c : t.child_tokens(n)) {
    if (c.is_token() && !lex::is_trivia(ts.tokens[c.id].kind)) out.push_back(c.id);
  }
  return out;
}

inline bool has_kw(const cst::Cst& t, const lex::TokenStream& ts, cst::NodeId n, lex::KeywordCode k) {
  for (const cst::Child& c : t.child_tokens(n)) {
    if (c.is_token() && ts.tokens[c.id].is_kw(k)) return true;
  }
  return false;
}

inline bool has_p(const cst::Cst& t, const lex::TokenStream& ts, cst::NodeId n, lex::Punct p) {
  for (const cst::Child& c : t.child_tokens(n)) {
    if (c.is_token() && ts.tokens[c.id].is(p)) return true;
  }
  return false;
}

inline std::uint32_t count_p(const cst::Cst& t, const lex::TokenStream& ts, cst::NodeId n, lex::Punct p) {
  std::uint32_t k = 0;
  for (const cst::Child& c : t.child_tokens(n)) {
    if (c.is_token() && ts.tokens[c.id].is(p)) ++k;
  }
  return k;
}

}  // namespace quor_rtl_compiler::coverage::detail
