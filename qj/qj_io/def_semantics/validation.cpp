#include "qj/qj_io/def_semantics/validation.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"

namespace qj_io::def_semantics {
namespace {

using NameSet = std::set<std::string_view>;

std::unexpected<std::string> msg(std::string text) { return std::unexpected(std::move(text)); }

std::string quoted(std::string_view before, std::string_view name, std::string_view after) {
  std::string m(before);
  m += name;
  m += after;
  return m;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <class R>
std::expected<NameSet, std::string> unique_names(const std::vector<R>& records, std::string_view label) {
  NameSet names;
  for (const auto& r : records) {
    if (!follows_name_rule(r.name)) return msg(quoted("invalid ", label, ""));
    if (!names.insert(r.name).second) return msg(quoted(quoted("duplicate ", label, " `"), r.name, "`"));
  }
  return names;
}

std::expected<NameSet, std::string> unique_texts(const std::vector<std::string>& texts, std::string_view label) {
  NameSet names;
  for (const auto& t : texts) {
    if (!follows_name_rule(t)) return msg(quoted("invalid ", label, ""));
    if (!names.insert(t).second) return msg(quoted(quoted("duplicate ", label, " `"), t, "`"));
  }
  return names;
}

bool is_pin_marker(std::string_view s) {
  return s.size() == 3 && (s[0] == 'p' || s[0] == 'P') && (s[1] == 'i' || s[1] == 'I') && (s[2] == 'n' || s[2] == 'N');
}

Message check_added(std::uint64_t& total, std::size_t n, std::string_view overflow, std::string_view label,
                    std::uint64_t limit) {
  auto sum = quor_base::num::add<std::uint64_t>(total, n);
  if (!sum) return msg(std::string(overflow));
  total = *sum;
  return check_len(label, total, limit);
}

DefResult<void> invalid(const Message& m) { return std::unexpected(DefSemanticError::invalid(m.error())); }

}  // namespace

std::expected<std::string, std::string> normalize_version_value(std::string_view text) {
  if (text.empty() || std::count(text.begin(), text.end(), '.') > 1)
    return msg("version must be a plain non-negative decimal");
  const std::size_t point = text.find('.');
  std::string_view integer = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const bool digits = std::all_of(integer.begin(), integer.end(), is_digit) &&
                      std::all_of(fraction.begin(), fraction.end(), is_digit);
  if ((integer.empty() && fraction.empty()) || !digits || fraction.size() > kMaxDefVersionFractionDigits)
    return msg("version must be a bounded plain non-negative decimal");
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  if (integer.empty()) integer = "0";
  // Leading zeros are gone, so more than 20 digits never fit 64 bits.
  const auto value = integer.size() <= 20 ? quor_base::num::parse_u128(integer) : std::nullopt;
  if (!value || *value > UINT64_MAX) return msg("version exceeds the bounded range");
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  std::string out(integer);
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

bool follows_name_rule(std::string_view text) {
  if (text.empty() || text.size() > 256 || text == "-" || text == "*") return false;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '"' || c == '#' ||
        c == '(' || c == ')' || c == '+' || c == ';')
      return false;
  }
  return true;
}

Message validate_name(std::string_view text, std::string_view label) {
  if (!follows_name_rule(text)) return msg(quoted("invalid ", label, ""));
  return {};
}

Message validate_characters(std::string_view text, std::size_t length, std::string_view label) {
  bool ok = text.size() == length;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '"' || c == '#' ||
        c == ';' || c == '\\')
      ok = false;
  }
  if (!ok) return msg(quoted("invalid ", label, ""));
  return {};
}

Message validate_coordinate(std::int64_t value, std::string_view label) {
  if (value < -kDefCoordinateBound || value > kDefCoordinateBound)
    return msg(quoted("", label, " exceeds coordinate bound 1000000000000000"));
  return {};
}

Message validate_point(const DefPointV1& point, std::string_view label) {
  auto x = validate_coordinate(point.x, quoted("", label, " x"));
  if (!x) return x;
  return validate_coordinate(point.y, quoted("", label, " y"));
}

Message validate_rect(const DefRectV1& r) {
  for (auto [v, label] : {std::pair{r.x_min, "rectangle x_min"}, std::pair{r.y_min, "rectangle y_min"},
                          std::pair{r.x_max, "rectangle x_max"}, std::pair{r.y_max, "rectangle y_max"}}) {
    auto c = validate_coordinate(v, label);
    if (!c) return c;
  }
  if (!(r.x_min < r.x_max) || !(r.y_min < r.y_max)) return msg("rectangle bounds must be strictly increasing");
  return {};
}

Message validate_repetition_end(std::int64_t start, std::int64_t step, std::uint64_t count, std::string_view label) {
  using quor_base::num::i128;
  const i128 end = static_cast<i128>(start) + static_cast<i128>(step) * (static_cast<i128>(count) - 1);
  if (end < -static_cast<i128>(kDefCoordinateBound) || end > static_cast<i128>(kDefCoordinateBound))
    return msg(quoted("", label, " exceeds the coordinate bound"));
  return {};
}

Message validate_placement(const DefPlacementV1& p) {
  if (p.status == DefPlacementStatusV1::Unplaced) {
    if (p.origin || p.orientation) return msg("unplaced object carries coordinates or orientation");
    return {};
  }
  if (!p.origin) return msg("placed object is missing its origin");
  auto o = validate_point(*p.origin, "placement");
  if (!o) return o;
  if (!p.orientation) return msg("placed object is missing orientation");
  return {};
}

Message validate_layer_rects(const std::vector<DefLayerRectV1>& rects, std::uint64_t& running_total) {
  auto sum = quor_base::num::add<std::uint64_t>(running_total, rects.size());
  if (!sum) return msg("rectangle count overflow");
  running_total = *sum;
  auto len = check_len("rectangles", running_total, kMaxDefRectangles);
  if (!len) return len;
  for (const auto& r : rects) {
    if (!follows_name_rule(r.layer)) return msg("invalid rectangle layer");
    auto b = validate_rect(r.bounds);
    if (!b) return b;
  }
  return {};
}

Message check_len(std::string_view label, std::uint64_t count, std::uint64_t limit) {
  if (count > limit)
    return msg(std::string(label) + " count " + std::to_string(count) + " exceeds " + std::to_string(limit));
  return {};
}

DefResult<void> validate_model(const DefSemanticModelV1& m) {
  if (m.schema != kDefModelSchema) return std::unexpected(DefSemanticError::invalid("unsupported schema"));
  if (m.subset_id != kDefSubsetId) return std::unexpected(DefSemanticError::invalid("unsupported subset id"));
  auto version = normalize_version_value(m.version);
  if (!version) return std::unexpected(DefSemanticError::invalid(version.error()));
  if (*version != m.version) return std::unexpected(DefSemanticError::invalid("version is not canonical"));
  if (m.divider_char) {
    if (auto c = validate_characters(*m.divider_char, 1, "divider_char"); !c) return invalid(c);
  }
  if (m.bus_bit_chars) {
    if (auto c = validate_characters(*m.bus_bit_chars, 2, "bus_bit_chars"); !c) return invalid(c);
  }
  if (auto c = validate_name(m.design, "design"); !c) return invalid(c);
  if (m.database_units_per_micron < 1 || m.database_units_per_micron > kMaxDefDatabaseUnits)
    return std::unexpected(DefSemanticError::invalid("database units exceed the bounded range"));
  if (auto c = validate_rect(m.die_area); !c) return invalid(c);
  const std::pair<std::string_view, std::pair<std::uint64_t, std::uint64_t>> sizes[] = {
      {"rows", {m.rows.size(), kMaxDefRows}},
      {"vias", {m.vias.size(), kMaxDefVias}},
      {"components", {m.components.size(), kMaxDefComponents}},
      {"pins", {m.pins.size(), kMaxDefPins}},
      {"nets", {m.nets.size(), kMaxDefNets}},
      {"special_nets", {m.special_nets.size(), kMaxDefNets}},
      {"combined nets", {static_cast<std::uint64_t>(m.nets.size()) + m.special_nets.size(), kMaxDefNets}},
  };
  for (const auto& [label, cl] : sizes) {
    if (auto c = check_len(label, cl.first, cl.second); !c) return invalid(c);
  }

  auto rows = unique_names(m.rows, "row");
  if (!rows) return std::unexpected(DefSemanticError::invalid(rows.error()));
  auto vias = unique_names(m.vias, "via");
  if (!vias) return std::unexpected(DefSemanticError::invalid(vias.error()));
  auto components = unique_names(m.components, "component");
  if (!components) return std::unexpected(DefSemanticError::invalid(components.error()));
  auto pins = unique_names(m.pins, "pin");
  if (!pins) return std::unexpected(DefSemanticError::invalid(pins.error()));
  auto nets = unique_names(m.nets, "net");
  if (!nets) return std::unexpected(DefSemanticError::invalid(nets.error()));
  auto special = unique_names(m.special_nets, "special net");
  if (!special) return std::unexpected(DefSemanticError::invalid(special.error()));
  for (std::string_view name : *special) {
    if (!nets->insert(name).second)
      return std::unexpected(DefSemanticError::invalid(quoted("duplicate regular/special net `", name, "`")));
  }

  for (const auto& r : m.rows) {
    if (auto c = validate_name(r.site, "row site"); !c) return invalid(c);
    if (auto c = validate_point(r.origin, "row origin"); !c) return invalid(c);
    if (r.columns < 1 || r.rows < 1 || r.step_x < 0 || r.step_y < 0)
      return std::unexpected(DefSemanticError::invalid(quoted("invalid row `", r.name, "` repeat contract")));
    const std::uint64_t sites = static_cast<std::uint64_t>(r.columns) * r.rows;
    if (sites > kMaxDefRowSites || (sites >= 2 && r.step_x == 0 && r.step_y == 0))
      return std::unexpected(DefSemanticError::invalid(quoted("invalid row `", r.name, "` site work")));
    if (auto c = validate_repetition_end(r.origin.x, r.step_x, r.columns, "row x extent"); !c) return invalid(c);
    if (auto c = validate_repetition_end(r.origin.y, r.step_y, r.rows, "row y extent"); !c) return invalid(c);
  }

  std::uint64_t track_lines = 0;
  std::uint64_t track_layers = 0;
  for (const auto& t : m.tracks) {
    if (auto c = validate_coordinate(t.start, "track start"); !c) return invalid(c);
    if (t.line_count < 1 || t.step < 1)
      return std::unexpected(DefSemanticError::invalid("invalid track count or step"));
    if (auto c = validate_coordinate(t.step, "track step"); !c) return invalid(c);
    if (auto c = validate_repetition_end(t.start, t.step, t.line_count, "track extent"); !c) return invalid(c);
    if (auto c = check_added(track_lines, t.line_count, "track line count overflow", "track lines",
                             kMaxDefTrackLines);
        !c)
      return invalid(c);
    if (t.layers.empty()) return std::unexpected(DefSemanticError::invalid("track has no layers"));
    if (auto c = check_added(track_layers, t.layers.size(), "track layer reference count overflow",
                             "track layer references", kMaxDefTrackLayerReferences);
        !c)
      return invalid(c);
    auto layers = unique_texts(t.layers, "track layer");
    if (!layers) return std::unexpected(DefSemanticError::invalid(layers.error()));
  }

  std::uint64_t rectangles = 0;
  for (const auto& v : m.vias) {
    if (v.rectangles.empty())
      return std::unexpected(DefSemanticError::invalid(quoted("via `", v.name, "` has no rectangles")));
    if (auto c = validate_layer_rects(v.rectangles, rectangles); !c) return invalid(c);
  }

  for (const auto& c : m.components) {
    if (is_pin_marker(c.name))
      return std::unexpected(DefSemanticError::invalid("component name conflicts with the DEF top-pin marker"));
    if (auto r = validate_name(c.macro_name, "component macro"); !r) return invalid(r);
    if (c.placement) {
      if (auto r = validate_placement(*c.placement); !r) return invalid(r);
    }
  }

  std::map<std::string_view, std::string_view> pin_nets;
  for (const auto& p : m.pins) {
    if (auto r = validate_name(p.net, "pin net"); !r) return invalid(r);
    if (!nets->contains(p.net))
      return std::unexpected(
          DefSemanticError::invalid(quoted(quoted("pin `", p.name, "` references missing net `"), p.net, "`")));
    if (p.placement) {
      if (auto r = validate_placement(*p.placement); !r) return invalid(r);
    }
    if (auto r = validate_layer_rects(p.rectangles, rectangles); !r) return invalid(r);
    pin_nets.emplace(p.name, p.net);
  }

  std::uint64_t connections = 0;
  std::uint64_t points = 0;
  std::set<std::string_view> connected_pins;
  for (const auto* list : {&m.nets, &m.special_nets}) {
    for (const auto& n : *list) {
      if (auto c = check_added(connections, n.connections.size(), "connection count overflow", "connections",
                               kMaxDefConnections);
          !c)
        return invalid(c);
      std::set<std::pair<std::string_view, std::string_view>> seen;
      for (const auto& c : n.connections) {
        if (auto r = validate_name(c.instance, "connection instance"); !r) return invalid(r);
        if (auto r = validate_name(c.pin, "connection pin"); !r) return invalid(r);
        if (c.instance == "PIN") {
          auto it = pin_nets.find(c.pin);
          if (it == pin_nets.end())
            return std::unexpected(DefSemanticError::invalid(
                quoted(quoted("net `", n.name, "` references missing top pin `"), c.pin, "`")));
          if (it->second != n.name)
            return std::unexpected(DefSemanticError::invalid(
                quoted(quoted("net `", n.name, "` does not match top pin `"), c.pin, "` NET association")));
          if (!connected_pins.insert(c.pin).second)
            return std::unexpected(
                DefSemanticError::invalid(quoted("top pin `", c.pin, "` has more than one net connection")));
        } else if (!components->contains(c.instance)) {
          return std::unexpected(DefSemanticError::invalid(
              quoted(quoted("net `", n.name, "` references missing component `"), c.instance, "`")));
        }
        if (!seen.emplace(c.instance, c.pin).second)
          return std::unexpected(DefSemanticError::invalid(quoted("net `", n.name, "` has a duplicate connection")));
      }
      for (std::size_t i = 0; i < n.routes.size(); ++i) {
        const bool is_new = n.routes[i].kind == DefRouteKindV1::New;
        if (i == 0 ? is_new : !is_new)
          return std::unexpected(DefSemanticError::invalid(
              quoted("net `", n.name, "` route sequence is not starter followed by NEW continuations")));
      }
      for (const auto& r : n.routes) {
        if (auto c = validate_name(r.layer, "route layer"); !c) return invalid(c);
        if (r.points.size() < 2)
          return std::unexpected(DefSemanticError::invalid(quoted("net `", n.name, "` route has too few points")));
        if (auto c = check_added(points, r.points.size(), "route point count overflow", "route points",
                                 kMaxDefRoutePoints);
            !c)
          return invalid(c);
        for (std::size_t i = 0; i < r.points.size(); ++i) {
          if (auto c = validate_point(r.points[i], "route point"); !c) return invalid(c);
          if (i > 0) {
            const bool dx = r.points[i].x != r.points[i - 1].x;
            const bool dy = r.points[i].y != r.points[i - 1].y;
            if (dx == dy)
              return std::unexpected(
                  DefSemanticError::invalid(quoted("net `", n.name, "` has a non-Manhattan route edge")));
          }
        }
      }
    }
  }
  if (connected_pins.size() != m.pins.size())
    return std::unexpected(
        DefSemanticError::invalid("one or more top pins are missing their declared net connection"));
  return {};
}

bool track_less(const DefTrackV1& a, const DefTrackV1& b) {
  return std::tie(a.axis, a.start, a.line_count, a.step, a.layers) <
         std::tie(b.axis, b.start, b.line_count, b.step, b.layers);
}

bool layer_rect_less(const DefLayerRectV1& a, const DefLayerRectV1& b) {
  return std::tie(a.layer, a.bounds.x_min, a.bounds.y_min, a.bounds.x_max, a.bounds.y_max) <
         std::tie(b.layer, b.bounds.x_min, b.bounds.y_min, b.bounds.x_max, b.bounds.y_max);
}

bool connection_less(const DefConnectionV1& a, const DefConnectionV1& b) {
  return std::tie(a.instance, a.pin) < std::tie(b.instance, b.pin);
}

DefResult<DefSemanticModelV1> canonical_model(const DefSemanticModelV1& model) {
  DefSemanticModelV1 m = model;
  for (auto* list : {&m.nets, &m.special_nets}) {
    for (auto& n : *list) {
      for (auto& c : n.connections) {
        if (is_pin_marker(c.instance)) c.instance = "PIN";
      }
    }
  }
  if (auto v = validate_model(m); !v) return std::unexpected(std::move(v.error()));
  auto by_name = [](const auto& a, const auto& b) { return a.name < b.name; };
  std::sort(m.rows.begin(), m.rows.end(), by_name);
  std::sort(m.tracks.begin(), m.tracks.end(), track_less);
  std::sort(m.vias.begin(), m.vias.end(), by_name);
  std::sort(m.components.begin(), m.components.end(), by_name);
  std::sort(m.pins.begin(), m.pins.end(), by_name);
  std::sort(m.nets.begin(), m.nets.end(), by_name);
  std::sort(m.special_nets.begin(), m.special_nets.end(), by_name);
  for (auto& t : m.tracks) std::sort(t.layers.begin(), t.layers.end());
  for (auto& v : m.vias) std::sort(v.rectangles.begin(), v.rectangles.end(), layer_rect_less);
  for (auto& p : m.pins) std::sort(p.rectangles.begin(), p.rectangles.end(), layer_rect_less);
  for (auto* list : {&m.nets, &m.special_nets}) {
    for (auto& n : *list) std::sort(n.connections.begin(), n.connections.end(), connection_less);
  }
  return m;
}

DefResult<std::string> semantic_sha256(const DefSemanticModelV1& model) {
  auto c = canonical_model(model);
  if (!c) return std::unexpected(std::move(c.error()));
  return quor_json::content_sha256(*c);
}

std::string sha256_hex(std::string_view bytes) { return quor_base::hash::sha256_hex(bytes); }

}  // namespace qj_io::def_semantics
