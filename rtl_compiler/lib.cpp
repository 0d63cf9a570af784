#include "rtl_compiler/lib.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "base/text/text.hpp"
#include "rtl_compiler/coverage/collect.hpp"
#include "rtl_compiler/lex/lexer.hpp"
#include "rtl_compiler/parse/parser.hpp"
#include "rtl_compiler/design/context.hpp"
#include "rtl_compiler/rules/engine/unit.hpp"
#include "rtl_compiler/sem/pkg.hpp"
#include "rtl_compiler/semantic_snapshot/materialize.hpp"

namespace quor_rtl_compiler {

using Clock = std::chrono::steady_clock;

std::expected<std::string, IoError> read_source_file(const std::string& path, std::uint64_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(IoError{quor_base::os_error_text(errno)});
  auto r = quor_base::io::read_fd_bounded(fd, limit);
  ::close(fd);
  if (!r) {
    switch (r.error().fault) {
      case quor_base::io::ReadFault::Io: return std::unexpected(IoError{quor_base::os_error_text(r.error().os_error)});
      case quor_base::io::ReadFault::TooLarge:
        return std::unexpected(IoError{"file is larger than " + std::to_string(limit) + " bytes"});
      case quor_base::io::ReadFault::Allocation: return std::unexpected(IoError{"out of memory"});
    }
    return std::unexpected(IoError{"read failed"});
  }
  if (!quor_base::text::valid_utf8(*r)) return std::unexpected(IoError{std::string(kNotUtf8Text)});
  return std::move(*r);
}

Parsed parse_unit(source::SourceMap& map, source::FileId root, const preproc::PreprocOptions& options,
                  bool provenance, diag::DiagSink& sink, timing::StageTimings& timings) {
  source::UnitId unit = timing::time_into(timings.preproc, [&] {
    return provenance ? preproc::preprocess_with_provenance(map, root, options, sink)
                      : preproc::preprocess(map, root, options, sink);
  });
  lex::TokenStream tokens = timing::time_into(timings.lex, [&] { return lex::lex(map, unit, sink); });
  cst::Cst tree = timing::time_into(timings.parse, [&] { return parse::parse_tokens(map, tokens, sink); });
  return Parsed{std::move(tokens), std::move(tree), unit};
}

void sort_findings(std::vector<diag::Diagnostic>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const diag::Diagnostic& a, const diag::Diagnostic& b) {
    if (a.span.file != b.span.file) return a.span.file < b.span.file;
    if (a.span.start != b.span.start) return a.span.start < b.span.start;
    if (a.span.end != b.span.end) return a.span.end < b.span.end;
    return a.code < b.code;
  });
}

namespace {

// Package worlds that keep changing stop after this many rounds.
constexpr int kPackageRounds = 6;

std::string package_order_key(const source::SourceMap& map, const Parsed& p) {
  const std::string& path = map.file(map.unit(p.unit).root_file).path;
  return source::normalize_logical_path(path).value_or(path);
}

sem::PackageWorld build_package_world(const source::SourceMap& map, const std::vector<Parsed>& parsed) {
  std::vector<const Parsed*> order;
  for (const Parsed& p : parsed) {
    if (sem::pkg::declares_package(p.cst)) order.push_back(&p);
  }
  if (order.size() >= 2) {
    std::stable_sort(order.begin(), order.end(), [&](const Parsed* a, const Parsed* b) {
      const std::string ka = package_order_key(map, *a), kb = package_order_key(map, *b);
      if (ka != kb) return ka < kb;
      return map.file(map.unit(a->unit).root_file).path < map.file(map.unit(b->unit).root_file).path;
    });
  }
  sem::PackageWorld current;
  if (order.empty()) return current;
  // Package contents never depend on a module's; the rounds leave modules out.
  sem::BuildContext packages_only;
  packages_only.packages_only = true;
  for (int round = 0; round < kPackageRounds; ++round) {
    sem::PackageWorld next;
    for (const Parsed* p : order) {
      const sem::SemModel m = sem::build_inner(map, p->tokens, p->cst, packages_only, current);
      sem::pkg::export_packages(m.view(map, p->tokens, p->cst), next);
    }
    if (sem::PackageWorld::same_signature(next, current)) break;
    current = std::move(next);
  }
  sem::pkg::seal(current);
  return current;
}

// The width verdicts of the run as the rule context reads them.
class WidthVerdicts final : public rules::ctx::ContextWidthIndex {
 public:
  explicit WidthVerdicts(const design::context::ContextIndex& index) : index_(index) {
    live_.assign(index.context_live_spans.begin(), index.context_live_spans.end());
    std::sort(live_.begin(), live_.end(), [](const source::PSpan& a, const source::PSpan& b) {
      return design::context::compare_spans(a, b) < 0;
    });
  }
  std::span<const source::PSpan> context_live_spans() const override { return live_; }
  bool contains_context_live_span(source::PSpan span) const override {
    return index_.contains_context_live_span(span);
  }
  std::optional<std::vector<coverage::Suppression>> widths_unknown(source::PSpan span) const override {
    const auto* v = index_.verdict(span);
    if (v == nullptr) return std::nullopt;
    const auto* unknown = std::get_if<design::context::WidthsUnknown>(v);
    if (unknown == nullptr) return std::nullopt;
    return unknown->reasons;
  }
  std::optional<std::vector<rules::ctx::ContextWidthFinding>> widths_known(source::PSpan span) const override {
    const auto* v = index_.verdict(span);
    if (v == nullptr) return std::nullopt;
    const auto* known = std::get_if<design::context::WidthsKnown>(v);
    if (known == nullptr) return std::nullopt;
    std::vector<rules::ctx::ContextWidthFinding> out;
    for (const design::context::WidthFinding& f : known->findings) {
      out.push_back({f.span, f.port, f.module, f.destination_width, f.source_width});
    }
    return out;
  }

 private:
  const design::context::ContextIndex& index_;
  std::vector<source::PSpan> live_;
};

}  // namespace

Sems build_sems(const source::SourceMap& map, std::vector<Parsed> parsed, timing::StageTimings& timings) {
  Sems out;
  out.packages = timing::time_into(timings.packages, [&] { return build_package_world(map, parsed); });
  timing::time_into(timings.interfaces, [&] {
    if (std::none_of(parsed.begin(), parsed.end(), [](const Parsed& p) { return sem::iface::declares_interface(p.cst); })) {
      return;
    }
    std::vector<sem::SemModel> preliminary;
    preliminary.reserve(parsed.size());
    for (const Parsed& p : parsed) {
      preliminary.push_back(sem::build_inner(map, p.tokens, p.cst, sem::BuildContext{}, out.packages));
    }
    std::vector<sem::iface::UnitRef> refs;
    for (std::size_t i = 0; i < parsed.size(); ++i) refs.push_back({&parsed[i].tokens, &parsed[i].cst, &preliminary[i]});
    out.interfaces = sem::iface::build_world(map, refs, out.packages);
  });
  timing::time_into(timings.scopes, [&] {
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      Parsed& p = parsed[i];
      design::UnitFront u;
      sem::BuildContext bc;
      bc.iface_world = &out.interfaces;
      if (i < out.interfaces.instances.size()) bc.instance_meta = &out.interfaces.instances[i];
      u.sem = sem::build_inner(map, p.tokens, p.cst, bc, out.packages);
      u.tokens = std::move(p.tokens);
      u.cst = std::move(p.cst);
      u.unit = p.unit;
      out.units.push_back(std::move(u));
    }
  });
  return out;
}

void analyze(const source::SourceMap& map, std::span<const design::UnitFront> units, const sem::PackageWorld& packages,
             const sem::IfaceWorld& interfaces, bool front_end_errors, timing::StageTimings& timings,
             const HierarchyRequest& hierarchy, design::hierarchy::HierarchyReport* report, diag::DiagSink* sink,
             std::vector<rules::engine::UnitLintResult>* lint_results, semantic_snapshot::SemanticSnapshot* snapshot) {
  design::DesignIndex index;
  // The width index is built for every run; the lint rules read it.
  const design::context::ContextIndex widths = timing::time_into(timings.design_index, [&] {
    index = design::DesignIndex::build(map, units, packages, interfaces);
    return design::context::ContextIndex::build(index, timings);
  });
  if (snapshot != nullptr) {
    std::vector<sem::ClassUnit> class_units;
    for (const design::UnitFront& u : units) class_units.push_back({&map, &u.tokens, &u.cst});
    const sem::ClassWorld classes = sem::ClassWorld::from_units(class_units);
    *snapshot = semantic_snapshot::materialize(map, units, index, classes, front_end_errors);
  }
  if (report != nullptr && hierarchy.kind != HierarchyRequest::Kind::None) {
    namespace h = design::hierarchy;
    *report = timing::time_into(timings.hierarchy, [&] {
      if (hierarchy.kind == HierarchyRequest::Kind::All) return h::build_timed(index, timings.hierarchy_detail);
      std::set<std::string> sorted(hierarchy.tops.begin(), hierarchy.tops.end());
      return h::build_named_tops(index, std::vector<std::string>(sorted.begin(), sorted.end()),
                                 timings.hierarchy_detail);
    });
    if (front_end_errors) report->global_gaps.push_back(coverage::Suppression::plain(h::reason::kSourceInvalid));
  }
  if (sink == nullptr) return;
  std::vector<rules::ctx::UnitRef> refs;
  std::vector<sem::ClassUnit> class_units;
  for (const design::UnitFront& u : units) {
    refs.push_back({&map, &u.tokens, &u.cst});
    class_units.push_back({&map, &u.tokens, &u.cst});
  }
  const sem::ClassWorld class_world = sem::ClassWorld::from_units(class_units);
  design::ContractCache contracts;
  const WidthVerdicts verdicts(widths);
  const rules::engine::RunWorlds worlds{refs, &interfaces, &class_world, &verdicts, &index, &contracts};
  for (std::size_t i = 0; i < units.size(); ++i) {
    const design::UnitFront& u = units[i];
    auto r = rules::engine::lint_unit(map, u.tokens, u.cst, u.sem, i, worlds, *sink, timings);
    if (lint_results != nullptr) lint_results->push_back(std::move(r));
  }
}

coverage::CoverageReport cover_units(const source::SourceMap& map, std::span<const design::UnitFront> units,
                                     std::vector<rules::engine::UnitLintResult> lint_results,
                                     timing::StageTimings& timings) {
  coverage::CoverageReport run_report;
  timing::time_into(timings.coverage, [&] {
    for (std::size_t i = 0; i < units.size() && i < lint_results.size(); ++i) {
      const design::UnitFront& u = units[i];
      rules::engine::UnitLintResult& lint = lint_results[i];
      coverage::CoverageReport report =
          coverage::collect(u.sem.view(map, u.tokens, u.cst), u.unit, lint.models, std::move(lint.census));
      report.rule_reasons = std::move(lint.reasons);
      run_report.merge(std::move(report));
    }
  });
  return run_report;
}

void finish_check(CheckResult& result, std::vector<Parsed> parsed, diag::DiagSink& sink,
                  const HierarchyRequest& hierarchy, semantic_snapshot::SemanticSnapshot* snapshot,
                  std::chrono::steady_clock::time_point run_start) {
  timing::StageTimings& timings = result.timings;
  Sems sems = build_sems(result.source_map, std::move(parsed), timings);
  const bool front_end_errors = std::any_of(sink.diagnostics.begin(), sink.diagnostics.end(), [](const auto& d) {
    return d.severity == diag::Severity::Error;
  });
  std::vector<rules::engine::UnitLintResult> lint_results;
  analyze(result.source_map, sems.units, sems.packages, sems.interfaces, front_end_errors, timings, hierarchy,
          &result.hierarchy, &sink, &lint_results, snapshot);
  result.coverage = cover_units(result.source_map, sems.units, std::move(lint_results), timings);
  for (const design::UnitFront& u : sems.units) result.units.push_back(u.unit);

  sort_findings(sink.diagnostics);
  result.diagnostics = std::move(sink.diagnostics);
  result.withheld_unknown = sink.withheld_unknown;
  result.withheld_poisoned = sink.withheld_poisoned;
  timings.total = timing::since(run_start);
}

std::expected<CheckResult, IoError> check_files_impl(std::span<const std::string> paths, const CheckOptions& options,
                                                     const HierarchyRequest& hierarchy, bool provenance,
                                                     semantic_snapshot::SemanticSnapshot* snapshot) {
  const Clock::time_point run_start = Clock::now();
  CheckResult result;
  diag::DiagSink sink;
  sink.min_confidence = options.min_confidence;
  timing::StageTimings& timings = result.timings;

  std::vector<Parsed> parsed;
  parsed.reserve(paths.size());
  for (const std::string& path : paths) {
    const Clock::time_point load_start = Clock::now();
    auto text = read_source_file(path, options.preproc.max_output_bytes);
    if (!text) return std::unexpected(std::move(text.error()));
    source::FileId file = result.source_map.upsert_file(path, std::move(*text));
    timings.load.add(Clock::now() - load_start);
    parsed.push_back(parse_unit(result.source_map, file, options.preproc, provenance, sink, timings));
  }

  finish_check(result, std::move(parsed), sink, hierarchy, snapshot, run_start);
  return result;
}

std::expected<CheckWithSnapshot, IoError> check_files_with_semantic_snapshot(std::span<const std::string> paths,
                                                                             const CheckOptions& options) {
  CheckWithSnapshot out;
  auto result = check_files_impl(paths, options, HierarchyRequest{}, false, &out.snapshot);
  if (!result) return std::unexpected(std::move(result.error()));
  out.result = std::move(*result);
  return out;
}

std::expected<CheckResult, IoError> check_files(std::span<const std::string> paths, const CheckOptions& options) {
  return check_files_impl(paths, options, HierarchyRequest{}, false);
}

std::expected<CheckResult, IoError> check_files_with_hierarchy(std::span<const std::string> paths,
                                                               const CheckOptions& options) {
  return check_files_impl(paths, options, HierarchyRequest{HierarchyRequest::Kind::All, {}}, false);
}

std::expected<CheckResult, IoError> check_files_with_hierarchy_from_tops(std::span<const std::string> paths,
                                                                         const CheckOptions& options,
                                                                         std::vector<std::string> tops) {
  return check_files_impl(paths, options, HierarchyRequest{HierarchyRequest::Kind::NamedTops, std::move(tops)},
                          false);
}

diag::DiagnosticEnvelope CheckResult::envelope() const {
  return diag::envelope(source_map, diagnostics, withheld_unknown, withheld_poisoned);
}

coverage::CoverageEnvelope CheckResult::coverage_envelope() const { return coverage.envelope(diagnostics); }

bool CheckResult::has_errors() const {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const diag::Diagnostic& d) { return d.severity == diag::Severity::Error; });
}

}  // namespace quor_rtl_compiler
