#include "rtl_compiler/rules/lints/proc.hpp"

#include <set>
#include <string>
#include <vector>

#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/lints/detail/tokens.hpp"

namespace quor_rtl_compiler::rules::lints::proc {

namespace {

using K = cst::NodeKind;
using coverage::Suppression;

constexpr std::string_view kDelay = "a '#' delay control";
constexpr std::string_view kEvent = "an '@' event control";
constexpr std::string_view kWait = "a 'wait' statement";
constexpr std::string_view kFork = "a 'fork' block";

// What an unsupported statement holds, read from its first token.
std::optional<std::string_view> unsupported_timing(const ctx::Ctx& c, cst::NodeId node) {
  const auto t = detail::first_significant(c, node);
  if (!t) return std::nullopt;
  const lex::Token& tok = c.tokens().tokens[*t];
  if (tok.is(lex::Punct::Hash)) return kDelay;
  if (tok.kind == lex::TokenKind::Keyword) {
    const std::string_view text = detail::text_of(c, *t);
    if (text == "wait") return kWait;
    if (text == "fork") return kFork;
  }
  return std::nullopt;
}

// The target is declared in the block scope the assignment sits in, or in
// one of the block scopes around it inside the process.
bool local_to_block(const sem::ScopeTree& scopes, sem::ScopeId scope, std::string_view name) {
  std::optional<sem::ScopeId> s = scope;
  while (s && scopes.scope(*s).kind == sem::ScopeKind::Block) {
    if (scopes.scope(*s).symbols.contains(name)) return true;
    s = scopes.scope(*s).parent;
  }
  return false;
}

}  // namespace

void BlockingInFf::judge(Site<engine::ProcAssignSubject> site, Reporter& reporter) const {
  const view::ProcView& pv = *site.subject().proc;
  const model::Assignment& a = *site.subject().assignment;
  const ctx::Ctx& c = pv.ctx();
  const model::ProcBlock& p = pv.proc();
  if (pv.block_has_poison() || c.in_synthesizable_context(p.block) != ctx::Synth::Yes) {
    std::move(site).blind(Suppression::plain("unsupported-construct"));
    return;
  }
  if (a.non_blocking) {
    (void)std::move(site).judged();
    return;
  }
  if (a.target.is_unresolved()) {
    std::move(site).blind(Suppression::plain("unresolved-lvalue"));
    return;
  }
  const auto scope = c.view().scopes->scope_of(a.node);
  (void)std::move(site).judged();
  if (!scope || local_to_block(*c.view().scopes, *scope, a.target.name)) return;
  reporter.emit(id(), false, diag::Confidence::Certain, a.span, {a.target.name},
                engine::notes::with_note(engine::notes::kBlockingInFfNote));
}

void judge_timing(Site<const view::ProcView*> site, Reporter& reporter) {
  const view::ProcView& pv = *site.subject();
  const ctx::Ctx& c = pv.ctx();
  const model::ProcBlock& p = pv.proc();
  if (p.body == p.block) {
    std::move(site).blind(Suppression::plain("no-body"));
    return;
  }
  // The header's own event control is a sibling of the body, never in it.
  // The clock of a concurrent assertion in the body samples the assertion
  // and never suspends the process, so nothing inside one is a timing
  // control of the block.
  const cst::Cst& tree = c.tree();
  std::vector<std::string_view> found;
  std::set<cst::NodeId> in_assertion;
  for (cst::NodeId n : tree.descendants(p.body)) {
    if (in_assertion.contains(n)) continue;
    switch (tree.node(n).kind) {
      case K::ConcurrentAssert:
        for (cst::NodeId d : tree.descendants(n)) in_assertion.insert(d);
        break;
      case K::EventControl:
        found.push_back(kEvent);
        break;
      case K::DelayStmt:
        found.push_back(kDelay);
        break;
      case K::Unsupported:
        if (const auto what = unsupported_timing(c, n)) found.push_back(*what);
        break;
      default:
        break;
    }
  }
  const RuleId rule = site.rule();
  (void)std::move(site).judged();
  for (std::string_view what : found) {
    reporter.emit(rule, false, diag::Confidence::Certain, p.header, {std::string(what)},
                  engine::notes::with_note(engine::notes::kTimingNote));
  }
}

}  // namespace quor_rtl_compiler::rules::lints::proc
