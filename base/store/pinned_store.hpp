#pragma once
// The descriptor-chain variant of the workspace store kit: every store
// directory is held open by descriptor from the moment the store is opened,
// identified by device and inode, reached only relative to its pinned
// parent and never through a link, and the whole chain is re-opened from the
// workspace path and compared before each operation (the boundary check).
// Store files are read twice and compared, and published through a
// temporary file and a rename that never replaces. The family keeps its
// manifest, validation and wording; faults here name the failed action and
// path.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"

namespace quor_base::store {

struct PinnedFault {
  enum class Kind : std::uint8_t {
    Io,                   // action + path + os_error (0: a write that stored nothing)
    Symlink,              // path is a symbolic link
    NonDirectory,         // path is not a directory
    NonRegularFile,       // path is not a regular file
    UnsafeMetadata,       // a store file with other than one link, or a set-id bit
    TooLarge,             // a file above `limit`
    IdentityChanged,      // a pinned directory no longer is what `path` names
    ChangedDuringRead,    // a store file changed while it was read
    ChangedAcrossReopen,  // two complete reads of a store file differ
    TempNamesExhausted,   // every temporary name of a publication was taken
    EmbeddedNul,          // a path with a NUL byte
    HeldMismatch,         // a caller-held descriptor is not the named workspace
  };
  Kind kind = Kind::Io;
  std::string_view action;
  Bytes path;
  int os_error = 0;
  std::uint64_t limit = 0;
};

template <class T>
using PinnedResult = std::expected<T, PinnedFault>;

// An open directory shared by every holder, with its identity from fstat.
struct PinnedDirectory {
  std::shared_ptr<fs::UniqueFd> fd;
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  int get() const { return fd ? fd->get() : -1; }
};

// What a store file looked like when it was read.
struct StoreFileSnapshot {
  std::uint64_t dev = 0, ino = 0, nlink = 0, size = 0;
  std::int64_t mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
  std::uint32_t mode = 0, uid = 0, gid = 0;
  friend bool operator==(const StoreFileSnapshot&, const StoreFileSnapshot&) = default;
};

Bytes join_path(ByteView dir, std::string_view name);

// O_RDONLY|O_NONBLOCK|O_DIRECTORY|O_NOFOLLOW|O_CLOEXEC relative to dirfd
// (AT_FDCWD for a path). ENOTDIR: NonDirectory; ELOOP: Symlink.
PinnedResult<fs::UniqueFd> open_directory_at(int dirfd, ByteView name, ByteView path);
PinnedResult<std::pair<std::uint64_t, std::uint64_t>> directory_identity(int fd, ByteView path);
PinnedResult<PinnedDirectory> open_pinned_directory_path(ByteView path);
// mkdirat (EEXIST accepted), open, identity, then fsync of the parent.
PinnedResult<std::pair<Bytes, PinnedDirectory>> ensure_pinned_child_directory(const PinnedDirectory& parent,
                                                                             ByteView parent_path,
                                                                             std::string_view name, mode_t mode);
PinnedResult<fs::UniqueFd> reopen_pinned_child_directory(int parent_fd, ByteView child_path, std::string_view name,
                                                         std::uint64_t dev, std::uint64_t ino);

PinnedResult<StoreFileSnapshot> store_file_snapshot(int fd, ByteView path, std::uint64_t limit);
// One guarded read: snapshot, at most limit + 1 bytes, snapshot again.
PinnedResult<std::pair<StoreFileSnapshot, Bytes>> read_store_file_once_at(int dirfd, std::string_view name,
                                                                          ByteView path, std::uint64_t limit);
// Two guarded reads, each opening the file anew; both must agree.
PinnedResult<Bytes> read_store_file_at_exact(int dirfd, std::string_view name, ByteView path, std::uint64_t limit);
// Nothing when published now; the bytes already under the name otherwise
// (read exactly, not compared). The new file's bytes are read back exactly;
// different bytes are reported as `collision` by the caller's wording, so
// they are returned as an already-present value with `collided` set.
struct Publication {
  bool newly_published = false;
  Bytes existing;          // when already present
  bool readback_differs = false;  // newly published, but the read-back bytes differ
};
PinnedResult<Publication> publish_no_replace_at(int dirfd, std::string_view name, ByteView path, ByteView bytes,
                                                std::uint64_t limit);

class PinnedStore {
 public:
  // The workspace by path: lstat (a link is Symlink, a non-directory
  // NonDirectory), canonicalize, pin, then the chain.
  static PinnedResult<PinnedStore> open(ByteView workspace, std::span<const std::string_view> root,
                                        std::span<const std::string_view> leaves, mode_t mode);
  // The same, taking over a descriptor the caller holds for the workspace;
  // it must be the directory the path names.
  static PinnedResult<PinnedStore> open_from_held(ByteView workspace, fs::UniqueFd held,
                                                  std::span<const std::string_view> root,
                                                  std::span<const std::string_view> leaves, mode_t mode);

  // Re-opens the workspace path and every pinned directory below it and
  // compares identities; creates nothing.
  PinnedResult<void> verify_boundary() const;

  const Bytes& workspace_path() const { return workspace_path_; }
  const Bytes& root_path() const { return chain_paths_.back(); }
  const Bytes& leaf_path(std::size_t i) const { return leaf_paths_[i]; }
  int leaf_fd(std::size_t i) const { return leaves_[i].get(); }

 private:
  static PinnedResult<PinnedStore> build(Bytes workspace_path, PinnedDirectory workspace,
                                         std::span<const std::string_view> root,
                                         std::span<const std::string_view> leaves, mode_t mode);
  Bytes workspace_path_;
  PinnedDirectory workspace_;
  std::vector<std::string> chain_names_, leaf_names_;
  std::vector<Bytes> chain_paths_, leaf_paths_;
  std::vector<PinnedDirectory> chain_, leaves_;
};

}  // namespace quor_base::store
