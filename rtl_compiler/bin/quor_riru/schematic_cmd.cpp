#include "base/json/writer.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"

namespace quor_riru {

namespace schematic = quor_rtl_compiler::schematic;

namespace {

std::string text_form(const schematic::SchematicDocument& doc) {
  std::string out = doc.summary_line();
  for (const auto& d : doc.diagnostics) out += "! " + d.code + ": " + d.message + "\n";
  out += "\n";
  return out;
}

}  // namespace

Outcome cmd_schematic(const Invocation& inv, Streams& s) {
  if (inv.tops.size() > 1) return std::unexpected(std::string("schematic accepts at most one --top"));
  std::optional<std::string> top;
  if (!inv.tops.empty()) top = inv.tops.front();
  auto doc = quor_rtl_compiler::schematic_files(inv.files, inv.options, top);
  if (!doc) return std::unexpected(std::move(doc.error().text));
  if (inv.format == Format::Json) {
    s.out += doc->to_indented_json();
    s.out += "\n";
  } else {
    s.out += text_form(*doc);
  }
  return doc->status == schematic::SchematicStatus::Failed ? 1 : 0;
}

}  // namespace quor_riru
