#include "physical_local_runner/job_admission.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physical_local_runner/implementation_job.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"

namespace ec = quor_engine_contracts;
namespace pr = quor_physical_local_runner;
using E = pr::PhysicalLocalRunnerError;
using pr::testing::closure_job;
using pr::testing::edited;
using pr::testing::implement_job;
using pr::testing::materialization_job;
using pr::testing::problem_job;
using pr::testing::search_job;

namespace {

std::string bytes_of(const ec::EngineJobV1& j) { return j.canonical_json_bytes().value(); }

std::optional<E> admit(const std::string& bytes) {
  auto r = pr::parse_and_admit_job(bytes);
  if (r) return std::nullopt;
  return r.error();
}

ec::EngineJobV1 screening_job() {
  return pr::testing::route_job(
      "route-congestion-screening",
      {pr::testing::job_input("route_congestion_summary", "physical-synthetic-route-congestion-summary.v0",
                              "s.json")});
}

}  // namespace

TEST(JobAdmission, ReadsAndAdmitsInTheFixedOrder) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<E> error;
  };
  const std::string search = bytes_of(search_job());
  const std::vector<Case> cases = {
      {"an admitted job", search, std::nullopt},
      {"followed by a newline", search + "\n", std::nullopt},
      {"followed by another character", search + "x", E::InvalidJson},
      {"cut off inside an object", search.substr(0, search.size() / 2), E::InvalidJson},
      {"one extra key", "{\"extra\":1," + search.substr(1), E::InvalidJob},
      {"cloud placement", bytes_of(edited(screening_job(), [](auto& j) {
         j.execution_placement = ec::ExecutionPlacementV1::Cloud;
       })),
       E::UnsupportedPlacement},
      {"empty job id, whatever the placement", [&] {
         auto j = edited(screening_job(), [](auto& j) { j.execution_placement = ec::ExecutionPlacementV1::Cloud; });
         j.job_id = "";
         return quor_json::to_compact(j);
       }(),
       E::InvalidJob},
      {"another contract version",
       bytes_of(edited(search_job(), [](auto& j) { j.operation.contract_id = "physical-bounded-route-search-job.v1"; })),
       E::InvalidJob},
      {"a triple of no operation",
       bytes_of(edited(search_job(), [](auto& j) { j.operation.operation_id = "route-everything"; })), E::InvalidJob},
      {"cap: 1024 slots and 2^50 bytes", bytes_of(edited(search_job(), [](auto& j) {
         j.resources.cpu_slots = 1024;
         j.resources.memory_bytes = 1125899906842624;
       })),
       std::nullopt},
      {"cap: 1025 slots", bytes_of(edited(search_job(), [](auto& j) { j.resources.cpu_slots = 1025; })),
       E::InvalidJob},
      {"cap: 2^50 + 1 bytes",
       bytes_of(edited(search_job(), [](auto& j) { j.resources.memory_bytes = 1125899906842625; })), E::InvalidJob},
      {"below a stage floor is still admitted", bytes_of(problem_job(268435456)), std::nullopt},
      {"closure below its floor", bytes_of(closure_job(268435456)), E::InvalidJob},
      {"closure at its floor", bytes_of(closure_job(536870912)), std::nullopt},
      {"materialization with two slots",
       bytes_of(edited(materialization_job(), [](auto& j) { j.resources.cpu_slots = 2; })), E::InvalidJob},
      {"materialization over 512 MiB",
       bytes_of(edited(materialization_job(), [](auto& j) { j.resources.memory_bytes = 536870913; })),
       E::InvalidJob},
      {"route inputs out of order", bytes_of(edited(search_job(), [](auto& j) { std::swap(j.inputs[0], j.inputs[2]); })),
       E::InvalidJob},
      {"implementation inputs in any order",
       bytes_of(edited(implement_job(), [](auto& j) { std::swap(j.inputs[0], j.inputs[4]); })), std::nullopt},
      {"an implementation role twice",
       bytes_of(edited(implement_job(), [](auto& j) { j.inputs[1].role = "library"; j.inputs[1].artifact_schema = "physical-cell-library.v0"; })),
       E::InvalidJob},
      {"auto selection", bytes_of(edited(search_job(), [](auto& j) {
         j.device_preference.selection = ec::DeviceSelectionAuto{};
       })),
       E::InvalidJob},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(admit(c.bytes), c.error);
  }
  auto admitted = pr::parse_and_admit_job(search + "\n");
  ASSERT_TRUE(admitted);
  EXPECT_EQ(*admitted, search_job());
}

TEST(JobAdmission, ClassifiesEveryOperation) {
  EXPECT_EQ(pr::classify_job_operation(implement_job()), pr::PhysicalJobOperation::Implement);
  EXPECT_EQ(pr::classify_job_operation(search_job()), pr::PhysicalJobOperation::BoundedRouteSearch);
  EXPECT_EQ(pr::classify_job_operation(materialization_job()),
            pr::PhysicalJobOperation::RoutedLayoutIrMaterialization);
  EXPECT_EQ(pr::worker_stage_of(pr::PhysicalJobOperation::RoutedLayoutIrMaterialization), std::nullopt);
  EXPECT_EQ(pr::worker_stage_of(pr::PhysicalJobOperation::RouteEvidenceClosure),
            pr::WorkerStage::RouteEvidenceClosure);
  EXPECT_EQ(pr::validate_worker_job(pr::WorkerStage::RouteEvidenceClosure, closure_job()).has_value(), true);
  EXPECT_EQ(pr::validate_worker_job(pr::WorkerStage::PhysicalImplementation, implement_job(1073741823)).error(),
            E::InvalidJob);
}

TEST(SupportedPhysicalJob, AdmitsTheNineCombinationsOnly) {
  auto with_schemas = [](std::string c, std::string l, std::string p) {
    return edited(implement_job(), [&](auto& j) {
      j.inputs[2].artifact_schema = c;
      j.inputs[3].artifact_schema = l;
      j.inputs[4].artifact_schema = p;
    });
  };
  for (const pr::RunKindRow& row : pr::kRunKinds) {
    SCOPED_TRACE(std::string(row.stage_name));
    const auto job = with_schemas(std::string(row.constraints_schema), std::string(row.library_schema),
                                  std::string(row.process_target_schema));
    EXPECT_TRUE(pr::validate_supported_physical_job(job));
    EXPECT_EQ(pr::local_run_kind(job.inputs), row.kind);
  }
  struct Case {
    const char* name;
    ec::EngineJobV1 job;
  };
  const std::vector<Case> refused = {
      {"I/O pad constraints with the unit-site library",
       with_schemas("physical-synthetic-io-pad-placement-constraints.v0", "physical-unit-site-cell-library.v0",
                    "physical-synthetic-routing-layer-process-target.v0")},
      {"fixed floorplan with the routing-layer target",
       with_schemas("physical-fixed-floorplan-constraints.v0", "physical-cell-library.v0",
                    "physical-synthetic-routing-layer-process-target.v0")},
      {"an unversioned netlist schema", edited(implement_job(), [](auto& j) { j.inputs[1].artifact_schema = "logic-netlist"; })},
      {"six inputs", edited(implement_job(), [](auto& j) {
         j.inputs.push_back(j.inputs[3]);
         j.inputs.back().artifact_id = "library-2";
       })},
      {"1025 slots", edited(implement_job(), [](auto& j) { j.resources.cpu_slots = 1025; })},
      {"portable gpu", edited(implement_job(), [](auto& j) {
         j.device_preference.selection = ec::DeviceClassV1::PortableGpu;
         j.resources.device_slots = 1;
       })},
      {"the implement id with another contract",
       edited(implement_job(), [](auto& j) { j.operation.contract_id = "physical-bounded-route-search-job.v0"; })},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pr::validate_supported_physical_job(c.job).error(), E::InvalidJob);
  }
  EXPECT_TRUE(pr::validate_supported_physical_job(
      edited(implement_job(), [](auto& j) { j.inputs[1].artifact_schema = "logic-netlist-0"; })));
}

TEST(SupportedPhysicalJob, RunKindPrecedence) {
  using K = pr::PhysicalLocalRunKind;
  EXPECT_EQ(pr::local_run_kind({}), K::FixedFloorplan);
  std::vector<ec::EngineArtifactRefV1> both{
      pr::testing::job_input("library", "physical-unit-site-cell-library.v0", "l.json"),
      pr::testing::job_input("process_target", "physical-synthetic-track-via-process-target.v0", "p.json")};
  EXPECT_EQ(pr::local_run_kind(both), K::SyntheticStandardCellPinTrackAccessQualification);
}
