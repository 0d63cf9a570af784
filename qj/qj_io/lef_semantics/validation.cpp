#include "qj/qj_io/lef_semantics/validation.hpp"

#include <algorithm>

#include "base/num/checked.hpp"

namespace qj_io::lef_semantics {
namespace {

std::unexpected<std::string> msg(std::string text) { return std::unexpected(std::move(text)); }

std::string cat(std::string_view a, std::string_view b, std::string_view c = {}, std::string_view d = {},
                std::string_view e = {}) {
  std::string s(a);
  s += b;
  s += c;
  s += d;
  s += e;
  return s;
}

template <class R>
std::expected<NameSet, std::string> unique_names(const std::vector<R>& records, std::string_view label) {
  NameSet names;
  for (const auto& r : records) {
    if (!follows_name_rule(r.name)) return msg(cat("invalid ", label));
    if (!names.insert(r.name).second) return msg(cat("duplicate ", label, " `", r.name, "`"));
  }
  return names;
}

LefResult<void> invalid(const Message& m) { return std::unexpected(LefSemanticError::invalid(m.error())); }

}  // namespace

bool follows_name_rule(std::string_view text) {
  if (text.empty() || text.size() > 256) return false;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '#' || c == '(' ||
        c == ')' || c == ';')
      return false;
  }
  return true;
}

Message validate_decimal_inner(std::string_view text, bool positive, std::string_view name) {
  auto n = normalize_decimal(text);
  if (!n) return msg(std::move(n.error()));
  if (*n != text) return msg(cat(name, " is not canonical"));
  if (positive && (text[0] == '-' || text == "0")) return msg(cat(name, " must be positive"));
  return {};
}

Message validate_name(std::string_view text, std::string_view label) {
  if (!follows_name_rule(text)) return msg(cat("invalid ", label));
  return {};
}

Message validate_class(const std::vector<std::string>& tokens, std::string_view label) {
  if (tokens.empty()) return msg(cat(label, " is empty"));
  for (const auto& t : tokens) {
    if (!follows_name_rule(t)) return msg(cat("invalid ", label));
    for (char c : t) {
      if (c >= 'a' && c <= 'z') return msg(cat(label, " token `", t, "` is not canonical uppercase"));
    }
  }
  return {};
}

Message validate_symmetry(const std::vector<LefSymmetryV1>& symmetry) {
  bool seen[3] = {false, false, false};
  for (auto s : symmetry) {
    auto i = static_cast<std::size_t>(s);
    if (i < 3 && seen[i]) return msg("duplicate symmetry value");
    if (i < 3) seen[i] = true;
  }
  return {};
}

Message validate_size(const LefSizeV1& size, std::string_view label) {
  if (auto w = validate_decimal_inner(size.width, true, cat(label, " width")); !w) return w;
  return validate_decimal_inner(size.height, true, cat(label, " height"));
}

Message validate_point(const LefPointV1& point) {
  if (auto x = validate_decimal_inner(point.x, false, "macro origin x"); !x) return x;
  return validate_decimal_inner(point.y, false, "macro origin y");
}

Message validate_rect(const LefRectV1& r) {
  if (auto c = validate_decimal_inner(r.x_min, false, "x_min"); !c) return c;
  if (auto c = validate_decimal_inner(r.y_min, false, "y_min"); !c) return c;
  if (auto c = validate_decimal_inner(r.x_max, false, "x_max"); !c) return c;
  if (auto c = validate_decimal_inner(r.y_max, false, "y_max"); !c) return c;
  if (!(decimal_cmp(r.x_min, r.x_max) < 0) || !(decimal_cmp(r.y_min, r.y_max) < 0))
    return msg("rectangle bounds must be strictly increasing");
  return {};
}

Message check_len(std::string_view name, std::uint64_t count, std::uint64_t limit) {
  if (count > limit) return msg(cat(name, " count ", std::to_string(count), " exceeds ", std::to_string(limit)));
  return {};
}

Message validate_geometries(const std::vector<LefLayerGeometryV1>& geometries, const NameSet& declared_layers,
                            std::uint64_t& running_total, std::string_view owner) {
  if (geometries.empty()) return msg(cat(owner, " geometry is empty"));
  NameSet layers;
  for (const auto& g : geometries) {
    if (!follows_name_rule(g.layer)) return msg("invalid geometry layer");
    if (!layers.insert(g.layer).second) return msg(cat("duplicate ", owner, " layer `", g.layer, "`"));
    if (!declared_layers.contains(g.layer)) return msg(cat(owner, " references undeclared layer `", g.layer, "`"));
    if (g.rectangles.empty()) return msg(cat(owner, " layer `", g.layer, "` has no rectangles"));
    auto sum = quor_base::num::add<std::uint64_t>(running_total, g.rectangles.size());
    if (!sum) return msg("rectangles count overflow");
    running_total = *sum;
    if (auto c = check_len("rectangles", running_total, kMaxLefRectangles); !c) return c;
    for (const auto& r : g.rectangles) {
      if (auto c = validate_rect(r); !c) return c;
    }
  }
  return {};
}

LefResult<void> validate_model(const LefSemanticModelV1& m) {
  if (m.schema != kLefModelSchema) return std::unexpected(LefSemanticError::invalid("unsupported schema"));
  if (m.subset_id != kLefSubsetId) return std::unexpected(LefSemanticError::invalid("unsupported subset id"));
  if (auto c = validate_decimal_inner(m.version, false, "version"); !c) return invalid(c);
  if (m.database_units_per_micron < 1 || m.database_units_per_micron > kMaxLefDatabaseUnits)
    return std::unexpected(LefSemanticError::invalid("database units exceed the bounded range"));
  if (auto c = check_len("layers", m.layers.size(), kMaxLefLayers); !c) return invalid(c);
  if (auto c = check_len("vias", m.vias.size(), kMaxLefVias); !c) return invalid(c);
  if (auto c = check_len("sites", m.sites.size(), kMaxLefSites); !c) return invalid(c);
  if (auto c = check_len("macros", m.macros.size(), kMaxLefMacros); !c) return invalid(c);
  auto layers = unique_names(m.layers, "layer");
  if (!layers) return std::unexpected(LefSemanticError::invalid(layers.error()));
  auto sites = unique_names(m.sites, "site");
  if (!sites) return std::unexpected(LefSemanticError::invalid(sites.error()));
  if (auto v = unique_names(m.vias, "via"); !v) return std::unexpected(LefSemanticError::invalid(v.error()));
  if (auto v = unique_names(m.macros, "macro"); !v) return std::unexpected(LefSemanticError::invalid(v.error()));

  for (const auto& l : m.layers) {
    if (l.layer_type == LefLayerTypeV1::Routing && !l.direction)
      return std::unexpected(LefSemanticError::invalid(cat("routing layer `", l.name, "` is missing direction")));
    if (l.layer_type != LefLayerTypeV1::Routing && l.direction)
      return std::unexpected(LefSemanticError::invalid(cat("non-routing layer `", l.name, "` has a direction")));
    const std::pair<const std::optional<std::string>*, std::string_view> values[] = {
        {&l.pitch, "pitch"}, {&l.width, "width"}, {&l.min_width, "min_width"},
        {&l.max_width, "max_width"}, {&l.spacing, "spacing"}};
    for (const auto& [v, name] : values) {
      if (*v) {
        if (auto c = validate_decimal_inner(**v, true, name); !c) return invalid(c);
      }
    }
  }

  std::uint64_t rectangles = 0;
  for (const auto& v : m.vias) {
    if (v.resistance_ohms) {
      if (auto c = validate_decimal_inner(*v.resistance_ohms, true, "via resistance"); !c) return invalid(c);
    }
    if (auto c = validate_geometries(v.geometries, *layers, rectangles, "via"); !c) return invalid(c);
  }
  for (const auto& s : m.sites) {
    if (auto c = validate_class(s.class_tokens, "site class"); !c) return invalid(c);
    if (auto c = validate_symmetry(s.symmetry); !c) return invalid(c);
    if (auto c = validate_size(s.size, "site size"); !c) return invalid(c);
  }
  std::uint64_t pins = 0;
  for (const auto& mac : m.macros) {
    if (auto c = validate_class(mac.class_tokens, "macro class"); !c) return invalid(c);
    if (auto c = validate_point(mac.origin); !c) return invalid(c);
    if (auto c = validate_size(mac.size, "macro size"); !c) return invalid(c);
    if (auto c = validate_symmetry(mac.symmetry); !c) return invalid(c);
    if (mac.site) {
      if (auto c = validate_name(*mac.site, "macro site reference"); !c) return invalid(c);
      if (!sites->contains(*mac.site))
        return std::unexpected(
            LefSemanticError::invalid(cat("macro `", mac.name, "` references undeclared site `", *mac.site, "`")));
    }
    if (auto v = unique_names(mac.pins, "pin"); !v) return std::unexpected(LefSemanticError::invalid(v.error()));
    pins += mac.pins.size();  // at most 4096 macros of bounded lists: cannot wrap
    if (auto c = check_len("pins", pins, kMaxLefPins); !c) return invalid(c);
    for (const auto& p : mac.pins) {
      if (p.ports.empty()) return std::unexpected(LefSemanticError::invalid(cat("pin `", p.name, "` has no ports")));
      if (auto c = check_len("pin ports", p.ports.size(), kMaxLefPortsPerPin); !c) return invalid(c);
      for (const auto& port : p.ports) {
        if (auto c = validate_geometries(port.geometries, *layers, rectangles, "pin port"); !c) return invalid(c);
      }
    }
    if (!mac.obstructions.empty()) {
      if (auto c = validate_geometries(mac.obstructions, *layers, rectangles, "macro obstruction"); !c)
        return invalid(c);
    }
  }
  return {};
}

void sort_geometries(std::vector<LefLayerGeometryV1>& geometries) {
  std::sort(geometries.begin(), geometries.end(),
            [](const auto& a, const auto& b) { return a.layer < b.layer; });
  for (auto& g : geometries)
    std::sort(g.rectangles.begin(), g.rectangles.end(), [](const auto& a, const auto& b) { return rect_cmp(a, b) < 0; });
}

LefResult<LefSemanticModelV1> canonical_model(const LefSemanticModelV1& model) {
  if (auto v = validate_model(model); !v) return std::unexpected(std::move(v.error()));
  LefSemanticModelV1 m = model;
  auto by_name = [](const auto& a, const auto& b) { return a.name < b.name; };
  std::sort(m.layers.begin(), m.layers.end(), by_name);
  std::sort(m.vias.begin(), m.vias.end(), by_name);
  std::sort(m.sites.begin(), m.sites.end(), by_name);
  std::sort(m.macros.begin(), m.macros.end(), by_name);
  for (auto& v : m.vias) sort_geometries(v.geometries);
  for (auto& s : m.sites) std::sort(s.symmetry.begin(), s.symmetry.end());
  for (auto& mac : m.macros) {
    std::sort(mac.symmetry.begin(), mac.symmetry.end());
    std::sort(mac.pins.begin(), mac.pins.end(), by_name);
    sort_geometries(mac.obstructions);
    for (auto& p : mac.pins) {
      for (auto& port : p.ports) sort_geometries(port.geometries);
      std::sort(p.ports.begin(), p.ports.end(),
                [](const auto& a, const auto& b) { return geometry_list_cmp(a.geometries, b.geometries) < 0; });
    }
  }
  return m;
}

}  // namespace qj_io::lef_semantics
