#include "rtl_compiler/rules/model/opaque.hpp"

#include <algorithm>
#include <array>
#include <ranges>

#include "rtl_compiler/rules/model/tokens.hpp"

namespace quor_rtl_compiler::rules::model::opaque {

namespace {

using K = cst::NodeKind;

// Constructs whose meaning the model does not need in order to be sound
// about the rest of the module: declarations of code, verification and
// simulation-only statements.
constexpr std::array<std::string_view, 30> kToleratedHeads{
    "function", "task",     "static",  "automatic", "extern",   "property",  "sequence", "assert",
    "assume",   "cover",    "restrict", "covergroup", "clocking", "specify", "specparam", "timeunit",
    "timeprecision", "fork", "wait",   "disable",   "foreach",  "force",     "release",  "deassign",
    "bind",     "alias",    "nettype", "modport",   "default",  "virtual",
};

bool has_subroutine_ancestor(const cst::Cst& tree, cst::NodeId node) {
  for (auto p = tree.node(node).parent_id(); p; p = tree.node(*p).parent_id()) {
    if (tree.node(*p).kind == K::SubroutineDecl) return true;
  }
  return false;
}

bool is_tolerated(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                  cst::NodeId node) {
  if (has_subroutine_ancestor(tree, node)) return true;
  const auto parent = tree.node(node).parent_id();
  const K pk = parent ? tree.node(*parent).kind : K::SourceText;
  if (parent && (pk == K::PropertyDecl || pk == K::SequenceDecl || pk == K::DefaultClocking)) return true;
  if (parent && pk == K::ClassDecl) return false;
  const auto head = opaque_head(src, toks, tree, node);
  return head && std::ranges::find(kToleratedHeads, *head) != kToleratedHeads.end();
}

}  // namespace

std::optional<std::string_view> opaque_head(const source::SourceMap& src, const lex::TokenStream& toks,
                                            const cst::Cst& tree, cst::NodeId node) {
  std::vector<lex::TokenId> ids;
  tokens::tokens_of(tree, node, ids);
  for (lex::TokenId t : ids) {
    const lex::Token& tok = toks.tokens[t];
    if (lex::is_trivia(tok.kind)) continue;
    if (tok.kind == lex::TokenKind::Keyword) return toks.text(src, t);
    return std::nullopt;
  }
  return std::nullopt;
}

PoisonCost poison_cost(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                       cst::NodeId root) {
  PoisonCost cost;
  std::optional<std::string> first_detail;
  bool error_seen = false;
  std::vector<cst::NodeId> stack{root};
  while (!stack.empty()) {
    const cst::NodeId n = stack.back();
    stack.pop_back();
    switch (tree.node(n).kind) {
      case K::ClassDecl:
        if (!first_detail) first_detail = "class";
        break;
      case K::Error:
        error_seen = true;
        break;
      case K::Unsupported:
        if (is_tolerated(src, toks, tree, n)) {
          std::vector<lex::TokenId> ids;
          tokens::tokens_of(tree, n, ids);
          for (lex::TokenId t : ids) {
            if (toks.tokens[t].kind == lex::TokenKind::Ident) cost.opaque_names.emplace(toks.text(src, t));
          }
        } else if (!first_detail) {
          const auto head = opaque_head(src, toks, tree, n);
          first_detail = head ? std::string(*head) : std::string("an unmodelled construct");
        }
        break;
      default: {
        const auto kids = tree.child_tokens(n);
        for (const cst::Child& c : kids | std::views::reverse) {
          if (c.is_node()) stack.push_back(c.id);
        }
        break;
      }
    }
  }
  if (error_seen) cost.reasons.push_back(Suppression::plain("parse-error"));
  if (first_detail) cost.reasons.push_back(Suppression::with_detail("unsupported-construct", std::move(*first_detail)));
  return cost;
}

std::vector<Suppression> poison_reasons(const cst::Cst& tree, cst::NodeId node) {
  bool error = false;
  bool unsupported = false;
  for (cst::NodeId n : tree.descendants(node)) {
    error = error || tree.node(n).kind == K::Error;
    unsupported = unsupported || tree.node(n).kind == K::Unsupported;
  }
  std::vector<Suppression> out;
  if (error) out.push_back(Suppression::plain("parse-error"));
  if (unsupported) out.push_back(Suppression::plain("unsupported-construct"));
  return out;
}

}  // namespace quor_rtl_compiler::rules::model::opaque
