#pragma once
// The tool manifest: the catalogue of cloud actions compiled into quor
// ("customer-tools.v1.json"), read leniently, validated once per process,
// and looked up by tool name and by command word path.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"

namespace quor_cli::api {

inline constexpr std::string_view kManifestName = "customer-tools.v1.json";

enum class ToolClass : std::uint8_t { Action, Kb, Internal };
// "action", "kb" or "internal".
std::string_view tool_class_word(ToolClass c);

struct ApiMapping {
  std::string method;
  std::string path;
  bool org_scoped = false;
  std::map<std::string, std::string> query;  // argument name -> query parameter name
  std::vector<std::string> body;             // arguments copied into the JSON body
  bool executes = false;                     // false: the server answers with a plan only
  bool source_upload = false;                // sends design source to the cloud
};

struct CommandEntry {
  std::string name;
  std::vector<std::string> cli;
  std::string description;
  ToolClass tool_class = ToolClass::Action;
  quor_json::Value input_schema;
  ApiMapping api;
  std::string gui_surface;
  std::vector<std::string> profiles;
};

enum class ToolManifestErrorKind : std::uint8_t {
  Parse,
  UnsupportedSchemaVersion,
  InvalidEntry,
  DuplicateToolName,
  DuplicateCliPath,
  MissingLocalExtendedProfile,
};

struct ToolManifestError {
  ToolManifestErrorKind kind = ToolManifestErrorKind::Parse;
  std::string text;               // every kind but UnsupportedSchemaVersion
  std::uint32_t schema_version = 0;  // UnsupportedSchemaVersion
  std::string display() const;
};

class ToolRegistry {
 public:
  const std::vector<CommandEntry>& tools() const { return tools_; }
  const CommandEntry* find_by_name(std::string_view name) const;
  const CommandEntry* find_by_cli_words(std::span<const std::string> words) const;
  // The tool whose word path is the longest prefix of the words.
  const CommandEntry* find_longest_cli_prefix(std::span<const std::string> words) const;
  // Refuses a registry holding any tool of class kb or internal.
  std::expected<void, ToolManifestError> require_action_classes() const;

 private:
  friend struct ToolManifest;
  std::vector<CommandEntry> tools_;
  // Lookups only; nothing is ever listed from them.
  std::unordered_map<std::string, std::size_t> by_name_;
  std::unordered_map<std::string, std::size_t> by_words_;
};

struct ToolManifest {
  std::uint32_t schema_version = 0;
  std::vector<CommandEntry> tools;

  // Members in any order, undeclared members dropped, duplicates and
  // missing required members refused, the array form accepted.
  static quor_json::Result<ToolManifest> from_json_bytes(quor_base::ByteView bytes);
  // Reads, then validates in document order.
  static std::expected<ToolRegistry, ToolManifestError> load(quor_base::ByteView bytes);
};

// The embedded document, byte for byte.
std::string_view embedded_tool_manifest();
// The process-wide registry, loaded on first use; a failed load is kept and
// every caller gets a copy of its error.
std::expected<const ToolRegistry*, ToolManifestError> tool_manifest();

// Non-empty, rooted, not "//", and without "://", a backslash or a control
// character (U+0000-U+001F, U+007F-U+009F).
bool is_same_origin_rooted_path(std::string_view path);

}  // namespace quor_cli::api

template <>
struct quor_base::EnumTable<quor_cli::api::ToolClass> {
  static constexpr std::array<EnumRow, 3> rows{{{"action", ""}, {"kb", ""}, {"internal", ""}}};
};
template <>
struct quor_json::Describe<quor_cli::api::ApiMapping> {
  using T = quor_cli::api::ApiMapping;
  static constexpr auto json =
      record<T>("ApiMapping", field<&T::method>("method"), field<&T::path>("path"),
                field<&T::org_scoped>("orgScoped"), field<&T::query>("query").defaulted(),
                field<&T::body>("body").defaulted(), field<&T::executes>("executes"),
                field<&T::source_upload>("sourceUpload").defaulted(false))
          .skip_unknown();
};
template <>
struct quor_json::Describe<quor_cli::api::CommandEntry> {
  using T = quor_cli::api::CommandEntry;
  static constexpr auto json =
      record<T>("CommandEntry", field<&T::name>("name"), field<&T::cli>("cli"), field<&T::description>("description"),
                field<&T::tool_class>("class"), field<&T::input_schema>("inputSchema"), field<&T::api>("api"),
                field<&T::gui_surface>("guiSurface"), field<&T::profiles>("profiles"))
          .skip_unknown();
};
template <>
struct quor_json::Describe<quor_cli::api::ToolManifest> {
  using T = quor_cli::api::ToolManifest;
  static constexpr auto json =
      record<T>("ToolManifest", field<&T::schema_version>("schemaVersion"), field<&T::tools>("tools")).skip_unknown();
};
