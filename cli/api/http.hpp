#pragma once
// One HTTP/1.1 exchange over TCP, with TLS for https: the request goes out,
// the answer's head and a bounded body come back. TLS checks the chain
// against OpenSSL's default trust paths (SSL_CERT_FILE and SSL_CERT_DIR
// included) and the DNS name or IP address of the host. Redirects are not
// followed, proxy variables are ignored, and every connection serves one
// request.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"

namespace quor_cli::api {

inline constexpr std::chrono::milliseconds kConnectTimeout{5000};

struct HttpClientSettings {
  std::chrono::milliseconds request_timeout{30000};  // the whole exchange
  std::chrono::milliseconds connect_timeout = kConnectTimeout;
  std::uint64_t body_limit = 8388608;  // answer body bytes; one more is refused
};

// Where a request goes: the parts of an absolute http or https URL.
struct HttpTarget {
  bool tls = false;
  std::string host;      // a domain, an IPv4 address, or an IPv6 address without brackets
  std::uint16_t port = 0;
  std::string resource;  // path and query, already encoded; the fragment is never sent
};

struct HttpRequest {
  std::string method;
  std::string url;  // absolute
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  // A body that could not be built makes the request fail when it is sent.
  std::optional<std::string> body_error;
  bool has_header(std::string_view name) const;  // case-insensitive
};

struct HttpResponse {
  std::uint16_t status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  const std::string* header(std::string_view lower_name) const;
};

enum class HttpFault : std::uint8_t {
  InvalidRequest,    // bad URL, method, header or body: nothing was sent
  Timeout,           // no connection, or no answer head, within the limits
  Transport,         // any other failure before the answer head arrived
  DeclaredTooLarge,  // the head announced a body over the limit; the body was not read
  BodyTooLarge,      // the body ran over the limit
  BodyRead,          // the body could not be read (a timeout included)
};

struct HttpError {
  HttpFault fault;
  std::string detail;  // for logs and InvalidRequest; never shown for transport faults
};

class HttpClient {
 public:
  // Fails with the TLS library's message when its context cannot be built.
  static std::expected<HttpClient, std::string> build(const HttpClientSettings& settings);

  const HttpClientSettings& settings() const { return settings_; }
  // One exchange; blocks until the answer is read or a limit is reached.
  std::expected<HttpResponse, HttpError> send(const HttpRequest& request) const;

  struct Tls;

 private:
  HttpClient(HttpClientSettings s, std::shared_ptr<Tls> tls) : settings_(s), tls_(std::move(tls)) {}
  HttpClientSettings settings_;
  std::shared_ptr<Tls> tls_;
};

// A request on the client: nothing is sent yet.
HttpRequest new_http_request(const HttpClient& client, std::string_view method, std::string_view url);
// The compact JSON text of the value becomes the body; Content-Type
// "application/json" is added unless the request has one.
void set_json_body(HttpRequest& request, const quor_json::Value& value);
// The text as a header value, or nothing when it holds a byte below 32
// other than tab, or the byte 127. Bytes from 128 up are allowed.
std::optional<std::string> checked_header_value(std::string_view text);
// An HTTP method token (RFC 9110 tchar, at least one).
bool is_method_token(std::string_view method);
// The standard reason phrase of a status ("Not Found"), or nothing.
std::optional<std::string_view> canonical_reason(std::uint16_t status);
// The parts of an absolute http or https URL, or the parser's message.
std::expected<HttpTarget, std::string> parse_http_target(std::string_view url);

}  // namespace quor_cli::api
