#include "cli/mcp/mcp_tools.hpp"

#include "base/json/json.hpp"
#include "cli/mcp/mcp_local_xls.hpp"

namespace quor_cli::mcp {

namespace {

std::optional<double> as_double(const quor_json::Value& v) {
  const quor_json::Number* n = v.as_number();
  if (n == nullptr) return std::nullopt;
  switch (n->kind) {
    case quor_json::Number::Kind::U64: return static_cast<double>(n->u);
    case quor_json::Number::Kind::I64: return static_cast<double>(n->i);
    case quor_json::Number::Kind::F64: return n->f;
  }
  return std::nullopt;
}

bool has_type(const quor_json::Value& v, std::string_view type) {
  if (type == "string") return v.as_string() != nullptr;
  if (type == "number") return v.as_number() != nullptr;
  if (type == "integer") {
    const quor_json::Number* n = v.as_number();
    return n != nullptr && n->kind != quor_json::Number::Kind::F64;
  }
  if (type == "boolean") return v.as_bool() != nullptr;
  if (type == "array") return v.as_array() != nullptr;
  if (type == "object") return v.as_object() != nullptr;
  return false;
}

std::expected<void, std::string> check_value(const std::string& key, const quor_json::Value& value,
                                             const quor_json::Value& p) {
  const std::string* type = p["type"].as_string();
  if (!has_type(value, type != nullptr ? std::string_view(*type) : std::string_view("string")))
    return std::unexpected("Invalid type for input property: " + key);
  if (const auto* options = p["enum"].as_array()) {
    bool found = false;
    for (const auto& o : *options) found = found || o == value;
    if (!found) return std::unexpected("Invalid value for input property: " + key);
  }
  if (auto x = as_double(value)) {
    auto lo = as_double(p["minimum"]);
    auto hi = as_double(p["maximum"]);
    if ((lo && *lo > *x) || (hi && *hi < *x)) return std::unexpected("Input property is outside allowed range: " + key);
  }
  if (const std::string* s = value.as_string()) {
    const quor_json::Number* max = p["maxLength"].as_number();
    if (max != nullptr && max->kind == quor_json::Number::Kind::U64 && s->size() > max->u)
      return std::unexpected("Input property exceeds size limit: " + key);
  }
  return {};
}

// {"data": answer, "executes": flag, "tool": name}, indented, no final
// line feed.
std::string envelope_text(const api::CommandEntry& tool, quor_json::Value answer) {
  quor_json::Value e = quor_json::Value::object();
  e.insert("data", std::move(answer));
  e.insert("executes", quor_json::Value(tool.api.executes));
  e.insert("tool", quor_json::Value(tool.name));
  return quor_json::to_indented(e);
}

}  // namespace

quor_json::Value text_content(std::string text) {
  quor_json::Value item = quor_json::Value::object();
  item.insert("text", quor_json::Value(std::move(text)));
  item.insert("type", quor_json::Value("text"));
  quor_json::Value r = quor_json::Value::object();
  r.insert("content", quor_json::Value(quor_json::Value::Array{std::move(item)}));
  return r;
}

quor_json::Value tool_error_result(std::string_view message) {
  quor_json::Value r = text_content(std::string(message));
  r.insert("isError", quor_json::Value(true));
  return r;
}

quor_json::Value list_mcp_tools(const ServerSettings& settings) {
  if (settings.local_xls) return list_local_xls_tools();
  quor_json::Value::Array tools;
  for (const auto& t : settings.registry->tools()) {
    if (t.tool_class != api::ToolClass::Action) continue;
    if (t.api.source_upload && !settings.allow_source_upload) continue;
    quor_json::Value e = quor_json::Value::object();
    e.insert("description", quor_json::Value(t.description));
    e.insert("inputSchema", t.input_schema);
    e.insert("name", quor_json::Value(t.name));
    tools.push_back(std::move(e));
  }
  quor_json::Value r = quor_json::Value::object();
  r.insert("tools", quor_json::Value(std::move(tools)));
  return r;
}

std::expected<void, std::string> validate_tool_arguments(const api::CommandEntry& tool,
                                                         const quor_json::Value& arguments) {
  const quor_json::Value& properties = tool.input_schema["properties"];
  if (properties.as_object() == nullptr) return std::unexpected(std::string("Tool input contract is unavailable."));
  const auto* args = arguments.as_object();
  static const quor_json::Value::Object kNone;
  if (args == nullptr) args = &kNone;
  // Members are held in ascending key order, so every pass visits them so.
  for (const auto& [key, value] : *args)
    if (properties.find(key) == nullptr) return std::unexpected("Unknown input property: " + key);
  if (const auto* required = tool.input_schema["required"].as_array()) {
    for (const auto& r : *required) {
      const std::string* name = r.as_string();
      if (name != nullptr && arguments.find(*name) == nullptr)
        return std::unexpected("Missing required input property: " + *name);
    }
  }
  for (const auto& [key, value] : *args)
    if (auto ok = check_value(key, value, properties[key]); !ok) return ok;
  return {};
}

std::expected<quor_json::Value, RpcError> call_mcp_tool(const quor_json::Value& params, const ServerSettings& settings) {
  if (settings.local_xls) return call_local_xls_tool(params);
  const std::string* name = params["name"].as_string();
  if (name == nullptr) return std::unexpected(RpcError{kInvalidParams, "tools/call requires params.name."});
  static const quor_json::Value kNoArguments = quor_json::Value::object();
  const quor_json::Value* found = params.find("arguments");
  if (found != nullptr && found->as_object() == nullptr)
    return std::unexpected(RpcError{kInvalidParams, "tools/call params.arguments must be an object."});
  const quor_json::Value& arguments = found != nullptr ? *found : kNoArguments;
  const api::CommandEntry* tool = settings.registry->find_by_name(*name);
  if (tool == nullptr) return tool_error_result("Unknown tool: " + *name);
  if (tool->tool_class != api::ToolClass::Action)
    return tool_error_result("Denied (CLASS_NOT_ALLOWED): tool is not an external customer action.");
  if (tool->api.source_upload && !settings.allow_source_upload)
    return tool_error_result("Denied (SOURCE_UPLOAD_NOT_ALLOWED): source upload is disabled by default.");
  if (auto ok = validate_tool_arguments(*tool, arguments); !ok) return tool_error_result(ok.error());
  auto answer = settings.executor->call_tool(*tool, arguments);
  if (!answer) return tool_error_result(answer.error().display());
  return text_content(envelope_text(*tool, std::move(*answer)));
}

std::expected<quor_json::Value, api::CloudError> LocalOnlyBackend::call_tool(const api::CommandEntry&,
                                                                            const quor_json::Value&) const {
  return std::unexpected(api::CloudError{403, "LOCAL_ONLY", "Cloud actions are disabled in local XLS mode."});
}

}  // namespace quor_cli::mcp
