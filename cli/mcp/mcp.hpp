#pragma once
// The MCP server over standard input and output: JSON-RPC 2.0, one message
// per line each way, one request at a time, until the input ends. It offers
// initialize, ping, tools/list and tools/call, in customer mode (the
// manifest's cloud actions) or local XLS mode (the sibling XLS engine).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "cli/mcp/mcp_tools.hpp"

namespace quor_cli::mcp {

inline constexpr std::uint64_t kFrameLimitBytes = 8388608;  // one line, its line feed included
inline constexpr std::string_view kServerName = "tessavirn-cli-mcp";
inline constexpr std::string_view kServerVersion = "0.1.9";
inline constexpr std::string_view kModeError = "QUOR_MCP_MODE must be customer or local-xls";

// A failure that ends the server: its display text.
struct McpError {
  std::string text;
};

// Start-up (registry, class check, mode, and in customer mode the API
// configuration and client), then the loop on descriptors 0 and 1.
std::expected<void, McpError> serve_mcp();
// Serves until the input ends or a line exceeds the frame limit (success),
// or the first read, write or flush error.
std::expected<void, McpError> run_mcp_stdio_loop(int in_fd, int out_fd, const ServerSettings& settings);
// The response to one parsed message; nothing for a notification.
std::optional<quor_json::Value> handle_mcp_message(const quor_json::Value& message, const ServerSettings& settings);
quor_json::Value jsonrpc_error_response(quor_json::Value id, std::int64_t code, std::string message);

}  // namespace quor_cli::mcp
