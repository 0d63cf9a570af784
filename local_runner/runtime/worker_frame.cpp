#include "local_runner/runtime/worker_frame.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>

namespace quor_local_runner::runtime {
namespace {

class ProtocolCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quor-local-worker"; }
  std::string message(int code) const override {
    switch (static_cast<WorkerProtocolErrc>(code)) {
      case WorkerProtocolErrc::InvalidData:
        return "invalid local worker protocol";
      case WorkerProtocolErrc::Allocation:
        return "bounded allocation failed";
      case WorkerProtocolErrc::InvalidMapping:
        return "invalid fixed Linux worker descriptor mapping";
      case WorkerProtocolErrc::UnexpectedEof:
        return "failed to fill whole buffer";
    }
    return "invalid local worker protocol";
  }
};

std::error_code os_error(int e) { return std::error_code(e, std::system_category()); }

void put_be64(char* out, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<char>(v & 0xff);
    v >>= 8;
  }
}

std::uint64_t get_be64(const Bytes& b) {
  std::uint64_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  return v;
}

// One full write of a buffer, retrying EINTR and short writes.
std::expected<void, std::error_code> write_full(int fd, ByteView bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

const std::error_category& worker_protocol_category() {
  static const ProtocolCategory category;
  return category;
}
std::error_code make_error_code(WorkerProtocolErrc e) {
  return std::error_code(static_cast<int>(e), worker_protocol_category());
}
std::error_code invalid_data() { return make_error_code(WorkerProtocolErrc::InvalidData); }
std::error_code allocation_error() { return make_error_code(WorkerProtocolErrc::Allocation); }

std::expected<std::uint64_t, std::error_code> verified_linux_worker_memory_limit(std::uint64_t minimum) {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_AS, &rl) != 0) return std::unexpected(invalid_data());
  if (rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur != rl.rlim_max) return std::unexpected(invalid_data());
  if (static_cast<std::uint64_t>(rl.rlim_cur) < minimum) return std::unexpected(invalid_data());
  return static_cast<std::uint64_t>(rl.rlim_cur);
}

std::expected<std::uint64_t, std::error_code> checked_frame_len(std::uint64_t length, std::uint64_t bound) {
  if (length > bound) return std::unexpected(invalid_data());
  return length;
}

std::expected<Bytes, std::error_code> read_exact_alloc(int fd, std::uint64_t length) {
  Bytes out;
  try {
    if (length > out.max_size()) return std::unexpected(allocation_error());
    out.resize(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    return std::unexpected(allocation_error());
  } catch (const std::length_error&) {
    return std::unexpected(allocation_error());
  }
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    if (n == 0) return std::unexpected(make_error_code(WorkerProtocolErrc::UnexpectedEof));
    got += static_cast<std::size_t>(n);
  }
  return out;
}

std::expected<std::pair<Bytes, Bytes>, std::error_code> read_two_part_request(int fd, FrameMagic magic,
                                                                               std::uint64_t bound1,
                                                                               std::uint64_t bound2) {
  auto head = read_exact_alloc(fd, 8);
  if (!head) return std::unexpected(head.error());
  if (ByteView(*head) != ByteView(magic.data(), magic.size())) return std::unexpected(invalid_data());
  auto l1 = read_exact_alloc(fd, 8);
  if (!l1) return std::unexpected(l1.error());
  auto len1 = checked_frame_len(get_be64(*l1), bound1);
  if (!len1) return std::unexpected(len1.error());
  auto l2 = read_exact_alloc(fd, 8);
  if (!l2) return std::unexpected(l2.error());
  auto len2 = checked_frame_len(get_be64(*l2), bound2);
  if (!len2) return std::unexpected(len2.error());
  std::uint64_t total;
  if (__builtin_add_overflow(*len1, *len2, &total)) return std::unexpected(invalid_data());
  auto p1 = read_exact_alloc(fd, *len1);
  if (!p1) return std::unexpected(p1.error());
  auto p2 = read_exact_alloc(fd, *len2);
  if (!p2) return std::unexpected(p2.error());
  for (;;) {
    char extra;
    ssize_t n = ::read(fd, &extra, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    if (n > 0) return std::unexpected(invalid_data());
    break;
  }
  return std::pair<Bytes, Bytes>(std::move(*p1), std::move(*p2));
}

std::expected<void, std::error_code> write_two_part_request(int fd, FrameMagic magic, ByteView payload1,
                                                            ByteView payload2) {
  char len1[8], len2[8];
  put_be64(len1, payload1.size());
  put_be64(len2, payload2.size());
  if (auto r = write_full(fd, ByteView(magic.data(), magic.size())); !r) return r;
  if (auto r = write_full(fd, ByteView(len1, 8)); !r) return r;
  if (auto r = write_full(fd, ByteView(len2, 8)); !r) return r;
  if (auto r = write_full(fd, payload1); !r) return r;
  return write_full(fd, payload2);
}

std::expected<Bytes, std::error_code> read_bounded_to_end(int fd, std::uint64_t bound) {
  Bytes out;
  // Heap buffer: this runs on a named thread whose stack size is not ours to assume.
  std::unique_ptr<char[]> buf;
  try {
    buf.reset(new char[kWorkerReadChunk]);
  } catch (const std::bad_alloc&) {
    return std::unexpected(allocation_error());
  }
  for (;;) {
    ssize_t n = ::read(fd, buf.get(), kWorkerReadChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    if (n == 0) return out;
    const std::uint64_t room = bound > out.size() ? bound - out.size() : 0;
    if (static_cast<std::uint64_t>(n) > room) return std::unexpected(invalid_data());
    try {
      // Grow to exactly what has arrived; no doubling past the reply.
      Bytes grown;
      grown.reserve(out.size() + static_cast<std::size_t>(n));
      grown.append(out);
      grown.append(buf.get(), static_cast<std::size_t>(n));
      out.swap(grown);
    } catch (const std::bad_alloc&) {
      return std::unexpected(allocation_error());
    } catch (const std::length_error&) {
      return std::unexpected(allocation_error());
    }
  }
}

}  // namespace quor_local_runner::runtime
