// The route evidence closure: closing the derived documents with
// re-stamped producers and links, the bindings in their fixed order and
// the re-verification against the three inputs.
#include "eda_artifacts/physical_route_evidence_closure.hpp"

#include "base/text/text.hpp"
#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_route_evidence_closure {

namespace {

using Error = PhysicalRouteEvidenceClosureError;
using Kind = PhysicalRouteEvidenceClosureErrorKind;
using Doc = PhysicalSyntheticRouteEvidenceClosureV0;
namespace cs = physical_route_congestion_summary;
namespace sc = physical_route_congestion_screening;
namespace cp = physical_route_centerline_projection;

Error make(Kind kind, std::string_view text = {}) {
  return Error{kind, std::string(text), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}
std::unexpected<Error> fail(Kind kind, std::string_view text = {}) { return std::unexpected(make(kind, text)); }
std::unexpected<Error> fail_summary(PhysicalRouteCongestionSummaryError inner) {
  Error e = make(Kind::CongestionSummary);
  e.congestion_summary = std::move(inner);
  return std::unexpected(std::move(e));
}
std::unexpected<Error> fail_screening(PhysicalRouteCongestionScreeningError inner) {
  Error e = make(Kind::CongestionScreening);
  e.congestion_screening = std::move(inner);
  return std::unexpected(std::move(e));
}
std::unexpected<Error> fail_projection(PhysicalRouteCenterlineProjectionError inner) {
  Error e = make(Kind::CenterlineProjection);
  e.centerline_projection = std::move(inner);
  return std::unexpected(std::move(e));
}

// Letters, digits and "+-._", 1 to 256 bytes.
bool is_closure_identifier(std::string_view s) { return quor_base::text::is_contract_identifier(s, 256, "+-._"); }

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (congestion_summary) return out + "(" + congestion_summary->message() + ")";
  if (congestion_screening) return out + "(" + congestion_screening->message() + ")";
  if (centerline_projection) return out + "(" + centerline_projection->message() + ")";
  if (track_graph) return out + "(" + track_graph->message() + ")";
  if (route_tree) return out + "(" + route_tree->message() + ")";
  if (resource_accounting) return out + "(" + resource_accounting->message() + ")";
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

PhysicalRouteEvidenceClosureProducerV0 closure_producer() {
  return {std::string(kClosureProducerId), std::string(kClosureProducerVersion), std::string(kClosureNumericPolicyId)};
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

ClosureResult<Doc> Doc::close(std::string graph_sha, std::string tree_sha, std::string accounting_sha,
                              PhysicalSyntheticRouteCongestionSummaryV0 summary,
                              PhysicalSyntheticRouteCongestionScreeningCertificateV0 certificate,
                              PhysicalSyntheticRouteCenterlineProjectionV0 projection,
                              PhysicalRouteEvidenceClosureProducerV0 producer) {
  const std::string version = producer.version;
  summary.producer = {std::string(cs::kSummaryProducerId), version, std::string(cs::kSummaryAlgorithmId),
                      std::string(cs::kSummaryAlgorithmVersion)};
  auto summary_sha = summary.content_sha256();
  if (!summary_sha) return fail_summary(std::move(summary_sha.error()));
  certificate.producer = {std::string(sc::kScreeningProducerId), version, std::string(sc::kScreeningAlgorithmId),
                          std::string(sc::kScreeningAlgorithmVersion)};
  certificate.route_congestion_summary_sha256 = *summary_sha;
  if (auto v = certificate.validate_against_summary(summary); !v) return fail_screening(std::move(v.error()));
  auto certificate_sha = certificate.content_sha256();
  if (!certificate_sha) return fail_screening(std::move(certificate_sha.error()));
  projection.producer = {std::string(cp::kCenterlineProducerId), version, std::string(cp::kCenterlineAlgorithmId),
                         std::string(cp::kCenterlineAlgorithmVersion)};
  projection.route_congestion_summary_sha256 = std::move(*summary_sha);
  projection.route_congestion_screening_certificate_sha256 = std::move(*certificate_sha);
  Doc doc{std::string(kRouteEvidenceClosureSchemaV0),
          std::move(producer),
          std::move(graph_sha),
          std::move(tree_sha),
          std::move(accounting_sha),
          std::move(summary),
          std::move(certificate),
          std::move(projection)};
  if (auto v = doc.validate(); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

ClosureResult<void> Doc::validate() const {
  if (schema != kRouteEvidenceClosureSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (!is_closure_identifier(producer.id)) return fail(Kind::InvalidIdentifier, "producer.id");
  if (!is_closure_identifier(producer.version)) return fail(Kind::InvalidIdentifier, "producer.version");
  if (!is_closure_identifier(producer.numeric_policy_id)) {
    return fail(Kind::InvalidIdentifier, "producer.numeric_policy_id");
  }
  if (!detail::is_digest(route_demand_track_graph_sha256)) {
    return fail(Kind::InvalidSha256, "route_demand_track_graph_sha256");
  }
  if (!detail::is_digest(route_tree_sha256)) return fail(Kind::InvalidSha256, "route_tree_sha256");
  if (!detail::is_digest(route_resource_accounting_sha256)) {
    return fail(Kind::InvalidSha256, "route_resource_accounting_sha256");
  }
  const auto& s = route_congestion_summary;
  const auto& c = route_congestion_screening_certificate;
  const auto& p = route_centerline_projection;
  auto summary_bytes = s.canonical_json_bytes();
  if (!summary_bytes) return fail_summary(std::move(summary_bytes.error()));
  if (auto v = c.validate_against_summary(s); !v) return fail_screening(std::move(v.error()));
  auto certificate_bytes = c.canonical_json_bytes();
  if (!certificate_bytes) return fail_screening(std::move(certificate_bytes.error()));
  if (auto v = p.canonical_json_bytes(); !v) return fail_projection(std::move(v.error()));
  const std::string summary_sha = hash_bytes(*summary_bytes);
  const std::string certificate_sha = hash_bytes(*certificate_bytes);
  if (s.route_resource_accounting_sha256 != route_resource_accounting_sha256 ||
      c.route_resource_accounting_sha256 != route_resource_accounting_sha256) {
    return fail(Kind::BindingMismatch, "route_resource_accounting");
  }
  if (s.route_tree_sha256 != route_tree_sha256 || c.route_tree_sha256 != route_tree_sha256 ||
      p.route_tree_sha256 != route_tree_sha256) {
    return fail(Kind::BindingMismatch, "route_tree");
  }
  if (s.route_demand_track_graph_sha256 != route_demand_track_graph_sha256 ||
      c.route_demand_track_graph_sha256 != route_demand_track_graph_sha256 ||
      p.route_demand_track_graph_sha256 != route_demand_track_graph_sha256) {
    return fail(Kind::BindingMismatch, "route_demand_track_graph");
  }
  if (c.route_congestion_summary_sha256 != summary_sha || p.route_congestion_summary_sha256 != summary_sha) {
    return fail(Kind::BindingMismatch, "route_congestion_summary");
  }
  if (p.route_congestion_screening_certificate_sha256 != certificate_sha) {
    return fail(Kind::BindingMismatch, "route_congestion_screening_certificate");
  }
  if (c.deterministic_seed != s.deterministic_seed || p.deterministic_seed != s.deterministic_seed) {
    return fail(Kind::BindingMismatch, "deterministic_seed");
  }
  return {};
}

ClosureResult<void> Doc::validate_against_inputs(const PhysicalSyntheticRouteDemandTrackGraphV0& g,
                                                 const PhysicalSyntheticRouteTreeV0& t,
                                                 const PhysicalSyntheticRouteResourceAccountingV0& a) const {
  if (auto v = validate(); !v) return v;
  auto graph_sha = g.content_sha256();
  if (!graph_sha) {
    Error e = make(Kind::TrackGraph);
    e.track_graph = std::move(graph_sha.error());
    return std::unexpected(std::move(e));
  }
  auto tree_sha = t.content_sha256();
  if (!tree_sha) {
    Error e = make(Kind::RouteTree);
    e.route_tree = std::move(tree_sha.error());
    return std::unexpected(std::move(e));
  }
  auto accounting_sha = a.content_sha256();
  if (!accounting_sha) {
    Error e = make(Kind::ResourceAccounting);
    e.resource_accounting = std::move(accounting_sha.error());
    return std::unexpected(std::move(e));
  }
  if (*graph_sha != route_demand_track_graph_sha256 || *tree_sha != route_tree_sha256 ||
      *accounting_sha != route_resource_accounting_sha256) {
    return fail(Kind::BindingMismatch, "source_inputs");
  }
  if (auto v = route_congestion_summary.validate_against_accounting(a); !v) return fail_summary(std::move(v.error()));
  if (auto v = route_congestion_screening_certificate.validate_against_summary(route_congestion_summary); !v) {
    return fail_screening(std::move(v.error()));
  }
  if (auto v = route_centerline_projection.validate_against_inputs(g, t, route_congestion_summary,
                                                                   route_congestion_screening_certificate);
      !v) {
    return fail_projection(std::move(v.error()));
  }
  return {};
}

ClosureResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

}  // namespace quor_eda_artifacts::physical_route_evidence_closure
