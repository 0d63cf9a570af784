#pragma once
// The two tool methods of the MCP server: tools/list offers the customer
// actions of the tool manifest, tools/call passes a call through the class
// gate, the source-upload gate and the argument check before it leaves the
// process through the tool executor. Local XLS mode hands both methods to
// its own five tools before anything else is looked at.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "cli/api/cloud.hpp"
#include "cli/api/registry.hpp"

namespace quor_cli::mcp {

// A JSON-RPC error: the code and the message of the error response.
struct RpcError {
  std::int64_t code = 0;
  std::string message;
};

inline constexpr std::int64_t kInvalidParams = -32602;

// What the server was started with; fixed for the whole run.
struct ServerSettings {
  const api::ToolRegistry* registry = nullptr;
  const api::ToolExecutor* executor = nullptr;
  bool allow_source_upload = false;
  bool local_xls = false;
};

quor_json::Value list_mcp_tools(const ServerSettings& settings);
std::expected<quor_json::Value, RpcError> call_mcp_tool(const quor_json::Value& params, const ServerSettings& settings);
// The first fault, in a fixed order: the schema, undeclared keys, required
// keys, then each argument's type, enumeration, range and size.
std::expected<void, std::string> validate_tool_arguments(const api::CommandEntry& tool,
                                                         const quor_json::Value& arguments);
// {"content":[{"text":message,"type":"text"}],"isError":true}
quor_json::Value tool_error_result(std::string_view message);
// {"content":[{"text":text,"type":"text"}]}
quor_json::Value text_content(std::string text);

// Local XLS mode installs this executor: no action ever leaves the machine,
// and the message handling never asks it for one.
class LocalOnlyBackend final : public api::ToolExecutor {
 public:
  std::expected<quor_json::Value, api::CloudError> call_tool(const api::CommandEntry& tool,
                                                             const quor_json::Value& arguments) const override;
};

}  // namespace quor_cli::mcp
