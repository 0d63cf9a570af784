#include "rtl_compiler/rules/pred.hpp"

namespace quor_rtl_compiler::rules::pred {

bool subtree_has_poison(const cst::Cst& tree, NodeId node) {
  for (NodeId n : tree.descendants(node)) {
    if (cst::is_poison_kind(tree.node(n).kind)) return true;
  }
  return false;
}

std::optional<std::pair<NodeId, NodeId>> assign_parts(const cst::Cst& tree, const lex::TokenStream& toks,
                                                      NodeId node) {
  using P = lex::Punct;
  const auto kids = tree.child_tokens(node);
  std::optional<std::size_t> op;
  for (std::size_t i = 0; i < kids.size() && !op; ++i) {
    if (!kids[i].is_token()) continue;
    const lex::Token& t = toks.tokens[kids[i].id];
    if (t.kind != lex::TokenKind::Punct) continue;
    switch (t.punct()) {
      case P::Assign:
      case P::Le:
        op = i;
        break;
      case P::PlusAssign: case P::MinusAssign: case P::StarAssign: case P::SlashAssign:
      case P::PercentAssign: case P::AmpAssign: case P::PipeAssign: case P::CaretAssign:
      case P::ShlAssign: case P::ShrAssign: case P::AShlAssign: case P::AShrAssign:
        return std::nullopt;
      default:
        break;
    }
  }
  if (!op) return std::nullopt;
  std::optional<NodeId> left;
  for (std::size_t i = *op; i-- > 0;) {
    if (kids[i].is_node()) {
      left = kids[i].id;
      break;
    }
  }
  std::optional<NodeId> right;
  for (std::size_t i = *op + 1; i < kids.size(); ++i) {
    if (kids[i].is_node()) right = kids[i].id;
  }
  if (!left || !right) return std::nullopt;
  return std::pair{*left, *right};
}

bool range_is_colon(const cst::Cst& tree, const lex::TokenStream& toks, NodeId node) {
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (!c.is_token()) continue;
    const lex::Token& t = toks.tokens[c.id];
    if (t.kind == lex::TokenKind::Punct) return t.is(lex::Punct::Colon);
  }
  return false;
}

std::vector<std::string> name_refs_in(const cst::Cst& tree, const lex::TokenStream& toks,
                                      const source::SourceMap& src, NodeId node) {
  std::vector<std::string> out;
  for (NodeId n : tree.descendants(node)) {
    if (tree.node(n).kind != cst::NodeKind::NameRef) continue;
    for (const cst::Child& c : tree.child_tokens(n)) {
      if (!c.is_token() || lex::is_trivia(toks.tokens[c.id].kind)) continue;
      if (toks.tokens[c.id].kind == lex::TokenKind::Ident) out.emplace_back(toks.text(src, c.id));
      break;
    }
  }
  return out;
}

model::NameSet excluded_names(const model::ModuleModel& m) {
  model::NameSet out;
  for (const model::Instance& i : m.instances) out.insert(i.idents.begin(), i.idents.end());
  out.insert(m.opaque_names.begin(), m.opaque_names.end());
  out.insert(m.proc_locals.begin(), m.proc_locals.end());
  out.insert(m.gen_declared_names.begin(), m.gen_declared_names.end());
  for (const model::ProcBlock& p : m.procs) out.insert(p.loop_vars.begin(), p.loop_vars.end());
  return out;
}

}  // namespace quor_rtl_compiler::rules::pred
