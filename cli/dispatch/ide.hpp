#pragma once
// The desktop IDE launcher receipt and the bounded input reader of the
// workspace requests.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/value.hpp"
#include "cli/dispatch/engine_run.hpp"

namespace quor_cli::dispatch {

enum class IdeLaunchStatus : std::uint8_t { Spawned, Unavailable, Failed };
enum class IdeLaunchResolution : std::uint8_t { Sibling, Path, Unresolved };

struct IdeLauncherReceipt {
  IdeLaunchStatus status = IdeLaunchStatus::Failed;
  std::optional<std::int64_t> pid;
  std::string project;
  IdeLaunchResolution resolution = IdeLaunchResolution::Unresolved;
  std::string executable;
  std::optional<std::string> error;

  std::string json_text() const;  // indented, no final newline
  std::string summary() const;    // one line, no newline
};

// The receipt of ide init: the published project and its seven files in
// ascending byte order.
struct ProjectInitReceipt {
  std::string path;
  std::vector<std::string> files;
  std::string json_text() const;  // indented, no final newline
};
std::expected<ProjectInitReceipt, std::string> create_ide_project(std::string_view parent, std::string_view name);
// The project directory name derived from a display name.
std::expected<std::string, std::string> ide_project_slug(std::string_view name);
bool is_reserved_device_name(std::string_view slug);
// A run spec's targets from a caller: an array of at most 128
// strings, each at most 8192 bytes and without NUL.
inline constexpr std::size_t kRunSpecTargetsMax = 128;
inline constexpr std::size_t kRunSpecTargetMaxBytes = 8192;
bool json_is_bounded_string_array(const quor_json::Value& v);

// Never fails: every problem is a receipt with its message.
IdeLauncherReceipt launch_desktop_ide(std::string_view project);

// "-" (as a path) is standard input; a file must be regular; more than
// limit bytes fail with "input exceeds <limit> bytes".
std::expected<quor_base::Bytes, std::string> read_bounded_input(const Context& ctx, std::string_view path,
                                                                std::uint64_t limit);

}  // namespace quor_cli::dispatch
