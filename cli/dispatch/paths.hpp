#pragma once
// The path and project rules that commands apply before an engine starts.
// Lexical rules never touch the file system; project rules read metadata
// without following a final link and compare the canonical form with what
// was typed.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor_cli::dispatch {

// Every path handed to an engine goes through this: invalid UTF-8
// sequences become U+FFFD.
std::string path_text_lossy(std::string_view path);
std::vector<std::string> paths_text_lossy(const std::vector<std::string>& paths);

// Standard path splitting: repeated and trailing separators are ignored, a
// "." is kept only as the first component, ".." is a parent component.
struct PathComponent {
  enum class Kind : std::uint8_t { Root, CurDir, ParentDir, Normal };
  Kind kind = Kind::Normal;
  std::string_view text;
};
std::vector<PathComponent> path_components(std::string_view path);
// "-" compared as a path: "-" and "-/" name standard input, "./-" a file.
bool is_stdin_path(std::string_view path);

// U+0000-U+001F or U+007F-U+009F somewhere in valid UTF-8 text.
bool has_control_character(std::string_view utf8);
bool is_lower_hex_digits(std::string_view text, std::size_t count);

inline constexpr std::size_t kSchematicPathMaxBytes = 4096;
inline constexpr std::size_t kSchematicComponentMaxBytes = 255;
inline constexpr std::size_t kSchematicMaxComponents = 128;
// "rtl schematic <label> ..." messages.
std::expected<std::string, std::string> validate_schematic_path(std::string_view path, std::string_view label);

inline constexpr std::size_t kProjectRelativeMaxBytes = 4096;
inline constexpr std::size_t kProjectRelativeMaxComponents = 64;
inline constexpr std::size_t kProjectRelativeComponentMaxBytes = 255;
std::expected<std::string, std::string> validate_project_relative_path(std::string_view path, std::string_view label);
std::expected<std::string, std::string> validate_portable_project_relative_path(std::string_view path,
                                                                                std::string_view label);

// The messages of one command's project pinning.
struct ProjectRuleTexts {
  std::string_view must_be_absolute;
  std::string_view cannot_inspect;  // prefix of the operating-system text
  std::string_view real_directory;
  std::string_view cannot_resolve;  // prefix of the operating-system text
  std::string_view canonical;       // empty: the canonical form is not compared
  // The typed path must equal the canonical form byte for byte, so that a
  // trailing "/" or a "." component is refused too.
  bool byte_for_byte = false;
};
// Absolute, a directory by its own metadata, resolvable and (when asked)
// equal to its canonical form component by component. Returns the
// canonical path bytes; their UTF-8 check is the caller's, because some
// commands check other paths first.
std::expected<std::string, std::string> pin_project(std::string_view path, const ProjectRuleTexts& texts);

std::expected<std::string, std::string> validate_zodu_project(std::string_view path);
inline constexpr std::size_t kZoduCursorHexDigits = 64;
std::expected<void, std::string> check_zodu_cursor(std::string_view cursor);

inline constexpr std::size_t kLabsDescriptorMaxPathBytes = 4096;
inline constexpr std::uint64_t kLabsDescriptorMaxBytes = 1048576;
// The canonical absolute descriptor path.
std::expected<std::string, std::string> validate_labs_descriptor(std::string_view project, std::string_view descriptor);

// The roofline trace and companion source rules of the focused analyzer.
std::expected<std::string, std::string> validate_rodero_companion(std::string_view path);
std::expected<std::string, std::string> validate_roofline_trace_path(std::string_view path);

inline constexpr std::size_t kQjInputMaxBytes = 4096;
std::expected<void, std::string> check_qj_numerical_input(std::string_view input);

}  // namespace quor_cli::dispatch
