#pragma once
// The parser cursor shared by every grammar routine: lookahead that never
// sees trivia, consumption that keeps every trivia token in the tree,
// diagnostics without cascades and recovery into Error nodes.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::parse {

using cst::NodeKind;
using lex::KeywordCode;
using lex::Punct;
using lex::Token;
using lex::TokenKind;
using source::PSpan;

// Consume operations per unit; past this the rest of the unit is kept raw.
inline constexpr std::uint32_t kMaxParserSteps = 8'000'000;
// The expected text of the one report made when the budget is spent.
inline constexpr std::string_view kBudgetExpected =
    "the end of the unit within the parser's limit of 8000000 steps";
// Nesting of grammar routines (expressions, statements, items, types). Input
// nested deeper is skipped iteratively into an Error node, so no input can
// exhaust the call stack.
inline constexpr std::uint32_t kMaxNestingDepth = 512;
// Significant tokens the class-method lookaheads of expressions examine. They
// run at every operand of a class method; without a bound a long expression
// would cost quadratic time.
inline constexpr std::uint32_t kMaxClassLookahead = 4096;

inline constexpr diag::RuleId kRuleUnexpected = 1001;
inline constexpr diag::RuleId kRuleNeverClosed = 1002;
inline constexpr diag::RuleId kRuleUnbalanced = 1005;

enum class SyncSet : std::uint8_t { TopLevel, Item, Statement, CaseItem, List };

// Keywords that end the scan of an unmodelled region because they cannot
// occur inside it: Unit for design-unit bodies (program, checker, config,
// primitive), Item for blocks inside a module (clocking, covergroup,
// specify), Stmt for statement-level blocks, End for the tail of a single
// unmodelled item or statement.
enum class Fence : std::uint8_t { Unit, Item, Stmt, End };

// The code of a keyword spelling, computed at compile time.
consteval KeywordCode K(std::string_view text) {
  for (std::size_t i = 0; i < lex::kKeywords.size(); ++i) {
    if (lex::kKeywords[i] == text) return static_cast<KeywordCode>(i);
  }
  throw "not a keyword";
}

class Parser {
 public:
  Parser(const source::SourceMap& map, const lex::TokenStream& tokens, diag::DiagSink& sink);

  const source::SourceMap& sources;
  const lex::TokenStream& tokens;
  diag::DiagSink& sink;
  cst::CstBuilder builder;
  std::optional<std::uint32_t> last_error;
  std::optional<PSpan> last_token;
  std::uint32_t pos = 0;
  std::uint32_t steps = 0;
  bool class_context = false;
  bool subroutine_context = false;
  std::uint32_t depth = 0;
  // Set once a too-deep region has been reported; further too-deep regions
  // met while unwinding are skipped silently.
  bool deep_reported = false;
  bool budget_reported = false;

  // ---- lookahead ----
  // The n-th significant token ahead, or nullptr past the last one.
  const Token* peek_tok(std::uint32_t n = 0) const {
    std::size_t i = static_cast<std::size_t>(sig_pos_) + n;
    return i < sig_.size() ? &tokens.tokens[sig_[i]] : nullptr;
  }
  TokenKind peek_n(std::uint32_t n = 0) const {
    const Token* t = peek_tok(n);
    return t ? t->kind : TokenKind::Eof;
  }
  // Token index of the n-th significant token ahead (token count when none).
  std::uint32_t sig_index(std::uint32_t n = 0) const {
    std::size_t i = static_cast<std::size_t>(sig_pos_) + n;
    return i < sig_.size() ? sig_[i] : static_cast<std::uint32_t>(tokens.tokens.size());
  }
  bool at_end() const { return sig_pos_ >= sig_.size(); }
  bool budget_spent() const { return steps >= kMaxParserSteps; }
  bool done() const { return at_end() || budget_spent(); }
  PSpan peek_span() const;
  std::string_view peek_text() const { return text_n(0); }
  std::string_view text_n(std::uint32_t n) const;
  bool at_kw(KeywordCode k) const { return at_kw_n(0, k); }
  bool at_kw_n(std::uint32_t n, KeywordCode k) const {
    const Token* t = peek_tok(n);
    return t && t->is_kw(k);
  }
  bool at_any_kw(std::initializer_list<KeywordCode> ks) const { return at_any_kw_n(0, ks); }
  bool at_any_kw_n(std::uint32_t n, std::initializer_list<KeywordCode> ks) const;
  bool at_p(Punct p) const { return at_p_n(0, p); }
  bool at_p_n(std::uint32_t n, Punct p) const {
    const Token* t = peek_tok(n);
    return t && t->is(p);
  }
  bool at_ident() const { return at_ident_n(0); }
  bool at_ident_n(std::uint32_t n) const { return peek_n(n) == TokenKind::Ident; }
  bool at_keyword_n(std::uint32_t n) const { return peek_n(n) == TokenKind::Keyword; }
  KeywordCode kw_n(std::uint32_t n) const {
    const Token* t = peek_tok(n);
    return t && t->kind == TokenKind::Keyword ? t->keyword : lex::kNotKeyword;
  }
  // How many significant tokens ahead the next "with" keyword stands.
  std::optional<std::uint32_t> distance_to_with() const;
  // Progress measure: the number of significant tokens consumed.
  std::uint32_t mark() const { return sig_pos_; }
  // Whether the last consumed significant token was `p`.
  bool last_was(Punct p) const;

  // ---- consuming ----
  void flush_trivia();
  void bump();
  bool eat_kw(KeywordCode k);
  bool eat_p(Punct p);
  bool eat_ident();
  bool expect_kw(KeywordCode k);
  bool expect_p(Punct p);
  bool expect_ident();
  bool expect_close(Punct open, Punct close, PSpan open_span);

  // ---- tree ----
  cst::NodeId start(NodeKind kind) {
    flush_trivia();
    return builder.start_node(kind);
  }
  std::uint32_t checkpoint() {
    flush_trivia();
    return builder.checkpoint();
  }
  cst::NodeId start_node_at(std::uint32_t cp, NodeKind kind) { return builder.start_node_at(cp, kind); }
  void finish() { builder.finish_node(); }
  void retype_current(NodeKind kind) {
    if (auto c = builder.current()) builder.retype(*c, kind);
  }
  // Pushes every token left (trivia and, after the budget, anything) into the
  // open node.
  void push_rest();

  // ---- diagnostics ----
  // Applies the cascade rule; true when the error is to be reported.
  bool cascade_allows();
  void diag(diag::RuleId rule, PSpan span, std::initializer_list<std::string_view> args);
  void err_unexpected(std::string_view expected);
  void set_last_error_at_cursor();
  // Reports, once, that the step budget cut the unit short. Once it is
  // spent no other syntax error is reported: what follows was not parsed,
  // and the construct the budget interrupted is not at fault.
  void report_budget();

 private:
  std::vector<std::uint32_t> sig_;   // token indices of significant tokens
  std::uint32_t sig_pos_ = 0;        // first entry of sig_ at or after pos
  std::vector<std::uint32_t> with_;  // entries of sig_ that are the keyword with
};

// Keeps recursion bounded: a routine that finds the depth spent skips one
// construct iteratively into an Error node instead of descending.
class DepthGuard {
 public:
  explicit DepthGuard(Parser& p) : p_(p) { ++p_.depth; }
  ~DepthGuard() {
    --p_.depth;
    if (p_.depth < kMaxNestingDepth / 2) p_.deep_reported = false;
  }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool too_deep() const { return p_.depth > kMaxNestingDepth; }

 private:
  Parser& p_;
};

namespace recover {
void recover(Parser& p, SyncSet set, std::string_view expected);
void skip_balanced(Parser& p);
// Unmodelled regions are not parsed, but their delimiters are checked: a
// closer without its opener, an opener never closed and a region cut off
// by a keyword that cannot occur inside it are syntax errors, so that what
// is skipped is still known to be well formed.
bool is_fence(KeywordCode k, Fence fence);
void unsupported_block(Parser& p, KeywordCode open, std::initializer_list<KeywordCode> close,
                       Fence fence = Fence::Item);
void unsupported_to_semi(Parser& p);
// A bracketed group with its delimiters checked; one token when no opener is
// next.
void skip_balanced_checked(Parser& p);
// Consumes one token of an unmodelled region, tracking the brackets open in
// it; a closer that matches nothing is reported and kept in an Error node.
class BracketCheck {
 public:
  BracketCheck(Parser& p, std::string_view expected) : p_(p), expected_(expected) {}
  void step();
  bool open() const { return !stack_.empty(); }
  // Reports the innermost opener still open, if any.
  void report_unclosed();

 private:
  struct Open {
    Punct opener;
    PSpan span;
  };
  Parser& p_;
  std::string_view expected_;
  std::vector<Open> stack_;
};
// Reports once and skips one construct (a bracket group, a keyword-delimited
// block or a token) without recursion.
void skip_too_deep(Parser& p);
}  // namespace recover

// Parses a lexed unit into its tree; findings go to the sink.
[[nodiscard]] cst::Cst parse_tokens(const source::SourceMap& map, const lex::TokenStream& tokens,
                                    diag::DiagSink& sink);

}  // namespace quor_rtl_compiler::parse
