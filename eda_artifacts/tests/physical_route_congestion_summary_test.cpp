// The route congestion summary: counts, maxima and the bounded hotspot
// heap (the worked ranking), the rules in their order and the cross-check
// against the accounting.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/physical_route_congestion_summary.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace ra = physical_route_resource_accounting;
namespace cs = physical_route_congestion_summary;
using Accounting = ra::PhysicalSyntheticRouteResourceAccountingV0;
using Summary = cs::PhysicalSyntheticRouteCongestionSummaryV0;

template <class T, class E>
std::string describe(const std::expected<T, E>& r) {
  return r ? "<ok>" : r.error().message();
}

cs::PhysicalRouteCongestionSummaryProducerV0 summary_producer() {
  return {std::string(cs::kSummaryProducerId), std::string(cs::kSummaryProducerVersion),
          std::string(cs::kSummaryAlgorithmId), std::string(cs::kSummaryAlgorithmVersion)};
}

ra::PhysicalSyntheticWireResourceAccountingV0 span(std::uint32_t track, std::uint32_t demand) {
  ra::PhysicalSyntheticWireResourceAccountingV0 w{"m1", 0, track, 0, 10, {}, demand, 1, demand - 1};
  for (std::uint32_t n = 0; n < demand; ++n) w.occupying_logic_nets.push_back(n);
  return w;
}
ra::PhysicalSyntheticViaResourceAccountingV0 site(std::int64_t x, std::uint32_t demand) {
  ra::PhysicalSyntheticViaResourceAccountingV0 v{"v12", 0, 1, x, 0, {}, demand, 1, demand - 1};
  for (std::uint32_t n = 0; n < demand; ++n) v.occupying_logic_nets.push_back(n);
  return v;
}

Accounting accounting(const std::vector<std::uint32_t>& wire_demands, const std::vector<std::uint32_t>& via_demands) {
  Accounting a;
  a.schema = std::string(ra::kRouteResourceAccountingSchemaV0);
  a.producer = {"p", "0.1.0", std::string(ra::kAccountingAlgorithmId), "0"};
  a.deterministic_seed = 11;
  a.route_tree_sha256 = std::string(64, 'b');
  a.route_demand_track_graph_sha256 = std::string(64, 'c');
  a.capacity_model_id = std::string(ra::kCapacityModelId);
  for (std::size_t i = 0; i < wire_demands.size(); ++i) a.wire_spans.push_back(span(static_cast<std::uint32_t>(i), wire_demands[i]));
  for (std::size_t i = 0; i < via_demands.size(); ++i) a.via_sites.push_back(site(static_cast<std::int64_t>(i), via_demands[i]));
  return a;
}

std::vector<std::uint64_t> ordinals(const Summary& s) {
  std::vector<std::uint64_t> out;
  for (const auto& h : s.wire_hotspots) out.push_back(h.source_record_ordinal);
  return out;
}

TEST(RouteCongestionSummary, RankingOfTheWorkedExample) {
  const Accounting a = accounting({1, 3, 2, 3, 1}, {2, 1});
  auto s = Summary::derive(a, summary_producer());
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->wire_span_count, 5u);
  EXPECT_EQ(s->overflowed_wire_span_count, 3u);
  EXPECT_EQ(s->total_wire_overflow_count, 5u);
  EXPECT_EQ(s->maximum_wire_demand_count, 3u);
  EXPECT_FALSE(s->wire_hotspots_truncated);
  EXPECT_EQ(ordinals(*s), (std::vector<std::uint64_t>{1, 3, 2}));
  EXPECT_EQ(s->via_hotspots.size(), 1u);
  EXPECT_EQ(s->route_resource_accounting_sha256, *a.content_sha256());
  EXPECT_EQ(s->deterministic_seed, 11u);
  auto bytes = s->canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find(R"("wire_hotspots_truncated":false,"via_hotspots_truncated":false,"wire_hotspots":[{"source_record_ordinal":1,"layer_id":"m1","layer_ordinal":0,"track_ordinal":1,"along_start_dbu":0,"along_end_dbu":10,"demand_count":3,"capacity_count":1,"overflow_count":2})"),
            std::string::npos);
  auto back = Summary::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->equals(*s));
  EXPECT_EQ(back->write_json(), *bytes);
  EXPECT_EQ(describe(back->validate_against_accounting(a)), "<ok>");
}

TEST(RouteCongestionSummary, EmptyAndUncongested) {
  auto empty = Summary::derive(accounting({}, {}), summary_producer());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->maximum_wire_demand_count, 0u);
  EXPECT_TRUE(empty->wire_hotspots.empty());
  auto calm = Summary::derive(accounting({1, 1}, {1}), summary_producer());
  ASSERT_TRUE(calm);
  EXPECT_EQ(calm->maximum_wire_demand_count, 1u);
  EXPECT_EQ(calm->maximum_via_demand_count, 1u);
  EXPECT_EQ(calm->total_wire_overflow_count, 0u);
}

TEST(RouteCongestionSummary, BoundedHeap) {
  std::vector<std::uint32_t> demands(5000, 2);
  auto s = Summary::derive(accounting(demands, {}), summary_producer());
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_TRUE(s->wire_hotspots_truncated);
  ASSERT_EQ(s->wire_hotspots.size(), 4096u);
  EXPECT_EQ(s->wire_hotspots.front().source_record_ordinal, 0u);
  EXPECT_EQ(s->wire_hotspots.back().source_record_ordinal, 4095u);
  EXPECT_EQ(s->total_wire_overflow_count, 5000u);
  // A larger overflow met after the heap is full evicts the worst kept entry.
  demands[4500] = 5;
  auto evicted = Summary::derive(accounting(demands, {}), summary_producer());
  ASSERT_TRUE(evicted);
  EXPECT_EQ(evicted->wire_hotspots.front().source_record_ordinal, 4500u);
  EXPECT_EQ(evicted->wire_hotspots.back().source_record_ordinal, 4094u);
  EXPECT_EQ(evicted->maximum_wire_demand_count, 5u);
  // Exactly 4096 overflowed spans: complete, not truncated.
  auto full = Summary::derive(accounting(std::vector<std::uint32_t>(4096, 2), {}), summary_producer());
  ASSERT_TRUE(full);
  EXPECT_FALSE(full->wire_hotspots_truncated);
  EXPECT_EQ(full->total_wire_overflow_count, 4096u);
}

TEST(RouteCongestionSummary, RulesInOrder) {
  const Summary base = *Summary::derive(accounting({1, 3, 2, 3, 1}, {2, 1, 3}), summary_producer());
  struct Case {
    const char* name;
    std::function<void(Summary&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"schema", [](Summary& s) { s.schema = "x"; }, "SchemaMismatch(x)"},
      {"one-character producer", [](Summary& s) { s.producer.id = "x", s.producer.version = "9"; }, "<ok>"},
      {"empty version", [](Summary& s) { s.producer.version.clear(); }, "InvalidIdentifier(producer.version)"},
      {"algorithm version 00", [](Summary& s) { s.producer.algorithm_version = "00"; }, "ProducerMismatch"},
      {"tree identity", [](Summary& s) { s.route_tree_sha256[0] = 'B'; }, "InvalidSha256(route_tree_sha256)"},
      {"capacity model", [](Summary& s) { s.capacity_model_id = "c"; }, "CapacityModelMismatch"},
      {"scope model", [](Summary& s) { s.scope_model_id = "s"; }, "ScopeModelMismatch"},
      {"counts overflow", [](Summary& s) { s.wire_span_count = UINT64_MAX; }, "ArithmeticOverflow"},
      {"too many records", [](Summary& s) { s.wire_span_count = 8388608 - 2; }, "InconsistentCounts"},
      {"records at the limit", [](Summary& s) { s.wire_span_count = 8388608 - 3; }, "<ok>"},
      {"more overflowed than spans", [](Summary& s) { s.overflowed_via_site_count = 4; }, "InconsistentCounts"},
      {"flag without truncation", [](Summary& s) { s.wire_hotspots_truncated = true; }, "InconsistentCounts"},
      {"list shorter than overflowed", [](Summary& s) { s.wire_hotspots.pop_back(); }, "InconsistentCounts"},
      {"total above the full list", [](Summary& s) { s.total_wire_overflow_count += 1; }, "InconsistentCounts"},
      {"maximum not the first", [](Summary& s) { s.maximum_wire_demand_count = 2; }, "InconsistentCounts"},
      {"first not the maximum",
       [](Summary& s) { std::swap(s.wire_hotspots[0], s.wire_hotspots[2]); }, "InconsistentCounts"},
      {"later entry out of order", [](Summary& s) { std::swap(s.wire_hotspots[1], s.wire_hotspots[2]); },
       "InvalidHotspot"},
      {"tie with descending ordinals", [](Summary& s) { std::swap(s.wire_hotspots[0], s.wire_hotspots[1]); },
       "InvalidHotspot"},
      {"layer id", [](Summary& s) { s.wire_hotspots[1].layer_id = "m 1"; },
       "InvalidIdentifier(wire_hotspots.layer_id)"},
      {"ordinal past the spans", [](Summary& s) { s.wire_hotspots[2].source_record_ordinal = 5; }, "InvalidHotspot"},
      {"ordinal twice", [](Summary& s) { s.wire_hotspots[1].source_record_ordinal = 1; }, "InvalidHotspot"},
      {"empty stretch", [](Summary& s) { s.wire_hotspots[2].along_end_dbu = 0; }, "InvalidHotspot"},
      {"start at -10^15", [](Summary& s) { s.wire_hotspots[2].along_start_dbu = -1000000000000000; }, "<ok>"},
      {"start past the bound", [](Summary& s) { s.wire_hotspots[2].along_start_dbu = INT64_MIN; }, "InvalidHotspot"},
      {"capacity 2", [](Summary& s) {
         s.wire_hotspots[2].demand_count = 3;
         s.wire_hotspots[2].capacity_count = 2;  // overflow 1 = demand - 2
       },
       "InvalidHotspot"},
      {"via rule", [](Summary& s) { s.via_hotspots[0].via_rule_id = ""; },
       "InvalidIdentifier(via_hotspots.via_rule_id)"},
      {"via from 65535", [](Summary& s) { s.via_hotspots[1].lower_layer_ordinal = 65535, s.via_hotspots[1].upper_layer_ordinal = 0; },
       "InvalidHotspot"},
      {"via y past the bound", [](Summary& s) { s.via_hotspots[1].y_dbu = 1000000000000001; }, "InvalidHotspot"},
  };
  for (const auto& c : cases) {
    Summary s = base;
    c.change(s);
    EXPECT_EQ(describe(s.validate()), c.expected) << c.name;
  }
  Summary none = *Summary::derive(accounting({1, 1}, {}), summary_producer());
  none.maximum_wire_demand_count = 2;
  EXPECT_EQ(describe(none.validate()), "InconsistentCounts");
  none.maximum_wire_demand_count = 0;
  EXPECT_EQ(describe(none.validate()), "InconsistentCounts");
}

TEST(RouteCongestionSummary, AgainstTheAccounting) {
  const Accounting a = accounting({1, 3, 2}, {});
  Summary s = *Summary::derive(a, summary_producer());
  Summary producer = s;
  producer.producer.id = "other";
  EXPECT_EQ(describe(producer.validate_against_accounting(a)), "<ok>");
  EXPECT_EQ(describe(s.validate_against_accounting(accounting({1, 3, 3}, {}))), "AccountingMismatch");
  Accounting broken = a;
  broken.capacity_model_id.clear();
  EXPECT_EQ(describe(s.validate_against_accounting(broken)), "ResourceAccounting(CapacityModelMismatch)");
  EXPECT_EQ(describe(Summary::derive(broken, summary_producer())), "ResourceAccounting(CapacityModelMismatch)");
  Summary seed = s;
  seed.deterministic_seed = 0;
  EXPECT_EQ(describe(seed.validate_against_accounting(a)), "AccountingMismatch");
}

}  // namespace
