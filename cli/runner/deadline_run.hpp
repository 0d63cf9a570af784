#pragma once
// A child run bound to an absolute deadline on the monotonic clock, driven
// from one thread with non-blocking pipes: used by workspace search.
#include <chrono>
#include <cstdint>
#include <expected>
#include <string_view>

#include "cli/runner/child_run.hpp"

namespace quor_cli::runner {

inline constexpr std::size_t kDeadlineReadChunk = 16384;

inline constexpr std::string_view kSearchDeadlineExceeded = "workspace search deadline exceeded";
inline constexpr std::string_view kSearchPipeUnavailable = "workspace search pipe unavailable";
inline constexpr std::string_view kSearchStdinClosed = "workspace search stdin closed";
inline constexpr std::string_view kSearchCaptureLimitExceeded = "workspace search capture limit exceeded";
inline constexpr std::string_view kSearchInputIncomplete = "workspace search input incomplete";

// The command must set all three standard streams to pipes. A deadline that
// has already passed starts nothing. On every failure after the start the
// child is killed and reaped.
std::expected<ChildOutput, IoError> run_child_with_deadline(const quor_base::proc::Command& command, ByteView request,
                                                            std::uint64_t stdout_limit, std::uint64_t stderr_limit,
                                                            std::chrono::steady_clock::time_point deadline);

}  // namespace quor_cli::runner
