#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quor_base::hash {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

using Digest = std::array<unsigned char, 32>;

// Incremental SHA-256 (FIPS 180-4) over OpenSSL's libcrypto.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  Sha256Stream(Sha256Stream&&) noexcept;
  Sha256Stream& operator=(Sha256Stream&&) noexcept;

  void update(std::string_view bytes);
  Digest finish();
  std::string finish_hex();

 private:
  void* ctx_;
};

Digest sha256(std::string_view bytes);
// 64 lowercase hexadecimal characters.
std::string sha256_hex(std::string_view bytes);
std::string hex_lower(std::string_view bytes);
// Exactly 64 of [0-9a-f]; upper case never matches.
bool is_lower_sha256_hex(std::string_view text);

std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t basis = kFnvOffsetBasis);

// SHA-256 over (name, value) fields, each framed by 64-bit lengths in the
// chosen byte order: len(name) name len(value) value.
class FramedSha256 {
 public:
  enum class Lengths { Little, Big };
  explicit FramedSha256(Lengths order) : order_(order) {}
  void field(std::string_view name, std::string_view value);
  void raw_length(std::uint64_t n);
  void raw(std::string_view bytes) { stream_.update(bytes); }
  std::string finish_hex() { return stream_.finish_hex(); }

 private:
  Lengths order_;
  Sha256Stream stream_;
};

}  // namespace quor_base::hash
