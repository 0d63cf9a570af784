#include "rtl_compiler/parse/parser.hpp"

#include <algorithm>
#include <bitset>

#include "rtl_compiler/lex/punct.hpp"
#include "rtl_compiler/parse/grammar.hpp"

namespace quor_rtl_compiler::parse {

Parser::Parser(const source::SourceMap& map, const lex::TokenStream& toks, diag::DiagSink& s)
    : sources(map),
      tokens(toks),
      sink(s),
      builder(toks.unit, std::span<const Token>(toks.tokens.data(), toks.tokens.size())) {
  // An upper bound: pages past the significant tokens are never touched.
  sig_.reserve(toks.tokens.size());
  for (std::uint32_t i = 0; i < toks.tokens.size(); ++i) {
    const Token& t = toks.tokens[i];
    if (t.kind == TokenKind::Eof) break;
    if (lex::is_trivia(t.kind)) continue;
    if (t.is_kw(K("with"))) with_.push_back(static_cast<std::uint32_t>(sig_.size()));
    sig_.push_back(i);
  }
}

std::optional<std::uint32_t> Parser::distance_to_with() const {
  auto it = std::lower_bound(with_.begin(), with_.end(), sig_pos_);
  if (it == with_.end()) return std::nullopt;
  return *it - sig_pos_;
}

PSpan Parser::peek_span() const {
  const Token* t = peek_tok(0);
  return t ? t->span : tokens.eof_span(sources);
}

std::string_view Parser::text_n(std::uint32_t n) const {
  const Token* t = peek_tok(n);
  return t ? sources.pspan_text(t->span) : std::string_view{};
}

bool Parser::at_any_kw_n(std::uint32_t n, std::initializer_list<KeywordCode> ks) const {
  const Token* t = peek_tok(n);
  if (!t || t->kind != TokenKind::Keyword) return false;
  return std::find(ks.begin(), ks.end(), t->keyword) != ks.end();
}

bool Parser::last_was(Punct p) const {
  return sig_pos_ > 0 && tokens.tokens[sig_[sig_pos_ - 1]].is(p);
}

void Parser::flush_trivia() {
  const std::uint32_t stop = sig_index(0);
  const auto& ts = tokens.tokens;
  while (pos < stop && pos < ts.size()) {
    builder.push_token(pos, ts[pos].span);
    ++pos;
  }
}

void Parser::bump() {
  if (steps != UINT32_MAX) ++steps;
  flush_trivia();
  if (sig_pos_ < sig_.size()) {
    const std::uint32_t i = sig_[sig_pos_];
    builder.push_token(i, tokens.tokens[i].span);
    last_token = tokens.tokens[i].span;
    pos = i + 1;
    ++sig_pos_;
  }
}

bool Parser::eat_kw(KeywordCode k) {
  if (!at_kw(k)) return false;
  bump();
  return true;
}
bool Parser::eat_p(Punct p) {
  if (!at_p(p)) return false;
  bump();
  return true;
}
bool Parser::eat_ident() {
  if (!at_ident()) return false;
  bump();
  return true;
}
bool Parser::expect_kw(KeywordCode k) {
  if (eat_kw(k)) return true;
  err_unexpected(lex::keyword_text(k));
  return false;
}
bool Parser::expect_p(Punct p) {
  if (eat_p(p)) return true;
  err_unexpected(lex::punct_text(p));
  return false;
}
bool Parser::expect_ident() {
  if (eat_ident()) return true;
  err_unexpected("an identifier");
  return false;
}

void Parser::report_budget() {
  if (budget_reported) return;
  budget_reported = true;
  std::string found = at_end() ? std::string("end of file") : "'" + std::string(peek_text()) + "'";
  diag(kRuleUnexpected, peek_span(), {found, kBudgetExpected});
  last_error = sig_index(0);
}

bool Parser::cascade_allows() {
  if (budget_spent()) {
    report_budget();
    return false;
  }
  const bool nothing = at_end();
  const std::uint32_t i = sig_index(0);
  if (last_error && (nothing || *last_error >= i)) return false;
  last_error = std::max(last_error.value_or(0), i);
  return true;
}

void Parser::set_last_error_at_cursor() {
  const std::uint32_t before = pos == 0 ? 0 : pos - 1;
  last_error = std::max(last_error.value_or(0), before);
}

bool Parser::expect_close(Punct open, Punct close, PSpan open_span) {
  if (eat_p(close)) return true;
  if (cascade_allows()) diag(kRuleUnbalanced, open_span, {lex::punct_text(open), lex::punct_text(close)});
  return false;
}

void Parser::diag(diag::RuleId rule, PSpan span, std::initializer_list<std::string_view> args) {
  PSpan wide = span;
  if (last_token && last_token->unit == span.unit) {
    wide.start = std::min(wide.start, last_token->start);
    wide.end = std::max(wide.end, last_token->end);
  }
  if (sources.is_suppressed(wide)) {
    sink.count_poisoned();
    return;
  }
  source::Lowered low = sources.lower_traced(span);
  diag::Diagnostic d = diag::Diagnostic::from_rule(rule, low.span, args);
  d.expansion = std::move(low.trace);
  d.include_chain = sources.include_chain_at(span);
  sink.emit(std::move(d));
}

void Parser::err_unexpected(std::string_view expected) {
  if (!cascade_allows()) return;
  std::string found = at_end() ? std::string("end of file") : "'" + std::string(peek_text()) + "'";
  diag(kRuleUnexpected, peek_span(), {found, expected});
}

void Parser::push_rest() {
  const auto& ts = tokens.tokens;
  while (pos < ts.size() && ts[pos].kind != TokenKind::Eof) {
    if (!lex::is_trivia(ts[pos].kind)) {
      last_token = ts[pos].span;
      ++sig_pos_;
    }
    builder.push_token(pos, ts[pos].span);
    ++pos;
  }
}

namespace recover {
namespace {

using KwSet = std::bitset<lex::kNotKeyword + 1>;

KwSet make_set(std::initializer_list<KeywordCode> ks) {
  KwSet s;
  for (KeywordCode k : ks) s.set(k);
  return s;
}

const KwSet& top_level_set() {
  static const KwSet s = make_set({K("class"), K("config"), K("endinterface"), K("endmodule"),
                                   K("endpackage"), K("export"), K("import"), K("interface"),
                                   K("macromodule"), K("module"), K("package"), K("primitive"),
                                   K("program"), K("typedef")});
  return s;
}

}  // namespace

const std::bitset<lex::kNotKeyword + 1>& item_keywords() {
  static const KwSet s = make_set(
      {K("always"), K("always_comb"), K("always_ff"), K("always_latch"), K("assign"), K("bit"),
       K("byte"), K("class"), K("defparam"), K("endclass"), K("endgenerate"), K("endinterface"),
       K("endmodule"), K("endpackage"), K("enum"), K("export"), K("final"), K("function"),
       K("generate"), K("genvar"), K("import"), K("initial"), K("int"), K("integer"),
       K("interface"), K("localparam"), K("logic"), K("longint"), K("macromodule"), K("modport"),
       K("module"), K("package"), K("parameter"), K("reg"), K("shortint"), K("struct"),
       K("supply0"), K("supply1"), K("task"), K("tri"), K("typedef"), K("union"), K("uwire"),
       K("var"), K("wand"), K("wire"), K("wor")});
  return s;
}

const std::bitset<lex::kNotKeyword + 1>& statement_keywords() {
  static const KwSet s = make_set(
      {K("assert"), K("assume"), K("begin"), K("break"), K("case"), K("casex"), K("casez"),
       K("continue"), K("cover"), K("do"), K("else"), K("end"), K("endcase"), K("endfunction"),
       K("endgenerate"), K("endmodule"), K("endtask"), K("for"), K("foreach"), K("forever"),
       K("fork"), K("if"), K("join"), K("join_any"), K("join_none"), K("priority"), K("repeat"),
       K("return"), K("unique"), K("unique0"), K("while")});
  return s;
}

namespace {

bool in_stop_set(const Parser& p, SyncSet set) {
  const Token* t = p.peek_tok(0);
  if (!t) return true;
  if (t->kind == TokenKind::Keyword) {
    switch (set) {
      case SyncSet::TopLevel: return top_level_set().test(t->keyword);
      case SyncSet::Item: return item_keywords().test(t->keyword);
      case SyncSet::Statement: return statement_keywords().test(t->keyword);
      case SyncSet::CaseItem:
        return t->keyword == K("default") || t->keyword == K("endcase") || t->keyword == K("endmodule") ||
               statement_keywords().test(t->keyword);
      case SyncSet::List: return statement_keywords().test(t->keyword) || item_keywords().test(t->keyword);
    }
    return false;
  }
  if (set == SyncSet::List && t->kind == TokenKind::Punct) {
    switch (t->punct()) {
      case Punct::Comma:
      case Punct::RParen:
      case Punct::RBracket:
      case Punct::RBrace:
      case Punct::Semi: return true;
      default: return false;
    }
  }
  return false;
}

bool at_opener(const Parser& p) {
  return p.at_p(Punct::LParen) || p.at_p(Punct::LBracket) || p.at_p(Punct::LBrace);
}

}  // namespace

void recover(Parser& p, SyncSet set, std::string_view expected) {
  if (p.at_end()) {
    p.err_unexpected(expected);
    return;
  }
  p.err_unexpected(expected);
  p.start(NodeKind::Error);
  for (std::uint32_t round = 0;; ++round) {
    if (p.at_end()) break;
    if (round > 0 && in_stop_set(p, set)) break;
    if (at_opener(p)) {
      skip_balanced(p);
    } else {
      p.bump();
    }
    if (p.last_was(Punct::Semi) && set != SyncSet::List) break;
    if (p.budget_spent()) break;
  }
  p.finish();
  p.set_last_error_at_cursor();
}

void skip_balanced(Parser& p) {
  Punct open;
  Punct close;
  if (p.at_p(Punct::LParen)) {
    open = Punct::LParen;
    close = Punct::RParen;
  } else if (p.at_p(Punct::LBracket)) {
    open = Punct::LBracket;
    close = Punct::RBracket;
  } else if (p.at_p(Punct::LBrace)) {
    open = Punct::LBrace;
    close = Punct::RBrace;
  } else {
    p.bump();
    return;
  }
  // The opener is always taken, so that every call makes progress even once
  // the budget is spent.
  p.bump();
  std::uint32_t depth = 1;
  while (!p.done()) {
    const bool is_open = p.at_p(open);
    const bool is_close = p.at_p(close);
    p.bump();
    if (is_open) ++depth;
    if (is_close && --depth == 0) return;
  }
}

namespace {

Punct closer_of(Punct open) {
  switch (open) {
    case Punct::LParen:
    case Punct::AttrOpen: return Punct::RParen;
    case Punct::LBracket: return Punct::RBracket;
    default: return Punct::RBrace;
  }
}

bool is_opener(const Token* t) {
  return t->is(Punct::LParen) || t->is(Punct::LBracket) || t->is(Punct::LBrace) || t->is(Punct::AttrOpen);
}
bool is_closer(const Token* t) {
  return t->is(Punct::RParen) || t->is(Punct::RBracket) || t->is(Punct::RBrace) || t->is(Punct::AttrClose);
}

const KwSet& unit_fences() {
  static const KwSet s = make_set({K("module"), K("macromodule"), K("endmodule"), K("package"), K("endpackage"),
                                   K("endinterface"), K("primitive"), K("endprimitive"), K("config"),
                                   K("endconfig")});
  return s;
}

const KwSet& stmt_fences() {
  static const KwSet s = [] {
    KwSet k = unit_fences();
    k |= make_set({K("endfunction"), K("endtask"), K("endclass"), K("endprogram"), K("endchecker"),
                   K("endgenerate")});
    return k;
  }();
  return s;
}

const KwSet& item_fences() {
  static const KwSet s = [] {
    KwSet k = stmt_fences();
    k |= make_set({K("end"), K("endcase"), K("join"), K("join_any"), K("join_none")});
    return k;
  }();
  return s;
}

const KwSet& end_fences() {
  static const KwSet s = [] {
    KwSet k = make_set({K("end"), K("endcase"), K("endmodule"), K("endinterface"), K("endprogram"),
                        K("endpackage"), K("endclass"), K("endfunction"), K("endtask"), K("endgenerate"),
                        K("endchecker"), K("endclocking"), K("endgroup"), K("endspecify"), K("endproperty"),
                        K("endsequence"), K("endprimitive"), K("endconfig"), K("endtable"), K("join"),
                        K("join_any"), K("join_none")});
    return k;
  }();
  return s;
}

}  // namespace

bool is_fence(KeywordCode k, Fence fence) {
  if (k > lex::kNotKeyword) return false;
  switch (fence) {
    case Fence::Unit: return unit_fences().test(k);
    case Fence::Item: return item_fences().test(k);
    case Fence::Stmt: return stmt_fences().test(k);
    case Fence::End: return end_fences().test(k);
  }
  return false;
}

void BracketCheck::step() {
  const Token* t = p_.peek_tok(0);
  if (!t) return;
  if (is_opener(t)) {
    stack_.push_back({t->punct(), t->span});
    p_.bump();
    return;
  }
  if (is_closer(t)) {
    const bool attr = t->is(Punct::AttrClose);
    if (!stack_.empty() && (attr ? stack_.back().opener == Punct::AttrOpen : t->is(closer_of(stack_.back().opener)))) {
      stack_.pop_back();
      p_.bump();
      return;
    }
    p_.start(NodeKind::Error);
    p_.err_unexpected(stack_.empty() ? expected_ : lex::punct_text(closer_of(stack_.back().opener)));
    p_.bump();
    p_.finish();
    p_.set_last_error_at_cursor();
    return;
  }
  p_.bump();
}

void BracketCheck::report_unclosed() {
  if (stack_.empty()) return;
  const Open& o = stack_.back();
  if (p_.cascade_allows()) {
    p_.diag(kRuleUnbalanced, o.span, {lex::punct_text(o.opener), lex::punct_text(closer_of(o.opener))});
  }
  stack_.clear();
}

void unsupported_block(Parser& p, KeywordCode open, std::initializer_list<KeywordCode> close, Fence fence) {
  p.start(NodeKind::Unsupported);
  const std::string_view close_text = lex::keyword_text(*close.begin());
  BracketCheck brackets(p, close_text);
  std::uint32_t depth = 0;
  bool complete = false;
  while (depth == 0 && !p.done()) {
    const bool is_open = p.at_kw(open);
    p.bump();
    if (is_open) depth = 1;
  }
  while (depth > 0 && !p.done()) {
    const KeywordCode k = p.kw_n(0);
    if (k == open) {
      p.bump();
      ++depth;
    } else if (k != lex::kNotKeyword && std::find(close.begin(), close.end(), k) != close.end()) {
      brackets.report_unclosed();
      p.bump();
      if (--depth == 0) complete = true;
    } else if (is_fence(k, fence)) {
      break;
    } else {
      brackets.step();
    }
  }
  if (!complete && !p.budget_spent()) {
    brackets.report_unclosed();
    p.err_unexpected(close_text);
  }
  if (complete && p.at_p(Punct::Colon) && p.at_ident_n(1)) {
    p.bump();
    p.bump();
  }
  p.finish();
}

void unsupported_to_semi(Parser& p) {
  p.start(NodeKind::Unsupported);
  BracketCheck brackets(p, ";");
  while (!p.done()) {
    if (is_fence(p.kw_n(0), Fence::End)) {
      p.err_unexpected(";");
      break;
    }
    if (at_opener(p) || p.at_p(Punct::AttrOpen)) {
      skip_balanced_checked(p);
      continue;
    }
    const bool semi = p.at_p(Punct::Semi);
    brackets.step();
    if (semi) break;
  }
  if (p.at_end() && !p.last_was(Punct::Semi)) p.err_unexpected(";");
  p.finish();
}

void skip_balanced_checked(Parser& p) {
  const Token* t = p.peek_tok(0);
  if (!t) return;
  if (!is_opener(t)) {
    p.bump();
    return;
  }
  BracketCheck brackets(p, "");
  brackets.step();
  while (brackets.open() && !p.done() && !is_fence(p.kw_n(0), Fence::Item)) brackets.step();
  if (!p.budget_spent()) brackets.report_unclosed();
}

namespace {

// Keywords that open and close nested constructs, for skipping a region
// without parsing it.
int keyword_nesting(KeywordCode k) {
  static const KwSet opens = make_set({K("begin"), K("fork"), K("case"), K("casex"), K("casez"), K("randcase"),
                                       K("generate"), K("class"), K("function"), K("task"), K("module"),
                                       K("macromodule"), K("interface"), K("package"), K("covergroup"),
                                       K("property"), K("sequence"), K("clocking"), K("specify")});
  static const KwSet closes = make_set({K("end"), K("join"), K("join_any"), K("join_none"), K("endcase"),
                                        K("endgenerate"), K("endclass"), K("endfunction"), K("endtask"),
                                        K("endmodule"), K("endinterface"), K("endpackage"), K("endgroup"),
                                        K("endproperty"), K("endsequence"), K("endclocking"), K("endspecify")});
  if (opens.test(k)) return 1;
  if (closes.test(k)) return -1;
  return 0;
}

}  // namespace

void skip_too_deep(Parser& p) {
  if (!p.deep_reported) p.err_unexpected("a less deeply nested construct");
  p.deep_reported = true;
  p.start(NodeKind::Error);
  // The rest of the enclosing construct: up to a ";" or an unmatched closing
  // bracket or keyword at the level where the skip began.
  std::uint32_t depth = 0;
  while (!p.done()) {
    const Token* t = p.peek_tok(0);
    int delta = 0;
    if (t->is(Punct::LParen) || t->is(Punct::LBracket) || t->is(Punct::LBrace) || t->is(Punct::AttrOpen)) {
      delta = 1;
    } else if (t->is(Punct::RParen) || t->is(Punct::RBracket) || t->is(Punct::RBrace) || t->is(Punct::AttrClose)) {
      delta = -1;
    } else if (t->kind == TokenKind::Keyword) {
      delta = keyword_nesting(t->keyword);
    }
    if (depth == 0 && (delta < 0 || t->is(Punct::Semi))) break;
    p.bump();
    if (delta > 0) ++depth;
    if (delta < 0) --depth;
  }
  p.finish();
  p.set_last_error_at_cursor();
}

}  // namespace recover

cst::Cst parse_tokens(const source::SourceMap& map, const lex::TokenStream& tokens, diag::DiagSink& sink) {
  Parser p(map, tokens, sink);
  module::parse_source_text(p);
  return std::move(p.builder).finish();
}

}  // namespace quor_rtl_compiler::parse
