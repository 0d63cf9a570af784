#include "rtl_compiler/schematic/build.hpp"

#include <algorithm>

#include "base/text/text.hpp"
#include "rtl_compiler/design/hierarchy.hpp"
#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/schematic/detail/ctx.hpp"
#include "rtl_compiler/timing.hpp"

namespace quor_rtl_compiler::schematic {

namespace detail {

std::vector<NodeId> Ctx::kids(NodeId n) const { return sem::child_nodes(tree(), n); }

std::vector<lex::TokenId> Ctx::direct_tokens(NodeId n) const { return sem::direct_tokens(tree(), toks(), n); }

std::optional<std::string> Ctx::direct_ident(NodeId n) const { return sem::direct_ident(*map, toks(), tree(), n); }

std::optional<std::string> Ctx::first_ident(NodeId n) const {
  auto id = rules::model::tokens::first_ident(*map, toks(), tree(), n);
  if (!id) return std::nullopt;
  return std::move(id->text);
}

bool Ctx::has_ancestor_kind(NodeId n, std::initializer_list<K> kinds) const {
  return nearest_ancestor(n, kinds).has_value();
}

std::optional<NodeId> Ctx::nearest_ancestor(NodeId n, std::initializer_list<K> kinds) const {
  for (auto p = parent(n); p; p = parent(*p)) {
    if (std::find(kinds.begin(), kinds.end(), kind(*p)) != kinds.end()) return p;
  }
  return std::nullopt;
}

bool Ctx::is_keyword(lex::TokenId t, std::string_view word) const {
  return token(t).kind == lex::TokenKind::Keyword && text(t) == word;
}

SchematicSourceRef Ctx::source_ref(source::PSpan span) const {
  const source::Lowered low = map->lower_traced(span);
  const source::SourceFile& f = map->file(low.span.file);
  const source::LineCol lc = f.line_col(low.span.start);
  return SchematicSourceRef{quor_base::text::lossy_utf8(f.path), lc.line, lc.col};
}

void Ctx::unsupported(std::string code, std::string construct, std::string detail,
                      std::optional<SchematicSourceRef> ref) {
  doc->unsupported.push_back(
      SchematicUnsupported{std::move(code), std::move(construct), std::move(detail), std::move(ref)});
}

const Sig* Ctx::signal(std::string_view name) const {
  auto it = first_signal.find(name);
  return it == first_signal.end() ? nullptr : it->second;
}

const sem::Symbol* Ctx::resolve_from(NodeId n, std::string_view name) const {
  const auto scope = scopes().scope_of(n);
  if (!scope) return nullptr;
  const auto sym = scopes().resolve(*scope, name);
  if (!sym) return nullptr;
  return &scopes().symbol(*sym);
}

// The semantic model records a declarator's span, the lint model its name's;
// a declarator begins with its name, so the two agree on where they start.
bool Ctx::symbol_matches(const sem::Symbol& sym, const Sig& sig) const {
  return sym.span.unit == sig.span.unit && sym.span.start == sig.span.start && sym.span.end >= sig.span.end;
}

bool is_expr(K k) { return cst::is_expr_kind(k) && k != K::RangeSelect && k != K::ArgList; }

bool is_generate_construct(K k) { return k == K::GenerateIf || k == K::GenerateFor || k == K::GenerateCase; }

bool is_conditional(K k) { return k == K::GenerateIf || k == K::GenerateCase; }

std::string dec(i128 v) {
  if (v == 0) return "0";
  const bool neg = v < 0;
  sem::u128 u = neg ? static_cast<sem::u128>(0) - static_cast<sem::u128>(v) : static_cast<sem::u128>(v);
  std::string s;
  while (u != 0) {
    s.push_back(static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  if (neg) s.push_back('-');
  std::reverse(s.begin(), s.end());
  return s;
}

bool env_less(const Env& a, const Env& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i].first != b[i].first) return a[i].first < b[i].first;
    if (a[i].second != b[i].second) return a[i].second < b[i].second;
  }
  return a.size() < b.size();
}

namespace {

// Gives every signal the node among the module's declarations that declares
// it: the smallest covering one, the first in pre-order on a tie. One pass
// over the declarations, each looking only at the signals that start inside it.
void find_declaration_nodes(Ctx& c) {
  std::vector<Sig*> by_start;
  for (Sig& s : c.signals) by_start.push_back(&s);
  std::stable_sort(by_start.begin(), by_start.end(), [](const Sig* a, const Sig* b) {
    if (a->span.unit != b->span.unit) return a->span.unit < b->span.unit;
    return a->span.start < b->span.start;
  });
  std::vector<std::uint32_t> best_len(c.signals.size(), 0);
  auto index_of = [&](const Sig* s) { return static_cast<std::size_t>(s - c.signals.data()); };
  for (NodeId d : c.tree().descendants(c.module)) {
    const K k = c.kind(d);
    if (k != K::PortDecl && k != K::NetDecl && k != K::VarDecl) continue;
    const source::PSpan ns = c.tree().node(d).span;
    const std::uint32_t len = ns.end >= ns.start ? ns.end - ns.start : 0;
    auto it = std::lower_bound(by_start.begin(), by_start.end(), ns, [](const Sig* s, const source::PSpan& v) {
      if (s->span.unit != v.unit) return s->span.unit < v.unit;
      return s->span.start < v.start;
    });
    for (; it != by_start.end() && (*it)->span.unit == ns.unit && (*it)->span.start <= ns.end; ++it) {
      Sig& s = **it;
      if (s.span.end > ns.end) continue;
      const std::size_t i = index_of(&s);
      if (!s.decl || len < best_len[i]) {
        s.decl = d;
        best_len[i] = len;
      }
    }
  }
}

void read_model(Ctx& c, const rules::model::ModuleModel& m) {
  c.module = m.node;
  for (const auto& s : m.signals) c.signals.push_back(Sig{s.name, s.span, s.is_net, s.kind, std::nullopt});
  for (const auto& a : m.cont_assigns) c.cont_assigns.push_back(Assign{a.target, a.node, a.span, a.understood});
  for (const auto& p : m.procs) {
    for (const auto& a : p.assignments) c.proc_assigns.push_back(Assign{a.target, a.node, a.span, true});
    c.call_effect_names.insert(p.call_writes.begin(), p.call_writes.end());
  }
  c.proc_count = m.procs.size();
  c.instances = m.instances;

  const sem::SemModel& sm = c.unit->sem;
  c.elab = sem::elab::elaborate(*c.map, c.toks(), c.tree(), sm, c.module);
  for (NodeId r : c.elab.excluded_roots_in(c.tree(), c.module)) {
    for (NodeId d : c.tree().descendants(r)) c.excluded.insert(d);
  }
  c.understanding = m.understanding;
  find_declaration_nodes(c);
  for (const Sig& s : c.signals) {
    c.first_signal.emplace(s.name, &s);
    if (s.decl) c.signals_by_decl[*s.decl].push_back(&s);
  }
}

void top_port_drivers(Ctx& c, std::map<std::string, std::uint64_t>& drivers) {
  for (const auto& [name, port] : c.ports_by_name) {
    if (port.dir == design::Dir::Input) {
      auto it = c.net_ids_by_name.find(name);
      if (it != c.net_ids_by_name.end()) ++drivers[it->second];
    } else if (port.dir == design::Dir::Interface) {
      c.unsupported("bidirectional-connectivity", "module port", "top port `" + name + "` has interface semantics",
                    c.top_ref);
    }
  }
}

void instance_drivers(Ctx& c, std::map<std::string, std::uint64_t>& drivers) {
  std::vector<std::pair<std::string, SchematicSourceRef>> endpoints;
  std::map<std::string, const SchematicInstance*> by_id;
  for (const SchematicInstance& inst : c.doc->instances) by_id.emplace(inst.id, &inst);
  for (const SchematicConnection& conn : c.doc->connections) {
    if (conn.flow == SchematicConnectionFlow::OutOfInstance) {
      ++drivers[conn.net_id];
    } else if (conn.flow == SchematicConnectionFlow::Bidirectional) {
      auto found = by_id.find(conn.instance_id);
      if (found == by_id.end()) continue;
      const auto& ports = found->second->ports;
      const bool iface = std::any_of(ports.begin(), ports.end(), [&](const SchematicPort& p) {
        return p.name == conn.port && p.direction == SchematicPortDirection::Interface;
      });
      if (iface) endpoints.emplace_back(conn.id, conn.source_ref);
    }
  }
  for (auto& [id, ref] : endpoints) {
    c.unsupported("bidirectional-connectivity", "instance port", "endpoint `" + id + "` has interface semantics", ref);
  }
}

void multiple_drivers(Ctx& c, const std::map<std::string, std::uint64_t>& drivers) {
  std::map<std::string, const SchematicNet*> by_id;
  for (const auto& [name, n] : c.nets_by_name) by_id.emplace(n.id, &n);
  for (const auto& [id, count] : drivers) {
    auto found = by_id.find(id);
    const SchematicNet* net = found == by_id.end() ? nullptr : found->second;
    const std::string name = net ? net->name : id;
    const std::string base = name.substr(0, name.find('['));
    const Sig* sig = c.signal(base);
    if (count >= 2 && (sig == nullptr || !sig->is_net)) {
      c.unsupported("multiple-drivers", "net",
                    "net `" + name + "` has " + std::to_string(count) + " proven drivers; v1 does not choose one",
                    net ? std::optional<SchematicSourceRef>(net->source_ref) : std::nullopt);
    }
  }
}

bool ref_equal(const std::optional<SchematicSourceRef>& a, const std::optional<SchematicSourceRef>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

void finish(SchematicDocument& d) {
  auto by_id = [](const auto& a, const auto& b) { return a.id < b.id; };
  std::stable_sort(d.modules.begin(), d.modules.end(), by_id);
  std::stable_sort(d.instances.begin(), d.instances.end(), by_id);
  std::stable_sort(d.nets.begin(), d.nets.end(), by_id);
  std::stable_sort(d.connections.begin(), d.connections.end(), by_id);
  std::stable_sort(d.unsupported.begin(), d.unsupported.end(),
                   [](const SchematicUnsupported& a, const SchematicUnsupported& b) {
                     if (a.code != b.code) return a.code < b.code;
                     return a.detail < b.detail;
                   });
  std::vector<SchematicUnsupported> kept;
  for (auto& u : d.unsupported) {
    if (!kept.empty() && kept.back().code == u.code && kept.back().detail == u.detail &&
        ref_equal(kept.back().source_ref, u.source_ref))
      continue;
    kept.push_back(std::move(u));
  }
  d.unsupported = std::move(kept);
  for (const auto& u : d.unsupported) {
    d.diagnostics.push_back(
        SchematicDiagnostic{u.code, SchematicSeverity::Warning, u.construct + ": " + u.detail, u.source_ref});
  }
  std::stable_sort(d.diagnostics.begin(), d.diagnostics.end(),
                   [](const SchematicDiagnostic& a, const SchematicDiagnostic& b) {
                     if (a.code != b.code) return a.code < b.code;
                     return a.message < b.message;
                   });
  if (d.modules.empty()) {
    d.status = SchematicStatus::Failed;
  } else {
    d.status = d.unsupported.empty() ? SchematicStatus::Complete : SchematicStatus::Partial;
  }
}

}  // namespace

}  // namespace detail

SchematicDocument build(const source::SourceMap& map, std::span<const design::UnitFront> units,
                        const sem::PackageWorld& packages, const sem::IfaceWorld& interfaces,
                        const std::optional<std::string>& top, bool has_errors) {
  using namespace detail;
  SchematicDocument doc = SchematicDocument::head();
  const design::DesignIndex index = design::DesignIndex::build(map, units, packages, interfaces);

  std::string name;
  if (top) {
    name = *top;
  } else {
    timing::HierarchyTimings timings;
    const design::hierarchy::HierarchyReport report = design::hierarchy::build_timed(index, timings);
    if (report.roots.empty()) {
      doc.fail("no-top", "schematic input has no declared top module");
      return doc;
    }
    name = report.roots.front().module;
    if (report.roots.size() >= 2) {
      doc.diagnostics.push_back(SchematicDiagnostic{
          "implicit-top", SchematicSeverity::Info,
          "selected deterministic first top `" + name + "` from " + std::to_string(report.roots.size()) +
              " candidates",
          std::nullopt});
    }
  }
  doc.top_module = name;
  const design::Resolution res = index.resolve(name);
  switch (res.kind) {
    case design::Resolution::Kind::Module: break;
    case design::Resolution::Kind::NotGiven:
      doc.fail("top-not-found", "top module `" + name + "` is not declared");
      return doc;
    case design::Resolution::Kind::ModuleDeclaredTwice:
    case design::Resolution::Kind::InterfaceDeclaredTwice:
      if (res.kind == design::Resolution::Kind::InterfaceDeclaredTwice && !index.modules.contains(name)) {
        doc.fail("top-is-interface", "schematic top must be a module");
      } else {
        doc.fail("top-ambiguous", "top module `" + name + "` is ambiguous");
      }
      return doc;
    case design::Resolution::Kind::Interface:
      doc.fail("top-is-interface", "schematic top must be a module");
      return doc;
  }

  Ctx c;
  c.map = &map;
  c.index = &index;
  c.has_errors = has_errors;
  c.doc = &doc;
  c.top = name;
  c.target = res.target;
  std::optional<rules::model::ModuleModel> model;
  for (const design::UnitFront& u : units) {
    const sem::SemView view = u.sem.view(map, u.tokens, u.cst);
    const rules::model::SemLoopEval loops(view);
    std::vector<rules::model::ModuleModel> models = rules::model::build(map, u.tokens, u.cst, u.sem, loops);
    for (auto& m : models) {
      if (m.name == name) {
        model = std::move(m);
        break;
      }
    }
    if (model) {
      c.unit = &u;
      c.view = view;
      break;
    }
  }
  if (!model) {
    doc.fail("top-model-missing", "top module `" + name + "` has no semantic model");
    return doc;
  }
  c.top_ref = c.source_ref(model->span);
  read_model(c, *model);

  if (has_errors || c.tree().has_error_node()) {
    c.unsupported("source-invalid", "source", "parse or preprocessing errors prevent a complete schematic", c.top_ref);
  }
  for (const auto& r : c.understanding) {
    c.unsupported("module-partial", "module", r.detail ? r.reason + ": " + *r.detail : r.reason, c.top_ref);
  }
  if (c.proc_count > 0) {
    c.unsupported("behavioral-connectivity", "behavioral logic", "procedural logic is not lowered into v1 connectivity",
                  c.top_ref);
  }
  decide_generates(c);
  ports_and_nets(c);
  instances_phase(c);

  std::map<std::string, std::uint64_t> drivers;
  top_port_drivers(c, drivers);
  instance_drivers(c, drivers);
  multiple_drivers(c, drivers);
  doc.nets.clear();
  for (const auto& [n, net] : c.nets_by_name) doc.nets.push_back(net);
  finish(doc);
  return doc;
}

}  // namespace quor_rtl_compiler::schematic
