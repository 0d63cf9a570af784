#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_contracts/job.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"
#include "physical_local_runner/worker_modes.hpp"

namespace ec = quor_engine_contracts;
namespace pr = quor_physical_local_runner;

namespace {

constexpr std::uint64_t kLimit = 536870912;

ec::EngineJobV1 search_job() {
  ec::EngineJobV1 job = quor_physical_local_runner::testing::search_job(kLimit);
  job.job_id = "search-1";
  return job;
}

}  // namespace

TEST(WorkerRequest, AdmitsOnlyTheCanonicalJobOfItsStage) {
  struct Case {
    const char* name;
    std::function<void(ec::EngineJobV1&, std::string&, std::string&, pr::WorkerStage&)> edit;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"canonical", [](auto&, auto&, auto&, auto&) {}, true},
      {"another stage", [](auto&, auto&, auto&, auto& stage) { stage = pr::WorkerStage::RouteTreeMaterialization; },
       false},
      {"other memory", [](auto& j, auto& bytes, auto&, auto&) {
         j.resources.memory_bytes = kLimit + 1;
         bytes = j.canonical_json_bytes().value();
       }, false},
      {"cloud placement", [](auto& j, auto& bytes, auto&, auto&) {
         j.execution_placement = ec::ExecutionPlacementV1::Cloud;
         bytes = j.canonical_json_bytes().value();
       }, false},
      {"invalid job", [](auto&, auto& bytes, auto&, auto&) {
         bytes.replace(bytes.find("\"search-1\""), 10, "\"\"");
       }, false},
      {"trailing line feed", [](auto&, auto& bytes, auto&, auto&) { bytes += "\n"; }, false},
      {"reordered members", [](auto&, auto& bytes, auto&, auto&) {
         bytes = "{\"job_id\":\"search-1\"," + bytes.substr(1).replace(bytes.find(",\"job_id\":\"search-1\"") - 1, 20, "");
       }, false},
      {"empty root", [](auto&, auto&, auto& root, auto&) { root.clear(); }, false},
      {"not JSON", [](auto&, auto& bytes, auto&, auto&) { bytes = "{"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ec::EngineJobV1 job = search_job();
    std::string bytes = job.canonical_json_bytes().value();
    std::string root = "/tmp/ws";
    pr::WorkerStage stage = pr::WorkerStage::BoundedRouteSearch;
    c.edit(job, bytes, root, stage);
    auto admitted = pr::admit_worker_request(stage, bytes, root, kLimit);
    EXPECT_EQ(admitted.has_value(), c.ok);
    if (admitted) {
      EXPECT_EQ(*admitted, search_job());
    }
  }
}
