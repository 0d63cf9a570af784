#include "rtl_compiler/coverage/report.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/json/writer.hpp"
#include "rtl_compiler/catalog_rows.hpp"

namespace quor_rtl_compiler::coverage {

namespace {

struct Description {
  std::string_view code;
  std::string_view text;
};

constexpr std::array<Description, 15> kInstanceReasons{{
    {"hierarchy-cycle", "recursive hierarchy specialization cycle"},
    {"port-width-unknown", "a port width is unknown"},
    {"hierarchy-node-budget", "global hierarchy node budget reached"},
    {"inout-port-not-modelled", "inout port not modelled"},
    {"elaboration-depth-limit", "elaboration depth limit"},
    {"connection-width-unknown", "a connection width is unknown"},
    {"wildcard-port-connection", "wildcard (.*) port connection"},
    {"hierarchy-path-collision", "two elaborated nodes have the same hierarchy path"},
    {"hierarchy-source-invalid", "source preprocessing or parsing emitted an error"},
    {"instance-array-not-modelled", "array of instances not modelled"},
    {"port-list-shape-not-modelled", "port list shape not modelled"},
    {"instantiated-module-not-given", "no source given for the instantiated module (external cell)"},
    {"parameter-override-not-folded", "parameter override would not fold"},
    {"instantiated-module-declared-twice", "instantiated module declared in two places"},
    {"instantiated-module-header-not-understood", "instantiated module's header not understood"},
}};

constexpr std::array<Description, 13> kBlockReasons{{
    {"no-body", "block has no body node"},
    {"parse-error", "parse error in the region"},
    {"unit-lost-sync", "parser lost sync in this file"},
    {"loop-not-unrolled", "loop not unrolled"},
    {"unresolved-lvalue", "l-value not resolved to a signal"},
    {"preproc-unresolved", "preprocessor could not resolve a region"},
    {"unmodelled-statement", "statement form not modelled"},
    {"generate-not-unrolled", "generate not unrolled (would not fold)"},
    {"generate-unroll-limit", "generate unroll limit exceeded"},
    {"unsupported-construct", "unmodelled construct (Unsupported)"},
    {"task-or-function-call", "task or function call may assign"},
    {"synthesis-context-unknown", "synthesis context is not proven"},
    {"generate-shape-not-modelled", "generate shape not modelled"},
}};

std::uint32_t minus(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

std::uint32_t blind_count(const RuleSites& s) { return minus(minus(s.seen, s.judged), s.not_applicable); }

std::uint32_t sum(const rules::engine::ReasonCounts& m) {
  std::uint32_t n = 0;
  for (const auto& [_, c] : m) n += c;
  return n;
}

template <class Row>
Tally tally_of(const std::vector<Row>& rows) {
  struct Acc {
    std::uint32_t count = 0;
    std::vector<std::string> examples;
  };
  Tally t;
  std::map<std::string, Acc, std::less<>> accs;
  for (const Row& row : rows) {
    if (row.analyzed) {
      ++t.analyzed;
      continue;
    }
    ++t.suppressed;
    const bool external = std::all_of(row.suppressed_by.begin(), row.suppressed_by.end(),
                                      [](const Suppression& s) { return s.reason == kExternalReason; });
    ++(external ? t.suppressed_external : t.suppressed_by_tool);
    // One detail per reason: the first present one in list order.
    std::map<std::string, std::optional<std::string>, std::less<>> per_reason;
    for (const Suppression& s : row.suppressed_by) {
      auto [it, fresh] = per_reason.try_emplace(s.reason, s.detail);
      if (!fresh && !it->second && s.detail) it->second = s.detail;
    }
    const std::string label = row.label();
    for (const auto& [reason, detail] : per_reason) {
      Acc& acc = accs[reason];
      ++acc.count;
      acc.examples.push_back(detail ? label + " [" + *detail + "]" : label);
    }
  }
  for (auto& [reason, acc] : accs) {
    ReasonTally r;
    r.reason = reason;
    r.description = std::string(describe_reason(reason));
    r.external = reason == kExternalReason;
    r.count = acc.count;
    std::sort(acc.examples.begin(), acc.examples.end());
    if (acc.examples.size() > 5) acc.examples.resize(5);
    r.examples = std::move(acc.examples);
    t.reasons.push_back(std::move(r));
  }
  std::stable_sort(t.reasons.begin(), t.reasons.end(), [](const ReasonTally& a, const ReasonTally& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.reason < b.reason;
  });
  t.total = t.analyzed + t.suppressed;
  return t;
}

template <class Row, class Name>
std::vector<Row> detail_of(const std::vector<Row>& rows, Name name) {
  std::vector<Row> out = rows;
  std::stable_sort(out.begin(), out.end(), [&](const Row& a, const Row& b) {
    if (a.file != b.file) return a.file < b.file;
    if (a.line != b.line) return a.line < b.line;
    return name(a) < name(b);
  });
  return out;
}

}  // namespace

std::string_view describe_block_reason(std::string_view reason) {
  for (const Description& d : kBlockReasons) {
    if (d.code == reason) return d.text;
  }
  return "unknown reason";
}

std::string_view describe_reason(std::string_view reason) {
  for (const Description& d : kInstanceReasons) {
    if (d.code == reason) return d.text;
  }
  return describe_block_reason(reason);
}

std::string_view file_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void normalise(std::vector<Suppression>& list) {
  std::stable_sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

std::string ModuleCoverage::label() const {
  std::string out(file_name_of(file));
  out += "::";
  out += module;
  return out;
}

std::string ProcCoverage::label() const {
  std::string out(file_name_of(file));
  out += "::";
  out += module;
  out += ':';
  out += std::to_string(line);
  out += " (";
  out += kind;
  out += ')';
  return out;
}

std::string RegionCoverage::label() const {
  std::string out(file_name_of(file));
  out += ':';
  out += std::to_string(line);
  return out;
}

std::string InstanceCoverage::label() const {
  std::string out(file_name_of(file));
  out += "::";
  out += module;
  out += '/';
  out += instance;
  out += " (";
  out += target;
  out += ')';
  return out;
}

std::uint32_t RuleCoverage::blind() const { return minus(minus(seen, judged), not_applicable); }

bool rule_reason_totals_match(const std::map<RuleId, RuleSites>& sites,
                              const std::map<RuleId, BlindReasons>& reasons) {
  for (const auto& [rule, s] : sites) {
    std::uint32_t blind_sum = 0, na_sum = 0;
    if (auto it = reasons.find(rule); it != reasons.end()) {
      blind_sum = sum(it->second.blind);
      na_sum = sum(it->second.not_applicable);
    }
    if (blind_sum != blind_count(s) || na_sum != s.not_applicable) return false;
  }
  return std::all_of(reasons.begin(), reasons.end(), [&](const auto& e) { return sites.contains(e.first); });
}

void CoverageReport::merge(CoverageReport other) {
  const bool mine_usable = rule_reasons && rule_reason_totals_match(rule_sites, *rule_reasons);
  const bool theirs_usable = other.rule_reasons && rule_reason_totals_match(other.rule_sites, *other.rule_reasons);
  if (mine_usable && theirs_usable) {
    for (const auto& [rule, r] : *other.rule_reasons) {
      BlindReasons& mine = (*rule_reasons)[rule];
      for (const auto& [text, n] : r.blind) mine.blind[text] += n;
      for (const auto& [text, n] : r.not_applicable) mine.not_applicable[text] += n;
    }
  } else {
    rule_reasons.reset();
  }
  auto append = [](auto& to, auto& from) { to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end())); };
  append(files, other.files);
  append(modules, other.modules);
  append(procs, other.procs);
  append(instances, other.instances);
  append(classes, other.classes);
  append(regions, other.regions);
  class_forward_declarations += other.class_forward_declarations;
  class_unmodelled_regions += other.class_unmodelled_regions;

  ClassSyntaxCoverage& a = class_syntax;
  const ClassSyntaxCoverage& b = other.class_syntax;
  a.class_type_references_measured = a.class_type_references_measured || b.class_type_references_measured;
  a.class_method_definitions_measured = a.class_method_definitions_measured || b.class_method_definitions_measured;
  a.class_parameterized_definitions += b.class_parameterized_definitions;
  a.class_extends_total += b.class_extends_total;
  a.class_extends_parameterized += b.class_extends_parameterized;
  a.class_extends_nominal += b.class_extends_nominal;
  a.class_extends_type_formal += b.class_extends_type_formal;
  a.class_extern_prototypes += b.class_extern_prototypes;
  a.class_method_definitions_total += b.class_method_definitions_total;
  a.class_method_definitions_complete += b.class_method_definitions_complete;
  a.class_method_definition_duplicate_keys += b.class_method_definition_duplicate_keys;
  for (const std::string& key : b.method_definition_keys) {
    if (!a.method_definition_keys.insert(key).second) ++a.class_method_definition_duplicate_keys;
  }
  a.method_owner_classes.insert(b.method_owner_classes.begin(), b.method_owner_classes.end());
  a.class_method_definition_body_items_structured += b.class_method_definition_body_items_structured;
  a.class_method_definition_body_items_unparsed += b.class_method_definition_body_items_unparsed;

  OrdinarySubroutineCensus& o = ordinary_subroutines;
  const OrdinarySubroutineCensus& p = other.ordinary_subroutines;
  o.measured = o.measured || p.measured;
  o.declarations_total += p.declarations_total;
  o.declarations_parsed += p.declarations_parsed;
  o.declarations_unparsed += p.declarations_unparsed;
  o.headers_total += p.headers_total;
  o.headers_complete += p.headers_complete;
  o.bodies_total += p.bodies_total;
  o.bodies_complete += p.bodies_complete;
  o.body_items_structured += p.body_items_structured;
  o.body_items_unparsed += p.body_items_unparsed;
  o.formal_lists_total += p.formal_lists_total;
  o.formal_lists_complete += p.formal_lists_complete;
  o.formal_items_structured += p.formal_items_structured;
  o.formal_items_unparsed += p.formal_items_unparsed;
  o.call_summaries_total += p.call_summaries_total;
  o.call_summaries_complete += p.call_summaries_complete;
  o.call_summaries_unknown += p.call_summaries_unknown;
  o.constant_functions_total += p.constant_functions_total;
  o.constant_functions_evaluable += p.constant_functions_evaluable;

  ExprCoverage& e = expressions;
  const ExprCoverage& f = other.expressions;
  e.total += f.total;
  e.known += f.known;
  e.unknown += f.unknown;
  e.sizeless += f.sizeless;
  e.in_poisoned_region += f.in_poisoned_region;
  for (const auto& [k, n] : f.unknown_roots) e.unknown_roots[k] += n;
  for (const auto& [k, n] : f.sizeless_kinds) e.sizeless_kinds[k] += n;

  for (const auto& [rule, s] : other.rule_sites) {
    RuleSites& mine = rule_sites[rule];
    mine.seen += s.seen;
    mine.judged += s.judged;
    mine.not_applicable += s.not_applicable;
  }
}

Tally CoverageReport::module_tally() const { return tally_of(modules); }
Tally CoverageReport::proc_tally() const { return tally_of(procs); }
Tally CoverageReport::instance_tally() const { return tally_of(instances); }

ClassCensus CoverageReport::class_census() const {
  ClassCensus c;
  c.measured = true;
  c.definitions = static_cast<std::uint32_t>(classes.size());
  c.subroutine_bodies_measured = c.subroutine_formals_measured = c.constraint_bodies_measured = true;
  for (const ClassCoverage& r : classes) {
    c.definitions_parsed += r.declaration_parsed;
    c.structures_complete += r.structure_complete;
    c.hierarchies_resolved += r.hierarchy_resolved;
    c.member_items_structured += r.member_items_structured;
    c.member_items_unparsed += r.member_items_unparsed;
    c.opaque_body_regions += r.opaque_body_regions;
    c.subroutine_bodies_total += r.subroutine_bodies_total;
    c.subroutine_bodies_complete += r.subroutine_bodies_complete;
    c.subroutine_body_items_structured += r.subroutine_body_items_structured;
    c.subroutine_body_items_unparsed += r.subroutine_body_items_unparsed;
    c.subroutine_headers_total += r.subroutine_headers_total;
    c.subroutine_formal_lists_total += r.subroutine_formal_lists_total;
    c.subroutine_formal_lists_complete += r.subroutine_formal_lists_complete;
    c.subroutine_formal_items_structured += r.subroutine_formal_items_structured;
    c.subroutine_formal_items_unparsed += r.subroutine_formal_items_unparsed;
    c.constraint_bodies_total += r.constraint_bodies_total;
    c.constraint_bodies_complete += r.constraint_bodies_complete;
    c.constraint_body_items_structured += r.constraint_body_items_structured;
    c.constraint_body_items_unparsed += r.constraint_body_items_unparsed;
    c.subroutine_bodies_measured = c.subroutine_bodies_measured && r.subroutine_bodies_measured;
    c.subroutine_formals_measured = c.subroutine_formals_measured && r.subroutine_formals_measured;
    c.constraint_bodies_measured = c.constraint_bodies_measured && r.constraint_bodies_measured;
  }
  c.definitions_unparsed = c.definitions - c.definitions_parsed;
  c.hierarchies_unresolved = c.definitions - c.hierarchies_resolved;
  c.forward_declarations = class_forward_declarations;
  c.unmodelled_regions = class_unmodelled_regions;
  const ClassSyntaxCoverage& s = class_syntax;
  c.type_references_measured = s.class_type_references_measured;
  c.parameterized_definitions = s.class_parameterized_definitions;
  c.extends_total = s.class_extends_total;
  c.extends_parameterized = s.class_extends_parameterized;
  c.extends_nominal = s.class_extends_nominal;
  c.extends_type_formal = s.class_extends_type_formal;
  c.method_definitions_measured = s.class_method_definitions_measured;
  c.extern_prototypes = s.class_extern_prototypes;
  c.method_definitions_total = s.class_method_definitions_total;
  c.method_definitions_complete = s.class_method_definitions_complete;
  c.method_definition_owner_classes = static_cast<std::uint32_t>(s.method_owner_classes.size());
  c.method_definition_duplicate_keys = s.class_method_definition_duplicate_keys;
  c.method_definition_body_items_structured = s.class_method_definition_body_items_structured;
  c.method_definition_body_items_unparsed = s.class_method_definition_body_items_unparsed;
  return c;
}

std::vector<RuleCoverage> CoverageReport::rules(std::span<const diag::Diagnostic> diagnostics) const {
  std::map<RuleId, std::uint32_t> fired;
  for (const diag::Diagnostic& d : diagnostics) ++fired[d.code];
  std::vector<RuleCoverage> out;
  for (const catalog::CatalogEntry& entry : catalog::RULES) {
    RuleCoverage r;
    const bool syntax = entry.code >= 1000 && entry.code <= 1999;
    if (syntax) {
      r.seen = r.judged = static_cast<std::uint32_t>(files.size());
    } else if (auto it = rule_sites.find(entry.code); it != rule_sites.end()) {
      r.seen = it->second.seen;
      r.judged = it->second.judged;
      r.not_applicable = it->second.not_applicable;
    }
    r.code = diag::rule_id_text(entry.code);
    r.name = std::string(entry.name);
    r.band = syntax ? "syntax" : "semantic";
    if (auto it = fired.find(entry.code); it != fired.end()) r.fired = it->second;
    if (r.seen == 0) {
      r.status = "absent";
    } else if (r.not_applicable < minus(r.seen, r.judged)) {
      r.status = r.judged > 0 ? "partial" : "blind";
    } else {
      r.status = r.judged > 0 ? "active" : "inapplicable";
    }
    out.push_back(std::move(r));
  }
  return out;
}

CoverageEnvelope CoverageReport::envelope(std::span<const diag::Diagnostic> diagnostics) const {
  CoverageEnvelope env;
  env.rules = rules(diagnostics);
  env.modules = module_tally();
  env.proc_blocks = proc_tally();
  env.instances = instance_tally();
  env.classes = class_census();
  env.files = files;
  env.ordinary_subroutines = ordinary_subroutines;
  env.expressions = expressions;
  env.module_detail = detail_of(modules, [](const ModuleCoverage& r) -> const std::string& { return r.module; });
  env.proc_detail = detail_of(procs, [](const ProcCoverage& r) -> const std::string& { return r.module; });
  env.instance_detail =
      detail_of(instances, [](const InstanceCoverage& r) -> const std::string& { return r.instance; });
  env.class_detail = detail_of(classes, [](const ClassCoverage& r) -> const std::string& { return r.class_name; });
  env.region_detail = detail_of(regions, [](const RegionCoverage& r) -> const std::string& { return r.construct; });

  CoverageSummary& s = env.summary;
  s.files = static_cast<std::uint32_t>(files.size());
  s.files_lost_sync = static_cast<std::uint32_t>(
      std::count_if(files.begin(), files.end(), [](const FileCoverage& f) { return f.lost_sync; }));
  s.modules_analyzed = env.modules.analyzed;
  s.modules_total = env.modules.total;
  s.proc_blocks_analyzed = env.proc_blocks.analyzed;
  s.proc_blocks_total = env.proc_blocks.total;
  s.instances_analyzed = env.instances.analyzed;
  s.instances_total = env.instances.total;
  s.instances_external = env.instances.suppressed_external;
  s.instances_tool_gap = env.instances.suppressed_by_tool;
  s.rules_total = static_cast<std::uint32_t>(env.rules.size());
  for (const RuleCoverage& r : env.rules) {
    s.rules_active += r.status == "active";
    s.rules_blind += r.status == "blind";
    s.rules_absent += r.status == "absent";
    s.rules_inapplicable += r.status == "inapplicable";
  }
  s.diagnostics = static_cast<std::uint32_t>(diagnostics.size());
  for (const ModuleCoverage& m : modules) {
    if (m.analyzed) s.opaque_names += m.opaque_names;
  }
  s.ordinary = ordinary_subroutines;
  s.classes = env.classes;
  return env;
}

// ---- JSON ------------------------------------------------------------------

namespace {

using quor_json::Writer;

void num(Writer& w, std::string_view k, std::uint32_t v) {
  w.key(k);
  w.u64(v);
}
void flag(Writer& w, std::string_view k, bool v) {
  w.key(k);
  w.boolean(v);
}
void text(Writer& w, std::string_view k, std::string_view v) {
  w.key(k);
  w.string(v);
}

void suppressions(Writer& w, const std::vector<Suppression>& list) {
  if (list.empty()) return;
  w.key("suppressed_by");
  w.begin_array();
  for (const Suppression& s : list) write_json(w, s);
  w.end_array();
}

void write_file(Writer& w, const FileCoverage& f) {
  w.begin_object();
  text(w, "file", f.file);
  flag(w, "lost_sync", f.lost_sync);
  num(w, "preproc_suppressed_regions", f.preproc_suppressed_regions);
  w.end_object();
}

void write_module(Writer& w, const ModuleCoverage& m) {
  w.begin_object();
  text(w, "file", m.file);
  text(w, "module", m.module);
  num(w, "line", m.line);
  flag(w, "analyzed", m.analyzed);
  suppressions(w, m.suppressed_by);
  if (m.opaque_names != 0) num(w, "opaque_names", m.opaque_names);
  w.end_object();
}

void write_proc(Writer& w, const ProcCoverage& p) {
  w.begin_object();
  text(w, "file", p.file);
  text(w, "module", p.module);
  text(w, "kind", p.kind);
  num(w, "line", p.line);
  flag(w, "analyzed", p.analyzed);
  suppressions(w, p.suppressed_by);
  w.end_object();
}

void write_instance(Writer& w, const InstanceCoverage& i) {
  w.begin_object();
  text(w, "file", i.file);
  text(w, "module", i.module);
  text(w, "instance", i.instance);
  text(w, "target", i.target);
  num(w, "line", i.line);
  flag(w, "analyzed", i.analyzed);
  suppressions(w, i.suppressed_by);
  w.end_object();
}

void write_region(Writer& w, const RegionCoverage& r) {
  w.begin_object();
  text(w, "file", r.file);
  num(w, "line", r.line);
  text(w, "construct", r.construct);
  suppressions(w, r.suppressed_by);
  w.end_object();
}

void write_class(Writer& w, const ClassCoverage& c) {
  w.begin_object();
  text(w, "file", c.file);
  text(w, "class", c.class_name);
  num(w, "line", c.line);
  flag(w, "declaration_parsed", c.declaration_parsed);
  flag(w, "structure_complete", c.structure_complete);
  flag(w, "hierarchy_resolved", c.hierarchy_resolved);
  num(w, "unmodelled_regions", c.unmodelled_regions);
  num(w, "member_items_structured", c.member_items_structured);
  num(w, "member_items_unparsed", c.member_items_unparsed);
  num(w, "opaque_body_regions", c.opaque_body_regions);
  flag(w, "subroutine_bodies_measured", c.subroutine_bodies_measured);
  num(w, "subroutine_bodies_total", c.subroutine_bodies_total);
  num(w, "subroutine_bodies_complete", c.subroutine_bodies_complete);
  num(w, "subroutine_body_items_structured", c.subroutine_body_items_structured);
  num(w, "subroutine_body_items_unparsed", c.subroutine_body_items_unparsed);
  flag(w, "subroutine_formals_measured", c.subroutine_formals_measured);
  num(w, "subroutine_headers_total", c.subroutine_headers_total);
  num(w, "subroutine_formal_lists_total", c.subroutine_formal_lists_total);
  num(w, "subroutine_formal_lists_complete", c.subroutine_formal_lists_complete);
  num(w, "subroutine_formal_items_structured", c.subroutine_formal_items_structured);
  num(w, "subroutine_formal_items_unparsed", c.subroutine_formal_items_unparsed);
  flag(w, "constraint_bodies_measured", c.constraint_bodies_measured);
  num(w, "constraint_bodies_total", c.constraint_bodies_total);
  num(w, "constraint_bodies_complete", c.constraint_bodies_complete);
  num(w, "constraint_body_items_structured", c.constraint_body_items_structured);
  num(w, "constraint_body_items_unparsed", c.constraint_body_items_unparsed);
  if (c.unresolved_reason) text(w, "unresolved_reason", *c.unresolved_reason);
  w.end_object();
}

void write_tally(Writer& w, const Tally& t) {
  w.begin_object();
  num(w, "analyzed", t.analyzed);
  num(w, "suppressed", t.suppressed);
  num(w, "total", t.total);
  num(w, "suppressed_external", t.suppressed_external);
  num(w, "suppressed_by_tool", t.suppressed_by_tool);
  w.key("reasons");
  w.begin_array();
  for (const ReasonTally& r : t.reasons) {
    w.begin_object();
    text(w, "reason", r.reason);
    text(w, "description", r.description);
    text(w, "gap", r.external ? "external-source" : "tool-limitation");
    num(w, "count", r.count);
    w.key("examples");
    w.begin_array();
    for (const std::string& e : r.examples) w.string(e);
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

// The census fields after `measured`, each name given the prefix.
void class_census_fields(Writer& w, const ClassCensus& c, std::string_view prefix) {
  auto k = [&](std::string_view name) { return std::string(prefix) + std::string(name); };
  num(w, k("definitions"), c.definitions);
  num(w, k("definitions_parsed"), c.definitions_parsed);
  num(w, k("definitions_unparsed"), c.definitions_unparsed);
  num(w, k("forward_declarations"), c.forward_declarations);
  num(w, k("structures_complete"), c.structures_complete);
  num(w, k("hierarchies_resolved"), c.hierarchies_resolved);
  num(w, k("hierarchies_unresolved"), c.hierarchies_unresolved);
  num(w, k("unmodelled_regions"), c.unmodelled_regions);
  num(w, k("member_items_structured"), c.member_items_structured);
  num(w, k("member_items_unparsed"), c.member_items_unparsed);
  num(w, k("opaque_body_regions"), c.opaque_body_regions);
  flag(w, k("subroutine_bodies_measured"), c.subroutine_bodies_measured);
  num(w, k("subroutine_bodies_total"), c.subroutine_bodies_total);
  num(w, k("subroutine_bodies_complete"), c.subroutine_bodies_complete);
  num(w, k("subroutine_body_items_structured"), c.subroutine_body_items_structured);
  num(w, k("subroutine_body_items_unparsed"), c.subroutine_body_items_unparsed);
  flag(w, k("subroutine_formals_measured"), c.subroutine_formals_measured);
  num(w, k("subroutine_headers_total"), c.subroutine_headers_total);
  num(w, k("subroutine_formal_lists_total"), c.subroutine_formal_lists_total);
  num(w, k("subroutine_formal_lists_complete"), c.subroutine_formal_lists_complete);
  num(w, k("subroutine_formal_items_structured"), c.subroutine_formal_items_structured);
  num(w, k("subroutine_formal_items_unparsed"), c.subroutine_formal_items_unparsed);
  flag(w, k("constraint_bodies_measured"), c.constraint_bodies_measured);
  num(w, k("constraint_bodies_total"), c.constraint_bodies_total);
  num(w, k("constraint_bodies_complete"), c.constraint_bodies_complete);
  num(w, k("constraint_body_items_structured"), c.constraint_body_items_structured);
  num(w, k("constraint_body_items_unparsed"), c.constraint_body_items_unparsed);
  flag(w, k("type_references_measured"), c.type_references_measured);
  num(w, k("parameterized_definitions"), c.parameterized_definitions);
  num(w, k("extends_total"), c.extends_total);
  num(w, k("extends_parameterized"), c.extends_parameterized);
  num(w, k("extends_nominal"), c.extends_nominal);
  num(w, k("extends_type_formal"), c.extends_type_formal);
  flag(w, k("method_definitions_measured"), c.method_definitions_measured);
  num(w, k("extern_prototypes"), c.extern_prototypes);
  num(w, k("method_definitions_total"), c.method_definitions_total);
  num(w, k("method_definitions_complete"), c.method_definitions_complete);
  num(w, k("method_definition_owner_classes"), c.method_definition_owner_classes);
  num(w, k("method_definition_duplicate_keys"), c.method_definition_duplicate_keys);
  num(w, k("method_definition_body_items_structured"), c.method_definition_body_items_structured);
  num(w, k("method_definition_body_items_unparsed"), c.method_definition_body_items_unparsed);
}

// The eighteen counters; `prefix` for all but the last two, `last_prefix` for those.
void ordinary_fields(Writer& w, const OrdinarySubroutineCensus& o, std::string_view prefix,
                     std::string_view last_prefix) {
  auto k = [&](std::string_view name) { return std::string(prefix) + std::string(name); };
  num(w, k("declarations_total"), o.declarations_total);
  num(w, k("declarations_parsed"), o.declarations_parsed);
  num(w, k("declarations_unparsed"), o.declarations_unparsed);
  num(w, k("headers_total"), o.headers_total);
  num(w, k("headers_complete"), o.headers_complete);
  num(w, k("bodies_total"), o.bodies_total);
  num(w, k("bodies_complete"), o.bodies_complete);
  num(w, k("body_items_structured"), o.body_items_structured);
  num(w, k("body_items_unparsed"), o.body_items_unparsed);
  num(w, k("formal_lists_total"), o.formal_lists_total);
  num(w, k("formal_lists_complete"), o.formal_lists_complete);
  num(w, k("formal_items_structured"), o.formal_items_structured);
  num(w, k("formal_items_unparsed"), o.formal_items_unparsed);
  num(w, k("call_summaries_total"), o.call_summaries_total);
  num(w, k("call_summaries_complete"), o.call_summaries_complete);
  num(w, k("call_summaries_unknown"), o.call_summaries_unknown);
  num(w, std::string(last_prefix) + "constant_functions_total", o.constant_functions_total);
  num(w, std::string(last_prefix) + "constant_functions_evaluable", o.constant_functions_evaluable);
}

void cause_map(Writer& w, std::string_view k, const CauseCounts& m) {
  w.key(k);
  w.begin_object();
  for (const auto& [cause, n] : m) num(w, cause, n);
  w.end_object();
}

template <class Row, class Fn>
void detail(Writer& w, std::string_view k, const std::vector<Row>& rows, Fn fn) {
  if (rows.empty()) return;
  w.key(k);
  w.begin_array();
  for (const Row& r : rows) fn(w, r);
  w.end_array();
}

void write_envelope(Writer& w, const CoverageEnvelope& env) {
  w.begin_object();
  text(w, "schema", env.schema);
  w.key("tool");
  w.begin_object();
  text(w, "name", env.tool_name);
  text(w, "version", env.tool_version);
  w.end_object();
  w.key("files");
  w.begin_array();
  for (const FileCoverage& f : env.files) write_file(w, f);
  w.end_array();
  w.key("modules");
  write_tally(w, env.modules);
  w.key("proc_blocks");
  write_tally(w, env.proc_blocks);
  w.key("instances");
  write_tally(w, env.instances);
  w.key("classes");
  w.begin_object();
  flag(w, "measured", env.classes.measured);
  class_census_fields(w, env.classes, "");
  w.end_object();
  w.key("ordinary_subroutines");
  w.begin_object();
  flag(w, "measured", env.ordinary_subroutines.measured);
  ordinary_fields(w, env.ordinary_subroutines, "", "");
  w.end_object();
  w.key("expressions");
  w.begin_object();
  const ExprCoverage& e = env.expressions;
  num(w, "total", e.total);
  num(w, "known", e.known);
  num(w, "unknown", e.unknown);
  num(w, "sizeless", e.sizeless);
  num(w, "in_poisoned_region", e.in_poisoned_region);
  cause_map(w, "unknown_roots", e.unknown_roots);
  cause_map(w, "sizeless_kinds", e.sizeless_kinds);
  w.end_object();
  w.key("rules");
  w.begin_array();
  for (const RuleCoverage& r : env.rules) {
    w.begin_object();
    text(w, "code", r.code);
    text(w, "name", r.name);
    text(w, "band", r.band);
    num(w, "seen", r.seen);
    num(w, "judged", r.judged);
    num(w, "not_applicable", r.not_applicable);
    num(w, "fired", r.fired);
    text(w, "status", r.status);
    w.end_object();
  }
  w.end_array();
  w.key("summary");
  w.begin_object();
  const CoverageSummary& s = env.summary;
  num(w, "files", s.files);
  num(w, "files_lost_sync", s.files_lost_sync);
  num(w, "modules_analyzed", s.modules_analyzed);
  num(w, "modules_total", s.modules_total);
  num(w, "proc_blocks_analyzed", s.proc_blocks_analyzed);
  num(w, "proc_blocks_total", s.proc_blocks_total);
  num(w, "instances_analyzed", s.instances_analyzed);
  num(w, "instances_total", s.instances_total);
  num(w, "instances_external", s.instances_external);
  num(w, "instances_tool_gap", s.instances_tool_gap);
  num(w, "rules_total", s.rules_total);
  num(w, "rules_active", s.rules_active);
  num(w, "rules_blind", s.rules_blind);
  num(w, "rules_absent", s.rules_absent);
  num(w, "rules_inapplicable", s.rules_inapplicable);
  num(w, "diagnostics", s.diagnostics);
  num(w, "opaque_names", s.opaque_names);
  ordinary_fields(w, s.ordinary, "ordinary_subroutine_", "ordinary_");
  class_census_fields(w, s.classes, "class_");
  w.end_object();
  detail(w, "module_detail", env.module_detail, write_module);
  detail(w, "proc_detail", env.proc_detail, write_proc);
  detail(w, "instance_detail", env.instance_detail, write_instance);
  detail(w, "class_detail", env.class_detail, write_class);
  detail(w, "region_detail", env.region_detail, write_region);
  w.end_object();
}

}  // namespace

std::string envelope_json(const CoverageEnvelope& env) { return envelope_json(env, quor_json::Layout::Indented); }

std::string envelope_json(const CoverageEnvelope& env, quor_json::Layout layout) {
  quor_json::StringSink sink;
  {
    Writer w(sink, layout);
    write_envelope(w, env);
  }
  return std::move(sink.out);
}

}  // namespace quor_rtl_compiler::coverage
