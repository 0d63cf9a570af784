#include "rtl_compiler/rules/lints/dataflow.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <unordered_set>
#include <vector>

#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/rules/pred.hpp"
#include "rtl_compiler/rules/view/node.hpp"
#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::rules::lints::dataflow {

namespace {

using K = cst::NodeKind;
using PK = model::ProcKind;
using coverage::Suppression;

constexpr std::string_view kSelfLoopNote =
    "a continuous assign is stateless: it re-evaluates whenever an operand changes, so a self-reference has no "
    "register to settle against. If state was the intent, this belongs in an always_ff";
constexpr std::string_view kOverlapLabel = "first driver of this";
constexpr std::string_view kOverlapNote =
    "disjoint slices, elements or members of one signal may be driven from different processes; these are not "
    "disjoint";
constexpr std::string_view kUndrivenNote =
    "nothing in this module assigns to it: an undriven net is z and an undriven variable is x, so everything "
    "downstream of it is reading a value nobody wrote";
constexpr std::string_view kCombLoopNote =
    "there is no register anywhere on this path, so the value has no fixed point to settle to. Break the loop with "
    "a flop, or with a term that does not depend on the chain";

std::optional<NodeId> first_child_node(const cst::Cst& tree, NodeId n) {
  for (const cst::Child& c : tree.child_tokens(n)) {
    if (c.is_node()) return c.id;
  }
  return std::nullopt;
}

bool is_selector_expr(K k) { return cst::is_expr_kind(k) && k != K::RangeSelect && k != K::ArgList; }

// The declared bounds (smaller, larger) of the dimension a select of this type addresses.
std::optional<std::pair<sem::i128, sem::i128>> addressed_bounds(const sem::Type& t) {
  std::optional<sem::Range> r;
  if (t.unpacked_count != 0) {
    if (t.unpacked_ranges.empty()) return std::nullopt;
    r = t.unpacked_ranges.front();
  } else {
    if (t.type_class != sem::TypeClass::Integral || t.packed.empty() || t.packed_ranges.empty()) return std::nullopt;
    r = t.packed_ranges.front();
  }
  if (!r) return std::nullopt;
  return std::pair{std::min(r->msb, r->lsb), std::max(r->msb, r->lsb)};
}

// The offset of a folded bound from the smaller declared bound, when it lies
// within the range and fits 32 bits.
std::optional<std::uint32_t> offset_of(const sem::SemView& view, NodeId expr, sem::i128 lo, sem::i128 hi) {
  const auto v = sem::const_eval::eval(view, expr, 0);
  if (!v || v->value < lo || v->value > hi) return std::nullopt;
  const sem::i128 off = v->value - lo;
  if (off > static_cast<sem::i128>(UINT32_MAX)) return std::nullopt;
  return static_cast<std::uint32_t>(off);
}

bool is_excluded(const model::NameSet& excluded, std::string_view name) { return excluded.contains(std::string(name)); }

bool has_ancestor(const cst::Cst& tree, NodeId n, K kind) {
  for (auto p = tree.node(n).parent_id(); p; p = tree.node(*p).parent_id()) {
    if (tree.node(*p).kind == kind) return true;
  }
  return false;
}

bool in_inactive(const ctx::Ctx& c, PSpan s) {
  return c.overlaps_inactive(s);
}

bool proc_drives(PK k) { return k != PK::Initial && k != PK::Final; }

// A variable declared with an initial value ("logic a = 1'b1;") is driven
// by it.
bool declared_with_initializer(const ctx::Ctx& c, sem::ScopeId scope, std::string_view name) {
  const auto id = c.view().scopes->resolve(scope, name);
  if (!id) return false;
  const cst::Cst& tree = c.tree();
  for (NodeId d : sem::declarators_with_span(tree.descendants(tree.root), tree, c.view().scopes->symbol(*id).span)) {
    for (const cst::Child& ch : tree.child_tokens(d)) {
      if (ch.is_token() && c.tokens().tokens[ch.id].is(lex::Punct::Assign)) return true;
    }
  }
  return false;
}

}  // namespace

std::strong_ordering operator<=>(const Step& a, const Step& b) {
  if (a.v.index() != b.v.index()) return a.v.index() <=> b.v.index();
  if (const auto* m = std::get_if<Step::Member>(&a.v)) return m->name <=> std::get<Step::Member>(b.v).name;
  const auto& ra = std::get<Step::Range>(a.v);
  const auto& rb = std::get<Step::Range>(b.v);
  if (ra.low != rb.low) return ra.low <=> rb.low;
  return ra.high <=> rb.high;
}

std::strong_ordering operator<=>(const Path& a, const Path& b) {
  return std::lexicographical_compare_three_way(a.steps.begin(), a.steps.end(), b.steps.begin(), b.steps.end());
}

std::string Path::describe() const {
  std::string text;
  for (const Step& s : steps) {
    if (const auto* m = std::get_if<Step::Member>(&s.v)) {
      text += "." + m->name;
    } else {
      const auto& r = std::get<Step::Range>(s.v);
      text += r.low == r.high ? "[" + std::to_string(r.low) + "]"
                              : "[" + std::to_string(r.high) + ":" + std::to_string(r.low) + "]";
    }
  }
  return text.empty() ? std::string("the whole signal") : "'" + text + "'";
}

Footprint::Overlap Footprint::overlaps(const Footprint& a, const Footprint& b) {
  std::optional<Path> kept;
  for (const Path& p : a.paths) {
    for (const Path& q : b.paths) {
      Path inter;
      bool disjoint = false;
      const std::size_t common = std::min(p.steps.size(), q.steps.size());
      for (std::size_t i = 0; i < common && !disjoint; ++i) {
        const Step& sp = p.steps[i];
        const Step& sq = q.steps[i];
        if (sp.v.index() != sq.v.index()) return Unknown{};
        if (const auto* mp = std::get_if<Step::Member>(&sp.v)) {
          if (mp->name != std::get<Step::Member>(sq.v).name) {
            disjoint = true;
          } else {
            inter.steps.push_back(sp);
          }
          continue;
        }
        const auto& rp = std::get<Step::Range>(sp.v);
        const auto& rq = std::get<Step::Range>(sq.v);
        if (std::min(rp.high, rq.high) < std::max(rp.low, rq.low)) {
          disjoint = true;
          continue;
        }
        const bool p_inside = rp.low >= rq.low && rp.high <= rq.high;
        const bool q_inside = rq.low >= rp.low && rq.high <= rp.high;
        // A partial overlap of an outer dimension says nothing certain about
        // the inner steps below it.
        if ((i + 1 < p.steps.size() && !p_inside) || (i + 1 < q.steps.size() && !q_inside)) return Unknown{};
        inter.steps.push_back(Step::range(std::max(rp.low, rq.low), std::min(rp.high, rq.high)));
      }
      if (disjoint) continue;
      const Path& longer = p.steps.size() > q.steps.size() ? p : q;
      inter.steps.insert(inter.steps.end(), longer.steps.begin() + static_cast<std::ptrdiff_t>(common),
                         longer.steps.end());
      if (!kept) kept = std::move(inter);
    }
  }
  if (kept) return *kept;
  return NoOverlap{};
}

std::string_view proc_kind_text(model::ProcKind kind) {
  switch (kind) {
    case PK::AlwaysComb: return "an always_comb block";
    case PK::AlwaysFf: return "an always_ff block";
    case PK::AlwaysLatch: return "an always_latch block";
    case PK::AlwaysStar: return "an always @(*) block";
    case PK::AlwaysEvents: return "an always @(...) block";
    case PK::Other: return "an always block";
    case PK::Initial: return "an initial block";
    case PK::Final: return "a final block";
  }
  return "an always block";
}

std::optional<Path> path_of(const ctx::Ctx& c, NodeId expr, const ctx::Env& env) {
  const cst::Cst& tree = c.tree();
  switch (tree.node(expr).kind) {
    case K::NameRef:
      return Path{};
    case K::MemberExpr: {
      const auto base = first_child_node(tree, expr);
      if (!base) return std::nullopt;
      auto p = path_of(c, *base, env);
      if (!p) return std::nullopt;
      for (const cst::Child& ch : tree.child_tokens(expr)) {
        if (ch.is_token() && c.tokens().tokens[ch.id].kind == lex::TokenKind::Ident) {
          p->steps.push_back(Step::member(std::string(c.tokens().text(c.src(), ch.id))));
          return p;
        }
      }
      return std::nullopt;
    }
    case K::SelectExpr: {
      const std::vector<NodeId> kids = sem::child_nodes(tree, expr);
      if (kids.size() < 2) return std::nullopt;
      auto p = path_of(c, kids[0], env);
      if (!p) return std::nullopt;
      sem::SemView view = c.view();
      view.overrides = env;
      const auto bounds = addressed_bounds(sem::width::self_type(view, kids[0], 0));
      if (!bounds) return std::nullopt;
      const auto [lo, hi] = *bounds;
      const NodeId sel = kids[1];
      const K sk = tree.node(sel).kind;
      if (is_selector_expr(sk)) {
        const auto off = offset_of(view, sel, lo, hi);
        if (!off) return std::nullopt;
        p->steps.push_back(Step::range(*off, *off));
        return p;
      }
      if (sk == K::RangeSelect && pred::range_is_colon(tree, c.tokens(), sel)) {
        const auto ends = view::part_select_bounds(tree, sel);
        if (!ends) return std::nullopt;
        const auto a = offset_of(view, ends->first, lo, hi);
        const auto b = offset_of(view, ends->second, lo, hi);
        if (!a || !b) return std::nullopt;
        p->steps.push_back(Step::range(std::min(*a, *b), std::max(*a, *b)));
        return p;
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<Footprint> footprint_of(const ctx::Ctx& c, NodeId target, model::LValue::Kind kind) {
  using LK = model::LValue::Kind;
  if (kind == LK::Whole) return Footprint{{Path{}}};
  if (kind != LK::Part) return std::nullopt;
  const auto envs = c.iteration_envs(target);
  if (!envs) return std::nullopt;
  Footprint f;
  for (const ctx::Env& env : *envs) {
    auto p = path_of(c, target, env);
    if (!p) return std::nullopt;
    f.paths.push_back(std::move(*p));
  }
  std::ranges::stable_sort(f.paths);
  f.paths.erase(std::unique(f.paths.begin(), f.paths.end()), f.paths.end());
  return f;
}

BitDriverTable bit_drivers(const ctx::Ctx& c, const model::ModuleModel& m) {
  BitDriverTable table;
  auto add = [&](const std::string& name, std::optional<BitDriver> d) {
    auto [it, fresh] = table.try_emplace(name, std::vector<BitDriver>{});
    if (!it->second) return;
    if (!d) {
      it->second.reset();
      return;
    }
    it->second->push_back(std::move(*d));
  };
  const cst::Cst& tree = c.tree();
  for (const model::ContAssign& ca : m.cont_assigns) {
    if (ca.target.is_unresolved()) continue;
    const auto parts = ca.understood ? pred::assign_parts(tree, c.tokens(), ca.node) : std::nullopt;
    std::optional<Footprint> fp;
    if (parts) fp = footprint_of(c, parts->first, ca.target.kind);
    if (!fp) {
      add(ca.target.name, std::nullopt);
      continue;
    }
    add(ca.target.name, BitDriver{std::move(*fp), kContAssignText, ca.span, ca.target.is_part()});
  }
  for (const model::ProcBlock& p : m.procs) {
    if (!proc_drives(p.kind)) continue;
    struct Merged {
      bool partial = false;
      std::optional<Footprint> fp = Footprint{};
    };
    std::map<std::string, Merged> names;
    for (const model::Assignment& a : p.assignments) {
      if (a.target.is_unresolved()) continue;
      Merged& e = names[a.target.name];
      e.partial = e.partial || a.target.is_part();
      if (!e.fp) continue;
      const auto parts = pred::assign_parts(tree, c.tokens(), a.node);
      std::optional<Footprint> one;
      if (parts) one = footprint_of(c, parts->first, a.target.kind);
      if (!one) {
        e.fp.reset();
        continue;
      }
      e.fp->paths.insert(e.fp->paths.end(), one->paths.begin(), one->paths.end());
    }
    for (auto& [name, e] : names) {
      if (!e.fp) {
        add(name, std::nullopt);
        continue;
      }
      add(name, BitDriver{std::move(*e.fp), proc_kind_text(p.kind), p.header, e.partial});
    }
  }
  return table;
}

const BitDriverTable& bit_drivers(const view::ModuleView& mv) {
  view::MemoStats& stats = mv.bit_driver_stats();
  ++stats.calls;
  std::any& memo = mv.bit_driver_memo();
  if (memo.has_value()) {
    ++stats.cache_hits;
    return std::any_cast<const BitDriverTable&>(memo);
  }
  ++stats.first_computations;
  const auto start = std::chrono::steady_clock::now();
  memo = bit_drivers(mv.ctx(), mv.model());
  stats.time.add(std::chrono::steady_clock::now() - start);
  return std::any_cast<const BitDriverTable&>(memo);
}

std::optional<std::vector<std::string>> find_cycle(const EdgeMap& edges, const std::set<std::string>& nodes) {
  enum class State : std::uint8_t { Unvisited, InProgress, Done };
  std::map<std::string_view, State> state;
  for (const std::string& n : nodes) state.emplace(n, State::Unvisited);
  static const std::set<std::string> kNone;
  auto successors = [&](const std::string& n) -> const std::set<std::string>& {
    const auto it = edges.find(n);
    return it == edges.end() ? kNone : it->second;
  };
  // An explicit stack: a module may hold more signals than the call stack
  // would take as recursion depth.
  struct Frame {
    const std::string* node;
    std::set<std::string>::const_iterator next;
  };
  for (const std::string& root : nodes) {
    if (state[root] != State::Unvisited) continue;
    std::vector<Frame> stack;
    state[root] = State::InProgress;
    stack.push_back({&root, successors(root).begin()});
    while (!stack.empty()) {
      Frame& top = stack.back();
      const std::set<std::string>& succ = successors(*top.node);
      if (top.next == succ.end()) {
        state[*top.node] = State::Done;
        stack.pop_back();
        continue;
      }
      const std::string& m = *top.next++;
      const auto st = state.find(m);
      if (st == state.end()) continue;   // not a node
      if (st->second == State::InProgress) {
        std::vector<std::string> cycle;
        bool on = false;
        for (const Frame& f : stack) {
          on = on || *f.node == m;
          if (on) cycle.push_back(*f.node);
        }
        return cycle;
      }
      if (st->second == State::Unvisited) {
        st->second = State::InProgress;
        stack.push_back({&*nodes.find(m), successors(m).begin()});
      }
    }
  }
  return std::nullopt;
}

void SelfLoop::judge(engine::Site<engine::ContAssignSubject> site, engine::Reporter& reporter) const {
  const ctx::Ctx& c = *site.subject().ctx;
  const model::ContAssign& ca = *site.subject().assign;
  if (!ca.understood || ca.target.is_unresolved()) {
    std::move(site).blind(Suppression::plain("unresolved-lvalue"));
    return;
  }
  if (ca.target.is_part()) {
    (void)std::move(site).judged();
    return;
  }
  const auto parts = pred::assign_parts(c.tree(), c.tokens(), ca.node);
  if (!parts) {
    std::move(site).blind(Suppression::plain("unresolved-lvalue"));
    return;
  }
  const std::vector<std::string> reads = pred::name_refs_in(c.tree(), c.tokens(), c.src(), parts->second);
  const engine::Judged j = std::move(site).judged();
  if (std::ranges::find(reads, ca.target.name) == reads.end()) return;
  reporter.emit(j.rule(), false, diag::Confidence::Certain, ca.span, {ca.target.name},
                [](diag::Diagnostic& d) { d = std::move(d).with_note(kSelfLoopNote); });
}

std::vector<std::string> BitOverlap::subjects(const view::ModuleView& mv) const {
  std::map<std::string, std::uint32_t> count;
  const model::ModuleModel& m = mv.model();
  for (const model::ContAssign& ca : m.cont_assigns) {
    if (!ca.target.is_unresolved()) ++count[ca.target.name];
  }
  for (const model::ProcBlock& p : m.procs) {
    if (!proc_drives(p.kind)) continue;
    std::set<std::string> names;
    for (const model::Assignment& a : p.assignments) {
      if (!a.target.is_unresolved()) names.insert(a.target.name);
    }
    for (const std::string& n : names) ++count[n];
  }
  std::vector<std::string> out;
  for (const auto& [name, n] : count) {
    if (n >= 2) out.push_back(name);
  }
  return out;
}

void BitOverlap::judge(engine::Site<engine::SignalSubject> site, engine::Reporter& reporter) const {
  const view::ModuleView& mv = *site.subject().module;
  const model::ModuleModel& m = mv.model();
  const std::string name = site.subject().name;
  if (!m.fully_understood()) {
    std::move(site).blind(mv.not_understood());
    return;
  }
  if (m.proc_locals.contains(name) || m.gen_declared_names.contains(name)) {
    std::move(site).not_applicable("name-is-not-one-signal");
    return;
  }
  const Suppression not_folded = Suppression::with_detail("footprint-not-folded", name);
  const BitDriverTable& table = bit_drivers(mv);
  const auto it = table.find(name);
  const model::SignalDecl* sig = m.signal(name);
  if (it == table.end() || !it->second || it->second->size() < 2 || is_excluded(mv.excluded_names(), name) ||
      sig == nullptr) {
    std::move(site).blind(not_folded);
    return;
  }
  if (sig->is_net || sig->kind == model::SignalKind::Net) {
    (void)std::move(site).judged();
    return;
  }
  const std::vector<BitDriver>& ds = *it->second;
  for (std::size_t i = 0; i < ds.size(); ++i) {
    for (std::size_t j = i + 1; j < ds.size(); ++j) {
      // Two whole-signal drivers are the multiple-driver rule's case.
      if (!ds[i].partial && !ds[j].partial) continue;
      const Footprint::Overlap o = Footprint::overlaps(ds[i].footprint, ds[j].footprint);
      if (std::holds_alternative<Footprint::NoOverlap>(o)) continue;
      if (std::holds_alternative<Footprint::Unknown>(o)) {
        std::move(site).blind(not_folded);
        return;
      }
      const engine::Judged jd = std::move(site).judged();
      const source::FileSpan first = mv.ctx().src().lower(ds[i].span);
      reporter.emit(jd.rule(), false, diag::Confidence::Certain, ds[j].span,
                    {std::get<Path>(o).describe(), name, std::string(ds[i].what), std::string(ds[j].what)},
                    [&](diag::Diagnostic& d) { d = std::move(d).with_label(first, kOverlapLabel).with_note(kOverlapNote); });
      return;
    }
  }
  (void)std::move(site).judged();
}

void Undriven::judge(engine::Site<const view::ModuleView*> site, engine::Reporter& reporter) const {
  const view::ModuleView& mv = *site.subject();
  const model::ModuleModel& m = mv.model();
  const ctx::Ctx& c = mv.ctx();
  const cst::Cst& tree = c.tree();
  if (!m.fully_understood()) {
    std::move(site).blind(mv.not_understood());
    return;
  }
  if (!c.interface_ports_understood(m.node)) {
    std::move(site).blind(Suppression::plain("unsupported-construct"));
    return;
  }
  const bool unresolved = std::ranges::any_of(m.cont_assigns, [](const auto& a) { return !a.understood; }) ||
                          std::ranges::any_of(m.procs, [](const auto& p) { return !p.understanding.fully(); });
  if (unresolved) {
    std::move(site).blind(Suppression::plain("unresolved-lvalue"));
    return;
  }
  std::set<std::string> written;
  std::set<NodeId> roots;
  auto note_target = [&](const model::LValue& t, NodeId node) {
    if (!t.is_unresolved()) written.insert(t.name);
    const auto parts = pred::assign_parts(tree, c.tokens(), node);
    if (!parts) return;
    NodeId n = parts->first;
    for (;;) {
      const K k = tree.node(n).kind;
      if (k == K::NameRef) {
        roots.insert(n);
        return;
      }
      if (k != K::SelectExpr && k != K::MemberExpr) return;
      const auto first = first_child_node(tree, n);
      if (!first) return;
      n = *first;
    }
  };
  for (const model::ContAssign& ca : m.cont_assigns) note_target(ca.target, ca.node);
  for (const model::ProcBlock& p : m.procs) {
    for (const model::Assignment& a : p.assignments) note_target(a.target, a.node);
  }
  std::set<std::string> read;
  std::map<std::string_view, const model::subroutine::Subroutine*> subs;
  for (const auto& s : m.subroutines) subs[s.name] = &s;
  // Whether a node lies below a subroutine declaration, from its parent's
  // answer (the walk is pre-order), so deep expressions cost no ancestor walks.
  // Indexed from the module's lowest node id: the module's nodes, not the
  // whole unit's, so a unit of many modules is not cleared once per module.
  const std::vector<NodeId> below = tree.descendants(m.node);
  const auto [lo_it, hi_it] = std::minmax_element(below.begin(), below.end());
  const NodeId lo = *lo_it;
  std::vector<bool> in_subroutine(static_cast<std::size_t>(*hi_it - lo) + 1, false);
  in_subroutine[m.node - lo] = has_ancestor(tree, m.node, K::SubroutineDecl);
  for (NodeId n : below) {
    if (n != m.node) {
      const NodeId parent = tree.node(n).parent;
      const bool parent_in = parent >= lo && parent - lo < in_subroutine.size() && in_subroutine[parent - lo];
      in_subroutine[n - lo] = tree.node(parent).kind == K::SubroutineDecl || parent_in;
    }
    const K k = tree.node(n).kind;
    if (k != K::NameRef && k != K::CallExpr) continue;
    if (in_inactive(c, tree.node(n).span) || in_subroutine[n - lo]) continue;
    if (k == K::NameRef) {
      if (roots.contains(n)) continue;
      for (std::string& r : pred::name_refs_in(tree, c.tokens(), c.src(), n)) read.insert(std::move(r));
      continue;
    }
    const auto callee = first_child_node(tree, n);
    if (!callee || tree.node(*callee).kind != K::NameRef) continue;
    for (const cst::Child& ch : tree.child_tokens(*callee)) {
      if (!ch.is_token()) continue;
      const lex::Token& tok = c.tokens().tokens[ch.id];
      if (lex::is_trivia(tok.kind)) continue;
      if (tok.kind == lex::TokenKind::Ident) {
        const auto s = subs.find(c.tokens().text(c.src(), ch.id));
        if (s != subs.end() && s->second->modelled) read.insert(s->second->reads.begin(), s->second->reads.end());
      }
      break;
    }
  }
  const std::optional<sem::ScopeId> scope = mv.scope();
  const engine::Judged j = std::move(site).judged();
  const model::NameSet& excluded = mv.excluded_names();
  for (const model::SignalDecl& s : m.signals) {
    if (s.kind == model::SignalKind::Port || s.is_net || s.is_output) continue;
    if (excluded.contains(s.name) || written.contains(s.name) || !read.contains(s.name)) continue;
    if (!scope) return;
    const sem::Type t = c.view().scopes->type_of(*scope, s.name);
    if (t.type_class != sem::TypeClass::Integral || t.unpacked_count != 0 || !t.width().is_known()) continue;
    if (declared_with_initializer(c, *scope, s.name)) continue;
    reporter.emit(j.rule(), false, diag::Confidence::Certain, s.span, {s.name},
                  [](diag::Diagnostic& d) { d = std::move(d).with_note(kUndrivenNote); });
  }
}

void CombLoop::judge(engine::Site<const view::ModuleView*> site, engine::Reporter& reporter) const {
  const view::ModuleView& mv = *site.subject();
  const model::ModuleModel& m = mv.model();
  const ctx::Ctx& c = mv.ctx();
  const cst::Cst& tree = c.tree();
  if (!m.fully_understood()) {
    std::move(site).blind(mv.not_understood());
    return;
  }
  const bool unresolved = std::ranges::any_of(m.cont_assigns, [](const auto& a) { return !a.understood; }) ||
                          std::ranges::any_of(m.procs, [](const auto& p) { return !p.understanding.fully(); });
  if (unresolved) {
    std::move(site).blind(Suppression::plain("unresolved-lvalue"));
    return;
  }
  if (!m.gen_declared_names.empty()) {
    std::move(site).blind(Suppression::plain("generate-not-unrolled"));
    return;
  }
  bool select = std::ranges::any_of(m.cont_assigns, [](const auto& a) { return !a.target.is_whole(); });
  for (const model::ProcBlock& p : m.procs) {
    if (!proc_drives(p.kind)) continue;
    select = select || std::ranges::any_of(p.assignments, [](const auto& a) { return !a.target.is_whole(); });
  }
  if (select) {
    // Two processes exchanging disjoint slices look like a cycle at signal
    // granularity.
    std::move(site).blind(Suppression::plain("footprint-not-folded"));
    return;
  }
  const model::NameSet& excluded = mv.excluded_names();
  std::set<std::string> nodes;
  EdgeMap edges;
  std::map<std::string, PSpan> first_driver;
  auto add_edges = [&](const std::string& target, const std::vector<std::string>& reads) {
    for (const std::string& r : reads) {
      if (r != target && !excluded.contains(r)) edges[r].insert(target);
    }
  };
  for (const model::ContAssign& ca : m.cont_assigns) {
    const std::string& t = ca.target.name;
    if (excluded.contains(t)) continue;
    nodes.insert(t);
    first_driver.emplace(t, ca.span);
    const auto parts = pred::assign_parts(tree, c.tokens(), ca.node);
    if (!parts) {
      std::move(site).blind(Suppression::plain("unresolved-lvalue"));
      return;
    }
    add_edges(t, pred::name_refs_in(tree, c.tokens(), c.src(), parts->second));
  }
  std::map<std::string, std::unordered_set<NodeId>, std::less<>> guards_seen;
  for (const model::ProcBlock& p : m.procs) {
    // Clocked and other processes hold their value: they break any path.
    if (p.kind != PK::AlwaysComb && p.kind != PK::AlwaysStar) continue;
    for (const model::Assignment& a : p.assignments) {
      const std::string& t = a.target.name;
      if (excluded.contains(t)) continue;
      nodes.insert(t);
      first_driver.emplace(t, p.header);
      std::vector<std::string> reads;
      auto read_in = [&](NodeId n) {
        for (std::string& r : pred::name_refs_in(tree, c.tokens(), c.src(), n)) reads.push_back(std::move(r));
      };
      if (const auto parts = pred::assign_parts(tree, c.tokens(), a.node)) {
        read_in(parts->second);
        const std::vector<NodeId> lhs = sem::child_nodes(tree, parts->first);
        for (std::size_t i = 1; i < lhs.size(); ++i) read_in(lhs[i]);
      }
      // The conditions, selectors and item values that guard the assignment.
      // A guard already read for this target was read with every guard above
      // it, so the walk up stops there: a long else-if chain or case costs
      // one pass over its guards per target, not one per assignment.
      if (a.node != p.body) {
        std::unordered_set<NodeId>& seen = guards_seen[t];
        for (auto up = tree.node(a.node).parent_id(); up; up = tree.node(*up).parent_id()) {
          if (!seen.insert(*up).second) break;
          const K k = tree.node(*up).kind;
          if (k == K::IfStmt || k == K::CaseStmt || k == K::CaseItem) {
            for (NodeId e : sem::child_nodes(tree, *up)) {
              if (cst::is_expr_kind(tree.node(e).kind)) read_in(e);
            }
          }
          if (*up == p.body || *up == p.block) break;
        }
      }
      add_edges(t, reads);
    }
  }
  const engine::Judged j = std::move(site).judged();
  const auto cycle = find_cycle(edges, nodes);
  if (!cycle || cycle->empty()) return;
  const auto at = first_driver.find(cycle->front());
  if (at == first_driver.end()) return;
  std::string text;
  for (const std::string& n : *cycle) text += n + " -> ";
  text += cycle->front();
  reporter.emit(j.rule(), false, diag::Confidence::Certain, at->second, {text},
                [](diag::Diagnostic& d) { d = std::move(d).with_note(kCombLoopNote); });
}

}  // namespace quor_rtl_compiler::rules::lints::dataflow
