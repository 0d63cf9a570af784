// The route congestion screening certificate: issued only for a clear
// summary, the prechecks before the summary's validation, the claim checks
// in their order and the cross-check by recomputation.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/physical_route_congestion_screening.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace ra = physical_route_resource_accounting;
namespace cs = physical_route_congestion_summary;
namespace sc = physical_route_congestion_screening;
using Summary = cs::PhysicalSyntheticRouteCongestionSummaryV0;
using Certificate = sc::PhysicalSyntheticRouteCongestionScreeningCertificateV0;

template <class T, class E>
std::string describe(const std::expected<T, E>& r) {
  return r ? "<ok>" : r.error().message();
}

Summary summary(std::uint32_t demand) {
  ra::PhysicalSyntheticRouteResourceAccountingV0 a;
  a.schema = std::string(ra::kRouteResourceAccountingSchemaV0);
  a.producer = {"p", "0.1.0", std::string(ra::kAccountingAlgorithmId), "0"};
  a.deterministic_seed = 5;
  a.route_tree_sha256 = std::string(64, 'b');
  a.route_demand_track_graph_sha256 = std::string(64, 'c');
  a.capacity_model_id = std::string(ra::kCapacityModelId);
  ra::PhysicalSyntheticWireResourceAccountingV0 w{"m1", 0, 0, 0, 10, {}, demand, 1, demand - 1};
  for (std::uint32_t n = 0; n < demand; ++n) w.occupying_logic_nets.push_back(n);
  a.wire_spans = {w};
  return *Summary::derive(a, {"quor_physical_route_congestion_summary", "0.1.0",
                              std::string(cs::kSummaryAlgorithmId), "0"});
}

TEST(RouteCongestionScreening, CertifiesAClearSummary) {
  const Summary s = summary(1);
  auto c = Certificate::certify(s, sc::screening_producer());
  ASSERT_TRUE(c) << c.error().message();
  EXPECT_EQ(c->screening_model_id, "synthetic-zero-overflow-no-truncation.v0");
  EXPECT_EQ(c->route_congestion_summary_sha256, *s.content_sha256());
  EXPECT_EQ(c->wire_span_count, 1u);
  EXPECT_EQ(c->maximum_wire_demand_count, 1u);
  EXPECT_EQ(c->deterministic_seed, 5u);
  auto bytes = c->canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"physical-synthetic-route-congestion-screening-certificate.v0","producer":{"id":"quor_physical_route_congestion_screening")"));
  auto back = Certificate::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->write_json(), *bytes);
  EXPECT_EQ(describe(back->validate_against_summary(s)), "<ok>");
  Certificate other = *c;
  other.producer.id = "closure";
  EXPECT_EQ(describe(other.validate_against_summary(s)), "<ok>");
  other.deterministic_seed = 6;
  EXPECT_EQ(describe(other.validate_against_summary(s)), "SummaryMismatch");
}

TEST(RouteCongestionScreening, RefusesACongestedSummaryFirst) {
  Summary congested = summary(3);
  EXPECT_EQ(describe(Certificate::certify(congested, sc::screening_producer())), "OverflowedWireSpans");
  // The congestion is reported before the summary's own validation runs.
  congested.schema = "broken";
  EXPECT_EQ(describe(Certificate::certify(congested, sc::screening_producer())), "OverflowedWireSpans");
  Summary retained = summary(1);
  retained.via_hotspots.push_back({0, "v", 0, 1, 0, 0, 2, 1, 1});
  EXPECT_EQ(describe(Certificate::certify(retained, sc::screening_producer())), "RetainedViaHotspots");
  Summary broken = summary(1);
  broken.scope_model_id = "x";
  EXPECT_EQ(describe(Certificate::certify(broken, sc::screening_producer())), "CongestionSummary(ScopeModelMismatch)");
  auto producer = sc::screening_producer();
  producer.algorithm_version = "00";
  EXPECT_EQ(describe(Certificate::certify(summary(1), producer)), "ProducerMismatch");
  producer.algorithm_version = "";
  EXPECT_EQ(describe(Certificate::certify(summary(1), producer)), "InvalidIdentifier(producer.algorithm_version)");
}

TEST(RouteCongestionScreening, RulesInOrder) {
  const Certificate base = *Certificate::certify(summary(1), sc::screening_producer());
  struct Case {
    const char* name;
    std::function<void(Certificate&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"schema", [](Certificate& c) { c.schema = "s"; }, "SchemaMismatch(s)"},
      {"id of 256", [](Certificate& c) { c.producer.id = std::string(256, 'i'); }, "<ok>"},
      {"id of 257", [](Certificate& c) { c.producer.id = std::string(257, 'i'); }, "InvalidIdentifier(producer.id)"},
      {"version with a space before the algorithm",
       [](Certificate& c) {
         c.producer.version = "0 1";
         c.producer.algorithm_id = "other";
       },
       "InvalidIdentifier(producer.version)"},
      {"two bad identities", [](Certificate& c) {
         c.route_tree_sha256[0] = 'A';
         c.route_resource_accounting_sha256.pop_back();
       },
       "InvalidSha256(route_resource_accounting_sha256)"},
      {"capacity model", [](Certificate& c) { c.capacity_model_id = "c"; }, "CapacityModelMismatch"},
      {"scope model", [](Certificate& c) { c.scope_model_id = "s"; }, "ScopeModelMismatch"},
      {"screening model", [](Certificate& c) { c.screening_model_id = "m"; }, "ScreeningModelMismatch"},
      {"overflowed vias before totals",
       [](Certificate& c) {
         c.full_overflowed_via_site_count = 1;
         c.total_wire_overflow_count = 1;
       },
       "OverflowedViaSites"},
      {"wire overflow", [](Certificate& c) { c.total_wire_overflow_count = 1; }, "WireOverflow"},
      {"via truncated", [](Certificate& c) { c.via_hotspots_truncated = true; }, "ViaHotspotsTruncated"},
      {"retained wires", [](Certificate& c) { c.retained_wire_hotspot_count = 1; }, "RetainedWireHotspots"},
      {"via demand 2", [](Certificate& c) { c.maximum_via_demand_count = 2; }, "DemandAboveUnitCapacity"},
      {"both demands 2",
       [](Certificate& c) {
         c.maximum_via_demand_count = 2;
         c.maximum_wire_demand_count = 2;
       },
       "DemandAboveUnitCapacity"},
  };
  for (const auto& c : cases) {
    Certificate cert = base;
    c.change(cert);
    EXPECT_EQ(describe(cert.validate()), c.expected) << c.name;
  }
  Certificate truncated = base;
  truncated.wire_hotspots_truncated = true;
  EXPECT_EQ(describe(truncated.validate_against_summary(summary(3))), "WireHotspotsTruncated");
  EXPECT_EQ(describe(base.validate_against_summary(summary(3))), "OverflowedWireSpans");
  EXPECT_FALSE(Certificate::read_json(std::string_view(R"({"schema":"s","maximum_wire_demand_count":4294967296})")));
}

}  // namespace
