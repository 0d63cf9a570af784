#pragma once
// The direct cell map report: one minimum-area Liberty cell per generic cell
// kind of a logic netlist, with instance counts, exact areas and the digests
// of both inputs. Its compact JSON bytes are the map operation's payload.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/mapping/liberty_area.hpp"
#include "rtl_engine/mapping/liberty_catalog.hpp"

namespace quor_rtl_engine::mapping {

// The generic kinds of the report; codes equal the first seven
// LibertyPrimitiveKind codes.
enum class DirectCellKind : std::uint8_t { Buf, Not, And, Or, Xor, Mux, DffPosedge };

inline constexpr std::string_view kReportSchemaV0 = "rtl-liberty-direct-map-report-0";
inline constexpr std::string_view kReportSchemaV1 = "rtl-liberty-direct-map-report-1";
inline constexpr std::string_view kImplementationIdV0 = "rtl-engine-liberty-direct-map-r0";
inline constexpr std::string_view kImplementationIdV1 = "rtl-engine-liberty-direct-map-r1";
inline constexpr std::string_view kMappingPolicy = "minimum_area_direct_semantic_cover";
inline constexpr std::string_view kAreaUnit = "liberty_area_unit";

struct LibertyCellChoice {
  DirectCellKind kind = DirectCellKind::Buf;  // asynchronous-reset flip-flops report dff_posedge
  std::uint64_t instances = 0;
  std::string library_cell;
  std::string output_pin;
  std::vector<PinBinding> pin_bindings;
  LibertyArea cell_area;
  LibertyArea mapped_area;  // instances times cell_area
  friend bool operator==(const LibertyCellChoice&, const LibertyCellChoice&) = default;
};

struct DirectCellMapReport {
  std::string schema;
  std::string implementation_id;
  std::string policy;
  std::string area_unit;
  std::string top;
  std::string netlist_schema;
  std::string netlist_artifact_sha256;
  std::string logic_netlist_content_sha256;
  std::string liberty_sha256;
  std::string library_name;
  std::uint64_t mapped_cell_count = 0;
  LibertyArea total_area;
  std::vector<LibertyCellChoice> choices;

  // Reads a report from a whole document; unknown keys are skipped,
  // everything else is checked for shape. Nested readers (a stored result
  // holding a report) use the JSON description below directly.
  [[nodiscard]] static quor_json::Result<DirectCellMapReport> read_json(quor_base::ByteView bytes);

  friend bool operator==(const DirectCellMapReport&, const DirectCellMapReport&) = default;
};

// The canonical bytes: compact, fields in declaration order, no final LF.
[[nodiscard]] std::string report_compact_json(const DirectCellMapReport& report);
// Two-space indented, no final LF.
[[nodiscard]] std::string report_indented_json(const DirectCellMapReport& report);

}  // namespace quor_rtl_engine::mapping

template <>
struct quor_base::EnumTable<quor_rtl_engine::mapping::DirectCellKind> {
  static constexpr std::array<EnumRow, 7> rows{{
      {"buf", ""}, {"not", ""}, {"and", ""}, {"or", ""}, {"xor", ""}, {"mux", ""}, {"dff_posedge", ""},
  }};
};

// An area travels as a JSON string holding its canonical text; reading
// accepts any text the area parser accepts and normalises it.
template <>
struct quor_json::Codec<quor_rtl_engine::mapping::LibertyArea> {
  static std::string expecting() { return "a string"; }
  template <class Src>
  static Result<void> read(Src& s, quor_rtl_engine::mapping::LibertyArea& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k != Kind::String) return std::unexpected(s.invalid_type("a string"));
    auto v = s.read_string();
    if (!v) return std::unexpected(std::move(v.error()));
    auto area = quor_rtl_engine::mapping::LibertyArea::parse(*v);
    if (!area) return std::unexpected(s.scalar_error(area.error().fmt()));
    out = *area;
    return {};
  }
  template <class W>
  static void write(W& w, const quor_rtl_engine::mapping::LibertyArea& a) {
    w.string(a.canonical());
  }
};

namespace quor_rtl_engine::mapping {
// The report total: a netlist without cells maps to a total of zero, written
// 0.0. That exact text reads back as zero so every report the mapper writes
// reads back; any other text must be a positive area.
struct TotalAreaCodec {
  static std::string expecting() { return "a string"; }
  template <class Src>
  static quor_json::Result<void> read(Src& s, LibertyArea& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k == quor_json::Kind::String) {
      auto v = s.read_string();
      if (!v) return std::unexpected(std::move(v.error()));
      if (*v == "0.0") {
        out = LibertyArea{};
        return {};
      }
      auto area = LibertyArea::parse(*v);
      if (!area) return std::unexpected(s.scalar_error(area.error().fmt()));
      out = *area;
      return {};
    }
    return std::unexpected(s.invalid_type("a string"));
  }
  template <class W>
  static void write(W& w, const LibertyArea& a) {
    w.string(a.canonical());
  }
};
}  // namespace quor_rtl_engine::mapping

template <>
struct quor_json::Describe<quor_rtl_engine::mapping::PinBinding> {
  using T = quor_rtl_engine::mapping::PinBinding;
  static constexpr auto json = record<T>("PinBinding", field<&T::role>("role"), field<&T::pin>("pin")).skip_unknown();
};

template <>
struct quor_json::Describe<quor_rtl_engine::mapping::LibertyCellChoice> {
  using T = quor_rtl_engine::mapping::LibertyCellChoice;
  static constexpr auto json =
      record<T>("LibertyCellChoice", field<&T::kind>("kind"), field<&T::instances>("instances"),
                field<&T::library_cell>("library_cell"), field<&T::output_pin>("output_pin"),
                field<&T::pin_bindings>("pin_bindings"), field<&T::cell_area>("cell_area"),
                field<&T::mapped_area>("mapped_area"))
          .skip_unknown();
};

template <>
struct quor_json::Describe<quor_rtl_engine::mapping::DirectCellMapReport> {
  using T = quor_rtl_engine::mapping::DirectCellMapReport;
  static constexpr auto json =
      record<T>("DirectCellMapReport", field<&T::schema>("schema"), field<&T::implementation_id>("implementation_id"),
                field<&T::policy>("policy"), field<&T::area_unit>("area_unit"), field<&T::top>("top"),
                field<&T::netlist_schema>("netlist_schema"),
                field<&T::netlist_artifact_sha256>("netlist_artifact_sha256"),
                field<&T::logic_netlist_content_sha256>("logic_netlist_content_sha256"),
                field<&T::liberty_sha256>("liberty_sha256"), field<&T::library_name>("library_name"),
                field<&T::mapped_cell_count>("mapped_cell_count"), field<&T::total_area>("total_area").codec<quor_rtl_engine::mapping::TotalAreaCodec>(),
                field<&T::choices>("choices"))
          .skip_unknown();
};
