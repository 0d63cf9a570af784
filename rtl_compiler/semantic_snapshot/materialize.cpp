#include "rtl_compiler/semantic_snapshot/materialize.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/sem/elab.hpp"
#include "rtl_compiler/sem/gen_site.hpp"
#include "rtl_compiler/semantic_snapshot/facts.hpp"
#include "rtl_compiler/semantic_snapshot/walk.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

using lex::TokenKind;

namespace {

SemanticGap gap_of(const coverage::Suppression& s) { return SemanticGap{s.reason, s.detail}; }

std::vector<SemanticGenvar> genvars_of(const sem::GenBindings& env) {
  std::vector<SemanticGenvar> out;
  for (const auto& [name, value] : env) out.push_back({name, value});
  return out;
}

// Everything one unit appends to, and what it reads.
struct UnitCollector {
  const source::SourceMap& src;
  std::span<const design::UnitFront> units;
  std::uint32_t unit_index;
  const design::UnitFront& u;
  const design::DesignIndex& index;
  const sem::ClassWorld& classes;
  const DesignNames& names;
  PortContractCache& cache;
  SemanticSnapshot& out;

  std::string unit_path;
  std::vector<ContainerSite> sites;
  std::vector<ExcludedRegion> excluded;

  const cst::Cst& tree() const { return u.cst; }

  void located(std::string_view code, PSpan span) {
    out.gaps.push_back({SemanticGap::plain(code), unit_path, semantic_span(src, span)});
  }

  void containers() {
    for (NodeId n : tree().descendants(tree().root)) {
      SemanticContainerKind kind;
      switch (tree().node(n).kind) {
        case NodeKind::ModuleDecl: kind = SemanticContainerKind::Module; break;
        case NodeKind::InterfaceDecl: kind = SemanticContainerKind::Interface; break;
        case NodeKind::PackageDecl: kind = SemanticContainerKind::Package; break;
        default: continue;
      }
      auto name = container_name(src, u.tokens, tree(), n);
      if (!name) {
        located(gap::kContainerNameUnavailable, tree().node(n).span);
        continue;
      }
      sites.push_back({unit_path, name->first, semantic_span(src, name->second), kind, n, tree().node(n).span});
    }
    for (const ContainerSite& s : sites) out.containers.push_back({s.unit, s.name, s.span, s.kind});
  }

  void suppressed_regions() {
    for (const PSpan& r : src.unit(u.unit).suppressed) {
      located(gap::kPreprocUnresolved, r);
      excluded.push_back({r, SemanticGap::plain(gap::kPreprocUnresolved)});
    }
  }

  void outside_constructs() {
    for (NodeId n : tree().descendants(tree().root)) {
      const NodeKind k = tree().node(n).kind;
      if (!cst::is_poison_kind(k)) continue;
      if (auto parent = tree().node(n).parent_id(); parent && tree().is_poisoned(*parent)) continue;
      std::string_view code = k == NodeKind::Error         ? gap::kParseError
                              : k == NodeKind::Unsupported ? gap::kUnsupportedConstruct
                                                           : gap::kClassSemantics;
      located(code, tree().node(n).span);
      excluded.push_back({tree().node(n).span, SemanticGap::plain(code)});
    }
  }

  void generate(const ContainerSite& site) {
    const sem::Elaboration e = sem::elab::elaborate(src, u.tokens, tree(), u.sem, site.node);
    if (!e.has_generate) return;
    std::vector<SemanticGap> g;
    for (const coverage::Suppression& s : e.gaps) g.push_back(gap_of(s));
    const std::vector<SemanticGap> fallback =
        g.empty() ? std::vector<SemanticGap>{SemanticGap::plain(gap::kGenerateNotUnrolled)} : g;
    SemanticGenerate rec;
    rec.unit = unit_path;
    rec.container = owner_from_container(site);
    if (!e.complete) {
      rec.state = fallback;
      for (const SemanticGap& gap : fallback) out.gaps.push_back({gap, unit_path, site.span});
    }
    std::vector<NodeId> conditionals;
    for (NodeId n : tree().descendants(site.node)) {
      auto s = sem::gen_site::site_of(src, tree(), n, e.trips, e.complete, g);
      if (!s) continue;
      if (s->kind != SemanticGenerateSiteKind::For) conditionals.push_back(n);
      rec.sites.push_back(std::move(*s));
    }
    if (e.complete) {
      for (const sem::GenSelection& sel : e.selections) {
        SemanticGenerateSelection r;
        r.span = semantic_span(src, tree().node(sel.site).span);
        r.genvars = genvars_of(sel.env);
        if (sel.taken) r.chosen = semantic_span(src, tree().node(*sel.taken).span);
        r.outcome = SemanticFact<std::uint32_t>::known(sel.arm.code());
        rec.selections.push_back(std::move(r));
      }
    } else {
      for (NodeId n : conditionals) {
        SemanticGenerateSelection r;
        r.span = semantic_span(src, tree().node(n).span);
        r.outcome = SemanticFact<std::uint32_t>::unknown(fallback);
        rec.selections.push_back(std::move(r));
      }
    }
    for (const sem::GenInstance& gi : e.instances) {
      rec.instances.push_back({gi.path, semantic_span(src, tree().node(gi.block).span), genvars_of(gi.env)});
    }
    for (NodeId n : e.excluded) rec.excluded.push_back(semantic_span(src, tree().node(n).span));
    const SemanticGap region_gap =
        e.complete ? SemanticGap::plain(gap::kGenerateRegionNotInDesign) : fallback.front();
    for (NodeId root : e.excluded_roots_in(tree(), site.node)) excluded.push_back({tree().node(root).span, region_gap});
    rec.declared_names.assign(e.generate_names.begin(), e.generate_names.end());
    sort_generate(rec);
    out.generates.push_back(std::move(rec));
  }

  void declarations() {
    const sem::ScopeTree& scopes = u.sem.scopes;
    const sem::SemView view = u.sem.view(src, u.tokens, tree());
    // Package contents installed from the run's package world are copies;
    // in the unit that declares the package they would list every
    // declaration twice. Only scopes some node of this tree lies in count.
    std::set<sem::ScopeId> walked;
    for (const sem::ScopeId scope : scopes.node_scopes) {
      if (scope != sem::ScopeTree::kNoScope) walked.insert(scope);
    }
    for (const auto& [node, scope] : scopes.sparse_node_scopes) walked.insert(scope);
    // One declaration entered twice into its scope (a header parameter seen
    // from its list and from its declaration) is still one declaration.
    std::set<std::tuple<sem::ScopeId, std::uint32_t, std::uint32_t, std::string_view, sem::SymbolKind>> seen;
    for (sem::SymbolId id = 0; id < scopes.symbols.size(); ++id) {
      const sem::Symbol& sym = scopes.symbols[id];
      const sem::ScopeId scope_id = scopes.symbol_scopes.at(id);
      if (sym.span.unit != u.unit || !walked.contains(scope_id)) continue;
      if (!seen.emplace(scope_id, sym.span.start, sym.span.end, sym.name, sym.kind).second) continue;
      SemanticSymbol rec;
      rec.unit = unit_path;
      rec.name = sym.name;
      rec.kind = static_cast<SemanticSymbolKind>(static_cast<std::uint8_t>(sym.kind) + symbol_kind::kScopeTreeOffset);
      rec.span = semantic_span(src, sym.span);
      rec.owner = owner_at(sites, sym.span);
      std::optional<sem::ScopeId> scope = scopes.symbol_scopes.at(id);
      while (scope) {
        rec.scope_path.push_back(static_cast<std::uint8_t>(scopes.scope(*scope).kind));
        scope = scopes.scope(*scope).parent;
      }
      std::reverse(rec.scope_path.begin(), rec.scope_path.end());
      std::set<sem::StructId> converting;
      rec.type = semantic_type(u.sem.structs, sym.ty, converting);
      rec.width = rec.type.width;
      rec.constant = constant_fact(view, sym);
      for (const ExcludedRegion& r : excluded) {
        if (covers(r.span, sym.span)) rec.gaps.push_back(r.gap);
      }
      std::sort(rec.gaps.begin(), rec.gaps.end());
      rec.gaps.erase(std::unique(rec.gaps.begin(), rec.gaps.end()), rec.gaps.end());
      out.symbols.push_back(std::move(rec));
    }
  }

  void run() {
    unit_path = unit_root_for_span(src, u.unit);
    containers();
    suppressed_regions();
    outside_constructs();
    for (const ContainerSite& s : sites) {
      if (s.kind != SemanticContainerKind::Package) generate(s);
    }
    declarations();
    DeclaratorsBySpan declarators;
    for (NodeId n : tree().descendants(tree().root)) {
      if (tree().node(n).kind == NodeKind::VarDeclarator) {
        declarators.emplace(std::make_pair(tree().node(n).span.start, tree().node(n).span.end), n);
      }
    }
    UnitWalk walk{src,      units,     unit_index, u,        index,    classes,       names,
                  declarators, cache, unit_path,  sites,    excluded, out.references};
    collect_references(walk);
  }
};

// Candidates equal in everything but the unit they were compiled in.
bool same_but_unit(const SemanticSymbol& a, const SemanticSymbol& b) {
  return a.owner == b.owner && a.name == b.name && a.kind == b.kind && a.span == b.span &&
         a.scope_path == b.scope_path && a.type == b.type && a.width == b.width && a.constant == b.constant &&
         a.gaps == b.gaps;
}

// A package compiled into several units gives one copy of each declaration
// per unit; a qualified use that the unit's own model could not resolve is
// resolved when every copy agrees.
void repair_repeated_packages(SemanticSnapshot& s) {
  for (SemanticReference& ref : s.references) {
    if (ref.kind != SemanticReferenceKind::PackageScopedName) continue;
    const auto* un = std::get_if<SemanticReferenceResolution::Unresolved>(&ref.resolution.value);
    if (un == nullptr || un->gaps.size() != 1 || un->gaps[0] != SemanticGap::plain(gap::kNameNotResolved)) continue;
    const std::size_t sep = ref.text.find("::");
    if (sep == std::string::npos) continue;
    const std::string_view p = std::string_view(ref.text).substr(0, sep);
    const std::string_view n = std::string_view(ref.text).substr(sep + 2);
    if (p.empty() || n.empty() || n.find("::") != std::string_view::npos) continue;
    std::vector<std::pair<const SemanticSymbol*, std::string>> candidates;
    for (const SemanticSymbol& sym : s.symbols) {
      if (sym.name != n || !sym.owner || sym.owner->kind != SemanticContainerKind::Package || sym.owner->name != p) continue;
      auto norm = source::normalize_logical_path(sym.unit);
      if (!norm) continue;
      candidates.emplace_back(&sym, std::move(*norm));
    }
    if (candidates.size() < 2) continue;
    bool agree = true;
    for (const auto& c : candidates) agree = agree && same_but_unit(*c.first, *candidates.front().first);
    if (!agree) continue;
    const auto* best = &candidates.front();
    for (const auto& c : candidates) {
      if (compare_paths(c.second, best->second) >= 0) best = &c;
    }
    ref.resolution = SemanticReferenceResolution::resolved(
        {best->second, best->first->name, best->first->span, best->first->kind});
  }
}

std::uint32_t low32(std::size_t n) { return static_cast<std::uint32_t>(n); }

}  // namespace

bool covers(PSpan region, PSpan span) {
  if (region.unit != span.unit) return false;
  const bool overlap = region.start < span.end && span.start < region.end;
  const bool contains = region.start <= span.start && span.end <= region.end;
  return overlap || contains;
}

const ExcludedRegion* first_covering(std::span<const ExcludedRegion> regions, PSpan span) {
  for (const ExcludedRegion& r : regions) {
    if (covers(r.span, span)) return &r;
  }
  return nullptr;
}

SemanticSpan semantic_span(const source::SourceMap& src, PSpan span) {
  const source::Lowered low = src.lower_traced(span);
  const source::SourceFile& f = src.file(low.span.file);
  SemanticSpan out;
  out.file = f.path;
  out.start = low.span.start;
  out.end = low.span.end;
  const source::LineCol s = f.line_col(low.span.start);
  const source::LineCol e = f.line_col(low.span.end);
  out.start_line = s.line;
  out.start_column = s.col;
  out.end_line = e.line;
  out.end_column = e.col;
  if (low.trace) {
    for (const source::ExpansionFrame& fr : *low.trace) {
      SemanticExpansionFrame x;
      x.macro_name = fr.macro_name;
      const source::SourceFile& cf = src.file(fr.call_site.file);
      x.call_file = cf.path;
      x.call_start = fr.call_site.start;
      x.call_end = fr.call_site.end;
      const source::LineCol cs = cf.line_col(fr.call_site.start), ce = cf.line_col(fr.call_site.end);
      x.call_start_line = cs.line;
      x.call_start_column = cs.col;
      x.call_end_line = ce.line;
      x.call_end_column = ce.col;
      if (fr.def_site) {
        const source::SourceFile& df = src.file(fr.def_site->file);
        x.definition_file = df.path;
        x.definition_start = fr.def_site->start;
        x.definition_end = fr.def_site->end;
        const source::LineCol ds = df.line_col(fr.def_site->start), de = df.line_col(fr.def_site->end);
        x.definition_start_line = ds.line;
        x.definition_start_column = ds.col;
        x.definition_end_line = de.line;
        x.definition_end_column = de.col;
      }
      out.expansion.push_back(std::move(x));
    }
  }
  return out;
}

std::string unit_root_for_span(const source::SourceMap& src, source::UnitId unit) {
  return src.file(src.unit(unit).root_file).path;
}

SemanticOwner owner_from_container(const ContainerSite& site) { return {site.name, site.span, site.kind}; }

std::optional<SemanticOwner> owner_at(std::span<const ContainerSite> sites, PSpan span) {
  const ContainerSite* best = nullptr;
  std::uint32_t best_len = 0;
  for (const ContainerSite& s : sites) {
    if (s.unit_span.unit != span.unit || s.unit_span.start > span.start || s.unit_span.end < span.end) continue;
    const std::uint32_t len = s.unit_span.end >= s.unit_span.start ? s.unit_span.end - s.unit_span.start : 0;
    if (best == nullptr || len < best_len) {
      best = &s;
      best_len = len;
    }
  }
  if (best == nullptr) return std::nullopt;
  return owner_from_container(*best);
}

std::optional<TokenId> first_ident_token(const cst::Cst& tree, const lex::TokenStream& tokens, NodeId node) {
  std::vector<TokenId> toks;
  rules::model::tokens::tokens_of(tree, node, toks);
  for (TokenId t : toks) {
    if (tokens.tokens.at(t).kind == TokenKind::Ident) return t;
  }
  return std::nullopt;
}

std::optional<TokenId> name_token(const cst::Cst& tree, const lex::TokenStream& tokens, NodeId node) {
  for (const cst::Child& c : tree.child_tokens(node)) {
    if (c.is_token() && tokens.tokens.at(c.id).kind == TokenKind::Ident) return c.id;
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, PSpan>> container_name(const source::SourceMap& src,
                                                            const lex::TokenStream& tokens, const cst::Cst& tree,
                                                            NodeId node) {
  std::optional<TokenId> t;
  if (tree.node(node).kind == NodeKind::PackageDecl) {
    t = first_ident_token(tree, tokens, node);
  } else {
    auto header = tree.first_child_of(node, NodeKind::ModuleHeader);
    if (!header) return std::nullopt;
    auto name = tree.first_child_of(*header, NodeKind::ModuleName);
    if (!name) return std::nullopt;
    t = first_ident_token(tree, tokens, *name);
  }
  if (!t) return std::nullopt;
  return std::make_pair(std::string(tokens.text(src, *t)), tokens.tokens.at(*t).span);
}

SemanticSnapshot materialize(const source::SourceMap& src, std::span<const design::UnitFront> units,
                             const design::DesignIndex& index, const sem::ClassWorld& classes,
                             bool sources_have_errors) {
  SemanticSnapshot out;
  std::set<source::FileId> roots;
  for (const design::UnitFront& u : units) roots.insert(src.unit(u.unit).root_file);
  for (const source::SourceFile& f : src.files()) {
    if (!f.has_text) continue;
    out.files.push_back({f.path, low32(f.text.size()), low32(f.line_starts.size()), roots.contains(f.id)});
  }
  if (sources_have_errors) out.gaps.push_back({SemanticGap::plain(gap::kSourceInvalid), std::nullopt, std::nullopt});
  PortContractCache cache;
  const DesignNames names = DesignNames::of(src, units);
  for (std::size_t i = 0; i < units.size(); ++i) {
    UnitCollector c{src, units, static_cast<std::uint32_t>(i), units[i], index, classes, names, cache, out, {}, {}, {}};
    c.run();
  }
  repair_repeated_packages(out);
  sort_snapshot(out);
  out.file_count = low32(out.files.size());
  out.unit_root_count = low32(roots.size());
  out.container_count = low32(out.containers.size());
  out.symbol_count = low32(out.symbols.size());
  out.reference_count = low32(out.references.size());
  for (const SemanticReference& r : out.references) {
    switch (r.resolution.value.index()) {
      case 0: ++out.resolved_reference_count; break;
      case 1: ++out.unresolved_reference_count; break;
      default: break;
    }
  }
  out.skipped_reference_count = out.reference_count - out.resolved_reference_count - out.unresolved_reference_count;
  out.generate_count = low32(out.generates.size());
  out.gap_count = low32(out.gaps.size());
  return out;
}

}  // namespace quor_rtl_compiler::semantic_snapshot
