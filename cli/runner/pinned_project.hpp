#pragma once
// A project directory pinned for the whole of an engine run: the path must
// already be absolute and canonical, it is opened one component at a time
// without following any link, and after the run the same path must still
// lead to the same directory.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"
#include "cli/runner/child_run.hpp"

namespace quor_cli::runner {

inline constexpr std::string_view kPhysicalProjectMustBeAbsolute = "Physical routed LayoutIR project must be absolute";
inline constexpr std::string_view kPhysicalProjectMustBeCanonical = "Physical routed LayoutIR project must be canonical";
inline constexpr std::string_view kInvalidProjectPathSegment = "invalid project path segment";

inline constexpr std::string_view kGdsStoreLabel = "EDA GDS artifact store";

// Opens an absolute path from "/" one component at a time (directory,
// no-follow, close-on-exec); the descriptor of the last component.
std::expected<quor_base::fs::UniqueFd, IoError> open_physical_project_dir(std::string_view path);

struct PinnedProject {
  Bytes path;
  std::string label;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  quor_base::fs::UniqueFd descriptor;
};

std::expected<PinnedProject, IoError> open_project_directory(std::string_view path, std::string_view label);
// Fails with "<label> project changed during execution" on any difference.
std::expected<void, IoError> verify_project_unchanged(const PinnedProject& pinned);

// realpath(3) of the text: every link, "." and ".." resolved.
std::expected<Bytes, IoError> canonicalize(std::string_view path);

}  // namespace quor_cli::runner
