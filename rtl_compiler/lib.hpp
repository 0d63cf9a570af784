#pragma once
// One check run over SystemVerilog files: read every file, run the front end
// on each as its own translation unit, and hand back the sorted findings with
// the source map and the stage timings. Everything happens in one synchronous
// call; nothing is kept between runs.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rtl_compiler/coverage/report.hpp"
#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/design/hierarchy.hpp"
#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/preproc/driver.hpp"
#include "rtl_compiler/rules/engine/unit.hpp"
#include "rtl_compiler/schematic/document.hpp"
#include "rtl_compiler/semantic_snapshot/model.hpp"
#include "rtl_compiler/source.hpp"
#include "rtl_compiler/timing.hpp"

namespace quor_rtl_compiler {

struct CheckOptions {
  preproc::PreprocOptions preproc;
  // Findings below this confidence are counted as withheld, not reported.
  diag::Confidence min_confidence = diag::Confidence::Likely;
};

// A failure to read an input file. The text names neither the file nor the
// stage; the caller adds what it reports.
struct IoError {
  std::string text;
};

// The front-end result of one unit.
struct Parsed {
  lex::TokenStream tokens;
  cst::Cst cst;
  source::UnitId unit = 0;
};

// Whether a run builds the instance hierarchy, and from which tops.
struct HierarchyRequest {
  enum class Kind : std::uint8_t { None, All, NamedTops };
  Kind kind = Kind::None;
  std::vector<std::string> tops;
};

struct CheckResult {
  source::SourceMap source_map;
  std::vector<source::UnitId> units;           // one per named file, in order
  std::vector<diag::Diagnostic> diagnostics;   // sorted
  // Built only on request; otherwise an empty report marked not computed.
  design::hierarchy::HierarchyReport hierarchy;
  // The merged coverage report of all units.
  coverage::CoverageReport coverage;
  timing::StageTimings timings;
  std::uint32_t withheld_unknown = 0;
  std::uint32_t withheld_poisoned = 0;

  diag::DiagnosticEnvelope envelope() const;
  coverage::CoverageEnvelope coverage_envelope() const;
  bool has_errors() const;
};

// The error text of a file whose bytes are not UTF-8.
inline constexpr std::string_view kNotUtf8Text = "stream did not contain valid UTF-8";

[[nodiscard]] std::expected<CheckResult, IoError> check_files(std::span<const std::string> paths,
                                                             const CheckOptions& options);
[[nodiscard]] std::expected<CheckResult, IoError> check_files_with_hierarchy(std::span<const std::string> paths,
                                                                            const CheckOptions& options);
[[nodiscard]] std::expected<CheckResult, IoError> check_files_with_hierarchy_from_tops(
    std::span<const std::string> paths, const CheckOptions& options, std::vector<std::string> tops);
// With a snapshot given, the run also materialises the semantic snapshot into it.
[[nodiscard]] std::expected<CheckResult, IoError> check_files_impl(
    std::span<const std::string> paths, const CheckOptions& options, const HierarchyRequest& hierarchy,
    bool provenance, semantic_snapshot::SemanticSnapshot* snapshot = nullptr);

// A check run for in-process callers that also hands back the run's semantic
// snapshot: what the analysis knows and does not know about every
// declaration and name use.
struct CheckWithSnapshot {
  CheckResult result;
  semantic_snapshot::SemanticSnapshot snapshot;
};
[[nodiscard]] std::expected<CheckWithSnapshot, IoError> check_files_with_semantic_snapshot(
    std::span<const std::string> paths, const CheckOptions& options);

// The semantic models of every unit and the package world they share.
struct Sems {
  std::vector<design::UnitFront> units;
  sem::PackageWorld packages;
  sem::IfaceWorld interfaces;
};

// Builds the package world, then every unit's final model under it.
[[nodiscard]] Sems build_sems(const source::SourceMap& map, std::vector<Parsed> parsed, timing::StageTimings& timings);

// The analysis of the units: the design index and, when a report is given,
// the hierarchy into it; with a sink, the lint rules of every unit into it,
// and each unit's ledger census and lint models into `lint_results`.
// `front_end_errors` tells whether preprocessing, lexing or parsing reported
// an error.
void analyze(const source::SourceMap& map, std::span<const design::UnitFront> units, const sem::PackageWorld& packages,
             const sem::IfaceWorld& interfaces, bool front_end_errors, timing::StageTimings& timings, const HierarchyRequest& hierarchy,
             design::hierarchy::HierarchyReport* report, diag::DiagSink* sink = nullptr,
             std::vector<rules::engine::UnitLintResult>* lint_results = nullptr,
             semantic_snapshot::SemanticSnapshot* snapshot = nullptr);

// The coverage report of every unit from its lint result (in unit order,
// one result per unit), folded into the run's report.
[[nodiscard]] coverage::CoverageReport cover_units(const source::SourceMap& map,
                                                   std::span<const design::UnitFront> units,
                                                   std::vector<rules::engine::UnitLintResult> lint_results,
                                                   timing::StageTimings& timings);

// The back half of a check run over parsed units: their models, the analysis
// (the hierarchy as requested, the lint rules into the sink, the snapshot
// when given) and the coverage, then the sorted findings and withheld counts
// into the result, whose total time runs from `run_start`.
void finish_check(CheckResult& result, std::vector<Parsed> parsed, diag::DiagSink& sink,
                  const HierarchyRequest& hierarchy, semantic_snapshot::SemanticSnapshot* snapshot,
                  std::chrono::steady_clock::time_point run_start);

// The structural schematic of one top module of the files: the same front
// end as a check run, then schematic extraction instead of the rules. The
// front end's findings are not returned; they only mark the source invalid.
[[nodiscard]] std::expected<schematic::SchematicDocument, IoError> schematic_files(
    std::span<const std::string> paths, const CheckOptions& options, const std::optional<std::string>& top);

// Reads a whole source file as UTF-8 text, at most `limit` bytes.
[[nodiscard]] std::expected<std::string, IoError> read_source_file(const std::string& path, std::uint64_t limit);

// Preprocesses, lexes and parses one file of the map into a new unit.
[[nodiscard]] Parsed parse_unit(source::SourceMap& map, source::FileId root, const preproc::PreprocOptions& options,
                                bool provenance, diag::DiagSink& sink, timing::StageTimings& timings);

// Findings in report order: file, start, end, rule code, then emission order.
void sort_findings(std::vector<diag::Diagnostic>& findings);

}  // namespace quor_rtl_compiler
