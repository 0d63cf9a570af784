#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_contracts/capabilities.hpp"

namespace ec = quor_engine_contracts;
using Op = ec::EngineOperationV1;

namespace {
std::vector<Op> wired(std::vector<Op> ops) {
  auto doc = ec::capabilities_with_operations(std::move(ops));
  EXPECT_TRUE(doc.has_value());
  return doc ? doc->wired_operations : std::vector<Op>{};
}
}  // namespace

TEST(Capabilities, DefaultDocumentHasTheFixedValues) {
  const ec::LocalRunnerCapabilitiesV1 doc = ec::capabilities();
  EXPECT_EQ(doc.schema, "tessavirn.localRunner.capabilities.v1");
  EXPECT_EQ(doc.runner_version, "0.1.0");
  EXPECT_EQ(doc.execution_placements, std::vector{ec::ExecutionPlacementV1::Local});
  EXPECT_EQ(doc.supported_job_schemas, std::vector<std::string>{"tessavirn.engine.job.v1"});
  EXPECT_EQ(doc.supported_result_schemas, std::vector<std::string>{"tessavirn.engine.result.v1"});
  EXPECT_EQ(doc.max_job_bytes, 33554432u);
  EXPECT_TRUE(doc.wired_operations.empty());
  EXPECT_EQ(ec::capabilities_with_operations({}).value(), doc);
}

TEST(Capabilities, SortsAndRemovesRepeatedOperations) {
  const Op a{"eng", "op", "c.v1"};
  EXPECT_EQ(wired({a, a, a}), std::vector<Op>{a});
  const Op a2{"eng", "op", "c.v2"};
  EXPECT_EQ(wired({a2, a, a2}), (std::vector<Op>{a, a2}));
  // Byte order: upper case before lower case, "." before digits.
  const Op upper{"Zeta", "x", "y"}, lower{"alpha", "x", "y"};
  EXPECT_EQ(wired({lower, upper}), (std::vector<Op>{upper, lower}));
  const Op dot{"a.b", "x", "y"}, digit{"a0", "x", "y"};
  EXPECT_EQ(wired({digit, dot}), (std::vector<Op>{dot, digit}));
}

TEST(Capabilities, OneInvalidIdRefusesTheWholeList) {
  const Op good{"eng", "op", "c"};
  for (const Op& bad : {Op{"", "op", "c"}, Op{"eng", std::string(257, 'o'), "c"}, Op{"eng", "op", "c d"}}) {
    SCOPED_TRACE(bad.engine_id + "/" + bad.contract_id);
    auto doc = ec::capabilities_with_operations({good, good, bad, good});
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), ec::LocalRunnerCapabilityError::InvalidOperation);
  }
}

TEST(Capabilities, WritesCompactJsonInDeclarationOrder) {
  EXPECT_EQ(ec::capabilities().json_bytes(),
            "{\"schema\":\"tessavirn.localRunner.capabilities.v1\",\"runner_version\":\"0.1.0\","
            "\"execution_placements\":[\"local\"],\"supported_job_schemas\":[\"tessavirn.engine.job.v1\"],"
            "\"supported_result_schemas\":[\"tessavirn.engine.result.v1\"],\"max_job_bytes\":33554432,"
            "\"wired_operations\":[]}");
  auto doc = ec::capabilities_with_operations({Op{"e", "o2", "c"}, Op{"e", "o1", "c"}});
  ASSERT_TRUE(doc.has_value());
  const std::string bytes = doc->json_bytes();
  EXPECT_TRUE(bytes.ends_with(
      "\"wired_operations\":[{\"engine_id\":\"e\",\"operation_id\":\"o1\",\"contract_id\":\"c\"},"
      "{\"engine_id\":\"e\",\"operation_id\":\"o2\",\"contract_id\":\"c\"}]}"));
}
