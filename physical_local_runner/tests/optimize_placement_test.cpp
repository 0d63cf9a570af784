// The standard-cell local-search placer: the exact document of a search whose
// single move is a tie that the seed decides, the admission checks in their
// order, the objective, the budget, and the strict input reader.
#include "physical_local_runner/optimize_placement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace pr = quor_physical_local_runner;
namespace ea = quor_eda_artifacts;
using pr::PhysicalOptimizePlacementError;
using pr::PhysicalOptimizePlacementInputV1;
using pr::PhysicalOptimizePlacementV1;
using Error = PhysicalOptimizePlacementError;
using Kind = pr::PhysicalOptimizePlacementCellKindV1;
using quor_testing::run_program;

namespace {

// Three unit cells on a 3 x 3 grid and one net b-c. The seed grid puts a in
// the middle, b below it and c left of it (20 apart). Moving b to (0, 0) or
// c to (0, 0) each halve the net at a displacement of 10 with equal row
// density: an exact tie of the objective that the seeded hash breaks.
std::string tie_input(int seed, bool shuffled = false) {
  const std::string cells =
      shuffled ? R"([{"instance_id":"c","kind":"standard_cell","width_sites":1,"height_rows":1},["a","standard_cell",1,1],{"height_rows":1,"width_sites":1,"kind":{"standard_cell":null},"instance_id":"b"}])"
               : R"([{"instance_id":"a","kind":"standard_cell","width_sites":1,"height_rows":1},{"instance_id":"b","kind":"standard_cell","width_sites":1,"height_rows":1},{"instance_id":"c","kind":"standard_cell","width_sites":1,"height_rows":1}])";
  return R"({"core":{"x_min":0,"y_min":0,"x_max":30,"y_max":30},"site_width_dbu":10,"row_height_dbu":10,"deterministic_seed":)" +
         std::to_string(seed) + R"(,"max_candidate_evaluations":100,"cells":)" + cells +
         R"(,"nets":[{"net_id":"n","cell_ids":)" + (shuffled ? R"(["c","b"])" : R"(["b","c"])") +
         R"(}],"constraints":[]})";
}

std::string normalized_input(int seed) {
  return R"({"core":{"x_min":0,"y_min":0,"x_max":30,"y_max":30},"site_width_dbu":10,"row_height_dbu":10,"deterministic_seed":)" +
         std::to_string(seed) +
         R"(,"max_candidate_evaluations":100,"cells":[{"instance_id":"a","kind":"standard_cell","width_sites":1,"height_rows":1},{"instance_id":"b","kind":"standard_cell","width_sites":1,"height_rows":1},{"instance_id":"c","kind":"standard_cell","width_sites":1,"height_rows":1}],"nets":[{"net_id":"n","cell_ids":["b","c"]}],"technology":null,"constraints":[]})";
}

struct Origin {
  std::int64_t x, y;
};

// The identities of the three placement documents behind a result, derived
// here independently of the placer.
struct StageHashes {
  std::string seed_grid, initial, final;
};
StageHashes stage_hashes(const std::vector<std::pair<std::string, Origin>>& final_origins) {
  ea::PhysicalSyntheticPlacementSeedGridInputV0 grid{{0, 0, 30, 30}, 10, 10, {{"a", 1, 1}, {"b", 1, 1}, {"c", 1, 1}}};
  auto seed = ea::PhysicalSyntheticPlacementSeedGridV0::derive(
      grid, {"quor_physical_optimize_placement", "0.1.0", "bounded_center_out_grid_placement_seed", "0"});
  EXPECT_TRUE(seed.has_value());
  const ea::PhysicalPlacementLegalizationProducerV0 legalizer{"quor_physical_optimize_placement", "0.1.0",
                                                              "bounded_minimum_displacement_grid_legalization", "0"};
  std::vector<ea::PhysicalSyntheticPlacementLegalizationTargetV0> targets;
  for (const auto& p : seed->placements) targets.push_back({p.instance_id, {p.bounds.x_min, p.bounds.y_min}});
  auto initial = ea::PhysicalSyntheticPlacementLegalizationV0::derive({grid, targets}, legalizer);
  std::vector<ea::PhysicalSyntheticPlacementLegalizationTargetV0> moved;
  for (const auto& [id, o] : final_origins) moved.push_back({id, {o.x, o.y}});
  auto final = ea::PhysicalSyntheticPlacementLegalizationV0::derive({grid, moved}, legalizer);
  EXPECT_TRUE(initial.has_value() && final.has_value());
  return {*seed->content_sha256(), *initial->content_sha256(), *final->content_sha256()};
}

std::string placement(const char* id, Origin before, Origin after, std::uint64_t moved) {
  auto point = [](Origin o) { return R"({"x":)" + std::to_string(o.x) + R"(,"y":)" + std::to_string(o.y) + "}"; };
  return R"({"instance_id":")" + std::string(id) + R"(","initial_origin":)" + point(before) +
         R"(,"optimized_origin":)" + point(after) + R"(,"bounds":{"x_min":)" + std::to_string(after.x) +
         R"(,"y_min":)" + std::to_string(after.y) + R"(,"x_max":)" + std::to_string(after.x + 10) + R"(,"y_max":)" +
         std::to_string(after.y + 10) + R"(},"displacement_manhattan_dbu":)" + std::to_string(moved) + "}";
}

std::string expected_document(int seed) {
  // Seed 0 moves b onto (0, 0); seed 1 moves c there instead.
  const Origin a{10, 10}, b{10, 0}, c{0, 10}, corner{0, 0};
  const bool move_b = seed == 0;
  const Origin b_final = move_b ? corner : b;
  const Origin c_final = move_b ? c : corner;
  const StageHashes h = stage_hashes({{"a", a}, {"b", b_final}, {"c", c_final}});
  return R"({"schema":"tessavirn.physical.optimize-placement.v1","algorithm_id":"bounded_deterministic_standard_cell_local_search","algorithm_version":"1","scope":"bounded_small_single_height_standard_cell_two_pin_subset",)"
         R"("objective_order":["legality_violation_count","overlap_site_count","total_hpwl_dbu","total_displacement_manhattan_dbu","maximum_row_density_ppm"],)"
         R"("authority":{"bounded_partial_optimizer":true,"production_optimizer":false,"macro_placement":false,"multi_height_placement":false,"technology_aware":false,"constraint_aware":false,"timing_authority":false,"signoff_authority":false},)"
         R"("requested_input_sha256":")" +
         quor_base::hash::sha256_hex(normalized_input(seed)) + R"(","input":)" + normalized_input(seed) +
         R"(,"initial_metrics":{"legality_violation_count":0,"overlap_site_count":0,"total_hpwl_dbu":20,"total_displacement_manhattan_dbu":0,"maximum_row_density_ppm":666666},)"
         R"("final_metrics":{"legality_violation_count":0,"overlap_site_count":0,"total_hpwl_dbu":10,"total_displacement_manhattan_dbu":10,"maximum_row_density_ppm":666666},)"
         R"("placements":[)" +
         placement("a", a, a, 0) + "," + placement("b", b, b_final, move_b ? 10 : 0) + "," +
         placement("c", c, c_final, move_b ? 0 : 10) +
         // Two passes of 3 cells x 8 other positions; the second finds nothing.
         R"(],"candidate_evaluations":48,"accepted_moves":1,"termination_reason":"lexicographic_local_optimum",)"
         R"("provenance":{"engine":"physical","engine_version":"0.1.0","implementation":"quor_physical_local_runner","deterministic":true,"network_used":false,"external_process_used":false,)"
         R"("seed_grid_schema":"physical-synthetic-placement-seed-grid.v0","seed_grid_content_sha256":")" +
         h.seed_grid +
         R"(","legalizer_schema":"physical-synthetic-placement-legalization.v0","initial_legalization_content_sha256":")" +
         h.initial + R"(","final_legalization_content_sha256":")" + h.final +
         R"(","hpwl_route_primitive_schema":"tessavirn.physical.local-two-pin-manhattan-route.v0","hpwl_terminal_model":"cell_lower_left_origin"}})";
}

PhysicalOptimizePlacementInputV1 read_input(const std::string& text) {
  auto in = PhysicalOptimizePlacementInputV1::read_json(text);
  EXPECT_TRUE(in.has_value()) << (in ? "" : in.error().describe());
  return *in;
}

// A valid input to break one rule at a time: 4 x 2 sites, two cells, one net.
PhysicalOptimizePlacementInputV1 small() {
  PhysicalOptimizePlacementInputV1 in;
  in.core = {0, 0, 40, 20};
  in.site_width_dbu = 10;
  in.row_height_dbu = 10;
  in.max_candidate_evaluations = 1000;
  in.cells = {{"a", Kind::StandardCell, 1, 1}, {"b", Kind::StandardCell, 1, 1}};
  in.nets = {{"n", {"a", "b"}}};
  return in;
}

}  // namespace

TEST(OptimizePlacement, TheSeedDecidesATieOfTheObjective) {
  for (int seed : {0, 1}) {
    SCOPED_TRACE(seed);
    auto r = run_program("quor-physical-runner", {"optimize-placement"}, tie_input(seed));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected_document(seed) + "\n");
  }
}

TEST(OptimizePlacement, InputOrderNeverMatters) {
  auto plain = PhysicalOptimizePlacementV1::derive(read_input(tie_input(1)), "0.1.0");
  auto shuffled = PhysicalOptimizePlacementV1::derive(read_input(tie_input(1, true)), "0.1.0");
  ASSERT_TRUE(plain && shuffled);
  EXPECT_EQ(*plain->canonical_json_bytes(), *shuffled->canonical_json_bytes());
  EXPECT_EQ(*plain->canonical_json_bytes(), expected_document(1));
}

TEST(OptimizePlacement, AdmissionChecksInTheirOrder) {
  struct Case {
    const char* name;
    void (*edit)(PhysicalOptimizePlacementInputV1&);
    Error error;
  };
  const std::vector<Case> cases = {
      {"empty technology", [](auto& in) { in.technology = ""; }, Error::TechnologyNotSupported},
      {"technology before a broken core",
       [](auto& in) {
         in.technology = "t";
         in.core.x_max = 0;
       },
       Error::TechnologyNotSupported},
      {"one constraint", [](auto& in) { in.constraints = {"c"}; }, Error::ConstraintsNotSupported},
      {"flat core", [](auto& in) { in.core.x_max = in.core.x_min; }, Error::InvalidCoreGrid},
      {"width not whole sites", [](auto& in) { in.core.x_max = 45; }, Error::InvalidCoreGrid},
      {"zero row height", [](auto& in) { in.row_height_dbu = 0; }, Error::InvalidCoreGrid},
      {"4097 sites",
       [](auto& in) {
         in.core = {0, 0, 4097, 1};
         in.site_width_dbu = 1;
         in.row_height_dbu = 1;
       },
       Error::GridSiteCountOutOfRange},
      {"no cells", [](auto& in) { in.cells.clear(); }, Error::CellCountOutOfRange},
      {"no nets", [](auto& in) { in.nets.clear(); }, Error::NetCountOutOfRange},
      {"zero budget", [](auto& in) { in.max_candidate_evaluations = 0; }, Error::CandidateBudgetOutOfRange},
      {"budget 50001", [](auto& in) { in.max_candidate_evaluations = 50001; }, Error::CandidateBudgetOutOfRange},
      {"id with a plus", [](auto& in) { in.cells[0].instance_id = "a+"; }, Error::InvalidIdentifier},
      {"id with a space", [](auto& in) { in.cells[0].instance_id = "a b"; }, Error::InvalidIdentifier},
      {"129-byte id", [](auto& in) { in.cells[0].instance_id = std::string(129, 'a'); }, Error::InvalidIdentifier},
      {"duplicate cell", [](auto& in) { in.cells[1].instance_id = "a"; }, Error::DuplicateCellId},
      {"macro", [](auto& in) { in.cells[1].kind = Kind::Macro; }, Error::UnsupportedCellKind},
      {"two rows high", [](auto& in) { in.cells[1].height_rows = 2; }, Error::UnsupportedCellHeight},
      {"zero width", [](auto& in) { in.cells[1].width_sites = 0; }, Error::CellWidthOutOfRange},
      {"wider than the grid", [](auto& in) { in.cells[1].width_sites = 5; }, Error::CellWidthOutOfRange},
      {"width 9",
       [](auto& in) {
         in.core.x_max = 100;
         in.cells[1].width_sites = 9;
       },
       Error::CellWidthOutOfRange},
      {"more width than sites",
       [](auto& in) { in.cells = {{"a", Kind::StandardCell, 4, 1}, {"b", Kind::StandardCell, 4, 1},
                                  {"c", Kind::StandardCell, 1, 1}}; },
       Error::InsufficientSiteCapacity},
      {"bad net id", [](auto& in) { in.nets[0].net_id = ""; }, Error::InvalidIdentifier},
      {"duplicate net", [](auto& in) { in.nets.push_back(in.nets[0]); }, Error::DuplicateNetId},
      {"net on one cell", [](auto& in) { in.nets[0].cell_ids = {"a", "a"}; }, Error::InvalidNetEndpoints},
      {"net to an unknown cell", [](auto& in) { in.nets[0].cell_ids = {"a", "z"}; }, Error::InvalidNetEndpoints},
      // Whether widths that fill the grid exactly fit row by row is the seed
      // grid's call.
      {"exactly full but fragmented",
       [](auto& in) {
         in.cells = {{"a", Kind::StandardCell, 3, 1}, {"b", Kind::StandardCell, 3, 1},
                     {"c", Kind::StandardCell, 2, 1}};
       },
       Error::SeedGridFailed},
      {"coordinates beyond the seed grid's range",
       [](auto& in) {
         in.core = {-2000000000000000, 0, -1999999999999960, 20};
       },
       Error::SeedGridFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicalOptimizePlacementInputV1 in = small();
    c.edit(in);
    auto doc = PhysicalOptimizePlacementV1::derive(std::move(in), "0.1.0");
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), c.error) << quor_base::enum_name(doc.error());
  }
  // The limits themselves pass: 4096 sites, a budget of 50000, width 8.
  PhysicalOptimizePlacementInputV1 edge = small();
  edge.core = {0, 0, 64, 64};
  edge.site_width_dbu = 1;
  edge.row_height_dbu = 1;
  edge.max_candidate_evaluations = 50000;
  edge.cells[1].width_sites = 8;
  EXPECT_TRUE(PhysicalOptimizePlacementV1::derive(std::move(edge), "0.1.0").has_value());
}

TEST(OptimizePlacement, ABudgetOfOneEndsAfterOneEvaluation) {
  PhysicalOptimizePlacementInputV1 in = read_input(tie_input(0));
  in.max_candidate_evaluations = 1;
  auto doc = PhysicalOptimizePlacementV1::derive(std::move(in), "0.1.0");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->candidate_evaluations, 1u);
  EXPECT_LE(doc->accepted_moves, 1u);
  EXPECT_EQ(doc->termination_reason, "candidate_evaluation_budget_exhausted");
  // Exactly the 48 evaluations the search needs also exhaust the budget.
  PhysicalOptimizePlacementInputV1 exact = read_input(tie_input(0));
  exact.max_candidate_evaluations = 48;
  auto tight = PhysicalOptimizePlacementV1::derive(std::move(exact), "0.1.0");
  ASSERT_TRUE(tight.has_value());
  EXPECT_EQ(tight->candidate_evaluations, 48u);
  EXPECT_EQ(tight->accepted_moves, 1u);
  EXPECT_EQ(tight->termination_reason, "candidate_evaluation_budget_exhausted");
}

TEST(OptimizePlacement, AnOptimalSeedIsKept) {
  // Two adjacent cells on 4 x 2 sites: no move shortens the net, so the
  // first pass evaluates the 7 other positions of each and stops.
  auto doc = PhysicalOptimizePlacementV1::derive(small(), "0.1.0");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->candidate_evaluations, 14u);
  EXPECT_EQ(doc->accepted_moves, 0u);
  EXPECT_EQ(doc->final_metrics, doc->initial_metrics);
  EXPECT_EQ(doc->initial_metrics.total_displacement_manhattan_dbu, 0u);
  EXPECT_EQ(doc->termination_reason, "lexicographic_local_optimum");
  for (const auto& p : doc->placements) {
    EXPECT_EQ(p.displacement_manhattan_dbu, 0u);
    EXPECT_EQ(p.bounds.x_max - p.bounds.x_min, 10);
    EXPECT_EQ(p.bounds.y_max - p.bounds.y_min, 10);
  }
}

TEST(OptimizePlacement, ObjectiveTerms) {
  using pr::WorkingPlacement;
  PhysicalOptimizePlacementInputV1 in = small();
  in.core = {0, 0, 70, 20};  // 7 columns, 2 rows
  in.cells = {{"a", Kind::StandardCell, 2, 1}, {"b", Kind::StandardCell, 2, 1}, {"c", Kind::StandardCell, 1, 1},
              {"d", Kind::StandardCell, 1, 1}, {"e", Kind::StandardCell, 1, 1}};
  in.nets = {{"n1", {"a", "b"}}, {"n2", {"c", "d"}}};
  const std::vector<WorkingPlacement> initial = {
      {"a", 2, 0, 0}, {"b", 2, 2, 0}, {"c", 1, 0, 1}, {"d", 1, 1, 1}, {"e", 1, 2, 1}};
  auto base = pr::optimize_placement::metrics(in, initial, initial, 7, 2);
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(*base, (pr::PhysicalOptimizePlacementMetricsV1{0, 0, 30, 0, 571428}));

  // Two width-2 cells on the same start overlap on 2 sites; three unit cells
  // on one site count once; c and d sharing an origin add no length.
  std::vector<WorkingPlacement> stacked = {
      {"a", 2, 0, 0}, {"b", 2, 0, 0}, {"c", 1, 6, 1}, {"d", 1, 6, 1}, {"e", 1, 6, 1}};
  auto m = pr::optimize_placement::metrics(in, stacked, initial, 7, 2);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->overlap_site_count, 3u);
  EXPECT_EQ(m->total_hpwl_dbu, 0u);
  EXPECT_EQ(m->total_displacement_manhattan_dbu, 20u + 60u + 50u + 40u);
  EXPECT_EQ(m->maximum_row_density_ppm, 571428u);  // 4 of 7 sites

  // Row equal to rows, or column + width one past the grid: a violation that
  // adds no occupancy and no row width.
  std::vector<WorkingPlacement> outside = {
      {"a", 2, 6, 0}, {"b", 2, 0, 2}, {"c", 1, 0, 1}, {"d", 1, 1, 1}, {"e", 1, 2, 1}};
  auto v = pr::optimize_placement::metrics(in, outside, initial, 7, 2);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->legality_violation_count, 2u);
  EXPECT_EQ(v->overlap_site_count, 0u);
  EXPECT_EQ(v->maximum_row_density_ppm, 428571u);  // 3 of 7 sites in row 1

  // A full row is 1000000.
  std::vector<WorkingPlacement> full = {
      {"a", 2, 0, 0}, {"b", 2, 2, 0}, {"c", 1, 4, 0}, {"d", 1, 5, 0}, {"e", 1, 6, 0}};
  EXPECT_EQ(pr::optimize_placement::metrics(in, full, initial, 7, 2)->maximum_row_density_ppm, 1000000u);

  // Wirelength decides before displacement and density.
  EXPECT_TRUE(pr::objective_less({0, 0, 99, 900, 1000000}, {0, 0, 100, 50, 500000}));
  EXPECT_FALSE(pr::objective_less({0, 0, 100, 50, 500000}, {0, 0, 99, 900, 1000000}));
  EXPECT_FALSE(pr::objective_less({0, 1, 0, 0, 0}, {0, 0, 99, 900, 1000000}));
}

TEST(OptimizePlacement, TieHashCoversIdColumnAndRow) {
  // FNV-1a over "b", then 00 00 00 00 twice, from the basis XOR the seed.
  std::uint64_t h = 0xcbf29ce484222325ULL ^ 7;
  for (unsigned char byte : std::string("b") + std::string(8, '\0')) h = (h ^ byte) * 0x100000001b3ULL;
  EXPECT_EQ(pr::optimize_placement::candidate_tie_hash(7, "b", 0, 0), h);
  EXPECT_NE(pr::optimize_placement::candidate_tie_hash(7, "b", 1, 0),
            pr::optimize_placement::candidate_tie_hash(7, "b", 0, 1));
  // Column and row are little-endian: column 1 is the byte 01 first.
  std::uint64_t g = 0xcbf29ce484222325ULL;
  for (unsigned char byte : std::string("b") + std::string("\x01\0\0\0\0\0\0\0", 8)) g = (g ^ byte) * 0x100000001b3ULL;
  EXPECT_EQ(pr::optimize_placement::candidate_tie_hash(0, "b", 1, 0), g);
}

TEST(OptimizePlacement, ReaderIsStrict) {
  const std::string object = tie_input(0);
  const PhysicalOptimizePlacementInputV1 expected = read_input(object);
  // The nine-value array form and reordered keys read the same record; an
  // absent technology and null read alike.
  EXPECT_EQ(read_input(R"([[0,0,30,30],10,10,0,100,[["a","standard_cell",1,1],["b","standard_cell",1,1],["c","standard_cell",1,1]],[["n",["b","c"]]],null,[]])"),
            expected);
  EXPECT_EQ(read_input(R"({"constraints":[],"technology":null,"nets":[{"cell_ids":["b","c"],"net_id":"n"}],"cells":[["a","standard_cell",1,1],["b",{"standard_cell":null},1,1],["c","standard_cell",1,1]],"max_candidate_evaluations":100,"deterministic_seed":0,"row_height_dbu":10,"site_width_dbu":10,"core":[0,0,30,30]})"),
            expected);
  // Empty lists, a net on one cell and the largest budget read fine (the
  // placer rejects what it must).
  auto lax = PhysicalOptimizePlacementInputV1::read_json(
      R"({"core":[0,0,1,1],"site_width_dbu":1,"row_height_dbu":1,"deterministic_seed":18446744073709551615,"max_candidate_evaluations":4294967295,"cells":[],"nets":[["n",["a","a"]]],"constraints":[]})");
  EXPECT_TRUE(lax.has_value());
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = object;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"technology twice", replace(R"("constraints")", R"("technology":null,"technology":null,"constraints")")},
      {"missing constraints", replace(R"(,"constraints":[])", "")},
      {"schema key", replace(R"("core")", R"("schema":"x","core")")},
      {"extra key in a cell", replace(R"("height_rows":1})", R"("height_rows":1,"x":0})")},
      {"one cell id", replace(R"(["b","c"])", R"(["b"])")},
      {"three cell ids", replace(R"(["b","c"])", R"(["b","c","a"])")},
      {"kind in other case", replace(R"("kind":"standard_cell")", R"("kind":"Standard_cell")")},
      {"kind with a hyphen", replace(R"("kind":"standard_cell")", R"("kind":"standard-cell")")},
      {"budget 2^32", replace(R"("max_candidate_evaluations":100)", R"("max_candidate_evaluations":4294967296)")},
      {"negative site width", replace(R"("site_width_dbu":10)", R"("site_width_dbu":-1)")},
      {"fractional site width", replace(R"("site_width_dbu":10)", R"("site_width_dbu":1.0)")},
      {"negative width", replace(R"("width_sites":1)", R"("width_sites":-1)")},
      {"width 2^32", replace(R"("width_sites":1)", R"("width_sites":4294967296)")},
      {"eight-value array", R"([[0,0,30,30],10,10,0,100,[],[],null])"},
      {"trailing text", object + " x"},
  };
  for (const auto& [name, text] : bad) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(PhysicalOptimizePlacementInputV1::read_json(text).has_value());
  }
  // The macro kind reads in its object form too.
  auto macro = PhysicalOptimizePlacementInputV1::read_json(replace(R"("kind":"standard_cell")", R"("kind":{"macro":null})"));
  ASSERT_TRUE(macro.has_value());
  EXPECT_EQ(macro->cells[0].kind, Kind::Macro);
}

TEST(OptimizePlacement, CommandFailuresPrintNothing) {
  using E = pr::PhysicalLocalRunnerError;
  const std::string good = tie_input(0);
  const std::vector<std::tuple<const char*, std::string, E>> cases = {
      {"blank", " \n\t", E::EmptyInput},
      {"one byte over the bound", good + std::string(131073 - good.size(), ' '), E::InputTooLarge},
      {"not the input record", R"({"core":[0,0,1,1]})", E::InvalidJson},
      {"a macro", [&] {
         std::string s = good;
         s.replace(s.find("standard_cell"), 13, "macro");
         return s;
       }(), E::InvalidJob},
      {"i64 extremes in the core",
       R"({"core":[-9223372036854775808,0,9223372036854775807,10],"site_width_dbu":1,"row_height_dbu":10,"deterministic_seed":0,"max_candidate_evaluations":1,"cells":[["a","standard_cell",1,1],["b","standard_cell",1,1]],"nets":[["n",["a","b"]]],"constraints":[]})",
       E::InvalidJob},
  };
  for (const auto& [name, input, error] : cases) {
    SCOPED_TRACE(name);
    auto r = run_program("quor-physical-runner", {"optimize-placement"}, input);
    EXPECT_EQ(r.status, pr::exit_code(error));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, pr::json_line(error));
  }
  // Exactly the bound is read.
  auto edge = run_program("quor-physical-runner", {"optimize-placement"}, good + std::string(131072 - good.size(), ' '));
  EXPECT_EQ(edge.status, 0) << edge.err;
}

TEST(OptimizePlacement, QuorPhysicalReachesTheRunner) {
  quor_testing::TempWorkspace ws;
  quor_testing::RunOptions in_workspace;
  in_workspace.cwd = ws.path();
  auto r = run_program("quor", {"physical", "optimize-placement"}, tie_input(1), in_workspace);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected_document(1) + "\n");
  auto refused = run_program("quor", {"physical", "optimize-placement"}, "[]", in_workspace);
  EXPECT_EQ(refused.status, pr::exit_code(pr::PhysicalLocalRunnerError::InvalidJson));
  EXPECT_EQ(refused.out, "");
}
