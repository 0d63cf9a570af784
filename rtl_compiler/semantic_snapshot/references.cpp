#include <algorithm>

#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/sem/width.hpp"
#include "rtl_compiler/semantic_snapshot/walk.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

using lex::TokenKind;

void UnitWalk::append(std::string text, PSpan at, SemanticReferenceKind kind, SemanticReferenceResolution resolution) {
  out.push_back({std::string(unit_path), std::move(text), semantic_span(src, at), owner_at(containers, at), kind,
                 std::move(resolution)});
}

SemanticTarget UnitWalk::target_at(std::string name, PSpan decl, SemanticSymbolKind kind) const {
  return {unit_root_for_span(src, decl.unit), std::move(name), semantic_span(src, decl), kind};
}

SemanticReferenceResolution UnitWalk::skipped_at(PSpan at, std::string_view fallback) const {
  if (const ExcludedRegion* r = first_covering(excluded, at)) return SemanticReferenceResolution::skipped(r->gap);
  return SemanticReferenceResolution::skipped(SemanticGap::plain(fallback));
}

void UnitWalk::collect_skipped_reference(NodeId node, SemanticReferenceKind kind, std::string_view fallback) {
  const std::string_view text = view().node_text(node);
  if (text.empty()) return;
  append(std::string(text), span(node), kind, skipped_at(span(node), fallback));
}

namespace {

bool has_ancestor(const cst::Cst& tree, NodeId node, NodeKind kind) {
  for (auto p = tree.node(node).parent_id(); p; p = tree.node(*p).parent_id()) {
    if (tree.node(*p).kind == kind) return true;
  }
  return false;
}

std::vector<TokenId> direct_idents(const UnitWalk& w, NodeId node) {
  std::vector<TokenId> out;
  for (TokenId t : sem::direct_tokens(w.tree(), w.tokens(), node)) {
    if (w.tokens().tokens.at(t).kind == TokenKind::Ident) out.push_back(t);
  }
  return out;
}

SemanticReferenceResolution symbol_resolution(const UnitWalk& w, std::optional<sem::SymbolId> id) {
  if (!id) return SemanticReferenceResolution::unresolved(SemanticGap::plain(gap::kNameNotResolved));
  const sem::Symbol& s = w.scopes().symbol(*id);
  const auto kind = static_cast<SemanticSymbolKind>(static_cast<std::uint8_t>(s.kind) + symbol_kind::kScopeTreeOffset);
  return SemanticReferenceResolution::resolved(w.target_at(s.name, s.span, kind));
}

void instantiation(UnitWalk& w, NodeId node) {
  auto tok = name_token(w.tree(), w.tokens(), node);
  if (!tok) return;
  std::string text = w.text(*tok);
  const PSpan at = w.tokens().tokens.at(*tok).span;
  SemanticReferenceResolution res;
  if (const ExcludedRegion* r = first_covering(w.excluded, at)) {
    res = SemanticReferenceResolution::skipped(r->gap);
  } else {
    const design::Resolution d = w.index.resolve(text);
    switch (d.kind) {
      case design::Resolution::Kind::Module:
      case design::Resolution::Kind::Interface: {
        const design::Target& t = *d.target;
        auto name = container_name(w.src, t.tokens(), t.tree(), t.decl);
        const PSpan decl = name ? name->second : t.tree().node(t.decl).span;
        const SemanticSymbolKind kind =
            d.kind == design::Resolution::Kind::Module ? symbol_kind::kModule : symbol_kind::kInterface;
        res = SemanticReferenceResolution::resolved(w.target_at(text, decl, kind));
        break;
      }
      case design::Resolution::Kind::ModuleDeclaredTwice:
      case design::Resolution::Kind::InterfaceDeclaredTwice:
        res = SemanticReferenceResolution::unresolved(SemanticGap::plain(gap::kModuleDeclaredTwice));
        break;
      case design::Resolution::Kind::NotGiven:
        res = SemanticReferenceResolution::unresolved(SemanticGap::plain(gap::kModuleNotGiven));
        break;
    }
  }
  w.append(std::move(text), at, SemanticReferenceKind::InstantiatedModule, std::move(res));
}

void simple_name(UnitWalk& w, NodeId node) {
  auto tok = name_token(w.tree(), w.tokens(), node);
  if (!tok) return;
  std::string text = w.text(*tok);
  const PSpan at = w.span(node);
  if (const ExcludedRegion* r = first_covering(w.excluded, at)) {
    w.append(std::move(text), at, SemanticReferenceKind::Name, SemanticReferenceResolution::skipped(r->gap));
    return;
  }
  std::optional<sem::SymbolId> id;
  if (w.kind(node) == NodeKind::NameRef) {
    id = sem::width::resolve_name(w.view(), node);
  } else if (auto scope = w.scopes().scope_of(node)) {
    id = w.scopes().resolve(*scope, text);
  }
  w.append(std::move(text), at, SemanticReferenceKind::Name, symbol_resolution(w, id));
}

void scoped_name(UnitWalk& w, NodeId node) {
  std::vector<TokenId> toks;
  rules::model::tokens::tokens_of(w.tree(), node, toks);
  std::vector<TokenId> idents;
  for (TokenId t : toks) {
    if (w.tokens().tokens.at(t).kind == TokenKind::Ident) idents.push_back(t);
    if (idents.size() == 2) break;
  }
  if (idents.size() < 2) return;
  std::string text = w.text(idents[0]) + "::" + w.text(idents[1]);
  const PSpan at = w.span(node);
  if (const ExcludedRegion* r = first_covering(w.excluded, at)) {
    w.append(std::move(text), at, SemanticReferenceKind::PackageScopedName, SemanticReferenceResolution::skipped(r->gap));
    return;
  }
  w.append(std::move(text), at, SemanticReferenceKind::PackageScopedName,
           symbol_resolution(w, sem::width::resolve_name(w.view(), node)));
}

// The first child node and whether every later child is a token.
std::optional<NodeId> lone_first_child(const cst::Cst& tree, NodeId node) {
  std::optional<NodeId> first;
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (!c.is_node()) continue;
    if (first) return std::nullopt;
    first = c.id;
  }
  return first;
}

std::optional<MemberTarget> struct_member(const UnitWalk& w, NodeId base, std::string_view member) {
  const sem::SemView v = w.view();
  if (auto id = sem::width::resolve_name(v, base); id && w.scopes().symbol(*id).kind == sem::SymbolKind::Instance) {
    return std::nullopt;
  }
  const sem::Type t = sem::width::self_type(v, base, 0);
  if (!t.struct_id || !t.packed.empty() || t.unpacked_count != 0 || *t.struct_id >= w.unit.sem.structs.size()) {
    return std::nullopt;
  }
  const sem::StructInfo& info = w.unit.sem.structs[*t.struct_id];
  const auto named = std::count_if(info.members.begin(), info.members.end(),
                                   [&](const auto& m) { return m.first == member; });
  if (named != 1) return std::nullopt;
  auto decl = info.member_declaration(member);
  if (!decl || first_covering(w.excluded, *decl) || w.src.is_suppressed(*decl)) return std::nullopt;
  return MemberTarget{*decl, symbol_kind::kMember};
}

std::optional<MemberTarget> member_routes(const UnitWalk& w, NodeId node, NodeId base, std::string_view member) {
  const auto parent = w.tree().node(node).parent_id();
  const bool outermost =
      !parent || (w.kind(*parent) != NodeKind::SelectExpr && w.kind(*parent) != NodeKind::MemberExpr);
  if (outermost && w.kind(base) == NodeKind::MemberExpr) {
    auto inner = lone_first_child(w.tree(), base);
    auto middle = direct_idents(w, base);
    if (inner && w.kind(*inner) == NodeKind::NameRef && middle.size() == 1) {
      if (auto t = direct_module_instance_target(w, *inner)) {
        if (auto t2 = direct_target_instance_target(w.src, w.index, *t, w.text(middle[0]))) {
          if (auto m = direct_target_module_member(w.src, *t2, member)) return m;
        }
      }
    }
  }
  if (auto t = direct_module_instance_target(w, base)) {
    if (auto m = direct_target_module_member(w.src, *t, member)) return m;
  }
  if (auto decl = direct_class_member_declaration(w, node, base, member)) return MemberTarget{*decl, symbol_kind::kMember};
  return struct_member(w, base, member);
}

void member_select(UnitWalk& w, NodeId node) {
  const std::vector<TokenId> idents = direct_idents(w, node);
  auto base = lone_first_child(w.tree(), node);
  bool shaped = base && sem::is_sem_expr_kind(w.kind(*base)) && idents.size() == 1;
  if (shaped) {
    const PSpan at = w.tokens().tokens.at(idents[0]).span;
    shaped = !first_covering(w.excluded, at) && !w.src.is_suppressed(at);
  }
  if (shaped) {
    const std::string member = w.text(idents[0]);
    if (auto m = member_routes(w, node, *base, member)) {
      const PSpan at = w.tokens().tokens.at(idents[0]).span;
      w.append(member, at, SemanticReferenceKind::MemberSelect,
               SemanticReferenceResolution::resolved(w.target_at(member, m->span, m->kind)));
      return;
    }
  }
  if (idents.size() == 1) {
    const PSpan at = w.tokens().tokens.at(idents[0]).span;
    w.append(w.text(idents[0]), at, SemanticReferenceKind::MemberSelect,
             w.skipped_at(w.span(node), gap::kMemberLocationUnavailable));
    return;
  }
  w.collect_skipped_reference(node, SemanticReferenceKind::MemberSelect, gap::kMemberLocationUnavailable);
}

}  // namespace

void collect_references(UnitWalk& w) {
  const cst::Cst& tree = w.tree();
  for (NodeId n : tree.descendants(tree.root)) {
    const auto parent = tree.node(n).parent_id();
    switch (w.kind(n)) {
      case NodeKind::InstanceDecl: instantiation(w, n); break;
      case NodeKind::PortConnList: collect_port_connection_list(w, n); break;
      case NodeKind::PortConnNamed: collect_named_port_connection(w, n); break;
      case NodeKind::MemberExpr: member_select(w, n); break;
      case NodeKind::NameRef:
        if (!parent || w.kind(*parent) != NodeKind::ScopedName) simple_name(w, n);
        break;
      case NodeKind::ScopedName:
        // a::b::c nests one name in another; the outermost names the use.
        if (!parent || w.kind(*parent) != NodeKind::ScopedName) scoped_name(w, n);
        break;
      case NodeKind::ForeachArray:
        if (has_ancestor(tree, n, NodeKind::SubroutineBody)) simple_name(w, n);
        break;
      case NodeKind::ClassTypeRef:
        if (!parent || w.kind(*parent) != NodeKind::DataType) collect_class_type_ref(w, n);
        break;
      case NodeKind::ClassTypeArg: collect_class_type_formal_reference(w, n); break;
      case NodeKind::DataType:
        collect_class_type_formal_reference(w, n);
        collect_variable_class_type(w, n);
        break;
      default: break;
    }
  }
}

}  // namespace quor_rtl_compiler::semantic_snapshot
