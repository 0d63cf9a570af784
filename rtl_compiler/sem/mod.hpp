#pragma once
// Shared helpers of the semantic analysis: the read-only view over one unit
// that every width and constant computation takes, the syntax-tree helpers
// and the matching of call arguments to formals.
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/sem/scope.hpp"
#include "rtl_compiler/sem/ty.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::sem {

using lex::TokenId;

namespace width {
struct Memo;
}

struct SemView {
  const source::SourceMap* src = nullptr;
  const lex::TokenStream* tokens = nullptr;
  const cst::Cst* cst = nullptr;
  const ScopeTree* scopes = nullptr;
  const std::vector<StructInfo>* structs = nullptr;
  // Values standing for names in one instance context; the last entry wins.
  std::span<const std::pair<std::string, i128>> overrides;
  // A constant operand contributes only the bits its value needs.
  bool narrow_constants = false;
  // Optional: remembered self-determined types for this very view (see
  // width::Memo). A copy that changes overrides or narrowing must drop it.
  width::Memo* width_memo = nullptr;

  // Whether the node or one of its ancestors is poison (the tree's own
  // index answers without walking up).
  bool is_poisoned(NodeId node) const { return cst->is_poisoned(node).has_value(); }

  // The node's text with surrounding white space removed.
  std::string_view node_text(NodeId node) const;
  // Bit width of an assignment target's self-determined type.
  Width lvalue_width(NodeId node) const;
  std::string_view token_text(TokenId t) const { return tokens->text(*src, t); }
};

// The actual arguments of one call: wholly positional or wholly named.
struct CallArgs {
  using Positional = std::vector<NodeId>;
  using Named = std::map<std::string, NodeId, std::less<>>;
  std::variant<Positional, Named> args;

  bool is_positional() const { return std::holds_alternative<Positional>(args); }
  const Positional* positional() const { return std::get_if<Positional>(&args); }
  const Named* named() const { return std::get_if<Named>(&args); }
  // One expression per formal, in formal order, when every formal is matched.
  std::optional<std::vector<NodeId>> ordered(std::span<const std::string> formals) const;
};

bool is_sem_expr_kind(cst::NodeKind k);

std::vector<TokenId> direct_tokens(const cst::Cst& tree, const lex::TokenStream& tokens, NodeId node);
std::vector<NodeId> child_nodes(const cst::Cst& tree, NodeId node);
std::vector<NodeId> child_exprs(const cst::Cst& tree, NodeId node);
std::optional<std::string> direct_ident(const source::SourceMap& src, const lex::TokenStream& tokens,
                                        const cst::Cst& tree, NodeId node);
std::optional<TokenId> first_ident_token(std::span<const TokenId> toks, const lex::TokenStream& tokens);
bool is_context_independent(const cst::Cst& tree, NodeId node);
std::optional<CallArgs> actual_args(const source::SourceMap& src, const lex::TokenStream& tokens,
                                    const cst::Cst& tree, NodeId arglist);
// Adds every property, sequence and action block among `nodes`, with all
// their descendants, to `out`.
void assertion_region_nodes(const cst::Cst& tree, std::span<const NodeId> nodes, std::set<NodeId>& out);
// Keeps the variable declarators whose span equals `span`, in place.
std::vector<NodeId> declarators_with_span(std::vector<NodeId> nodes, const cst::Cst& tree, source::PSpan span);

}  // namespace quor_rtl_compiler::sem
