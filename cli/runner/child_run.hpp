#pragma once
// Running one prepared engine child and bringing back what it wrote: with
// byte caps on both output streams (two reader threads, the child polled
// every 2 ms and killed once a cap is passed), or without caps, optionally
// feeding a request on standard input first.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/proc/proc.hpp"

namespace quor_cli::runner {

using quor_base::Bytes;
using quor_base::ByteView;

// The kinds of I/O failure that callers tell apart.
enum class IoKind : std::uint8_t {
  NotFound,
  BrokenPipe,
  TimedOut,
  WriteZero,
  InvalidInput,
  InvalidData,
  UnexpectedEof,
  Other,
};

// An I/O failure: a kind and the text shown to the user. Operating-system
// failures read "<description> (os error N)".
struct IoError {
  IoKind kind = IoKind::Other;
  std::string text;

  static IoError os(int err);
  static IoError message(IoKind kind, std::string_view text) { return IoError{kind, std::string(text)}; }
};

struct ChildOutput {
  Bytes out;
  Bytes err;
  int wait_status = 0;  // raw wait status: a normal exit or a signal
  // Set only by the forwarding run: the child closed its input before it
  // had the whole request.
  std::optional<IoError> broken_pipe;
  // Set only by the streaming run: the bytes read from its source and
  // forwarded to the child.
  Bytes forwarded;

  bool exited() const;
  int exit_code() const;  // 0..255 when exited()
};

struct LimitsExceeded {};

using CaptureError = std::variant<IoError, LimitsExceeded>;

// A child whose standard output or error is still held open by a process it
// left behind is given this long after its own exit before the run gives up
// on reading to the end of that output.
inline constexpr int kOutputCloseGraceMs = 2000;
inline constexpr int kPollIntervalMs = 2;

inline constexpr std::string_view kStdoutUnavailable = "local engine stdout is unavailable";
inline constexpr std::string_view kStderrUnavailable = "local engine stderr is unavailable";
inline constexpr std::string_view kStdinUnavailable = "local engine stdin is unavailable";
inline constexpr std::string_view kStdoutReaderPanicked = "local engine stdout reader panicked";
inline constexpr std::string_view kStderrReaderPanicked = "local engine stderr reader panicked";
inline constexpr std::string_view kOutputLeftOpen = "local engine output stayed open after the engine exited";

// Runs the command (standard output and error set to pipes; standard input a
// pipe when a request is given) with a cap per output stream. Output of
// exactly a cap passes; one byte more is LimitsExceeded and kills the child.
std::expected<ChildOutput, CaptureError> run_child_with_capture(const quor_base::proc::Command& command,
                                                                std::optional<ByteView> request,
                                                                std::uint64_t stdout_limit,
                                                                std::uint64_t stderr_limit);

// As run_child_with_capture with a request, except that a child closing its
// input early is not killed: it is waited for, and the broken pipe is
// reported in the output for the caller to judge against the exit status.
std::expected<ChildOutput, CaptureError> run_child_forwarding_with_capture(const quor_base::proc::Command& command,
                                                                           ByteView request,
                                                                           std::uint64_t stdout_limit,
                                                                           std::uint64_t stderr_limit);
// As run_child_forwarding_with_capture, except that the request is read from
// `source_fd` while the child runs: 16 KiB at a time, each piece written to
// the child as soon as it is read, until end of input, `source_limit` bytes,
// a passed output cap or the child closing its input. A caller refused before
// the start therefore never waits on its input. What was forwarded comes back
// in ChildOutput::forwarded; a read failure of the source kills the child and
// is the run's failure.
std::expected<ChildOutput, CaptureError> run_child_streaming_with_capture(const quor_base::proc::Command& command,
                                                                          int source_fd, std::uint64_t source_limit,
                                                                          std::uint64_t stdout_limit,
                                                                          std::uint64_t stderr_limit);
// Feeds the whole request, closes standard input and collects both output
// streams without caps.
std::expected<ChildOutput, IoError> run_child_with_request(const quor_base::proc::Command& command, ByteView request);

// Collects both output streams without caps; standard input as the command says.
std::expected<ChildOutput, IoError> run_child_collect(const quor_base::proc::Command& command);

// Each reader thread is quor_base::proc::start_capped_reader: it reads one
// pipe until end of stream or limit + 1 bytes, then closes it and, over the
// limit, sets the shared flag.

// Command preparation.
void set_working_directory(quor_base::proc::Command& command, Bytes path);
// The child changes into this open directory before the program starts; the
// caller keeps the descriptor open until the child has started.
void pin_working_directory(quor_base::proc::Command& command, int directory_fd);
// Close-on-exec is cleared on the descriptor in the child, so that the
// program can reach it (for example through /proc/self/fd/N).
void keep_descriptor_open(quor_base::proc::Command& command, int fd);
void keep_descriptors_open(quor_base::proc::Command& command, std::vector<int> fds);
void append_argument(quor_base::proc::Command& command, std::string argument);
void append_arguments(quor_base::proc::Command& command, std::initializer_list<std::string_view> arguments);

}  // namespace quor_cli::runner
