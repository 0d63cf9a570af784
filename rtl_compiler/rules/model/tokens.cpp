#include "rtl_compiler/rules/model/tokens.hpp"

#include <utility>

namespace quor_rtl_compiler::rules::model::tokens {

void tokens_of(const cst::Cst& tree, NodeId node, std::vector<TokenId>& out) {
  // Explicit stack of (node, next child): deep expressions must not recurse.
  std::vector<std::pair<NodeId, std::size_t>> walk{{node, 0}};
  while (!walk.empty()) {
    auto& [n, i] = walk.back();
    const auto kids = tree.child_tokens(n);
    if (i == kids.size()) {
      walk.pop_back();
      continue;
    }
    const cst::Child c = kids[i++];
    if (c.is_node()) {
      walk.emplace_back(c.id, 0);
    } else {
      out.push_back(c.id);
    }
  }
}

std::vector<std::string_view> keyword_texts(const source::SourceMap& src, const lex::TokenStream& toks,
                                            const cst::Cst& tree, NodeId node) {
  std::vector<TokenId> ids;
  tokens_of(tree, node, ids);
  std::vector<std::string_view> out;
  for (TokenId t : ids) {
    if (toks.tokens[t].kind == lex::TokenKind::Keyword) out.push_back(toks.text(src, t));
  }
  return out;
}

std::optional<Ident> first_ident(const source::SourceMap& src, const lex::TokenStream& toks,
                                 const cst::Cst& tree, NodeId node) {
  std::vector<TokenId> ids;
  tokens_of(tree, node, ids);
  for (TokenId t : ids) {
    const lex::Token& tok = toks.tokens[t];
    if (tok.kind == lex::TokenKind::Ident) return Ident{std::string(toks.text(src, t)), tok.span};
  }
  return std::nullopt;
}

std::vector<lex::Punct> direct_puncts(const lex::TokenStream& toks, const cst::Cst& tree, NodeId node) {
  std::vector<lex::Punct> out;
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (c.is_token() && toks.tokens[c.id].kind == lex::TokenKind::Punct) out.push_back(toks.tokens[c.id].punct());
  }
  return out;
}

}  // namespace quor_rtl_compiler::rules::model::tokens
