#include "rtl_compiler/rules/lints/comb.hpp"

#include <algorithm>

#include "rtl_compiler/sem/loops.hpp"

namespace quor_rtl_compiler::rules::lints::comb {

namespace {

using K = cst::NodeKind;
using coverage::Suppression;

constexpr std::string_view kLatchLabel = "assigned here, but not on every path";
constexpr std::string_view kLatchNote = "assign a default to every target at the top of the block, then conditionally override";

void merge_into(Facts& into, Facts from) {
  into.must.merge(from.must);
  into.partial.merge(from.partial);
  for (auto& [name, span] : from.may) into.may.emplace(name, span);
  into.unresolved = into.unresolved || from.unresolved;
}

Facts assignment(const Env& env, NodeId node) {
  Facts f;
  const auto it = env.by_node.find(node);
  if (it == env.by_node.end()) {
    f.unresolved = true;
    return f;
  }
  const model::Assignment& a = *it->second;
  if (a.target.is_whole()) {
    f.must.insert(a.target.name);
    f.note_may(a.target.name, a.span);
  } else if (a.target.is_part()) {
    f.note_may(a.target.name, a.span);
    f.partial.insert(a.target.name);
  } else {
    f.unresolved = true;
  }
  return f;
}

Facts unresolved() {
  Facts f;
  f.unresolved = true;
  return f;
}

}  // namespace

Env Env::of(const model::ProcBlock& proc) {
  Env env;
  env.proc = &proc;
  // In list order, so that the later of two assignments of one node wins.
  for (const model::Assignment& a : proc.assignments) env.by_node[a.node] = &a;
  return env;
}

Facts seq(const cst::Cst& tree, NodeId node, const Env& env) {
  Facts out;
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (c.is_node()) merge_into(out, walk(tree, c.id, env));
  }
  return out;
}

Facts join(std::span<const Facts> branches, bool exhaustive) {
  Facts out;
  if (branches.empty()) return out;
  for (const Facts& b : branches) {
    out.unresolved = out.unresolved || b.unresolved;
    for (const auto& [name, span] : b.may) out.may.emplace(name, span);
    out.partial.insert(b.partial.begin(), b.partial.end());
  }
  if (exhaustive) {
    out.must = branches.front().must;
    for (const Facts& b : branches.subspan(1)) {
      std::erase_if(out.must, [&](const std::string& n) { return !b.must.contains(n); });
    }
  }
  return out;
}

Facts walk(const cst::Cst& tree, NodeId stmt, const Env& env) {
  const K kind = tree.node(stmt).kind;
  const model::ProcBlock& proc = *env.proc;
  switch (kind) {
    case K::StmtBlock:
    case K::CaseItem:
    case K::CaseDefault:
      return seq(tree, stmt, env);
    case K::IfStmt: {
      // An else-if chain is walked as a list and joined from its last link
      // back to the first, so that a long chain costs no stack.
      auto arms_of = [&](NodeId n) {
        std::vector<NodeId> arms;
        for (const cst::Child& c : tree.child_tokens(n)) {
          if (!c.is_node()) continue;
          const K k = tree.node(c.id).kind;
          if (!cst::is_expr_kind(k) && k != K::AttrSpec) arms.push_back(c.id);
        }
        return arms;
      };
      std::vector<std::vector<NodeId>> chain{arms_of(stmt)};
      while (chain.back().size() == 2 && tree.node(chain.back()[1]).kind == K::IfStmt) {
        chain.push_back(arms_of(chain.back()[1]));
      }
      std::vector<Facts> branches;
      for (NodeId a : chain.back()) branches.push_back(walk(tree, a, env));
      Facts tail = join(branches, branches.size() >= 2);
      for (std::size_t i = chain.size() - 1; i-- > 0;) {
        std::vector<Facts> link;
        link.push_back(walk(tree, chain[i][0], env));
        link.push_back(std::move(tail));
        tail = join(link, true);
      }
      return tail;
    }
    case K::CaseStmt: {
      std::vector<Facts> branches;
      bool has_default = false;
      for (const cst::Child& c : tree.child_tokens(stmt)) {
        if (!c.is_node()) continue;
        const K k = tree.node(c.id).kind;
        if (k != K::CaseItem && k != K::CaseDefault) continue;
        has_default = has_default || k == K::CaseDefault;
        branches.push_back(walk(tree, c.id, env));
      }
      return join(branches, has_default);
    }
    case K::ForStmt: {
      if (!proc.unrolled_loops.contains(stmt)) return unresolved();
      const std::optional<NodeId> body = sem::loops::for_body(tree, stmt);
      return body ? walk(tree, *body, env) : unresolved();
    }
    case K::WhileStmt:
    case K::RepeatStmt:
    case K::ForeverStmt:
    case K::Error:
    case K::Unsupported:
      return unresolved();
    case K::BlockingAssign:
    case K::NonBlockingAssign:
      return assignment(env, stmt);
    case K::ExprStmt:
      if (env.by_node.contains(stmt)) return assignment(env, stmt);
      if (proc.control_stmts.contains(stmt) || !proc.modelled_stmts.contains(stmt)) return unresolved();
      return {};
    case K::NullStmt:
    case K::ConcurrentAssert:
    case K::ImmediateAssert:
      return {};
    default:
      break;
  }
  if (cst::is_expr_kind(kind)) return {};
  // Statement wrappers, declarations and the kinds below the statements:
  // their children run in order.
  return seq(tree, stmt, env);
}

CoverageMap coverage(const cst::Cst& tree, const model::ProcBlock& proc) {
  const Env env = Env::of(proc);
  const Facts f = walk(tree, proc.body, env);
  CoverageMap out;
  for (const auto& [name, span] : f.may) {
    Coverage c;
    if (f.unresolved || f.partial.contains(name) || proc.call_writes.contains(name)) {
      c = Coverage::Unresolved;
    } else {
      c = f.must.contains(name) ? Coverage::Full : Coverage::Partial;
    }
    out.emplace(name, std::pair{c, span});
  }
  return out;
}

void InferredLatch::judge(engine::Site<engine::ProcTargetSubject> site, engine::Reporter& reporter) const {
  const view::ProcView& pv = *site.subject().proc;
  const model::ProcBlock& proc = pv.proc();
  if (!proc.understanding.fully()) {
    std::move(site).blind(pv.not_understood());
    return;
  }
  std::any& memo = pv.coverage_memo();
  if (!memo.has_value()) memo = coverage(pv.ctx().tree(), proc);
  const CoverageMap& map = std::any_cast<const CoverageMap&>(memo);
  const auto it = map.find(site.subject().name);
  if (it == map.end()) {
    std::move(site).blind(Suppression::plain("unmodelled-statement"));
    return;
  }
  const auto [cov, first] = it->second;
  if (cov == Coverage::Unresolved) {
    std::move(site).blind(Suppression::plain("unresolved-lvalue"));
    return;
  }
  const engine::Judged j = std::move(site).judged();
  if (cov == Coverage::Full) return;
  const source::FileSpan at = pv.ctx().src().lower(first);
  reporter.emit(j.rule(), false, diag::Confidence::Certain, proc.header, {it->first}, [&](diag::Diagnostic& d) {
    d = std::move(d).with_label(at, kLatchLabel).with_note(kLatchNote);
  });
}

void NonBlockingInComb::judge(engine::Site<engine::ProcAssignSubject> site, engine::Reporter& reporter) const {
  const view::ProcView& pv = *site.subject().proc;
  const model::Assignment& a = *site.subject().assignment;
  if (pv.block_has_poison()) {
    std::move(site).blind(Suppression::plain("unsupported-construct"));
    return;
  }
  const engine::Judged j = std::move(site).judged();
  if (!a.non_blocking) return;
  j.report(reporter, diag::Confidence::Certain, a.span, {a.target.is_unresolved() ? "this target" : a.target.name});
}

void AlwaysStar::judge(engine::Site<const view::ProcView*> site, engine::Reporter& reporter) const {
  const view::ProcView& pv = *site.subject();
  if (pv.block_has_poison()) {
    std::move(site).blind(Suppression::plain("unsupported-construct"));
    return;
  }
  std::move(site).judged().report(reporter, diag::Confidence::Likely, pv.proc().header, {});
}

}  // namespace quor_rtl_compiler::rules::lints::comb
