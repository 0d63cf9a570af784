#include "rtl_compiler/lex/keywords.hpp"

#include <cstring>

namespace quor_rtl_compiler::lex {
namespace {

constexpr std::size_t kMinKeywordLen = 2;
constexpr std::size_t kMaxKeywordLen = 19;
constexpr std::size_t kSlots = 1024;   // power of two, load factor about 0.24

constexpr std::uint32_t slot_hash(std::string_view s) {
  // Length, first two and last two bytes: cheap and collision-light on this set.
  std::uint32_t h = static_cast<std::uint32_t>(s.size()) * 0x9E3779B1u;
  h ^= static_cast<unsigned char>(s[0]) * 0x85EBCA77u;
  h ^= static_cast<unsigned char>(s[1]) * 0xC2B2AE3Du;
  h ^= static_cast<unsigned char>(s[s.size() - 1]) * 0x27D4EB2Fu;
  h ^= static_cast<unsigned char>(s[s.size() - 2]) * 0x165667B1u;
  h ^= h >> 15;
  return h;
}

struct Table {
  std::array<std::uint16_t, kSlots> slot{};   // keyword code + 1; 0 is empty
  std::uint32_t max_probe = 0;
};

constexpr Table build() {
  Table t;
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    std::uint32_t h = slot_hash(kKeywords[i]) & (kSlots - 1);
    std::uint32_t probe = 0;
    while (t.slot[h] != 0) {
      h = (h + 1) & (kSlots - 1);
      ++probe;
    }
    t.slot[h] = static_cast<std::uint16_t>(i + 1);
    if (probe > t.max_probe) t.max_probe = probe;
  }
  return t;
}

constexpr Table kTable = build();

constexpr bool sorted() {
  for (std::size_t i = 1; i < kKeywords.size(); ++i) {
    if (!(kKeywords[i - 1] < kKeywords[i])) return false;
  }
  return true;
}
static_assert(sorted());
static_assert(kKeywords[12] == "begin" && kKeywords[49] == "end" && kKeywords[59] == "endmodule" &&
              kKeywords[124] == "module" && kKeywords[245] == "wor");

}  // namespace

KeywordCode kw_lookup(std::string_view text) {
  if (text.size() < kMinKeywordLen || text.size() > kMaxKeywordLen) return kNotKeyword;
  std::uint32_t h = slot_hash(text) & (kSlots - 1);
  for (;;) {
    std::uint16_t s = kTable.slot[h];
    if (s == 0) return kNotKeyword;
    std::string_view k = kKeywords[s - 1];
    if (k.size() == text.size() && std::memcmp(k.data(), text.data(), k.size()) == 0) {
      return static_cast<KeywordCode>(s - 1);
    }
    h = (h + 1) & (kSlots - 1);
  }
}

std::string_view keyword_text(KeywordCode code) {
  return code < kKeywords.size() ? kKeywords[code] : std::string_view{};
}

}  // namespace quor_rtl_compiler::lex
