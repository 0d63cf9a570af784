#include "base/hash/sha256.hpp"

#include <openssl/evp.h>

#include "base/err/error.hpp"

namespace quor_base::hash {

namespace {
EVP_MD_CTX* as_ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }
}  // namespace

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(as_ctx(ctx_), EVP_sha256(), nullptr) != 1) {
    internal_fault("SHA-256 context could not be initialised");
  }
}

Sha256Stream::~Sha256Stream() {
  if (ctx_ != nullptr) EVP_MD_CTX_free(as_ctx(ctx_));
}

Sha256Stream::Sha256Stream(Sha256Stream&& o) noexcept : ctx_(o.ctx_) { o.ctx_ = nullptr; }

Sha256Stream& Sha256Stream::operator=(Sha256Stream&& o) noexcept {
  if (this != &o) {
    if (ctx_ != nullptr) EVP_MD_CTX_free(as_ctx(ctx_));
    ctx_ = o.ctx_;
    o.ctx_ = nullptr;
  }
  return *this;
}

void Sha256Stream::update(std::string_view bytes) {
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(as_ctx(ctx_), bytes.data(), bytes.size()) != 1) {
    internal_fault("SHA-256 update failed");
  }
}

Digest Sha256Stream::finish() {
  Digest d{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(as_ctx(ctx_), d.data(), &len) != 1 || len != d.size()) {
    internal_fault("SHA-256 finish failed");
  }
  // Leave the stream usable for a fresh digest.
  EVP_DigestInit_ex(as_ctx(ctx_), EVP_sha256(), nullptr);
  return d;
}

std::string Sha256Stream::finish_hex() {
  Digest d = finish();
  return hex_lower(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

Digest sha256(std::string_view bytes) {
  Digest d{};
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), d.data(), &len, EVP_sha256(), nullptr) != 1) {
    internal_fault("SHA-256 digest failed");
  }
  return d;
}

std::string sha256_hex(std::string_view bytes) {
  Digest d = sha256(bytes);
  return hex_lower(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

std::string hex_lower(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.resize(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = kHex[b >> 4];
    out[2 * i + 1] = kHex[b & 15];
  }
  return out;
}

bool is_lower_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t basis) {
  std::uint64_t h = basis;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= kFnvPrime;
  }
  return h;
}

void FramedSha256::raw_length(std::uint64_t n) {
  char buf[8];
  for (int i = 0; i < 8; ++i) {
    int shift = order_ == Lengths::Little ? 8 * i : 8 * (7 - i);
    buf[i] = static_cast<char>((n >> shift) & 0xff);
  }
  stream_.update(std::string_view(buf, 8));
}

void FramedSha256::field(std::string_view name, std::string_view value) {
  raw_length(name.size());
  stream_.update(name);
  raw_length(value.size());
  stream_.update(value);
}

}  // namespace quor_base::hash
