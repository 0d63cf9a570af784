// The minimum-displacement legalization: the worked examples, the input
// checks in order, the budget, tampering and reading.
#include "eda_artifacts/physical_placement_legalization.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quor_eda_artifacts;
using Doc = PhysicalSyntheticPlacementLegalizationV0;
using Input = PhysicalSyntheticPlacementLegalizationInputV0;
using Placed = PhysicalSyntheticLegalizedPlacementV0;

PhysicalPlacementLegalizationProducerV0 producer() {
  return {"quor_physical_local_runner", "0.1.0", "bounded_minimum_displacement_grid_legalization", "0"};
}

std::string describe(const std::expected<Doc, PhysicalPlacementLegalizationError>& d) {
  return d ? "<ok>" : d.error().message();
}

// Instances and their targets, all at one origin.
Input input(DbuRectV0 core, std::uint64_t site, std::uint64_t row,
            std::vector<PhysicalSyntheticPlacementSeedInstanceV0> instances, DbuPointV0 origin = {0, 0}) {
  Input in{{core, site, row, std::move(instances)}, {}};
  for (const auto& i : in.grid.instances) in.targets.push_back({i.instance_id, origin});
  return in;
}

std::string unit_id(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "u%03d", i);
  return buf;
}

TEST(PhysicalPlacementLegalization, WorkedExample) {
  auto d = Doc::derive(input({0, 0, 40, 20}, 10, 10, {{"c", 1, 1}, {"a", 2, 1}, {"b", 1, 2}}), producer());
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(d->grid_columns, 4u);
  EXPECT_EQ(d->grid_rows, 2u);
  const std::vector<Placed> expected = {
      {"a", 1, 1, 0, {10, 0, 30, 10}, 10},
      {"b", 0, 0, 0, {0, 0, 10, 20}, 0},
      {"c", 2, 1, 1, {10, 10, 20, 20}, 20},
  };
  EXPECT_EQ(d->placements, expected);
  EXPECT_EQ(d->occupied_site_count, 5u);
  EXPECT_EQ(d->utilization_ppm, 625000u);
  EXPECT_EQ(d->placement_bounds, (DbuRectV0{0, 0, 30, 20}));
  EXPECT_EQ(d->zero_displacement_count, 1u);
  EXPECT_EQ(d->total_displacement_manhattan_dbu, 30u);
  EXPECT_EQ(d->max_displacement_manhattan_dbu, 20u);
  EXPECT_EQ(d->search_work_units, 26u);
}

TEST(PhysicalPlacementLegalization, TiesTargetsAndUtilization) {
  auto tie = Doc::derive(input({0, 0, 40, 10}, 10, 10, {{"a", 1, 1}}, {15, 0}), producer());
  ASSERT_TRUE(tie);
  EXPECT_EQ(tie->placements[0].bounds, (DbuRectV0{10, 0, 20, 10}));
  EXPECT_EQ(tie->search_work_units, 4u);
  EXPECT_EQ(tie->utilization_ppm, 250000u);
  // A target far outside the core: the whole distance counts.
  auto far = Doc::derive(input({0, 0, 40, 10}, 10, 10, {{"a", 1, 1}}, {-100, 50}), producer());
  ASSERT_TRUE(far);
  EXPECT_EQ(far->placements[0].bounds, (DbuRectV0{0, 0, 10, 10}));
  EXPECT_EQ(far->placements[0].displacement_manhattan_dbu, 150u);
  // A core 10 wide with sites of 3: three columns; 1 of 3 sites is 333333 ppm.
  auto third = Doc::derive(input({0, 0, 10, 3}, 3, 3, {{"a", 1, 1}}), producer());
  ASSERT_TRUE(third);
  EXPECT_EQ(third->grid_columns, 3u);
  EXPECT_EQ(third->utilization_ppm, 333333u);
  EXPECT_EQ(describe(Doc::derive(input({0, 0, 2, 3}, 3, 3, {{"a", 1, 1}}), producer())), "InvalidSiteGeometry");
  // Equal areas: taller first, then wider, then by id.
  auto order = Doc::derive(input({0, 0, 80, 80}, 10, 10, {{"w", 4, 1}, {"s", 2, 2}, {"t", 1, 4}}), producer());
  ASSERT_TRUE(order);
  EXPECT_EQ(order->placements[1].legalization_rank, 0u);  // t, 1 x 4
  EXPECT_EQ(order->placements[0].legalization_rank, 1u);  // s, 2 x 2
  EXPECT_EQ(order->placements[2].legalization_rank, 2u);  // w, 4 x 1
}

TEST(PhysicalPlacementLegalization, WorkBudget) {
  std::vector<PhysicalSyntheticPlacementSeedInstanceV0> units;
  for (int i = 0; i < 512; ++i) units.push_back({unit_id(i), 1, 1});
  auto full = Doc::derive(input({0, 0, 1280, 1280}, 10, 10, units), producer());
  ASSERT_TRUE(full) << full.error().message();
  EXPECT_EQ(full->search_work_units, 8388608u);
  EXPECT_EQ(describe(Doc::derive(input({0, 0, 1280, 1280}, 10, 10, {{"big", 64, 64}}), producer())),
            "SearchWorkExceeded");
  auto mid = Doc::derive(input({0, 0, 1280, 1280}, 10, 10, {{"mid", 16, 16}}), producer());
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->search_work_units, 3268864u);
}

TEST(PhysicalPlacementLegalization, InputChecksInOrder) {
  struct Case {
    const char* name;
    std::function<void(Input&, PhysicalPlacementLegalizationProducerV0&)> edit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"producer id", [](auto&, auto& p) { p.id = ""; }, "InvalidField(producer.id)"},
      {"algorithm version", [](auto&, auto& p) { p.algorithm_version = "0.1"; }, "UnsupportedProducerAlgorithm"},
      {"grid instance id", [](auto& in, auto&) { in.grid.instances[0].instance_id = "a b"; },
       "InvalidField(grid.instance_id)"},
      {"129-byte id", [](auto& in, auto&) { in.grid.instances[0].instance_id = std::string(129, 'a'); },
       "InvalidField(grid.instance_id)"},
      {"exactly the site count",
       [](auto& in, auto&) {
         in.grid.instances = {{"a", 2, 1}, {"b", 2, 1}};
         in.targets = {{"a", {0, 0}}, {"b", {0, 0}}};
       },
       "<ok>"},
      {"one site more",
       [](auto& in, auto&) {
         in.grid.instances = {{"a", 2, 1}, {"b", 2, 1}, {"c", 1, 1}};
         in.targets = {{"a", {0, 0}}, {"b", {0, 0}}, {"c", {0, 0}}};
       },
       "InsufficientSites"},
      {"target count", [](auto& in, auto&) { in.targets.clear(); }, "TargetCountMismatch"},
      {"target id", [](auto& in, auto&) { in.targets[0].instance_id = "+"; }, "InvalidField(target.instance_id)"},
      {"target beyond the bound", [](auto& in, auto&) { in.targets[0].tentative_origin.y = -1000000000000001; },
       "TargetOutOfRange(a)"},
      {"target naming another instance", [](auto& in, auto&) { in.targets[0].instance_id = "z"; },
       "TargetInstanceMismatch"},
      {"duplicate targets",
       [](auto& in, auto&) {
         in.grid.instances.push_back({"b", 1, 1});
         in.targets.push_back(in.targets[0]);
       },
       "DuplicateTargetId(a)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = input({0, 0, 40, 10}, 10, 10, {{"a", 1, 1}});
    auto p = producer();
    c.edit(in, p);
    EXPECT_EQ(describe(Doc::derive(in, p)), c.expected);
  }
  // Capacity is no promise of a fit.
  auto blocked = input({0, 0, 40, 10}, 10, 10, {{"a", 2, 1}, {"b", 2, 1}});
  blocked.targets[0].tentative_origin = {10, 0};
  EXPECT_EQ(describe(Doc::derive(blocked, producer())), "InstanceNotPlaceable(b)");
}

TEST(PhysicalPlacementLegalization, TamperingAndReading) {
  auto d = *Doc::derive(input({0, 0, 40, 20}, 10, 10, {{"c", 1, 1}, {"a", 2, 1}, {"b", 1, 2}}), producer());
  auto swapped = d;
  std::swap(swapped.input.targets[0], swapped.input.targets[1]);
  EXPECT_EQ(swapped.validate().error().kind, PhysicalPlacementLegalizationErrorKind::TargetsNotSorted);
  auto work = d;
  work.search_work_units = 25;
  EXPECT_EQ(work.validate().error().kind, PhysicalPlacementLegalizationErrorKind::DerivationMismatch);
  EXPECT_FALSE(work.canonical_json_bytes());

  auto bytes = *d.canonical_json_bytes();
  auto back = Doc::read_json(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->equals(d));
  EXPECT_EQ(*back->content_sha256(), quor_base::hash::sha256_hex(bytes));
  auto value = d.to_json_value();
  EXPECT_EQ(*Doc::read_json_value(value), d);
  auto extra = Doc::read_json(bytes.substr(0, bytes.size() - 1) + R"(,"extra":1})");
  EXPECT_EQ(extra.error().message.substr(0, 24), "unknown field `extra`, e");
  auto twelve = Doc::read_json(R"(["s",["i","v","a","0"],[[[0,0,1,1],1,1,[]],[]],1,1,[],0,0,[0,0,1,1],0,0,0])");
  EXPECT_EQ(twelve.error().message,
            "invalid length 12, expected struct PhysicalSyntheticPlacementLegalizationV0 with 13 elements");
  auto thirteen = Doc::read_json(R"(["s",["i","v","a","0"],[[[0,0,1,1],1,1,[]],[]],1,1,[],0,0,[0,0,1,1],0,0,0,0])");
  EXPECT_TRUE(thirteen);
}

}  // namespace
