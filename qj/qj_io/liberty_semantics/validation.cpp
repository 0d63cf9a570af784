#include "qj/qj_io/liberty_semantics/validation.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/unicode/unicode.hpp"

namespace qj_io::liberty_semantics {
namespace {

using Err = LibertySemanticError;

std::string label_text(std::string_view label, std::string_view rest) {
  std::string m(label);
  m += rest;
  return m;
}

Err count_error(std::string_view label, std::uint64_t count, std::uint64_t limit) {
  return Err::invalid(std::string(label) + " count " + std::to_string(count) + " exceeds " + std::to_string(limit));
}

std::string quoted_name(std::string_view cell, std::string_view pin) {
  return "`" + std::string(cell) + "/" + std::string(pin) + "`";
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Decodes the code point that ends at `end` (exclusive); `start` receives
// its first byte. Returns U+FFFD for bytes that do not form one.
char32_t last_code_point(std::string_view text, std::size_t end, std::size_t& start) {
  std::size_t i = end - 1;
  std::size_t steps = 0;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80 && steps < 3) {
    --i;
    ++steps;
  }
  start = i;
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (len != end - i) {
    start = end - 1;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? lead : len == 2 ? (lead & 0x1F) : len == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t k = i + 1; k < end; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
  return cp;
}

char32_t first_code_point(std::string_view text, std::size_t begin, std::size_t& next) {
  const auto lead = static_cast<unsigned char>(text[begin]);
  std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (len == 0 || begin + len > text.size()) {
    next = begin + 1;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? lead : len == 2 ? (lead & 0x1F) : len == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t k = begin + 1; k < begin + len; ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    if ((b & 0xC0) != 0x80) {
      next = begin + 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  next = begin + len;
  return cp;
}

bool white(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return quor_base::unicode::is_white_space(c);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!white(first_code_point(text, begin, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end;
    if (!white(last_code_point(text, end, start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

namespace {

// The canonical parts of a decimal text as views into it: the integer part
// without leading zeros (empty for zero) and the fraction without trailing
// zeros. Fails with the normalisation message.
struct DecimalParts {
  std::string_view integer;
  std::string_view fraction;
};

LibertyResult<DecimalParts> decimal_parts(std::string_view text, bool positive, std::string_view label) {
  if (text.empty() || text.size() > kMaxDecimalBytes) {
    return std::unexpected(Err::invalid(label_text(label, " must be a bounded non-negative decimal")));
  }
  const auto points = std::count(text.begin(), text.end(), '.');
  if (points > 1) return std::unexpected(Err::invalid(label_text(label, " must be a bounded non-negative decimal")));
  DecimalParts p{text, {}};
  if (points == 1) {
    const auto at = text.find('.');
    p.integer = text.substr(0, at);
    p.fraction = text.substr(at + 1);
  }
  if ((p.integer.empty() && p.fraction.empty()) || !all_digits(p.integer) || !all_digits(p.fraction)) {
    return std::unexpected(Err::invalid(label_text(label, " must be a plain non-negative decimal")));
  }
  while (!p.integer.empty() && p.integer.front() == '0') p.integer.remove_prefix(1);
  while (!p.fraction.empty() && p.fraction.back() == '0') p.fraction.remove_suffix(1);
  if (positive && p.integer.empty() && p.fraction.empty()) {
    return std::unexpected(Err::invalid(label_text(label, " must be positive")));
  }
  return p;
}

}  // namespace

LibertyResult<std::string> normalize_decimal(std::string_view text, bool positive, std::string_view label) {
  auto p = decimal_parts(text, positive, label);
  if (!p) return std::unexpected(std::move(p.error()));
  std::string out = p->integer.empty() ? std::string("0") : std::string(p->integer);
  if (!p->fraction.empty()) {
    out += '.';
    out += p->fraction;
  }
  return out;
}

LibertyResult<void> validate_decimal(std::string_view text, bool positive, std::string_view label) {
  auto p = decimal_parts(text, positive, label);
  if (!p) return std::unexpected(std::move(p.error()));
  // Canonical: the text is the integer part ("0" when empty), then the point
  // and fraction only when the fraction is not empty.
  const std::string_view integer = p->integer.empty() ? std::string_view("0") : p->integer;
  const bool canonical = p->fraction.empty()
                             ? text == integer
                             : text.size() == integer.size() + 1 + p->fraction.size() &&
                                   text.substr(0, integer.size()) == integer && text[integer.size()] == '.' &&
                                   text.substr(integer.size() + 1) == p->fraction;
  if (!canonical) return std::unexpected(Err::invalid(label_text(label, " is not canonical")));
  return {};
}

LibertyResult<std::vector<LibertyDecimalV1>> parse_decimal_list(std::string_view text, std::uint64_t offset,
                                                                std::string_view label) {
  if (text.empty()) return std::unexpected(Err::parse(label_text(label, " list is empty"), offset));
  std::vector<LibertyDecimalV1> out;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = text.find(',', begin);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    auto item = normalize_decimal(trim_white_space(text.substr(begin, end - begin)), false, label);
    if (!item) return std::unexpected(Err::parse(std::move(item.error().message), offset));
    out.push_back(LibertyDecimalV1{std::move(*item)});
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  if (out.empty() || out.size() > kMaxModelTotal) {
    return std::unexpected(Err::parse(label_text(label, " list exceeds the bounded limit"), offset));
  }
  return out;
}

bool decimal_less(std::string_view a, std::string_view b) {
  const auto pa = a.find('.');
  const auto pb = b.find('.');
  std::string_view ia = a.substr(0, pa);
  std::string_view ib = b.substr(0, pb);
  std::string_view fa = pa == std::string_view::npos ? std::string_view() : a.substr(pa + 1);
  std::string_view fb = pb == std::string_view::npos ? std::string_view() : b.substr(pb + 1);
  if (ia.size() != ib.size()) return ia.size() < ib.size();
  if (ia != ib) return ia < ib;
  const std::size_t n = std::max(fa.size(), fb.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char ca = i < fa.size() ? fa[i] : '0';
    const char cb = i < fb.size() ? fb[i] : '0';
    if (ca != cb) return ca < cb;
  }
  return false;
}

LibertyResult<void> check_len(std::uint64_t timing_arc_total) {
  if (timing_arc_total > kMaxModelTotal) {
    return std::unexpected(count_error("timing arcs", timing_arc_total, kMaxModelTotal));
  }
  return {};
}

namespace {

LibertyResult<void> validate_table(const LibertyTimingTableV1& t, std::uint64_t& points) {
  const bool scalar = t.index_1.empty() && t.values.size() == 1;
  const bool explicit_1d = !t.index_1.empty() && t.index_1.size() == t.values.size();
  if (t.values.empty() || !(scalar || explicit_1d)) {
    return std::unexpected(Err::invalid("invalid scalar or explicit one-dimensional timing table"));
  }
  points += t.values.size();
  if (points > kMaxModelTotal) return std::unexpected(count_error("timing table points", points, kMaxModelTotal));
  for (const auto& v : t.values) {
    if (auto r = validate_decimal(v.text, false, "timing table value"); !r) return r;
  }
  for (const auto& v : t.index_1) {
    if (auto r = validate_decimal(v.text, false, "timing table index"); !r) return r;
  }
  for (std::size_t i = 0; i + 1 < t.index_1.size(); ++i) {
    if (!decimal_less(t.index_1[i].text, t.index_1[i + 1].text)) {
      return std::unexpected(Err::invalid("timing table index_1 must be strictly increasing"));
    }
  }
  return {};
}

struct Totals {
  std::uint64_t pins = 0;
  std::uint64_t arcs = 0;
  std::uint64_t points = 0;
};

LibertyResult<void> validate_pin(const LibertyCellV1& cell, const LibertyPinV1& pin,
                                 const std::map<std::string_view, LibertyPinDirectionV1>& pins, Totals& totals) {
  const std::string where = quoted_name(cell.name, pin.name);
  if (pin.direction != LibertyPinDirectionV1::Output) {
    if (!pin.capacitance) return std::unexpected(Err::invalid("input pin " + where + " has no capacitance"));
  }
  if (pin.capacitance) {
    if (auto r = validate_decimal(pin.capacitance->text, false, "pin capacitance"); !r) return r;
  }
  if (pin.function) {
    if (pin.direction == LibertyPinDirectionV1::Input) {
      return std::unexpected(Err::invalid("input pin " + where + " has a function"));
    }
    std::uint64_t nodes = 0;
    std::set<std::string> names;
    if (auto r = validate_boolean(*pin.function, 0, nodes, names); !r) return r;
    for (const auto& v : names) {
      auto it = pins.find(v);
      if (it == pins.end()) {
        return std::unexpected(Err::invalid("function on " + where + " references missing pin `" + v + "`"));
      }
      if (it->second == LibertyPinDirectionV1::Output || v == pin.name) {
        return std::unexpected(Err::invalid("function on " + where + " references non-input pin `" + v + "`"));
      }
    }
  }
  totals.arcs += pin.timing_arcs.size();
  if (auto r = check_len(totals.arcs); !r) return r;
  std::set<std::pair<std::string_view, LibertyTimingTypeV1>> seen;
  for (const auto& arc : pin.timing_arcs) {
    if (!is_liberty_identifier(arc.related_pin)) return std::unexpected(invalid_label("related pin"));
    auto related = pins.find(arc.related_pin);
    if (related == pins.end() || arc.related_pin == pin.name) {
      return std::unexpected(
          Err::invalid("timing arc on " + where + " has invalid related pin `" + arc.related_pin + "`"));
    }
    if (related->second == LibertyPinDirectionV1::Output) {
      return std::unexpected(Err::invalid("timing arc on " + where + " relates to an output pin"));
    }
    if (!seen.emplace(arc.related_pin, arc.timing_type).second) {
      return std::unexpected(Err::invalid("duplicate timing arc on " + where));
    }
    const bool delay = is_delay_arc(arc.timing_type);
    const bool tables_fit = delay ? (arc.cell_rise && arc.cell_fall && !arc.rise_constraint && !arc.fall_constraint)
                                  : (!arc.cell_rise && !arc.cell_fall && arc.rise_constraint && arc.fall_constraint);
    if (!tables_fit) {
      return std::unexpected(Err::invalid("timing arc on " + where + " has tables incompatible with timing_type"));
    }
    if (delay && pin.direction == LibertyPinDirectionV1::Input) {
      return std::unexpected(Err::invalid("delay arc is attached to input pin " + where));
    }
    if (!delay && pin.direction == LibertyPinDirectionV1::Output) {
      return std::unexpected(Err::invalid("constraint arc is attached to output pin " + where));
    }
    for (const auto* t : {&arc.cell_rise, &arc.cell_fall, &arc.rise_constraint, &arc.fall_constraint}) {
      if (!*t) continue;
      if (auto r = validate_table(**t, totals.points); !r) return r;
    }
  }
  return {};
}

}  // namespace

LibertyResult<void> validate_model(const LibertySemanticModelV1& model) {
  if (model.schema != kLibertyModelSchema) return std::unexpected(Err::invalid("unsupported schema"));
  if (model.subset_id != kLibertySubsetId) return std::unexpected(Err::invalid("unsupported subset id"));
  if (!is_liberty_identifier(model.library_name)) return std::unexpected(invalid_label("library name"));
  if (model.cells.size() > kMaxCells) return std::unexpected(count_error("cells", model.cells.size(), kMaxCells));
  if (model.cells.empty()) return {};
  std::set<std::string_view> cell_names;
  for (const auto& cell : model.cells) {
    if (!is_liberty_identifier(cell.name)) return std::unexpected(invalid_label("cell"));
    if (!cell_names.insert(cell.name).second) {
      return std::unexpected(Err::invalid("duplicate cell `" + cell.name + "`"));
    }
  }
  Totals totals;
  for (const auto& cell : model.cells) {
    if (auto r = validate_decimal(cell.area.text, true, "cell area"); !r) return r;
    if (auto r = validate_decimal(cell.cell_leakage_power.text, false, "cell leakage power"); !r) return r;
    if (cell.pins.empty()) return std::unexpected(Err::invalid("cell `" + cell.name + "` has no pins"));
    totals.pins += cell.pins.size();
    if (totals.pins > kMaxModelTotal) return std::unexpected(count_error("pins", totals.pins, kMaxModelTotal));
    std::map<std::string_view, LibertyPinDirectionV1> pins;
    for (const auto& pin : cell.pins) {
      if (!is_liberty_identifier(pin.name)) return std::unexpected(invalid_label("pin"));
      if (!pins.emplace(pin.name, pin.direction).second) {
        return std::unexpected(Err::invalid("duplicate pin `" + pin.name + "`"));
      }
    }
    for (const auto& pin : cell.pins) {
      if (auto r = validate_pin(cell, pin, pins, totals); !r) return r;
    }
  }
  return {};
}

LibertyResult<LibertySemanticModelV1> canonical_model(const LibertySemanticModelV1& model) {
  if (auto r = validate_model(model); !r) return std::unexpected(std::move(r.error()));
  LibertySemanticModelV1 out = model;
  std::stable_sort(out.cells.begin(), out.cells.end(),
                   [](const LibertyCellV1& a, const LibertyCellV1& b) { return a.name < b.name; });
  for (auto& cell : out.cells) {
    std::stable_sort(cell.pins.begin(), cell.pins.end(),
                     [](const LibertyPinV1& a, const LibertyPinV1& b) { return a.name < b.name; });
    for (auto& pin : cell.pins) {
      std::stable_sort(pin.timing_arcs.begin(), pin.timing_arcs.end(),
                       [](const LibertyTimingArcV1& a, const LibertyTimingArcV1& b) {
                         if (a.related_pin != b.related_pin) return a.related_pin < b.related_pin;
                         return a.timing_type < b.timing_type;
                       });
    }
  }
  return out;
}

LibertyResult<std::string> semantic_sha256(const LibertySemanticModelV1& model) {
  auto canonical = canonical_model(model);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  return canonical_model_sha256(*canonical);
}

std::string canonical_model_sha256(const LibertySemanticModelV1& canonical) {
  // An in-memory buffer cannot fail, so the serialization error does not
  // arise on this road.
  std::string json;
  canonical.write_json(json);
  return sha256_hex(json);
}

}  // namespace qj_io::liberty_semantics
