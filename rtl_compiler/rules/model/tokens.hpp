#pragma once
// Token lists of a syntax node: what the lint model and the rules read when
// they need the words of a construct rather than its shape.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::rules::model::tokens {

using cst::NodeId;
using lex::TokenId;

// An identifier copied out of the unit, with the span of its token.
struct Ident {
  std::string text;
  source::PSpan span;
  friend bool operator==(const Ident&, const Ident&) = default;
};

// Appends every token below the node, trivia included, in source order.
void tokens_of(const cst::Cst& tree, NodeId node, std::vector<TokenId>& out);

// The texts of the node's keyword tokens, in order.
std::vector<std::string_view> keyword_texts(const source::SourceMap& src, const lex::TokenStream& toks,
                                            const cst::Cst& tree, NodeId node);

// The first identifier token anywhere below the node.
std::optional<Ident> first_ident(const source::SourceMap& src, const lex::TokenStream& toks,
                                 const cst::Cst& tree, NodeId node);

// The punctuators among the node's own tokens (not those of child nodes).
std::vector<lex::Punct> direct_puncts(const lex::TokenStream& toks, const cst::Cst& tree, NodeId node);

}  // namespace quor_rtl_compiler::rules::model::tokens
