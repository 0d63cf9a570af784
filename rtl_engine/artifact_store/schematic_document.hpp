#pragma once
// The schematic document ("quor-rtl-schematic.v1") as this engine reads it
// back: strict records (unknown keys refused, array forms accepted) and the
// compact writer whose bytes are the stored canonical form. The reader only
// fixes the shape; the schematic store validates the contents.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"

namespace quor_rtl_engine::artifact_store {

enum class SchematicStatus : std::uint8_t { Complete, Partial, Failed };
enum class SchematicSeverity : std::uint8_t { Info, Warning, Error };
enum class SchematicPortDirection : std::uint8_t { Input, Output, Inout, Interface };
enum class SchematicConnectionFlow : std::uint8_t { IntoInstance, OutOfInstance, Bidirectional };

struct SchematicSourceRef {
  std::string path;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

struct SchematicTool {
  std::string name;
  std::string version;
};

struct SchematicPort {
  std::string name;
  SchematicPortDirection direction = SchematicPortDirection::Input;
  std::optional<std::uint32_t> width;
  bool sizeless = false;
  std::optional<std::string> net_id;
  SchematicSourceRef source_ref;
};

struct SchematicModule {
  std::string id;
  std::string name;
  std::vector<SchematicPort> ports;
  SchematicSourceRef source_ref;
};

struct SchematicInstance {
  std::string id;
  std::string name;
  std::string module_ref;
  std::vector<SchematicPort> ports;
  SchematicSourceRef source_ref;
};

struct SchematicNet {
  std::string id;
  std::string name;
  std::optional<std::uint32_t> width;
  SchematicSourceRef source_ref;
};

struct SchematicConnection {
  std::string id;
  std::string net_id;
  std::string instance_id;
  std::string port;
  SchematicConnectionFlow flow = SchematicConnectionFlow::IntoInstance;
  SchematicSourceRef source_ref;
};

struct SchematicDiagnostic {
  std::string code;
  SchematicSeverity severity = SchematicSeverity::Info;
  std::string message;
  std::optional<SchematicSourceRef> source_ref;
};

struct SchematicUnsupported {
  std::string code;
  std::string construct;
  std::string detail;
  std::optional<SchematicSourceRef> source_ref;
};

struct SchematicDocument {
  std::string schema;
  SchematicTool tool;
  SchematicStatus status = SchematicStatus::Complete;
  std::string source;
  std::optional<std::string> top_module;
  std::vector<SchematicModule> modules;
  std::vector<SchematicInstance> instances;
  std::vector<SchematicNet> nets;
  std::vector<SchematicConnection> connections;
  std::vector<SchematicDiagnostic> diagnostics;
  std::vector<SchematicUnsupported> unsupported;

  // One whole document; the error carries its line and column.
  static quor_json::Result<SchematicDocument> read_json(quor_base::ByteView bytes);
  // Compact form, keys in declaration order, absent optional values left out.
  std::string to_compact_json() const;
};

}  // namespace quor_rtl_engine::artifact_store

template <>
struct quor_base::EnumTable<quor_rtl_engine::artifact_store::SchematicStatus> {
  static constexpr std::array<EnumRow, 3> rows{{{"complete", ""}, {"partial", ""}, {"failed", ""}}};
};
template <>
struct quor_base::EnumTable<quor_rtl_engine::artifact_store::SchematicSeverity> {
  static constexpr std::array<EnumRow, 3> rows{{{"info", ""}, {"warning", ""}, {"error", ""}}};
};
template <>
struct quor_base::EnumTable<quor_rtl_engine::artifact_store::SchematicPortDirection> {
  static constexpr std::array<EnumRow, 4> rows{{{"input", ""}, {"output", ""}, {"inout", ""}, {"interface", ""}}};
};
template <>
struct quor_base::EnumTable<quor_rtl_engine::artifact_store::SchematicConnectionFlow> {
  static constexpr std::array<EnumRow, 3> rows{
      {{"into_instance", ""}, {"out_of_instance", ""}, {"bidirectional", ""}}};
};

#define QUOR_SCHEMATIC_RECORD(Type, ...)                                      \
  template <>                                                                \
  struct quor_json::Describe<quor_rtl_engine::artifact_store::Type> {        \
    using T = quor_rtl_engine::artifact_store::Type;                         \
    static constexpr auto json = record<T>(#Type, __VA_ARGS__);              \
  };

QUOR_SCHEMATIC_RECORD(SchematicSourceRef, field<&T::path>("path"), field<&T::line>("line"),
                      field<&T::column>("column"))
QUOR_SCHEMATIC_RECORD(SchematicTool, field<&T::name>("name"), field<&T::version>("version"))
QUOR_SCHEMATIC_RECORD(SchematicPort, field<&T::name>("name"), field<&T::direction>("direction"),
                      field<&T::width>("width"), field<&T::sizeless>("sizeless"), field<&T::net_id>("netId"),
                      field<&T::source_ref>("sourceRef"))
QUOR_SCHEMATIC_RECORD(SchematicModule, field<&T::id>("id"), field<&T::name>("name"), field<&T::ports>("ports"),
                      field<&T::source_ref>("sourceRef"))
QUOR_SCHEMATIC_RECORD(SchematicInstance, field<&T::id>("id"), field<&T::name>("name"),
                      field<&T::module_ref>("moduleRef"), field<&T::ports>("ports"),
                      field<&T::source_ref>("sourceRef"))
QUOR_SCHEMATIC_RECORD(SchematicNet, field<&T::id>("id"), field<&T::name>("name"), field<&T::width>("width"),
                      field<&T::source_ref>("sourceRef"))
QUOR_SCHEMATIC_RECORD(SchematicConnection, field<&T::id>("id"), field<&T::net_id>("netId"),
                      field<&T::instance_id>("instanceId"), field<&T::port>("port"), field<&T::flow>("flow"),
                      field<&T::source_ref>("sourceRef"))
QUOR_SCHEMATIC_RECORD(SchematicDiagnostic, field<&T::code>("code"), field<&T::severity>("severity"),
                      field<&T::message>("message"), field<&T::source_ref>("sourceRef"))
QUOR_SCHEMATIC_RECORD(SchematicUnsupported, field<&T::code>("code"), field<&T::construct>("construct"),
                      field<&T::detail>("detail"), field<&T::source_ref>("sourceRef"))
QUOR_SCHEMATIC_RECORD(SchematicDocument, field<&T::schema>("schema"), field<&T::tool>("tool"),
                      field<&T::status>("status"), field<&T::source>("source"),
                      field<&T::top_module>("topModule"), field<&T::modules>("modules"),
                      field<&T::instances>("instances"), field<&T::nets>("nets"),
                      field<&T::connections>("connections"), field<&T::diagnostics>("diagnostics"),
                      field<&T::unsupported>("unsupported"))

#undef QUOR_SCHEMATIC_RECORD
