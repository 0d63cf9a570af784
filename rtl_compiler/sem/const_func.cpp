// Constant user functions: a preflight proves that a body can be executed,
// then the body runs on constant arguments in a frame of its own.
#include <algorithm>

#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::sem::const_eval {

using cst::NodeKind;
using lex::Punct;
using lex::TokenKind;

namespace {

struct Outcome {
  enum class Kind : std::uint8_t { Returned, Completed, Failed };
  Kind kind = Kind::Failed;
  ConstValue value;

  static Outcome failed() { return {}; }
  static Outcome completed() { return {Kind::Completed, {}}; }
  static Outcome returned(ConstValue v) { return {Kind::Returned, v}; }
};

struct IfParts {
  NodeId cond;
  NodeId then_stmt;
  std::optional<NodeId> else_stmt;
};

struct CaseArm {
  std::vector<NodeId> labels;
  NodeId stmt;
};

struct CaseParts {
  NodeId selector;
  std::vector<CaseArm> arms;
  std::optional<NodeId> default_stmt;
};

class Runner {
 public:
  explicit Runner(const SemView& view) : v_(view), cst_(*view.cst), tokens_(*view.tokens) {}

  // ---- readers ----
  std::vector<std::string_view> keywords(NodeId n) const {
    std::vector<std::string_view> out;
    for (TokenId t : direct_tokens(cst_, tokens_, n)) {
      if (tokens_.tokens.at(t).kind == TokenKind::Keyword) out.push_back(v_.token_text(t));
    }
    return out;
  }
  bool is_expr(NodeId n) const { return is_sem_expr_kind(cst_.node(n).kind); }
  NodeKind kind(NodeId n) const { return cst_.node(n).kind; }
  bool barrier(NodeId n) const { return cst_.is_poisoned(n).has_value(); }
  bool barrier_below(NodeId n) const {
    for (NodeId d : cst_.descendants(n)) {
      if (cst::is_poison_kind(kind(d))) return true;
    }
    return false;
  }

  std::optional<IfParts> if_parts(NodeId n) const {
    const auto kw = keywords(n);
    const auto kids = child_nodes(cst_, n);
    if (kids.size() < 2 || kids.size() > 3 || !is_expr(kids[0]) || is_expr(kids[1])) return std::nullopt;
    if (kids.size() == 3) {
      if (is_expr(kids[2]) || kw != std::vector<std::string_view>{"if", "else"}) return std::nullopt;
      return IfParts{kids[0], kids[1], kids[2]};
    }
    if (kw != std::vector<std::string_view>{"if"}) return std::nullopt;
    return IfParts{kids[0], kids[1], std::nullopt};
  }

  std::optional<CaseParts> case_parts(NodeId n) const {
    const auto toks = direct_tokens(cst_, tokens_, n);
    if (toks.size() != 4) return std::nullopt;
    const auto& t = tokens_.tokens;
    if (!(t.at(toks[0]).kind == TokenKind::Keyword && v_.token_text(toks[0]) == "case" && t.at(toks[1]).is(Punct::LParen) &&
          t.at(toks[2]).is(Punct::RParen) && t.at(toks[3]).kind == TokenKind::Keyword &&
          v_.token_text(toks[3]) == "endcase")) {
      return std::nullopt;
    }
    const auto kids = child_nodes(cst_, n);
    if (kids.empty() || !is_expr(kids[0])) return std::nullopt;
    CaseParts out{kids[0], {}, std::nullopt};
    std::size_t labels = 0;
    for (std::size_t i = 1; i < kids.size(); ++i) {
      const NodeId k = kids[i];
      if (kind(k) == NodeKind::CaseDefault) {
        if (out.default_stmt) return std::nullopt;
        const auto dk = child_nodes(cst_, k);
        if (dk.size() != 1 || is_expr(dk[0])) return std::nullopt;
        const auto dt = direct_tokens(cst_, tokens_, k);
        const bool only_default = dt.size() == 1;
        const bool with_colon = dt.size() == 2 && t.at(dt[1]).is(Punct::Colon);
        if (dt.empty() || v_.token_text(dt[0]) != "default" || t.at(dt[0]).kind != TokenKind::Keyword ||
            !(only_default || with_colon)) {
          return std::nullopt;
        }
        out.default_stmt = dk[0];
        continue;
      }
      if (kind(k) != NodeKind::CaseItem) return std::nullopt;
      CaseArm arm{{}, 0};
      std::optional<NodeId> stmt;
      for (NodeId c : child_nodes(cst_, k)) {
        if (is_expr(c)) {
          if (stmt) return std::nullopt;
          if (labels == kMaxCaseLabels) return std::nullopt;
          ++labels;
          arm.labels.push_back(c);
        } else {
          if (stmt) return std::nullopt;
          stmt = c;
        }
      }
      if (arm.labels.empty() || !stmt) return std::nullopt;
      const auto it = direct_tokens(cst_, tokens_, k);
      if (it.size() != arm.labels.size()) return std::nullopt;
      for (std::size_t j = 0; j < it.size(); ++j) {
        const bool last = j + 1 == it.size();
        if (!t.at(it[j]).is(last ? Punct::Colon : Punct::Comma)) return std::nullopt;
      }
      arm.stmt = *stmt;
      out.arms.push_back(std::move(arm));
    }
    if (labels == 0) return std::nullopt;
    return out;
  }

  std::optional<std::pair<SymbolId, NodeId>> plain_assignment(NodeId n, ScopeId body) const {
    bool plain = false;
    for (TokenId t : direct_tokens(cst_, tokens_, n)) plain = plain || tokens_.tokens.at(t).is(Punct::Assign);
    if (!plain) return std::nullopt;
    const auto ex = child_exprs(cst_, n);
    if (ex.size() != 2 || kind(ex[0]) != NodeKind::NameRef) return std::nullopt;
    auto name = first_ident_token(direct_tokens(cst_, tokens_, ex[0]), tokens_);
    auto scope = v_.scopes->scope_of(ex[0]);
    if (!name || !scope) return std::nullopt;
    auto id = v_.scopes->resolve(*scope, v_.token_text(*name));
    if (!id || !v_.scopes->scope_is_within(v_.scopes->symbol_scopes.at(*id), body)) return std::nullopt;
    return std::pair{*id, ex[1]};
  }

  std::optional<NodeId> return_expression(NodeId n) const {
    const auto kw = keywords(n);
    if (std::find(kw.begin(), kw.end(), "return") == kw.end()) return std::nullopt;
    const auto ex = child_exprs(cst_, n);
    if (ex.empty()) return std::nullopt;
    return ex.back();
  }

  // ---- preflight ----
  bool items(NodeId body, ScopeId bs, std::uint32_t depth, std::vector<SymbolId>& active) {
    if (depth > kMaxDepth || barrier(body)) return false;
    for (NodeId c : child_nodes(cst_, body)) {
      if (!item(c, bs, depth, active)) return false;
    }
    return true;
  }

  bool item(NodeId n, ScopeId bs, std::uint32_t depth, std::vector<SymbolId>& active) {
    for (;;) {
      if (depth >= kMaxDepth + 1 || barrier(n)) return false;
      switch (kind(n)) {
        case NodeKind::ParamDecl:
        case NodeKind::NetDecl:
        case NodeKind::VarDecl:
          for (NodeId c : child_nodes(cst_, n)) {
            if (kind(c) != NodeKind::ParamDeclItem && kind(c) != NodeKind::VarDeclarator) continue;
            for (NodeId e : child_exprs(cst_, c)) {
              if (!expr(e, bs, depth + 1, active)) return false;
            }
          }
          return true;
        case NodeKind::SubroutineFormal:
        case NodeKind::TypedefDecl:
        case NodeKind::NullStmt:
          return true;
        case NodeKind::StmtBlock:
          if (depth >= kMaxDepth) return false;
          for (NodeId c : child_nodes(cst_, n)) {
            if (!item(c, bs, depth + 1, active)) return false;
          }
          return true;
        case NodeKind::IfStmt: {
          auto p = if_parts(n);
          if (!p || !expr(p->cond, bs, depth + 1, active) || !item(p->then_stmt, bs, depth + 1, active)) return false;
          if (!p->else_stmt) return true;
          n = *p->else_stmt;
          depth += 1;
          continue;
        }
        case NodeKind::CaseStmt: {
          auto p = case_parts(n);
          if (!p || !expr(p->selector, bs, depth + 1, active)) return false;
          for (const CaseArm& a : p->arms) {
            for (NodeId l : a.labels) {
              if (!expr(l, bs, depth + 1, active)) return false;
            }
            if (!item(a.stmt, bs, depth + 1, active)) return false;
          }
          return !p->default_stmt || item(*p->default_stmt, bs, depth + 1, active);
        }
        case NodeKind::BlockingAssign: {
          auto a = plain_assignment(n, bs);
          if (!a || v_.scopes->symbol(a->first).kind != SymbolKind::Variable) return false;
          return expr(a->second, bs, depth + 1, active);
        }
        case NodeKind::ExprStmt: {
          auto e = return_expression(n);
          return e && expr(*e, bs, depth + 1, active);
        }
        default:
          return false;
      }
    }
  }

  bool expr(NodeId n, ScopeId bs, std::uint32_t depth, std::vector<SymbolId>& active) {
    if (depth >= kMaxDepth + 1 || barrier(n)) return false;
    const auto ex = child_exprs(cst_, n);
    auto all = [&](std::uint32_t d) {
      return std::all_of(ex.begin(), ex.end(), [&](NodeId e) { return expr(e, bs, d, active); });
    };
    switch (kind(n)) {
      case NodeKind::BinaryExpr: {
        switch (static_cast<Punct>(op_of(v_, n))) {
          case Punct::Plus: case Punct::Minus: case Punct::Star: case Punct::Slash: case Punct::Percent:
          case Punct::StarStar: case Punct::Amp: case Punct::Pipe: case Punct::Caret: case Punct::TildeCaret:
          case Punct::CaretTilde: case Punct::Shl: case Punct::Shr: case Punct::AShl: case Punct::AShr:
          case Punct::Lt: case Punct::Gt: case Punct::Le: case Punct::Ge: case Punct::EqEq: case Punct::NotEq:
          case Punct::CaseEq: case Punct::CaseNotEq: case Punct::AndAnd: case Punct::OrOr:
            return ex.size() == 2 && all(depth + 1);
          default:
            return false;
        }
      }
      case NodeKind::UnaryExpr: {
        switch (static_cast<Punct>(op_of(v_, n))) {
          case Punct::Plus: case Punct::Minus: case Punct::Tilde: case Punct::Bang: case Punct::Amp:
          case Punct::Pipe: case Punct::Caret: case Punct::TildeAmp: case Punct::TildePipe:
            return ex.size() == 1 && all(depth + 1);
          default:
            return false;
        }
      }
      case NodeKind::TernaryExpr: return ex.size() == 3 && all(depth + 1);
      case NodeKind::ParenExpr: return ex.size() == 1 && all(depth + 1);
      case NodeKind::MemberExpr: {
        if (ex.empty()) return false;
        auto id = width::resolve_name(v_, ex[0]);
        if (!id) return false;
        const Symbol& s = v_.scopes->symbol(*id);
        if (s.kind != SymbolKind::Parameter || !s.ty.struct_id || *s.ty.struct_id >= v_.structs->size()) return false;
        auto name = first_ident_token(direct_tokens(cst_, tokens_, n), tokens_);
        return name && (*v_.structs)[*s.ty.struct_id].member(v_.token_text(*name)).has_value();
      }
      case NodeKind::CallExpr: {
        if (depth >= kMaxDepth) return false;
        auto parts = width::call_parts(v_, n);
        if (!parts) return false;
        const std::string& name = parts->first;
        const auto* pos = parts->second.positional();
        if (name == "$bits") return pos && pos->size() == 1 && type_query((*pos)[0], depth + 2);
        if (name == "$clog2" || name == "$signed" || name == "$unsigned") {
          return pos && pos->size() == 1 && expr((*pos)[0], bs, depth + 2, active);
        }
        auto scope = v_.scopes->scope_of(n);
        if (!scope) return false;
        auto fid = v_.scopes->resolve(*scope, name);
        if (!fid) return false;
        const Symbol& f = v_.scopes->symbol(*fid);
        if (f.kind != SymbolKind::Function || !f.subroutine) return false;
        if (std::find(active.begin(), active.end(), *fid) != active.end()) return false;
        auto ordered = parts->second.ordered(f.subroutine->formals);
        if (!ordered) return false;
        for (NodeId a : *ordered) {
          if (!expr(a, bs, depth + 2, active)) return false;
        }
        return function(*fid, depth + 2, active);
      }
      case NodeKind::CastExpr: {
        if (ex.size() != 2) return false;
        const Type t = width::cast_type(v_, n, depth + 1);
        if (!t.width().is_known() && t.signedness == Signedness::Unknown) return false;
        return expr(ex[1], bs, depth + 1, active);
      }
      case NodeKind::NameRef:
      case NodeKind::ScopedName: {
        auto id = width::resolve_name(v_, n);
        if (!id) return false;
        const Symbol& s = v_.scopes->symbol(*id);
        if (s.kind == SymbolKind::Parameter || s.kind == SymbolKind::EnumMember) return true;
        return s.kind == SymbolKind::Variable && v_.scopes->scope_is_within(v_.scopes->symbol_scopes.at(*id), bs);
      }
      case NodeKind::Literal:
        return true;
      default:
        return false;
    }
  }

  bool type_query(NodeId arg, std::uint32_t depth) {
    if (depth > kMaxDepth || barrier(arg)) return false;
    for (NodeId d : cst_.descendants(arg)) {
      const NodeKind k = kind(d);
      if (k == NodeKind::WithExpr || k == NodeKind::RandomizeWithExpr || k == NodeKind::UpdateExpr) return false;
    }
    return width::self_type(v_, arg, depth + 1).width().is_known();
  }

  bool function(SymbolId fid, std::uint32_t depth, std::vector<SymbolId>& active) {
    if (depth > kMaxDepth || std::find(active.begin(), active.end(), fid) != active.end()) return false;
    const auto& info = v_.scopes->symbol(fid).subroutine;
    if (!info) return false;
    auto bs = constant_function_body_scope(v_, info->decl, info->body);
    if (!bs) return false;
    active.push_back(fid);
    bool ok = depth < kMaxDepth && !barrier(info->body);
    if (ok) {
      for (NodeId c : child_nodes(cst_, info->body)) {
        if (!item(c, *bs, depth + 1, active)) {
          ok = false;
          break;
        }
      }
    }
    active.pop_back();
    return ok;
  }

  // ---- execution ----
  Outcome exec_items(NodeId block, ScopeId bs, std::uint32_t depth, EvalState& st) {
    if (depth >= kMaxDepth + 1) return Outcome::failed();
    for (NodeId c : child_nodes(cst_, block)) {
      Outcome o = exec_item(c, bs, depth, st);
      if (o.kind != Outcome::Kind::Completed) return o;
    }
    return Outcome::completed();
  }

  Outcome exec_item(NodeId n, ScopeId bs, std::uint32_t depth, EvalState& st) {
    for (;;) {
      if (depth >= kMaxDepth + 1) return Outcome::failed();
      switch (kind(n)) {
        case NodeKind::ParamDecl:
        case NodeKind::SubroutineFormal:
        case NodeKind::TypedefDecl:
        case NodeKind::NullStmt:
          return Outcome::completed();
        case NodeKind::NetDecl:
        case NodeKind::VarDecl:
          for (NodeId d : child_nodes(cst_, n)) {
            if (kind(d) != NodeKind::VarDeclarator) continue;
            auto name = first_ident_token(direct_tokens(cst_, tokens_, d), tokens_);
            if (!name) return Outcome::failed();
            const auto ex = child_exprs(cst_, d);
            if (ex.empty()) continue;
            auto val = eval_with(v_, ex.back(), depth + 1, st);
            if (!val) return Outcome::failed();
            auto scope = v_.scopes->scope_of(d);
            auto id = scope ? v_.scopes->resolve(*scope, v_.token_text(*name)) : std::nullopt;
            if (!id) return Outcome::failed();
            const Type& ty = v_.scopes->symbol(*id).ty;
            const Width w = ty.width();
            if (w.is_known()) {
              if (w.bits() > kMaxFitBits) return Outcome::failed();
              val = ConstValue{fit(val->value, w.bits(), ty.signedness == Signedness::Signed), w, ty.signedness};
            }
            if (st.frames.empty()) return Outcome::failed();
            st.frames.back()[*id] = *val;
          }
          return Outcome::completed();
        case NodeKind::StmtBlock:
          if (depth >= kMaxDepth) return Outcome::failed();
          for (NodeId c : child_nodes(cst_, n)) {
            Outcome o = exec_item(c, bs, depth + 1, st);
            if (o.kind != Outcome::Kind::Completed) return o;
          }
          return Outcome::completed();
        case NodeKind::IfStmt: {
          auto p = if_parts(n);
          if (!p) return Outcome::failed();
          auto c = eval_with(v_, p->cond, depth + 1, st);
          if (!c) return Outcome::failed();
          if (c->value == 0 && !p->else_stmt) return Outcome::completed();
          if (depth >= kMaxDepth) return Outcome::failed();
          n = c->value != 0 ? p->then_stmt : *p->else_stmt;
          depth += 1;
          continue;
        }
        case NodeKind::CaseStmt: {
          auto p = case_parts(n);
          if (!p) return Outcome::failed();
          auto sel = case_value(p->selector, depth + 1, st);
          if (!sel) return Outcome::failed();
          std::optional<NodeId> chosen;
          std::size_t matches = 0;
          for (const CaseArm& a : p->arms) {
            for (NodeId l : a.labels) {
              auto lv = case_value(l, depth + 1, st);
              if (!lv || lv->width != sel->width || lv->signedness != sel->signedness) return Outcome::failed();
              if (lv->value == sel->value) {
                ++matches;
                chosen = a.stmt;
              }
            }
          }
          if (matches > 1) return Outcome::failed();
          if (matches == 1) return exec_item(*chosen, bs, depth + 1, st);
          if (p->default_stmt) return exec_item(*p->default_stmt, bs, depth + 1, st);
          return Outcome::completed();
        }
        case NodeKind::BlockingAssign: {
          auto a = plain_assignment(n, bs);
          if (!a) return Outcome::failed();
          auto val = eval_with(v_, a->second, depth + 1, st);
          if (!val) return Outcome::failed();
          auto fitted = fit_to_type(*val, v_.scopes->symbol(a->first).ty);
          if (!fitted || st.frames.empty()) return Outcome::failed();
          st.frames.back()[a->first] = *fitted;
          return Outcome::completed();
        }
        case NodeKind::ExprStmt: {
          auto e = return_expression(n);
          if (!e) return Outcome::failed();
          auto val = eval_with(v_, *e, depth + 1, st);
          if (!val) return Outcome::failed();
          return Outcome::returned(*val);
        }
        default:
          return Outcome::failed();
      }
    }
  }

  std::optional<ConstValue> case_value(NodeId n, std::uint32_t depth, EvalState& st) {
    SemView plain = v_;
    plain.narrow_constants = false;
    const Type t = width::self_type(plain, n, depth);
    const Width w = t.width();
    if (!w.is_known() || w.bits() > kMaxFitBits || t.signedness == Signedness::Unknown) return std::nullopt;
    auto val = eval_with(plain, n, depth, st);
    if (!val || val->width != w || val->signedness != t.signedness) return std::nullopt;
    return val;
  }

 private:
  const SemView& v_;
  const cst::Cst& cst_;
  const lex::TokenStream& tokens_;
};

}  // namespace

std::optional<ScopeId> constant_function_body_scope(const SemView& view, NodeId decl, NodeId body) {
  const cst::Cst& tree = *view.cst;
  for (NodeId d : tree.descendants(decl)) {
    if (tree.node(d).kind != NodeKind::PortDirection) continue;
    for (TokenId t : direct_tokens(tree, *view.tokens, d)) {
      if (view.tokens->tokens.at(t).kind != TokenKind::Keyword) continue;
      const std::string_view k = view.token_text(t);
      if (k == "output" || k == "inout" || k == "ref") return std::nullopt;
    }
  }
  for (NodeId d : tree.descendants(body)) {
    if (cst::is_poison_kind(tree.node(d).kind)) return std::nullopt;
  }
  return view.scopes->scope_of(body);
}

std::optional<ConstValue> user_function_const(const SemView& view, NodeId call, std::string_view name,
                                              const CallArgs& args, std::uint32_t depth, EvalState& st) {
  auto scope = view.scopes->scope_of(call);
  if (!scope) return std::nullopt;
  auto fid = view.scopes->resolve(*scope, name);
  if (!fid) return std::nullopt;
  const Symbol& f = view.scopes->symbol(*fid);
  if (f.kind != SymbolKind::Function) return std::nullopt;
  if (std::find(st.active.begin(), st.active.end(), *fid) != st.active.end()) return std::nullopt;
  if (!f.subroutine || depth > kMaxDepth) return std::nullopt;
  const SubroutineInfo& info = *f.subroutine;
  auto bs = constant_function_body_scope(view, info.decl, info.body);
  if (!bs) return std::nullopt;
  Runner run(view);
  bool branches = false;
  for (NodeId d : view.cst->descendants(info.body)) {
    const NodeKind k = view.cst->node(d).kind;
    branches = branches || k == NodeKind::IfStmt || k == NodeKind::CaseStmt;
  }
  if (branches) {
    std::vector<SymbolId> active{*fid};
    if (!run.items(info.body, *bs, depth + 1, active)) return std::nullopt;
  }
  auto ordered = args.ordered(info.formals);
  if (!ordered) return std::nullopt;
  std::vector<ConstValue> values;
  for (NodeId a : *ordered) {
    auto v = eval_with(view, a, depth + 1, st);
    if (!v) return std::nullopt;
    values.push_back(*v);
  }
  std::map<SymbolId, ConstValue> frame;
  for (std::size_t i = 0; i < info.formals.size(); ++i) {
    auto id = view.scopes->resolve(*bs, info.formals[i]);
    if (!id) return std::nullopt;
    auto fitted = fit_to_type(values[i], view.scopes->symbol(*id).ty);
    if (!fitted) return std::nullopt;
    frame[*id] = *fitted;
  }
  st.frames.push_back(std::move(frame));
  st.active.push_back(*fid);
  const Outcome o = run.exec_items(info.body, *bs, depth + 1, st);
  std::optional<ConstValue> result;
  if (o.kind == Outcome::Kind::Returned) {
    result = o.value;
  } else if (o.kind == Outcome::Kind::Completed) {
    if (auto rid = view.scopes->resolve(*bs, info.name)) {
      auto it = st.frames.back().find(*rid);
      if (it != st.frames.back().end()) result = it->second;
    }
  }
  st.active.pop_back();
  st.frames.pop_back();
  if (!result) return std::nullopt;
  return fit_to_type(*result, f.ty);
}

}  // namespace quor_rtl_compiler::sem::const_eval
