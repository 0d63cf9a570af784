#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quor_base::text {

// RFC 3629 UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view bytes);

// Invalid sequences become U+FFFD, one per maximal invalid subpart.
std::string lossy_utf8(std::string_view bytes);

// 1..=max_bytes of ASCII letters, digits and the given punctuation.
bool is_contract_identifier(std::string_view s, std::size_t max_bytes = 256,
                            std::string_view punct = "+-./:_");

// Valid UTF-8, 1..=max_bytes, no C0 control or DEL.
bool is_printable_text(std::string_view s, std::size_t max_bytes = 256);

// The code point that starts at byte `pos` (< bytes.size()) and the number
// of bytes it takes. An invalid sequence reads as U+FFFD over its maximal
// invalid subpart, as lossy_utf8 replaces it.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;
};
CodePoint decode_utf8_at(std::string_view bytes, std::size_t pos);

// Number of UTF-16 code units of valid UTF-8 text.
std::size_t utf16_units(std::string_view s);

}  // namespace quor_base::text
