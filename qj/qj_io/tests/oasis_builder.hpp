#pragma once
// Builds small OASIS files byte by byte for the reader's tests.
#include <cstdint>
#include <string>
#include <string_view>

namespace oasis_test {

inline std::string uv(std::uint64_t v) {
  std::string out;
  do {
    std::uint8_t b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    out += static_cast<char>(b);
  } while (v);
  return out;
}
inline std::string sint(std::int64_t v) {
  const std::uint64_t m = v < 0 ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
  return uv((m << 1) | (v < 0 ? 1 : 0));
}
inline std::string str(std::string_view s) { return uv(s.size()) + std::string(s); }
inline std::string byte(std::uint8_t b) { return std::string(1, static_cast<char>(b)); }

inline const std::string kMagic("%SEMI-OASIS\r\n", 13);

// START with version 1.0, unit 1000 (type 0) and table offsets in START.
inline std::string start(std::string unit = byte(0) + uv(1000)) {
  std::string s = byte(1) + str("1.0") + unit + uv(0);
  for (int i = 0; i < 12; ++i) s += uv(0);
  return s;
}

// A 256-byte END without table offsets: scheme 0, or 1/2 with 4 bytes.
inline std::string end(std::uint8_t scheme = 0) {
  const std::size_t tail = scheme == 0 ? 1 : 5;
  const std::size_t pad = 256 - 1 - 2 - tail;  // id, a two-byte length, the scheme
  std::string s = byte(2) + uv(pad) + std::string(pad, '\0') + byte(scheme);
  if (scheme != 0) s += std::string(4, '\x11');
  return s;
}

inline std::string file(const std::string& body, std::uint8_t scheme = 0) {
  return kMagic + start() + body + end(scheme);
}

}  // namespace oasis_test
