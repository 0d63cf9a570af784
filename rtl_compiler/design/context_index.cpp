// The walk over modules in context, and the index built from its events.
#include <algorithm>

#include "rtl_compiler/design/context.hpp"
#include "rtl_compiler/design/hierarchy.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::design::context {

using cst::NodeKind;

namespace {

struct SiteMeasured {
  source::PSpan span;
  Measurement result;
};
struct SiteDeadByDefault {
  source::PSpan span;
  bool live_in_context = false;
};
using Event = std::variant<SiteMeasured, SiteDeadByDefault>;

using SiteKey = std::pair<std::size_t, NodeId>;
using Bindings = std::vector<sem::InterfacePortBinding>;

struct DeclarationEntry {
  ElaborationCell own;
  std::shared_ptr<const std::vector<NodeId>> instances;
};

struct ProbeEntry {
  std::vector<sem::ParamOverride> overrides;
  Bindings bindings;
  std::shared_ptr<const sem::SemModel> model;
  std::shared_ptr<const sem::InstanceMetas> facts;
  ElaborationCell elaboration;
};

struct PortContractEntry {
  std::vector<sem::ParamOverride> overrides;
  Bindings bindings;
  std::shared_ptr<const std::vector<Port>> ports;
};

// The semantic view of a module in one context: a model, its interface
// instances, and the cell of the context's own elaboration (absent when the
// model was rebuilt over those instances).
struct ContextualSem {
  std::shared_ptr<const sem::SemModel> model;
  std::shared_ptr<const sem::InstanceMetas> facts;
  ElaborationCell* elaboration = nullptr;
};

bool same_binding(const sem::InterfacePortBinding& a, const sem::InterfacePortBinding& b) {
  return a.port == b.port && a.interface == b.interface && a.params == b.params && a.modport == b.modport &&
         a.view == b.view && a.scalar == b.scalar;
}

bool same_bindings(std::span<const sem::InterfacePortBinding> a, std::span<const sem::InterfacePortBinding> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_binding);
}

std::vector<BindingKey> binding_keys(std::span<const sem::InterfacePortBinding> bindings) {
  std::vector<BindingKey> out;
  for (const auto& b : bindings) out.push_back(BindingKey{b.port, b.interface, b.modport, b.params, b.scalar});
  return out;
}

std::optional<std::string> instantiated_name(const Target& t, NodeId decl) {
  return sem::direct_ident(*t.src, t.tokens(), t.tree(), decl);
}

bool compatible_generate_topology(const Target& t, const GenerateElaboration& own, const GenerateElaboration& ctx,
                                  const CandidateMap& candidates, const std::vector<NodeId>& decls) {
  auto same_blocks = [](const GenerateBlock& a, const GenerateBlock& b) {
    return a.path == b.path && a.env == b.env && a.block == b.block;
  };
  auto same_tables = [](const GenerateElaboration& a, const GenerateElaboration& b) {
    return a.trips == b.trips && a.trips_by_env == b.trips_by_env;
  };
  const bool same_instances = std::equal(own.instances.begin(), own.instances.end(), ctx.instances.begin(),
                                         ctx.instances.end(), same_blocks);
  if (own.excluded == ctx.excluded && own.excluded_roots == ctx.excluded_roots && same_instances &&
      same_tables(own, ctx)) {
    return true;
  }
  if (!same_tables(own, ctx)) return false;
  for (NodeId r : ctx.excluded_roots) {
    if (!std::binary_search(own.excluded_roots.begin(), own.excluded_roots.end(), r)) return false;
  }
  std::optional<NodeId> revived;
  for (NodeId d : decls) {
    if (hierarchy::in_dead_subtree(t.tree(), own, d) && !hierarchy::in_dead_subtree(t.tree(), ctx, d)) {
      if (revived) return false;
      revived = d;
    }
  }
  if (!revived || !candidates.contains(t.tree().node(*revived).span)) return false;
  const source::PSpan r = t.tree().node(*revived).span;
  auto inside = [&](NodeId n) {
    const source::PSpan s = t.tree().node(n).span;
    return s.unit == r.unit && s.start >= r.start && s.end <= r.end;
  };
  for (NodeId root : own.excluded_roots) {
    if (!std::binary_search(ctx.excluded_roots.begin(), ctx.excluded_roots.end(), root) && !inside(root)) return false;
  }
  for (const GenerateBlock& b : own.instances) {
    if (std::none_of(ctx.instances.begin(), ctx.instances.end(), [&](const GenerateBlock& c) { return same_blocks(b, c); })) {
      return false;
    }
  }
  for (const GenerateBlock& b : ctx.instances) {
    const bool known =
        std::any_of(own.instances.begin(), own.instances.end(), [&](const GenerateBlock& o) { return same_blocks(b, o); });
    if (!known && !inside(b.block)) return false;
  }
  return true;
}

class Walk {
 public:
  Walk(const DesignIndex& index, const CandidateMap& candidates, std::map<SiteKey, DeclarationEntry>& declarations,
       timing::StageTimings& timings, std::uint64_t budget)
      : index_(index), candidates_(candidates), declarations_(declarations), timings_(timings), budget_(budget) {
    // Interface views that only some context selects are elaborated into a
    // private copy of the world.
    if (index.iface_world != nullptr) world_ = *index.iface_world;
  }

  std::vector<Event> events;
  std::set<SiteKey> visited;
  ReasonMap reasons;
  std::set<std::string, std::less<>> dead_target_names;
  bool complete = true;
  std::uint64_t budget() const { return budget_; }

  void module(std::size_t unit, NodeId node, std::vector<sem::ParamOverride> overrides, Bindings bindings,
              std::uint32_t depth) {
    auto& tc = timings_.context_index;
    ++tc.recursive_walk.module_visits;
    if (!complete) return;
    if (budget_ == 0 || depth > kMaxWalkDepth) {
      complete = false;
      return;
    }
    --budget_;
    ContextKey key = ContextKey::make(unit, node, overrides, binding_keys(bindings));
    if (!active_.insert(key).second) {
      complete = false;
      return;
    }
    visited.insert({unit, node});
    visit(unit, node, key, overrides, bindings, depth);
    active_.erase(key);
  }

 private:
  const std::vector<NodeId>& instance_declarations(const Target& t, DeclarationEntry& entry) {
    auto& c = timings_.context_index.declaration_scan;
    ++c.requests;
    if (entry.instances) {
      ++c.cache_hits;
    } else {
      ++c.cache_misses;
      ++c.calls;
      entry.instances = timing::time_into(
          c.time, [&] { return std::make_shared<const std::vector<NodeId>>(declaration_scan(t.tree(), t.decl)); });
    }
    return *entry.instances;
  }

  // A build of the target's unit for this walk: the walk's interface world.
  sem::BuildContext build_context(const Target& t, std::span<const sem::ParamOverride> overrides) const {
    sem::BuildContext bc = t.build_context(overrides);
    bc.iface_world = &world_;
    bc.instance_meta = t.unit_index < world_.instances.size() ? &world_.instances[t.unit_index] : nullptr;
    return bc;
  }

  // The interface world or the view map grow when a context selects an
  // interface view that nothing elaborated before.
  std::pair<std::size_t, std::size_t> growth_mark() const { return {world_.structs.size(), views_.size()}; }

  // The interface instances of a module under one model, with their views.
  sem::InstanceMetas contextual_instances(const Target& t, const sem::SemView& view) {
    sem::InstanceMetas facts;
    const sem::IfaceWorld* world = &world_;
    DeclarationEntry& entry = declarations_[{t.unit_index, t.decl}];
    for (NodeId d : instance_declarations(t, entry)) {
      auto name = sem::direct_ident(*t.src, t.tokens(), t.tree(), d);
      const sem::Interface* iface = name ? world->get(*name) : nullptr;
      if (iface == nullptr) continue;
      auto values = sem::iface::fold_overrides(view, d, iface->params);
      if (!values) continue;
      std::optional<sem::StructId> found;
      if (auto it = views_.find({*name, *values}); it != views_.end()) {
        found = it->second;
      } else {
        found = world->exact_instance_view(*name, *values);
      }
      if (!found) {
        Resolution r = index_.resolve(*name);
        if (r.kind == Resolution::Kind::Interface) {
          const Target& i = *r.target;
          found = sem::iface::elaborate_target(*i.src, i.tokens(), i.tree(), i.decl, world_.structs, *values,
                                               *i.packages);
        }
      }
      if (!found) continue;
      views_.emplace(std::pair{*name, *values}, *found);
      for (NodeId item : sem::child_nodes(t.tree(), d)) {
        if (t.tree().node(item).kind != NodeKind::InstanceItem) continue;
        facts[item] = sem::InterfaceInstanceMeta{*name, *values, *found, !is_instance_array(t.tree(), item)};
      }
    }
    return facts;
  }

  std::optional<ContextualSem> contextual_sem(const ContextKey& key, const Target& t,
                                              std::span<const sem::ParamOverride> overrides,
                                              std::span<const sem::InterfacePortBinding> bindings) {
    if (overrides.empty() && bindings.empty()) return std::nullopt;
    auto& tc = timings_.context_index;
    auto& list = probes_[key];
    ProbeEntry* entry = nullptr;
    for (ProbeEntry& e : list) {
      if (same_overrides(e.overrides, overrides) && same_bindings(e.bindings, bindings)) entry = &e;
    }
    sem::BuildContext bc = build_context(t, overrides);
    bc.port_bindings.assign(bindings.begin(), bindings.end());
    if (entry != nullptr) {
      ++tc.probe_build.cache_hits;
    } else {
      ++tc.probe_build.cache_misses;
      auto model = timing::time_into(tc.probe_build.time, [&] {
        return std::make_shared<const sem::SemModel>(sem::build_inner(*t.src, t.tokens(), t.tree(), bc, *t.packages));
      });
      ++tc.probe_build.calls;
      list.push_back(ProbeEntry{std::vector<sem::ParamOverride>(overrides.begin(), overrides.end()),
                                Bindings(bindings.begin(), bindings.end()), std::move(model), nullptr, nullptr});
      entry = &list.back();
    }
    ++tc.instances.requests;
    std::shared_ptr<const sem::InstanceMetas> facts = entry->facts;
    std::shared_ptr<const sem::SemModel> probe = entry->model;
    bool stored = true;
    if (facts) {
      ++tc.instances.cache_hits;
    } else {
      ++tc.instances.cache_misses;
      const sem::SemView view = probe->view(*t.src, t.tokens(), t.tree());
      const auto mark = growth_mark();
      facts = timing::time_into(
          tc.instances.time, [&] { return std::make_shared<const sem::InstanceMetas>(contextual_instances(t, view)); });
      ++tc.instances.calls;
      if (growth_mark() == mark) {
        entry->facts = facts;
      } else {
        // Models built before the world grew may miss its new views.
        probes_.clear();
        stored = false;
      }
    }
    if (!facts->empty()) {
      // Member selection on the context's interface instances sees the views
      // that this context's parameters select.
      bc.instance_meta = facts.get();
      auto model = timing::time_into(tc.nonempty_overlay_rebuild.time, [&] {
        return std::make_shared<const sem::SemModel>(sem::build_inner(*t.src, t.tokens(), t.tree(), bc, *t.packages));
      });
      ++tc.nonempty_overlay_rebuild.calls;
      return ContextualSem{std::move(model), std::move(facts), nullptr};
    }
    return ContextualSem{std::move(probe), std::move(facts), stored ? &entry->elaboration : nullptr};
  }

  void incomplete_with(const std::vector<NodeId>& decls, const Target& t, const GenerateElaboration& e) {
    for (NodeId d : decls) {
      const source::PSpan span = t.tree().node(d).span;
      if (!candidates_.contains(span)) continue;
      auto& list = reasons[span];
      list.insert(list.end(), e.gaps.begin(), e.gaps.end());
    }
    complete = false;
  }

  void visit(std::size_t unit, NodeId node, const ContextKey& key, const std::vector<sem::ParamOverride>& overrides,
             const Bindings& bindings, std::uint32_t depth) {
    auto& tc = timings_.context_index;
    const Target t = index_.target_of(Site{unit, node});
    std::optional<ContextualSem> csem = contextual_sem(key, t, overrides, bindings);
    const sem::SemModel& model = csem ? *csem->model : t.model();
    auto elaborate = [&](const sem::SemModel& m) {
      return [&t, &m] { return elaborate_generate(*t.src, t.tokens(), t.tree(), m, t.decl); };
    };

    DeclarationEntry& entry = declarations_[{unit, node}];
    auto& sel = tc.selected_elaboration;
    ++sel.requests;
    std::shared_ptr<const GenerateElaboration> selected, ordinary;
    if (csem) {
      if (csem->elaboration != nullptr) {
        selected = cached_elaboration(*csem->elaboration, elaborate(model), sel.time, sel.calls, sel.cache_hits,
                                      sel.cache_misses);
      } else {
        ++sel.cache_bypasses;
        selected = timing::time_into(sel.time,
                                     [&] { return std::make_shared<const GenerateElaboration>(elaborate(model)()); });
        ++sel.calls;
      }
      auto& ord = tc.ordinary_elaboration;
      ++ord.requests;
      ordinary = cached_elaboration(entry.own, elaborate(t.model()), ord.time, ord.calls, ord.cache_hits,
                                    ord.cache_misses);
    } else {
      selected = cached_elaboration(entry.own, elaborate(t.model()), sel.time, sel.calls, sel.cache_hits,
                                    sel.cache_misses);
    }
    const std::vector<NodeId>& decls = instance_declarations(t, entry);
    if (!selected->complete) return incomplete_with(decls, t, *selected);
    if (ordinary && !ordinary->complete) return incomplete_with(decls, t, *ordinary);
    if (ordinary && !compatible_generate_topology(t, *ordinary, *selected, candidates_, decls)) {
      complete = false;
      return;
    }

    const GenerateElaboration& by_default = ordinary ? *ordinary : *selected;
    for (NodeId d : decls) {
      const source::PSpan span = t.tree().node(d).span;
      if (!candidates_.contains(span) || !hierarchy::in_dead_subtree(t.tree(), by_default, d)) continue;
      events.push_back(SiteDeadByDefault{span, !hierarchy::in_dead_subtree(t.tree(), *selected, d)});
    }

    const Parent parent{t, key, model, overrides, bindings, csem ? csem->facts : nullptr};
    for (NodeId d : decls) {
      auto name = instantiated_name(t, d);
      if (!name) continue;
      if (hierarchy::in_dead_subtree(t.tree(), *selected, d)) {
        if (index_.modules.contains(*name)) dead_target_names.insert(*name);
        continue;
      }
      auto envs = timing::time_into(tc.generate_environments.time,
                                    [&] { return hierarchy::generate_environments(t, *selected, d); });
      ++tc.generate_environments.calls;
      auto* list = std::get_if<std::vector<hierarchy::Environment>>(&envs);
      if (list == nullptr || list->empty()) {
        complete = false;
        return;
      }
      for (const hierarchy::Environment& env : *list) {
        if (!child(parent, d, *name, env, depth + 1)) return;
      }
    }
  }

  // The instantiating module in its context.
  struct Parent {
    const Target& t;
    const ContextKey& key;
    const sem::SemModel& model;
    const std::vector<sem::ParamOverride>& overrides;
    const Bindings& bindings;
    std::shared_ptr<const sem::InstanceMetas> facts;
  };

  // The child's port contract in one context, through the port-contract cache.
  std::optional<std::shared_ptr<const std::vector<Port>>> child_ports(const Target& c,
                                                                      const std::vector<sem::ParamOverride>& overrides,
                                                                      const Bindings& bindings, Suppression* gap) {
    auto& pc = timings_.context_index.ports;
    const ContextKey key = ContextKey::make(c.unit_index, c.decl, overrides, binding_keys(bindings));
    if (auto it = port_contracts_.find(key); it != port_contracts_.end()) {
      for (const PortContractEntry& e : it->second) {
        if (same_overrides(e.overrides, overrides) && same_bindings(e.bindings, bindings)) {
          ++pc.cache_hits;
          return e.ports;
        }
      }
    }
    ++pc.cache_misses;
    const auto mark = growth_mark();
    PortsOr ports = timing::time_into(pc.time, [&]() -> PortsOr {
      if (bindings.empty()) {
        if (overrides.empty()) return c.ports_with_sem(c.model());
        return c.ports_with_sem(
            sem::build_inner(*c.src, c.tokens(), c.tree(), build_context(c, overrides), *c.packages));
      }
      auto csem = contextual_sem(key, c, overrides, bindings);
      return c.ports_with_sem(csem ? *csem->model : c.model());
    });
    ++pc.calls;
    // Contracts read before the world grew may miss its new views.
    if (growth_mark() != mark) port_contracts_.clear();
    if (auto* g = std::get_if<Suppression>(&ports)) {
      if (gap != nullptr) *gap = *g;
      return std::nullopt;
    }
    auto shared = std::make_shared<const std::vector<Port>>(std::move(std::get<std::vector<Port>>(ports)));
    port_contracts_[key].push_back(PortContractEntry{overrides, bindings, shared});
    return shared;
  }

  // One item measured through the child's dependent generic contract.
  Measurement measure_through_contract(const Parent& p, const sem::SemView& view, NodeId item, const Target& c,
                                       const std::string& name, const DependentGenericContract& contract,
                                       const std::vector<sem::ParamOverride>& child_overrides,
                                       const Bindings& item_bindings) {
    const Measurement unknown = Suppression::with_detail(reason::kConnectionWidthUnknown, contract.port);
    const cst::Cst& tree = p.t.tree();
    if (!contract.exact) return unknown;
    auto list = tree.first_child_of(item, NodeKind::PortConnList);
    if (!list || conn_list_shape(*view.src, *view.tokens, tree, *list)) return unknown;
    std::optional<NodeId> iface_actual, port_actual;
    int iface_count = 0, port_count = 0;
    for (NodeId conn : sem::child_nodes(tree, *list)) {
      if (tree.node(conn).kind != NodeKind::PortConnNamed) continue;
      auto pname = sem::direct_ident(*view.src, *view.tokens, tree, conn);
      if (!pname) continue;
      const auto exprs = sem::child_exprs(tree, conn);
      const std::optional<NodeId> plain = exprs.size() == 1 && tree.node(exprs[0]).kind == NodeKind::NameRef
                                              ? std::optional<NodeId>(exprs[0])
                                              : std::nullopt;
      if (*pname == contract.interface_port) {
        ++iface_count;
        iface_actual = plain;
      } else if (*pname == contract.port) {
        ++port_count;
        port_actual = plain;
      }
    }
    if (iface_count != 1 || port_count != 1 || !iface_actual || !port_actual) return unknown;
    auto iface_sym = sem::width::resolve_name(view, *iface_actual);
    auto port_sym = sem::width::resolve_name(view, *port_actual);
    if (!iface_sym || !port_sym) return unknown;
    const sem::SymbolKind ik = view.scopes->symbol(*iface_sym).kind;
    if (ik != sem::SymbolKind::InterfacePort && ik != sem::SymbolKind::InterfaceInstance) return unknown;
    bool exact = false;
    if (contract.dir == Dir::Output) {
      exact = exact_module_wire_actual(p.t, *port_actual) || exact_ansi_output_wire_port_actual(p.t, *port_actual);
    } else if (contract.dir == Dir::Input) {
      exact = view.scopes->symbol(*port_sym).ty.width().is_known();
    }
    if (!dependent_binding_proven(contract, item_bindings, world_, exact)) return unknown;
    Suppression gap;
    auto ports = child_ports(c, child_overrides, item_bindings, &gap);
    if (!ports) return gap;
    return measure_instance_item(view, item, name, **ports);
  }

  // One child instance declaration in one environment; false once the walk
  // is incomplete.
  bool child(const Parent& p, NodeId d, const std::string& name, const hierarchy::Environment& env,
             std::uint32_t child_depth) {
    auto& tc = timings_.context_index;
    Resolution r = index_.resolve(name);
    switch (r.kind) {
      case Resolution::Kind::NotGiven: return true;
      case Resolution::Kind::ModuleDeclaredTwice:
      case Resolution::Kind::InterfaceDeclaredTwice: complete = false; return false;
      case Resolution::Kind::Module:
      case Resolution::Kind::Interface: break;
    }
    ++tc.child_contract.calls;
    return timing::time_into(tc.child_contract.time, [&] {
      const Target c = timing::time_into(tc.target_lookup.time, [&] { return *r.target; });
      ++tc.target_lookup.calls;
      sem::SemView view = p.model.view(*p.t.src, p.t.tokens(), p.t.tree());
      view.overrides = env.bindings;
      ChildOverrides folded =
          cached_child_overrides(child_overrides_, p.key, p.overrides, binding_keys(p.bindings), env.bindings, d,
                                 c.unit_index, c.decl, view, c, timings_);
      if (std::holds_alternative<Suppression>(folded)) {
        complete = false;
        return false;
      }
      const std::vector<sem::ParamOverride>& child_overrides = *std::get<SharedOverrides>(folded);
      auto ports = child_ports(c, child_overrides, {}, nullptr);
      if (!ports) {
        complete = false;
        return false;
      }
      const source::PSpan span = p.t.tree().node(d).span;
      std::optional<DependentGenericContract> contract;
      std::optional<Measurement> accumulated;
      if (candidates_.contains(span)) {
        contract = dependent_generic_contract(c, world_);
        if (!contract) {
          Measurement m = timing::time_into(tc.width_measurement.time,
                                            [&] { return measure_instance(index_, view, d, name); });
          ++tc.width_measurement.calls;
          events.push_back(SiteMeasured{span, std::move(m)});
        } else {
          accumulated = std::vector<WidthFinding>{};
        }
      }
      const BindingContext bc{view, p.t.unit_index, p.bindings, &world_, p.facts.get()};
      for (NodeId item : sem::child_nodes(p.t.tree(), d)) {
        if (p.t.tree().node(item).kind != NodeKind::InstanceItem) continue;
        if (is_instance_array(p.t.tree(), item)) {
          complete = false;
          return false;
        }
        Bindings item_bindings = timing::time_into(tc.binding_resolution.time,
                                                   [&] { return bindings_for_item(bc, item, c, **ports); });
        ++tc.binding_resolution.calls;
        if (contract && accumulated && std::holds_alternative<std::vector<WidthFinding>>(*accumulated)) {
          Measurement m = measure_through_contract(p, view, item, c, name, *contract, child_overrides, item_bindings);
          if (auto* f = std::get_if<std::vector<WidthFinding>>(&m)) {
            auto& acc = std::get<std::vector<WidthFinding>>(*accumulated);
            acc.insert(acc.end(), f->begin(), f->end());
          } else {
            accumulated = std::move(m);
          }
        }
        module(c.unit_index, c.decl, child_overrides, std::move(item_bindings), child_depth);
        if (!complete) return false;
      }
      if (contract && accumulated) {
        if (auto* f = std::get_if<std::vector<WidthFinding>>(&*accumulated)) {
          std::stable_sort(f->begin(), f->end());
          f->erase(std::unique(f->begin(), f->end()), f->end());
        }
        events.push_back(SiteMeasured{span, std::move(*accumulated)});
      }
      return true;
    });
  }

  const DesignIndex& index_;
  const CandidateMap& candidates_;
  std::map<SiteKey, DeclarationEntry>& declarations_;
  timing::StageTimings& timings_;
  std::uint64_t budget_;
  std::unordered_set<ContextKey, ContextKeyHash> active_;
  std::unordered_map<ContextKey, std::vector<ProbeEntry>, ContextKeyHash> probes_;
  std::unordered_map<ContextKey, std::vector<PortContractEntry>, ContextKeyHash> port_contracts_;
  std::map<std::pair<std::string, sem::ParamValues>, sem::StructId> views_;
  sem::IfaceWorld world_;
  ChildOverrideCache child_overrides_;
};


bool any_token(const DesignIndex& index, std::initializer_list<lex::KeywordCode> kws) {
  for (const UnitFront& u : index.units) {
    for (const lex::Token& tok : u.tokens.tokens) {
      for (lex::KeywordCode k : kws) {
        if (tok.is_kw(k)) return true;
      }
    }
  }
  return false;
}

bool design_gates_fail(const DesignIndex& index, const InterfaceNames& interfaces) {
  for (const auto& [name, sites] : index.modules) {
    if (sites.size() > 1) return true;
    if (interfaces.names.contains(name) || interfaces.declared_twice.contains(name)) return true;
  }
  if (!index.interfaces_declared_twice.empty()) return true;
  if (any_token(index, {lex::kw::kBind, lex::kw::kDefparam})) return true;
  for (const auto& [_, sites] : index.interfaces) {
    for (const Site& s : sites) {
      if (has_generate(index.target_of(s))) return true;
    }
  }
  return false;
}

std::vector<std::string> roots_of(const DesignIndex& index) {
  std::set<std::string, std::less<>> instantiated;
  for (const auto* table : {&index.modules, &index.interfaces}) {
    for (const auto& [_, sites] : *table) {
      for (const Site& s : sites) {
        const Target t = index.target_of(s);
        for (NodeId d : declaration_scan(t.tree(), t.decl)) {
          if (auto n = instantiated_name(t, d)) instantiated.insert(std::move(*n));
        }
      }
    }
  }
  std::vector<std::string> roots;
  for (const auto& [name, _] : index.modules) {
    if (!instantiated.contains(name)) roots.push_back(name);
  }
  return roots;
}

void sort_unique(std::vector<Suppression>& list) {
  std::stable_sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

std::set<std::pair<std::size_t, NodeId>> dead_target_closure(const DesignIndex& index,
                                                              std::set<std::string, std::less<>> names) {
  std::set<std::pair<std::size_t, NodeId>> out;
  std::set<std::string, std::less<>> seen;
  while (!names.empty()) {
    std::string n = std::move(names.extract(names.begin()).value());
    if (!seen.insert(n).second) continue;
    Resolution r = index.resolve(n);
    if (!r.target) continue;
    out.insert({r.target->unit_index, r.target->decl});
    for (NodeId d : declaration_scan(r.target->tree(), r.target->decl)) {
      auto child = instantiated_name(*r.target, d);
      if (child && index.modules.contains(*child)) names.insert(std::move(*child));
    }
  }
  return out;
}

ContextIndex ContextIndex::blocked_with(const CandidateMap& candidates, const ReasonMap& reasons) {
  ContextIndex out;
  for (const auto& [span, fallback] : candidates) {
    std::vector<Suppression> list;
    if (auto it = reasons.find(span); it != reasons.end() && !it->second.empty()) {
      list = it->second;
      sort_unique(list);
    } else {
      list.push_back(fallback);
    }
    out.verdicts.emplace(span, WidthsUnknown{std::move(list)});
  }
  return out;
}

ContextIndex ContextIndex::blocked(const CandidateMap& candidates) { return blocked_with(candidates, {}); }

bool ContextIndex::contains_context_live_span(const source::PSpan& s) const {
  return std::any_of(context_live_spans.begin(), context_live_spans.end(), [&](const source::PSpan& l) {
    return l.unit == s.unit && l.start <= s.start && s.end <= l.end;
  });
}

const ContextualWidthVerdict* ContextIndex::verdict(const source::PSpan& span) const {
  auto it = verdicts.find(span);
  return it == verdicts.end() ? nullptr : &it->second;
}

ContextIndex ContextIndex::build(const DesignIndex& index, timing::StageTimings& timings) {
  const InterfaceNames interfaces = interface_names_of(index);
  auto& tc = timings.context_index;
  ++tc.candidate_scan.calls;
  CandidateScan scan = timing::time_into(tc.candidate_scan.time, [&] { return candidate_sites(index, interfaces); });
  tc.candidate_scan.poison_requests += scan.poison_requests;
  tc.candidate_scan.poison_builds += scan.poison_builds;
  tc.candidate_scan.poison_skips_no_direct_interface += scan.poison_skips_no_direct_interface;
  const CandidateMap& candidates = scan.candidates;
  if (candidates.empty()) return ContextIndex{};
  if (design_gates_fail(index, interfaces)) return blocked(candidates);

  struct Aggregate {
    std::vector<const Measurement*> results;
    bool live_somewhere = false;
    bool dead_somewhere = false;
  };
  std::map<std::tuple<source::UnitId, std::uint32_t, std::uint32_t>, std::pair<source::PSpan, Aggregate>> aggregates;
  std::vector<std::vector<Event>> all_events;
  std::set<std::pair<std::size_t, NodeId>> covered;
  std::set<std::string, std::less<>> dead_names;
  std::map<SiteKey, DeclarationEntry> declarations;
  std::uint64_t budget = kVisitBudget;

  for (const std::string& root : roots_of(index)) {
    const auto& sites = index.modules.find(root)->second;
    if (sites.size() != 1) return blocked(candidates);
    ++tc.recursive_walk.root_calls;
    Walk walk(index, candidates, declarations, timings, budget);
    timing::time_into(tc.recursive_walk.time,
                      [&] { walk.module(sites[0].unit, sites[0].node, {}, {}, 0); });
    if (!walk.complete) return blocked_with(candidates, walk.reasons);
    budget = walk.budget();
    covered.insert(walk.visited.begin(), walk.visited.end());
    dead_names.insert(walk.dead_target_names.begin(), walk.dead_target_names.end());
    all_events.push_back(std::move(walk.events));
  }
  for (const std::vector<Event>& events : all_events) {
    for (const Event& e : events) {
      if (const auto* m = std::get_if<SiteMeasured>(&e)) {
        auto& [span, agg] = aggregates[{m->span.unit, m->span.start, m->span.end}];
        span = m->span;
        agg.results.push_back(&m->result);
      } else {
        const auto& d = std::get<SiteDeadByDefault>(e);
        auto& [span, agg] = aggregates[{d.span.unit, d.span.start, d.span.end}];
        span = d.span;
        (d.live_in_context ? agg.live_somewhere : agg.dead_somewhere) = true;
      }
    }
  }
  const auto closure = dead_target_closure(index, std::move(dead_names));
  covered.insert(closure.begin(), closure.end());
  for (const auto& [_, sites] : index.modules) {
    for (const Site& s : sites) {
      if (!covered.contains({s.unit, s.node})) return blocked(candidates);
    }
  }

  ContextIndex out = blocked(candidates);
  for (const auto& [_, entry] : aggregates) {
    const auto& [span, agg] = entry;
    auto cand = candidates.find(span);
    if (cand == candidates.end()) continue;
    std::vector<Suppression> reasons;
    const std::vector<WidthFinding>* first = nullptr;
    bool disagree = false;
    for (const Measurement* r : agg.results) {
      if (const auto* gap = std::get_if<Suppression>(r)) {
        reasons.push_back(*gap);
      } else if (first == nullptr) {
        first = &std::get<std::vector<WidthFinding>>(*r);
      } else if (*first != std::get<std::vector<WidthFinding>>(*r)) {
        disagree = true;
      }
    }
    if (!reasons.empty()) {
      sort_unique(reasons);
      out.verdicts[span] = WidthsUnknown{std::move(reasons)};
    } else if (first == nullptr || disagree) {
      out.verdicts[span] = WidthsUnknown{{cand->second}};
    } else {
      out.verdicts[span] = WidthsKnown{*first};
    }
    if (agg.live_somewhere && !agg.dead_somewhere) out.context_live_spans.insert(span);
  }
  return out;
}

}  // namespace quor_rtl_compiler::design::context
