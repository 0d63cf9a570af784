// Instances of the top module, their port connections, wildcard bindings,
// the nets that constant selects name, and instance arrays.
#include <algorithm>

#include "base/num/checked.hpp"
#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/schematic/detail/ctx.hpp"
#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::schematic::detail {

SchematicPortDirection schematic_direction(design::Dir d);

namespace {

using Contract = std::variant<std::vector<design::Port>, coverage::Suppression>;

std::string why_text(const coverage::Suppression& s) { return s.detail ? s.reason + ": " + *s.detail : s.reason; }

SchematicConnectionFlow flow_of(design::Dir d) {
  switch (d) {
    case design::Dir::Input: return SchematicConnectionFlow::IntoInstance;
    case design::Dir::Output: return SchematicConnectionFlow::OutOfInstance;
    case design::Dir::Inout:
    case design::Dir::Interface: return SchematicConnectionFlow::Bidirectional;
  }
  return SchematicConnectionFlow::Bidirectional;
}

Contract contract_of(const Ctx& c, const sem::SemView& ctx, const rules::model::Instance& inst) {
  design::ResolvedOr r = design::resolve_instance(*c.index, ctx, inst.node, inst.module_name, 0);
  if (auto* ok = std::get_if<design::ResolvedInstance>(&r)) return std::move(ok->ports);
  return std::get<coverage::Suppression>(r);
}

const design::Port* port_named(const std::vector<design::Port>& ports, std::string_view name) {
  for (const auto& p : ports) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

std::optional<i128> const_of(const sem::SemView& ctx, NodeId n) {
  auto v = sem::const_eval::eval(ctx, n, 0);
  if (!v) return std::nullopt;
  return v->value;
}

std::string selected_name(const ActualNetRef& a) {
  if (a.kind == ActualNetRef::Kind::Bit) return a.name + "[" + dec(a.index) + "]";
  return a.name + "[" + dec(a.msb) + ":" + dec(a.lsb) + "]";
}

bool base_resolves(const Ctx& c, NodeId item, const std::string& base) {
  const sem::Symbol* sym = c.resolve_from(item, base);
  auto u = c.unique_signals.find(base);
  return sym != nullptr && u != c.unique_signals.end() && c.symbol_matches(*sym, *u->second);
}

// ---- implied bindings of a wildcard ----

struct Implied {
  std::string formal;
  design::Dir dir = design::Dir::Input;
  std::string net;
};

std::variant<std::vector<Implied>, std::string> implied_bindings(const Ctx& c, NodeId item, NodeId list,
                                                                 const std::vector<design::Port>& ports) {
  std::set<std::string, std::less<>> named;
  std::size_t wildcards = 0;
  const auto children = c.kids(list);
  for (NodeId ch : children) {
    const K k = c.kind(ch);
    if (k == K::PortConnNamed) {
      auto f = c.direct_ident(ch);
      if (!f) return std::string("an explicit association has no stable formal name");
      if (named.contains(*f)) return "formal `" + *f + "` has duplicate explicit associations";
      if (!port_named(ports, *f)) return "explicit formal `" + *f + "` is not in the exact port contract";
      named.insert(*f);
    } else if (k == K::PortConnWildcard) {
      ++wildcards;
    } else if (k == K::PortConnPositional) {
      return std::string("a wildcard cannot be combined with positional associations");
    } else {
      return std::string("the connection list has an unknown association");
    }
  }
  if (children.empty() || wildcards != 1) return std::string("the connection list does not contain exactly one wildcard");
  std::vector<Implied> out;
  for (const design::Port& p : ports) {
    if (named.contains(p.name)) continue;
    const std::string& f = p.name;
    auto cnt = c.signal_name_counts.find(f);
    if (cnt == c.signal_name_counts.end() || cnt->second != 1) return "formal `" + f + "` has no unique same-name local net";
    const sem::Symbol* sym = c.resolve_from(item, f);
    auto u = c.unique_signals.find(f);
    if (sym == nullptr || u == c.unique_signals.end() || !c.symbol_matches(*sym, *u->second) ||
        (sym->kind != sem::SymbolKind::Net && sym->kind != sem::SymbolKind::Variable &&
         sym->kind != sem::SymbolKind::Port))
      return "formal `" + f + "` does not resolve to its module-scope same-name signal";
    const auto lw = sym->ty.width();
    if (p.sizeless || !p.width || !lw.is_known() || lw.bits() != *p.width)
      return "formal `" + f + "` and its same-name local net do not have one exact equal declared width";
    auto tp = c.ports_by_name.find(f);
    if (p.dir == design::Dir::Interface || (tp != c.ports_by_name.end() && tp->second.dir != p.dir))
      return "formal `" + f + "` does not have an exact unidirectional local binding";
    std::uint64_t size = 0;
    bool own_root = false;
    if (auto r = c.alias_roots.find(f); r != c.alias_roots.end()) {
      own_root = r->second == f;
      if (auto s = c.alias_component_sizes.find(r->second); s != c.alias_component_sizes.end()) size = s->second;
    }
    if (!((size == 1 && own_root) || (size >= 2 && p.dir == design::Dir::Input)))
      return "formal `" + f + "` resolves through an ambiguous whole-net alias";
    auto id = c.net_ids_by_name.find(f);
    if (id == c.net_ids_by_name.end()) return "formal `" + f + "` has no unique same-name local net";
    out.push_back(Implied{f, p.dir, id->second});
  }
  return out;
}

// ---- explicit references to nets ----

struct Mapped {
  std::string name;
  std::string id;
};

bool is_plain_scalar(const sem::Type& t) {
  return t.packed.empty() && t.unpacked_count == 0 && t.base.is_known() && t.base.bits() == 1 && !t.struct_id;
}

std::optional<Mapped> map_reference(Ctx& c, const std::string& inst, NodeId item, NodeId assoc, const design::Port& f,
                                    const ActualNetRef& a) {
  const std::string& base = a.name;
  const std::string nf = "`" + inst + "." + f.name + "`";
  const SchematicSourceRef ref = c.node_ref(assoc);
  if (auto root = c.alias_roots.find(base); root != c.alias_roots.end()) {
    const std::uint64_t k = c.alias_component_sizes[root->second];
    if (k >= 2) {
      const std::string ks = std::to_string(k);
      if (!base_resolves(c, item, base)) {
        c.unsupported("scalar-alias-connectivity", "port connection",
                      nf + ": actual base `" + base + "` matches a " + ks +
                          "-net alias component but does not resolve to that module-scope signal",
                      ref);
        return std::nullopt;
      }
      if (f.dir != design::Dir::Input) {
        bool ok = a.kind == ActualNetRef::Kind::Whole && f.dir == design::Dir::Output && !f.sizeless &&
                  f.width == std::optional<std::uint32_t>(1);
        const sem::Symbol* sym = c.resolve_from(item, base);
        ok = ok && sym != nullptr && is_plain_scalar(sym->ty);
        ok = ok && c.alias_sources[base] == base;
        const Sig* sig = c.signal(base);
        if (auto p = c.ports_by_name.find(base); p != c.ports_by_name.end()) {
          ok = ok && p->second.dir == design::Dir::Output && !p->second.sizeless &&
               p->second.width == std::optional<std::uint32_t>(1) && sig != nullptr &&
               sig->kind == rules::model::SignalKind::Port;
        } else {
          ok = ok && (c.contract_proved || c.module_has_no_port_list) && sig != nullptr &&
               sig->kind == rules::model::SignalKind::Net;
        }
        ok = ok && ((sig != nullptr && sig->is_net) ||
                    (c.ports_by_name.contains(base) && c.net_keyword_port_names.contains(base)));
        for (const auto* set : {&c.non_net_semantics_names, &c.unproven_identity_names, &c.initialized_signal_names,
                                &c.procedural_target_names, &c.call_effect_names, &c.complex_target_mentions,
                                &c.instance_driven_names}) {
          ok = ok && !set->contains(base);
        }
        ok = ok && !c.continuous_target_counts.contains(base);
        auto so = c.scalar_output_connections.find(base);
        ok = ok && so != c.scalar_output_connections.end() && so->second.size() == 1 &&
             so->second.front() == std::make_pair(item, assoc);
        ok = ok && c.alias_instance_member_counts[root->second] == 1;
        if (!ok) {
          c.unsupported("scalar-alias-connectivity", "port connection",
                        nf + ": actual base `" + base + "` is a member of a " + ks +
                            "-net alias component whose non-input driver provenance is not represented",
                        ref);
          return std::nullopt;
        }
      }
    }
  }
  if (a.kind == ActualNetRef::Kind::Whole) {
    auto id = c.net_ids_by_name.find(base);
    if (id == c.net_ids_by_name.end()) {
      c.unsupported("unresolved-net", "port connection", nf + " actual `" + base + "` is not a unique declared net", ref);
      return std::nullopt;
    }
    return Mapped{base, id->second};
  }
  const std::uint32_t w = a.kind == ActualNetRef::Kind::Bit ? 1 : a.width;
  if (f.dir == design::Dir::Inout || f.dir == design::Dir::Interface) {
    c.unsupported("selected-bidirectional-connectivity", "port connection",
                  nf + " selected actual has bidirectional or interface semantics", ref);
    return std::nullopt;
  }
  if (f.sizeless || !f.width || *f.width != w) {
    c.unsupported("selected-width", "port connection",
                  nf + " selected width " + std::to_string(w) + " does not exactly match the proven formal width", ref);
    return std::nullopt;
  }
  auto root = c.alias_roots.find(base);
  if (root == c.alias_roots.end()) {
    c.unsupported("unresolved-net", "port connection", nf + " selected base `" + base + "` is not a unique declared net",
                  ref);
    return std::nullopt;
  }
  if (root->second != base) {
    c.unsupported("selected-alias-connectivity", "port connection",
                  nf + " selected base `" + base + "` is a whole-net alias whose " +
                      (a.kind == ActualNetRef::Kind::Bit ? "selected-bit" : "bit-order") +
                      " mapping is not represented",
                  ref);
    return std::nullopt;
  }
  const std::string sel = selected_name(a);
  if (!c.nets_by_name.contains(sel)) {
    if (c.nets_by_name.size() >= kMaxNets) {
      c.unsupported("net-budget", a.kind == ActualNetRef::Kind::Bit ? "bit-select" : "part-select",
                    "v1 retains at most 65536 nets", c.source_ref(a.span));
      return std::nullopt;
    }
    c.nets_by_name.emplace(sel, SchematicNet{net_id(c.top, sel), sel, w, c.source_ref(a.span)});
  }
  return Mapped{sel, net_id(c.top, sel)};
}

// ---- one connection list ----

void connect(Ctx& c, const std::string& name, const std::string& net, const std::string& netid,
             const design::Port& f, const SchematicSourceRef& ref) {
  c.doc->connections.push_back(SchematicConnection{connection_id(net, name, f.name), netid, instance_id(c.top, name),
                                                   f.name, flow_of(f.dir), ref});
}

void connection_list(Ctx& c, const sem::SemView& ctx, const std::string& name, NodeId item, NodeId list,
                     const std::vector<design::Port>& ports) {
  const auto children = c.kids(list);
  std::optional<NodeId> wildcard;
  for (NodeId ch : children) {
    if (c.kind(ch) == K::PortConnWildcard) {
      wildcard = ch;
      break;
    }
  }
  std::vector<Implied> implied;
  if (wildcard) {
    auto r = implied_bindings(c, item, list, ports);
    if (auto* why = std::get_if<std::string>(&r)) {
      c.unsupported("wildcard-connectivity", "port wildcard", "`" + name + "` uses `.*`: " + *why, c.node_ref(*wildcard));
    } else {
      implied = std::move(std::get<std::vector<Implied>>(r));
    }
  }
  const SchematicSourceRef item_ref = c.node_ref(item);
  std::size_t pos = 0;
  for (NodeId ch : children) {
    if (c.doc->connections.size() >= kMaxConnections) {
      c.unsupported("connection-budget", "connectivity", "v1 retains at most 65536 endpoints", item_ref);
      break;
    }
    const K k = c.kind(ch);
    const design::Port* f = nullptr;
    if (k == K::PortConnPositional) {
      if (pos < ports.size()) f = &ports[pos];
      ++pos;
    } else if (k == K::PortConnNamed) {
      auto formal = c.first_ident(ch);
      if (!formal) continue;
      f = port_named(ports, *formal);
    } else {
      continue;
    }
    if (f == nullptr) {
      c.unsupported("unbound-port", "port connection", "`" + name + "` has a connection without a proven formal port",
                    c.node_ref(ch));
      continue;
    }
    ActualOutcome a = actual_net_ref(c, ctx, ch, f->name);
    if (std::holds_alternative<NoActual>(a)) continue;
    if (auto* why = std::get_if<std::string>(&a)) {
      c.unsupported("expression-connectivity", "port connection", "`" + name + "." + f->name + "`: " + *why,
                    c.node_ref(ch));
      continue;
    }
    const ActualNetRef& ref = std::get<ActualNetRef>(a);
    if (auto m = map_reference(c, name, item, ch, *f, ref)) connect(c, name, m->name, m->id, *f, c.node_ref(ch));
  }
  if (!wildcard) return;
  const SchematicSourceRef wref = c.node_ref(*wildcard);
  for (const Implied& b : implied) {
    if (c.doc->connections.size() >= kMaxConnections) {
      c.unsupported("connection-budget", "connectivity", "v1 retains at most 65536 endpoints", item_ref);
      break;
    }
    const design::Port* f = port_named(ports, b.formal);
    connect(c, name, b.formal, b.net, *f, wref);
  }
}

SchematicInstance instance_record(const Ctx& c, const std::string& name, const std::string& module,
                                  const std::vector<design::Port>& ports, const SchematicSourceRef& ref) {
  SchematicInstance si;
  si.id = instance_id(c.top, name);
  si.name = name;
  si.module_ref = module;
  for (const design::Port& p : ports) {
    SchematicPort sp;
    sp.name = p.name;
    sp.direction = schematic_direction(p.dir);
    sp.width = p.width;
    sp.sizeless = p.sizeless;
    sp.source_ref = ref;
    si.ports.push_back(std::move(sp));
  }
  si.source_ref = ref;
  return si;
}

// ---- instance arrays ----

struct ArrayBinding {
  std::string port;
  std::vector<std::pair<std::string, std::string>> elements;
  SchematicSourceRef ref;
  SchematicConnectionFlow flow;
};

struct ArrayResult {
  std::vector<std::string> names;
  std::vector<ArrayBinding> bindings;
  std::map<std::string, SchematicNet, std::less<>> staged;
};

std::variant<std::vector<std::string>, std::string> distributed_names(const std::string& base, i128 left, i128 right,
                                                                      std::uint32_t w, std::uint64_t n) {
  const sem::u128 d = static_cast<sem::u128>(w) * n;
  if (d > UINT64_MAX) return std::string("instance-array distributed width overflowed");
  const i128 hi = std::max(left, right), lo = std::min(left, right);
  const sem::u128 bits = static_cast<sem::u128>(hi) - static_cast<sem::u128>(lo) + 1;
  if (bits == 0 || bits > UINT64_MAX) return std::string("actual packed range width is not representable");
  if (d != bits)
    return "actual `" + base + "` declared range [" + dec(left) + ":" + dec(right) +
           "] does not exactly cover the distributed width " + dec(static_cast<i128>(d));
  if (w == 0) return std::string("instance-array element width is zero");
  std::vector<std::string> out;
  const bool asc = right >= left;
  i128 start = left;
  for (std::uint64_t i = 0; i < n; ++i) {
    const i128 end = asc ? start + (w - 1) : start - (w - 1);
    out.push_back(w == 1 ? base + "[" + dec(start) + "]" : base + "[" + dec(start) + ":" + dec(end) + "]");
    start = asc ? end + 1 : end - 1;
  }
  return out;
}

std::string stage(const Ctx& c, const std::string& name, std::uint32_t w,
                                             const SchematicSourceRef& ref,
                                             std::map<std::string, SchematicNet, std::less<>>& staged, bool& ok) {
  ok = false;
  const SchematicNet* existing = nullptr;
  if (auto s = staged.find(name); s != staged.end()) {
    existing = &s->second;
  } else if (auto t = c.nets_by_name.find(name); t != c.nets_by_name.end()) {
    existing = &t->second;
  }
  if (existing) {
    if (existing->width != std::optional<std::uint32_t>(w))
      return "selected net `" + name + "` has two incompatible exact widths";
    ok = true;
    return existing->id;
  }
  SchematicNet net{net_id(c.top, name), name, w, ref};
  staged.emplace(name, net);
  ok = true;
  return net.id;
}

std::variant<ArrayResult, std::string> expand_array(const Ctx& c, const sem::SemView& ctx, NodeId item,
                                                    const std::string& name, const Contract& contract, NodeId list) {
  using R = std::variant<ArrayResult, std::string>;
  std::vector<std::vector<i128>> dims;
  std::uint64_t product = 1;
  for (NodeId d : c.kids(item)) {
    if (c.kind(d) != K::UnpackedDim) continue;
    const auto ks = c.kids(d);
    if (ks.size() != 1 || c.kind(ks[0]) != K::RangeSelect)
      return R(std::string("every instance-array dimension must be one exact constant range"));
    if (sem::const_eval::op_of(ctx, ks[0]) != static_cast<std::uint8_t>(lex::Punct::Colon))
      return R(std::string("indexed instance-array ranges are not represented"));
    const auto ends = sem::child_exprs(c.tree(), ks[0]);
    if (ends.size() != 2) return R(std::string("instance-array bounds must be two exact constants"));
    const auto l = const_of(ctx, ends[0]);
    if (!l) return R(std::string("instance-array left bound is not an exact constant"));
    const auto r = const_of(ctx, ends[1]);
    if (!r) return R(std::string("instance-array right bound is not an exact constant"));
    const sem::u128 span = *l > *r ? static_cast<sem::u128>(*l) - static_cast<sem::u128>(*r)
                                   : static_cast<sem::u128>(*r) - static_cast<sem::u128>(*l);
    if (span > ((static_cast<sem::u128>(1) << 127) - 1))
      return R(std::string("instance-array range is not representable"));
    if (span + 1 > 4096) return R(std::string("instance-array range exceeds the 4096 element budget"));
    product *= static_cast<std::uint64_t>(span + 1);
    if (product > 4096) return R(std::string("instance-array Cartesian product exceeds the 4096 element budget"));
    std::vector<i128> vals;
    for (i128 v = *l;; v += (*l > *r ? -1 : 1)) {
      vals.push_back(v);
      if (v == *r) break;
    }
    dims.push_back(std::move(vals));
  }
  if (dims.empty()) return R(std::string("instance-array dimension is unavailable"));
  ArrayResult out;
  std::vector<std::size_t> idx(dims.size(), 0);
  for (std::uint64_t e = 0; e < product; ++e) {
    std::string n = name;
    for (std::size_t i = 0; i < dims.size(); ++i) n += "[" + dec(dims[i][idx[i]]) + "]";
    out.names.push_back(std::move(n));
    for (std::size_t i = dims.size(); i-- > 0;) {
      if (++idx[i] < dims[i].size()) break;
      idx[i] = 0;
    }
  }
  if (c.doc->instances.size() + out.names.size() > kMaxInstances)
    return R(std::string("expanded array exceeds the 4096 instance budget"));
  for (const auto& n : out.names) {
    if (c.instance_names.contains(n)) return R(std::string("expanded instance-array element is not unique"));
  }
  const auto* ports = std::get_if<std::vector<design::Port>>(&contract);
  if (!ports) return R(std::string("target module port contract is unavailable"));
  if (auto shape = design::conn_list_shape(*c.map, c.toks(), c.tree(), list)) return R(why_text(*shape));

  struct Work {
    const design::Port* port;
    ActualNetRef ref;
    bool explicit_;
    SchematicSourceRef src;
    std::optional<NodeId> assoc;
  };
  std::vector<Work> work;
  std::set<std::string, std::less<>> named;
  const auto children = c.kids(list);
  std::optional<NodeId> wildcard;
  for (NodeId ch : children) {
    if (c.kind(ch) == K::PortConnWildcard && !wildcard) wildcard = ch;
  }
  if (wildcard) {
    for (NodeId ch : children) {
      if (c.kind(ch) != K::PortConnNamed) continue;
      auto f = c.direct_ident(ch);
      if (!f) return R(std::string("named array connection has no stable formal"));
      named.insert(*f);
    }
  }
  std::size_t pos = 0;
  for (NodeId ch : children) {
    const K k = c.kind(ch);
    const design::Port* f = nullptr;
    if (k == K::PortConnWildcard) continue;
    if (k == K::PortConnPositional) {
      if (pos < ports->size()) f = &(*ports)[pos];
      ++pos;
    } else if (k == K::PortConnNamed) {
      auto formal = c.direct_ident(ch);
      if (!formal) return R(std::string("named array connection has no stable formal"));
      f = port_named(*ports, *formal);
    }
    if (f == nullptr) return R(std::string("array connection has no exact formal port"));
    ActualOutcome a = actual_net_ref(c, ctx, ch, f->name);
    if (auto* why = std::get_if<std::string>(&a)) return R(*why);
    if (std::holds_alternative<NoActual>(a)) continue;
    work.push_back(Work{f, std::get<ActualNetRef>(a), true, c.node_ref(ch), ch});
  }
  if (wildcard) {
    for (const design::Port& p : *ports) {
      if (named.contains(p.name)) continue;
      ActualNetRef w;
      w.kind = ActualNetRef::Kind::Whole;
      w.name = p.name;
      work.push_back(Work{&p, w, false, c.node_ref(*wildcard), std::nullopt});
    }
  }
  const std::uint64_t n = out.names.size();
  for (const Work& b : work) {
    const design::Port& p = *b.port;
    const ActualNetRef& a = b.ref;
    if (p.dir == design::Dir::Interface) return R("`" + p.name + "` has interface array semantics");
    if (!p.width || p.sizeless) return R("`" + p.name + "` has no exact packed formal width");
    const std::uint32_t pw = *p.width;
    const std::string& base = a.name;
    std::string actual;
    std::uint32_t aw = 0;
    std::optional<sem::Type> whole_type;
    if (a.kind == ActualNetRef::Kind::Whole) {
      actual = a.name;
      std::vector<NodeId> ex;
      if (b.assoc) ex = sem::child_exprs(c.tree(), *b.assoc);
      if (ex.size() == 1 && c.kind(ex[0]) == K::NameRef) {
        whole_type = sem::width::self_type(ctx, ex[0], 0);
      } else if (ex.empty()) {
        if (const sem::Symbol* sym = c.resolve_from(item, actual)) whole_type = sym->ty;
      }
      if (!whole_type) return R("actual `" + actual + "` has no exact direct type");
      const auto w = whole_type->width();
      if (!w.is_known()) return R("actual `" + actual + "` has no exact packed width");
      aw = w.bits();
      if (!c.net_ids_by_name.contains(actual)) return R("actual `" + actual + "` is not one unique declared local net");
    } else {
      actual = selected_name(a);
      aw = a.kind == ActualNetRef::Kind::Bit ? 1 : a.width;
      if (!c.net_ids_by_name.contains(base)) return R("actual base `" + base + "` is not one unique declared local net");
    }
    if (n > UINT32_MAX) return R(std::string("instance-array element count is not representable"));
    const sem::u128 dw128 = static_cast<sem::u128>(n) * pw;
    if (dw128 > UINT32_MAX) return R(std::string("instance-array distributed width overflowed"));
    const std::uint32_t dw = static_cast<std::uint32_t>(dw128);
    std::string rep = base;
    std::uint64_t k = 0;
    if (auto r = c.alias_roots.find(base); r != c.alias_roots.end()) {
      rep = r->second;
      if (auto s = c.alias_component_sizes.find(rep); s != c.alias_component_sizes.end()) k = s->second;
    }
    const bool resolves = base_resolves(c, item, base);
    if (!b.explicit_ && (base != p.name || !resolves))
      return R("implicit same-name actual `" + base + "` is not one module-scope signal");
    const bool usable = p.dir == design::Dir::Input && resolves && k >= 2;
    std::optional<std::pair<i128, i128>> canonical;
    if (usable && a.kind != ActualNetRef::Kind::Whole) {
      auto br = c.exact_signal_ranges.find(base);
      auto rr = c.exact_signal_ranges.find(rep);
      if (br != c.exact_signal_ranges.end() && rr != c.exact_signal_ranges.end()) {
        auto offset = [](std::pair<i128, i128> r, i128 v) { return r.first >= r.second ? r.first - v : v - r.first; };
        auto at = [](std::pair<i128, i128> r, i128 o) { return r.first >= r.second ? r.first - o : r.first + o; };
        const i128 m = a.kind == ActualNetRef::Kind::Bit ? a.index : a.msb;
        const i128 l = a.kind == ActualNetRef::Kind::Bit ? a.index : a.lsb;
        const i128 cm = at(rr->second, offset(br->second, m)), cl = at(rr->second, offset(br->second, l));
        const i128 lo = std::min(rr->second.first, rr->second.second), hi = std::max(rr->second.first, rr->second.second);
        if (cm >= lo && cm <= hi && cl >= lo && cl <= hi) canonical = std::make_pair(cm, cl);
      }
    }
    const bool rep_range = c.exact_signal_ranges.contains(rep);
    const bool whole = a.kind == ActualNetRef::Kind::Whole;
    const bool alias_ok = (k == 1 && rep == base) || (whole && usable && aw == pw) ||
                          (!whole && usable && canonical && (aw == dw || aw == pw)) ||
                          (whole && usable && aw == dw && rep_range);
    if (!alias_ok) return R("actual base `" + base + "` has whole-net alias ambiguity");
    if (auto tp = c.ports_by_name.find(base); tp != c.ports_by_name.end() && tp->second.dir != p.dir)
      return R("actual `" + actual + "` does not match the `" + p.name + "` array flow");
    ArrayBinding ab{p.name, {}, b.src, flow_of(p.dir)};
    auto canonical_name = [&](std::pair<i128, i128> r) {
      return a.kind == ActualNetRef::Kind::Bit ? rep + "[" + dec(r.first) + "]"
                                               : rep + "[" + dec(r.first) + ":" + dec(r.second) + "]";
    };
    if (aw == pw) {
      const Sig* s = c.signal(base);
      const bool net_kw = s != nullptr && s->is_net;
      if (p.dir != design::Dir::Input && n > 1 &&
          !(net_kw && (p.dir == design::Dir::Output || p.dir == design::Dir::Inout)))
        return R("output `" + p.name + "` cannot broadcast one actual `" + actual + "` across " + std::to_string(n) +
                 " elements");
      std::string net, id;
      if (whole) {
        net = actual;
        id = c.net_ids_by_name.at(actual);
      } else {
        if (usable && !canonical) return R("selected alias `" + actual + "` has no exact canonical net");
        net = usable ? canonical_name(*canonical) : actual;
        bool ok = false;
        auto st = stage(c, net, pw, c.source_ref(a.span), out.staged, ok);
        if (!ok) return R(st);
        id = st;
      }
      for (std::uint64_t e = 0; e < n; ++e) ab.elements.emplace_back(net, id);
    } else {
      if (aw != dw)
        return R("`" + p.name + "` width " + std::to_string(pw) + " and actual `" + actual + "` width " +
                 std::to_string(aw) + " are neither one-port replication nor exact " + std::to_string(n) +
                 "-element distribution");
      std::pair<i128, i128> range;
      std::string dname = base;
      if (whole && usable && rep_range) {
        range = c.exact_signal_ranges.at(rep);
        dname = rep;
      } else if (whole) {
        if (!whole_type) return R("actual `" + actual + "` has no exact distribution type");
        auto r = vector_range(*whole_type);
        if (!r) {
          if (whole_type->unpacked_count > 0) return R("actual `" + actual + "` has unpacked or array dimensions");
          if (whole_type->packed.size() != 1 || !whole_type->base.is_known() || whole_type->base.bits() != 1)
            return R("actual `" + actual + "` is not one exact declared packed vector");
          return R("actual `" + actual + "` has no exact declared packed range");
        }
        range = *r;
      } else if (usable) {
        if (!canonical) return R("selected alias `" + actual + "` has no exact canonical range");
        range = *canonical;
        dname = rep;
      } else {
        range = a.kind == ActualNetRef::Kind::Bit ? std::make_pair(a.index, a.index) : std::make_pair(a.msb, a.lsb);
      }
      auto names = distributed_names(dname, range.first, range.second, pw, n);
      if (auto* why = std::get_if<std::string>(&names)) return R(*why);
      for (const std::string& nm : std::get<std::vector<std::string>>(names)) {
        bool ok = false;
        auto st = stage(c, nm, pw, b.src, out.staged, ok);
        if (!ok) return R(st);
        ab.elements.emplace_back(nm, st);
      }
    }
    out.bindings.push_back(std::move(ab));
  }
  if (out.staged.size() + c.nets_by_name.size() > kMaxNets)
    return R(std::string("distributed array exceeds the 65536 net budget"));
  if (n * out.bindings.size() + c.doc->connections.size() > kMaxConnections)
    return R(std::string("expanded array exceeds the 65536 connection budget"));
  return R(std::move(out));
}

// ---- iterations of one declaration ----

std::optional<std::vector<Expansion>> iterations(Ctx& c, const rules::model::Instance& inst) {
  const NodeId n = inst.node;
  const std::string refusal = "instance declaration of `" + inst.module_name +
                              "` has no exactly representable named generate path";
  const auto d = nearest_generate_decision(c, n);
  const auto b = c.nearest_ancestor(n, {K::GenerateBlock});
  if (!d) {
    if (c.has_ancestor_kind(n, {K::GenerateRegion, K::GenerateBlock})) {
      c.unsupported("generate-connectivity", "generated instance", refusal, c.source_ref(inst.span));
      return std::nullopt;
    }
    return std::vector<Expansion>{Expansion{std::nullopt, {}}};
  }
  const K dk = c.kind(*d);
  const bool accepted = (dk == K::GenerateIf && c.accepted_ifs.contains(*d)) ||
                        (dk == K::GenerateCase && c.accepted_cases.contains(*d)) ||
                        (dk == K::GenerateFor && c.accepted_fors.contains(*d));
  if (!accepted) {
    c.unsupported("generate-connectivity", "generated instance", refusal, c.source_ref(inst.span));
    return std::nullopt;
  }
  const bool b_belongs = b && nearest_generate_decision(c, *b) == d;
  const NodeId x = b_belongs ? *b : n;
  auto scope_iterations = [&] {
    std::vector<Expansion> out;
    for (const auto& g : c.elab.instances) {
      if (g.block == *b) out.push_back(Expansion{g.path, g.env});
    }
    return out;
  };
  if (is_conditional(dk)) {
    if (b_belongs && c.direct_ident(*b) && !synthetic_loop_parent(c, *d) &&
        generate_block_ancestors_are_explicitly_named(c, *d))
      return scope_iterations();
    return implicit_selection_expansions(c, *d, x);
  }
  if (b_belongs && c.direct_ident(*b) && !conditional_parent_loop_expansions(c, *d, *b)) return scope_iterations();
  auto e = implicit_loop_expansions(c, *d, x);
  if (!e) return std::nullopt;
  return e;
}

void instance_item(Ctx& c, const sem::SemView& ctx, const rules::model::Instance& inst, const Expansion& it,
                   const Contract& contract, NodeId item, bool& stop) {
  const SchematicSourceRef ref = c.node_ref(item);
  if (c.doc->instances.size() >= kMaxInstances) {
    c.unsupported("instance-budget", "instance", "v1 retains at most 4096 instances", c.top_ref);
    stop = true;
    return;
  }
  std::optional<std::string> own;
  for (const cst::Child& ch : c.tree().child_tokens(item)) {
    if (ch.is_token() && c.token(ch.id).kind == lex::TokenKind::Ident) {
      own = std::string(c.text(ch.id));
      break;
    }
  }
  if (!own) own = c.first_ident(item);
  if (!own) {
    c.unsupported("instance-name", "instance", "instance name is unavailable", ref);
    return;
  }
  const std::string name = it.name ? *it.name + "." + *own : *own;
  if (!c.instance_names.insert(name).second) {
    c.unsupported("duplicate-instance", "instance", "instance `" + name + "` is not unique in module `" + c.top + "`",
                  ref);
    return;
  }
  std::vector<design::Port> ports;
  if (const auto* p = std::get_if<std::vector<design::Port>>(&contract)) {
    ports = *p;
  } else {
    c.unsupported("instance-port-contract", "instance",
                  "`" + name + "`: " + why_text(std::get<coverage::Suppression>(contract)), ref);
  }
  const auto list = c.tree().first_child_of(item, K::PortConnList);
  if (c.tree().first_child_of(item, K::UnpackedDim)) {
    c.instance_names.erase(name);
    if (!list) {
      c.unsupported("instance-array-connectivity", "instance array",
                    "`" + name + "` requires an explicit connection list for bounded array elaboration", ref);
      return;
    }
    auto r = expand_array(c, ctx, item, name, contract, *list);
    if (auto* why = std::get_if<std::string>(&r)) {
      c.unsupported("instance-array-connectivity", "instance array", "`" + name + "`: " + *why, ref);
      return;
    }
    ArrayResult& a = std::get<ArrayResult>(r);
    for (auto& [nm, net] : a.staged) c.nets_by_name.emplace(nm, std::move(net));
    for (std::size_t e = 0; e < a.names.size(); ++e) {
      const std::string& en = a.names[e];
      c.instance_names.insert(en);
      c.doc->instances.push_back(instance_record(c, en, inst.module_name, ports, ref));
      for (const ArrayBinding& b : a.bindings) {
        const auto& [net, id] = b.elements[e];
        c.doc->connections.push_back(
            SchematicConnection{connection_id(net, en, b.port), id, instance_id(c.top, en), b.port, b.flow, b.ref});
      }
    }
    return;
  }
  c.doc->instances.push_back(instance_record(c, name, inst.module_name, ports, ref));
  if (!list) return;
  if (auto shape = design::conn_list_shape(*c.map, c.toks(), c.tree(), *list)) {
    c.unsupported("connection-list-shape", "port connections", "`" + name + "`: " + why_text(*shape), ref);
    return;
  }
  connection_list(c, ctx, name, item, *list, ports);
}

}  // namespace

ActualOutcome actual_net_ref(const Ctx& c, const sem::SemView& ctx, NodeId assoc, std::string_view formal) {
  const auto ex = sem::child_exprs(c.tree(), assoc);
  if (ex.empty()) {
    if (c.kind(assoc) == K::PortConnNamed) {
      const auto span = c.tree().child_tokens(assoc);
      const bool two_tokens = span.size() == 2 && span[0].is_token() && span[1].is_token();
      if (two_tokens) {
        ActualNetRef r;
        r.kind = ActualNetRef::Kind::Whole;
        r.name = std::string(formal);
        return r;
      }
    }
    return NoActual{};
  }
  if (ex.size() >= 2) return std::string("only one direct actual expression is proven");
  const NodeId e = ex[0];
  if (c.kind(e) == K::NameRef) {
    auto id = c.first_ident(e);
    if (!id) return std::string("the direct actual has no stable identifier");
    ActualNetRef r;
    r.kind = ActualNetRef::Kind::Whole;
    r.name = *id;
    return r;
  }
  if (c.kind(e) != K::SelectExpr) return std::string("only a direct whole-name or exact constant packed select actual is proven");
  const auto parts = c.kids(e);
  if (parts.size() != 2) return std::string("selected actual must be one direct name and one exact packed selector");
  std::optional<std::string> base;
  if (c.kind(parts[0]) == K::NameRef) base = c.first_ident(parts[0]);
  if (!base) return std::string("selected actual base has no stable identifier");
  const sem::Type ty = sem::width::self_type(ctx, parts[0], 0);
  if (ty.unpacked_count > 0) return "selected actual `" + *base + "` has unpacked or array dimensions";
  if (ty.packed.size() != 1 || !ty.base.is_known() || ty.base.bits() != 1)
    return "selected actual `" + *base + "` is not one exact declared packed vector";
  const auto range = vector_range(ty);
  if (!range) return "selected actual `" + *base + "` has no exact declared packed range";
  const auto [left, right] = *range;
  const i128 low = std::min(left, right), high = std::max(left, right);
  const std::string declared = "[" + dec(left) + ":" + dec(right) + "]";
  ActualNetRef r;
  r.name = *base;
  r.span = c.tree().node(e).span;
  const NodeId sel = parts[1];
  if (c.kind(sel) != K::RangeSelect) {
    const auto v = const_of(ctx, sel);
    if (!v) return std::string("selected actual index is not an exact constant");
    if (*v < low || *v > high)
      return "selected actual `" + *base + "[" + dec(*v) + "]` is outside declared range " + declared;
    r.kind = ActualNetRef::Kind::Bit;
    r.index = *v;
    return r;
  }
  const std::uint8_t op = sem::const_eval::op_of(ctx, sel);
  if (op == sem::const_eval::kNoOperator) return std::string("part-select operator is not represented by schematic v1");
  const auto ends = sem::child_exprs(c.tree(), sel);
  if (ends.size() != 2) return std::string("part-select endpoints must be two exact constants");
  r.kind = ActualNetRef::Kind::Part;
  if (op == static_cast<std::uint8_t>(lex::Punct::Colon)) {
    const auto a = const_of(ctx, ends[0]);
    if (!a) return std::string("part-select left endpoint is not an exact constant");
    const auto b = const_of(ctx, ends[1]);
    if (!b) return std::string("part-select right endpoint is not an exact constant");
    if (*a != *b && ((*b < *a) != (right < left)))
      return "part-select `" + *base + "[" + dec(*a) + ":" + dec(*b) + "]` reverses or does not establish declared orientation " +
             declared;
    const sem::u128 w = (*a > *b ? static_cast<sem::u128>(*a) - static_cast<sem::u128>(*b)
                                 : static_cast<sem::u128>(*b) - static_cast<sem::u128>(*a)) + 1;
    if (w == 0 || w > UINT32_MAX) return std::string("part-select width is not representable");
    r.width = static_cast<std::uint32_t>(w);
    r.msb = *a;
    r.lsb = *b;
  } else if (op == static_cast<std::uint8_t>(lex::Punct::PlusColon) ||
             op == static_cast<std::uint8_t>(lex::Punct::MinusColon)) {
    const auto b = const_of(ctx, ends[0]);
    if (!b) return std::string("indexed part-select base is not an exact constant");
    const auto w = const_of(ctx, ends[1]);
    if (!w || *w < 1 || *w > 4294967295) return std::string("indexed part-select width is not one positive exact constant");
    i128 far = 0;
    const bool plus = op == static_cast<std::uint8_t>(lex::Punct::PlusColon);
    if (plus ? __builtin_add_overflow(*b, *w - 1, &far) : __builtin_sub_overflow(*b, *w - 1, &far))
      return std::string("indexed part-select endpoint overflowed");
    const i128 lo = std::min(*b, far), hi = std::max(*b, far);
    if (right < left) {
      r.msb = hi;
      r.lsb = lo;
    } else {
      r.msb = lo;
      r.lsb = hi;
    }
    r.width = static_cast<std::uint32_t>(*w);
  } else {
    return std::string("part-select operator is not represented by schematic v1");
  }
  if (r.msb < low || r.msb > high || r.lsb < low || r.lsb > high)
    return "part-select `" + *base + "[" + dec(r.msb) + ":" + dec(r.lsb) + "]` is outside declared range " + declared;
  return r;
}

void instance_prescan(Ctx& c) {
  std::set<NodeId> model_nodes;
  auto all_nets = [&] {
    for (const auto& [n, net] : c.nets_by_name) {
      c.instance_connected_names.insert(n);
      c.instance_driven_names.insert(n);
    }
  };
  for (const auto& inst : c.instances) {
    model_nodes.insert(inst.node);
    const Contract contract = contract_of(c, c.view, inst);
    const auto* ports = std::get_if<std::vector<design::Port>>(&contract);
    if (!ports) {
      for (NodeId d : c.tree().descendants(inst.node)) {
        if (c.kind(d) == K::PortConnWildcard) {
          all_nets();
          break;
        }
      }
      for (const auto& id : inst.idents) {
        c.instance_connected_names.insert(id);
        c.instance_driven_names.insert(id);
      }
      continue;
    }
    std::vector<std::pair<std::string, std::pair<NodeId, NodeId>>> pending;
    bool stopped = false;
    for (NodeId item : c.kids(inst.node)) {
      if (stopped) break;
      if (c.kind(item) != K::InstanceItem) continue;
      const auto list = c.tree().first_child_of(item, K::PortConnList);
      if (!list) continue;
      if (design::conn_list_shape(*c.map, c.toks(), c.tree(), *list)) {
        stopped = true;
        break;
      }
      std::set<std::string, std::less<>> formals;
      std::size_t pos = 0;
      bool has_wildcard = false;
      for (NodeId ch : c.kids(*list)) {
        const K k = c.kind(ch);
        const design::Port* f = nullptr;
        if (k == K::PortConnWildcard) {
          has_wildcard = true;
          continue;
        }
        if (k == K::PortConnNamed) {
          auto formal = c.first_ident(ch);
          if (!formal) {
            stopped = true;
            break;
          }
          formals.insert(*formal);
          f = port_named(*ports, *formal);
        } else if (k == K::PortConnPositional) {
          if (pos < ports->size()) f = &(*ports)[pos];
          ++pos;
        }
        if (f == nullptr) {
          stopped = true;
          break;
        }
        if (f->dir == design::Dir::Input) continue;
        ActualOutcome a = actual_net_ref(c, c.view, ch, f->name);
        if (std::holds_alternative<std::string>(a)) {
          stopped = true;
          break;
        }
        if (std::holds_alternative<NoActual>(a)) continue;
        const ActualNetRef& r = std::get<ActualNetRef>(a);
        c.instance_connected_names.insert(r.name);
        const bool scalar = f->dir == design::Dir::Output && !f->sizeless && f->width == std::optional<std::uint32_t>(1) &&
                            r.kind == ActualNetRef::Kind::Whole && !c.tree().first_child_of(item, K::UnpackedDim) &&
                            !c.has_ancestor_kind(item, {K::GenerateRegion, K::GenerateIf, K::GenerateFor,
                                                        K::GenerateCase, K::GenerateBlock});
        if (scalar) {
          pending.emplace_back(r.name, std::make_pair(item, ch));
        } else {
          c.instance_driven_names.insert(r.name);
        }
      }
      if (stopped) break;
      if (has_wildcard) {
        for (const design::Port& p : *ports) {
          if (p.dir == design::Dir::Input || formals.contains(p.name)) continue;
          c.instance_connected_names.insert(p.name);
          c.instance_driven_names.insert(p.name);
        }
      }
    }
    if (!stopped) {
      for (auto& [name, entry] : pending) c.scalar_output_connections[name].push_back(entry);
    }
  }
  for (NodeId n : c.tree().descendants(c.module)) {
    if (c.kind(n) != K::InstanceDecl || model_nodes.contains(n) || c.excluded.contains(n)) continue;
    for (NodeId d : c.tree().descendants(n)) {
      if (c.kind(d) == K::PortConnWildcard) {
        all_nets();
        break;
      }
    }
    std::vector<lex::TokenId> ts;
    rules::model::tokens::tokens_of(c.tree(), n, ts);
    for (lex::TokenId t : ts) {
      if (c.token(t).kind != lex::TokenKind::Ident) continue;
      c.instance_connected_names.insert(std::string(c.text(t)));
      c.instance_driven_names.insert(std::string(c.text(t)));
    }
  }
  if (c.has_errors || c.tree().has_error_node() || !c.understanding.empty()) all_nets();
}

void instances_phase(Ctx& c) {
  for (const auto& inst : c.instances) {
    const NodeId n = inst.node;
    if (auto p = c.parent(n)) {
      const K pk = c.kind(*p);
      if ((pk == K::GenerateIf && !c.accepted_ifs.contains(*p)) ||
          (pk == K::GenerateFor && !c.accepted_fors.contains(*p)) ||
          (pk == K::GenerateCase && !c.accepted_cases.contains(*p)))
        continue;
    }
    auto its = iterations(c, inst);
    if (!its) continue;
    if (its->empty()) {
      c.unsupported("generate-connectivity", "generate-for",
                    "instance declaration of `" + inst.module_name + "` has no retained iteration",
                    c.source_ref(inst.span));
      continue;
    }
    for (const Expansion& it : *its) {
      const sem::SemView ctx = c.view_with(it.env);
      const Contract contract = contract_of(c, ctx, inst);
      for (NodeId item : c.kids(n)) {
        if (c.kind(item) != K::InstanceItem) continue;
        bool stop = false;
        instance_item(c, ctx, inst, it, contract, item, stop);
        if (stop) return;
      }
    }
  }
}

}  // namespace quor_rtl_compiler::schematic::detail
