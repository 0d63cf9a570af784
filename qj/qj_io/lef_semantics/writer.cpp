#include "qj/qj_io/lef_semantics/writer.hpp"

#include "qj/qj_io/lef_semantics/validation.hpp"

namespace qj_io::lef_semantics {
namespace {

struct Text {
  std::string out;

  void line(int level, std::string_view text) {
    out.append(static_cast<std::size_t>(level) * 2, ' ');
    out += text;
    out += '\n';
  }
  void decimal_statement(std::string_view keyword, const std::optional<std::string>& value) {
    if (value) line(1, std::string(keyword) + " " + *value + " ;");
  }
  void symmetry_statement(const std::vector<LefSymmetryV1>& symmetry) {
    if (symmetry.empty()) return;
    std::string s = "SYMMETRY";
    for (auto v : symmetry) {
      s += ' ';
      s += quor_base::enum_message(v);
    }
    line(1, s + " ;");
  }
  void size_statement(const LefSizeV1& size) { line(1, "SIZE " + size.width + " BY " + size.height + " ;"); }
  void class_statement(const std::vector<std::string>& tokens) {
    std::string s = "CLASS";
    for (const auto& t : tokens) {
      s += ' ';
      s += t;
    }
    line(1, s + " ;");
  }
  void write_geometries(int level, const std::vector<LefLayerGeometryV1>& geometries) {
    for (const auto& g : geometries) {
      line(level, "LAYER " + g.layer + " ;");
      for (const auto& r : g.rectangles)
        line(level, "RECT " + r.x_min + " " + r.y_min + " " + r.x_max + " " + r.y_max + " ;");
    }
  }
};

}  // namespace

LefResult<std::string> export_canonical_lef_subset_v1(const LefSemanticModelV1& model) {
  auto canonical = canonical_model(model);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  const LefSemanticModelV1& m = *canonical;
  Text t;
  t.line(0, "VERSION " + m.version + " ;");
  t.line(0, "UNITS");
  t.line(1, "DATABASE MICRONS " + std::to_string(m.database_units_per_micron) + " ;");
  t.line(0, "END UNITS");
  for (const auto& l : m.layers) {
    t.line(0, "LAYER " + l.name);
    t.line(1, "TYPE " + std::string(quor_base::enum_message(l.layer_type)) + " ;");
    if (l.direction) t.line(1, "DIRECTION " + std::string(quor_base::enum_message(*l.direction)) + " ;");
    t.decimal_statement("PITCH", l.pitch);
    t.decimal_statement("WIDTH", l.width);
    t.decimal_statement("MINWIDTH", l.min_width);
    t.decimal_statement("MAXWIDTH", l.max_width);
    t.decimal_statement("SPACING", l.spacing);
    t.line(0, "END " + l.name);
  }
  for (const auto& v : m.vias) {
    t.line(0, "VIA " + v.name);
    t.decimal_statement("RESISTANCE", v.resistance_ohms);
    t.write_geometries(1, v.geometries);
    t.line(0, "END " + v.name);
  }
  for (const auto& s : m.sites) {
    t.line(0, "SITE " + s.name);
    t.class_statement(s.class_tokens);
    t.symmetry_statement(s.symmetry);
    t.size_statement(s.size);
    t.line(0, "END " + s.name);
  }
  for (const auto& mac : m.macros) {
    t.line(0, "MACRO " + mac.name);
    t.class_statement(mac.class_tokens);
    t.line(1, "ORIGIN " + mac.origin.x + " " + mac.origin.y + " ;");
    t.size_statement(mac.size);
    t.symmetry_statement(mac.symmetry);
    if (mac.site) t.line(1, "SITE " + *mac.site + " ;");
    for (const auto& p : mac.pins) {
      t.line(1, "PIN " + p.name);
      t.line(2, "DIRECTION " + std::string(quor_base::enum_message(p.direction)) + " ;");
      t.line(2, "USE " + std::string(quor_base::enum_message(p.use_kind)) + " ;");
      for (const auto& port : p.ports) {
        t.line(2, "PORT");
        t.write_geometries(3, port.geometries);
        t.line(2, "END");
      }
      t.line(1, "END " + p.name);
    }
    if (!mac.obstructions.empty()) {
      t.line(1, "OBS");
      t.write_geometries(2, mac.obstructions);
      t.line(1, "END");
    }
    t.line(0, "END " + mac.name);
  }
  t.line(0, "END LIBRARY");
  return std::move(t.out);
}

}  // namespace qj_io::lef_semantics
