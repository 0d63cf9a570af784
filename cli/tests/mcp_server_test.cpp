#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/json/json.hpp"
#include "base/testing/testing.hpp"
#include "cli/mcp/mcp.hpp"
#include "cli/mcp/mcp_local_xls.hpp"

namespace {

using quor_cli::mcp::ServerSettings;
using quor_json::Value;

// Records the calls that leave the server and answers each with one value.
class FakeExecutor final : public quor_cli::api::ToolExecutor {
 public:
  std::expected<Value, quor_cli::api::CloudError> call_tool(const quor_cli::api::CommandEntry& tool,
                                                           const Value& arguments) const override {
    calls.emplace_back(tool.name, quor_json::to_compact_value(arguments));
    if (fail) return std::unexpected(quor_cli::api::CloudError{404, "NOPE", "missing"});
    return answer;
  }
  mutable std::vector<std::pair<std::string, std::string>> calls;
  Value answer = Value::object();
  bool fail = false;
};

const quor_cli::api::ToolRegistry& registry() {
  auto r = quor_cli::api::tool_manifest();
  if (!r) quor_base::internal_fault("the embedded manifest does not load");
  return **r;
}

Value parse(std::string_view text) {
  auto v = quor_json::parse_value(text);
  if (!v) ADD_FAILURE() << text;
  return v ? std::move(*v) : Value();
}

std::string respond(std::string_view message, const ServerSettings& settings) {
  auto r = quor_cli::mcp::handle_mcp_message(parse(message), settings);
  return r ? quor_json::to_compact_value(*r) : std::string("<none>");
}

// Runs the loop over the given input; returns its output.
std::string serve(const std::string& input, const ServerSettings& settings, bool* ok = nullptr) {
  quor_testing::TempWorkspace ws;
  ws.write("in", input);
  int in = ::open(ws.file("in").c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(ws.file("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  auto r = quor_cli::mcp::run_mcp_stdio_loop(in, out, settings);
  ::close(in);
  ::close(out);
  if (ok != nullptr) *ok = r.has_value();
  return ws.read("out");
}

ServerSettings customer(const FakeExecutor& e, bool uploads = false) {
  return ServerSettings{&registry(), &e, uploads, false};
}

TEST(McpServer, Envelope) {
  FakeExecutor e;
  const auto s = customer(e);
  struct Case {
    const char* message;
    const char* response;
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":"x","method":"ping","params":[1]})", R"({"id":"x","jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","id":1.50,"method":"ping"})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","method":"ping"})", "<none>"},
      {R"({"jsonrpc":"2.0","method":"nothing/here"})", "<none>"},
      {R"({"jsonrpc":"2.0","id":7,"method":"resources/list"})",
       R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":7,"jsonrpc":"2.0"})"},
      {R"({"id":3,"method":"ping"})", R"({"error":{"code":-32600,"message":"Invalid Request"},"id":3,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"1.0","id":3,"method":"ping"})",
       R"({"error":{"code":-32600,"message":"Invalid Request"},"id":3,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":2,"id":3,"method":"ping"})", R"({"error":{"code":-32600,"message":"Invalid Request"},"id":3,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"1.0","method":"ping"})",
       R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})"},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
       R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":4})", R"({"error":{"code":-32600,"message":"Invalid Request"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":4,"method":5})", R"({"error":{"code":-32600,"message":"Invalid Request"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","method":5})", "<none>"},
      {R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})",
       R"({"id":2,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":"2025-03-26",)"
       R"("serverInfo":{"name":"tessavirn-cli-mcp","version":"0.1.9"}}})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})",
       R"({"id":2,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":"2025-11-25",)"
       R"("serverInfo":{"name":"tessavirn-cli-mcp","version":"0.1.9"}}})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":20250326}})",
       R"({"id":2,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":"2025-11-25",)"
       R"("serverInfo":{"name":"tessavirn-cli-mcp","version":"0.1.9"}}})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"initialize"})",
       R"({"id":2,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"protocolVersion":"2025-11-25",)"
       R"("serverInfo":{"name":"tessavirn-cli-mcp","version":"0.1.9"}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(respond(c.message, s), c.response);
  }
}

TEST(McpServer, LinesAndFrames) {
  FakeExecutor e;
  const auto s = customer(e);
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
  const std::string pong = R"({"id":1,"jsonrpc":"2.0","result":{}})" "\n";
  const std::string not_utf8 =
      R"({"error":{"code":-32700,"message":"Parse error: request is not UTF-8."},"id":null,"jsonrpc":"2.0"})" "\n";
  struct Case {
    const char* name;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"blank lines say nothing", "\n\r\n\r\r\r\n" + ping + "\r\n", pong},
      {"a final line without a line feed", ping, pong},
      {"CR LF is one ending", ping + "\r\r\n" + ping + "\n", pong + pong},
      {"invalid UTF-8, then the next line", "\xff\xfe\n" + ping + "\n", not_utf8 + pong},
      {"not JSON", "{\"a\":\n" + ping + "\n",
       R"({"error":{"code":-32700,"message":"Parse error: EOF while parsing a value at line 1 column 5"},"id":null,"jsonrpc":"2.0"})"
       "\n" + pong},
      {"two documents on one line", ping + " " + ping + "\n",
       R"({"error":{"code":-32700,"message":"Parse error: trailing characters at line 1 column 42"},"id":null,"jsonrpc":"2.0"})"
       "\n"},
      {"leading spaces are JSON whitespace", "  " + ping + " \t\n", pong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serve(c.input, s), c.output);
  }

  // 127 nested arrays parse (and are no request); 128 do not.
  std::string deep127 = std::string(127, '[') + std::string(127, ']');
  std::string deep128 = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(serve(deep127 + "\n", s), R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})" "\n");
  EXPECT_EQ(serve(deep128 + "\n", s),
            R"({"error":{"code":-32700,"message":"Parse error: recursion limit exceeded at line 1 column 128"},"id":null,"jsonrpc":"2.0"})"
            "\n");
}

TEST(McpServer, TheFrameLimit) {
  FakeExecutor e;
  const auto s = customer(e);
  // A ping whose string id pads the line to n bytes before its line feed.
  auto ping_of = [](std::size_t n) {
    std::string head = R"({"jsonrpc":"2.0","method":"ping","id":")";
    std::string tail = "\"}";
    return head + std::string(n - head.size() - tail.size(), 'x') + tail;
  };
  const std::string next = R"({"jsonrpc":"2.0","id":2,"method":"ping"})" "\n";
  bool ok = false;
  std::string fits = serve(ping_of(8388607) + "\n" + next, s, &ok);
  EXPECT_TRUE(ok);
  const std::string long_id(8388607 - 41, 'x');
  EXPECT_TRUE(fits == R"({"id":")" + long_id + R"(","jsonrpc":"2.0","result":{}})" "\n"
                          R"({"id":2,"jsonrpc":"2.0","result":{}})" "\n");

  const std::string refused =
      R"({"error":{"code":-32600,"message":"Request exceeds the MCP frame limit."},"id":null,"jsonrpc":"2.0"})" "\n";
  EXPECT_EQ(serve(ping_of(8388608) + "\n" + next, s, &ok), refused);
  EXPECT_TRUE(ok);
  // An endless line is refused at the limit too, whatever follows.
  EXPECT_EQ(serve(next + std::string(9000000, ' '), s, &ok), R"({"id":2,"jsonrpc":"2.0","result":{}})" "\n" + refused);
  EXPECT_TRUE(ok);
}

TEST(McpServer, ToolListing) {
  FakeExecutor e;
  auto names = [&](bool uploads) {
    Value r = quor_cli::mcp::list_mcp_tools(customer(e, uploads));
    std::vector<std::string> out;
    for (const auto& t : *r["tools"].as_array()) {
      EXPECT_EQ(t.as_object()->size(), 3u);
      out.push_back(*t["name"].as_string());
    }
    return out;
  };
  auto plain = names(false);
  auto all = names(true);
  ASSERT_EQ(plain.size(), 22u);
  ASSERT_EQ(all.size(), 25u);
  EXPECT_EQ(plain[12], "tessavirn.downloads.list");
  EXPECT_EQ(all[12], "tessavirn.analyze.run");
  EXPECT_EQ(respond(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"x"}})", customer(e)),
            quor_json::to_compact_value(Value(parse(R"({"id":1,"jsonrpc":"2.0","result":)" +
                                                    quor_json::to_compact_value(quor_cli::mcp::list_mcp_tools(customer(e))) +
                                                    "}"))));
}

TEST(McpServer, ToolCallsAndTheirGates) {
  FakeExecutor e;
  e.answer = parse(R"({"items":[],"n":1})");
  const auto s = customer(e);
  auto call = [&](std::string params, const ServerSettings& settings) {
    return respond(R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":)" + params + "}", settings);
  };
  auto tool_error = [](std::string text) {
    return R"({"id":9,"jsonrpc":"2.0","result":{"content":[{"text":)" + quor_json::to_compact_value(Value(text)) +
           R"(,"type":"text"}],"isError":true}})";
  };
  struct Case {
    const char* name;
    std::string params;
    std::string response;
  };
  const Case cases[] = {
      {"name is a number", R"({"name":5})",
       R"({"error":{"code":-32602,"message":"tools/call requires params.name."},"id":9,"jsonrpc":"2.0"})"},
      {"params not an object", R"([1])",
       R"({"error":{"code":-32602,"message":"tools/call requires params.name."},"id":9,"jsonrpc":"2.0"})"},
      {"arguments as an array", R"({"name":"nope","arguments":[]})",
       R"({"error":{"code":-32602,"message":"tools/call params.arguments must be an object."},"id":9,"jsonrpc":"2.0"})"},
      {"arguments null", R"({"name":"tessavirn.credits.get","arguments":null})",
       R"({"error":{"code":-32602,"message":"tools/call params.arguments must be an object."},"id":9,"jsonrpc":"2.0"})"},
      {"unknown tool", R"({"name":"tessavirn.nope"})", tool_error("Unknown tool: tessavirn.nope")},
      {"hidden upload tool", R"({"name":"tessavirn.analyze.run","arguments":{"target":"t","rtl":"x"}})",
       tool_error("Denied (SOURCE_UPLOAD_NOT_ALLOWED): source upload is disabled by default.")},
      {"missing required", R"({"name":"tessavirn.workspaces.get"})",
       tool_error("Missing required input property: workspaceId")},
      {"an unknown key first", R"({"name":"tessavirn.workspaces.list","arguments":{"zz":1,"limit":0}})",
       tool_error("Unknown input property: zz")},
      {"the first bad key in byte order", R"({"name":"tessavirn.workspaces.list","arguments":{"visibility":"x","limit":0}})",
       tool_error("Input property is outside allowed range: limit")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call(c.params, s), c.response);
  }
  EXPECT_TRUE(e.calls.empty());

  EXPECT_EQ(call(R"({"name":"tessavirn.workspaces.list","arguments":{"limit":5}})", s),
            R"({"id":9,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"data\": {\n    \"items\": [],\n    \"n\": 1\n  },\n)"
            R"(  \"executes\": true,\n  \"tool\": \"tessavirn.workspaces.list\"\n}","type":"text"}]}})");
  // Uploads allowed: the plan-only tool is called like any other.
  EXPECT_EQ(call(R"({"name":"tessavirn.analyze.run","arguments":{"target":"t","rtl":"x"}})", customer(e, true)),
            R"({"id":9,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"data\": {\n    \"items\": [],\n    \"n\": 1\n  },\n)"
            R"(  \"executes\": false,\n  \"tool\": \"tessavirn.analyze.run\"\n}","type":"text"}]}})");
  e.fail = true;
  EXPECT_EQ(call(R"({"name":"tessavirn.credits.get"})", s), tool_error("API error 404 NOPE: missing"));
  ASSERT_EQ(e.calls.size(), 3u);
  EXPECT_EQ(e.calls[0], (std::pair<std::string, std::string>{"tessavirn.workspaces.list", R"({"limit":5})"}));
  EXPECT_EQ(e.calls[2], (std::pair<std::string, std::string>{"tessavirn.credits.get", "{}"}));
}

TEST(McpServer, ArgumentValidation) {
  const auto& reg = registry();
  const auto& list = *reg.find_by_name("tessavirn.workspaces.list");
  const auto& create = *reg.find_by_name("tessavirn.workspaces.create");
  const auto& verify = *reg.find_by_name("tessavirn.verify.run");
  const auto& roofline = *reg.find_by_name("tessavirn.roofline.estimate");
  struct Case {
    const quor_cli::api::CommandEntry* tool;
    std::string arguments;
    std::string error;  // empty: valid
  };
  const std::string rtl_max = std::string(1048576, 'r');
  const Case cases[] = {
      {&list, R"({"limit":1})", ""},
      {&list, R"({"limit":100})", ""},
      {&list, R"({"limit":0})", "Input property is outside allowed range: limit"},
      {&list, R"({"limit":101})", "Input property is outside allowed range: limit"},
      {&list, R"({"limit":5.0})", "Invalid type for input property: limit"},
      {&list, R"({"limit":-3})", "Input property is outside allowed range: limit"},
      {&list, R"({"visibility":"secret"})", "Invalid value for input property: visibility"},
      {&list, R"({"visibility":"private","status":"x","cursor":"c"})", ""},
      {&list, R"({"cursor":7})", "Invalid type for input property: cursor"},
      {&create, R"({"name":"n","extra":true})", "Unknown input property: extra"},
      {&create, R"({"visibility":"public"})", "Missing required input property: name"},
      {&verify, R"({"rtl":")" + rtl_max + R"(","testbench":"t"})", ""},
      {&verify, R"({"rtl":")" + rtl_max + R"(r","testbench":"t"})", "Input property exceeds size limit: rtl"},
      {&roofline, R"({"params":4e9,"quantization":"int4","deviceId":"d"})", ""},
      {&roofline, R"({"params":4,"quantization":"int4","deviceId":"d"})", ""},
      {&roofline, R"({"params":"4","quantization":"int4","deviceId":"d"})", "Invalid type for input property: params"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.substr(0, 60));
    auto r = quor_cli::mcp::validate_tool_arguments(*c.tool, parse(c.arguments));
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }

  // Schemas outside the manifest: no type means string, sizes in UTF-8
  // bytes, fractional or negative maxLength ignored, enum equality by kind.
  quor_cli::api::CommandEntry t;
  t.input_schema = parse(R"({"properties":{"s":{"maxLength":2},"f":{"maxLength":1.5,"type":"string"},)"
                         R"("g":{"maxLength":-1,"type":"string"},"e":{"type":"number","enum":[1,2.5]},)"
                         R"("o":{"type":"object"},"a":{"type":"array"},"b":{"type":"boolean"},"x":{"type":"date"}},)"
                         R"("required":[3,"s"]})");
  const std::pair<std::string, std::string> rows[] = {
      {R"({"s":"é"})", ""},
      {R"({"s":"éa"})", "Input property exceeds size limit: s"},
      {R"({"s":1})", "Invalid type for input property: s"},
      {R"({"s":"","f":"long","g":"long"})", ""},
      {R"({"s":"","e":1})", ""},
      {R"({"s":"","e":1.0})", "Invalid value for input property: e"},
      {R"({"s":"","e":2.5})", ""},
      {R"({"s":"","o":{},"a":[],"b":false})", ""},
      {R"({"s":"","x":"2024-01-01"})", "Invalid type for input property: x"},
      {R"({})", "Missing required input property: s"},
  };
  for (const auto& [args, error] : rows) {
    SCOPED_TRACE(args);
    auto r = quor_cli::mcp::validate_tool_arguments(t, parse(args));
    EXPECT_EQ(r.has_value() ? std::string() : r.error(), error);
  }
  t.input_schema = parse(R"({"type":"object"})");
  EXPECT_EQ(quor_cli::mcp::validate_tool_arguments(t, Value::object()).error(), "Tool input contract is unavailable.");
}

TEST(McpServer, LocalXlsModeRefusesBeforeAnyEngine) {
  quor_cli::mcp::LocalOnlyBackend local_only;
  const ServerSettings s{&registry(), &local_only, false, true};
  Value list = quor_cli::mcp::list_mcp_tools(s);
  std::vector<std::string> names;
  for (const auto& t : *list["tools"].as_array()) names.push_back(*t["name"].as_string());
  EXPECT_EQ(names, (std::vector<std::string>{"tessavirn.local.xls.capabilities", "tessavirn.local.xls.check",
                                              "tessavirn.local.xls.eval", "tessavirn.local.xls.optimize",
                                              "tessavirn.local.xls.codegen"}));
  EXPECT_EQ(quor_json::to_compact_value(quor_cli::mcp::local_xls_tool_descriptor("capabilities")["inputSchema"]),
            R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");

  auto tool_error = [](const char* text) {
    return std::string(R"({"content":[{"text":")") + text + R"(","type":"text"}],"isError":true})";
  };
  const std::string source_max(8192, 's');
  const std::string top_max(128, 't');
  struct Case {
    const char* name;
    std::string params;
    std::string result;  // a tool error, or a JSON-RPC error as "rpc <code> <message>"
  };
  const Case cases[] = {
      {"no name", R"({"arguments":{}})", "rpc -32602 tools/call requires params.name."},
      {"a manifest tool", R"({"name":"tessavirn.credits.get"})", tool_error("Unknown tool in local XLS mode.")},
      {"the prefix alone", R"({"name":"tessavirn.local.xls."})", tool_error("Unknown tool in local XLS mode.")},
      {"run", R"({"name":"tessavirn.local.xls.run"})", tool_error("Unknown tool in local XLS mode.")},
      {"a bad name wins over array arguments", R"({"name":"x","arguments":[]})", tool_error("Unknown tool in local XLS mode.")},
      {"array arguments", R"({"name":"tessavirn.local.xls.check","arguments":[]})",
       "rpc -32602 tools/call params.arguments must be an object."},
      {"null arguments", R"({"name":"tessavirn.local.xls.check","arguments":null})",
       "rpc -32602 tools/call params.arguments must be an object."},
      {"capabilities with an argument", R"({"name":"tessavirn.local.xls.capabilities","arguments":{"top":"x"}})",
       tool_error("Capabilities accepts no arguments.")},
      {"check with vectors", R"({"name":"tessavirn.local.xls.check","arguments":{"vectors":[]}})",
       tool_error("Unsupported local XLS argument.")},
      {"eval with a pipeline", R"({"name":"tessavirn.local.xls.eval","arguments":{"pipeline":{}}})",
       tool_error("Unsupported local XLS argument.")},
      {"no source", R"({"name":"tessavirn.local.xls.check","arguments":{"top":"t"}})", tool_error("source must be a string")},
      {"no top", R"({"name":"tessavirn.local.xls.check","arguments":{"source":"s"}})", tool_error("top must be a string")},
      {"kind not a string", R"({"name":"tessavirn.local.xls.check","arguments":{"source":"s","top":"t","input_kind":1}})",
       tool_error("input_kind must be a string")},
      {"kind in capitals", R"({"name":"tessavirn.local.xls.check","arguments":{"source":"s","top":"t","input_kind":"DSLX"}})",
       tool_error("Local XLS source, top, or input_kind exceeds the supported contract.")},
      {"empty top", R"({"name":"tessavirn.local.xls.check","arguments":{"source":"s","top":"","input_kind":"dslx"}})",
       tool_error("Local XLS source, top, or input_kind exceeds the supported contract.")},
      {"source one over", R"({"name":"tessavirn.local.xls.check","arguments":{"source":")" + source_max +
                               R"(s","top":"t","input_kind":"dslx"}})",
       tool_error("Local XLS source, top, or input_kind exceeds the supported contract.")},
      {"top one over", R"({"name":"tessavirn.local.xls.check","arguments":{"source":"s","top":")" + top_max +
                            R"(t","input_kind":"dslx"}})",
       tool_error("Local XLS source, top, or input_kind exceeds the supported contract.")},
      {"eval without vectors", R"({"name":"tessavirn.local.xls.eval","arguments":{"source":"s","top":"t","input_kind":"dslx"}})",
       tool_error("eval requires vectors")},
      {"a request over 16384 bytes",
       R"({"name":"tessavirn.local.xls.eval","arguments":{"source":")" + source_max + R"(","top":"t","input_kind":"dslx",)"
           R"("vectors":[")" + std::string(8100, 'v') + R"("]}})",
       tool_error("Local XLS request exceeds 16384 bytes.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = quor_cli::mcp::call_mcp_tool(parse(c.params), s);
    std::string got = r ? quor_json::to_compact_value(*r) : "rpc " + std::to_string(r.error().code) + " " + r.error().message;
    EXPECT_EQ(got, c.result);
  }
  auto refusal = local_only.call_tool(*registry().find_by_name("tessavirn.credits.get"), Value::object());
  ASSERT_FALSE(refusal.has_value());
  EXPECT_EQ(refusal.error().display(), "API error 403 LOCAL_ONLY: Cloud actions are disabled in local XLS mode.");
  EXPECT_EQ(refusal.error(), local_only.call_tool(*registry().find_by_name("tessavirn.chat.send"), parse(R"({"a":1})")).error());
}

}  // namespace
