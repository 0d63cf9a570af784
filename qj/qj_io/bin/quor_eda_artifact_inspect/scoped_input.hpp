#pragma once
// Reading files under the workspace root (the current directory) so that a
// concurrently changing tree is caught: the path is checked as text, every
// directory on the way is opened relative to its already opened parent
// without following links, the file is read through the descriptor that was
// checked, and afterwards the file, its parents and the root are opened
// again from scratch and compared field by field with what was recorded.
// Also the plain path reader of the commands without a workspace root.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"

namespace quor_eda_artifact_inspect {

// Eleven fields of an open file's metadata; equal only when all are.
struct ScopedSnapshot {
  std::uint64_t dev = 0, ino = 0, nlink = 0;
  std::uint32_t mode = 0, uid = 0, gid = 0;
  std::int64_t size = 0, mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
  friend bool operator==(const ScopedSnapshot&, const ScopedSnapshot&) = default;
};

struct ScopedRoot {
  std::string path = ".";
  quor_base::fs::UniqueFd fd;
  ScopedSnapshot snapshot;

  static CommandResult<ScopedRoot> open();
};

struct ScopedAncestor {
  std::string name;
  quor_base::fs::UniqueFd fd;
  ScopedSnapshot snapshot;
};

struct ScopedInput {
  std::vector<ScopedAncestor> ancestors;
  std::string file_name;
  ScopedSnapshot snapshot;
  quor_base::fs::UniqueFd fd;

  static CommandResult<ScopedInput> open_validated(int root_fd, const std::vector<std::string>& components);
  CommandResult<quor_base::Bytes> read_bytes(std::uint64_t cap) const;
  CommandResult<void> verify(const ScopedRoot& root) const;
  CommandResult<quor_base::fs::UniqueFd> reopen_parent_verified(const ScopedRoot& root) const;
  CommandResult<void> verify_transaction_fence(const ScopedRoot& root) const;
};

inline constexpr std::size_t kMaxScopedPathBytes = 4096;
inline constexpr std::size_t kMaxScopedComponents = 64;
inline constexpr std::size_t kMaxScopedComponentBytes = 255;

CommandResult<std::vector<std::string>> validate_scoped_input_path(quor_base::ByteView path);
CommandResult<ScopedSnapshot> snapshot_of(int fd);

// Plain path reader: lstat type and size checks, then a bounded read.
CommandResult<quor_base::Bytes> read_regular_file(quor_base::ByteView path, std::uint64_t cap, std::string_view label);

}  // namespace quor_eda_artifact_inspect
