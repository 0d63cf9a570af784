#include "rtl_compiler/sem/iface.hpp"

#include <algorithm>
#include <set>

#include "rtl_compiler/sem/build.hpp"
#include "rtl_compiler/sem/const_eval.hpp"

namespace quor_rtl_compiler::sem {

using cst::NodeKind;
using lex::Punct;
using lex::TokenKind;

namespace {

template <typename Pairs>
std::size_t count_named(const Pairs& v, std::string_view name) {
  return static_cast<std::size_t>(std::count_if(v.begin(), v.end(), [&](const auto& p) { return p.first == name; }));
}

// The nearest module or interface declaration strictly above the node.
std::optional<NodeId> owning_unit_decl(const cst::Cst& tree, NodeId node) {
  for (auto p = tree.node(node).parent_id(); p; p = tree.node(*p).parent_id()) {
    const NodeKind k = tree.node(*p).kind;
    if (k == NodeKind::ModuleDecl || k == NodeKind::InterfaceDecl) return *p;
  }
  return std::nullopt;
}

std::optional<std::string> first_ident_text(const source::SourceMap& src, const lex::TokenStream& tokens,
                                            const cst::Cst& tree, NodeId node) {
  auto t = first_ident_token(direct_tokens(tree, tokens, node), tokens);
  if (!t) return std::nullopt;
  return std::string(tokens.text(src, *t));
}

}  // namespace

// ---- queries ----

const Interface* IfaceWorld::get(std::string_view name) const {
  auto it = interfaces.find(name);
  return it == interfaces.end() ? nullptr : &it->second;
}

std::optional<std::pair<NodeId, const InterfaceInstanceMeta*>> IfaceWorld::instance_at(std::size_t unit,
                                                                                       const cst::Cst& tree,
                                                                                       source::PSpan span) const {
  if (unit >= instances.size()) return std::nullopt;
  std::optional<std::pair<NodeId, const InterfaceInstanceMeta*>> found;
  for (const auto& [node, meta] : instances[unit]) {
    if (!(tree.node(node).span == span)) continue;
    if (found) return std::nullopt;
    found = std::make_pair(node, &meta);
  }
  return found;
}

std::optional<StructId> IfaceWorld::exact_instance_view(std::string_view name, const ParamValues& values) const {
  std::optional<StructId> view;
  for (const InstanceMetas& unit : instances) {
    for (const auto& entry : unit) {
      const InterfaceInstanceMeta& m = entry.second;
      if (m.interface != name || m.params != values) continue;
      if (view && *view != m.view) return std::nullopt;
      view = m.view;
    }
  }
  return view;
}

std::optional<std::vector<std::string>> IfaceWorld::exact_modport_grants(std::string_view name,
                                                                         std::string_view modport,
                                                                         StructId view) const {
  const Interface* i = get(name);
  if (i == nullptr) return std::nullopt;
  const Modport* mp = nullptr;
  for (const Modport& m : i->modports) {
    if (m.name != modport) continue;
    if (mp != nullptr) return std::nullopt;
    mp = &m;
  }
  if (mp == nullptr || view >= structs.size()) return std::nullopt;
  const StructInfo& s = structs[view];
  std::vector<std::string> out;
  std::set<std::string_view> seen;
  for (const auto& [member, dir] : mp->grants) {
    if (!seen.insert(member).second) return std::nullopt;
    if (dir == ModportDir::Subroutine) continue;
    if (count_named(s.members, member) != 1 || count_named(s.member_declarations, member) != 1) return std::nullopt;
    out.push_back(member);
  }
  return out;
}

bool IfaceWorld::exact_full_view(std::string_view name, StructId view) const {
  if (get(name) == nullptr || view >= structs.size()) return false;
  const StructInfo& s = structs[view];
  return std::all_of(s.members.begin(), s.members.end(), [&](const auto& m) {
    return count_named(s.members, m.first) == 1 && count_named(s.member_declarations, m.first) == 1;
  });
}

bool IfaceWorld::exact_full_member(std::string_view name, StructId view, std::string_view member) const {
  if (!exact_full_view(name, view)) return false;
  const StructInfo& s = structs[view];
  return count_named(s.members, member) == 1 && count_named(s.member_declarations, member) == 1;
}

namespace iface {

bool declares_interface(const cst::Cst& tree) {
  if (tree.nodes.empty()) return false;
  for (NodeId n : tree.descendants(tree.root)) {
    if (tree.node(n).kind == NodeKind::InterfaceDecl) return true;
  }
  return false;
}

// ---- interface port declarations ----

std::optional<InterfacePortHead> interface_port_head(const source::SourceMap& src, const lex::TokenStream& tokens,
                                                     const cst::Cst& tree, NodeId port) {
  const auto t = direct_tokens(tree, tokens, port);
  std::size_t k = 0;
  for (NodeId c : child_nodes(tree, port)) k += tree.node(c).kind == NodeKind::VarDeclarator ? 1 : 0;
  const std::size_t n = k == 0 ? 0 : k - 1;
  if (t.empty()) return std::nullopt;
  auto tok = [&](std::size_t i) -> const lex::Token& { return tokens.tokens.at(t[i]); };
  auto text = [&](std::size_t i) { return std::string(tokens.text(src, t[i])); };
  auto commas_from = [&](std::size_t i) {
    for (; i < t.size(); ++i) {
      if (!tok(i).is(Punct::Comma)) return false;
    }
    return true;
  };
  const bool generic = tok(0).kind == TokenKind::Keyword && tokens.text(src, t[0]) == "interface";
  const bool named = tok(0).kind == TokenKind::Ident;
  if (!generic && !named) return std::nullopt;
  InterfacePortHead h;
  if (named) h.interface = text(0);
  if (t.size() == n + 3 && tok(1).is(Punct::Dot) && tok(2).kind == TokenKind::Ident && commas_from(3)) {
    h.modport = text(2);
    return h;
  }
  if (t.size() == n + 1 && commas_from(1)) return h;
  return std::nullopt;
}

std::vector<InterfacePortSpec> interface_port_specs(const source::SourceMap& src, const lex::TokenStream& tokens,
                                                    const cst::Cst& tree, NodeId decl) {
  std::vector<InterfacePortSpec> out;
  for (NodeId p : tree.descendants(decl)) {
    if (tree.node(p).kind != NodeKind::InterfacePort || owning_unit_decl(tree, p) != decl) continue;
    auto head = interface_port_head(src, tokens, tree, p);
    if (!head) continue;
    for (NodeId v : child_nodes(tree, p)) {
      if (tree.node(v).kind != NodeKind::VarDeclarator) continue;
      auto name = direct_ident(src, tokens, tree, v);
      if (!name) continue;
      if (!head->interface) {
        // A generic port with an initialiser is not a port this reader trusts.
        if (!child_exprs(tree, v).empty()) continue;
        const auto vt = direct_tokens(tree, tokens, v);
        if (std::any_of(vt.begin(), vt.end(), [&](TokenId x) { return tokens.tokens.at(x).is(Punct::Assign); })) continue;
      }
      out.push_back(InterfacePortSpec{*name, head->interface, head->modport,
                                      !tree.first_child_of(v, NodeKind::UnpackedDim).has_value()});
    }
  }
  return out;
}

// ---- member views ----

std::vector<InterfaceMember> members_of(const cst::Cst& tree, const SemModel& model, NodeId iface) {
  // The declaration node itself belongs to the enclosing scope; its header is
  // the first thing mapped into the interface's own scope.
  auto header = tree.first_child_of(iface, NodeKind::ModuleHeader);
  if (!header) return {};
  auto scope = model.scopes.scope_of(*header);
  if (!scope || model.scopes.scope(*scope).kind != ScopeKind::Module) return {};
  std::vector<InterfaceMember> out;
  for (const auto& [name, id] : model.scopes.scope(*scope).symbols) {   // ordered by name
    const Symbol& s = model.scopes.symbol(id);
    if (s.kind != SymbolKind::Net && s.kind != SymbolKind::Variable && s.kind != SymbolKind::Port) continue;
    out.push_back(InterfaceMember{name, s.ty, s.span});
  }
  return out;
}

Type relocate(const Type& ty, const std::vector<StructInfo>& from, std::vector<StructInfo>& to,
              std::map<StructId, StructId>& ids) {
  if (!ty.struct_id) return ty;
  const StructId s = *ty.struct_id;
  StructId d = 0;
  if (auto it = ids.find(s); it != ids.end()) {
    d = it->second;
  } else {
    d = static_cast<StructId>(to.size());
    // Recorded before the copy, so that a struct that reaches itself ends.
    ids.emplace(s, d);
    to.emplace_back();
    if (s < from.size()) {
      StructInfo copy;
      copy.member_declarations = from[s].member_declarations;
      for (const auto& [name, mt] : from[s].members) copy.members.emplace_back(name, relocate(mt, from, to, ids));
      to[d] = std::move(copy);
    }
  }
  Type out = ty;
  out.struct_id = d;
  return out;
}

StructId intern(std::vector<StructInfo>& table, const SemView& view, const std::vector<InterfaceMember>& members) {
  const auto id = static_cast<StructId>(table.size());
  table.emplace_back();
  std::map<StructId, StructId> ids;
  StructInfo info;
  for (const InterfaceMember& m : members) info.member_declarations.emplace_back(m.name, m.span);
  for (const InterfaceMember& m : members) info.members.emplace_back(m.name, relocate(m.ty, *view.structs, table, ids));
  table[id] = std::move(info);
  return id;
}

// ---- parameters ----

std::vector<std::string> param_decl_names(const source::SourceMap& src, const lex::TokenStream& tokens,
                                          const cst::Cst& tree, NodeId param_decl) {
  for (TokenId t : direct_tokens(tree, tokens, param_decl)) {
    if (tokens.text(src, t) == "localparam") return {};
  }
  std::vector<std::string> out;
  for (NodeId item : child_nodes(tree, param_decl)) {
    if (tree.node(item).kind != NodeKind::ParamDeclItem) continue;
    if (auto name = first_ident_text(src, tokens, tree, item)) out.push_back(std::move(*name));
  }
  return out;
}

std::vector<std::string> overridable_params(const source::SourceMap& src, const lex::TokenStream& tokens,
                                            const cst::Cst& tree, NodeId iface) {
  std::vector<std::string> out;
  if (auto header = tree.first_child_of(iface, NodeKind::ModuleHeader)) {
    if (auto list = tree.first_child_of(*header, NodeKind::ParamPortList)) {
      for (NodeId c : child_nodes(tree, *list)) {
        if (tree.node(c).kind == NodeKind::ParamDecl) {
          for (auto& n : param_decl_names(src, tokens, tree, c)) out.push_back(std::move(n));
        } else if (tree.node(c).kind == NodeKind::ParamDeclItem) {
          if (auto n = first_ident_text(src, tokens, tree, c)) out.push_back(std::move(*n));
        }
      }
    }
  }
  for (NodeId d : tree.descendants(iface)) {
    if (tree.node(d).kind != NodeKind::ParamDecl || tree.is_poisoned(d)) continue;
    bool in_port_list = false;
    for (auto p = tree.node(d).parent_id(); p; p = tree.node(*p).parent_id()) {
      if (tree.node(*p).kind == NodeKind::ParamPortList) {
        in_port_list = true;
        break;
      }
    }
    if (in_port_list) continue;
    for (auto& n : param_decl_names(src, tokens, tree, d)) out.push_back(std::move(n));
  }
  return out;
}

std::optional<ParamValues> fold_overrides(const SemView& view, NodeId instance_decl,
                                          std::span<const std::string> params) {
  const cst::Cst& tree = *view.cst;
  auto list = tree.first_child_of(instance_decl, NodeKind::ParamAssignList);
  if (!list) return ParamValues{};
  SemView plain = view;
  plain.overrides = {};
  ParamValues out;
  std::size_t position = 0;
  for (NodeId a : child_nodes(tree, *list)) {
    if (tree.node(a).kind != NodeKind::ParamAssign) continue;
    auto name_tok = first_ident_token(direct_tokens(tree, *view.tokens, a), *view.tokens);
    const auto exprs = child_exprs(tree, a);
    std::string name;
    if (name_tok) {
      if (exprs.empty()) continue;
      name = std::string(view.token_text(*name_tok));
      if (std::find(params.begin(), params.end(), name) == params.end()) return std::nullopt;
    } else {
      const std::size_t p = position++;
      if (exprs.empty()) continue;
      if (p >= params.size()) return std::nullopt;
      name = params[p];
    }
    auto v = const_eval::eval(plain, exprs[0], 0);
    if (!v) return std::nullopt;
    out.emplace_back(std::move(name), v->value);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<StructId> elaborate_target(const source::SourceMap& src, const lex::TokenStream& tokens,
                                         const cst::Cst& tree, NodeId iface, std::vector<StructInfo>& structs,
                                         const ParamValues& values, const PackageWorld& packages) {
  BuildContext ctx;
  ctx.target = iface;
  for (const auto& [name, value] : values) {
    ParamOverride o;
    o.name = name;
    o.value = value;
    o.ty = Type::integral(Width::known(32), Signedness::Signed);
    ctx.param_overrides.push_back(std::move(o));
  }
  const SemModel model = build_inner(src, tokens, tree, ctx, packages);
  const auto members = members_of(tree, model, iface);
  if (members.empty()) return std::nullopt;
  return intern(structs, model.view(src, tokens, tree), members);
}

// ---- construction ----

namespace {

struct Declared {
  std::size_t unit = 0;
  NodeId node = 0;
};

std::optional<ModportDir> direction_of(std::string_view keyword) {
  if (keyword == "input") return ModportDir::Input;
  if (keyword == "output") return ModportDir::Output;
  if (keyword == "inout") return ModportDir::Inout;
  if (keyword == "ref") return ModportDir::Ref;
  if (keyword == "import" || keyword == "export") return ModportDir::Subroutine;
  return std::nullopt;
}

// The grants of one modport item; none when any port cannot be read.
std::optional<std::vector<std::pair<std::string, ModportDir>>> read_grants(const source::SourceMap& src,
                                                                           const lex::TokenStream& tokens,
                                                                           const cst::Cst& tree, NodeId item) {
  std::vector<std::pair<std::string, ModportDir>> grants;
  std::optional<ModportDir> current;
  for (NodeId c : child_nodes(tree, item)) {
    const NodeKind k = tree.node(c).kind;
    if (k == NodeKind::Error || k == NodeKind::Unsupported) return std::nullopt;
    if (k != NodeKind::ModportPort) continue;
    if (auto dir = tree.first_child_of(c, NodeKind::PortDirection)) {
      const auto dt = direct_tokens(tree, tokens, *dir);
      if (dt.empty() || tokens.tokens.at(dt[0]).kind != TokenKind::Keyword) return std::nullopt;
      current = direction_of(tokens.text(src, dt[0]));
      if (!current) return std::nullopt;
    }
    if (!current) return std::nullopt;
    auto name = first_ident_text(src, tokens, tree, c);
    if (!name) return std::nullopt;
    grants.emplace_back(std::move(*name), *current);
  }
  return grants;
}

bool grants_fit(const std::vector<std::pair<std::string, ModportDir>>& grants,
                const std::vector<InterfaceMember>& members) {
  std::set<std::string_view> seen;
  for (const auto& [name, dir] : grants) {
    if (!seen.insert(name).second) return false;
    if (members.empty()) {
      if (dir != ModportDir::Subroutine) return false;
      continue;
    }
    if (dir == ModportDir::Subroutine) continue;
    const auto n = std::count_if(members.begin(), members.end(), [&](const InterfaceMember& m) { return m.name == name; });
    if (n != 1) return false;
  }
  return true;
}

}  // namespace

IfaceWorld build_world(const source::SourceMap& src, std::span<const UnitRef> units, const PackageWorld& packages) {
  IfaceWorld world;
  // Pass 1: every declaration by name and origin; one file included into
  // several units is one declaration.
  std::map<std::string, std::map<Origin, Declared>> declared;
  for (std::size_t u = 0; u < units.size(); ++u) {
    const cst::Cst& tree = *units[u].tree;
    const lex::TokenStream& tokens = *units[u].tokens;
    if (tree.nodes.empty()) continue;
    for (NodeId d : tree.descendants(tree.root)) {
      if (tree.node(d).kind != NodeKind::InterfaceDecl) continue;
      auto header = tree.first_child_of(d, NodeKind::ModuleHeader);
      if (!header) continue;
      auto name_node = tree.first_child_of(*header, NodeKind::ModuleName);
      if (!name_node) continue;
      auto name = first_ident_text(src, tokens, tree, *name_node);
      if (!name) continue;
      const source::FileSpan fs = src.lower_traced(tree.node(d).span).span;
      Origin origin{src.file(fs.file).path, fs.start};
      declared[*name].emplace(std::move(origin), Declared{u, d});
    }
  }

  // Pass 2: the interfaces with their default views and modports.
  std::map<std::string, Declared, std::less<>> single;
  for (const auto& [name, origins] : declared) {
    if (origins.size() > 1) {
      world.duplicate_names.push_back(name);
      continue;
    }
    const Declared at = origins.begin()->second;
    const lex::TokenStream& tokens = *units[at.unit].tokens;
    const cst::Cst& tree = *units[at.unit].tree;
    Interface i;
    i.name = name;
    i.params = overridable_params(src, tokens, tree, at.node);
    BuildContext ctx;
    ctx.target = at.node;
    ctx.opaque_params = i.params;
    const SemModel model = build_inner(src, tokens, tree, ctx, packages);
    const SemView view = model.view(src, tokens, tree);
    const auto members = members_of(tree, model, at.node);
    i.view = intern(world.structs, view, members);

    std::map<std::string, std::vector<NodeId>> items;
    for (NodeId m : tree.descendants(at.node)) {
      if (tree.node(m).kind != NodeKind::ModportItem || owning_unit_decl(tree, m) != at.node) continue;
      if (auto n = first_ident_text(src, tokens, tree, m)) items[*n].push_back(m);
    }
    for (const auto& [mp_name, nodes] : items) {
      if (nodes.size() != 1) continue;
      auto grants = read_grants(src, tokens, tree, nodes[0]);
      if (!grants || !grants_fit(*grants, members)) continue;
      std::vector<InterfaceMember> granted;
      for (const InterfaceMember& m : members) {
        const bool data = std::any_of(grants->begin(), grants->end(), [&](const auto& g) {
          return g.second != ModportDir::Subroutine && g.first == m.name;
        });
        if (data) granted.push_back(m);
      }
      Modport mp;
      mp.name = mp_name;
      mp.grants = std::move(*grants);
      mp.view = intern(world.structs, view, granted);
      i.modports.push_back(std::move(mp));
    }
    world.interfaces.emplace(name, std::move(i));
    single.emplace(name, at);
  }

  // Pass 3: instances whose parameters fold, each (interface, values) pair
  // specialised once.
  std::map<std::pair<std::string, ParamValues>, std::optional<StructId>> cache;
  world.instance_views.resize(units.size());
  world.instances.resize(units.size());
  for (std::size_t u = 0; u < units.size(); ++u) {
    const cst::Cst& tree = *units[u].tree;
    const lex::TokenStream& tokens = *units[u].tokens;
    if (tree.nodes.empty() || units[u].model == nullptr) continue;
    const SemView view = units[u].model->view(src, tokens, tree);
    for (NodeId d : tree.descendants(tree.root)) {
      if (tree.node(d).kind != NodeKind::InstanceDecl) continue;
      auto name = first_ident_text(src, tokens, tree, d);
      if (!name) continue;
      const Interface* i = world.get(*name);
      if (i == nullptr) continue;
      auto values = fold_overrides(view, d, i->params);
      if (!values) continue;
      auto key = std::make_pair(*name, *values);
      auto it = cache.find(key);
      if (it == cache.end()) {
        const Declared at = single.at(*name);
        auto v = elaborate_target(src, *units[at.unit].tokens, *units[at.unit].tree, at.node, world.structs, *values,
                                  packages);
        it = cache.emplace(std::move(key), v).first;
      }
      if (!it->second) continue;
      for (NodeId item : child_nodes(tree, d)) {
        if (tree.node(item).kind != NodeKind::InstanceItem) continue;
        world.instance_views[u][item] = *it->second;
        world.instances[u][item] = InterfaceInstanceMeta{
            *name, *values, *it->second, !tree.first_child_of(item, NodeKind::UnpackedDim).has_value()};
      }
    }
  }
  return world;
}

}  // namespace iface

}  // namespace quor_rtl_compiler::sem
