#include "cli/api/cloud.hpp"

#include <array>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>

#include "base/text/text.hpp"

namespace quor_cli::api {

namespace {

constexpr std::string_view kInvalidBase = "invalid QUOR_API_BASE: ";
constexpr std::string_view kNeedsHttps = "QUOR_API_BASE must use HTTPS; HTTP is allowed only for a loopback host.";
constexpr std::string_view kUserInfo = "QUOR_API_BASE must not contain user information.";
constexpr std::string_view kQueryOrFragment = "QUOR_API_BASE must not contain a query or fragment.";
constexpr std::string_view kHasPath = "QUOR_API_BASE must be an origin without a path.";
constexpr std::string_view kBadPath = "API path must be a same-origin rooted path.";
constexpr std::string_view kInvalidPath = "invalid API path: ";
constexpr std::string_view kOriginChanged = "API path changed the configured origin.";
constexpr std::string_view kInvalidMethod = "invalid HTTP method: invalid HTTP method";

CloudError transport_error(HttpFault fault, const std::string& detail) {
  switch (fault) {
    case HttpFault::InvalidRequest: return CloudError::configuration(detail);
    case HttpFault::Timeout: return {504, "TIMEOUT", "API request timed out."};
    case HttpFault::Transport: return {502, "TRANSPORT_ERROR", "API request failed before a response was received."};
    case HttpFault::DeclaredTooLarge:
    case HttpFault::BodyTooLarge: return {502, "RESPONSE_TOO_LARGE", "API response exceeded the client limit."};
    case HttpFault::BodyRead: return {502, "TRANSPORT_ERROR", "API response could not be read."};
  }
  return {502, "TRANSPORT_ERROR", "API request failed before a response was received."};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// One part of a numeric host: "0x" hex, a leading "0" octal, else decimal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t v = 0;
  for (char c : part) {
    int d;
    if (is_digit(c)) {
      d = c - '0';
    } else if (radix == 16 && is_hex(c)) {
      d = (c | 0x20) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    if (d >= radix) return std::nullopt;
    v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFull) return v;  // already too large; keep the overflow visible
  }
  return v;
}

// A host whose last label is a number is an IPv4 address in any of the
// forms browsers accept ("127.1", "0x7f.0.0.1", "2130706433").
bool ends_in_number(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  auto dot = host.rfind('.');
  std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  for (char c : last) digits = digits && is_digit(c);
  if (digits) return true;
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    for (char c : last.substr(2))
      if (!is_hex(c)) return false;
    return true;
  }
  return false;
}

std::optional<std::uint32_t> parse_ipv4(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = host.find('.', start);
    auto n = ipv4_number(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!n) return std::nullopt;
    parts.push_back(*n);
    if (parts.size() > 4) return std::nullopt;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    if (parts[i] > 255) return std::nullopt;
  std::uint64_t last_max = 1ull << (8 * (5 - parts.size()));
  if (parts.back() >= last_max) return std::nullopt;
  std::uint64_t v = parts.back();
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) v += parts[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(v);
}

std::string ipv4_text(std::uint32_t v) {
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
         "." + std::to_string(v & 0xFF);
}

// Lower-case hex pieces, the first longest run of two or more zero pieces
// written as "::".
std::string ipv6_text(const std::array<unsigned char, 16>& b) {
  std::array<unsigned, 8> p{};
  for (int i = 0; i < 8; ++i) p[i] = (static_cast<unsigned>(b[2 * i]) << 8) | b[2 * i + 1];
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (p[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && p[j] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    unsigned v = p[i];
    std::string piece;
    do {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += piece;
    if (i != 7) out += ':';
  }
  return out;
}

struct Origin {
  HttpTarget base;
  std::string text;  // "scheme://host[:port]/"
};

std::expected<Origin, CloudError> parse_origin(std::string_view text) {
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::unexpected(CloudError::configuration(std::string(kInvalidBase) + parsed.error().message()));
  const boost::urls::url_view& u = *parsed;
  Origin o;
  std::string scheme;
  for (char c : std::string_view(u.scheme())) scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  std::string host_text;  // serialised form
  bool loopback = false;
  switch (u.host_type()) {
    case boost::urls::host_type::ipv4: {
      auto bytes = u.host_ipv4_address().to_bytes();
      std::uint32_t v = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
      o.base.host = ipv4_text(v);
      host_text = o.base.host;
      loopback = bytes[0] == 127;
      break;
    }
    case boost::urls::host_type::ipv6: {
      auto bytes = u.host_ipv6_address().to_bytes();
      o.base.host = ipv6_text(bytes);
      host_text = "[" + o.base.host + "]";
      std::array<unsigned char, 16> one{};
      one[15] = 1;
      loopback = bytes == one;
      break;
    }
    case boost::urls::host_type::name: {
      std::string host;
      for (char c : std::string(u.host())) host.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
      if (ends_in_number(host)) {
        auto v = parse_ipv4(host);
        if (!v) return std::unexpected(CloudError::configuration(std::string(kInvalidBase) + "invalid IPv4 address"));
        host = ipv4_text(*v);
        loopback = (*v >> 24) == 127;
      } else {
        loopback = host == "localhost";
      }
      o.base.host = host;
      host_text = host;
      break;
    }
    default: break;
  }
  bool special = scheme == "http" || scheme == "https";
  if (special && o.base.host.empty())
    return std::unexpected(CloudError::configuration(std::string(kInvalidBase) + "empty host"));
  if (!(scheme == "https" || (scheme == "http" && loopback)))
    return std::unexpected(CloudError::configuration(std::string(kNeedsHttps)));
  if (!u.encoded_user().empty() || !u.encoded_password().empty())
    return std::unexpected(CloudError::configuration(std::string(kUserInfo)));
  if (u.has_query() || u.has_fragment()) return std::unexpected(CloudError::configuration(std::string(kQueryOrFragment)));
  if (!(u.encoded_path().empty() || u.encoded_path() == "/"))
    return std::unexpected(CloudError::configuration(std::string(kHasPath)));
  o.base.tls = scheme == "https";
  o.base.port = o.base.tls ? 443 : 80;
  if (u.has_port() && !u.port().empty()) {
    std::string_view p = u.port();
    std::uint32_t v = 0;
    for (char c : p) {
      v = v * 10 + static_cast<std::uint32_t>(c - '0');
      if (v > 65535) return std::unexpected(CloudError::configuration(std::string(kInvalidBase) + "invalid port number"));
    }
    o.base.port = static_cast<std::uint16_t>(v);
  }
  o.base.resource = "/";
  o.text = scheme + "://" + host_text;
  if (o.base.port != (o.base.tls ? 443 : 80)) o.text += ":" + std::to_string(o.base.port);
  o.text += "/";
  return o;
}

// Bytes that may not stand raw in a URL path or query are written as
// percent escapes before the path is parsed, as a browser does.
std::string encode_path_text(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : path) {
    auto b = static_cast<unsigned char>(c);
    bool raw = b > 0x20 && b < 0x7F && std::string_view("\"<>`{}^|[]").find(c) == std::string_view::npos;
    if (raw) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

// application/x-www-form-urlencoded: space as "+", *-._ and alphanumerics
// as they are, every other byte as an upper-case percent escape.
void append_form_encoded(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '*' || c == '-' || c == '.' || c == '_';
    if (keep) {
      out.push_back(c);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
}

// A path parameter value: every byte but the letters, digits and
// -_.!~*'() percent-encoded.
void append_path_value(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) ||
                std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
    if (keep) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
}

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool is_double_dot(std::string_view s) {
  return s == ".." || s == ".%2e" || s == ".%2E" || s == "%2e." || s == "%2E." || s == "%2e%2e" || s == "%2E%2E" ||
         s == "%2e%2E" || s == "%2E%2e";
}

// A rooted path without its "." and ".." segments (written or escaped),
// as a browser resolves it.
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  std::string_view rest = path.substr(1);
  while (true) {
    auto slash = rest.find('/');
    std::string_view seg = rest.substr(0, slash);
    bool last = slash == std::string_view::npos;
    if (is_double_dot(seg)) {
      if (!kept.empty()) kept.pop_back();
      if (last) kept.emplace_back();
    } else if (is_single_dot(seg)) {
      if (last) kept.emplace_back();
    } else {
      kept.push_back(seg);
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (auto seg : kept) {
    out.push_back('/');
    out.append(seg);
  }
  return out.empty() ? "/" : out;
}

bool is_param_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_'; }

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string number_text(const quor_json::Number& n) {
  std::string out;
  switch (n.kind) {
    case quor_json::Number::Kind::U64: quor_json::append_u64(out, n.u); break;
    case quor_json::Number::Kind::I64: quor_json::append_i64(out, n.i); break;
    case quor_json::Number::Kind::F64: quor_json::append_double(out, n.f, quor_json::FloatStyle::Json); break;
  }
  return out;
}

const std::string* non_empty_string(const quor_json::Value& v) {
  const std::string* s = v.as_string();
  return s != nullptr && !s->empty() ? s : nullptr;
}

}  // namespace

std::string CloudError::display() const { return "API error " + std::to_string(status) + " " + code + ": " + message; }

std::string authorization_value(std::string_view token) {
  if (token.size() > 6 && token.starts_with("Bearer ")) return std::string(token);
  return "Bearer " + std::string(token);
}

std::expected<ApiClient, CloudError> ApiClient::make(const ApiConfig& config, std::chrono::milliseconds time_limit) {
  HttpClientSettings s;
  s.request_timeout = time_limit;
  return make(config, s);
}

std::expected<ApiClient, CloudError> ApiClient::make(const ApiConfig& config, const HttpClientSettings& settings) {
  auto origin = parse_origin(config.api_base);
  if (!origin) return std::unexpected(std::move(origin).error());
  HttpClientSettings s = settings;
  s.body_limit = kApiBodyMaxBytes;
  auto http = HttpClient::build(s);
  if (!http) return std::unexpected(CloudError::configuration(http.error()));
  return ApiClient(std::move(*http), config, std::move(origin->base), std::move(origin->text));
}

std::string ApiClient::redact_error_text(std::string_view text) const {
  std::string out = replace_all(text, authorization_value(config_.token), "Bearer [REDACTED]");
  out = redact_text(out, config_.token);
  std::string cut;
  std::size_t scalars = 0;
  for (std::size_t i = 0; i < out.size() && scalars < kErrorTextMaxScalars; ++scalars) {
    auto cp = quor_base::text::decode_utf8_at(out, i);
    if (is_control(cp.value)) {
      cut.push_back(' ');
    } else {
      cut.append(out, i, cp.length);
    }
    i += cp.length;
  }
  return cut;
}

std::expected<std::string, CloudError> ApiClient::expand_path(const ApiMapping& mapping, std::string_view org_id,
                                                              const quor_json::Value& arguments) {
  std::string templ = mapping.org_scoped && !mapping.path.starts_with("/v1/orgs/") ? "/v1/orgs/:orgId" + mapping.path
                                                                                   : mapping.path;
  std::string out;
  out.reserve(templ.size());
  for (std::size_t i = 0; i < templ.size();) {
    if (templ[i] != ':' || i + 1 >= templ.size() || !is_param_char(templ[i + 1])) {
      out.push_back(templ[i++]);
      continue;
    }
    std::size_t j = i + 1;
    while (j < templ.size() && is_param_char(templ[j])) ++j;
    std::string name = templ.substr(i + 1, j - i - 1);
    if (name == "orgId") {
      append_path_value(out, org_id);
    } else {
      const std::string* v = non_empty_string(arguments[name]);
      if (v == nullptr || *v == "." || *v == "..")
        return std::unexpected(CloudError{400, "MISSING_PATH_PARAM", "Missing required path param: " + name});
      append_path_value(out, *v);
    }
    i = j;
  }
  return out;
}

std::expected<quor_json::Value, CloudError> ApiClient::request(std::string_view method, std::string_view path,
                                                               const QueryPairs& query,
                                                               const quor_json::Value* body) const {
  if (!is_same_origin_rooted_path(path)) return std::unexpected(CloudError::configuration(std::string(kBadPath)));

  std::optional<std::string> body_text;
  if (body != nullptr) {
    body_text = quor_json::to_compact_value(*body);
    if (body_text->size() > kApiBodyMaxBytes)
      return std::unexpected(CloudError{413, "REQUEST_TOO_LARGE", "API request exceeded the client limit."});
  }

  boost::urls::url url;
  std::string base_text = std::string(base_.tls ? "https://" : "http://") +
                          (base_.host.find(':') != std::string::npos ? "[" + base_.host + "]" : base_.host) + ":" +
                          std::to_string(base_.port) + "/";
  auto base = boost::urls::parse_absolute_uri(base_text);
  if (!base) return std::unexpected(CloudError::configuration(std::string(kInvalidPath) + base.error().message()));
  url = *base;
  std::string encoded = encode_path_text(path);
  auto ref = boost::urls::parse_relative_ref(encoded);
  if (!ref) return std::unexpected(CloudError::configuration(std::string(kInvalidPath) + ref.error().message()));
  // The reference replaces the base's path and query. Its dot segments go
  // here rather than through a general resolver, which would also rewrite
  // escapes such as %2F that a path value relies on.
  url.set_encoded_path(remove_dot_segments(ref->encoded_path()));
  if (ref->has_query()) url.set_encoded_query(ref->encoded_query());
  auto target = parse_http_target(url.buffer());
  if (!target || target->tls != base_.tls || target->host != base_.host || target->port != base_.port)
    return std::unexpected(CloudError::configuration(std::string(kOriginChanged)));

  if (!query.empty()) {
    std::string q = url.has_query() ? std::string(url.encoded_query()) : std::string();
    for (const auto& [name, value] : query) {
      if (!q.empty()) q.push_back('&');
      append_form_encoded(q, name);
      q.push_back('=');
      append_form_encoded(q, value);
    }
    url.set_encoded_query(q);
  }

  if (!is_method_token(method)) return std::unexpected(CloudError::configuration(std::string(kInvalidMethod)));
  // Settings that cannot travel in a header are refused before connecting.
  if (!checked_header_value(authorization_value(config_.token)))
    return std::unexpected(CloudError::configuration("QUOR_TOKEN is not a valid HTTP header value."));
  if (!checked_header_value(config_.org_id))
    return std::unexpected(CloudError::configuration("QUOR_ORG_ID is not a valid HTTP header value."));

  HttpRequest req = new_http_request(http_, method, url.buffer());
  req.headers.emplace_back("Accept", "application/json");
  req.headers.emplace_back("Authorization", authorization_value(config_.token));
  req.headers.emplace_back("X-Tessavirn-Org-Id", config_.org_id);
  if (body_text) {
    req.headers.emplace_back("Content-Type", "application/json");
    req.body = std::move(body_text);
  }

  auto response = http_.send(req);
  if (!response) return std::unexpected(transport_error(response.error().fault, response.error().detail));

  quor_json::Value doc = quor_json::Value::object();
  if (!response->body.empty()) {
    auto parsed = quor_json::parse_value(response->body);
    if (!parsed)
      return std::unexpected(
          CloudError{response->status, "INVALID_JSON", "API returned invalid JSON: " + parsed.error().describe()});
    doc = std::move(*parsed);
  }
  if (response->status >= 200 && response->status <= 299) return doc;

  const quor_json::Value& err = doc["error"];
  std::string code = "API_ERROR";
  if (const std::string* c = non_empty_string(err["code"])) code = *c;
  std::string message = "API request failed";
  if (const std::string* m = non_empty_string(err["message"])) {
    message = *m;
  } else if (auto reason = canonical_reason(response->status)) {
    message = std::string(*reason);
  }
  return std::unexpected(CloudError{response->status, redact_error_text(code), redact_error_text(message)});
}

std::expected<quor_json::Value, CloudError> ApiClient::call_tool(const CommandEntry& tool,
                                                                 const quor_json::Value& arguments) const {
  auto path = expand_path(tool.api, config_.org_id, arguments);
  if (!path) return std::unexpected(std::move(path).error());

  QueryPairs pairs;
  for (const auto& [argument, parameter] : tool.api.query) {
    const quor_json::Value* v = arguments.find(argument);
    if (v == nullptr) continue;
    if (const std::string* s = v->as_string()) {
      pairs.emplace_back(parameter, *s);
    } else if (const quor_json::Number* n = v->as_number()) {
      pairs.emplace_back(parameter, number_text(*n));
    } else if (const bool* b = v->as_bool()) {
      pairs.emplace_back(parameter, *b ? "true" : "false");
    }
  }

  std::optional<quor_json::Value> body;
  if (!tool.api.body.empty()) {
    body = quor_json::Value::object();
    for (const auto& name : tool.api.body)
      if (const quor_json::Value* v = arguments.find(name)) body->append_member(name, *v);
    body->sort_members();
  }
  return request(tool.api.method, *path, pairs, body ? &*body : nullptr);
}

std::expected<quor_json::Value, NativeError> native_response_not_json_error(quor_json::Result<quor_json::Value> parsed,
                                                                            std::uint16_t status) {
  if (parsed) return std::move(*parsed);
  NativeError e{"NATIVE_RESPONSE_NOT_JSON", std::nullopt};
  if (status < 200 || status > 299) e.http_status = status;
  return std::unexpected(std::move(e));
}

}  // namespace quor_cli::api
