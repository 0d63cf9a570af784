#pragma once
// GDSII streams at the reader's caps, built in memory for the benchmarks
// (bench/layout_fixtures.py writes the same streams to files for KLayout).
#include <cstdint>
#include <string>

namespace layout_fixtures {

class Gds {
 public:
  void record(int type, int data_type, const std::string& payload) {
    std::size_t n = payload.size() + 4;
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(type);
    out += static_cast<char>(data_type);
    out += payload;
  }
  static std::string i16(int v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
  static std::string i32(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    return {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u)};
  }
  static std::string name(std::string s) {
    if (s.size() % 2) s += '\0';
    return s;
  }
  void begin(const std::string& lib) {
    record(0x00, 2, i16(600));
    record(0x01, 2, std::string(24, '\0'));
    record(0x02, 6, name(lib));
    record(0x03, 5, std::string("\x3E\x41\x89\x37\x4B\xC6\xA7\xF0\x39\x44\xB8\x2F\xA0\x9B\x5A\x54", 16));
  }
  void structure(const std::string& n) {
    record(0x05, 2, std::string(24, '\0'));
    record(0x06, 6, name(n));
  }
  void boundary(int layer, int points, std::int32_t base) {
    record(0x08, 0, "");
    record(0x0d, 2, i16(layer));
    record(0x0e, 2, i16(0));
    std::string xy;
    for (int i = 0; i < points - 1; ++i) xy += i32(base + i) + i32(i % 2 ? 100 : 0);
    xy += i32(base) + i32(0);
    record(0x10, 3, xy);
    record(0x11, 0, "");
  }
  void sref(const std::string& target, std::int32_t x) {
    record(0x0a, 0, "");
    record(0x12, 6, name(target));
    record(0x10, 3, i32(x) + i32(0));
    record(0x11, 0, "");
  }
  void aref(const std::string& target) {
    record(0x0b, 0, "");
    record(0x12, 6, name(target));
    record(0x13, 2, i16(1) + i16(1));
    record(0x10, 3, i32(0) + i32(0) + i32(10) + i32(0) + i32(0) + i32(10));
    record(0x11, 0, "");
  }
  void endstr() { record(0x07, 0, ""); }
  void endlib() { record(0x04, 0, ""); }
  std::string out;
};

// (a) 47,000 four-point boundaries in 4,000 structures: 247,005 records
// (scaled down by `scale` for the linearity runs).
inline std::string boundaries(int scale = 1) {
  Gds g;
  g.begin("BOUNDARIES");
  const int structures = 4000 / scale;
  const int per = 47000 / 4000;  // 11 each, then the rest in the first ones
  int extra = 47000 / scale - structures * per;
  for (int s = 0; s < structures; ++s) {
    g.structure("S" + std::to_string(s));
    int n = per + (s < extra ? 1 : 0);
    for (int e = 0; e < n; ++e) g.boundary(e % 64, 4, e * 200);
    g.endstr();
  }
  g.endlib();
  return g.out;
}

// (b) 1,000,000 points: 122 boundaries of 8191 points and one of the rest.
inline std::string points(int scale = 1) {
  Gds g;
  g.begin("POINTS");
  g.structure("P");
  int left = 1000000 / scale;
  while (left >= 2) {
    int n = left > 8191 ? 8191 : left;
    if (left - n == 1) --n;
    g.boundary(1, n, 0);
    left -= n;
  }
  g.endstr();
  g.endlib();
  return g.out;
}

// (c) 50,000 references (SREF and AREF alternating) over a chain 64 deep.
inline std::string references(int scale = 1) {
  Gds g;
  g.begin("REFERENCES");
  const int chain = 65;
  const int total = 50000 / scale;
  for (int s = 0; s < chain; ++s) {
    g.structure("C" + std::to_string(s));
    if (s + 1 < chain) {
      int here = s == 0 ? total - (chain - 2) : 1;
      for (int r = 0; r < here; ++r) {
        if (r % 2) {
          g.aref("C" + std::to_string(s + 1));
        } else {
          g.sref("C" + std::to_string(s + 1), r);
        }
      }
    } else {
      g.boundary(1, 4, 0);
    }
    g.endstr();
  }
  g.endlib();
  return g.out;
}

// (d) Long names: `structures` structures with 65,530-byte names, each
// referencing the next; just under 64 MiB of stream and of receipt at 1,000.
inline std::string long_names(int structures = 1000) {
  Gds g;
  g.begin("NAMES");
  auto nm = [](int i) {
    std::string s = std::to_string(i);
    return s + std::string(65530 - s.size(), 'n');
  };
  for (int s = 0; s < structures; ++s) {
    g.structure(nm(s));
    if (s == 0) {
      g.sref(nm(1), 0);
    } else {
      g.boundary(1, 4, 0);
    }
    g.endstr();
  }
  g.endlib();
  return g.out;
}

}  // namespace layout_fixtures
