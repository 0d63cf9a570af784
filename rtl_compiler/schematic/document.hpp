#pragma once
// The structural schematic of one top module: its ports, the instances it
// holds, the nets between them and the connections from nets to instance
// ports, plus a record of everything left unrepresented. Written indented by
// the checker program and stored compact by the RTL engine's stores.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"

namespace quor_rtl_compiler::schematic {

inline constexpr std::string_view kSchema = "quor-rtl-schematic.v1";
inline constexpr std::string_view kToolName = "quor-rtlc";
inline constexpr std::string_view kToolVersion = "0.1.0";
inline constexpr std::string_view kSource = "saved-files";

enum class SchematicStatus : std::uint8_t { Complete, Partial, Failed };
enum class SchematicPortDirection : std::uint8_t { Input, Output, Inout, Interface };
enum class SchematicConnectionFlow : std::uint8_t { IntoInstance, OutOfInstance, Bidirectional };
enum class SchematicSeverity : std::uint8_t { Info, Warning, Error };

// "Complete", "Partial", "Failed": the word of the one-line text summary.
std::string_view display(SchematicStatus s);

struct SchematicSourceRef {
  std::string path;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  friend bool operator==(const SchematicSourceRef&, const SchematicSourceRef&) = default;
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
  SchematicStatus status = SchematicStatus::Failed;
  std::string source;
  std::optional<std::string> top_module;
  std::vector<SchematicModule> modules;
  std::vector<SchematicInstance> instances;
  std::vector<SchematicNet> nets;
  std::vector<SchematicConnection> connections;
  std::vector<SchematicDiagnostic> diagnostics;
  std::vector<SchematicUnsupported> unsupported;

  // A fresh document: status failed, no top, every list empty.
  static SchematicDocument head();
  // Appends one error diagnostic without a source reference; nothing else changes.
  SchematicDocument& fail(std::string_view code, std::string message);

  std::string to_compact_json() const;
  std::string to_indented_json() const;
  // "top: Partial (modules=1, instances=2, nets=3, connections=4)\n"
  std::string summary_line() const;
};

// Lowercase hex of every byte of the name.
std::string hex_name(std::string_view name);
std::string module_id(std::string_view module);
std::string instance_id(std::string_view module, std::string_view instance);
std::string net_id(std::string_view module, std::string_view net);
std::string connection_id(std::string_view net, std::string_view instance, std::string_view port);

}  // namespace quor_rtl_compiler::schematic

template <>
struct quor_base::EnumTable<quor_rtl_compiler::schematic::SchematicStatus> {
  static constexpr std::array<EnumRow, 3> rows{{{"complete", ""}, {"partial", ""}, {"failed", ""}}};
};
template <>
struct quor_base::EnumTable<quor_rtl_compiler::schematic::SchematicSeverity> {
  static constexpr std::array<EnumRow, 3> rows{{{"info", ""}, {"warning", ""}, {"error", ""}}};
};
template <>
struct quor_base::EnumTable<quor_rtl_compiler::schematic::SchematicPortDirection> {
  static constexpr std::array<EnumRow, 4> rows{{{"input", ""}, {"output", ""}, {"inout", ""}, {"interface", ""}}};
};
template <>
struct quor_base::EnumTable<quor_rtl_compiler::schematic::SchematicConnectionFlow> {
  static constexpr std::array<EnumRow, 3> rows{
      {{"into_instance", ""}, {"out_of_instance", ""}, {"bidirectional", ""}}};
};

#define QUOR_RTLC_SCHEMATIC_RECORD(Type, ...)                           \
  template <>                                                          \
  struct quor_json::Describe<quor_rtl_compiler::schematic::Type> {     \
    using T = quor_rtl_compiler::schematic::Type;                      \
    static constexpr auto json = record<T>(#Type, __VA_ARGS__);        \
  };

QUOR_RTLC_SCHEMATIC_RECORD(SchematicSourceRef, field<&T::path>("path"), field<&T::line>("line"),
                           field<&T::column>("column"))
QUOR_RTLC_SCHEMATIC_RECORD(SchematicTool, field<&T::name>("name"), field<&T::version>("version"))
QUOR_RTLC_SCHEMATIC_RECORD(SchematicPort, field<&T::name>("name"), field<&T::direction>("direction"),
                           field<&T::width>("width"), field<&T::sizeless>("sizeless"), field<&T::net_id>("netId"),
                           field<&T::source_ref>("sourceRef"))
QUOR_RTLC_SCHEMATIC_RECORD(SchematicModule, field<&T::id>("id"), field<&T::name>("name"),
                           field<&T::ports>("ports"), field<&T::source_ref>("sourceRef"))
QUOR_RTLC_SCHEMATIC_RECORD(SchematicInstance, field<&T::id>("id"), field<&T::name>("name"),
                           field<&T::module_ref>("moduleRef"), field<&T::ports>("ports"),
                           field<&T::source_ref>("sourceRef"))
QUOR_RTLC_SCHEMATIC_RECORD(SchematicNet, field<&T::id>("id"), field<&T::name>("name"), field<&T::width>("width"),
                           field<&T::source_ref>("sourceRef"))
QUOR_RTLC_SCHEMATIC_RECORD(SchematicConnection, field<&T::id>("id"), field<&T::net_id>("netId"),
                           field<&T::instance_id>("instanceId"), field<&T::port>("port"), field<&T::flow>("flow"),
                           field<&T::source_ref>("sourceRef"))
QUOR_RTLC_SCHEMATIC_RECORD(SchematicDiagnostic, field<&T::code>("code"), field<&T::severity>("severity"),
                           field<&T::message>("message"), field<&T::source_ref>("sourceRef"))
QUOR_RTLC_SCHEMATIC_RECORD(SchematicUnsupported, field<&T::code>("code"), field<&T::construct>("construct"),
                           field<&T::detail>("detail"), field<&T::source_ref>("sourceRef"))
QUOR_RTLC_SCHEMATIC_RECORD(SchematicDocument, field<&T::schema>("schema"), field<&T::tool>("tool"),
                           field<&T::status>("status"), field<&T::source>("source"),
                           field<&T::top_module>("topModule"), field<&T::modules>("modules"),
                           field<&T::instances>("instances"), field<&T::nets>("nets"),
                           field<&T::connections>("connections"), field<&T::diagnostics>("diagnostics"),
                           field<&T::unsupported>("unsupported"))

#undef QUOR_RTLC_SCHEMATIC_RECORD
