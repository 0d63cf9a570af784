#pragma once
// The route congestion screening certificate
// "physical-synthetic-route-congestion-screening-certificate.v0": the
// statement that a route congestion summary shows no congestion at all
// under the unit-capacity model (no overflow, no truncated or retained
// hotspot list, no resource demanded twice). Issued only by `certify`,
// which refuses a congested summary with the first condition that fails.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_route_congestion_summary.hpp"

namespace quor_eda_artifacts::physical_route_congestion_screening {

inline constexpr std::string_view kScreeningCertificateSchemaV0 =
    "physical-synthetic-route-congestion-screening-certificate.v0";
inline constexpr std::string_view kScreeningAlgorithmId = "synthetic_zero_overflow_route_congestion_screening";
inline constexpr std::string_view kScreeningAlgorithmVersion = "0";
inline constexpr std::string_view kScreeningProducerId = "quor_physical_route_congestion_screening";
inline constexpr std::string_view kScreeningProducerVersion = "0.1.0";
inline constexpr std::string_view kScreeningModelId = "synthetic-zero-overflow-no-truncation.v0";

using physical_route_congestion_summary::PhysicalRouteCongestionSummaryError;
using physical_route_congestion_summary::PhysicalSyntheticRouteCongestionSummaryV0;

struct PhysicalRouteCongestionScreeningProducerV0 {
  std::string id;
  std::string version;
  std::string algorithm_id;
  std::string algorithm_version;
  friend bool operator==(const PhysicalRouteCongestionScreeningProducerV0&,
                         const PhysicalRouteCongestionScreeningProducerV0&) = default;
};

enum class PhysicalRouteCongestionScreeningErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidIdentifier,
  InvalidSha256,
  ProducerMismatch,
  CapacityModelMismatch,
  ScopeModelMismatch,
  ScreeningModelMismatch,
  OverflowedWireSpans,
  OverflowedViaSites,
  WireOverflow,
  ViaOverflow,
  WireHotspotsTruncated,
  ViaHotspotsTruncated,
  RetainedWireHotspots,
  RetainedViaHotspots,
  DemandAboveUnitCapacity,
  SummaryMismatch,
  CongestionSummary,
  Serialization,
};

// `text`: schema, field path, key or writer message; the summary's own
// failure in `congestion_summary`.
struct PhysicalRouteCongestionScreeningError {
  PhysicalRouteCongestionScreeningErrorKind kind = PhysicalRouteCongestionScreeningErrorKind::SchemaMismatch;
  std::string text;
  std::optional<PhysicalRouteCongestionSummaryError> congestion_summary;

  std::string message() const;
  friend bool operator==(const PhysicalRouteCongestionScreeningError&,
                         const PhysicalRouteCongestionScreeningError&) = default;
};

template <class T>
using ScreeningResult = std::expected<T, PhysicalRouteCongestionScreeningError>;

struct PhysicalSyntheticRouteCongestionScreeningCertificateV0 {
  std::string schema;
  PhysicalRouteCongestionScreeningProducerV0 producer;
  std::uint64_t deterministic_seed = 0;
  std::string route_congestion_summary_sha256;
  std::string route_resource_accounting_sha256;
  std::string route_tree_sha256;
  std::string route_demand_track_graph_sha256;
  std::string capacity_model_id;
  std::string scope_model_id;
  std::string screening_model_id;
  std::uint64_t wire_span_count = 0;
  std::uint64_t via_site_count = 0;
  std::uint64_t full_overflowed_wire_span_count = 0;
  std::uint64_t full_overflowed_via_site_count = 0;
  std::uint64_t retained_wire_hotspot_count = 0;
  std::uint64_t retained_via_hotspot_count = 0;
  std::uint64_t total_wire_overflow_count = 0;
  std::uint64_t total_via_overflow_count = 0;
  std::uint32_t maximum_wire_demand_count = 0;
  std::uint32_t maximum_via_demand_count = 0;
  bool wire_hotspots_truncated = false;
  bool via_hotspots_truncated = false;
  friend bool operator==(const PhysicalSyntheticRouteCongestionScreeningCertificateV0&,
                         const PhysicalSyntheticRouteCongestionScreeningCertificateV0&) = default;

  using Error = PhysicalRouteCongestionScreeningError;

  // Prechecks the summary for congestion, validates it, then issues.
  [[nodiscard]] static ScreeningResult<PhysicalSyntheticRouteCongestionScreeningCertificateV0> certify(
      const PhysicalSyntheticRouteCongestionSummaryV0& summary, PhysicalRouteCongestionScreeningProducerV0 producer);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticRouteCongestionScreeningCertificateV0> read_json(
      quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;
  bool equals(const PhysicalSyntheticRouteCongestionScreeningCertificateV0& other) const { return *this == other; }

  [[nodiscard]] ScreeningResult<void> validate() const;
  [[nodiscard]] ScreeningResult<void> validate_against_summary(
      const PhysicalSyntheticRouteCongestionSummaryV0& summary) const;
  [[nodiscard]] ScreeningResult<std::string> canonical_json_bytes() const;
  [[nodiscard]] ScreeningResult<std::string> content_sha256() const;
};

// The producer block of the screening stage.
PhysicalRouteCongestionScreeningProducerV0 screening_producer();

}  // namespace quor_eda_artifacts::physical_route_congestion_screening

template <>
struct quor_base::EnumTable<
    quor_eda_artifacts::physical_route_congestion_screening::PhysicalRouteCongestionScreeningErrorKind> {
  static constexpr std::array<EnumRow, 19> rows{{
      {"SchemaMismatch", ""},
      {"InvalidIdentifier", ""},
      {"InvalidSha256", ""},
      {"ProducerMismatch", ""},
      {"CapacityModelMismatch", ""},
      {"ScopeModelMismatch", ""},
      {"ScreeningModelMismatch", ""},
      {"OverflowedWireSpans", ""},
      {"OverflowedViaSites", ""},
      {"WireOverflow", ""},
      {"ViaOverflow", ""},
      {"WireHotspotsTruncated", ""},
      {"ViaHotspotsTruncated", ""},
      {"RetainedWireHotspots", ""},
      {"RetainedViaHotspots", ""},
      {"DemandAboveUnitCapacity", ""},
      {"SummaryMismatch", ""},
      {"CongestionSummary", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_congestion_screening::PhysicalRouteCongestionScreeningProducerV0> {
  using T = quor_eda_artifacts::physical_route_congestion_screening::PhysicalRouteCongestionScreeningProducerV0;
  static constexpr auto json =
      record<T>("PhysicalRouteCongestionScreeningProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<
    quor_eda_artifacts::physical_route_congestion_screening::PhysicalSyntheticRouteCongestionScreeningCertificateV0> {
  using T = quor_eda_artifacts::physical_route_congestion_screening::PhysicalSyntheticRouteCongestionScreeningCertificateV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticRouteCongestionScreeningCertificateV0",
      field<&T::schema>("schema"),
      field<&T::producer>("producer"),
      field<&T::deterministic_seed>("deterministic_seed"),
      field<&T::route_congestion_summary_sha256>("route_congestion_summary_sha256"),
      field<&T::route_resource_accounting_sha256>("route_resource_accounting_sha256"),
      field<&T::route_tree_sha256>("route_tree_sha256"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::capacity_model_id>("capacity_model_id"),
      field<&T::scope_model_id>("scope_model_id"),
      field<&T::screening_model_id>("screening_model_id"),
      field<&T::wire_span_count>("wire_span_count"),
      field<&T::via_site_count>("via_site_count"),
      field<&T::full_overflowed_wire_span_count>("full_overflowed_wire_span_count"),
      field<&T::full_overflowed_via_site_count>("full_overflowed_via_site_count"),
      field<&T::retained_wire_hotspot_count>("retained_wire_hotspot_count"),
      field<&T::retained_via_hotspot_count>("retained_via_hotspot_count"),
      field<&T::total_wire_overflow_count>("total_wire_overflow_count"),
      field<&T::total_via_overflow_count>("total_via_overflow_count"),
      field<&T::maximum_wire_demand_count>("maximum_wire_demand_count"),
      field<&T::maximum_via_demand_count>("maximum_via_demand_count"),
      field<&T::wire_hotspots_truncated>("wire_hotspots_truncated"),
      field<&T::via_hotspots_truncated>("via_hotspots_truncated"));
};
