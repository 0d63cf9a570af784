#pragma once
// Descriptor-relative file access. Every open is close-on-exec and refuses to
// follow a symbolic link in the name it is given; paths are walked one
// segment at a time from an already open directory, so a link swapped in
// between two steps is never followed. Publication never replaces: a second
// writer of the same name either finds identical bytes (success) or a
// conflict.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"

namespace quor_base::fs {

// Failure of a file operation: an OS error number, or one of two refusals
// made before or instead of a system call.
enum class FsFault : std::uint8_t {
  Os,                  // os_error holds the errno value
  InvalidPathSegment,  // "invalid path segment": a name the system cannot take (NUL byte)
  NotAFile,            // "not a file": the name opened is not a regular file
};

struct FsError {
  FsFault fault = FsFault::Os;
  int os_error = 0;

  static FsError os(int err) { return FsError{FsFault::Os, err}; }
  static FsError invalid_path_segment() { return FsError{FsFault::InvalidPathSegment, 0}; }
  static FsError not_a_file() { return FsError{FsFault::NotAFile, 0}; }
  // os_error_text for OS errors, else the fixed text of the refusal.
  std::string text() const;
  friend bool operator==(const FsError&, const FsError&) = default;
};

// An owned descriptor; closes on destruction. Descriptors made by this module
// always carry O_CLOEXEC.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the held descriptor (errors ignored) and takes `fd`.
  void reset(int fd = -1);
  // Closes and reports the close error (0 when fine or nothing held).
  int close();

 private:
  int fd_ = -1;
};

// A full fstat snapshot. Each user compares only the fields it names.
struct FileStat {
  std::uint64_t dev = 0, ino = 0, nlink = 0, size = 0;
  std::uint32_t mode = 0, uid = 0, gid = 0;
  std::int64_t mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;

  bool is_regular() const;
  bool is_directory() const;
  bool is_symlink() const;
};

enum StatField : unsigned {
  Dev = 1,
  Ino = 2,
  Mode = 4,
  Nlink = 8,
  Uid = 16,
  Gid = 32,
  Size = 64,
  Mtime = 128,
  Ctime = 256,
};
inline constexpr unsigned kAllStatFields = Dev | Ino | Mode | Nlink | Uid | Gid | Size | Mtime | Ctime;

// Equal in every field named by `fields` (a mask of StatField); times compare
// seconds and nanoseconds.
bool same(const FileStat& a, const FileStat& b, unsigned fields);

std::expected<FileStat, FsError> stat_fd(int fd);
// fstatat without following a link in the last component.
std::expected<FileStat, FsError> lstat_at(int dirfd, std::string_view name);

// A directory given by path (absolute, or relative to the current directory);
// a symbolic link as the last component is refused (O_NOFOLLOW).
std::expected<UniqueFd, FsError> open_dir_path_nofollow(ByteView path);

// O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC relative to dirfd.
// A name with a NUL byte: "invalid path segment".
std::expected<UniqueFd, FsError> open_dir_at(int dirfd, std::string_view name);

// O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC relative to dirfd, then fstat.
// Not a regular file: "not a file" (closed again). The non-blocking open
// keeps a FIFO or device under the name from hanging the call.
std::expected<std::pair<UniqueFd, FileStat>, FsError> open_regular_at(int dirfd, std::string_view name);

// The names the job runtime uses for the same two opens.
inline std::expected<UniqueFd, FsError> open_directory_at(int dirfd, std::string_view name) {
  return open_dir_at(dirfd, name);
}
inline std::expected<std::pair<UniqueFd, FileStat>, FsError> open_regular_file_at(int dirfd,
                                                                                 std::string_view name) {
  return open_regular_at(dirfd, name);
}

// O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC; an existing name is EEXIST.
std::expected<UniqueFd, FsError> create_exclusive_at(int dirfd, std::string_view name, mode_t mode = 0600);

// mkdirat (EEXIST accepted), then open_dir_at; an existing non-directory or
// symbolic link under the name fails in the open. `created` (optional) tells
// whether this call made the directory.
std::expected<UniqueFd, FsError> mkdir_open_at(int dirfd, std::string_view name, mode_t mode,
                                              bool* created = nullptr);

// fsync, retried on EINTR. A directory descriptor flushes its entries.
std::expected<void, FsError> fsync_fd(int fd);

// Writes the whole buffer to fd (EINTR and short writes retried).
std::expected<void, FsError> write_all_fd(int fd, ByteView bytes);

// A directory held open together with the identity it had when opened, so a
// later look-up of the same path can prove it still names this directory.
struct PinnedDir {
  UniqueFd fd;
  std::uint64_t dev = 0, ino = 0;

  static std::expected<PinnedDir, FsError> open(ByteView path);
  static std::expected<PinnedDir, FsError> open_at(int dirfd, std::string_view name);
  // The path opens (no-follow) to a directory with the same device and inode.
  bool still_named_by(ByteView path) const;
};

// Temporary names next to a target: "." + target + "." + pid + "." + seq + ".tmp".
// The sequence is process-wide, so two namers never hand out the same name.
class TempNamer {
 public:
  std::string next(std::string_view target);
};

enum class Published : std::uint8_t { New, Identical };

struct PublishFault {
  enum class Kind : std::uint8_t {
    Io,          // a system call failed (os_error)
    Conflict,    // the name holds different bytes (or more than the readback limit)
    NotRegular,  // the name exists but is not a regular file (link, directory, FIFO...)
  };
  Kind kind = Kind::Io;
  int os_error = 0;
  friend bool operator==(const PublishFault&, const PublishFault&) = default;
};

// Writes bytes to a fresh temporary file next to `name` (mode, O_EXCL), syncs
// it, links it under `name` without replacing, removes the temporary name
// and syncs the directory. If `name` already exists its content is read back
// (at most readback_limit + 1 bytes): identical bytes are Published::Identical,
// anything else Conflict.
std::expected<Published, PublishFault> publish_link_no_replace(int dirfd, std::string_view name, ByteView bytes,
                                                               TempNamer& namer, std::uint64_t readback_limit,
                                                               mode_t mode = 0600);

// renameat2(RENAME_NOREPLACE); an existing target is EEXIST. A file system
// without no-replace renames reports its own error (EINVAL or ENOSYS).
std::expected<void, FsError> rename_no_replace_at(int from_dir, std::string_view from, int to_dir,
                                                  std::string_view to);
inline std::expected<void, FsError> rename_no_replace_at(int dirfd, std::string_view from, std::string_view to) {
  return rename_no_replace_at(dirfd, from, dirfd, to);
}

// Every entry except "." and "..", sorted by bytes. Reads through a duplicate
// of dirfd rewound to the start, so dirfd itself stays usable. More than
// max_entries entries: E2BIG.
inline constexpr std::size_t kDefaultMaxDirEntries = 1u << 20;
std::expected<std::vector<Bytes>, FsError> list_dir_fd(int dirfd, std::size_t max_entries = kDefaultMaxDirEntries);

// One name for a file or directory that is safe on every common system:
// 1..255 bytes of [A-Za-z0-9._-], not "." or "..", not ending in ".", and
// not a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9 in any case;
// only whole segments: con.txt and COM0 pass).
inline constexpr std::size_t kMaxPortableSegmentBytes = 255;
bool portable_path_segment(std::string_view segment);

// Removes `name` below dirfd with everything under it, never following a
// symbolic link (a link is removed as a link). ENOENT counts as done.
std::expected<void, FsError> remove_tree_at(int dirfd, std::string_view name);

// A private directory (0700) that is removed with its tree on destruction.
class ScratchDir {
 public:
  // Below `parent`, or below TMPDIR (default /tmp) when parent is empty.
  static std::expected<ScratchDir, FsError> create(ByteView parent = {});
  ScratchDir(ScratchDir&&) noexcept;
  ScratchDir& operator=(ScratchDir&&) noexcept;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const Bytes& path() const { return path_; }
  int fd() const { return dir_.get(); }

 private:
  ScratchDir() = default;
  void remove();
  Bytes path_;
  UniqueFd parent_;
  std::string name_;
  UniqueFd dir_;
};

// An anonymous in-memory copy that nobody can change any more (write, grow,
// shrink and further seals are sealed). Executable or loadable through
// proc_path() while the descriptor is open.
struct SealedMemfd {
  UniqueFd fd;
  std::uint64_t size = 0;
  std::string proc_path() const;  // "/proc/self/fd/N"
};
// Copies everything readable from fd (from its current offset) into a sealed
// memfd. More than max_bytes bytes: EFBIG.
std::expected<SealedMemfd, FsError> sealed_copy(int fd, std::uint64_t max_bytes);

}  // namespace quor_base::fs
