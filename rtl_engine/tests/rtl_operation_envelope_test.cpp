// The operation envelope: strict reading, the envelope check order, the
// request digest over decoded values, and the result's payload binding.
#include <gtest/gtest.h>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/operation/execution.hpp"
#include "rtl_engine/tests/rtl_program_run.hpp"

namespace {

namespace op = quor_rtl_engine::operation;
using quor_rtl_testing::failure_text;
using quor_rtl_testing::run_rtl;

const std::string kInvSource = "module top(input a, output y);\n  assign y = ~a;\nendmodule\n";

std::string synth_request_json(std::string_view schema = "tessavirn.rtl.operation-request.v1",
                               std::string_view version = "1", std::string_view id = "tessavirn.rtl.synth.v1") {
  return std::string("{\"schema\":\"") + std::string(schema) + "\",\"version\":" + std::string(version) +
         ",\"operationId\":\"" + std::string(id) +
         "\",\"request\":{\"top\":\"top\",\"sources\":[{\"path\":\"top.sv\",\"source\":" +
         quor_json::to_compact(kInvSource) + "}]}}";
}

op::RtlOperationRequestV1<op::RtlSynthRequestV1> read_synth(std::string_view text) {
  auto r = op::read_synth_request(text);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().describe());
  return r ? *r : op::RtlOperationRequestV1<op::RtlSynthRequestV1>{};
}

TEST(RtlOperationEnvelope, CheckReportsOnlyTheFirstMismatch) {
  struct Case {
    const char* name;
    std::string request;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"schema and version wrong", synth_request_json("tessavirn.rtl.operation-request.v2", "2"),
       "operation request schema must be `tessavirn.rtl.operation-request.v1`, got "
       "`tessavirn.rtl.operation-request.v2`"},
      {"version and id wrong", synth_request_json("tessavirn.rtl.operation-request.v1", "2", "tessavirn.rtl.map.v1"),
       "operation contract version must be 1, got 2"},
      {"id of another operation", synth_request_json("tessavirn.rtl.operation-request.v1", "1", "tessavirn.rtl.map.v1"),
       "operation id must be `tessavirn.rtl.synth.v1`, got `tessavirn.rtl.map.v1`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = op::execute_synth_v1(read_synth(c.request));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), c.text);
  }
}

TEST(RtlOperationEnvelope, DigestCoversTheDecodedRequest) {
  const std::string compact = synth_request_json();
  const std::string digest = op::request_digest(read_synth(compact));
  EXPECT_EQ(digest, quor_base::hash::sha256_hex(compact));

  const std::string spaced = "\n{ \"request\" : {\"sources\":[{\"source\":" + quor_json::to_compact(kInvSource) +
                             ",\"path\":\"top\\u002esv\"}],\"top\":\"top\"},\n \"version\": 1, \"operationId\": "
                             "{\"tessavirn.rtl.synth.v1\": null}, \"schema\":\"tessavirn.rtl.operation-request.v1\"}\n";
  EXPECT_EQ(op::request_digest(read_synth(spaced)), digest);

  const std::string array_form = "[\"tessavirn.rtl.operation-request.v1\",1,\"tessavirn.rtl.synth.v1\",[\"top\",[[\"top.sv\"," +
                                 quor_json::to_compact(kInvSource) + "]]]]";
  EXPECT_EQ(op::request_digest(read_synth(array_form)), digest);

  auto built = op::synth_request_v1("top", {op::RtlSourceV1{"top.sv", kInvSource}});
  EXPECT_EQ(op::request_digest(built), digest);

  auto a = op::synth_request_v1("top", {op::RtlSourceV1{"a.sv", "x"}, op::RtlSourceV1{"b.sv", "y"}});
  auto b = op::synth_request_v1("top", {op::RtlSourceV1{"b.sv", "y"}, op::RtlSourceV1{"a.sv", "x"}});
  EXPECT_NE(op::request_digest(a), op::request_digest(b));
}

TEST(RtlOperationEnvelope, ReadersAreStrictAtEveryLevel) {
  const std::string head = R"({"schema":"tessavirn.rtl.operation-request.v1","version":1,"operationId":)";
  struct Case {
    const char* name;
    std::string text;
    bool synth;  // else map
  };
  const std::vector<Case> cases = {
      {"extra top-level key", head + R"("tessavirn.rtl.synth.v1","request":{"top":"t","sources":[]},"x":1})", true},
      {"extra payload key", head + R"("tessavirn.rtl.synth.v1","request":{"top":"t","sources":[],"x":1}})", true},
      {"extra source key", head + R"("tessavirn.rtl.synth.v1","request":{"top":"t","sources":[{"path":"a","source":"","x":1}]}})", true},
      {"repeated key", head + R"("tessavirn.rtl.synth.v1","request":{"top":"t","top":"u","sources":[]}})", true},
      {"missing payload key", head + R"("tessavirn.rtl.synth.v1","request":{"sources":[]}})", true},
      {"negative version", R"({"schema":"s","version":-1,"operationId":"tessavirn.rtl.synth.v1","request":{"top":"t","sources":[]}})", true},
      {"version above 32 bits", R"({"schema":"s","version":4294967296,"operationId":"tessavirn.rtl.synth.v1","request":{"top":"t","sources":[]}})", true},
      {"unknown operation id", head + R"("tessavirn.rtl.synth.v9","request":{"top":"t","sources":[]}})", true},
      {"trailing text", head + R"("tessavirn.rtl.synth.v1","request":{"top":"t","sources":[]}} x)", true},
      {"bytes as a string", head + R"("tessavirn.rtl.map.v1","request":{"logicNetlistBytes":"abc","libertyBytes":[]}})", false},
      {"byte above 255", head + R"("tessavirn.rtl.map.v1","request":{"logicNetlistBytes":[1,256],"libertyBytes":[]}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.synth) {
      EXPECT_FALSE(op::read_synth_request(c.text).has_value());
    } else {
      EXPECT_FALSE(op::read_map_request(c.text).has_value());
    }
  }
  auto unknown = op::read_synth_request(head + R"("tessavirn.rtl.synth.v9","request":{"top":"t","sources":[]}})");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_NE(unknown.error().message.find("expected one of `tessavirn.rtl.analysis.v1`, `tessavirn.rtl.synth.v1`, "
                                         "`tessavirn.rtl.map.v1`, `tessavirn.rtl.simulate.v1`, "
                                         "`tessavirn.rtl.simulate.v2`"),
            std::string::npos)
      << unknown.error().message;
}

TEST(RtlOperationEnvelope, SynthesisResultBindsItsPayload) {
  auto result = op::execute_synth_v1(op::synth_request_v1("top", {op::RtlSourceV1{"top.sv", kInvSource}}));
  ASSERT_TRUE(result.has_value()) << result.error().text();
  const std::string payload = quor_json::to_compact(result->artifact.payload);
  EXPECT_EQ(result->artifact.size_bytes, payload.size());
  EXPECT_EQ(result->artifact.content_sha256, quor_base::hash::sha256_hex(payload));
  EXPECT_EQ(result->artifact.artifact_id, "rtl-synthesis-result");
  EXPECT_EQ(result->artifact.artifact_schema, "tessavirn.rtl.synth-result.v1");

  const std::string whole = quor_json::to_compact(*result);
  const std::string digest = op::request_digest(op::synth_request_v1("top", {op::RtlSourceV1{"top.sv", kInvSource}}));
  const std::string expected_head =
      R"({"schema":"tessavirn.rtl.operation-result.v1","version":1,"operationId":"tessavirn.rtl.synth.v1",)"
      R"("artifact":{"artifactId":"rtl-synthesis-result","artifactSchema":"tessavirn.rtl.synth-result.v1",)"
      R"("mediaType":"application/json","contentSha256":")" +
      result->artifact.content_sha256 + R"(","sizeBytes":)" + std::to_string(payload.size()) + R"(,"payload":)";
  const std::string expected_tail =
      R"(},"provenance":{"contractVersion":1,"engine":"quor-rtl-engine","engineVersion":"0.1.0",)"
      R"("operationId":"tessavirn.rtl.synth.v1","requestSha256":")" +
      digest + "\"}}";
  EXPECT_EQ(whole, expected_head + payload + expected_tail);
}

TEST(RtlOperationEnvelope, MappingFailuresKeepTheMapperText) {
  auto netlist_big = std::string(16777217, ' ');
  auto liberty_big = std::string(67108865, ' ');
  auto result = op::execute_map_v1(op::map_request_v1(netlist_big, liberty_big));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text(), "logic netlist exceeds 16777216 bytes");
}

TEST(RtlOperationCommand, SynthesizePrintsTheWholeCompactResult) {
  auto expected = op::execute_synth_v1(read_synth(synth_request_json()));
  ASSERT_TRUE(expected.has_value());
  auto r = run_rtl({"operation", "synthesize"}, synth_request_json());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, quor_json::to_compact(*expected) + "\n");
}

TEST(RtlOperationCommand, InputAndParseFailures) {
  struct Case {
    const char* name;
    std::string word;
    std::string input;
    std::string message;  // the whole message, or its prefix when `prefix` is set
    bool prefix;
  };
  const std::vector<Case> cases = {
      {"empty input with unknown word", "bogus", "", "RTL product operation requires one typed request on stdin", false},
      {"unknown word", "bogus", "{}", "unknown product operation `bogus`", false},
      {"blank input is parsed", "synthesize", " \n", "invalid tessavirn.rtl.synth.v1 request JSON: ", true},
      {"map parse failure", "map", "[]", "invalid tessavirn.rtl.map.v1 request JSON: ", true},
      {"analyze parse failure", "analyze", "{\"x\":1}", "invalid tessavirn.rtl.analysis.v1 request JSON: ", true},
      {"operation id of another word", "synthesize",
       synth_request_json("tessavirn.rtl.operation-request.v1", "1", "tessavirn.rtl.map.v1"),
       "operation id must be `tessavirn.rtl.synth.v1`, got `tessavirn.rtl.map.v1`", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_rtl({"operation", c.word}, c.input);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    if (c.prefix) {
      EXPECT_TRUE(r.err.starts_with("quor-rtl: " + c.message)) << r.err;
      EXPECT_TRUE(r.err.ends_with(std::string(quor_rtl::usage_text()) + "\n"));
    } else {
      EXPECT_EQ(r.err, failure_text(c.message));
    }
  }
}

TEST(RtlOperationCommand, RequestAboveTheLimitIsRefused) {
  std::string big(67108865, ' ');
  auto r = run_rtl({"operation", "synthesize"}, big);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, failure_text("RTL product operation request exceeds 67108864 bytes"));
}

}  // namespace
