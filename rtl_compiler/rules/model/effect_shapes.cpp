#include "rtl_compiler/rules/model/effect_shapes.hpp"

#include <algorithm>

#include "rtl_compiler/rules/model/lvalue.hpp"
#include "rtl_compiler/rules/model/stmt.hpp"
#include "rtl_compiler/rules/model/subroutine.hpp"
#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::rules::model::subroutine {

namespace {

using K = cst::NodeKind;
using lex::Punct;
using lex::TokenKind;

const cst::Cst& T(const sem::SemView& v) { return *v.cst; }
K kind(const sem::SemView& v, NodeId n) { return v.cst->node(n).kind; }

bool plain(const sem::SemView& v, NodeId n) {
  return !v.cst->is_poisoned(n) && !v.src->is_suppressed(v.cst->node(n).span);
}

std::vector<NodeId> kids(const sem::SemView& v, NodeId n) { return sem::child_nodes(*v.cst, n); }
std::vector<lex::TokenId> sig(const sem::SemView& v, NodeId n) { return sem::direct_tokens(*v.cst, *v.tokens, n); }
const lex::Token& tok(const sem::SemView& v, lex::TokenId t) { return v.tokens->tokens[t]; }

std::optional<sem::SymbolId> resolve_at(const sem::SemView& v, NodeId n, std::string_view name) {
  const auto scope = v.scopes->scope_of(n);
  if (!scope) return std::nullopt;
  return v.scopes->resolve(*scope, name);
}

const sem::Symbol& sym(const sem::SemView& v, sem::SymbolId s) { return v.scopes->symbol(s); }
sem::ScopeId declaring_scope(const sem::SemView& v, sem::SymbolId s) { return v.scopes->symbol_scopes.at(s); }

bool is_data_object(sem::SymbolKind k) {
  using SK = sem::SymbolKind;
  return k == SK::Net || k == SK::Variable || k == SK::Port || k == SK::Parameter || k == SK::EnumMember;
}

bool known_width(const sem::SemView& v, NodeId e) { return sem::width::self_type(v, e, 0).width().is_known(); }

bool is_string_keyword_type(const sem::SemView& v, NodeId dt) {
  if (kind(v, dt) != K::DataType || !kids(v, dt).empty()) return false;
  const auto s = sig(v, dt);
  return s.size() == 1 && tok(v, s[0]).kind == TokenKind::Keyword && v.token_text(s[0]) == "string";
}

std::optional<NodeId> first_of(const sem::SemView& v, NodeId n, K k) { return v.cst->first_child_of(n, k); }

std::optional<NodeId> declarator_with_span(const sem::SemView& v, NodeId root, source::PSpan span) {
  for (NodeId d : T(v).descendants(root)) {
    if (kind(v, d) == K::VarDeclarator && T(v).node(d).span == span) return d;
  }
  return std::nullopt;
}

std::optional<std::vector<NodeId>> positional_args(const sem::SemView& v, NodeId arglist) {
  auto a = sem::actual_args(*v.src, *v.tokens, T(v), arglist);
  if (!a || !a->positional()) return std::nullopt;
  return *a->positional();
}

bool puncts_are(const sem::SemView& v, NodeId n, std::initializer_list<Punct> want) {
  const auto p = tokens::direct_puncts(*v.tokens, T(v), n);
  return std::ranges::equal(p, want);
}

bool has_punct(const std::vector<Punct>& p, std::initializer_list<Punct> any) {
  return std::ranges::any_of(p, [&](Punct x) { return std::ranges::find(any, x) != any.end(); });
}

// The first child node of B that is not a formal, when it is the only one.
std::optional<NodeId> single_statement(const sem::SemView& v, NodeId body) {
  std::optional<NodeId> only;
  for (NodeId c : kids(v, body)) {
    if (kind(v, c) == K::SubroutineFormal) continue;
    if (only) return std::nullopt;
    only = c;
  }
  return only;
}

bool header_has_keyword(const sem::SemView& v, NodeId header, std::string_view word) {
  for (lex::TokenId t : sig(v, header)) {
    if (tok(v, t).kind == TokenKind::Keyword && v.token_text(t) == word) return true;
  }
  return false;
}

// Follows selects and member accesses down to the written name.
std::optional<NodeId> written_root(const sem::SemView& v, NodeId target) {
  NodeId n = target;
  while (kind(v, n) == K::SelectExpr || kind(v, n) == K::MemberExpr) {
    const auto k = kids(v, n);
    if (k.empty()) return std::nullopt;
    n = k[0];
  }
  return n;
}

}  // namespace

bool is_callee(const cst::Cst& tree, NodeId n) {
  const auto p = tree.node(n).parent_id();
  if (!p || tree.node(*p).kind != K::CallExpr) return false;
  for (const cst::Child& c : tree.child_tokens(*p)) {
    if (c.is_node()) return c.id == n;
  }
  return false;
}

std::optional<MemberAccess> direct_member(const sem::SemView& v, NodeId m) {
  if (kind(v, m) != K::MemberExpr) return std::nullopt;
  const auto k = kids(v, m);
  const auto s = sig(v, m);
  if (k.size() != 1 || kind(v, k[0]) != K::NameRef || s.size() != 2) return std::nullopt;
  if (!tok(v, s[0]).is(Punct::Dot) || tok(v, s[1]).kind != TokenKind::Ident) return std::nullopt;
  return MemberAccess{k[0], v.token_text(s[1])};
}

std::optional<MemberCall> direct_member_call(const sem::SemView& v, NodeId c) {
  if (!plain(v, c)) return std::nullopt;
  const auto k = kids(v, c);
  if (k.size() != 2 || kind(v, k[0]) != K::MemberExpr || kind(v, k[1]) != K::ArgList) return std::nullopt;
  auto args = positional_args(v, k[1]);
  if (!args) return std::nullopt;
  const auto m = direct_member(v, k[0]);
  if (!m) return std::nullopt;
  return MemberCall{m->member, m->receiver, std::move(*args)};
}

bool direct_unbounded_queue_declarator(const sem::SemView& v, NodeId declarator) {
  std::optional<NodeId> first;
  for (NodeId c : kids(v, declarator)) {
    if (kind(v, c) != K::UnpackedDim) continue;
    if (first) return false;
    first = c;
  }
  if (!first) return false;
  const auto s = sig(v, *first);
  if (s.size() != 2 || !tok(v, s[0]).is(Punct::LBracket) || !tok(v, s[1]).is(Punct::RBracket)) return false;
  const auto k = kids(v, *first);
  if (k.size() != 1 || kind(v, k[0]) != K::Literal) return false;
  const auto ls = sig(v, k[0]);
  return ls.size() == 1 && tok(v, ls[0]).is(Punct::Dollar);
}

std::optional<QueueReceiver> direct_unbounded_queue_receiver(const sem::SemView& v, NodeId n) {
  auto id = tokens::first_ident(*v.src, *v.tokens, T(v), n);
  if (!id) return std::nullopt;
  const auto s = resolve_at(v, n, id->text);
  if (!s || sym(v, *s).kind != sem::SymbolKind::Variable || sym(v, *s).ty.unpacked_count != 1) return std::nullopt;
  const auto d = declarator_with_span(v, T(v).root, sym(v, *s).span);
  if (!d || !direct_unbounded_queue_declarator(v, *d)) return std::nullopt;
  return QueueReceiver{std::move(id->text), n, *d};
}

bool queue_push_value_has_bounded_effects(const sem::SemView& v, NodeId x) {
  for (NodeId n : T(v).descendants(x)) {
    if (!plain(v, n)) return false;
    const K k = kind(v, n);
    if (k == K::RandomizeWithExpr || k == K::UpdateExpr) return false;
    if ((k == K::MemberExpr || k == K::ScopedName) && !is_callee(T(v), n)) return false;
    if (k == K::NameRef && !is_callee(T(v), n)) {
      const auto s = sig(v, n);
      if (s.empty() || tok(v, s[0]).kind != TokenKind::Ident) return false;
      const auto r = resolve_at(v, n, v.token_text(s[0]));
      if (!r || !is_data_object(sym(v, *r).kind)) return false;
    }
  }
  return true;
}

bool direct_builtin_string_declarator(const sem::SemView& v, NodeId declarator) {
  if (first_of(v, declarator, K::UnpackedDim)) return false;
  const auto p = T(v).node(declarator).parent_id();
  if (!p || (kind(v, *p) != K::VarDecl && kind(v, *p) != K::SubroutineFormal)) return false;
  const auto dt = first_of(v, *p, K::DataType);
  return dt && is_string_keyword_type(v, *dt);
}

bool direct_current_subroutine_builtin_string(const sem::SemView& v, NodeId decl, sem::ScopeId body_scope, NodeId n) {
  if (kind(v, n) != K::NameRef) return false;
  const auto id = tokens::first_ident(*v.src, *v.tokens, T(v), n);
  if (!id) return false;
  const auto s = resolve_at(v, n, id->text);
  if (!s || sym(v, *s).kind != sem::SymbolKind::Variable) return false;
  if (!v.scopes->scope_is_within(declaring_scope(v, *s), body_scope)) return false;
  const auto d = declarator_with_span(v, decl, sym(v, *s).span);
  return d && direct_builtin_string_declarator(v, *d);
}

std::optional<StringMethod> direct_builtin_string_method(const sem::SemView& v, NodeId decl, sem::ScopeId body_scope,
                                                         NodeId call) {
  if (!plain(v, call)) return std::nullopt;
  const auto k = kids(v, call);
  if (k.size() != 2 || kind(v, k[0]) != K::MemberExpr || kind(v, k[1]) != K::ArgList) return std::nullopt;
  auto args = positional_args(v, k[1]);
  if (!args) return std::nullopt;
  const auto m = direct_member(v, k[0]);
  if (!m || (m->member != "len" && m->member != "substr")) return std::nullopt;
  if (!direct_current_subroutine_builtin_string(v, decl, body_scope, m->receiver)) return std::nullopt;
  return StringMethod{m->member == "len" ? StringMethod::Method::Len : StringMethod::Method::Substr, std::move(*args)};
}

bool string_index_expression_is_read_only_integral(const sem::SemView& v, NodeId decl, sem::ScopeId body_scope,
                                                   NodeId e) {
  if (!plain(v, e)) return false;
  const auto k = kids(v, e);
  switch (kind(v, e)) {
    case K::BinaryExpr:
      return k.size() == 2 && string_index_expression_is_read_only_integral(v, decl, body_scope, k[0]) &&
             string_index_expression_is_read_only_integral(v, decl, body_scope, k[1]);
    case K::UnaryExpr:
    case K::ParenExpr:
      return k.size() == 1 && string_index_expression_is_read_only_integral(v, decl, body_scope, k[0]);
    case K::CallExpr: {
      const auto m = direct_builtin_string_method(v, decl, body_scope, e);
      return m && m->method == StringMethod::Method::Len && m->args.empty();
    }
    case K::NameRef: {
      const auto id = tokens::first_ident(*v.src, *v.tokens, T(v), e);
      if (!id) return false;
      const auto s = resolve_at(v, e, id->text);
      return s && is_data_object(sym(v, *s).kind) && known_width(v, e);
    }
    case K::Literal:
      return known_width(v, e);
    default:
      return false;
  }
}

bool direct_builtin_string_queue_formal(const sem::SemView& v, NodeId declarator) {
  if (!direct_unbounded_queue_declarator(v, declarator)) return false;
  for (NodeId c : kids(v, declarator)) {
    if (kind(v, c) != K::UnpackedDim) return false;
  }
  const auto s = sig(v, declarator);
  if (s.size() != 1 || tok(v, s[0]).kind != TokenKind::Ident) return false;
  const auto f = T(v).node(declarator).parent_id();
  if (!f || kind(v, *f) != K::SubroutineFormal) return false;
  std::size_t declarators = 0;
  for (NodeId c : kids(v, *f)) declarators += kind(v, c) == K::VarDeclarator ? 1 : 0;
  if (declarators != 1) return false;
  const auto dt = first_of(v, *f, K::DataType);
  return dt && is_string_keyword_type(v, *dt);
}

bool current_function_result_is_direct_name(const sem::SemView& v, NodeId decl, sem::ScopeId body_scope, NodeId n) {
  const auto h = first_of(v, decl, K::SubroutineHeader);
  if (!h) return false;
  const auto name = first_of(v, *h, K::SubroutineName);
  if (!name || !header_has_keyword(v, *h, "function")) return false;
  if (kind(v, n) != K::NameRef) return false;
  const auto lv = lvalue::lvalue_of(*v.src, *v.tokens, T(v), n);
  if (!lv.is_whole()) return false;
  const auto s = resolve_at(v, n, lv.name);
  return s && sym(v, *s).kind == sem::SymbolKind::Variable && declaring_scope(v, *s) == body_scope &&
         sym(v, *s).span == T(v).node(*name).span;
}

bool streaming_string_queue_join_effect_shape(const ShapeContext& c, NodeId x) {
  const sem::SemView& v = c.view;
  if (!plain(v, x)) return false;
  if (c.formals.size() != 1 || c.writable != std::set<std::uint32_t>{0} || c.by_ref != std::set<std::uint32_t>{0})
    return false;
  const auto h = first_of(v, c.decl, K::SubroutineHeader);
  if (!h) return false;
  const auto kws = tokens::keyword_texts(*v.src, *v.tokens, T(v), *h);
  if (std::ranges::find(kws, "function") == kws.end() || std::ranges::find(kws, "automatic") == kws.end()) return false;
  const auto dt = first_of(v, *h, K::DataType);
  if (!dt || !is_string_keyword_type(v, *dt)) return false;
  const auto b = first_of(v, c.decl, K::SubroutineBody);
  const auto s = T(v).node(x).parent_id();
  if (!b || !s || single_statement(v, *b) != s) return false;
  const auto sk = kids(v, *s);
  if (kind(v, *s) != K::BlockingAssign || sk.size() != 2 || sk[1] != x) return false;
  if (!puncts_are(v, *s, {Punct::Assign, Punct::Semi})) return false;
  if (!current_function_result_is_direct_name(v, c.decl, c.body_scope, sk[0])) return false;
  const auto xs = sig(v, x);
  if (xs.size() != 3 || !tok(v, xs[0]).is(Punct::LBrace) ||
      !(tok(v, xs[1]).is(Punct::Shl) || tok(v, xs[1]).is(Punct::Shr)) || !tok(v, xs[2]).is(Punct::RBrace))
    return false;
  const auto xk = kids(v, x);
  if (xk.size() != 1 || kind(v, xk[0]) != K::ConcatExpr) return false;
  const auto ys = sig(v, xk[0]);
  if (ys.size() != 2 || !tok(v, ys[0]).is(Punct::LBrace) || !tok(v, ys[1]).is(Punct::RBrace)) return false;
  const auto yk = kids(v, xk[0]);
  if (yk.size() != 1 || kind(v, yk[0]) != K::NameRef) return false;
  const NodeId w = yk[0];
  const auto q = direct_unbounded_queue_receiver(v, w);
  if (!q || q->name != c.formals[0]) return false;
  const auto in_decl = T(v).descendants(c.decl);
  if (std::ranges::find(in_decl, q->declarator) == in_decl.end()) return false;
  const auto r = resolve_at(v, w, q->name);
  if (!r || sym(v, *r).kind != sem::SymbolKind::Variable || declaring_scope(v, *r) != c.body_scope) return false;
  return direct_builtin_string_queue_formal(v, q->declarator);
}

bool ordinary_foreach_effect_shape(const ShapeContext& c, NodeId loop) {
  const sem::SemView& v = c.view;
  if (!plain(v, loop)) return false;
  const auto h = first_of(v, c.decl, K::SubroutineHeader);
  if (!h) return false;
  const auto hk = tokens::keyword_texts(*v.src, *v.tokens, T(v), *h);
  if (std::ranges::find(hk, "automatic") == hk.end()) return false;
  const auto lk = kids(v, loop);
  if (lk.size() != 2 || kind(v, lk[0]) != K::ForeachHeader) return false;
  const NodeId body = lk[1];
  switch (kind(v, body)) {
    case K::LabeledItem: case K::ForeachStmt: case K::StmtBlock: case K::IfStmt: case K::CaseStmt: case K::ForStmt:
    case K::WhileStmt: case K::RepeatStmt: case K::ForeverStmt: case K::BlockingAssign: case K::NonBlockingAssign:
    case K::ExprStmt: case K::DelayStmt: case K::ConcurrentAssert: case K::ImmediateAssert:
      break;
    default:
      return false;
  }
  const std::vector<NodeId> below = T(v).descendants(body);
  for (NodeId n : below) {
    if (kind(v, n) != K::ExprStmt) continue;
    const auto k = kids(v, n);
    if (!k.empty() && kind(v, k[0]) == K::NameRef &&
        !has_punct(tokens::direct_puncts(*v.tokens, T(v), n), {Punct::PlusPlus, Punct::MinusMinus}))
      return false;
  }
  const auto hdr = kids(v, lk[0]);
  if (hdr.size() != 2 || kind(v, hdr[0]) != K::ForeachArray || kind(v, hdr[1]) != K::ForeachIndex) return false;
  const auto fa = sig(v, hdr[0]);
  const auto fi = sig(v, hdr[1]);
  if (fa.size() != 1 || fi.size() != 1 || tok(v, fa[0]).kind != TokenKind::Ident || tok(v, fi[0]).kind != TokenKind::Ident)
    return false;
  const std::string_view coll = v.token_text(fa[0]);
  const std::string_view index = v.token_text(fi[0]);
  const auto cs = resolve_at(v, hdr[0], coll);
  if (!cs || sym(v, *cs).kind != sem::SymbolKind::Variable) return false;
  const sem::ScopeId cscope = declaring_scope(v, *cs);
  const source::PSpan cspan = sym(v, *cs).span;
  const source::PSpan lspan = T(v).node(loop).span;
  if (!v.scopes->scope_is_within(cscope, c.body_scope) || cspan.unit != lspan.unit || cspan.start >= lspan.start)
    return false;
  bool first = true;
  for (sem::SymbolId i = 0; i < v.scopes->symbols.size(); ++i) {
    if (v.scopes->symbol_scopes.at(i) != cscope || v.scopes->symbol(i).name != coll) continue;
    if (first ? i != *cs : true) return false;
    first = false;
  }
  if (index == coll || resolve_at(v, hdr[0], index)) return false;
  const auto is = resolve_at(v, hdr[1], index);
  if (!is || sym(v, *is).kind != sem::SymbolKind::Variable || sym(v, *is).span != T(v).node(hdr[1]).span) return false;
  for (NodeId n : below) {
    std::optional<NodeId> target;
    const K k = kind(v, n);
    const auto nk = kids(v, n);
    if (k == K::BlockingAssign || k == K::NonBlockingAssign || k == K::UpdateExpr) {
      if (!nk.empty()) target = nk[0];
    } else if (k == K::ExprStmt &&
               has_punct(tokens::direct_puncts(*v.tokens, T(v), n),
                         {Punct::Assign, Punct::PlusAssign, Punct::MinusAssign, Punct::StarAssign, Punct::SlashAssign,
                          Punct::PercentAssign, Punct::AmpAssign, Punct::PipeAssign, Punct::CaretAssign,
                          Punct::ShlAssign, Punct::ShrAssign, Punct::AShlAssign, Punct::AShrAssign, Punct::PlusPlus,
                          Punct::MinusMinus})) {
      if (!nk.empty()) target = nk[0];
    }
    if (!target) continue;
    const auto root = written_root(v, *target);
    if (!root || kind(v, *root) != K::NameRef) continue;
    const auto id = tokens::first_ident(*v.src, *v.tokens, T(v), *root);
    if (!id) continue;
    const auto w = resolve_at(v, *root, id->text);
    if (w == cs || w == is) return false;
  }
  for (NodeId n : below) {
    const K k = kind(v, n);
    if (k != K::NameRef && k != K::ScopedName && k != K::MemberExpr) continue;
    if (is_callee(T(v), n)) continue;
    if (k != K::NameRef) return false;
    const auto id = tokens::first_ident(*v.src, *v.tokens, T(v), n);
    if (!id) return false;
    const auto r = resolve_at(v, n, id->text);
    if (!r || !is_data_object(sym(v, *r).kind)) return false;
  }
  const auto decl_v = declarator_with_span(v, c.decl, cspan);
  if (!decl_v) return false;
  const auto p = T(v).node(*decl_v).parent_id();
  if (!p) return false;
  if (kind(v, *p) == K::VarDecl) {
    const auto kws = tokens::keyword_texts(*v.src, *v.tokens, T(v), *p);
    if (std::ranges::find(kws, "static") != kws.end()) return false;
  } else if (kind(v, *p) == K::SubroutineFormal) {
    const auto at = std::ranges::find(c.formals, coll);
    if (at == c.formals.end()) return false;
    const auto pos = static_cast<std::uint32_t>(at - c.formals.begin());
    if (c.writable.contains(pos) || c.by_ref.contains(pos)) return false;
  }
  if (direct_builtin_string_declarator(v, *decl_v)) return true;
  if (sym(v, *cs).ty.unpacked_count == 1) return direct_unbounded_queue_declarator(v, *decl_v);
  return false;
}

bool sscanf_body_has_unmodeled_call(const sem::SemView& v, NodeId decl) {
  const auto b = first_of(v, decl, K::SubroutineBody);
  if (!b) return true;
  for (NodeId n : T(v).descendants(*b)) {
    const K k = kind(v, n);
    if (k != K::MemberExpr && k != K::NameRef && k != K::ScopedName) continue;
    if (is_callee(T(v), n)) continue;
    if (k != K::NameRef) return true;
    const auto s = sig(v, n);
    if (s.empty()) return true;
    const lex::Token& t = tok(v, s[0]);
    if (t.kind == TokenKind::SysIdent) {
      if (!stmt::system_call_is_write_free(v.token_text(s[0]))) return true;
    } else if (t.kind == TokenKind::Ident) {
      const auto r = resolve_at(v, n, v.token_text(s[0]));
      if (!r || sym(v, *r).kind == sem::SymbolKind::Function || sym(v, *r).kind == sem::SymbolKind::Task) return true;
    }
  }
  return false;
}

bool sscanf_writes_only_current_function_result(const sem::SemView& v, NodeId decl, sem::ScopeId body_scope,
                                                 NodeId call) {
  if (!plain(v, call)) return false;
  const auto h = first_of(v, decl, K::SubroutineHeader);
  if (!h || !header_has_keyword(v, *h, "function")) return false;
  const auto dt = first_of(v, *h, K::DataType);
  if (!dt || !kids(v, *dt).empty()) return false;
  const auto ds = sig(v, *dt);
  if (ds.size() != 1 || tok(v, ds[0]).kind != TokenKind::Keyword || v.token_text(ds[0]) != "int") return false;
  if (sscanf_body_has_unmodeled_call(v, decl)) return false;
  const auto k = kids(v, call);
  if (k.size() != 2 || kind(v, k[0]) != K::NameRef || kind(v, k[1]) != K::ArgList) return false;
  const auto args = positional_args(v, k[1]);
  if (!args || args->size() != 3) return false;
  if (!direct_current_subroutine_builtin_string(v, decl, body_scope, (*args)[0])) return false;
  const NodeId fmt = (*args)[1];
  if (kind(v, fmt) != K::Literal) return false;
  const auto fs = sig(v, fmt);
  if (fs.size() != 1 || tok(v, fs[0]).kind != TokenKind::Str || v.token_text(fs[0]) != "\"%d\"") return false;
  if (!current_function_result_is_direct_name(v, decl, body_scope, (*args)[2])) return false;
  const auto p = T(v).node(call).parent_id();
  if (!p || kind(v, *p) != K::BlockingAssign) return false;
  const auto pk = kids(v, *p);
  return pk.size() == 2 && pk[1] == call && puncts_are(v, *p, {Punct::Assign, Punct::Semi});
}

bool swrite_targets_current_function_result(const sem::SemView& v, NodeId decl, NodeId call) {
  const auto b = first_of(v, decl, K::SubroutineBody);
  if (!b) return false;
  const auto sb = v.scopes->scope_of(*b);
  if (!sb) return false;
  const auto e = T(v).node(call).parent_id();
  if (!e || kind(v, *e) != K::ExprStmt) return false;
  for (NodeId d : T(v).descendants(call)) {
    if (d != call && kind(v, d) == K::CallExpr) return false;
  }
  if (single_statement(v, *b) != e) return false;
  const auto al = first_of(v, call, K::ArgList);
  if (!al) return false;
  const auto args = positional_args(v, *al);
  if (!args || args->size() != 3) return false;
  const NodeId a0 = (*args)[0];
  const NodeId a1 = (*args)[1];
  const NodeId a2 = (*args)[2];
  if (kind(v, a1) != K::Literal) return false;
  const auto ls = sig(v, a1);
  if (std::ranges::none_of(ls, [&](lex::TokenId t) { return tok(v, t).kind == TokenKind::Str; })) return false;
  if (kind(v, a2) != K::NameRef || !current_function_result_is_direct_name(v, decl, *sb, a0)) return false;
  const auto lv = lvalue::lvalue_of(*v.src, *v.tokens, T(v), a2);
  if (!lv.is_whole()) return false;
  const auto r = resolve_at(v, a2, lv.name);
  return r && sym(v, *r).kind == sem::SymbolKind::Variable && v.scopes->scope_is_within(declaring_scope(v, *r), *sb);
}

}  // namespace quor_rtl_compiler::rules::model::subroutine
