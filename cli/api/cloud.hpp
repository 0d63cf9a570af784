#pragma once
// The client of the product tools API and of the cloud job service: one
// authorised JSON request per call, HTTPS unless the origin is a loopback
// host, bounded in size and time. Every failure is one CloudError, with the
// credential removed from whatever text the server sent back.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/json.hpp"
#include "cli/api/api_config.hpp"
#include "cli/api/http.hpp"
#include "cli/api/registry.hpp"

namespace quor_cli::api {

inline constexpr std::uint64_t kApiBodyMaxBytes = 8388608;  // each way
inline constexpr std::size_t kErrorTextMaxScalars = 1024;
inline constexpr std::chrono::seconds kApiTimeout{30};

struct CloudError {
  std::uint16_t status = 0;
  std::string code;
  std::string message;

  static CloudError configuration(std::string message) { return {500, "CONFIGURATION_ERROR", std::move(message)}; }
  // "API error <status> <code>: <message>"
  std::string display() const;
  bool operator==(const CloudError&) const = default;
};

// The one way a tool call leaves the process: the tool's manifest entry
// and its validated arguments object in, the answer document out.
class ToolExecutor {
 public:
  virtual ~ToolExecutor() = default;
  virtual std::expected<quor_json::Value, CloudError> call_tool(const CommandEntry& tool,
                                                                const quor_json::Value& arguments) const = 0;
};

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

class ApiClient final : public ToolExecutor {
 public:
  // Checks the origin (loopback hosts may use http; no user information,
  // query, fragment or path) and builds the HTTP client.
  static std::expected<ApiClient, CloudError> make(const ApiConfig& config,
                                                   std::chrono::milliseconds time_limit = kApiTimeout);
  // The same with the connection limit given too.
  static std::expected<ApiClient, CloudError> make(const ApiConfig& config, const HttpClientSettings& settings);

  // One request. The path is relative to the origin and begins with "/";
  // the pairs are appended form-encoded in their order.
  std::expected<quor_json::Value, CloudError> request(std::string_view method, std::string_view path,
                                                      const QueryPairs& query, const quor_json::Value* body) const;
  // The route with the organisation prefix (when org-scoped) and every
  // ":name" parameter filled from the arguments, percent-encoded.
  static std::expected<std::string, CloudError> expand_path(const ApiMapping& mapping, std::string_view org_id,
                                                            const quor_json::Value& arguments);
  std::expected<quor_json::Value, CloudError> call_tool(const CommandEntry& tool,
                                                        const quor_json::Value& arguments) const override;
  // The credential removed, cut to 1024 scalar values, controls as spaces.
  std::string redact_error_text(std::string_view text) const;

  // The origin as accepted, in its serialised form ("https://host/").
  const std::string& origin() const { return origin_; }
  const ApiConfig& config() const { return config_; }

 private:
  ApiClient(HttpClient http, ApiConfig config, HttpTarget base, std::string origin)
      : http_(std::move(http)), config_(std::move(config)), base_(std::move(base)), origin_(std::move(origin)) {}
  HttpClient http_;
  ApiConfig config_;
  HttpTarget base_;  // scheme, host and port of the origin; resource "/"
  std::string origin_;
};

// The Authorization value: a token longer than 6 characters that already
// begins with "Bearer " is used as it is; any other gets "Bearer " first.
std::string authorization_value(std::string_view token);

// The account client's error for an answer that is not JSON: code
// "NATIVE_RESPONSE_NOT_JSON", the status kept only outside 200-299.
struct NativeError {
  std::string code;
  std::optional<std::uint16_t> http_status;
};
std::expected<quor_json::Value, NativeError> native_response_not_json_error(quor_json::Result<quor_json::Value> parsed,
                                                                            std::uint16_t status);

}  // namespace quor_cli::api
