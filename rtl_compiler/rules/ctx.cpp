#include "rtl_compiler/rules/ctx.hpp"

#include <algorithm>
#include <limits>

#include "rtl_compiler/rules/model/tokens.hpp"

namespace quor_rtl_compiler::rules::ctx {

namespace {

using K = cst::NodeKind;

constexpr std::uint8_t kSynth = 0;
constexpr std::uint8_t kNotSynth = 1;
constexpr std::uint8_t kUnknown = 2;

// A node the host index did not reach from the root.
constexpr NodeId kUnreached = 0xFFFFFFFEu;

bool contains(PSpan outer, PSpan inner) {
  return outer.unit == inner.unit && outer.start <= inner.start && inner.end <= outer.end;
}

std::vector<PSpan> error_spans(const cst::Cst& tree) {
  std::vector<PSpan> out;
  for (const cst::Node& n : tree.nodes) {
    if (n.kind == K::Error || n.kind == K::Unsupported) out.push_back(n.span);
  }
  return out;
}

// A statement of the body calls a system task or function.
bool body_offends(const sem::SemView& v, NodeId body) {
  const cst::Cst& tree = *v.cst;
  for (NodeId s : tree.descendants(body)) {
    if (tree.node(s).kind != K::ExprStmt) continue;
    for (NodeId d : tree.descendants(s)) {
      for (const cst::Child& c : tree.child_tokens(d)) {
        if (c.is_token() && v.tokens->tokens[c.id].kind == lex::TokenKind::SysIdent) return true;
      }
    }
  }
  return false;
}

}  // namespace

bool overlaps(PSpan a, PSpan b) { return a.unit == b.unit && b.start < a.end && a.start < b.end; }

Ctx::Ctx(const sem::SemView& view, const std::vector<model::ModuleModel>& models, const model::LoopEval& loops)
    : view_(view), models_(&models), loops_(&loops) {
  view_.overrides = {};
  view_.narrow_constants = false;
  for (std::size_t i = 0; i < models.size(); ++i) model_at_.try_emplace(models[i].node, i);
  for (const model::ModuleModel& m : models) {
    for (const model::ProcBlock& p : m.procs) {
      using PK = model::ProcKind;
      const bool clocked_or_comb = p.kind == PK::AlwaysComb || p.kind == PK::AlwaysFf || p.kind == PK::AlwaysLatch;
      const bool has_body = p.body != p.block;
      std::uint8_t verdict;
      if (clocked_or_comb && p.understanding.fully() && has_body && !body_offends(view_, p.body)) {
        verdict = kSynth;
      } else if (p.kind == PK::Initial || p.kind == PK::Final) {
        verdict = kNotSynth;
      } else if (has_body) {
        verdict = body_offends(view_, p.body) ? kNotSynth : kUnknown;
      } else {
        verdict = kUnknown;
      }
      verdicts_[p.block] = verdict;
    }
    inactive_.insert(inactive_.end(), m.excluded_spans.begin(), m.excluded_spans.end());
  }
  std::ranges::stable_sort(inactive_, [](PSpan a, PSpan b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
  for (PSpan in : inactive_) {
    auto it = std::ranges::find_if(inactive_index_, [&](const InactiveIndex& x) { return x.unit == in.unit; });
    if (it == inactive_index_.end()) it = inactive_index_.insert(it, InactiveIndex{in.unit, {}, {}});
    it->max_ends.push_back(it->starts.empty() ? in.end : std::max(it->max_ends.back(), in.end));
    it->starts.push_back(in.start);
  }
  tree_poison_ = error_spans(*view_.cst);
  unit_has_errors_ = view_.cst->has_error_node();
}

bool Ctx::is_poisoned(PSpan span) const {
  if (src().is_suppressed(span)) return true;
  return std::ranges::any_of(tree_poison_, [&](PSpan p) { return overlaps(span, p); });
}

bool Ctx::is_class_poisoned(PSpan span) const {
  if (is_poisoned(span)) return true;
  if (!units) return true;
  for (const UnitRef& u : *units) {
    if (u.tree == nullptr || u.tree->nodes.empty() || u.tree->node(u.tree->root).span.unit != span.unit) continue;
    if (u.tree->has_error_node()) return true;
    for (NodeId d : u.tree->descendants(u.tree->root)) {
      const cst::Node& n = u.tree->node(d);
      if ((n.kind == K::Error || n.kind == K::Unsupported) && overlaps(n.span, span)) return true;
    }
    return false;
  }
  return true;
}

Synth Ctx::in_synthesizable_context(NodeId node) const {
  const cst::Cst& t = tree();
  if (t.node(node).kind == K::ContAssign) return Synth::Yes;
  if (host_.size() != t.nodes.size()) {
    // Top-down from the root: a node inherits its parent's host unless it
    // is one itself. Nodes the root does not reach keep kUnreached.
    host_.assign(t.nodes.size(), kUnreached);
    std::vector<std::pair<NodeId, NodeId>> stack{{t.root, cst::kNoNode}};
    while (!stack.empty()) {
      const auto [n, above] = stack.back();
      stack.pop_back();
      if (n >= t.nodes.size() || host_[n] != kUnreached) continue;
      const K k = t.nodes[n].kind;
      const NodeId here = k == K::ProceduralBlock || k == K::ContAssign ? n : above;
      host_[n] = here;
      for (const cst::Child& c : t.child_tokens(n)) {
        if (c.is_node()) stack.emplace_back(c.id, here);
      }
    }
  }
  std::optional<NodeId> proc;
  if (host_[node] != kUnreached) {
    if (host_[node] == cst::kNoNode) return Synth::Unknown;
    if (t.nodes[host_[node]].kind == K::ContAssign) return Synth::Yes;
    proc = host_[node];
  } else {
    for (std::optional<NodeId> n = node; n; n = t.node(*n).parent_id()) {
      const K k = t.node(*n).kind;
      if (k == K::ProceduralBlock) {
        proc = *n;
        break;
      }
      if (k == K::ContAssign) return Synth::Yes;
    }
  }
  if (!proc) return Synth::Unknown;
  const auto it = verdicts_.find(*proc);
  if (it == verdicts_.end()) return Synth::Unknown;
  return it->second == kSynth ? Synth::Yes : it->second == kNotSynth ? Synth::No : Synth::Unknown;
}

bool Ctx::interface_ports_understood(NodeId module) const {
  for (NodeId d : tree().descendants(module)) {
    if (tree().node(d).kind != K::InterfacePort) continue;
    if (iface_world == nullptr) return false;
    const auto head = sem::iface::interface_port_head(src(), tokens(), tree(), d);
    if (!head || !head->interface) return false;
    const sem::Interface* found = iface_world->get(*head->interface);
    if (found == nullptr) return false;
    if (head->modport) {
      const auto n = std::ranges::count_if(found->modports, [&](const sem::Modport& m) { return m.name == *head->modport; });
      if (n != 1) return false;
    }
  }
  return true;
}

std::optional<std::vector<Env>> Ctx::iteration_envs(NodeId node) const {
  const cst::Cst& t = tree();
  const PSpan ns = t.node(node).span;
  std::vector<Env> base;
  // The first model whose declaration holds the node: one of the node's
  // ancestors, found by walking up rather than by scanning every model.
  const model::ModuleModel* owner = nullptr;
  std::size_t first = models().size();
  for (std::optional<NodeId> n = node; n; n = t.node(*n).parent_id()) {
    if (auto it = model_at_.find(*n); it != model_at_.end() && it->second < first) first = it->second;
  }
  if (first < models().size()) {
    owner = &models()[first];
  } else {
    for (const model::ModuleModel& m : models()) {
      if (contains(t.node(m.node).span, ns)) {
        owner = &m;
        break;
      }
    }
  }
  if (owner == nullptr) {
    base.emplace_back();
  } else {
    std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
    std::vector<const std::map<model::GenEnv, std::uint64_t>*> innermost;
    for (const auto& [scope, envs] : owner->gen_envs) {
      const PSpan ss = t.node(scope).span;
      if (!contains(ss, ns)) continue;
      const std::uint32_t width = ss.end >= ss.start ? ss.end - ss.start : 0;
      if (width < best) {
        best = width;
        innermost.clear();
      }
      if (width == best) innermost.push_back(&envs);
    }
    for (const auto* envs : innermost) {
      for (const auto& [env, count] : *envs) base.push_back(env);
    }
    if (innermost.empty()) {
      for (auto p = t.node(node).parent_id(); p; p = t.node(*p).parent_id()) {
        if (t.node(*p).kind == K::GenerateFor) return std::nullopt;
      }
      base.emplace_back();
    }
  }
  std::vector<NodeId> fors;
  for (std::optional<NodeId> n = node; n; n = t.node(*n).parent_id()) {
    if (t.node(*n).kind == K::ForStmt) fors.push_back(*n);
  }
  std::ranges::reverse(fors);
  for (NodeId f : fors) {
    if (loops().body_assigns_control_var(f)) return std::nullopt;
  }
  std::vector<Env> out;
  for (const Env& env : base) {
    if (!expand_fors(fors, env, out)) return std::nullopt;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool Ctx::expand_fors(std::span<const NodeId> fors, const Env& env, std::vector<Env>& out) const {
  if (fors.empty()) {
    out.push_back(env);
    return out.size() <= kMaxIterationEnvs;
  }
  const auto values = loops().for_values(fors.front(), env);
  if (!values) return false;
  for (sem::i128 v : values->values) {
    Env next;
    for (const model::Binding& b : env) {
      if (b.first != values->var) next.push_back(b);
    }
    next.emplace_back(values->var, v);
    if (!expand_fors(fors.subspan(1), next, out)) return false;
  }
  return true;
}

std::optional<std::vector<coverage::Suppression>> Ctx::contextual_width_unknown(PSpan span) const {
  if (width_index == nullptr) return std::nullopt;
  return width_index->widths_unknown(span);
}

std::optional<std::vector<ContextWidthFinding>> Ctx::contextual_width_findings(PSpan span) const {
  if (width_index == nullptr) return std::nullopt;
  return width_index->widths_known(span);
}

bool Ctx::overlaps_inactive(PSpan span) const {
  for (const InactiveIndex& x : inactive_index_) {
    if (x.unit != span.unit) continue;
    // The spans starting before the end of this one; one of them overlaps
    // it exactly when the largest end among them lies past its start.
    const auto n = std::lower_bound(x.starts.begin(), x.starts.end(), span.end) - x.starts.begin();
    return n > 0 && x.max_ends[static_cast<std::size_t>(n - 1)] > span.start;
  }
  return false;
}

bool Ctx::passes_inactive_gate(PSpan span) const {
  if (overlaps_inactive(span)) return width_index != nullptr && width_index->contains_context_live_span(span);
  return true;
}

}  // namespace quor_rtl_compiler::rules::ctx
