#include "cli/api/registry.hpp"

#include "base/embedded.hpp"
#include "cli/api/api_config.hpp"

extern const quor_base::EmbeddedFile kCustomerTools[];
extern const std::size_t kCustomerTools_count;

namespace quor_cli::api {

namespace {

// A word path as one lookup key: each word framed by its length, so no two
// paths share a key whatever bytes their words hold.
void append_word_key(std::string& key, std::string_view word) {
  std::uint64_t n = word.size();
  for (int i = 0; i < 8; ++i) key.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  key.append(word);
}

std::string words_key(std::span<const std::string> words) {
  std::string key;
  for (const auto& w : words) append_word_key(key, w);
  return key;
}

std::string join(std::span<const std::string> words, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out.append(sep);
    out.append(words[i]);
  }
  return out;
}

ToolManifestError error(ToolManifestErrorKind kind, std::string text) { return ToolManifestError{kind, std::move(text), 0}; }

}  // namespace

std::string_view tool_class_word(ToolClass c) { return quor_base::enum_name(c); }

std::string ToolManifestError::display() const {
  switch (kind) {
    case ToolManifestErrorKind::Parse: return "invalid tool manifest: " + text;
    case ToolManifestErrorKind::UnsupportedSchemaVersion:
      return "unsupported tool manifest schemaVersion: " + std::to_string(schema_version);
    case ToolManifestErrorKind::InvalidEntry: return "invalid tool manifest entry: " + text;
    case ToolManifestErrorKind::DuplicateToolName: return "duplicate tool name: " + text;
    case ToolManifestErrorKind::DuplicateCliPath: return "duplicate CLI path: " + text;
    case ToolManifestErrorKind::MissingLocalExtendedProfile: return "tool is missing local_extended profile: " + text;
  }
  return text;
}

bool is_same_origin_rooted_path(std::string_view path) {
  if (path.empty() || path[0] != '/' || path.starts_with("//")) return false;
  if (path.find("://") != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto b = static_cast<unsigned char>(path[i]);
    if (b < 0x20 || b == 0x7F) return false;
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (b == 0xC2 && i + 1 < path.size()) {
      auto n = static_cast<unsigned char>(path[i + 1]);
      if (n >= 0x80 && n <= 0x9F) return false;
    }
  }
  return true;
}

const CommandEntry* ToolRegistry::find_by_name(std::string_view name) const {
  auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : &tools_[it->second];
}

const CommandEntry* ToolRegistry::find_by_cli_words(std::span<const std::string> words) const {
  auto it = by_words_.find(words_key(words));
  return it == by_words_.end() ? nullptr : &tools_[it->second];
}

const CommandEntry* ToolRegistry::find_longest_cli_prefix(std::span<const std::string> words) const {
  // The keys of all prefixes are built in one pass; then one lookup per
  // word, longest first.
  std::vector<std::size_t> ends;
  std::string key;
  for (const auto& w : words) {
    append_word_key(key, w);
    ends.push_back(key.size());
  }
  for (std::size_t n = words.size(); n > 0; --n) {
    auto it = by_words_.find(key.substr(0, ends[n - 1]));
    if (it != by_words_.end()) return &tools_[it->second];
  }
  return nullptr;
}

std::expected<void, ToolManifestError> ToolRegistry::require_action_classes() const {
  std::vector<std::string> names;
  for (const auto& t : tools_)
    if (t.tool_class != ToolClass::Action) names.push_back(t.name);
  if (names.empty()) return {};
  return std::unexpected(error(ToolManifestErrorKind::InvalidEntry, "kb/internal tools are forbidden: " + join(names, ", ")));
}

quor_json::Result<ToolManifest> ToolManifest::from_json_bytes(quor_base::ByteView bytes) {
  return quor_json::read<ToolManifest>(bytes);
}

std::expected<ToolRegistry, ToolManifestError> ToolManifest::load(quor_base::ByteView bytes) {
  auto manifest = from_json_bytes(bytes);
  if (!manifest) return std::unexpected(error(ToolManifestErrorKind::Parse, manifest.error().describe()));
  if (manifest->schema_version != 1) {
    ToolManifestError e{ToolManifestErrorKind::UnsupportedSchemaVersion, {}, manifest->schema_version};
    return std::unexpected(std::move(e));
  }
  ToolRegistry r;
  r.tools_ = std::move(manifest->tools);
  for (std::size_t i = 0; i < r.tools_.size(); ++i) {
    const CommandEntry& t = r.tools_[i];
    if (!non_empty_trimmed(t.name) || t.cli.empty()) return std::unexpected(error(ToolManifestErrorKind::InvalidEntry, t.name));
    if (!r.by_name_.emplace(t.name, i).second)
      return std::unexpected(error(ToolManifestErrorKind::DuplicateToolName, t.name));
    if (!r.by_words_.emplace(words_key(t.cli), i).second)
      return std::unexpected(error(ToolManifestErrorKind::DuplicateCliPath, join(t.cli, " ")));
    bool local_extended = false;
    for (const auto& p : t.profiles) local_extended = local_extended || p == "local_extended";
    if (!local_extended) return std::unexpected(error(ToolManifestErrorKind::MissingLocalExtendedProfile, t.name));
    bool route_ok = is_same_origin_rooted_path(t.api.path) && (t.api.method == "GET" || t.api.method == "POST") &&
                    !(t.api.org_scoped && t.api.path.find(":orgId") != std::string::npos);
    if (!route_ok) return std::unexpected(error(ToolManifestErrorKind::InvalidEntry, t.name));
  }
  return r;
}

std::string_view embedded_tool_manifest() {
  for (std::size_t i = 0; i < kCustomerTools_count; ++i)
    if (kCustomerTools[i].path.ends_with(kManifestName)) return kCustomerTools[i].bytes;
  quor_base::internal_fault("the tool manifest is not compiled in");
}

std::expected<const ToolRegistry*, ToolManifestError> tool_manifest() {
  static const std::expected<ToolRegistry, ToolManifestError> loaded = ToolManifest::load(embedded_tool_manifest());
  if (!loaded) return std::unexpected(loaded.error());
  return &*loaded;
}

}  // namespace quor_cli::api
