#include "cli/api/http.hpp"

#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <charconv>
#include <exception>

#include "base/json/json.hpp"

namespace quor_cli::api {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct HttpClient::Tls {
  asio::ssl::context context{asio::ssl::context::tls_client};
};

namespace {

// Answer heads larger than this are refused as a transport failure.
constexpr std::uint32_t kHeadLimitBytes = 65536;
constexpr std::size_t kReadBufferBytes = 1 << 20;

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Runs one asynchronous step to completion on the calling thread.
template <class Start>
beast::error_code run_step(asio::io_context& ioc, Start start) {
  beast::error_code result;
  bool done = false;
  start([&](beast::error_code ec, auto&&...) {
    result = ec;
    done = true;
  });
  ioc.restart();
  ioc.run();
  if (!done) return asio::error::operation_aborted;
  return result;
}

bool is_timeout(const beast::error_code& ec) {
  return ec == beast::error::timeout || ec == asio::error::timed_out;
}

// The exchange over one stream type (plain TCP, or TLS over TCP).
template <class Stream>
std::expected<HttpResponse, HttpError> exchange(asio::io_context& ioc, Stream& stream, beast::tcp_stream& lowest,
                                                const HttpRequest& request, const HttpTarget& target,
                                                Clock::time_point deadline, std::uint64_t body_limit) {
  http::request<http::string_body> req;
  req.version(11);
  req.method_string(request.method);
  req.target(target.resource);
  std::string host = target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
  bool default_port = target.port == (target.tls ? 443 : 80);
  if (!default_port) host += ":" + std::to_string(target.port);
  req.set(http::field::host, host);
  for (const auto& [name, value] : request.headers) req.insert(name, value);
  if (request.body) {
    req.body() = *request.body;
    req.content_length(request.body->size());
  } else if (request.method == "POST" || request.method == "PUT") {
    req.content_length(0);
  }

  lowest.expires_at(deadline);
  beast::error_code ec = run_step(ioc, [&](auto handler) { http::async_write(stream, req, std::move(handler)); });
  if (ec) return std::unexpected(HttpError{is_timeout(ec) ? HttpFault::Timeout : HttpFault::Transport, ec.message()});

  beast::flat_buffer buffer(kReadBufferBytes);
  http::response_parser<http::string_body> parser;
  parser.header_limit(kHeadLimitBytes);
  parser.body_limit(body_limit);
  ec = run_step(ioc, [&](auto handler) { http::async_read_header(stream, buffer, parser, std::move(handler)); });
  if (ec == http::error::body_limit) return std::unexpected(HttpError{HttpFault::DeclaredTooLarge, ec.message()});
  if (ec) return std::unexpected(HttpError{is_timeout(ec) ? HttpFault::Timeout : HttpFault::Transport, ec.message()});

  if (!parser.is_done()) {
    ec = run_step(ioc, [&](auto handler) { http::async_read(stream, buffer, parser, std::move(handler)); });
    // A TLS peer that closes without its close notice ends a body that runs
    // to the end of the stream like a plain close would.
    if (ec == asio::ssl::error::stream_truncated && !parser.content_length() && !parser.chunked()) {
      ec = {};
      parser.put_eof(ec);
    }
    if (ec == http::error::body_limit) return std::unexpected(HttpError{HttpFault::BodyTooLarge, ec.message()});
    if (ec) return std::unexpected(HttpError{HttpFault::BodyRead, ec.message()});
  }

  auto message = parser.release();
  HttpResponse response;
  response.status = static_cast<std::uint16_t>(message.result_int());
  for (const auto& f : message) response.headers.emplace_back(lower_ascii(f.name_string()), std::string(f.value()));
  response.body = std::move(message.body());
  return response;
}

}  // namespace

bool HttpRequest::has_header(std::string_view name) const {
  for (const auto& h : headers)
    if (equal_ascii_nocase(h.first, name)) return true;
  return false;
}

const std::string* HttpResponse::header(std::string_view lower_name) const {
  for (const auto& h : headers)
    if (h.first == lower_name) return &h.second;
  return nullptr;
}

std::expected<HttpClient, std::string> HttpClient::build(const HttpClientSettings& settings) {
  try {
    auto tls = std::make_shared<Tls>();
    tls->context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                             asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                             asio::ssl::context::no_tlsv1_1);
    tls->context.set_default_verify_paths();
    tls->context.set_verify_mode(asio::ssl::verify_peer);
    return HttpClient(settings, std::move(tls));
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::expected<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) const {
  if (request.body_error) return std::unexpected(HttpError{HttpFault::InvalidRequest, *request.body_error});
  if (!is_method_token(request.method)) return std::unexpected(HttpError{HttpFault::InvalidRequest, "invalid HTTP method"});
  for (const auto& [name, value] : request.headers) {
    if (!is_method_token(name) || !checked_header_value(value))
      return std::unexpected(HttpError{HttpFault::InvalidRequest, "invalid HTTP header"});
  }
  auto target = parse_http_target(request.url);
  if (!target) return std::unexpected(HttpError{HttpFault::InvalidRequest, target.error()});

  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + settings_.request_timeout;
  const Clock::time_point connect_deadline = std::min(deadline, start + settings_.connect_timeout);

  try {
    asio::io_context ioc;
    // Connection: resolve (a literal address is used as it is), connect
    // and, for https, the TLS handshake, all within the connect limit.
    std::vector<tcp::endpoint> endpoints;
    beast::error_code ec;
    auto literal = asio::ip::make_address(target->host, ec);
    const bool ip_host = !ec;
    if (ip_host) {
      endpoints.emplace_back(literal, target->port);
    } else {
      tcp::resolver resolver(ioc);
      asio::steady_timer timer(ioc, connect_deadline);
      tcp::resolver::results_type results;
      bool timed_out = false;
      timer.async_wait([&](beast::error_code e) {
        if (!e) {
          timed_out = true;
          resolver.cancel();
        }
      });
      ec = run_step(ioc, [&](auto handler) {
        resolver.async_resolve(target->host, std::to_string(target->port),
                               [&, handler = std::move(handler)](beast::error_code e, tcp::resolver::results_type r) mutable {
                                 timer.cancel();
                                 results = std::move(r);
                                 handler(e);
                               });
      });
      if (timed_out) return std::unexpected(HttpError{HttpFault::Timeout, "name resolution timed out"});
      if (ec) return std::unexpected(HttpError{HttpFault::Transport, ec.message()});
      for (const auto& r : results) endpoints.push_back(r.endpoint());
    }

    auto connect = [&](beast::tcp_stream& lowest) -> std::expected<void, HttpError> {
      lowest.expires_at(connect_deadline);
      beast::error_code e =
          run_step(ioc, [&](auto handler) { lowest.async_connect(endpoints, std::move(handler)); });
      if (e) return std::unexpected(HttpError{is_timeout(e) ? HttpFault::Timeout : HttpFault::Transport, e.message()});
      return {};
    };

    if (!target->tls) {
      beast::tcp_stream stream(ioc);
      if (auto c = connect(stream); !c) return std::unexpected(c.error());
      return exchange(ioc, stream, stream, request, *target, deadline, settings_.body_limit);
    }

    beast::ssl_stream<beast::tcp_stream> stream(ioc, tls_->context);
    if (auto c = connect(beast::get_lowest_layer(stream)); !c) return std::unexpected(c.error());
    if (!ip_host && !SSL_set_tlsext_host_name(stream.native_handle(), target->host.c_str()))
      return std::unexpected(HttpError{HttpFault::Transport, "cannot set the TLS server name"});
    stream.set_verify_mode(asio::ssl::verify_peer);
    stream.set_verify_callback(asio::ssl::host_name_verification(target->host));
    beast::get_lowest_layer(stream).expires_at(connect_deadline);
    ec = run_step(ioc, [&](auto handler) { stream.async_handshake(asio::ssl::stream_base::client, std::move(handler)); });
    if (ec) return std::unexpected(HttpError{is_timeout(ec) ? HttpFault::Timeout : HttpFault::Transport, ec.message()});
    return exchange(ioc, stream, beast::get_lowest_layer(stream), request, *target, deadline, settings_.body_limit);
  } catch (const std::exception& e) {
    return std::unexpected(HttpError{HttpFault::Transport, e.what()});
  }
}

HttpRequest new_http_request(const HttpClient&, std::string_view method, std::string_view url) {
  HttpRequest r;
  r.method = std::string(method);
  r.url = std::string(url);
  return r;
}

void set_json_body(HttpRequest& request, const quor_json::Value& value) {
  // The writer renders every value (non-finite numbers as null), so the
  // body is always built here.
  request.body = quor_json::to_compact_value(value);
  if (!request.has_header("content-type")) request.headers.emplace_back("Content-Type", "application/json");
}

std::optional<std::string> checked_header_value(std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if ((b < 32 && b != 9) || b == 127) return std::nullopt;
  }
  return std::string(text);
}

bool is_method_token(std::string_view method) {
  if (method.empty()) return false;
  for (char c : method) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::optional<std::string_view> canonical_reason(std::uint16_t status) {
  // The registered statuses only; private extensions have no standard phrase.
  struct Row {
    std::uint16_t status;
    std::string_view reason;
  };
  static constexpr Row kReasons[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {200, "OK"}, {201, "Created"},
      {202, "Accepted"}, {203, "Non Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"},
      {206, "Partial Content"}, {207, "Multi-Status"}, {208, "Already Reported"}, {226, "IM Used"},
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {407, "Proxy Authentication Required"},
      {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"},
      {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"},
      {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"}, {417, "Expectation Failed"},
      {418, "I'm a teapot"}, {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"},
      {424, "Failed Dependency"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
      {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
      {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"}, {508, "Loop Detected"}, {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& r : kReasons)
    if (r.status == status) return r.reason;
  return std::nullopt;
}

std::expected<HttpTarget, std::string> parse_http_target(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return std::unexpected(parsed.error().message());
  const boost::urls::url_view& u = *parsed;
  HttpTarget t;
  if (u.scheme_id() == boost::urls::scheme::https) {
    t.tls = true;
  } else if (u.scheme_id() != boost::urls::scheme::http) {
    return std::unexpected(std::string("unsupported URL scheme"));
  }
  switch (u.host_type()) {
    case boost::urls::host_type::ipv6: {
      auto a = u.host_ipv6_address().to_string();
      t.host = std::string(a.data(), a.size());
      break;
    }
    case boost::urls::host_type::ipv4:
    case boost::urls::host_type::name: t.host = lower_ascii(std::string(u.host())); break;
    default: return std::unexpected(std::string("URL has no usable host"));
  }
  if (t.host.empty()) return std::unexpected(std::string("empty host"));
  t.port = t.tls ? 443 : 80;
  if (u.has_port() && !u.port().empty()) {
    auto p = u.port();
    unsigned v = 0;
    auto [end, err] = std::from_chars(p.data(), p.data() + p.size(), v);
    if (err != std::errc{} || end != p.data() + p.size() || v > 65535) return std::unexpected(std::string("invalid port number"));
    t.port = static_cast<std::uint16_t>(v);
  }
  t.resource = u.encoded_path().empty() ? "/" : std::string(u.encoded_path());
  if (u.has_query()) t.resource += "?" + std::string(u.encoded_query());
  return t;
}

}  // namespace quor_cli::api
