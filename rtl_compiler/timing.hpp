#pragma once
// Wall-time measurements of one check run, stage by stage, with the counters
// of the inner steps of the context index, the hierarchy and the rule engine.
// Read only by the timing report; nothing in a run depends on a measurement.
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace quor_rtl_compiler::timing {

// Whole seconds plus the nanoseconds below one second. Adding saturates at
// the largest duration instead of wrapping.
struct Duration {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;

  static Duration from_nanos(std::uint64_t ns) {
    return {ns / 1'000'000'000u, static_cast<std::uint32_t>(ns % 1'000'000'000u)};
  }
  void add(Duration d);
  void add(std::chrono::steady_clock::duration d);
  double seconds() const { return static_cast<double>(secs) + static_cast<double>(nanos) / 1e9; }
  double millis() const { return seconds() * 1000.0; }
  friend auto operator<=>(const Duration&, const Duration&) = default;
};

// Time since `start` on the monotonic clock.
Duration since(std::chrono::steady_clock::time_point start);

struct ContextIndexTimings {
  struct {
    Duration time;
    std::uint64_t calls = 0, poison_requests = 0, poison_builds = 0, poison_skips_no_direct_interface = 0;
  } candidate_scan;
  struct {
    Duration time;
    std::uint64_t root_calls = 0, module_visits = 0;
  } recursive_walk;
  struct {
    Duration time;
    std::uint64_t calls = 0, cache_hits = 0, cache_misses = 0;
  } probe_build;
  struct {
    Duration time;
    std::uint64_t requests = 0, calls = 0, cache_hits = 0, cache_misses = 0;
  } instances;
  struct {
    Duration time;
    std::uint64_t calls = 0;
  } nonempty_overlay_rebuild;
  struct {
    Duration time;
    std::uint64_t requests = 0, calls = 0, cache_hits = 0, cache_misses = 0, cache_bypasses = 0;
  } selected_elaboration;
  struct {
    Duration time;
    std::uint64_t requests = 0, calls = 0, cache_hits = 0, cache_misses = 0;
  } ordinary_elaboration;
  struct {
    Duration time;
    std::uint64_t calls = 0;
  } width_measurement;
  struct {
    Duration time;
    std::uint64_t requests = 0, calls = 0, cache_hits = 0, cache_misses = 0;
  } declaration_scan;
  struct {
    Duration time;
    std::uint64_t calls = 0;
  } generate_environments;
  struct {
    Duration time;
    std::uint64_t calls = 0;
  } child_contract;
  struct {
    Duration time;
    std::uint64_t calls = 0;
  } target_lookup;
  struct {
    Duration time;
    std::uint64_t attempts = 0, bypasses = 0, requests = 0, calls = 0, cache_hits = 0, cache_misses = 0;
  } overrides;
  struct {
    Duration time;
    std::uint64_t calls = 0, cache_hits = 0, cache_misses = 0;
  } ports;
  struct {
    Duration time;
    std::uint64_t calls = 0;
  } binding_resolution;
};

struct HierarchyTimings {
  std::uint64_t node_visits = 0;
  struct {
    std::uint64_t requests = 0, cache_hits = 0, cache_misses = 0;
  } target_header, instance_declarations;
  struct {
    Duration time;
    std::uint64_t calls = 0, cache_hits = 0, cache_misses = 0;
  } specialized_sem_build;
  struct {
    Duration time;
    std::uint64_t requests = 0, calls = 0, cache_hits = 0, cache_misses = 0;
  } port_contract_read, selected_elaboration;
};

struct RulesTimings {
  struct Timed {
    Duration time;
    std::uint64_t calls = 0;
  };
  Timed model_pass, module_rules;
  struct {
    Duration time;
    std::uint64_t requests = 0, calls = 0, cache_hits = 0, cache_misses = 0;
  } bit_driver_map_build;
  Timed cont_assign_rules, proc_rules, instance_analysis;
  std::uint64_t variant_resolution_calls = 0;
  struct {
    std::uint64_t count = 0, cache_hits = 0, cache_misses = 0;
  } contract_requests;
  Timed contract_build, instance_judges, class_pass, node_pass;
  struct {
    std::uint64_t visits = 0, gate_passes = 0, dispatch_hits = 0;
  } walk;
  std::uint64_t rule_applies = 0, case_judges = 0, expression_judges = 0, assertion_judges = 0;
  struct {
    std::uint64_t requests = 0, cache_hits = 0, cache_misses = 0;
  } part_select_facts;
};

struct StageTimings {
  Duration load, preproc, lex, parse, packages, interfaces, scopes, design_index, hierarchy, model,
      rules, coverage;
  Duration total;
  ContextIndexTimings context_index;
  HierarchyTimings hierarchy_detail;
  RulesTimings rules_detail;

  // The report: heading, stage lines longest first with their detail blocks,
  // the unattributed line and the total.
  std::string render() const;
};

// Runs `op`, adds its wall time to `into` and hands back its result, success
// or failure alike.
template <class Op>
decltype(auto) time_into(Duration& into, Op&& op) {
  struct Add {
    Duration& into;
    std::chrono::steady_clock::time_point start;
    ~Add() { into.add(std::chrono::steady_clock::now() - start); }
  } add{into, std::chrono::steady_clock::now()};
  return std::forward<Op>(op)();
}

// The per-file line printed after the report; a file count of 0 divides by 1.
std::string amortised_line(const StageTimings& t, std::uint64_t files);

}  // namespace quor_rtl_compiler::timing
