#include "physical_local_runner/artifact_store/result_validation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physical_local_runner/tests/stored_result_fixture.hpp"

namespace {

namespace as = quor_physical_local_runner::artifact_store;
namespace rf = stored_result_fixture;
using K = as::PhysicalArtifactStoreErrorKind;

constexpr std::string_view kPayload = R"({"schema":"s","routes":[{"net":"n","b":2,"a":1}]})";

TEST(ResultValidation, AConsistentResultGivesItsCanonicalBytesAndMetadata) {
  const auto r = rf::result("two-pin-manhattan-route", kPayload);
  auto v = as::validate_result(r);
  ASSERT_TRUE(v) << v.error().describe();
  EXPECT_EQ(v->canonical_bytes(), rf::bytes(r));
  EXPECT_EQ(v->metadata.artifact_id, r.artifact.artifact_id);
  EXPECT_EQ(v->metadata.artifact_schema, "tessavirn.physical.local-two-pin-manhattan-route.v0");
  EXPECT_EQ(v->metadata.operation_id, "tessavirn.physical.cli.two-pin-manhattan-route.v1");
  EXPECT_EQ(v->metadata.command, "two-pin-manhattan-route");
  EXPECT_EQ(v->metadata.content_sha256, r.artifact.content_sha256);
  EXPECT_EQ(v->metadata.request_sha256, r.provenance.request_sha256);
  // Texts and keys that look like the result's own frame change nothing.
  const auto tricky = rf::result(
      "two-pin-manhattan-route",
      R"({"payload":null,"note":"\"payload\":null},\"provenance\":{","list":[{"payload":{"payload":null}}]})");
  auto t = as::validate_result(tricky);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->canonical_bytes(), rf::bytes(tricky));
  for (const char* detailed : {"verify-detailed-route", "optimize-detailed-route"}) {
    SCOPED_TRACE(detailed);
    EXPECT_TRUE(as::validate_result(rf::result(detailed, kPayload)));
  }
}

// Validating against the text a result was read from gives the same bytes,
// whether or not that text was canonical.
TEST(ResultValidation, TheTextAResultCameFromChangesNothing) {
  const auto r = rf::result("two-pin-obstacle-route", kPayload);
  const std::string canonical = rf::bytes(r);
  for (const std::string& text : {canonical, " " + canonical + "\n", quor_json::to_indented(r), std::string("{}"),
                                  canonical.substr(0, canonical.size() - 1) + " }"}) {
    SCOPED_TRACE(text);
    auto v = as::validate_result(r, text);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->canonical_bytes(), canonical);
  }
  auto wrong = r;
  wrong.artifact.size_bytes += 1;
  const std::string wrong_text = rf::bytes(wrong);
  EXPECT_EQ(as::validate_result(wrong, wrong_text).error().message,
            "artifact content digest or size does not match payload");
}

TEST(ResultValidation, EachBrokenInvariantHasItsMessage) {
  using Result = quor_physical_local_runner::operation::PhysicalCommandResultV1;
  struct Case {
    const char* name;
    std::string command;
    std::function<void(Result&)> edit;
    std::string message;  // empty: passes
  };
  const std::string provenance_boundary =
      "typed Physical provenance must match its deterministic in-process workspace boundary and remain "
      "non-authoritative";
  const std::string identity = "artifact identity or schema does not match command capability";
  const std::string digest = "artifact content digest or size does not match payload";
  const std::vector<Case> cases = {
      {"another schema", "two-pin-manhattan-route", [](Result& r) { r.schema += "2"; }, "unexpected result schema"},
      {"version 2", "two-pin-manhattan-route", [](Result& r) { r.version = 2; },
       "unexpected operation contract version"},
      {"contract version 0", "two-pin-manhattan-route", [](Result& r) { r.provenance.contract_version = 0; },
       "unexpected operation contract version"},
      {"a verification command", "two-pin-manhattan-route-verify", [](Result&) {},
       "command is not a storable typed Physical operation"},
      {"another letter case", "Two-pin-manhattan-route", [](Result&) {},
       "command is not a storable typed Physical operation"},
      {"provenance of another operation", "two-pin-manhattan-route",
       [](Result& r) { r.provenance.operation_id = "tessavirn.physical.cli.two-pin-obstacle-route.v1"; },
       "result and provenance operation ids differ"},
      {"the general implementation for detailed routes", "optimize-detailed-route",
       [](Result& r) { r.provenance.implementation = "quor_physical_local_runner::operation::execute_command_v1"; },
       "unexpected or empty engine provenance"},
      {"an empty engine version", "two-pin-manhattan-route", [](Result& r) { r.provenance.engine_version.clear(); },
       "unexpected or empty engine provenance"},
      {"detailed verification without workspace reads", "verify-detailed-route",
       [](Result& r) { r.provenance.workspace_read_used = false; }, provenance_boundary},
      {"a stripe plan with workspace reads", "pdn-stripe-plan",
       [](Result& r) { r.provenance.workspace_read_used = true; }, provenance_boundary},
      {"signoff authority", "two-pin-manhattan-route", [](Result& r) { r.provenance.signoff_authority = true; },
       provenance_boundary},
      {"not deterministic", "two-pin-manhattan-route", [](Result& r) { r.provenance.deterministic = false; },
       provenance_boundary},
      {"another media type", "two-pin-manhattan-route", [](Result& r) { r.artifact.media_type = "text/json"; },
       "artifact media type is not application/json"},
      {"an upper-case request digest", "two-pin-manhattan-route",
       [](Result& r) { r.provenance.request_sha256[0] = 'A'; }, "operation digest is not lowercase SHA-256"},
      {"an upper-case content digest", "two-pin-manhattan-route",
       [](Result& r) { r.artifact.content_sha256 = std::string(64, 'F'); }, "operation digest is not lowercase SHA-256"},
      {"a payload in another key order", "two-pin-manhattan-route",
       [](Result& r) {
         r.artifact.payload = *quor_json::parse_value(R"({"routes":[{"a":1,"b":2,"net":"n"}],"schema":"s"})");
       },
       ""},
      {"a payload with one more space", "two-pin-manhattan-route",
       [](Result& r) { r.artifact.payload = *quor_json::parse_value(R"({"schema":"s ","routes":[]})"); }, digest},
      {"a size one too large", "two-pin-manhattan-route", [](Result& r) { r.artifact.size_bytes += 1; }, digest},
      {"blank execution semantics", "two-pin-manhattan-route",
       [](Result& r) { r.artifact.execution_semantics = " \t\u2003"; }, identity},
      {"another input schema", "two-pin-manhattan-route", [](Result& r) { r.input_schema += "x"; }, identity},
      {"another artifact schema", "two-pin-manhattan-route", [](Result& r) { r.artifact.artifact_schema += "x"; },
       identity},
      {"an artifact id of another command", "two-pin-manhattan-route",
       [](Result& r) { r.artifact.artifact_id = "physical-command:two-pin-obstacle-route:" + r.artifact.content_sha256; },
       identity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = rf::result(c.command, kPayload);
    c.edit(r);
    auto v = as::validate_result(r);
    if (c.message.empty()) {
      EXPECT_TRUE(v);
      continue;
    }
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().kind, K::InvalidResult);
    EXPECT_EQ(v.error().message, c.message);
  }
}

TEST(ResultValidation, StorableCommandsAreExactlyTheTwentyThree) {
  int storable = 0;
  for (const auto& row : quor_physical_local_runner::kCliCommands) storable += as::is_storable_command(row.subcommand);
  EXPECT_EQ(storable, 23);
  for (const char* word : {"placement-pipeline-verify", "multi-net-route-metrics", "placement-pipeline-analyze",
                           "readback", "routed-layout-ir-semantic-verify", "", "two-pin-manhattan-route "}) {
    EXPECT_FALSE(as::is_storable_command(word)) << word;
  }
}

TEST(ResultValidation, ManifestsAreCheckedOnTheirOwnAndAgainstTheirResult) {
  const auto r = rf::result("placement-seed-grid", kPayload);
  auto v = as::validate_result(r);
  ASSERT_TRUE(v);
  const std::string id = quor_base::hash::sha256_hex(v->canonical_bytes());
  const as::PhysicalArtifactManifestV1 good{"tessavirn.physical.artifact-manifest.v1",
                                            id,
                                            v->metadata.artifact_id,
                                            v->metadata.artifact_schema,
                                            v->metadata.operation_id,
                                            v->metadata.command,
                                            v->metadata.content_sha256,
                                            v->metadata.request_sha256,
                                            id,
                                            "results/" + id + ".json",
                                            1700000000000};
  EXPECT_TRUE(as::validate_manifest_binding(good, v->metadata, id));
  struct Case {
    const char* name;
    std::function<void(as::PhysicalArtifactManifestV1&)> edit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"created at 0", [](auto& m) { m.created_at = 0; }, "identity, schema, digest, or creation time is invalid"},
      {"another envelope digest", [](auto& m) { m.envelope_sha256[0] = m.envelope_sha256[0] == 'a' ? 'b' : 'a'; },
       "identity, schema, digest, or creation time is invalid"},
      {"a path out of the results", [&](auto& m) { m.relative_path = "results/../" + id + ".json"; },
       "relative path escaped the fixed result boundary"},
      {"a command that is not storable",
       [](auto& m) {
         m.command = "placement-pipeline-verify";
         m.operation_id = "tessavirn.physical.cli.placement-pipeline-verify.v1";
       },
       "artifact identity does not match operation id"},
      {"another artifact schema", [](auto& m) { m.artifact_schema = "x"; },
       "artifact identity does not match command capability"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = good;
    c.edit(m);
    auto checked = as::validate_manifest(m, id);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().kind, K::InvalidManifest);
    EXPECT_EQ(checked.error().message, c.message);
  }
  auto other_request = good;
  other_request.request_sha256 = std::string(64, '0');
  EXPECT_TRUE(as::validate_manifest(other_request, id));
  EXPECT_EQ(as::validate_manifest_binding(other_request, v->metadata, id).error().message,
            "manifest is not bound to the stored operation result");
}

TEST(ResultValidation, TheManifestReaderIsStrict) {
  const std::string id(64, 'a');
  const std::string object = R"({"schema":"s","entryId":"e","artifactId":"a","artifactSchema":"x","operationId":"o",)"
                             R"("command":"c","contentSha256":"d","requestSha256":"r","envelopeSha256":"v",)"
                             R"("relativePath":"p","createdAt":1})";
  EXPECT_TRUE(quor_json::read<as::PhysicalArtifactManifestV1>(object + " \n"));
  EXPECT_TRUE(quor_json::read<as::PhysicalArtifactManifestV1>(
      R"(["s","e","a","x","o","c","d","r","v","p",1])"));
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"schema":"s"})", "missing field `entryId` at line 1 column 14"},
      {R"({"other":1})",
       "unknown field `other`, expected one of `schema`, `entryId`, `artifactId`, `artifactSchema`, `operationId`, "
       "`command`, `contentSha256`, `requestSha256`, `envelopeSha256`, `relativePath`, `createdAt` at line 1 column 8"},
      {R"({"schema":"s","schema":"t"})", "duplicate field `schema` at line 1 column 22"},
      {object.substr(0, object.size() - 2) + "-1}", "invalid value: integer `-1`, expected u64 at line 1 column 192"},
      {object + "x", "trailing characters at line 1 column 193"},
  };
  for (const Case& c : cases) {
    auto m = quor_json::read<as::PhysicalArtifactManifestV1>(c.text);
    ASSERT_FALSE(m) << c.text;
    EXPECT_EQ(m.error().describe(), c.message);
  }
}

}  // namespace
