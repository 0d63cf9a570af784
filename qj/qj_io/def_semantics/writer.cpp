#include "qj/qj_io/def_semantics/writer.hpp"

#include "qj/qj_io/def_semantics/validation.hpp"

namespace qj_io::def_semantics {
namespace {

// Appends pieces separated by single spaces.
struct LineText {
  std::string text;
  LineText& operator<<(std::string_view piece) {
    if (!text.empty()) text += ' ';
    text += piece;
    return *this;
  }
  LineText& operator<<(std::int64_t v) { return *this << std::string_view(std::to_string(v)); }
  LineText& operator<<(std::uint64_t v) { return *this << std::string_view(std::to_string(v)); }
  LineText& operator<<(std::uint32_t v) { return *this << static_cast<std::uint64_t>(v); }
};

template <class E>
std::string_view keyword(E e) {
  return quor_base::enum_message(e);
}

std::string rect_text(const DefRectV1& r) {
  LineText t;
  t << "(" << r.x_min << r.y_min << ")" << "(" << r.x_max << r.y_max << ")";
  return std::move(t.text);
}

}  // namespace

void line(std::string& out, int level, std::string_view text) {
  out.append(static_cast<std::size_t>(level) * 2, ' ');
  out += text;
  out += '\n';
}

void write_placement(std::string& out, const DefPlacementV1& p) {
  if (p.status == DefPlacementStatusV1::Unplaced) {
    line(out, 1, "+ UNPLACED");
    return;
  }
  LineText t;
  t << "+" << keyword(p.status) << "(" << p.origin->x << p.origin->y << ")" << keyword(*p.orientation);
  line(out, 1, t.text);
}

void write_nets(std::string& out, std::string_view kw, const std::vector<DefNetV1>& nets) {
  if (nets.empty()) return;
  LineText head;
  head << kw << static_cast<std::uint64_t>(nets.size()) << ";";
  line(out, 0, head.text);
  for (const auto& n : nets) {
    line(out, 0, "- " + n.name);
    for (const auto& c : n.connections) line(out, 1, "( " + c.instance + " " + c.pin + " )");
    if (n.use_kind) line(out, 1, "+ USE " + std::string(keyword(*n.use_kind)));
    for (std::size_t i = 0; i < n.routes.size(); ++i) {
      const auto& r = n.routes[i];
      LineText t;
      if (i == 0) t << "+";
      t << keyword(r.kind) << r.layer;
      line(out, 1, t.text);
      for (const auto& p : r.points) {
        LineText pt;
        pt << "(" << p.x << p.y << ")";
        line(out, 2, pt.text);
      }
    }
    line(out, 0, ";");
  }
  line(out, 0, "END " + std::string(kw));
}

DefResult<std::string> export_canonical_def_subset_v1(const DefSemanticModelV1& model) {
  auto canonical = canonical_model(model);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  const DefSemanticModelV1& m = *canonical;
  std::string out;
  line(out, 0, "VERSION " + m.version + " ;");
  if (m.divider_char) line(out, 0, "DIVIDERCHAR \"" + *m.divider_char + "\" ;");
  if (m.bus_bit_chars) line(out, 0, "BUSBITCHARS \"" + *m.bus_bit_chars + "\" ;");
  line(out, 0, "DESIGN " + m.design + " ;");
  line(out, 0, "UNITS DISTANCE MICRONS " + std::to_string(m.database_units_per_micron) + " ;");
  line(out, 0, "DIEAREA " + rect_text(m.die_area) + " ;");
  for (const auto& r : m.rows) {
    LineText t;
    t << "ROW" << r.name << r.site << r.origin.x << r.origin.y << keyword(r.orientation) << "DO" << r.columns << "BY"
      << r.rows << "STEP" << r.step_x << r.step_y << ";";
    line(out, 0, t.text);
  }
  for (const auto& tr : m.tracks) {
    LineText t;
    t << "TRACKS" << keyword(tr.axis) << tr.start << "DO" << tr.line_count << "STEP" << tr.step << "LAYER";
    for (const auto& l : tr.layers) t << l;
    t << ";";
    line(out, 0, t.text);
  }
  if (!m.vias.empty()) {
    line(out, 0, "VIAS " + std::to_string(m.vias.size()) + " ;");
    for (const auto& v : m.vias) {
      line(out, 0, "- " + v.name);
      for (const auto& r : v.rectangles) line(out, 1, "+ RECT " + r.layer + " " + rect_text(r.bounds));
      line(out, 0, ";");
    }
    line(out, 0, "END VIAS");
  }
  if (!m.components.empty()) {
    line(out, 0, "COMPONENTS " + std::to_string(m.components.size()) + " ;");
    for (const auto& c : m.components) {
      line(out, 0, "- " + c.name + " " + c.macro_name);
      if (c.placement) write_placement(out, *c.placement);
      line(out, 0, ";");
    }
    line(out, 0, "END COMPONENTS");
  }
  if (!m.pins.empty()) {
    line(out, 0, "PINS " + std::to_string(m.pins.size()) + " ;");
    for (const auto& p : m.pins) {
      line(out, 0, "- " + p.name);
      line(out, 1, "+ NET " + p.net);
      if (p.direction) line(out, 1, "+ DIRECTION " + std::string(keyword(*p.direction)));
      if (p.use_kind) line(out, 1, "+ USE " + std::string(keyword(*p.use_kind)));
      if (p.special) line(out, 1, "+ SPECIAL");
      for (const auto& r : p.rectangles) line(out, 1, "+ LAYER " + r.layer + " " + rect_text(r.bounds));
      if (p.placement) write_placement(out, *p.placement);
      line(out, 0, ";");
    }
    line(out, 0, "END PINS");
  }
  write_nets(out, "NETS", m.nets);
  write_nets(out, "SPECIALNETS", m.special_nets);
  line(out, 0, "END DESIGN");
  return out;
}

}  // namespace qj_io::def_semantics
