#pragma once
// The route congestion summary "physical-synthetic-route-congestion-summary.v0":
// one route resource accounting condensed into record counts, overflow
// totals, demand maxima and the 4096 most overflowed wire spans and via
// sites (the hotspots), ranked by overflow, then demand (both descending),
// then position in the accounting.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_route_resource_accounting.hpp"

namespace quor_eda_artifacts::physical_route_congestion_summary {

inline constexpr std::string_view kRouteCongestionSummarySchemaV0 = "physical-synthetic-route-congestion-summary.v0";
inline constexpr std::string_view kSummaryAlgorithmId = "occupied_unit_resource_congestion_hotspot_summary";
inline constexpr std::string_view kSummaryAlgorithmVersion = "0";
inline constexpr std::string_view kSummaryProducerId = "quor_physical_route_congestion_summary";
inline constexpr std::string_view kSummaryProducerVersion = "0.1.0";
inline constexpr std::string_view kScopeModelId = "synthetic-occupied-unit-resources-only.v0";
inline constexpr std::size_t kHotspotLimit = 4096;

using physical_route_resource_accounting::PhysicalRouteResourceAccountingError;
using physical_route_resource_accounting::PhysicalSyntheticRouteResourceAccountingV0;

struct PhysicalRouteCongestionSummaryProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalRouteCongestionSummaryProducerV0&,
                         const PhysicalRouteCongestionSummaryProducerV0&) = default;
};

struct PhysicalSyntheticWireCongestionHotspotV0 {
  std::uint64_t source_record_ordinal = 0;  // position in the accounting's wire_spans
  std::string layer_id;
  std::uint16_t layer_ordinal = 0;
  std::uint32_t track_ordinal = 0;
  std::int64_t along_start_dbu = 0;
  std::int64_t along_end_dbu = 0;
  std::uint32_t demand_count = 0;
  std::uint32_t capacity_count = 0;
  std::uint32_t overflow_count = 0;
  friend bool operator==(const PhysicalSyntheticWireCongestionHotspotV0&,
                         const PhysicalSyntheticWireCongestionHotspotV0&) = default;
};

struct PhysicalSyntheticViaCongestionHotspotV0 {
  std::uint64_t source_record_ordinal = 0;  // position in the accounting's via_sites
  std::string via_rule_id;
  std::uint16_t lower_layer_ordinal = 0;
  std::uint16_t upper_layer_ordinal = 0;
  std::int64_t x_dbu = 0;
  std::int64_t y_dbu = 0;
  std::uint32_t demand_count = 0;
  std::uint32_t capacity_count = 0;
  std::uint32_t overflow_count = 0;
  friend bool operator==(const PhysicalSyntheticViaCongestionHotspotV0&,
                         const PhysicalSyntheticViaCongestionHotspotV0&) = default;
};

enum class PhysicalRouteCongestionSummaryErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidIdentifier,
  InvalidSha256,
  ProducerMismatch,
  CapacityModelMismatch,
  ScopeModelMismatch,
  AccountingMismatch,
  InconsistentCounts,
  InvalidHotspot,
  ArithmeticOverflow,
  ResourceAccounting,
  Serialization,
};

// `text`: schema, field path, key or writer message; the accounting's own
// failure in `resource_accounting`.
struct PhysicalRouteCongestionSummaryError {
  PhysicalRouteCongestionSummaryErrorKind kind = PhysicalRouteCongestionSummaryErrorKind::SchemaMismatch;
  std::string text;
  std::optional<PhysicalRouteResourceAccountingError> resource_accounting;

  std::string message() const;
  friend bool operator==(const PhysicalRouteCongestionSummaryError&,
                         const PhysicalRouteCongestionSummaryError&) = default;
};

template <class T>
using SummaryResult = std::expected<T, PhysicalRouteCongestionSummaryError>;

struct PhysicalSyntheticRouteCongestionSummaryV0 {
  std::string schema;
  PhysicalRouteCongestionSummaryProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string route_resource_accounting_sha256;
  std::string route_tree_sha256;
  std::string route_demand_track_graph_sha256;
  std::string capacity_model_id;
  std::string scope_model_id;
  std::uint64_t wire_span_count = 0;
  std::uint64_t via_site_count = 0;
  std::uint64_t overflowed_wire_span_count = 0;
  std::uint64_t overflowed_via_site_count = 0;
  std::uint64_t total_wire_overflow_count = 0;
  std::uint64_t total_via_overflow_count = 0;
  std::uint32_t maximum_wire_demand_count = 0;
  std::uint32_t maximum_via_demand_count = 0;
  bool wire_hotspots_truncated = false;
  bool via_hotspots_truncated = false;
  std::vector<PhysicalSyntheticWireCongestionHotspotV0> wire_hotspots;  // hotspot ranking order
  std::vector<PhysicalSyntheticViaCongestionHotspotV0> via_hotspots;    // hotspot ranking order
  friend bool operator==(const PhysicalSyntheticRouteCongestionSummaryV0&,
                         const PhysicalSyntheticRouteCongestionSummaryV0&) = default;

  using Error = PhysicalRouteCongestionSummaryError;

  [[nodiscard]] static SummaryResult<PhysicalSyntheticRouteCongestionSummaryV0> derive(
      const PhysicalSyntheticRouteResourceAccountingV0& accounting, PhysicalRouteCongestionSummaryProducerV0 producer);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticRouteCongestionSummaryV0> read_json(
      quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;
  bool equals(const PhysicalSyntheticRouteCongestionSummaryV0& other) const { return *this == other; }

  [[nodiscard]] SummaryResult<void> validate() const;
  [[nodiscard]] SummaryResult<void> validate_against_accounting(
      const PhysicalSyntheticRouteResourceAccountingV0& accounting) const;
  [[nodiscard]] SummaryResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] SummaryResult<std::string> content_sha256() const;
};

[[nodiscard]] SummaryResult<void> validate_wire_hotspots(const PhysicalSyntheticRouteCongestionSummaryV0& summary);
[[nodiscard]] SummaryResult<void> validate_via_hotspots(const PhysicalSyntheticRouteCongestionSummaryV0& summary);
// The summary of an accounting that has passed its validation.
[[nodiscard]] SummaryResult<PhysicalSyntheticRouteCongestionSummaryV0> materialize_validated(
    const PhysicalSyntheticRouteResourceAccountingV0& accounting, PhysicalRouteCongestionSummaryProducerV0 producer);

}  // namespace quor_eda_artifacts::physical_route_congestion_summary

template <>
struct quor_base::EnumTable<
    quor_eda_artifacts::physical_route_congestion_summary::PhysicalRouteCongestionSummaryErrorKind> {
  static constexpr std::array<EnumRow, 12> rows{{
      {"SchemaMismatch", ""},
      {"InvalidIdentifier", ""},
      {"InvalidSha256", ""},
      {"ProducerMismatch", ""},
      {"CapacityModelMismatch", ""},
      {"ScopeModelMismatch", ""},
      {"AccountingMismatch", ""},
      {"InconsistentCounts", ""},
      {"InvalidHotspot", ""},
      {"ArithmeticOverflow", ""},
      {"ResourceAccounting", ""},
      {"Serialization", ""},
  }};
};

#define QUOR_RCS_T(name) quor_eda_artifacts::physical_route_congestion_summary::name

template <>
struct quor_json::Describe<QUOR_RCS_T(PhysicalRouteCongestionSummaryProducerV0)> {
  using T = QUOR_RCS_T(PhysicalRouteCongestionSummaryProducerV0);
  static constexpr auto json =
      record<T>("PhysicalRouteCongestionSummaryProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<QUOR_RCS_T(PhysicalSyntheticWireCongestionHotspotV0)> {
  using T = QUOR_RCS_T(PhysicalSyntheticWireCongestionHotspotV0);
  static constexpr auto json = record<T>(
      "PhysicalSyntheticWireCongestionHotspotV0", field<&T::source_record_ordinal>("source_record_ordinal"),
      field<&T::layer_id>("layer_id"), field<&T::layer_ordinal>("layer_ordinal"),
      field<&T::track_ordinal>("track_ordinal"), field<&T::along_start_dbu>("along_start_dbu"),
      field<&T::along_end_dbu>("along_end_dbu"), field<&T::demand_count>("demand_count"),
      field<&T::capacity_count>("capacity_count"), field<&T::overflow_count>("overflow_count"));
};
template <>
struct quor_json::Describe<QUOR_RCS_T(PhysicalSyntheticViaCongestionHotspotV0)> {
  using T = QUOR_RCS_T(PhysicalSyntheticViaCongestionHotspotV0);
  static constexpr auto json = record<T>(
      "PhysicalSyntheticViaCongestionHotspotV0", field<&T::source_record_ordinal>("source_record_ordinal"),
      field<&T::via_rule_id>("via_rule_id"), field<&T::lower_layer_ordinal>("lower_layer_ordinal"),
      field<&T::upper_layer_ordinal>("upper_layer_ordinal"), field<&T::x_dbu>("x_dbu"), field<&T::y_dbu>("y_dbu"),
      field<&T::demand_count>("demand_count"), field<&T::capacity_count>("capacity_count"),
      field<&T::overflow_count>("overflow_count"));
};
template <>
struct quor_json::Describe<QUOR_RCS_T(PhysicalSyntheticRouteCongestionSummaryV0)> {
  using T = QUOR_RCS_T(PhysicalSyntheticRouteCongestionSummaryV0);
  static constexpr auto json = record<T>(
      "PhysicalSyntheticRouteCongestionSummaryV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::route_resource_accounting_sha256>("route_resource_accounting_sha256"),
      field<&T::route_tree_sha256>("route_tree_sha256"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::capacity_model_id>("capacity_model_id"), field<&T::scope_model_id>("scope_model_id"),
      field<&T::wire_span_count>("wire_span_count"), field<&T::via_site_count>("via_site_count"),
      field<&T::overflowed_wire_span_count>("overflowed_wire_span_count"),
      field<&T::overflowed_via_site_count>("overflowed_via_site_count"),
      field<&T::total_wire_overflow_count>("total_wire_overflow_count"),
      field<&T::total_via_overflow_count>("total_via_overflow_count"),
      field<&T::maximum_wire_demand_count>("maximum_wire_demand_count"),
      field<&T::maximum_via_demand_count>("maximum_via_demand_count"),
      field<&T::wire_hotspots_truncated>("wire_hotspots_truncated"),
      field<&T::via_hotspots_truncated>("via_hotspots_truncated"), field<&T::wire_hotspots>("wire_hotspots"),
      field<&T::via_hotspots>("via_hotspots"));
};

#undef QUOR_RCS_T
