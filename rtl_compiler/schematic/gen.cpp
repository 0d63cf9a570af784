// Generate constructs: which ones the schematic can represent, the names of
// the scopes they generate, and the nets declared inside them.
#include <algorithm>

#include "rtl_compiler/schematic/detail/ctx.hpp"
#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/loops.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::schematic::detail {

namespace {

bool labeled(const Ctx& c, NodeId b) { return c.kind(b) == K::GenerateBlock && c.direct_ident(b).has_value(); }

bool nested(const Ctx& c, NodeId n) { return c.has_ancestor_kind(n, {K::GenerateIf, K::GenerateFor, K::GenerateCase}); }

NodeId chain_head(const Ctx& c, NodeId k) {
  NodeId head = k;
  for (auto p = c.parent(k); p; p = c.parent(*p)) {
    const K pk = c.kind(*p);
    if (pk == K::GenerateFor || pk == K::GenerateBlock) break;
    if (is_conditional(pk)) head = *p;
  }
  return head;
}

std::vector<const sem::GenSelection*> selections_of(const Ctx& c, NodeId k) {
  std::vector<const sem::GenSelection*> out;
  for (const auto& s : c.elab.selections) {
    if (s.site == k) out.push_back(&s);
  }
  return out;
}

std::size_t retained(const Ctx& c, NodeId block, const Env& env) {
  std::size_t n = 0;
  for (const auto& g : c.elab.instances) {
    if (g.block == block && g.env == env && !g.path.empty()) ++n;
  }
  return n;
}

std::optional<sem::loops::Values> values_of(const Ctx& c, NodeId loop, const Env& env) {
  const sem::SemView v = c.view_with(env);
  auto r = sem::loops::for_values(v, loop);
  if (!r) return std::nullopt;
  return std::move(*r);
}

std::optional<std::uint64_t> trips(const Ctx& c, NodeId loop) {
  auto it = c.elab.trips.find(loop);
  if (it == c.elab.trips.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint64_t> trips_in(const Ctx& c, NodeId loop, const Env& env) {
  auto it = c.elab.trips_by_env.find(loop);
  if (it == c.elab.trips_by_env.end()) return std::nullopt;
  auto e = it->second.find(env);
  if (e == it->second.end()) return std::nullopt;
  return e->second;
}

std::optional<NodeId> nearest_block(const Ctx& c, NodeId n) { return c.nearest_ancestor(n, {K::GenerateBlock}); }

std::optional<NodeId> nearest_construct(const Ctx& c, NodeId n) {
  return c.nearest_ancestor(n, {K::GenerateIf, K::GenerateFor, K::GenerateCase});
}

std::optional<std::pair<NodeId, NodeId>> implicit_loop_parent(const Ctx& c, NodeId n) {
  const auto b = nearest_block(c, n);
  if (!b || labeled(c, *b)) return std::nullopt;
  const auto p = c.parent(*b);
  if (!p || c.kind(*p) != K::GenerateFor) return std::nullopt;
  return std::make_pair(*p, *b);
}

std::optional<std::pair<NodeId, NodeId>> direct_conditional_loop_parent(const Ctx& c, NodeId n) {
  const NodeId h = chain_head(c, n);
  if (!is_conditional(c.kind(h))) return std::nullopt;
  const auto p = c.parent(h);
  if (!p || c.kind(*p) != K::GenerateFor) return std::nullopt;
  return std::make_pair(*p, h);
}

std::optional<std::string> conditional_selection_prefix(const Ctx& c, NodeId k, NodeId arm, const Env& env);
std::optional<std::vector<Expansion>> nested_implicit_loop_expansions(const Ctx& c, NodeId loop, NodeId body);

std::optional<std::string> unique_loop_name(const Ctx& c, const std::pair<NodeId, NodeId>& lp, const Env& env) {
  auto ex = implicit_loop_expansions(c, lp.first, lp.second);
  if (!ex) return std::nullopt;
  std::optional<std::string> found;
  std::size_t hits = 0;
  for (const auto& e : *ex) {
    if (e.env == env) {
      ++hits;
      found = e.name;
    }
  }
  if (hits != 1) return std::nullopt;
  return found;
}

std::optional<std::string> conditional_selection_prefix(const Ctx& c, NodeId k, NodeId arm, const Env& env) {
  if (!is_conditional(c.kind(k))) return std::nullopt;
  const auto sels = selections_of(c, k);
  if (std::none_of(sels.begin(), sels.end(), [&](const sem::GenSelection* s) { return s->taken == arm && s->env == env; }))
    return std::nullopt;
  std::optional<std::string> a;
  if (labeled(c, arm)) {
    a = c.direct_ident(arm);
  } else {
    a = implicit_generate_name(c, chain_head(c, k));
  }
  if (!a) return std::nullopt;
  if (auto lp = synthetic_loop_parent(c, k)) {
    auto q = unique_loop_name(c, *lp, env);
    if (!q) return std::nullopt;
    return *q + "." + *a;
  }
  const auto g = nearest_block(c, k);
  const auto k2 = g ? nearest_construct(c, *g) : std::nullopt;
  if (g && k2) {
    if (auto p = conditional_selection_prefix(c, *k2, *g, env)) return *p + "." + *a;
  }
  return a;
}

std::optional<std::vector<Expansion>> nested_implicit_loop_expansions(const Ctx& c, NodeId loop, NodeId body) {
  if (!nested(c, loop)) return std::nullopt;
  if (auto e = conditional_parent_loop_expansions(c, loop, body)) return e;
  const auto n = implicit_generate_name(c, loop);
  if (!n) return std::nullopt;
  std::vector<Expansion> out;
  const K bk = c.kind(body);
  if (bk == K::InstanceDecl || bk == K::GenerateIf || bk == K::GenerateCase) {
    const auto p = nearest_block(c, loop);
    if (!p) return std::nullopt;
    std::vector<std::pair<Env, std::vector<const sem::GenInstance*>>> groups;
    for (const auto& g : c.elab.instances) {
      if (g.block != *p) continue;
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& x) { return x.first == g.env; });
      if (it == groups.end()) {
        groups.push_back({g.env, {&g}});
      } else {
        it->second.push_back(&g);
      }
    }
    if (groups.empty()) return std::nullopt;
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return env_less(a.first, b.first); });
    const auto t = trips(c, loop);
    if (!t) return std::nullopt;
    for (const auto& [env, recs] : groups) {
      if (recs.size() != 1 || recs.front()->path.empty()) return std::nullopt;
      const auto v = values_of(c, loop, env);
      if (!v || v->values.size() != *t) return std::nullopt;
      for (i128 x : v->values) {
        Env e = env;
        e.emplace_back(v->name, x);
        out.push_back(Expansion{recs.front()->path + "." + *n + "[" + dec(x) + "]", std::move(e)});
      }
    }
    return out;
  }
  if (bk != K::GenerateBlock || labeled(c, body)) return std::nullopt;
  std::vector<std::pair<Env, std::vector<const sem::GenInstance*>>> groups;
  for (const auto& g : c.elab.instances) {
    if (g.block != body) continue;
    if (g.env.empty()) return std::nullopt;
    Env outer(g.env.begin(), g.env.end() - 1);
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& x) { return x.first == outer; });
    if (it == groups.end()) {
      groups.push_back({outer, {&g}});
    } else {
      it->second.push_back(&g);
    }
  }
  if (groups.empty()) return std::nullopt;
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return env_less(a.first, b.first); });
  for (const auto& [outer, recs] : groups) {
    const auto v = values_of(c, loop, outer);
    if (!v || v->values.size() != recs.size()) return std::nullopt;
    const std::string& i = recs.front()->path;
    if (i.empty()) return std::nullopt;
    for (std::size_t k = 0; k < recs.size(); ++k) {
      const auto& last = recs[k]->env.back();
      if (last.first != v->name || last.second != v->values[k] || recs[k]->path != i) return std::nullopt;
    }
    for (const auto* r : recs) out.push_back(Expansion{i + "." + *n + "[" + dec(r->env.back().second) + "]", r->env});
  }
  return out;
}

// ---- decisions ----

bool direct_genvar_declaration(const Ctx& c, NodeId n) {
  if (c.kind(n) != K::VarDecl) return false;
  for (NodeId d : c.tree().descendants(n)) {
    for (lex::TokenId t : c.direct_tokens(d)) {
      if (c.is_keyword(t, "genvar")) return true;
    }
  }
  return false;
}

bool generated_signal_declaration(const Ctx& c, NodeId n) {
  const K k = c.kind(n);
  if (k != K::NetDecl && k != K::VarDecl) return false;
  if (direct_genvar_declaration(c, n)) return false;
  for (NodeId d : c.tree().descendants(n)) {
    for (lex::TokenId t : c.direct_tokens(d)) {
      if (c.is_punct(t, lex::Punct::Assign)) return false;
    }
  }
  return nested(c, n);
}

bool generated_block_is_structural(const Ctx& c, NodeId n) {
  if (c.excluded.contains(n)) return true;
  for (NodeId d : c.tree().descendants(n)) {
    if (c.excluded.contains(d)) continue;
    if (c.has_ancestor_kind(d, {K::SubroutineDecl})) continue;
    if (direct_generate_signal_declaration(c, d)) continue;
    if (generated_signal_declaration(c, d) && c.has_ancestor_kind(d, {K::GenerateBlock})) continue;
    if (direct_genvar_declaration(c, d)) continue;
    if (c.kind(d) == K::VarDecl && c.parent(d) && c.kind(*c.parent(d)) == K::GenerateFor) continue;
    const K k = c.kind(d);
    if (k == K::PortDecl || k == K::NetDecl || k == K::VarDecl || k == K::ContAssign || k == K::ProceduralBlock ||
        k == K::Error || k == K::Unsupported)
      return false;
  }
  return true;
}

bool is_arm_kind(const Ctx& c, NodeId a) {
  const K k = c.kind(a);
  return k == K::GenerateBlock || k == K::InstanceDecl || k == K::NullStmt || is_generate_construct(k) ||
         k == K::ParamDecl || k == K::ImportDecl || k == K::TypedefDecl || k == K::SubroutineDecl ||
         direct_genvar_declaration(c, a) || direct_generate_signal_declaration(c, a);
}

std::optional<std::size_t> retained_synthetic_parent_count(const Ctx& c, NodeId k, const Env& env) {
  if (auto lp = implicit_loop_parent(c, k)) return retained(c, lp->second, env);
  if (auto dl = direct_conditional_loop_parent(c, k)) return nested(c, dl->first) ? 1 : 0;
  const auto b = nearest_block(c, k);
  if (!b) return std::nullopt;
  return retained(c, *b, env);
}

bool retention_ok(const Ctx& c, NodeId k, NodeId x, const Env& env) {
  const std::size_t observed = retained(c, x, env);
  std::size_t expected = 0;
  if (c.kind(x) != K::GenerateBlock) {
    expected = 0;
  } else if (labeled(c, x) || !nested(c, k)) {
    expected = labeled(c, x) ? 1 : 0;
  } else if (auto n = retained_synthetic_parent_count(c, k, env)) {
    expected = *n;
  } else if (!c.parent(k) || chain_head(c, k) == k) {
    expected = 1;
  } else {
    expected = nearest_block(c, k) ? 1 : 0;
  }
  return observed == expected;
}

bool ancestor_paths_representable(const Ctx& c, NodeId k) {
  if (!c.parent(k)) return true;
  std::vector<NodeId> unlabeled;
  for (auto p = c.parent(k); p; p = c.parent(*p)) {
    if (c.kind(*p) == K::GenerateBlock && !labeled(c, *p)) unlabeled.push_back(*p);
  }
  if (unlabeled.empty()) return true;
  const auto sels = selections_of(c, k);
  std::vector<Env> envs;
  for (const auto* s : sels) {
    if (std::find(envs.begin(), envs.end(), s->env) == envs.end()) envs.push_back(s->env);
  }
  for (NodeId d : unlabeled) {
    const auto p = c.parent(d);
    if (p && c.kind(*p) == K::GenerateFor) {
      if (!implicit_loop_expansions(c, *p, d)) return false;
      continue;
    }
    if (envs.empty()) return false;
    const auto k2 = nearest_construct(c, d);
    if (!k2) return false;
    for (const Env& e : envs) {
      if (!conditional_selection_prefix(c, *k2, d, e)) return false;
    }
  }
  return true;
}

// The arm checks of a generate-if arm or a generate-case body; the messages
// name the construct.
std::optional<std::string> arm_checks(const Ctx& c, NodeId k, NodeId arm, const std::string& what) {
  if (!is_arm_kind(c, arm))
    return "every " + what +
           " arm must be one begin/end block, direct instance, null or non-topological declaration item, or exact "
           "generate decision";
  if (!labeled(c, arm) && !implicit_generate_name(c, chain_head(c, k)))
    return "unnamed " + what + " arms require one exact scope-local implicit name";
  if (!generated_block_is_structural(c, arm))
    return "live " + what +
           " arms may contain only instances or exact nested decisions and no local nets, assignments, or processes";
  return std::nullopt;
}

bool exact_integral(const sem::Type& t) { return t.unpacked_count == 0 && t.width().is_known(); }

std::optional<std::string> decide_if(const Ctx& c, NodeId k) {
  std::optional<NodeId> cond;
  std::vector<NodeId> arms;
  for (NodeId ch : c.kids(k)) {
    if (!cond && is_expr(c.kind(ch))) {
      cond = ch;
    } else {
      arms.push_back(ch);
    }
  }
  if (!cond || arms.empty() || arms.size() > 2) return std::string("generate-if does not have one condition and one or two arms");
  if (nested(c, k) && !ancestor_paths_representable(c, k))
    return std::string("nested generate-if requires exact representable generate-block ancestor paths");
  for (NodeId a : arms) {
    if (auto p = arm_checks(c, k, a, "generate-if")) return p;
  }
  const auto sels = selections_of(c, k);
  if (sels.empty()) return std::string("generate-if has no exact reachable elaborated selection");
  for (const auto* s : sels) {
    const sem::SemView v = c.view_with(s->env);
    if (!exact_integral(sem::width::self_type(v, *cond, 0))) return std::string("condition is not one exact integral value");
    const auto val = sem::const_eval::eval(v, *cond, 0);
    if (!val) return std::string("condition is not one exact constant expression");
    std::optional<NodeId> mine;
    if (val->value != 0) {
      mine = arms[0];
    } else if (arms.size() == 2) {
      mine = arms[1];
    }
    if (mine != s->taken) return std::string("schematic generate-if selection disagrees with compiler elaboration");
    if (mine && !retention_ok(c, k, *mine, s->env))
      return std::string("selected generate body disagrees with elaborated path retention");
  }
  return std::nullopt;
}

std::optional<std::string> decide_case(const Ctx& c, NodeId k) {
  if (nested(c, k) && !ancestor_paths_representable(c, k))
    return std::string("nested generate-case requires exact representable generate-block ancestor paths");
  std::optional<std::string> keyword;
  for (lex::TokenId t : c.direct_tokens(k)) {
    if (c.is_keyword(t, "case") || c.is_keyword(t, "casex") || c.is_keyword(t, "casez")) {
      keyword = std::string(c.text(t));
      break;
    }
  }
  if (!keyword) return std::string("generate-case has no exact case keyword");
  if (*keyword != "case") return std::string("casez and casex wildcard matching is not represented");
  const auto ks = c.kids(k);
  if (ks.empty() || !is_expr(c.kind(ks[0]))) return std::string("generate-case has no integral selector");
  const NodeId selector = ks[0];
  std::vector<std::pair<std::vector<NodeId>, NodeId>> items;
  std::optional<NodeId> default_body;
  for (std::size_t i = 1; i < ks.size(); ++i) {
    const NodeId it = ks[i];
    const K ik = c.kind(it);
    if (ik != K::CaseItem && ik != K::CaseDefault) return std::string("generate-case contains an unknown item shape");
    std::vector<NodeId> labels;
    std::optional<NodeId> body;
    for (NodeId ch : c.kids(it)) {
      if (is_expr(c.kind(ch))) {
        labels.push_back(ch);
      } else if (body) {
        return std::string("generate-case item has more than one body");
      } else {
        body = ch;
      }
    }
    if (!body) return std::string("generate-case item has no body");
    if (auto p = arm_checks(c, k, *body, "generate-case")) return p;
    if (ik == K::CaseDefault) {
      if (!labels.empty() || default_body) return std::string("generate-case may contain at most one exact default");
      default_body = body;
    } else {
      if (labels.empty()) return std::string("generate-case item has no constant label");
      items.emplace_back(std::move(labels), *body);
    }
  }
  if (items.empty()) return std::string("generate-case has no constant case item");
  const auto sels = selections_of(c, k);
  if (sels.empty()) return std::string("generate-case has no exact reachable elaborated selection");
  for (const auto* s : sels) {
    const sem::SemView v = c.view_with(s->env);
    const sem::Type st = sem::width::self_type(v, selector, 0);
    if (!exact_integral(st)) return std::string("generate-case selector is not one exact integral value");
    const auto sv = sem::const_eval::eval(v, selector, 0);
    if (!sv) return std::string("selector is not one exact constant expression");
    std::vector<NodeId> matches;
    for (const auto& [labels, body] : items) {
      for (NodeId l : labels) {
        const auto lv = sem::const_eval::eval(v, l, 0);
        if (!lv) return std::string("generate-case label is not one exact constant expression");
        const sem::Type lt = sem::width::self_type(v, l, 0);
        if (lt.unpacked_count != 0 || !lt.width().is_known() || lt.width().bits() != st.width().bits() ||
            lv->width.is_known() != sv->width.is_known() || (lv->width.is_known() && lv->width.bits() != sv->width.bits()) ||
            lv->signedness != sv->signedness)
          return std::string("generate-case selector and labels do not have one exact integral comparison type");
        if (lv->value == sv->value) matches.push_back(body);
      }
    }
    if (matches.size() > 1) return std::string("generate-case selector has duplicate exact matches");
    const std::optional<NodeId> mine = matches.empty() ? default_body : std::optional<NodeId>(matches.front());
    if (mine != s->taken) return std::string("schematic generate-case selection disagrees with compiler elaboration");
    if (mine && !retention_ok(c, k, *mine, s->env))
      return std::string("selected generate body disagrees with elaborated path retention");
  }
  return std::nullopt;
}

bool decide_for(const Ctx& c, NodeId loop) {
  const auto ks = c.kids(loop);
  if (ks.empty()) return false;
  const NodeId body = ks.back();
  const K bk = c.kind(body);
  bool named = false;
  if (bk == K::GenerateBlock) {
    named = labeled(c, body);
  } else if (bk != K::InstanceDecl && bk != K::GenerateIf && bk != K::GenerateCase) {
    return false;
  }
  std::optional<std::vector<Expansion>> ea;
  if (nested(c, loop)) {
    ea = conditional_parent_loop_expansions(c, loop, body);
    bool unlabeled_above = false;
    for (auto p = c.parent(loop); p; p = c.parent(*p)) {
      if (c.kind(*p) == K::GenerateBlock && !labeled(c, *p)) unlabeled_above = true;
    }
    if (unlabeled_above && !ea) return false;
  }
  if (!named && !implicit_generate_name(c, loop) && !ea) return false;
  if (auto t = trips(c, loop); t && *t == 0) return true;
  if (!generated_block_is_structural(c, body)) return false;
  if (!named && !nested(c, loop)) {
    const auto v = values_of(c, loop, {});
    const auto t = trips(c, loop);
    return v && t && *t == v->values.size();
  }
  if (!named) return nested_implicit_loop_expansions(c, loop, body).has_value();
  if (ea) return true;
  std::set<NodeId> blocks;
  for (const auto& g : c.elab.instances) {
    if (nearest_construct(c, g.block) == loop) blocks.insert(g.block);
  }
  if (blocks.empty()) return false;
  return std::all_of(blocks.begin(), blocks.end(), [&](NodeId b) { return generated_block_is_structural(c, b); });
}

std::optional<sem::Type> generated_width_type(const Ctx& c, const Sig& s) {
  const sem::Symbol* sym = c.resolve_from(*s.decl, s.name);
  if (sym == nullptr || !c.symbol_matches(*sym, s)) return std::nullopt;
  if (sym->kind != sem::SymbolKind::Net && sym->kind != sem::SymbolKind::Variable && sym->kind != sem::SymbolKind::Port)
    return std::nullopt;
  return sym->ty;
}

}  // namespace

std::optional<NodeId> nearest_generate_decision(const Ctx& c, NodeId n) { return nearest_construct(c, n); }

bool generate_block_ancestors_are_explicitly_named(const Ctx& c, NodeId n) {
  for (auto p = c.parent(n); p; p = c.parent(*p)) {
    if (c.kind(*p) == K::GenerateBlock && !labeled(c, *p)) return false;
  }
  return true;
}

namespace {

std::optional<std::string> find_implicit_generate_name(const Ctx& c, NodeId construct) {
  const auto s = c.scopes().scope_of(construct);
  if (!s) return std::nullopt;
  std::vector<NodeId> counted;
  const auto all = c.tree().descendants(c.module);
  for (NodeId x : all) {
    if (!is_generate_construct(c.kind(x)) || c.scopes().scope_of(x) != s) continue;
    bool inner = false;
    for (auto p = c.parent(x); p && !inner; p = c.parent(*p)) {
      if (is_generate_construct(c.kind(*p)) && c.scopes().scope_of(*p) == s) inner = true;
    }
    if (!inner) counted.push_back(x);
  }
  std::sort(counted.begin(), counted.end());
  auto pos = std::find(counted.begin(), counted.end(), construct);
  if (pos == counted.end()) return std::nullopt;
  const std::size_t n = static_cast<std::size_t>(pos - counted.begin()) + 1;
  std::set<std::string, std::less<>> taken;
  for (const auto& [name, id] : c.scopes().scope(*s).symbols) taken.insert(name);
  for (NodeId x : all) {
    if (c.kind(x) != K::GenerateBlock) continue;
    const auto label = c.direct_ident(x);
    if (!label) continue;
    const auto p = c.parent(x);
    const auto bs = p && c.kind(*p) == K::GenerateFor ? c.scopes().scope_of(*p) : c.scopes().scope_of(x);
    if (bs == s) taken.insert(*label);
  }
  std::string digits = std::to_string(n);
  for (std::size_t guard = 0; guard <= taken.size(); ++guard) {
    std::string cand = "genblk" + digits;
    if (!taken.contains(cand)) return cand;
    digits = "0" + digits;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> implicit_generate_name(const Ctx& c, NodeId construct) {
  if (!is_generate_construct(c.kind(construct))) return std::nullopt;
  if (auto it = c.implicit_generate_names.find(construct); it != c.implicit_generate_names.end()) return it->second;
  auto name = find_implicit_generate_name(c, construct);
  c.implicit_generate_names.emplace(construct, name);
  return name;
}

std::optional<std::pair<NodeId, NodeId>> synthetic_loop_parent(const Ctx& c, NodeId n) {
  if (auto r = implicit_loop_parent(c, n)) return r;
  return direct_conditional_loop_parent(c, n);
}

std::optional<std::vector<Expansion>> implicit_loop_expansions(const Ctx& c, NodeId loop, NodeId body) {
  if (nested(c, loop)) return nested_implicit_loop_expansions(c, loop, body);
  const auto n = implicit_generate_name(c, loop);
  if (!n) return std::nullopt;
  const auto v = values_of(c, loop, {});
  const auto t = trips(c, loop);
  if (!v || !t || *t != v->values.size()) return std::nullopt;
  std::vector<Expansion> out;
  for (i128 x : v->values) out.push_back(Expansion{*n + "[" + dec(x) + "]", Env{{v->name, x}}});
  return out;
}

std::optional<std::vector<Expansion>> conditional_parent_loop_expansions(const Ctx& c, NodeId loop, NodeId body) {
  auto k = nearest_construct(c, loop);
  std::optional<NodeId> m;
  if (k && is_conditional(c.kind(*k))) {
    const auto sels = selections_of(c, *k);
    if (std::any_of(sels.begin(), sels.end(), [&](const sem::GenSelection* s) { return s->taken == loop; })) m = loop;
  }
  if (!m) {
    m = nearest_block(c, loop);
    if (!m) return std::nullopt;
    k = nearest_construct(c, *m);
    if (!k || !is_conditional(c.kind(*k))) return std::nullopt;
  }
  std::optional<std::string> name;
  if (labeled(c, body)) {
    name = c.direct_ident(body);
  } else {
    name = implicit_generate_name(c, loop);
    if (!name && *m == loop) name = "genblk1";
  }
  if (!name) return std::nullopt;
  std::vector<Env> envs;
  for (const auto* s : selections_of(c, *k)) {
    if (s->taken == m && std::find(envs.begin(), envs.end(), s->env) == envs.end()) envs.push_back(s->env);
  }
  if (envs.empty()) return std::nullopt;
  std::stable_sort(envs.begin(), envs.end(), env_less);
  std::vector<Expansion> out;
  for (const Env& e : envs) {
    const auto p = conditional_selection_prefix(c, *k, *m, e);
    if (!p) return std::nullopt;
    const auto v = values_of(c, loop, e);
    const auto t = trips_in(c, loop, e);
    if (!v || !t || *t != v->values.size()) return std::nullopt;
    for (i128 x : v->values) {
      Env inner = e;
      inner.emplace_back(v->name, x);
      out.push_back(Expansion{*p + "." + *name + "[" + dec(x) + "]", std::move(inner)});
    }
  }
  return out;
}

std::vector<Expansion> implicit_selection_expansions(const Ctx& c, NodeId k, NodeId arm) {
  const NodeId h = chain_head(c, k);
  std::optional<std::string> r = labeled(c, arm) ? c.direct_ident(arm) : implicit_generate_name(c, h);
  if (!r) return {};
  std::vector<Expansion> out;
  const auto lp = synthetic_loop_parent(c, k);
  const auto g = nearest_block(c, k);
  for (const auto* s : selections_of(c, k)) {
    if (s->taken != arm) continue;
    const Env& e = s->env;
    std::vector<const sem::GenInstance*> inst;
    for (const auto& gi : c.elab.instances) {
      if (gi.block == arm && gi.env == e) inst.push_back(&gi);
    }
    if (!nested(c, k)) {
      if (inst.empty()) out.push_back(Expansion{*r, e});
      continue;
    }
    if (inst.empty() && c.kind(arm) == K::InstanceDecl && g) {
      for (const auto& gi : c.elab.instances) {
        if (gi.block == *g && gi.env == e) inst.push_back(&gi);
      }
    }
    if (!g && !lp && !(h != k && e.empty())) continue;
    if (lp) {
      if (auto q = unique_loop_name(c, *lp, e)) out.push_back(Expansion{*q + "." + *r, e});
      continue;
    }
    const auto k2 = g ? nearest_construct(c, *g) : std::nullopt;
    if (g && k2) {
      if (auto p = conditional_selection_prefix(c, *k2, *g, e)) {
        out.push_back(Expansion{*p + "." + *r, e});
        continue;
      }
    }
    if (inst.size() == 1 && !inst.front()->path.empty()) {
      out.push_back(Expansion{inst.front()->path + "." + *r, e});
      continue;
    }
    if (g || h == k || !e.empty()) continue;
    out.push_back(Expansion{*r, e});
  }
  return out;
}

bool generated_signal(const Ctx& c, NodeId decl) {
  return direct_generate_signal_declaration(c, decl) ||
         (generated_signal_declaration(c, decl) && c.has_ancestor_kind(decl, {K::GenerateBlock}));
}

bool direct_generate_signal_declaration(const Ctx& c, NodeId decl) {
  if (!generated_signal_declaration(c, decl)) return false;
  for (auto p = c.parent(decl); p; p = c.parent(*p)) {
    if (c.kind(*p) == K::GenerateBlock) return false;
    if (is_generate_construct(c.kind(*p))) return true;
  }
  return false;
}

void decide_generates(Ctx& c) {
  for (NodeId n : c.tree().descendants(c.module)) {
    if (c.excluded.contains(n)) continue;
    const K k = c.kind(n);
    if (k == K::GenerateIf || k == K::GenerateCase) {
      auto why = k == K::GenerateIf ? decide_if(c, n) : decide_case(c, n);
      if (why) {
        c.unsupported("generate-connectivity", k == K::GenerateIf ? "generate-if" : "generate-case", *why, c.node_ref(n));
      } else {
        (k == K::GenerateIf ? c.accepted_ifs : c.accepted_cases).insert(n);
      }
    } else if (k == K::GenerateFor) {
      if (decide_for(c, n)) {
        c.accepted_fors.insert(n);
      } else {
        c.unsupported("generate-connectivity", "generate-for",
                      "v1 publishes only resolved named or exact top-level implicitly named generate-for bodies that "
                      "are begin/end blocks or direct instances and contain no generated local nets, assignments, or "
                      "processes",
                      c.node_ref(n));
      }
    }
  }
}

void generated_nets(Ctx& c) {
  for (const Sig& s : c.signals) {
    if (!s.decl) continue;
    const NodeId d = *s.decl;
    if (!generated_signal(c, d)) continue;
    if (c.excluded.contains(d)) continue;
    bool accepted = true;
    for (auto p = c.parent(d); p; p = c.parent(*p)) {
      const K k = c.kind(*p);
      if ((k == K::GenerateIf && !c.accepted_ifs.contains(*p)) || (k == K::GenerateFor && !c.accepted_fors.contains(*p)) ||
          (k == K::GenerateCase && !c.accepted_cases.contains(*p)))
        accepted = false;
    }
    if (!accepted) continue;
    std::vector<Expansion> list;
    const auto b = nearest_block(c, d);
    if (direct_generate_signal_declaration(c, d)) {
      list = implicit_selection_expansions(c, *nearest_construct(c, d), d);
    } else if (b && labeled(c, *b)) {
      for (const auto& g : c.elab.instances) {
        if (g.block == *b && !g.path.empty()) list.push_back(Expansion{g.path, g.env});
      }
    } else {
      const auto k = nearest_construct(c, d);
      if (!k) continue;
      if (is_conditional(c.kind(*k))) {
        list = implicit_selection_expansions(c, *k, *b);
      } else if (auto e = implicit_loop_expansions(c, *k, *b)) {
        list = std::move(*e);
      }
    }
    const SchematicSourceRef ref = c.source_ref(s.span);
    const std::string no_path = "generated signal `" + s.name + "` has no exact selected scope path";
    if (list.empty()) {
      c.unsupported("generated-net-path", "generated net", no_path, ref);
      continue;
    }
    const auto ty = generated_width_type(c, s);
    const auto w = ty ? ty->width() : sem::Width::unknown();
    if (!w.is_known()) {
      c.unsupported("generated-net-width", "generated net", "generated signal `" + s.name + "` has no exact packed width",
                    ref);
      continue;
    }
    for (const Expansion& e : list) {
      if (!e.name) {
        c.unsupported("generated-net-path", "generated net", no_path, ref);
        continue;
      }
      const std::string name = *e.name + "." + s.name;
      if (c.nets_by_name.contains(name)) {
        c.unsupported("ambiguous-generated-net", "generated net", "generated signal `" + name + "` is declared more than once",
                      ref);
        continue;
      }
      if (c.nets_by_name.size() > kMaxNets - 1) {
        c.unsupported("net-budget", "generated net", "v1 retains at most 65536 nets", ref);
        break;
      }
      c.nets_by_name.emplace(name, SchematicNet{net_id(c.top, name), name, w.bits(), ref});
    }
  }
}

}  // namespace quor_rtl_compiler::schematic::detail
