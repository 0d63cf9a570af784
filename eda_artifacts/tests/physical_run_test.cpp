#include "eda_artifacts/physical_run.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quor_eda_artifacts;
using Err = PhysicalRunEnvelopeError;

std::string describe(const std::expected<void, Err>& r) { return r ? "<ok>" : r.error().message(); }

PhysicalRunArtifactRefV0 ref(std::string id, std::string role, std::string schema, char digit) {
  return {std::move(id), std::move(role), std::move(schema), std::string(64, digit)};
}

PhysicalRunEnvelopeV0 valid_envelope() {
  PhysicalRunEnvelopeV0 e;
  e.schema = "physical-run-envelope.v0";
  e.run_kind = "synthetic_io_pad_placement.v0";
  e.job_id = "job-1";
  e.job_sha256 = std::string(64, '0');
  e.operation_contract_id = "physical-implementation-request.v0";
  e.deterministic_seed = 42;
  e.requested_resources = {1, 0, 1 << 20};
  e.producer = {"runner-0.1.0", "engine-0.1.0", "ieee754-binary64"};
  e.inputs = {
      ref("request", "physical_request", "physical-implementation-request.v0", '1'),
      ref("netlist", "logic_netlist", "logic-netlist-2", '2'),
      ref("constraints", "constraints", "physical-synthetic-io-pad-placement-constraints.v0", '3'),
      ref("library", "library", "physical-synthetic-io-pad-cell-library.v0", '4'),
      ref("target", "process_target", "physical-synthetic-routing-layer-process-target.v0", '5'),
  };
  e.output = ref("physical-layout-ir", "layout_ir", "layout-ir-0", '6');
  return e;
}

TEST(PhysicalRunEnvelope, EveryRunKindWithItsSchemas) {
  ASSERT_EQ(kPhysicalRunKinds.size(), 9u);
  for (const auto& kind : kPhysicalRunKinds) {
    SCOPED_TRACE(std::string(kind.run_kind));
    auto e = valid_envelope();
    e.run_kind = std::string(kind.run_kind);
    e.inputs[2].artifact_schema = std::string(kind.constraints);
    e.inputs[3].artifact_schema = std::string(kind.library);
    e.inputs[4].artifact_schema = std::string(kind.process_target);
    EXPECT_EQ(describe(e.validate()), "<ok>");
  }
  EXPECT_EQ(find_physical_run_kind("fixed_floorplan.v0")->library, "physical-cell-library.v0");
  EXPECT_EQ(find_physical_run_kind("Fixed_floorplan.v0"), nullptr);
}

TEST(PhysicalRunEnvelope, ValidationReportsTheFirstBrokenRule) {
  struct Case {
    const char* name;
    std::function<void(PhysicalRunEnvelopeV0&)> edit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"schema", [](auto& e) { e.schema = "physical-run-envelope.v1"; }, "SchemaMismatch(physical-run-envelope.v1)"},
      {"run kind in capitals", [](auto& e) { e.run_kind = "Synthetic_io_pad_placement.v0"; },
       "UnsupportedRunKind(Synthetic_io_pad_placement.v0)"},
      {"run kind of another version", [](auto& e) { e.run_kind = "synthetic_io_pad_placement.v1"; },
       "UnsupportedRunKind(synthetic_io_pad_placement.v1)"},
      {"job id", [](auto& e) { e.job_id = "job 1"; }, "InvalidField(job_id)"},
      {"job digest", [](auto& e) { e.job_sha256 = std::string(64, 'A'); }, "InvalidSha256(job_sha256)"},
      {"contract", [](auto& e) { e.operation_contract_id = "x"; }, "UnsupportedOperationContract(x)"},
      {"1024 threads", [](auto& e) { e.requested_resources.cpu_threads = 1024; }, "<ok>"},
      {"1025 threads", [](auto& e) { e.requested_resources.cpu_threads = 1025; }, "InvalidRequestedResources"},
      {"no thread", [](auto& e) { e.requested_resources.cpu_threads = 0; }, "InvalidRequestedResources"},
      {"a GPU", [](auto& e) { e.requested_resources.gpu_devices = 1; }, "InvalidRequestedResources"},
      {"2^50 bytes", [](auto& e) { e.requested_resources.memory_bytes = std::uint64_t{1} << 50; }, "<ok>"},
      {"2^50 + 1 bytes", [](auto& e) { e.requested_resources.memory_bytes = (std::uint64_t{1} << 50) + 1; },
       "InvalidRequestedResources"},
      {"no memory", [](auto& e) { e.requested_resources.memory_bytes = 0; }, "InvalidRequestedResources"},
      {"runner build", [](auto& e) { e.producer.runner_build_id = ""; }, "InvalidField(producer.runner_build_id)"},
      {"engine build", [](auto& e) { e.producer.engine_build_id = "a b"; },
       "InvalidField(producer.engine_build_id)"},
      {"numeric policy", [](auto& e) { e.producer.numeric_policy_id = "\xc3\xa9"; },
       "InvalidField(producer.numeric_policy_id)"},
      {"four inputs before any input is looked at",
       [](auto& e) {
         e.inputs.pop_back();
         e.inputs[0].sha256 = "";
       },
       "InputCountMismatch(4)"},
      {"six inputs", [](auto& e) { e.inputs.push_back(e.inputs[0]); }, "InputCountMismatch(6)"},
      {"input role text", [](auto& e) { e.inputs[1].role = ""; }, "InvalidField(artifact.role)"},
      {"input digest", [](auto& e) { e.inputs[2].sha256[0] = 'F'; }, "InvalidSha256(artifact.sha256)"},
      {"library and target swapped", [](auto& e) { std::swap(e.inputs[3], e.inputs[4]); }, "InputRoleMismatch"},
      {"plain target for the pad stage", [](auto& e) { e.inputs[4].artifact_schema = "physical-process-target.v0"; },
       "InputSchemaMismatch(process_target)"},
      {"older netlist generation", [](auto& e) { e.inputs[1].artifact_schema = "logic-netlist-1"; }, "<ok>"},
      {"unknown netlist generation", [](auto& e) { e.inputs[1].artifact_schema = "logic-netlist-3"; },
       "InputSchemaMismatch(logic_netlist)"},
      {"two inputs share an id", [](auto& e) { e.inputs[4].artifact_id = "netlist"; }, "DuplicateArtifactId"},
      {"output digest", [](auto& e) { e.output.sha256 = ""; }, "InvalidSha256(artifact.sha256)"},
      {"output role", [](auto& e) { e.output.role = "layout"; }, "UnexpectedOutput"},
      {"output schema", [](auto& e) { e.output.artifact_schema = "layout-ir-1"; }, "UnexpectedOutput"},
      {"output reuses an input id", [](auto& e) { e.inputs[3].artifact_id = "physical-layout-ir"; },
       "DuplicateArtifactId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = valid_envelope();
    c.edit(e);
    EXPECT_EQ(describe(e.validate()), c.expected);
    EXPECT_EQ(e.canonical_json_bytes().has_value(), c.expected == "<ok>");
  }
}

TEST(PhysicalRunEnvelope, CanonicalBytesRoundTripAndRefuseAnyOtherForm) {
  auto e = valid_envelope();
  auto bytes = e.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->starts_with(
            R"({"schema":"physical-run-envelope.v0","run_kind":"synthetic_io_pad_placement.v0","job_id":"job-1","job_sha256":")" +
                std::string(64, '0') + R"(","operation_contract_id":)"));
  EXPECT_NE(bytes->find(R"("deterministic_seed":42,"requested_resources":{"cpu_threads":1,"gpu_devices":0,"memory_bytes":1048576},"producer":{"runner_build_id":"runner-0.1.0","engine_build_id":"engine-0.1.0","numeric_policy_id":"ieee754-binary64"},"inputs":[{"artifact_id":"request","role":"physical_request",)"),
            std::string::npos);
  auto back = PhysicalRunEnvelopeV0::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, e);
  EXPECT_EQ(*back->canonical_json_bytes(), *bytes);
  // Whitespace parses but no longer matches the canonical bytes.
  auto spaced = PhysicalRunEnvelopeV0::read_json(*bytes + "\n");
  ASSERT_TRUE(spaced);
  EXPECT_NE(*spaced->canonical_json_bytes(), *bytes + "\n");
}

TEST(PhysicalRunEnvelope, SharedRecordsWriteReadAndCompare) {
  PhysicalRunProducerV0 p{"r", "e", "n"};
  std::string out = "x";
  p.write_json(out);
  EXPECT_EQ(out, R"(x{"runner_build_id":"r","engine_build_id":"e","numeric_policy_id":"n"})");
  EXPECT_TRUE(quor_json::read<PhysicalRunProducerV0>(out.substr(1))->equals(p));
  EXPECT_TRUE(quor_json::read<PhysicalRunProducerV0>(R"(["r","e","n"])")->equals(p));

  auto a = ref("a", "r", "s", 'a');
  std::string ra;
  a.write_json(ra);
  EXPECT_EQ(ra, R"({"artifact_id":"a","role":"r","artifact_schema":"s","sha256":")" + std::string(64, 'a') + "\"}");
  EXPECT_TRUE(quor_json::read<PhysicalRunArtifactRefV0>(ra)->equals(a));
  auto b = a;
  b.sha256[5] = 'A';
  EXPECT_FALSE(a.equals(b));
}

TEST(PhysicalRunEnvelope, ReaderSettlesFormOnly) {
  const std::string artifact = R"({"artifact_id":"a","role":"r","artifact_schema":"s","sha256":"h"})";
  const std::string producer = R"({"runner_build_id":"r","engine_build_id":"e","numeric_policy_id":"n"})";
  const std::string budget = R"({"cpu_threads":1,"gpu_devices":0,"memory_bytes":1})";
  auto envelope = [&](std::string inputs) {
    return R"({"schema":"s","run_kind":"","job_id":"","job_sha256":"","operation_contract_id":"c","producer":)" +
           producer + R"(,"deterministic_seed":1,"requested_resources":)" + budget + R"(,"inputs":)" + inputs +
           R"(,"output":)" + artifact + "}";
  };
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"producer before the seed, empty inputs", envelope("[]"), "<ok>"},
      {"inputs as one object", envelope(artifact),
       "invalid type: map, expected a sequence at line 1 column 270"},
      {"artifact with a uri", envelope(R"([{"artifact_id":"a","uri":"x"}])"),
       "unknown field `uri`, expected one of `artifact_id`, `role`, `artifact_schema`, `sha256` at line 1 column 295"},
      {"lacks output", R"({"schema":"s"})", "missing field `run_kind` at line 1 column 14"},
      {"nine values", R"(["s","k","j","h","c",1,[1,0,1],["r","e","n"],[]])",
       "invalid length 9, expected struct PhysicalRunEnvelopeV0 with 10 elements at line 1 column 48"},
      {"a GPU count beyond u8", R"(["s","k","j","h","c",1,[1,256,1],["r","e","n"],[],["a","r","s","h"]])",
       "invalid value: integer `256`, expected u8 at line 1 column 29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = PhysicalRunEnvelopeV0::read_json(c.input);
    EXPECT_EQ(r ? std::string("<ok>") : r.error().describe(), c.expected);
  }
  auto lacks_output = PhysicalRunEnvelopeV0::read_json(envelope("[]").substr(0, envelope("[]").rfind(",\"output\"")) + "}");
  ASSERT_FALSE(lacks_output);
  EXPECT_EQ(lacks_output.error().message, "missing field `output`");
}

}  // namespace
