// The census of ordinary tasks and functions: those declared in a module,
// an interface or a package, outside classes and out-of-class methods.
#include <algorithm>
#include <set>
#include <vector>

#include "rtl_compiler/coverage/collect.hpp"
#include "rtl_compiler/coverage/detail/syntax.hpp"
#include "rtl_compiler/coverage/shapes.hpp"
#include "rtl_compiler/rules/model/subroutine.hpp"
#include "rtl_compiler/sem/const_eval.hpp"

namespace quor_rtl_compiler::coverage::detail {

namespace {

using cst::NodeKind;
using P = lex::Punct;

// Answers whether any of a set of spans holds a given span, by a search
// instead of a scan, so a unit of many modules and many subroutines costs no
// product of the two.
class SpanCover {
 public:
  explicit SpanCover(std::vector<source::PSpan> spans) : spans_(std::move(spans)) {
    std::sort(spans_.begin(), spans_.end(), [](source::PSpan a, source::PSpan b) {
      return a.unit != b.unit ? a.unit < b.unit : a.start < b.start;
    });
    max_end_.reserve(spans_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      const bool fresh = i == 0 || spans_[i - 1].unit != spans_[i].unit;
      max_end_.push_back(fresh ? spans_[i].end : std::max(max_end_.back(), spans_[i].end));
    }
  }
  bool covers(source::PSpan in) const {
    // The last span of the same unit that starts at or before `in`; the
    // largest end among that unit's spans up to it decides.
    auto it = std::upper_bound(spans_.begin(), spans_.end(), in, [](source::PSpan a, source::PSpan b) {
      return a.unit != b.unit ? a.unit < b.unit : a.start < b.start;
    });
    if (it == spans_.begin()) return false;
    const std::size_t i = static_cast<std::size_t>(it - spans_.begin()) - 1;
    return spans_[i].unit == in.unit && max_end_[i] >= in.end;
  }

 private:
  std::vector<source::PSpan> spans_;
  std::vector<std::uint32_t> max_end_;
};

// The direct children of an ordinary body: statements, each optionally after
// event controls, with non-ANSI formal declarations only between statements.
bool body_sequence_accepted(const cst::Cst& t, const lex::TokenStream& ts, NodeId body) {
  enum class State : std::uint8_t { Idle, ValidControl, InvalidControl };
  State state = State::Idle;
  for (NodeId c : child_nodes(t, body)) {
    const NodeKind k = t.node(c).kind;
    if (k == NodeKind::AttrSpec) continue;
    if (k == NodeKind::EventControl) {
      if (state != State::InvalidControl) {
        state = event_control_shape_valid(t, ts, c) ? State::ValidControl : State::InvalidControl;
      }
    } else if (is_procedural_item_kind(k)) {
      if (state == State::InvalidControl || !procedural_item_shape_valid(t, ts, c)) return false;
      state = State::Idle;
    } else if (k == NodeKind::SubroutineFormal) {
      if (state != State::Idle || !ordinary_nonansi_formal_shape_valid(t, ts, c)) return false;
    } else {
      return false;
    }
  }
  return state == State::Idle;
}

}  // namespace

void collect_ordinary_subroutines(const sem::SemView& view, CoverageReport& report) {
  const source::SourceMap& map = *view.src;
  const cst::Cst& t = *view.cst;
  const lex::TokenStream& ts = *view.tokens;
  OrdinarySubroutineCensus& c = report.ordinary_subroutines;
  const std::vector<NodeId> all = t.descendants(t.root);

  std::vector<NodeId> containers;
  std::vector<source::PSpan> container_spans;
  std::vector<source::PSpan> class_spans;
  for (NodeId n : all) {
    const NodeKind k = t.node(n).kind;
    if (k == NodeKind::ModuleDecl || k == NodeKind::InterfaceDecl || k == NodeKind::PackageDecl) {
      containers.push_back(n);
      container_spans.push_back(t.node(n).span);
    }
    if (k == NodeKind::ClassDecl || k == NodeKind::ClassMethodDefinition) class_spans.push_back(t.node(n).span);
  }
  const SpanCover in_container(std::move(container_spans));
  const SpanCover classes(std::move(class_spans));
  std::set<TokenId> keywords;
  for (TokenId i = 0; i < ts.tokens.size(); ++i) {
    const lex::Token& tk = ts.tokens[i];
    if (!tk.is_kw(kw("function")) && !tk.is_kw(kw("task"))) continue;
    if (in_container.covers(tk.span) && !classes.covers(tk.span)) keywords.insert(i);
  }
  c.declarations_total = static_cast<std::uint32_t>(keywords.size());

  std::set<NodeId> functions;
  for (NodeId decl : all) {
    if (t.node(decl).kind != NodeKind::SubroutineDecl) continue;
    bool in_class = false;
    for (auto p = t.node(decl).parent_id(); p && !in_class; p = t.node(*p).parent_id()) {
      in_class = t.node(*p).kind == NodeKind::ClassDecl;
    }
    if (in_class) continue;
    auto h = t.first_child_of(decl, NodeKind::SubroutineHeader);
    if (!h) continue;
    std::optional<TokenId> head;
    for (TokenId id : direct_tokens_of(t, *h)) {
      if (ts.tokens[id].is_kw(kw("function")) || ts.tokens[id].is_kw(kw("task"))) {
        head = id;
        break;
      }
    }
    if (!head || !keywords.contains(*head)) continue;
    if (ts.tokens[*head].is_kw(kw("function"))) {
      functions.insert(decl);
      ++c.constant_functions_total;
    }
    bool list_complete = true;
    if (auto list = t.first_child_of(*h, NodeKind::SubroutineFormalList)) {
      ++c.formal_lists_total;
      bool unparsed = false;
      for (NodeId f : child_nodes(t, *list)) {
        if (t.node(f).kind == NodeKind::SubroutineFormal && class_subroutine_formal_shape_valid(t, ts, f)) {
          ++c.formal_items_structured;
        } else {
          ++c.formal_items_unparsed;
          unparsed = true;
        }
      }
      list_complete = !unparsed && class_subroutine_formal_list_shape_valid(t, ts, *list) &&
                      !map.is_suppressed(t.node(*list).span);
      if (list_complete) ++c.formal_lists_complete;
    }
    auto name = t.first_child_of(*h, NodeKind::SubroutineName);
    const bool header_complete = list_complete && name &&
                                 direct_has_kind(t, ts, *name, TokenKindSpec::cat(lex::TokenKind::Ident)) &&
                                 has_p(t, ts, *h, P::Semi) && !map.is_suppressed(t.node(*h).span) &&
                                 subtree_clean(t, *h);
    ++c.declarations_parsed;
    ++c.headers_total;
    auto body = t.first_child_of(decl, NodeKind::SubroutineBody);
    if (!body) {
      c.headers_complete += header_complete;
      continue;
    }
    auto [s, u] = class_subroutine_body_items(t, ts, *body);
    for (NodeId f : child_nodes(t, *body)) {
      if (t.node(f).kind != NodeKind::SubroutineFormal) continue;
      if (ordinary_nonansi_formal_shape_valid(t, ts, f)) {
        ++s;
        u = u > 0 ? u - 1 : 0;
        ++c.formal_items_structured;
      } else {
        ++c.formal_items_unparsed;
      }
    }
    const bool complete = (has_kw(t, ts, decl, kw("endfunction")) || has_kw(t, ts, decl, kw("endtask"))) &&
                          subtree_clean(t, decl) && header_complete && !map.is_suppressed(t.node(decl).span) &&
                          u == 0 && body_sequence_accepted(t, ts, *body);
    ++c.bodies_total;
    c.body_items_structured += s;
    c.body_items_unparsed += u;
    c.bodies_complete += complete;
    c.headers_complete += header_complete;
  }
  c.declarations_unparsed = c.declarations_total > c.declarations_parsed ? c.declarations_total - c.declarations_parsed : 0;

  std::uint32_t complete_summaries = 0;
  for (NodeId container : containers) {
    for (const auto& sub : rules::model::subroutine::subroutine_summaries_in(view, container)) {
      complete_summaries += sub.modelled;
    }
  }
  c.call_summaries_complete = complete_summaries;
  c.call_summaries_total = c.bodies_total;
  c.call_summaries_unknown = c.bodies_total > complete_summaries ? c.bodies_total - complete_summaries : 0;

  std::set<NodeId> evaluable;
  for (NodeId call : all) {
    if (t.node(call).kind != NodeKind::CallExpr) continue;
    bool poisoned = false;
    for (auto p = t.node(call).parent_id(); p && !poisoned; p = t.node(*p).parent_id()) {
      poisoned = cst::is_poison_kind(t.node(*p).kind);
    }
    if (poisoned) continue;
    const std::vector<NodeId> kids = child_nodes(t, call);
    if (kids.empty() || t.node(kids[0]).kind != NodeKind::NameRef) continue;
    auto scope = view.scopes->scope_of(kids[0]);
    if (!scope) continue;
    auto sym = view.scopes->resolve(*scope, view.node_text(kids[0]));
    if (!sym) continue;
    const auto& info = view.scopes->symbol(*sym).subroutine;
    if (!info || !functions.contains(info->decl)) continue;
    if (sem::const_eval::eval(view, call, 0)) evaluable.insert(info->decl);
  }
  c.constant_functions_evaluable = static_cast<std::uint32_t>(evaluable.size());
}

}  // namespace quor_rtl_compiler::coverage::detail
