#include <gtest/gtest.h>

#include <cstdlib>

#include "base/testing/testing.hpp"
#include "cli/api/cloud.hpp"
#include "cli/tests/loopback_server.hpp"

namespace {

using cloud_test::LoopbackServer;
using cloud_test::RecordedRequest;
using cloud_test::Reply;
using quor_cli::api::ApiClient;
using quor_cli::api::ApiConfig;
using quor_cli::api::CloudError;
using quor_json::Value;

constexpr std::string_view kToken = "tok-secret-123";

ApiConfig config_for(std::string base, std::string token = std::string(kToken), std::string org = "org 1") {
  ApiConfig c;
  c.api_base = std::move(base);
  c.token = std::move(token);
  c.org_id = std::move(org);
  return c;
}

ApiClient client_for(const LoopbackServer& s, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  auto c = ApiClient::make(config_for("http://127.0.0.1:" + std::to_string(s.port())), limit);
  if (!c) ADD_FAILURE() << c.error().display();
  return std::move(*c);
}

const quor_cli::api::CommandEntry& tool(std::string_view name) {
  auto reg = quor_cli::api::tool_manifest();
  if (!reg) quor_base::internal_fault("the embedded manifest does not load");
  const auto* t = (*reg)->find_by_name(name);
  if (t == nullptr) quor_base::internal_fault("no such tool");
  return *t;
}

Value object(std::initializer_list<std::pair<std::string, Value>> members) {
  Value v = Value::object();
  for (const auto& [k, m] : members) v.insert(k, m);
  return v;
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ApiCloud, OriginPolicy) {
  struct Case {
    const char* base;
    const char* error;  // nullptr: accepted
    const char* origin;
  };
  const Case cases[] = {
      {"https://api.example.com", nullptr, "https://api.example.com/"},
      {"https://API.Example.com:443/", nullptr, "https://api.example.com/"},
      {"https://api.example.com:8443", nullptr, "https://api.example.com:8443/"},
      {"https://api.example.com/v1", "QUOR_API_BASE must be an origin without a path.", nullptr},
      {"http://localhost:8080", nullptr, "http://localhost:8080/"},
      {"http://127.0.0.1", nullptr, "http://127.0.0.1/"},
      {"http://127.8.9.10", nullptr, "http://127.8.9.10/"},
      {"http://127.1:9", nullptr, "http://127.0.0.1:9/"},
      {"http://[::1]:5000", nullptr, "http://[::1]:5000/"},
      {"http://example.com", "QUOR_API_BASE must use HTTPS; HTTP is allowed only for a loopback host.", nullptr},
      {"http://0.0.0.0", "QUOR_API_BASE must use HTTPS; HTTP is allowed only for a loopback host.", nullptr},
      {"http://[::ffff:127.0.0.1]", "QUOR_API_BASE must use HTTPS; HTTP is allowed only for a loopback host.", nullptr},
      {"ftp://example.com", "QUOR_API_BASE must use HTTPS; HTTP is allowed only for a loopback host.", nullptr},
      {"https://user@example.com", "QUOR_API_BASE must not contain user information.", nullptr},
      {"https://:pw@example.com", "QUOR_API_BASE must not contain user information.", nullptr},
      {"https://user@example.com/?q", "QUOR_API_BASE must not contain user information.", nullptr},
      {"https://example.com/?q=1", "QUOR_API_BASE must not contain a query or fragment.", nullptr},
      {"https://example.com/#top", "QUOR_API_BASE must not contain a query or fragment.", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    auto client = ApiClient::make(config_for(c.base));
    if (c.error == nullptr) {
      ASSERT_TRUE(client.has_value()) << client.error().display();
      EXPECT_EQ(client->origin(), c.origin);
    } else {
      ASSERT_FALSE(client.has_value());
      EXPECT_EQ(client.error(), CloudError::configuration(c.error));
    }
  }
  auto bad = ApiClient::make(config_for("not a url"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().code, "CONFIGURATION_ERROR");
  EXPECT_EQ(bad.error().status, 500);
  EXPECT_TRUE(bad.error().message.starts_with("invalid QUOR_API_BASE: ")) << bad.error().message;
}

TEST(ApiCloud, PathExpansion) {
  quor_cli::api::ApiMapping m;
  m.path = "/workspaces/:workspaceId";
  m.org_scoped = true;
  auto p = ApiClient::expand_path(m, "org 1", object({{"workspaceId", Value("a/b c")}}));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(*p, "/v1/orgs/org%201/workspaces/a%2Fb%20c");

  m.path = "/v1/orgs/:orgId/x";
  EXPECT_EQ(*ApiClient::expand_path(m, "o", Value::object()), "/v1/orgs/o/x");
  m.org_scoped = false;
  m.path = "/a/:/b:-c/:x_1y";
  EXPECT_EQ(*ApiClient::expand_path(m, "o", object({{"x_1y", Value("-_.!~*'()é")}})), "/a/:/b:-c/-_.!~*'()%C3%A9");

  const Value bad[] = {Value::object(), object({{"workspaceId", Value(5)}}), object({{"workspaceId", Value("")}}),
                       object({{"workspaceId", Value(".")}}), object({{"workspaceId", Value("..")}}),
                       object({{"workspaceId", Value(nullptr)}})};
  m.path = "/workspaces/:workspaceId";
  for (const auto& args : bad) {
    SCOPED_TRACE(quor_json::to_compact_value(args));
    auto e = ApiClient::expand_path(m, "o", args);
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(e.error().display(), "API error 400 MISSING_PATH_PARAM: Missing required path param: workspaceId");
  }
}

TEST(ApiCloud, AuthorizationValueAndRedaction) {
  EXPECT_EQ(quor_cli::api::authorization_value("abc"), "Bearer abc");
  EXPECT_EQ(quor_cli::api::authorization_value("Bearer xyz"), "Bearer xyz");
  EXPECT_EQ(quor_cli::api::authorization_value("Bearer"), "Bearer Bearer");
  EXPECT_EQ(quor_cli::api::authorization_value("Bearer x"), "Bearer x");
  auto client = ApiClient::make(config_for("https://example.com"));
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(client->redact_error_text("got Bearer tok-secret-123 and tok-secret-123\nend"),
            "got Bearer [REDACTED] and [REDACTED] end");
  std::string longer(5000, 'x');
  EXPECT_EQ(client->redact_error_text(longer), std::string(1024, 'x'));
  std::string wide;
  for (int i = 0; i < 1100; ++i) wide += "é";
  std::string cut;
  for (int i = 0; i < 1024; ++i) cut += "é";
  EXPECT_EQ(client->redact_error_text(wide), cut);
  EXPECT_EQ(client->redact_error_text("a\tb\x7f" "c\u0085d"), "a b c d");
}

TEST(ApiCloud, ToolCallsSendExactRequests) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::json(200, R"({"ok":true})"); });
  ApiClient client = client_for(server);

  auto r = client.call_tool(tool("tessavirn.projects.list"),
                            object({{"workspaceId", Value("w 1&x")}, {"limit", Value(5)}, {"cursor", Value(nullptr)}}));
  ASSERT_TRUE(r.has_value()) << r.error().display();
  EXPECT_EQ(*r, object({{"ok", Value(true)}}));

  ASSERT_TRUE(client.call_tool(tool("tessavirn.workspaces.create"),
                               object({{"visibility", Value("private")}, {"name", Value("ws")}, {"extra", Value(1)}})));
  ASSERT_TRUE(client.call_tool(tool("tessavirn.downloads.mint_url"), object({{"artifactId", Value("a.b")}})));
  ASSERT_TRUE(client.call_tool(tool("tessavirn.chat.send"), Value::object()));
  ASSERT_TRUE(client.call_tool(tool("tessavirn.workspaces.list"),
                               object({{"status", Value(false)}, {"limit", Value(2.5)}, {"visibility", Value::array()}})));

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].request_line, "GET /v1/orgs/org%201/projects?limit=5&workspace_id=w+1%26x HTTP/1.1");
  const std::vector<std::pair<std::string, std::string>> get_headers{
      {"host", "127.0.0.1:" + std::to_string(server.port())},
      {"accept", "application/json"},
      {"authorization", "Bearer tok-secret-123"},
      {"x-tessavirn-org-id", "org 1"}};
  EXPECT_EQ(seen[0].headers, get_headers);
  EXPECT_EQ(seen[0].body, "");

  EXPECT_EQ(seen[1].request_line, "POST /v1/orgs/org%201/workspaces HTTP/1.1");
  EXPECT_EQ(seen[1].body, R"({"name":"ws","visibility":"private"})");
  ASSERT_NE(seen[1].header("content-type"), nullptr);
  EXPECT_EQ(*seen[1].header("content-type"), "application/json");
  EXPECT_EQ(*seen[1].header("content-length"), "36");

  // A POST whose body list is empty carries neither body nor type.
  EXPECT_EQ(seen[2].request_line, "POST /v1/downloads/a.b/url HTTP/1.1");
  EXPECT_EQ(seen[2].header("content-type"), nullptr);
  EXPECT_EQ(seen[2].body, "");
  // Listed body names that are absent leave an empty object.
  EXPECT_EQ(seen[3].body, "{}");
  EXPECT_EQ(seen[4].request_line, "GET /v1/orgs/org%201/workspaces?limit=2.5&status=false HTTP/1.1");
}

TEST(ApiCloud, RequestChecksComeBeforeAnyConnection) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::json(200, "{}"); });
  ApiClient client = client_for(server);
  struct Case {
    const char* method;
    std::string path;
    CloudError error;
  };
  const Case cases[] = {
      {"GET", "//evil.example/x", CloudError::configuration("API path must be a same-origin rooted path.")},
      {"GET", "relative", CloudError::configuration("API path must be a same-origin rooted path.")},
      {"GET", "/a\\b", CloudError::configuration("API path must be a same-origin rooted path.")},
      {"GET", "/a\tb", CloudError::configuration("API path must be a same-origin rooted path.")},
      {"GET", "/a\u0085b", CloudError::configuration("API path must be a same-origin rooted path.")},
      {"GET", "/x?next=http://evil", CloudError::configuration("API path must be a same-origin rooted path.")},
      {"GE T", "/x", CloudError::configuration("invalid HTTP method: invalid HTTP method")},
      {"", "/x", CloudError::configuration("invalid HTTP method: invalid HTTP method")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = client.request(c.method, c.path, {}, nullptr);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
  auto bad_pct = client.request("GET", "/x%zz", {}, nullptr);
  ASSERT_FALSE(bad_pct.has_value());
  EXPECT_TRUE(bad_pct.error().message.starts_with("invalid API path: ")) << bad_pct.error().message;

  // 8388608 bytes of body are sent; one more is refused unsent.
  Value big(std::string(8388606, 'a'));
  EXPECT_TRUE(client.request("POST", "/big", {}, &big).has_value());
  Value bigger(std::string(8388607, 'a'));
  auto refused = client.request("POST", "/big", {}, &bigger);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (CloudError{413, "REQUEST_TOO_LARGE", "API request exceeded the client limit."}));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body.size(), 8388608u);

  // A control character in a setting never reaches a header.
  auto org = ApiClient::make(config_for("http://127.0.0.1:" + std::to_string(server.port()), "tok", "org\r\nX: y"));
  ASSERT_TRUE(org.has_value());
  auto refused_org = org->request("GET", "/x", {}, nullptr);
  ASSERT_FALSE(refused_org.has_value());
  EXPECT_EQ(refused_org.error(), CloudError::configuration("QUOR_ORG_ID is not a valid HTTP header value."));
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ApiCloud, QueryPairsFollowAQueryInThePath) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::json(200, "{}"); });
  ApiClient client = client_for(server);
  ASSERT_TRUE(client.request("GET", "/a b/c?x=1#frag", {{"k y", "v+w/é"}, {"z", ""}}, nullptr).has_value());
  ASSERT_TRUE(client.request("GET", "/a/../b/%2E/c%2Fd/..", {}, nullptr).has_value());
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].request_line, "GET /a%20b/c?x=1&k+y=v%2Bw%2F%C3%A9&z= HTTP/1.1");
  EXPECT_EQ(seen[1].request_line, "GET /b/ HTTP/1.1");
}

struct AnswerCase {
  const char* name;
  Reply reply;
  std::optional<Value> value;
  CloudError error;
};

TEST(ApiCloud, AnswersAndTheirErrors) {
  std::string quoted = "denied for Bearer tok-secret-123 (tok-secret-123)\nsee logs";
  std::string chunks;
  for (int i = 0; i < 9; ++i) chunks += "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
  const AnswerCase cases[] = {
      {"an empty 204 is an empty object", {"HTTP/1.1 204 No Content\r\n\r\n"}, Value::object(), {}},
      {"a JSON answer", Reply::json(200, R"([1,"two"])"), Value(Value::Array{Value(1), Value("two")}), {}},
      {"server code, empty message takes the reason phrase",
       Reply::json(404, R"({"error":{"code":"NO_SUCH_THING","message":""}})", "Not Found"),
       std::nullopt,
       {404, "NO_SUCH_THING", "Not Found"}},
      {"a numeric code is no code",
       Reply::json(404, R"({"error":{"code":5,"message":"gone"}})", "Not Found"),
       std::nullopt,
       {404, "API_ERROR", "gone"}},
      {"an unknown status without a message", Reply::json(599, "{}", "Odd"), std::nullopt, {599, "API_ERROR", "API request failed"}},
      {"HTML from a gateway",
       {"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 6\r\n\r\n<html>"},
       std::nullopt,
       {502, "INVALID_JSON", "API returned invalid JSON: expected value at line 1 column 1"}},
      {"a redirect is not followed",
       {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n"},
       std::nullopt,
       {302, "API_ERROR", "Found"}},
      {"the credential never comes back",
       Reply::json(403, quor_json::to_compact_value(Value(object(
                            {{"error", object({{"code", Value("DENIED tok-secret-123")}, {"message", Value(quoted)}})}}))),
                   "Forbidden"),
       std::nullopt,
       {403, "DENIED [REDACTED]", "denied for Bearer [REDACTED] ([REDACTED]) see logs"}},
      {"a long message is cut",
       Reply::json(500, R"({"error":{"message":")" + std::string(5000, 'm') + R"("}})", "Internal Server Error"),
       std::nullopt,
       {500, "API_ERROR", std::string(1024, 'm')}},
      {"closed before any answer",
       {"", Reply::Then::Close},
       std::nullopt,
       {502, "TRANSPORT_ERROR", "API request failed before a response was received."}},
      {"a length over the limit is refused unread",
       {"HTTP/1.1 200 OK\r\nContent-Length: 8388609\r\n\r\n", Reply::Then::Stall},
       std::nullopt,
       {502, "RESPONSE_TOO_LARGE", "API response exceeded the client limit."}},
      {"a chunked flood",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n"},
       std::nullopt,
       {502, "RESPONSE_TOO_LARGE", "API response exceeded the client limit."}},
      {"a flood to the end of the stream",
       {"HTTP/1.1 200 OK\r\n\r\n" + std::string(9 * 1024 * 1024, ' ')},
       std::nullopt,
       {502, "RESPONSE_TOO_LARGE", "API response exceeded the client limit."}},
      {"a body cut short",
       {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{}", Reply::Then::Close},
       std::nullopt,
       {502, "TRANSPORT_ERROR", "API response could not be read."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const RecordedRequest&) { return c.reply; });
    auto r = client_for(server, std::chrono::seconds(20)).request("GET", "/x", {}, nullptr);
    if (c.value) {
      ASSERT_TRUE(r.has_value()) << r.error().display();
      EXPECT_EQ(*r, *c.value);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error) << r.error().display();
    }
  }
}

TEST(ApiCloud, ABodyOfExactlyTheLimitIsRead) {
  std::string body = "\"" + std::string(8388606, 'x') + "\"";
  LoopbackServer server([&](const RecordedRequest&) { return Reply::json(200, body); });
  auto r = client_for(server).request("GET", "/x", {}, nullptr);
  ASSERT_TRUE(r.has_value()) << r.error().display();
  EXPECT_EQ(r->as_string()->size(), 8388606u);
}

TEST(ApiCloud, StallsEndInTimeouts) {
  // No answer head at all: the request timed out.
  LoopbackServer silent([](const RecordedRequest&) { return Reply{"", Reply::Then::Stall}; });
  auto r = client_for(silent, std::chrono::milliseconds(700)).request("GET", "/x", {}, nullptr);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), (CloudError{504, "TIMEOUT", "API request timed out."}));

  // A head, then silence in the body: the answer could not be read.
  LoopbackServer slow([](const RecordedRequest&) {
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":", Reply::Then::Stall};
  });
  auto b = client_for(slow, std::chrono::milliseconds(700)).request("GET", "/x", {}, nullptr);
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(b.error(), (CloudError{502, "TRANSPORT_ERROR", "API response could not be read."}));
}

TEST(ApiCloud, ConnectionsThatNeverCompleteTimeOut) {
  quor_cli::api::HttpClientSettings quick;
  quick.request_timeout = std::chrono::seconds(20);
  quick.connect_timeout = std::chrono::milliseconds(300);
  const CloudError timed_out{504, "TIMEOUT", "API request timed out."};

  // A listener that never speaks TLS: the handshake does not finish.
  LoopbackServer plain([](const RecordedRequest&) { return Reply{}; });
  auto tls = ApiClient::make(config_for("https://127.0.0.1:" + std::to_string(plain.port())), quick);
  ASSERT_TRUE(tls.has_value());
  auto r = tls->request("GET", "/x", {}, nullptr);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), timed_out);

  // A listener whose queue is full drops further connection attempts.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 0), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(c);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto full = ApiClient::make(config_for("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port))), quick);
  ASSERT_TRUE(full.has_value());
  auto f = full->request("GET", "/x", {}, nullptr);
  for (int c : fillers) ::close(c);
  ::close(fd);
  ASSERT_FALSE(f.has_value());
  EXPECT_EQ(f.error(), timed_out);
}

TEST(ApiCloud, NoListenerIsATransportError) {
  std::uint16_t port;
  {
    LoopbackServer gone([](const RecordedRequest&) { return Reply{}; });
    port = gone.port();
  }
  auto client = ApiClient::make(config_for("http://127.0.0.1:" + std::to_string(port)));
  ASSERT_TRUE(client.has_value());
  auto r = client->request("GET", "/x", {}, nullptr);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), (CloudError{502, "TRANSPORT_ERROR", "API request failed before a response was received."}));
}

TEST(ApiCloud, HttpsChecksTheChainAndTheName) {
  quor_testing::TempWorkspace ws;
  auto files = cloud_test::make_test_certificates(ws.path(), "DNS:localhost,IP:127.0.0.1");
  ASSERT_TRUE(files.has_value()) << "the openssl program could not make test certificates";
  quor_testing::TempWorkspace other;
  auto wrong = cloud_test::make_test_certificates(other.path(), "DNS:other.invalid");
  ASSERT_TRUE(wrong.has_value());

  LoopbackServer server([](const RecordedRequest&) { return Reply::json(200, R"({"tls":true})"); }, &*files);
  LoopbackServer misnamed([](const RecordedRequest&) { return Reply::json(200, "{}"); }, &*wrong);
  const std::string port = std::to_string(server.port());
  const CloudError failed{502, "TRANSPORT_ERROR", "API request failed before a response was received."};
  {
    ScopedEnv trust("SSL_CERT_FILE", files->ca_cert);
    for (std::string host : {"127.0.0.1", "localhost"}) {
      SCOPED_TRACE(host);
      auto client = ApiClient::make(config_for("https://" + host + ":" + port));
      ASSERT_TRUE(client.has_value());
      auto r = client->call_tool(tool("tessavirn.credits.get"), Value::object());
      ASSERT_TRUE(r.has_value()) << r.error().display();
      EXPECT_EQ(*r, object({{"tls", Value(true)}}));
    }
    // The chain is good but the name is another.
    auto client = ApiClient::make(config_for("https://127.0.0.1:" + std::to_string(misnamed.port())));
    ASSERT_TRUE(client.has_value());
    auto r = client->request("GET", "/x", {}, nullptr);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), failed);
  }
  {
    // A CA nobody installed is not trusted.
    ScopedEnv trust("SSL_CERT_FILE", wrong->ca_cert);
    auto client = ApiClient::make(config_for("https://127.0.0.1:" + port));
    ASSERT_TRUE(client.has_value());
    auto r = client->request("GET", "/x", {}, nullptr);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), failed);
  }
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].request_line, "GET /v1/orgs/org%201/credits HTTP/1.1");
  EXPECT_EQ(*seen[1].header("host"), "localhost:" + port);
  EXPECT_TRUE(misnamed.requests().empty());
}

TEST(ApiCloud, NativeNotJsonError) {
  using quor_cli::api::native_response_not_json_error;
  auto ok = native_response_not_json_error(quor_json::parse_value("[1]"), 500);
  ASSERT_TRUE(ok.has_value());
  auto inside = native_response_not_json_error(quor_json::parse_value("<"), 200);
  ASSERT_FALSE(inside.has_value());
  EXPECT_EQ(inside.error().code, "NATIVE_RESPONSE_NOT_JSON");
  EXPECT_FALSE(inside.error().http_status.has_value());
  auto outside = native_response_not_json_error(quor_json::parse_value("<"), 503);
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(outside.error().http_status, std::optional<std::uint16_t>(503));
}

}  // namespace
