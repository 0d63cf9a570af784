#pragma once
// Publishing an engine job's output files as one immutable set:
//   <root>/outputs/<job digest>/<set digest>/<file>...
// Files are written into a private staging directory beside the final
// place, flushed, and the directory is renamed into place without replacing
// anything. A set that already exists with identical names and bytes counts
// as committed; anything else under that name is a conflict and stays as it is.
#include <atomic>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"

namespace quor_local_runner::runtime {

using quor_base::ByteView;
using quor_base::Bytes;

inline constexpr std::size_t kMaxOutputSetFiles = 64;
inline constexpr int kStagingAttempts = 128;
inline constexpr std::string_view kStagingPrefix = ".quor-output.";
inline constexpr std::size_t kOutputCompareChunk = 65536;

// Process-wide staging sequence: one step per attempt to create a staging
// directory, successful or not, so names never repeat within a process.
inline std::atomic<std::uint64_t> staging_sequence{0};

struct ImmutableOutputFile {
  std::string name;
  Bytes bytes;
};

enum class OutputSetCommitError : std::uint8_t {
  InvalidRequest,      // bad digest or name, 0 or more than 64 files, a repeated name; nothing touched
  ExistingSetDiffers,  // the set exists and is not identical; it stays unchanged
  Io,                  // a system call failed
};

std::expected<void, OutputSetCommitError> commit_immutable_output_set(ByteView root, std::string_view job_sha256,
                                                                      std::string_view set_sha256,
                                                                      std::span<const ImmutableOutputFile> files);

// mkdirat 0700 (an existing entry is fine), then a no-follow directory open.
std::expected<quor_base::fs::UniqueFd, OutputSetCommitError> create_and_open_directory(int parent,
                                                                                        std::string_view name);

// ".quor-output.<pid>.<sequence>.tmp", up to 128 attempts past existing names.
std::expected<std::pair<std::string, quor_base::fs::UniqueFd>, OutputSetCommitError> create_staging_directory(
    int job_dir);

// Unlinks every listed name (missing ones are fine), then the directory.
// True only if nothing failed.
bool cleanup_staging(int job_dir, std::string_view staging_name, std::span<const ImmutableOutputFile> files);

// The set directory holds exactly the listed names, each a regular file with
// exactly the listed bytes (compared in 64 KiB chunks).
bool existing_output_set_matches(int job_dir, std::string_view set_sha256,
                                 std::span<const ImmutableOutputFile> files);

}  // namespace quor_local_runner::runtime
