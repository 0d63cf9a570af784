#include <array>
#include <map>
#include <set>
#include <string>

#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/elab_helpers.hpp"
#include "rtl_engine/synth/expr_predicates.hpp"
#include "rtl_engine/synth/parser.hpp"

namespace quor_rtl_engine::synth {

namespace {

constexpr std::string_view kCombOneStatement = "always_comb requires one blockless blocking assignment per accepted branch";
constexpr std::string_view kCombBranchShape =
    "always_comb if/else branches require one blockless blocking assignment or one unlabeled one-statement block";
constexpr std::string_view kCombBranchLabels = "always_comb if/else branch block labels";
constexpr std::string_view kCombBlockLabels = "always_comb begin/end block labels";
constexpr std::string_view kFfBranchShape =
    "always_ff conditional branches require one blockless nonblocking assignment or one unlabeled one-statement block";
constexpr std::string_view kFfBranchLabels = "always_ff conditional branch block labels";
constexpr std::string_view kFfBranchOne = "always_ff conditional branch blocks require exactly one nonblocking assignment";
constexpr std::string_view kFfBlockLabels = "always_ff begin/end block labels";
constexpr std::string_view kSyncCondition =
    "synchronous-reset condition must be one bare scalar top input, optionally prefixed by one logical `!`";
constexpr std::string_view kAsyncOne = "asynchronous-reset branches require exactly one nonblocking assignment";

Expr make_conditional(Expr condition, Expr when_true, Expr when_false) {
  expr::Conditional c;
  c.condition = Box<Expr>(std::move(condition));
  c.when_true = Box<Expr>(std::move(when_true));
  c.when_false = Box<Expr>(std::move(when_false));
  return Expr{Expr::Node{std::move(c)}};
}

Expr ident(std::string name, std::optional<std::uint64_t> bit = std::nullopt) {
  return Expr{Expr::Node{expr::Ident{std::move(name), bit}}};
}

// The multiplexer on a control: a leading `!` exchanges the two inputs.
Expr control_mux(const std::string& control, bool inverted, Expr when_active, Expr otherwise) {
  if (inverted) return make_conditional(ident(control), std::move(otherwise), std::move(when_active));
  return make_conditional(ident(control), std::move(when_active), std::move(otherwise));
}

bool starts_statement_keyword(const Token* t) {
  return t && (t->is_word("if") || t->is_word("case") || t->is_word("casex") || t->is_word("casez"));
}

std::string depth_message() { return "expression depth exceeds native limit " + std::to_string(kMaxExpressionDepth); }

}  // namespace

SynthResult<Target> Parser::parse_target(bool allow_range, bool allow_indexed) {
  Target target;
  SYNTH_TRY(name, take_identifier());
  target.name = std::move(name);
  if (!peek_symbol('[')) return target;
  ++pos_;
  if (peek_identifier()) {
    std::string index = peek()->text;
    ++pos_;
    SYNTH_CHECK(expect_symbol(']'));
    target.part = TargetPartSelect{TargetIdentIndex{std::move(index)}};
    return target;
  }
  SYNTH_TRY(n, take_usize_literal());
  if (peek_symbol('+') || peek_symbol('-')) {
    bool ascending = peek_symbol('+');
    ++pos_;
    SYNTH_CHECK(expect_symbol(':'));
    SYNTH_TRY(w, take_usize_literal());
    SYNTH_CHECK(expect_symbol(']'));
    if (!allow_indexed) return std::unexpected(unsupported_here("procedural indexed part-select assignment targets"));
    target.part = TargetPartSelect{TargetIndexed{ascending, n, w}};
    return target;
  }
  if (peek_symbol(':')) {
    ++pos_;
    SYNTH_TRY(l, take_usize_literal());
    SYNTH_CHECK(expect_symbol(']'));
    if (!allow_range) return std::unexpected(unsupported_here("procedural part-select assignment targets"));
    target.part = TargetPartSelect{TargetRange{n, l}};
    return target;
  }
  SYNTH_CHECK(expect_symbol(']'));
  target.bit = n;
  return target;
}

SynthResult<Assignment> Parser::parse_assignment() {
  if (at_end() || !peek_word("assign")) return std::unexpected(parse_here("expected `assign`"));
  const Token& keyword = *peek();
  ++pos_;
  SYNTH_TRY(target, parse_target(true, true));
  SYNTH_CHECK(expect_symbol('='));
  SYNTH_TRY(value, parse_ternary(1));
  bool deferred = expr_has_deferred_divisor_candidate(value);
  if (expression_depth_exceeds(value)) return std::unexpected(unsupported_at(keyword, depth_message()));
  SYNTH_CHECK(expect_symbol(';'));
  return Assignment{std::move(target), keyword.location(), DriveContinuous{}, std::move(value), deferred};
}

SynthResult<std::pair<Target, Expr>> Parser::parse_always_comb_blocking_assignment(bool allow_selects) {
  if (!peek_identifier()) return std::unexpected(unsupported_here(std::string(kCombOneStatement)));
  SYNTH_TRY(target, parse_target(allow_selects, allow_selects));
  if (symbol_at(pos_, '<') && symbol_at(pos_ + 1, '=') && adjacent(pos_, 2)) {
    return std::unexpected(unsupported_here("nonblocking assignments in always_comb"));
  }
  if (peek_symbol('=') && !(symbol_at(pos_ + 1, '=') && adjacent(pos_, 2))) {
    ++pos_;
    SYNTH_TRY(value, parse_ternary(1));
    SYNTH_CHECK(expect_symbol(';'));
    return std::pair{std::move(target), std::move(value)};
  }
  return std::unexpected(unsupported_here("always_comb requires a blocking `=` assignment"));
}

SynthResult<std::pair<Target, Expr>> Parser::parse_always_comb_one_statement_branch() {
  if (starts_statement_keyword(peek())) return std::unexpected(unsupported_here(std::string(kCombBranchShape)));
  if (!peek_word("begin")) return parse_always_comb_blocking_assignment(false);
  ++pos_;
  if (peek_symbol(':')) return std::unexpected(unsupported_here(std::string(kCombBranchLabels)));
  SYNTH_TRY(pair, parse_always_comb_blocking_assignment(false));
  if (!peek_word("end")) {
    return std::unexpected(unsupported_here("always_comb if/else branch blocks require exactly one blocking assignment"));
  }
  ++pos_;
  if (peek_symbol(':')) return std::unexpected(unsupported_here(std::string(kCombBranchLabels)));
  return pair;
}

SynthResult<std::pair<Target, Expr>> Parser::parse_always_comb_complete_if_else(bool else_if_allowed) {
  ++pos_;  // `if`
  if (!peek_symbol('(')) {
    return std::unexpected(unsupported_here("always_comb if/else requires a parenthesized one-bit condition"));
  }
  ++pos_;
  SYNTH_TRY(condition, parse_ternary(1));
  if (!peek_symbol(')')) {
    return std::unexpected(unsupported_here("always_comb if/else requires one parenthesized existing expression"));
  }
  ++pos_;
  SYNTH_TRY(when_true, parse_always_comb_one_statement_branch());
  if (!peek_word("else")) return std::unexpected(unsupported_here("always_comb if requires a complete exact else assignment"));
  ++pos_;
  std::pair<Target, Expr> when_false;
  if (peek_word("if")) {
    if (!else_if_allowed) return std::unexpected(unsupported_here("always_comb supports exactly one complete else-if level"));
    SYNTH_TRY(nested, parse_always_comb_complete_if_else(false));
    when_false = std::move(nested);
  } else {
    SYNTH_TRY(branch, parse_always_comb_one_statement_branch());
    when_false = std::move(branch);
  }
  if (!(when_true.first == when_false.first)) {
    return std::unexpected(unsupported_here("always_comb if/else branches must assign the same logic target"));
  }
  return std::pair{std::move(when_true.first), make_conditional(std::move(condition), std::move(when_true.second),
                                                                std::move(when_false.second))};
}

SynthResult<std::vector<Assignment>> Parser::parse_always_comb() {
  if (at_end() || !peek_word("always_comb")) return std::unexpected(parse_here("expected `always_comb`"));
  const Token& keyword = *peek();
  ++pos_;
  if (peek_symbol('@')) {
    return std::unexpected(unsupported_here("always_comb has implicit sensitivity and does not accept an event control"));
  }
  bool block = false;
  if (peek_word("begin")) {
    block = true;
    ++pos_;
    if (peek_symbol(':')) return std::unexpected(unsupported_here(std::string(kCombBlockLabels)));
  }
  std::vector<std::pair<Target, Expr>> pairs;
  if (peek_word("if")) {
    SYNTH_TRY(pair, parse_always_comb_complete_if_else(true));
    pairs.push_back(std::move(pair));
  } else {
    SYNTH_TRY(first, parse_always_comb_blocking_assignment(true));
    pairs.push_back(std::move(first));
    while (block && !peek_word("end")) {
      SYNTH_TRY(next, parse_always_comb_blocking_assignment(true));
      pairs.push_back(std::move(next));
    }
  }
  for (const auto& p : pairs) {
    if (expression_depth_exceeds(p.second)) return std::unexpected(unsupported_at(keyword, depth_message()));
  }
  if (block) {
    if (!peek_word("end")) {
      return std::unexpected(unsupported_here(
          "always_comb begin/end supports a plain blocking-assignment list or one complete if/else body"));
    }
    ++pos_;
    if (peek_symbol(':')) return std::unexpected(unsupported_here(std::string(kCombBlockLabels)));
  }
  std::vector<Assignment> out;
  for (auto& p : pairs) {
    bool deferred = expr_has_deferred_divisor_candidate(p.second);
    out.push_back(Assignment{std::move(p.first), keyword.location(), DriveCombinational{}, std::move(p.second), deferred});
  }
  return out;
}

SynthResult<std::pair<Target, Expr>> Parser::parse_always_ff_nonblocking_assignment() {
  SYNTH_TRY(target, parse_target(false, false));
  if (symbol_at(pos_, '<') && symbol_at(pos_ + 1, '=') && adjacent(pos_, 2)) {
    pos_ += 2;
    SYNTH_TRY(value, parse_ternary(1));
    SYNTH_CHECK(expect_symbol(';'));
    return std::pair{std::move(target), std::move(value)};
  }
  if (peek_symbol('=')) return std::unexpected(unsupported_here("blocking assignments in always_ff"));
  return std::unexpected(unsupported_here("always_ff requires a contiguous nonblocking `<=` assignment"));
}

SynthResult<std::pair<Target, Expr>> Parser::parse_always_ff_one_statement_branch() {
  if (starts_statement_keyword(peek())) return std::unexpected(unsupported_here(std::string(kFfBranchShape)));
  if (!peek_word("begin")) return parse_always_ff_nonblocking_assignment();
  ++pos_;
  if (peek_symbol(':')) return std::unexpected(unsupported_here(std::string(kFfBranchLabels)));
  if (peek_word("end") || peek_word("begin") || starts_statement_keyword(peek())) {
    return std::unexpected(unsupported_here(std::string(kFfBranchOne)));
  }
  SYNTH_TRY(pair, parse_always_ff_nonblocking_assignment());
  if (!peek_word("end")) return std::unexpected(unsupported_here(std::string(kFfBranchOne)));
  ++pos_;
  if (peek_symbol(':')) return std::unexpected(unsupported_here(std::string(kFfBranchLabels)));
  return pair;
}

SynthResult<std::pair<std::string, bool>> Parser::parse_synchronous_reset_condition(std::string_view failure) {
  bool inverted = false;
  if (peek_symbol('!')) {
    inverted = true;
    ++pos_;
  }
  const Token* t = peek();
  if (!t || t->kind != TokenKind::Identifier) return std::unexpected(unsupported_here(std::string(failure)));
  SYNTH_TRY(name, take_identifier());
  return std::pair{std::move(name), inverted};
}

SynthResult<Parser::FfBody> Parser::parse_always_ff_body() {
  ++pos_;  // `if`
  if (!peek_symbol('(')) {
    return std::unexpected(unsupported_here("synchronous-reset always_ff requires a parenthesized exact reset condition"));
  }
  ++pos_;
  SYNTH_TRY(first, parse_synchronous_reset_condition(kSyncCondition));
  if (!peek_symbol(')')) return std::unexpected(unsupported_here(std::string(kSyncCondition)));
  ++pos_;
  SYNTH_TRY(branch, parse_always_ff_one_statement_branch());
  FfBody body;
  body.target = branch.first;
  // The hold value keeps an identifier index, so that generate expansion
  // turns it into the same constant bit as the target.
  Expr hold = ident(branch.first.name, branch.first.bit);
  if (branch.first.part) {
    if (const auto* ix = std::get_if<TargetIdentIndex>(&branch.first.part->select)) {
      hold = Expr{Expr::Node{expr::IdentIndexSelect{branch.first.name, ix->index}}};
    }
  }
  if (!peek_word("else")) {
    body.value = control_mux(first.first, first.second, std::move(branch.second), std::move(hold));
    body.enable = first.first;
    return body;
  }
  ++pos_;
  if (peek_word("if")) {
    ++pos_;
    if (!peek_symbol('(')) {
      return std::unexpected(unsupported_here("priority reset+enable requires a parenthesized exact enable condition"));
    }
    ++pos_;
    SYNTH_TRY(second, parse_synchronous_reset_condition(kSyncCondition));
    if (!peek_symbol(')')) {
      return std::unexpected(unsupported_here(
          "priority reset+enable condition must be one bare scalar top input, optionally prefixed by one logical `!`"));
    }
    ++pos_;
    SYNTH_TRY(branch2, parse_always_ff_one_statement_branch());
    if (!(branch2.first == branch.first)) {
      return std::unexpected(unsupported_here("priority reset+enable branches must assign the same logic target"));
    }
    if (peek_word("else")) {
      return std::unexpected(
          unsupported_here("priority reset+enable does not support a final else or additional else-if"));
    }
    Expr inner = control_mux(second.first, second.second, std::move(branch2.second), std::move(hold));
    body.value = control_mux(first.first, first.second, std::move(branch.second), std::move(inner));
    body.sync_reset = SyncReset{first.first, first.second};
    body.enable = second.first;
    return body;
  }
  SYNTH_TRY(branch2, parse_always_ff_one_statement_branch());
  if (!(branch2.first == branch.first)) {
    return std::unexpected(unsupported_here("synchronous-reset branches must assign the same logic target"));
  }
  body.value = control_mux(first.first, first.second, std::move(branch.second), std::move(branch2.second));
  body.sync_reset = SyncReset{first.first, first.second};
  return body;
}

SynthResult<std::pair<Target, bool>> Parser::parse_async_reset_literal_branch() {
  bool block = false;
  if (peek_word("begin")) {
    block = true;
    ++pos_;
    if (peek_symbol(':')) return std::unexpected(unsupported_here(std::string(kFfBranchLabels)));
  }
  if (peek_word("begin") || starts_statement_keyword(peek())) return std::unexpected(unsupported_here(std::string(kAsyncOne)));
  SYNTH_TRY(target, parse_target(false, false));
  if (peek_symbol('=')) return std::unexpected(unsupported_here("blocking assignments in always_ff"));
  if (!(symbol_at(pos_, '<') && symbol_at(pos_ + 1, '=') && adjacent(pos_, 2))) {
    return std::unexpected(unsupported_here("always_ff requires a contiguous nonblocking `<=` assignment"));
  }
  pos_ += 2;
  const Token* v = peek();
  if (!v || v->kind != TokenKind::Number || (v->text != "1'b0" && v->text != "1'b1")) {
    return std::unexpected(unsupported_here("asynchronous reset value must be exactly `1'b0` or `1'b1`"));
  }
  bool value = v->text == "1'b1";
  ++pos_;
  SYNTH_CHECK(expect_symbol(';'));
  if (block) {
    if (!peek_word("end")) return std::unexpected(unsupported_here(std::string(kAsyncOne)));
    ++pos_;
    if (peek_symbol(':')) return std::unexpected(unsupported_here(std::string(kFfBranchLabels)));
  }
  return std::pair{std::move(target), value};
}

SynthResult<Parser::FfBody> Parser::parse_async_reset_always_ff_body(const std::string& reset, bool active_low) {
  if (!peek_word("if")) {
    return std::unexpected(unsupported_here("asynchronous-reset always_ff requires one exact reset if/else body"));
  }
  ++pos_;
  if (!peek_symbol('(')) {
    return std::unexpected(unsupported_here("asynchronous-reset always_ff requires a parenthesized exact reset condition"));
  }
  ++pos_;
  bool inverted = false;
  if (peek_symbol('!')) {
    inverted = true;
    ++pos_;
  }
  const Token* w = peek();
  if (!w || w->kind != TokenKind::Identifier) {
    return std::unexpected(unsupported_here(
        "asynchronous-reset condition must be the exact event reset, with one `!` only for an active-low reset"));
  }
  std::string name = w->text;
  ++pos_;
  if (!peek_symbol(')') || name != reset || inverted != active_low) {
    return std::unexpected(unsupported_here("asynchronous-reset condition must exactly match the event reset polarity"));
  }
  ++pos_;
  SYNTH_TRY(reset_branch, parse_async_reset_literal_branch());
  if (!peek_word("else")) {
    return std::unexpected(unsupported_here("asynchronous-reset always_ff requires one exact data else branch"));
  }
  ++pos_;
  SYNTH_TRY(data, parse_always_ff_one_statement_branch());
  if (!(data.first == reset_branch.first)) {
    return std::unexpected(unsupported_here("asynchronous-reset branches must assign the same logic target"));
  }
  if (peek_word("else")) {
    return std::unexpected(
        unsupported_here("asynchronous-reset always_ff does not support a final else or additional else-if"));
  }
  FfBody body;
  body.target = std::move(data.first);
  body.value = std::move(data.second);
  body.async_reset = AsyncReset{reset, active_low, reset_branch.second};
  return body;
}

SynthResult<std::vector<Assignment>> Parser::parse_always_ff() {
  if (at_end() || !peek_word("always_ff")) return std::unexpected(parse_here("expected `always_ff`"));
  const Token& keyword = *peek();
  ++pos_;
  if (!peek_symbol('@')) return std::unexpected(unsupported_here("always_ff requires `@(posedge <scalar top input>)`"));
  ++pos_;
  if (!peek_symbol('(')) return std::unexpected(unsupported_here("always_ff requires a parenthesized positive-edge event"));
  ++pos_;
  if (!peek_word("posedge")) return std::unexpected(unsupported_here("only positive-edge always_ff events are supported"));
  ++pos_;
  SYNTH_TRY(clock, take_identifier());
  std::optional<std::pair<std::string, bool>> async;
  if (peek_symbol(')')) {
    ++pos_;
  } else if (peek_word("or")) {
    ++pos_;
    bool active_low;
    if (peek_word("posedge")) active_low = false;
    else if (peek_word("negedge")) active_low = true;
    else return std::unexpected(unsupported_here("asynchronous reset events require exact `posedge` or `negedge`"));
    ++pos_;
    SYNTH_TRY(reset, take_identifier());
    if (!peek_symbol(')')) {
      return std::unexpected(unsupported_here("asynchronous reset event controls support exactly one clock and one reset"));
    }
    ++pos_;
    async = std::pair{std::move(reset), active_low};
  } else {
    return std::unexpected(unsupported_here(
        "always_ff event controls require either one posedge clock or exact `posedge clock or posedge/negedge reset`"));
  }
  bool block = false;
  if (peek_word("begin")) {
    block = true;
    ++pos_;
    if (peek_symbol(':')) return std::unexpected(unsupported_here(std::string(kFfBlockLabels)));
  }
  enum class Shape { Plain, Conditional, AsyncReset };
  Shape shape = async ? Shape::AsyncReset : (peek_word("if") ? Shape::Conditional : Shape::Plain);
  std::vector<Assignment> out;
  // Per target: either the whole signal or the set of single bits assigned.
  std::map<std::string, std::optional<std::set<std::uint64_t>>> targets;
  while (true) {
    SYNTH_CHECK(checked_flattened_total(out.size(), 1, kMaxFlattenedCount, "assignment", keyword.location()));
    const std::array<std::uint64_t, 7> before{case_equality_count, unary_arithmetic_count, multiplication_count,
                                              division_count,      modulo_count,           xnor_count,
                                              shift_count};
    FfBody body;
    if (shape == Shape::Plain) {
      if (!peek_identifier()) {
        return std::unexpected(unsupported_here("reset-free always_ff lists require plain nonblocking assignments"));
      }
      SYNTH_TRY(pair, parse_always_ff_nonblocking_assignment());
      body.target = std::move(pair.first);
      body.value = std::move(pair.second);
    } else if (shape == Shape::Conditional) {
      SYNTH_TRY(b, parse_always_ff_body());
      body = std::move(b);
    } else {
      SYNTH_TRY(b, parse_async_reset_always_ff_body(async->first, async->second));
      body = std::move(b);
    }
    bool deferred = expr_has_deferred_divisor_candidate(body.value);
    if (!deferred) {
      static constexpr std::array<std::string_view, 7> kRefusals{
          "case equality operators are supported only in continuous assignments and plain always_comb RHS",
          "unary arithmetic operators are supported only in continuous assignments and plain always_comb RHS",
          "multiplication is supported only in continuous assignments and plain always_comb RHS",
          "division is supported only in continuous assignments and plain always_comb RHS",
          "modulo is supported only in continuous assignments and plain always_comb RHS",
          "binary XNOR operators are supported only in continuous assignments and plain always_comb RHS",
          "shifts are supported only in continuous assignments and plain always_comb RHS",
      };
      const std::array<std::uint64_t, 7> after{case_equality_count, unary_arithmetic_count, multiplication_count,
                                               division_count,      modulo_count,           xnor_count,
                                               shift_count};
      for (std::size_t i = 0; i < kRefusals.size(); ++i) {
        if (after[i] != before[i]) return std::unexpected(unsupported_at(keyword, std::string(kRefusals[i])));
      }
      if (expression_depth_exceeds(body.value)) {
        return std::unexpected(unsupported_at(
            keyword, "expression depth exceeds native P1 limit " + std::to_string(kMaxExpressionDepth)));
      }
    }
    auto [it, inserted] = targets.try_emplace(body.target.name);
    if (inserted) {
      if (body.target.bit) it->second = std::set<std::uint64_t>{*body.target.bit};
    } else if (!it->second || !body.target.bit || !it->second->insert(*body.target.bit).second) {
      return std::unexpected(
          unsupported_at(keyword, "always_ff plain assignment lists require distinct, nonoverlapping targets"));
    }
    DriveRegister drive;
    drive.clock = clock;
    drive.sync_reset = body.sync_reset;
    drive.enable = body.enable;
    drive.async_reset = body.async_reset;
    out.push_back(Assignment{std::move(body.target), keyword.location(), std::move(drive), std::move(body.value), deferred});
    if (shape == Shape::Plain && block && !peek_word("end")) continue;
    break;
  }
  if (block) {
    if (!peek_word("end")) {
      return std::unexpected(unsupported_here(
          "always_ff begin/end supports a plain nonblocking-assignment list or exactly one native conditional body"));
    }
    ++pos_;
    if (peek_symbol(':')) return std::unexpected(unsupported_here(std::string(kFfBlockLabels)));
  }
  return out;
}

}  // namespace quor_rtl_engine::synth
