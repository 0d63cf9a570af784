#include "rtl_compiler/rules/sva.hpp"

#include <array>
#include <set>
#include <vector>

#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::rules::sva {

namespace {

using K = cst::NodeKind;

constexpr std::array<std::string_view, 4> kDirectives{"assert", "assume", "cover", "restrict"};
constexpr std::array<std::string_view, 6> kSampledValueFunctions{"$past",   "$rose",    "$fell",
                                                                  "$stable", "$changed", "$sampled"};

bool is_scope_kind(K k) { return k == K::ModuleDecl || k == K::InterfaceDecl || k == K::PackageDecl; }

std::optional<NodeId> parent_of(const cst::Cst& tree, NodeId n) { return tree.node(n).parent_id(); }

bool has_child_node(const cst::Cst& tree, NodeId n, K kind) {
  for (const cst::Child& ch : tree.child_tokens(n)) {
    if (ch.is_node() && tree.node(ch.id).kind == kind) return true;
  }
  return false;
}

// The node's first own identifier token.
std::optional<lex::TokenId> first_direct_ident(const ctx::Ctx& c, NodeId n) {
  for (const cst::Child& ch : c.tree().child_tokens(n)) {
    if (ch.is_token() && c.tokens().tokens[ch.id].kind == lex::TokenKind::Ident) return ch.id;
  }
  return std::nullopt;
}

bool inside_class(const cst::Cst& tree, NodeId n) {
  for (std::optional<NodeId> p = parent_of(tree, n); p; p = parent_of(tree, *p)) {
    const K k = tree.node(*p).kind;
    if (k == K::ClassDecl || k == K::ClassMethodDefinition) return true;
  }
  return false;
}

bool subtree_has_kind(const cst::Cst& tree, NodeId n, K kind) {
  for (NodeId d : tree.descendants(n)) {
    if (tree.node(d).kind == kind) return true;
  }
  return false;
}

struct Decl {
  std::string name;
  NodeId node;
};

}  // namespace

std::optional<NodeId> scope_of(const cst::Cst& tree, NodeId node) {
  for (std::optional<NodeId> p = parent_of(tree, node); p; p = parent_of(tree, *p)) {
    if (is_scope_kind(tree.node(*p).kind)) return p;
  }
  return std::nullopt;
}

std::string scope_name(const ctx::Ctx& c, NodeId node) {
  const cst::Cst& tree = c.tree();
  const auto scope = scope_of(tree, node);
  if (!scope) return std::string(kNoScope);
  const auto header = tree.first_child_of(*scope, K::ModuleHeader);
  if (!header) return std::string(kNoScope);
  const auto name = tree.first_child_of(*header, K::ModuleName);
  if (!name) return std::string(kNoScope);
  for (NodeId n : tree.descendants(*name)) {
    if (const auto t = first_direct_ident(c, n)) return std::string(c.tokens().text(c.src(), *t));
  }
  return std::string(kNoScope);
}

std::optional<std::string_view> directive(const ctx::Ctx& c, NodeId node) {
  for (const cst::Child& ch : c.tree().child_tokens(node)) {
    if (!ch.is_token() || lex::is_trivia(c.tokens().tokens[ch.id].kind)) continue;
    const std::string_view text = c.tokens().text(c.src(), ch.id);
    for (std::string_view d : kDirectives) {
      if (text == d) return d;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

bool is_deferred(const ctx::Ctx& c, NodeId node) {
  for (const cst::Child& ch : c.tree().child_tokens(node)) {
    if (!ch.is_token()) continue;
    const lex::Token& t = c.tokens().tokens[ch.id];
    if (t.is(lex::Punct::Hash) || c.tokens().text(c.src(), ch.id) == "final") return true;
  }
  return false;
}

std::optional<std::string> decl_name(const ctx::Ctx& c, NodeId node) {
  const auto t = first_direct_ident(c, node);
  if (!t) return std::nullopt;
  return std::string(c.tokens().text(c.src(), *t));
}

SpecSearch walk_specs(const ctx::Ctx& c, NodeId assertion, const SpecTest& test) {
  const cst::Cst& tree = c.tree();
  const NodeId search = scope_of(tree, assertion).value_or(tree.root);
  std::vector<Decl> decls;
  for (NodeId n : tree.descendants(search)) {
    const K k = tree.node(n).kind;
    if ((k != K::PropertyDecl && k != K::SequenceDecl) || inside_class(tree, n)) continue;
    if (auto name = decl_name(c, n)) decls.push_back({std::move(*name), n});
  }
  const auto start = tree.first_child_of(assertion, K::PropertySpec);
  if (!start) return SpecSearch::undecided(std::string(kNoProperty));

  // A property specification is examined at most once, so the walk ends on
  // declarations that name each other.
  std::vector<NodeId> pending{*start};
  std::set<NodeId> visited;
  while (!pending.empty()) {
    const NodeId body = pending.back();
    pending.pop_back();
    if (!visited.insert(body).second) continue;
    if (test(tree, body)) return SpecSearch::found();
    for (NodeId pe : tree.descendants(body)) {
      if (tree.node(pe).kind != K::PropertyExpr) continue;
      for (const cst::Child& ch : tree.child_tokens(pe)) {
        if (!ch.is_node()) continue;
        const K k = tree.node(ch.id).kind;
        std::optional<NodeId> name_ref;
        if (k == K::NameRef) {
          name_ref = ch.id;
        } else if (k == K::CallExpr) {
          for (const cst::Child& cc : tree.child_tokens(ch.id)) {
            if (!cc.is_node()) continue;
            if (tree.node(cc.id).kind == K::NameRef) name_ref = cc.id;
            break;
          }
        }
        if (!name_ref) continue;
        const auto ident = first_direct_ident(c, *name_ref);
        bool declared = false;
        if (ident) {
          const std::string_view text = c.tokens().text(c.src(), *ident);
          for (const Decl& d : decls) {
            if (d.name != text) continue;
            declared = true;
            if (const auto s = tree.first_child_of(d.node, K::PropertySpec)) pending.push_back(*s);
            break;
          }
        }
        if (declared) continue;
        const sem::Type t = sem::width::self_type(c.view(), ch.id, 0);
        if (t.type_class == sem::TypeClass::Unknown) return SpecSearch::undecided(std::string(c.view().node_text(ch.id)));
      }
    }
  }
  return SpecSearch::not_found();
}

SpecSearch clocking(const ctx::Ctx& c, NodeId assertion) {
  const cst::Cst& tree = c.tree();
  if (const auto scope = scope_of(tree, assertion); scope && subtree_has_kind(tree, *scope, K::DefaultClocking)) {
    return SpecSearch::found();
  }
  for (std::optional<NodeId> p = parent_of(tree, assertion); p; p = parent_of(tree, *p)) {
    if (tree.node(*p).kind == K::ProceduralBlock && has_child_node(tree, *p, K::EventControl)) return SpecSearch::found();
  }
  return walk_specs(c, assertion, [](const cst::Cst& t, NodeId n) { return has_child_node(t, n, K::EventControl); });
}

SpecSearch reset_guard(const ctx::Ctx& c, NodeId assertion) {
  const cst::Cst& tree = c.tree();
  if (const auto scope = scope_of(tree, assertion); scope && subtree_has_kind(tree, *scope, K::DefaultDisableIff)) {
    return SpecSearch::found();
  }
  return walk_specs(c, assertion, [](const cst::Cst& t, NodeId n) { return has_child_node(t, n, K::DisableIff); });
}

const model::ProcBlock* host_block(const cst::Cst& tree, std::span<const model::ModuleModel> models, NodeId node) {
  std::optional<NodeId> block;
  for (std::optional<NodeId> p = parent_of(tree, node); p; p = parent_of(tree, *p)) {
    if (tree.node(*p).kind == K::ProceduralBlock) {
      block = p;
      break;
    }
  }
  if (!block) return nullptr;
  for (const model::ModuleModel& m : models) {
    for (const model::ProcBlock& p : m.procs) {
      if (p.block == *block) return &p;
    }
  }
  return nullptr;
}

source::PSpan head_span(const ctx::Ctx& c, NodeId node) {
  for (const cst::Child& ch : c.tree().child_tokens(node)) {
    if (ch.is_token() && !lex::is_trivia(c.tokens().tokens[ch.id].kind)) return c.tokens().tokens[ch.id].span;
  }
  return c.tree().node(node).span;
}

std::optional<std::pair<std::string, source::PSpan>> sampled_value_call(const ctx::Ctx& c, NodeId node) {
  const cst::Cst& tree = c.tree();
  for (NodeId n : tree.descendants(node)) {
    for (const cst::Child& ch : tree.child_tokens(n)) {
      if (!ch.is_token()) continue;
      const lex::Token& t = c.tokens().tokens[ch.id];
      if (t.kind != lex::TokenKind::SysIdent) continue;
      const std::string_view text = c.tokens().text(c.src(), ch.id);
      for (std::string_view f : kSampledValueFunctions) {
        if (text == f) return std::pair{std::string(text), t.span};
      }
    }
  }
  return std::nullopt;
}

}  // namespace quor_rtl_compiler::rules::sva
