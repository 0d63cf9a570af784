// The two printed forms of a hierarchy report: the document and the text tree.
#include "base/json/writer.hpp"
#include "base/num/checked.hpp"
#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/design/hierarchy.hpp"

namespace quor_rtl_compiler::design::hierarchy {

HierarchyEnvelope HierarchyReport::envelope() const {
  HierarchyEnvelope e;
  e.tool_name = diag::kToolName;
  e.tool_version = diag::kToolVersion;
  e.hierarchy = this;
  return e;
}

namespace {

void write_gaps(quor_json::Writer& w, const std::vector<Suppression>& gaps) {
  w.begin_array();
  for (const Suppression& g : gaps) coverage::write_json(w, g);
  w.end_array();
}

}  // namespace

void write_json(quor_json::Writer& w, const HierarchyEnvelope& envelope) {
  w.begin_object();
  w.key("schema");
  w.string(envelope.schema);
  w.key("tool");
  w.begin_object();
  w.key("name");
  w.string(envelope.tool_name);
  w.key("version");
  w.string(envelope.tool_version);
  w.end_object();
  w.key("hierarchy");
  write_json(w, *envelope.hierarchy);
  w.end_object();
}

void write_json(quor_json::Writer& w, const HierarchyReport& report) {
  w.begin_object();
  w.key("computed");
  w.boolean(report.computed);
  w.key("global_gaps");
  write_gaps(w, report.global_gaps);
  w.key("roots");
  w.begin_array();
  for (const HierarchyNode& n : report.roots) write_json(w, n);
  w.end_array();
  w.end_object();
}

void write_json(quor_json::Writer& w, const HierarchyNode& node) {
  w.begin_object();
  w.key("path");
  w.string(node.path);
  w.key("module");
  w.string(node.module);
  w.key("instance");
  if (node.instance) {
    w.string(*node.instance);
  } else {
    w.null();
  }
  w.key("parameters");
  w.begin_array();
  for (const HierarchyParam& p : node.parameters) write_json(w, p);
  w.end_array();
  w.key("ports");
  w.begin_array();
  for (const HierarchyPort& p : node.ports) write_json(w, p);
  w.end_array();
  w.key("children");
  w.begin_array();
  for (const HierarchyNode& c : node.children) write_json(w, c);
  w.end_array();
  w.key("gaps");
  write_gaps(w, node.gaps);
  w.end_object();
}

void write_json(quor_json::Writer& w, const HierarchyParam& param) {
  w.begin_object();
  w.key("name");
  w.string(param.name);
  w.key("scalar");
  if (param.scalar) {
    w.i128(*param.scalar);
  } else {
    w.null();
  }
  w.key("struct_members");
  w.begin_array();
  for (const auto& [name, value] : param.struct_members) {
    w.begin_array();
    w.string(name);
    w.i128(value);
    w.end_array();
  }
  w.end_array();
  w.end_object();
}

void write_json(quor_json::Writer& w, const HierarchyPort& port) {
  w.begin_object();
  w.key("name");
  w.string(port.name);
  w.key("width");
  if (port.width) {
    w.u64(*port.width);
  } else {
    w.null();
  }
  w.key("sizeless");
  w.boolean(port.sizeless);
  w.end_object();
}

namespace {

void append_gap(std::string& line, const Suppression& g) {
  line += g.reason;
  if (g.detail) {
    line += ": ";
    line += *g.detail;
  }
  line += '\n';
}

}  // namespace

std::expected<void, quor_base::OsError> write_node(TextOut& out, const HierarchyNode& node, std::uint32_t depth) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  std::string line = indent + node.path + " : " + node.module;
  if (!node.parameters.empty()) {
    line += " #(";
    for (std::size_t i = 0; i < node.parameters.size(); ++i) {
      const HierarchyParam& p = node.parameters[i];
      if (i != 0) line += ", ";
      line += p.name;
      line += p.scalar ? "=" + quor_base::num::to_decimal(*p.scalar) : std::string("=<struct>");
    }
    line += ')';
  }
  line += '\n';
  for (const Suppression& g : node.gaps) {
    line += indent;
    line += "  ! ";
    append_gap(line, g);
  }
  if (auto w = out.write(line); !w) return w;
  for (const HierarchyNode& c : node.children) {
    if (auto w = write_node(out, c, depth + 1); !w) return w;
  }
  return {};
}

std::expected<void, quor_base::OsError> write_text(TextOut& out, const HierarchyReport& report) {
  if (!report.computed) return out.write("hierarchy not computed\n");
  std::string lines;
  for (const Suppression& g : report.global_gaps) {
    lines += "! ";
    append_gap(lines, g);
  }
  if (!lines.empty()) {
    if (auto w = out.write(lines); !w) return w;
  }
  for (const HierarchyNode& r : report.roots) {
    if (auto w = write_node(out, r, 0); !w) return w;
  }
  return {};
}

}  // namespace quor_rtl_compiler::design::hierarchy
