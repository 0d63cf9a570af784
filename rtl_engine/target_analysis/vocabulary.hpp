#pragma once
// The shared vocabulary of target analysis: the allowlisted target, tool and
// report-detail ids, the request record whose compact form is digested, and
// the one error type whose display text the command reports.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"

namespace quor_rtl_engine::target_analysis {

inline constexpr std::string_view kRequestSchema = "tessavirn.rtl.target-analysis-direct-preflight.v1";

// Declaration order is observable: the capabilities document lists the ids
// in this order.
enum class TargetAnalysisTargetIdV1 : std::uint8_t { GenericAsic, Sky130Asic, Kv260Fpga, Xc7Fpga };
enum class TargetAnalysisToolIdV1 : std::uint8_t { Waveform, Schematic, Roofline, Perf, Timing, Ppa, Evidence };
enum class TargetAnalysisReportDetailV1 : std::uint8_t { Brief, Standard, Detailed };

struct TargetAnalysisDirectResourcesV1 {
  std::uint32_t cpu_slots = 0;
  std::uint64_t memory_bytes = 0;
  std::uint64_t max_wall_time_ms = 0;
  bool operator==(const TargetAnalysisDirectResourcesV1&) const = default;
};

struct TargetAnalysisDirectRequestV1 {
  std::string schema;
  std::string module;
  std::string top;
  std::vector<TargetAnalysisTargetIdV1> targets;
  TargetAnalysisTargetIdV1 primary_target = TargetAnalysisTargetIdV1::GenericAsic;
  std::vector<TargetAnalysisToolIdV1> tools;
  TargetAnalysisReportDetailV1 report_detail_level = TargetAnalysisReportDetailV1::Brief;
  bool cell_decomposition = false;
  std::string toolchain_profile_id;
  TargetAnalysisDirectResourcesV1 resources;
  std::uint64_t deadline_unix_ms = 0;
  bool operator==(const TargetAnalysisDirectRequestV1&) const = default;
};

struct TargetAnalysisDirectError {
  // Declaration order is observable.
  enum class Kind : std::uint8_t {
    StdinTooLarge,
    MalformedSourceBundle,
    InvalidRequest,
    InvalidSourceBundle,
    StructuralPreflightFailed,
    ProductSerializationFailed,
  };
  Kind kind = Kind::InvalidRequest;
  // The fixed message of InvalidRequest and InvalidSourceBundle; for the
  // other kinds the cause, which is carried but never displayed.
  std::string detail;

  std::string display() const;
  bool operator==(const TargetAnalysisDirectError&) const = default;

  static TargetAnalysisDirectError invalid_request(std::string_view message) {
    return {Kind::InvalidRequest, std::string(message)};
  }
  static TargetAnalysisDirectError invalid_bundle(std::string_view message) {
    return {Kind::InvalidSourceBundle, std::string(message)};
  }
};

template <class T>
using TargetAnalysisResult = std::expected<T, TargetAnalysisDirectError>;

// Whole-text, case-sensitive matches against the allowlists.
TargetAnalysisResult<TargetAnalysisTargetIdV1> parse_target_id(std::string_view text);
TargetAnalysisResult<TargetAnalysisToolIdV1> parse_tool_id(std::string_view text);
TargetAnalysisResult<TargetAnalysisReportDetailV1> parse_report_detail(std::string_view text);

std::string_view target_id_text(TargetAnalysisTargetIdV1 id);
std::string_view tool_id_text(TargetAnalysisToolIdV1 id);
std::string_view report_detail_text(TargetAnalysisReportDetailV1 level);

}  // namespace quor_rtl_engine::target_analysis

template <>
struct quor_base::EnumTable<quor_rtl_engine::target_analysis::TargetAnalysisTargetIdV1> {
  static constexpr std::array<EnumRow, 4> rows{{
      {"generic-asic", ""},
      {"sky130-asic", ""},
      {"kv260-fpga", ""},
      {"xc7-fpga", ""},
  }};
};
template <>
struct quor_base::EnumTable<quor_rtl_engine::target_analysis::TargetAnalysisToolIdV1> {
  static constexpr std::array<EnumRow, 7> rows{{
      {"waveform", ""},
      {"schematic", ""},
      {"roofline", ""},
      {"perf", ""},
      {"timing", ""},
      {"ppa", ""},
      {"evidence", ""},
  }};
};
template <>
struct quor_base::EnumTable<quor_rtl_engine::target_analysis::TargetAnalysisReportDetailV1> {
  static constexpr std::array<EnumRow, 3> rows{{{"brief", ""}, {"standard", ""}, {"detailed", ""}}};
};
template <>
struct quor_base::EnumTable<quor_rtl_engine::target_analysis::TargetAnalysisDirectError::Kind> {
  static constexpr std::array<EnumRow, 6> rows{{
      {"StdinTooLarge", "target Analysis stdin exceeds the bounded source-bundle limit"},
      {"MalformedSourceBundle", "target Analysis source-bundle JSON is malformed"},
      {"InvalidRequest", "target Analysis request is invalid: "},
      {"InvalidSourceBundle", "target Analysis source bundle is invalid: "},
      {"StructuralPreflightFailed", "target Analysis structural compiler preflight failed"},
      {"ProductSerializationFailed", "target Analysis structural product serialization failed"},
  }};
};

template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisDirectResourcesV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisDirectResourcesV1;
  static constexpr auto json =
      record<T>("TargetAnalysisDirectResourcesV1", field<&T::cpu_slots>("cpuSlots"),
                field<&T::memory_bytes>("memoryBytes"), field<&T::max_wall_time_ms>("maxWallTimeMs"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisDirectRequestV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisDirectRequestV1;
  static constexpr auto json = record<T>(
      "TargetAnalysisDirectRequestV1", field<&T::schema>("schema"), field<&T::module>("module"),
      field<&T::top>("top"), field<&T::targets>("targets"), field<&T::primary_target>("primaryTarget"),
      field<&T::tools>("tools"), field<&T::report_detail_level>("reportDetailLevel"),
      field<&T::cell_decomposition>("cellDecomposition"), field<&T::toolchain_profile_id>("toolchainProfileId"),
      field<&T::resources>("resources"), field<&T::deadline_unix_ms>("deadlineUnixMs"));
};
