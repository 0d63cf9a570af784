#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_contracts/result.hpp"
#include "engine_contracts/tests/job_fixture.hpp"

namespace ec = quor_engine_contracts;
using ec::testing::result_for;
using ec::testing::valid_job;

namespace {

ec::EngineResultV1 failed_result() {
  ec::EngineResultV1 r = result_for(valid_job());
  r.status = ec::EngineResultStatusV1::Failed;
  r.outputs.clear();
  r.failure = ec::EngineFailureV1{"physical.local_runner.output_write", "could not write", true};
  return r;
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST(ResultJson, WritesCompactFormWithAbsentMembersLeftOut) {
  const ec::EngineResultV1 r = failed_result();
  const std::string digest = r.provenance.job_sha256;
  EXPECT_EQ(r.json_bytes(),
            "{\"schema\":\"tessavirn.engine.result.v1\",\"job_id\":\"job-1\",\"status\":\"failed\",\"outputs\":[],"
            "\"failure\":{\"code\":\"physical.local_runner.output_write\",\"message\":\"could not write\","
            "\"retryable\":true},"
            "\"cancellation\":{\"cancellation_id\":\"cancel-1\",\"state\":\"not_requested\"},"
            "\"provenance\":{\"runner_build_id\":\"runner-0.1.0\",\"engine_build_id\":\"engine-0.1.0\","
            "\"resolved_placement\":\"local\",\"resolved_device_class\":\"cpu\",\"backend_id\":\"cpu-reference\","
            "\"device_fingerprint\":\"host\",\"runtime_fingerprint\":\"linux\",\"numeric_policy_id\":\"exact\","
            "\"job_sha256\":\"" +
                digest + "\"}}");
  EXPECT_EQ(r.canonical_json_bytes().value(), r.json_bytes());
  auto back = ec::EngineResultV1::read_json(r.json_bytes());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, r);

  ec::EngineResultV1 invalid = r;
  invalid.failure->message = "";
  EXPECT_EQ(invalid.canonical_json_bytes().error().display(), "invalid failure.message: must not be empty");
}

TEST(ResultJson, EscapesOnlyWhatTheCanonicalFormEscapes) {
  ec::EngineResultV1 r = failed_result();
  r.failure->message = std::string("a/b \xC3\xA9 \x7F \x1F \x0B \"q\" \\");
  EXPECT_NE(r.json_bytes().find("\"message\":\"a/b \xC3\xA9 \x7F \\u001f \\u000b \\\"q\\\" \\\\\""),
            std::string::npos);
}

TEST(ResultJson, OnlyTheCanonicalSpellingSurvivesARewrite) {
  const std::string canonical = failed_result().json_bytes();
  struct Case {
    const char* name;
    std::string text;
  };
  ec::EngineResultV1 succeeded = result_for(valid_job());
  const std::vector<Case> cases = {
      {"null failure", replaced(succeeded.json_bytes(), "\"outputs\":[{", "\"failure\":null,\"outputs\":[{")},
      {"reordered keys", replaced(canonical, "{\"schema\":\"tessavirn.engine.result.v1\",\"job_id\":\"job-1\",",
                                  "{\"job_id\":\"job-1\",\"schema\":\"tessavirn.engine.result.v1\",")},
      {"white space", canonical + "\n"},
      {"escaped solidus", replaced(succeeded.json_bytes(), "workspace://", "workspace:\\/\\/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ec::EngineResultV1::read_json(c.text);
    ASSERT_TRUE(r.has_value()) << r.error().describe();
    EXPECT_NE(r->json_bytes(), c.text);
  }
  auto null_failure = ec::EngineResultV1::read_json(cases[0].text);
  EXPECT_FALSE(null_failure->failure.has_value());
}

TEST(ResultJson, RefusesUnknownMembersAtEveryLevel) {
  const std::string canonical = failed_result().json_bytes();
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"top level", replaced(canonical, "{\"schema\"", "{\"x\":1,\"schema\""),
       "unknown field `x`, expected one of `schema`, `job_id`, `status`, `outputs`, `failure`, `cancellation`, "
       "`provenance`"},
      {"provenance", replaced(canonical, "{\"runner_build_id\"", "{\"x\":1,\"runner_build_id\""), ""},
      {"failure", replaced(canonical, "{\"code\"", "{\"x\":1,\"code\""),
       "unknown field `x`, expected one of `code`, `message`, `retryable`"},
      {"cancellation", replaced(canonical, "{\"cancellation_id\"", "{\"x\":1,\"cancellation_id\""),
       "unknown field `x`, expected `cancellation_id` or `state`"},
      {"short result array", "[\"tessavirn.engine.result.v1\",\"j\",\"failed\",[],null,[\"c\",\"requested\"]]",
       "invalid length 6, expected struct EngineResultV1 with 7 elements"},
      {"short failure array", replaced(canonical, "{\"code\":\"physical.local_runner.output_write\",", "[\"c\",\"m\"],\"z\":{"),
       "invalid length 2, expected struct EngineFailureV1 with 3 elements"},
      {"retryable as a string", replaced(canonical, "\"retryable\":true", "\"retryable\":\"true\""),
       "invalid type: string \"true\", expected a boolean"},
      {"unknown status", replaced(canonical, "\"failed\"", "\"crashed\""),
       "unknown variant `crashed`, expected one of `succeeded`, `failed`, `cancelled`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ec::EngineResultV1::read_json(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, quor_json::ErrorKind::Data);
    if (!c.message.empty()) {
      EXPECT_EQ(r.error().message, c.message);
    }
  }
}
