#pragma once
#include <string>
#include <string_view>

namespace quor_base {

// Byte strings: owned and viewed. Never locale text.
using Bytes = std::string;
using ByteView = std::string_view;

}  // namespace quor_base
