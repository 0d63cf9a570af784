#include "qj/qj_io/liberty_semantics/parser.hpp"

#include <optional>

#include "qj/qj_io/liberty_semantics/validation.hpp"

namespace qj_io::liberty_semantics {
namespace {

using Err = LibertySemanticError;

bool is_space(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_punct(unsigned char c) {
  switch (c) {
    case '!': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case ':': case ';': case '^': case '{': case '|': case '}': case '~':
      return true;
    default:
      return false;
  }
}

Err fail(std::string message, std::uint64_t offset) { return Err::parse(std::move(message), offset); }

}  // namespace

LibertyResult<std::vector<LibertyToken>> Lexer::run() {
  std::vector<LibertyToken> out;
  const std::string_view in = input_;
  const std::size_t n = in.size();
  std::size_t i = 0;
  auto starts_comment = [&](std::size_t at) {
    return at + 1 < n && in[at] == '/' && (in[at + 1] == '/' || in[at + 1] == '*');
  };
  while (i < n) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (is_space(c)) {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && in[i + 1] == '/') {
      const auto lf = in.find('\n', i + 2);
      i = lf == std::string_view::npos ? n : lf;
      continue;
    }
    if (c == '/' && i + 1 < n && in[i + 1] == '*') {
      const auto close = in.find("*/", i + 2);
      if (close == std::string_view::npos) return std::unexpected(fail("unterminated block comment", i));
      i = close + 2;
      continue;
    }
    LibertyToken t;
    t.offset = i;
    if (is_punct(c)) {
      t.kind = LibertyTokenKind::Punct;
      t.punct = static_cast<char>(c);
      ++i;
    } else if (c == '"') {
      t.kind = LibertyTokenKind::Quoted;
      std::size_t j = i + 1;
      for (;;) {
        // Copy the plain run up to the next byte that needs a decision.
        std::size_t k = j;
        while (k < n && in[k] != '"' && in[k] != '\\' && in[k] != '\n' && in[k] != '\r') ++k;
        if (t.text.size() + (k - j) > kMaxWordBytes) {
          return std::unexpected(fail("quoted string exceeds the bounded limit", i));
        }
        t.text.append(in.substr(j, k - j));
        j = k;
        if (j >= n) return std::unexpected(fail("unterminated quoted string", i));
        const char b = in[j];
        if (b == '"') break;
        if (b == '\n' || b == '\r') return std::unexpected(fail("multiline quoted string is unsupported", i));
        if (j + 1 >= n) return std::unexpected(fail("unterminated quoted string", i));
        const char e = in[j + 1];
        if (e != '"' && e != '\\') return std::unexpected(fail("unsupported quoted-string escape", j + 1));
        t.text += e;
        j += 2;
        if (t.text.size() > kMaxWordBytes) return std::unexpected(fail("quoted string exceeds the bounded limit", i));
      }
      i = j + 1;
    } else {
      t.kind = LibertyTokenKind::Word;
      std::size_t j = i + 1;
      while (j < n && !is_space(static_cast<unsigned char>(in[j])) && !is_punct(static_cast<unsigned char>(in[j])) &&
             !starts_comment(j)) {
        ++j;
        if (j - i > kMaxWordBytes) return std::unexpected(fail("token exceeds the bounded limit", i));
      }
      t.text.assign(in.substr(i, j - i));
      i = j;
    }
    out.push_back(std::move(t));
    if (out.size() > kMaxLibertyTokens) {
      return std::unexpected(fail("token count exceeds the bounded limit", out.back().offset));
    }
  }
  return out;
}

namespace {

template <class T>
LibertyResult<void> set_once(std::optional<T>& slot, T value, std::uint64_t offset, std::string_view label) {
  if (slot) return std::unexpected(fail("duplicate " + std::string(label), offset));
  slot = std::move(value);
  return {};
}

LibertyResult<std::string> one_argument(std::vector<std::string>& args, std::uint64_t offset, std::string_view label) {
  if (args.size() != 1 || args[0].empty()) {
    return std::unexpected(fail(std::string(label) + " requires exactly one argument", offset));
  }
  return std::move(args[0]);
}

LibertyResult<LibertyLeakagePowerUnitV1> parse_leakage_power_unit(std::string_view text, std::uint64_t offset) {
  if (text == "1pW") return LibertyLeakagePowerUnitV1::Picowatt;
  if (text == "1nW") return LibertyLeakagePowerUnitV1::Nanowatt;
  if (text == "1uW") return LibertyLeakagePowerUnitV1::Microwatt;
  if (text == "1mW") return LibertyLeakagePowerUnitV1::Milliwatt;
  if (text == "1W") return LibertyLeakagePowerUnitV1::Watt;
  return std::unexpected(fail("unsupported leakage_power_unit", offset));
}

// Turns an InvalidModel decimal failure into a Parse error at the keyword.
LibertyResult<LibertyDecimalV1> decimal_at(std::string_view text, bool positive, std::string_view label,
                                           std::uint64_t offset) {
  auto d = normalize_decimal(text, positive, label);
  if (!d) return std::unexpected(fail(std::move(d.error().message), offset));
  return LibertyDecimalV1{std::move(*d)};
}

#define LIB_TRY(expr)                                    \
  do {                                                   \
    auto lib_try_r_ = (expr);                            \
    if (!lib_try_r_) return std::unexpected(std::move(lib_try_r_.error())); \
  } while (0)

class Parser {
 public:
  explicit Parser(std::vector<LibertyToken> tokens) : tokens_(std::move(tokens)) {}

  LibertyResult<LibertySemanticModelV1> parse_library();

 private:
  std::uint64_t offset() const {
    if (tokens_.empty()) return 0;
    return cursor_ < tokens_.size() ? tokens_[cursor_].offset : tokens_.back().offset;
  }
  bool at_punct(char c) const {
    return cursor_ < tokens_.size() && tokens_[cursor_].kind == LibertyTokenKind::Punct && tokens_[cursor_].punct == c;
  }
  LibertyResult<void> expect(char c) {
    if (!at_punct(c)) return std::unexpected(fail(std::string("expected `") + c + "`", offset()));
    ++cursor_;
    return {};
  }
  LibertyResult<std::string> take_word() {
    if (cursor_ >= tokens_.size()) return std::unexpected(fail("expected name", offset()));
    auto& t = tokens_[cursor_];
    if (t.kind != LibertyTokenKind::Word) return std::unexpected(fail("expected unquoted name", t.offset));
    ++cursor_;
    return std::move(t.text);
  }
  LibertyResult<std::string> scalar() {
    if (cursor_ >= tokens_.size() || tokens_[cursor_].kind == LibertyTokenKind::Punct) {
      return std::unexpected(fail("expected scalar value", offset()));
    }
    return std::move(tokens_[cursor_++].text);
  }
  LibertyResult<std::vector<std::string>> call_arguments() {
    LIB_TRY(expect('('));
    std::vector<std::string> args;
    if (at_punct(')')) {
      ++cursor_;
      return args;
    }
    for (;;) {
      auto v = scalar();
      if (!v) return std::unexpected(std::move(v.error()));
      args.push_back(std::move(*v));
      if (at_punct(',')) {
        ++cursor_;
        continue;
      }
      LIB_TRY(expect(')'));
      return args;
    }
  }
  LibertyResult<std::string> attribute_value(std::uint64_t keyword, std::string_view name) {
    LIB_TRY(expect(':'));
    auto v = scalar();
    if (!v) return v;
    if (!at_punct(';')) return std::unexpected(fail(std::string(name) + " is missing `;`", keyword));
    ++cursor_;
    return v;
  }

  LibertyResult<LibertyCellV1> parse_cell(std::uint64_t c);
  LibertyResult<LibertyPinV1> parse_pin(std::uint64_t p);
  LibertyResult<LibertyTimingArcV1> parse_timing(std::uint64_t t);
  LibertyResult<LibertyTimingTableV1> parse_table(std::uint64_t k, std::string_view label);

  std::vector<LibertyToken> tokens_;
  std::size_t cursor_ = 0;
};

LibertyResult<LibertySemanticModelV1> Parser::parse_library() {
  const std::uint64_t lib = offset();
  auto word = take_word();
  if (!word) return std::unexpected(std::move(word.error()));
  if (*word != "library") return std::unexpected(fail("expected library(...)", lib));
  auto args = call_arguments();
  if (!args) return std::unexpected(std::move(args.error()));
  auto name = one_argument(*args, lib, "library");
  if (!name) return std::unexpected(std::move(name.error()));
  if (!is_liberty_identifier(*name)) return std::unexpected(fail("invalid library name", lib));
  LIB_TRY(expect('{'));
  std::optional<LibertyTimeUnitV1> time_unit;
  std::optional<LibertyCapacitanceUnitV1> cap_unit;
  std::optional<LibertyLeakagePowerUnitV1> leak_unit;
  std::vector<LibertyCellV1> cells;
  while (!at_punct('}')) {
    const std::uint64_t k = offset();
    auto kw = take_word();
    if (!kw) return std::unexpected(std::move(kw.error()));
    if (*kw == "time_unit") {
      auto v = attribute_value(k, *kw);
      if (!v) return std::unexpected(std::move(v.error()));
      LibertyTimeUnitV1 u;
      if (*v == "1fs") {
        u = LibertyTimeUnitV1::Femtosecond;
      } else if (*v == "1ps") {
        u = LibertyTimeUnitV1::Picosecond;
      } else if (*v == "1ns") {
        u = LibertyTimeUnitV1::Nanosecond;
      } else {
        return std::unexpected(fail("time_unit must be 1fs, 1ps, or 1ns", k));
      }
      LIB_TRY(set_once(time_unit, u, k, "time_unit"));
    } else if (*kw == "capacitive_load_unit") {
      auto a = call_arguments();
      if (!a) return std::unexpected(std::move(a.error()));
      LIB_TRY(expect(';'));
      if (a->size() != 2 || (*a)[0] != "1") {
        return std::unexpected(fail("capacitive_load_unit must be `(1, af|ff|pf)`", k));
      }
      LibertyCapacitanceUnitV1 u;
      if ((*a)[1] == "af") {
        u = LibertyCapacitanceUnitV1::Attofarad;
      } else if ((*a)[1] == "ff") {
        u = LibertyCapacitanceUnitV1::Femtofarad;
      } else if ((*a)[1] == "pf") {
        u = LibertyCapacitanceUnitV1::Picofarad;
      } else {
        return std::unexpected(fail("unsupported capacitance unit", k));
      }
      LIB_TRY(set_once(cap_unit, u, k, "capacitive_load_unit"));
    } else if (*kw == "leakage_power_unit") {
      auto v = attribute_value(k, *kw);
      if (!v) return std::unexpected(std::move(v.error()));
      auto u = parse_leakage_power_unit(*v, k);
      if (!u) return std::unexpected(std::move(u.error()));
      LIB_TRY(set_once(leak_unit, *u, k, "leakage_power_unit"));
    } else if (*kw == "cell") {
      auto cell = parse_cell(k);
      if (!cell) return std::unexpected(std::move(cell.error()));
      cells.push_back(std::move(*cell));
      if (cells.size() > kMaxCells) return std::unexpected(fail("cell count exceeds the bounded limit", k));
    } else {
      return std::unexpected(fail("unsupported library construct `" + *kw + "`", k));
    }
  }
  ++cursor_;
  if (cursor_ < tokens_.size()) return std::unexpected(fail("content follows the library group", offset()));
  if (!time_unit) return std::unexpected(fail("missing time_unit", lib));
  if (!cap_unit) return std::unexpected(fail("missing capacitive_load_unit", lib));
  if (!leak_unit) return std::unexpected(fail("missing leakage_power_unit", lib));
  LibertySemanticModelV1 model;
  model.schema = std::string(kLibertyModelSchema);
  model.subset_id = std::string(kLibertySubsetId);
  model.library_name = std::move(*name);
  model.time_unit = *time_unit;
  model.capacitance_unit = *cap_unit;
  model.leakage_power_unit = *leak_unit;
  model.cells = std::move(cells);
  return canonical_model(model);
}

LibertyResult<LibertyCellV1> Parser::parse_cell(std::uint64_t c) {
  auto args = call_arguments();
  if (!args) return std::unexpected(std::move(args.error()));
  auto name = one_argument(*args, c, "cell");
  if (!name) return std::unexpected(std::move(name.error()));
  if (!is_liberty_identifier(*name)) return std::unexpected(fail("invalid cell name", c));
  LIB_TRY(expect('{'));
  LibertyCellV1 cell;
  cell.name = std::move(*name);
  std::optional<LibertyDecimalV1> area;
  std::optional<LibertyDecimalV1> leakage;
  while (!at_punct('}')) {
    const std::uint64_t k = offset();
    auto kw = take_word();
    if (!kw) return std::unexpected(std::move(kw.error()));
    if (*kw == "area") {
      auto v = attribute_value(k, *kw);
      if (!v) return std::unexpected(std::move(v.error()));
      auto d = decimal_at(*v, true, "area", k);
      if (!d) return std::unexpected(std::move(d.error()));
      LIB_TRY(set_once(area, std::move(*d), k, "cell area"));
    } else if (*kw == "cell_leakage_power") {
      auto v = attribute_value(k, *kw);
      if (!v) return std::unexpected(std::move(v.error()));
      auto d = decimal_at(*v, false, "cell leakage power", k);
      if (!d) return std::unexpected(std::move(d.error()));
      LIB_TRY(set_once(leakage, std::move(*d), k, "cell_leakage_power"));
    } else if (*kw == "pin") {
      auto pin = parse_pin(k);
      if (!pin) return std::unexpected(std::move(pin.error()));
      cell.pins.push_back(std::move(*pin));
    } else {
      return std::unexpected(fail("unsupported cell construct `" + *kw + "`", k));
    }
  }
  ++cursor_;
  if (!area) return std::unexpected(fail("cell is missing area", c));
  if (!leakage) return std::unexpected(fail("cell is missing cell_leakage_power", c));
  cell.area = std::move(*area);
  cell.cell_leakage_power = std::move(*leakage);
  return cell;
}

LibertyResult<LibertyPinV1> Parser::parse_pin(std::uint64_t p) {
  auto args = call_arguments();
  if (!args) return std::unexpected(std::move(args.error()));
  auto name = one_argument(*args, p, "pin");
  if (!name) return std::unexpected(std::move(name.error()));
  if (!is_liberty_identifier(*name)) return std::unexpected(fail("invalid pin name", p));
  LIB_TRY(expect('{'));
  LibertyPinV1 pin;
  pin.name = std::move(*name);
  std::optional<LibertyPinDirectionV1> direction;
  while (!at_punct('}')) {
    const std::uint64_t k = offset();
    auto kw = take_word();
    if (!kw) return std::unexpected(std::move(kw.error()));
    if (*kw == "direction") {
      auto v = attribute_value(k, *kw);
      if (!v) return std::unexpected(std::move(v.error()));
      LibertyPinDirectionV1 d;
      if (*v == "input") {
        d = LibertyPinDirectionV1::Input;
      } else if (*v == "output") {
        d = LibertyPinDirectionV1::Output;
      } else if (*v == "inout") {
        d = LibertyPinDirectionV1::Inout;
      } else {
        return std::unexpected(fail("unsupported pin direction", k));
      }
      LIB_TRY(set_once(direction, d, k, "pin direction"));
    } else if (*kw == "capacitance") {
      auto v = attribute_value(k, *kw);
      if (!v) return std::unexpected(std::move(v.error()));
      auto d = decimal_at(*v, false, "pin capacitance", k);
      if (!d) return std::unexpected(std::move(d.error()));
      LIB_TRY(set_once(pin.capacitance, std::move(*d), k, "pin capacitance"));
    } else if (*kw == "function") {
      auto v = attribute_value(k, *kw);
      if (!v) return std::unexpected(std::move(v.error()));
      auto f = parse_boolean_function(*v);
      if (!f) return std::unexpected(fail(std::move(f.error()), k));
      LIB_TRY(set_once(pin.function, std::move(*f), k, "pin function"));
    } else if (*kw == "timing") {
      auto arc = parse_timing(k);
      if (!arc) return std::unexpected(std::move(arc.error()));
      pin.timing_arcs.push_back(std::move(*arc));
    } else {
      return std::unexpected(fail("unsupported pin construct `" + *kw + "`", k));
    }
  }
  ++cursor_;
  if (!direction) return std::unexpected(fail("pin is missing direction", p));
  pin.direction = *direction;
  return pin;
}

LibertyResult<LibertyTimingArcV1> Parser::parse_timing(std::uint64_t t) {
  auto args = call_arguments();
  if (!args) return std::unexpected(std::move(args.error()));
  if (!args->empty()) return std::unexpected(fail("timing group label is unsupported", t));
  LIB_TRY(expect('{'));
  LibertyTimingArcV1 arc;
  std::optional<std::string> related;
  std::optional<LibertyTimingTypeV1> type;
  while (!at_punct('}')) {
    const std::uint64_t k = offset();
    auto kw = take_word();
    if (!kw) return std::unexpected(std::move(kw.error()));
    if (*kw == "related_pin") {
      auto v = attribute_value(k, *kw);
      if (!v) return std::unexpected(std::move(v.error()));
      if (!is_liberty_identifier(*v)) return std::unexpected(fail("invalid related pin", k));
      LIB_TRY(set_once(related, std::move(*v), k, "related_pin"));
    } else if (*kw == "timing_type") {
      auto v = attribute_value(k, *kw);
      if (!v) return std::unexpected(std::move(v.error()));
      std::optional<LibertyTimingTypeV1> found;
      for (std::size_t i = 0; i < quor_base::EnumTable<LibertyTimingTypeV1>::rows.size(); ++i) {
        const auto candidate = static_cast<LibertyTimingTypeV1>(i);
        if (*v == timing_type_text(candidate)) found = candidate;
      }
      if (!found) return std::unexpected(fail("unsupported timing_type", k));
      LIB_TRY(set_once(type, *found, k, "timing_type"));
    } else if (*kw == "when") {
      return std::unexpected(fail("conditional timing arcs are unsupported", k));
    } else if (*kw == "cell_rise" || *kw == "cell_fall" || *kw == "rise_constraint" || *kw == "fall_constraint") {
      auto table = parse_table(k, *kw);
      if (!table) return std::unexpected(std::move(table.error()));
      auto& slot = *kw == "cell_rise"   ? arc.cell_rise
                   : *kw == "cell_fall" ? arc.cell_fall
                   : *kw == "rise_constraint" ? arc.rise_constraint
                                              : arc.fall_constraint;
      LIB_TRY(set_once(slot, std::move(*table), k, *kw));
    } else {
      return std::unexpected(fail("unsupported timing construct `" + *kw + "`", k));
    }
  }
  ++cursor_;
  if (!related) return std::unexpected(fail("timing arc is missing related_pin", t));
  if (!type) return std::unexpected(fail("timing arc is missing timing_type", t));
  arc.related_pin = std::move(*related);
  arc.timing_type = *type;
  return arc;
}

LibertyResult<LibertyTimingTableV1> Parser::parse_table(std::uint64_t k, std::string_view label) {
  auto args = call_arguments();
  if (!args) return std::unexpected(std::move(args.error()));
  auto shape = one_argument(*args, k, label);
  if (!shape) return std::unexpected(std::move(shape.error()));
  const bool scalar_shape = *shape == "scalar";
  if (!scalar_shape && *shape != "explicit_1d") {
    return std::unexpected(fail("timing table must use scalar or explicit_1d shape", k));
  }
  LIB_TRY(expect('{'));
  std::optional<std::vector<LibertyDecimalV1>> index_1;
  std::optional<std::vector<LibertyDecimalV1>> values;
  while (!at_punct('}')) {
    const std::uint64_t w = offset();
    auto kw = take_word();
    if (!kw) return std::unexpected(std::move(kw.error()));
    if (*kw == "index_1" || *kw == "values") {
      auto a = call_arguments();
      if (!a) return std::unexpected(std::move(a.error()));
      auto arg = one_argument(*a, w, *kw);
      if (!arg) return std::unexpected(std::move(arg.error()));
      LIB_TRY(expect(';'));
      auto list = parse_decimal_list(*arg, w, *kw);
      if (!list) return std::unexpected(std::move(list.error()));
      LIB_TRY(set_once(*kw == "index_1" ? index_1 : values, std::move(*list), w, *kw));
    } else if (*kw == "index_2") {
      return std::unexpected(fail("two-dimensional tables are unsupported", k));
    } else {
      return std::unexpected(fail("unsupported table construct `" + *kw + "`", w));
    }
  }
  ++cursor_;
  if (!values) return std::unexpected(fail("table is missing values", k));
  LibertyTimingTableV1 table;
  if (index_1) table.index_1 = std::move(*index_1);
  table.values = std::move(*values);
  if (scalar_shape) {
    if (!table.index_1.empty() || table.values.size() != 1) {
      return std::unexpected(fail("scalar table requires one value and no index_1", k));
    }
  } else if (table.index_1.empty() || table.index_1.size() != table.values.size()) {
    return std::unexpected(fail("explicit_1d table requires equal non-empty index_1 and values", k));
  }
  return table;
}

}  // namespace

LibertyResult<LibertySemanticModelV1> parse_liberty_semantic_subset_v1(quor_base::ByteView input) {
  if (input.empty()) return std::unexpected(Err::of(LibertySemanticErrorKind::EmptyInput));
  if (input.size() > kMaxLibertySemanticInputBytes) {
    return std::unexpected(Err::of(LibertySemanticErrorKind::InputTooLarge));
  }
  for (char c : input) {
    if (static_cast<unsigned char>(c) > 127) return std::unexpected(fail("input must be ASCII", 0));
  }
  auto tokens = Lexer(input).run();
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  return Parser(std::move(*tokens)).parse_library();
}

}  // namespace qj_io::liberty_semantics
