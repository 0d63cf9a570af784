#include "qj/qj_io/lef_def/lef_state.hpp"

#include <array>

namespace qj_io::lef_def {
namespace {

enum class HeaderRule : std::uint8_t { Name, OneToken, None };
enum class Place : std::uint8_t { Anywhere, TopLevel, InMacro, InPin };
enum class Counter : std::uint8_t { None, Via, Site, Layer, Macro, Technology, Pin };

struct HeaderRow {
  std::string_view keyword;
  HeaderRule rule;
  std::string_view subject;  // name subject or token-count subject
  Place place;
  LefTerminator terminator;
  std::string_view label;
  bool opaque;
  Counter counter;
};

constexpr std::array<HeaderRow, 19> kHeaders{{
    {"VIA", HeaderRule::Name, "LEF via name", Place::TopLevel, LefTerminator::Name, "via", false, Counter::Via},
    {"SITE", HeaderRule::Name, "LEF site name", Place::TopLevel, LefTerminator::Name, "site", false, Counter::Site},
    {"LAYER", HeaderRule::Name, "LEF layer name", Place::TopLevel, LefTerminator::Name, "layer", false,
     Counter::Layer},
    {"MACRO", HeaderRule::Name, "LEF macro name", Place::TopLevel, LefTerminator::Name, "macro", false,
     Counter::Macro},
    {"UNITS", HeaderRule::OneToken, "UNITS block header", Place::TopLevel, LefTerminator::Keyword, "units", false,
     Counter::Technology},
    {"PIN", HeaderRule::Name, "LEF pin name", Place::InMacro, LefTerminator::Name, "pin", false, Counter::Pin},
    {"OBS", HeaderRule::OneToken, "OBS block header", Place::InMacro, LefTerminator::BareEnd, "obs", false,
     Counter::None},
    {"PORT", HeaderRule::OneToken, "PORT block header", Place::InPin, LefTerminator::BareEnd, "port", false,
     Counter::None},
    {"ARRAY", HeaderRule::Name, "unsupported LEF block name", Place::Anywhere, LefTerminator::Name, "unsupported",
     true, Counter::None},
    {"VIARULE", HeaderRule::Name, "unsupported LEF block name", Place::Anywhere, LefTerminator::Name, "unsupported",
     true, Counter::None},
    {"NOISETABLE", HeaderRule::Name, "unsupported LEF block name", Place::Anywhere, LefTerminator::Name,
     "unsupported", true, Counter::None},
    {"NONDEFAULTRULE", HeaderRule::Name, "unsupported LEF block name", Place::Anywhere, LefTerminator::Name,
     "unsupported", true, Counter::None},
    {"CORRECTIONTABLE", HeaderRule::Name, "unsupported LEF block name", Place::Anywhere, LefTerminator::Name,
     "unsupported", true, Counter::None},
    {"IRDROP", HeaderRule::None, {}, Place::Anywhere, LefTerminator::Keyword, "unsupported", true, Counter::None},
    {"TIMING", HeaderRule::None, {}, Place::Anywhere, LefTerminator::Keyword, "unsupported", true, Counter::None},
    {"SPACING", HeaderRule::None, {}, Place::Anywhere, LefTerminator::Keyword, "unsupported", true, Counter::None},
    {"DENSITY", HeaderRule::None, {}, Place::Anywhere, LefTerminator::Keyword, "unsupported", true, Counter::None},
    {"PROPERTYDEFINITIONS", HeaderRule::None, {}, Place::Anywhere, LefTerminator::Keyword, "unsupported", true,
     Counter::None},
    {"BEGINEXT", HeaderRule::None, {}, Place::Anywhere, LefTerminator::EndExt, "extension", true, Counter::None},
}};

constexpr std::string_view kTop[] = {"VERSION",           "FIXEDMASK",         "MINFEATURE",
                                     "DIELECTRIC",        "BUSBITCHARS",       "DIVIDERCHAR",
                                     "MAXVIASTACK",       "USEMINSPACING",     "CLEARANCEMEASURE",
                                     "MANUFACTURINGGRID", "NAMESCASESENSITIVE", "NOWIREEXTENSIONATPIN"};
constexpr std::string_view kUnits[] = {"TIME",     "POWER",     "CURRENT",    "VOLTAGE",
                                       "DATABASE", "FREQUENCY", "RESISTANCE", "CAPACITANCE"};
constexpr std::string_view kLayer[] = {"TYPE",      "AREA",       "PITCH",       "WIDTH",         "OFFSET",
                                       "HEIGHT",    "SPACING",    "MAXWIDTH",    "MINWIDTH",      "DIRECTION",
                                       "THICKNESS", "RESISTANCE", "CAPACITANCE", "WIREEXTENSION", "EDGECAPACITANCE"};
constexpr std::string_view kVia[] = {"RECT",    "LAYER",   "LAYERS",    "ROWCOL",     "ORIGIN",
                                     "OFFSET",  "POLYGON", "VIARULE",   "CUTSIZE",    "PATTERN",
                                     "ENCLOSURE", "RESISTANCE", "CUTSPACING"};
constexpr std::string_view kSite[] = {"SIZE", "CLASS", "SYMMETRY", "ROWPATTERN"};
constexpr std::string_view kMacro[] = {"EEQ",    "LEQ",    "SIZE",    "SITE",     "CLASS",   "POWER",
                                       "ORIGIN", "SOURCE", "FOREIGN", "SYMMETRY", "PROPERTY"};
constexpr std::string_view kPin[] = {"USE",      "SHAPE",     "NETEXPR",           "MUSTJOIN",
                                     "PROPERTY", "DIRECTION", "SUPPLYSENSITIVITY", "GROUNDSENSITIVITY"};
constexpr std::string_view kGeometry[] = {"VIA",     "PATH",    "RECT",        "CLASS", "LAYER",
                                          "WIDTH",   "POLYGON", "EXCEPTPGNET", "SPACING", "DESIGNRULEWIDTH"};
constexpr std::string_view kNumeric[] = {"WIDTH", "HEIGHT", "MINWIDTH", "MAXWIDTH", "THICKNESS", "MANUFACTURINGGRID"};

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view upper) {
  for (auto k : list) {
    if (k == upper) return true;
  }
  return false;
}

bool allowed(std::string_view context, std::string_view upper) {
  if (context == "top") return listed(kTop, upper);
  if (context == "units") return listed(kUnits, upper);
  if (context == "layer") return listed(kLayer, upper);
  if (context == "via") return listed(kVia, upper);
  if (context == "site") return listed(kSite, upper);
  if (context == "macro") return listed(kMacro, upper);
  if (context == "pin") return listed(kPin, upper) || (upper.size() >= 7 && upper.starts_with("ANTENNA"));
  if (context == "obs" || context == "port") return listed(kGeometry, upper);
  return false;
}

bool has_semicolon(std::span<const Token> tokens) {
  for (const auto& t : tokens) {
    if (t.is_byte(';')) return true;
  }
  return false;
}

std::string quoted_message(std::string_view before, std::string_view inner, std::string_view after) {
  std::string m(before);
  m += inner;
  m += after;
  return m;
}

}  // namespace

LineResult<void> LefState::require_top_level(std::size_t open_blocks, const Token& token, std::string_view keyword) {
  if (open_blocks == 0) return {};
  return std::unexpected(located(token, quoted_message("LEF ", keyword, " block is only supported at top level")));
}

LineResult<bool> LefState::try_close(std::span<const Token> tokens) {
  const Token& first = tokens[0];
  if (!first.is("END") && !first.is("ENDEXT")) return false;
  if (has_semicolon(tokens)) return std::unexpected(located(first, "LEF block terminator must not contain `;`"));
  if (blocks.empty()) {
    if (tokens.size() == 2 && first.is("END") && tokens[1].is("LIBRARY")) {
      auto p = builder.parsed(first);
      if (!p) return std::unexpected(std::move(p.error()));
      library_ended = true;
      return true;
    }
    return std::unexpected(located(first, "unexpected LEF block terminator"));
  }
  const LefBlock& b = blocks.back();
  bool match = false;
  switch (b.terminator) {
    case LefTerminator::Name:
      match = tokens.size() == 2 && first.is("END") && equals_folded(tokens[1].text, b.name);
      break;
    case LefTerminator::Keyword:
      match = tokens.size() == 2 && first.is("END") && tokens[1].is(b.keyword);
      break;
    case LefTerminator::BareEnd:
      match = tokens.size() == 1 && first.is("END");
      break;
    case LefTerminator::EndExt:
      match = tokens.size() == 1 && first.is("ENDEXT");
      break;
  }
  if (!match) return std::unexpected(located(first, "LEF block terminator does not match the open block"));
  LineResult<void> counted;
  if (b.is_opaque) {
    counted = builder.opaque(first, "lef_unsupported_block_end",
                             quoted_message("end of unsupported LEF `", b.label, "` block"));
  } else {
    counted = builder.parsed(first);
  }
  if (!counted) return std::unexpected(std::move(counted.error()));
  blocks.pop_back();
  return true;
}

LineResult<void> LefState::consume_line(std::span<const Token> tokens) {
  const Token& first = tokens[0];
  if (library_ended) return std::unexpected(located(first, "content follows END LIBRARY"));
  if (!blocks.empty() && blocks.back().is_opaque) {
    auto closed = try_close(tokens);
    if (!closed) return std::unexpected(std::move(closed.error()));
    if (*closed) return {};
    return builder.opaque(first, "lef_unsupported_block_content",
                          quoted_message("unsupported LEF block content beginning with `", first.text, "`"));
  }
  auto closed = try_close(tokens);
  if (!closed) return std::unexpected(std::move(closed.error()));
  if (*closed) return {};
  if (!has_semicolon(tokens)) return header(tokens);
  return statements(tokens);
}

LineResult<void> LefState::header(std::span<const Token> tokens) {
  const Token& first = tokens[0];
  const std::string upper = upper_ascii(first.text);
  const HeaderRow* row = nullptr;
  for (const auto& h : kHeaders) {
    if (h.keyword == upper) {
      row = &h;
      break;
    }
  }
  if (row == nullptr)
    return builder.opaque(first, "lef_unsupported_construct",
                          quoted_message("unsupported LEF construct `", first.text, "`"));
  std::string name;
  switch (row->rule) {
    case HeaderRule::Name: {
      auto n = required_identifier(tokens, 1, row->subject);
      if (!n) return std::unexpected(std::move(n.error()));
      name = std::move(*n);
      break;
    }
    case HeaderRule::OneToken: {
      auto c = require_token_count(tokens, 1, row->subject);
      if (!c) return c;
      break;
    }
    case HeaderRule::None:
      break;
  }
  switch (row->place) {
    case Place::Anywhere:
      break;
    case Place::TopLevel: {
      auto t = require_top_level(blocks.size(), first, row->keyword);
      if (!t) return t;
      break;
    }
    case Place::InMacro:
      if (blocks.empty() || blocks.back().label != "macro")
        return std::unexpected(
            located(first, quoted_message("LEF ", row->keyword, " block must be directly inside MACRO")));
      break;
    case Place::InPin:
      if (blocks.empty() || blocks.back().label != "pin")
        return std::unexpected(located(first, "LEF PORT block must be directly inside PIN"));
      break;
  }
  std::uint64_t* counter = nullptr;
  std::string_view subject;
  switch (row->counter) {
    case Counter::None:
      break;
    case Counter::Via:
      counter = &via_count, subject = "LEF via count";
      break;
    case Counter::Site:
      counter = &site_count, subject = "LEF site count";
      break;
    case Counter::Layer:
      counter = &layer_count, subject = "LEF layer count";
      break;
    case Counter::Macro:
      counter = &macro_count, subject = "LEF macro count";
      break;
    case Counter::Technology:
      counter = &technology_statement_count, subject = "LEF technology statement count";
      break;
    case Counter::Pin:
      counter = &pin_count, subject = "LEF pin count";
      break;
  }
  if (counter != nullptr) {
    auto n = bounded_add(*counter, 1, kMaxLefCount, subject, first);
    if (!n) return std::unexpected(std::move(n.error()));
    *counter = *n;
  }
  LineResult<void> counted;
  if (row->opaque) {
    counted = builder.opaque(first, "lef_unsupported_block",
                             quoted_message("unsupported LEF block `", first.text, "` is preserved as opaque"));
  } else {
    counted = builder.parsed(first);
  }
  if (!counted) return counted;
  LefBlock b;
  b.terminator = row->terminator;
  b.name = std::move(name);
  b.keyword = row->keyword;
  b.label = row->label;
  b.line = first.line;
  b.column = first.column;
  b.is_opaque = row->opaque;
  blocks.push_back(std::move(b));
  return {};
}

LineResult<void> LefState::statements(std::span<const Token> tokens) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].is_byte(';')) continue;
    if (i == start) return std::unexpected(located(tokens[i], "empty LEF statement"));
    auto s = statement(tokens.subspan(start, i - start));
    if (!s) return s;
    start = i + 1;
  }
  if (start < tokens.size()) return std::unexpected(located(tokens[start], "LEF statement must end with `;`"));
  return {};
}

LineResult<void> LefState::statement(std::span<const Token> st) {
  const Token& kw = st[0];
  const std::string_view context = blocks.empty() ? std::string_view("top") : blocks.back().label;
  const std::string upper = upper_ascii(kw.text);
  if (!allowed(context, upper)) {
    std::string m = "unsupported LEF statement `";
    m += kw.text;
    m += "` in `";
    m += context;
    m += "` context";
    return builder.opaque(kw, "lef_unsupported_statement", std::move(m));
  }
  if (upper == "RECT") {
    auto c = require_token_count(st, 5, "LEF RECT");
    if (!c) return c;
    auto x0 = parse_bounded_decimal(st[1], "LEF rectangle x0");
    if (!x0) return std::unexpected(std::move(x0.error()));
    auto y0 = parse_bounded_decimal(st[2], "LEF rectangle y0");
    if (!y0) return std::unexpected(std::move(y0.error()));
    auto x1 = parse_bounded_decimal(st[3], "LEF rectangle x1");
    if (!x1) return std::unexpected(std::move(x1.error()));
    auto y1 = parse_bounded_decimal(st[4], "LEF rectangle y1");
    if (!y1) return std::unexpected(std::move(y1.error()));
    if (*x0 > *x1 || *y0 > *y1) return std::unexpected(located(kw, "LEF RECT bounds are reversed"));
  } else if (upper == "SIZE") {
    auto c = require_token_count(st, 4, "LEF SIZE");
    if (!c) return c;
    if (!st[2].is("BY")) return std::unexpected(located(st[2], "LEF SIZE requires BY"));
    auto w = require_positive_decimal(st[1], "LEF size width");
    if (!w) return std::unexpected(std::move(w.error()));
    auto h = require_positive_decimal(st[3], "LEF size height");
    if (!h) return std::unexpected(std::move(h.error()));
  } else if (upper == "ORIGIN") {
    auto c = require_token_count(st, 3, "LEF ORIGIN");
    if (!c) return c;
    auto x = parse_bounded_decimal(st[1], "LEF origin x");
    if (!x) return std::unexpected(std::move(x.error()));
    auto y = parse_bounded_decimal(st[2], "LEF origin y");
    if (!y) return std::unexpected(std::move(y.error()));
  } else if (upper == "VERSION") {
    auto c = require_token_count(st, 2, "LEF VERSION");
    if (!c) return c;
    auto v = parse_bounded_decimal(st[1], "LEF version");
    if (!v) return std::unexpected(std::move(v.error()));
    version = std::string(st[1].text);
  } else if (upper == "DATABASE" && context == "units") {
    auto c = require_token_count(st, 3, "LEF DATABASE");
    if (!c) return c;
    if (!st[1].is("MICRONS")) return std::unexpected(located(st[1], "LEF DATABASE unit must be MICRONS"));
    auto u = parse_positive_u64(st[2], "LEF database units");
    if (!u) return std::unexpected(std::move(u.error()));
    if (*u > kMaxLefDatabaseUnits)
      return std::unexpected(located(st[2], "LEF database units exceed LayoutIR bound 1000000"));
    database_units = std::to_string(*u);
  } else if (listed(kNumeric, upper)) {
    if (st.size() < 2) return std::unexpected(located(kw, "LEF numeric statement is missing its value"));
    auto v = require_positive_decimal(st[1], "LEF numeric value");
    if (!v) return std::unexpected(std::move(v.error()));
  } else if (st.size() < 2) {
    return std::unexpected(located(kw, "LEF statement is missing its value"));
  }
  if (context == "units" || context == "top") {
    auto n = bounded_add(technology_statement_count, 1, kMaxLefCount, "LEF technology statement count", kw);
    if (!n) return std::unexpected(std::move(n.error()));
    technology_statement_count = *n;
  }
  return builder.parsed(kw);
}

LineResult<SemanticSubsetInspection> inspect_lef_ascii(quor_base::ByteView bytes) {
  auto source = bounded_ascii_source(bytes, "LEF");
  if (!source) return std::unexpected(std::move(source.error()));
  LefState state;
  LineCursor lines(*source);
  std::string_view line;
  std::uint64_t number = 0;
  std::vector<Token> tokens;
  while (lines.next(line, number)) {
    auto lexed = lex_line_into(line, number, "LEF", tokens);
    if (!lexed) return std::unexpected(std::move(lexed.error()));
    if (tokens.empty()) continue;
    auto consumed = state.consume_line(tokens);
    if (!consumed) return std::unexpected(std::move(consumed.error()));
  }
  if (!state.blocks.empty()) {
    const LefBlock& b = state.blocks.back();
    return std::unexpected(located_at(b.line, b.column, quoted_message("unterminated LEF `", b.label, "` block")));
  }
  if (!state.library_ended) return std::unexpected(located_at(1, 1, "LEF input is missing END LIBRARY"));
  FinishedDiagnostics f = std::move(state.builder).finish_diagnostics();
  SemanticSubsetInspection out;
  out.summary_kind = "lef_partial_semantic";
  out.counts = InventoryCounts{
      {"parsed_statement_count", f.parsed_statement_count},
      {"opaque_statement_count", f.opaque_statement_count},
      {"opaque_diagnostic_count", f.opaque_diagnostic_count},
      {"technology_statement_count", state.technology_statement_count},
      {"layer_count", state.layer_count},
      {"via_count", state.via_count},
      {"site_count", state.site_count},
      {"macro_count", state.macro_count},
      {"pin_count", state.pin_count},
  };
  out.properties = common_properties(kLefInventorySubset);
  out.properties["layout_ir_projection"] = "not_performed";
  if (state.version) out.properties["version"] = *state.version;
  if (state.database_units) out.properties["database_units_per_micron"] = *state.database_units;
  out.diagnostics = std::move(f.diagnostics);
  return out;
}

}  // namespace qj_io::lef_def
