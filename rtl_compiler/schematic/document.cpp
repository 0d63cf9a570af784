#include "rtl_compiler/schematic/document.hpp"

#include "base/json/writer.hpp"

namespace quor_rtl_compiler::schematic {

std::string_view display(SchematicStatus s) {
  switch (s) {
    case SchematicStatus::Complete: return "Complete";
    case SchematicStatus::Partial: return "Partial";
    case SchematicStatus::Failed: return "Failed";
  }
  return "Failed";
}

SchematicDocument SchematicDocument::head() {
  SchematicDocument d;
  d.schema = std::string(kSchema);
  d.tool = SchematicTool{std::string(kToolName), std::string(kToolVersion)};
  d.status = SchematicStatus::Failed;
  d.source = std::string(kSource);
  return d;
}

SchematicDocument& SchematicDocument::fail(std::string_view code, std::string message) {
  diagnostics.push_back(SchematicDiagnostic{std::string(code), SchematicSeverity::Error, std::move(message), std::nullopt});
  return *this;
}

std::string SchematicDocument::to_compact_json() const { return quor_json::to_compact(*this); }

std::string SchematicDocument::to_indented_json() const { return quor_json::to_indented(*this); }

std::string SchematicDocument::summary_line() const {
  std::string s = top_module ? *top_module : std::string("<no top>");
  s += ": ";
  s += display(status);
  s += " (modules=" + std::to_string(modules.size());
  s += ", instances=" + std::to_string(instances.size());
  s += ", nets=" + std::to_string(nets.size());
  s += ", connections=" + std::to_string(connections.size());
  s += ")\n";
  return s;
}

std::string hex_name(std::string_view name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(name.size() * 2);
  for (unsigned char c : name) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0xF]);
  }
  return out;
}

std::string module_id(std::string_view module) { return "module:" + hex_name(module); }

std::string instance_id(std::string_view module, std::string_view instance) {
  return "instance:" + hex_name(module) + ":" + hex_name(instance);
}

std::string net_id(std::string_view module, std::string_view net) {
  return "net:" + hex_name(module) + ":" + hex_name(net);
}

std::string connection_id(std::string_view net, std::string_view instance, std::string_view port) {
  return "connection:" + hex_name(net) + ":" + hex_name(instance) + ":" + hex_name(port);
}

}  // namespace quor_rtl_compiler::schematic
