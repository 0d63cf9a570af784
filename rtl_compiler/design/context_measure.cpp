// Measurement of one instance in one context, and the child-override cache.
#include <algorithm>

#include "rtl_compiler/design/context.hpp"
#include "rtl_compiler/sem/signif.hpp"

namespace quor_rtl_compiler::design::context {

using cst::NodeKind;

std::strong_ordering compare_spans(const source::PSpan& a, const source::PSpan& b) {
  if (auto c = a.unit <=> b.unit; c != 0) return c;
  if (auto c = a.start <=> b.start; c != 0) return c;
  return a.end <=> b.end;
}

std::strong_ordering operator<=>(const WidthFinding& a, const WidthFinding& b) {
  if (auto c = compare_spans(a.span, b.span); c != 0) return c;
  if (auto c = a.port.compare(b.port); c != 0) return c <=> 0;
  if (auto c = a.module.compare(b.module); c != 0) return c <=> 0;
  if (auto c = a.destination_width <=> b.destination_width; c != 0) return c;
  return a.source_width <=> b.source_width;
}

Measurement measure_instance_item(const sem::SemView& view, NodeId instance_item, std::string_view name,
                                  std::span<const Port> ports) {
  const cst::Cst& tree = *view.cst;
  auto list = tree.first_child_of(instance_item, NodeKind::PortConnList);
  if (!list) return std::vector<WidthFinding>{};
  if (auto gap = conn_list_shape(*view.src, *view.tokens, tree, *list)) return *gap;
  std::vector<WidthFinding> findings;
  std::size_t position = 0;
  for (NodeId conn : sem::child_nodes(tree, *list)) {
    const Port* port = nullptr;
    const NodeKind k = tree.node(conn).kind;
    if (k == NodeKind::PortConnPositional) {
      if (position < ports.size()) port = &ports[position];
      ++position;
    } else if (k == NodeKind::PortConnNamed) {
      if (auto pname = sem::direct_ident(*view.src, *view.tokens, tree, conn)) {
        auto it = std::find_if(ports.begin(), ports.end(), [&](const Port& p) { return p.name == *pname; });
        if (it != ports.end()) port = &*it;
      }
    }
    if (port == nullptr) continue;
    const auto actuals = sem::child_exprs(tree, conn);
    if (actuals.empty()) continue;
    const NodeId actual = actuals.front();
    if (!port->width) {
      if (port->sizeless) continue;
      return unknown_width_reason();
    }
    const std::uint32_t pw = *port->width;
    switch (port->dir) {
      case Dir::Input: {
        sem::SemView narrow = view;
        narrow.narrow_constants = true;
        auto s = sem::signif::signif(narrow, actual, 0);
        if (!s) return Suppression::with_detail(reason::kConnectionWidthUnknown, port->name);
        if (pw < *s) findings.push_back(WidthFinding{tree.node(conn).span, port->name, std::string(name), pw, *s});
        break;
      }
      case Dir::Output: {
        auto l = view.lvalue_width(actual).get();
        if (!l) return Suppression::with_detail(reason::kConnectionWidthUnknown, port->name);
        if (*l < pw) findings.push_back(WidthFinding{tree.node(conn).span, port->name, std::string(name), *l, pw});
        break;
      }
      case Dir::Inout: return Suppression::with_detail(reason::kInoutPort, port->name);
      case Dir::Interface: break;
    }
  }
  return findings;
}

Measurement measure_instance(const DesignIndex& index, const sem::SemView& view, NodeId instance_decl,
                             std::string_view name) {
  ResolvedOr r = resolve_instance(index, view, instance_decl, name, 0);
  if (auto* gap = std::get_if<Suppression>(&r)) return *gap;
  const ResolvedInstance& ri = std::get<ResolvedInstance>(r);
  if (!ri.widths_known) return unknown_width_reason();
  std::vector<WidthFinding> findings;
  bool any_item = false;
  for (NodeId item : sem::child_nodes(*view.cst, instance_decl)) {
    if (view.cst->node(item).kind != NodeKind::InstanceItem) continue;
    any_item = true;
    Measurement m = measure_instance_item(view, item, name, ri.ports);
    if (auto* gap = std::get_if<Suppression>(&m)) return *gap;
    auto& f = std::get<std::vector<WidthFinding>>(m);
    findings.insert(findings.end(), f.begin(), f.end());
  }
  if (!any_item) return Suppression::plain(design::reason::kPortListShape);
  std::stable_sort(findings.begin(), findings.end());
  findings.erase(std::unique(findings.begin(), findings.end()), findings.end());
  return findings;
}

ContextKey ContextKey::make(std::size_t unit, NodeId module, std::span<const sem::ParamOverride> overrides,
                            std::vector<BindingKey> bindings) {
  ContextKey k;
  k.unit = unit;
  k.module = module;
  for (const sem::ParamOverride& o : overrides) k.params.push_back(Param{o.name, o.value, o.member_values});
  std::stable_sort(bindings.begin(), bindings.end(), [](const BindingKey& a, const BindingKey& b) {
    if (a.port != b.port) return a.port < b.port;
    if (a.interface != b.interface) return a.interface < b.interface;
    if (a.modport != b.modport) return !a.modport || (b.modport && *a.modport < *b.modport);
    if (a.params != b.params) return a.params < b.params;
    return !a.scalar && b.scalar;
  });
  k.bindings = std::move(bindings);
  return k;
}

namespace {

struct Mixer {
  std::size_t h = 1469598103934665603ull;
  void add(std::size_t v) { h = (h ^ v) * 1099511628211ull; }
  void add(std::string_view s) { add(std::hash<std::string_view>{}(s)); }
  void add(i128 v) {
    add(static_cast<std::size_t>(static_cast<sem::u128>(v)));
    add(static_cast<std::size_t>(static_cast<sem::u128>(v) >> 64));
  }
};

void mix_key(Mixer& m, const ContextKey& k) {
  m.add(k.unit);
  m.add(static_cast<std::size_t>(k.module));
  m.add(k.params.size());
  for (const auto& p : k.params) {
    m.add(p.name);
    m.add(static_cast<std::size_t>(p.scalar.has_value()));
    if (p.scalar) m.add(*p.scalar);
    for (const auto& [n, v] : p.members) {
      m.add(n);
      m.add(v);
    }
  }
  m.add(k.bindings.size());
  for (const auto& b : k.bindings) {
    m.add(b.port);
    m.add(b.interface);
    m.add(static_cast<std::size_t>(b.modport.has_value()));
    if (b.modport) m.add(*b.modport);
    m.add(b.params.size());
    for (const auto& [n, v] : b.params) {
      m.add(n);
      m.add(v);
    }
    m.add(static_cast<std::size_t>(b.scalar));
  }
}

}  // namespace

std::size_t ContextKeyHash::operator()(const ContextKey& k) const {
  Mixer m;
  mix_key(m, k);
  return m.h;
}

std::size_t ChildOverrideKeyHash::operator()(const ChildOverrideKey& k) const {
  Mixer m;
  mix_key(m, k.context);
  for (const auto& [n, v] : k.environment) {
    m.add(n);
    m.add(v);
  }
  m.add(static_cast<std::size_t>(k.decl));
  m.add(k.child_unit);
  m.add(static_cast<std::size_t>(k.child_module));
  return m.h;
}

ChildOverrides cached_child_overrides(ChildOverrideCache& cache, const ContextKey& parent,
                                      std::span<const sem::ParamOverride> parent_overrides,
                                      std::span<const BindingKey> parent_bindings, const GenvarList& environment,
                                      NodeId instance_decl, std::size_t child_unit, NodeId child_module,
                                      const sem::SemView& parent_view, const Target& child,
                                      timing::StageTimings& timings) {
  auto& c = timings.context_index.overrides;
  ++c.attempts;
  if (!parent_view.cst->first_child_of(instance_decl, NodeKind::ParamAssignList)) {
    ++c.bypasses;
    return std::make_shared<const std::vector<sem::ParamOverride>>();
  }
  ++c.requests;
  ChildOverrideKey key{parent, environment, instance_decl, child_unit, child_module};
  if (auto it = cache.find(key); it != cache.end()) {
    for (const ChildOverrideCacheEntry& e : it->second) {
      if (same_overrides(e.parent_overrides, parent_overrides) &&
          std::equal(e.parent_bindings.begin(), e.parent_bindings.end(), parent_bindings.begin(),
                     parent_bindings.end())) {
        ++c.cache_hits;
        return e.result;
      }
    }
  }
  ++c.cache_misses;
  OverridesOr folded = timing::time_into(c.time, [&] { return overrides_of(parent_view, instance_decl, child); });
  ++c.calls;
  ChildOverrides result;
  if (auto* gap = std::get_if<Suppression>(&folded)) {
    result = *gap;
  } else {
    result = std::make_shared<const std::vector<sem::ParamOverride>>(
        std::move(std::get<std::vector<sem::ParamOverride>>(folded)));
  }
  cache[std::move(key)].push_back(ChildOverrideCacheEntry{
      std::vector<sem::ParamOverride>(parent_overrides.begin(), parent_overrides.end()),
      std::vector<BindingKey>(parent_bindings.begin(), parent_bindings.end()), result});
  return result;
}

}  // namespace quor_rtl_compiler::design::context
