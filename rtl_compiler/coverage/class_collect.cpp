// The class half of a unit's coverage: one row per class definition, the
// forward declarations, the unparsed regions attributed to classes and the
// class syntax census.
#include <map>
#include <set>

#include "rtl_compiler/coverage/collect.hpp"
#include "rtl_compiler/coverage/detail/syntax.hpp"
#include "rtl_compiler/coverage/shapes.hpp"

namespace quor_rtl_compiler::coverage::detail {

namespace {

using cst::NodeKind;
using P = lex::Punct;

std::string_view trimmed(std::string_view s) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

struct ClassWalk {
  const source::SourceMap& map;
  const cst::Cst& t;
  const lex::TokenStream& ts;

  std::string_view node_text(NodeId n) const { return trimmed(map.pspan_text(t.node(n).span)); }
  bool suppressed(NodeId n) const { return map.is_suppressed(t.node(n).span); }

  // Whether some node of the subtree has the keyword as a direct token.
  bool subtree_has_direct_kw(NodeId n, lex::KeywordCode k) const {
    for (NodeId d : t.descendants(n)) {
      if (has_kw(t, ts, d, k)) return true;
    }
    return false;
  }

  // Fails at the first expression form whose shape is not modelled.
  bool expression_shapes_pass(NodeId body) const {
    for (NodeId d : t.descendants(body)) {
      switch (t.node(d).kind) {
        case NodeKind::StreamingConcatExpr:
          if (!streaming_concat_shape_valid(t, ts, d)) return false;
          break;
        case NodeKind::WithExpr:
          if (!with_expr_shape_valid(t, ts, map, d)) return false;
          break;
        case NodeKind::RandomizeWithExpr:
          if (!randomize_with_expr_shape_valid(t, ts, d)) return false;
          break;
        case NodeKind::UpdateExpr:
          if (!update_expr_shape_valid(t, ts, map, d)) return false;
          break;
        default: break;
      }
    }
    return true;
  }

  std::optional<NodeId> nearest_class(NodeId n) const {
    for (auto p = t.node(n).parent_id(); p; p = t.node(*p).parent_id()) {
      if (t.node(*p).kind == NodeKind::ClassDecl) return *p;
    }
    return std::nullopt;
  }

  void members(NodeId body, ClassCoverage& row) const {
    row.subroutine_bodies_measured = row.subroutine_formals_measured = row.constraint_bodies_measured = true;
    std::tie(row.member_items_structured, row.member_items_unparsed) = class_member_items(t, ts, map, body);
    const std::vector<NodeId> items = child_nodes(t, body);
    for (NodeId sub : items) {
      if (t.node(sub).kind != NodeKind::SubroutineDecl) continue;
      auto h = t.first_child_of(sub, NodeKind::SubroutineHeader);
      if (!h || subtree_has_direct_kw(*h, kw("extern")) || subtree_has_direct_kw(*h, kw("pure"))) continue;
      ++row.subroutine_bodies_total;
      auto b = t.first_child_of(sub, NodeKind::ClassSubroutineBody);
      if (!b) continue;
      const auto [s, u] = class_subroutine_body_items(t, ts, *b);
      row.subroutine_body_items_structured += s;
      row.subroutine_body_items_unparsed += u;
      if (subtree_clean(t, *b) && class_subroutine_valid(t, ts, sub) && !suppressed(sub) && u == 0 &&
          procedural_list_shape_valid(t, ts, *b) && expression_shapes_pass(*b)) {
        ++row.subroutine_bodies_complete;
      }
    }
    for (NodeId sub : items) {
      if (t.node(sub).kind != NodeKind::SubroutineDecl) continue;
      auto h = t.first_child_of(sub, NodeKind::SubroutineHeader);
      if (!h) continue;
      ++row.subroutine_headers_total;
      auto list = t.first_child_of(*h, NodeKind::SubroutineFormalList);
      if (!list) continue;
      ++row.subroutine_formal_lists_total;
      bool unparsed = false;
      for (NodeId f : child_nodes(t, *list)) {
        if (t.node(f).kind == NodeKind::SubroutineFormal && class_subroutine_formal_shape_valid(t, ts, f)) {
          ++row.subroutine_formal_items_structured;
        } else {
          ++row.subroutine_formal_items_unparsed;
          unparsed = true;
        }
      }
      if (!unparsed && class_subroutine_formal_list_shape_valid(t, ts, *list) && !suppressed(*list)) {
        ++row.subroutine_formal_lists_complete;
      }
    }
    for (NodeId c : items) {
      if (t.node(c).kind != NodeKind::ConstraintDecl) continue;
      auto cb = t.first_child_of(c, NodeKind::ConstraintBody);
      if (!cb) continue;
      ++row.constraint_bodies_total;
      const auto [s, u] = constraint_direct_items(t, ts, *cb);
      row.constraint_body_items_structured += s;
      row.constraint_body_items_unparsed += u;
      if (!suppressed(*cb) && constraint_container_shape_valid(t, ts, *cb)) ++row.constraint_bodies_complete;
    }
  }

  bool inside_body(NodeId region, NodeId decl) const {
    for (auto p = t.node(region).parent_id(); p && *p != decl; p = t.node(*p).parent_id()) {
      const NodeKind k = t.node(*p).kind;
      if (k == NodeKind::SubroutineDecl || k == NodeKind::ConstraintBody) return true;
    }
    return false;
  }

  void rows(CoverageReport& report) const {
    std::vector<TokenId> sig;
    for (TokenId i = 0; i < ts.tokens.size(); ++i) {
      if (!lex::is_trivia(ts.tokens[i].kind) && ts.tokens[i].kind != lex::TokenKind::Eof) sig.push_back(i);
    }
    std::map<TokenId, NodeId> class_keyword;
    std::vector<NodeId> unsupported;
    const std::vector<NodeId> all = t.descendants(t.root);
    for (NodeId n : all) {
      const NodeKind k = t.node(n).kind;
      if (k == NodeKind::Unsupported) unsupported.push_back(n);
      if (k != NodeKind::ClassDecl) continue;
      auto h = t.first_child_of(n, NodeKind::ClassHeader);
      if (!h) continue;
      for (TokenId id : direct_tokens_of(t, *h)) {
        if (ts.tokens[id].is_kw(kw("class"))) {
          class_keyword.emplace(id, n);
          break;
        }
      }
    }
    std::set<NodeId> class_regions;
    for (std::size_t i = 0; i < sig.size(); ++i) {
      const lex::Token& tk = ts.tokens[sig[i]];
      if (!tk.is_kw(kw("class"))) continue;
      if (i > 0 && ts.tokens[sig[i - 1]].is_kw(kw("typedef"))) {
        ++report.class_forward_declarations;
        continue;
      }
      ClassCoverage row;
      source::PSpan position = tk.span;
      row.class_name = "<missing>";
      for (std::size_t j = i + 1; j < sig.size(); ++j) {
        const lex::Token& next = ts.tokens[sig[j]];
        if (next.is_kw(kw("automatic")) || next.is_kw(kw("static"))) continue;
        if (next.kind == lex::TokenKind::Ident) {
          row.class_name = std::string(ts.text(map, sig[j]));
          position = next.span;
        }
        break;
      }
      std::tie(row.file, row.line) = line_of(map, position);

      std::vector<NodeId> regions;
      auto found = class_keyword.find(sig[i]);
      if (found != class_keyword.end()) {
        for (NodeId r : unsupported) {
          if (nearest_class(r) == found->second) regions.push_back(r);
        }
      } else {
        std::optional<NodeId> best;
        for (NodeId r : unsupported) {
          const source::PSpan s = t.node(r).span;
          if (s.unit != tk.span.unit || s.start > tk.span.start || s.end < tk.span.end) continue;
          if (!best || s.end - s.start < t.node(*best).span.end - t.node(*best).span.start) best = r;
        }
        if (best) regions.push_back(*best);
      }
      row.unmodelled_regions = static_cast<std::uint32_t>(regions.size());
      class_regions.insert(regions.begin(), regions.end());

      if (found == class_keyword.end()) {
        row.unresolved_reason = "class-declaration-not-parsed";
        report.classes.push_back(std::move(row));
        continue;
      }
      const NodeId decl = found->second;
      auto body = t.first_child_of(decl, NodeKind::ClassBody);
      if (body) members(*body, row);
      for (NodeId r : regions) {
        if (inside_body(r, decl)) ++row.opaque_body_regions;
      }
      const bool header_ok = class_header_valid(t, ts, map, decl);
      row.structure_complete = body && header_ok && subtree_error_free(t, decl) && !suppressed(decl) &&
                               row.member_items_unparsed == 0;
      if (!header_ok) {
        row.unresolved_reason = "class-header-invalid";
      } else if (auto h = t.first_child_of(decl, NodeKind::ClassHeader);
                 h && t.first_child_of(*h, NodeKind::ClassExtends)) {
        row.unresolved_reason = "class-hierarchy-not-modelled";
      }
      row.hierarchy_resolved = !row.unresolved_reason;
      row.declaration_parsed = true;
      report.classes.push_back(std::move(row));
    }
    report.class_unmodelled_regions += static_cast<std::uint32_t>(class_regions.size());
    census(all, report.class_syntax);
  }

  void census(const std::vector<NodeId>& all, ClassSyntaxCoverage& c) const {
    for (NodeId decl : all) {
      if (t.node(decl).kind != NodeKind::ClassDecl) continue;
      auto h = t.first_child_of(decl, NodeKind::ClassHeader);
      if (!h) continue;
      std::set<std::string, std::less<>> type_params;
      if (auto params = t.first_child_of(*h, NodeKind::ParamPortList)) {
        ++c.class_parameterized_definitions;
        const std::vector<TokenId> T = subtree_significant_token_ids(t, ts, *params);
        for (std::size_t i = 0; i < T.size(); ++i) {
          if (!ts.tokens[T[i]].is_kw(kw("type"))) continue;
          for (std::size_t j = i + 1; j < T.size(); ++j) {
            if (ts.tokens[T[j]].kind == lex::TokenKind::Ident) {
              type_params.emplace(ts.text(map, T[j]));
              break;
            }
          }
        }
      }
      if (auto ext = t.first_child_of(*h, NodeKind::ClassExtends)) {
        ++c.class_extends_total;
        if (auto ref = t.first_child_of(*ext, NodeKind::ClassTypeRef)) {
          if (t.first_child_of(*ref, NodeKind::ClassTypeArgList)) ++c.class_extends_parameterized;
          std::optional<TokenId> base;
          for (TokenId id : subtree_significant_token_ids(t, ts, *ref)) {
            if (ts.tokens[id].is(P::Hash)) break;
            if (ts.tokens[id].kind == lex::TokenKind::Ident) base = id;
          }
          if (base && type_params.contains(ts.text(map, *base))) {
            ++c.class_extends_type_formal;
          } else {
            ++c.class_extends_nominal;
          }
        }
      }
      auto name = t.first_child_of(*h, NodeKind::ClassName);
      auto body = t.first_child_of(decl, NodeKind::ClassBody);
      if (!name || !body) continue;
      const std::string_view class_name = node_text(*name);
      for (NodeId sub : child_nodes(t, *body)) {
        if (t.node(sub).kind != NodeKind::SubroutineDecl) continue;
        auto sh = t.first_child_of(sub, NodeKind::SubroutineHeader);
        if (!sh || !subtree_has_direct_kw(*sh, kw("extern"))) continue;
        auto sname = t.first_child_of(*sh, NodeKind::SubroutineName);
        if (sname && !node_text(*sname).empty() && !class_name.empty()) ++c.class_extern_prototypes;
      }
    }
    for (NodeId def : all) {
      if (t.node(def).kind != NodeKind::ClassMethodDefinition) continue;
      ++c.class_method_definitions_total;
      auto h = t.first_child_of(def, NodeKind::SubroutineHeader);
      if (!h) continue;
      auto owner = t.first_child_of(*h, NodeKind::ClassMethodOwner);
      auto name = t.first_child_of(*h, NodeKind::SubroutineName);
      if (owner && !node_text(*owner).empty()) {
        c.method_owner_classes.emplace(node_text(*owner));
        if (name && !node_text(*name).empty()) {
          std::string key(node_text(*owner));
          key += "::";
          key += node_text(*name);
          if (!c.method_definition_keys.insert(std::move(key)).second) ++c.class_method_definition_duplicate_keys;
        }
      }
      auto body = t.first_child_of(def, NodeKind::ClassSubroutineBody);
      if (!body) continue;
      const auto [s, u] = class_subroutine_body_items(t, ts, *body);
      c.class_method_definition_body_items_structured += s;
      c.class_method_definition_body_items_unparsed += u;
      if (owner && owner_path_valid(*owner) && subtree_clean(t, *body) && class_subroutine_valid(t, ts, def) &&
          !suppressed(def) && u == 0 && procedural_list_shape_valid(t, ts, *body) && expression_shapes_pass(*body)) {
        ++c.class_method_definitions_complete;
      }
    }
  }

  // identifier ("::" identifier)*
  bool owner_path_valid(NodeId owner) const {
    const std::vector<TokenId> s = direct_significant(t, ts, owner);
    if (s.size() % 2 == 0) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const bool ok = i % 2 == 0 ? ts.tokens[s[i]].kind == lex::TokenKind::Ident : ts.tokens[s[i]].is(P::ColonColon);
      if (!ok) return false;
    }
    return true;
  }
};

}  // namespace

void collect_classes(const sem::SemView& view, CoverageReport& report) {
  ClassWalk{*view.src, *view.cst, *view.tokens}.rows(report);
}

}  // namespace quor_rtl_compiler::coverage::detail
