#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/json/json.hpp"
#include "base/testing/testing.hpp"
#include "cli/tests/loopback_server.hpp"

namespace {

using cloud_test::LoopbackServer;
using cloud_test::RecordedRequest;
using cloud_test::Reply;
using Env = std::vector<std::pair<std::string, std::string>>;
using quor_json::Value;

const std::vector<std::string> kCloudVariables{"QUOR_MCP_MODE", "QUOR_TOKEN",    "QUOR_ORG_ID",
                                               "QUOR_API_BASE", "QUOR_BYO",      "QUOR_ALLOW_SOURCE_UPLOAD",
                                               "SSL_CERT_FILE"};

quor_testing::RunOptions options(const Env& env) {
  quor_testing::RunOptions o;
  o.unset_env = kCloudVariables;
  o.env = env;
  o.env.emplace_back("QUOR_ALLOW_UNSIGNED_LOCAL_ENGINES", "1");
  return o;
}

// Both entries of the one server, from a directory of executables.
struct Runs {
  quor_testing::ProgramRun mcp, quor;
};
Runs both(const std::string& bin, const std::string& input, const Env& env, std::vector<std::string> mcp_args = {}) {
  return {quor_testing::run_path(bin + "/quor-mcp", mcp_args, input, options(env)),
          quor_testing::run_path(bin + "/quor", {"mcp", "serve"}, input, options(env))};
}

std::string line(std::string_view method, std::string_view id, std::string_view params = "") {
  std::string s = R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"method":")" + std::string(method) + "\"";
  if (!params.empty()) s += R"(,"params":)" + std::string(params);
  return s + "}\n";
}

Value parse(std::string_view text) {
  auto v = quor_json::parse_value(text);
  if (!v) ADD_FAILURE() << text;
  return v ? std::move(*v) : Value();
}

std::vector<Value> responses(const std::string& out) {
  std::vector<Value> r;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t lf = out.find('\n', at);
    r.push_back(parse(out.substr(at, lf - at)));
    at = lf + 1;
  }
  return r;
}

TEST(McpProgram, StartFailuresAreOneFatalLine) {
  const std::string bin = QUOR_TEST_BIN_DIR;
  const std::string ping = line("ping", "1");
  struct Case {
    const char* name;
    Env env;
    std::string text;
  };
  const Case cases[] = {
      {"mode in capitals", {{"QUOR_MCP_MODE", "LOCAL-XLS"}}, "QUOR_MCP_MODE must be customer or local-xls"},
      {"mode with a blank", {{"QUOR_MCP_MODE", " local-xls"}}, "QUOR_MCP_MODE must be customer or local-xls"},
      {"empty mode", {{"QUOR_MCP_MODE", ""}}, "QUOR_MCP_MODE must be customer or local-xls"},
      {"mode not UTF-8", {{"QUOR_MCP_MODE", "\xff"}}, "QUOR_MCP_MODE must be customer or local-xls"},
      {"no configuration", {}, "QUOR_TOKEN is not set (org API key or access token)."},
      {"customer without an organisation", {{"QUOR_MCP_MODE", "customer"}, {"QUOR_TOKEN", "t"}}, "QUOR_ORG_ID is not set."},
      {"a refused origin",
       {{"QUOR_TOKEN", "t"}, {"QUOR_ORG_ID", "o"}, {"QUOR_API_BASE", "http://example.com"}},
       "API error 500 CONFIGURATION_ERROR: QUOR_API_BASE must use HTTPS; HTTP is allowed only for a loopback host."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = both(bin, ping, c.env, {"--help"});
    EXPECT_EQ(r.mcp.status, 1);
    EXPECT_EQ(r.mcp.out, "");
    EXPECT_EQ(r.mcp.err, "quor-mcp fatal: " + c.text + "\n");
    EXPECT_EQ(r.quor.status, 1);
    EXPECT_EQ(r.quor.out, "");
    EXPECT_EQ(r.quor.err, "quor mcp fatal: " + c.text + "\n");
  }

  // Local XLS mode needs no cloud setting, even a broken one; arguments are
  // never looked at.
  for (const Env& env : {Env{{"QUOR_MCP_MODE", "local-xls"}},
                         Env{{"QUOR_MCP_MODE", "local-xls"}, {"QUOR_API_BASE", "http://example.com"}}}) {
    auto r = both(bin, "", env, {"--help", "\xff", "--version"});
    EXPECT_EQ(r.mcp.status, 0);
    EXPECT_EQ(r.mcp.out, "");
    EXPECT_EQ(r.mcp.err, "");
    EXPECT_EQ(r.quor.status, 0);
    EXPECT_EQ(r.quor.out, "");
  }

  // A closed output ends the server with the system's text.
  auto full = quor_testing::run_path("/bin/sh", {"-c", "exec \"$0\" >/dev/full", bin + "/quor-mcp"}, ping,
                                     options({{"QUOR_MCP_MODE", "local-xls"}}));
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "quor-mcp fatal: No space left on device (os error 28)\n");
}

TEST(McpProgram, CustomerConversationsReachTheServerAndMatchAcrossEntries) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.request_line.find("/credits") != std::string::npos)
      return Reply::json(403, R"({"error":{"code":"DENIED","message":"no"}})", "Forbidden");
    return Reply::json(200, R"({"workspace":{"id":"a/b"}})");
  });
  const Env env{{"QUOR_TOKEN", "tok-7"},
                {"QUOR_ORG_ID", "org-3"},
                {"QUOR_API_BASE", "http://127.0.0.1:" + std::to_string(server.port())}};
  const std::string frame_breaker = R"({"jsonrpc":"2.0","id":1,"method":"ping","x":")" + std::string(8388608, 'y') + "\"}\n";
  const std::string conversation =
      line("initialize", "0", R"({"protocolVersion":"2024-11-05"})") + R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n" +
      line("tools/list", "1") +
      line("tools/call", "2", R"({"name":"tessavirn.workspaces.get","arguments":{"workspaceId":"a/b"}})") +
      line("tools/call", "3", R"({"name":"tessavirn.credits.get"})") +
      line("tools/call", "4", R"({"name":"tessavirn.verify.run","arguments":{"rtl":"x","testbench":"y"}})") + "\xc3\x28\n" +
      frame_breaker + line("ping", "5");
  auto r = both(QUOR_TEST_BIN_DIR, conversation, env);
  EXPECT_EQ(r.mcp.status, 0);
  EXPECT_EQ(r.mcp.err, "");
  EXPECT_EQ(r.quor.status, 0);
  EXPECT_EQ(r.mcp.out, r.quor.out);

  auto got = responses(r.mcp.out);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0]["result"]["protocolVersion"], Value("2024-11-05"));
  EXPECT_EQ(got[1]["result"]["tools"].as_array()->size(), 22u);
  EXPECT_EQ(quor_json::to_compact_value(got[2]),
            R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"data\": {\n    \"workspace\": {\n      \"id\": \"a/b\"\n)"
            R"(    }\n  },\n  \"executes\": true,\n  \"tool\": \"tessavirn.workspaces.get\"\n}","type":"text"}]}})");
  EXPECT_EQ(quor_json::to_compact_value(got[3]["result"]),
            R"({"content":[{"text":"API error 403 DENIED: no","type":"text"}],"isError":true})");
  EXPECT_EQ(got[4]["result"]["content"], parse(R"([{"text":"Denied (SOURCE_UPLOAD_NOT_ALLOWED): source upload is disabled by default.","type":"text"}])"));
  EXPECT_EQ(got[5]["error"]["code"], Value::i64(-32700));
  EXPECT_EQ(quor_json::to_compact_value(got[6]),
            R"({"error":{"code":-32600,"message":"Request exceeds the MCP frame limit."},"id":null,"jsonrpc":"2.0"})");

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 4u);  // two calls from each entry
  EXPECT_EQ(seen[0].request_line, "GET /v1/orgs/org-3/workspaces/a%2Fb HTTP/1.1");
  EXPECT_EQ(*seen[0].header("authorization"), "Bearer tok-7");
  EXPECT_EQ(seen[1].request_line, "GET /v1/orgs/org-3/credits HTTP/1.1");
  EXPECT_EQ(seen[2].request_line, seen[0].request_line);

  // With uploads allowed the three upload tools are listed and called.
  Env uploads = env;
  uploads.emplace_back("QUOR_ALLOW_SOURCE_UPLOAD", "YES");
  auto allowed = both(QUOR_TEST_BIN_DIR,
                      line("tools/list", "1") +
                          line("tools/call", "2", R"({"name":"tessavirn.verify.run","arguments":{"rtl":"x","testbench":"y"}})"),
                      uploads);
  EXPECT_EQ(allowed.mcp.out, allowed.quor.out);
  auto a = responses(allowed.mcp.out);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0]["result"]["tools"].as_array()->size(), 25u);
  EXPECT_EQ(a[1]["result"].find("isError"), nullptr);
  seen = server.requests();
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[4].request_line, "POST /v1/orgs/org-3/conversational-rtl/tools/verify HTTP/1.1");
  EXPECT_EQ(seen[4].body, R"({"rtl":"x","testbench":"y"})");

  Env switched_off = env;
  switched_off.emplace_back("QUOR_ALLOW_SOURCE_UPLOAD", "on");
  auto off = both(QUOR_TEST_BIN_DIR, line("tools/list", "1"), switched_off);
  EXPECT_EQ(responses(off.mcp.out)[0]["result"]["tools"].as_array()->size(), 22u);
}

// A copy of quor-mcp and quor with a script named quor-xls beside them.
class XlsInstall {
 public:
  XlsInstall() {
    bin_ = std::filesystem::canonical(ws_.path()).string() + "/bin";
    record_ = std::filesystem::canonical(ws_.path()).string() + "/record";
    std::filesystem::create_directories(bin_);
    std::filesystem::create_directories(record_);
    for (const char* p : {"quor-mcp", "quor"}) std::filesystem::copy_file(QUOR_TEST_BIN_DIR + "/" + p, bin_ + "/" + p);
    ws_.write("bin/quor-xls",
              "#!/bin/sh\n"
              "d=\"$XLS_RECORD\"\n"
              "printf '%s\\n' \"$#\" \"$@\" > \"$d/argv\"\n"
              "cat > \"$d/stdin\"\n"
              "case \"$XLS_MODE\" in\n"
              "  object) printf '{\"ok\":true,\"op\":\"%s\"}\\n' \"$1\" ;;\n"
              "  array) printf '[1,2]' ;;\n"
              "  text) printf 'not json' ;;\n"
              "  fail) printf '{\"ok\":false}'; echo broken >&2; exit 3 ;;\n"
              "  flood) head -c 70000 /dev/zero | tr '\\0' x ;;\n"
              "esac\n");
    ::chmod((bin_ + "/quor-xls").c_str(), 0755);
  }
  const std::string& bin() const { return bin_; }
  std::string recorded(const std::string& name) const { return ws_.read("record/" + name); }
  Runs call(const std::string& mode, const std::string& params) const {
    return both(bin_, line("tools/call", "1", params),
                {{"QUOR_MCP_MODE", "local-xls"}, {"XLS_MODE", mode}, {"XLS_RECORD", record_},
                 {"QUOR_ALLOW_SOURCE_UPLOAD", "true"}});
  }

 private:
  quor_testing::TempWorkspace ws_;
  std::string bin_, record_;
};

TEST(McpProgram, LocalXlsToolsRunTheSiblingEngine) {
  XlsInstall inst;
  struct Case {
    const char* name;
    std::string mode;
    std::string params;
    std::string argv;
    std::optional<std::string> stdin_bytes;  // checked when given
    bool is_error;
    std::string engine;  // compact
    std::string status;
    int exit_code;
  };
  const std::string check_request =
      R"({"backend":"cpu","input_kind":"dslx","operation":"check","schema":"tessavirn.xls.operation-request.v1",)"
      R"("source":"fn f() {}","top":"f","vectors":[]})";
  const Case cases[] = {
      {"check", "object", R"({"name":"tessavirn.local.xls.check","arguments":{"source":"fn f() {}","top":"f","input_kind":"dslx"}})",
       "1\ncheck\n", check_request, false, R"({"ok":true,"op":"check"})", "completed", 0},
      {"capabilities reads nothing", "object", R"({"name":"tessavirn.local.xls.capabilities","arguments":{}})",
       "1\ncapabilities\n", "", false, R"({"ok":true,"op":"capabilities"})", "completed", 0},
      {"eval passes vectors, null included", "object",
       R"({"name":"tessavirn.local.xls.eval","arguments":{"source":"s","top":"t","input_kind":"xls-ir","vectors":null}})",
       "1\neval\n",
       R"({"backend":"cpu","input_kind":"xls-ir","operation":"eval","schema":"tessavirn.xls.operation-request.v1",)"
       R"("source":"s","top":"t","vectors":null})",
       false, R"({"ok":true,"op":"eval"})", "completed", 0},
      {"codegen passes its pipeline", "object",
       R"({"name":"tessavirn.local.xls.codegen","arguments":{"pipeline":{"stages":99},"source":"s","top":"t","input_kind":"dslx"}})",
       "1\ncodegen\n",
       R"({"backend":"cpu","input_kind":"dslx","operation":"codegen","pipeline":{"stages":99},)"
       R"("schema":"tessavirn.xls.operation-request.v1","source":"s","top":"t","vectors":[]})",
       false, R"({"ok":true,"op":"codegen"})", "completed", 0},
      {"an array is no answer", "array", R"({"name":"tessavirn.local.xls.optimize","arguments":{"source":"s","top":"t","input_kind":"dslx"}})",
       "1\noptimize\n", std::nullopt, true, "[1,2]", "completed", 0},
      {"text is no value", "text", R"({"name":"tessavirn.local.xls.check","arguments":{"source":"s","top":"t","input_kind":"dslx"}})",
       "1\ncheck\n", std::nullopt, true, "null", "completed", 0},
      {"a failing engine", "fail", R"({"name":"tessavirn.local.xls.check","arguments":{"source":"s","top":"t","input_kind":"dslx"}})",
       "1\ncheck\n", std::nullopt, true, R"({"ok":false})", "failed", 3},
      {"output over the cap", "flood", R"({"name":"tessavirn.local.xls.check","arguments":{"source":"s","top":"t","input_kind":"dslx"}})",
       "1\ncheck\n", std::nullopt, true, "null", "failed", 126},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = inst.call(c.mode, c.params);
    EXPECT_EQ(r.mcp.status, 0);
    EXPECT_EQ(r.mcp.err, "");
    EXPECT_EQ(r.mcp.out, r.quor.out);
    auto got = responses(r.mcp.out);
    ASSERT_EQ(got.size(), 1u);
    const Value& result = got[0]["result"];
    EXPECT_EQ(result["isError"], Value(c.is_error));
    EXPECT_EQ(quor_json::to_compact_value(result["structuredContent"]["engine"]), c.engine);
    const Value& receipt = result["structuredContent"]["receipt"];
    EXPECT_EQ(receipt["status"], Value(c.status));
    EXPECT_EQ(receipt["exitCode"], Value::i64(c.exit_code));
    EXPECT_EQ(receipt["binary"], Value("quor-xls"));
    EXPECT_EQ(receipt["resolution"], Value("sibling"));
    ASSERT_NE(result["content"].as_array(), nullptr);
    EXPECT_EQ(result["content"].as_array()->at(0)["text"],
              Value(quor_json::to_compact_value(result["structuredContent"])));
    if (c.mode == "fail") {
      EXPECT_EQ(receipt["stderr"], Value("broken\n"));
    }
    EXPECT_EQ(inst.recorded("argv"), c.argv);
    if (c.stdin_bytes) {
      EXPECT_EQ(inst.recorded("stdin"), *c.stdin_bytes);
    }
  }
}

TEST(McpProgram, LocalXlsWithoutTheEngine) {
  if (std::filesystem::exists(QUOR_TEST_BIN_DIR + "/quor-xls")) GTEST_SKIP() << "quor-xls is built beside quor-mcp";
  auto r = both(QUOR_TEST_BIN_DIR,
                line("tools/call", "1", R"({"name":"tessavirn.local.xls.check","arguments":{"source":"s","top":"t","input_kind":"dslx"}})"),
                {{"QUOR_MCP_MODE", "local-xls"}});
  EXPECT_EQ(r.mcp.out, r.quor.out);
  auto got = responses(r.mcp.out);
  ASSERT_EQ(got.size(), 1u);
  const Value& result = got[0]["result"];
  EXPECT_EQ(result["isError"], Value(true));
  EXPECT_TRUE(result["structuredContent"]["engine"].is_null());
  EXPECT_EQ(result["structuredContent"]["receipt"]["status"], Value("unavailable"));
  EXPECT_EQ(result["structuredContent"]["receipt"]["exitCode"], Value(127));
}

TEST(McpProgram, LocalXlsWithTheBuiltEngine) {
  if (!std::filesystem::exists(QUOR_TEST_BIN_DIR + "/quor-xls")) GTEST_SKIP() << "quor-xls is not built yet";
  auto r = both(QUOR_TEST_BIN_DIR, line("tools/call", "1", R"({"name":"tessavirn.local.xls.capabilities"})"),
                {{"QUOR_MCP_MODE", "local-xls"}});
  EXPECT_EQ(r.mcp.out, r.quor.out);
  auto got = responses(r.mcp.out);
  ASSERT_EQ(got.size(), 1u);
  const Value& result = got[0]["result"];
  EXPECT_EQ(result["structuredContent"]["receipt"]["status"], Value("completed"));
  EXPECT_NE(result["structuredContent"]["engine"].as_object(), nullptr);
  EXPECT_EQ(result["isError"], Value(false));
}

}  // namespace
