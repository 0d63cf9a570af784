#include "rtl_compiler/rules/model/build_proc.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "rtl_compiler/rules/model/opaque.hpp"
#include "rtl_compiler/rules/model/stmt.hpp"
#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::rules::model {

namespace {

using K = cst::NodeKind;

Sensitivity read_event_control(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                               cst::NodeId block) {
  const auto ec = tree.first_child_of(block, K::EventControl);
  if (!ec) return Sensitivity{Sensitivity::Kind::Absent, {}};
  std::vector<lex::TokenId> ids;
  tokens::tokens_of(tree, *ec, ids);
  Sensitivity s;
  Edge edge = Edge::NoEdge;
  bool star = false;
  for (lex::TokenId t : ids) {
    const lex::Token& tok = toks.tokens[t];
    if (tok.kind == lex::TokenKind::Keyword) {
      const auto text = toks.text(src, t);
      if (text == "posedge") edge = Edge::Posedge;
      if (text == "negedge") edge = Edge::Negedge;
      if (text == "edge") edge = Edge::AnyEdge;
    } else if (tok.kind == lex::TokenKind::Ident) {
      s.terms.push_back(EventTerm{std::string(toks.text(src, t)), tok.span, edge});
      edge = Edge::NoEdge;
    } else if (tok.kind == lex::TokenKind::Punct && toks.text(src, t) == "*") {
      star = true;
    }
  }
  s.kind = !s.terms.empty() ? Sensitivity::Kind::Events : star ? Sensitivity::Kind::Star : Sensitivity::Kind::Opaque;
  return s;
}

ProcKind read_kind(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                   cst::NodeId block, Sensitivity::Kind sens) {
  std::optional<std::string_view> word;
  if (const auto kt = tree.first_child_of(block, K::ProcKindTok)) {
    const auto kws = tokens::keyword_texts(src, toks, tree, *kt);
    if (!kws.empty()) word = kws.front();
  }
  if (!word) {
    for (const cst::Child& c : tree.child_tokens(block)) {
      if (c.is_token() && toks.tokens[c.id].kind == lex::TokenKind::Keyword) {
        word = toks.text(src, c.id);
        break;
      }
    }
  }
  if (!word) return ProcKind::Other;
  if (*word == "always_comb") return ProcKind::AlwaysComb;
  if (*word == "always_ff") return ProcKind::AlwaysFf;
  if (*word == "always_latch") return ProcKind::AlwaysLatch;
  if (*word == "initial") return ProcKind::Initial;
  if (*word == "final") return ProcKind::Final;
  if (*word == "always") {
    if (sens == Sensitivity::Kind::Star) return ProcKind::AlwaysStar;
    if (sens == Sensitivity::Kind::Events) return ProcKind::AlwaysEvents;
  }
  return ProcKind::Other;
}

// Kinds whose statements and expressions are reached as descendants and add
// nothing by themselves.
bool is_transparent(K k) {
  switch (k) {
    case K::DataType: case K::PackedDim: case K::UnpackedDim: case K::NetDecl: case K::VarDecl:
    case K::VarDeclarator: case K::EventControl: case K::EventExpr: case K::StmtBlock: case K::IfStmt:
    case K::CaseStmt: case K::CaseItem: case K::CaseDefault: case K::NullStmt: case K::DelayStmt:
    case K::ConcurrentAssert: case K::ImmediateAssert: case K::PropertySpec: case K::DisableIff:
    case K::PropertyExpr: case K::ArgList: case K::CastExpr: case K::AssignPattern: case K::InsideSet:
    case K::NameRef: case K::ScopedName: case K::Literal: case K::AttrSpec:
      return true;
    default:
      return k >= K::BinaryExpr && k <= K::MemberExpr;
  }
}

}  // namespace

std::uint16_t cond_depth(const cst::Cst& tree, cst::NodeId node, cst::NodeId body) {
  std::uint32_t depth = 0;
  for (auto p = tree.node(node).parent_id(); p && *p != body; p = tree.node(*p).parent_id()) {
    const K k = tree.node(*p).kind;
    if ((k == K::IfStmt || k == K::CaseStmt) && depth < std::numeric_limits<std::uint16_t>::max()) ++depth;
  }
  return static_cast<std::uint16_t>(depth);
}

ProcBlock build_proc(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                     const LoopEval& loops, const subroutine::SubroutineIndex& subs, cst::NodeId block) {
  ProcBlock p;
  p.block = block;
  p.sensitivity = read_event_control(src, toks, tree, block);
  p.kind = read_kind(src, toks, tree, block, p.sensitivity.kind);
  if (p.kind == ProcKind::AlwaysComb || p.kind == ProcKind::AlwaysLatch) p.sensitivity = Sensitivity{Sensitivity::Kind::Implicit, {}};

  p.body = block;
  for (cst::NodeId c : sem::child_nodes(tree, block)) {
    const K k = tree.node(c).kind;
    if (k != K::ProcKindTok && k != K::EventControl && k != K::AttrSpec) p.body = c;
  }
  const source::PSpan bs = tree.node(block).span;
  const source::PSpan body_span = tree.node(p.body).span;
  p.header = bs;
  if (body_span.start > bs.start) p.header.end = body_span.start;

  std::vector<Suppression> reasons = opaque::poison_reasons(tree, block);
  if (p.body == block) {
    reasons.push_back(Suppression::plain("no-body"));
    p.understanding = understanding::Understanding::of(std::move(reasons));
    return p;
  }

  const std::vector<cst::NodeId> nodes = tree.descendants(p.body);
  std::set<cst::NodeId> skipped;
  for (cst::NodeId n : nodes) {
    if (tree.node(n).kind != K::ActionBlock) continue;
    for (cst::NodeId d : tree.descendants(n)) skipped.insert(d);
  }
  // The condition depth of each node below the body, from its parent's
  // (the walk is pre-order), so a long else-if chain costs no walks up.
  std::unordered_map<cst::NodeId, std::uint16_t> depth_below;
  depth_below.reserve(nodes.size());
  auto depth_of = [&](cst::NodeId n) -> std::uint16_t {
    if (n == p.body) return cond_depth(tree, n, p.body);
    const auto it = depth_below.find(n);
    return it != depth_below.end() ? it->second : cond_depth(tree, n, p.body);
  };
  for (cst::NodeId n : nodes) {
    if (n == p.body) continue;
    const cst::NodeId up = tree.node(n).parent;
    std::uint32_t d = 0;
    if (up != p.body) {
      const auto it = depth_below.find(up);
      if (it == depth_below.end()) continue;
      const K k = tree.node(up).kind;
      d = it->second + ((k == K::IfStmt || k == K::CaseStmt) ? 1u : 0u);
    }
    depth_below.emplace(n, static_cast<std::uint16_t>(std::min<std::uint32_t>(d, std::numeric_limits<std::uint16_t>::max())));
  }
  std::set<cst::NodeId> for_headers;
  auto add_call_effects = [&](cst::NodeId n) {
    stmt::CallEffects c = stmt::call_effects_in(src, toks, tree, subs, n);
    if (c.gap) {
      reasons.push_back(std::move(*c.gap));
      p.unmodelled_effects = true;
    } else {
      p.call_writes.insert(c.names.begin(), c.names.end());
    }
  };
  for (cst::NodeId n : nodes) {
    const K k = tree.node(n).kind;
    if (k == K::ActionBlock) {
      std::vector<lex::TokenId> ids;
      tokens::tokens_of(tree, n, ids);
      for (lex::TokenId t : ids) {
        if (toks.tokens[t].kind == lex::TokenKind::Ident) p.call_writes.emplace(toks.text(src, t));
      }
      continue;
    }
    if (skipped.contains(n) || is_transparent(k)) continue;
    switch (k) {
      case K::ForStmt: {
        const auto kids = sem::child_nodes(tree, n);
        if (kids.size() == 4) {
          for (cst::NodeId h : {kids[0], kids[2]}) {
            for_headers.insert(h);
            if (tree.node(h).kind != K::ExprStmt) continue;
            const auto inner = sem::child_nodes(tree, h);
            if (inner.empty()) continue;
            const LValue lv = lvalue::lvalue_of(src, toks, tree, inner[0]);
            if (!lv.is_unresolved()) p.loop_vars.insert(lv.name);
          }
        }
        auto trips = loops.for_trips(n, {});
        if (trips) {
          p.unrolled_loops.insert(n);
        } else {
          reasons.push_back(Suppression::with_detail("loop-not-unrolled", std::move(trips.error())));
        }
        break;
      }
      case K::WhileStmt:
      case K::RepeatStmt:
      case K::ForeverStmt:
        reasons.push_back(Suppression::with_detail("loop-not-unrolled", std::string(cst::node_kind_name(k))));
        break;
      case K::BlockingAssign:
      case K::NonBlockingAssign: {
        add_call_effects(n);
        LValue target = lvalue::assign_target(src, toks, tree, n);
        if (target.is_unresolved()) reasons.push_back(Suppression::plain("unresolved-lvalue"));
        p.assignments.push_back(Assignment{std::move(target), n, tree.node(n).span, depth_of(n),
                                           k == K::NonBlockingAssign});
        break;
      }
      case K::ExprStmt: {
        if (for_headers.contains(n)) {
          p.modelled_stmts.insert(n);
          break;
        }
        stmt::ExprStmtEffect e = stmt::classify_expr_stmt(src, toks, tree, subs, n);
        using EK = stmt::ExprStmtEffect::Kind;
        switch (e.kind) {
          case EK::NoEffect:
            p.modelled_stmts.insert(n);
            break;
          case EK::Update:
            if (e.target.is_unresolved()) reasons.push_back(Suppression::plain("unresolved-lvalue"));
            p.assignments.push_back(Assignment{std::move(e.target), n, tree.node(n).span, depth_of(n), false});
            break;
          case EK::NotModelled:
            reasons.push_back(std::move(*e.gap));
            p.unmodelled_effects = true;
            break;
          case EK::CallWrites:
            p.modelled_stmts.insert(n);
            p.call_writes.insert(e.names.begin(), e.names.end());
            break;
          case EK::ControlFlow:
            p.modelled_stmts.insert(n);
            p.control_stmts.insert(n);
            break;
        }
        break;
      }
      case K::CallExpr:
        add_call_effects(n);
        break;
      default:
        reasons.push_back(Suppression::with_detail("unmodelled-statement", std::string(cst::node_kind_name(k))));
        break;
    }
  }
  p.understanding = understanding::Understanding::of(std::move(reasons));
  return p;
}

}  // namespace quor_rtl_compiler::rules::model
