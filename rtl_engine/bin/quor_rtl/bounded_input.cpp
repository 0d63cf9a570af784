#include "rtl_engine/bin/quor_rtl/bounded_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "base/store/store.hpp"

namespace quor_rtl {
namespace {

inline constexpr std::string_view kBundleLimitText = "268435456";

std::string limit_text(std::uint64_t n) { return std::to_string(n); }

// An allocation failure carries no errno of its own.
int fault_errno(const quor_base::io::ReadError& e) {
  return e.fault == quor_base::io::ReadFault::Allocation ? ENOMEM : e.os_error;
}

std::string exceeds(std::string_view label, std::uint64_t limit, const std::string& path) {
  return std::string(label) + " exceeds " + limit_text(limit) + " bytes: " + shown_path(path);
}

std::string failed(std::string_view action, std::string_view label, const std::string& path, int err) {
  return std::string(action) + " " + std::string(label) + " " + shown_path(path) + ": " +
         quor_base::os_error_text(err);
}

// Closes on every path out of a reader.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Length of the longest prefix that is RFC 3629 UTF-8.
std::size_t valid_utf8_prefix(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  auto cont = [&](std::size_t k) { return k < n && (byte(k) & 0xC0) == 0x80; };
  while (i < n) {
    const unsigned char c = byte(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    if (i + 1 >= n || byte(i + 1) < lo || byte(i + 1) > hi) return i;
    for (std::size_t k = 2; k < len; ++k) {
      if (!cont(i + k)) return i;
    }
    i += len;
  }
  return n;
}

// Opens without waiting on a FIFO or device and checks the descriptor.
std::expected<int, std::string> open_regular(const std::string& path, std::string_view label, struct stat& st) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(failed("failed to open", label, path, errno));
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(failed("failed to inspect", label, path, err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(std::string(label) + " is not a regular file: " + shown_path(path));
  }
  return fd;
}

ReadOutcome read_stdin(int in_fd, std::string_view label, std::uint64_t limit) {
  auto bytes = quor_base::io::read_fd_bounded(in_fd, limit);
  if (!bytes) {
    if (bytes.error().fault == quor_base::io::ReadFault::TooLarge) {
      return std::unexpected(std::string(label) + " exceeds " + limit_text(limit) + " bytes");
    }
    return std::unexpected("failed to read " + std::string(label) + " from stdin: " +
                           quor_base::os_error_text(fault_errno(bytes.error())));
  }
  return std::move(*bytes);
}

ReadOutcome read_request_argument(const std::string& arg, int in_fd, std::string_view label, std::uint64_t limit) {
  if (arg == "-") return read_stdin(in_fd, label, limit);
  struct stat st{};
  if (::lstat(arg.c_str(), &st) != 0) return std::unexpected(failed("failed to inspect", label, arg, errno));
  if (S_ISLNK(st.st_mode)) return std::unexpected(std::string(label) + " must not be a symlink: " + shown_path(arg));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(label) + " is not a regular file: " + shown_path(arg));
  return read_bounded_regular_file(arg, label, limit);
}

}  // namespace

std::string shown_path(std::string_view path) { return quor_base::store::quote_debug(path); }

ReadOutcome read_bounded_regular_file(const std::string& path, std::string_view label, std::uint64_t limit) {
  struct stat st{};
  auto opened = open_regular(path, label, st);
  if (!opened) return std::unexpected(std::move(opened.error()));
  Fd fd(*opened);
  if (static_cast<std::uint64_t>(st.st_size) > limit) return std::unexpected(exceeds(label, limit, path));
  auto bytes = quor_base::io::read_fd_bounded(fd.get(), limit);
  if (!bytes) {
    if (bytes.error().fault == quor_base::io::ReadFault::TooLarge) return std::unexpected(exceeds(label, limit, path));
    return std::unexpected(failed("failed to read", label, path, fault_errno(bytes.error())));
  }
  return std::move(*bytes);
}

ReadOutcome read_bounded_utf8_regular_file(const std::string& path, std::string_view label,
                                           std::uint64_t per_file_limit, std::uint64_t budget) {
  struct stat st{};
  auto opened = open_regular(path, label, st);
  if (!opened) return std::unexpected(std::move(opened.error()));
  Fd fd(*opened);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > per_file_limit) return std::unexpected(exceeds(label, per_file_limit, path));
  if (size > budget) {
    return std::unexpected("SystemVerilog source bundle exceeds " + std::string(kBundleLimitText) +
                           " bytes before reading: " + shown_path(path));
  }
  auto bytes = quor_base::io::read_fd_bounded(fd.get(), std::min(per_file_limit, budget));
  if (!bytes) {
    if (bytes.error().fault != quor_base::io::ReadFault::TooLarge) {
      return std::unexpected(failed("failed to read", label, path, fault_errno(bytes.error())));
    }
    // The file grew after it was inspected: the tighter bound decides.
    if (per_file_limit <= budget) return std::unexpected(exceeds(label, per_file_limit, path));
    return std::unexpected("SystemVerilog source bundle exceeds " + std::string(kBundleLimitText) +
                           " bytes while reading: " + shown_path(path));
  }
  const std::size_t valid = valid_utf8_prefix(*bytes);
  if (valid != bytes->size()) {
    return std::unexpected(std::string(label) + " is not valid UTF-8 at byte " + std::to_string(valid) + ": " +
                           shown_path(path));
  }
  return std::move(*bytes);
}

ReadOutcome read_simulation_request(const std::string& arg, int in_fd) {
  return read_request_argument(arg, in_fd, kLabelSimulationRequest, kMaxSimulationRequestBytes);
}

ReadOutcome read_artifact_result(const std::string& arg, int in_fd) {
  return read_request_argument(arg, in_fd, kLabelOperationResult, kMaxArtifactResultBytes);
}

ReadOutcome read_product_request(int in_fd) {
  auto bytes = quor_base::io::read_fd_bounded(in_fd, kMaxProductRequestBytes);
  if (!bytes) {
    if (bytes.error().fault == quor_base::io::ReadFault::TooLarge) {
      return std::unexpected("RTL product operation request exceeds " + limit_text(kMaxProductRequestBytes) +
                             " bytes");
    }
    return std::unexpected("failed to read RTL product operation request: " +
                           quor_base::os_error_text(fault_errno(bytes.error())));
  }
  if (bytes->empty()) return std::unexpected(std::string("RTL product operation requires one typed request on stdin"));
  return std::move(*bytes);
}

ReadOutcome read_target_analysis_bundle(int in_fd) {
  auto bytes = quor_base::io::read_fd_bounded(in_fd, kMaxTargetAnalysisStdinBytes);
  if (!bytes) {
    if (bytes.error().fault == quor_base::io::ReadFault::TooLarge) {
      return std::unexpected("target-analysis stdin exceeds " + limit_text(kMaxTargetAnalysisStdinBytes) + " bytes");
    }
    return std::unexpected("failed to read target-analysis source bundle: " +
                           quor_base::os_error_text(fault_errno(bytes.error())));
  }
  if (bytes->empty()) return std::unexpected(std::string("target-analysis requires rtl-source-bundle.v1 JSON on stdin"));
  return std::move(*bytes);
}

}  // namespace quor_rtl
