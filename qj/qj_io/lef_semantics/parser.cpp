#include "qj/qj_io/lef_semantics/parser.hpp"

#include <algorithm>
#include <span>

#include "base/text/text.hpp"
#include "qj/qj_io/lef_semantics/validation.hpp"

namespace qj_io::lef_semantics {
namespace {

struct LefToken {
  std::string_view text;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};
using Tokens = std::span<const LefToken>;

constexpr char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
bool is_kw(const LefToken& t, std::string_view keyword) {
  if (t.text.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (fold(t.text[i]) != fold(keyword[i])) return false;
  }
  return true;
}
bool is_semicolon(const LefToken& t) { return t.text == ";"; }
constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

LefSemanticError at(const LefToken& t, std::string message) {
  return LefSemanticError::syntax(std::move(message), t.line, t.column);
}
LefSemanticError whole(std::string message) { return LefSemanticError::syntax(std::move(message), 1, 1); }

std::string cat(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string s(a);
  s += b;
  s += c;
  return s;
}

#define LEF_TRY(expr)                                                    \
  do {                                                                   \
    auto lef_try_r = (expr);                                             \
    if (!lef_try_r) return std::unexpected(std::move(lef_try_r.error())); \
  } while (0)

LefResult<void> tokenize(std::string_view line, std::uint64_t number, std::vector<LefToken>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (is_space(c)) {
      ++i;
      continue;
    }
    if (c == '#') break;
    if (c == ';') {
      out.push_back(LefToken{line.substr(i, 1), number, i + 1});
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && !is_space(line[j]) && line[j] != '#' && line[j] != ';') ++j;
    if (j - i > kMaxLefTokenBytes)
      return std::unexpected(LefSemanticError::syntax("token exceeds 256 bytes", number, i + 1));
    out.push_back(LefToken{line.substr(i, j - i), number, i + 1});
    i = j;
  }
  return {};
}

LefResult<void> require_count(Tokens tokens, std::size_t n, std::string_view label) {
  if (tokens.size() == n) return {};
  return std::unexpected(at(tokens[0], std::string(label) + " requires exactly " + std::to_string(n) + " tokens"));
}

LefResult<std::string> identifier(const LefToken& t, std::string_view label) {
  if (!follows_name_rule(t.text)) return std::unexpected(at(t, cat("invalid ", label)));
  return std::string(t.text);
}

LefResult<std::string> decimal(const LefToken& t, bool negatives, std::string_view label) {
  auto n = normalize_decimal(t.text);
  if (!n) return std::unexpected(at(t, cat(label, " ", n.error())));
  if (!negatives && !n->empty() && (*n)[0] == '-') return std::unexpected(at(t, cat(label, " must not be negative")));
  return std::move(*n);
}

template <class E>
std::optional<E> spelling(const LefToken& t) {
  const auto& rows = quor_base::EnumTable<E>::rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (is_kw(t, rows[i].message)) return static_cast<E>(i);
  }
  return std::nullopt;
}

LefResult<void> set_decimal_statement(std::optional<std::string>& field, Tokens st, std::string_view label) {
  LEF_TRY(require_count(st, 2, label));
  auto v = decimal(st[1], false, label);
  if (!v) return std::unexpected(std::move(v.error()));
  if (*v == "0") return std::unexpected(at(st[1], cat(label, " must be positive")));
  if (field) return std::unexpected(at(st[0], cat("duplicate ", label)));
  field = std::move(*v);
  return {};
}

LefResult<LefSizeV1> size(Tokens st) {
  LEF_TRY(require_count(st, 4, "SIZE statement"));
  if (!is_kw(st[2], "BY")) return std::unexpected(at(st[2], "SIZE requires BY"));
  auto w = decimal(st[1], false, "size width");
  if (!w) return std::unexpected(std::move(w.error()));
  auto h = decimal(st[3], false, "size height");
  if (!h) return std::unexpected(std::move(h.error()));
  if (*w == "0" || *h == "0") return std::unexpected(at(st[0], "SIZE dimensions must be positive"));
  return LefSizeV1{std::move(*w), std::move(*h)};
}

LefResult<std::vector<LefSymmetryV1>> symmetry_tokens(Tokens values, const LefToken& keyword) {
  if (values.empty()) return std::unexpected(at(keyword, "SYMMETRY requires at least one value"));
  std::vector<LefSymmetryV1> out;
  for (const auto& v : values) {
    auto s = spelling<LefSymmetryV1>(v);
    if (!s) return std::unexpected(at(v, "unsupported SYMMETRY value"));
    if (std::find(out.begin(), out.end(), *s) != out.end()) return std::unexpected(at(v, "duplicate SYMMETRY value"));
    out.push_back(*s);
  }
  std::sort(out.begin(), out.end());
  return out;
}

LefResult<std::vector<std::string>> class_tokens(Tokens st, std::string_view label) {
  if (st.size() < 2) return std::unexpected(at(st[0], cat(label, " requires a value")));
  std::vector<std::string> out;
  for (const auto& t : st.subspan(1)) {
    auto id = identifier(t, label);
    if (!id) return std::unexpected(std::move(id.error()));
    out.push_back(std::move(*id));
  }
  return out;
}

template <class T>
LefResult<void> set_once(std::optional<T>& field, T value, const LefToken& keyword, std::string_view label) {
  if (field) return std::unexpected(at(keyword, cat("duplicate ", label)));
  field = std::move(value);
  return {};
}

struct GeometryBuilder {
  std::optional<std::size_t> current;
  std::vector<LefLayerGeometryV1> geometries;
  std::uint64_t rectangles = 0;

  LefResult<void> statement(Tokens st) {
    const LefToken& kw = st[0];
    if (is_kw(kw, "LAYER")) {
      LEF_TRY(require_count(st, 2, "geometry LAYER"));
      auto layer = identifier(st[1], "geometry layer");
      if (!layer) return std::unexpected(std::move(layer.error()));
      for (const auto& g : geometries) {
        if (g.layer == *layer) return std::unexpected(at(kw, "duplicate geometry LAYER section"));
      }
      geometries.push_back(LefLayerGeometryV1{std::move(*layer), {}});
      current = geometries.size() - 1;
      return {};
    }
    if (is_kw(kw, "RECT")) {
      LEF_TRY(require_count(st, 5, "geometry RECT"));
      LefRectV1 r;
      std::string* slots[] = {&r.x_min, &r.y_min, &r.x_max, &r.y_max};
      const std::string_view labels[] = {"rectangle x_min", "rectangle y_min", "rectangle x_max", "rectangle y_max"};
      for (std::size_t i = 0; i < 4; ++i) {
        auto v = decimal(st[i + 1], true, labels[i]);
        if (!v) return std::unexpected(std::move(v.error()));
        *slots[i] = std::move(*v);
      }
      if (auto c = validate_rect(r); !c) return std::unexpected(at(kw, c.error()));
      if (!current) return std::unexpected(at(kw, "RECT appears before LAYER"));
      if (rectangles >= kMaxLefBlockRectangles)
        return std::unexpected(at(kw, "rectangle count exceeds the bounded limit"));
      ++rectangles;
      geometries[*current].rectangles.push_back(std::move(r));
      return {};
    }
    return std::unexpected(at(kw, cat("unsupported geometry statement `", kw.text, "`")));
  }

  LefResult<std::vector<LefLayerGeometryV1>> finish(std::string_view word, const LefToken& end) {
    bool ok = !geometries.empty();
    for (const auto& g : geometries) ok = ok && !g.rectangles.empty();
    if (!ok) return std::unexpected(at(end, cat(word, " requires at least one RECT on every LAYER")));
    sort_geometries(geometries);
    return std::move(geometries);
  }
};

enum class FrameKind : std::uint8_t { Units, Layer, Via, Site, Macro, Pin, Port, Obs };

struct Frame {
  FrameKind kind = FrameKind::Units;
  std::string name;
  // layer
  std::optional<LefLayerTypeV1> layer_type;
  std::optional<LefRoutingDirectionV1> direction;
  std::optional<std::string> pitch, width, min_width, max_width, spacing;
  // via, port, obs
  GeometryBuilder geometry;
  std::optional<std::string> resistance;
  // site, macro
  std::optional<std::vector<std::string>> class_tokens;
  std::optional<std::vector<LefSymmetryV1>> symmetry;
  std::optional<LefSizeV1> size;
  // macro
  std::vector<LefPinV1> pins;
  std::optional<LefPointV1> origin;
  std::optional<std::string> site;
  std::optional<std::vector<LefLayerGeometryV1>> obstructions;
  // pin
  std::vector<LefPortV1> ports;
  std::optional<LefPinDirectionV1> pin_direction;
  std::optional<LefPinUseV1> use;
};

class LefSemanticParser {
 public:
  LefResult<void> consume_line(Tokens tokens);
  LefResult<LefSemanticModelV1> finish() &&;
  bool library_ended() const { return end_library_seen_; }

 private:
  LefResult<void> count(const LefToken& keyword) {
    if (statement_count_ == kMaxLefStatements)
      return std::unexpected(at(keyword, "statement count exceeds " + std::to_string(kMaxLefStatements)));
    ++statement_count_;
    return {};
  }
  LefResult<void> require_top(const LefToken& keyword) const {
    if (!frames_.empty()) return std::unexpected(at(keyword, "block is only supported at library scope"));
    return {};
  }
  static LefResult<void> check_object_limit(std::size_t count, std::size_t limit, std::string_view label,
                                            const LefToken& keyword) {
    if (count < limit) return {};
    return std::unexpected(at(keyword, std::string(label) + " exceed bounded limit " + std::to_string(limit)));
  }
  LefResult<void> header(Tokens tokens);
  LefResult<void> terminator(Tokens tokens);
  LefResult<void> statement(Tokens st);

  std::vector<Frame> frames_;
  std::vector<LefLayerV1> layers_;
  std::vector<LefViaV1> vias_;
  std::vector<LefSiteV1> sites_;
  std::vector<LefMacroV1> macros_;
  std::optional<std::string> version_;
  std::optional<std::uint32_t> database_units_;
  std::uint64_t statement_count_ = 0;
  bool end_library_seen_ = false;
};

LefResult<void> LefSemanticParser::consume_line(Tokens tokens) {
  if (std::any_of(tokens.begin(), tokens.end(), is_semicolon)) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (!is_semicolon(tokens[i])) continue;
      if (i == start) return std::unexpected(at(tokens[i], "empty LEF statement"));
      Tokens st = tokens.subspan(start, i - start);
      LEF_TRY(count(st[0]));
      LEF_TRY(statement(st));
      start = i + 1;
    }
    if (start < tokens.size()) return std::unexpected(at(tokens[start], "LEF statement must end with `;`"));
    return {};
  }
  LEF_TRY(count(tokens[0]));
  if (is_kw(tokens[0], "END")) return terminator(tokens);
  return header(tokens);
}

LefResult<void> LefSemanticParser::header(Tokens t) {
  const LefToken& kw = t[0];
  Frame f;
  std::string_view name_label;
  if (is_kw(kw, "UNITS")) {
    LEF_TRY(require_count(t, 1, "UNITS block header"));
    LEF_TRY(require_top(kw));
    f.kind = FrameKind::Units;
  } else if (is_kw(kw, "LAYER") || is_kw(kw, "VIA") || is_kw(kw, "SITE") || is_kw(kw, "MACRO")) {
    const bool layer = is_kw(kw, "LAYER"), via = is_kw(kw, "VIA"), site = is_kw(kw, "SITE");
    LEF_TRY(require_count(t, 2, layer ? "LAYER block header" : via ? "VIA block header"
                                    : site                      ? "SITE block header"
                                                                : "MACRO block header"));
    LEF_TRY(require_top(kw));
    if (layer) {
      LEF_TRY(check_object_limit(layers_.size(), kMaxLefLayers, "layers", kw));
    } else if (via) {
      LEF_TRY(check_object_limit(vias_.size(), kMaxLefVias, "vias", kw));
    } else if (site) {
      LEF_TRY(check_object_limit(sites_.size(), kMaxLefSites, "sites", kw));
    } else {
      LEF_TRY(check_object_limit(macros_.size(), kMaxLefMacros, "macros", kw));
    }
    f.kind = layer ? FrameKind::Layer : via ? FrameKind::Via : site ? FrameKind::Site : FrameKind::Macro;
    name_label = layer ? "layer name" : via ? "via name" : site ? "site name" : "macro name";
  } else if (is_kw(kw, "PIN")) {
    LEF_TRY(require_count(t, 2, "PIN block header"));
    if (frames_.empty() || frames_.back().kind != FrameKind::Macro)
      return std::unexpected(at(kw, "PIN block must be directly inside MACRO"));
    LEF_TRY(check_object_limit(frames_.back().pins.size(), static_cast<std::size_t>(kMaxLefPins), "macro pins", kw));
    f.kind = FrameKind::Pin;
    name_label = "pin name";
  } else if (is_kw(kw, "PORT")) {
    LEF_TRY(require_count(t, 1, "PORT block header"));
    if (frames_.empty() || frames_.back().kind != FrameKind::Pin)
      return std::unexpected(at(kw, "PORT block must be directly inside PIN"));
    if (frames_.back().ports.size() >= kMaxLefPortsPerPin)
      return std::unexpected(at(kw, "pin port count exceeds the bounded limit"));
    f.kind = FrameKind::Port;
  } else if (is_kw(kw, "OBS")) {
    LEF_TRY(require_count(t, 1, "OBS block header"));
    if (frames_.empty() || frames_.back().kind != FrameKind::Macro)
      return std::unexpected(at(kw, "OBS block must be directly inside MACRO"));
    if (frames_.back().obstructions) return std::unexpected(at(kw, "duplicate OBS block"));
    f.kind = FrameKind::Obs;
  } else {
    return std::unexpected(at(kw, cat("unsupported LEF semantic block `", kw.text, "`")));
  }
  if (!name_label.empty()) {
    auto name = identifier(t[1], name_label);
    if (!name) return std::unexpected(std::move(name.error()));
    f.name = std::move(*name);
  }
  frames_.push_back(std::move(f));
  return {};
}

LefResult<void> LefSemanticParser::terminator(Tokens t) {
  const LefToken& end = t[0];
  if (frames_.empty()) {
    if (t.size() == 2 && is_kw(t[1], "LIBRARY")) {
      end_library_seen_ = true;
      return {};
    }
    return std::unexpected(at(end, "unexpected LEF block terminator"));
  }
  Frame f = std::move(frames_.back());
  frames_.pop_back();
  switch (f.kind) {
    case FrameKind::Units:
      if (t.size() != 2 || !is_kw(t[1], "UNITS")) return std::unexpected(at(end, "expected END UNITS"));
      return {};
    case FrameKind::Port:
    case FrameKind::Obs:
      if (t.size() != 1) return std::unexpected(at(end, "expected anonymous END"));
      break;
    default:
      if (t.size() != 2 || t[1].text != f.name) return std::unexpected(at(end, cat("expected END ", f.name)));
      break;
  }
  auto missing = [&](std::string_view label) { return std::unexpected(at(end, cat("missing ", label))); };
  switch (f.kind) {
    case FrameKind::Units:
      return {};
    case FrameKind::Layer: {
      if (!f.layer_type) return missing("layer TYPE");
      if (*f.layer_type == LefLayerTypeV1::Routing && !f.direction)
        return std::unexpected(at(end, "routing layer is missing DIRECTION"));
      if (*f.layer_type != LefLayerTypeV1::Routing && f.direction)
        return std::unexpected(at(end, "DIRECTION is supported only for routing layers"));
      layers_.push_back(LefLayerV1{std::move(f.name), *f.layer_type, f.direction, std::move(f.pitch),
                                   std::move(f.width), std::move(f.min_width), std::move(f.max_width),
                                   std::move(f.spacing)});
      return {};
    }
    case FrameKind::Via: {
      auto g = f.geometry.finish("VIA", end);
      if (!g) return std::unexpected(std::move(g.error()));
      vias_.push_back(LefViaV1{std::move(f.name), std::move(f.resistance), std::move(*g)});
      return {};
    }
    case FrameKind::Site: {
      if (!f.class_tokens) return missing("site CLASS");
      if (!f.size) return missing("site SIZE");
      sites_.push_back(LefSiteV1{std::move(f.name), std::move(*f.class_tokens),
                                 f.symmetry.value_or(std::vector<LefSymmetryV1>{}), std::move(*f.size)});
      return {};
    }
    case FrameKind::Macro: {
      if (!f.class_tokens) return missing("macro CLASS");
      if (!f.origin) return missing("macro ORIGIN");
      if (!f.size) return missing("macro SIZE");
      LefMacroV1 m;
      m.name = std::move(f.name);
      m.class_tokens = std::move(*f.class_tokens);
      m.origin = std::move(*f.origin);
      m.size = std::move(*f.size);
      m.symmetry = f.symmetry.value_or(std::vector<LefSymmetryV1>{});
      m.site = std::move(f.site);
      m.pins = std::move(f.pins);
      if (f.obstructions) m.obstructions = std::move(*f.obstructions);
      macros_.push_back(std::move(m));
      return {};
    }
    case FrameKind::Pin: {
      if (f.ports.empty()) return std::unexpected(at(end, "PIN requires at least one PORT"));
      if (!f.pin_direction) return missing("pin DIRECTION");
      if (!f.use) return missing("pin USE");
      frames_.back().pins.push_back(LefPinV1{std::move(f.name), *f.pin_direction, *f.use, std::move(f.ports)});
      return {};
    }
    case FrameKind::Port: {
      auto g = f.geometry.finish("PORT", end);
      if (!g) return std::unexpected(std::move(g.error()));
      frames_.back().ports.push_back(LefPortV1{std::move(*g)});
      return {};
    }
    case FrameKind::Obs: {
      auto g = f.geometry.finish("OBS", end);
      if (!g) return std::unexpected(std::move(g.error()));
      frames_.back().obstructions = std::move(*g);
      return {};
    }
  }
  return {};
}

LefResult<void> LefSemanticParser::statement(Tokens st) {
  const LefToken& kw = st[0];
  if (frames_.empty()) {
    if (is_kw(kw, "VERSION")) {
      LEF_TRY(require_count(st, 2, "VERSION statement"));
      auto v = decimal(st[1], false, "version");
      if (!v) return std::unexpected(std::move(v.error()));
      return set_once(version_, std::move(*v), kw, "VERSION");
    }
    return std::unexpected(at(kw, cat("unsupported LEF semantic statement `", kw.text, "`")));
  }
  Frame& f = frames_.back();
  switch (f.kind) {
    case FrameKind::Units: {
      if (!is_kw(kw, "DATABASE"))
        return std::unexpected(at(kw, cat("unsupported LEF semantic statement `", kw.text, "`")));
      LEF_TRY(require_count(st, 3, "DATABASE statement"));
      if (!is_kw(st[1], "MICRONS")) return std::unexpected(at(st[1], "DATABASE unit must be MICRONS"));
      std::string_view digits = st[2].text;
      if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
      std::uint64_t value = 0;
      bool ok = !digits.empty();
      for (char c : digits) {
        if (c < '0' || c > '9' || value > UINT32_MAX) {
          ok = false;
          break;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (!ok || value > UINT32_MAX) return std::unexpected(at(st[2], "database units must be a positive integer"));
      if (value < 1 || value > kMaxLefDatabaseUnits)
        return std::unexpected(at(st[2], "database units exceed the bounded range"));
      return set_once(database_units_, static_cast<std::uint32_t>(value), kw, "DATABASE MICRONS");
    }
    case FrameKind::Layer: {
      if (is_kw(kw, "TYPE")) {
        LEF_TRY(require_count(st, 2, "layer TYPE"));
        auto v = spelling<LefLayerTypeV1>(st[1]);
        if (!v) return std::unexpected(at(st[1], "unsupported layer TYPE"));
        return set_once(f.layer_type, *v, kw, "layer TYPE");
      }
      if (is_kw(kw, "DIRECTION")) {
        LEF_TRY(require_count(st, 2, "layer DIRECTION"));
        auto v = spelling<LefRoutingDirectionV1>(st[1]);
        if (!v) return std::unexpected(at(st[1], "unsupported routing DIRECTION"));
        return set_once(f.direction, *v, kw, "layer DIRECTION");
      }
      if (is_kw(kw, "PITCH")) return set_decimal_statement(f.pitch, st, "layer PITCH");
      if (is_kw(kw, "WIDTH")) return set_decimal_statement(f.width, st, "layer WIDTH");
      if (is_kw(kw, "MINWIDTH")) return set_decimal_statement(f.min_width, st, "layer MINWIDTH");
      if (is_kw(kw, "MAXWIDTH")) return set_decimal_statement(f.max_width, st, "layer MAXWIDTH");
      if (is_kw(kw, "SPACING")) return set_decimal_statement(f.spacing, st, "layer SPACING");
      return std::unexpected(at(kw, cat("unsupported layer statement `", kw.text, "`")));
    }
    case FrameKind::Via:
      if (is_kw(kw, "RESISTANCE")) return set_decimal_statement(f.resistance, st, "via RESISTANCE");
      return f.geometry.statement(st);
    case FrameKind::Port:
    case FrameKind::Obs:
      return f.geometry.statement(st);
    case FrameKind::Site:
    case FrameKind::Macro: {
      const bool macro = f.kind == FrameKind::Macro;
      if (is_kw(kw, "CLASS")) {
        const std::string_view label = macro ? "macro CLASS" : "site CLASS";
        auto c = class_tokens(st, label);
        if (!c) return std::unexpected(std::move(c.error()));
        return set_once(f.class_tokens, std::move(*c), kw, label);
      }
      if (is_kw(kw, "SYMMETRY")) {
        auto s = symmetry_tokens(st.subspan(1), kw);
        if (!s) return std::unexpected(std::move(s.error()));
        return set_once(f.symmetry, std::move(*s), kw, macro ? "macro SYMMETRY" : "site SYMMETRY");
      }
      if (is_kw(kw, "SIZE")) {
        auto s = size(st);
        if (!s) return std::unexpected(std::move(s.error()));
        return set_once(f.size, std::move(*s), kw, macro ? "macro SIZE" : "site SIZE");
      }
      if (macro && is_kw(kw, "ORIGIN")) {
        LEF_TRY(require_count(st, 3, "macro ORIGIN"));
        auto x = decimal(st[1], true, "origin x");
        if (!x) return std::unexpected(std::move(x.error()));
        auto y = decimal(st[2], true, "origin y");
        if (!y) return std::unexpected(std::move(y.error()));
        return set_once(f.origin, LefPointV1{std::move(*x), std::move(*y)}, kw, "macro ORIGIN");
      }
      if (macro && is_kw(kw, "SITE")) {
        LEF_TRY(require_count(st, 2, "macro SITE"));
        auto s = identifier(st[1], "site reference");
        if (!s) return std::unexpected(std::move(s.error()));
        return set_once(f.site, std::move(*s), kw, "macro SITE");
      }
      return std::unexpected(
          at(kw, cat(macro ? "unsupported macro statement `" : "unsupported site statement `", kw.text, "`")));
    }
    case FrameKind::Pin: {
      if (is_kw(kw, "DIRECTION")) {
        LEF_TRY(require_count(st, 2, "pin DIRECTION"));
        auto v = spelling<LefPinDirectionV1>(st[1]);
        if (!v) return std::unexpected(at(st[1], "unsupported pin DIRECTION"));
        return set_once(f.pin_direction, *v, kw, "pin DIRECTION");
      }
      if (is_kw(kw, "USE")) {
        LEF_TRY(require_count(st, 2, "pin USE"));
        auto v = spelling<LefPinUseV1>(st[1]);
        if (!v) return std::unexpected(at(st[1], "unsupported pin USE"));
        return set_once(f.use, *v, kw, "pin USE");
      }
      return std::unexpected(at(kw, cat("unsupported pin statement `", kw.text, "`")));
    }
  }
  return {};
}

LefResult<LefSemanticModelV1> LefSemanticParser::finish() && {
  if (!frames_.empty()) return std::unexpected(whole("unterminated LEF semantic block"));
  if (!end_library_seen_) return std::unexpected(whole("input is missing END LIBRARY"));
  if (!version_) return std::unexpected(whole("input is missing VERSION"));
  if (!database_units_) return std::unexpected(whole("input is missing UNITS DATABASE MICRONS"));
  LefSemanticModelV1 m;
  m.schema = std::string(kLefModelSchema);
  m.subset_id = std::string(kLefSubsetId);
  m.version = std::move(*version_);
  m.database_units_per_micron = *database_units_;
  m.layers = std::move(layers_);
  m.vias = std::move(vias_);
  m.sites = std::move(sites_);
  m.macros = std::move(macros_);
  return canonical_model(m);
}

#undef LEF_TRY

}  // namespace

LefResult<LefSemanticModelV1> parse_lef_semantic_subset_v1(quor_base::ByteView bytes) {
  if (bytes.empty()) return std::unexpected(LefSemanticError::of(LefSemanticErrorKind::Empty));
  if (bytes.size() > kMaxLefSemanticInputBytes) return std::unexpected(LefSemanticError::of(LefSemanticErrorKind::TooLarge));
  if (!quor_base::text::valid_utf8(bytes)) return std::unexpected(whole("input must be ASCII"));
  LefSemanticParser parser;
  std::vector<LefToken> tokens;
  std::size_t pos = 0;
  std::uint64_t number = 0;
  while (true) {
    std::size_t end = bytes.find('\n', pos);
    const bool last = end == std::string_view::npos;
    if (last) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLefLineBytes)
      return std::unexpected(LefSemanticError::syntax("line exceeds 1048576 bytes", number, 1));
    if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
      return std::unexpected(LefSemanticError::syntax("input must be ASCII", number, 1));
    auto t = tokenize(line, number, tokens);
    if (!t) return std::unexpected(std::move(t.error()));
    if (!tokens.empty()) {
      if (parser.library_ended()) return std::unexpected(at(tokens[0], "content follows END LIBRARY"));
      auto r = parser.consume_line(tokens);
      if (!r) return std::unexpected(std::move(r.error()));
    }
    if (last) break;
    pos = end + 1;
  }
  return std::move(parser).finish();
}

}  // namespace qj_io::lef_semantics
