#include "physical_local_runner/bounded_io.hpp"

#include "base/io/io.hpp"

namespace quor_physical_local_runner {

using quor_base::ByteView;
using quor_base::Bytes;
using E = PhysicalLocalRunnerError;

std::expected<Bytes, E> read_bounded(int fd, std::uint64_t limit) {
  auto bytes = quor_base::io::read_fd_bounded(fd, limit);
  if (!bytes) {
    switch (bytes.error().fault) {
      case quor_base::io::ReadFault::TooLarge: return std::unexpected(E::InputTooLarge);
      case quor_base::io::ReadFault::Io:
      case quor_base::io::ReadFault::Allocation: return std::unexpected(E::InputIo);
    }
    return std::unexpected(E::InputIo);
  }
  if (quor_base::io::is_blank(*bytes)) return std::unexpected(E::EmptyInput);
  return std::move(*bytes);
}

std::expected<void, E> check_bounded(ByteView bytes, std::uint64_t limit) {
  if (bytes.size() > limit) return std::unexpected(E::InputTooLarge);
  if (quor_base::io::is_blank(bytes)) return std::unexpected(E::EmptyInput);
  return {};
}

std::expected<void, E> write_json_line(int fd, std::string_view compact) {
  // A short line goes out in one write; a long document is not copied just
  // to append its line feed.
  constexpr std::size_t kJoinBelow = 65536;
  if (compact.size() < kJoinBelow) {
    std::string line;
    line.reserve(compact.size() + 1);
    line.append(compact);
    line.push_back('\n');
    if (!quor_base::io::write_all(fd, line)) return std::unexpected(E::OutputIo);
    return {};
  }
  if (!quor_base::io::write_all(fd, compact) || !quor_base::io::write_all(fd, "\n")) {
    return std::unexpected(E::OutputIo);
  }
  return {};
}

}  // namespace quor_physical_local_runner
