#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"

namespace quor_base::io {

enum class ReadFault : std::uint8_t { Io, TooLarge, Allocation };

struct ReadError {
  ReadFault fault;
  int os_error = 0;  // set for Io
};

// Reads to end of stream, never more than limit + 1 bytes. Exactly `limit`
// bytes pass; one more is TooLarge.
std::expected<Bytes, ReadError> read_fd_bounded(int fd, std::uint64_t limit);

// Empty, or only HT LF FF CR SP (VT is not blank).
bool is_blank(ByteView bytes);

// Writes the whole buffer, retrying on EINTR and short writes. A small buffer
// (an error line) goes out in one write call.
std::expected<void, OsError> write_all(int fd, ByteView bytes);

// The first call of every main: SIGPIPE ignored so a closed reader becomes EPIPE.
void init_process();

std::vector<Bytes> raw_args(int argc, char** argv);

struct StdFds {
  int in = 0;
  int out = 1;
  int err = 2;
};

}  // namespace quor_base::io
