#include "qj/qj_io/lef_def/def_inventory.hpp"

#include <array>

namespace qj_io::lef_def {
namespace {

using Tokens = std::span<const Token>;

// The counters in the byte order of their keys, which is the result's order.
enum Count : std::size_t {
  AmbiguousSegments,
  Components,
  Connections,
  DieAreas,
  FixedComponents,
  Nets,
  Pins,
  PlacedComponents,
  PlacedPins,
  RouteClauses,
  RoutedPoints,
  Rows,
  SpecialNets,
  TrackLayerReferences,
  TrackLines,
  TrackStatements,
  UnambiguousSegments,
  Vias,
  kCountKinds,
};

struct CountRow {
  std::string_view key;
  std::uint64_t bound;
  std::string_view label;
};
constexpr std::array<CountRow, kCountKinds> kCounts{{
    {"ambiguous_routed_segment_count", 262144, "DEF ambiguous routed segment count"},
    {"component_count", 4096, "DEF component count"},
    {"connection_count", 262144, "DEF connection count"},
    {"diearea_count", 1, "DEF DIEAREA count"},
    {"fixed_component_count", 4096, "DEF fixed component count"},
    {"net_count", 65536, "DEF net count"},
    {"pin_count", 1024, "DEF pin count"},
    {"placed_component_count", 4096, "DEF placed component count"},
    {"placed_pin_count", 1024, "DEF placed pin count"},
    {"route_clause_count", 262144, "DEF route clause count"},
    {"routed_point_count", 262144, "DEF routed point count"},
    {"row_count", 4096, "DEF row count"},
    {"special_net_count", 65536, "DEF special-net count"},
    {"track_layer_reference_count", 262144, "DEF track layer reference count"},
    {"track_line_count", 262144, "DEF track line count"},
    {"track_statement_count", 1000000, "DEF track statement count"},
    {"unambiguous_routed_segment_count", 262144, "DEF routed segment count"},
    {"via_count", 65536, "DEF via count"},
}};

enum class SectionKind : std::uint8_t { Components, Pins, Nets, SpecialNets, Vias, Unsupported };

struct SectionRow {
  std::string_view keyword;
  SectionKind kind;
  std::uint64_t limit;
};
constexpr std::array<SectionRow, 14> kSections{{
    {"COMPONENTS", SectionKind::Components, 4096},
    {"PINS", SectionKind::Pins, 1024},
    {"NETS", SectionKind::Nets, 65536},
    {"SPECIALNETS", SectionKind::SpecialNets, 65536},
    {"VIAS", SectionKind::Vias, 65536},
    {"FILLS", SectionKind::Unsupported, 0},
    {"SLOTS", SectionKind::Unsupported, 0},
    {"GROUPS", SectionKind::Unsupported, 0},
    {"STYLES", SectionKind::Unsupported, 0},
    {"REGIONS", SectionKind::Unsupported, 0},
    {"BLOCKAGES", SectionKind::Unsupported, 0},
    {"SCANCHAINS", SectionKind::Unsupported, 0},
    {"NONDEFAULTRULES", SectionKind::Unsupported, 0},
    {"PROPERTYDEFINITIONS", SectionKind::Unsupported, 0},
}};

constexpr std::string_view kPlacementClauses[] = {"PLACED", "FIXED", "COVER"};
constexpr std::string_view kAcceptedEntryClauses[] = {"NET",      "USE",      "HALO",      "LAYER",     "SOURCE",
                                                      "REGION",   "WEIGHT",   "SPECIAL",   "UNPLACED",  "PROPERTY",
                                                      "DIRECTION", "EEQMASTER", "MASKSHIFT", "ROUTEHALO"};
constexpr std::string_view kAcceptedNetClauses[] = {"USE",     "XTALK",    "SOURCE",   "WEIGHT",    "ESTCAP",
                                                    "PATTERN", "ORIGINAL", "PROPERTY", "SHIELDNET", "NONDEFAULTRULE"};

template <std::size_t N>
bool any_is(const Token& t, const std::string_view (&list)[N]) {
  for (auto k : list) {
    if (t.is(k)) return true;
  }
  return false;
}

std::string with_text(std::string_view before, std::string_view text, std::string_view after) {
  std::string m(before);
  m += text;
  m += after;
  return m;
}

struct Section {
  SectionKind kind = SectionKind::Unsupported;
  std::string name;  // upper case
  std::uint64_t declared = 0;
  std::uint64_t seen = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

#define QJ_TRY(expr)                                        \
  do {                                                      \
    auto qj_try_r = (expr);                                 \
    if (!qj_try_r) return std::unexpected(std::move(qj_try_r.error())); \
  } while (0)

class DefState {
 public:
  LineResult<void> top_level_line(Tokens tokens);
  LineResult<void> section_line(Tokens tokens);
  LineResult<SemanticSubsetInspection> finish() &&;
  bool in_section() const { return section_.has_value(); }

 private:
  LineResult<void> add(Count c, std::uint64_t n, const Token& at) {
    auto v = bounded_add(counts_[c], n, kCounts[c].bound, kCounts[c].label, at);
    if (!v) return std::unexpected(std::move(v.error()));
    counts_[c] = *v;
    return {};
  }
  LineResult<bool> statement(Tokens st);
  LineResult<void> section_header(Tokens st, const SectionRow& row);
  LineResult<void> entry(Tokens e);
  LineResult<void> consume_component(Tokens e);
  LineResult<void> consume_pin(Tokens e);
  LineResult<void> consume_via(Tokens e);
  LineResult<void> consume_net(Tokens e, bool special);
  LineResult<void> consume_placement_clauses(Tokens e, std::size_t first, bool component);
  LineResult<void> consume_tracks(Tokens st);
  LineResult<void> die_area(Tokens st);
  LineResult<void> row(Tokens st);

  std::optional<std::uint64_t> units_;
  InspectionBuilder builder_;
  std::optional<std::string> design_;
  std::optional<std::string> version_;
  std::optional<Section> section_;
  std::array<std::uint64_t, kCountKinds> counts_{};
  bool end_design_ = false;
  std::vector<Token> pending_;
};

LineResult<void> DefState::top_level_line(Tokens tokens) {
  bool any_semicolon = false;
  for (const auto& t : tokens) any_semicolon = any_semicolon || t.is_byte(';');
  if (!any_semicolon) {
    if (tokens.size() == 2 && tokens[0].is("END") && tokens[1].is("DESIGN")) {
      if (!design_) return std::unexpected(located(tokens[0], "END DESIGN appears before DESIGN"));
      if (end_design_) return std::unexpected(located(tokens[0], "duplicate END DESIGN"));
      end_design_ = true;
      return builder_.parsed(tokens[0]);
    }
    return builder_.opaque(tokens[0], "def_unsupported_construct",
                           with_text("unsupported DEF construct `", tokens[0].text, "`"));
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].is_byte(';')) continue;
    if (i == start) return std::unexpected(located(tokens[i], "empty DEF statement"));
    Tokens st = tokens.subspan(start, i - start);
    if (end_design_) return std::unexpected(located(st[0], "content follows END DESIGN"));
    auto opened = statement(st);
    if (!opened) return std::unexpected(std::move(opened.error()));
    if (*opened && i + 1 < tokens.size())
      return std::unexpected(located(tokens[i + 1], "DEF section header must end its logical line"));
    start = i + 1;
  }
  if (start < tokens.size()) return std::unexpected(located(tokens[start], "DEF statement must end with `;`"));
  return {};
}

LineResult<bool> DefState::statement(Tokens st) {
  const Token& kw = st[0];
  if (kw.is("VERSION")) {
    QJ_TRY(require_token_count(st, 2, "DEF VERSION"));
    QJ_TRY(parse_bounded_decimal(st[1], "DEF version"));
    if (version_) return std::unexpected(located(kw, "duplicate DEF VERSION"));
    version_ = std::string(st[1].text);
    QJ_TRY(builder_.parsed(kw));
    return false;
  }
  if (kw.is("DESIGN")) {
    QJ_TRY(require_token_count(st, 2, "DEF DESIGN"));
    auto name = required_identifier(st, 1, "DEF design name");
    if (!name) return std::unexpected(std::move(name.error()));
    if (design_) return std::unexpected(located(kw, "duplicate DEF DESIGN"));
    design_ = std::move(*name);
    QJ_TRY(builder_.parsed(kw));
    return false;
  }
  if (kw.is("UNITS")) {
    QJ_TRY(require_token_count(st, 4, "DEF UNITS"));
    if (!st[1].is("DISTANCE") || !st[2].is("MICRONS"))
      return std::unexpected(located(st[1], "DEF UNITS must use DISTANCE MICRONS"));
    auto u = parse_positive_u64(st[3], "DEF units per micron");
    if (!u) return std::unexpected(std::move(u.error()));
    if (*u > 1000000) return std::unexpected(located(st[3], "DEF units exceed LayoutIR bound 1000000"));
    if (units_) return std::unexpected(located(kw, "duplicate DEF UNITS"));
    units_ = *u;
    QJ_TRY(builder_.parsed(kw));
    return false;
  }
  if (kw.is("DIEAREA")) {
    QJ_TRY(die_area(st));
    return false;
  }
  if (kw.is("ROW")) {
    QJ_TRY(row(st));
    return false;
  }
  if (kw.is("TRACKS")) {
    QJ_TRY(consume_tracks(st));
    return false;
  }
  if (kw.is("DIVIDERCHAR") || kw.is("BUSBITCHARS")) {
    QJ_TRY(require_token_count(st, 2, "DEF character header"));
    QJ_TRY(builder_.parsed(kw));
    return false;
  }
  for (const auto& row : kSections) {
    if (kw.is(row.keyword)) {
      QJ_TRY(section_header(st, row));
      return true;
    }
  }
  QJ_TRY(builder_.opaque(kw, "def_unsupported_statement", with_text("unsupported DEF statement `", kw.text, "`")));
  return false;
}

LineResult<void> DefState::die_area(Tokens st) {
  const Token& kw = st[0];
  QJ_TRY(require_token_count(st, 9, "DEF DIEAREA rectangle"));
  if (!st[1].is_byte('(') || !st[5].is_byte('(') || !st[4].is_byte(')') || !st[8].is_byte(')'))
    return std::unexpected(located(kw, "DEF DIEAREA requires two coordinate pairs"));
  auto x0 = parse_def_coordinate(st[2], "DEF die x0");
  if (!x0) return std::unexpected(std::move(x0.error()));
  auto y0 = parse_def_coordinate(st[3], "DEF die y0");
  if (!y0) return std::unexpected(std::move(y0.error()));
  auto x1 = parse_def_coordinate(st[6], "DEF die x1");
  if (!x1) return std::unexpected(std::move(x1.error()));
  auto y1 = parse_def_coordinate(st[7], "DEF die y1");
  if (!y1) return std::unexpected(std::move(y1.error()));
  if (!(*x0 < *x1) || !(*y0 < *y1))
    return std::unexpected(located(kw, "DEF DIEAREA bounds must be strictly increasing"));
  QJ_TRY(add(DieAreas, 1, kw));
  return builder_.parsed(kw);
}

LineResult<void> DefState::row(Tokens st) {
  const Token& kw = st[0];
  QJ_TRY(require_token_count(st, 13, "DEF ROW"));
  QJ_TRY(required_identifier(st, 1, "DEF row name"));
  QJ_TRY(required_identifier(st, 2, "DEF row site"));
  QJ_TRY(parse_def_coordinate(st[3], "DEF row origin x"));
  QJ_TRY(parse_def_coordinate(st[4], "DEF row origin y"));
  QJ_TRY(required_identifier(st, 5, "DEF row orientation"));
  if (!st[6].is("DO") || !st[8].is("BY") || !st[10].is("STEP"))
    return std::unexpected(located(kw, "DEF ROW requires DO, BY, and STEP"));
  auto columns = parse_positive_u64(st[7], "DEF row column count");
  if (!columns) return std::unexpected(std::move(columns.error()));
  auto rows = parse_positive_u64(st[9], "DEF row repeat count");
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::uint64_t sites = 0;
  if (__builtin_mul_overflow(*columns, *rows, &sites)) return std::unexpected(located(kw, "DEF row site count overflow"));
  QJ_TRY(check_declared_limit(sites, 262144, kw, "ROW sites"));
  auto sx = parse_def_coordinate(st[11], "DEF row step x");
  if (!sx) return std::unexpected(std::move(sx.error()));
  auto sy = parse_def_coordinate(st[12], "DEF row step y");
  if (!sy) return std::unexpected(std::move(sy.error()));
  if (*sx < 0 || *sy < 0 || (*sx == 0 && *sy == 0 && sites >= 2))
    return std::unexpected(located(kw, "DEF ROW step must be non-negative and advance repeated sites"));
  QJ_TRY(add(Rows, 1, kw));
  return builder_.parsed(kw);
}

LineResult<void> DefState::consume_tracks(Tokens st) {
  const Token& kw = st[0];
  if (st.size() < 9 || !(st[1].is("X") || st[1].is("Y")))
    return std::unexpected(located(kw, "malformed DEF TRACKS statement"));
  QJ_TRY(parse_def_coordinate(st[2], "DEF track start"));
  if (!st[3].is("DO") || !st[5].is("STEP")) return std::unexpected(located(st[3], "DEF TRACKS requires DO and STEP"));
  auto count = parse_positive_u64(st[4], "DEF track count");
  if (!count) return std::unexpected(std::move(count.error()));
  QJ_TRY(check_declared_limit(*count, 262144, st[4], "TRACKS"));
  auto step = parse_def_coordinate(st[6], "DEF track step");
  if (!step) return std::unexpected(std::move(step.error()));
  if (*step <= 0) return std::unexpected(located(st[6], "DEF track step must be positive"));
  if (!st[7].is("LAYER")) return std::unexpected(located(st[7], "DEF TRACKS requires at least one LAYER"));
  for (std::size_t i = 8; i < st.size(); ++i) QJ_TRY(validate_identifier(st[i], "DEF track layer"));
  QJ_TRY(add(TrackStatements, 1, kw));
  QJ_TRY(add(TrackLines, *count, kw));
  QJ_TRY(add(TrackLayerReferences, st.size() - 8, kw));
  return builder_.parsed(kw);
}

LineResult<void> DefState::section_header(Tokens st, const SectionRow& row) {
  const Token& kw = st[0];
  QJ_TRY(require_token_count(st, 2, "DEF section header"));
  if (!design_) return std::unexpected(located(kw, "DEF section appears before DESIGN"));
  auto declared = parse_nonnegative_u64(st[1], "DEF section count");
  if (!declared) return std::unexpected(std::move(declared.error()));
  QJ_TRY(check_declared_limit(*declared, 1000000, kw, "section"));
  std::string name(row.keyword);
  if (row.kind == SectionKind::Unsupported) {
    QJ_TRY(builder_.opaque(kw, "def_unsupported_section",
                           with_text("unsupported DEF section `", name, "` is preserved as opaque")));
  } else {
    QJ_TRY(check_declared_limit(*declared, row.limit, kw, name));
    QJ_TRY(builder_.parsed(kw));
  }
  section_ = Section{row.kind, std::move(name), *declared, 0, kw.line, kw.column};
  return {};
}

LineResult<void> DefState::section_line(Tokens tokens) {
  Section& sec = *section_;
  bool any_semicolon = false;
  for (const auto& t : tokens) any_semicolon = any_semicolon || t.is_byte(';');
  if (pending_.empty() && tokens[0].is("END") && !any_semicolon) {
    QJ_TRY(require_token_count(tokens, 2, "DEF section terminator"));
    if (!equals_folded(tokens[1].text, sec.name))
      return std::unexpected(located(tokens[1], "DEF section terminator does not match"));
    if (sec.seen != sec.declared) {
      return std::unexpected(located(tokens[0], "DEF " + sec.name + " declared " + std::to_string(sec.declared) +
                                                    " entries but parsed " + std::to_string(sec.seen)));
    }
    const bool unsupported = sec.kind == SectionKind::Unsupported;
    std::string name = std::move(sec.name);
    section_.reset();
    if (unsupported)
      return builder_.opaque(tokens[0], "def_unsupported_section_end",
                             with_text("end of unsupported DEF `", name, "` section"));
    return builder_.parsed(tokens[0]);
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
    return std::unexpected(
        located(pending_[semi + 1], "DEF section entry must be the only statement on its logical line"));
  if (semi == 0) return std::unexpected(std::string("empty DEF section entry"));
  auto r = entry(Tokens(pending_.data(), semi));
  pending_.clear();
  return r;
}

LineResult<void> DefState::entry(Tokens e) {
  Section& sec = *section_;
  const Token& f = e[0];
  if (sec.kind == SectionKind::Unsupported) {
    QJ_TRY(builder_.opaque(f, "def_unsupported_section_entry",
                           with_text("opaque entry in unsupported DEF `", sec.name, "` section")));
  } else {
    if (!f.is_byte('-')) return std::unexpected(located(f, "DEF section entry must begin with `-`"));
    switch (sec.kind) {
      case SectionKind::Components:
        QJ_TRY(consume_component(e));
        break;
      case SectionKind::Pins:
        QJ_TRY(consume_pin(e));
        break;
      case SectionKind::Nets:
        QJ_TRY(consume_net(e, false));
        break;
      case SectionKind::SpecialNets:
        QJ_TRY(consume_net(e, true));
        break;
      case SectionKind::Vias:
        QJ_TRY(consume_via(e));
        break;
      case SectionKind::Unsupported:
        break;
    }
    QJ_TRY(builder_.parsed(f));
  }
  auto seen = bounded_add(sec.seen, 1, sec.declared, "DEF section entry count", f);
  if (!seen) return std::unexpected(std::move(seen.error()));
  sec.seen = *seen;
  return {};
}

LineResult<void> DefState::consume_component(Tokens e) {
  if (e.size() < 3) return std::unexpected(located(e[0], "DEF component entry requires instance and macro names"));
  QJ_TRY(required_identifier(e, 1, "DEF component instance"));
  QJ_TRY(required_identifier(e, 2, "DEF component macro"));
  QJ_TRY(add(Components, 1, e[0]));
  return consume_placement_clauses(e, 3, true);
}

LineResult<void> DefState::consume_pin(Tokens e) {
  if (e.size() < 2) return std::unexpected(located(e[0], "DEF pin entry requires a pin name"));
  QJ_TRY(required_identifier(e, 1, "DEF pin name"));
  QJ_TRY(add(Pins, 1, e[0]));
  return consume_placement_clauses(e, 2, false);
}

LineResult<void> DefState::consume_via(Tokens e) {
  if (e.size() < 2) return std::unexpected(located(e[0], "DEF via entry requires a name"));
  QJ_TRY(required_identifier(e, 1, "DEF via name"));
  return add(Vias, 1, e[0]);
}

LineResult<void> DefState::consume_placement_clauses(Tokens e, std::size_t first, bool component) {
  std::size_t i = first;
  while (i < e.size() && !e[i].is_byte('+')) ++i;
  while (i < e.size()) {
    // e[i] is a "+".
    if (i + 1 == e.size()) return std::unexpected(located(e[i], "DEF `+` is missing its clause name"));
    const Token& name = e[i + 1];
    std::size_t end = i + 2;
    while (end < e.size() && !e[end].is_byte('+')) ++end;
    Tokens args = e.subspan(i + 2, end - (i + 2));
    if (any_is(name, kPlacementClauses)) {
      if (args.size() < 5 || !args[0].is_byte('(') || !args[3].is_byte(')'))
        return std::unexpected(located(name, "DEF placement requires `( x y ) orientation`"));
      QJ_TRY(parse_def_coordinate(args[1], "DEF placement x"));
      QJ_TRY(parse_def_coordinate(args[2], "DEF placement y"));
      QJ_TRY(validate_identifier(args[4], "DEF placement orientation"));
      if (component) {
        QJ_TRY(add(PlacedComponents, 1, name));
        if (name.is("FIXED")) QJ_TRY(add(FixedComponents, 1, name));
      } else {
        QJ_TRY(add(PlacedPins, 1, name));
      }
    } else if (!any_is(name, kAcceptedEntryClauses)) {
      QJ_TRY(builder_.opaque(name, "def_unsupported_entry_clause",
                             with_text("unsupported DEF entry clause `", name.text, "`")));
    }
    i = end;
  }
  return {};
}

LineResult<void> DefState::consume_net(Tokens e, bool special) {
  if (e.size() < 2) return std::unexpected(located(e[0], "DEF net entry requires a net name"));
  QJ_TRY(required_identifier(e, 1, "DEF net name"));
  QJ_TRY(add(special ? SpecialNets : Nets, 1, e[0]));
  std::size_t route_start = e.size();
  for (std::size_t i = 2; i < e.size(); ++i) {
    if (is_route_keyword(e[i].text)) {
      route_start = i;
      break;
    }
  }
  // Connections: parenthesised pairs before the first clause.
  std::size_t i = 2;
  while (i < route_start) {
    const Token& t = e[i];
    if (t.is_byte('(')) {
      std::size_t close = i + 1;
      while (close < route_start && !e[close].is_byte(')')) ++close;
      if (close == route_start) return std::unexpected(located(t, "unterminated DEF net connection"));
      if (close - i - 1 < 2) return std::unexpected(located(t, "DEF net connection is incomplete"));
      QJ_TRY(add(Connections, 1, t));
      i = close + 1;
    } else if (t.is_byte('+')) {
      std::size_t next = i + 1;
      while (next < route_start && !e[next].is_byte('+')) ++next;
      // From one "+" the walk jumps to the next; clause names and values
      // are never examined here.
      if (next == route_start) break;
      i = next;
    } else {
      ++i;
    }
  }
  // Routes.
  bool routing = false;
  std::optional<Point> previous;
  i = route_start;
  while (i < e.size()) {
    const Token& t = e[i];
    if (is_route_keyword(t.text)) {
      if (i + 1 == e.size()) return std::unexpected(located(t, "DEF route clause is missing a layer"));
      QJ_TRY(validate_identifier(e[i + 1], "DEF route layer"));
      QJ_TRY(add(RouteClauses, 1, t));
      routing = true;
      previous.reset();
      i += 2;
    } else if (t.is_byte('+')) {
      if (i + 1 == e.size()) return std::unexpected(located(t, "DEF `+` is missing its clause name"));
      const Token& name = e[i + 1];
      if (is_route_keyword(name.text)) {
        i += 1;
        continue;
      }
      if (!any_is(name, kAcceptedNetClauses)) {
        QJ_TRY(builder_.opaque(name, "def_unsupported_net_clause",
                               with_text("unsupported DEF net clause `", name.text, "`")));
      }
      routing = false;
      previous.reset();
      i += 2;
    } else if (t.is_byte('(') && routing) {
      std::size_t close = i + 1;
      while (close < e.size() && !e[close].is_byte(')')) ++close;
      if (close == e.size()) return std::unexpected(located(t, "unterminated DEF route point"));
      if (close - i - 1 < 2) return std::unexpected(located(t, "DEF route point requires x and y"));
      Point p;
      for (int axis = 0; axis < 2; ++axis) {
        const Token& v = e[i + 1 + static_cast<std::size_t>(axis)];
        std::int64_t& out = axis == 0 ? p.x : p.y;
        if (v.is_byte('*')) {
          if (!previous) return std::unexpected(located(v, "DEF route wildcard has no previous coordinate"));
          out = axis == 0 ? previous->x : previous->y;
        } else {
          auto c = parse_def_coordinate(v, "DEF route coordinate");
          if (!c) return std::unexpected(std::move(c.error()));
          out = *c;
        }
      }
      QJ_TRY(add(RoutedPoints, 1, t));
      if (previous) {
        const bool dx = p.x != previous->x;
        const bool dy = p.y != previous->y;
        if (dx != dy) {
          QJ_TRY(add(UnambiguousSegments, 1, t));
        } else {
          QJ_TRY(add(AmbiguousSegments, 1, t));
          builder_.warning(t, "def_route_segment_not_unambiguous",
                           "route edge was not counted because it is diagonal or zero-length");
        }
      }
      previous = p;
      i = close + 1;
    } else {
      ++i;
    }
  }
  return {};
}

LineResult<SemanticSubsetInspection> DefState::finish() && {
  if (!pending_.empty()) return std::unexpected(located(pending_[0], "unterminated DEF section entry"));
  if (section_)
    return std::unexpected(located_at(section_->line, section_->column, "unterminated DEF " + section_->name + " section"));
  if (!design_) return std::unexpected(located_at(1, 1, "DEF input is missing DESIGN"));
  if (!end_design_) return std::unexpected(located_at(1, 1, "DEF input is missing END DESIGN"));
  FinishedDiagnostics f = std::move(builder_).finish_diagnostics();
  SemanticSubsetInspection out;
  out.summary_kind = "def_partial_semantic";
  out.name = std::move(design_);
  for (std::size_t c = 0; c < kCountKinds; ++c) out.counts.emplace(std::string(kCounts[c].key), counts_[c]);
  out.counts.emplace("opaque_diagnostic_count", f.opaque_diagnostic_count);
  out.counts.emplace("opaque_statement_count", f.opaque_statement_count);
  out.counts.emplace("parsed_statement_count", f.parsed_statement_count);
  out.properties = common_properties(kDefInventorySubset);
  out.properties["layout_ir_projection"] = "not_performed";
  out.properties["routed_segment_authority"] = "unambiguous_manhattan_summary_only";
  if (version_) out.properties["version"] = *version_;
  if (units_) out.properties["database_units_per_micron"] = std::to_string(*units_);
  out.diagnostics = std::move(f.diagnostics);
  return out;
}

#undef QJ_TRY

}  // namespace

LineResult<SemanticSubsetInspection> inspect_def_ascii(quor_base::ByteView bytes) {
  auto source = bounded_ascii_source(bytes, "DEF");
  if (!source) return std::unexpected(std::move(source.error()));
  DefState state;
  LineCursor lines(*source);
  std::string_view line;
  std::uint64_t number = 0;
  std::vector<Token> tokens;
  while (lines.next(line, number)) {
    auto lexed = lex_line_into(line, number, "DEF", tokens);
    if (!lexed) return std::unexpected(std::move(lexed.error()));
    if (tokens.empty()) continue;
    auto r = state.in_section() ? state.section_line(tokens) : state.top_level_line(tokens);
    if (!r) return std::unexpected(std::move(r.error()));
  }
  return std::move(state).finish();
}

}  // namespace qj_io::lef_def
