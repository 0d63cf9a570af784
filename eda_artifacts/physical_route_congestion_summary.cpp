// The route congestion summary: its own rules in their fixed order, and
// its derivation from an accounting with bounded hotspot heaps.
#include "eda_artifacts/physical_route_congestion_summary.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_route_congestion_summary {

namespace {

using Error = PhysicalRouteCongestionSummaryError;
using Kind = PhysicalRouteCongestionSummaryErrorKind;
using Doc = PhysicalSyntheticRouteCongestionSummaryV0;
using Accounting = PhysicalSyntheticRouteResourceAccountingV0;
using WireHotspot = PhysicalSyntheticWireCongestionHotspotV0;
using ViaHotspot = PhysicalSyntheticViaCongestionHotspotV0;

constexpr std::uint64_t kRecordLimit = physical_route_resource_accounting::kRecordLimit;
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text), std::nullopt});
}
std::unexpected<Error> fail_accounting(PhysicalRouteResourceAccountingError e) {
  return std::unexpected(Error{Kind::ResourceAccounting, {}, std::move(e)});
}

// Does a rank before b: more overflow, then more demand, then the earlier record?
template <class H>
bool ranks_before(const H& a, const H& b) {
  if (a.overflow_count != b.overflow_count) return a.overflow_count > b.overflow_count;
  if (a.demand_count != b.demand_count) return a.demand_count > b.demand_count;
  return a.source_record_ordinal < b.source_record_ordinal;
}

// Step 9 of the rules for one kind.
template <class H>
SummaryResult<void> check_totals(std::uint64_t records, std::uint64_t overflowed, std::uint64_t total,
                                 std::uint32_t maximum, bool truncated, const std::vector<H>& list) {
  if (truncated != (overflowed > kHotspotLimit)) return fail(Kind::InconsistentCounts);
  if (list.size() != std::min<std::uint64_t>(overflowed, kHotspotLimit)) return fail(Kind::InconsistentCounts);
  std::uint64_t sum = 0;
  for (const auto& h : list) sum += h.overflow_count;  // at most 4096 entries of 32 bits: no overflow
  if (records == 0) {
    if (overflowed != 0 || total != 0 || maximum != 0) return fail(Kind::InconsistentCounts);
  } else if (overflowed == 0) {
    if (total != 0 || maximum != 1) return fail(Kind::InconsistentCounts);
  } else if (total < overflowed || maximum != list.front().demand_count || (truncated ? !(total > sum) : total != sum)) {
    return fail(Kind::InconsistentCounts);
  }
  return {};
}

// The checks every hotspot shares after its own text and coordinates.
template <class H>
SummaryResult<void> check_hotspot_counts(const std::vector<H>& list, std::size_t i) {
  const H& h = list[i];
  if (h.demand_count == 0 || h.capacity_count != 1 || h.overflow_count == 0 ||
      h.demand_count - h.capacity_count != h.overflow_count) {
    return fail(Kind::InvalidHotspot);
  }
  if (i > 0 && !ranks_before(list[i - 1], h)) return fail(Kind::InvalidHotspot);
  return {};
}

// The first 4096 candidates in ranking order, kept in a max-heap whose top
// is the worst kept; a tie with the top is dropped.
template <class H>
void offer(std::vector<H>& heap, H candidate) {
  if (heap.size() < kHotspotLimit) {
    heap.push_back(std::move(candidate));
    std::push_heap(heap.begin(), heap.end(), ranks_before<H>);
  } else if (ranks_before(candidate, heap.front())) {
    std::pop_heap(heap.begin(), heap.end(), ranks_before<H>);
    heap.back() = std::move(candidate);
    std::push_heap(heap.begin(), heap.end(), ranks_before<H>);
  }
}

template <class R>
SummaryResult<void> count(const std::vector<R>& records, std::uint64_t& overflowed, std::uint64_t& total,
                          std::uint32_t& maximum) {
  for (const auto& r : records) {
    maximum = std::max(maximum, r.demand_count);
    if (r.overflow_count == 0) continue;
    if (overflowed == std::numeric_limits<std::uint64_t>::max() ||
        total > std::numeric_limits<std::uint64_t>::max() - r.overflow_count) {
      return fail(Kind::ArithmeticOverflow);
    }
    ++overflowed;
    total += r.overflow_count;
  }
  return {};
}

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (resource_accounting) return out + "(" + resource_accounting->message() + ")";
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

SummaryResult<void> validate_wire_hotspots(const Doc& s) {
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < s.wire_hotspots.size(); ++i) {
    const WireHotspot& h = s.wire_hotspots[i];
    if (!detail::is_identifier(h.layer_id)) return fail(Kind::InvalidIdentifier, "wire_hotspots.layer_id");
    if (h.source_record_ordinal >= s.wire_span_count || !seen.insert(h.source_record_ordinal).second) {
      return fail(Kind::InvalidHotspot);
    }
    if (!detail::within_bound(h.along_start_dbu) || h.along_end_dbu == kInt64Min ||
        !(h.along_start_dbu < h.along_end_dbu) || !detail::within_bound(h.along_end_dbu)) {
      return fail(Kind::InvalidHotspot);
    }
    if (auto v = check_hotspot_counts(s.wire_hotspots, i); !v) return v;
  }
  return {};
}

SummaryResult<void> validate_via_hotspots(const Doc& s) {
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < s.via_hotspots.size(); ++i) {
    const ViaHotspot& h = s.via_hotspots[i];
    if (!detail::is_identifier(h.via_rule_id)) return fail(Kind::InvalidIdentifier, "via_hotspots.via_rule_id");
    if (h.source_record_ordinal >= s.via_site_count || !seen.insert(h.source_record_ordinal).second) {
      return fail(Kind::InvalidHotspot);
    }
    if (h.lower_layer_ordinal == 65535 || h.upper_layer_ordinal != h.lower_layer_ordinal + 1) {
      return fail(Kind::InvalidHotspot);
    }
    if (!detail::within_bound(h.x_dbu) || !detail::within_bound(h.y_dbu)) return fail(Kind::InvalidHotspot);
    if (auto v = check_hotspot_counts(s.via_hotspots, i); !v) return v;
  }
  return {};
}

SummaryResult<Doc> materialize_validated(const Accounting& a, PhysicalRouteCongestionSummaryProducerV0 producer) {
  Doc doc;
  if (auto v = count(a.wire_spans, doc.overflowed_wire_span_count, doc.total_wire_overflow_count,
                     doc.maximum_wire_demand_count);
      !v) {
    return std::unexpected(std::move(v.error()));
  }
  if (auto v = count(a.via_sites, doc.overflowed_via_site_count, doc.total_via_overflow_count,
                     doc.maximum_via_demand_count);
      !v) {
    return std::unexpected(std::move(v.error()));
  }
  doc.wire_hotspots.reserve(kHotspotLimit);
  for (std::size_t i = 0; i < a.wire_spans.size(); ++i) {
    const auto& w = a.wire_spans[i];
    if (w.overflow_count == 0) continue;
    offer(doc.wire_hotspots, WireHotspot{i, w.layer_id, w.layer_ordinal, w.track_ordinal, w.along_start_dbu,
                                         w.along_end_dbu, w.demand_count, w.capacity_count, w.overflow_count});
  }
  std::sort(doc.wire_hotspots.begin(), doc.wire_hotspots.end(), ranks_before<WireHotspot>);
  doc.via_hotspots.reserve(kHotspotLimit);
  for (std::size_t i = 0; i < a.via_sites.size(); ++i) {
    const auto& v = a.via_sites[i];
    if (v.overflow_count == 0) continue;
    offer(doc.via_hotspots, ViaHotspot{i, v.via_rule_id, v.lower_layer_ordinal, v.upper_layer_ordinal, v.x_dbu,
                                       v.y_dbu, v.demand_count, v.capacity_count, v.overflow_count});
  }
  std::sort(doc.via_hotspots.begin(), doc.via_hotspots.end(), ranks_before<ViaHotspot>);
  auto identity = a.content_sha256();
  if (!identity) return fail_accounting(std::move(identity.error()));
  doc.schema = std::string(kRouteCongestionSummarySchemaV0);
  doc.producer = std::move(producer);
  doc.deterministic_seed = a.deterministic_seed;
  doc.route_resource_accounting_sha256 = std::move(*identity);
  doc.route_tree_sha256 = a.route_tree_sha256;
  doc.route_demand_track_graph_sha256 = a.route_demand_track_graph_sha256;
  doc.capacity_model_id = a.capacity_model_id;
  doc.scope_model_id = std::string(kScopeModelId);
  doc.wire_span_count = a.wire_spans.size();
  doc.via_site_count = a.via_sites.size();
  doc.wire_hotspots_truncated = doc.overflowed_wire_span_count > kHotspotLimit;
  doc.via_hotspots_truncated = doc.overflowed_via_site_count > kHotspotLimit;
  return doc;
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
void Doc::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }

SummaryResult<void> Doc::validate() const {
  if (schema != kRouteCongestionSummarySchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (!detail::is_identifier(producer.id)) return fail(Kind::InvalidIdentifier, "producer.id");
  if (!detail::is_identifier(producer.version)) return fail(Kind::InvalidIdentifier, "producer.version");
  if (!detail::is_identifier(producer.algorithm_id)) return fail(Kind::InvalidIdentifier, "producer.algorithm_id");
  if (!detail::is_identifier(producer.algorithm_version)) {
    return fail(Kind::InvalidIdentifier, "producer.algorithm_version");
  }
  if (producer.algorithm_id != kSummaryAlgorithmId || producer.algorithm_version != kSummaryAlgorithmVersion) {
    return fail(Kind::ProducerMismatch);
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
  if (scope_model_id != kScopeModelId) return fail(Kind::ScopeModelMismatch);
  if (wire_span_count > std::numeric_limits<std::uint64_t>::max() - via_site_count) {
    return fail(Kind::ArithmeticOverflow);
  }
  if (wire_span_count + via_site_count > kRecordLimit) return fail(Kind::InconsistentCounts);
  if (overflowed_wire_span_count > wire_span_count || overflowed_via_site_count > via_site_count) {
    return fail(Kind::InconsistentCounts);
  }
  if (auto v = check_totals(wire_span_count, overflowed_wire_span_count, total_wire_overflow_count,
                            maximum_wire_demand_count, wire_hotspots_truncated, wire_hotspots);
      !v) {
    return v;
  }
  if (auto v = check_totals(via_site_count, overflowed_via_site_count, total_via_overflow_count,
                            maximum_via_demand_count, via_hotspots_truncated, via_hotspots);
      !v) {
    return v;
  }
  if (auto v = validate_wire_hotspots(*this); !v) return v;
  return validate_via_hotspots(*this);
}

SummaryResult<Doc> Doc::derive(const Accounting& a, PhysicalRouteCongestionSummaryProducerV0 producer) {
  if (auto v = a.validate(); !v) return fail_accounting(std::move(v.error()));
  auto doc = materialize_validated(a, std::move(producer));
  if (!doc) return doc;
  if (auto v = doc->validate(); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

SummaryResult<void> Doc::validate_against_accounting(const Accounting& a) const {
  if (auto v = validate(); !v) return v;
  if (auto v = a.validate(); !v) return fail_accounting(std::move(v.error()));
  auto again = materialize_validated(a, producer);
  if (!again) return std::unexpected(std::move(again.error()));
  if (*again != *this) return fail(Kind::AccountingMismatch);
  return {};
}

SummaryResult<std::string> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

SummaryResult<std::string> Doc::content_sha256() const {
  // The canonical bytes, hashed while they are written.
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::content_sha256(*this);
}

}  // namespace quor_eda_artifacts::physical_route_congestion_summary
