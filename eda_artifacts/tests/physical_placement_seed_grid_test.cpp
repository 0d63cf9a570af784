// The center-out seed grid: the worked examples, every input check in its
// order, the work budget at its limit, tampering and round trips.
#include "eda_artifacts/physical_placement_seed_grid.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quor_eda_artifacts;
using Doc = PhysicalSyntheticPlacementSeedGridV0;
using Input = PhysicalSyntheticPlacementSeedGridInputV0;
using Seed = PhysicalSyntheticPlacementSeedV0;

PhysicalPlacementSeedGridProducerV0 producer() {
  return {"quor_physical_local_runner", "0.1.0", "bounded_center_out_grid_placement_seed", "0"};
}

Input input(DbuRectV0 core, std::uint64_t site, std::uint64_t row,
            std::vector<PhysicalSyntheticPlacementSeedInstanceV0> instances) {
  return {core, site, row, std::move(instances)};
}

std::string describe(const std::expected<Doc, PhysicalPlacementSeedGridError>& d) {
  return d ? "<ok>" : d.error().message();
}

std::string unit_id(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "u%03d", i);
  return buf;
}

TEST(PhysicalPlacementSeedGrid, OneInstanceLandsInTheMiddle) {
  auto d = Doc::derive(input({0, 0, 30, 30}, 10, 10, {{"a", 1, 1}}), producer());
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(d->grid_columns, 3u);
  EXPECT_EQ(d->grid_rows, 3u);
  ASSERT_EQ(d->placements.size(), 1u);
  EXPECT_EQ(d->placements[0], (Seed{"a", 0, 1, 1, {10, 10, 20, 20}}));
  EXPECT_EQ(d->total_center_distance_x2_dbu, 0u);
  EXPECT_EQ(d->search_work_units, 9u);
  EXPECT_EQ(d->occupied_site_count, 1u);
  EXPECT_EQ(d->utilization_ppm, 111111u);
  EXPECT_EQ(*d->canonical_json_bytes(),
            R"({"schema":"physical-synthetic-placement-seed-grid.v0","producer":{"id":"quor_physical_local_runner","version":"0.1.0","algorithm_id":"bounded_center_out_grid_placement_seed","algorithm_version":"0"},)"
            R"("input":{"core":{"x_min":0,"y_min":0,"x_max":30,"y_max":30},"site_width_dbu":10,"row_height_dbu":10,"instances":[{"instance_id":"a","width_sites":1,"height_rows":1}]},)"
            R"("grid_columns":3,"grid_rows":3,"placements":[{"instance_id":"a","placement_rank":0,"site_column":1,"site_row":1,"bounds":{"x_min":10,"y_min":10,"x_max":20,"y_max":20}}],)"
            R"("occupied_site_count":1,"utilization_ppm":111111,"placement_bounds":{"x_min":10,"y_min":10,"x_max":20,"y_max":20},"total_center_distance_x2_dbu":0,"search_work_units":9})");
}

TEST(PhysicalPlacementSeedGrid, WorkedExamples) {
  struct Case {
    const char* name;
    Input in;
    std::vector<Seed> placements;
    std::uint64_t distance, work;
    std::uint32_t ppm;
    DbuRectV0 bounds;
  };
  const std::vector<Case> cases = {
      {"a second instance ties and takes the lowest row",
       input({0, 0, 30, 30}, 10, 10, {{"b", 1, 1}, {"a", 1, 1}}),
       {{"a", 0, 1, 1, {10, 10, 20, 20}}, {"b", 1, 1, 0, {10, 0, 20, 10}}},
       20, 18, 222222, {10, 0, 20, 20}},
      {"a strip narrower than a site holds none", input({0, 0, 25, 10}, 10, 10, {{"a", 1, 1}}),
       {{"a", 0, 1, 0, {10, 0, 20, 10}}}, 5, 2, 500000, {10, 0, 20, 10}},
      {"larger first", input({0, 0, 40, 20}, 10, 10, {{"a", 1, 1}, {"z", 2, 2}}),
       {{"a", 1, 0, 0, {0, 0, 10, 10}}, {"z", 0, 1, 0, {10, 0, 30, 20}}}, 40, 3 * 4 + 8, 625000, {0, 0, 30, 20}},
      {"negative coordinates", input({-30, -30, 30, 30}, 20, 20, {{"m", 1, 1}, {"n", 2, 1}}),
       {{"m", 1, 1, 0, {-10, -30, 10, -10}}, {"n", 0, 0, 1, {-30, -10, 10, 10}}}, 60, 21, 333333,
       {-30, -30, 10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Doc::derive(c.in, producer());
    ASSERT_TRUE(d) << d.error().message();
    EXPECT_EQ(d->placements, c.placements);
    EXPECT_EQ(d->total_center_distance_x2_dbu, c.distance);
    EXPECT_EQ(d->search_work_units, c.work);
    EXPECT_EQ(d->utilization_ppm, c.ppm);
    EXPECT_EQ(d->placement_bounds, c.bounds);
    // Recorded instances are sorted by id.
    EXPECT_TRUE(std::is_sorted(d->input.instances.begin(), d->input.instances.end(),
                               [](const auto& a, const auto& b) { return a.instance_id < b.instance_id; }));
  }
}

TEST(PhysicalPlacementSeedGrid, WorkBudgetExactlyReachedAndExceeded) {
  std::vector<PhysicalSyntheticPlacementSeedInstanceV0> units;
  for (int i = 0; i < 512; ++i) units.push_back({unit_id(i), 1, 1});
  auto d = Doc::derive(input({0, 0, 1280, 1280}, 10, 10, units), producer());
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(d->search_work_units, 8388608u);
  EXPECT_EQ(d->utilization_ppm, 31250u);
  auto tall = Doc::derive(input({0, 0, 10, 163840}, 10, 10, {{"t", 1, 8192}}), producer());
  EXPECT_EQ(describe(tall), "SearchWorkExceeded");
}

TEST(PhysicalPlacementSeedGrid, InputChecksInOrder) {
  struct Case {
    const char* name;
    std::function<void(Input&, PhysicalPlacementSeedGridProducerV0&)> edit;
    std::string expected;
  };
  const std::string id128(128, 'i');
  const std::vector<Case> cases = {
      {"producer id", [](auto&, auto& p) { p.id = "a b"; }, "InvalidField(producer.id)"},
      {"producer version", [](auto&, auto& p) { p.version = "0+1"; }, "InvalidField(producer.version)"},
      {"algorithm version 1", [](auto&, auto& p) { p.algorithm_version = "1"; }, "UnsupportedProducerAlgorithm"},
      {"algorithm id off by one character", [](auto&, auto& p) { p.algorithm_id.back() = 'e'; },
       "UnsupportedProducerAlgorithm"},
      {"any other producer", [](auto&, auto& p) { p.id = "x"; p.version = "9"; }, "<ok>"},
      {"flat core", [](auto& in, auto&) { in.core.x_max = in.core.x_min; }, "InvalidCore"},
      {"core beyond the bound", [](auto& in, auto&) { in.core.x_max = 1000000000000001; }, "InvalidCore"},
      {"zero site width", [](auto& in, auto&) { in.site_width_dbu = 0; }, "InvalidSiteGeometry"},
      {"core narrower than a site", [](auto& in, auto&) { in.site_width_dbu = 50; }, "InvalidSiteGeometry"},
      {"no instance", [](auto& in, auto&) { in.instances.clear(); }, "EmptyInstances"},
      {"513 instances", [](auto& in, auto&) { in.instances.resize(513, in.instances[0]); }, "TooManyInstances"},
      {"id of 128 bytes", [&](auto& in, auto&) { in.instances[0].instance_id = id128; }, "<ok>"},
      {"id of 129 bytes", [&](auto& in, auto&) { in.instances[0].instance_id = id128 + "i"; },
       "InvalidField(instance_id)"},
      {"id with a space", [](auto& in, auto&) { in.instances[0].instance_id = "a b"; }, "InvalidField(instance_id)"},
      {"zero width", [](auto& in, auto&) { in.instances[0].width_sites = 0; }, "InstanceDoesNotFit(a)"},
      {"duplicate ids", [](auto& in, auto&) { in.instances.push_back(in.instances[0]); }, "DuplicateInstanceId(a)"},
      {"wider than the grid", [](auto& in, auto&) { in.instances[0].width_sites = 4; }, "InstanceDoesNotFit(a)"},
      {"more area than sites", [](auto& in, auto&) { in.instances.push_back({"b", 3, 3}); }, "InsufficientSites"},
      {"16384 sites", [](auto& in, auto&) { in.core = {0, 0, 1280, 1280}; }, "<ok>"},
      {"16385 sites", [](auto& in, auto&) { in.core = {0, 0, 163850, 10}; }, "GridTooLarge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = input({0, 0, 30, 30}, 10, 10, {{"a", 1, 1}});
    auto p = producer();
    c.edit(in, p);
    EXPECT_EQ(describe(Doc::derive(in, p)), c.expected);
  }
  auto in = input({0, 0, 50, 10}, 10, 10, {{"p", 3, 1}, {"q", 2, 1}});
  EXPECT_EQ(describe(Doc::derive(in, producer())), "InstanceNotPlaceable(q)");
}

TEST(PhysicalPlacementSeedGrid, TamperingFailsValidation) {
  auto d = *Doc::derive(input({0, 0, 40, 20}, 10, 10, {{"a", 1, 1}, {"z", 2, 2}}), producer());
  struct Case {
    const char* name;
    std::function<void(Doc&)> edit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a seed coordinate", [](Doc& x) { x.placements[0].bounds.x_max += 1; }, "DerivationMismatch"},
      {"the work units", [](Doc& x) { x.search_work_units += 1; }, "DerivationMismatch"},
      {"the grid rows", [](Doc& x) { x.grid_rows = 3; }, "DerivationMismatch"},
      {"a rank", [](Doc& x) { std::swap(x.placements[0].placement_rank, x.placements[1].placement_rank); },
       "DerivationMismatch"},
      {"the schema", [](Doc& x) { x.schema = "physical-synthetic-placement-seed-grid.v1"; },
       "SchemaMismatch(physical-synthetic-placement-seed-grid.v1)"},
      {"instances out of order", [](Doc& x) { std::swap(x.input.instances[0], x.input.instances[1]); },
       "InstancesNotSorted"},
      {"another well-formed producer", [](Doc& x) { x.producer.id = "other"; x.producer.version = "2"; }, "<ok>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto x = d;
    c.edit(x);
    auto v = x.validate();
    EXPECT_EQ(v ? std::string("<ok>") : v.error().message(), c.expected);
    EXPECT_EQ(x.canonical_json_bytes().has_value(), c.expected == "<ok>");
  }
}

TEST(PhysicalPlacementSeedGrid, ReadBackAndIdentity) {
  auto d = *Doc::derive(input({0, 0, 40, 20}, 10, 10, {{"z", 2, 2}, {"a", 1, 1}}), producer());
  auto bytes = *d.canonical_json_bytes();
  auto back = Doc::read_json(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->equals(d));
  EXPECT_EQ(*back->canonical_json_bytes(), bytes);
  EXPECT_EQ(*back->content_sha256(), quor_base::hash::sha256_hex(bytes));
  auto from_value = Doc::read_json_value(d.to_json_value());
  ASSERT_TRUE(from_value);
  EXPECT_EQ(*from_value, d);
  EXPECT_EQ(Input::read_json(d.input.write_json())->equals(d.input), true);
  auto short_array = Doc::read_json(R"(["s"])");
  EXPECT_EQ(short_array.error().message,
            "invalid length 1, expected struct PhysicalSyntheticPlacementSeedGridV0 with 11 elements");
  auto instance = quor_json::read<PhysicalSyntheticPlacementSeedInstanceV0>(R"(["a",1])");
  EXPECT_EQ(instance.error().message,
            "invalid length 2, expected struct PhysicalSyntheticPlacementSeedInstanceV0 with 3 elements");
  EXPECT_EQ(physical_placement_seed_grid::enclosing_bounds({}).error().kind,
            PhysicalPlacementSeedGridErrorKind::EmptyInstances);
}

}  // namespace
