#pragma once
// JSON forms of byte-per-bit lists: arrays of `true`/`false` on the wire,
// bytes 0/1 in memory (so the simulator copies them without conversion).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/json/json.hpp"

namespace quor_rtl_engine::simulation {

using BitList = std::vector<std::uint8_t>;

struct BitListCodec {
  static std::string expecting() { return "a sequence"; }
  template <class Src>
  static quor_json::Result<void> read(Src& s, BitList& out) {
    auto k = s.peek();
    if (!k) return std::unexpected(std::move(k.error()));
    if (*k != quor_json::Kind::Array) return std::unexpected(s.invalid_type("a sequence"));
    auto r = body(s, out);
    if (!r) return std::unexpected(s.fix(std::move(r.error())));
    return {};
  }
  template <class Src>
  static quor_json::Result<void> body(Src& s, BitList& out) {
    QUOR_JSON_TRY(s.begin_array());
    out.clear();
    for (bool first = true;; first = false) {
      auto m = s.next_element(first);
      if (!m) return std::unexpected(std::move(m.error()));
      if (!*m) break;
      bool b = false;
      QUOR_JSON_TRY(quor_json::Codec<bool>::read(s, b));
      out.push_back(b ? 1 : 0);
    }
    s.end_array();
    return {};
  }
  template <class W>
  static void write(W& w, const BitList& v) {
    w.begin_array();
    for (std::uint8_t e : v) w.boolean(e != 0);
    w.end_array();
  }
};

// A name-keyed object of bit arrays; a repeated key keeps the later value,
// and keys are written in ascending byte order.
using BitMapCodec = quor_json::MapOf<std::map<std::string, BitList>, BitListCodec>;

}  // namespace quor_rtl_engine::simulation
