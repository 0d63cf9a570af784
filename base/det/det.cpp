#include "base/det/det.hpp"

#include <bit>

namespace quor_base::det {

namespace {
// Maps a double onto an unsigned key whose integer order is totalOrder:
// negative values have all bits flipped, non-negative ones only the sign.
std::uint64_t total_order_key(double v) {
  auto bits = std::bit_cast<std::uint64_t>(v);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  return (bits & kSign) ? ~bits : (bits | kSign);
}
}  // namespace

bool total_order_less(double a, double b) { return total_order_key(a) < total_order_key(b); }

std::uint64_t fnv1a64_seeded(ByteView bytes, std::uint64_t seed) {
  return hash::fnv1a64(bytes, hash::kFnvOffsetBasis ^ seed);
}

std::uint64_t SplitMix64::next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

LeBytes& LeBytes::u8(std::uint8_t v) {
  bytes_.push_back(static_cast<char>(v));
  return *this;
}
LeBytes& LeBytes::u16(std::uint16_t v) {
  for (int i = 0; i < 2; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return *this;
}
LeBytes& LeBytes::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return *this;
}
LeBytes& LeBytes::u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return *this;
}
LeBytes& LeBytes::raw(ByteView bytes) {
  bytes_.append(bytes);
  return *this;
}

hash::Digest seeded_digest(std::uint64_t seed, std::uint32_t pass, ByteView item) {
  LeBytes b;
  b.u64(seed).u32(pass).raw(item);
  return hash::sha256(b.bytes());
}

std::string seeded_digest_hex(std::uint64_t seed, std::uint32_t pass, ByteView item) {
  hash::Digest d = seeded_digest(seed, pass, item);
  return hash::hex_lower(ByteView(reinterpret_cast<const char*>(d.data()), d.size()));
}

}  // namespace quor_base::det
