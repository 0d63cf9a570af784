#include "cli/mcp/mcp.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/json/json.hpp"
#include "base/text/text.hpp"
#include "cli/api/api_config.hpp"

namespace quor_cli::mcp {

namespace {

using quor_json::Value;

constexpr std::int64_t kParseError = -32700;
constexpr std::int64_t kInvalidRequest = -32600;
constexpr std::int64_t kMethodNotFound = -32601;
constexpr std::array<std::string_view, 5> kProtocolVersions{"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05",
                                                           "2024-10-07"};
constexpr std::size_t kReadChunk = 1 << 16;

// Lines from a descriptor, each at most `limit` bytes with its line feed;
// one buffer serves the whole run.
class LineReader {
 public:
  LineReader(int fd, std::uint64_t limit) : fd_(fd), limit_(limit) {}

  enum class Got : std::uint8_t { Line, End, TooLong };
  // The line (line feed included, when there is one) stays valid until the
  // next call.
  std::expected<Got, int> next(std::string_view& line) {
    // The line handed out last time is dropped; the buffer is compacted only
    // before a read, so short lines cost no copying.
    start_ += consumed_;
    consumed_ = 0;
    std::size_t scanned = start_;
    while (true) {
      const void* lf = std::memchr(buf_.data() + scanned, '\n', buf_.size() - scanned);
      if (lf != nullptr) {
        std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - buf_.data()) + 1 - start_;
        if (n > limit_) return Got::TooLong;
        consumed_ = n;
        line = std::string_view(buf_.data() + start_, n);
        return Got::Line;
      }
      std::size_t pending = buf_.size() - start_;
      if (pending > limit_) return Got::TooLong;
      if (eof_) {
        if (pending == 0) return Got::End;
        consumed_ = pending;
        line = std::string_view(buf_.data() + start_, pending);
        return Got::Line;
      }
      buf_.erase(0, start_);
      start_ = 0;
      // Never hold more than one byte past the limit.
      std::size_t want = std::min<std::uint64_t>(kReadChunk, limit_ + 1 - pending);
      buf_.resize(pending + want);
      scanned = pending;
      ssize_t r;
      do {
        r = ::read(fd_, buf_.data() + pending, want);
      } while (r < 0 && errno == EINTR);
      if (r < 0) {
        int e = errno;
        buf_.resize(pending);
        return std::unexpected(e);
      }
      buf_.resize(pending + static_cast<std::size_t>(r));
      if (r == 0) eof_ = true;
    }
  }

 private:
  int fd_;
  std::uint64_t limit_;
  std::string buf_;
  std::size_t start_ = 0;
  std::size_t consumed_ = 0;
  bool eof_ = false;
};

// One response: the compact text, a line feed, a flush.
std::expected<void, McpError> write_response(quor_json::FdSink& sink, const Value& response) {
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    quor_json::write(w, response);
  }
  sink.append("\n");
  if (auto f = sink.flush(); !f) return std::unexpected(McpError{f.error().text()});
  return {};
}

Value success_response(Value id, Value result) {
  Value r = Value::object();
  r.insert("id", std::move(id));
  r.insert("jsonrpc", Value("2.0"));
  r.insert("result", std::move(result));
  return r;
}

Value initialize_result(const Value& params) {
  std::string_view version = kProtocolVersions[0];
  if (const std::string* asked = params["protocolVersion"].as_string()) {
    for (auto v : kProtocolVersions)
      if (*asked == v) version = v;
  }
  Value tools = Value::object();
  Value capabilities = Value::object();
  capabilities.insert("tools", std::move(tools));
  Value info = Value::object();
  info.insert("name", Value(kServerName));
  info.insert("version", Value(kServerVersion));
  Value r = Value::object();
  r.insert("capabilities", std::move(capabilities));
  r.insert("protocolVersion", Value(version));
  r.insert("serverInfo", std::move(info));
  return r;
}

}  // namespace

Value jsonrpc_error_response(Value id, std::int64_t code, std::string message) {
  Value error = Value::object();
  error.insert("code", Value::i64(code));
  error.insert("message", Value(std::move(message)));
  Value r = Value::object();
  r.insert("error", std::move(error));
  r.insert("id", std::move(id));
  r.insert("jsonrpc", Value("2.0"));
  return r;
}

std::optional<Value> handle_mcp_message(const Value& message, const ServerSettings& settings) {
  if (message.as_object() == nullptr) return jsonrpc_error_response(Value(nullptr), kInvalidRequest, "Invalid Request");
  const Value* id = message.find("id");
  const std::string* version = message["jsonrpc"].as_string();
  if (version == nullptr || *version != "2.0")
    return jsonrpc_error_response(id != nullptr ? *id : Value(nullptr), kInvalidRequest, "Invalid Request");
  const std::string* method = message["method"].as_string();
  if (method == nullptr) {
    if (id == nullptr) return std::nullopt;
    return jsonrpc_error_response(*id, kInvalidRequest, "Invalid Request");
  }
  // A notification is accepted silently, whatever it names.
  if (id == nullptr) return std::nullopt;
  static const Value kNoParams = Value::object();
  const Value* found = message.find("params");
  const Value& params = found != nullptr ? *found : kNoParams;

  if (*method == "ping") return success_response(*id, Value::object());
  if (*method == "initialize") return success_response(*id, initialize_result(params));
  if (*method == "tools/list") return success_response(*id, list_mcp_tools(settings));
  if (*method == "tools/call") {
    auto r = call_mcp_tool(params, settings);
    if (!r) return jsonrpc_error_response(*id, r.error().code, std::move(r.error().message));
    return success_response(*id, std::move(*r));
  }
  return jsonrpc_error_response(*id, kMethodNotFound, "Method not found: " + *method);
}

std::expected<void, McpError> run_mcp_stdio_loop(int in_fd, int out_fd, const ServerSettings& settings) {
  LineReader reader(in_fd, kFrameLimitBytes);
  quor_json::FdSink out(out_fd);
  while (true) {
    std::string_view line;
    auto got = reader.next(line);
    if (!got) return std::unexpected(McpError{quor_base::os_error_text(got.error())});
    if (*got == LineReader::Got::End) return {};
    if (*got == LineReader::Got::TooLong) {
      // Answered once; the rest of the input is never read.
      return write_response(out, jsonrpc_error_response(Value(nullptr), kInvalidRequest,
                                                        "Request exceeds the MCP frame limit."));
    }
    if (!quor_base::text::valid_utf8(line)) {
      if (auto w = write_response(out, jsonrpc_error_response(Value(nullptr), kParseError,
                                                              "Parse error: request is not UTF-8."));
          !w)
        return w;
      continue;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    auto message = quor_json::parse_value(line);
    if (!message) {
      if (auto w = write_response(
              out, jsonrpc_error_response(Value(nullptr), kParseError, "Parse error: " + message.error().describe()));
          !w)
        return w;
      continue;
    }
    if (auto response = handle_mcp_message(*message, settings)) {
      if (auto w = write_response(out, *response); !w) return w;
    }
  }
}

std::expected<void, McpError> serve_mcp() {
  auto registry = api::tool_manifest();
  if (!registry) return std::unexpected(McpError{registry.error().display()});
  if (auto ok = (*registry)->require_action_classes(); !ok) return std::unexpected(McpError{ok.error().display()});

  // The mode is fixed once, compared exactly: no trimming, no case folding.
  const char* mode = std::getenv("QUOR_MCP_MODE");
  ServerSettings settings;
  settings.registry = *registry;
  if (mode != nullptr && std::string_view(mode) == "local-xls") {
    // No API setting is read and no client is built in this mode.
    static const LocalOnlyBackend kLocalOnly;
    settings.executor = &kLocalOnly;
    settings.local_xls = true;
    return run_mcp_stdio_loop(0, 1, settings);
  }
  if (mode != nullptr && std::string_view(mode) != "customer") return std::unexpected(McpError{std::string(kModeError)});
  auto config = api::ApiConfig::from_env();
  if (!config) return std::unexpected(McpError{config.error().text()});
  auto client = api::ApiClient::make(*config, api::kApiTimeout);
  if (!client) return std::unexpected(McpError{client.error().display()});
  settings.executor = &*client;
  settings.allow_source_upload = api::env_switch_on("QUOR_ALLOW_SOURCE_UPLOAD");
  return run_mcp_stdio_loop(0, 1, settings);
}

}  // namespace quor_cli::mcp
