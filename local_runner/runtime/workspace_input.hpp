#pragma once
// Reading an engine job's input files out of its workspace, by reference:
//   workspace://inputs/<1..128 portable segments>
//   workspace://outputs/<job sha256>/<set sha256>/<portable file name>
// The path is walked one segment at a time from the open workspace root,
// never through a symbolic link, and only a regular file is read, never more
// than limit + 1 bytes. A committed output file is proven unchanged, singly
// linked and still in place after the read.
#include <cstdint>
#include <expected>
#include <string_view>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"

namespace quor_local_runner::runtime {

using quor_base::ByteView;
using quor_base::Bytes;
using quor_base::fs::open_directory_at;
using quor_base::fs::open_regular_file_at;
using quor_base::fs::portable_path_segment;

inline constexpr std::string_view kInputsPrefix = "workspace://inputs/";
inline constexpr std::string_view kOutputsPrefix = "workspace://outputs/";
inline constexpr std::size_t kMaxWorkspaceReferenceBytes = 4096;
inline constexpr std::size_t kMaxInputSegments = 128;
inline constexpr std::size_t kWorkspaceReadChunk = 65536;

enum class WorkspaceInputError : std::uint8_t {
  InvalidReference = 0,
  Io = 1,
  LimitExceeded = 2,
  Allocation = 3,
};

// fstat identity and state of an open file; equal only if every field is.
struct ImmutableFileSnapshot {
  quor_base::fs::FileStat stat;

  static constexpr unsigned kFields = quor_base::fs::Dev | quor_base::fs::Ino | quor_base::fs::Nlink |
                                      quor_base::fs::Size | quor_base::fs::Mtime | quor_base::fs::Ctime |
                                      quor_base::fs::Mode;
  friend bool operator==(const ImmutableFileSnapshot& a, const ImmutableFileSnapshot& b) {
    return quor_base::fs::same(a.stat, b.stat, kFields);
  }
};

// What is held while a committed output file is read: the open root, the
// open file and the names that lead to it again.
struct OpenedWorkspaceOutput {
  quor_base::fs::UniqueFd root;
  quor_base::fs::UniqueFd file;
  Bytes job_sha256;
  Bytes set_sha256;
  Bytes file_name;
};

std::expected<Bytes, WorkspaceInputError> read_workspace_input_bounded(ByteView root, ByteView reference,
                                                                       std::uint64_t limit);

// Reads an open regular file: its fstat size above the limit (or a limit of
// 2^64 - 1) is LimitExceeded before reading; the read itself stops at
// limit + 1 bytes, which also catches a file that grew.
std::expected<Bytes, WorkspaceInputError> read_open_regular_file_bounded(int fd, std::uint32_t mode,
                                                                         std::uint64_t size, std::uint64_t limit);

// Opens outputs/<job>/<set>/<file> again from the kept root.
std::expected<quor_base::fs::UniqueFd, WorkspaceInputError> reopen_workspace_output(
    const OpenedWorkspaceOutput& opened);

}  // namespace quor_local_runner::runtime
