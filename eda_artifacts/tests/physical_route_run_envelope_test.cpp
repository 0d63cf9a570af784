// The run envelopes of the route stages: the shared rules in their order,
// each stage's fixed texts, reading and canonical bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/physical_bounded_route_search_run.hpp"
#include "eda_artifacts/physical_route_resource_accounting_run.hpp"
#include "eda_artifacts/physical_route_tree_run.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace tree_run = physical_route_tree_run;
namespace search_run = physical_bounded_route_search_run;
namespace accounting_run = physical_route_resource_accounting_run;
using TreeEnvelope = tree_run::PhysicalRouteTreeMaterializationRunEnvelopeV0;

template <class Envelope, std::size_t N>
Envelope envelope(std::string_view schema, std::string_view contract,
                  const std::array<detail::RouteRunArtifactSlot, N>& inputs, std::string_view output_id,
                  std::string_view output_role, std::string_view output_schema) {
  Envelope e;
  e.schema = std::string(schema);
  e.job_id = "job-1";
  e.job_sha256 = std::string(64, 'a');
  e.operation_contract_id = std::string(contract);
  e.deterministic_seed = 7;
  e.requested_resources = {1, 0, 1 << 20};
  e.producer = {std::string(kRouteRunnerBuildId), "engine-0.1.0", "policy.v0"};
  for (std::size_t i = 0; i < N; ++i) {
    e.inputs.push_back({"in" + std::to_string(i), std::string(inputs[i].role), std::string(inputs[i].artifact_schema),
                        std::string(64, static_cast<char>('0' + i))});
  }
  e.output = {std::string(output_id), std::string(output_role), std::string(output_schema), std::string(64, 'f')};
  return e;
}

TreeEnvelope tree_envelope() {
  return envelope<TreeEnvelope>(tree_run::kRunEnvelopeSchemaV0, tree_run::kOperationContractId, tree_run::kInputs,
                                tree_run::kOutputArtifactId, tree_run::kOutputRole, tree_run::kOutputSchema);
}

std::string describe(const std::expected<void, tree_run::PhysicalRouteTreeMaterializationRunEnvelopeError>& r) {
  return r ? "<ok>" : r.error().message();
}

TEST(RouteRunEnvelope, RulesInOrder) {
  struct Case {
    const char* name;
    std::function<void(TreeEnvelope&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"valid", [](TreeEnvelope&) {}, "<ok>"},
      {"largest resources", [](TreeEnvelope& e) { e.requested_resources = {1024, 0, std::uint64_t{1} << 50}; },
       "<ok>"},
      {"any seed", [](TreeEnvelope& e) { e.deterministic_seed = UINT64_MAX; }, "<ok>"},
      {"schema", [](TreeEnvelope& e) { e.schema = "x"; }, "SchemaMismatch"},
      {"empty job id", [](TreeEnvelope& e) { e.job_id.clear(); }, "InvalidIdentifier"},
      {"upper-case job identity", [](TreeEnvelope& e) { e.job_sha256[3] = 'A'; }, "InvalidSha256"},
      {"search contract", [](TreeEnvelope& e) { e.operation_contract_id = search_run::kOperationContractId; },
       "OperationContractMismatch"},
      {"no cpu", [](TreeEnvelope& e) { e.requested_resources.cpu_threads = 0; }, "InvalidRequestedResources"},
      {"1025 cpus", [](TreeEnvelope& e) { e.requested_resources.cpu_threads = 1025; }, "InvalidRequestedResources"},
      {"a gpu", [](TreeEnvelope& e) { e.requested_resources.gpu_devices = 1; }, "InvalidRequestedResources"},
      {"no memory", [](TreeEnvelope& e) { e.requested_resources.memory_bytes = 0; }, "InvalidRequestedResources"},
      {"2^50 + 1 bytes", [](TreeEnvelope& e) { e.requested_resources.memory_bytes = (std::uint64_t{1} << 50) + 1; },
       "InvalidRequestedResources"},
      {"producer text", [](TreeEnvelope& e) { e.producer.numeric_policy_id = " p"; }, "InvalidIdentifier"},
      {"three inputs", [](TreeEnvelope& e) { e.inputs.pop_back(); }, "InputsMismatch"},
      {"inputs reordered", [](TreeEnvelope& e) { std::swap(e.inputs[0], e.inputs[1]); }, "InputsMismatch"},
      {"repeated input id", [](TreeEnvelope& e) { e.inputs[3].artifact_id = e.inputs[0].artifact_id; },
       "InputsMismatch"},
      {"empty input identity before its role",
       [](TreeEnvelope& e) {
         e.inputs[1].sha256.clear();
         e.inputs[1].role = "other";
       },
       "InvalidSha256"},
      {"input role text", [](TreeEnvelope& e) { e.inputs[2].role = ""; }, "InvalidIdentifier"},
      {"output id of an input", [](TreeEnvelope& e) { e.output.artifact_id = e.inputs[2].artifact_id; },
       "OutputMismatch"},
      {"output role", [](TreeEnvelope& e) { e.output.role = "route_trees"; }, "OutputMismatch"},
      {"output identity", [](TreeEnvelope& e) { e.output.sha256 = "f"; }, "InvalidSha256"},
  };
  for (const auto& c : cases) {
    TreeEnvelope e = tree_envelope();
    c.change(e);
    EXPECT_EQ(describe(e.validate()), c.expected) << c.name;
  }
}

TEST(RouteRunEnvelope, EachStageHasItsOwnTexts) {
  auto search = envelope<search_run::PhysicalBoundedRouteSearchRunEnvelopeV0>(
      search_run::kRunEnvelopeSchemaV0, search_run::kOperationContractId, search_run::kInputs,
      search_run::kOutputArtifactId, search_run::kOutputRole, search_run::kOutputSchema);
  EXPECT_TRUE(search.validate());
  auto accounting = envelope<accounting_run::PhysicalRouteResourceAccountingRunEnvelopeV0>(
      accounting_run::kRunEnvelopeSchemaV0, accounting_run::kOperationContractId, accounting_run::kInputs,
      accounting_run::kOutputArtifactId, accounting_run::kOutputRole, accounting_run::kOutputSchema);
  EXPECT_TRUE(accounting.validate());
  // A search envelope with the tree's fourth input, or the tree's contract.
  auto four = search;
  four.inputs.push_back(tree_envelope().inputs[3]);
  EXPECT_EQ(four.validate().error().kind, RouteRunEnvelopeErrorKind::InputsMismatch);
  auto contract = search;
  contract.operation_contract_id = tree_run::kOperationContractId;
  EXPECT_EQ(contract.validate().error().kind, RouteRunEnvelopeErrorKind::OperationContractMismatch);
  EXPECT_EQ(tree_run::validate_artifact({"a", "b", "c", "D"}).error().kind, RouteRunEnvelopeErrorKind::InvalidSha256);
}

TEST(RouteRunEnvelope, BytesAndReading) {
  const TreeEnvelope e = tree_envelope();
  auto bytes = e.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"physical-route-tree-materialization-run-envelope.v0","job_id":"job-1","job_sha256":")"));
  EXPECT_NE(bytes->find(R"("deterministic_seed":7,"requested_resources":{"cpu_threads":1,"gpu_devices":0,"memory_bytes":1048576},"producer":{"runner_build_id":"physical-local-runner-0.1.0-source-unqualified")"),
            std::string::npos);
  auto back = TreeEnvelope::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->equals(e));
  EXPECT_EQ(back->write_json(), *bytes);
  auto reordered = *back;
  std::swap(reordered.inputs[0], reordered.inputs[1]);
  EXPECT_FALSE(reordered.equals(e));
  auto short_form = TreeEnvelope::read_json(std::string_view(R"(["s","j","h","c",0,[1,0,1],["r","e","n"],[]])"));
  ASSERT_FALSE(short_form);
  EXPECT_NE(short_form.error().message.find("struct PhysicalRouteTreeMaterializationRunEnvelopeV0 with 9 elements"),
            std::string::npos)
      << short_form.error().message;
  EXPECT_FALSE(TreeEnvelope::read_json(std::string_view(R"(["s","j","h","c",0,[65536,0,1],["r","e","n"],[],["a","b","c","d"]])")));
  EXPECT_TRUE(TreeEnvelope::read_json(std::string_view(R"(["s","j","h","c",0,[65535,0,1],["r","e","n"],[],["a","b","c","d"]])")));
  auto invalid = e;
  invalid.schema.clear();
  EXPECT_EQ(invalid.canonical_json_bytes().error().kind, RouteRunEnvelopeErrorKind::SchemaMismatch);
}

}  // namespace
