#include "physical_local_runner/operation/command_documents.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace op = quor_physical_local_runner::operation;

namespace {

const std::string kArtifact =
    R"({"artifactId":"physical-command:two-pin-obstacle-route:)" + std::string(64, 'c') +
    R"(","artifactSchema":"tessavirn.physical.local-two-pin-obstacle-route.v0","mediaType":"application/json",)"
    R"("contentSha256":")" + std::string(64, 'c') +
    R"(","sizeBytes":15,"executionSemantics":"Bounded.","payload":{"routed":true}})";
const std::string kProvenance =
    R"({"contractVersion":1,"engine":"physical","engineVersion":"0.1.0",)"
    R"("implementation":"quor_physical_local_runner::operation::execute_command_v1",)"
    R"("operationId":"tessavirn.physical.cli.two-pin-obstacle-route.v1","requestSha256":")" +
    std::string(64, 'a') +
    R"(","deterministic":true,"workspaceReadUsed":false,"networkUsed":false,"externalProcessUsed":false,)"
    R"("optimizationAuthority":false,"signoffAuthority":false})";

std::string result(std::string version = "1", std::string extra = "", std::string artifact = kArtifact) {
  return R"({"schema":"tessavirn.physical.command-result.v1","version":)" + version +
         R"(,"operationId":"tessavirn.physical.cli.two-pin-obstacle-route.v1","command":"two-pin-obstacle-route",)"
         R"("inputSchema":"tessavirn.physical.cli.two-pin-obstacle-route.input.v0")" +
         extra + R"(,"artifact":)" + artifact + R"(,"provenance":)" + kProvenance + "}";
}

}  // namespace

TEST(CommandResultDocument, ReadsAndRewritesCanonically) {
  auto r = op::read_physical_command_result(result() + "\n");
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_EQ(op::result_canonical_bytes(*r), result());
  EXPECT_EQ(r->artifact.size_bytes, 15u);
  EXPECT_TRUE(r->provenance.deterministic);

  // Positional forms, mixed, read to the same record.
  const std::string arrays =
      R"(["tessavirn.physical.command-result.v1",1,"tessavirn.physical.cli.two-pin-obstacle-route.v1",)"
      R"("two-pin-obstacle-route","tessavirn.physical.cli.two-pin-obstacle-route.input.v0",)" +
      kArtifact + R"(,[1,"physical","0.1.0","quor_physical_local_runner::operation::execute_command_v1",)"
      R"("tessavirn.physical.cli.two-pin-obstacle-route.v1",")" + std::string(64, 'a') +
      R"(",true,false,false,false,false,false]])";
  auto a = op::read_physical_command_result(arrays);
  ASSERT_TRUE(a) << a.error().describe();
  EXPECT_EQ(*a, *r);

  // A payload is any value, held sorted; largest 32-bit version still reads.
  auto sorted = op::read_physical_command_result(
      result("4294967295", "", R"(["a","json","m","c",0,"",{"z":[null,{"b":1,"a":2}],"a":null}])"));
  ASSERT_TRUE(sorted) << sorted.error().describe();
  EXPECT_EQ(sorted->version, 4294967295u);
  EXPECT_EQ(quor_json::to_compact_value(sorted->artifact.payload), R"({"a":null,"z":[null,{"a":2,"b":1}]})");
  auto null_payload = op::read_physical_command_result(result("1", "", R"(["a","j","m","c",0,"",null])"));
  ASSERT_TRUE(null_payload);
  EXPECT_TRUE(null_payload->artifact.payload.is_null());
}

TEST(CommandResultDocument, RefusesEverythingButTheExactShape) {
  std::string repeated = result();
  repeated.insert(1, R"("command":"x",)");
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const std::vector<Case> refused = {
      {"version 1.0", result("1.0"), "invalid type: floating point `1.0`, expected u32"},
      {"negative version", result("-1"), "invalid value: integer `-1`, expected u32"},
      {"version over 32 bits", result("4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {"version as a string", result("\"1\""), "invalid type: string \"1\", expected u32"},
      {"unknown top-level key", result("1", R"(,"comment":"x")"), "unknown field `comment`"},
      {"unknown artifact key", result("1", "", R"({"extra":1})"), "unknown field `extra`"},
      {"repeated key", repeated, "duplicate field `command`"},
      {"short artifact array", result("1", "", R"(["a"])"),
       "invalid length 1, expected struct PhysicalCommandArtifactV1 with 7 elements"},
      {"flag as a string", std::string(result()).replace(result().find("\"signoffAuthority\":false") + 19, 5,
                                                          "\"false\""),
       "invalid type: string \"false\", expected a boolean"},
      {"second document", result() + " {}", "trailing characters"},
      {"not an object", "7", "invalid type: integer `7`, expected struct PhysicalCommandResultV1"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    auto r = op::read_physical_command_result(c.text);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message.starts_with(c.message)) << r.error().describe();
  }
  std::string missing = result();
  const std::string input_schema = R"(,"inputSchema":"tessavirn.physical.cli.two-pin-obstacle-route.input.v0")";
  missing.erase(missing.find(input_schema), input_schema.size());
  auto r = op::read_physical_command_result(missing);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "missing field `inputSchema`");
}

TEST(CommandRequestDocument, EmbedsTheInputRecordsOwnBytes) {
  auto req = op::physical_command_request_v1({"single-clock-tree", R"({"clock_id":"c","source":["s",[0,0]]})"});
  EXPECT_EQ(op::request_canonical_bytes(req),
            R"({"schema":"tessavirn.physical.command-request.v1","version":1,"request":{"command":"single-clock-tree",)"
            R"("input":{"clock_id":"c","source":["s",[0,0]]}}})");
}
