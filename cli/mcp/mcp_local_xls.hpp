#pragma once
// Local XLS mode of the MCP server: five fixed tools, each one operation of
// the sibling quor-xls engine on this machine, with the source inline in
// the call. The engine's answer comes back with its execution receipt;
// nothing is uploaded or published.
#include <expected>
#include <string_view>

#include "base/json/value.hpp"
#include "cli/mcp/mcp_tools.hpp"

namespace quor_cli::mcp {

inline constexpr std::string_view kLocalXlsPrefix = "tessavirn.local.xls.";
inline constexpr std::string_view kXlsRequestSchema = "tessavirn.xls.operation-request.v1";
inline constexpr std::size_t kXlsSourceMaxBytes = 8192;
inline constexpr std::size_t kXlsTopMaxBytes = 128;
inline constexpr std::size_t kXlsRequestMaxBytes = 16384;
inline constexpr std::uint64_t kXlsStdoutCap = 65536;
inline constexpr std::uint64_t kXlsStderrCap = 8192;

// {"tools": [capabilities, check, eval, optimize, codegen]}
quor_json::Value list_local_xls_tools();
quor_json::Value local_xls_tool_descriptor(std::string_view short_name);
// A run result or a tool error result; the two call faults as JSON-RPC
// errors. The name is checked before the arguments.
std::expected<quor_json::Value, RpcError> call_local_xls_tool(const quor_json::Value& params);

}  // namespace quor_cli::mcp
