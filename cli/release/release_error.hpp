#pragma once
// Errors of the release checks: a fixed message (invalid data, or another
// kind for the few non-data failures) or a system error passed through with
// the system's own text.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "base/err/error.hpp"
#include "base/fs/fs.hpp"

namespace quor_cli::release {

enum class ReleaseErrorKind : std::uint8_t { InvalidData, Os, Other };

struct ReleaseError {
  ReleaseErrorKind kind = ReleaseErrorKind::InvalidData;
  int os_error = 0;
  std::string message;

  static ReleaseError invalid_data(std::string text) {
    return ReleaseError{ReleaseErrorKind::InvalidData, 0, std::move(text)};
  }
  static ReleaseError other(std::string text) { return ReleaseError{ReleaseErrorKind::Other, 0, std::move(text)}; }
  static ReleaseError os(int err) { return ReleaseError{ReleaseErrorKind::Os, err, quor_base::os_error_text(err)}; }
  static ReleaseError from_fs(const quor_base::fs::FsError& e) {
    if (e.fault == quor_base::fs::FsFault::Os) return os(e.os_error);
    return other(e.text());
  }
  const std::string& text() const { return message; }
};

template <class T>
using ReleaseResult = std::expected<T, ReleaseError>;

inline std::unexpected<ReleaseError> fail(std::string text) {
  return std::unexpected(ReleaseError::invalid_data(std::move(text)));
}
inline std::unexpected<ReleaseError> fail_label(std::string_view label, std::string_view tail) {
  std::string t(label);
  t.append(tail);
  return std::unexpected(ReleaseError::invalid_data(std::move(t)));
}

}  // namespace quor_cli::release
