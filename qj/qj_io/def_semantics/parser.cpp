#include "qj/qj_io/def_semantics/parser.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "qj/qj_io/def_semantics/validation.hpp"

namespace qj_io::def_semantics {
namespace {

using lef_def::equals_folded;

enum class SectionKind : std::uint8_t { Vias, Components, Pins, Nets, SpecialNets };

struct SectionRow {
  std::string_view keyword;
  SectionKind kind;
  std::uint64_t largest;
};
constexpr std::array<SectionRow, 5> kSections{{
    {"VIAS", SectionKind::Vias, 65536},
    {"COMPONENTS", SectionKind::Components, 4096},
    {"PINS", SectionKind::Pins, 1024},
    {"NETS", SectionKind::Nets, 65536},
    {"SPECIALNETS", SectionKind::SpecialNets, 65536},
}};

const SectionRow* section_from_token(const Token& t) {
  for (const auto& row : kSections) {
    if (t.is(row.keyword)) return &row;
  }
  return nullptr;
}

bool digits_u64(std::string_view s, std::uint64_t& out) {
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

#define DEF_TRY(expr)                                                    \
  do {                                                                   \
    auto def_try_r = (expr);                                             \
    if (!def_try_r) return std::unexpected(std::move(def_try_r.error())); \
  } while (0)

class DefParser {
 public:
  DefResult<void> line(Tokens tokens);
  DefResult<DefSemanticModelV1> finish() &&;

 private:
  DefResult<void> count(const Token& first) {
    if (statement_count_ == kMaxDefStatements)
      return std::unexpected(parse_error_at(first, "statement count exceeds the bounded limit"));
    ++statement_count_;
    return {};
  }
  DefResult<void> top_level(Tokens tokens);
  DefResult<bool> statement(Tokens st);
  DefResult<void> section_line(Tokens tokens);
  DefResult<void> open_section(Tokens st, const SectionRow& row);
  DefResult<void> track(Tokens st);
  DefResult<void> row(Tokens st);
  DefResult<void> die_area(Tokens st);
  DefResult<void> set_once(std::uint32_t value, const Token& keyword);

  std::optional<DefRectV1> die_area_;
  std::vector<DefRowV1> rows_;
  std::vector<DefTrackV1> tracks_;
  std::vector<DefViaV1> vias_;
  std::vector<DefComponentV1> components_;
  std::vector<DefPinV1> pins_;
  std::vector<DefNetV1> nets_;
  std::vector<DefNetV1> special_nets_;
  std::optional<std::string> version_;
  std::optional<std::string> divider_char_;
  std::optional<std::string> bus_bit_chars_;
  std::optional<std::string> design_;
  std::optional<std::uint32_t> database_units_;
  const SectionRow* section_ = nullptr;
  std::uint64_t section_declared_ = 0;
  std::uint64_t section_parsed_ = 0;
  std::set<SectionKind> opened_sections_;
  std::uint64_t statement_count_ = 0;
  bool end_design_seen_ = false;
  std::vector<Token> pending_;
};

DefResult<void> DefParser::line(Tokens tokens) {
  if (end_design_seen_) return std::unexpected(parse_error_at(tokens[0], "content follows END DESIGN"));
  if (section_ == nullptr) return top_level(tokens);
  return section_line(tokens);
}

DefResult<void> DefParser::top_level(Tokens tokens) {
  const bool any_semicolon = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.is_byte(';'); });
  if (tokens[0].is("END") && !any_semicolon) {
    DEF_TRY(require_exactly(tokens, 2, "END DESIGN"));
    if (!tokens[1].is("DESIGN") || !design_)
      return std::unexpected(parse_error_at(tokens[0], "unexpected DEF terminator"));
    DEF_TRY(count(tokens[0]));
    end_design_seen_ = true;
    return {};
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].is_byte(';')) continue;
    if (i == start) return std::unexpected(parse_error_at(tokens[i], "empty DEF statement"));
    auto opened = statement(tokens.subspan(start, i - start));
    if (!opened) return std::unexpected(std::move(opened.error()));
    if (*opened && i + 1 < tokens.size())
      return std::unexpected(parse_error_at(tokens[i + 1], "section header must end its logical line"));
    start = i + 1;
  }
  if (start < tokens.size())
    return std::unexpected(parse_error_at(tokens[start], "DEF statement must end with `;`"));
  return {};
}

DefResult<bool> DefParser::statement(Tokens st) {
  const Token& kw = st[0];
  DEF_TRY(count(kw));
  auto duplicate = [&](std::string_view keyword) {
    return std::unexpected(parse_error_at(kw, "duplicate " + std::string(keyword)));
  };
  if (kw.is("VERSION")) {
    DEF_TRY(require_exactly(st, 2, "VERSION"));
    auto v = normalize_version_value(st[1].text);
    if (!v) return std::unexpected(parse_error_at(st[1], v.error()));
    if (version_) return duplicate("VERSION");
    version_ = std::move(*v);
    return false;
  }
  if (kw.is("DIVIDERCHAR") || kw.is("BUSBITCHARS")) {
    const bool divider = kw.is("DIVIDERCHAR");
    const std::string_view name = divider ? "DIVIDERCHAR" : "BUSBITCHARS";
    DEF_TRY(require_exactly(st, 2, name));
    auto c = validate_characters(st[1].text, divider ? 1 : 2, name);
    if (!c) return std::unexpected(parse_error_at(st[1], c.error()));
    auto& slot = divider ? divider_char_ : bus_bit_chars_;
    if (slot) return duplicate(name);
    slot = std::string(st[1].text);
    return false;
  }
  if (kw.is("DESIGN")) {
    DEF_TRY(require_exactly(st, 2, "DESIGN"));
    auto c = validate_name(st[1].text, "design name");
    if (!c) return std::unexpected(parse_error_at(st[1], c.error()));
    if (design_) return duplicate("DESIGN");
    design_ = std::string(st[1].text);
    return false;
  }
  if (kw.is("UNITS")) {
    DEF_TRY(require_exactly(st, 4, "UNITS"));
    if (!st[1].is("DISTANCE") || !st[2].is("MICRONS"))
      return std::unexpected(parse_error_at(st[1], "UNITS must use DISTANCE MICRONS"));
    auto u = positive_u32(st[3], "database units");
    if (!u) return std::unexpected(std::move(u.error()));
    if (*u > kMaxDefDatabaseUnits)
      return std::unexpected(parse_error_at(st[3], "database units exceed the bounded range"));
    DEF_TRY(set_once(*u, kw));
    return false;
  }
  if (kw.is("DIEAREA")) {
    DEF_TRY(die_area(st));
    return false;
  }
  if (kw.is("ROW")) {
    DEF_TRY(row(st));
    return false;
  }
  if (kw.is("TRACKS")) {
    DEF_TRY(track(st));
    return false;
  }
  if (const SectionRow* s = section_from_token(kw)) {
    DEF_TRY(open_section(st, *s));
    return true;
  }
  return std::unexpected(parse_error_at(kw, "unsupported DEF semantic statement `" + std::string(kw.text) + "`"));
}

DefResult<void> DefParser::set_once(std::uint32_t value, const Token& keyword) {
  if (database_units_) return std::unexpected(parse_error_at(keyword, "duplicate UNITS"));
  database_units_ = value;
  return {};
}

DefResult<void> DefParser::die_area(Tokens st) {
  const Token& kw = st[0];
  if (st.size() != 9 || !st[1].is_byte('(') || !st[4].is_byte(')') || !st[5].is_byte('(') || !st[8].is_byte(')'))
    return std::unexpected(parse_error_at(kw, "malformed DIEAREA"));
  DefRectV1 r;
  auto x0 = coordinate(st[2], "rectangle x_min");
  if (!x0) return std::unexpected(std::move(x0.error()));
  auto y0 = coordinate(st[3], "rectangle y_min");
  if (!y0) return std::unexpected(std::move(y0.error()));
  auto x1 = coordinate(st[6], "rectangle x_max");
  if (!x1) return std::unexpected(std::move(x1.error()));
  auto y1 = coordinate(st[7], "rectangle y_max");
  if (!y1) return std::unexpected(std::move(y1.error()));
  r = DefRectV1{*x0, *y0, *x1, *y1};
  if (auto v = validate_rect(r); !v) return std::unexpected(parse_error_at(kw, v.error()));
  if (die_area_) return std::unexpected(parse_error_at(kw, "duplicate DIEAREA"));
  die_area_ = r;
  return {};
}

DefResult<void> DefParser::row(Tokens st) {
  const Token& kw = st[0];
  DEF_TRY(require_exactly(st, 13, "ROW"));
  if (!st[6].is("DO") || !st[8].is("BY") || !st[10].is("STEP"))
    return std::unexpected(parse_error_at(kw, "ROW requires DO, BY, and STEP"));
  auto columns = positive_u32(st[7], "row column count");
  if (!columns) return std::unexpected(std::move(columns.error()));
  auto rows = positive_u32(st[9], "row repeat count");
  if (!rows) return std::unexpected(std::move(rows.error()));
  const std::uint64_t sites = static_cast<std::uint64_t>(*columns) * *rows;
  if (sites > kMaxDefRowSites) return std::unexpected(parse_error_at(kw, "row site count exceeds the bounded limit"));
  auto sx = coordinate(st[11], "row step x");
  if (!sx) return std::unexpected(std::move(sx.error()));
  auto sy = coordinate(st[12], "row step y");
  if (!sy) return std::unexpected(std::move(sy.error()));
  if (*sx < 0 || *sy < 0 || (*sx == 0 && *sy == 0 && sites >= 2))
    return std::unexpected(parse_error_at(kw, "ROW step does not advance repeated sites"));
  if (rows_.size() >= kMaxDefRows) return std::unexpected(parse_error_at(kw, "row count exceeds the bounded limit"));
  auto name = identifier(st[1], "row name");
  if (!name) return std::unexpected(std::move(name.error()));
  auto site = identifier(st[2], "row site");
  if (!site) return std::unexpected(std::move(site.error()));
  auto ox = coordinate(st[3], "row origin x");
  if (!ox) return std::unexpected(std::move(ox.error()));
  auto oy = coordinate(st[4], "row origin y");
  if (!oy) return std::unexpected(std::move(oy.error()));
  auto orient = orientation(st[5]);
  if (!orient) return std::unexpected(std::move(orient.error()));
  rows_.push_back(DefRowV1{std::move(*name), std::move(*site), DefPointV1{*ox, *oy}, *orient, *columns, *rows, *sx, *sy});
  return {};
}

DefResult<void> DefParser::track(Tokens st) {
  const Token& kw = st[0];
  if (st.size() < 9 || !(st[1].is("X") || st[1].is("Y")) || !st[3].is("DO") || !st[5].is("STEP") ||
      !st[7].is("LAYER"))
    return std::unexpected(parse_error_at(kw, "malformed TRACKS statement"));
  auto lines = positive_u32(st[4], "track line count");
  if (!lines) return std::unexpected(std::move(lines.error()));
  if (*lines > kMaxDefTrackLines)
    return std::unexpected(parse_error_at(st[4], "track line count exceeds the bounded limit"));
  auto step = coordinate(st[6], "track step");
  if (!step) return std::unexpected(std::move(step.error()));
  if (*step <= 0) return std::unexpected(parse_error_at(st[6], "track step must be positive"));
  std::vector<std::string> layers;
  layers.reserve(st.size() - 8);
  for (std::size_t i = 8; i < st.size(); ++i) {
    auto l = identifier(st[i], "track layer");
    if (!l) return std::unexpected(std::move(l.error()));
    layers.push_back(std::move(*l));
  }
  std::stable_sort(layers.begin(), layers.end());
  if (std::adjacent_find(layers.begin(), layers.end()) != layers.end())
    return std::unexpected(parse_error_at(kw, "TRACKS contains a duplicate layer"));
  const DefAxisV1 axis = st[1].is("X") ? DefAxisV1::X : DefAxisV1::Y;
  auto start = coordinate(st[2], "track start");
  if (!start) return std::unexpected(std::move(start.error()));
  tracks_.push_back(DefTrackV1{axis, *start, *lines, *step, std::move(layers)});
  return {};
}

DefResult<void> DefParser::open_section(Tokens st, const SectionRow& row) {
  const Token& kw = st[0];
  DEF_TRY(require_exactly(st, 2, "section header"));
  if (!design_) return std::unexpected(parse_error_at(kw, "section appears before DESIGN"));
  if (!opened_sections_.insert(row.kind).second) return std::unexpected(parse_error_at(kw, "duplicate DEF section"));
  std::string_view text = st[1].text;
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  std::uint64_t declared = 0;
  if (!digits_u64(text, declared))
    return std::unexpected(parse_error_at(st[1], "section count must be a non-negative integer"));
  if (declared > row.largest) return std::unexpected(parse_error_at(st[1], "section count exceeds the bounded limit"));
  section_ = &row;
  section_declared_ = declared;
  section_parsed_ = 0;
  return {};
}

DefResult<void> DefParser::section_line(Tokens tokens) {
  const bool any_semicolon = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.is_byte(';'); });
  if (pending_.empty() && tokens[0].is("END") && !any_semicolon) {
    DEF_TRY(require_exactly(tokens, 2, "section terminator"));
    const SectionRow& row = *section_;
    section_ = nullptr;
    if (tokens[1].is(row.keyword) && section_parsed_ == section_declared_) return count(tokens[0]);
    return std::unexpected(parse_error_at(
        tokens[0], std::string(row.keyword) + " declared " + std::to_string(section_declared_) + " entries but parsed " +
                       std::to_string(section_parsed_) + " or ended with the wrong name"));
  }
  const std::size_t before = pending_.size();
  pending_.insert(pending_.end(), tokens.begin(), tokens.end());
  std::size_t semi = pending_.size();
  for (std::size_t i = before; i < pending_.size(); ++i) {
    if (pending_[i].is_byte(';')) {
      semi = i;
      break;
    }
  }
  if (semi == pending_.size()) return {};
  if (semi + 1 != pending_.size())
    return std::unexpected(parse_error_at(pending_[semi + 1], "section entry must be the only logical statement"));
  Tokens entry(pending_.data(), semi);
  if (entry.empty() || !entry[0].is_byte('-'))
    return std::unexpected(DefSemanticError::parse(1, 1, "section entry must begin with `-`"));
  DEF_TRY(count(entry[0]));
  switch (section_->kind) {
    case SectionKind::Vias: {
      auto v = parse_via(entry);
      if (!v) return std::unexpected(std::move(v.error()));
      vias_.push_back(std::move(*v));
      break;
    }
    case SectionKind::Components: {
      auto c = parse_component(entry);
      if (!c) return std::unexpected(std::move(c.error()));
      components_.push_back(std::move(*c));
      break;
    }
    case SectionKind::Pins: {
      auto p = parse_pin(entry);
      if (!p) return std::unexpected(std::move(p.error()));
      pins_.push_back(std::move(*p));
      break;
    }
    case SectionKind::Nets:
    case SectionKind::SpecialNets: {
      auto n = parse_net(entry);
      if (!n) return std::unexpected(std::move(n.error()));
      (section_->kind == SectionKind::Nets ? nets_ : special_nets_).push_back(std::move(*n));
      break;
    }
  }
  ++section_parsed_;
  if (section_parsed_ > section_declared_)
    return std::unexpected(parse_error_at(entry[0], "section contains more entries than declared"));
  pending_.clear();
  return {};
}

DefResult<DefSemanticModelV1> DefParser::finish() && {
  if (!pending_.empty()) return std::unexpected(parse_error_at(pending_[0], "unterminated DEF section entry"));
  if (section_ != nullptr) return std::unexpected(DefSemanticError::parse(1, 1, "unterminated DEF section"));
  if (!end_design_seen_) return std::unexpected(DefSemanticError::parse(1, 1, "input is missing END DESIGN"));
  if (!version_) return std::unexpected(DefSemanticError::parse(1, 1, "input is missing VERSION"));
  if (!design_) return std::unexpected(DefSemanticError::parse(1, 1, "input is missing DESIGN"));
  if (!database_units_) return std::unexpected(DefSemanticError::parse(1, 1, "input is missing UNITS"));
  if (!die_area_) return std::unexpected(DefSemanticError::parse(1, 1, "input is missing DIEAREA"));
  DefSemanticModelV1 m;
  m.schema = std::string(kDefModelSchema);
  m.subset_id = std::string(kDefSubsetId);
  m.version = std::move(*version_);
  m.divider_char = std::move(divider_char_);
  m.bus_bit_chars = std::move(bus_bit_chars_);
  m.design = std::move(*design_);
  m.database_units_per_micron = *database_units_;
  m.die_area = *die_area_;
  m.rows = std::move(rows_);
  m.tracks = std::move(tracks_);
  m.vias = std::move(vias_);
  m.components = std::move(components_);
  m.pins = std::move(pins_);
  m.nets = std::move(nets_);
  m.special_nets = std::move(special_nets_);
  return canonical_model(m);
}

#undef DEF_TRY

}  // namespace

DefSemanticError parse_error_at(const Token& token, std::string message) {
  return DefSemanticError::parse(token.line, token.column, std::move(message));
}

DefSemanticError parse_inventory_error(std::string text) {
  std::string_view s = text;
  auto number = [](std::string_view part, std::uint64_t& out) {
    if (!part.empty() && part[0] == '+') part.remove_prefix(1);
    return digits_u64(part, out);
  };
  if (s.starts_with("line ")) {
    std::string_view rest = s.substr(5);
    const std::size_t comma = rest.find(", column ");
    if (comma != std::string_view::npos) {
      std::string_view after = rest.substr(comma + 9);
      const std::size_t colon = after.find(": ");
      std::uint64_t line = 0, column = 0;
      if (colon != std::string_view::npos && number(rest.substr(0, comma), line) &&
          number(after.substr(0, colon), column))
        return DefSemanticError::parse(line, column, std::string(after.substr(colon + 2)));
    }
  }
  return DefSemanticError::parse(1, 1, std::move(text));
}

DefResult<std::string> identifier(const Token& token, std::string_view label) {
  if (!follows_name_rule(token.text)) return std::unexpected(parse_error_at(token, "invalid " + std::string(label)));
  return std::string(token.text);
}

DefResult<std::uint32_t> positive_u32(const Token& token, std::string_view label) {
  std::string_view s = token.text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  std::uint64_t v = 0;
  if (!digits_u64(s, v) || v > UINT32_MAX)
    return std::unexpected(parse_error_at(token, std::string(label) + " must be a positive integer"));
  if (v == 0) return std::unexpected(parse_error_at(token, std::string(label) + " must be positive"));
  return static_cast<std::uint32_t>(v);
}

DefResult<std::int64_t> coordinate(const Token& token, std::string_view label) {
  std::string_view s = token.text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  if (!digits_u64(s, magnitude) || magnitude > (negative ? 9223372036854775808ULL : 9223372036854775807ULL))
    return std::unexpected(parse_error_at(token, std::string(label) + " must be an integer"));
  if (magnitude > static_cast<std::uint64_t>(kDefCoordinateBound))
    return std::unexpected(parse_error_at(token, std::string(label) + " exceeds coordinate bound 1000000000000000"));
  const auto v = static_cast<std::int64_t>(magnitude);
  return negative ? -v : v;
}

DefResult<DefOrientationV1> orientation(const Token& token) {
  const auto& rows = quor_base::EnumTable<DefOrientationV1>::rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (token.is(rows[i].message)) return static_cast<DefOrientationV1>(i);
  }
  return std::unexpected(parse_error_at(token, "unsupported orientation"));
}

DefResult<void> require_exactly(Tokens tokens, std::size_t n, std::string_view name) {
  if (tokens.size() == n) return {};
  std::string m = std::string(name) + " requires exactly " + std::to_string(n) + " tokens";
  if (tokens.empty()) return std::unexpected(DefSemanticError::parse(1, 1, std::move(m)));
  return std::unexpected(parse_error_at(tokens[0], std::move(m)));
}

DefResult<DefSemanticModelV1> parse_def_semantic_subset_v1(quor_base::ByteView bytes) {
  if (bytes.empty()) return std::unexpected(DefSemanticError::of(DefSemanticErrorKind::EmptyInput));
  if (bytes.size() > kMaxDefSemanticInputBytes)
    return std::unexpected(DefSemanticError::of(DefSemanticErrorKind::InputTooLarge));
  auto source = lef_def::bounded_ascii_source(bytes, "DEF");
  if (!source) return std::unexpected(parse_inventory_error(std::move(source.error())));
  DefParser parser;
  lef_def::LineCursor lines(*source);
  std::string_view text;
  std::uint64_t number = 0;
  std::vector<Token> tokens;
  while (lines.next(text, number)) {
    auto lexed = lef_def::lex_line_into(text, number, "DEF", tokens);
    if (!lexed) return std::unexpected(parse_inventory_error(std::move(lexed.error())));
    if (tokens.empty()) continue;
    auto r = parser.line(tokens);
    if (!r) return std::unexpected(std::move(r.error()));
  }
  return std::move(parser).finish();
}

}  // namespace qj_io::def_semantics
