// Port contracts of instantiation targets. A contract is exact or refused
// with the gap that says why; a refused contract never becomes a partial one.
#include <algorithm>
#include <map>
#include <set>

#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/rules/pred.hpp"
#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::design {

using cst::NodeKind;
using lex::TokenKind;

namespace {

Suppression refuse(std::string_view reason) { return Suppression::plain(reason); }
Suppression refuse(std::string_view reason, std::string detail) {
  return Suppression::with_detail(reason, std::move(detail));
}
Suppression shape(std::string detail) { return refuse(reason::kPortListShape, std::move(detail)); }
Suppression shape() { return refuse(reason::kPortListShape); }
Suppression duplicate_declaration(std::string_view name) {
  return shape("duplicate port declaration `" + std::string(name) + "`");
}

bool has_keyword(const lex::TokenStream& tokens, const cst::Cst& tree, NodeId node, lex::KeywordCode kw) {
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (c.is_token() && tokens.tokens.at(c.id).is_kw(kw)) return true;
  }
  return false;
}

bool has_ancestor_kind(const cst::Cst& tree, NodeId node, std::initializer_list<NodeKind> kinds, bool self) {
  std::optional<NodeId> n = self ? std::optional<NodeId>(node) : tree.node(node).parent_id();
  while (n) {
    if (std::find(kinds.begin(), kinds.end(), tree.node(*n).kind) != kinds.end()) return true;
    n = tree.node(*n).parent_id();
  }
  return false;
}

std::vector<NodeId> kids_of(const cst::Cst& tree, NodeId node, NodeKind kind) {
  std::vector<NodeId> out;
  for (NodeId c : sem::child_nodes(tree, node)) {
    if (tree.node(c).kind == kind) out.push_back(c);
  }
  return out;
}

// The text of the node's first direct identifier token.
std::optional<std::string> first_ident(const Target& t, NodeId node) {
  return sem::direct_ident(*t.src, t.tokens(), t.tree(), node);
}

}  // namespace

std::optional<std::uint32_t> port_width(const sem::Type& ty) { return ty.width().get(); }

bool port_sizeless(const sem::Type& ty) { return ty.type_class == sem::TypeClass::NonIntegral; }

std::vector<std::string> param_decl_names(const Target& target, NodeId param_decl) {
  std::vector<std::string> out;
  if (has_keyword(target.tokens(), target.tree(), param_decl, lex::kw::kLocalparam)) return out;
  for (NodeId item : kids_of(target.tree(), param_decl, NodeKind::ParamDeclItem)) {
    if (auto name = first_ident(target, item)) out.push_back(std::move(*name));
  }
  return out;
}

std::optional<Dir> direction(const lex::TokenStream& tokens, const cst::Cst& tree, NodeId port_decl) {
  auto pd = tree.first_child_of(port_decl, NodeKind::PortDirection);
  if (!pd) return std::nullopt;
  auto toks = sem::direct_tokens(tree, tokens, *pd);
  if (toks.empty()) return std::nullopt;
  const lex::Token& t = tokens.tokens.at(toks.front());
  if (t.is_kw(lex::kw::kInput)) return Dir::Input;
  if (t.is_kw(lex::kw::kOutput)) return Dir::Output;
  if (t.is_kw(lex::kw::kInout)) return Dir::Inout;
  return std::nullopt;
}

std::optional<std::string> declarator_name(const Target& target, NodeId declarator) {
  return first_ident(target, declarator);
}

std::variant<NodeId, Suppression> Target::header_is_trustworthy() const {
  const cst::Cst& t = tree();
  if (unit_has_error_node()) return refuse(reason::kHeaderNotUnderstood);
  auto header = t.first_child_of(decl, NodeKind::ModuleHeader);
  if (!header) return refuse(reason::kHeaderNotUnderstood);
  if (rules::pred::subtree_has_poison(t, *header)) return refuse(reason::kHeaderNotUnderstood);
  if (src->is_suppressed(t.node(*header).span)) return refuse(reason::kHeaderNotUnderstood);
  // A defparam anywhere outside classes; class subtrees are pruned, not
  // tested node by node against their ancestors, which would cost the depth
  // of the tree per node.
  if (has_ancestor_kind(t, decl, {NodeKind::ClassDecl}, true)) return *header;
  std::vector<NodeId> stack{decl};
  while (!stack.empty()) {
    const NodeId n = stack.back();
    stack.pop_back();
    if (t.node(n).kind == NodeKind::ClassDecl) continue;
    if (has_keyword(tokens(), t, n, lex::kw::kDefparam)) return refuse(reason::kHeaderNotUnderstood, "defparam");
    for (const cst::Child& c : t.child_tokens(n)) {
      if (c.is_node()) stack.push_back(c.id);
    }
  }
  return *header;
}

std::vector<std::string> Target::overridable_params() const {
  const cst::Cst& t = tree();
  std::vector<std::string> out;
  auto header = t.first_child_of(decl, NodeKind::ModuleHeader);
  if (header) {
    if (auto list = t.first_child_of(*header, NodeKind::ParamPortList)) {
      for (NodeId c : sem::child_nodes(t, *list)) {
        if (t.node(c).kind == NodeKind::ParamDecl) {
          for (std::string& n : param_decl_names(*this, c)) out.push_back(std::move(n));
        } else if (t.node(c).kind == NodeKind::ParamDeclItem) {
          if (auto n = first_ident(*this, c)) out.push_back(std::move(*n));
        }
      }
    }
  }
  for (NodeId n : t.descendants(decl)) {
    if (t.node(n).kind != NodeKind::ParamDecl) continue;
    if (has_ancestor_kind(t, n,
                          {NodeKind::ClassDecl, NodeKind::ClassMethodDefinition, NodeKind::Error,
                           NodeKind::Unsupported},
                          false)) {
      continue;
    }
    if (has_ancestor_kind(t, n, {NodeKind::ParamPortList}, false)) continue;
    for (std::string& p : param_decl_names(*this, n)) out.push_back(std::move(p));
  }
  return out;
}

PortsOr Target::ports(std::span<const sem::ParamOverride> overrides) const {
  if (overrides.empty()) return ports_with_sem(model());
  sem::BuildContext bc = build_context(overrides);
  bc.ports_only = true;
  const sem::SemModel specialised = sem::build_inner(*src, tokens(), tree(), bc, *packages);
  return ports_with_sem(specialised);
}

namespace {

struct PortReader {
  const Target& t;
  const sem::SemModel& m;   // the model the contract is read against
  const sem::SemModel& u;   // the unit's own model
  sem::ScopeId contract_scope = 0;
  sem::ScopeId unit_scope = 0;

  const cst::Cst& tree() const { return t.tree(); }
  NodeKind kind(NodeId n) const { return tree().node(n).kind; }

  PortsOr non_ansi(NodeId list) {
    if (kind(t.decl) != NodeKind::ModuleDecl) return shape();
    std::vector<std::string> header;
    for (NodeId c : sem::child_nodes(tree(), list)) {
      if (kind(c) != NodeKind::PortRef) return shape();
      auto toks = sem::direct_tokens(tree(), t.tokens(), c);
      if (toks.size() != 1 || t.tokens().tokens.at(toks[0]).kind != TokenKind::Ident) return shape();
      std::string name(t.tokens().text(*t.src, toks[0]));
      if (std::find(header.begin(), header.end(), name) != header.end()) {
        return shape("duplicate non-ANSI header port");
      }
      header.push_back(std::move(name));
    }
    std::map<std::string, std::pair<Dir, source::PSpan>, std::less<>> declared;
    for (NodeId c : sem::child_nodes(tree(), t.decl)) {
      if (kind(c) == NodeKind::InterfacePort) return shape();
      if (kind(c) != NodeKind::PortDecl) continue;
      if (rules::pred::subtree_has_poison(tree(), c) || t.src->is_suppressed(tree().node(c).span)) return shape();
      auto dir = direction(t.tokens(), tree(), c);
      if (!dir) return shape("non-ANSI port direction");
      const auto declarators = kids_of(tree(), c, NodeKind::VarDeclarator);
      if (declarators.empty()) return shape("unnamed non-ANSI port");
      for (NodeId v : declarators) {
        auto name = declarator_name(t, v);
        if (!name || std::find(header.begin(), header.end(), *name) == header.end() || declared.contains(*name)) {
          return shape();
        }
        declared.emplace(std::move(*name), std::pair{*dir, tree().node(v).span});
      }
    }
    if (declared.size() != header.size()) return shape();
    auto scope = m.scopes.scope_of(list);
    if (!scope) return shape();
    std::vector<Port> ports;
    for (const std::string& name : header) {
      auto id = m.scopes.resolve(*scope, name);
      if (!id) return shape();
      const sem::Symbol& sym = m.scopes.symbol(*id);
      const auto& [dir, span] = declared.find(name)->second;
      if (sym.kind != sem::SymbolKind::Port || !(sym.span == span) || m.scopes.symbol_scopes.at(*id) != *scope) {
        return shape();
      }
      ports.push_back(Port{name, port_width(sym.ty), port_sizeless(sym.ty), dir});
    }
    return ports;
  }

  // The declarator's own symbol in the unit model, when declared exactly there.
  const sem::Symbol* own_symbol(NodeId declarator, std::string_view name) const {
    auto id = u.scopes.resolve(unit_scope, name);
    if (!id) return nullptr;
    const sem::Symbol& sym = u.scopes.symbol(*id);
    return sym.span == tree().node(declarator).span ? &sym : nullptr;
  }
  static bool interface_typed(const sem::Symbol& sym) {
    return sym.kind == sem::SymbolKind::InterfacePort ||
           (sym.ty.type_class == sem::TypeClass::NonIntegral && sym.ty.struct_id.has_value());
  }

  std::optional<std::string> type_name(NodeId port_decl) const {
    auto dt = tree().first_child_of(port_decl, NodeKind::DataType);
    if (!dt || !sem::child_nodes(tree(), *dt).empty()) return std::nullopt;
    auto toks = sem::direct_tokens(tree(), t.tokens(), *dt);
    if (toks.size() != 1 || t.tokens().tokens.at(toks[0]).kind != TokenKind::Ident) return std::nullopt;
    return std::string(t.tokens().text(*t.src, toks[0]));
  }

  bool known_typedef(std::string_view name, NodeId port_decl) const {
    auto id = u.scopes.resolve(unit_scope, name);
    if (!id) return false;
    const sem::Symbol& sym = u.scopes.symbol(*id);
    if (sym.kind != sem::SymbolKind::Typedef) return false;
    const source::PSpan at = tree().node(port_decl).span;
    return sym.span.unit != at.unit || sym.span.start < at.start;
  }

  // Interface ports of one declaration; `is_interface_port_node` picks the
  // detail texts of an InterfacePort node.
  std::optional<Suppression> interface_ports(NodeId decl, bool is_interface_port_node, std::vector<Port>& out,
                                             std::set<std::string, std::less<>>& seen) {
    std::size_t added = 0;
    for (NodeId v : kids_of(tree(), decl, NodeKind::VarDeclarator)) {
      auto name = declarator_name(t, v);
      if (!name) return is_interface_port_node ? shape("interface port") : shape();
      if (!seen.insert(*name).second) return duplicate_declaration(*name);
      out.push_back(Port{std::move(*name), std::nullopt, true, Dir::Interface});
      ++added;
    }
    if (added == 0) return is_interface_port_node ? shape("interface port") : shape("unnamed port");
    return std::nullopt;
  }

  PortsOr ansi(NodeId list) {
    std::optional<Dir> previous;
    std::vector<Port> ports;
    std::set<std::string, std::less<>> seen;
    for (NodeId c : sem::child_nodes(tree(), list)) {
      if (kind(c) == NodeKind::InterfacePort) {
        if (auto gap = interface_ports(c, true, ports, seen)) return *gap;
        previous.reset();
        continue;
      }
      if (kind(c) != NodeKind::PortDecl) continue;
      const bool has_dir = tree().first_child_of(c, NodeKind::PortDirection).has_value();
      const auto tname = type_name(c);
      const auto declarators = kids_of(tree(), c, NodeKind::VarDeclarator);
      bool all_iface_typed = !declarators.empty();
      bool all_iface_ports = !declarators.empty();
      for (NodeId v : declarators) {
        auto name = declarator_name(t, v);
        if (!name) return shape();
        const sem::Symbol* sym = own_symbol(v, *name);
        const bool typed = sym != nullptr && interface_typed(*sym);
        all_iface_typed = all_iface_typed && typed;
        all_iface_ports = all_iface_ports && typed && sym->kind == sem::SymbolKind::InterfacePort;
      }
      if (all_iface_ports) {
        if (auto gap = interface_ports(c, false, ports, seen)) return *gap;
        previous.reset();
        continue;
      }
      if (tname && !known_typedef(*tname, c)) {
        if (!has_dir) return shape("unresolved named port type");
        if (all_iface_typed) return shape("directed interface port type");
      }
      auto dir = direction(t.tokens(), tree(), c);
      if (!dir) {
        if (has_dir) return shape("port direction");
        if (!previous) return shape();
        dir = previous;
      }
      std::size_t added = 0;
      for (NodeId v : declarators) {
        auto name = declarator_name(t, v);
        if (!name) return shape();
        if (!seen.insert(*name).second) return duplicate_declaration(*name);
        const sem::Type ty = m.scopes.type_of(contract_scope, *name);
        ports.push_back(Port{std::move(*name), port_width(ty), port_sizeless(ty), *dir});
        ++added;
      }
      if (added == 0) return shape("unnamed port");
      previous = dir;
    }
    return ports;
  }
};

}  // namespace

PortsOr Target::ports_with_sem(const sem::SemModel& m) const {
  auto header = header_is_trustworthy();
  if (auto* gap = std::get_if<Suppression>(&header)) return *gap;
  const NodeId h = std::get<NodeId>(header);
  auto list = tree().first_child_of(h, NodeKind::PortList);
  if (!list) return shape();
  auto cs = m.scopes.scope_of(*list);
  auto us = model().scopes.scope_of(*list);
  if (!cs || !us) return shape();
  PortReader r{*this, m, model(), *cs, *us};
  for (NodeId c : sem::child_nodes(tree(), *list)) {
    if (tree().node(c).kind == NodeKind::PortRef) return r.non_ansi(*list);
  }
  return r.ansi(*list);
}

}  // namespace quor_rtl_compiler::design
