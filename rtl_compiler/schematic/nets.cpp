// Module ports and nets, the facts about every signal name, and the merging
// of nets that a continuous assignment proves to be one wire.
#include <algorithm>

#include "rtl_compiler/rules/pred.hpp"
#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/schematic/detail/ctx.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::schematic::detail {

namespace {

constexpr std::array<std::string_view, 11> kIdentityWords{"integer", "logic", "reg",   "time", "tri", "triand",
                                                          "trior",   "uwire", "wand",  "wire", "wor"};
constexpr std::array<std::string_view, 4> kIdentityModifiers{"scalared", "signed", "unsigned", "vectored"};
constexpr std::array<std::string_view, 10> kSpecialWords{"bit",     "byte",    "int",  "longint", "shortint",
                                                         "supply0", "supply1", "tri0", "tri1",    "trireg"};

template <std::size_t N>
bool in(const std::array<std::string_view, N>& a, std::string_view w) {
  return std::find(a.begin(), a.end(), w) != a.end();
}

bool in_conditional_generate(const Ctx& c, NodeId n) {
  return c.has_ancestor_kind(n, {K::GenerateIf, K::GenerateFor, K::GenerateCase});
}

bool in_generate(const Ctx& c, NodeId n) {
  return c.has_ancestor_kind(n, {K::GenerateRegion, K::GenerateIf, K::GenerateFor, K::GenerateCase, K::GenerateBlock});
}

bool module_scope(const Ctx& c, const Sig& s) { return !s.decl || !in_conditional_generate(c, *s.decl); }

bool has_special_keyword(const Ctx& c, NodeId data_type) {
  for (lex::TokenId t : c.direct_tokens(data_type)) {
    if (c.token(t).kind == lex::TokenKind::Keyword && in(kSpecialWords, c.text(t))) return true;
  }
  return false;
}

bool data_type_proves_identity(const Ctx& c, NodeId data_type) {
  bool identity = false;
  for (lex::TokenId t : c.direct_tokens(data_type)) {
    if (c.token(t).kind != lex::TokenKind::Keyword) return false;
    const std::string_view w = c.text(t);
    if (in(kIdentityWords, w)) {
      identity = true;
    } else if (!in(kIdentityModifiers, w)) {
      return false;
    }
  }
  return identity;
}

// (semantics, unproven): 1 special, 0 ordinary, 2 neither type nor direction.
std::pair<int, bool> explicit_port_net_semantics(const Ctx& c, NodeId port) {
  if (auto dt = c.tree().first_child_of(port, K::DataType)) {
    if (has_special_keyword(c, *dt)) return {1, false};
    return {0, !data_type_proves_identity(c, *dt)};
  }
  if (c.tree().first_child_of(port, K::PortDirection)) return {0, true};
  return {2, true};
}

void collect_mentions(const Ctx& c, NodeId n, std::set<std::string, std::less<>>& out) {
  // An explicit stack keeps deep concatenations off the call stack.
  std::vector<NodeId> stack{n};
  while (!stack.empty()) {
    const NodeId x = stack.back();
    stack.pop_back();
    const K k = c.kind(x);
    if (k == K::SelectExpr || k == K::RangeSelect || k == K::MemberExpr) {
      const auto ks = c.kids(x);
      if (!ks.empty()) stack.push_back(ks.front());
    } else if (k == K::ParenExpr || k == K::ConcatExpr) {
      const auto ks = c.kids(x);
      for (auto it = ks.rbegin(); it != ks.rend(); ++it) {
        if (is_expr(c.kind(*it))) stack.push_back(*it);
      }
    } else if (k == K::NameRef) {
      if (auto id = c.first_ident(x)) out.insert(*id);
    } else {
      std::vector<lex::TokenId> ts;
      rules::model::tokens::tokens_of(c.tree(), x, ts);
      for (lex::TokenId t : ts) {
        if (c.token(t).kind == lex::TokenKind::Ident) out.insert(std::string(c.text(t)));
      }
    }
  }
}

void assignment_target_mentions(const Ctx& c, NodeId a, std::set<std::string, std::less<>>& out) {
  std::optional<NodeId> last;
  for (const cst::Child& ch : c.tree().child_tokens(a)) {
    if (ch.is_node()) {
      last = ch.id;
      continue;
    }
    if (c.is_punct(ch.id, lex::Punct::Assign) || c.is_punct(ch.id, lex::Punct::Le)) {
      if (last) collect_mentions(c, *last, out);
      return;
    }
  }
  const auto ks = c.kids(a);
  if (ks.empty()) return;
  NodeId first = ks.front();
  if (c.kind(first) == K::BinaryExpr) {
    const auto inner = c.kids(first);
    if (inner.empty()) return;
    first = inner.front();
  }
  collect_mentions(c, first, out);
}

bool insert_net(Ctx& c, SchematicNet net) {
  if (c.nets_by_name.size() > kMaxNets - 1) return false;
  std::string key = net.name;
  c.nets_by_name.emplace(std::move(key), std::move(net));
  return true;
}

void signal_facts(Ctx& c) {
  for (const Sig& s : c.signals) {
    if (module_scope(c, s)) ++c.signal_name_counts[s.name];
  }
  for (const Sig& s : c.signals) {
    if (module_scope(c, s) && c.signal_name_counts[s.name] == 1) c.unique_signals[s.name] = &s;
  }
  for (const auto& [name, s] : c.unique_signals) {
    if (!s->decl) continue;
    const sem::Symbol* sym = c.resolve_from(*s->decl, name);
    if (sym == nullptr || !c.symbol_matches(*sym, *s)) continue;
    if (sym->kind != sem::SymbolKind::Net && sym->kind != sem::SymbolKind::Variable &&
        sym->kind != sem::SymbolKind::Port)
      continue;
    if (auto r = vector_range(sym->ty)) c.exact_signal_ranges[name] = *r;
  }
}

void semantics_facts(Ctx& c) {
  for (const auto& [name, s] : c.unique_signals) {
    if (!s->decl) continue;
    const NodeId d = *s->decl;
    const auto dt = c.tree().first_child_of(d, K::DataType);
    bool special = dt && has_special_keyword(c, *dt);
    if (!special) {
      for (lex::TokenId t : c.direct_tokens(d)) {
        if (c.is_punct(t, lex::Punct::LParen) || c.is_punct(t, lex::Punct::Hash)) special = true;
      }
    }
    if (special) c.non_net_semantics_names.insert(name);
    if (dt && !has_special_keyword(c, *dt) && !data_type_proves_identity(c, *dt)) c.unproven_identity_names.insert(name);
    for (NodeId v : c.tree().descendants(d)) {
      if (c.kind(v) != K::VarDeclarator) continue;
      const source::PSpan vs = c.tree().node(v).span;
      if (vs.unit != s->span.unit || vs.start > s->span.start || vs.end < s->span.end) continue;
      for (lex::TokenId t : c.direct_tokens(v)) {
        if (c.is_punct(t, lex::Punct::Assign)) c.initialized_signal_names.insert(name);
      }
    }
  }
  for (const Sig& s : c.signals) {
    if (!s.decl || c.kind(*s.decl) != K::PortDecl) continue;
    const auto [sem, unproven] = explicit_port_net_semantics(c, *s.decl);
    if (sem == 2) continue;
    if (sem == 1) c.non_net_semantics_names.insert(s.name);
    if (unproven) c.unproven_identity_names.insert(s.name);
  }
  // ANSI ports inherit direction and type from the port before them.
  const auto header = c.tree().first_child_of(c.module, K::ModuleHeader);
  if (!header) return;
  const auto list = c.tree().first_child_of(*header, K::PortList);
  if (!list) return;
  int prev_sem = 2;
  bool prev_unproven = false;
  bool net_flag = false;
  auto reset = [&] {
    prev_sem = 2;
    net_flag = false;
  };
  for (NodeId ch : c.kids(*list)) {
    const K k = c.kind(ch);
    if (k == K::AttrSpec) {
      if (rules::pred::subtree_has_poison(c.tree(), ch) || c.map->is_suppressed(c.tree().node(ch).span)) reset();
      continue;
    }
    if (k != K::PortDecl) {
      reset();
      continue;
    }
    std::vector<const Sig*> declared;
    if (auto it = c.signals_by_decl.find(ch); it != c.signals_by_decl.end()) declared = it->second;
    bool considered = !declared.empty() && c.scopes().scope_of(ch).has_value();
    for (const Sig* s : declared) {
      if (!considered) break;
      const sem::Symbol* sym = c.resolve_from(ch, s->name);
      if (s->kind != rules::model::SignalKind::Port || sym == nullptr || !c.symbol_matches(*sym, *s) ||
          sym->kind != sem::SymbolKind::Port)
        considered = false;
    }
    if (!considered) {
      reset();
      continue;
    }
    const auto [s, u] = explicit_port_net_semantics(c, ch);
    const int eff_sem = s == 2 ? prev_sem : s;
    bool eff_unproven = s == 2 ? prev_unproven : u;
    if (eff_sem == 2) eff_unproven = true;
    if (s != 2) {
      net_flag = std::all_of(declared.begin(), declared.end(), [](const Sig* x) { return x->is_net; });
      prev_sem = eff_sem;
      prev_unproven = eff_unproven;
    }
    for (const Sig* x : declared) {
      if (eff_sem == 1) c.non_net_semantics_names.insert(x->name);
      if (eff_unproven) c.unproven_identity_names.insert(x->name);
      if (net_flag) c.net_keyword_port_names.insert(x->name);
    }
  }
}

void assignment_facts(Ctx& c) {
  for (const Assign& a : c.cont_assigns) {
    if (!a.target.is_unresolved()) ++c.continuous_target_counts[a.target.name];
  }
  for (const Assign& a : c.proc_assigns) {
    if (!a.target.is_unresolved()) c.procedural_target_names.insert(a.target.name);
  }
  for (const Assign& a : c.cont_assigns) {
    if (a.target.is_unresolved()) assignment_target_mentions(c, a.node, c.complex_target_mentions);
  }
  for (const Assign& a : c.proc_assigns) {
    if (a.target.is_unresolved()) assignment_target_mentions(c, a.node, c.complex_target_mentions);
  }
}

std::string alias_root(const std::map<std::string, std::string, std::less<>>& parents, std::string name) {
  // Links always point at a bytewise smaller root, so the walk ends.
  for (;;) {
    auto it = parents.find(name);
    if (it == parents.end() || it->second == name) return name;
    name = it->second;
  }
}

void union_alias(std::map<std::string, std::string, std::less<>>& parents, const std::string& a,
                 const std::string& b) {
  const std::string ra = alias_root(parents, a), rb = alias_root(parents, b);
  if (ra == rb) return;
  if (ra < rb) {
    parents[rb] = ra;
  } else {
    parents[ra] = rb;
  }
}

bool creates_alias_cycle(const std::map<std::string, std::string, std::less<>>& edges, const std::string& l,
                         const std::string& r) {
  std::set<std::string, std::less<>> seen;
  std::string cur = r;
  for (;;) {
    if (cur == l || !seen.insert(cur).second) return true;
    auto it = edges.find(cur);
    if (it == edges.end()) return false;
    cur = it->second;
  }
}

// assign with no strength and no delay, also through an earlier assignment
// of the same statement.
bool plain_assign_keyword(const Ctx& c, NodeId s) {
  const std::size_t bound = c.tree().nodes.size();
  for (std::size_t step = 0; step <= bound; ++step) {
    const auto ts = c.direct_tokens(s);
    for (lex::TokenId t : ts) {
      if (c.is_punct(t, lex::Punct::LParen) || c.is_punct(t, lex::Punct::Hash)) return false;
    }
    if (ts.empty()) return false;
    if (c.is_keyword(ts.front(), "assign")) return true;
    if (!c.is_punct(ts.front(), lex::Punct::Comma)) return false;
    const auto p = c.parent(s);
    if (!p) return false;
    std::optional<NodeId> before;
    bool found = false;
    for (const cst::Child& ch : c.tree().child_tokens(*p)) {
      if (ch.is_node() && ch.id == s) {
        found = true;
        break;
      }
      if (ch.is_node()) {
        before = ch.id;
      } else if (!lex::is_trivia(c.token(ch.id).kind)) {
        before.reset();
      }
    }
    if (!found || !before || c.kind(*before) != K::ContAssign) return false;
    s = *before;
  }
  return false;
}

void alias_rule(Ctx& c, const Assign& a) {
  const SchematicSourceRef ref = c.source_ref(a.span);
  auto refuse = [&](const char* code, std::string detail) {
    c.unsupported(code, "continuous assignment", std::move(detail), ref);
  };
  const auto ks = c.kids(a.node);
  std::optional<std::string> l, r;
  if (ks.size() == 2 && c.kind(ks[0]) == K::NameRef && c.kind(ks[1]) == K::NameRef) {
    l = c.first_ident(ks[0]);
    r = c.first_ident(ks[1]);
  }
  if (!l || !r) {
    refuse("continuous-assign-connectivity", "v1 aliases only one undelayed whole-name net to another whole-name net");
    return;
  }
  const std::string pair = "`" + *l + " = " + *r + "`";
  if (in_generate(c, a.node) || !a.understood || !a.target.is_whole() || !plain_assign_keyword(c, a.node)) {
    refuse("continuous-assign-connectivity", pair + " is not an understood module-scope whole-net alias");
    return;
  }
  const std::string driver = "`" + *l + "` does not have one independent alias driver";
  if (*l == *r) {
    refuse("continuous-assign-driver", driver);
    return;
  }
  auto count = c.continuous_target_counts.find(*l);
  if (count == c.continuous_target_counts.end() || count->second != 1 || c.procedural_target_names.contains(*l) ||
      c.instance_connected_names.contains(*l) || c.call_effect_names.contains(*l) ||
      c.initialized_signal_names.contains(*l) || c.complex_target_mentions.contains(*l)) {
    refuse("continuous-assign-driver", driver);
    return;
  }
  if (!c.nets_by_name.contains(*l) || !c.nets_by_name.contains(*r)) {
    refuse("continuous-assign-net", pair + " does not resolve to two unique declared nets");
    return;
  }
  if (c.non_net_semantics_names.contains(*l) || c.unproven_identity_names.contains(*l)) {
    refuse("continuous-assign-net", pair + " does not prove identity-preserving net semantics");
    return;
  }
  bool one_way = true;
  if (const Sig* s = c.signal(*l); s && s->kind == rules::model::SignalKind::Variable) one_way = false;
  if (auto p = c.ports_by_name.find(*l); p != c.ports_by_name.end() && p->second.dir != design::Dir::Output)
    one_way = false;
  if (auto p = c.ports_by_name.find(*r);
      p != c.ports_by_name.end() && p->second.dir != design::Dir::Input && p->second.dir != design::Dir::Output)
    one_way = false;
  if (!one_way) {
    refuse("continuous-assign-direction", pair + " is not a unidirectional net alias");
    return;
  }
  const auto wl = sem::width::self_type(c.view, ks[0], 0).width();
  const auto wr = sem::width::self_type(c.view, ks[1], 0).width();
  if (!wl.is_known() || !wr.is_known() || wl.bits() != wr.bits()) {
    refuse("continuous-assign-width", pair + " does not have one proven equal packed width");
    return;
  }
  if (creates_alias_cycle(c.alias_edges, *l, *r)) {
    refuse("continuous-assign-cycle", pair + " closes an alias cycle");
    return;
  }
  c.alias_edges[*l] = *r;
  c.alias_widths[*l] = wl.bits();
  c.alias_widths[*r] = wl.bits();
  union_alias(c.alias_parents, *l, *r);
}

void alias_products(Ctx& c) {
  for (const auto& [x, net] : c.nets_by_name) {
    if (c.alias_sources.contains(x)) continue;
    std::vector<std::string> passed{x};
    std::string value;
    std::string cur = x;
    for (;;) {
      auto e = c.alias_edges.find(cur);
      if (e == c.alias_edges.end()) {
        value = cur;
        break;
      }
      cur = e->second;
      if (auto known = c.alias_sources.find(cur); known != c.alias_sources.end()) {
        value = known->second;
        break;
      }
      passed.push_back(cur);
    }
    for (const auto& p : passed) c.alias_sources[p] = value;
  }
  for (const auto& [n, net] : c.nets_by_name) {
    const std::string root = alias_root(c.alias_parents, n);
    c.alias_roots[n] = root;
    c.net_ids_by_name[n] = net_id(c.top, root);
    ++c.alias_component_sizes[root];
    if (c.instance_connected_names.contains(n) || c.instance_driven_names.contains(n) ||
        c.scalar_output_connections.contains(n))
      ++c.alias_instance_member_counts[root];
  }
  std::map<std::string, SchematicNet, std::less<>> rebuilt;
  for (const auto& [n, net] : c.nets_by_name) {
    if (c.alias_roots[n] != n) continue;
    SchematicNet r = net;
    if (!r.width) {
      if (auto w = c.alias_widths.find(n); w != c.alias_widths.end()) r.width = w->second;
    }
    rebuilt.emplace(n, std::move(r));
  }
  c.nets_by_name = std::move(rebuilt);
}

SchematicPortDirection direction_of(design::Dir d) {
  switch (d) {
    case design::Dir::Input: return SchematicPortDirection::Input;
    case design::Dir::Output: return SchematicPortDirection::Output;
    case design::Dir::Inout: return SchematicPortDirection::Inout;
    case design::Dir::Interface: return SchematicPortDirection::Interface;
  }
  return SchematicPortDirection::Input;
}

}  // namespace

std::optional<std::pair<i128, i128>> vector_range(const sem::Type& ty) {
  if (ty.unpacked_count > 0) return std::nullopt;
  if (ty.packed.size() != 1 || !ty.base.is_known() || ty.base.bits() != 1) return std::nullopt;
  if (ty.struct_id || ty.packed_ranges.empty() || !ty.packed_ranges.front()) return std::nullopt;
  return std::make_pair(ty.packed_ranges.front()->msb, ty.packed_ranges.front()->lsb);
}

SchematicPortDirection schematic_direction(design::Dir d) { return direction_of(d); }

void ports_and_nets(Ctx& c) {
  const auto header = c.tree().first_child_of(c.module, K::ModuleHeader);
  c.module_has_no_port_list = !header || !c.tree().first_child_of(*header, K::PortList);

  const design::PortsOr contract = c.target->ports_with_sem(c.unit->sem);
  if (const auto* ports = std::get_if<std::vector<design::Port>>(&contract)) {
    c.contract_proved = true;
    for (const design::Port& p : *ports) c.ports_by_name.emplace(p.name, p);
  } else {
    const auto& why = std::get<coverage::Suppression>(contract);
    c.unsupported("top-port-contract", "module ports", why.detail ? why.reason + ": " + *why.detail : why.reason,
                  c.top_ref);
  }

  signal_facts(c);

  for (const Sig& s : c.signals) {
    if (s.decl && in_conditional_generate(c, *s.decl)) continue;
    if (s.decl) {
      const sem::Symbol* sym = c.resolve_from(*s.decl, s.name);
      if (sym && sym->kind == sem::SymbolKind::InterfacePort && c.symbol_matches(*sym, s)) continue;
    }
    if (auto p = c.ports_by_name.find(s.name); p != c.ports_by_name.end() && p->second.dir == design::Dir::Interface)
      continue;
    if (c.signal_name_counts[s.name] != 1) {
      c.unsupported("ambiguous-signal", "net", "signal `" + s.name + "` is declared more than once",
                    c.source_ref(s.span));
      continue;
    }
    if (c.nets_by_name.size() > kMaxNets - 1) {
      c.unsupported("net-budget", "net", "v1 retains at most 65536 nets", c.top_ref);
      break;
    }
    if (c.nets_by_name.contains(s.name)) continue;
    std::optional<std::uint32_t> width;
    if (auto p = c.ports_by_name.find(s.name); p != c.ports_by_name.end()) width = p->second.width;
    insert_net(c, SchematicNet{net_id(c.top, s.name), s.name, width, c.source_ref(s.span)});
  }
  for (const auto& [name, p] : c.ports_by_name) {
    if (p.dir == design::Dir::Interface || c.nets_by_name.contains(name)) continue;
    if (!insert_net(c, SchematicNet{net_id(c.top, name), name, p.width, c.top_ref})) break;
  }

  instance_prescan(c);
  semantics_facts(c);

  for (const auto& [n, net] : c.nets_by_name) c.alias_parents[n] = n;
  assignment_facts(c);
  for (const Assign& a : c.cont_assigns) alias_rule(c, a);
  alias_products(c);

  generated_nets(c);

  SchematicModule m;
  m.id = module_id(c.top);
  m.name = c.top;
  m.source_ref = c.top_ref;
  for (const auto& [name, p] : c.ports_by_name) {
    SchematicPort sp;
    sp.name = name;
    sp.direction = direction_of(p.dir);
    sp.width = p.width;
    sp.sizeless = p.sizeless;
    if (auto it = c.net_ids_by_name.find(name); it != c.net_ids_by_name.end()) sp.net_id = it->second;
    sp.source_ref = c.top_ref;
    m.ports.push_back(std::move(sp));
  }
  c.doc->modules.push_back(std::move(m));
}

}  // namespace quor_rtl_compiler::schematic::detail
