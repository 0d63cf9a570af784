#pragma once
// The route evidence closure "physical-synthetic-route-evidence-closure.v0":
// the last document of the route evidence chain. It names the closure
// stage's three inputs (track graph, route tree, resource accounting) by
// identity and embeds, whole, the congestion summary, the screening
// certificate and the centerline projection derived from them, bound to
// one another by recomputed identities and one seed.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_route_centerline_projection.hpp"
#include "eda_artifacts/physical_route_congestion_screening.hpp"
#include "eda_artifacts/physical_route_congestion_summary.hpp"
#include "eda_artifacts/physical_route_resource_accounting.hpp"

namespace quor_eda_artifacts::physical_route_evidence_closure {

inline constexpr std::string_view kRouteEvidenceClosureSchemaV0 = "physical-synthetic-route-evidence-closure.v0";
inline constexpr std::string_view kClosureProducerId = "quor_physical_route_evidence_closure";
inline constexpr std::string_view kClosureProducerVersion = "0.1.0";
inline constexpr std::string_view kClosureNumericPolicyId = "physical-synthetic-route-evidence-closure-exact.v0";

using physical_route_centerline_projection::PhysicalRouteCenterlineProjectionError;
using physical_route_centerline_projection::PhysicalSyntheticRouteCenterlineProjectionV0;
using physical_route_congestion_screening::PhysicalRouteCongestionScreeningError;
using physical_route_congestion_screening::PhysicalSyntheticRouteCongestionScreeningCertificateV0;
using physical_route_congestion_summary::PhysicalRouteCongestionSummaryError;
using physical_route_congestion_summary::PhysicalSyntheticRouteCongestionSummaryV0;
using physical_route_demand::PhysicalRouteDemandTrackGraphError;
using physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0;
using physical_route_resource_accounting::PhysicalRouteResourceAccountingError;
using physical_route_resource_accounting::PhysicalSyntheticRouteResourceAccountingV0;
using physical_route_tree::PhysicalRouteTreeError;
using physical_route_tree::PhysicalSyntheticRouteTreeV0;

struct PhysicalRouteEvidenceClosureProducerV0 {
  std::string id;
  std::string version;
  std::string numeric_policy_id;
  friend bool operator==(const PhysicalRouteEvidenceClosureProducerV0&,
                         const PhysicalRouteEvidenceClosureProducerV0&) = default;
};

enum class PhysicalRouteEvidenceClosureErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidIdentifier,
  InvalidSha256,
  CongestionSummary,
  CongestionScreening,
  CenterlineProjection,
  TrackGraph,
  RouteTree,
  ResourceAccounting,
  BindingMismatch,
  Serialization,
};

// `text`: schema, field path, key, binding label or writer message; an
// embedded document's or input's own failure in the matching optional.
struct PhysicalRouteEvidenceClosureError {
  PhysicalRouteEvidenceClosureErrorKind kind = PhysicalRouteEvidenceClosureErrorKind::SchemaMismatch;
  std::string text;
  std::optional<PhysicalRouteCongestionSummaryError> congestion_summary;
  std::optional<PhysicalRouteCongestionScreeningError> congestion_screening;
  std::optional<PhysicalRouteCenterlineProjectionError> centerline_projection;
  std::optional<PhysicalRouteDemandTrackGraphError> track_graph;
  std::optional<PhysicalRouteTreeError> route_tree;
  std::optional<PhysicalRouteResourceAccountingError> resource_accounting;

  std::string message() const;
  friend bool operator==(const PhysicalRouteEvidenceClosureError&, const PhysicalRouteEvidenceClosureError&) = default;
};

template <class T>
using ClosureResult = std::expected<T, PhysicalRouteEvidenceClosureError>;

struct PhysicalSyntheticRouteEvidenceClosureV0 {
  std::string schema;
  PhysicalRouteEvidenceClosureProducerV0 producer;
  std::string route_demand_track_graph_sha256;
  std::string route_tree_sha256;
  std::string route_resource_accounting_sha256;
  PhysicalSyntheticRouteCongestionSummaryV0 route_congestion_summary;
  PhysicalSyntheticRouteCongestionScreeningCertificateV0 route_congestion_screening_certificate;
  PhysicalSyntheticRouteCenterlineProjectionV0 route_centerline_projection;
  friend bool operator==(const PhysicalSyntheticRouteEvidenceClosureV0&,
                         const PhysicalSyntheticRouteEvidenceClosureV0&) = default;

  using Error = PhysicalRouteEvidenceClosureError;

  // Re-stamps the embedded producers and links, then validates.
  [[nodiscard]] static ClosureResult<PhysicalSyntheticRouteEvidenceClosureV0> close(
      std::string route_demand_track_graph_sha256, std::string route_tree_sha256,
      std::string route_resource_accounting_sha256, PhysicalSyntheticRouteCongestionSummaryV0 summary,
      PhysicalSyntheticRouteCongestionScreeningCertificateV0 certificate,
      PhysicalSyntheticRouteCenterlineProjectionV0 projection, PhysicalRouteEvidenceClosureProducerV0 producer);

  [[nodiscard]] static quor_json::Result<PhysicalSyntheticRouteEvidenceClosureV0> read_json(quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;

  [[nodiscard]] ClosureResult<void> validate() const;
  [[nodiscard]] ClosureResult<void> validate_against_inputs(
      const PhysicalSyntheticRouteDemandTrackGraphV0& track_graph, const PhysicalSyntheticRouteTreeV0& tree,
      const PhysicalSyntheticRouteResourceAccountingV0& accounting) const;
  [[nodiscard]] ClosureResult<std::string> canonical_json_bytes() const;
};

// The closure stage's producer block.
PhysicalRouteEvidenceClosureProducerV0 closure_producer();

}  // namespace quor_eda_artifacts::physical_route_evidence_closure

template <>
struct quor_base::EnumTable<quor_eda_artifacts::physical_route_evidence_closure::PhysicalRouteEvidenceClosureErrorKind> {
  static constexpr std::array<EnumRow, 11> rows{{
      {"SchemaMismatch", ""},
      {"InvalidIdentifier", ""},
      {"InvalidSha256", ""},
      {"CongestionSummary", ""},
      {"CongestionScreening", ""},
      {"CenterlineProjection", ""},
      {"TrackGraph", ""},
      {"RouteTree", ""},
      {"ResourceAccounting", ""},
      {"BindingMismatch", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_evidence_closure::PhysicalRouteEvidenceClosureProducerV0> {
  using T = quor_eda_artifacts::physical_route_evidence_closure::PhysicalRouteEvidenceClosureProducerV0;
  static constexpr auto json = record<T>("PhysicalRouteEvidenceClosureProducerV0", field<&T::id>("id"),
                                         field<&T::version>("version"),
                                         field<&T::numeric_policy_id>("numeric_policy_id"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_evidence_closure::PhysicalSyntheticRouteEvidenceClosureV0> {
  using T = quor_eda_artifacts::physical_route_evidence_closure::PhysicalSyntheticRouteEvidenceClosureV0;
  static constexpr auto json = record<T>(
      "PhysicalSyntheticRouteEvidenceClosureV0", field<&T::schema>("schema"), field<&T::producer>("producer"),
      field<&T::route_demand_track_graph_sha256>("route_demand_track_graph_sha256"),
      field<&T::route_tree_sha256>("route_tree_sha256"),
      field<&T::route_resource_accounting_sha256>("route_resource_accounting_sha256"),
      field<&T::route_congestion_summary>("route_congestion_summary"),
      field<&T::route_congestion_screening_certificate>("route_congestion_screening_certificate"),
      field<&T::route_centerline_projection>("route_centerline_projection"));
};
