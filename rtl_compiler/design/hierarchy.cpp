#include "rtl_compiler/design/hierarchy.hpp"

#include <algorithm>

#include "base/num/checked.hpp"
#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::design::hierarchy {

using cst::NodeKind;

namespace {

using Paths = std::set<std::string, std::less<>>;

bool is_generate_construct(NodeKind k) {
  return k == NodeKind::GenerateIf || k == NodeKind::GenerateFor || k == NodeKind::GenerateCase;
}

bool under_class(const cst::Cst& tree, NodeId n) {
  for (auto p = tree.node(n).parent_id(); p; p = tree.node(*p).parent_id()) {
    if (tree.node(*p).kind == NodeKind::ClassDecl) return true;
  }
  return false;
}

// Instance declarations below a declaration, outside classes, in source order.
std::vector<NodeId> instance_declarations(const cst::Cst& tree, NodeId decl) {
  std::vector<NodeId> out;
  for (NodeId n : tree.descendants(decl)) {
    if (tree.node(n).kind == NodeKind::InstanceDecl && !under_class(tree, n)) out.push_back(n);
  }
  return out;
}

// The text of the node's first direct identifier token.
std::optional<std::string> first_ident(const source::SourceMap& src, const lex::TokenStream& tokens,
                                       const cst::Cst& tree, NodeId n) {
  return sem::direct_ident(src, tokens, tree, n);
}

std::vector<HierarchyParam> params_of(std::span<const sem::ParamOverride> overrides) {
  std::vector<HierarchyParam> out;
  for (const sem::ParamOverride& o : overrides) {
    // A parameter elaborated unknown has no value to show; the node's gap
    // names it.
    if (is_opaque_override(o)) continue;
    HierarchyParam p;
    p.name = o.name;
    if (o.member_values.empty()) {
      p.scalar = o.value;
    } else {
      p.struct_members = o.member_values;
    }
    out.push_back(std::move(p));
  }
  return out;
}

std::string join_path(std::string_view parent, std::string_view prefix, std::string_view item) {
  std::string out;
  for (std::string_view part : {parent, prefix, item}) {
    if (part.empty()) continue;
    if (!out.empty()) out += '.';
    out += part;
  }
  return out;
}

// The cache entry of one specialisation, made on first need.
SpecializedSemCacheEntry& specialization(WalkContext& ctx, const std::string& key, const std::string& module,
                                         std::span<const sem::ParamOverride> overrides, const Target& t) {
  auto& list = ctx.specializations[key];
  for (SpecializedSemCacheEntry& e : list) {
    if (e.tree == &t.tree() && e.decl == t.decl && e.module == module && same_overrides(e.overrides, overrides)) {
      return e;
    }
  }
  SpecializedSemCacheEntry e;
  e.module = module;
  e.overrides.assign(overrides.begin(), overrides.end());
  e.tree = &t.tree();
  e.decl = t.decl;
  list.push_back(std::move(e));
  return list.back();
}

struct NodeBuilder {
  const DesignIndex& index;
  const Target& target;
  WalkContext& ctx;
  std::uint32_t depth;
  const sem::SemModel* model = nullptr;
  std::shared_ptr<const GenerateElaboration> elaboration;
  HierarchyNode node;
  Paths child_paths;
  bool stopped = false;

  NodeBuilder(const DesignIndex& i, const Target& d, WalkContext& c, std::uint32_t dep)
      : index(i), target(d), ctx(c), depth(dep) {}

  // Gap children for every item; false once the budget is gone.
  bool gap_items(const std::vector<std::pair<NodeId, std::string>>& items, const Environment& env,
                 const std::string& module, const Suppression& gap) {
    for (const auto& [item, name] : items) {
      if (!push_gap_child(node, child_paths, ctx, join_path(node.path, env.prefix, name), module, name, gap)) {
        return false;
      }
    }
    return true;
  }

  void instance(NodeId decl) {
    const cst::Cst& tree = target.tree();
    if (in_dead_subtree(tree, *elaboration, decl)) return;
    auto module = first_ident(*target.src, target.tokens(), tree, decl);
    if (!module) return;
    auto envs = generate_environments(target, *elaboration, decl);
    if (auto* gaps = std::get_if<std::vector<Suppression>>(&envs)) {
      node.gaps.insert(node.gaps.end(), gaps->begin(), gaps->end());
      return;
    }
    std::vector<std::pair<NodeId, std::string>> items;
    for (NodeId c : sem::child_nodes(tree, decl)) {
      if (tree.node(c).kind != NodeKind::InstanceItem) continue;
      if (auto name = first_ident(*target.src, target.tokens(), tree, c)) items.emplace_back(c, std::move(*name));
    }
    for (const Environment& env : std::get<std::vector<Environment>>(envs)) {
      if (ctx.exhausted) {
        stopped = true;
        return;
      }
      Resolution r = index.resolve(*module);
      if (r.kind == Resolution::Kind::NotGiven || r.kind == Resolution::Kind::ModuleDeclaredTwice ||
          r.kind == Resolution::Kind::InterfaceDeclaredTwice) {
        const Suppression gap = Suppression::plain(r.kind == Resolution::Kind::NotGiven
                                                       ? design::reason::kNotGiven
                                                       : design::reason::kDeclaredTwice);
        if (!gap_items(items, env, *module, gap)) {
          stopped = true;
          return;
        }
        continue;
      }
      sem::SemView view = model->view(*target.src, target.tokens(), tree);
      view.overrides = env.bindings;
      // An override that does not fold leaves its parameter unknown in the
      // child, which is still elaborated, and is named among its gaps: the
      // hierarchy below it is not lost.
      std::vector<std::string> unfolded;
      OverridesOr folded = overrides_of_lenient(view, decl, *r.target, unfolded);
      if (auto* gap = std::get_if<Suppression>(&folded)) {
        if (!gap_items(items, env, *module, *gap)) {
          stopped = true;
          return;
        }
        continue;
      }
      const auto& overrides = std::get<std::vector<sem::ParamOverride>>(folded);
      const std::string key = specialization_key(*module, overrides);
      for (const auto& [item, name] : items) {
        const std::string path = join_path(node.path, env.prefix, name);
        std::optional<Suppression> gap;
        if (is_instance_array(tree, item)) {
          gap = Suppression::plain(reason::kInstanceArray);
        } else if (ctx.active_keys.contains(key)) {
          gap = Suppression::with_detail(reason::kCycle, key);
        } else if (depth > kMaxDepth - 1) {
          gap = Suppression::plain(design::reason::kDepthLimit);
        }
        if (gap) {
          if (!push_gap_child(node, child_paths, ctx, path, *module, name, std::move(*gap))) {
            stopped = true;
            return;
          }
          continue;
        }
        switch (reserve_child(node, child_paths, ctx, path)) {
          case Reserve::Collision: continue;
          case Reserve::BudgetExhausted: stopped = true; return;
          case Reserve::Reserved: break;
        }
        ctx.active_keys.insert(key);
        HierarchyNode child = elaborate_node(index, *r.target, path, name, overrides, depth + 1, ctx);
        ctx.active_keys.erase(key);
        if (!unfolded.empty()) {
          for (const std::string& formal : unfolded) {
            child.gaps.push_back(Suppression::with_detail(design::reason::kOverrideNotFolded, formal));
          }
          sort_gaps(child.gaps);
        }
        node.children.push_back(std::move(child));
      }
    }
  }
};

}  // namespace

void sort_gaps(std::vector<Suppression>& gaps) {
  std::sort(gaps.begin(), gaps.end());
  gaps.erase(std::unique(gaps.begin(), gaps.end()), gaps.end());
}

std::string specialization_key(std::string_view module, std::span<const sem::ParamOverride> overrides) {
  std::string key(module);
  for (const sem::ParamOverride& o : overrides) {
    key += '|';
    key += o.name;
    key += '=';
    if (o.member_values.empty()) {
      if (o.value) key += quor_base::num::to_decimal(*o.value);
    } else {
      for (const auto& [m, v] : o.member_values) {
        key += m;
        key += ':';
        key += quor_base::num::to_decimal(v);
        key += ',';
      }
    }
  }
  return key;
}

bool in_dead_subtree(const cst::Cst& tree, const GenerateElaboration& elaboration, NodeId node) {
  if (elaboration.excluded.empty()) return false;
  for (std::optional<NodeId> n = node; n; n = tree.node(*n).parent_id()) {
    if (elaboration.excluded.contains(*n)) return true;
  }
  return false;
}

std::variant<std::vector<Environment>, std::vector<Suppression>> generate_environments(
    const Target& decl, const GenerateElaboration& elaboration, NodeId instance_decl) {
  const cst::Cst& tree = decl.tree();
  const source::PSpan at = tree.node(instance_decl).span;
  std::vector<const GenerateBlock*> holding;
  std::uint64_t smallest = UINT64_MAX;
  for (const GenerateBlock& b : elaboration.instances) {
    const source::PSpan s = tree.node(b.block).span;
    if (s.unit != at.unit || s.start > at.start || s.end < at.end) continue;
    const std::uint64_t extent = s.end >= s.start ? s.end - s.start : 0;
    if (extent < smallest) {
      smallest = extent;
      holding.clear();
    }
    if (extent == smallest) holding.push_back(&b);
  }
  if (!holding.empty()) {
    std::vector<Environment> out;
    for (const GenerateBlock* b : holding) out.push_back(Environment{b->path, b->env});
    return out;
  }
  bool in_loop = false;
  for (auto p = tree.node(instance_decl).parent_id(); p; p = tree.node(*p).parent_id()) {
    const NodeKind k = tree.node(*p).kind;
    if (is_generate_construct(k) && !elaboration.complete) return elaboration.gaps;
    in_loop = in_loop || k == NodeKind::GenerateFor;
  }
  if (in_loop) {
    return std::vector<Suppression>{Suppression::with_detail(reason::kGenerateShape,
                                                             std::string(reason::kNoGenvarEnvironment))};
  }
  return std::vector<Environment>{Environment{}};
}

std::pair<std::vector<HierarchyPort>, std::vector<Suppression>> hierarchy_ports(const Target& target,
                                                                               const sem::SemModel& model) {
  PortsOr contract = target.ports_with_sem(model);
  if (auto* ports = std::get_if<std::vector<Port>>(&contract)) {
    std::vector<HierarchyPort> out;
    for (const Port& p : *ports) out.push_back(HierarchyPort{p.name, p.width, p.sizeless});
    return {std::move(out), {}};
  }
  Suppression gap = std::get<Suppression>(std::move(contract));
  // A module written without a port list has no ports, which is no gap.
  if (gap.reason == design::reason::kPortListShape) {
    auto header = target.tree().first_child_of(target.decl, NodeKind::ModuleHeader);
    if (header && !target.tree().first_child_of(*header, NodeKind::PortList)) return {};
  }
  return {{}, {std::move(gap)}};
}

Reserve reserve_child(HierarchyNode& parent, Paths& child_paths, WalkContext& ctx, const std::string& path) {
  if (!child_paths.insert(path).second) {
    parent.gaps.push_back(Suppression::with_detail(reason::kPathCollision, path));
    return Reserve::Collision;
  }
  if (ctx.remaining > 0) {
    --ctx.remaining;
    return Reserve::Reserved;
  }
  ctx.exhausted = true;
  parent.gaps.push_back(Suppression::plain(reason::kNodeBudget));
  return Reserve::BudgetExhausted;
}

bool push_gap_child(HierarchyNode& parent, Paths& child_paths, WalkContext& ctx, const std::string& path,
                    const std::string& module, const std::string& instance, Suppression gap) {
  switch (reserve_child(parent, child_paths, ctx, path)) {
    case Reserve::Collision: return true;
    case Reserve::BudgetExhausted: return false;
    case Reserve::Reserved: break;
  }
  HierarchyNode child;
  child.path = path;
  child.module = module;
  child.instance = instance;
  child.gaps.push_back(std::move(gap));
  parent.children.push_back(std::move(child));
  return true;
}

HierarchyNode root_gap_node(const std::string& name, Suppression gap) {
  HierarchyNode n;
  n.path = name;
  n.module = name;
  n.gaps.push_back(std::move(gap));
  return n;
}

HierarchyNode elaborate_node(const DesignIndex& index, const Target& decl, std::string path,
                             std::optional<std::string> instance, std::vector<sem::ParamOverride> overrides,
                             std::uint32_t depth, WalkContext& ctx) {
  timing::HierarchyTimings& t = *ctx.timings;
  ++t.node_visits;
  NodeBuilder b{index, decl, ctx, depth};
  b.node.module = decl_name(*decl.src, decl.tokens(), decl.tree(), decl.decl).value_or("");
  b.node.path = std::move(path);
  b.node.instance = std::move(instance);
  b.node.parameters = params_of(overrides);

  const std::string key = specialization_key(b.node.module, overrides);
  // Semantic model: the unit's own, or one specialised for these overrides.
  b.model = &decl.model();
  if (!overrides.empty()) {
    SpecializedSemCacheEntry& e = specialization(ctx, key, b.node.module, overrides, decl);
    if (e.model) {
      ++t.specialized_sem_build.cache_hits;
    } else {
      ++t.specialized_sem_build.cache_misses;
      ++t.specialized_sem_build.calls;
      const sem::BuildContext bc = decl.build_context(overrides);
      e.model = timing::time_into(t.specialized_sem_build.time, [&] {
        return std::make_shared<const sem::SemModel>(
            sem::build_inner(*decl.src, decl.tokens(), decl.tree(), bc, *decl.packages));
      });
    }
    b.model = e.model.get();
  }

  // Port contract.
  {
    ++t.port_contract_read.requests;
    SpecializedSemCacheEntry& e = specialization(ctx, key, b.node.module, overrides, decl);
    if (e.contract) {
      ++t.port_contract_read.cache_hits;
    } else {
      ++t.port_contract_read.cache_misses;
      ++t.port_contract_read.calls;
      auto [ports, gaps] = timing::time_into(t.port_contract_read.time, [&] { return hierarchy_ports(decl, *b.model); });
      e.contract = std::make_shared<const HierarchyPortContract>(HierarchyPortContract{std::move(ports), std::move(gaps)});
    }
    b.node.ports = e.contract->ports;
    b.node.gaps = e.contract->gaps;
  }

  // Header verdict.
  DeclarationCacheEntry& d = ctx.declarations[{&decl.tree(), decl.decl}];
  ++t.target_header.requests;
  if (d.header) {
    ++t.target_header.cache_hits;
  } else {
    ++t.target_header.cache_misses;
    d.header = decl.header_is_trustworthy();
  }
  if (auto* gap = std::get_if<Suppression>(&*d.header)) {
    b.node.gaps.push_back(*gap);
    sort_gaps(b.node.gaps);
    return std::move(b.node);
  }

  // Generate elaboration.
  {
    ++t.selected_elaboration.requests;
    SpecializedSemCacheEntry& e = specialization(ctx, key, b.node.module, overrides, decl);
    if (e.elaboration) {
      ++t.selected_elaboration.cache_hits;
    } else {
      ++t.selected_elaboration.cache_misses;
      ++t.selected_elaboration.calls;
      e.elaboration = timing::time_into(t.selected_elaboration.time, [&] {
        return std::make_shared<const GenerateElaboration>(
            elaborate_generate(*decl.src, decl.tokens(), decl.tree(), *b.model, decl.decl));
      });
    }
    b.elaboration = e.elaboration;
    if (!b.elaboration->complete) {
      b.node.gaps.insert(b.node.gaps.end(), b.elaboration->gaps.begin(), b.elaboration->gaps.end());
    }
  }

  // Instance declarations.
  ++t.instance_declarations.requests;
  DeclarationCacheEntry& d2 = ctx.declarations[{&decl.tree(), decl.decl}];
  if (d2.instances) {
    ++t.instance_declarations.cache_hits;
  } else {
    ++t.instance_declarations.cache_misses;
    d2.instances = std::make_shared<const std::vector<NodeId>>(instance_declarations(decl.tree(), decl.decl));
  }
  const std::shared_ptr<const std::vector<NodeId>> instances = d2.instances;
  for (NodeId inst : *instances) {
    if (ctx.exhausted || b.stopped) break;
    b.instance(inst);
  }
  sort_gaps(b.node.gaps);
  return std::move(b.node);
}

HierarchyReport build_named_tops(const DesignIndex& index, std::vector<std::string> tops,
                                 timing::HierarchyTimings& timings) {
  HierarchyReport report;
  report.computed = true;
  WalkContext ctx;
  ctx.timings = &timings;
  for (const std::string& top : tops) {
    if (ctx.remaining == 0) {
      ctx.exhausted = true;
      report.global_gaps.push_back(Suppression::with_detail(reason::kNodeBudget, top));
      break;
    }
    --ctx.remaining;
    Resolution r = index.resolve(top);
    switch (r.kind) {
      case Resolution::Kind::NotGiven:
        report.roots.push_back(root_gap_node(top, Suppression::plain(design::reason::kNotGiven)));
        continue;
      case Resolution::Kind::ModuleDeclaredTwice:
      case Resolution::Kind::InterfaceDeclaredTwice:
        report.roots.push_back(root_gap_node(top, Suppression::plain(design::reason::kDeclaredTwice)));
        continue;
      case Resolution::Kind::Module:
      case Resolution::Kind::Interface: break;
    }
    ctx.active_keys.clear();
    ctx.active_keys.insert(top);
    report.roots.push_back(elaborate_node(index, *r.target, top, std::nullopt, {}, 0, ctx));
  }
  return report;
}

HierarchyReport build_timed(const DesignIndex& index, timing::HierarchyTimings& timings) {
  std::set<std::string, std::less<>> instantiated;
  auto scan = [&](const std::map<std::string, std::vector<Site>, std::less<>>& table) {
    for (const auto& [_, sites] : table) {
      for (const Site& s : sites) {
        const UnitFront& u = index.units[s.unit];
        for (NodeId n : instance_declarations(u.cst, s.node)) {
          auto name = first_ident(*index.src, u.tokens, u.cst, n);
          if (name && index.modules.contains(*name)) instantiated.insert(std::move(*name));
        }
      }
    }
  };
  scan(index.modules);
  scan(index.interfaces);
  std::vector<std::string> tops;
  for (const auto& [name, _] : index.modules) {
    if (!instantiated.contains(name)) tops.push_back(name);
  }
  if (tops.empty()) {
    for (const auto& [name, _] : index.modules) tops.push_back(name);
  }
  return build_named_tops(index, std::move(tops), timings);
}

}  // namespace quor_rtl_compiler::design::hierarchy
