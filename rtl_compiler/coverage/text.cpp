#include "rtl_compiler/coverage/text.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace quor_rtl_compiler::coverage {

namespace {

std::string left(std::string_view s, std::size_t width) {
  std::string out(s);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string right(std::string_view s, std::size_t width) {
  std::string out;
  if (s.size() < width) out.append(width - s.size(), ' ');
  out += s;
  return out;
}

std::string right(std::uint32_t n, std::size_t width) { return right(std::to_string(n), width); }

// One digit after the point; 100.0 when there is nothing to divide by.
std::string percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return "100.0";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(part) * 100.0 / static_cast<double>(whole));
  return buf;
}

// The regions the checker did not analyse, by construct (most first, then
// by name), each with up to five locations. Nothing when there are none.
void region_lines(std::vector<std::string>& lines, const std::vector<RegionCoverage>& regions) {
  if (regions.empty()) return;
  std::map<std::string, std::vector<std::string>, std::less<>> by_construct;
  for (const RegionCoverage& r : regions) by_construct[r.construct].push_back(r.label());
  lines.push_back("regions      " + right(static_cast<std::uint32_t>(regions.size()), 4) +
                  " not analysed (constructs the checker does not model)");
  std::vector<std::pair<std::string, std::vector<std::string>>> ranked(by_construct.begin(), by_construct.end());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  for (auto& [construct, labels] : ranked) {
    lines.push_back("    " + left(construct, 34) + " " + right(static_cast<std::uint32_t>(labels.size()), 4));
    std::sort(labels.begin(), labels.end());
    for (std::size_t i = 0; i < labels.size() && i < 5; ++i) lines.push_back("        " + labels[i]);
  }
}

// Ranked by count, then key; at most `limit` entries.
std::vector<std::pair<std::string, std::uint32_t>> top(const CauseCounts& m, std::size_t limit) {
  std::vector<std::pair<std::string, std::uint32_t>> v(m.begin(), m.end());
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  if (v.size() > limit) v.resize(limit);
  return v;
}

constexpr std::string_view kIndent = "             ";   // under the section names

}  // namespace

std::expected<void, std::string> write_tally(TextOut& out, std::string_view name, const Tally& t) {
  auto put = [&](std::string line) {
    line += '\n';
    return out.line(line);
  };
  if (auto r = put(left(name, 12) + " " + right(t.analyzed, 4) + " analyzed / " + right(t.suppressed, 4) +
                   " suppressed / " + right(t.total, 4) + " total   (" + percent(t.analyzed, t.total) + "%)");
      !r) {
    return r;
  }
  if (t.suppressed_external != 0) {
    if (auto r = put(std::string(kIndent) + right(t.suppressed_external, 4) +
                     " of the suppressed are external (no source given); " +
                     percent(t.analyzed, std::uint64_t{t.analyzed} + t.suppressed_by_tool) +
                     "% of what we were actually given");
        !r) {
      return r;
    }
  }
  for (const ReasonTally& reason : t.reasons) {
    if (auto r = put("    " + left(reason.description, 34) + " " + right(reason.count, 4) + " " +
                     (reason.external ? "[external]" : ""));
        !r) {
      return r;
    }
    for (const std::string& e : reason.examples) {
      if (auto r = put("        " + e); !r) return r;
    }
  }
  return {};
}

std::expected<void, std::string> write_text(TextOut& out, const CoverageReport& report,
                                            std::span<const diag::Diagnostic> diagnostics) {
  const CoverageEnvelope env = report.envelope(diagnostics);
  std::vector<std::string> lines;
  auto flush = [&]() -> std::expected<void, std::string> {
    for (std::string& l : lines) {
      l += '\n';
      if (auto r = out.line(l); !r) return r;
    }
    lines.clear();
    return {};
  };
  auto n = [](std::uint32_t v) { return right(v, 4); };

  if (auto r = write_tally(out, "modules", env.modules); !r) return r;
  if (env.summary.opaque_names != 0) {
    lines.push_back("    " + left("(signals excluded: unmodelled region)", 34) + " " + n(env.summary.opaque_names));
    std::vector<const ModuleCoverage*> with_opaque;
    for (const ModuleCoverage& m : env.module_detail) {
      if (m.analyzed && m.opaque_names > 0) with_opaque.push_back(&m);
    }
    std::stable_sort(with_opaque.begin(), with_opaque.end(), [](const ModuleCoverage* a, const ModuleCoverage* b) {
      if (a->opaque_names != b->opaque_names) return a->opaque_names > b->opaque_names;
      return a->label() < b->label();
    });
    if (with_opaque.size() > 5) with_opaque.resize(5);
    for (const ModuleCoverage* m : with_opaque) {
      lines.push_back("        " + m->label() + " [" + std::to_string(m->opaque_names) + " signals]");
    }
    if (auto r = flush(); !r) return r;
  }
  if (auto r = write_tally(out, "proc blocks", env.proc_blocks); !r) return r;
  if (auto r = write_tally(out, "instances", env.instances); !r) return r;

  const OrdinarySubroutineCensus& o = env.ordinary_subroutines;
  if (!o.measured) {
    lines.push_back("subroutines  ordinary subroutine census not measured");
  } else {
    const std::string k(kIndent);
    lines.push_back("subroutines  " + n(o.declarations_parsed) + " parsed / " + n(o.declarations_unparsed) +
                    " unparsed / " + n(o.declarations_total) + " declarations");
    lines.push_back(k + n(o.headers_complete) + " headers complete / " + n(o.headers_total) + " total");
    lines.push_back(k + n(o.bodies_complete) + " bodies complete / " + n(o.bodies_total) + " total; " +
                    n(o.body_items_structured) + " body items structured / " + n(o.body_items_unparsed) +
                    " unparsed");
    lines.push_back(k + n(o.formal_lists_complete) + " formal lists complete / " + n(o.formal_lists_total) +
                    " total; " + n(o.formal_items_structured) + " formal items structured / " +
                    n(o.formal_items_unparsed) + " unparsed");
    lines.push_back(k + n(o.call_summaries_complete) + " call summaries complete / " +
                    n(o.call_summaries_unknown) + " unknown / " + n(o.call_summaries_total) + " total; " +
                    n(o.constant_functions_evaluable) + " constant functions evaluable / " +
                    n(o.constant_functions_total) + " total");
  }

  const ClassCensus& c = env.classes;
  const std::string k(kIndent);
  lines.push_back("classes      " + n(c.definitions_parsed) + " parsed / " + n(c.definitions_unparsed) +
                  " unparsed / " + n(c.definitions) + " definitions; " + n(c.forward_declarations) + " forward");
  lines.push_back(k + n(c.structures_complete) + " structures complete; " + n(c.hierarchies_resolved) +
                  " resolved / " + n(c.hierarchies_unresolved) + " unresolved hierarchies; " +
                  n(c.unmodelled_regions) + " unmodelled regions");
  lines.push_back(k + n(c.member_items_structured) + " direct members structured / " + n(c.member_items_unparsed) +
                  " unparsed; " + n(c.opaque_body_regions) + " opaque body regions");
  lines.push_back(c.subroutine_bodies_measured
                      ? k + n(c.subroutine_bodies_complete) + " method bodies complete / " +
                            n(c.subroutine_bodies_total) + " total; " + n(c.subroutine_body_items_structured) +
                            " body items structured / " + n(c.subroutine_body_items_unparsed) + " unparsed"
                      : k + "method body census not measured");
  lines.push_back(c.subroutine_formals_measured
                      ? k + n(c.subroutine_formal_lists_complete) + " formal lists complete / " +
                            n(c.subroutine_formal_lists_total) + " parenthesized / " + n(c.subroutine_headers_total) +
                            " method headers; " + n(c.subroutine_formal_items_structured) +
                            " formal items structured / " + n(c.subroutine_formal_items_unparsed) + " unparsed"
                      : k + "method formal census not measured");
  lines.push_back(c.constraint_bodies_measured
                      ? k + n(c.constraint_bodies_complete) + " constraint bodies complete / " +
                            n(c.constraint_bodies_total) + " total; " + n(c.constraint_body_items_structured) +
                            " body items structured / " + n(c.constraint_body_items_unparsed) + " unparsed"
                      : k + "constraint body census not measured");
  lines.push_back(c.type_references_measured
                      ? k + n(c.parameterized_definitions) + " parameterized definitions; " + n(c.extends_total) +
                            " extends (" + n(c.extends_parameterized) + " parameterized, " + n(c.extends_nominal) +
                            " nominal, " + n(c.extends_type_formal) + " type-formal)"
                      : k + "class type-reference census not measured");
  if (c.method_definitions_measured) {
    lines.push_back(k + n(c.extern_prototypes) + " extern prototypes; " + n(c.method_definitions_complete) +
                    " out-of-class definitions complete / " + n(c.method_definitions_total) + " total across " +
                    n(c.method_definition_owner_classes) + " owners; " + n(c.method_definition_duplicate_keys) +
                    " duplicate keys");
    lines.push_back(k + n(c.method_definition_body_items_structured) + " out-of-class body items structured / " +
                    n(c.method_definition_body_items_unparsed) + " unparsed");
  } else {
    lines.push_back(k + "out-of-class method census not measured");
  }

  const ExprCoverage& e = env.expressions;
  lines.push_back("expressions  " + right(e.known, 5) + " known / " + n(e.unknown) + " unknown / " + n(e.sizeless) +
                  " no-width / " + right(e.total, 5) + " total   (" + percent(e.known, e.total) + "% known, " +
                  percent(e.known, std::uint64_t{e.known} + e.unknown) + "% of the ones that have a width)");
  for (const auto& [key, count] : top(e.unknown_roots, 8)) {
    lines.push_back("    unknown: " + left(key, 40) + " " + n(count));
  }
  for (const auto& [key, count] : top(e.sizeless_kinds, 8)) {
    lines.push_back("    no width: " + left(key, 39) + " " + n(count));
  }
  if (e.in_poisoned_region != 0) {
    lines.push_back("    " + left("(also: inside poisoned regions)", 34) + " " + n(e.in_poisoned_region));
  }
  region_lines(lines, env.region_detail);
  const CoverageSummary& s = env.summary;
  lines.push_back("rules        " + n(s.rules_active) + " active   / " + n(s.rules_blind) + " blind      / " +
                  n(s.rules_absent) + " absent  / " + n(s.rules_inapplicable) + " n/a  (of " +
                  std::to_string(s.rules_total) + ")");
  if (s.files_lost_sync != 0) {
    lines.push_back("    WARNING: " + std::to_string(s.files_lost_sync) +
                    " file(s) lost parser sync \xE2\x80\x94 every semantic rule is off for them");
    for (const FileCoverage& f : env.files) {
      if (f.lost_sync) lines.push_back("        " + f.file);
    }
  }
  lines.push_back("");
  lines.push_back("  " + left("code", 8) + " " + left("band", 10) + " " + right("seen", 6) + " " + right("judged", 7) +
                  " " + right("n/a", 5) + " " + right("blind", 5) + " " + right("fired", 6) + "  " +
                  left("status", 12) + " rule");
  for (const RuleCoverage& r : env.rules) {
    lines.push_back("  " + left(r.code, 8) + " " + left(r.band, 10) + " " + right(r.seen, 6) + " " +
                    right(r.judged, 7) + " " + right(r.not_applicable, 5) + " " + right(r.blind(), 5) + " " +
                    right(r.fired, 6) + "  " + left(r.status, 12) + " " + r.name);
  }
  lines.push_back("");
  lines.push_back("  absent = the construct does not occur here; blind = it occurs and we could not judge it;");
  lines.push_back("  n/a = it occurs where the rule's question does not arise (not a hole);");
  lines.push_back("  active = no site was left unexamined. Only 'judged > 0, fired = 0' means clean.");
  return flush();
}

}  // namespace quor_rtl_compiler::coverage
