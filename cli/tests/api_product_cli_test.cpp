#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/json/json.hpp"
#include "base/testing/testing.hpp"
#include "cli/tests/loopback_server.hpp"

namespace {

using cloud_test::LoopbackServer;
using cloud_test::RecordedRequest;
using cloud_test::Reply;
using Env = std::vector<std::pair<std::string, std::string>>;

std::string help_text() {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/product_help.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// quor with only the given cloud settings in its environment.
quor_testing::ProgramRun quor(const std::vector<std::string>& args, const Env& env = {}) {
  quor_testing::RunOptions o;
  o.unset_env = {"QUOR_TOKEN", "QUOR_ORG_ID", "QUOR_API_BASE", "QUOR_BYO", "SSL_CERT_FILE"};
  o.env = env;
  return quor_testing::run_program("quor", args, "", o);
}

Env credentials(std::uint16_t port) {
  return {{"QUOR_TOKEN", "tok-1"}, {"QUOR_ORG_ID", "org-9"}, {"QUOR_API_BASE", "http://127.0.0.1:" + std::to_string(port)}};
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
  Env env = {};
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  auto r = quor(c.args, c.env);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

const std::string kNoToken = "Config error: QUOR_TOKEN is not set (org API key or access token).\n";

TEST(ProductCli, MetaCommandsAndUsageErrors) {
  const std::string help = help_text();
  const Case cases[] = {
      {"no words", {}, 0, help, ""},
      {"help", {"help"}, 0, help, ""},
      {"help with more words", {"help", "me"}, 0, help, ""},
      {"options without words", {"--limit", "5"}, 0, help, ""},
      {"a lone --json", {"--json"}, 0, help, ""},
      {"--help", {"project", "ls", "--help"}, 0, help, ""},
      {"-h is a word", {"-h"}, 2, "", "Unknown command: -h. Try `quor help`.\n"},
      {"version before help", {"--help", "--version"}, 0, "quor 0.1.9\n", ""},
      {"version word", {"version", "x"}, 0, "quor 0.1.9\n", ""},
      {"--version=no is not version", {"--version=no"}, 0, help, ""},
      {"logout", {"logout"}, 0,
       "No stored credential was removed; this release reads QUOR_TOKEN and QUOR_ORG_ID from the process environment.\n",
       ""},
      {"login", {"login"}, 4, "",
       "AUTH_FLOW_UNAVAILABLE: native PKCE/keychain login is not enabled for this release. Use `quor auth status` to "
       "inspect environment configuration.\n"},
      {"whoami with more words", {"whoami", "a", "b"}, 4, "",
       "IDENTITY_NOT_VERIFIED: this release cannot verify an identity or organization membership. Use `quor auth "
       "status` for configuration state only.\n"},
      {"--json mcp serve is a lookup", {"--json", "mcp", "serve"}, 2, "", "Unknown command: mcp serve. Try `quor help`.\n"},
      {"auth status with --json after", {"auth", "status", "--json"}, 2, "",
       "Unknown command: auth status. Try `quor help`.\n"},
      {"auth status with --json before", {"--json", "auth", "status"}, 2, "",
       "Unknown command: auth status. Try `quor help`.\n"},
      {"evolve is no root word", {"evolve", "run"}, 2, "", "Unknown command: evolve run. Try `quor help`.\n"},
      {"a group word alone", {"workspace"}, 2, "", "Unknown command: workspace. Try `quor help`.\n"},
      {"surplus words", {"workspace", "ls", "extra", "more"}, 2, "", "Unexpected argument(s): extra more\n"},
      {"empty required value", {"workspace", "get", "--workspaceId="}, 2, "", "Missing required option(s): workspaceId\n"},
      {"several missing in schema order", {"roofline"}, 2, "",
       "Missing required option(s): params, quantization, deviceId\n"},
      {"below the minimum", {"workspace", "ls", "--limit", "0"}, 2, "",
       "Invalid value for --limit: outside allowed range.\n"},
      {"not an integer", {"workspace", "ls", "--limit", "abc"}, 2, "", "Invalid value for --limit: expected integer.\n"},
      {"beyond 64 bits", {"workspace", "ls", "--limit=9223372036854775808"}, 2, "",
       "Invalid value for --limit: expected integer.\n"},
      {"outside the enumeration", {"workspace", "ls", "--visibility", "secret"}, 2, "",
       "Invalid value for --visibility: expected one of public, private.\n"},
      {"unknown options in byte order", {"workspace", "ls", "--zeta", "1", "--alpha", "2"}, 2, "",
       "Unknown option(s): alpha, zeta\n"},
      {"version is not exempt", {"workspace", "ls", "--version=no"}, 2, "", "Unknown option(s): version\n"},
      {"not a finite number",
       {"roofline", "--params", "inf", "--quantization", "int4", "--deviceId", "d"}, 2, "",
       "Invalid value for --params: expected number.\n"},
      {"a number that overflows", {"roofline", "--params=1e999", "--quantization", "int4", "--deviceId", "d"}, 2, "",
       "Invalid value for --params: expected number.\n"},
      {"the first bad property in name order wins",
       {"workspace", "ls", "--visibility", "x", "--limit", "0"}, 2, "", "Invalid value for --limit: outside allowed range.\n"},
      {"plan-only and no upload", {"analyze", "--target", "t", "--rtl", "x"}, 4, "",
       "Note: `analyze` is plan-only until the engine runtime is enabled; the server returns a structured dispatch plan, "
       "not a real run.\nSource upload is disabled by default. Re-run with --allow-source-upload only after reviewing "
       "the destination and input.\n"},
      {"credentials are read last", {"chat", "models"}, 1, "", kNoToken},
      {"--help=no is no help, yet exempt", {"--help=no", "project", "ls"}, 1, "", kNoToken},
      {"a word after an option's value is dropped", {"project", "ls", "--limit", "5", "extra"}, 1, "", kNoToken},
      {"no organisation", {"credits"}, 1, "", "Config error: QUOR_ORG_ID is not set.\n", {{"QUOR_TOKEN", "t"}}},
      {"an origin the client refuses",
       {"credits"},
       1,
       "",
       "Config error: API error 500 CONFIGURATION_ERROR: QUOR_API_BASE must use HTTPS; HTTP is allowed only for a "
       "loopback host.\n",
       {{"QUOR_TOKEN", "t"}, {"QUOR_ORG_ID", "o"}, {"QUOR_API_BASE", "http://example.com"}}},
  };
  for (const auto& c : cases) check(c);
}

TEST(ProductCli, RegistryListing) {
  auto r = quor({"commands"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(r.out.starts_with("[\n  {\n    \"class\": \"action\",\n    \"description\": \"List workspaces visible to "
                                "the authenticated org.\",\n    \"executes\": true,\n    \"inputSchema\": {\n"))
      << r.out.substr(0, 300);
  ASSERT_TRUE(r.out.ends_with("\n    \"name\": \"tessavirn.mcp.allowlist\"\n  }\n]\n"));
  auto v = quor_json::parse_value(r.out);
  ASSERT_TRUE(v.has_value());
  ASSERT_EQ(v->as_array()->size(), 25u);
  const auto& analyze = (*v->as_array())[12];
  EXPECT_EQ(analyze["name"], quor_json::Value("tessavirn.analyze.run"));
  EXPECT_EQ(analyze["executes"], quor_json::Value(false));
  EXPECT_EQ(analyze.as_object()->size(), 5u);
}

TEST(ProductCli, AuthStatus) {
  const std::string missing =
      "{\n  \"apiOrigin\": \"https://api.tessavirn.com/\",\n  \"authenticated\": null,\n  \"configurationError\": null,\n"
      "  \"credentialSource\": \"process_environment\",\n  \"credentialState\": \"missing\",\n  \"identity\": null,\n"
      "  \"nativePkce\": \"unavailable\",\n  \"orgIdHint\": null,\n  \"principalKind\": \"first_party\",\n"
      "  \"serverVerification\": \"not_performed\",\n  \"tokenPresent\": false\n}\n";
  check({"nothing configured", {"auth", "status"}, 0, missing, ""});

  const std::string refused =
      "{\n  \"apiOrigin\": null,\n  \"authenticated\": null,\n"
      "  \"configurationError\": \"QUOR_API_BASE does not satisfy the CLI origin policy.\",\n"
      "  \"credentialSource\": \"process_environment\",\n  \"credentialState\": \"partial\",\n  \"identity\": null,\n"
      "  \"nativePkce\": \"unavailable\",\n  \"orgIdHint\": \"org-1\",\n  \"principalKind\": \"byo\",\n"
      "  \"serverVerification\": \"not_performed\",\n  \"tokenPresent\": false\n}\n";
  check({"plain http elsewhere",
         {"auth", "status"},
         0,
         refused,
         "",
         {{"QUOR_API_BASE", "http://example.com"}, {"QUOR_ORG_ID", " org-1 "}, {"QUOR_BYO", "YES"}}});

  auto configured = quor({"auth", "status"}, {{"QUOR_TOKEN", "secret-token"}, {"QUOR_ORG_ID", "o"},
                                               {"QUOR_API_BASE", " HTTPS://Example.COM:443 "}});
  EXPECT_EQ(configured.status, 0);
  auto v = quor_json::parse_value(configured.out);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ((*v)["apiOrigin"], quor_json::Value("https://example.com/"));
  EXPECT_EQ((*v)["credentialState"], quor_json::Value("configured"));
  EXPECT_EQ((*v)["tokenPresent"], quor_json::Value(true));
  EXPECT_EQ(configured.out.find("secret-token"), std::string::npos);
}

TEST(ProductCli, ToolsReachTheServer) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.request_line.starts_with("GET /v1/orgs/org-9/credits"))
      return Reply::json(402, R"({"error":{"code":"NO_CREDIT","message":"tok-1 has no credit"}})", "Payment Required");
    return Reply::json(200, R"({"items":[],"z":{"a":1}})");
  });
  const Env env = credentials(server.port());
  const std::string answer = "{\n  \"items\": [],\n  \"z\": {\n    \"a\": 1\n  }\n}\n";
  check({"the last value of an option wins",
         {"project", "ls", "--limit", "5", "--limit", "7", "--workspaceId", "w x"}, 0, answer, "", env});
  check({"a plan-only tool with uploads allowed",
         {"analyze", "--target", "kv260", "--rtl", "module m; endmodule", "--allow-source-upload"},
         0,
         answer,
         "Note: `analyze` is plan-only until the engine runtime is enabled; the server returns a structured dispatch "
         "plan, not a real run.\n",
         env});
  check({"an API error", {"credits"}, 1, "", "API error 402 NO_CREDIT: [REDACTED] has no credit\n", env});
  check({"typed options", {"roofline", "--params", "4e9", "--quantization", "int8", "--deviceId", "kv260-fpga"}, 0, answer,
         "", env});

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].request_line, "GET /v1/orgs/org-9/projects?limit=7&workspace_id=w+x HTTP/1.1");
  EXPECT_EQ(*seen[0].header("authorization"), "Bearer tok-1");
  EXPECT_EQ(*seen[0].header("x-tessavirn-org-id"), "org-9");
  EXPECT_EQ(seen[1].request_line, "POST /v1/orgs/org-9/conversational-rtl/tools/analyze HTTP/1.1");
  EXPECT_EQ(seen[1].body, R"({"rtl":"module m; endmodule","target":"kv260"})");
  EXPECT_EQ(seen[3].body, R"({"deviceId":"kv260-fpga","params":4000000000.0,"quantization":"int8"})");
}

TEST(ProductCli, ToolsReachAnHttpsServer) {
  quor_testing::TempWorkspace ws;
  auto files = cloud_test::make_test_certificates(ws.path(), "DNS:localhost,IP:127.0.0.1");
  ASSERT_TRUE(files.has_value());
  LoopbackServer server([](const RecordedRequest&) { return Reply::json(200, R"({"secure":true})"); }, &*files);
  Env env{{"QUOR_TOKEN", "tok-1"}, {"QUOR_ORG_ID", "org-9"},
          {"QUOR_API_BASE", "https://localhost:" + std::to_string(server.port())}};
  check({"untrusted", {"workspace", "get", "--workspaceId", "a/b"}, 1, "",
         "API error 502 TRANSPORT_ERROR: API request failed before a response was received.\n", env});
  env.emplace_back("SSL_CERT_FILE", files->ca_cert);
  check({"trusted through SSL_CERT_FILE", {"workspace", "get", "--workspaceId", "a/b"}, 0, "{\n  \"secure\": true\n}\n",
         "", env});
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].request_line, "GET /v1/orgs/org-9/workspaces/a%2Fb HTTP/1.1");
}

TEST(ProductCli, AnAnswerThatCannotBeWrittenFails) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::json(200, "{}"); });
  quor_testing::RunOptions o;
  o.unset_env = {"QUOR_TOKEN", "QUOR_ORG_ID", "QUOR_API_BASE", "QUOR_BYO"};
  o.env = credentials(server.port());
  auto r = quor_testing::run_path("/bin/sh", {"-c", "exec \"$0\" credits >/dev/full", QUOR_TEST_BIN_DIR + "/quor"}, "", o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: No space left on device (os error 28)\n");
  // Help output is best effort.
  auto help = quor_testing::run_path("/bin/sh", {"-c", "exec \"$0\" help >/dev/full", QUOR_TEST_BIN_DIR + "/quor"}, "", o);
  EXPECT_EQ(help.status, 0);
  auto status = quor_testing::run_path("/bin/sh", {"-c", "exec \"$0\" auth status >/dev/full", QUOR_TEST_BIN_DIR + "/quor"},
                                       "", o);
  EXPECT_EQ(status.status, 1);
  EXPECT_EQ(status.err, "Unable to write auth status.\n");
}

}  // namespace
