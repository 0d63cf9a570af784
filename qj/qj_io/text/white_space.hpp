#pragma once
// Unicode White_Space handling shared by the line-oriented text readers:
// trimming both ends of a line and finding the next run of white space.
// ASCII bytes are decided without a table lookup, so large inputs stay
// cheap; other code points ask the Unicode property.
#include <cstddef>
#include <string_view>

namespace qj_io::text {

// The length of the white-space code point at `pos`, or 0 when the code
// point there is not white space.
std::size_t white_space_at(std::string_view text, std::size_t pos);
// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace qj_io::text
