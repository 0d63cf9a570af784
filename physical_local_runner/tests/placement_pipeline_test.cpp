// The seed-grid-then-legalization pipeline documents: the manifest, the run
// and the displacement analysis, each re-materialised to be checked; their
// strict readers; and the four runner commands, which round-trip byte for
// byte and accept stored documents only in their exact canonical form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "physical_local_runner/placement_pipeline_analysis.hpp"
#include "physical_local_runner/placement_pipeline_manifest.hpp"
#include "physical_local_runner/placement_pipeline_run.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace pr = quor_physical_local_runner;
namespace ea = quor_eda_artifacts;
using pr::PhysicalLocalPlacementPipelineAnalysisV0;
using pr::PhysicalLocalPlacementPipelineManifestV0;
using pr::PhysicalLocalPlacementPipelineProducerV0;
using pr::PhysicalLocalPlacementPipelineRunV0;
using ManifestKind = pr::PhysicalLocalPlacementPipelineManifestErrorKind;
using RunKind = pr::PhysicalLocalPlacementPipelineRunErrorKind;
using AnalysisKind = pr::PhysicalLocalPlacementPipelineAnalysisErrorKind;
using E = pr::PhysicalLocalRunnerError;
using quor_testing::run_program;

namespace {

// Three instances given out of id order; the seed grid sorts them.
const std::string kInput =
    R"({"core":{"x_min":0,"y_min":0,"x_max":40,"y_max":30},"site_width_dbu":10,"row_height_dbu":10,"instances":[{"instance_id":"c","width_sites":1,"height_rows":1},{"instance_id":"a","width_sites":2,"height_rows":1},{"instance_id":"b","width_sites":1,"height_rows":2}]})";

ea::PhysicalSyntheticPlacementSeedGridInputV0 input() {
  auto in = ea::PhysicalSyntheticPlacementSeedGridInputV0::read_json(kInput);
  EXPECT_TRUE(in.has_value());
  return *in;
}

PhysicalLocalPlacementPipelineProducerV0 producer(std::string id = "quor_physical_local_runner") {
  return {std::move(id), "0.1.0", "seed_grid_then_seed_target_legalization", "0"};
}

PhysicalLocalPlacementPipelineManifestV0 manifest() {
  auto m = pr::placement_pipeline_manifest::materialize(input(), producer());
  EXPECT_TRUE(m.has_value());
  return *m;
}

PhysicalLocalPlacementPipelineRunV0 run() {
  auto r = pr::placement_pipeline_run::materialize(input(), producer());
  EXPECT_TRUE(r.has_value());
  return *r;
}

// The two stage documents, derived here without the pipeline.
struct Stages {
  ea::PhysicalSyntheticPlacementSeedGridV0 seed;
  ea::PhysicalSyntheticPlacementLegalizationV0 legalization;
};
Stages stages() {
  auto seed = ea::PhysicalSyntheticPlacementSeedGridV0::derive(
      input(), {"quor_physical_local_runner", "0.1.0", "bounded_center_out_grid_placement_seed", "0"});
  EXPECT_TRUE(seed.has_value());
  ea::PhysicalSyntheticPlacementLegalizationInputV0 li{seed->input, {}};
  for (const auto& p : seed->placements) li.targets.push_back({p.instance_id, {p.bounds.x_min, p.bounds.y_min}});
  auto legalization = ea::PhysicalSyntheticPlacementLegalizationV0::derive(
      li, {"quor_physical_local_runner", "0.1.0", "bounded_minimum_displacement_grid_legalization", "0"});
  EXPECT_TRUE(legalization.has_value());
  return {*seed, *legalization};
}

const std::string kProducer =
    R"({"id":"quor_physical_local_runner","version":"0.1.0","algorithm_id":"seed_grid_then_seed_target_legalization","algorithm_version":"0"})";

std::string expected_manifest() {
  const Stages s = stages();
  return R"({"schema":"tessavirn.physical.local-placement-pipeline-manifest.v0","producer":)" + kProducer +
         R"(,"execution_performed":false,"stage_order":["placement-seed-grid","placement-legalize"],"requested_seed_grid_input":)" +
         kInput + R"(,"requested_instance_order":["c","a","b"],"requested_input_sha256":")" +
         quor_base::hash::sha256_hex(kInput) + R"(","seed_grid_artifact":)" + *s.seed.canonical_json_bytes() +
         R"(,"seed_grid_sha256":")" + *s.seed.content_sha256() + R"(","legalization_artifact":)" +
         *s.legalization.canonical_json_bytes() + R"(,"legalization_sha256":")" + *s.legalization.content_sha256() +
         R"("})";
}

std::string expected_run() {
  const Stages s = stages();
  std::string finals;
  for (const auto& p : s.legalization.placements) {
    if (!finals.empty()) finals += ",";
    finals += R"({"instance_id":")" + p.instance_id + R"(","bounds":)" + quor_json::to_compact(p.bounds) + "}";
  }
  return R"({"schema":"tessavirn.physical.local-placement-pipeline-run.v0","producer":)" + kProducer +
         R"(,"execution_performed":true,"execution_scope":{"local_only":true,"in_process":true,"operation":"local_in_process_seed_grid_then_seed_target_legalization"},)"
         R"("authority":{"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false,"detailed_placement_authority":false,"routing_authority":false,"timing_authority":false,"drc_authority":false,"signoff_authority":false},)"
         R"("stage_order":["placement-seed-grid","placement-legalize"],"source_seed_grid_input":)" +
         kInput + R"(,"source_instance_order":["c","a","b"],"source_sha256":")" + quor_base::hash::sha256_hex(kInput) +
         R"(","seed_grid_artifact":)" + *s.seed.canonical_json_bytes() + R"(,"seed_grid_sha256":")" +
         *s.seed.content_sha256() + R"(","legalization_artifact":)" + *s.legalization.canonical_json_bytes() +
         R"(,"legalization_sha256":")" + *s.legalization.content_sha256() + R"(","final_legalized_placements":[)" +
         finals + "]}";
}

// Replaces the first occurrence of `from`, which must be there.
std::string replace(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// A legalization of the given targets and placements, its totals filled in
// as a faithful legalizer would (the analysis checks them).
ea::PhysicalSyntheticPlacementLegalizationV0 legalization(
    std::vector<ea::PhysicalSyntheticPlacementLegalizationTargetV0> targets,
    std::vector<ea::PhysicalSyntheticLegalizedPlacementV0> placements) {
  ea::PhysicalSyntheticPlacementLegalizationV0 l;
  l.input.targets = std::move(targets);
  l.placements = std::move(placements);
  for (const auto& p : l.placements) {
    l.zero_displacement_count += p.displacement_manhattan_dbu == 0 ? 1 : 0;
    l.total_displacement_manhattan_dbu += p.displacement_manhattan_dbu;
    l.max_displacement_manhattan_dbu = std::max(l.max_displacement_manhattan_dbu, p.displacement_manhattan_dbu);
  }
  return l;
}
ea::PhysicalSyntheticLegalizedPlacementV0 placed(const char* id, std::int64_t x, std::int64_t y, std::uint64_t moved) {
  return {id, 0, 0, 0, {x, y, x + 10, y + 10}, moved};
}

}  // namespace

TEST(PlacementPipelineManifest, MaterializesBothStages) {
  EXPECT_EQ(*manifest().canonical_json_bytes(), expected_manifest());
  EXPECT_TRUE(manifest().validate().has_value());
}

TEST(PlacementPipelineManifest, ValidateReplaysAndNamesTheFirstFault) {
  using Error = pr::PhysicalLocalPlacementPipelineManifestError;
  // Version "1": materialize accepts the producer, validate does not.
  auto v1 = producer();
  v1.algorithm_version = "1";
  auto built = pr::placement_pipeline_manifest::materialize(input(), v1);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->validate().error().message(), "placement pipeline algorithm identity mismatch");
  auto other = producer();
  other.algorithm_id = "seed_grid_only";
  EXPECT_EQ(pr::placement_pipeline_manifest::materialize(input(), other).error(),
            (Error{ManifestKind::AlgorithmIdentityMismatch, ""}));
  auto empty = input();
  empty.instances.clear();
  EXPECT_EQ(pr::placement_pipeline_manifest::materialize(empty, producer()).error().message(),
            "placement seed-grid stage is invalid");

  struct Case {
    const char* name;
    void (*edit)(PhysicalLocalPlacementPipelineManifestV0&);
    std::string message;
  };
  const std::vector<Case> cases = {
      {"another schema", [](auto& m) { m.schema = "tessavirn.physical.local-placement-pipeline-manifest.v1"; },
       "unsupported placement pipeline schema tessavirn.physical.local-placement-pipeline-manifest.v1"},
      {"schema before algorithm",
       [](auto& m) {
         m.schema = "x";
         m.producer.algorithm_id = "y";
       },
       "unsupported placement pipeline schema x"},
      {"one character of an identity", [](auto& m) { m.seed_grid_sha256[0] = m.seed_grid_sha256[0] == 'a' ? 'b' : 'a'; },
       "placement pipeline manifest replay mismatch"},
      {"executed", [](auto& m) { m.execution_performed = true; }, "placement pipeline manifest replay mismatch"},
      {"a longer stage order", [](auto& m) { m.stage_order.push_back("placement-route"); },
       "placement pipeline manifest replay mismatch"},
      {"instance order", [](auto& m) { std::swap(m.requested_instance_order[0], m.requested_instance_order[1]); },
       "placement pipeline manifest replay mismatch"},
      {"another producer id", [](auto& m) { m.producer.id = "someone"; },
       "placement pipeline manifest replay mismatch"},
      {"a request the seed grid refuses", [](auto& m) { m.requested_seed_grid_input.instances.clear(); },
       "placement seed-grid stage is invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicalLocalPlacementPipelineManifestV0 m = manifest();
    c.edit(m);
    ASSERT_FALSE(m.validate().has_value());
    EXPECT_EQ(m.validate().error().message(), c.message);
    EXPECT_EQ(m.canonical_json_bytes().error(), m.validate().error());
  }
}

TEST(PlacementPipelineManifest, ReadersAreStrict) {
  const std::string bytes = expected_manifest();
  const PhysicalLocalPlacementPipelineManifestV0 m = manifest();
  auto value = quor_json::parse_value(bytes);
  ASSERT_TRUE(value.has_value());
  // The value tree is sorted by key; printed it reads back as the same record.
  const std::string sorted = quor_json::to_compact_value(*value);
  EXPECT_EQ(*PhysicalLocalPlacementPipelineManifestV0::read_json(sorted), m);
  EXPECT_EQ(*PhysicalLocalPlacementPipelineManifestV0::read_json_value(m.to_json_value()), m);
  EXPECT_EQ(*PhysicalLocalPlacementPipelineManifestV0::read_json(bytes + "\n"), m);
  // The positional form of all eleven values reads the same record.
  std::string array = "[";
  for (const char* key : {"schema", "producer", "execution_performed", "stage_order", "requested_seed_grid_input",
                          "requested_instance_order", "requested_input_sha256", "seed_grid_artifact",
                          "seed_grid_sha256", "legalization_artifact", "legalization_sha256"}) {
    if (array.size() > 1) array += ",";
    array += quor_json::to_compact_value(*value->find(key));
  }
  EXPECT_EQ(*PhysicalLocalPlacementPipelineManifestV0::read_json(array + "]"), m);
  const std::string ten = array.substr(0, array.rfind(',')) + "]";
  auto short_array = PhysicalLocalPlacementPipelineManifestV0::read_json(ten);
  ASSERT_FALSE(short_array.has_value());
  EXPECT_NE(short_array.error().message.find(
                "invalid length 10, expected struct PhysicalLocalPlacementPipelineManifestV0 with 11 elements"),
            std::string::npos)
      << short_array.error().message;

  const std::vector<std::tuple<const char*, std::string, std::string>> bad = {
      {"a twelfth key", replace(bytes, R"("schema")", R"("extra":null,"schema")"), "unknown field `extra`"},
      {"schema twice", replace(bytes, R"("producer")", R"("schema":"tessavirn.physical.local-placement-pipeline-manifest.v0","producer")"),
       "duplicate field `schema`"},
      {"no stage order and no legalization identity",
       replace(bytes.substr(0, bytes.find(R"(,"legalization_sha256")")) + "}",
               R"("stage_order":["placement-seed-grid","placement-legalize"],)", ""),
       "missing field `stage_order`"},
      {"the flag as a string", replace(bytes, R"("execution_performed":false)", R"("execution_performed":"false")"),
       "invalid type"},
      {"trailing text", bytes + " x", "trailing characters"},
      {"a number", "7", "expected struct PhysicalLocalPlacementPipelineManifestV0"},
  };
  for (const auto& [name, text, message] : bad) {
    SCOPED_TRACE(name);
    auto r = PhysicalLocalPlacementPipelineManifestV0::read_json(text);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().message.find(message), std::string::npos) << r.error().message;
  }
  // The producer record alone: object or four-value array, nothing else.
  EXPECT_EQ(*PhysicalLocalPlacementPipelineProducerV0::read_json(kProducer), producer());
  EXPECT_EQ(*PhysicalLocalPlacementPipelineProducerV0::read_json(
                R"(["quor_physical_local_runner","0.1.0","seed_grid_then_seed_target_legalization","0"])"),
            producer());
  auto three = PhysicalLocalPlacementPipelineProducerV0::read_json(R"(["a","b","c"])");
  ASSERT_FALSE(three.has_value());
  EXPECT_NE(three.error().message.find("expected struct PhysicalLocalPlacementPipelineProducerV0 with 4 elements"),
            std::string::npos);
  EXPECT_FALSE(PhysicalLocalPlacementPipelineProducerV0::read_json(R"(["a","b","c","d","e"])").has_value());
  EXPECT_FALSE(PhysicalLocalPlacementPipelineProducerV0::read_json(replace(kProducer, R"("id")", R"("ID")")));
  auto long_tree = quor_json::parse_value(R"(["a","b","c","d","e"])");
  auto from_tree = PhysicalLocalPlacementPipelineProducerV0::read_json_value(*long_tree);
  ASSERT_FALSE(from_tree.has_value());
  EXPECT_EQ(from_tree.error().message, "invalid length 5, expected fewer elements in array");
}

TEST(PlacementPipelineRun, MaterializesAndReplays) {
  const PhysicalLocalPlacementPipelineRunV0 r = run();
  EXPECT_TRUE(r.validate().has_value());
  EXPECT_EQ(*r.canonical_json_bytes(), expected_run());
  EXPECT_EQ(*run().canonical_json_bytes(), *r.canonical_json_bytes());
  // The final placements follow the legalization (id order), not the source.
  ASSERT_EQ(r.final_legalized_placements.size(), 3u);
  EXPECT_EQ(r.final_legalized_placements[0].instance_id, "a");
  EXPECT_EQ(r.source_instance_order, (std::vector<std::string>{"c", "a", "b"}));
  // Another valid producer id changes both stage documents; both runs hold.
  auto other = pr::placement_pipeline_run::materialize(input(), producer("someone_else"));
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(other->validate().has_value());
  EXPECT_NE(other->seed_grid_sha256, r.seed_grid_sha256);
  EXPECT_NE(other->legalization_sha256, r.legalization_sha256);
  // No instances: the seed grid refuses, so the pipeline fails.
  auto empty = input();
  empty.instances.clear();
  EXPECT_EQ(pr::placement_pipeline_run::materialize(empty, producer()).error().kind, RunKind::PipelineFailed);
}

TEST(PlacementPipelineRun, ValidateRefusesEveryChange) {
  struct Case {
    const char* name;
    void (*edit)(PhysicalLocalPlacementPipelineRunV0&);
    RunKind kind;
  };
  const std::vector<Case> cases = {
      {"schema one byte off", [](auto& r) { r.schema.back() = '1'; }, RunKind::UnsupportedSchema},
      {"not executed", [](auto& r) { r.execution_performed = false; }, RunKind::ReplayMismatch},
      {"out of process", [](auto& r) { r.execution_scope.in_process = false; }, RunKind::ReplayMismatch},
      {"an authority", [](auto& r) { r.authority.signoff_authority = true; }, RunKind::ReplayMismatch},
      {"stage order reversed", [](auto& r) { std::swap(r.stage_order[0], r.stage_order[1]); },
       RunKind::ReplayMismatch},
      {"one bound", [](auto& r) { r.final_legalized_placements[1].bounds.x_max += 1; }, RunKind::ReplayMismatch},
      {"a missing placement", [](auto& r) { r.final_legalized_placements.pop_back(); }, RunKind::ReplayMismatch},
      {"an identity", [](auto& r) { r.legalization_sha256[5] = r.legalization_sha256[5] == '0' ? '1' : '0'; },
       RunKind::ReplayMismatch},
      {"source order", [](auto& r) { r.source_instance_order[0] = "a"; }, RunKind::ReplayMismatch},
      {"another producer id", [](auto& r) { r.producer.id = "x"; }, RunKind::ReplayMismatch},
      {"another source the stages accept", [](auto& r) { r.source_seed_grid_input.core.x_max = 50; },
       RunKind::ReplayMismatch},
      {"another algorithm version", [](auto& r) { r.producer.algorithm_version = "1"; }, RunKind::PipelineFailed},
      {"another algorithm", [](auto& r) { r.producer.algorithm_id = "x"; }, RunKind::PipelineFailed},
      {"a source the stages refuse", [](auto& r) { r.source_seed_grid_input.site_width_dbu = 0; },
       RunKind::PipelineFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicalLocalPlacementPipelineRunV0 r = run();
    c.edit(r);
    auto v = r.validate();
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().kind, c.kind);
    EXPECT_EQ(r.canonical_json_bytes().error(), v.error());
  }
  PhysicalLocalPlacementPipelineRunV0 r = run();
  r.schema = "tessavirn.physical.local-placement-pipeline-run.v1";
  EXPECT_EQ(r.validate().error().text, "tessavirn.physical.local-placement-pipeline-run.v1");
}

TEST(PlacementPipelineRun, ReadersAreStrict) {
  const std::string bytes = expected_run();
  const PhysicalLocalPlacementPipelineRunV0 r = run();
  auto value = quor_json::parse_value(bytes);
  ASSERT_TRUE(value.has_value());
  // Sorted keys read back and validate, yet write other bytes than read.
  const std::string sorted = quor_json::to_compact_value(*value);
  auto reordered = PhysicalLocalPlacementPipelineRunV0::read_json(sorted);
  ASSERT_TRUE(reordered.has_value());
  EXPECT_TRUE(reordered->validate().has_value());
  EXPECT_NE(*reordered->canonical_json_bytes(), sorted);
  EXPECT_EQ(*PhysicalLocalPlacementPipelineRunV0::read_json_value(r.to_json_value()), r);
  std::string array = "[";
  for (const char* key : {"schema", "producer", "execution_performed", "execution_scope", "authority", "stage_order",
                          "source_seed_grid_input", "source_instance_order", "source_sha256", "seed_grid_artifact",
                          "seed_grid_sha256", "legalization_artifact", "legalization_sha256",
                          "final_legalized_placements"}) {
    if (array.size() > 1) array += ",";
    array += quor_json::to_compact_value(*value->find(key));
  }
  EXPECT_EQ(*PhysicalLocalPlacementPipelineRunV0::read_json(array + "]"), r);
  const std::vector<std::tuple<const char*, std::string, std::string>> bad = {
      {"extra top-level key", replace(bytes, R"("schema")", R"("x":1,"schema")"), "unknown field `x`"},
      {"extra scope key", replace(bytes, R"("local_only")", R"("x":1,"local_only")"), "unknown field `x`"},
      {"extra authority key", replace(bytes, R"("external_tool_authority")", R"("x":1,"external_tool_authority")"),
       "unknown field `x`"},
      {"extra instance key", replace(bytes, R"({"instance_id":"a","bounds")", R"({"x":1,"instance_id":"a","bounds")"),
       "unknown field `x`"},
      {"short scope", replace(bytes, R"({"local_only":true,"in_process":true,"operation":"local_in_process_seed_grid_then_seed_target_legalization"})", "[true,true]"),
       "invalid length 2, expected struct PhysicalLocalPlacementPipelineExecutionScopeV0 with 3 elements"},
      {"short authority", replace(bytes, R"({"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false,"detailed_placement_authority":false,"routing_authority":false,"timing_authority":false,"drc_authority":false,"signoff_authority":false})", "[false]"),
       "invalid length 1, expected struct PhysicalLocalPlacementPipelineRunAuthorityV0 with 8 elements"},
      {"a string", R"("run")", "expected struct PhysicalLocalPlacementPipelineRunV0"},
      {"short array", "[\"x\"]", "expected struct PhysicalLocalPlacementPipelineRunV0 with 14 elements"},
  };
  for (const auto& [name, text, message] : bad) {
    SCOPED_TRACE(name);
    auto read = PhysicalLocalPlacementPipelineRunV0::read_json(text);
    ASSERT_FALSE(read.has_value());
    EXPECT_NE(read.error().message.find(message), std::string::npos) << read.error().message;
  }
}

TEST(PlacementPipelineAnalysis, DerivesAndReplays) {
  const PhysicalLocalPlacementPipelineRunV0 r = run();
  auto a = PhysicalLocalPlacementPipelineAnalysisV0::derive(r);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->source_run_sha256, quor_base::hash::sha256_hex(expected_run()));
  EXPECT_EQ(a->source_seed_grid_sha256, r.seed_grid_sha256);
  EXPECT_EQ(a->source_legalization_sha256, r.legalization_sha256);
  // Seeds are legal already: nothing moves, and the smallest id is the worst.
  EXPECT_EQ(a->moved_instance_count, 0u);
  EXPECT_EQ(a->total_displacement_manhattan_dbu, 0u);
  EXPECT_EQ(a->worst_instance_id, std::optional<std::string>("a"));
  EXPECT_EQ(a->final_placement_bounds, r.legalization_artifact.placement_bounds);
  EXPECT_EQ(a->utilized_grid_site_count, 5u);
  ASSERT_EQ(a->per_instance_displacements.size(), 3u);
  EXPECT_EQ(a->per_instance_displacements[2].instance_id, "c");

  struct Case {
    const char* name;
    void (*edit)(PhysicalLocalPlacementPipelineAnalysisV0&);
    std::string message;
  };
  const std::vector<Case> cases = {
      {"worst replaced by null", [](auto& x) { x.worst_instance_id.reset(); },
       "placement pipeline analysis replay mismatch"},
      {"a count", [](auto& x) { x.moved_instance_count = 1; }, "placement pipeline analysis replay mismatch"},
      {"an origin", [](auto& x) { x.per_instance_displacements[0].legalized_origin.y += 1; },
       "placement pipeline analysis replay mismatch"},
      {"the tie rule", [](auto& x) { x.worst_instance_tie_break = "first"; },
       "placement pipeline analysis replay mismatch"},
      {"another schema", [](auto& x) { x.schema = "s"; }, "unsupported placement pipeline analysis schema s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicalLocalPlacementPipelineAnalysisV0 x = *a;
    c.edit(x);
    ASSERT_FALSE(x.validate_against(r).has_value());
    EXPECT_EQ(x.validate_against(r).error().message(), c.message);
    EXPECT_EQ(x.canonical_json_bytes(r).error().message(), c.message);
  }
  // Any change of the run makes every operation refuse it as invalid; a
  // foreign schema is named before the run is examined.
  PhysicalLocalPlacementPipelineRunV0 altered = r;
  altered.final_legalized_placements[0].bounds.y_min = 1;
  EXPECT_EQ(pr::placement_pipeline_analysis::materialize(altered).error().message(),
            "placement pipeline run is invalid");
  EXPECT_EQ(PhysicalLocalPlacementPipelineAnalysisV0::derive(altered).error().kind, AnalysisKind::InvalidRun);
  EXPECT_EQ(a->validate_against(altered).error().kind, AnalysisKind::InvalidRun);
  EXPECT_EQ(a->canonical_json_bytes(altered).error().kind, AnalysisKind::InvalidRun);
  PhysicalLocalPlacementPipelineAnalysisV0 foreign = *a;
  foreign.schema = "x";
  EXPECT_EQ(foreign.validate_against(altered).error().kind, AnalysisKind::UnsupportedSchema);
  // The tree writer carries the same values with sorted keys.
  EXPECT_EQ(quor_json::to_compact_value(a->to_json_value()),
            quor_json::to_compact_value(*quor_json::parse_value(*a->canonical_json_bytes(r))));
}

TEST(PlacementPipelineAnalysis, MeasuresDisplacements) {
  using pr::placement_pipeline_analysis::measure;
  // Two instances tied at the maximum: the byte-wise smaller id wins, a10
  // over a9 and ab over abc, whatever the order; records come sorted.
  auto tied = measure(legalization({{"a9", {0, 0}}, {"a10", {0, 0}}, {"x", {5, 5}}},
                                   {placed("a9", 10, 0, 10), placed("a10", 0, 10, 10), placed("x", 5, 5, 0)}));
  ASSERT_TRUE(tied.has_value());
  EXPECT_EQ(tied->worst, std::optional<std::string>("a10"));
  EXPECT_EQ(tied->moved, 2u);
  EXPECT_EQ(tied->total, 20u);
  EXPECT_EQ(tied->max, 10u);
  EXPECT_EQ(tied->records[0].instance_id, "a10");
  EXPECT_EQ(tied->records[1].instance_id, "a9");
  EXPECT_EQ(tied->records[1].seed_target_origin, (pr::DbuPointV0{0, 0}));
  EXPECT_EQ(tied->records[1].legalized_origin, (pr::DbuPointV0{10, 0}));
  auto prefix = measure(legalization({{"abc", {0, 0}}, {"ab", {0, 0}}}, {placed("abc", 3, 0, 3), placed("ab", 0, 3, 3)}));
  EXPECT_EQ(prefix->worst, std::optional<std::string>("ab"));
  // A larger displacement beats a smaller id; i64 extremes never wrap.
  auto far = measure(legalization({{"a", {0, 0}}, {"b", {std::numeric_limits<std::int64_t>::min(), 0}}},
                                  {placed("a", 1, 0, 1), placed("b", std::numeric_limits<std::int64_t>::max() - 10, 0,
                                                                std::numeric_limits<std::uint64_t>::max() - 10)}));
  ASSERT_TRUE(far.has_value());
  EXPECT_EQ(far->worst, std::optional<std::string>("b"));
  auto overflow =
      measure(legalization({{"b", {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()}}},
                           {placed("b", 0, 0, 0)}));
  EXPECT_EQ(overflow.error().kind, AnalysisKind::Overflow);
  // Nothing placed: no worst instance.
  auto none = measure(legalization({}, {}));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->worst.has_value());

  const std::vector<std::pair<const char*, ea::PhysicalSyntheticPlacementLegalizationV0>> disagree = {
      {"pairs by position", legalization({{"a", {0, 0}}, {"b", {0, 0}}}, {placed("b", 0, 0, 0), placed("a", 0, 0, 0)})},
      {"a recorded displacement", legalization({{"a", {0, 0}}}, {placed("a", 10, 0, 7)})},
      {"one more target", legalization({{"a", {0, 0}}, {"b", {0, 0}}}, {placed("a", 0, 0, 0)})},
      {"the zero count",
       [] {
         auto l = legalization({{"a", {0, 0}}}, {placed("a", 10, 0, 10)});
         l.zero_displacement_count = 1;
         return l;
       }()},
      {"the total",
       [] {
         auto l = legalization({{"a", {0, 0}}}, {placed("a", 10, 0, 10)});
         l.total_displacement_manhattan_dbu = 11;
         return l;
       }()},
      {"the maximum",
       [] {
         auto l = legalization({{"a", {0, 0}}}, {placed("a", 10, 0, 10)});
         l.max_displacement_manhattan_dbu = 0;
         return l;
       }()},
  };
  for (const auto& [name, l] : disagree) {
    SCOPED_TRACE(name);
    auto m = measure(l);
    ASSERT_FALSE(m.has_value());
    EXPECT_EQ(m.error().message(), "placement pipeline run metrics disagree");
  }
}

TEST(PlacementPipelineCommands, RoundTripByteForByte) {
  auto m = run_program("quor-physical-runner", {"placement-pipeline-manifest"}, kInput);
  EXPECT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.out, expected_manifest() + "\n");
  auto verified = run_program("quor-physical-runner", {"placement-pipeline-verify"}, m.out);
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(verified.out, m.out);

  auto r = run_program("quor-physical-runner", {"placement-pipeline-run"}, kInput);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected_run() + "\n");
  auto analyzed = run_program("quor-physical-runner", {"placement-pipeline-analyze"}, r.out);
  EXPECT_EQ(analyzed.status, 0) << analyzed.err;
  const PhysicalLocalPlacementPipelineRunV0 doc = run();
  EXPECT_EQ(analyzed.out, *PhysicalLocalPlacementPipelineAnalysisV0::derive(doc)->canonical_json_bytes(doc) + "\n");
  EXPECT_EQ(analyzed.err, "");
}

TEST(PlacementPipelineCommands, OnlyTheExactStoredFormIsAccepted) {
  const std::string manifest_text = expected_manifest();
  const std::string run_text = expected_run();
  auto sorted = [](const std::string& text) { return quor_json::to_compact_value(*quor_json::parse_value(text)); };
  auto edited_manifest = manifest();
  edited_manifest.execution_performed = true;
  const std::vector<std::tuple<const char*, const char*, std::string, E>> cases = {
      {"manifest without its line feed", "placement-pipeline-verify", manifest_text, E::InvalidJob},
      {"manifest with two line feeds", "placement-pipeline-verify", manifest_text + "\n\n", E::InvalidJob},
      {"manifest with a space", "placement-pipeline-verify", " " + manifest_text + "\n", E::InvalidJob},
      {"manifest with sorted keys", "placement-pipeline-verify", sorted(manifest_text) + "\n", E::InvalidJob},
      {"manifest that does not replay", "placement-pipeline-verify",
       quor_json::to_compact(edited_manifest) + "\n", E::InvalidJob},
      {"manifest that is not one", "placement-pipeline-verify", kInput + "\n", E::InvalidJson},
      {"blank manifest", "placement-pipeline-verify", "\n \t", E::EmptyInput},
      {"run without its line feed", "placement-pipeline-analyze", run_text, E::InvalidJob},
      {"run with CR LF", "placement-pipeline-analyze", run_text + "\r\n", E::InvalidJob},
      {"run with sorted keys", "placement-pipeline-analyze", sorted(run_text) + "\n", E::InvalidJob},
      {"run that is not one", "placement-pipeline-analyze", "{}", E::InvalidJson},
      {"run over the bound", "placement-pipeline-analyze", run_text + std::string(65536, '\n'), E::InputTooLarge},
      {"seed input refused", "placement-pipeline-run", R"({"core":[0,0,10,10],"site_width_dbu":10,"row_height_dbu":10,"instances":[]})",
       E::InvalidJob},
      {"seed input refused by the manifest", "placement-pipeline-manifest",
       R"({"core":[0,0,10,10],"site_width_dbu":0,"row_height_dbu":10,"instances":[["a",1,1]]})", E::InvalidJob},
      {"not a seed input", "placement-pipeline-run", "[1]", E::InvalidJson},
  };
  for (const auto& [name, word, text, error] : cases) {
    SCOPED_TRACE(name);
    auto r = run_program("quor-physical-runner", {word}, text);
    EXPECT_EQ(r.status, pr::exit_code(error));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, pr::json_line(error));
  }
}
