#include "rtl_compiler/timing.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "base/num/checked.hpp"

namespace quor_rtl_compiler::timing {

void Duration::add(Duration d) {
  std::uint32_t ns = nanos + d.nanos;   // both below 1e9: no overflow
  std::uint64_t carry = ns >= 1'000'000'000u ? 1 : 0;
  if (carry) ns -= 1'000'000'000u;
  auto s = quor_base::num::add<std::uint64_t>(secs, d.secs);
  if (s) s = quor_base::num::add<std::uint64_t>(*s, carry);
  if (!s) {
    secs = std::numeric_limits<std::uint64_t>::max();
    nanos = 999'999'999u;
    return;
  }
  secs = *s;
  nanos = ns;
}

void Duration::add(std::chrono::steady_clock::duration d) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  if (ns > 0) add(from_nanos(static_cast<std::uint64_t>(ns)));
}

Duration since(std::chrono::steady_clock::time_point start) {
  Duration d;
  d.add(std::chrono::steady_clock::now() - start);
  return d;
}

namespace {

struct Counter {
  std::string_view name;   // empty: the bare count written right after the label
  std::uint64_t value;
};

void append_f(std::string& out, const char* fmt, double v) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, fmt, v);
  if (n > 0) out.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

void stage_line(std::string& out, std::string_view name, Duration d, double total_secs) {
  out += "  ";
  out += name;
  if (name.size() < 14) out.append(14 - name.size(), ' ');
  out += ' ';
  append_f(out, "%9.3f", d.millis());
  out += " ms  ";
  append_f(out, "%5.1f", d.seconds() / total_secs * 100.0);
  out += "%\n";
}

void detail_line(std::string& out, std::string_view label, const Duration* d,
                 std::initializer_list<Counter> counters, std::string_view suffix) {
  out += "    ";
  out += label;
  out += ' ';
  if (d != nullptr) {
    append_f(out, "%.3f", d->millis());
    out += " ms  ";
  }
  bool first = true;
  for (const Counter& c : counters) {
    if (!first) out += ' ';
    first = false;
    if (!c.name.empty()) {
      out += c.name;
      out += '=';
    }
    out += std::to_string(c.value);
  }
  if (!suffix.empty()) {
    out += "  ";
    out += suffix;
  }
  out += '\n';
}

void context_block(std::string& out, const ContextIndexTimings& c) {
  constexpr std::string_view p = "contextual_width_index.";
  auto L = [&](std::string_view rest) { return std::string(p) + std::string(rest); };
  detail_line(out, L("candidate_scan"), &c.candidate_scan.time,
              {{"calls", c.candidate_scan.calls},
               {"poison_requests", c.candidate_scan.poison_requests},
               {"poison_builds", c.candidate_scan.poison_builds},
               {"poison_skips_no_direct_interface", c.candidate_scan.poison_skips_no_direct_interface}},
              "");
  detail_line(out, L("recursive_walk"), &c.recursive_walk.time,
              {{"root_calls", c.recursive_walk.root_calls}, {"module_visits", c.recursive_walk.module_visits}},
              "(inclusive)");
  detail_line(out, L("probe_build"), &c.probe_build.time,
              {{"calls", c.probe_build.calls},
               {"cache_hits", c.probe_build.cache_hits},
               {"cache_misses", c.probe_build.cache_misses}},
              "");
  detail_line(out, L("instances"), &c.instances.time,
              {{"requests", c.instances.requests},
               {"calls", c.instances.calls},
               {"cache_hits", c.instances.cache_hits},
               {"cache_misses", c.instances.cache_misses}},
              "");
  detail_line(out, L("nonempty_overlay_rebuild"), &c.nonempty_overlay_rebuild.time,
              {{"calls", c.nonempty_overlay_rebuild.calls}}, "");
  detail_line(out, L("selected_elaboration"), &c.selected_elaboration.time,
              {{"requests", c.selected_elaboration.requests},
               {"calls", c.selected_elaboration.calls},
               {"cache_hits", c.selected_elaboration.cache_hits},
               {"cache_misses", c.selected_elaboration.cache_misses},
               {"cache_bypasses", c.selected_elaboration.cache_bypasses}},
              "");
  detail_line(out, L("ordinary_elaboration"), &c.ordinary_elaboration.time,
              {{"requests", c.ordinary_elaboration.requests},
               {"calls", c.ordinary_elaboration.calls},
               {"cache_hits", c.ordinary_elaboration.cache_hits},
               {"cache_misses", c.ordinary_elaboration.cache_misses}},
              "");
  detail_line(out, L("width_measurement"), &c.width_measurement.time, {{"calls", c.width_measurement.calls}}, "");
  detail_line(out, L("recursive_walk.declaration_scan"), &c.declaration_scan.time,
              {{"requests", c.declaration_scan.requests},
               {"calls", c.declaration_scan.calls},
               {"cache_hits", c.declaration_scan.cache_hits},
               {"cache_misses", c.declaration_scan.cache_misses}},
              "(leaf)");
  detail_line(out, L("recursive_walk.generate_environments"), &c.generate_environments.time,
              {{"calls", c.generate_environments.calls}}, "(leaf)");
  detail_line(out, L("recursive_walk.child_contract"), &c.child_contract.time,
              {{"calls", c.child_contract.calls}}, "(inclusive)");
  detail_line(out, L("recursive_walk.child_contract.target_lookup"), &c.target_lookup.time,
              {{"calls", c.target_lookup.calls}}, "(leaf)");
  detail_line(out, L("recursive_walk.child_contract.overrides"), &c.overrides.time,
              {{"attempts", c.overrides.attempts},
               {"bypasses", c.overrides.bypasses},
               {"requests", c.overrides.requests},
               {"calls", c.overrides.calls},
               {"cache_hits", c.overrides.cache_hits},
               {"cache_misses", c.overrides.cache_misses}},
              "(leaf)");
  detail_line(out, L("recursive_walk.child_contract.ports"), &c.ports.time,
              {{"calls", c.ports.calls}, {"cache_hits", c.ports.cache_hits}, {"cache_misses", c.ports.cache_misses}},
              "(leaf)");
  detail_line(out, L("recursive_walk.binding_resolution"), &c.binding_resolution.time,
              {{"calls", c.binding_resolution.calls}}, "(leaf)");
}

void hierarchy_block(std::string& out, const HierarchyTimings& h) {
  detail_line(out, "hierarchy.node_visits", nullptr, {{"", h.node_visits}}, "");
  detail_line(out, "hierarchy.target_header", nullptr,
              {{"requests", h.target_header.requests},
               {"cache_hits", h.target_header.cache_hits},
               {"cache_misses", h.target_header.cache_misses}},
              "");
  detail_line(out, "hierarchy.instance_declarations", nullptr,
              {{"requests", h.instance_declarations.requests},
               {"cache_hits", h.instance_declarations.cache_hits},
               {"cache_misses", h.instance_declarations.cache_misses}},
              "");
  detail_line(out, "hierarchy.specialized_sem_build", &h.specialized_sem_build.time,
              {{"calls", h.specialized_sem_build.calls},
               {"cache_hits", h.specialized_sem_build.cache_hits},
               {"cache_misses", h.specialized_sem_build.cache_misses}},
              "");
  detail_line(out, "hierarchy.port_contract_read", &h.port_contract_read.time,
              {{"requests", h.port_contract_read.requests},
               {"calls", h.port_contract_read.calls},
               {"cache_hits", h.port_contract_read.cache_hits},
               {"cache_misses", h.port_contract_read.cache_misses}},
              "");
  detail_line(out, "hierarchy.selected_elaboration", &h.selected_elaboration.time,
              {{"requests", h.selected_elaboration.requests},
               {"calls", h.selected_elaboration.calls},
               {"cache_hits", h.selected_elaboration.cache_hits},
               {"cache_misses", h.selected_elaboration.cache_misses}},
              "");
}

void rules_block(std::string& out, const RulesTimings& r) {
  detail_line(out, "rules.model_pass", &r.model_pass.time, {{"calls", r.model_pass.calls}}, "(inclusive)");
  detail_line(out, "rules.model_pass.module_rules", &r.module_rules.time, {{"calls", r.module_rules.calls}},
              "(leaf)");
  detail_line(out, "rules.model_pass.module_rules.bit_driver_map_build", &r.bit_driver_map_build.time,
              {{"requests", r.bit_driver_map_build.requests},
               {"calls", r.bit_driver_map_build.calls},
               {"cache_hits", r.bit_driver_map_build.cache_hits},
               {"cache_misses", r.bit_driver_map_build.cache_misses}},
              "(nested leaf)");
  detail_line(out, "rules.model_pass.cont_assign_rules", &r.cont_assign_rules.time,
              {{"calls", r.cont_assign_rules.calls}}, "(leaf)");
  detail_line(out, "rules.model_pass.proc_rules", &r.proc_rules.time, {{"calls", r.proc_rules.calls}}, "(leaf)");
  detail_line(out, "rules.model_pass.instance_analysis", &r.instance_analysis.time,
              {{"calls", r.instance_analysis.calls}}, "(inclusive)");
  detail_line(out, "rules.model_pass.instance_analysis.variant_resolution_calls", nullptr,
              {{"", r.variant_resolution_calls}}, "");
  detail_line(out, "rules.model_pass.instance_analysis.contract_requests", nullptr,
              {{"", r.contract_requests.count},
               {"cache_hits", r.contract_requests.cache_hits},
               {"cache_misses", r.contract_requests.cache_misses}},
              "");
  detail_line(out, "rules.model_pass.instance_analysis.contract_build", &r.contract_build.time,
              {{"calls", r.contract_build.calls}}, "(leaf)");
  detail_line(out, "rules.model_pass.instance_judges", &r.instance_judges.time, {{"calls", r.instance_judges.calls}},
              "(leaf)");
  detail_line(out, "rules.class_pass", &r.class_pass.time, {{"calls", r.class_pass.calls}}, "");
  detail_line(out, "rules.node_pass", &r.node_pass.time, {{"calls", r.node_pass.calls}}, "");
  detail_line(out, "rules.node_pass.walk", nullptr,
              {{"visits", r.walk.visits}, {"gate_passes", r.walk.gate_passes}, {"dispatch_hits", r.walk.dispatch_hits}},
              "");
  detail_line(out, "rules.node_pass.rule_applies", nullptr, {{"calls", r.rule_applies}}, "(count-only)");
  detail_line(out, "rules.node_pass.case_judges", nullptr, {{"calls", r.case_judges}}, "(count-only)");
  detail_line(out, "rules.node_pass.expression_judges", nullptr, {{"calls", r.expression_judges}}, "(count-only)");
  detail_line(out, "rules.node_pass.assertion_judges", nullptr, {{"calls", r.assertion_judges}}, "(count-only)");
  detail_line(out, "rules.node_pass.part_select_facts", nullptr,
              {{"requests", r.part_select_facts.requests},
               {"cache_hits", r.part_select_facts.cache_hits},
               {"cache_misses", r.part_select_facts.cache_misses}},
              "(count-only)");
}

// The smallest positive normal double: a zero total gives shares of 0.
constexpr double kMinTotalSecs = std::numeric_limits<double>::min();

}  // namespace

std::string StageTimings::render() const {
  struct Stage {
    std::string_view name;
    Duration d;
  };
  std::array<Stage, 12> stages{{{"load", load},
                                {"preproc", preproc},
                                {"lex", lex},
                                {"parse", parse},
                                {"packages", packages},
                                {"interfaces", interfaces},
                                {"scopes", scopes},
                                {"design_index", design_index},
                                {"hierarchy", hierarchy},
                                {"model", model},
                                {"rules", rules},
                                {"coverage", coverage}}};
  std::stable_sort(stages.begin(), stages.end(), [](const Stage& a, const Stage& b) { return a.d > b.d; });
  double t = std::max(total.seconds(), kMinTotalSecs);

  std::string out = "timing (wall, whole run)\n";
  Duration sum;
  for (const Stage& s : stages) {
    stage_line(out, s.name, s.d, t);
    sum.add(s.d);
    if (s.name == "design_index") context_block(out, context_index);
    if (s.name == "hierarchy") hierarchy_block(out, hierarchy_detail);
    if (s.name == "rules") rules_block(out, rules_detail);
  }
  Duration unattributed;
  if (sum < total) {
    // total - sum, borrowing a second when the nanoseconds run short.
    std::uint64_t secs = total.secs - sum.secs;
    std::int64_t ns = static_cast<std::int64_t>(total.nanos) - static_cast<std::int64_t>(sum.nanos);
    if (ns < 0) {
      ns += 1'000'000'000;
      secs -= 1;
    }
    unattributed = {secs, static_cast<std::uint32_t>(ns)};
  }
  stage_line(out, "(unattributed)", unattributed, t);
  out += "  TOTAL          ";
  append_f(out, "%9.3f", total.millis());
  out += " ms\n";
  return out;
}

std::string amortised_line(const StageTimings& t, std::uint64_t files) {
  double per = t.total.millis() / static_cast<double>(files == 0 ? 1 : files);
  std::string out = "  amortised      ";
  append_f(out, "%9.3f", per);
  out += " ms/file over ";
  out += std::to_string(files);
  out += " file(s)\n";
  return out;
}

}  // namespace quor_rtl_compiler::timing
