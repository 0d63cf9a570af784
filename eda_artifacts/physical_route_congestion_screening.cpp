// The route congestion screening certificate: the claim checks, the
// summary prechecks, issuing and the cross-check by recomputation.
#include "eda_artifacts/physical_route_congestion_screening.hpp"

#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_route_congestion_screening {

namespace {

using Error = PhysicalRouteCongestionScreeningError;
using Kind = PhysicalRouteCongestionScreeningErrorKind;
using Doc = PhysicalSyntheticRouteCongestionScreeningCertificateV0;
using Summary = PhysicalSyntheticRouteCongestionSummaryV0;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text), std::nullopt});
}
std::unexpected<Error> fail_summary(PhysicalRouteCongestionSummaryError e) {
  return std::unexpected(Error{Kind::CongestionSummary, {}, std::move(e)});
}

// The eight congestion conditions shared by the claim and the prechecks.
ScreeningResult<void> check_clear(std::uint64_t overflowed_wires, std::uint64_t overflowed_vias, std::uint64_t wire_total,
                                  std::uint64_t via_total, bool wire_truncated, bool via_truncated,
                                  std::uint64_t wire_retained, std::uint64_t via_retained) {
  if (overflowed_wires != 0) return fail(Kind::OverflowedWireSpans);
  if (overflowed_vias != 0) return fail(Kind::OverflowedViaSites);
  if (wire_total != 0) return fail(Kind::WireOverflow);
  if (via_total != 0) return fail(Kind::ViaOverflow);
  if (wire_truncated) return fail(Kind::WireHotspotsTruncated);
  if (via_truncated) return fail(Kind::ViaHotspotsTruncated);
  if (wire_retained != 0) return fail(Kind::RetainedWireHotspots);
  if (via_retained != 0) return fail(Kind::RetainedViaHotspots);
  return {};
}

ScreeningResult<void> validate_certificate_claim(const Doc& c) {
  if (auto v = check_clear(c.full_overflowed_wire_span_count, c.full_overflowed_via_site_count,
                           c.total_wire_overflow_count, c.total_via_overflow_count, c.wire_hotspots_truncated,
                           c.via_hotspots_truncated, c.retained_wire_hotspot_count, c.retained_via_hotspot_count);
      !v) {
    return v;
  }
  if (c.maximum_wire_demand_count > 1 || c.maximum_via_demand_count > 1) return fail(Kind::DemandAboveUnitCapacity);
  return {};
}

ScreeningResult<void> summary_prechecks(const Summary& s) {
  return check_clear(s.overflowed_wire_span_count, s.overflowed_via_site_count, s.total_wire_overflow_count,
                     s.total_via_overflow_count, s.wire_hotspots_truncated, s.via_hotspots_truncated,
                     s.wire_hotspots.size(), s.via_hotspots.size());
}

ScreeningResult<Doc> materialize_validated(const Summary& s, PhysicalRouteCongestionScreeningProducerV0 producer) {
  auto identity = s.content_sha256();
  if (!identity) return fail_summary(std::move(identity.error()));
  Doc c;
  c.schema = std::string(kScreeningCertificateSchemaV0);
  c.producer = std::move(producer);
  c.deterministic_seed = s.deterministic_seed;
  c.route_congestion_summary_sha256 = std::move(*identity);
  c.route_resource_accounting_sha256 = s.route_resource_accounting_sha256;
  c.route_tree_sha256 = s.route_tree_sha256;
  c.route_demand_track_graph_sha256 = s.route_demand_track_graph_sha256;
  c.capacity_model_id = s.capacity_model_id;
  c.scope_model_id = s.scope_model_id;
  c.screening_model_id = std::string(kScreeningModelId);
  c.wire_span_count = s.wire_span_count;
  c.via_site_count = s.via_site_count;
  c.full_overflowed_wire_span_count = s.overflowed_wire_span_count;
  c.full_overflowed_via_site_count = s.overflowed_via_site_count;
  c.retained_wire_hotspot_count = s.wire_hotspots.size();
  c.retained_via_hotspot_count = s.via_hotspots.size();
  c.total_wire_overflow_count = s.total_wire_overflow_count;
  c.total_via_overflow_count = s.total_via_overflow_count;
  c.maximum_wire_demand_count = s.maximum_wire_demand_count;
  c.maximum_via_demand_count = s.maximum_via_demand_count;
  c.wire_hotspots_truncated = s.wire_hotspots_truncated;
  c.via_hotspots_truncated = s.via_hotspots_truncated;
  return c;
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (congestion_summary) return out + "(" + congestion_summary->message() + ")";
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

PhysicalRouteCongestionScreeningProducerV0 screening_producer() {
  return {std::string(kScreeningProducerId), std::string(kScreeningProducerVersion),
          std::string(kScreeningAlgorithmId), std::string(kScreeningAlgorithmVersion)};
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

ScreeningResult<void> Doc::validate() const {
  if (schema != kScreeningCertificateSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (!detail::is_identifier(producer.id)) return fail(Kind::InvalidIdentifier, "producer.id");
  if (!detail::is_identifier(producer.version)) return fail(Kind::InvalidIdentifier, "producer.version");
  if (!detail::is_identifier(producer.algorithm_id)) return fail(Kind::InvalidIdentifier, "producer.algorithm_id");
  if (!detail::is_identifier(producer.algorithm_version)) {
    return fail(Kind::InvalidIdentifier, "producer.algorithm_version");
  }
  if (producer.algorithm_id != kScreeningAlgorithmId || producer.algorithm_version != kScreeningAlgorithmVersion) {
    return fail(Kind::ProducerMismatch);
  }
  if (!detail::is_digest(route_congestion_summary_sha256)) {
    return fail(Kind::InvalidSha256, "route_congestion_summary_sha256");
  }
  if (!detail::is_digest(route_resource_accounting_sha256)) {
    return fail(Kind::InvalidSha256, "route_resource_accounting_sha256");
  }
  if (!detail::is_digest(route_tree_sha256)) return fail(Kind::InvalidSha256, "route_tree_sha256");
  if (!detail::is_digest(route_demand_track_graph_sha256)) {
    return fail(Kind::InvalidSha256, "route_demand_track_graph_sha256");
  }
  if (capacity_model_id != physical_route_resource_accounting::kCapacityModelId) {
    return fail(Kind::CapacityModelMismatch);
  }
  if (scope_model_id != physical_route_congestion_summary::kScopeModelId) return fail(Kind::ScopeModelMismatch);
  if (screening_model_id != kScreeningModelId) return fail(Kind::ScreeningModelMismatch);
  return validate_certificate_claim(*this);
}

ScreeningResult<Doc> Doc::certify(const Summary& s, PhysicalRouteCongestionScreeningProducerV0 producer) {
  if (auto v = summary_prechecks(s); !v) return std::unexpected(std::move(v.error()));
  if (auto v = s.validate(); !v) return fail_summary(std::move(v.error()));
  auto c = materialize_validated(s, std::move(producer));
  if (!c) return c;
  if (auto v = c->validate(); !v) return std::unexpected(std::move(v.error()));
  return c;
}

ScreeningResult<void> Doc::validate_against_summary(const Summary& s) const {
  if (auto v = validate(); !v) return v;
  if (auto v = summary_prechecks(s); !v) return v;
  if (auto v = s.validate(); !v) return fail_summary(std::move(v.error()));
  auto again = materialize_validated(s, producer);
  if (!again) return std::unexpected(std::move(again.error()));
  if (*again != *this) return fail(Kind::SummaryMismatch);
  return {};
}

ScreeningResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

ScreeningResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_route_congestion_screening
