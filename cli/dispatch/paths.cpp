#include "cli/dispatch/paths.hpp"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/err/error.hpp"
#include "base/text/text.hpp"
#include "cli/runner/launch_types.hpp"
#include "cli/runner/pinned_project.hpp"

namespace quor_cli::dispatch {

namespace {

using Kind = PathComponent::Kind;

std::string cat(std::string_view a, std::string_view b) {
  std::string s(a);
  s += b;
  return s;
}


// Metadata of the entry itself, a final link not followed.
std::expected<struct stat, int> lstat_path(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(errno);
  return st;
}

std::vector<std::string_view> split_on_slash(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
}

bool all_normal(const std::vector<PathComponent>& components) {
  for (const auto& c : components)
    if (c.kind != Kind::Normal) return false;
  return true;
}

bool pieces_normal(std::string_view text) {
  for (auto piece : split_on_slash(text))
    if (piece.empty() || piece == "." || piece == "..") return false;
  return true;
}

// The component-wise prefix test of two canonical paths.
bool below(std::string_view path, std::string_view root) {
  auto p = path_components(path);
  auto r = path_components(root);
  if (r.size() > p.size()) return false;
  for (std::size_t i = 0; i < r.size(); ++i)
    if (p[i].kind != r[i].kind || p[i].text != r[i].text) return false;
  return true;
}

}  // namespace

std::string path_text_lossy(std::string_view path) { return quor_base::text::lossy_utf8(path); }

std::vector<std::string> paths_text_lossy(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const auto& p : paths) out.push_back(path_text_lossy(p));
  return out;
}

std::vector<PathComponent> path_components(std::string_view path) {
  std::vector<PathComponent> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    out.push_back({Kind::Root, path.substr(0, 1)});
    i = 1;
  }
  bool first = true;
  while (i <= path.size()) {
    std::size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view piece = path.substr(i, slash - i);
    if (piece.empty()) {
      // repeated or trailing separator
    } else if (piece == ".") {
      if (first && out.empty()) out.push_back({Kind::CurDir, piece});
    } else if (piece == "..") {
      out.push_back({Kind::ParentDir, piece});
    } else {
      out.push_back({Kind::Normal, piece});
    }
    first = false;
    i = slash + 1;
  }
  return out;
}

bool is_stdin_path(std::string_view path) {
  auto c = path_components(path);
  return c.size() == 1 && c[0].kind == Kind::Normal && c[0].text == "-";
}

bool has_control_character(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // U+0080..U+009F are encoded as C2 80..C2 9F.
    if (b == 0xC2 && i + 1 < s.size()) {
      auto n = static_cast<unsigned char>(s[i + 1]);
      if (n >= 0x80 && n <= 0x9F) return true;
    }
  }
  return false;
}

bool is_lower_hex_digits(std::string_view text, std::size_t count) {
  if (text.size() != count) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::expected<std::string, std::string> validate_schematic_path(std::string_view path, std::string_view label) {
  const std::string head = cat("rtl schematic ", label);
  auto fail = [&](std::string_view ending) { return std::unexpected(cat(head, ending)); };
  if (!quor_base::text::valid_utf8(path)) return fail(" must be valid UTF-8");
  if (path.empty() || path.size() > kSchematicPathMaxBytes) return fail(" must contain 1 to 4096 bytes");
  if (path[0] == '-') return fail(" must not start with '-' or contain control bytes");
  for (char ch : path) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F) return fail(" must not start with '-' or contain control bytes");
  }
  std::size_t normal = 0;
  for (const auto& c : path_components(path)) {
    switch (c.kind) {
      case Kind::CurDir: continue;
      case Kind::Root:
      case Kind::ParentDir: return fail(" must be relative to the selected project and cannot contain '..'");
      case Kind::Normal: break;
    }
    if (!quor_base::text::valid_utf8(c.text)) return fail(" must be valid UTF-8");
    if (c.text.size() > kSchematicComponentMaxBytes) return fail(" components must not exceed 255 bytes");
    ++normal;
  }
  if (normal < 1 || normal > kSchematicMaxComponents) return fail(" must contain 1 to 128 path components");
  return std::string(path);
}

std::expected<std::string, std::string> validate_project_relative_path(std::string_view path, std::string_view label) {
  auto fail = [&](std::string_view ending) { return std::unexpected(cat(label, ending)); };
  if (!quor_base::text::valid_utf8(path)) return fail(" path must be valid UTF-8");
  if (path.empty() || path.size() > kProjectRelativeMaxBytes) return fail(" path must contain 1..=4096 UTF-8 bytes");
  if (path[0] == '/') return fail(" path must be project-relative");
  auto pieces = split_on_slash(path);
  if (pieces.size() > kProjectRelativeMaxComponents) return fail(" path must contain at most 64 components");
  for (auto piece : pieces) {
    if (piece.empty() || piece == "." || piece == "..")
      return fail(" path must contain only nonempty normal components");
    if (piece.size() > kProjectRelativeComponentMaxBytes)
      return fail(" path components must not exceed 255 UTF-8 bytes");
    if (piece.find('\0') != std::string_view::npos) return fail(" path must not contain NUL bytes");
  }
  return std::string(path);
}

std::expected<std::string, std::string> validate_portable_project_relative_path(std::string_view path,
                                                                                std::string_view label) {
  auto text = validate_project_relative_path(path, label);
  if (!text) return text;
  bool drive = text->size() >= 2 && (((*text)[0] >= 'A' && (*text)[0] <= 'Z') || ((*text)[0] >= 'a' && (*text)[0] <= 'z')) &&
               (*text)[1] == ':';
  if (text->find('\\') != std::string::npos || drive)
    return std::unexpected(cat(label, " path must use portable project-relative syntax"));
  if (has_control_character(*text)) return std::unexpected(cat(label, " path must not contain control characters"));
  return text;
}

std::expected<std::string, std::string> pin_project(std::string_view path, const ProjectRuleTexts& texts) {
  if (path.empty() || path[0] != '/') return std::unexpected(std::string(texts.must_be_absolute));
  std::string typed(path);
  auto st = lstat_path(typed);
  if (!st) return std::unexpected(cat(texts.cannot_inspect, quor_base::os_error_text(st.error())));
  if (!S_ISDIR(st->st_mode)) return std::unexpected(std::string(texts.real_directory));
  auto canonical = runner::canonicalize(typed);
  if (!canonical) return std::unexpected(cat(texts.cannot_resolve, canonical.error().text));
  if (!texts.canonical.empty() &&
      (texts.byte_for_byte ? *canonical != typed : !runner::same_path_components(*canonical, typed)))
    return std::unexpected(std::string(texts.canonical));
  return std::move(*canonical);
}

std::expected<std::string, std::string> validate_zodu_project(std::string_view path) {
  static constexpr ProjectRuleTexts kTexts{
      "ZODU project must be absolute", "cannot inspect ZODU project: ", "ZODU project must be a real directory",
      "cannot resolve ZODU project: ", "ZODU project must be canonical and contain no symlink boundary"};
  auto canonical = pin_project(path, kTexts);
  if (!canonical) return canonical;
  if (!quor_base::text::valid_utf8(*canonical)) return std::unexpected(std::string("ZODU project path must be UTF-8"));
  return canonical;
}

std::expected<void, std::string> check_zodu_cursor(std::string_view cursor) {
  constexpr std::string_view kPrefix = "owned-r1-";
  if (cursor.size() == kPrefix.size() + kZoduCursorHexDigits && cursor.starts_with(kPrefix) &&
      is_lower_hex_digits(cursor.substr(kPrefix.size()), kZoduCursorHexDigits))
    return {};
  return std::unexpected(std::string(
      "ZODU export-list-v2 cursor must be an exact owned-r1 key with 64 lowercase hexadecimal digits"));
}

std::expected<std::string, std::string> validate_labs_descriptor(std::string_view project, std::string_view descriptor) {
  static constexpr ProjectRuleTexts kTexts{"Labs validation project must be absolute",
                                           "cannot inspect Labs validation project: ",
                                           "Labs validation project must be a real directory",
                                           "cannot resolve Labs validation project: ", ""};
  auto root = pin_project(project, kTexts);
  if (!root) return root;
  if (!quor_base::text::valid_utf8(descriptor)) return std::unexpected(std::string("Labs descriptor path must be UTF-8"));
  auto components = path_components(descriptor);
  if (descriptor.empty() || descriptor.size() > kLabsDescriptorMaxPathBytes || components.empty() ||
      !all_normal(components))
    return std::unexpected(std::string("Labs descriptor must be a bounded workspace-relative path without traversal"));
  std::string_view name = components.back().text;
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.substr(dot + 1) != "json")
    return std::unexpected(std::string("Labs descriptor must use the .json extension"));
  std::string joined = *root;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += descriptor;
  auto st = lstat_path(joined);
  if (!st) return std::unexpected(cat("cannot inspect Labs descriptor: ", quor_base::os_error_text(st.error())));
  if (!S_ISREG(st->st_mode)) return std::unexpected(std::string("Labs descriptor must be a real regular file"));
  if (static_cast<std::uint64_t>(st->st_size) > kLabsDescriptorMaxBytes)
    return std::unexpected(std::string("Labs descriptor exceeds the 1048576-byte limit"));
  auto canonical = runner::canonicalize(joined);
  if (!canonical) return std::unexpected(cat("cannot resolve Labs descriptor: ", canonical.error().text));
  if (!runner::same_path_components(*canonical, joined) || !below(*canonical, *root))
    return std::unexpected(std::string("Labs descriptor path contains a symlink boundary"));
  if (!quor_base::text::valid_utf8(*canonical)) return std::unexpected(std::string("Labs descriptor path must be UTF-8"));
  return std::move(*canonical);
}

namespace {

std::expected<std::string, std::string> normalized_relative(std::string_view path, std::string_view label,
                                                            std::string_view message) {
  if (!all_normal(path_components(path))) return std::unexpected(std::string(message));
  auto text = validate_schematic_path(path, label);
  if (!text) return text;
  if (!pieces_normal(*text)) return std::unexpected(std::string(message));
  return text;
}

}  // namespace

std::expected<std::string, std::string> validate_rodero_companion(std::string_view path) {
  return normalized_relative(path, "companion RTL source",
                             "Rodero companion source must be a normalized project-relative path");
}

std::expected<std::string, std::string> validate_roofline_trace_path(std::string_view path) {
  return normalized_relative(path, "roofline trace", "Rodero roofline trace must be a normalized project-relative path");
}

std::expected<void, std::string> check_qj_numerical_input(std::string_view input) {
  bool ok = input.size() <= kQjInputMaxBytes && pieces_normal(input) && !has_control_character(input) &&
            input.find_first_of("#%:?\\") == std::string_view::npos;
  if (ok) return {};
  return std::unexpected(std::string("QJ numerical input must be a file below workspace inputs/"));
}

}  // namespace quor_cli::dispatch
