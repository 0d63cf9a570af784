#include "base/io/io.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <stdexcept>

namespace quor_base::io {

std::expected<Bytes, ReadError> read_fd_bounded(int fd, std::uint64_t limit) {
  Bytes out;
  const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
  char buf[65536];
  try {
    while (out.size() < cap) {
      std::uint64_t want = cap - out.size();
      if (want > sizeof buf) want = sizeof buf;
      ssize_t n = ::read(fd, buf, static_cast<std::size_t>(want));
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(ReadError{ReadFault::Io, errno});
      }
      if (n == 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(ReadError{ReadFault::Allocation, 0});
  } catch (const std::length_error&) {
    return std::unexpected(ReadError{ReadFault::Allocation, 0});
  }
  if (out.size() > limit) return std::unexpected(ReadError{ReadFault::TooLarge, 0});
  return out;
}

bool is_blank(ByteView bytes) {
  for (char c : bytes) {
    if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') return false;
  }
  return true;
}

std::expected<void, OsError> write_all(int fd, ByteView bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(OsError{errno});
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

void init_process() { std::signal(SIGPIPE, SIG_IGN); }

std::vector<Bytes> raw_args(int argc, char** argv) {
  std::vector<Bytes> out;
  out.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

}  // namespace quor_base::io
