#include "rtl_compiler/coverage/collect.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "base/text/text.hpp"
#include "rtl_compiler/coverage/shapes.hpp"
#include "rtl_compiler/sem/width.hpp"

namespace quor_rtl_compiler::coverage {

namespace {

using rules::model::ModuleModel;
using rules::model::ProcBlock;

constexpr std::array<std::string_view, 57> kSystemTasks{
    "$display",  "$displayb",  "$displayo",   "$displayh",   "$write",     "$writeb",         "$writeo",
    "$writeh",   "$strobe",    "$strobeb",    "$strobeo",    "$strobeh",   "$monitor",        "$monitorb",
    "$monitoro", "$monitorh",  "$monitoron",  "$monitoroff", "$fdisplay",  "$fdisplayb",      "$fdisplayo",
    "$fdisplayh", "$fwrite",   "$fwriteb",    "$fwriteo",    "$fwriteh",   "$fstrobe",        "$fmonitor",
    "$fclose",   "$fflush",    "$sformat",    "$swrite",     "$readmemh",  "$readmemb",       "$writememh",
    "$writememb", "$finish",   "$stop",       "$exit",       "$fatal",     "$error",          "$warning",
    "$info",     "$dumpfile",  "$dumpvars",   "$dumpon",     "$dumpoff",   "$dumpall",        "$dumplimit",
    "$dumpflush", "$timeformat", "$printtimescale", "$asserton", "$assertoff", "$assertkill", "$assertcontrol",
    "$srandom"};

constexpr std::uint64_t kMaxWidthProduct = 1u << 20;

bool has_bit_width(const sem::Type& t) { return t.type_class != sem::TypeClass::NonIntegral; }

bool known_width(const sem::Type& t) {
  if (!has_bit_width(t) || t.unpacked_count > 0 || !t.base.is_known()) return false;
  std::uint64_t product = t.base.bits();
  for (const sem::Width& w : t.packed) {
    if (!w.is_known()) return false;
    product *= w.bits();
    if (product == 0 || product > kMaxWidthProduct) return false;
  }
  return true;
}

// "BinaryExpr" -> "binary-expr".
std::string kind_cause(cst::NodeKind k) {
  std::string out;
  const std::string_view name = cst::node_kind_name(k);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i > 0 && c >= 'A' && c <= 'Z') out += '-';
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

std::string name_cause(const sem::SemView& view, cst::NodeId node) {
  auto scope = view.scopes->scope_of(node);
  std::optional<sem::SymbolId> sym;
  if (scope) sym = view.scopes->resolve(*scope, view.node_text(node));
  if (!sym) return "unresolved name (package or file we were not given)";
  return static_cast<std::uint8_t>(view.scopes->symbol(*sym).kind) < 3 ? "declared signal whose type we could not size"
                                                                       : "declared name whose type we could not size";
}

std::string root_cause(const sem::SemView& view, cst::NodeId node) {
  switch (const cst::NodeKind k = view.cst->node(node).kind) {
    case cst::NodeKind::SelectExpr: return "select of a base we could not size";
    case cst::NodeKind::MemberExpr: return "struct or interface member";
    case cst::NodeKind::CallExpr: return "function call";
    case cst::NodeKind::CastExpr: return "cast we could not size";
    case cst::NodeKind::AssignPattern: return "assignment pattern";
    case cst::NodeKind::NameRef:
    case cst::NodeKind::ScopedName: return name_cause(view, node);
    case cst::NodeKind::Literal: return "literal we could not size";
    default: return kind_cause(k);
  }
}

// Expression nesting beyond which sizing every node remembers its answers.
constexpr std::uint32_t kMemoNesting = 16;

void expression_widths(const sem::SemView& unit_view, ExprCoverage& out) {
  const cst::Cst& t = *unit_view.cst;
  sem::SemView view = unit_view;
  // Every node's type is asked, and each answer walks the expression below
  // it: remember them for this view when expressions nest deeply enough for
  // the re-walks to cost more than remembering (the answers are the same).
  std::vector<std::uint32_t> nesting(t.nodes.size(), 0);
  std::uint32_t deepest = 0;
  for (cst::NodeId n : t.descendants(t.root)) {
    const auto parent = t.node(n).parent_id();
    if (parent && sem::is_sem_expr_kind(t.node(n).kind)) {
      nesting[n] = nesting[*parent] + 1;
      deepest = std::max(deepest, nesting[n]);
    }
  }
  std::optional<sem::width::Memo> memo;
  if (deepest > kMemoNesting) {
    memo.emplace(t.nodes.size());
    view.width_memo = &*memo;
  }
  std::vector<std::int8_t> unknown_memo(t.nodes.size(), -1);
  auto is_unknown = [&](cst::NodeId n) {
    if (unknown_memo[n] < 0) {
      const bool unknown = !known_width(sem::width::self_type(view, n, 0)) && !sizeless_cause(view, n);
      unknown_memo[n] = unknown ? 1 : 0;
    }
    return unknown_memo[n] == 1;
  };
  for (cst::NodeId n : t.descendants(t.root)) {
    if (!is_coverage_expr_kind(t.node(n).kind)) continue;
    const auto parent = t.node(n).parent_id();
    if (parent && view.is_poisoned(*parent)) {
      ++out.in_poisoned_region;
      continue;
    }
    ++out.total;
    if (known_width(sem::width::self_type(view, n, 0))) {
      ++out.known;
      continue;
    }
    if (auto cause = sizeless_cause(view, n)) {
      ++out.sizeless;
      ++out.sizeless_kinds[*cause];
      continue;
    }
    ++out.unknown;
    bool root = true;
    for (const cst::Child& c : t.child_tokens(n)) {
      if (c.is_node() && is_coverage_expr_kind(t.node(c.id).kind) && is_unknown(c.id)) {
        root = false;
        break;
      }
    }
    if (root) ++out.unknown_roots[root_cause(view, n)];
  }
}

std::vector<Suppression> concat(std::vector<Suppression> a, const std::vector<Suppression>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

std::string_view proc_kind_label(rules::model::ProcKind kind) {
  using K = rules::model::ProcKind;
  switch (kind) {
    case K::AlwaysComb: return "always_comb";
    case K::AlwaysFf: return "always_ff";
    case K::AlwaysLatch: return "always_latch";
    case K::AlwaysStar: return "always @(*)";
    case K::AlwaysEvents: return "always @(...)";
    case K::Other: return "always";
    case K::Initial: return "initial";
    case K::Final: return "final";
  }
  return "always";
}

std::pair<std::string, std::uint32_t> line_of(const source::SourceMap& map, source::PSpan span) {
  const source::FileSpan at = map.lower_traced(span).span;
  const source::SourceFile& f = map.file(at.file);
  return {quor_base::text::lossy_utf8(f.path), f.line_col(at.start).line};
}

std::optional<std::string> sizeless_cause(const sem::SemView& view, cst::NodeId node) {
  const cst::Cst& t = *view.cst;
  const cst::Node& n = t.node(node);
  if (auto parent = n.parent_id()) {
    std::optional<cst::NodeId> first;
    for (const cst::Child& c : t.child_tokens(*parent)) {
      if (c.is_node()) {
        first = c.id;
        break;
      }
    }
    if (first == node) {
      if (t.node(*parent).kind == cst::NodeKind::CallExpr) return "the name of a task or function";
      if (t.node(*parent).kind == cst::NodeKind::ScopedName) return "a package qualifier";
    }
  }
  const lex::TokenStream& ts = *view.tokens;
  auto first_significant = [&](cst::NodeId of) -> std::optional<TokenId> {
    for (const cst::Child& c : t.child_tokens(of)) {
      if (c.is_token() && !lex::is_trivia(ts.tokens[c.id].kind)) return c.id;
    }
    return std::nullopt;
  };
  if (n.kind == cst::NodeKind::CallExpr) {
    std::optional<cst::NodeId> callee;
    for (const cst::Child& c : t.child_tokens(node)) {
      if (c.is_node()) {
        callee = c.id;
        break;
      }
    }
    std::optional<TokenId> head = callee ? first_significant(*callee) : std::nullopt;
    if (head) {
      const lex::Token& tk = ts.tokens[*head];
      if (tk.kind == lex::TokenKind::Ident) {
        if (auto scope = view.scopes->scope_of(node)) {
          auto sym = view.scopes->resolve(*scope, view.token_text(*head));
          if (sym && view.scopes->symbol(*sym).kind == sem::SymbolKind::Task) return "a task call (it returns no value)";
        }
      } else if (tk.kind == lex::TokenKind::SysIdent) {
        const std::string_view name = view.token_text(*head);
        if (std::find(kSystemTasks.begin(), kSystemTasks.end(), name) != kSystemTasks.end()) {
          return "a system task (it returns no value)";
        }
      }
    }
  } else if (n.kind == cst::NodeKind::AssignPattern) {
    return "an assignment pattern (it takes the context's type)";
  } else if (n.kind == cst::NodeKind::Literal) {
    if (auto head = first_significant(node)) {
      const lex::Token& tk = ts.tokens[*head];
      if (tk.kind == lex::TokenKind::Str) return "a string literal";
      if (tk.kind == lex::TokenKind::Number) {
        if (tk.number_kind() == lex::NumberKind::UnbasedUnsized) {
          return "an unbased literal ('0 \xE2\x80\x94 the width is the context's)";
        }
        if (tk.number_kind() == lex::NumberKind::Real || tk.number_kind() == lex::NumberKind::Time) {
          return "a real or time literal";
        }
      }
    }
  }
  const sem::Type ty = sem::width::self_type(view, node, 0);
  if (ty.unpacked_count > 0) return "an unpacked array (an aggregate has no bit width)";
  if (!has_bit_width(ty)) return "an interface, a real, a string (no bit width)";
  return std::nullopt;
}

namespace {

// The name of an unmodelled region: its first word when that is a keyword,
// a system name or a directive ("program", "$error"), "delay" for a delay,
// else the first keyword among its own tokens ("matches"), else what kind of
// form it is.
std::string region_construct(const sem::SemView& view, cst::NodeId node) {
  const cst::Cst& tree = *view.cst;
  const auto parent = tree.node(node).parent_id();
  std::optional<lex::TokenId> keyword;
  bool first = true;
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (c.is_node()) {
      first = false;
      continue;
    }
    const lex::Token& t = view.tokens->tokens[c.id];
    if (lex::is_trivia(t.kind)) continue;
    if (first) {
      first = false;
      if (t.kind == lex::TokenKind::Keyword || t.kind == lex::TokenKind::SysIdent ||
          t.kind == lex::TokenKind::Directive || t.is(lex::Punct::Arrow) || t.is(lex::Punct::ArrowArrow)) {
        return std::string(view.token_text(c.id));
      }
      if (t.is(lex::Punct::Hash)) return "delay";
      if (parent && tree.node(*parent).kind == cst::NodeKind::DataType) return "strength";
    }
    if (!keyword && t.kind == lex::TokenKind::Keyword) keyword = c.id;
  }
  if (keyword) return std::string(view.token_text(*keyword));
  const bool in_expr = parent && (cst::is_expr_kind(tree.node(*parent).kind) ||
                                  tree.node(*parent).kind == cst::NodeKind::ArgList);
  if (in_expr) return "expression";
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (!c.is_node()) continue;
    const cst::NodeKind k = tree.node(c.id).kind;
    if (k == cst::NodeKind::EventControl) return "event control";
    return cst::is_expr_kind(k) ? "expression" : "statement";
  }
  return "statement";
}

}  // namespace

void unmodelled_regions(const sem::SemView& view, std::vector<RegionCoverage>& out) {
  using K = cst::NodeKind;
  const cst::Cst& tree = *view.cst;
  // Property and sequence declarations are read only as flat token runs:
  // their operators are not modelled, so they count as regions too. Only
  // the outermost region is listed: an enclosing class, failed region or
  // region already accounts for what is inside it.
  auto is_region = [](K k) { return k == K::Unsupported || k == K::PropertyDecl || k == K::SequenceDecl; };
  auto covers = [&](K k) { return is_region(k) || cst::is_poison_kind(k); };
  std::vector<bool> covered(tree.nodes.size(), false);
  for (cst::NodeId n : tree.descendants(tree.root)) {
    const auto parent = tree.node(n).parent_id();
    if (parent) covered[n] = covered[*parent] || covers(tree.node(*parent).kind);
    if (covered[n] || !is_region(tree.node(n).kind)) continue;
    RegionCoverage r;
    std::tie(r.file, r.line) = line_of(*view.src, tree.node(n).span);
    r.construct = region_construct(view, n);
    r.suppressed_by.push_back(Suppression::with_detail("unsupported-construct", r.construct));
    out.push_back(std::move(r));
  }
}

CoverageReport collect(const sem::SemView& view, source::UnitId unit,
                       std::span<const rules::model::ModuleModel> models, rules::engine::LedgerCensus census) {
  const source::SourceMap& map = *view.src;
  const cst::Cst& tree = *view.cst;
  CoverageReport report;
  report.rule_reasons.reset();

  const source::Unit& u = map.unit(unit);
  FileCoverage file;
  file.file = quor_base::text::lossy_utf8(map.file(u.root_file).path);
  file.lost_sync = tree.has_error_node();
  file.preproc_suppressed_regions = static_cast<std::uint32_t>(u.suppressed.size());
  report.files.push_back(file);
  std::vector<Suppression> unit_gaps;
  if (file.lost_sync) unit_gaps.push_back(Suppression::plain("unit-lost-sync"));

  for (const ModuleModel& m : models) {
    ModuleCoverage row;
    std::tie(row.file, row.line) = line_of(map, m.span);
    row.module = m.name;
    row.suppressed_by = concat(m.fully_understood() ? std::vector<Suppression>{} : m.understanding, unit_gaps);
    if (!u.suppressed.empty()) {
      const source::PSpan decl = tree.node(m.node).span;
      for (const source::PSpan& r : u.suppressed) {
        if (r.unit == decl.unit && r.start < decl.end && decl.start < r.end) {
          row.suppressed_by.push_back(Suppression::plain("preproc-unresolved"));
          break;
        }
      }
    }
    normalise(row.suppressed_by);
    row.analyzed = m.fully_understood() && !file.lost_sync;
    for (const auto* set : {&m.opaque_names, &m.proc_locals}) {
      for (const std::string& name : *set) {
        if (m.signal(name) != nullptr) ++row.opaque_names;
      }
    }
    report.modules.push_back(std::move(row));

    for (const ProcBlock& b : m.procs) {
      ProcCoverage p;
      std::tie(p.file, p.line) = line_of(map, b.header);
      p.module = m.name;
      p.kind = std::string(proc_kind_label(b.kind));
      p.suppressed_by = b.understanding.reasons;
      if (!m.fully_understood()) p.suppressed_by = concat(std::move(p.suppressed_by), m.understanding);
      p.suppressed_by = concat(std::move(p.suppressed_by), unit_gaps);
      normalise(p.suppressed_by);
      p.analyzed = b.understanding.fully() && m.fully_understood() && !file.lost_sync;
      report.procs.push_back(std::move(p));
    }
  }

  for (coverage::InstanceOutcome& o : census.instances) {
    InstanceCoverage row;
    std::tie(row.file, row.line) = line_of(map, o.span);
    row.module = std::move(o.module_name);
    row.instance = std::move(o.instance_name);
    row.target = std::move(o.type_name);
    row.suppressed_by = concat(std::move(o.reasons), unit_gaps);
    normalise(row.suppressed_by);
    row.analyzed = o.analysed && !file.lost_sync;
    report.instances.push_back(std::move(row));
  }

  unmodelled_regions(view, report.regions);
  detail::collect_classes(view, report);
  detail::collect_ordinary_subroutines(view, report);
  expression_widths(view, report.expressions);

  report.rule_sites = std::move(census.counts);
  report.ordinary_subroutines.measured = true;
  report.class_syntax.class_type_references_measured = true;
  report.class_syntax.class_method_definitions_measured = true;
  return report;
}

}  // namespace quor_rtl_compiler::coverage
