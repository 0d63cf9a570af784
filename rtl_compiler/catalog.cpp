#include "rtl_compiler/catalog.hpp"

#include "base/num/checked.hpp"

namespace quor_rtl_compiler::catalog {

std::string render(std::string_view t, std::span<const std::string> args) {
  std::string out;
  out.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    std::size_t close = t.find('}', i + 1);
    if (close == std::string_view::npos) {
      out += '{';
      ++i;
      continue;
    }
    std::string_view num = t.substr(i + 1, close - i - 1);
    if (!num.empty() && num[0] == '+') num.remove_prefix(1);
    bool ok = !num.empty();
    std::size_t n = 0;
    for (char d : num) {
      if (d < '0' || d > '9') {
        ok = false;
        break;
      }
      auto m = quor_base::num::mul<std::size_t>(n, 10);
      auto a = m ? quor_base::num::add<std::size_t>(*m, static_cast<std::size_t>(d - '0')) : std::nullopt;
      if (!a) {
        ok = false;
        break;
      }
      n = *a;
    }
    if (!ok) {
      out += '{';
      ++i;
      continue;
    }
    if (n < args.size()) {
      out += args[n];
    } else {
      out += '?';
    }
    i = close + 1;
  }
  return out;
}

}  // namespace quor_rtl_compiler::catalog
