// Candidate sites of the contextual width index, and the predicates that
// accept only the plain declaration shapes whose widths can be relied on.
#include <algorithm>

#include "rtl_compiler/design/context.hpp"
#include "rtl_compiler/rules/pred.hpp"
#include "rtl_compiler/sem/signif.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::design::context {

using cst::NodeKind;
using lex::TokenKind;

namespace {

std::vector<std::string_view> words(const Target& t, NodeId n) {
  std::vector<std::string_view> out;
  for (lex::TokenId id : sem::direct_tokens(t.tree(), t.tokens(), n)) out.push_back(t.tokens().text(*t.src, id));
  return out;
}

bool poisoned(const Target& t, NodeId n) { return t.tree().is_poisoned(n).has_value(); }
bool poison_below(const Target& t, NodeId n) { return rules::pred::subtree_has_poison(t.tree(), n); }
bool suppressed(const Target& t, NodeId n) { return t.src->is_suppressed(t.tree().node(n).span); }
// Clean: no poison at, above or below the node, and nothing dropped by the preprocessor.
bool clean(const Target& t, NodeId n) { return !poisoned(t, n) && !poison_below(t, n) && !suppressed(t, n); }
bool clean_below(const Target& t, NodeId n) { return !poison_below(t, n) && !suppressed(t, n); }

NodeKind kind(const Target& t, NodeId n) { return t.tree().node(n).kind; }

std::vector<NodeId> kids_of(const Target& t, NodeId n, NodeKind k) {
  std::vector<NodeId> out;
  for (NodeId c : sem::child_nodes(t.tree(), n)) {
    if (kind(t, c) == k) out.push_back(c);
  }
  return out;
}

bool has_unpacked_below(const Target& t, NodeId n) {
  for (NodeId d : t.tree().descendants(n)) {
    if (d != n && kind(t, d) == NodeKind::UnpackedDim) return true;
  }
  return false;
}

bool no_interface_marks(const sem::Type& ty) { return ty.type_class == sem::TypeClass::Integral; }

sem::SemView view_of(const Target& t) { return t.model().view(*t.src, t.tokens(), t.tree()); }

// The one declarator of the module whose span is the symbol's declaration span.
std::optional<NodeId> declarator_at(const Target& t, const sem::Symbol& sym) {
  std::optional<NodeId> found;
  for (NodeId n : t.tree().descendants(t.decl)) {
    if (kind(t, n) != NodeKind::VarDeclarator || !(t.tree().node(n).span == sym.span)) continue;
    if (found) return std::nullopt;
    found = n;
  }
  return found;
}

// V names the symbol, has no unpacked dimension or initial value, and is clean below.
bool plain_declarator(const Target& t, NodeId v, const sem::Symbol& sym, bool unpacked_anywhere_below) {
  if (sem::direct_ident(*t.src, t.tokens(), t.tree(), v) != sym.name) return false;
  const bool unpacked = unpacked_anywhere_below ? has_unpacked_below(t, v)
                                                : t.tree().first_child_of(v, NodeKind::UnpackedDim).has_value();
  if (unpacked) return false;
  return sem::child_exprs(t.tree(), v).empty() && clean_below(t, v);
}

}  // namespace

InterfaceNames interface_names_of(const DesignIndex& index) {
  InterfaceNames out;
  if (index.iface_world == nullptr) return out;
  for (const auto& [name, _] : index.iface_world->interfaces) out.names.insert(name);
  out.declared_twice.insert(index.iface_world->duplicate_names.begin(), index.iface_world->duplicate_names.end());
  return out;
}

std::vector<NodeId> declaration_scan(const cst::Cst& tree, NodeId decl) {
  std::vector<NodeId> out;
  for (NodeId n : tree.descendants(decl)) {
    if (tree.node(n).kind != NodeKind::InstanceDecl) continue;
    bool own = false, in_class = false;
    for (auto p = tree.node(n).parent_id(); p; p = tree.node(*p).parent_id()) {
      const NodeKind k = tree.node(*p).kind;
      if (k == NodeKind::ClassDecl) in_class = true;
      if (!own && (k == NodeKind::ModuleDecl || k == NodeKind::InterfaceDecl)) {
        if (*p != decl) break;
        own = true;
      }
    }
    if (own && !in_class) out.push_back(n);
  }
  return out;
}

bool has_generate(const Target& target) {
  for (NodeId n : target.tree().descendants(target.decl)) {
    const NodeKind k = kind(target, n);
    if (k == NodeKind::GenerateIf || k == NodeKind::GenerateFor || k == NodeKind::GenerateCase) return true;
  }
  return false;
}

bool exact_packed_dim(const Target& t, NodeId node) {
  if (t.unit_has_error_node()) return false;
  if (kind(t, node) != NodeKind::PackedDim || !clean(t, node)) return false;
  if (words(t, node) != std::vector<std::string_view>{"[", "]"}) return false;
  const auto kids = sem::child_nodes(t.tree(), node);
  if (kids.size() != 1 || kind(t, kids[0]) != NodeKind::RangeSelect || !clean(t, kids[0])) return false;
  if (words(t, kids[0]) != std::vector<std::string_view>{":"}) return false;
  const auto bounds = sem::child_nodes(t.tree(), kids[0]);
  return bounds.size() == 2 && sem::is_sem_expr_kind(kind(t, bounds[0])) && sem::is_sem_expr_kind(kind(t, bounds[1]));
}

bool exact_resolved_net_data_type(const Target& t, NodeId data_type) {
  const auto w = words(t, data_type);
  std::size_t i = 0;
  if (i == w.size() || (w[i] != "tri" && w[i] != "wire")) return false;
  ++i;
  const bool ranged = i < w.size() && (w[i] == "vectored" || w[i] == "scalared");
  if (ranged) ++i;
  std::vector<std::string_view> rest(w.begin() + static_cast<std::ptrdiff_t>(i), w.end());
  using V = std::vector<std::string_view>;
  const bool rest_ok = rest.empty() || rest == V{"logic"} || rest == V{"signed"} || rest == V{"unsigned"} ||
                       rest == V{"logic", "signed"} || rest == V{"logic", "unsigned"};
  if (!rest_ok || !clean_below(t, data_type)) return false;
  const auto kids = sem::child_nodes(t.tree(), data_type);
  for (NodeId c : kids) {
    if (!exact_packed_dim(t, c)) return false;
  }
  return !ranged || !kids_of(t, data_type, NodeKind::PackedDim).empty();
}

bool exact_module_wire_actual(const Target& t, NodeId expr) {
  if (t.unit_has_error_node()) return false;
  const sem::SemView v = view_of(t);
  auto id = sem::width::resolve_name(v, expr);
  if (!id) return false;
  const sem::Symbol& sym = t.model().scopes.symbol(*id);
  if (sym.kind != sem::SymbolKind::Net || !no_interface_marks(sym.ty) || !sym.ty.width().is_known()) return false;
  auto decl = declarator_at(t, sym);
  if (!decl || !plain_declarator(t, *decl, sym, false)) return false;
  auto net = t.tree().node(*decl).parent_id();
  if (!net || kind(t, *net) != NodeKind::NetDecl || t.tree().node(*net).parent_id() != t.decl) return false;
  if (!clean_below(t, *net)) return false;
  if (words(t, *net) != std::vector<std::string_view>{";"}) return false;
  const auto kids = sem::child_nodes(t.tree(), *net);
  if (kids.size() != 2 || kind(t, kids[0]) != NodeKind::DataType || kids[1] != *decl) return false;
  return exact_resolved_net_data_type(t, kids[0]);
}

bool exact_ansi_port_attribute(const Target& t, NodeId node) {
  if (kind(t, node) != NodeKind::AttrSpec || !clean(t, node)) return false;
  const auto w = words(t, node);
  return !w.empty() && w.front() == "(*" && w.back() == "*)";
}

std::pair<bool, std::optional<NodeId>> exact_ansi_port_declarator(const Target& t, const sem::ScopeTree& scopes,
                                                                  NodeId scope_node, NodeId node) {
  const std::pair<bool, std::optional<NodeId>> no{false, std::nullopt};
  if (kind(t, node) != NodeKind::PortDecl || !clean_below(t, node)) return no;
  const auto decls = kids_of(t, node, NodeKind::VarDeclarator);
  if (decls.size() != 1) return no;
  const NodeId v = decls[0];
  auto name = sem::direct_ident(*t.src, t.tokens(), t.tree(), v);
  if (!name || has_unpacked_below(t, v) || !sem::child_exprs(t.tree(), v).empty() || !clean_below(t, v)) return no;
  auto scope = scopes.scope_of(scope_node);
  if (!scope) return no;
  auto id = scopes.resolve(*scope, *name);
  if (!id) return no;
  const sem::Symbol& sym = scopes.symbol(*id);
  if (sym.kind != sem::SymbolKind::Port || sym.name != *name || !(sym.span == t.tree().node(v).span) ||
      sym.ty.type_class == sem::TypeClass::NonIntegral || !sym.ty.width().is_known()) {
    return no;
  }
  return {true, v};
}

bool exact_ansi_output_port_direction(const Target& t, NodeId port_direction) {
  const auto toks = sem::direct_tokens(t.tree(), t.tokens(), port_direction);
  return toks.size() == 1 && t.tokens().tokens.at(toks[0]).is_kw(lex::kw::kOutput) && clean_below(t, port_direction);
}

bool exact_ansi_output_wire_port_actual(const Target& t, NodeId expr) {
  if (t.unit_has_error_node()) return false;
  const sem::SemView v = view_of(t);
  auto id = sem::width::resolve_name(v, expr);
  if (!id) return false;
  const sem::Symbol& sym = t.model().scopes.symbol(*id);
  if (sym.kind != sem::SymbolKind::Port || !no_interface_marks(sym.ty) || !sym.ty.width().is_known()) return false;
  auto decl = declarator_at(t, sym);
  if (!decl || !plain_declarator(t, *decl, sym, true)) return false;
  const cst::Cst& tree = t.tree();
  auto port = tree.node(*decl).parent_id();
  if (!port || kind(t, *port) != NodeKind::PortDecl || !clean_below(t, *port)) return false;
  auto list = tree.node(*port).parent_id();
  if (!list || kind(t, *list) != NodeKind::PortList) return false;
  auto header = tree.node(*list).parent_id();
  if (!header || kind(t, *header) != NodeKind::ModuleHeader || tree.node(*header).parent_id() != t.decl) return false;
  bool attrs = true, dir = false, type = false;
  for (NodeId c : sem::child_nodes(tree, *list)) {
    if (kind(t, c) == NodeKind::AttrSpec) {
      const bool e = exact_ansi_port_attribute(t, c);
      attrs = attrs && e;
      dir = dir && e;
      type = type && e;
      continue;
    }
    if (kind(t, c) != NodeKind::PortDecl) {
      dir = type = false;
      attrs = true;
      continue;
    }
    auto [exact, declarator] = attrs ? exact_ansi_port_declarator(t, t.model().scopes, *list, c)
                                     : std::pair<bool, std::optional<NodeId>>{false, std::nullopt};
    if (exact) {
      auto dt = tree.first_child_of(c, NodeKind::DataType);
      if (auto pd = tree.first_child_of(c, NodeKind::PortDirection)) {
        dir = exact_ansi_output_port_direction(t, *pd);
        type = dt && exact_resolved_net_data_type(t, *dt);
      } else if (dt) {
        type = exact_resolved_net_data_type(t, *dt);
      }
    } else {
      dir = type = false;
    }
    attrs = true;
    if (c == *port) return dir && type && declarator == *decl;
  }
  return false;
}

namespace {

// Whether the actual mentions, at or below it, an interface port, or an
// interface instance whose parameters follow the module's own.
struct Mentions {
  bool interface_port = false;
  bool dependent_interface = false;
};

Mentions mentions(const sem::SemView& v, NodeId actual,
                  const std::unordered_set<source::PSpan, SpanHash>& dependent_interfaces) {
  Mentions m;
  for (NodeId n : v.cst->descendants(actual)) {
    if (v.cst->node(n).kind != NodeKind::NameRef) continue;
    auto id = sem::width::resolve_name(v, n);
    if (!id) continue;
    const sem::Symbol& sym = v.scopes->symbol(*id);
    if (sym.kind == sem::SymbolKind::InterfacePort) m.interface_port = true;
    if (sym.kind == sem::SymbolKind::InterfaceInstance && dependent_interfaces.contains(sym.span)) {
      m.dependent_interface = true;
    }
  }
  return m;
}

// The interface instances of the module whose parameter values change when
// its own overridable parameters are unknown.
std::unordered_set<source::PSpan, SpanHash> dependent_interfaces(const DesignIndex& index, const Target& t,
                                                                 const std::vector<NodeId>& decls,
                                                                 const InterfaceNames& interfaces,
                                                                 CandidateScan& scan) {
  std::unordered_set<source::PSpan, SpanHash> out;
  const std::vector<std::string> params = t.overridable_params();
  if (params.empty()) return out;
  ++scan.poison_requests;
  std::vector<std::pair<NodeId, const sem::Interface*>> iface_decls;
  for (NodeId d : decls) {
    auto name = sem::direct_ident(*t.src, t.tokens(), t.tree(), d);
    if (!name || !interfaces.names.contains(*name) || index.iface_world == nullptr) continue;
    if (const sem::Interface* i = index.iface_world->get(*name)) iface_decls.emplace_back(d, i);
  }
  if (iface_decls.empty()) {
    ++scan.poison_skips_no_direct_interface;
    return out;
  }
  sem::BuildContext bc = t.build_context({});
  bc.opaque_params = params;
  const sem::SemModel poisoned = sem::build_inner(*t.src, t.tokens(), t.tree(), bc, *t.packages);
  ++scan.poison_builds;
  const sem::SemView ordinary_view = view_of(t);
  const sem::SemView poisoned_view = poisoned.view(*t.src, t.tokens(), t.tree());
  for (const auto& [d, iface] : iface_decls) {
    // Folded values compare by position, name and value; a failure on one
    // side only is a difference too.
    const auto a = sem::iface::fold_overrides(ordinary_view, d, iface->params);
    const auto b = sem::iface::fold_overrides(poisoned_view, d, iface->params);
    if (a == b) continue;
    for (NodeId item : kids_of(t, d, NodeKind::InstanceItem)) out.insert(t.tree().node(item).span);
  }
  return out;
}

}  // namespace

CandidateScan candidate_sites(const DesignIndex& index, const InterfaceNames& interfaces) {
  CandidateScan scan;
  for (const auto& [_, sites] : index.modules) {
    for (const Site& site : sites) {
      const Target t = index.target_of(site);
      const sem::SemView view = view_of(t);
      const std::vector<NodeId> decls = declaration_scan(t.tree(), t.decl);
      const auto dependent = dependent_interfaces(index, t, decls, interfaces, scan);
      for (NodeId d : decls) {
        auto name = sem::direct_ident(*t.src, t.tokens(), t.tree(), d);
        if (!name) continue;
        ResolvedOr r = resolve_instance(index, view, d, *name, 0);
        if (std::holds_alternative<Suppression>(r)) continue;
        const ResolvedInstance& ri = std::get<ResolvedInstance>(r);
        if (index.iface_world != nullptr) {
          Resolution target = index.resolve(*name);
          if (target.target) {
            if (auto c = dependent_generic_contract(*target.target, *index.iface_world)) {
              scan.candidates.emplace(t.tree().node(d).span,
                                      Suppression::with_detail(reason::kConnectionWidthUnknown, c->port));
              continue;
            }
          }
        }
        if (!ri.widths_known) continue;
        bool inserted = false;
        for (NodeId item : sem::child_nodes(t.tree(), d)) {
          auto list = t.tree().first_child_of(item, NodeKind::PortConnList);
          if (!list) continue;
          // A list whose shape is not modelled ends the declaration without an entry.
          if (conn_list_shape(*t.src, t.tokens(), t.tree(), *list)) break;
          std::size_t position = 0;
          for (NodeId conn : sem::child_nodes(t.tree(), *list)) {
            const Port* port = nullptr;
            if (kind(t, conn) == NodeKind::PortConnPositional) {
              if (position < ri.ports.size()) port = &ri.ports[position];
              ++position;
            } else if (kind(t, conn) == NodeKind::PortConnNamed) {
              if (auto pname = sem::direct_ident(*t.src, t.tokens(), t.tree(), conn)) {
                auto it = std::find_if(ri.ports.begin(), ri.ports.end(),
                                       [&](const Port& p) { return p.name == *pname; });
                if (it != ri.ports.end()) port = &*it;
              }
            }
            const auto actuals = sem::child_exprs(t.tree(), conn);
            if (port == nullptr || actuals.empty()) continue;
            const Mentions m = mentions(view, actuals.front(), dependent);
            if (!m.interface_port && !m.dependent_interface) continue;
            if (port->dir != Dir::Input && port->dir != Dir::Output) continue;
            bool unknown;
            if (port->dir == Dir::Input) {
              sem::SemView narrow = view;
              narrow.narrow_constants = true;
              unknown = !sem::signif::signif(narrow, actuals.front(), 0).has_value();
            } else {
              unknown = !view.lvalue_width(actuals.front()).is_known();
            }
            if (unknown || m.dependent_interface) {
              scan.candidates.emplace(t.tree().node(d).span,
                                      Suppression::with_detail(reason::kConnectionWidthUnknown, port->name));
              inserted = true;
              break;
            }
          }
          if (inserted) break;
        }
      }
    }
  }
  return scan;
}

}  // namespace quor_rtl_compiler::design::context
