#pragma once
// File mechanics of the content-addressed workspace stores that each engine
// family keeps below its workspace (".tessavirn/artifacts/<family>/manifests"
// and ".../results"). The family keeps its manifest record, its validation,
// its error enumeration and wording; this kit gives it the directory layout,
// the boundary re-check, bounded no-follow reads and no-replace publication,
// with faults that name the failed action and path so each family can word
// them.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace quor_base::store {

struct StoreFault {
  enum class Kind : std::uint8_t {
    Io,                // action + path + os_error
    Symlink,           // path is a symbolic link
    NonDirectory,      // path is not a directory
    NotRegularFile,    // path is not a regular file
    OutsideWorkspace,  // a directory no longer resolves to where it was opened
    TooLarge,          // a file above the read limit (by size or by reading)
    InvalidName,       // a target without a parent or a usable file name
  };
  Kind kind = Kind::Io;
  std::string_view action;  // Io: fixed words ("create directory", "read file", ...); InvalidName: the reason
  Bytes path;
  int os_error = 0;
};

// A path written as a debug string literal, in double quotes: backslash
// escapes for \t \r \n \0 \\ \", "\u{hex}" for other control characters and
// "\xHH" (upper case) for each byte that is not part of valid UTF-8.
std::string quote_debug(ByteView path);

// realpath: absolute, no symbolic links, no "." or "..".
std::expected<Bytes, StoreFault> canonicalize(ByteView path, std::string_view action);

// lstat-based checks; the fault carries the path as given.
std::expected<void, StoreFault> require_directory(ByteView path);
std::expected<void, StoreFault> require_regular_file(ByteView path);
// True for a regular file, false when nothing is there; a link or another
// kind of file is a fault.
std::expected<bool, StoreFault> path_exists_without_following(ByteView path);

// Creates parent/name (one level, `mode` before the umask; an existing name
// is accepted), requires a real directory there and returns its canonical
// path, which must sit directly in `canonical_parent`.
std::expected<Bytes, StoreFault> ensure_child_directory(ByteView canonical_parent, std::string_view name,
                                                        mode_t mode);

// A regular file, opened no-follow and non-blocking, at most limit + 1 bytes
// read into a buffer reserved at its size; above the limit is TooLarge.
std::expected<Bytes, StoreFault> read_regular_file(ByteView path, std::uint64_t limit);

// Writes a temporary file beside the target (".<name>.<pid>.<seq>.tmp",
// mode 0600, exclusive, synced), links it to the target without replacing
// and removes the temporary name. Returns nothing when the target was
// created now, else the bytes already there (read with `limit`) for the
// caller to compare. The directory is not synced.
std::expected<std::optional<Bytes>, StoreFault> publish_no_replace(ByteView target, ByteView bytes,
                                                                   std::uint64_t limit);

// Milliseconds since the Unix epoch on the system clock; nothing before the
// epoch or beyond 64 bits.
std::optional<std::uint64_t> unix_time_ms();

// The six "manifests + results" stores: a store directory reached by fixed
// segments below the workspace, with two subdirectories. Holds canonical
// paths only (no descriptors); every use re-checks them first.
class PathStore {
 public:
  enum class Dir : std::uint8_t { Manifests, Results };

  // Inspects the workspace (a link is Symlink, a non-directory NonDirectory),
  // canonicalizes it and ensures each root segment, then "manifests" and
  // "results", in that order.
  static std::expected<PathStore, StoreFault> open(ByteView workspace, std::span<const std::string_view> root,
                                                   mode_t dir_mode = 0777);

  // Every directory is still a real directory whose canonical path is the
  // one stored, inside the workspace.
  std::expected<void, StoreFault> recheck() const;

  const Bytes& workspace_root() const { return workspace_root_; }
  const Bytes& store_dir() const { return store_dir_; }
  const Bytes& dir(Dir d) const { return d == Dir::Manifests ? manifests_dir_ : results_dir_; }
  Bytes path_of(Dir d, std::string_view file_name) const { return dir(d) + "/" + std::string(file_name); }

  std::expected<Bytes, StoreFault> read(Dir d, std::string_view file_name, std::uint64_t limit) const;
  std::expected<std::optional<Bytes>, StoreFault> publish(Dir d, std::string_view file_name, ByteView bytes,
                                                          std::uint64_t limit) const;
  // Names "<64 lowercase hex>.json" in byte order; other entries are skipped.
  std::expected<std::vector<std::string>, StoreFault> list_ids(Dir d) const;

  // The fixed words a strict listing reports its I/O faults with.
  struct StrictListing {
    std::string_view open_action;     // the directory cannot be opened
    std::string_view read_action;     // an entry cannot be read from it
    std::string_view inspect_action;  // the type of an entry cannot be taken (path: the entry)
  };
  // After the re-check, every entry of the directory in byte order of its
  // name: a link is Symlink, any other non-regular entry NotRegularFile (both
  // with the entry's path); then a name that is not UTF-8 is InvalidName
  // "name is not UTF-8", a temporary name (".", at least four bytes,
  // ".tmp") is skipped, and any other name but "<64 lowercase hex>.json" is
  // InvalidName "unexpected name". InvalidName carries the bare name.
  std::expected<std::vector<std::string>, StoreFault> list_ids_strict(Dir d, const StrictListing& actions) const;

  // Flushes the directory's entries to the device (Io "sync directory").
  std::expected<void, StoreFault> sync(Dir d) const;

 private:
  Bytes workspace_root_, store_dir_, manifests_dir_, results_dir_;
};

}  // namespace quor_base::store
