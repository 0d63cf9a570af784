#pragma once
// The synthesis report, its netlist statistics and the result record that
// pairs the netlist with its report, with their JSON forms.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/synth/include_plan.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::string_view kSynthReportSchemaV0 = "rtl-synth-report-0";
inline constexpr std::string_view kSynthReportSchemaV1 = "rtl-synth-report-1";
inline constexpr std::string_view kSynthReportSchemaV2 = "rtl-synth-report-2";

struct SynthStats {
  std::uint64_t source_files = 0;
  std::uint64_t assignments = 0;
  std::uint64_t input_bits = 0;
  std::uint64_t output_bits = 0;
  std::uint64_t net_count = 0;
  std::uint64_t cell_count = 0;
  std::uint64_t max_logic_depth = 0;
  std::map<std::string, std::uint64_t> cells_by_kind;
  bool operator==(const SynthStats&) const = default;
};

struct SynthReport {
  std::string schema;
  std::string top;
  std::string input_sha256;
  std::string netlist_content_sha256;
  std::vector<std::string> passes;
  SynthStats stats;
  std::optional<SynthIncludeDependencyLedgerV0> include_dependency_ledger;
  bool operator==(const SynthReport&) const = default;
};

// A successful run: the validated netlist and its report.
struct SynthRunResult {
  quor_eda_artifacts::LogicNetlist netlist;
  SynthReport report;
  bool operator==(const SynthRunResult&) const = default;
};

// The kind text of a cell as reports count it.
std::string_view cell_kind_text(const quor_eda_artifacts::LogicCellKind& kind);

SynthStats synth_stats(const quor_eda_artifacts::LogicNetlist& netlist, std::uint64_t source_count,
                       std::uint64_t assignment_count);

std::string synth_result_compact_json(const SynthRunResult& result);
std::string synth_result_indented_json(const SynthRunResult& result);
quor_json::Result<SynthRunResult> read_synth_result(quor_base::ByteView bytes);
quor_json::Result<SynthReport> read_synth_report(quor_base::ByteView bytes);
quor_json::Result<SynthStats> read_synth_stats(quor_base::ByteView bytes);

}  // namespace quor_rtl_engine::synth

template <>
struct quor_json::Describe<quor_rtl_engine::synth::SynthStats> {
  using T = quor_rtl_engine::synth::SynthStats;
  static constexpr auto json =
      record<T>("SynthStats", field<&T::source_files>("source_files"), field<&T::assignments>("assignments"),
                field<&T::input_bits>("input_bits"), field<&T::output_bits>("output_bits"),
                field<&T::net_count>("net_count"), field<&T::cell_count>("cell_count"),
                field<&T::max_logic_depth>("max_logic_depth"), field<&T::cells_by_kind>("cells_by_kind"))
          .skip_unknown();
};
template <>
struct quor_json::Describe<quor_rtl_engine::synth::SynthReport> {
  using T = quor_rtl_engine::synth::SynthReport;
  static constexpr auto json =
      record<T>("SynthReport", field<&T::schema>("schema"), field<&T::top>("top"),
                field<&T::input_sha256>("input_sha256"), field<&T::netlist_content_sha256>("netlist_content_sha256"),
                field<&T::passes>("passes"), field<&T::stats>("stats"),
                field<&T::include_dependency_ledger>("include_dependency_ledger"))
          .skip_unknown();
};
template <>
struct quor_json::Describe<quor_rtl_engine::synth::SynthRunResult> {
  using T = quor_rtl_engine::synth::SynthRunResult;
  static constexpr auto json =
      record<T>("SynthResult", field<&T::netlist>("netlist"), field<&T::report>("report")).skip_unknown();
};
