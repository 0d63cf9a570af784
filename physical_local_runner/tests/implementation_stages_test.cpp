// Implementation runs of all nine run kinds on canonical inputs, through the
// wired stages, document checks and run envelope, in process and through the
// execute command's worker.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/physical_pin_access.hpp"
#include "eda_artifacts/physical_pin_track_access.hpp"
#include "eda_artifacts/physical_run.hpp"
#include "physical_local_runner/implementation_job.hpp"
#include "physical_local_runner/implementation_run.hpp"
#include "physical_local_runner/readback/output_set_readback.hpp"
#include "physical_runner_bridge/tests/placement_fixture.hpp"

namespace ec = quor_engine_contracts;
namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace pr = quor_physical_local_runner;
namespace fx = placement_fixture;
using fx::Kind;
using quor_base::hash::sha256_hex;

namespace {

void write_inputs(const quor_testing::TempWorkspace& ws, const fx::Run& run) {
  for (std::size_t i = 0; i < pr::kImplementationRoles.size(); ++i) {
    ws.write("inputs/" + std::string(pr::kImplementationRoles[i]) + ".json", run.bytes[i]);
  }
}

// The committed file an output reference names.
std::string committed(const quor_testing::TempWorkspace& ws, const ec::EngineArtifactRefV1& ref) {
  const std::string prefix = "workspace://";
  EXPECT_TRUE(ref.uri.starts_with(prefix));
  return ws.read(ref.uri.substr(prefix.size()));
}

const ec::EngineArtifactRefV1& output(const ec::EngineResultV1& r, std::string_view role) {
  for (const auto& o : r.outputs) {
    if (o.role == role) return o;
  }
  ADD_FAILURE() << "no output " << role;
  return r.outputs.front();
}

// The pin access the fixture's two cells must get: AND2 at (100, 100), INV at
// (130, 100), every master pin moved by the instance's corner.
ea::PhysicalSyntheticPlacedStandardCellPinAccessV0 expected_pin_access(const fx::Run& run,
                                                                       std::string_view layout_sha256,
                                                                       std::string_view target_sha256) {
  using P = lir::LogicPinV0;
  using O = lir::InstanceOrientationV0;
  using S = lir::InstancePlacementStatusV0;
  ea::PhysicalSyntheticPlacedStandardCellPinAccessV0 d;
  d.schema = "physical-synthetic-placed-standard-cell-pin-access.v0";
  d.producer = {"quor_physical_synthetic_standard_cell_pin_access_projection", "0.1.0",
                "north_oriented_master_local_pin_access_translation", "0"};
  d.deterministic_seed = run.request.deterministic_seed;
  d.layout_ir_sha256 = std::string(layout_sha256);
  d.logic_netlist_sha256 = run.request.logic_netlist.content_sha256;
  d.constraints_sha256 = run.request.constraints.content_sha256;
  d.source_library_sha256 = run.request.library.content_sha256;
  d.process_target_sha256 = std::string(target_sha256);
  d.instances = {
      {0,
       "AND2",
       {100, 100, 130, 200},
       O::North,
       S::Legalized,
       {{P::Output, "Y", "m1", {120, 140, 125, 160}, {120, 150}},
        {P::A, "A", "m1", {100, 140, 105, 160}, {100, 150}},
        {P::B, "B", "m2", {110, 140, 115, 160}, {110, 145}}}},
      {1,
       "INV",
       {130, 100, 150, 200},
       O::North,
       S::Legalized,
       {{P::Output, "Y", "m1", {145, 110, 150, 130}, {150, 120}}, {P::A, "A", "m2", {130, 110, 135, 130}, {130, 125}}}},
  };
  return d;
}

ea::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0 expected_pin_track(
    const fx::Run& run, std::string_view pin_access_sha256) {
  using P = lir::LogicPinV0;
  using D = lir::RoutingDirectionV0;
  ea::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0 q;
  q.schema = "physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0";
  q.producer = {"quor_physical_synthetic_standard_cell_pin_track_access_qualification", "0.1.0",
                "preferred_direction_orthogonal_exact_bounded_track_alignment", "0"};
  q.placed_pin_access_sha256 = std::string(pin_access_sha256);
  q.deterministic_seed = run.request.deterministic_seed;
  q.routing_layer_process_target_sha256 = sha256_hex(fx::canonical(fx::pf::routing_target()));
  q.track_via_process_target_sha256 = run.request.process_target.content_sha256;
  q.track_patterns = {{"m1", 0, D::Horizontal, 0, 10, 100},
                      {"m2", 1, D::Vertical, 0, 5, 200},
                      {"m3", 2, D::Horizontal, 5, 10, 100}};
  q.instances = {
      {0,
       "AND2",
       {{P::Output, "Y", "m1", D::Horizontal, {120, 150}, 15, 150},
        {P::A, "A", "m1", D::Horizontal, {100, 150}, 15, 150},
        {P::B, "B", "m2", D::Vertical, {110, 145}, 22, 110}}},
      {1,
       "INV",
       {{P::Output, "Y", "m1", D::Horizontal, {150, 120}, 12, 120},
        {P::A, "A", "m2", D::Vertical, {130, 125}, 26, 130}}},
  };
  return q;
}

// Every check of a succeeded run of one kind against its committed set.
void check_committed(const quor_testing::TempWorkspace& ws, Kind kind, const fx::Run& run,
                     const ec::EngineResultV1& r) {
  const pr::PhysicalLocalRunKind run_kind = pr::local_run_kind(run.job.inputs);
  ASSERT_EQ(static_cast<int>(run_kind), static_cast<int>(kind));
  const pr::RunKindRow& row = pr::run_kind_row(run_kind);
  ASSERT_EQ(r.status, ec::EngineResultStatusV1::Succeeded) << (r.failure ? r.failure->code : "");
  EXPECT_TRUE(r.validate_against(run.job));
  const std::size_t documents = kind == Kind::PinTrack ? 4 : kind == Kind::PinAccess ? 3 : 2;
  ASSERT_EQ(r.outputs.size(), documents);

  const std::string layout_bytes = committed(ws, output(r, "layout_ir"));
  auto layout = lir::LayoutIrV0::read_json(layout_bytes);
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->validate_against_logic_netlist(fx::pf::netlist()));
  EXPECT_EQ(layout->canonical_json_bytes().value(), layout_bytes);
  EXPECT_EQ(layout->instances.size(), kind == Kind::FixedFloorplan ? 0u : 2u);

  const std::string envelope_bytes = committed(ws, output(r, "run_evidence"));
  auto envelope = ea::PhysicalRunEnvelopeV0::read_json(envelope_bytes);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->canonical_json_bytes().value(), envelope_bytes);
  EXPECT_EQ(envelope->run_kind, row.envelope_run_kind);
  EXPECT_EQ(envelope->job_id, "job-1");
  EXPECT_EQ(envelope->job_sha256, run.job.content_sha256().value());
  EXPECT_EQ(envelope->deterministic_seed, run.request.deterministic_seed);
  EXPECT_EQ(envelope->requested_resources, (lir::PhysicalStageResourceBudgetV0{1, 0, 1073741824}));
  EXPECT_EQ(envelope->producer.engine_build_id, std::string(row.stage_name) + "-0.1.0-source-unqualified");
  EXPECT_EQ(envelope->producer.numeric_policy_id, row.numeric_policy_id);
  ASSERT_EQ(envelope->inputs.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(envelope->inputs[i].sha256, run.job.inputs[i].sha256);
    EXPECT_EQ(envelope->inputs[i].artifact_id, run.job.inputs[i].artifact_id);
  }
  EXPECT_EQ(envelope->output.sha256, sha256_hex(layout_bytes));

  // The set reads back whole: manifest, identities across the documents and
  // the placement layout checks of its run kind.
  const std::string& uri = output(r, "layout_ir").uri;
  const std::string job_sha = run.job.content_sha256().value();
  const auto set_at = uri.find(job_sha) + job_sha.size() + 1;
  const std::string set_sha = uri.substr(set_at, 64);
  auto readback = pr::readback::read_physical_local_output_set(ws.path(), job_sha, set_sha);
  EXPECT_TRUE(readback) << static_cast<int>(readback.error());

  if (kind == Kind::PinAccess || kind == Kind::PinTrack) {
    const std::string target_sha =
        kind == Kind::PinTrack ? sha256_hex(fx::canonical(fx::pf::routing_target()))
                               : run.request.process_target.content_sha256;
    const std::string pin_bytes = committed(ws, output(r, "placed_pin_access"));
    EXPECT_EQ(pin_bytes,
              expected_pin_access(run, sha256_hex(layout_bytes), target_sha).canonical_json_bytes().value());
    if (kind == Kind::PinTrack) {
      EXPECT_EQ(committed(ws, output(r, "pin_track_access_qualification")),
                expected_pin_track(run, sha256_hex(pin_bytes)).canonical_json_bytes().value());
    }
  }
}

// The program whose workers can start: the unsanitized copy when it was built.
std::string worker_capable_runner() {
  const std::string unsanitized = QUOR_TEST_BIN_DIR + "/quor_physical_runner_test_worker";
  if (::access(unsanitized.c_str(), X_OK) == 0) return unsanitized;
  return QUOR_TEST_BIN_DIR + "/quor-physical-runner";
}

}  // namespace

TEST(ImplementationStages, EveryRunKindCommitsItsCheckedSet) {
  for (Kind kind : fx::kAllKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    quor_testing::TempWorkspace ws;
    const fx::Run run = fx::run(kind, 2);  // even: the placement of seed 0
    write_inputs(ws, run);
    const ec::EngineResultV1 r = pr::execute_admitted_job(run.job, ws.path());
    check_committed(ws, kind, run, r);
    // The same job again finds its identical set.
    EXPECT_EQ(pr::execute_admitted_job(run.job, ws.path()), r);
  }
}

TEST(ImplementationStages, ARefusedStageFailsWithItsCodeAndCommitsNothing) {
  struct Case {
    const char* name;
    Kind kind;
    fx::Run run;
    std::string code;
  };
  auto short_budget = [] {
    auto m = fx::pf::macro();
    m.max_placement_work_units = 3;  // the two cells need four units
    const fx::Run base = fx::run(Kind::MultiRowMacro);
    return fx::bind(base.bytes[1], fx::canonical(m), base.bytes[3], base.bytes[4]);
  };
  auto indented_library = [] {
    const fx::Run base = fx::run(Kind::IoPad);
    std::string library = base.bytes[3];
    library.insert(1, "\n  ");
    return fx::bind(base.bytes[1], base.bytes[2], library, base.bytes[4]);
  };
  auto final_newline_request = [] {
    fx::Run r = fx::run(Kind::FixedFloorplan);
    r.bytes[0] += "\n";
    r.job.inputs[0].sha256 = sha256_hex(r.bytes[0]);
    return r;
  };
  const std::vector<Case> cases = {
      {"a work budget one unit short", Kind::MultiRowMacro, short_budget(),
       "physical.local_runner.synthetic_multi_row_macro_reservation_placement"},
      {"an indented library", Kind::IoPad, indented_library(), "physical.local_runner.synthetic_io_pad_placement"},
      {"a request with a final newline", Kind::FixedFloorplan, final_newline_request(),
       "physical.local_runner.fixed_floorplan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quor_testing::TempWorkspace ws;
    write_inputs(ws, c.run);
    const ec::EngineResultV1 r = pr::execute_admitted_job(c.run.job, ws.path());
    EXPECT_EQ(r.status, ec::EngineResultStatusV1::Failed);
    EXPECT_EQ(r.failure->code, c.code);
    EXPECT_TRUE(r.outputs.empty());
    struct stat st {};
    EXPECT_NE(::stat(ws.file("outputs").c_str(), &st), 0);
  }
}

TEST(ImplementationStages, TheExecuteCommandRunsEveryKindInItsWorker) {
  const std::string runner = worker_capable_runner();
#if defined(__SANITIZE_ADDRESS__)
  if (runner.ends_with("/quor-physical-runner")) {
    GTEST_SKIP() << "a sanitized runner cannot start its workers and no unsanitized copy was built";
  }
#endif
  for (Kind kind : fx::kAllKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    quor_testing::TempWorkspace ws;
    const fx::Run run = fx::run(kind, 6);  // even: the placement of seed 0
    write_inputs(ws, run);
    const auto program = quor_testing::run_path(runner, {"execute", "--workspace-root", ws.path()},
                                                run.job.canonical_json_bytes().value());
    EXPECT_EQ(program.status, 0);
    EXPECT_EQ(program.err, "");
    auto r = ec::EngineResultV1::read_json(program.out);
    ASSERT_TRUE(r) << program.out;
    EXPECT_EQ(r->json_bytes() + "\n", program.out);
    check_committed(ws, kind, run, *r);
  }
}

namespace {

// The wired pin access stage with its second document re-spaced: it still
// reads and validates, and its digest is recomputed to match.
std::optional<std::vector<quor_physical_runner_bridge::PhysicalBridgeOutputV0>> spaced_pin_access(
    const ec::EngineJobV1& job, const pr::ResolvedPhysicalInputs& in) {
  auto out = pr::implementation_run_parts().stages[7](job, in);
  if (!out || out->size() != 2) return out;
  auto& doc = (*out)[1];
  doc.bytes.insert(1, " ");
  doc.sha256 = sha256_hex(doc.bytes);
  return out;
}

// The wired pin-track stage, its pin access naming another seed.
std::optional<std::vector<quor_physical_runner_bridge::PhysicalBridgeOutputV0>> reseeded_pin_access(
    const ec::EngineJobV1& job, const pr::ResolvedPhysicalInputs& in) {
  auto out = pr::implementation_run_parts().stages[8](job, in);
  if (!out || out->size() != 3) return out;
  auto doc = ea::PhysicalSyntheticPlacedStandardCellPinAccessV0::read_json((*out)[1].bytes).value();
  doc.deterministic_seed += 1;
  (*out)[1].bytes = doc.canonical_json_bytes().value();
  (*out)[1].sha256 = sha256_hex((*out)[1].bytes);
  return out;
}

}  // namespace

TEST(ImplementationStages, ReturnedDocumentsAreCheckedAgainstTheInputs) {
  struct Case {
    const char* name;
    Kind kind;
    std::size_t stage;
    pr::ImplementationRunParts::Stage replacement;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"a pin access not in canonical form", Kind::PinAccess, 7, &spaced_pin_access,
       "physical.local_runner.synthetic_standard_cell_pin_access_projection"},
      {"a pin access of another seed", Kind::PinTrack, 8, &reseeded_pin_access,
       "physical.local_runner.synthetic_standard_cell_pin_track_access_qualification"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quor_testing::TempWorkspace ws;
    const fx::Run run = fx::run(c.kind);
    write_inputs(ws, run);
    pr::ImplementationRunParts parts = pr::implementation_run_parts();
    parts.stages[c.stage] = c.replacement;
    const ec::EngineResultV1 r = pr::execute_admitted_job_with(run.job, ws.path(), parts);
    EXPECT_EQ(r.status, ec::EngineResultStatusV1::Failed);
    EXPECT_EQ(r.failure->code, c.code);
    EXPECT_EQ(r.provenance.runtime_fingerprint.ends_with("-attempted"), true);
  }
}
