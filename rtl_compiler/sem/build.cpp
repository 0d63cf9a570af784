#include "rtl_compiler/sem/build.hpp"

#include <algorithm>

#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::sem {

using cst::NodeKind;
using lex::Punct;
using lex::TokenKind;

namespace {

// Kinds that the walk does more for than map them to the current scope.
bool opens_or_declares(NodeKind k) {
  switch (k) {
    case NodeKind::ModuleDecl: case NodeKind::InterfaceDecl: case NodeKind::PackageDecl:
    case NodeKind::GenerateFor: case NodeKind::GenerateBlock: case NodeKind::StmtBlock: case NodeKind::ForStmt:
    case NodeKind::ImportDecl: case NodeKind::ParamPortList: case NodeKind::ParamDecl: case NodeKind::PortDecl:
    case NodeKind::NetDecl: case NodeKind::VarDecl: case NodeKind::InterfacePort: case NodeKind::SubroutineFormal:
    case NodeKind::TypedefDecl: case NodeKind::InstanceDecl: case NodeKind::PortList:
    case NodeKind::SubroutineFormalList: case NodeKind::SubroutineDecl: case NodeKind::ForeachStmt:
    case NodeKind::ClassDecl: case NodeKind::ClassMethodDefinition:
      return true;
    default:
      return false;
  }
}

Type implicit_type() { return Type::integral(Width::known(1), Signedness::Unsigned); }

Type int32_type(bool atom) {
  Type t = Type::integral(Width::known(32), Signedness::Signed);
  t.integer_atom = atom;
  return t;
}

class Builder {
 public:
  Builder(const source::SourceMap& src, const lex::TokenStream& tokens, const cst::Cst& tree,
          const BuildContext& context)
      : src_(src), tokens_(tokens), cst_(tree), context_(context) {}

  SemModel run(const PackageWorld& world) {
    pkg::install(scopes_, structs_, world);
    if (context_.iface_world != nullptr) {
      struct_base_ = static_cast<StructId>(structs_.size());
      for (const StructInfo& s : context_.iface_world->structs) {
        StructInfo copy = s;
        for (auto& m : copy.members) {
          if (m.second.struct_id) m.second.struct_id = *m.second.struct_id + struct_base_;
        }
        structs_.push_back(std::move(copy));
      }
    }
    if (context_.target || context_.packages_only) {
      scopes_.sparse_nodes = true;
    } else {
      scopes_.reserve_nodes(cst_.nodes.size());
    }
    if (!cst_.nodes.empty()) walk(cst_.root, 0);
    type_untyped_params();
    value_enums();
    value_struct_params();
    return SemModel{std::move(scopes_), std::move(structs_)};
  }

 private:
  // ---- small helpers ----
  SemView view() const {
    SemView v;
    v.src = &src_;
    v.tokens = &tokens_;
    v.cst = &cst_;
    v.scopes = &scopes_;
    v.structs = &structs_;
    return v;
  }
  NodeKind kind(NodeId n) const { return cst_.node(n).kind; }
  std::vector<NodeId> kids(NodeId n) const { return child_nodes(cst_, n); }
  std::vector<NodeId> kids_of(NodeId n, NodeKind k) const {
    std::vector<NodeId> out;
    for (NodeId c : kids(n)) {
      if (kind(c) == k) out.push_back(c);
    }
    return out;
  }
  std::optional<NodeId> first_of(NodeId n, NodeKind k) const { return cst_.first_child_of(n, k); }
  std::vector<TokenId> toks(NodeId n) const { return direct_tokens(cst_, tokens_, n); }
  std::string_view text(TokenId t) const { return tokens_.text(src_, t); }
  std::optional<std::string> ident(NodeId n) const { return direct_ident(src_, tokens_, cst_, n); }
  std::vector<std::string_view> keyword_texts(NodeId n) const {
    std::vector<std::string_view> out;
    for (TokenId t : toks(n)) {
      if (tokens_.tokens.at(t).kind == TokenKind::Keyword) out.push_back(text(t));
    }
    return out;
  }
  static bool has(const std::vector<std::string_view>& v, std::string_view s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
  std::optional<i128> const_value(NodeId n) const {
    auto v = const_eval::eval(view(), n, 0);
    return v ? std::optional<i128>(v->value) : std::nullopt;
  }
  void map_subtree(NodeId root, ScopeId s) {
    for (NodeId d : cst_.descendants(root)) scopes_.set_node_scope(d, s);
  }
  void walk_children(NodeId n, ScopeId s) {
    for (NodeId c : kids(n)) walk(c, s);
  }

  SymbolId declare(ScopeId s, std::string name, SymbolKind k, Type ty, NodeId decl, std::optional<NodeId> init) {
    Symbol sym;
    sym.name = std::move(name);
    sym.kind = k;
    sym.ty = std::move(ty);
    sym.span = cst_.node(decl).span;
    sym.init = init;
    return scopes_.declare(s, std::move(sym));
  }

  // ---- the walk ----
  // The declaring kinds and the flat expressions are handled in helpers that
  // are never inlined into the walk.
  // Pre-order over an explicit stack: a statement chain (a long else-if
  // chain nests each link in the one before) costs no call stack. The nodes
  // are visited in the order the recursion would visit them.
  void walk(NodeId root, ScopeId root_scope) {
    std::vector<std::pair<NodeId, ScopeId>> stack{{root, root_scope}};
    while (!stack.empty()) {
      const auto [n, s] = stack.back();
      stack.pop_back();
      const std::optional<ScopeId> inner = visit(n, s);
      if (!inner) continue;
      const auto below = n == cst_.root ? root_kids() : kids(n);
      for (auto it = below.rbegin(); it != below.rend(); ++it) stack.emplace_back(*it, *inner);
    }
  }

  // The root's children the walk visits. A build for one target or for the
  // packages skips the other modules and interfaces (they declare nothing
  // the build sees), so it asks the tree for the root's other items only.
  std::vector<NodeId> root_kids() const {
    if (context_.packages_only || context_.target) {
      std::optional<NodeId> keep;
      if (!context_.packages_only) {
        for (NodeId n = *context_.target; n < cst_.nodes.size(); n = cst_.node(n).parent) {
          if (cst_.node(n).parent == cst_.root) {
            keep = n;
            break;
          }
        }
      }
      if (auto items = cst_.root_items_with(keep)) return std::move(*items);
    }
    return kids(cst_.root);
  }

  // One node of the walk: the scope its children are walked in, or nothing
  // when its subtree is done.
  std::optional<ScopeId> visit(NodeId n, ScopeId s) {
    const NodeKind k = kind(n);
    // A build for one target needs nothing from the unit's other modules:
    // nothing declared in them is visible from the target. Leaving them out
    // keeps a specialised build proportional to its target, not to the unit.
    if ((k == NodeKind::ModuleDecl || k == NodeKind::InterfaceDecl) && (context_.packages_only || outside_target(n))) {
      return std::nullopt;
    }
    if (context_.ports_only && (k == NodeKind::ProceduralBlock || k == NodeKind::ContAssign)) return std::nullopt;
    scopes_.set_node_scope(n, s);
    if (cst::is_expr_kind(k) && map_flat_expression(n, s)) return std::nullopt;
    ScopeId inner = s;
    switch (k) {
      case NodeKind::ModuleDecl:
      case NodeKind::InterfaceDecl:
        inner = scopes_.push_scope(ScopeKind::Module, s);
        if (context_.target == n) target_scope_ = inner;
        break;
      case NodeKind::PackageDecl:
        inner = scopes_.push_scope(ScopeKind::Package, s);
        name_package(n, inner);
        break;
      case NodeKind::GenerateFor:
      case NodeKind::GenerateBlock:
        inner = scopes_.push_scope(ScopeKind::Generate, s);
        break;
      case NodeKind::StmtBlock:
      case NodeKind::ForStmt:
        inner = scopes_.push_scope(ScopeKind::Block, s);
        break;
      default:
        if (!declare_in_walk(n, k, s)) return std::nullopt;
        break;
    }
    return inner;
  }

  // Expressions normally declare nothing: map them without recursing, so
  // that deep operator chains cost no stack. False when one does declare.
  [[gnu::noinline]] bool map_flat_expression(NodeId n, ScopeId s) {
    const auto below = cst_.descendants(n);
    if (std::any_of(below.begin(), below.end(), [&](NodeId d) { return opens_or_declares(kind(d)); })) return false;
    for (NodeId d : below) scopes_.set_node_scope(d, s);
    return true;
  }

  [[gnu::noinline]] void name_package(NodeId n, ScopeId p) {
    if (auto name = ident(n)) scopes_.name_package(*name, p);
  }

  // The walk's work at a node that opens no scope of its own; false when the
  // node's subtree is done, true when the walk goes on into its children.
  [[gnu::noinline]] bool declare_in_walk(NodeId n, NodeKind k, ScopeId s) {
    switch (k) {
      case NodeKind::ImportDecl:
        import_items(n, s);
        return true;
      case NodeKind::ParamPortList:
        map_subtree(n, s);
        for (NodeId c : kids(n)) {
          if (kind(c) == NodeKind::ParamDecl) decl_param_decl(c, s);
          if (kind(c) == NodeKind::ParamDeclItem) decl_param_item(c, s, std::nullopt, true);
        }
        return true;
      case NodeKind::ParamDecl:
        map_subtree(n, s);
        decl_param_decl(n, s);
        return true;
      case NodeKind::PortDecl:
      case NodeKind::NetDecl:
      case NodeKind::VarDecl:
        map_subtree(n, s);
        decl_signals(n, s, std::nullopt);
        return true;
      case NodeKind::InterfacePort:
        map_subtree(n, s);
        decl_interface_port(n, s);
        return true;
      case NodeKind::SubroutineFormal:
        map_subtree(n, s);
        decl_subroutine_formal(n, s, std::nullopt);
        return true;
      case NodeKind::TypedefDecl:
        map_subtree(n, s);
        typedef_decl(n, s);
        return true;
      case NodeKind::InstanceDecl:
        instance_items(n, s);
        return true;
      case NodeKind::PortList:
        walk_port_list(n, s);
        return false;
      case NodeKind::SubroutineFormalList:
        walk_subroutine_formal_list(n, s);
        return false;
      case NodeKind::SubroutineDecl:
        walk_subroutine(n, s);
        return false;
      case NodeKind::ForeachStmt:
        foreach_stmt(n, s);
        return false;
      case NodeKind::ClassDecl:
      case NodeKind::ClassMethodDefinition:
        map_subtree(n, s);
        return false;
      default:
        return true;
    }
  }

  void import_items(NodeId n, ScopeId s) {
    const auto t = toks(n);
    std::size_t j = 0;
    while (j + 2 < t.size()) {
      const lex::Token& a = tokens_.tokens.at(t[j]);
      const lex::Token& b = tokens_.tokens.at(t[j + 1]);
      if (a.kind == TokenKind::Ident && b.is(Punct::ColonColon)) {
        const lex::Token& c = tokens_.tokens.at(t[j + 2]);
        if (c.kind == TokenKind::Ident) {
          scopes_.add_explicit_import(s, text(t[j]), text(t[j + 2]));
        } else if (c.is(Punct::Star)) {
          scopes_.add_wildcard_import(s, text(t[j]));
        }
        j += 3;
      } else {
        j += 1;
      }
    }
  }

  void typedef_decl(NodeId n, ScopeId s) {
    auto name = ident(n);
    if (!name) return;
    auto dt = first_of(n, NodeKind::DataType);
    Type t = dt ? datatype(*dt, s) : Type::unknown();
    declare(s, *name, SymbolKind::Typedef, with_unpacked(t, n), n, std::nullopt);
  }

  void instance_items(NodeId n, ScopeId s) {
    for (NodeId item : kids_of(n, NodeKind::InstanceItem)) {
      auto name = ident(item);
      if (!name) continue;
      const Scope& own = scopes_.scope(s);
      bool already = false;
      if (auto it = own.symbols.find(*name); it != own.symbols.end()) {
        const SymbolKind k = scopes_.symbol(it->second).kind;
        already = k == SymbolKind::InterfaceInstance || k == SymbolKind::Instance;
      }
      const InstanceMetas* metas = context_.instance_meta;
      if (metas != nullptr && !already) {
        if (auto m = metas->find(item); m != metas->end()) {
          // Member selection on the instance sees the interface's signals.
          declare(s, *name, SymbolKind::InterfaceInstance, view_type(struct_base_ + m->second.view), item,
                  std::nullopt);
          continue;
        }
      }
      declare(s, *name, SymbolKind::Instance, Type::unknown(), item, std::nullopt);
    }
  }

  void foreach_stmt(NodeId n, ScopeId s) {
    const auto c = kids(n);
    if (c.empty() || kind(c[0]) != NodeKind::ForeachHeader) {
      walk_children(n, s);
      return;
    }
    const NodeId header = c[0];
    scopes_.set_node_scope(header, s);
    for (NodeId h : kids_of(header, NodeKind::ForeachArray)) walk(h, s);
    const ScopeId b = scopes_.push_scope(ScopeKind::Block, s);
    for (NodeId h : kids(header)) {
      if (kind(h) != NodeKind::ForeachArray) map_subtree(h, b);
    }
    const auto idx = kids_of(header, NodeKind::ForeachIndex);
    if (idx.size() == 1) {
      if (auto name = ident(idx[0])) declare(b, *name, SymbolKind::Variable, int32_type(true), idx[0], std::nullopt);
    }
    for (std::size_t i = 1; i < c.size(); ++i) walk(c[i], b);
  }

  // ---- ports and signals ----
  void walk_port_list(NodeId l, ScopeId s) {
    std::optional<Type> remembered;
    std::optional<std::string> remembered_iface;
    for (NodeId k : kids(l)) {
      map_subtree(k, s);
      if (cst_.is_poisoned(k)) {
        remembered.reset();
        remembered_iface.reset();
        continue;
      }
      switch (kind(k)) {
        case NodeKind::PortDecl: {
          const bool has_dir = first_of(k, NodeKind::PortDirection).has_value();
          const auto dt = first_of(k, NodeKind::DataType);
          Type current;
          std::optional<std::string> iface;
          if (!has_dir && dt && lone_interface_name(*dt, s)) {
            current = datatype(*dt, s);
            iface = std::string(text(toks(*dt)[0]));
            remembered = current;
          } else if (dt) {
            current = datatype(*dt, s);
            remembered = current;
          } else if (has_dir) {
            current = implicit_type();
            remembered = current;
          } else {
            // A port that continues the one before it.
            iface = remembered_iface;
            current = remembered ? *remembered : implicit_type();
          }
          remembered_iface = iface;
          if (iface) {
            decl_lone_interface_ports(k, s, *iface, current);
          } else {
            decl_signals(k, s, current);
          }
          break;
        }
        case NodeKind::InterfacePort:
          remembered.reset();
          remembered_iface.reset();
          decl_interface_port(k, s);
          break;
        case NodeKind::AttrSpec:
          break;
        default:
          remembered.reset();
          remembered_iface.reset();
          break;
      }
      walk_children(k, s);
    }
  }

  // A header port written as an interface name alone, with nothing in scope
  // that could give the name another meaning.
  bool lone_interface_name(NodeId dt, ScopeId s) const {
    const auto t = toks(dt);
    if (t.size() != 1 || tokens_.tokens.at(t[0]).kind != TokenKind::Ident || !kids(dt).empty()) return false;
    const std::string_view name = text(t[0]);
    return scopes_.interface_fallback_name_is_missing(s, name) && context_.iface_world != nullptr &&
           context_.iface_world->get(name) != nullptr;
  }

  void decl_lone_interface_ports(NodeId k, ScopeId s, const std::string& iface, const Type& current) {
    const bool mine = belongs_to_target(k);
    for (NodeId v : kids_of(k, NodeKind::VarDeclarator)) {
      auto name = ident(v);
      if (!name) continue;
      Type t = current;
      if (mine) {
        const auto bound = bindings_of(*name);
        if (bound.size() >= 2) {
          t = generic_interface_type();
        } else if (bound.size() == 1) {
          const InterfacePortBinding& b = *bound[0];
          std::optional<Type> c;
          if (b.interface == iface && !b.modport && b.scalar) {
            c = contextual_interface_port_type(*context_.iface_world, b, std::nullopt);
          }
          t = c ? *c : generic_interface_type();
        }
      }
      declare(s, *name, SymbolKind::InterfacePort, with_unpacked(t, v), v, std::nullopt);
    }
  }

  static Type generic_interface_type() { return Type::non_integral(); }
  static Type view_type(StructId e) {
    Type t = Type::non_integral();
    t.struct_id = e;
    return t;
  }

  // Whether this build is for one target that the declaration is neither
  // nor encloses.
  bool outside_target(NodeId decl) const {
    if (!context_.target || decl == *context_.target) return false;
    for (auto p = cst_.node(*context_.target).parent_id(); p; p = cst_.node(*p).parent_id()) {
      if (*p == decl) return false;
    }
    return true;
  }

  // Only the ports of the module or interface this build is made for see the
  // instance bindings.
  bool belongs_to_target(NodeId decl) const {
    if (context_.iface_world == nullptr || !context_.target) return false;
    for (auto p = cst_.node(decl).parent_id(); p; p = cst_.node(*p).parent_id()) {
      if (kind(*p) == NodeKind::ModuleDecl || kind(*p) == NodeKind::InterfaceDecl) return *p == *context_.target;
    }
    return false;
  }

  std::vector<const InterfacePortBinding*> bindings_of(std::string_view port) const {
    std::vector<const InterfacePortBinding*> out;
    for (const InterfacePortBinding& b : context_.port_bindings) {
      if (b.port == port) out.push_back(&b);
    }
    return out;
  }

  // The connected instance's view, or the part of it one modport grants;
  // none when the view cannot be proven to hold exactly those members.
  std::optional<Type> contextual_interface_port_type(const IfaceWorld& w, const InterfacePortBinding& b,
                                                     const std::optional<std::string>& modport) {
    const std::uint64_t e64 = static_cast<std::uint64_t>(b.view) + struct_base_;
    if (e64 >= structs_.size()) return std::nullopt;
    const auto e = static_cast<StructId>(e64);
    if (!modport) {
      if (!w.exact_full_view(b.interface, b.view)) return std::nullopt;
      return view_type(e);
    }
    auto granted = w.exact_modport_grants(b.interface, *modport, b.view);
    if (!granted) return std::nullopt;
    StructInfo kept;
    for (const auto& m : structs_[e].members) {
      if (std::find(granted->begin(), granted->end(), m.first) != granted->end()) kept.members.push_back(m);
    }
    if (kept.members.size() != granted->size()) return std::nullopt;
    for (const auto& m : kept.members) {
      std::optional<source::PSpan> found;
      std::size_t n = 0;
      for (const auto& d : structs_[e].member_declarations) {
        if (d.first != m.first) continue;
        ++n;
        found = d.second;
      }
      if (n != 1) return std::nullopt;
      kept.member_declarations.emplace_back(m.first, *found);
    }
    const auto id = static_cast<StructId>(structs_.size());
    structs_.push_back(std::move(kept));
    return view_type(id);
  }

  void decl_signals(NodeId d, ScopeId s, std::optional<Type> t) {
    Type ty;
    if (t) {
      ty = std::move(*t);
    } else if (auto dt = first_of(d, NodeKind::DataType)) {
      ty = datatype(*dt, s);
    } else {
      ty = kind(d) == NodeKind::PortDecl ? implicit_type() : Type::unknown();
    }
    const SymbolKind k = kind(d) == NodeKind::PortDecl  ? SymbolKind::Port
                         : kind(d) == NodeKind::NetDecl ? SymbolKind::Net
                                                        : SymbolKind::Variable;
    for (NodeId v : kids_of(d, NodeKind::VarDeclarator)) {
      auto name = ident(v);
      if (!name) continue;
      declare(s, *name, k, with_unpacked(ty, v), v, std::nullopt);
    }
  }

  void decl_interface_port(NodeId n, ScopeId s) {
    const bool mine = belongs_to_target(n);
    for (NodeId v : kids_of(n, NodeKind::VarDeclarator)) {
      auto name = ident(v);
      if (!name) continue;
      declare(s, *name, SymbolKind::InterfacePort, interface_port_type(n, *name, mine), v, std::nullopt);
    }
  }

  // The generic interface type, which member selection cannot see into,
  // wherever the port's interface cannot be matched exactly.
  Type interface_port_type(NodeId n, const std::string& port, bool mine) {
    const IfaceWorld* w = context_.iface_world;
    if (w == nullptr) return generic_interface_type();
    const InterfacePortBinding* b = nullptr;
    if (mine) {
      const auto bound = bindings_of(port);
      if (bound.size() == 1) b = bound[0];
    }
    auto h = iface::interface_port_head(src_, tokens_, cst_, n);
    if (!h) return generic_interface_type();
    auto contextual = [&](const std::optional<std::string>& m) {
      auto t = contextual_interface_port_type(*w, *b, m);
      return t ? *t : generic_interface_type();
    };
    if (!h->interface) {
      if (b != nullptr && b->scalar && h->modport == b->modport) return contextual(h->modport);
      return generic_interface_type();
    }
    const Interface* i = w->get(*h->interface);
    if (i == nullptr) return generic_interface_type();
    const std::optional<std::string>& m = h->modport;
    auto full_view = [&] { return view_type(struct_base_ + i->view); };
    auto modport_view = [&] {
      const Modport* found = nullptr;
      for (const Modport& mp : i->modports) {
        if (mp.name != *m) continue;
        if (found != nullptr) return generic_interface_type();
        found = &mp;
      }
      return found == nullptr ? generic_interface_type() : view_type(struct_base_ + found->view);
    };
    if (b != nullptr && b->interface == *h->interface) {
      if (m && b->modport == m) return contextual(m);
      if (!m && !b->modport) return contextual(std::nullopt);
      if (!m) return full_view();
      return modport_view();
    }
    return m ? modport_view() : full_view();
  }

  // ---- parameters ----
  void decl_param_decl(NodeId d, ScopeId s) {
    std::optional<Type> dt;
    if (auto n = first_of(d, NodeKind::DataType)) dt = datatype(*n, s);
    const bool overridable = !has(keyword_texts(d), "localparam");
    for (NodeId item : kids_of(d, NodeKind::ParamDeclItem)) decl_param_item(item, s, dt, overridable);
  }

  void decl_param_item(NodeId i, ScopeId s, std::optional<Type> dt, bool overridable) {
    auto name = ident(i);
    if (!name) return;
    if (auto n = first_of(i, NodeKind::DataType)) dt = datatype(*n, s);
    std::optional<NodeId> init;
    const auto c = kids(i);
    for (auto it = c.rbegin(); it != c.rend(); ++it) {
      if (is_sem_expr_kind(kind(*it))) {
        init = *it;
        break;
      }
    }
    if (overridable && target_scope_ && *target_scope_ == s) {
      const auto& opaque = context_.opaque_params;
      if (std::find(opaque.begin(), opaque.end(), *name) != opaque.end()) {
        declare(s, *name, SymbolKind::Parameter, with_unpacked(dt ? *dt : Type::unknown(), i), i, std::nullopt);
        return;
      }
      for (const ParamOverride& o : context_.param_overrides) {
        if (o.name != *name) continue;
        const SymbolId p =
            declare(s, *name, SymbolKind::Parameter, with_unpacked(dt ? *dt : o.ty, i), i, std::nullopt);
        Symbol& sym = scopes_.symbol_mut(p);
        if (!o.member_values.empty()) {
          if (sym.ty.struct_id) scopes_.set_symbol_struct_members(p, o.member_values);
        } else if (o.value) {
          const Width w = sym.ty.width();
          if (!w.is_known()) {
            sym.value = o.value;
          } else if (w.bits() <= kMaxOverrideBits) {
            sym.value = const_eval::fit(*o.value, w.bits(), sym.ty.signedness == Signedness::Signed);
          }
        }
        return;
      }
    }
    const SymbolId p = declare(s, *name, SymbolKind::Parameter, with_unpacked(dt ? *dt : Type::unknown(), i), i, init);
    if (init && !dt) untyped_params_.push_back(p);
    if (init && scopes_.symbol(p).ty.struct_id) struct_params_.push_back(p);
  }

  void value_struct_params() {
    for (SymbolId p : struct_params_) {
      const auto sid = scopes_.symbol(p).ty.struct_id;
      if (!sid || *sid >= structs_.size()) continue;
      std::vector<std::pair<std::string, i128>> values;
      for (const auto& m : structs_[*sid].members) {
        if (auto v = const_eval::struct_member_of(view(), p, m.first, 0)) values.emplace_back(m.first, v->value);
      }
      if (!values.empty()) scopes_.set_symbol_struct_members(p, std::move(values));
    }
  }

  void type_untyped_params() {
    for (SymbolId p : untyped_params_) {
      const auto init = scopes_.symbol(p).init;
      if (!init) continue;
      scopes_.set_symbol_type(p, width::self_type(view(), *init, 0));
    }
  }

  // ---- data types ----
  Type datatype(NodeId d, ScopeId s) {
    Type t;
    const auto texts = keyword_texts(d);
    if (auto e = first_of(d, NodeKind::EnumDecl)) {
      t = enum_decl(*e, s);
    } else if (auto u = first_of(d, NodeKind::StructDecl)) {
      t = struct_decl(*u, s);
    } else if (has(texts, "genvar")) {
      t = int32_type(true);
    } else {
      std::optional<Type> atom;
      for (auto it = texts.rbegin(); it != texts.rend() && !atom; ++it) {
        if (auto a = ty::atom_type(*it)) {
          atom = Type::integral(a->first, a->second);
          atom->integer_atom = ty::is_integer_atom(*it);
        }
      }
      if (atom) {
        t = *atom;
      } else if (std::any_of(texts.begin(), texts.end(), [](std::string_view k) { return ty::is_non_integral_type(k); })) {
        t = Type::non_integral();
      } else if (has(texts, "type")) {
        t = Type::unknown();
      } else {
        t = named_type(d, s);
      }
    }
    const auto dims = kids_of(d, NodeKind::PackedDim);
    if (!dims.empty()) {
      if (t.type_class != TypeClass::Integral) {
        Type out;
        out.type_class = t.type_class == TypeClass::Unknown ? TypeClass::Unknown : TypeClass::NonIntegral;
        return out;
      }
      std::vector<Width> sizes;
      std::vector<std::optional<Range>> ranges;
      for (NodeId p : dims) {
        sizes.push_back(dim_size(p));
        ranges.push_back(dim_range(p));
      }
      std::vector<std::optional<Range>> old_ranges = t.packed_ranges;
      old_ranges.resize(std::max(old_ranges.size(), t.packed.size()));
      sizes.insert(sizes.end(), t.packed.begin(), t.packed.end());
      ranges.insert(ranges.end(), old_ranges.begin(), old_ranges.end());
      t.packed = std::move(sizes);
      t.packed_ranges = std::move(ranges);
    }
    if (has(texts, "signed")) {
      t.signedness = Signedness::Signed;
    } else if (has(texts, "unsigned")) {
      t.signedness = Signedness::Unsigned;
    }
    return t;
  }

  Type named_type(NodeId d, ScopeId s) {
    std::vector<std::string_view> names;
    for (TokenId t : toks(d)) {
      if (tokens_.tokens.at(t).kind == TokenKind::Ident) names.push_back(text(t));
    }
    std::optional<SymbolId> id;
    if (names.empty()) return implicit_type();
    if (names.size() == 1) {
      id = scopes_.resolve(s, names[0]);
    } else if (names.size() == 2) {
      id = scopes_.resolve_in_package(names[0], names[1]);
    } else {
      return Type::unknown();
    }
    if (id && scopes_.symbol(*id).kind == SymbolKind::Typedef) return scopes_.symbol(*id).ty;
    if (!id && names.size() == 1 && context_.iface_world != nullptr &&
        scopes_.interface_fallback_name_is_missing(s, names[0])) {
      // An interface name used as a type: the interface's default view.
      if (const Interface* i = context_.iface_world->get(names[0])) return view_type(struct_base_ + i->view);
    }
    return Type::unknown();
  }

  Width dim_size(NodeId p) {
    if (auto r = first_of(p, NodeKind::RangeSelect)) {
      const auto ex = child_exprs(cst_, *r);
      if (ex.size() < 2) return Width::unknown();
      auto msb = const_value(ex[0]);
      if (!msb) return Width::unknown();
      auto lsb = const_value(ex[1]);
      if (!lsb) return Width::unknown();
      i128 d = 0;
      if (__builtin_sub_overflow(std::max(*msb, *lsb), std::min(*msb, *lsb), &d)) return Width::unknown();
      if (d >= static_cast<i128>(kMaxBits)) return Width::unknown();
      return Width::known(static_cast<std::uint32_t>(d + 1));
    }
    const auto c = kids(p);
    if (c.empty() || !is_sem_expr_kind(kind(c[0]))) return Width::unknown();
    auto v = const_value(c[0]);
    if (!v || *v < 1 || *v > static_cast<i128>(kMaxBits)) return Width::unknown();
    return Width::known(static_cast<std::uint32_t>(*v));
  }

  std::optional<Range> dim_range(NodeId p) {
    auto r = first_of(p, NodeKind::RangeSelect);
    if (!r) return std::nullopt;
    if (const_eval::op_of(view(), *r) != static_cast<std::uint8_t>(Punct::Colon)) return std::nullopt;
    const auto ex = child_exprs(cst_, *r);
    if (ex.size() < 2) return std::nullopt;
    auto msb = const_value(ex[0]);
    if (!msb) return std::nullopt;
    auto lsb = const_value(ex[1]);
    if (!lsb) return std::nullopt;
    return Range{*msb, *lsb};
  }

  Type with_unpacked(const Type& t, NodeId n) {
    const auto dims = kids_of(n, NodeKind::UnpackedDim);
    if (dims.empty()) return t;
    std::vector<std::optional<Range>> ranges;
    for (NodeId d : dims) {
      std::optional<Range> r = dim_range(d);
      if (!r && !first_of(d, NodeKind::RangeSelect)) {
        const auto c = kids(d);
        if (!c.empty() && is_sem_expr_kind(kind(c[0]))) {
          if (auto v = const_value(c[0]); v && *v >= 1) r = Range{0, *v - 1};
        }
      }
      ranges.push_back(r);
    }
    Type out = t;
    std::vector<std::optional<Range>> old = t.unpacked_ranges;
    if (old.size() < t.unpacked_count) old.resize(t.unpacked_count);
    ranges.insert(ranges.end(), old.begin(), old.end());
    out.unpacked_ranges = std::move(ranges);
    out.unpacked_count = t.unpacked_count + static_cast<std::uint32_t>(dims.size());
    return out;
  }

  Type enum_decl(NodeId e, ScopeId s) {
    Type base = int32_type(false);
    if (auto dt = first_of(e, NodeKind::DataType)) base = datatype(*dt, s);
    std::vector<SymbolId> group;
    for (NodeId m : kids_of(e, NodeKind::EnumMember)) {
      auto name = ident(m);
      if (!name) continue;
      std::optional<NodeId> init;
      for (NodeId c : kids(m)) {
        if (is_sem_expr_kind(kind(c))) {
          init = c;
          break;
        }
      }
      group.push_back(declare(s, *name, SymbolKind::EnumMember, base, m, init));
    }
    if (!group.empty()) enum_groups_.push_back(std::move(group));
    return base;
  }

  void value_enums() {
    for (const auto& group : enum_groups_) {
      i128 cur = 0;
      bool known = true;
      for (SymbolId id : group) {
        if (auto init = scopes_.symbol(id).init) {
          EvalState st;
          auto v = const_eval::eval_with(view(), *init, 0, st);
          known = v.has_value();
          if (v) cur = v->value;
        }
        scopes_.symbol_mut(id).value = known ? std::optional<i128>(cur) : std::nullopt;
        if (known && __builtin_add_overflow(cur, static_cast<i128>(1), &cur)) known = false;
      }
    }
  }

  Type struct_decl(NodeId u, ScopeId s) {
    const auto texts = keyword_texts(u);
    if (!has(texts, "packed")) return Type::non_integral();
    const bool is_union = has(texts, "union");
    StructInfo info;
    for (NodeId k : kids_of(u, NodeKind::StructMember)) {
      auto dt = first_of(k, NodeKind::DataType);
      const Type mt = dt ? datatype(*dt, s) : Type::unknown();
      for (NodeId v : kids_of(k, NodeKind::VarDeclarator)) {
        auto tok = first_ident_token(toks(v), tokens_);
        if (!tok) continue;
        std::string name(text(*tok));
        info.members.emplace_back(name, with_unpacked(mt, v));
        info.member_declarations.emplace_back(std::move(name), tokens_.tokens.at(*tok).span);
      }
    }
    if (info.members.empty()) return Type::unknown();
    Width w = is_union ? Width::known(1) : Width::known(0);
    bool first = true;
    for (const auto& m : info.members) {
      const Width mw = m.second.width();
      if (is_union) {
        w = mw.is_known() && w.is_known() ? Width::known(std::max(w.bits(), mw.bits())) : Width::unknown();
      } else if (first) {
        w = mw;   // 0 + the first member width
      } else {
        w = ty::add(w, mw);
      }
      first = false;
      if (!w.is_known()) break;
    }
    const auto id = static_cast<StructId>(structs_.size());
    structs_.push_back(std::move(info));
    Type t;
    t.struct_id = id;
    if (w.is_known()) {
      t.base = w;
      t.type_class = TypeClass::Integral;
      t.signedness = has(texts, "signed") ? Signedness::Signed : Signedness::Unsigned;
    }
    return t;
  }

  // ---- subroutines ----
  void walk_subroutine(NodeId d, ScopeId s) {
    const NodeId h = first_of(d, NodeKind::SubroutineHeader).value_or(d);
    std::optional<bool> is_function;
    for (TokenId t : toks(h)) {
      if (tokens_.tokens.at(t).kind != TokenKind::Keyword) continue;
      if (text(t) == "function" || text(t) == "task") {
        is_function = text(t) == "function";
        break;
      }
    }
    if (!is_function) {
      map_subtree(d, s);
      return;
    }
    auto name_node = first_of(h, NodeKind::SubroutineName);
    auto name = name_node ? ident(*name_node) : std::nullopt;
    if (!name) {
      map_subtree(d, s);
      return;
    }
    map_subtree(h, s);
    Type t = Type::unknown();
    if (*is_function) {
      auto dt = first_of(h, NodeKind::DataType);
      t = dt ? datatype(*dt, s) : implicit_type();
    }
    const SymbolId f =
        declare(s, *name, *is_function ? SymbolKind::Function : SymbolKind::Task, t, *name_node, std::nullopt);
    const ScopeId ss = scopes_.push_scope(ScopeKind::Subroutine, s);
    const auto real_header = first_of(d, NodeKind::SubroutineHeader);
    if (*is_function) {
      NodeId decl_node = d;
      if (real_header) {
        if (auto nn = first_of(*real_header, NodeKind::SubroutineName)) decl_node = *nn;
      }
      declare(ss, *name, SymbolKind::Variable, t, decl_node, std::nullopt);
    }
    walk_children(d, ss);
    if (!*is_function) return;
    auto body = first_of(d, NodeKind::SubroutineBody);
    if (!body) return;
    NodeId source = *body;
    if (real_header) {
      if (auto fl = first_of(*real_header, NodeKind::SubroutineFormalList)) source = *fl;
    }
    SubroutineInfo info;
    info.name = *name;
    info.decl = d;
    info.body = *body;
    for (NodeId formal : kids_of(source, NodeKind::SubroutineFormal)) {
      for (NodeId v : kids_of(formal, NodeKind::VarDeclarator)) {
        if (auto n = ident(v)) info.formals.push_back(*n);
      }
    }
    scopes_.symbol_mut(f).subroutine = std::move(info);
  }

  void walk_subroutine_formal_list(NodeId fl, ScopeId s) {
    scopes_.set_node_scope(fl, s);
    std::optional<Type> remembered;
    for (NodeId k : kids(fl)) {
      map_subtree(k, s);
      if (kind(k) != NodeKind::SubroutineFormal) {
        walk(k, s);
        continue;
      }
      Type t;
      if (auto dt = first_of(k, NodeKind::DataType)) {
        t = datatype(*dt, s);
        remembered = t;
      } else if (first_of(k, NodeKind::PortDirection)) {
        t = implicit_type();
        remembered = t;
      } else {
        t = remembered ? *remembered : implicit_type();
      }
      decl_subroutine_formal(k, s, t);
      walk_children(k, s);
    }
  }

  void decl_subroutine_formal(NodeId k, ScopeId s, std::optional<Type> given) {
    Type t;
    if (given) {
      t = std::move(*given);
    } else if (auto dt = first_of(k, NodeKind::DataType)) {
      t = datatype(*dt, s);
    } else {
      t = implicit_type();
    }
    for (NodeId v : kids_of(k, NodeKind::VarDeclarator)) {
      auto n = ident(v);
      if (!n) continue;
      Type vt = with_unpacked(t, v);
      if (auto p = header_formal_to_retype(k, s, *n)) {
        Symbol& sym = scopes_.symbol_mut(*p);
        sym.ty = std::move(vt);
        sym.span = cst_.node(v).span;
        continue;
      }
      declare(s, *n, SymbolKind::Variable, std::move(vt), v, std::nullopt);
    }
  }

  // A body declaration that gives the type of a formal the header only named.
  std::optional<SymbolId> header_formal_to_retype(NodeId k, ScopeId s, const std::string& n) const {
    auto body = cst_.node(k).parent_id();
    if (!body || kind(*body) != NodeKind::SubroutineBody) return std::nullopt;
    auto decl = cst_.node(*body).parent_id();
    if (!decl || kind(*decl) != NodeKind::SubroutineDecl) return std::nullopt;
    auto hd = first_of(*decl, NodeKind::SubroutineHeader);
    if (!hd) return std::nullopt;
    auto p = scopes_.resolve(s, n);
    if (!p || scopes_.symbol(*p).kind != SymbolKind::Variable || scopes_.symbol_scopes.at(*p) != s) return std::nullopt;
    const source::PSpan span = scopes_.symbol(*p).span;
    std::optional<NodeId> hv;
    for (NodeId x : cst_.descendants(*hd)) {
      if (kind(x) != NodeKind::VarDeclarator || !(cst_.node(x).span == span)) continue;
      if (hv) return std::nullopt;
      hv = x;
    }
    if (!hv || !kids(*hv).empty() || ident(*hv) != n) return std::nullopt;
    auto parent = cst_.node(*hv).parent_id();
    if (!parent || kind(*parent) != NodeKind::SubroutineFormal) return std::nullopt;
    if (first_of(*parent, NodeKind::DataType) || first_of(*parent, NodeKind::PortDirection)) return std::nullopt;
    return p;
  }

  const source::SourceMap& src_;
  const lex::TokenStream& tokens_;
  const cst::Cst& cst_;
  const BuildContext& context_;
  ScopeTree scopes_;
  std::vector<StructInfo> structs_;
  std::vector<SymbolId> untyped_params_;
  std::vector<SymbolId> struct_params_;
  std::vector<std::vector<SymbolId>> enum_groups_;
  std::optional<ScopeId> target_scope_;
  StructId struct_base_ = 0;   // where the interface world's structs start
};

}  // namespace

SemModel build_inner(const source::SourceMap& src, const lex::TokenStream& tokens, const cst::Cst& tree,
                     const BuildContext& context, const PackageWorld& world) {
  Builder b(src, tokens, tree, context);
  return b.run(world);
}

}  // namespace quor_rtl_compiler::sem
