#pragma once
// The coverage report of one translation unit, from the results of its
// analysis: the file row, module, process and instance rows, class rows and
// censuses, the ordinary subroutine census and the expression widths.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rtl_compiler/coverage/report.hpp"
#include "rtl_compiler/rules/engine/ledger.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::coverage {

// `view` is the unit's semantic view without an instance context (source
// map, tokens, tree and scope tree). The census is consumed.
CoverageReport collect(const sem::SemView& view, source::UnitId unit,
                       std::span<const rules::model::ModuleModel> models, rules::engine::LedgerCensus census);

// The display path of the file holding the span's start, and its 1-based line.
std::pair<std::string, std::uint32_t> line_of(const source::SourceMap& map, source::PSpan span);

// Why an expression has no bit width of its own; none when it should have one.
std::optional<std::string> sizeless_cause(const sem::SemView& view, cst::NodeId node);

// One row per outermost unmodelled region of the unit, in tree order.
void unmodelled_regions(const sem::SemView& view, std::vector<RegionCoverage>& out);

// The label of a process block kind.
std::string_view proc_kind_label(rules::model::ProcKind kind);

namespace detail {
// The class rows, forward declarations, class regions and class syntax census.
void collect_classes(const sem::SemView& view, CoverageReport& report);
// The census of tasks and functions outside classes.
void collect_ordinary_subroutines(const sem::SemView& view, CoverageReport& report);
}  // namespace detail

}  // namespace quor_rtl_compiler::coverage
