#include "base/err/error.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace quor_base {

std::string os_error_text(int err) {
  char buf[256];
  // GNU strerror_r returns the message pointer, which need not be buf.
  const char* msg = strerror_r(err, buf, sizeof buf);
  std::string out(msg);
  out += " (os error ";
  out += std::to_string(err);
  out += ')';
  return out;
}

std::string OsError::text() const { return os_error_text(code); }

void internal_fault(std::string_view message) {
  std::string line(message);
  line += '\n';
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(2, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  std::_Exit(101);
}

}  // namespace quor_base
