#include "qj/qj_io/liberty_semantics/writer.hpp"

#include "qj/qj_io/liberty_semantics/validation.hpp"

namespace qj_io::liberty_semantics {
namespace {

void indent(std::string& out, std::size_t depth) { out.append(depth * 2, ' '); }

void list_line(std::string& out, std::string_view keyword, const std::vector<LibertyDecimalV1>& items) {
  indent(out, 5);
  out += keyword;
  out += "(\"";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += items[i].text;
  }
  out += "\");\n";
}

void write_table(std::string& out, std::string_view name, const LibertyTimingTableV1& t) {
  indent(out, 4);
  out += name;
  out += t.index_1.empty() ? "(scalar) {\n" : "(explicit_1d) {\n";
  if (!t.index_1.empty()) list_line(out, "index_1", t.index_1);
  list_line(out, "values", t.values);
  line(out, 4, "}");
}

void write_pin(std::string& out, const LibertyPinV1& pin) {
  indent(out, 2);
  out += "pin(" + pin.name + ") {\n";
  indent(out, 3);
  out += "direction : ";
  out += direction_text(pin.direction);
  out += ";\n";
  if (pin.capacitance) line(out, 3, "capacitance : " + pin.capacitance->text + ";");
  if (pin.function) {
    indent(out, 3);
    out += "function : \"";
    append_boolean_string(out, *pin.function);
    out += "\";\n";
  }
  for (const auto& arc : pin.timing_arcs) {
    line(out, 3, "timing() {");
    line(out, 4, "related_pin : \"" + arc.related_pin + "\";");
    indent(out, 4);
    out += "timing_type : ";
    out += timing_type_text(arc.timing_type);
    out += ";\n";
    if (arc.cell_rise) write_table(out, "cell_rise", *arc.cell_rise);
    if (arc.cell_fall) write_table(out, "cell_fall", *arc.cell_fall);
    if (arc.rise_constraint) write_table(out, "rise_constraint", *arc.rise_constraint);
    if (arc.fall_constraint) write_table(out, "fall_constraint", *arc.fall_constraint);
    line(out, 3, "}");
  }
  line(out, 2, "}");
}

}  // namespace

void line(std::string& out, std::size_t depth, std::string_view text) {
  indent(out, depth);
  out += text;
  out += '\n';
}

LibertyResult<std::string> export_canonical_liberty_subset_v1(const LibertySemanticModelV1& model) {
  auto canonical = canonical_model(model);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  return canonical_liberty_text(*canonical);
}

std::string canonical_liberty_text(const LibertySemanticModelV1& m) {
  std::string out;
  line(out, 0, "library(" + m.library_name + ") {");
  line(out, 1, "time_unit : \"" + std::string(time_unit_text(m.time_unit)) + "\";");
  line(out, 1, "capacitive_load_unit(1, " + std::string(capacitance_unit_text(m.capacitance_unit)) + ");");
  line(out, 1, "leakage_power_unit : \"" + std::string(leakage_power_unit_text(m.leakage_power_unit)) + "\";");
  for (const auto& cell : m.cells) {
    line(out, 1, "cell(" + cell.name + ") {");
    line(out, 2, "area : " + cell.area.text + ";");
    line(out, 2, "cell_leakage_power : " + cell.cell_leakage_power.text + ";");
    for (const auto& pin : cell.pins) write_pin(out, pin);
    line(out, 1, "}");
  }
  line(out, 0, "}");
  return out;
}

}  // namespace qj_io::liberty_semantics
