#include "rtl_compiler/rules/view/instance.hpp"

#include <algorithm>
#include <set>

#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/sem/signif.hpp"

namespace quor_rtl_compiler::rules::view {

namespace {

using K = cst::NodeKind;
using design::Dir;

constexpr std::string_view kNotGiven = "instantiated-module-not-given";
constexpr std::string_view kNotFolded = "parameter-override-not-folded";
constexpr std::string_view kArray = "instance-array-not-modelled";
constexpr std::string_view kShape = "port-list-shape-not-modelled";
constexpr std::string_view kConnWidth = "connection-width-unknown";
constexpr std::string_view kInout = "inout-port-not-modelled";
constexpr std::string_view kPortWidth = "port-width-unknown";

const design::Port* port_named(const std::vector<design::Port>& ports, std::string_view name) {
  for (const design::Port& p : ports) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

bool known_width(const sem::Type& t) { return design::port_width(t).has_value(); }

}  // namespace

std::vector<Suppression> first_per_reason(std::vector<Suppression> gaps) {
  std::stable_sort(gaps.begin(), gaps.end());
  std::vector<Suppression> out;
  for (Suppression& g : gaps) {
    if (out.empty() || out.back().reason != g.reason) out.push_back(std::move(g));
  }
  return out;
}

std::optional<std::string> connection_port_name(const ctx::Ctx& ctx, NodeId conn) {
  for (const cst::Child& c : ctx.tree().child_tokens(conn)) {
    if (!c.is_token()) continue;
    const lex::Token& t = ctx.tokens().tokens[c.id];
    if (lex::is_trivia(t.kind)) continue;
    if (t.kind == lex::TokenKind::Ident) return std::string(ctx.tokens().text(ctx.src(), c.id));
  }
  return std::nullopt;
}

std::optional<std::string> named_shorthand_name(const ctx::Ctx& ctx, NodeId conn) {
  if (ctx.tree().node(conn).kind != K::PortConnNamed) return std::nullopt;
  std::size_t puncts = 0;
  bool dot = false;
  for (const cst::Child& c : ctx.tree().child_tokens(conn)) {
    if (!c.is_token() || ctx.tokens().tokens[c.id].kind != lex::TokenKind::Punct) continue;
    ++puncts;
    dot = ctx.tokens().text(ctx.src(), c.id) == ".";
  }
  if (puncts != 1 || !dot) return std::nullopt;
  return connection_port_name(ctx, conn);
}

Binding bind(const ctx::Ctx& ctx, const std::vector<design::Port>& ports, NodeId conn, std::size_t& positional) {
  const K k = ctx.tree().node(conn).kind;
  if (k == K::PortConnNamed) {
    const auto name = connection_port_name(ctx, conn);
    if (!name) return {};
    if (const design::Port* p = port_named(ports, *name)) return Binding{Binding::Kind::Bound, p, {}};
    return Binding{Binding::Kind::NotAPort, nullptr, *name};
  }
  if (k == K::PortConnPositional) {
    const std::size_t n = positional++;
    if (n < ports.size()) return Binding{Binding::Kind::Bound, &ports[n], {}};
    return Binding{Binding::Kind::BeyondPorts, nullptr, {}};
  }
  return {};
}

std::optional<sem::SymbolId> unique_lexical_symbol(const sem::ScopeTree& scopes, NodeId node, std::string_view name) {
  const auto scope = scopes.scope_of(node);
  if (!scope) return std::nullopt;
  const auto resolved = scopes.resolve(*scope, name);
  if (!resolved) return std::nullopt;
  std::optional<sem::SymbolId> first;
  for (sem::SymbolId i = 0; i < scopes.symbols.size(); ++i) {
    if (scopes.symbols[i].name != name) continue;
    if (first) return std::nullopt;   // a second symbol of that name anywhere
    first = i;
  }
  if (first != resolved) return std::nullopt;
  return first;
}

std::optional<ImplicitBinding> named_shorthand_binding(const ctx::Ctx& ctx, const std::vector<design::Port>& ports,
                                                       NodeId conn) {
  const auto name = named_shorthand_name(ctx, conn);
  if (!name) return std::nullopt;
  const design::Port* port = port_named(ports, *name);
  if (port == nullptr) return std::nullopt;
  const sem::ScopeTree& scopes = *ctx.view().scopes;
  const auto sym = unique_lexical_symbol(scopes, conn, *name);
  if (!sym) return std::nullopt;
  if (port->dir == Dir::Output && scopes.symbol(*sym).kind == sem::SymbolKind::Parameter) return std::nullopt;
  return ImplicitBinding{port, *sym, ctx.tree().node(conn).span};
}

std::optional<std::vector<ImplicitBinding>> wildcard_bindings(const ctx::Ctx& ctx,
                                                              const std::vector<design::Port>& ports, NodeId list) {
  const cst::Cst& tree = ctx.tree();
  std::optional<NodeId> star;
  std::set<std::string> named;
  for (NodeId c : sem::child_nodes(tree, list)) {
    const K k = tree.node(c).kind;
    if (k == K::PortConnWildcard) {
      if (star) return std::nullopt;
      star = c;
    } else if (k == K::PortConnNamed) {
      const auto name = connection_port_name(ctx, c);
      if (!name || !named.insert(*name).second) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!star) return std::nullopt;
  std::vector<ImplicitBinding> out;
  for (const design::Port& p : ports) {
    if (named.contains(p.name)) continue;
    if (const auto sym = unique_lexical_symbol(*ctx.view().scopes, *star, p.name)) {
      out.push_back(ImplicitBinding{&p, *sym, tree.node(*star).span});
    }
  }
  return out;
}

std::optional<NodeId> actual_of(const ctx::Ctx& ctx, NodeId conn) {
  const std::vector<NodeId> exprs = sem::child_exprs(ctx.tree(), conn);
  if (exprs.empty()) return std::nullopt;
  return exprs.front();
}

std::vector<Suppression> unmeasured_conns(const ctx::Ctx& ctx, const std::vector<design::Port>& ports, NodeId list) {
  const sem::SemView& view = ctx.view();
  const sem::ScopeTree& scopes = *view.scopes;
  std::vector<Suppression> out;
  std::size_t positional = 0;
  for (NodeId c : sem::child_nodes(ctx.tree(), list)) {
    const Binding b = bind(ctx, ports, c, positional);
    if (b.kind != Binding::Kind::Bound) continue;
    const design::Port& port = *b.port;
    if (const auto actual = actual_of(ctx, c)) {
      if (!port.width) continue;
      switch (port.dir) {
        case Dir::Input:
          if (!sem::signif::signif(view, *actual, 0)) out.push_back(Suppression::with_detail(kConnWidth, port.name));
          break;
        case Dir::Output:
          if (!view.lvalue_width(*actual).is_known()) out.push_back(Suppression::with_detail(kConnWidth, port.name));
          break;
        case Dir::Inout:
          out.push_back(Suppression::with_detail(kInout, port.name));
          break;
        case Dir::Interface:
          break;
      }
      continue;
    }
    const auto name = named_shorthand_name(ctx, c);
    if (!name) continue;
    const auto implicit = named_shorthand_binding(ctx, ports, c);
    if (!implicit) {
      out.push_back(Suppression::with_detail(kConnWidth, *name));
      continue;
    }
    if (port.width && !known_width(scopes.symbol(implicit->symbol).ty)) {
      out.push_back(Suppression::with_detail(kConnWidth, port.name));
      continue;
    }
    if (port.dir == Dir::Inout) out.push_back(Suppression::with_detail(kInout, port.name));
  }
  if (const auto wild = wildcard_bindings(ctx, ports, list)) {
    for (const ImplicitBinding& w : *wild) {
      if (!w.port->width) continue;
      if (w.port->dir == Dir::Inout) {
        out.push_back(Suppression::with_detail(kInout, w.port->name));
      } else if (w.port->dir != Dir::Interface && !known_width(scopes.symbol(w.symbol).ty)) {
        out.push_back(Suppression::with_detail(kConnWidth, w.port->name));
      }
    }
  }
  return out;
}

coverage::InstanceOutcome InstanceView::record(bool analysed, std::vector<Suppression> reasons) const {
  coverage::InstanceOutcome o;
  o.module_name = model_->name;
  o.instance_name = instance_->instance_name;
  o.type_name = instance_->module_name;
  o.reasons = std::move(reasons);
  o.span = instance_->span;
  o.analysed = analysed;
  return o;
}

const Analysis& InstanceView::compute(design::ContractCache& cache, design::ResolutionStats& stats) {
  if (analysis_) return *analysis_;
  Analysis a;
  auto finish = [&](bool analysed, std::vector<Suppression> reasons) -> const Analysis& {
    a.outcome = record(analysed, std::move(reasons));
    analysis_ = std::move(a);
    return *analysis_;
  };
  const ctx::Ctx& c = *ctx_;
  const NodeId decl = instance_->node;
  if (c.design_index == nullptr) return finish(false, {Suppression::plain(kNotGiven)});

  std::vector<ctx::Env> envs = c.iteration_envs(decl).value_or(std::vector<ctx::Env>{ctx::Env{}});
  std::vector<design::ResolvedInstance> resolved;
  for (const ctx::Env& env : envs) {
    ++stats.variant_resolution_calls;
    sem::SemView v = c.view();
    v.overrides = env;
    design::ResolvedOr r =
        design::resolve_instance_cached(*c.design_index, v, decl, instance_->module_name, 0, cache, stats);
    if (auto* gap = std::get_if<Suppression>(&r)) return finish(false, {std::move(*gap)});
    resolved.push_back(std::move(std::get<design::ResolvedInstance>(r)));
  }
  if (resolved.empty()) {
    return finish(false, {Suppression::with_detail(kNotFolded, "no elaborated specialization")});
  }
  for (const design::ResolvedInstance& r : resolved) {
    if (r.ports != resolved.front().ports || r.widths_known != resolved.front().widths_known) {
      return finish(false, {Suppression::with_detail(kNotFolded, "specializations have different port contracts")});
    }
  }
  a.contract = Contract{resolved.front().ports, resolved.front().widths_known};

  const cst::Cst& tree = c.tree();
  std::vector<Suppression> shape_gaps;
  std::vector<Suppression> blind;
  for (NodeId item : sem::child_nodes(tree, decl)) {
    if (tree.node(item).kind != K::InstanceItem) continue;
    const auto list = tree.first_child_of(item, K::PortConnList);
    if (!list) continue;
    if (auto gap = design::conn_list_shape(c.src(), c.tokens(), tree, *list)) {
      shape_gaps.push_back(std::move(*gap));
      continue;
    }
    if (tree.first_child_of(item, K::UnpackedDim)) blind.push_back(Suppression::plain(kArray));
    a.items.emplace_back(item, *list);
  }
  if (!shape_gaps.empty() || a.items.empty()) {
    if (shape_gaps.empty()) shape_gaps.push_back(Suppression::plain(kShape));
    a.items.clear();
    return finish(false, first_per_reason(std::move(shape_gaps)));
  }
  a.bound = true;
  const std::vector<design::Port>& ports = a.contract->ports;
  auto unmeasured = [&] {
    std::vector<Suppression> out;
    for (const auto& [item, list] : a.items) {
      for (Suppression& s : unmeasured_conns(c, ports, list)) out.push_back(std::move(s));
    }
    return out;
  };
  if (!blind.empty()) return finish(false, first_per_reason(std::move(blind)));
  if (c.contextual_width_findings(instance_->span)) {
    a.measured = true;
    return finish(true, {});
  }
  if (auto unknown = c.contextual_width_unknown(instance_->span)) {
    if (a.contract->widths_known) {
      for (Suppression& s : unmeasured()) unknown->push_back(std::move(s));
    }
    return finish(false, first_per_reason(std::move(*unknown)));
  }
  if (a.contract->widths_known) {
    std::vector<Suppression> reasons = unmeasured();
    if (reasons.empty()) {
      a.measured = true;
      return finish(true, {});
    }
    return finish(false, first_per_reason(std::move(reasons)));
  }
  return finish(false, {Suppression::plain(kPortWidth)});
}

const Analysis& InstanceView::analysis() {
  if (analysis_) return *analysis_;
  design::ContractCache cache;
  design::ResolutionStats stats;
  return compute(cache, stats);
}

Suppression InstanceView::why_not() {
  const Analysis& a = analysis();
  if (a.outcome.reasons.empty()) return Suppression::plain(kNotGiven);
  return a.outcome.reasons.front();
}

}  // namespace quor_rtl_compiler::rules::view
