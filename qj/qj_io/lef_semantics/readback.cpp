// Deliberately independent of the subset parser: do not share its
// tokenizer or block handling, the round trip relies on two readers.
#include "qj/qj_io/lef_semantics/readback.hpp"

#include "base/text/text.hpp"

namespace qj_io::lef_semantics {
namespace {

using Scope = std::vector<std::string>;

template <class E>
std::string spelled(E e) {
  return std::string(quor_base::enum_message(e));
}

std::vector<std::string> symmetry_values(const std::vector<LefSymmetryV1>& s) {
  std::vector<std::string> out;
  for (auto v : s) out.push_back(spelled(v));
  return out;
}

LefSemanticError fail(std::string_view message, std::uint64_t line) {
  return LefSemanticError::syntax(std::string(message), line, 1);
}

bool readback_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && readback_space(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !readback_space(line[j])) ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

Scope scope_of(const std::vector<ReadFrame>& stack) {
  Scope s;
  for (const auto& f : stack) extend_read_scope(s, f);
  return s;
}

// Whether a statement of `count` tokens before ";" fits its row.
bool statement_shape(std::string_view block, const std::vector<std::string_view>& w, std::size_t count) {
  const std::string_view first = w[0];
  if (block.empty()) return first == "VERSION" && count == 2;
  if (block == "units") return first == "DATABASE" && count == 3 && w[1] == "MICRONS";
  if (block == "layer")
    return count == 2 && (first == "TYPE" || first == "DIRECTION" || first == "PITCH" || first == "WIDTH" ||
                          first == "MINWIDTH" || first == "MAXWIDTH" || first == "SPACING");
  if (block == "via" && first == "RESISTANCE") return count == 2;
  if (block == "via" || block == "port" || block == "obs") {
    if (first == "LAYER") return count == 2;
    if (first == "RECT") return count == 5;
    return false;
  }
  if (block == "site" || block == "macro") {
    if (first == "CLASS" || first == "SYMMETRY") return count >= 2;
    if (first == "SIZE") return count == 4 && w[2] == "BY";
    if (block == "macro" && first == "ORIGIN") return count == 3;
    if (block == "macro" && first == "SITE") return count == 2;
    return false;
  }
  if (block == "pin") return count == 2 && (first == "DIRECTION" || first == "USE");
  return false;
}

}  // namespace

CanonicalRecord record(std::span<const std::string> scope, std::string_view kind, std::vector<std::string> values) {
  return CanonicalRecord{Scope(scope.begin(), scope.end()), std::string(kind), std::move(values)};
}

ReadFrame named_read_frame(std::string_view kind, std::string_view name) {
  return ReadFrame{std::string(name), kind, 0};
}

void extend_read_scope(std::vector<std::string>& scope, const ReadFrame& frame) {
  scope.emplace_back(frame.kind);
  if (frame.name) scope.push_back(*frame.name);
}

void geometry_records(std::vector<CanonicalRecord>& records, std::span<const std::string> scope,
                      const std::vector<LefLayerGeometryV1>& geometries) {
  for (const auto& g : geometries) {
    records.push_back(record(scope, "layer", {g.layer}));
    for (const auto& r : g.rectangles) records.push_back(record(scope, "rect", {r.x_min, r.y_min, r.x_max, r.y_max}));
  }
}

std::vector<CanonicalRecord> expected_canonical_records(const LefSemanticModelV1& m) {
  std::vector<CanonicalRecord> out;
  const Scope top;
  out.push_back(record(top, "version", {m.version}));
  const Scope units{"units"};
  out.push_back(record(units, "begin", {}));
  out.push_back(record(units, "database_microns", {std::to_string(m.database_units_per_micron)}));
  out.push_back(record(units, "end", {}));
  for (const auto& l : m.layers) {
    const Scope s{"layer", l.name};
    out.push_back(record(s, "begin", {}));
    out.push_back(record(s, "type", {spelled(l.layer_type)}));
    if (l.direction) out.push_back(record(s, "direction", {spelled(*l.direction)}));
    const std::pair<std::string_view, const std::optional<std::string>*> values[] = {
        {"pitch", &l.pitch}, {"width", &l.width}, {"minwidth", &l.min_width},
        {"maxwidth", &l.max_width}, {"spacing", &l.spacing}};
    for (const auto& [kind, v] : values) {
      if (*v) out.push_back(record(s, kind, {**v}));
    }
    out.push_back(record(s, "end", {}));
  }
  for (const auto& v : m.vias) {
    const Scope s{"via", v.name};
    out.push_back(record(s, "begin", {}));
    if (v.resistance_ohms) out.push_back(record(s, "resistance", {*v.resistance_ohms}));
    geometry_records(out, s, v.geometries);
    out.push_back(record(s, "end", {}));
  }
  for (const auto& site : m.sites) {
    const Scope s{"site", site.name};
    out.push_back(record(s, "begin", {}));
    out.push_back(record(s, "class", site.class_tokens));
    if (!site.symmetry.empty()) out.push_back(record(s, "symmetry", symmetry_values(site.symmetry)));
    out.push_back(record(s, "size", {site.size.width, "BY", site.size.height}));
    out.push_back(record(s, "end", {}));
  }
  for (const auto& mac : m.macros) {
    const Scope s{"macro", mac.name};
    out.push_back(record(s, "begin", {}));
    out.push_back(record(s, "class", mac.class_tokens));
    out.push_back(record(s, "origin", {mac.origin.x, mac.origin.y}));
    out.push_back(record(s, "size", {mac.size.width, "BY", mac.size.height}));
    if (!mac.symmetry.empty()) out.push_back(record(s, "symmetry", symmetry_values(mac.symmetry)));
    if (mac.site) out.push_back(record(s, "site", {*mac.site}));
    for (const auto& p : mac.pins) {
      const Scope ps{"macro", mac.name, "pin", p.name};
      out.push_back(record(ps, "begin", {}));
      out.push_back(record(ps, "direction", {spelled(p.direction)}));
      out.push_back(record(ps, "use", {spelled(p.use_kind)}));
      for (std::size_t i = 0; i < p.ports.size(); ++i) {
        Scope port = ps;
        port.push_back("port");
        port.push_back(std::to_string(i));
        out.push_back(record(port, "begin", {}));
        geometry_records(out, port, p.ports[i].geometries);
        out.push_back(record(port, "end", {}));
      }
      out.push_back(record(ps, "end", {}));
    }
    if (!mac.obstructions.empty()) {
      const Scope os{"macro", mac.name, "obs"};
      out.push_back(record(os, "begin", {}));
      geometry_records(out, os, mac.obstructions);
      out.push_back(record(os, "end", {}));
    }
    out.push_back(record(s, "end", {}));
  }
  out.push_back(record(top, "end_library", {}));
  return out;
}

LefResult<std::vector<CanonicalRecord>> read_canonical_records(quor_base::ByteView text) {
  if (!quor_base::text::valid_utf8(text)) return std::unexpected(fail("canonical readback is not UTF-8", 1));
  std::vector<CanonicalRecord> out;
  std::vector<ReadFrame> stack;
  bool ended = false;
  std::size_t pos = 0;
  std::uint64_t number = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(pos, end - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    const auto w = split_words(line);
    if (w.empty()) return std::unexpected(fail("blank canonical line", number));
    if (ended) return std::unexpected(fail("content follows canonical END LIBRARY", number));
    if (w.back() == ";") {
      if (w.size() == 1) return std::unexpected(fail("empty canonical statement", number));
      const std::string_view block = stack.empty() ? std::string_view() : stack.back().kind;
      const std::size_t count = w.size() - 1;
      if (!statement_shape(block, w, count)) return std::unexpected(fail("unsupported canonical statement shape", number));
      std::vector<std::string> values;
      std::string kind;
      if (w[0] == "DATABASE") {
        kind = "database_microns";
        values.emplace_back(w[2]);
      } else {
        kind = lower(w[0]);
        for (std::size_t i = 1; i < count; ++i) values.emplace_back(w[i]);
      }
      out.push_back(record(scope_of(stack), kind, std::move(values)));
      continue;
    }
    if (w[0] == "END") {
      if (stack.empty()) {
        if (w.size() == 2 && w[1] == "LIBRARY") {
          out.push_back(record(Scope{}, "end_library", {}));
          ended = true;
          continue;
        }
        return std::unexpected(fail("unexpected canonical END", number));
      }
      ReadFrame frame = std::move(stack.back());
      stack.pop_back();
      bool fits = false;
      if (frame.kind == "units") {
        fits = w.size() == 2 && w[1] == "UNITS";
      } else if (frame.kind == "port" || frame.kind == "obs") {
        fits = w.size() == 1;
      } else {
        fits = w.size() == 2 && frame.name && w[1] == *frame.name;
      }
      if (!fits) return std::unexpected(fail("canonical block terminator mismatch", number));
      Scope s = scope_of(stack);
      extend_read_scope(s, frame);
      out.push_back(record(s, "end", {}));
      continue;
    }
    const std::string_view inner = stack.empty() ? std::string_view() : stack.back().kind;
    ReadFrame frame;
    if (inner.empty() && w.size() == 1 && w[0] == "UNITS") {
      frame = ReadFrame{std::nullopt, "units", 0};
    } else if (inner.empty() && w.size() == 2 && (w[0] == "LAYER" || w[0] == "VIA" || w[0] == "SITE" || w[0] == "MACRO")) {
      frame = named_read_frame(w[0] == "LAYER" ? "layer" : w[0] == "VIA" ? "via" : w[0] == "SITE" ? "site" : "macro",
                               w[1]);
    } else if (inner == "macro" && w.size() == 2 && w[0] == "PIN") {
      frame = named_read_frame("pin", w[1]);
    } else if (inner == "pin" && w.size() == 1 && w[0] == "PORT") {
      ReadFrame& pin = stack.back();
      if (pin.port_count == UINT64_MAX) return std::unexpected(fail("canonical port count overflow", number));
      frame = ReadFrame{std::to_string(pin.port_count), "port", 0};
      ++pin.port_count;
    } else if (inner == "macro" && w.size() == 1 && w[0] == "OBS") {
      frame = ReadFrame{std::nullopt, "obs", 0};
    } else {
      return std::unexpected(fail("unsupported canonical block header", number));
    }
    Scope s = scope_of(stack);
    extend_read_scope(s, frame);
    out.push_back(record(s, "begin", {}));
    stack.push_back(std::move(frame));
  }
  if (!ended || !stack.empty()) return std::unexpected(fail("canonical readback is structurally incomplete", 1));
  return out;
}

}  // namespace qj_io::lef_semantics
