#include "rtl_compiler/rules/model/stmt.hpp"

#include <algorithm>
#include <array>

#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::rules::model::stmt {

namespace {

using K = cst::NodeKind;

// System tasks that print, finish, dump or control assertions: they write
// nothing the dataflow tracks.
constexpr std::array<std::string_view, 40> kWriteFree{
    "$display",  "$displayb", "$displayo",  "$displayh",   "$write",     "$writeb",        "$writeo",
    "$writeh",   "$strobe",   "$monitor",   "$monitoron",  "$monitoroff", "$fdisplay",     "$fwrite",
    "$fstrobe",  "$fmonitor", "$fclose",    "$fflush",     "$error",     "$warning",       "$info",
    "$fatal",    "$finish",   "$stop",      "$exit",       "$dumpfile",  "$dumpvars",      "$dumpon",
    "$dumpoff",  "$dumpall",  "$dumplimit", "$dumpflush",  "$writememh", "$writememb",     "$timeformat",
    "$printtimescale", "$asserton", "$assertoff", "$assertkill", "$assertcontrol",
};

constexpr std::array<std::string_view, 21> kPure{
    "$low",     "$bits",      "$size",     "$left",      "$high",      "$time",
    "$clog2",   "$right",     "$signed",   "$onehot",    "$random",    "$onehot0",
    "$urandom", "$unsigned",  "$sformatf", "$countones", "$isunknown", "$increment",
    "$dimensions", "$urandom_range", "$unpacked_dimensions",
};

constexpr std::string_view kCallGap = "task-or-function-call";

bool in_list(std::span<const std::string_view> list, std::string_view name) {
  return std::ranges::find(list, name) != list.end();
}

bool poisoned_or_suppressed(const source::SourceMap& src, const cst::Cst& tree, cst::NodeId n) {
  return tree.is_poisoned(n).has_value() || src.is_suppressed(tree.node(n).span);
}

}  // namespace

bool sys_function_is_pure(std::string_view name) { return in_list(kPure, name); }

bool system_call_is_write_free(std::string_view name) { return in_list(kWriteFree, name) || in_list(kPure, name); }

std::optional<HeadToken> head_token(const source::SourceMap& src, const lex::TokenStream& toks,
                                    const cst::Cst& tree, cst::NodeId node) {
  std::vector<lex::TokenId> ids;
  tokens::tokens_of(tree, node, ids);
  for (lex::TokenId t : ids) {
    const lex::Token& tok = toks.tokens[t];
    if (!lex::is_trivia(tok.kind)) return HeadToken{tok.kind, toks.text(src, t)};
  }
  return std::nullopt;
}

std::optional<std::vector<std::pair<cst::NodeId, LValue>>> write_actual_lvalues(
    const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree, cst::NodeId call,
    const subroutine::Subroutine& callee) {
  if (poisoned_or_suppressed(src, tree, call)) return std::nullopt;
  const std::vector<cst::NodeId> kids = sem::child_nodes(tree, call);
  if (kids.empty() || tree.node(kids[0]).kind != K::NameRef) return std::nullopt;
  sem::CallArgs args{sem::CallArgs::Positional{}};
  if (kids.size() >= 2) {
    if (kids.size() > 2 || tree.node(kids[1]).kind != K::ArgList) return std::nullopt;
    auto read = sem::actual_args(src, toks, tree, kids[1]);
    if (!read) return std::nullopt;
    args = std::move(*read);
  }
  auto ordered = args.ordered(callee.formals);
  if (!ordered) return std::nullopt;
  for (cst::NodeId a : *ordered) {
    if (poisoned_or_suppressed(src, tree, a)) return std::nullopt;
  }
  std::vector<std::pair<cst::NodeId, LValue>> out;
  for (std::uint32_t pos : callee.writable_formals) {
    if (pos >= ordered->size()) return std::nullopt;
    const cst::NodeId a = (*ordered)[pos];
    out.emplace_back(a, lvalue::lvalue_of(src, toks, tree, a));
  }
  return out;
}

CallEffects call_effects_in(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                            const SubroutineIndex& subs, cst::NodeId node) {
  CallEffects out;
  for (cst::NodeId call : tree.descendants(node)) {
    if (tree.node(call).kind != K::CallExpr) continue;
    const auto head = head_token(src, toks, tree, call);
    if (head && head->kind == lex::TokenKind::Ident) {
      const std::string callee(head->text);
      auto gap = [&] { return CallEffects{{}, Suppression::with_detail(kCallGap, callee)}; };
      const auto it = subs.find(callee);
      if (it == subs.end() || !it->second->modelled) return gap();
      out.names.insert(it->second->writes.begin(), it->second->writes.end());
      const auto targets = write_actual_lvalues(src, toks, tree, call, *it->second);
      if (!targets) return gap();
      for (const auto& [actual, lv] : *targets) {
        if (lv.is_unresolved()) return gap();
        out.names.insert(lv.name);
      }
    } else if (head && head->kind == lex::TokenKind::SysIdent) {
      if (system_call_is_write_free(head->text)) continue;
      // An unknown system call may write anything it is handed.
      std::vector<lex::TokenId> ids;
      tokens::tokens_of(tree, call, ids);
      for (lex::TokenId t : ids) {
        if (toks.tokens[t].kind == lex::TokenKind::Ident) out.names.emplace(toks.text(src, t));
      }
    } else {
      return CallEffects{{}, Suppression::plain(kCallGap)};
    }
  }
  return out;
}

ExprStmtEffect classify_expr_stmt(const source::SourceMap& src, const lex::TokenStream& toks,
                                  const cst::Cst& tree, const SubroutineIndex& subs, cst::NodeId stmt) {
  using Kind = ExprStmtEffect::Kind;
  ExprStmtEffect e;
  const auto desc = tree.descendants(stmt);
  if (std::ranges::any_of(desc, [&](cst::NodeId n) { return tree.node(n).kind == K::CallExpr; })) {
    CallEffects c = call_effects_in(src, toks, tree, subs, stmt);
    if (c.gap) {
      e.kind = Kind::NotModelled;
      e.gap = std::move(c.gap);
    } else if (!c.names.empty()) {
      e.kind = Kind::CallWrites;
      e.names = std::move(c.names);
    }
    return e;
  }
  const auto puncts = tokens::direct_puncts(toks, tree, stmt);
  if (std::ranges::any_of(puncts, [](lex::Punct p) { return p == lex::Punct::PlusPlus || p == lex::Punct::MinusMinus; })) {
    const auto kids = sem::child_nodes(tree, stmt);
    if (kids.empty()) {
      e.kind = Kind::NotModelled;
      e.gap = Suppression::plain("unresolved-lvalue");
    } else {
      e.kind = Kind::Update;
      e.target = lvalue::lvalue_of(src, toks, tree, kids[0]);
    }
    return e;
  }
  const auto head = head_token(src, toks, tree, stmt);
  if (head && head->kind == lex::TokenKind::SysIdent) {
    if (!in_list(kWriteFree, head->text)) {
      e.kind = Kind::NotModelled;
      e.gap = Suppression::with_detail(kCallGap, std::string(head->text));
    }
    return e;
  }
  std::optional<std::string_view> first_kw;
  for (const cst::Child& c : tree.child_tokens(stmt)) {
    if (c.is_token() && toks.tokens[c.id].kind == lex::TokenKind::Keyword) {
      first_kw = toks.text(src, c.id);
      break;
    }
  }
  if (first_kw && (*first_kw == "continue" || *first_kw == "return" || *first_kw == "break")) {
    e.kind = Kind::ControlFlow;
    return e;
  }
  e.kind = Kind::NotModelled;
  e.gap = Suppression::with_detail("unmodelled-statement",
                                   first_kw ? std::string(*first_kw) : std::string("an expression statement"));
  return e;
}

}  // namespace quor_rtl_compiler::rules::model::stmt
