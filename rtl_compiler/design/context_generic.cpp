// Ports whose width follows a member of a generic interface port, and the
// interface bound to each interface port of an instance item in one context.
#include <algorithm>
#include <map>

#include "rtl_compiler/design/context.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::design::context {

using cst::NodeKind;
using lex::TokenKind;

namespace {

NodeKind kind(const cst::Cst& tree, NodeId n) { return tree.node(n).kind; }

std::vector<NodeId> kids_of(const cst::Cst& tree, NodeId n, NodeKind k) {
  std::vector<NodeId> out;
  for (NodeId c : sem::child_nodes(tree, n)) {
    if (tree.node(c).kind == k) out.push_back(c);
  }
  return out;
}

std::vector<std::string_view> words(const sem::SemView& v, NodeId n) {
  std::vector<std::string_view> out;
  for (lex::TokenId id : sem::direct_tokens(*v.cst, *v.tokens, n)) out.push_back(v.token_text(id));
  return out;
}

bool has_punct(const sem::SemView& v, NodeId n, lex::Punct p) {
  for (lex::TokenId id : sem::direct_tokens(*v.cst, *v.tokens, n)) {
    if (v.tokens->tokens.at(id).is(p)) return true;
  }
  return false;
}

std::optional<NodeId> port_list_of(const cst::Cst& tree, NodeId decl) {
  auto header = tree.first_child_of(decl, NodeKind::ModuleHeader);
  if (!header) return std::nullopt;
  return tree.first_child_of(*header, NodeKind::PortList);
}

sem::SemView target_view(const Target& t) { return t.model().view(*t.src, t.tokens(), t.tree()); }

bool accepted_type_words(const std::vector<std::string_view>& w) {
  using V = std::vector<std::string_view>;
  static const V kAccepted[] = {
      {"wire"}, {"logic"}, {"tri"},
      {"tri", "signed"}, {"tri", "unsigned"}, {"wire", "signed"}, {"wire", "unsigned"},
      {"logic", "signed"}, {"logic", "unsigned"},
      {"wire", "logic"}, {"tri", "logic"},
      {"tri", "logic", "signed"}, {"tri", "logic", "unsigned"}, {"wire", "logic", "signed"},
      {"wire", "logic", "unsigned"},
  };
  return std::find(std::begin(kAccepted), std::end(kAccepted), w) != std::end(kAccepted);
}

}  // namespace

bool exact_literal(const sem::SemView& v, NodeId node, char c) {
  if (kind(*v.cst, node) != NodeKind::Literal) return false;
  const auto w = words(v, node);
  return w.size() == 1 && w[0] == std::string_view(&c, 1);
}

std::optional<std::string> bits_minus_one_member(const sem::SemView& v, NodeId packed_dim, std::string_view port) {
  const cst::Cst& tree = *v.cst;
  const auto kids = sem::child_nodes(tree, packed_dim);
  if (kids.size() != 1 || kind(tree, kids[0]) != NodeKind::RangeSelect) return std::nullopt;
  const auto bounds = sem::child_exprs(tree, kids[0]);
  if (bounds.size() != 2) return std::nullopt;
  NodeId taken;
  if (exact_literal(v, bounds[1], '0')) {
    taken = bounds[0];
  } else if (exact_literal(v, bounds[0], '0')) {
    taken = bounds[1];
  } else {
    return std::nullopt;
  }
  if (kind(tree, taken) != NodeKind::BinaryExpr) return std::nullopt;
  std::optional<lex::Punct> op;
  for (lex::TokenId id : sem::direct_tokens(tree, *v.tokens, taken)) {
    if (v.tokens->tokens.at(id).kind == TokenKind::Punct) {
      op = v.tokens->tokens.at(id).punct();
      break;
    }
  }
  const auto operands = sem::child_exprs(tree, taken);
  if (op != lex::Punct::Minus || operands.size() != 2 || !exact_literal(v, operands[1], '1')) return std::nullopt;
  auto call = sem::width::call_parts(v, operands[0]);
  if (!call || call->first != "$bits" || !call->second.is_positional() || call->second.positional()->size() != 1) {
    return std::nullopt;
  }
  const NodeId arg = call->second.positional()->front();
  if (kind(tree, arg) != NodeKind::MemberExpr) return std::nullopt;
  const auto inner = sem::child_nodes(tree, arg);
  if (inner.size() != 1 || kind(tree, inner[0]) != NodeKind::NameRef) return std::nullopt;
  const auto toks = sem::direct_tokens(tree, *v.tokens, inner[0]);
  if (toks.size() != 1 || v.tokens->tokens.at(toks[0]).kind != TokenKind::Ident || v.token_text(toks[0]) != port) {
    return std::nullopt;
  }
  return sem::direct_ident(*v.src, *v.tokens, tree, arg);
}

std::vector<sem::InterfacePortSpec> plain_interface_port_specs(const Target& t, const sem::IfaceWorld& world) {
  const cst::Cst& tree = t.tree();
  const sem::ScopeTree& scopes = t.model().scopes;
  auto list = port_list_of(tree, t.decl);
  if (!list) return {};
  auto list_scope = scopes.scope_of(*list);
  if (!list_scope) return {};
  const sem::SemView v = target_view(t);
  std::vector<sem::InterfacePortSpec> out;
  std::optional<std::string> current;
  for (NodeId c : sem::child_nodes(tree, *list)) {
    if (tree.is_poisoned(c)) {
      current.reset();
      continue;
    }
    if (kind(tree, c) == NodeKind::AttrSpec) continue;
    if (kind(tree, c) != NodeKind::PortDecl || tree.first_child_of(c, NodeKind::PortDirection)) {
      current.reset();
      continue;
    }
    const sem::ScopeId scope = scopes.scope_of(c).value_or(*list_scope);
    if (auto dt = tree.first_child_of(c, NodeKind::DataType)) {
      const auto toks = sem::direct_tokens(tree, t.tokens(), *dt);
      std::optional<std::string> type;
      if (sem::child_nodes(tree, *dt).empty() && toks.size() == 1 &&
          t.tokens().tokens.at(toks[0]).kind == TokenKind::Ident) {
        std::string name(v.token_text(toks[0]));
        if (scopes.interface_fallback_name_is_missing(scope, name) && world.get(name) != nullptr) type = name;
      }
      if (!type) {
        current.reset();
        continue;
      }
      current = type;
    }
    if (!current) continue;
    const auto decls = kids_of(tree, c, NodeKind::VarDeclarator);
    bool ok = decls.size() == 1;
    std::optional<std::string> name;
    if (ok) {
      const NodeId d = decls[0];
      ok = !tree.first_child_of(d, NodeKind::UnpackedDim) && sem::child_exprs(tree, d).empty() &&
           !has_punct(v, d, lex::Punct::Assign);
      name = sem::direct_ident(*t.src, t.tokens(), tree, d);
      ok = ok && name.has_value();
      if (ok) {
        const sem::ScopeId ds = scopes.scope_of(d).value_or(*list_scope);
        auto id = scopes.resolve(ds, *name);
        ok = id && scopes.symbol_scopes.at(*id) == ds;
        if (ok) {
          const sem::Symbol& sym = scopes.symbol(*id);
          ok = sym.span == tree.node(d).span && sym.name == *name && sym.kind == sem::SymbolKind::InterfacePort &&
               sym.ty.type_class == sem::TypeClass::NonIntegral && sym.ty.struct_id.has_value();
        }
      }
    }
    if (!ok) {
      current.reset();
      continue;
    }
    if (std::any_of(out.begin(), out.end(), [&](const sem::InterfacePortSpec& s) { return s.name == *name; })) {
      return {};
    }
    out.push_back(sem::InterfacePortSpec{*name, current, std::nullopt, true});
  }
  return out;
}

std::optional<DependentGenericContract> dependent_generic_contract(const Target& t, const sem::IfaceWorld& world) {
  const cst::Cst& tree = t.tree();
  const auto specs = sem::iface::interface_port_specs(*t.src, t.tokens(), tree, t.decl);
  const auto plain = plain_interface_port_specs(t, world);
  const sem::InterfacePortSpec* g = nullptr;
  if (specs.empty() && plain.size() == 1 && plain[0].interface && !plain[0].modport) g = &plain[0];
  if (specs.size() == 1 && !specs[0].interface && plain.empty()) g = &specs[0];
  if (g == nullptr || !g->scalar) return std::nullopt;
  PortsOr contract = t.ports_with_sem(t.model());
  const auto* ports = std::get_if<std::vector<Port>>(&contract);
  if (ports == nullptr) return std::nullopt;
  const Port* iface_port = nullptr;
  for (const Port& p : *ports) {
    if (p.dir != Dir::Interface) continue;
    if (iface_port != nullptr) return std::nullopt;
    iface_port = &p;
  }
  if (iface_port == nullptr || iface_port->name != g->name || !iface_port->sizeless) return std::nullopt;
  const std::optional<std::string> interface = g->interface, modport = g->modport;
  const std::string gname = g->name;
  const sem::SemView v = target_view(t);
  auto list = port_list_of(tree, t.decl);
  if (!list) return std::nullopt;

  struct Entry {
    std::string port, member;
    Dir dir;
    bool exact;
  };
  std::vector<Entry> entries;
  const auto children = sem::child_nodes(tree, *list);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const NodeId p = children[i];
    if (kind(tree, p) != NodeKind::PortDecl || tree.is_poisoned(p)) continue;
    auto pd = tree.first_child_of(p, NodeKind::PortDirection);
    if (!pd) continue;
    const auto dtoks = sem::direct_tokens(tree, t.tokens(), *pd);
    if (dtoks.size() != 1) continue;
    const lex::Token& dt = t.tokens().tokens.at(dtoks[0]);
    Dir dir;
    if (dt.is_kw(lex::kw::kInput)) {
      dir = Dir::Input;
    } else if (dt.is_kw(lex::kw::kOutput)) {
      dir = Dir::Output;
    } else {
      continue;
    }
    auto type = tree.first_child_of(p, NodeKind::DataType);
    if (!type) continue;
    const bool accepted = accepted_type_words(words(v, *type));
    if (!accepted && dir == Dir::Input) continue;
    const auto type_kids = sem::child_nodes(tree, *type);
    if (type_kids.size() != 1 || kind(tree, type_kids[0]) != NodeKind::PackedDim) continue;
    if (!exact_packed_dim(t, type_kids[0])) continue;
    const auto decls = kids_of(tree, p, NodeKind::VarDeclarator);
    if (decls.size() != 1 || has_punct(v, p, lex::Punct::Comma)) continue;
    const NodeId d = decls[0];
    bool unpacked = false;
    for (NodeId x : tree.descendants(d)) unpacked = unpacked || kind(tree, x) == NodeKind::UnpackedDim;
    const bool defaulted = !sem::child_exprs(tree, d).empty();
    bool continues = false;
    for (std::size_t j = i + 1; j < children.size(); ++j) {
      if (kind(tree, children[j]) == NodeKind::AttrSpec) continue;
      continues = kind(tree, children[j]) == NodeKind::PortDecl &&
                  !tree.first_child_of(children[j], NodeKind::PortDirection) &&
                  !tree.first_child_of(children[j], NodeKind::DataType);
      break;
    }
    auto name = sem::direct_ident(*t.src, t.tokens(), tree, d);
    if (!name) continue;
    auto member = bits_minus_one_member(v, type_kids[0], gname);
    if (!member) continue;
    entries.push_back(Entry{*name, *member, dir, !unpacked && !defaulted && accepted && !continues});
  }
  if (entries.empty()) {
    for (NodeId c : children) {
      auto pd = tree.first_child_of(c, NodeKind::PortDirection);
      if (!pd) continue;
      const auto dtoks = sem::direct_tokens(tree, t.tokens(), *pd);
      if (dtoks.size() != 1 || !t.tokens().tokens.at(dtoks[0]).is_kw(lex::kw::kOutput)) continue;
      auto type = tree.first_child_of(c, NodeKind::DataType);
      if (!type) continue;
      const auto ttoks = sem::direct_tokens(tree, t.tokens(), *type);
      if (ttoks.size() != 1 || t.tokens().tokens.at(ttoks[0]).kind != TokenKind::Ident) continue;
      const std::string_view tname = v.token_text(ttoks[0]);
      std::vector<std::string> members;
      for (NodeId n : tree.descendants(t.decl)) {
        if (kind(tree, n) != NodeKind::TypedefDecl) continue;
        if (sem::direct_ident(*t.src, t.tokens(), tree, n) != tname) continue;
        auto tdt = tree.first_child_of(n, NodeKind::DataType);
        if (!tdt) continue;
        const auto dims = kids_of(tree, *tdt, NodeKind::PackedDim);
        if (dims.size() != 1) continue;
        if (auto m = bits_minus_one_member(v, dims[0], gname)) members.push_back(*m);
      }
      if (members.size() != 1) continue;
      const auto decls = kids_of(tree, c, NodeKind::VarDeclarator);
      if (decls.size() != 1) continue;
      auto name = sem::direct_ident(*t.src, t.tokens(), tree, decls[0]);
      if (!name) continue;
      entries.push_back(Entry{*name, members[0], Dir::Output, false});
    }
  }
  if (entries.size() != 1) return std::nullopt;
  const Entry& e = entries[0];
  const auto same_name = std::count_if(ports->begin(), ports->end(), [&](const Port& p) { return p.name == e.port; });
  if (same_name != 1) return std::nullopt;
  if (std::find_if(ports->begin(), ports->end(), [&](const Port& p) { return p.name == e.port; })->dir != e.dir) {
    return std::nullopt;
  }
  return DependentGenericContract{gname, e.member, e.port, interface, modport, e.exact, e.dir};
}

std::optional<sem::InterfacePortBinding> actual_binding(const BindingContext& bc, NodeId expr,
                                                        const sem::InterfacePortSpec& spec) {
  const cst::Cst& tree = *bc.view.cst;
  if (kind(tree, expr) != NodeKind::NameRef || bc.world == nullptr) return std::nullopt;
  auto id = sem::width::resolve_name(bc.view, expr);
  if (!id) return std::nullopt;
  const sem::Symbol& sym = bc.view.scopes->symbol(*id);
  sem::InterfacePortBinding base;
  if (sym.kind == sem::SymbolKind::InterfaceInstance) {
    std::optional<NodeId> item;
    const sem::InterfaceInstanceMeta* meta = nullptr;
    if (bc.facts != nullptr) {
      for (const auto& [n, m] : *bc.facts) {
        if (!(tree.node(n).span == sym.span)) continue;
        if (item) return std::nullopt;
        item = n;
        meta = &m;
      }
    } else if (auto at = bc.world->instance_at(bc.unit, tree, sym.span)) {
      item = at->first;
      meta = at->second;
    }
    if (!item || meta == nullptr) return std::nullopt;
    std::optional<NodeId> decl = tree.node(*item).parent_id();
    while (decl && kind(tree, *decl) != NodeKind::InstanceDecl) decl = tree.node(*decl).parent_id();
    const sem::Interface* iface = bc.world->get(meta->interface);
    if (!decl || iface == nullptr) return std::nullopt;
    auto folded = sem::iface::fold_overrides(bc.view, *decl, iface->params);
    if (!folded || *folded != meta->params) return std::nullopt;
    base.interface = meta->interface;
    base.params = meta->params;
    base.view = meta->view;
    base.scalar = meta->scalar;
  } else if (sym.kind == sem::SymbolKind::InterfacePort) {
    const sem::InterfacePortBinding* found = nullptr;
    for (const sem::InterfacePortBinding& b : bc.own_bindings) {
      if (b.port != sym.name) continue;
      if (found != nullptr) return std::nullopt;
      found = &b;
    }
    if (found == nullptr) return std::nullopt;
    base = *found;
  } else {
    return std::nullopt;
  }
  std::optional<std::string> modport;
  if (spec.interface) {
    if (*spec.interface != base.interface) return std::nullopt;
    if (base.modport) {
      if (spec.modport != base.modport) return std::nullopt;
      modport = base.modport;
    } else if (spec.modport) {
      modport = spec.modport;
    } else if (!spec.scalar || !base.scalar || !bc.world->exact_full_view(base.interface, base.view)) {
      return std::nullopt;
    }
  } else {
    if (!spec.scalar || !base.scalar) return std::nullopt;
    if (spec.modport) {
      if (base.modport && base.modport != spec.modport) return std::nullopt;
      if (!bc.world->exact_modport_grants(base.interface, *spec.modport, base.view)) return std::nullopt;
      modport = spec.modport;
    } else if (base.modport || !bc.world->exact_full_view(base.interface, base.view)) {
      return std::nullopt;
    }
  }
  sem::InterfacePortBinding out;
  out.port = spec.name;
  out.interface = base.interface;
  out.params = base.params;
  out.modport = modport;
  out.view = base.view;
  out.scalar = spec.interface ? (spec.scalar && base.scalar) : true;
  return out;
}

std::optional<std::vector<sem::InterfacePortBinding>> generic_positional_bindings(
    const BindingContext& bc, std::span<const NodeId> conns, std::span<const Port> ports,
    const std::map<std::string, sem::InterfacePortSpec, std::less<>>& specs) {
  const cst::Cst& tree = *bc.view.cst;
  if (std::none_of(specs.begin(), specs.end(), [](const auto& s) { return !s.second.interface; })) {
    return std::vector<sem::InterfacePortBinding>{};
  }
  if (conns.size() > ports.size()) return std::nullopt;
  std::vector<sem::InterfacePortBinding> out;
  for (std::size_t n = 0; n < ports.size(); ++n) {
    auto spec = specs.find(ports[n].name);
    if (spec == specs.end() || spec->second.interface) continue;
    if (n >= conns.size() || kind(tree, conns[n]) != NodeKind::PortConnPositional) return std::nullopt;
    const auto exprs = sem::child_exprs(tree, conns[n]);
    if (exprs.size() != 1 || kind(tree, exprs[0]) != NodeKind::NameRef) return std::nullopt;
    auto b = actual_binding(bc, exprs[0], spec->second);
    if (!b) return std::nullopt;
    out.push_back(std::move(*b));
  }
  return out;
}

std::vector<sem::InterfacePortBinding> bindings_for_item(const BindingContext& bc, NodeId item, const Target& child,
                                                         std::span<const Port> ports) {
  const cst::Cst& tree = *bc.view.cst;
  std::vector<sem::InterfacePortSpec> all = sem::iface::interface_port_specs(*child.src, child.tokens(), child.tree(),
                                                                             child.decl);
  if (bc.world != nullptr) {
    for (auto& s : plain_interface_port_specs(child, *bc.world)) all.push_back(std::move(s));
  }
  if (all.empty()) return {};
  std::map<std::string, sem::InterfacePortSpec, std::less<>> specs;
  for (auto& s : all) {
    if (!specs.emplace(s.name, s).second) return {};
  }
  std::set<std::string, std::less<>> iface_ports;
  for (const Port& p : ports) {
    if (p.dir == Dir::Interface) iface_ports.insert(p.name);
  }
  if (iface_ports.size() != specs.size() ||
      !std::equal(iface_ports.begin(), iface_ports.end(), specs.begin(), specs.end(),
                  [](const std::string& a, const auto& b) { return a == b.first; })) {
    return {};
  }
  auto list = tree.first_child_of(item, NodeKind::PortConnList);
  if (!list || conn_list_shape(*bc.view.src, *bc.view.tokens, tree, *list)) return {};
  const auto conns = sem::child_nodes(tree, *list);
  std::optional<std::vector<sem::InterfacePortBinding>> positional;
  if (std::all_of(conns.begin(), conns.end(), [&](NodeId c) { return kind(tree, c) == NodeKind::PortConnPositional; })) {
    positional = generic_positional_bindings(bc, conns, ports, specs);
  }
  std::map<std::string, sem::InterfacePortBinding, std::less<>> stored;
  std::set<std::string, std::less<>> conflicting;
  std::size_t position = 0;
  for (NodeId c : conns) {
    std::optional<std::string> port;
    const bool is_positional = kind(tree, c) == NodeKind::PortConnPositional;
    if (is_positional) {
      if (position < ports.size()) port = ports[position].name;
      ++position;
    } else if (kind(tree, c) == NodeKind::PortConnNamed) {
      port = sem::direct_ident(*bc.view.src, *bc.view.tokens, tree, c);
    }
    if (!port) continue;
    auto spec = specs.find(*port);
    if (spec == specs.end()) continue;
    if (is_positional && !spec->second.interface) continue;
    const auto exprs = sem::child_exprs(tree, c);
    std::optional<NodeId> actual;
    if (!spec->second.interface) {
      if (!is_positional && exprs.size() == 1 && kind(tree, exprs[0]) == NodeKind::NameRef) actual = exprs[0];
    } else if (!exprs.empty()) {
      actual = exprs[0];
    }
    if (!actual) continue;
    auto b = actual_binding(bc, *actual, spec->second);
    if (!b) continue;
    if (!stored.emplace(*port, std::move(*b)).second) conflicting.insert(*port);
  }
  for (const std::string& c : conflicting) stored.erase(c);
  if (positional) {
    for (auto& b : *positional) stored.insert_or_assign(b.port, std::move(b));
  }
  std::vector<sem::InterfacePortBinding> out;
  for (auto& [_, b] : stored) out.push_back(std::move(b));
  return out;
}

bool dependent_binding_proven(const DependentGenericContract& c, std::span<const sem::InterfacePortBinding> bindings,
                              const sem::IfaceWorld& world, bool exact_connection) {
  const sem::InterfacePortBinding* b = nullptr;
  for (const auto& x : bindings) {
    if (x.port != c.interface_port) continue;
    if (b != nullptr) return false;
    b = &x;
  }
  if (b == nullptr || !b->scalar) return false;
  bool proven;
  if (!c.interface) {
    if (!c.modport) {
      proven = !b->modport && world.exact_full_member(b->interface, b->view, c.member);
    } else {
      auto grants = b->modport == c.modport ? world.exact_modport_grants(b->interface, *c.modport, b->view)
                                            : std::nullopt;
      proven = grants && std::count(grants->begin(), grants->end(), c.member) == 1;
    }
  } else {
    proven = b->interface == *c.interface && !b->modport && world.exact_full_member(b->interface, b->view, c.member);
  }
  return proven && exact_connection;
}

}  // namespace quor_rtl_compiler::design::context
