#pragma once
#include <cstddef>
#include <string_view>

namespace quor_base {

// One file compiled into a program byte for byte; tables are sorted by path.
struct EmbeddedFile {
  std::string_view path;
  std::string_view bytes;
};

}  // namespace quor_base
