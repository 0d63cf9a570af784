#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for the cloud client tests, plain
// or over TLS with certificates made at run time by the openssl program.
// Each connection carries one request; the script decides what comes back:
// an answer, a close, or silence until the client gives up.
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cloud_test {

struct RecordedRequest {
  std::string request_line;  // "GET /x?y HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // lower-case names, in order
  std::string body;

  const std::string* header(std::string_view lower) const {
    for (const auto& h : headers)
      if (h.first == lower) return &h.second;
    return nullptr;
  }
};

struct Reply {
  enum class Then : std::uint8_t { Close, Stall };
  std::string bytes;             // written first (may be empty)
  Then then = Then::Close;       // Stall: keep the connection open until the client leaves
  static Reply json(int status, std::string body, std::string reason = "OK") {
    return {"HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
  }
};

// Certificate files for a test CA and one server certificate signed by it.
struct TlsFiles {
  std::string ca_cert, server_cert, server_key;
};

// Makes a CA and a server certificate for the given subjectAltName in dir
// with the openssl program. Nothing secret is kept beyond the test.
inline std::optional<TlsFiles> make_test_certificates(const std::string& dir, const std::string& san) {
  std::string q = "'" + dir + "'";
  std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  std::string script =
      "set -e; cd " + q + ";" +
      "openssl req -x509" + ec + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Quor Test CA'"
      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign;" +
      "openssl req" + ec + " -keyout server.key -out server.csr -subj '/CN=quor test server';" +
      "printf 'subjectAltName=" + san + "\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > ext.cnf;" +
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
      " -extfile ext.cnf";
  std::string cmd = "sh -c \"" + script + "\" >/dev/null 2>&1";
  // The script holds single quotes only; double quotes wrap it for sh.
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  return TlsFiles{dir + "/ca.pem", dir + "/server.pem", dir + "/server.key"};
}

class LoopbackServer {
 public:
  using Script = std::function<Reply(const RecordedRequest&)>;

  explicit LoopbackServer(Script script, const TlsFiles* tls = nullptr) : script_(std::move(script)) {
    ::signal(SIGPIPE, SIG_IGN);
    if (tls != nullptr) {
      ctx_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate_chain_file(ctx_, tls->server_cert.c_str());
      SSL_CTX_use_PrivateKey_file(ctx_, tls->server_key.c_str(), SSL_FILETYPE_PEM);
    }
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_fd_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  struct Conn {
    int fd;
    SSL* ssl;
    long read(char* p, std::size_t n) {
      if (ssl != nullptr) return SSL_read(ssl, p, static_cast<int>(n));
      return ::recv(fd, p, n, 0);
    }
    bool write(const std::string& b) {
      std::size_t at = 0;
      while (at < b.size()) {
        long w = ssl != nullptr ? SSL_write(ssl, b.data() + at, static_cast<int>(b.size() - at))
                                : ::send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
        if (w <= 0) return false;
        at += static_cast<std::size_t>(w);
      }
      return true;
    }
  };

  // Waits until the peer closes or the server stops (bounded).
  void wait_for_peer(int fd) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char sink[4096];
    while (!stop_ && std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) <= 0) return;
      }
    }
  }

  std::optional<RecordedRequest> read_request(Conn& c) {
    std::string data;
    char buf[65536];
    std::size_t head_end = std::string::npos;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      long n = c.read(buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      data.append(buf, static_cast<std::size_t>(n));
    }
    RecordedRequest r;
    std::string head = data.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    r.request_line = head.substr(0, line_end);
    std::size_t length = 0;
    std::size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
    while (at < head.size()) {
      std::size_t e = head.find("\r\n", at);
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(at, e - at);
      std::size_t colon = line.find(':');
      std::string name = line.substr(0, colon);
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      if (name == "content-length") length = std::stoul(value);
      r.headers.emplace_back(name, value);
      at = e + 2;
    }
    r.body = data.substr(head_end + 4);
    while (r.body.size() < length) {
      long n = c.read(buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      r.body.append(buf, static_cast<std::size_t>(n));
    }
    return r;
  }

  void handle(int fd) {
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    Conn c{fd, nullptr};
    if (ctx_ != nullptr) {
      c.ssl = SSL_new(ctx_);
      SSL_set_fd(c.ssl, fd);
      if (SSL_accept(c.ssl) != 1) {
        SSL_free(c.ssl);
        ::close(fd);
        return;
      }
    }
    if (auto r = read_request(c)) {
      {
        std::lock_guard lock(mu_);
        requests_.push_back(*r);
      }
      Reply reply = script_(*r);
      c.write(reply.bytes);
      if (reply.then == Reply::Then::Stall) wait_for_peer(fd);
    }
    if (c.ssl != nullptr) SSL_free(c.ssl);
    ::close(fd);
  }

  void serve() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) handle(fd);
    }
  }

  Script script_;
  SSL_CTX* ctx_ = nullptr;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace cloud_test
