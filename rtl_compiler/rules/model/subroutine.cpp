#include "rtl_compiler/rules/model/subroutine.hpp"

#include <algorithm>

#include "rtl_compiler/rules/model/effect_shapes.hpp"
#include "rtl_compiler/rules/model/lvalue.hpp"
#include "rtl_compiler/rules/model/stmt.hpp"
#include "rtl_compiler/rules/model/tokens.hpp"

namespace quor_rtl_compiler::rules::model::subroutine {

namespace {

using K = cst::NodeKind;
using lvalue::LValue;

std::optional<sem::SymbolId> resolve_at(const sem::SemView& v, cst::NodeId node, std::string_view name) {
  const auto scope = v.scopes->scope_of(node);
  if (!scope) return std::nullopt;
  return v.scopes->resolve(*scope, name);
}

sem::ScopeId declaring_scope(const sem::SemView& v, sem::SymbolId s) { return v.scopes->symbol_scopes.at(s); }

bool kind_in(const cst::Cst& tree, cst::NodeId n, std::initializer_list<K> kinds) {
  return std::ranges::find(kinds, tree.node(n).kind) != kinds.end();
}

bool is_poisoned_below(const cst::Cst& tree, cst::NodeId n) {
  for (cst::NodeId d : tree.descendants(n)) {
    if (cst::is_poison_kind(tree.node(d).kind)) return true;
  }
  return false;
}

std::vector<std::string> formal_names(const sem::SemView& v, cst::NodeId formal) {
  std::vector<std::string> out;
  for (cst::NodeId c : sem::child_nodes(*v.cst, formal)) {
    if (v.cst->node(c).kind != K::VarDeclarator) continue;
    if (auto id = tokens::first_ident(*v.src, *v.tokens, *v.cst, c)) out.push_back(std::move(id->text));
  }
  return out;
}

bool contains(const std::vector<std::string_view>& kws, std::string_view w) {
  return std::ranges::find(kws, w) != kws.end();
}

// Records a write at `node`: false when the target cannot be told; true and
// nothing recorded for a local of the subroutine.
bool record_direct_write(const sem::SemView& v, sem::ScopeId body_scope, std::optional<cst::NodeId> node,
                         const LValue& target, NameSet& into) {
  if (target.is_unresolved() || !node) return false;
  const auto sym = resolve_at(v, *node, target.name);
  if (!sym) return false;
  if (targets_enclosing_foreach_collection(v, *node, *sym)) return false;
  if (v.scopes->scope_is_within(declaring_scope(v, *sym), body_scope)) return true;
  into.insert(target.name);
  return true;
}

// "q.delete();", "q.push_back(x);" or "q.push_front(x);" as a statement on a
// queue of this scope: a write of the queue. True when the call was handled.
bool queue_method_statement(const sem::SemView& v, const ShapeContext& shapes, cst::NodeId c, Subroutine& s) {
  const cst::Cst& tree = *v.cst;
  const auto st = tree.node(c).parent_id();
  if (!st || tree.node(*st).kind != K::ExprStmt) return false;
  const auto skids = sem::child_nodes(tree, *st);
  if (skids.size() != 1 || skids[0] != c) return false;
  const auto puncts = tokens::direct_puncts(*v.tokens, tree, *st);
  if (puncts.size() != 1 || puncts[0] != lex::Punct::Semi) return false;
  for (const cst::Child& ch : tree.child_tokens(*st)) {
    if (ch.is_token() && v.tokens->tokens[ch.id].kind == lex::TokenKind::Keyword) return false;
  }
  const auto mc = direct_member_call(v, c);
  if (!mc) return false;
  const bool shape = (mc->method == "delete" && mc->args.empty()) ||
                     ((mc->method == "push_back" || mc->method == "push_front") && mc->args.size() == 1 &&
                      queue_push_value_has_bounded_effects(v, mc->args[0]));
  if (!shape) return false;
  const auto q = direct_unbounded_queue_receiver(v, mc->receiver);
  if (!q) return false;
  const auto p = tree.node(q->declarator).parent_id();
  if (!p) return false;
  const auto kws = tokens::keyword_texts(*v.src, *v.tokens, tree, *p);
  if (std::ranges::find(kws, "const") != kws.end()) return false;
  bool writable_place = tree.node(*p).kind == K::VarDecl;
  if (tree.node(*p).kind == K::SubroutineFormal) {
    auto nearest_decl = [&](cst::NodeId n) -> std::optional<cst::NodeId> {
      for (auto a = tree.node(n).parent_id(); a; a = tree.node(*a).parent_id()) {
        if (tree.node(*a).kind == K::SubroutineDecl) return *a;
      }
      return std::nullopt;
    };
    const auto at = std::ranges::find(shapes.formals, q->name);
    writable_place = nearest_decl(*p) == nearest_decl(c) && at != shapes.formals.end() &&
                     shapes.writable.contains(static_cast<std::uint32_t>(at - shapes.formals.begin()));
  }
  if (!writable_place) return false;
  const LValue lv = lvalue::lvalue_of(*v.src, *v.tokens, tree, mc->receiver);
  if (!record_direct_write(v, shapes.body_scope, mc->receiver, lv, s.direct_writes)) s.modelled = false;
  return true;
}

}  // namespace

SubroutineIndex index_of(const std::vector<Subroutine>& subs) {
  SubroutineIndex idx;
  for (const Subroutine& s : subs) idx.insert_or_assign(s.name, &s);
  return idx;
}

bool directions_are_writable(const std::vector<std::string_view>& k) {
  if (contains(k, "inout") || contains(k, "output")) return true;
  if (contains(k, "ref")) return !contains(k, "const");
  return false;
}

bool targets_enclosing_foreach_collection(const sem::SemView& v, cst::NodeId node, sem::SymbolId symbol) {
  const cst::Cst& tree = *v.cst;
  for (auto p = tree.node(node).parent_id(); p; p = tree.node(*p).parent_id()) {
    if (tree.node(*p).kind != K::ForeachStmt) continue;
    const auto header = tree.first_child_of(*p, K::ForeachHeader);
    if (!header) continue;
    const auto array = tree.first_child_of(*header, K::ForeachArray);
    if (!array) continue;
    const auto toks = sem::direct_tokens(tree, *v.tokens, *array);
    if (toks.size() != 1 || v.tokens->tokens[toks[0]].kind != lex::TokenKind::Ident) continue;
    if (resolve_at(v, *array, v.token_text(toks[0])) == symbol) return true;
  }
  return false;
}

std::optional<SubroutineDraft> read_subroutine(const sem::SemView& v, cst::NodeId decl) {
  const cst::Cst& tree = *v.cst;
  const auto header = tree.first_child_of(decl, K::SubroutineHeader);
  if (!header) return std::nullopt;
  const auto name_node = tree.first_child_of(*header, K::SubroutineName);
  if (!name_node) return std::nullopt;
  auto name = tokens::first_ident(*v.src, *v.tokens, tree, *name_node);
  if (!name) return std::nullopt;
  const auto body = tree.first_child_of(decl, K::SubroutineBody);
  if (!body) return std::nullopt;
  const auto body_scope = v.scopes->scope_of(*body);
  if (!body_scope) return std::nullopt;

  SubroutineDraft d;
  Subroutine& s = d.summary;
  s.name = std::move(name->text);
  d.name_span = name->span;
  d.body_scope = *body_scope;

  std::vector<cst::NodeId> header_formals;
  if (const auto list = tree.first_child_of(*header, K::SubroutineFormalList)) {
    for (cst::NodeId c : sem::child_nodes(tree, *list)) {
      if (tree.node(c).kind == K::SubroutineFormal) header_formals.push_back(c);
    }
  }
  std::vector<cst::NodeId> body_formals;
  for (cst::NodeId c : sem::child_nodes(tree, *body)) {
    if (tree.node(c).kind == K::SubroutineFormal) body_formals.push_back(c);
  }
  for (cst::NodeId f : header_formals) {
    for (auto& n : formal_names(v, f)) s.formals.push_back(std::move(n));
  }
  if (s.formals.empty()) {
    for (cst::NodeId f : body_formals) {
      for (auto& n : formal_names(v, f)) s.formals.push_back(std::move(n));
    }
  }
  NameSet writable;
  NameSet by_ref;
  auto directions = [&](const std::vector<cst::NodeId>& formals, bool inherit) {
    bool prev_w = false;
    bool prev_r = false;
    for (cst::NodeId f : formals) {
      const auto kws = tokens::keyword_texts(*v.src, *v.tokens, tree, f);
      bool w = directions_are_writable(kws);
      bool r = contains(kws, "ref");
      if (kws.empty() && inherit) {
        w = prev_w;
        r = prev_r;
      }
      prev_w = w;
      prev_r = r;
      for (const auto& n : formal_names(v, f)) {
        if (w) writable.insert(n);
        if (r) by_ref.insert(n);
      }
    }
  };
  directions(header_formals, true);
  directions(body_formals, false);
  for (std::uint32_t i = 0; i < s.formals.size(); ++i) {
    if (writable.contains(s.formals[i])) s.writable_formals.insert(i);
  }

  const std::set<std::string> distinct(s.formals.begin(), s.formals.end());
  s.modelled = distinct.size() == s.formals.size() && !is_poisoned_below(tree, *body);

  std::set<std::uint32_t> ref_positions;
  for (std::uint32_t i = 0; i < s.formals.size(); ++i) {
    if (by_ref.contains(s.formals[i])) ref_positions.insert(i);
  }
  const ShapeContext shapes{v, decl, d.body_scope, s.formals, s.writable_formals, ref_positions};

  const std::vector<cst::NodeId> nodes = tree.descendants(*body);
  for (cst::NodeId n : nodes) {
    if (tree.node(n).kind == K::ForeachStmt && !ordinary_foreach_effect_shape(shapes, n)) s.modelled = false;
  }
  for (cst::NodeId n : nodes) {
    if (tree.node(n).kind == K::StreamingConcatExpr && !streaming_string_queue_join_effect_shape(shapes, n))
      s.modelled = false;
  }
  std::set<cst::NodeId> assignment_roots;
  for (cst::NodeId n : nodes) {
    if (!kind_in(tree, n, {K::BlockingAssign, K::NonBlockingAssign})) continue;
    const auto kids = sem::child_nodes(tree, n);
    std::optional<cst::NodeId> target;
    if (!kids.empty()) {
      target = kids[0];
      cst::NodeId root = kids[0];
      while (kind_in(tree, root, {K::SelectExpr, K::MemberExpr})) {
        const auto inner = sem::child_nodes(tree, root);
        if (inner.empty()) break;
        root = inner[0];
      }
      if (tree.node(root).kind == K::NameRef) assignment_roots.insert(root);
    }
    const LValue lv = lvalue::assign_target(*v.src, *v.tokens, tree, n);
    if (!record_direct_write(v, d.body_scope, target, lv, s.direct_writes)) s.modelled = false;
  }
  for (cst::NodeId n : nodes) {
    if (tree.node(n).kind != K::NameRef || assignment_roots.contains(n)) continue;
    auto id = tokens::first_ident(*v.src, *v.tokens, tree, n);
    if (!id) continue;
    const auto sym = resolve_at(v, n, id->text);
    if (sym && !v.scopes->scope_is_within(declaring_scope(v, *sym), d.body_scope)) s.direct_reads.insert(id->text);
  }
  for (cst::NodeId n : nodes) {
    if (tree.node(n).kind != K::ExprStmt) continue;
    const auto puncts = tokens::direct_puncts(*v.tokens, tree, n);
    if (std::ranges::none_of(puncts, [](lex::Punct p) { return p == lex::Punct::PlusPlus || p == lex::Punct::MinusMinus; }))
      continue;
    const auto kids = sem::child_nodes(tree, n);
    std::optional<cst::NodeId> target;
    LValue lv;
    if (!kids.empty()) {
      target = kids[0];
      lv = lvalue::lvalue_of(*v.src, *v.tokens, tree, kids[0]);
    }
    if (!record_direct_write(v, d.body_scope, target, lv, s.direct_writes)) s.modelled = false;
  }
  for (cst::NodeId n : nodes) {
    if (tree.node(n).kind != K::MemberExpr || is_callee(tree, n)) continue;
    const auto m = direct_member(v, n);
    if (m && direct_unbounded_queue_receiver(v, m->receiver)) s.modelled = false;
  }
  for (cst::NodeId c : nodes) {
    if (tree.node(c).kind != K::CallExpr) continue;
    const auto kids = sem::child_nodes(tree, c);
    if (kids.empty()) {
      s.modelled = false;
      continue;
    }
    const cst::NodeId callee = kids[0];
    if (queue_method_statement(v, shapes, c, s)) continue;
    if (tree.node(callee).kind == K::MemberExpr) {
      const auto sm = direct_builtin_string_method(v, decl, d.body_scope, c);
      bool ok = false;
      if (sm && sm->method == StringMethod::Method::Len) {
        ok = sm->args.empty();
      } else if (sm) {
        ok = sm->args.size() == 2 &&
             string_index_expression_is_read_only_integral(v, decl, d.body_scope, sm->args[0]) &&
             string_index_expression_is_read_only_integral(v, decl, d.body_scope, sm->args[1]);
      }
      if (!ok) {
        const auto mc = direct_member_call(v, c);
        ok = mc && mc->method == "size" && mc->args.empty() && direct_unbounded_queue_receiver(v, mc->receiver);
      }
      if (!ok) s.modelled = false;
      continue;
    }
    if (tree.node(callee).kind != K::NameRef) {
      s.modelled = false;
      continue;
    }
    std::optional<lex::TokenId> head;
    for (lex::TokenId t : sem::direct_tokens(tree, *v.tokens, callee)) {
      head = t;
      break;
    }
    if (!head) {
      s.modelled = false;
      continue;
    }
    const lex::Token& tok = v.tokens->tokens[*head];
    const std::string_view text = v.token_text(*head);
    if (tok.kind == lex::TokenKind::SysIdent) {
      const bool ok = stmt::system_call_is_write_free(text) ||
                      (text == "$swrite" && swrite_targets_current_function_result(v, decl, c)) ||
                      (text == "$sscanf" && sscanf_writes_only_current_function_result(v, decl, d.body_scope, c));
      if (!ok) s.modelled = false;
    } else if (tok.kind == lex::TokenKind::Ident) {
      s.callees.emplace(text);
      d.local_calls.push_back(LocalCall{std::string(text), c, callee});
    } else {
      s.modelled = false;
    }
  }
  s.writes = s.direct_writes;
  s.reads = s.direct_reads;
  std::vector<lex::TokenId> ids;
  tokens::tokens_of(tree, decl, ids);
  for (lex::TokenId t : ids) {
    if (v.tokens->tokens[t].kind == lex::TokenKind::Ident) s.identifiers.emplace(v.token_text(t));
  }
  s.has_writable_formals = !s.writable_formals.empty();
  return d;
}

namespace {

struct Resolver {
  const sem::SemView& v;
  std::vector<SubroutineDraft>& drafts;
  std::map<std::string, std::size_t, std::less<>> names;
  std::vector<std::uint8_t> marks;

  bool target_passes(const SubroutineDraft& caller, cst::NodeId root, const LValue& lv, NameSet& writes) const {
    const cst::Cst& tree = *v.cst;
    if (tree.is_poisoned(root) || v.src->is_suppressed(tree.node(root).span)) return false;
    if (!lv.is_whole()) return false;
    const auto sym = resolve_at(v, root, lv.name);
    if (!sym) return false;
    const sem::SymbolKind k = v.scopes->symbol(*sym).kind;
    if (k != sem::SymbolKind::Net && k != sem::SymbolKind::Variable && k != sem::SymbolKind::Port) return false;
    if (targets_enclosing_foreach_collection(v, root, *sym)) return false;
    const source::PSpan decl = v.scopes->symbol(*sym).span;
    for (const cst::Node& n : tree.nodes) {
      if (n.kind == K::ForeachIndex && n.span == decl) return false;
    }
    if (!v.scopes->scope_is_within(declaring_scope(v, *sym), caller.body_scope)) writes.insert(lv.name);
    return true;
  }

  bool resolve_one(std::size_t p, std::uint32_t depth) {
    SubroutineDraft& d = drafts[p];
    if (depth > kMaxCallDepth || marks[p] == 1) {
      d.summary.modelled = false;
      return false;
    }
    if (marks[p] == 2) return d.summary.modelled;
    marks[p] = 1;
    bool result = d.summary.modelled;
    NameSet w = d.summary.direct_writes;
    NameSet r = d.summary.direct_reads;
    for (std::size_t i = 0; i < drafts[p].local_calls.size(); ++i) {
      const LocalCall call = drafts[p].local_calls[i];
      const auto it = names.find(call.callee);
      if (it == names.end()) {
        result = false;
        continue;
      }
      const std::size_t k = it->second;
      const auto sym = resolve_at(v, call.callee_node, call.callee);
      if (!sym) {
        result = false;
        continue;
      }
      const sem::Symbol& s = v.scopes->symbol(*sym);
      bool same;
      if (s.kind == sem::SymbolKind::Function || s.kind == sem::SymbolKind::Task) {
        same = s.span == drafts[k].name_span;
      } else {
        // Inside a function its own name is the result variable: direct recursion.
        same = s.kind == sem::SymbolKind::Variable && k == p && s.span == drafts[p].name_span;
      }
      if (!same || !resolve_one(k, depth + 1)) {
        result = false;
        continue;
      }
      const auto targets = stmt::write_actual_lvalues(*v.src, *v.tokens, *v.cst, call.call, drafts[k].summary);
      if (!targets) {
        result = false;
        continue;
      }
      bool ok = true;
      for (const auto& [root, lv] : *targets) {
        if (!target_passes(drafts[p], root, lv, w)) {
          ok = false;
          break;
        }
      }
      if (!ok) {
        result = false;
        continue;
      }
      w.insert(drafts[k].summary.writes.begin(), drafts[k].summary.writes.end());
      r.insert(drafts[k].summary.reads.begin(), drafts[k].summary.reads.end());
    }
    SubroutineDraft& done = drafts[p];
    done.summary.writes = std::move(w);
    done.summary.reads = std::move(r);
    done.summary.modelled = result;
    marks[p] = 2;
    return result;
  }
};

}  // namespace

void resolve_call_graph(const sem::SemView& v, std::vector<SubroutineDraft>& drafts) {
  Resolver res{v, drafts, {}, std::vector<std::uint8_t>(drafts.size(), 0)};
  for (std::size_t i = 0; i < drafts.size(); ++i) {
    auto [it, fresh] = res.names.try_emplace(drafts[i].summary.name, i);
    if (!fresh) {
      // A name declared twice: neither declaration can stand for the name.
      drafts[it->second].summary.modelled = false;
      drafts[i].summary.modelled = false;
      it->second = i;
    }
  }
  for (std::size_t i = 0; i < drafts.size(); ++i) res.resolve_one(i, 0);
}

std::vector<Subroutine> summarise(const sem::SemView& v, const std::vector<cst::NodeId>& decls) {
  std::vector<SubroutineDraft> drafts;
  for (cst::NodeId d : decls) {
    if (auto draft = read_subroutine(v, d)) drafts.push_back(std::move(*draft));
  }
  resolve_call_graph(v, drafts);
  std::vector<Subroutine> out;
  out.reserve(drafts.size());
  for (SubroutineDraft& d : drafts) out.push_back(std::move(d.summary));
  return out;
}

std::vector<Subroutine> subroutine_summaries_in(const sem::SemView& v, cst::NodeId scope) {
  const cst::Cst& tree = *v.cst;
  std::vector<cst::NodeId> decls;
  for (cst::NodeId n : tree.descendants(scope)) {
    if (tree.node(n).kind != K::SubroutineDecl) continue;
    std::optional<cst::NodeId> owner;
    bool in_class = false;
    for (auto p = tree.node(n).parent_id(); p; p = tree.node(*p).parent_id()) {
      const K k = tree.node(*p).kind;
      if (!owner && (k == K::ModuleDecl || k == K::InterfaceDecl || k == K::PackageDecl)) owner = *p;
      if (k == K::ClassDecl || k == K::ClassMethodDefinition) in_class = true;
    }
    if (owner == scope && !in_class) decls.push_back(n);
  }
  return summarise(v, decls);
}

}  // namespace quor_rtl_compiler::rules::model::subroutine
