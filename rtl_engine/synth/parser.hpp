#pragma once
// The synthesis parser: one cursor over one expanded token stream, with the
// module, generate, instance, procedural and expression grammars as members.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/error.hpp"
#include "rtl_engine/synth/token.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxExpressionDepth = 256;
inline constexpr std::uint64_t kMaxCastDepth = 32;
inline constexpr std::uint64_t kMaxReplicationCount = 65536;
inline constexpr std::uint64_t kMaxConstantWidth = 256;
inline constexpr std::uint64_t kMaxPackedWidth = 65536;
inline constexpr std::uint64_t kMaxGenerateDepth = 64;
inline constexpr std::uint64_t kMaxBundleModules = 65536;
inline constexpr std::uint64_t kMaxFlattenedCount = 1000000;

// An unsupported-construct error at a constant literal, worded
// "<kind word> initializer <message>".
SynthError constant_literal_error(const Token& token, ConstantKind context, std::string_view message);

class Parser {
 public:
  Parser(std::string path, const TokenList& tokens, std::uint64_t stream_index)
      : path_(std::move(path)), tokens_(tokens), stream_index_(stream_index) {}

  // Whole stream.
  SynthResult<std::vector<ModuleAst>> parse_modules_with_limit(std::uint64_t prior_module_count);

  // Shared declaration parsers.
  SynthResult<std::vector<SignalDecl>> parse_internal_declaration();
  SynthResult<ScalarConstantDecl> parse_scalar_constant_declaration(bool is_localparam, char terminator);
  SynthResult<std::pair<std::uint64_t, std::optional<DeferredPackedWidth>>> parse_signal_range_width();
  SynthResult<std::uint64_t> parse_static_range_width_after_open();

  // Structural constructs.
  SynthResult<GenerateConstruct> parse_generate_construct(std::uint64_t depth);
  SynthResult<GenerateBlock> parse_generate_block(std::uint64_t depth);
  SynthResult<ModuleInstance> parse_instance();

  // Statements.
  SynthResult<Assignment> parse_assignment();
  SynthResult<std::vector<Assignment>> parse_always_comb();
  SynthResult<std::vector<Assignment>> parse_always_ff();

  // Expressions.
  SynthResult<Expr> parse_ternary(std::uint64_t depth);
  SynthResult<LocalparamExpr> parse_localparam_ternary(std::uint64_t depth, ConstantKind context);

  // Cursor.
  std::size_t pos() const { return pos_; }
  void set_pos(std::size_t p) { pos_ = p; }
  bool at_end() const { return pos_ >= tokens_.size(); }
  const Token* peek(std::size_t ahead = 0) const {
    return pos_ + ahead < tokens_.size() ? &tokens_[pos_ + ahead] : nullptr;
  }
  bool peek_word(std::string_view text) const;
  bool peek_identifier() const;
  bool peek_symbol(char c) const;
  SynthStatus expect_word(std::string_view text);
  SynthStatus expect_symbol(char c);
  SynthResult<std::string> take_identifier();
  SynthResult<std::uint64_t> take_usize_literal();
  bool consume_symbol_pair(char a, char b);
  bool consume_symbol_triple(char a, char b, char c);
  bool consume_single_symbol(char c);

  SynthError parse_here(std::string message) const;
  SynthError parse_at(const Token& token, std::string message) const;
  SynthError unsupported_here(std::string message) const;
  SynthError unsupported_at(const Token& token, std::string message) const;
  SynthStatus check_expression_parse_depth(std::uint64_t depth) const;

  // Operator tallies of the full grammar.
  std::uint64_t case_equality_count = 0;
  std::uint64_t unary_arithmetic_count = 0;
  std::uint64_t multiplication_count = 0;
  std::uint64_t division_count = 0;
  std::uint64_t modulo_count = 0;
  std::uint64_t xnor_count = 0;
  std::uint64_t shift_count = 0;
  std::uint64_t next_generate_ordinal = 1;

 private:
  bool adjacent(std::size_t first, std::size_t count) const;
  bool symbol_at(std::size_t index, char c) const;

  // Full grammar levels: the ten binary levels share one function. The
  // helpers marked noinline keep the recursion path's frames small.
  enum class Prefix : std::uint8_t {
    None, NandReduce, NorReduce, XnorReduce, AndReduce, OrReduce, XorReduce, LogicalNot, BitNot, Plus, Negate
  };
  [[gnu::noinline]] SynthError depth_error_here() const;
  [[gnu::noinline]] SynthError expected_symbol_error(char c) const;
  [[gnu::noinline]] SynthResult<Expr> parse_conditional_tail(std::uint64_t depth, Expr cond);
  SynthResult<Expr> parse_binary(std::uint64_t depth);
  [[gnu::noinline]] SynthResult<Expr> parse_operand(std::uint64_t depth);
  [[gnu::noinline]] SynthResult<Expr> parse_divisor_operand(std::uint64_t depth);
  Prefix match_prefix();
  [[gnu::noinline]] SynthResult<Expr> parse_prefixed(Prefix prefix, std::uint64_t depth);
  [[gnu::noinline]] SynthResult<Expr> parse_parenthesized(std::uint64_t depth);
  [[gnu::noinline]] SynthResult<Expr> read_wrapped_atom(std::size_t parens);
  [[gnu::noinline]] SynthResult<Expr> parse_primary_other(std::uint64_t depth);
  SynthResult<Expr> parse_power_tail(std::uint64_t depth, Expr base);
  SynthResult<Expr> parse_unary(std::uint64_t depth);
  SynthResult<Expr> parse_primary(std::uint64_t depth);
  SynthResult<std::pair<Expr, bool>> parse_divisor_power(std::uint64_t depth);
  SynthResult<Expr> classify_divisor(std::size_t start, Expr divisor, bool skipped);
  // Counts leading '(' up to the limit the depth leaves; errors when the run
  // passes it. Returns the run length and whether exactly one atom follows.
  SynthResult<std::pair<std::size_t, bool>> leading_parentheses(std::uint64_t depth);

  // Constant grammar levels: the eight binary levels share one function.
  [[gnu::noinline]] SynthResult<LocalparamExpr> parse_localparam_conditional_tail(std::uint64_t depth, ConstantKind ctx,
                                                                                 LocalparamExpr cond);
  SynthResult<LocalparamExpr> parse_localparam_binary(std::uint64_t depth, ConstantKind ctx);
  [[gnu::noinline]] SynthError xnor_constant_error(ConstantKind ctx) const;
  [[gnu::noinline]] SynthResult<LocalparamExpr> parse_localparam_prefixed(bool logical, std::uint64_t depth,
                                                                          ConstantKind ctx);
  [[gnu::noinline]] SynthResult<LocalparamExpr> parse_localparam_parenthesized(std::uint64_t depth, ConstantKind ctx);
  SynthResult<LocalparamExpr> parse_localparam_unary(std::uint64_t depth, ConstantKind ctx);
  [[gnu::noinline]] SynthResult<LocalparamExpr> parse_localparam_primary(std::uint64_t depth, ConstantKind ctx);
  SynthResult<LocalparamExpr> parse_constant_literal(const Token& token, ConstantKind ctx);

  // Statement helpers.
  SynthResult<Target> parse_target(bool allow_range, bool allow_indexed);
  SynthResult<std::pair<Target, Expr>> parse_always_comb_blocking_assignment(bool allow_selects);
  SynthResult<std::pair<Target, Expr>> parse_always_comb_complete_if_else(bool else_if_allowed);
  SynthResult<std::pair<Target, Expr>> parse_always_comb_one_statement_branch();
  SynthResult<std::pair<Target, Expr>> parse_always_ff_nonblocking_assignment();
  SynthResult<std::pair<Target, Expr>> parse_always_ff_one_statement_branch();
  struct FfBody {
    Target target;
    Expr value;
    std::optional<SyncReset> sync_reset;
    std::optional<std::string> enable;
    std::optional<AsyncReset> async_reset;
  };
  SynthResult<FfBody> parse_always_ff_body();
  SynthResult<FfBody> parse_async_reset_always_ff_body(const std::string& reset, bool active_low);
  SynthResult<std::pair<Target, bool>> parse_async_reset_literal_branch();
  SynthResult<std::pair<std::string, bool>> parse_synchronous_reset_condition(std::string_view failure);

  // Module helpers.
  SynthResult<ModuleAst> parse_module();
  SynthResult<NamedParameterOverrideValue> parse_override_value();

  std::string path_;
  const TokenList& tokens_;
  std::size_t pos_ = 0;
  std::uint64_t stream_index_ = 0;
};

}  // namespace quor_rtl_engine::synth
