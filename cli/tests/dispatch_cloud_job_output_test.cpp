// The printed forms of the cloud job records.
#include <gtest/gtest.h>

#include "base/json/value.hpp"
#include "cli/dispatch/cloud_job_output.hpp"

namespace {

using namespace quor_cli::dispatch;

quor_json::Value document_z_then_a() {
  auto parsed = quor_json::parse_value("{\"z\":1,\"a\":{\"n\":[1,2]},\"e\":{}}");
  EXPECT_TRUE(parsed.has_value());
  return *parsed;
}

TEST(DispatchCloudJobOutput, StateInBothForms) {
  CloudJobState s{"J-1", CloudEngineJobState::Running, document_z_then_a()};
  EXPECT_EQ(job_state_output(false, s),
            "cloud engine job J-1 reached Running\n{\n  \"a\": {\n    \"n\": [\n      1,\n      2\n    ]\n  },\n"
            "  \"e\": {},\n  \"z\": 1\n}\n");
  EXPECT_EQ(job_state_output(true, s),
            "{\n  \"job_id\": \"J-1\",\n  \"state\": \"running\",\n  \"document\": {\n    \"a\": {\n      \"n\": [\n"
            "        1,\n        2\n      ]\n    },\n    \"e\": {},\n    \"z\": 1\n  }\n}\n");
}

TEST(DispatchCloudJobOutput, EmptyArtifactList) {
  CloudJobArtifacts a{"J-2", CloudEngineJobState::Succeeded, {}};
  EXPECT_EQ(job_artifacts_output(false, a), "cloud engine job J-2 has 0 artifact(s) in Succeeded\n[]\n");
  EXPECT_EQ(job_artifacts_output(true, a),
            "{\n  \"job_id\": \"J-2\",\n  \"status\": \"succeeded\",\n  \"artifacts\": []\n}\n");
  a.artifacts.push_back({"id", "role", "schema", "uri", "sha"});
  EXPECT_EQ(job_artifacts_output(false, a),
            "cloud engine job J-2 has 1 artifact(s) in Succeeded\n[\n  {\n    \"artifact_id\": \"id\",\n"
            "    \"role\": \"role\",\n    \"artifact_schema\": \"schema\",\n    \"uri\": \"uri\",\n"
            "    \"sha256\": \"sha\"\n  }\n]\n");
}

TEST(DispatchCloudJobOutput, Headlines) {
  CloudJobDocument d{"J-3", quor_json::Value(nullptr)};
  EXPECT_EQ(submitted_job_output(false, d), "submitted cloud engine job J-3\nnull\n");
  EXPECT_EQ(job_result_output(false, d), "cloud engine result J-3\nnull\n");
  EXPECT_EQ(job_result_output(true, d), "{\n  \"job_id\": \"J-3\",\n  \"document\": null\n}\n");
}

}  // namespace
