// One MCP tools/call line near the 8 MiB frame limit, carrying 10,000
// argument keys, through the whole server loop: the bounded line read, the
// parse, the argument validation against a schema of 10,000 properties,
// the call and the response. Every step is linear apart from the one sort
// of the parsed object's members.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "base/json/json.hpp"
#include "cli/api/registry.hpp"
#include "cli/mcp/mcp.hpp"

namespace {

constexpr int kKeys = 10000;

std::string key(int i) {
  std::string k = std::to_string(i);
  return "arg" + std::string(5 - k.size(), '0') + k;
}

class Echo final : public quor_cli::api::ToolExecutor {
 public:
  std::expected<quor_json::Value, quor_cli::api::CloudError> call_tool(const quor_cli::api::CommandEntry&,
                                                                      const quor_json::Value& arguments) const override {
    quor_json::Value r = quor_json::Value::object();
    r.insert("received", quor_json::Value(static_cast<std::uint64_t>(arguments.as_object()->size())));
    return r;
  }
};

void BM_ToolsCallFrame(benchmark::State& state) {
  // A tool whose schema declares every key; values are bounded strings.
  std::string properties;
  for (int i = 0; i < kKeys; ++i) {
    if (i > 0) properties += ",";
    properties += "\"" + key(i) + "\":{\"type\":\"string\",\"maxLength\":1024}";
  }
  std::string manifest =
      R"({"schemaVersion":1,"tools":[{"name":"bench.tool","cli":["bench"],"description":"d","class":"action",)"
      R"("inputSchema":{"type":"object","properties":{)" + properties + R"(}},"api":{"method":"POST","path":"/b",)"
      R"("orgScoped":false,"executes":true},"guiSurface":"g","profiles":["local_extended"]}]})";
  auto registry = quor_cli::api::ToolManifest::load(manifest);
  if (!registry) {
    state.SkipWithError("manifest");
    return;
  }

  // Keys in descending order, so the parsed object has to be sorted.
  std::string line = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"bench.tool","arguments":{)";
  for (int i = kKeys - 1; i >= 0; --i) {
    line += "\"" + key(i) + "\":\"" + std::string(820, static_cast<char>('a' + i % 26)) + "\"";
    if (i > 0) line += ",";
  }
  line += "}}}\n";
  if (line.size() > quor_cli::mcp::kFrameLimitBytes) {
    state.SkipWithError("line over the frame limit");
    return;
  }

  int in = ::memfd_create("mcp-frame", MFD_CLOEXEC);
  if (::write(in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) state.SkipWithError("write");
  Echo echo;
  quor_cli::mcp::ServerSettings settings{&*registry, &echo, false, false};
  {
    // The call must pass validation and reach the executor.
    int probe = ::memfd_create("mcp-frame-out", MFD_CLOEXEC);
    ::lseek(in, 0, SEEK_SET);
    (void)quor_cli::mcp::run_mcp_stdio_loop(in, probe, settings);
    std::string answer(4096, '\0');
    answer.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(probe, answer.data(), answer.size(), 0))));
    ::close(probe);
    if (answer.find("\\\"received\\\": 10000") == std::string::npos) {
      state.SkipWithError(("unexpected answer: " + answer).c_str());
      return;
    }
  }
  int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : state) {
    ::lseek(in, 0, SEEK_SET);
    auto r = quor_cli::mcp::run_mcp_stdio_loop(in, out, settings);
    if (!r) state.SkipWithError("loop failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(line.size()));
  ::close(in);
  ::close(out);
}
BENCHMARK(BM_ToolsCallFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
