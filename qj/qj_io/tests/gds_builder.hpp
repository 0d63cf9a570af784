#pragma once
// Builds GDSII streams record by record for the tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gds_test {

class Stream {
 public:
  std::string bytes;

  std::size_t offset() const { return bytes.size(); }
  Stream& record(std::uint8_t type, std::uint8_t data_type, std::string_view payload) {
    std::size_t len = payload.size() + 4;
    bytes.push_back(static_cast<char>(len >> 8));
    bytes.push_back(static_cast<char>(len & 0xFF));
    bytes.push_back(static_cast<char>(type));
    bytes.push_back(static_cast<char>(data_type));
    bytes.append(payload);
    return *this;
  }
  static std::string i16(std::int16_t v) {
    return {static_cast<char>((static_cast<std::uint16_t>(v) >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
  }
  static std::string i32(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    return {static_cast<char>(u >> 24), static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 8) & 0xFF),
            static_cast<char>(u & 0xFF)};
  }
  static std::string text(std::string_view s) {
    std::string p(s);
    if (p.size() % 2) p.push_back('\0');
    return p;
  }
  static std::string bytes_of(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s;
  }
  // 0.001 and 1e-9, as the usual writers encode them.
  static std::string default_units() {
    return bytes_of({0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xF0, 0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x54});
  }

  Stream& header(std::int16_t version = 600) { return record(0x00, 2, i16(version)); }
  Stream& bgnlib() { return record(0x01, 2, std::string(24, '\0')); }
  Stream& libname(std::string_view n) { return record(0x02, 6, text(n)); }
  Stream& units(std::string payload = default_units()) { return record(0x03, 5, payload); }
  Stream& endlib() { return record(0x04, 0, ""); }
  Stream& bgnstr() { return record(0x05, 2, std::string(24, '\0')); }
  Stream& strname(std::string_view n) { return record(0x06, 6, text(n)); }
  Stream& endstr() { return record(0x07, 0, ""); }
  Stream& layer(std::int16_t l) { return record(0x0d, 2, i16(l)); }
  Stream& datatype(std::int16_t d) { return record(0x0e, 2, i16(d)); }
  Stream& width(std::int32_t w) { return record(0x0f, 3, i32(w)); }
  Stream& xy(std::initializer_list<std::pair<std::int32_t, std::int32_t>> pts) {
    std::string p;
    for (auto [x, y] : pts) p += i32(x) + i32(y);
    return record(0x10, 3, p);
  }
  Stream& endel() { return record(0x11, 0, ""); }
  Stream& sname(std::string_view n) { return record(0x12, 6, text(n)); }
  Stream& colrow(std::int16_t c, std::int16_t r) { return record(0x13, 2, i16(c) + i16(r)); }
  Stream& strans(int hi, int lo) { return record(0x1a, 1, bytes_of({hi, lo})); }
  Stream& mag(std::string payload) { return record(0x1b, 5, payload); }
  Stream& angle(std::string payload) { return record(0x1c, 5, payload); }

  Stream& begin(std::string_view lib = "LIB") { return header().bgnlib().libname(lib).units(); }
  Stream& structure(std::string_view n) { return bgnstr().strname(n); }
  Stream& boundary(std::int16_t l = 1, std::initializer_list<std::pair<std::int32_t, std::int32_t>> pts = {
                                           {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}) {
    record(0x08, 0, "");
    return layer(l).datatype(0).xy(pts).endel();
  }
  Stream& path(std::int16_t l, std::int32_t w) {
    record(0x09, 0, "");
    return layer(l).datatype(0).width(w).xy({{0, 0}, {100, 0}}).endel();
  }
  // Returns the SREF record's offset.
  std::size_t sref(std::string_view target, std::int32_t x, std::int32_t y) {
    std::size_t at = offset();
    record(0x0a, 0, "").sname(target).xy({{x, y}}).endel();
    return at;
  }
  std::size_t aref(std::string_view target, std::int16_t c, std::int16_t r) {
    std::size_t at = offset();
    record(0x0b, 0, "").sname(target).colrow(c, r).xy({{0, 0}, {100 * c, 0}, {0, 100 * r}}).endel();
    return at;
  }
};

}  // namespace gds_test
