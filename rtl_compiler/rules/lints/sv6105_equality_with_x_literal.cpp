#include "rtl_compiler/rules/lints/sv6105_equality_with_x_literal.hpp"

#include <array>

#include "rtl_compiler/rules/engine/notes.hpp"
#include "rtl_compiler/rules/lints/detail/gates.hpp"
#include "rtl_compiler/rules/lints/detail/tokens.hpp"

namespace quor_rtl_compiler::rules::lints::sv6105_equality_with_x_literal {

namespace {

constexpr std::array<cst::NodeKind, 1> kBinaryKinds{cst::NodeKind::BinaryExpr};

bool is_equality(std::string_view op) { return op == "==" || op == "!="; }

bool is_base_letter(char ch) {
  switch (ch) {
    case 'b': case 'B': case 'o': case 'O': case 'd': case 'D': case 'h': case 'H':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::pair<std::string, source::PSpan>> x_bearing_literal(const sem::SemView& view, cst::NodeId node) {
  const cst::Cst& tree = *view.cst;
  if (tree.node(node).kind != cst::NodeKind::Literal) return std::nullopt;
  std::optional<lex::TokenId> first;
  for (const cst::Child& ch : tree.child_tokens(node)) {
    if (ch.is_token() && !lex::is_trivia(view.tokens->tokens[ch.id].kind)) {
      first = ch.id;
      break;
    }
  }
  if (!first) return std::nullopt;
  const lex::Token& tok = view.tokens->tokens[*first];
  if (tok.kind != lex::TokenKind::Number || tok.number_kind() != lex::NumberKind::Based) return std::nullopt;
  const std::string_view text = view.token_text(*first);
  std::size_t i = text.find('\'');
  if (i == std::string_view::npos) return std::nullopt;
  ++i;
  if (i < text.size() && (text[i] == 's' || text[i] == 'S')) ++i;
  if (i >= text.size() || !is_base_letter(text[i])) return std::nullopt;
  for (++i; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == 'x' || ch == 'X' || ch == 'z' || ch == 'Z' || ch == '?') {
      return std::pair{std::string(detail::trim_blanks(text)), tok.span};
    }
  }
  return std::nullopt;
}

std::span<const cst::NodeKind> EqualityWithXLiteral::subject_kinds() const { return kBinaryKinds; }

bool EqualityWithXLiteral::applies(const view::NodeView& v) const {
  return is_equality(detail::operator_text(v.ctx(), v.node()));
}

void EqualityWithXLiteral::judge(engine::Site<view::NodeView> site, engine::Reporter& reporter) const {
  const view::NodeView v = site.subject();
  const ctx::Ctx& c = v.ctx();
  auto open = detail::in_synthesizable(std::move(site), c, v.node());
  if (!open) return;
  const std::string_view op = detail::operator_text(c, v.node());
  (void)std::move(*open).judged();
  if (!is_equality(op)) return;
  for (cst::NodeId operand : sem::child_exprs(c.tree(), v.node())) {
    auto hit = x_bearing_literal(c.view(), operand);
    if (!hit) continue;
    reporter.emit(id(), false, diag::Confidence::Certain, hit->second, {std::string(op), std::move(hit->first)},
                  engine::notes::with_note(engine::notes::kEqualityWithXLiteralNote));
    return;
  }
}

}  // namespace quor_rtl_compiler::rules::lints::sv6105_equality_with_x_literal
