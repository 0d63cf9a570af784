#pragma once
// Small helpers that make orders and tie-breaks reproducible on every
// machine. Byte order needs no helper: std::string and std::string_view
// compare unsigned bytes, a proper prefix first; never use locale collation.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/hash/sha256.hpp"

namespace quor_base::det {

// IEEE 754 totalOrder: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN,
// NaNs ordered by payload. A strict weak order over every bit pattern.
bool total_order_less(double a, double b);

// FNV-1a 64 whose offset basis is XORed with the seed.
std::uint64_t fnv1a64_seeded(ByteView bytes, std::uint64_t seed);

// SplitMix64 (Steele, Lea and Flood): the state advances by the golden-ratio
// increment and each output is the finaliser of the new state.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();

 private:
  std::uint64_t state_;
};

// Little-endian integer fields followed by raw bytes, for seeded digests
// whose field widths differ per use.
class LeBytes {
 public:
  LeBytes& u8(std::uint8_t v);
  LeBytes& u16(std::uint16_t v);
  LeBytes& u32(std::uint32_t v);
  LeBytes& u64(std::uint64_t v);
  LeBytes& raw(ByteView bytes);
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// SHA-256 over seed (8 bytes LE), pass (4 bytes LE) and the item's bytes.
// The raw 32-byte digest; such digests compare as unsigned byte strings.
hash::Digest seeded_digest(std::uint64_t seed, std::uint32_t pass, ByteView item);
// The same digest as 64 lowercase hex characters (same order as the raw bytes).
std::string seeded_digest_hex(std::uint64_t seed, std::uint32_t pass, ByteView item);

// Neighbour order of the grid searches; the codes are the enumerator values.
enum class Dir4 : std::uint8_t { East = 0, North = 1, West = 2, South = 3 };
inline constexpr Dir4 kDir4Order[4] = {Dir4::East, Dir4::North, Dir4::West, Dir4::South};
// Unit step of a direction: East is +x, North is +y.
constexpr int dir4_dx(Dir4 d) { return d == Dir4::East ? 1 : d == Dir4::West ? -1 : 0; }
constexpr int dir4_dy(Dir4 d) { return d == Dir4::North ? 1 : d == Dir4::South ? -1 : 0; }
constexpr Dir4 dir4_opposite(Dir4 d) { return static_cast<Dir4>((static_cast<unsigned>(d) + 2) % 4); }

}  // namespace quor_base::det
