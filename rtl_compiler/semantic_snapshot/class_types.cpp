#include <algorithm>

#include "rtl_compiler/semantic_snapshot/walk.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

using lex::Punct;
using lex::TokenKind;

namespace {

bool is_error_node(NodeKind k) { return k == NodeKind::Error || k == NodeKind::Unsupported; }

bool clean(const cst::Cst& tree, NodeId node) {
  for (NodeId n : tree.descendants(node)) {
    if (is_error_node(tree.node(n).kind)) return false;
  }
  return true;
}

std::vector<NodeId> child_nodes(const cst::Cst& tree, NodeId node) { return sem::child_nodes(tree, node); }

std::optional<std::string> first_direct_ident_text(const source::SourceMap& src, const design::UnitFront& u,
                                                   NodeId node) {
  auto t = name_token(u.cst, u.tokens, node);
  if (!t) return std::nullopt;
  return std::string(u.tokens.text(src, *t));
}

// The nearest ancestor of that kind.
std::optional<NodeId> ancestor_of_kind(const cst::Cst& tree, NodeId node, NodeKind kind) {
  for (auto p = tree.node(node).parent_id(); p; p = tree.node(*p).parent_id()) {
    if (tree.node(*p).kind == kind) return p;
  }
  return std::nullopt;
}

bool param_or_typedef(const sem::ScopeTree& scopes, std::optional<sem::SymbolId> id) {
  if (!id) return false;
  const sem::SymbolKind k = scopes.symbol(*id).kind;
  return k == sem::SymbolKind::Parameter || k == sem::SymbolKind::Typedef;
}

std::string joined(std::span<const std::string> a, std::span<const std::string> b) {
  std::string out;
  for (auto part : {a, b}) {
    for (const std::string& s : part) {
      if (!out.empty()) out += "::";
      out += s;
    }
  }
  return out;
}

bool is_ambiguous(const sem::Resolution<sem::ClassId>& r) {
  return !r.is_known() && std::holds_alternative<sem::UnknownReason::AmbiguousName>(r.reason().value);
}

bool punct_is(const lex::TokenStream& toks, TokenId t, Punct p) { return toks.tokens.at(t).is(p); }

// The argument list after "#" holds exactly as many top-level arguments as
// the parsed type, none of them empty or named, brackets balanced.
bool argument_count_matches(const design::UnitFront& u, NodeId node, const sem::ClassType& t) {
  const auto toks = sem::direct_tokens(u.cst, u.tokens, node);
  auto hash = std::find_if(toks.begin(), toks.end(), [&](TokenId x) { return punct_is(u.tokens, x, Punct::Hash); });
  if (hash == toks.end()) return t.args.empty();
  auto open = hash + 1;
  if (open == toks.end() || !punct_is(u.tokens, *open, Punct::LParen)) return false;
  if (!punct_is(u.tokens, toks.back(), Punct::RParen) || open + 1 >= toks.end() - 1) return false;
  const std::span<const TokenId> args(open + 1, toks.end() - 1);
  std::vector<Punct> stack;
  std::size_t commas = 0;
  bool at_start = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const lex::Token& tok = u.tokens.tokens.at(args[i]);
    const Punct p = tok.punct();
    if (at_start && (p == Punct::Comma || p == Punct::Dot || p == Punct::RParen || p == Punct::RBracket ||
                     p == Punct::RBrace)) {
      return false;
    }
    at_start = false;
    if (p == Punct::LParen || p == Punct::LBracket || p == Punct::LBrace) {
      stack.push_back(p);
    } else if (p == Punct::RParen || p == Punct::RBracket || p == Punct::RBrace) {
      const Punct want = p == Punct::RParen ? Punct::LParen : p == Punct::RBracket ? Punct::LBracket : Punct::LBrace;
      if (stack.empty() || stack.back() != want) return false;
      stack.pop_back();
    } else if (p == Punct::Comma && stack.empty()) {
      if (i + 1 == args.size()) return false;
      ++commas;
      at_start = true;
    }
  }
  return stack.empty() && commas + 1 == t.args.size();
}

}  // namespace

std::optional<sem::ClassId> enclosing_class_id(std::uint32_t unit, const cst::Cst& tree, const sem::ClassWorld& classes,
                                               NodeId node) {
  auto decl = ancestor_of_kind(tree, node, NodeKind::ClassDecl);
  if (!decl) return std::nullopt;
  std::optional<sem::ClassId> found;
  for (const sem::ClassInfo& c : classes.classes) {
    if (c.unit != unit || c.node != *decl) continue;
    if (found) return std::nullopt;
    found = c.id;
  }
  return found;
}

std::optional<ClassDeclSite> exact_class_declaration(const source::SourceMap& src,
                                                     std::span<const design::UnitFront> units,
                                                     const sem::ClassWorld& classes, sem::ClassId id,
                                                     std::uint32_t unit, NodeId use) {
  if (id >= classes.classes.size()) return std::nullopt;
  const sem::ClassInfo& c = classes.classes[id];
  if (c.unit >= units.size()) return std::nullopt;
  if (c.unit == unit && c.node == use) return std::nullopt;
  const design::UnitFront& u = units[c.unit];
  if (c.node >= u.cst.nodes.size() || u.cst.node(c.node).kind != NodeKind::ClassDecl) return std::nullopt;
  auto header = u.cst.first_child_of(c.node, NodeKind::ClassHeader);
  if (!header) return std::nullopt;
  auto name = u.cst.first_child_of(*header, NodeKind::ClassName);
  if (!name) return std::nullopt;
  auto tok = first_ident_token(u.cst, u.tokens, *name);
  if (!tok || u.tokens.text(src, *tok) != c.name) return std::nullopt;
  return ClassDeclSite{c.name, u.tokens.tokens.at(*tok).span};
}

bool explicit_class_type_ref(const design::UnitFront& u, NodeId ref) {
  const auto kids = child_nodes(u.cst, ref);
  if (kids.size() != 1 || u.cst.node(kids[0]).kind != NodeKind::ClassTypeArgList) return false;
  if (!clean(u.cst, kids[0])) return false;
  const auto args = child_nodes(u.cst, kids[0]);
  if (args.empty()) return false;
  for (NodeId a : args) {
    if (u.cst.node(a).kind != NodeKind::ClassTypeArg || sem::direct_tokens(u.cst, u.tokens, a).empty()) return false;
  }
  return true;
}

std::optional<std::vector<NodeId>> plain_positional_class_type_arguments(const design::UnitFront& u, NodeId list) {
  auto parent = u.cst.node(list).parent_id();
  if (!parent || !explicit_class_type_ref(u, *parent)) return std::nullopt;
  std::vector<NodeId> out;
  for (NodeId a : child_nodes(u.cst, list)) {
    const auto toks = sem::direct_tokens(u.cst, u.tokens, a);
    if (!toks.empty() && punct_is(u.tokens, toks.front(), Punct::Dot)) return std::nullopt;
    out.push_back(a);
  }
  return out;
}

std::optional<sem::ClassType> ordinary_class_type_syntax(const source::SourceMap& src, const design::UnitFront& u,
                                                         NodeId token_node, NodeId text_node) {
  const auto toks = sem::direct_tokens(u.cst, u.tokens, token_node);
  if (toks.empty()) return std::nullopt;
  std::vector<std::string> segments;
  std::size_t i = 0;
  while (true) {
    if (i >= toks.size() || u.tokens.tokens.at(toks[i]).kind != TokenKind::Ident) return std::nullopt;
    segments.emplace_back(u.tokens.text(src, toks[i]));
    ++i;
    if (i == toks.size()) break;
    if (punct_is(u.tokens, toks[i], Punct::ColonColon)) {
      if (i + 1 >= toks.size()) return std::nullopt;
      ++i;
      continue;
    }
    if (!punct_is(u.tokens, toks[i], Punct::Hash) || i + 1 >= toks.size() ||
        !punct_is(u.tokens, toks[i + 1], Punct::LParen)) {
      return std::nullopt;
    }
    std::size_t depth = 0;
    for (std::size_t j = i + 1; j < toks.size(); ++j) {
      if (punct_is(u.tokens, toks[j], Punct::LParen)) {
        ++depth;
      } else if (punct_is(u.tokens, toks[j], Punct::RParen)) {
        if (depth == 0) return std::nullopt;
        if (--depth == 0 && j + 1 != toks.size()) return std::nullopt;
      }
    }
    if (depth != 0) return std::nullopt;
    break;
  }
  const sem::SemView view = u.sem.view(src, u.tokens, u.cst);
  sem::TypeExpr parsed = sem::TypeExpr::parse(view.node_text(text_node));
  if (!parsed.is_class() || parsed.cls.path != segments) return std::nullopt;
  return std::move(parsed.cls);
}

DesignNames DesignNames::of(const source::SourceMap& src, std::span<const design::UnitFront> units) {
  DesignNames out;
  for (const design::UnitFront& u : units) {
    for (NodeId n : u.cst.descendants(u.cst.root)) {
      if (u.cst.node(n).kind == NodeKind::PackageDecl) {
        if (auto pkg = first_direct_ident_text(src, u, n)) ++out.package_counts[*pkg];
        continue;
      }
      if (u.cst.node(n).kind != NodeKind::InterfaceDecl) continue;
      auto header = u.cst.first_child_of(n, NodeKind::ModuleHeader);
      if (!header) continue;
      auto name_node = u.cst.first_child_of(*header, NodeKind::ModuleName);
      if (!name_node) continue;
      auto tok = first_ident_token(u.cst, u.tokens, *name_node);
      if (!tok) continue;
      Interface i;
      i.name = std::string(u.tokens.text(src, *tok));
      if (auto pkg = ancestor_of_kind(u.cst, n, NodeKind::PackageDecl)) {
        i.in_package = true;
        i.package = first_direct_ident_text(src, u, *pkg);
      }
      out.interfaces.push_back(std::move(i));
    }
  }
  return out;
}

bool DesignNames::names_interface(std::span<const std::string> segments) const {
  for (const Interface& i : interfaces) {
    if (i.in_package) {
      if (segments.size() == 1 && !i.package && i.name == segments[0]) return true;
      if (segments.size() == 2 && i.package && *i.package == segments[0] && i.name == segments[1]) return true;
    } else if (segments.size() == 1 && i.name == segments[0]) {
      return true;
    }
  }
  return false;
}

std::size_t DesignNames::package_count(std::string_view name) const {
  auto it = package_counts.find(name);
  return it == package_counts.end() ? 0 : it->second;
}

std::pair<bool, std::optional<sem::ClassId>> exact_direct_nested_class(std::span<const design::UnitFront> units,
                                                                       const sem::ClassWorld& classes,
                                                                       std::string_view outer, std::string_view inner) {
  const auto o = classes.class_named(outer);
  if (!o.is_known()) return {false, std::nullopt};
  const sem::ClassInfo& oc = classes.classes.at(o.get());
  if (!oc.namespace_.empty() || oc.unit >= units.size()) return {false, std::nullopt};
  const cst::Cst& tree = units[oc.unit].cst;
  if (tree.node(oc.node).parent_id() != std::optional<NodeId>(tree.root)) return {false, std::nullopt};
  std::vector<sem::ClassId> found;
  for (const sem::ClassInfo& k : classes.classes) {
    if (k.name != inner || k.namespace_.size() != 1 || k.namespace_[0] != outer || k.unit != oc.unit) continue;
    auto body = tree.node(k.node).parent_id();
    if (!body || tree.node(*body).kind != NodeKind::ClassBody) continue;
    if (tree.node(*body).parent_id() != std::optional<NodeId>(oc.node)) continue;
    found.push_back(k.id);
  }
  if (found.empty()) return {false, std::nullopt};
  return {found.size() == 1, found.front()};
}

std::pair<ClassPathKind, sem::ClassId> ordinary_class_path_kind(std::span<const design::UnitFront> units,
                                                                const DesignNames& names,
                                                                const design::UnitFront& u,
                                                                const sem::ClassWorld& classes, NodeId node,
                                                                std::span<const std::string> segments) {
  constexpr std::pair<ClassPathKind, sem::ClassId> kRejected{ClassPathKind::Rejected, 0};
  if (segments.size() != 1 && segments.size() != 2) return kRejected;
  if (names.names_interface(segments)) return kRejected;
  const sem::ScopeTree& scopes = u.sem.scopes;
  auto scope = scopes.scope_of(node);
  if (!scope) return kRejected;
  if (param_or_typedef(scopes, scopes.resolve(*scope, segments[0]))) return kRejected;
  if (segments.size() == 1) return {ClassPathKind::Simple, 0};
  if (names.names_interface(segments.first(1))) return kRejected;
  const std::size_t n = names.package_count(segments[0]);
  const auto [unique, id] = exact_direct_nested_class(units, classes, segments[0], segments[1]);
  if (n >= 1 && unique) return kRejected;
  if (n == 0) return unique ? std::pair{ClassPathKind::Nested, *id} : kRejected;
  if (n >= 2) return kRejected;
  if (param_or_typedef(scopes, scopes.resolve_in_package(segments[0], segments[1]))) return kRejected;
  return {ClassPathKind::PackageScoped, 0};
}

bool class_header_type_is_shadowed(const source::SourceMap& src, std::span<const design::UnitFront> units,
                                   const DesignNames& names, const design::UnitFront& u,
                                   std::span<const sem::ClassParam> params, NodeId node,
                                   std::span<const std::string> segments) {
  if (segments.empty()) return true;
  for (const sem::ClassParam& p : params) {
    if (p.name == segments[0]) return true;
  }
  if (names.names_interface(segments)) return true;
  const sem::ScopeTree& scopes = u.sem.scopes;
  auto scope = scopes.scope_of(node);
  if (!scope) return false;
  auto id = scopes.resolve(*scope, segments[0]);
  if (!id) return false;
  const sem::Symbol& sym = scopes.symbol(*id);
  if (sym.kind == sem::SymbolKind::Parameter || sym.kind == sem::SymbolKind::EnumMember) return true;
  if (sym.kind != sem::SymbolKind::Typedef) return false;
  // Only a plain forward declaration of a class of exactly that name does
  // not shadow: "typedef class D;".
  const design::UnitFront* home = nullptr;
  for (const design::UnitFront& x : units) {
    if (x.unit != sym.span.unit) continue;
    if (home) return true;
    home = &x;
  }
  if (!home) return true;
  std::optional<NodeId> decl;
  for (NodeId n : home->cst.descendants(home->cst.root)) {
    if (home->cst.node(n).kind != NodeKind::TypedefDecl || home->cst.node(n).span != sym.span) continue;
    if (decl) return true;
    decl = n;
  }
  if (!decl) return true;
  const auto toks = sem::direct_tokens(home->cst, home->tokens, *decl);
  if (toks.size() != 4) return true;
  const auto text = [&](std::size_t i) { return home->tokens.text(src, toks[i]); };
  return !(text(0) == "typedef" && text(1) == "class" && home->tokens.tokens.at(toks[2]).kind == TokenKind::Ident &&
           text(2) == segments[0] && text(3) == ";");
}

std::optional<sem::ClassId> resolve_class_path_in_unit(const sem::ClassWorld& classes, const design::UnitFront& u,
                                                       NodeId node, std::span<const std::string> ns,
                                                       std::span<const std::string> segments) {
  for (std::size_t k = ns.size() + 1; k-- > 0;) {
    const auto r = classes.class_named(joined(ns.first(k), segments));
    if (r.is_known()) return r.get();
    if (is_ambiguous(r)) return std::nullopt;
  }
  if (segments.size() != 1) return std::nullopt;
  const sem::ScopeTree& scopes = u.sem.scopes;
  auto scope = scopes.scope_of(node);
  if (!scope) return std::nullopt;
  for (std::optional<sem::ScopeId> s = scope; s; s = scopes.scope(*s).parent) {
    std::vector<sem::ClassId> found;
    const auto ask = [&](const std::string& pkg) {
      const auto r = classes.class_named(pkg + "::" + segments[0]);
      if (r.is_known()) found.push_back(r.get());
      return !is_ambiguous(r);
    };
    for (const std::string& pkg : scopes.scope(*s).wildcard_imports) {
      if (!ask(pkg)) return std::nullopt;
    }
    for (const auto& [pkg, name] : scopes.scope(*s).explicit_imports) {
      if (name == segments[0] && !ask(pkg)) return std::nullopt;
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.size() == 1) return found.front();
    if (found.size() >= 2) return std::nullopt;
  }
  return std::nullopt;
}

void collect_class_type_formal_reference(UnitWalk& w, NodeId node) {
  const cst::Cst& tree = w.tree();
  const sem::ClassInfo* c = nullptr;
  if (w.kind(node) == NodeKind::DataType) {
    auto item = tree.node(node).parent_id();
    if (!item || w.kind(*item) != NodeKind::ParamDeclItem) return;
    if (w.src.is_suppressed(w.span(*item)) || !clean(tree, *item)) return;
    const auto toks = sem::direct_tokens(tree, w.tokens(), *item);
    auto eq = std::find_if(toks.begin(), toks.end(), [&](TokenId t) { return punct_is(w.tokens(), t, Punct::Assign); });
    if (eq == toks.end()) return;
    const std::uint32_t eq_end = w.tokens().tokens.at(*eq).span.end;
    if (w.span(node).start < eq_end) return;
    std::size_t after = 0;
    for (NodeId k : child_nodes(tree, *item)) {
      if (w.kind(k) == NodeKind::DataType && w.span(k).start >= eq_end) ++after;
    }
    if (after != 1) return;
    auto ports = ancestor_of_kind(tree, *item, NodeKind::ParamPortList);
    if (!ports) return;
    auto header = tree.node(*ports).parent_id();
    if (!header || w.kind(*header) != NodeKind::ClassHeader) return;
    auto id = enclosing_class_id(w.unit_index, tree, w.classes, node);
    if (!id) return;
    c = &w.classes.classes.at(*id);
    auto pname = name_token(tree, w.tokens(), *item);
    if (!pname) return;
    const std::string name = w.text(*pname);
    const sem::ClassParam* formal = nullptr;
    for (const sem::ClassParam& p : c->params) {
      if (p.name != name) continue;
      if (formal) return;
      formal = &p;
    }
    if (!formal || formal->kind != sem::ParamKind::Type || !formal->default_value) return;
  } else if (w.kind(node) == NodeKind::ClassTypeArg) {
    auto list = tree.node(node).parent_id();
    if (!list || w.kind(*list) != NodeKind::ClassTypeArgList) return;
    auto ref = tree.node(*list).parent_id();
    if (!ref || w.kind(*ref) != NodeKind::ClassTypeRef) return;
    auto ext = tree.node(*ref).parent_id();
    if (!ext || w.kind(*ext) != NodeKind::ClassExtends) return;
    if (w.src.is_suppressed(w.span(*ext)) || !clean(tree, *ext)) return;
    auto args = plain_positional_class_type_arguments(w.unit, *list);
    if (!args) return;
    auto pos = std::find(args->begin(), args->end(), node);
    if (pos == args->end()) return;
    const std::size_t i = static_cast<std::size_t>(pos - args->begin());
    auto id = enclosing_class_id(w.unit_index, tree, w.classes, node);
    if (!id) return;
    c = &w.classes.classes.at(*id);
    if (!c->extends) return;
    if (class_header_type_is_shadowed(w.src, w.units, w.names, w.unit, c->params, *ref, c->extends->path)) return;
    auto base = resolve_class_path_in_unit(w.classes, w.unit, *ref, c->namespace_, c->extends->path);
    if (!base) return;
    const sem::ClassInfo& b = w.classes.classes.at(*base);
    if (b.params.size() <= i || b.params[i].kind != sem::ParamKind::Type) return;
  } else {
    return;
  }
  for (const ExcludedRegion& r : w.excluded) {
    if (covers(r.span, w.span(node)) && r.gap.code != gap::kClassSemantics) return;
  }
  if (!clean(tree, node)) return;
  auto t = ordinary_class_type_syntax(w.src, w.unit, node, node);
  if (!t || !argument_count_matches(w.unit, node, *t)) return;
  if (class_header_type_is_shadowed(w.src, w.units, w.names, w.unit, c->params, node, t->path)) return;
  auto k = resolve_class_path_in_unit(w.classes, w.unit, node, c->namespace_, t->path);
  if (!k) return;
  auto d = exact_class_declaration(w.src, w.units, w.classes, *k, w.unit_index, node);
  if (!d) return;
  w.append(t->path.back(), w.span(node), SemanticReferenceKind::ClassTypeName,
           SemanticReferenceResolution::resolved(w.target_at(d->name, d->name_span, symbol_kind::kClass)));
}

}  // namespace quor_rtl_compiler::semantic_snapshot
