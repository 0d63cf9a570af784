#include "rtl_compiler/rules/lints/sv6505_property_never_asserted.hpp"

#include <array>
#include <string>

#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/sva.hpp"

namespace quor_rtl_compiler::rules::lints::sv6505_property_never_asserted {

namespace {

using K = cst::NodeKind;

constexpr std::array<K, 1> kKinds{K::PropertyDecl};

// Names inside classes are not directives of this unit's modules: a class
// mentioning the property does not make anything check it.
bool used_outside(const ctx::Ctx& c, cst::NodeId decl, std::string_view name) {
  const cst::Cst& tree = c.tree();
  const source::PSpan own = tree.node(decl).span;
  std::vector<cst::NodeId> walk{tree.root};
  while (!walk.empty()) {
    const cst::NodeId n = walk.back();
    walk.pop_back();
    const K k = tree.node(n).kind;
    if (k == K::ClassDecl || k == K::ClassMethodDefinition) continue;
    const std::span<const cst::Child> children = tree.child_tokens(n);
    for (const cst::Child& ch : children) {
      if (!ch.is_token()) continue;
      const lex::Token& t = c.tokens().tokens[ch.id];
      if (t.kind != lex::TokenKind::Ident) continue;
      const bool outside = t.span.unit != own.unit || t.span.start < own.start || t.span.end > own.end;
      if (outside && c.tokens().text(c.src(), ch.id) == name) return true;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (it->is_node()) walk.push_back(it->id);
    }
  }
  return false;
}

}  // namespace

std::span<const cst::NodeKind> PropertyNeverAsserted::subject_kinds() const { return kKinds; }

bool PropertyNeverAsserted::applies(const view::NodeView&) const { return true; }

void PropertyNeverAsserted::judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const {
  const ctx::Ctx& c = site.subject().ctx();
  const cst::NodeId node = site.subject().node();
  (void)std::move(site).judged();
  const auto name = sva::decl_name(c, node);
  if (!name || used_outside(c, node, *name)) return;
  source::PSpan at = c.tree().node(node).span;
  for (const cst::Child& ch : c.tree().child_tokens(node)) {
    if (ch.is_token() && c.tokens().tokens[ch.id].kind == lex::TokenKind::Ident) {
      at = c.tokens().tokens[ch.id].span;
      break;
    }
  }
  reporter.emit(id(), false, diag::Confidence::Certain, at, {*name},
                engine::notes::with_note(engine::notes::kPropertyNeverAssertedNote));
}

}  // namespace quor_rtl_compiler::rules::lints::sv6505_property_never_asserted
