#include "rtl_compiler/rules/lints/port.hpp"

#include <algorithm>

#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/sem/signif.hpp"

namespace quor_rtl_compiler::rules::lints::port {

namespace {

using K = cst::NodeKind;
using design::Dir;
using view::Binding;

// The analysis when the rule's precondition holds; otherwise the site is
// recorded blind with the view's reason and nothing is returned.
const view::Analysis* open(engine::Site<view::InstanceView*>& site, bool needs_measured,
                           std::optional<engine::Judged>& judged) {
  view::InstanceView& iv = *site.subject();
  const view::Analysis& a = iv.analysis();
  if (!a.contract || !a.bound || (needs_measured && !a.measured)) {
    std::move(site).blind(iv.why_not());
    return nullptr;
  }
  judged.emplace(std::move(site).judged());
  return &a;
}

std::string num(std::uint32_t n) { return std::to_string(n); }

bool has_wildcard(const cst::Cst& tree, cst::NodeId list) {
  for (cst::NodeId c : sem::child_nodes(tree, list)) {
    if (tree.node(c).kind == K::PortConnWildcard) return true;
  }
  return false;
}

}  // namespace

Shape read_shape(const ctx::Ctx& ctx, const std::vector<design::Port>& ports, cst::NodeId list) {
  Shape s;
  std::size_t positional = 0;
  for (cst::NodeId c : sem::child_nodes(ctx.tree(), list)) {
    const K k = ctx.tree().node(c).kind;
    if (k == K::PortConnPositional) {
      ++s.positional;
    } else if (k == K::PortConnNamed) {
      ++s.named;
    } else {
      continue;
    }
    const Binding b = view::bind(ctx, ports, c, positional);
    if (b.kind == Binding::Kind::Bound) s.bound_ports.push_back(b.port->name);
  }
  return s;
}

void ConnectionWidth::judge(engine::Site<view::InstanceView*> site, engine::Reporter& reporter) const {
  view::InstanceView& iv = *site.subject();
  const engine::RuleId rule = site.rule();
  std::optional<engine::Judged> j;
  const view::Analysis* a = open(site, true, j);
  if (a == nullptr) return;
  const engine::Findings out(reporter, rule, false);
  const ctx::Ctx& c = iv.ctx();
  if (const auto found = c.contextual_width_findings(iv.instance().span)) {
    for (const ctx::ContextWidthFinding& f : *found) {
      out.report(diag::Confidence::Certain, f.span,
                 {f.port, f.module, num(f.destination_width), num(f.source_width)});
    }
    return;
  }
  const std::string& type = iv.instance().module_name;
  const std::vector<design::Port>& ports = a->contract->ports;
  const sem::SemView& view = c.view();
  const sem::ScopeTree& scopes = *view.scopes;
  // An implicit binding of a port to the signal of its name.
  auto implicit = [&](const view::ImplicitBinding& b) {
    const design::Port& p = *b.port;
    const auto sym_width = design::port_width(scopes.symbol(b.symbol).ty);
    if (!p.width || !sym_width || p.dir == Dir::Inout || p.dir == Dir::Interface) return;
    const std::uint32_t dest = p.dir == Dir::Input ? *p.width : *sym_width;
    const std::uint32_t src = p.dir == Dir::Input ? *sym_width : *p.width;
    if (dest < src) out.report(diag::Confidence::Certain, b.span, {p.name, type, num(dest), num(src)});
  };
  for (const auto& [item, list] : a->items) {
    std::size_t positional = 0;
    for (cst::NodeId conn : sem::child_nodes(c.tree(), list)) {
      const Binding b = view::bind(c, ports, conn, positional);
      if (b.kind != Binding::Kind::Bound) continue;
      const design::Port& p = *b.port;
      const source::PSpan at = c.tree().node(conn).span;
      if (const auto actual = view::actual_of(c, conn)) {
        if (!p.width || p.dir == Dir::Inout || p.dir == Dir::Interface) continue;
        if (p.dir == Dir::Output) {
          const sem::Width w = view.lvalue_width(*actual);
          if (w.is_known() && w.bits() < *p.width) {
            out.report(diag::Confidence::Certain, at, {p.name, type, num(w.bits()), num(*p.width)});
          }
        } else {
          const auto need = sem::signif::signif(view, *actual, 0);
          if (need && *p.width < *need) {
            out.report(diag::Confidence::Certain, at, {p.name, type, num(*p.width), num(*need)});
          }
        }
        continue;
      }
      if (const auto b2 = view::named_shorthand_binding(c, ports, conn)) implicit(*b2);
    }
    if (const auto wild = view::wildcard_bindings(c, ports, list)) {
      for (const view::ImplicitBinding& b : *wild) implicit(b);
    }
  }
}

void UnconnectedInput::judge(engine::Site<view::InstanceView*> site, engine::Reporter& reporter) const {
  view::InstanceView& iv = *site.subject();
  const engine::Findings out(reporter, site.rule(), false);
  std::optional<engine::Judged> j;
  const view::Analysis* a = open(site, false, j);
  if (a == nullptr) return;
  const ctx::Ctx& c = iv.ctx();
  const std::vector<design::Port>& ports = a->contract->ports;
  for (const auto& [item, list] : a->items) {
    const Shape shape = read_shape(c, ports, list);
    std::vector<std::string> dangling;
    for (cst::NodeId conn : sem::child_nodes(c.tree(), list)) {
      // ".a" is dangling only when no "a" is visible where it is written; a
      // name that resolves but cannot be bound for sure is not a finding.
      const auto name = view::named_shorthand_name(c, conn);
      if (!name || view::named_shorthand_binding(c, ports, conn)) continue;
      const sem::ScopeTree& scopes = *c.view().scopes;
      const auto scope = scopes.scope_of(conn);
      if (!scope || !scopes.resolve(*scope, *name)) dangling.push_back(*name);
    }
    auto by_name = [&](const std::string& port) {
      return std::ranges::find(shape.bound_ports, port) != shape.bound_ports.end() &&
             std::ranges::find(dangling, port) == dangling.end();
    };
    const bool wildcard = has_wildcard(c.tree(), list);
    const auto wild = view::wildcard_bindings(c, ports, list);
    if (!wildcard && (shape.named == 0 || shape.positional != 0)) continue;
    for (const design::Port& p : ports) {
      if (p.dir != Dir::Input || by_name(p.name)) continue;
      // Behind a ".*" whose bindings cannot be told, a port may be connected.
      if (wildcard && (!wild || std::ranges::any_of(*wild, [&](const view::ImplicitBinding& b) {
                         return b.port->name == p.name;
                       }))) {
        continue;
      }
      out.report(diag::Confidence::Certain, c.tree().node(list).span, {p.name, iv.instance().module_name});
    }
  }
}

void NoSuchPort::judge(engine::Site<view::InstanceView*> site, engine::Reporter& reporter) const {
  view::InstanceView& iv = *site.subject();
  const engine::Findings out(reporter, site.rule(), false);
  std::optional<engine::Judged> j;
  const view::Analysis* a = open(site, false, j);
  if (a == nullptr) return;
  const ctx::Ctx& c = iv.ctx();
  for (const auto& [item, list] : a->items) {
    std::size_t positional = 0;
    for (cst::NodeId conn : sem::child_nodes(c.tree(), list)) {
      const Binding b = view::bind(c, a->contract->ports, conn, positional);
      if (b.kind != Binding::Kind::NotAPort) continue;
      out.report(diag::Confidence::Certain, c.tree().node(conn).span, {b.name, iv.instance().module_name});
    }
  }
}

void TooManyPositional::judge(engine::Site<view::InstanceView*> site, engine::Reporter& reporter) const {
  view::InstanceView& iv = *site.subject();
  const engine::Findings out(reporter, site.rule(), false);
  std::optional<engine::Judged> j;
  const view::Analysis* a = open(site, false, j);
  if (a == nullptr) return;
  const ctx::Ctx& c = iv.ctx();
  const std::size_t count = a->contract->ports.size();
  for (const auto& [item, list] : a->items) {
    const Shape shape = read_shape(c, a->contract->ports, list);
    if (shape.named != 0 || shape.positional <= count) continue;
    out.report(diag::Confidence::Certain, c.tree().node(list).span,
               {iv.instance().module_name, std::to_string(count), std::to_string(shape.positional)});
  }
}

}  // namespace quor_rtl_compiler::rules::lints::port
