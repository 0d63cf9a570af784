#pragma once
// The grammar routines of the recursive-descent parser. Each takes the
// parser positioned at the construct's first significant token and builds
// its nodes; none returns an error.
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "rtl_compiler/parse/parser.hpp"

namespace quor_rtl_compiler::parse {

namespace recover {
const std::bitset<lex::kNotKeyword + 1>& item_keywords();
const std::bitset<lex::kNotKeyword + 1>& statement_keywords();

// The items of a comma-separated list, up to `close` (left for the caller).
// An item that consumes nothing is recovered from as `what`, so a stray token
// cannot stall the loop; a missing ',' ends the list.
template <class Item>
void comma_items(Parser& p, Punct close, std::string_view what, Item&& item) {
  while (!p.done() && !p.at_p(close)) {
    const std::uint32_t m = p.mark();
    item();
    if (p.mark() == m) recover(p, SyncSet::List, what);
    if (!p.eat_p(Punct::Comma)) break;
  }
}
}  // namespace recover

namespace stmt {

// The body a statement belongs to; bounded bodies know their end keyword.
struct StmtMode {
  enum class Kind : std::uint8_t { Procedural, ClassMethod, Subroutine };
  Kind kind = Kind::Procedural;
  KeywordCode end_kw = lex::kNotKeyword;

  static StmtMode procedural() { return {}; }
  static StmtMode class_method(KeywordCode end) { return {Kind::ClassMethod, end}; }
  static StmtMode subroutine(KeywordCode end) { return {Kind::Subroutine, end}; }
  bool bounded() const { return kind != Kind::Procedural; }
  bool at_body_boundary(const Parser& p) const;
};

bool is_body_boundary_kw(KeywordCode k);
void parse_stmt_mode(Parser& p, StmtMode mode);
void parse_required_stmt_mode(Parser& p, StmtMode mode);
void parse_stmt_or_decl(Parser& p, StmtMode mode);
bool at_stmt_or_decl_item(const Parser& p, StmtMode mode);
void parse_for_init(Parser& p);
void parse_for_step(Parser& p);
void parse_assign_or_call(Parser& p);
// parse_postfix_inner with the class-method choices of a statement operand.
void parse_operand(Parser& p);

// Bodies and class-only statements.
struct ForeachHeaderLayout {
  std::uint32_t array_len = 0;
  std::vector<bool> slots;
};
bool class_hierarchical_path_valid(const Parser& p, std::uint32_t first, std::uint32_t end);
void parse_class_event_trigger(Parser& p, KeywordCode end_kw);
std::optional<ForeachHeaderLayout> foreach_header_layout(const Parser& p);
bool direct_subroutine_foreach_header(const Parser& p);
void parse_foreach(Parser& p, StmtMode mode);
bool class_subroutine_delimiters_balanced(const Parser& p, KeywordCode end_kw);
void parse_bounded_subroutine_body(Parser& p, StmtMode mode);
void parse_malformed_class_subroutine_body(Parser& p, KeywordCode end_kw);
void parse_quiet_unsupported_stmt(Parser& p, StmtMode mode);
void parse_bounded_unsupported_stmt(Parser& p, StmtMode mode);

}  // namespace stmt

namespace expr {
bool at_expr_start(const Parser& p);
void parse_expr_bp(Parser& p, std::uint8_t min_bp);
void parse_unary(Parser& p);
void parse_postfix_inner(Parser& p, bool updates, bool class_lvalue, std::uint8_t with_kind, bool randomize);
void parse_bracketed_select(Parser& p);
void parse_arg_list(Parser& p);
void parse_braced(Parser& p, bool pattern);
bool class_array_method_name(std::string_view name);
void parse_pattern(Parser& p);
// One delay value after "#" (a number, a time or a name).
void parse_delay_value(Parser& p);
std::uint8_t class_with_method_kind(const Parser& p, Punct open, bool name_required, bool randomize_name);
// Whether a class lvalue starts at token #n; the index after it.
std::optional<std::uint32_t> class_lvalue_end(const Parser& p, std::uint32_t n);
}  // namespace expr

namespace decl {
bool is_net_type_kw(KeywordCode k);
bool is_integer_type_kw(KeywordCode k);
bool is_builtin_type_kw(KeywordCode k);
bool is_data_type_start_kw(KeywordCode k);
bool at_data_type_start(const Parser& p);
bool at_user_type(const Parser& p);
bool at_any_type_start(const Parser& p);
bool at_user_type_decl(const Parser& p);
bool at_explicit_parameterized_class_type_decl(const Parser& p);
std::optional<std::uint32_t> after_builtin_type_lookahead(const Parser& p);
bool at_type_cast_start(const Parser& p);
bool at_lifetime_decl(const Parser& p);
bool at_var_decl_start(const Parser& p);
cst::NodeId parse_data_type(Parser& p);
void parse_unpacked_dims(Parser& p);
bool parse_declarator(Parser& p);
void parse_var_or_net_decl(Parser& p);
void parse_param_decl(Parser& p, bool in_port_list);
void parse_typedef(Parser& p);
void parse_genvar_decl(Parser& p);
void parse_import(Parser& p);
// "virtual [interface] name [#(...)] [.modport]", kept unmodelled.
void virtual_interface_type(Parser& p);
// Index after a balanced group opened at token #i (lookahead), if it closes.
std::optional<std::uint32_t> skip_group_ahead(const Parser& p, std::uint32_t i);
}  // namespace decl

namespace sva {
void parse_assertion_mode(Parser& p, stmt::StmtMode mode);
void parse_action_block(Parser& p, stmt::StmtMode mode);
void parse_sva_decl(Parser& p, NodeKind kind, KeywordCode open, KeywordCode close);
void parse_default_clocking(Parser& p);
void parse_default_disable_iff(Parser& p);
void parse_property_spec_mode(Parser& p, stmt::StmtMode mode);
void parse_property_expr_mode(Parser& p, stmt::StmtMode mode);
}  // namespace sva

namespace module {
void parse_source_text(Parser& p);
void parse_attr(Parser& p);
void parse_interface(Parser& p);
void parse_param_port_list(Parser& p);
void parse_port_list(Parser& p);
void parse_nonansi_port_decl(Parser& p);
void parse_modport(Parser& p);
void parse_module_item(Parser& p);
bool at_instance(const Parser& p);
void parse_instance(Parser& p);
void parse_cont_assign(Parser& p);
void parse_proc_block(Parser& p);
void parse_event_control(Parser& p);
void parse_generate_region(Parser& p);
void parse_generate_block(Parser& p);
void parse_generate_if(Parser& p);
void parse_generate_for(Parser& p);
void parse_generate_case(Parser& p);
void parse_class(Parser& p);
bool parse_class_type_ref(Parser& p, bool base_args);
void parse_class_type_arg_list(Parser& p);
bool class_subroutine_header_delimiters_balanced(const Parser& p, std::uint32_t first);
bool at_class_method_definition(const Parser& p, std::uint32_t first);
void parse_class_method_definition(Parser& p);
void parse_subroutine(Parser& p);
void parse_malformed_class_subroutine_header(Parser& p);
void parse_class_subroutine_formals(Parser& p);
void parse_subroutine_nonansi_formal(Parser& p);
// Small shared steps: a node of one token, an optional ":" label, a port
// direction keyword ahead.
void one_token_node(Parser& p, NodeKind kind);
void eat_end_label(Parser& p);
bool at_direction_kw(const Parser& p);
}  // namespace module

}  // namespace quor_rtl_compiler::parse
