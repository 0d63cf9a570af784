#pragma once
// A required sibling never runs from its path: its bytes are copied once
// into an anonymous in-memory file, hashed on the way, sealed against any
// change and executed through /proc/self/fd/N. The file on disk stays open
// beside the copy so that it can be proved unchanged before and after a run.
#include <cstdint>
#include <expected>
#include <string_view>

#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "cli/runner/child_run.hpp"
#include "cli/runner/launch_types.hpp"

namespace quor_cli::runner {

inline constexpr std::uint64_t kSiblingMaxBytes = 268435456;  // 256 MiB, inclusive
inline constexpr std::size_t kSnapshotChunkBytes = 65536;
inline constexpr const char* kSnapshotName = "quor-required-sibling";
inline constexpr unsigned kSnapshotMode = 0500;

inline constexpr std::string_view kSiblingChangedDuringExecution =
    "required packaged local engine sibling changed during execution";
inline constexpr std::string_view kSiblingChangedWhileSnapshotting =
    "required packaged local engine sibling changed while snapshotting";
inline constexpr std::string_view kSiblingChangedWhileHashing =
    "required packaged local engine sibling changed while hashing";
inline constexpr std::string_view kSiblingExceedsLimit = "required packaged local engine sibling exceeds its byte limit";
inline constexpr std::string_view kSnapshotInvalid = "sealed required sibling executable snapshot is invalid";
inline constexpr std::string_view kSnapshotNotImmutable = "sealed required sibling executable snapshot is not immutable";
inline constexpr std::string_view kSnapshotDigestMismatch = "sealed required sibling executable snapshot digest mismatch";
inline constexpr std::string_view kWriteWholeBuffer = "failed to write whole buffer";

// Copies, hashes and seals the sibling whose status was read at resolution.
std::expected<ResolvedEngine, LaunchFailure> seal_required_sibling(const Bytes& sibling_path, std::string_view program,
                                                                   const quor_base::fs::FileStat& resolution_status);

// Nothing when the engine has no snapshot; otherwise proves that the path,
// the kept descriptor and the snapshot all still hold the sealed bytes.
std::expected<void, IoError> verify_sibling_unchanged(const ResolvedEngine& engine);

std::expected<quor_base::hash::Digest, IoError> hash_executable_descriptor(int fd, std::uint64_t size);
std::expected<void, IoError> verify_sealed_snapshot(int fd, std::uint64_t size, const quor_base::hash::Digest& digest);

}  // namespace quor_cli::runner
