#pragma once
// Construct shape validators: whether the concrete syntax of a statement,
// path, expression form, class construct or constraint has one of the shapes
// the checker models. Each is a pure function of one unit's tree and tokens;
// a shape it does not recognise is answered false (or counted unmodelled).
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::coverage {

using cst::NodeId;
using cst::NodeKind;
using lex::TokenId;

// A token kind: the category and, for keywords, punctuators and numbers,
// which one.
struct TokenKindSpec {
  lex::TokenKind kind = lex::TokenKind::Ident;
  lex::KeywordCode keyword = lex::kNotKeyword;
  lex::Punct punct = lex::Punct::Error;
  lex::NumberKind number = lex::NumberKind::Integer;

  static TokenKindSpec kw(lex::KeywordCode k) { return {lex::TokenKind::Keyword, k, lex::Punct::Error, {}}; }
  static TokenKindSpec p(lex::Punct p) { return {lex::TokenKind::Punct, lex::kNotKeyword, p, {}}; }
  static TokenKindSpec cat(lex::TokenKind k) { return {k, lex::kNotKeyword, lex::Punct::Error, {}}; }
  bool matches(const lex::Token& t) const;
};

// (modelled, unmodelled)
using ItemCounts = std::pair<std::uint32_t, std::uint32_t>;

bool is_coverage_expr_kind(NodeKind k);
bool is_procedural_item_kind(NodeKind k);

bool direct_has_kind(const cst::Cst& t, const lex::TokenStream& ts, NodeId n, const TokenKindSpec& k);
std::uint32_t direct_token_count(const cst::Cst& t, const lex::TokenStream& ts, NodeId n, const TokenKindSpec& k);
std::uint32_t direct_child_expr_count(const cst::Cst& t, NodeId n);
std::vector<TokenId> subtree_significant_token_ids(const cst::Cst& t, const lex::TokenStream& ts, NodeId n);
bool hierarchical_path_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n);
bool balanced_parenthesized_tail(const lex::TokenStream& ts, std::span<const TokenId> toks);
bool balanced_delimited_tail(const lex::TokenStream& ts, std::span<const TokenId> toks);
std::vector<bool> statement_groups(const cst::Cst& t, const lex::TokenStream& ts, NodeId n, std::uint32_t start);
bool procedural_item_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n);
bool procedural_list_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n);
bool event_control_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n);
bool assertion_has_terminating_action(const cst::Cst& t, const lex::TokenStream& ts, NodeId n);
bool ordinary_nonansi_formal_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n);
bool update_expr_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, const source::SourceMap& map, NodeId n);
bool with_expr_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, const source::SourceMap& map, NodeId n);
bool randomize_with_expr_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n);
bool streaming_concat_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId n);

// Class and constraint constructs.
bool class_header_valid(const cst::Cst& t, const lex::TokenStream& ts, const source::SourceMap& map, NodeId decl);
bool class_type_ref_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId ref);
ItemCounts class_member_items(const cst::Cst& t, const lex::TokenStream& ts, const source::SourceMap& map,
                              NodeId body);
bool class_subroutine_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId decl);
bool class_subroutine_formal_list_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId list);
bool class_subroutine_formal_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId formal);
ItemCounts class_subroutine_body_items(const cst::Cst& t, const lex::TokenStream& ts, NodeId body);
ItemCounts constraint_direct_items(const cst::Cst& t, const lex::TokenStream& ts, NodeId container);
bool constraint_container_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId container);
bool constraint_item_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId item);
bool constraint_branch_shape_valid(const cst::Cst& t, const lex::TokenStream& ts, NodeId branch);

// Subtree tests shared by the validators and the collection.
bool subtree_clean(const cst::Cst& t, NodeId n);        // no Error, no Unsupported
bool subtree_error_free(const cst::Cst& t, NodeId n);   // no Error

}  // namespace quor_rtl_compiler::coverage
