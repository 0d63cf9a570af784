#pragma once
// Access to the files of an installed release. A trusted file is reached
// only through its canonical path (no symbolic link anywhere on it), lives
// in a directory that no other user can change, and is read through the very
// descriptor whose identity was checked, so the bytes in memory are the
// bytes that were judged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"
#include "cli/release/release_error.hpp"

namespace quor_cli::release {

// A file's identity as its status reports it; group and access time are
// never compared.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0, size = 0, link_count = 0;
  std::int64_t mtime = 0, mtime_nsec = 0, ctime = 0, ctime_nsec = 0;
  std::uint32_t mode = 0, owner_uid = 0;

  static FileIdentity of(const quor_base::fs::FileStat& st);
  bool operator==(const FileIdentity&) const = default;
};
inline bool identity_matches(const FileIdentity& a, const FileIdentity& b) { return a == b; }

struct TrustedReleaseFile {
  std::string path;
  quor_base::Bytes contents;
  FileIdentity identity;
  quor_base::fs::UniqueFd descriptor;  // read-only, close-on-exec; closed with the record
};

// Path helpers shared by the release code. Components drop repeated
// separators and interior "." pieces; the root is its own component "/".
std::vector<std::string_view> path_components(std::string_view path);
bool same_components(std::string_view a, std::string_view b);
// The parent directory (nothing for "/" or a single relative component).
std::optional<std::string> parent_path(std::string_view path);
// The last normal component (nothing for "/", "..", or an empty path).
std::optional<std::string_view> file_name(std::string_view path);
std::string join_path(std::string_view dir, std::string_view rel);
// realpath(3): every link, "." and ".." resolved; the system error passes.
ReleaseResult<std::string> canonicalize(std::string_view path);

ReleaseResult<void> require_canonical_regular_file(std::string_view path, std::string_view label);
ReleaseResult<void> require_canonical_directory(std::string_view path, std::string_view label);
ReleaseResult<void> require_trusted_parent(std::string_view path, std::uint32_t owner, std::string_view label);
ReleaseResult<TrustedReleaseFile> read_trusted_release_file(std::string_view path, std::uint64_t limit,
                                                            std::uint32_t owner, std::string_view label);
ReleaseResult<std::string> release_file_digest_hex(std::string_view path, std::string_view label);
std::string release_digest_hex(quor_base::ByteView bytes);
ReleaseResult<void> recheck_trusted_release_file(const TrustedReleaseFile& file, std::string_view label);
ReleaseResult<void> rewind_trusted_release_file(const TrustedReleaseFile& file);

}  // namespace quor_cli::release
