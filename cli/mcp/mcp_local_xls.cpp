#include "cli/mcp/mcp_local_xls.hpp"

#include <array>

#include "base/json/json.hpp"
#include "cli/runner/launch.hpp"

namespace quor_cli::mcp {

namespace {

using quor_json::Value;

constexpr std::array<std::string_view, 5> kShortNames{"capabilities", "check", "eval", "optimize", "codegen"};

Value object(std::initializer_list<std::pair<std::string_view, Value>> members) {
  Value v = Value::object();
  for (const auto& [k, m] : members) v.append_member(std::string(k), m);
  v.sort_members();
  return v;
}

Value strings(std::initializer_list<std::string_view> items) {
  Value::Array a;
  for (auto s : items) a.emplace_back(s);
  return Value(std::move(a));
}

Value properties_of(std::string_view op) {
  if (op == "capabilities") return Value::object();
  Value p = object({{"input_kind", object({{"enum", strings({"xls-ir", "dslx"})}, {"type", Value("string")}})},
                    {"source", object({{"maxLength", Value(kXlsSourceMaxBytes)}, {"type", Value("string")}})},
                    {"top", object({{"maxLength", Value(kXlsTopMaxBytes)}, {"minLength", Value(1)}, {"type", Value("string")}})}});
  if (op == "eval") {
    Value item = object({{"items", object({{"maxLength", Value(128)}, {"type", Value("string")}})},
                         {"maxItems", Value(64)},
                         {"type", Value("array")}});
    p.insert("vectors", object({{"items", item}, {"maxItems", Value(256)}, {"minItems", Value(1)}, {"type", Value("array")}}));
  }
  if (op == "codegen") {
    Value stages = object({{"maximum", Value(16)}, {"minimum", Value(1)}, {"type", Value("integer")}});
    p.insert("pipeline", object({{"additionalProperties", Value(false)},
                                 {"properties", object({{"stages", stages}})},
                                 {"required", strings({"stages"})},
                                 {"type", Value("object")}}));
  }
  return p;
}

Value required_of(std::string_view op) {
  if (op == "capabilities") return Value::array();
  if (op == "eval") return strings({"input_kind", "source", "top", "vectors"});
  return strings({"input_kind", "source", "top"});
}

std::optional<std::string_view> short_name_of(std::string_view name) {
  if (!name.starts_with(kLocalXlsPrefix)) return std::nullopt;
  name.remove_prefix(kLocalXlsPrefix.size());
  for (auto s : kShortNames)
    if (s == name) return s;
  return std::nullopt;
}

Value run_engine(std::string_view op, std::optional<std::string> request) {
  runner::LocalEngineInvocation inv;
  inv.capture_limits = runner::CaptureLimits{kXlsStdoutCap, kXlsStderrCap};
  inv.domain = "xls";
  inv.operation = std::string(op);
  inv.program = "quor-xls";
  inv.engine_operation = std::string(op);
  runner::LocalEngineIo io;
  if (request) {
    io.mode = runner::LocalEngineIo::Request{std::move(*request)};
  } else {
    io.mode = runner::LocalEngineIo::Null{};
  }
  auto receipt = runner::run_packaged_local_engine(std::move(inv), std::move(io), true, false);

  auto parsed = quor_json::parse_value(receipt.stdout_bytes());
  Value engine = parsed ? std::move(*parsed) : Value(nullptr);
  bool failed = receipt.exit_code() != 0 || engine.as_object() == nullptr;
  Value structured = Value::object();
  structured.insert("engine", std::move(engine));
  structured.insert("receipt", receipt.to_json_value());
  Value result = text_content(quor_json::to_compact_value(structured));
  result.insert("isError", Value(failed));
  result.insert("structuredContent", std::move(structured));
  return result;
}

}  // namespace

Value local_xls_tool_descriptor(std::string_view short_name) {
  return object({{"annotations", object({{"destructiveHint", Value(false)},
                                         {"idempotentHint", Value(true)},
                                         {"openWorldHint", Value(false)},
                                         {"readOnlyHint", Value(true)}})},
                 {"description", Value("Run XLS " + std::string(short_name) +
                                       " locally with the sibling native engine. CPU only; inline source stays local. "
                                       "Results are returned without publishing artifacts.")},
                 {"inputSchema", object({{"additionalProperties", Value(false)},
                                         {"properties", properties_of(short_name)},
                                         {"required", required_of(short_name)},
                                         {"type", Value("object")}})},
                 {"name", Value(std::string(kLocalXlsPrefix) + std::string(short_name))}});
}

Value list_local_xls_tools() {
  Value::Array tools;
  for (auto s : kShortNames) tools.push_back(local_xls_tool_descriptor(s));
  Value r = Value::object();
  r.insert("tools", Value(std::move(tools)));
  return r;
}

std::expected<Value, RpcError> call_local_xls_tool(const Value& params) {
  const std::string* name = params["name"].as_string();
  if (name == nullptr) return std::unexpected(RpcError{kInvalidParams, "tools/call requires params.name."});
  auto op = short_name_of(*name);
  if (!op) return tool_error_result("Unknown tool in local XLS mode.");
  Value arguments = Value::object();
  if (const Value* a = params.find("arguments")) {
    if (a->as_object() == nullptr)
      return std::unexpected(RpcError{kInvalidParams, "tools/call params.arguments must be an object."});
    arguments = *a;
  }
  const auto& members = *arguments.as_object();
  if (*op == "capabilities") {
    if (!members.empty()) return tool_error_result("Capabilities accepts no arguments.");
    return run_engine(*op, std::nullopt);
  }
  for (const auto& [key, value] : members) {
    bool known = key == "top" || key == "source" || key == "input_kind" || (key == "vectors" && *op == "eval") ||
                 (key == "pipeline" && *op == "codegen");
    if (!known) return tool_error_result("Unsupported local XLS argument.");
  }
  const std::string* source = arguments["source"].as_string();
  if (source == nullptr) return tool_error_result("source must be a string");
  const std::string* top = arguments["top"].as_string();
  if (top == nullptr) return tool_error_result("top must be a string");
  const std::string* kind = arguments["input_kind"].as_string();
  if (kind == nullptr) return tool_error_result("input_kind must be a string");
  if (source->size() > kXlsSourceMaxBytes || top->empty() || top->size() > kXlsTopMaxBytes ||
      (*kind != "dslx" && *kind != "xls-ir"))
    return tool_error_result("Local XLS source, top, or input_kind exceeds the supported contract.");
  const Value* vectors = arguments.find("vectors");
  if (*op == "eval" && vectors == nullptr) return tool_error_result("eval requires vectors");

  Value request = Value::object();
  request.insert("backend", Value("cpu"));
  request.insert("input_kind", Value(*kind));
  request.insert("operation", Value(std::string(*op)));
  if (const Value* pipeline = arguments.find("pipeline")) request.insert("pipeline", *pipeline);
  request.insert("schema", Value(kXlsRequestSchema));
  request.insert("source", Value(*source));
  request.insert("top", Value(*top));
  request.insert("vectors", *op == "eval" ? *vectors : Value::array());
  // The writer renders every value (non-finite numbers as null), so the
  // request always encodes; only its size can refuse it.
  std::string bytes = quor_json::to_compact_value(request);
  if (bytes.size() > kXlsRequestMaxBytes) return tool_error_result("Local XLS request exceeds 16384 bytes.");
  return run_engine(*op, std::move(bytes));
}

}  // namespace quor_cli::mcp
