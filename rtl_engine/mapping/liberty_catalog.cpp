#include "rtl_engine/mapping/liberty_catalog.hpp"

#include <algorithm>
#include <set>
#include <variant>

#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"
#include "rtl_engine/mapping/liberty_function.hpp"
#include "rtl_engine/mapping/liberty_lexer.hpp"

namespace quor_rtl_engine::mapping {

namespace {

// ---------------------------------------------------------------------------
// The parsed subset of the library, built by the walk and dropped after
// classification.

struct ParsedPin {
  std::string name;
  std::optional<std::string> direction;
  std::optional<std::string> function;
  bool three_state = false;
};

struct ParsedFf {
  std::string state_variable;
  std::optional<std::string> clocked_on;
  std::optional<std::string> next_state;
  std::optional<std::string> clear;
  std::optional<std::string> preset;
  bool has_other_statements = false;
};

struct ParsedCell {
  std::string name;
  std::optional<LibertyArea> area;
  bool dont_use = false;
  bool dont_use_seen = false;
  bool has_unsupported_state_group = false;
  std::optional<ParsedFf> ff;
  std::vector<ParsedPin> pins;
};

struct ParsedLibrary {
  std::string name;
  std::vector<ParsedCell> cells;
};

template <class T>
using Result = std::expected<T, DirectCellMapError>;
using Void = Result<void>;

// Returns the error of a cursor step from the enclosing walk function.
#define QUOR_TRY(expr)                                       \
  do {                                                       \
    if (auto quor_try_r = (expr); !quor_try_r) {             \
      return std::unexpected(std::move(quor_try_r).error()); \
    }                                                        \
  } while (false)

// ---------------------------------------------------------------------------
// The walk over the tokens.

class Walker {
 public:
  explicit Walker(const std::vector<LibertyToken>& tokens) : p_(tokens) {}

  Result<ParsedLibrary> walk() {
    std::optional<ParsedLibrary> library;
    while (!p_.at_end()) {
      auto name = p_.take_name();
      if (!name) return std::unexpected(name.error());
      if (name->text == "library" && p_.current_is_symbol('(')) {
        auto lib_name = read_header(*name, "library");
        if (!lib_name) return std::unexpected(lib_name.error());
        if (library) return std::unexpected(DirectCellMapError::library_cardinality());
        library.emplace();
        library->name = std::move(*lib_name);
        QUOR_TRY(read_library_body(*library));
      } else {
        QUOR_TRY(p_.skip_construct(name->offset));
      }
    }
    if (!library) return std::unexpected(DirectCellMapError::library_cardinality());
    return std::move(*library);
  }

 private:
  // "(" name ")" "{" of a library, cell or pin group.
  Result<std::string> read_header(const LibertyName& name, std::string_view group_word) {
    auto args = p_.simple_arguments();
    if (!args) return std::unexpected(args.error());
    auto one = one_argument(*args, name.offset, group_word);
    if (!one) return one;
    QUOR_TRY(p_.expect_symbol('{'));
    return one;
  }

  // True after consuming the "}" that closes the current body.
  bool closes_body() {
    if (!p_.current_is_symbol('}')) return false;
    p_.advance();
    return true;
  }

  DirectCellMapError unterminated(std::string_view group) {
    return parse_error(p_.last_offset(), "unterminated " + std::string(group) + " group");
  }

  Void read_library_body(ParsedLibrary& library) {
    std::set<std::string, std::less<>> cell_names;
    for (;;) {
      if (p_.at_end()) return std::unexpected(unterminated("library"));
      if (closes_body()) return {};
      auto name = p_.take_name();
      if (!name) return std::unexpected(name.error());
      if (name->text == "cell" && p_.current_is_symbol('(')) {
        auto cell_name = read_header(*name, "cell");
        if (!cell_name) return std::unexpected(cell_name.error());
        if (!cell_names.insert(*cell_name).second) {
          return std::unexpected(DirectCellMapError::duplicate_cell(*cell_name));
        }
        ParsedCell cell;
        cell.name = std::move(*cell_name);
        QUOR_TRY(read_cell_body(cell));
        library.cells.push_back(std::move(cell));
        if (library.cells.size() > kMaxLibertyCells) {
          return std::unexpected(DirectCellMapError::resource_limit(kLimitCellCount));
        }
      } else {
        QUOR_TRY(p_.skip_construct(name->offset));
      }
    }
  }

  Void read_cell_body(ParsedCell& cell) {
    std::set<std::string, std::less<>> pin_names;
    for (;;) {
      if (p_.at_end()) return std::unexpected(unterminated("cell"));
      if (closes_body()) return {};
      auto name = p_.take_name();
      if (!name) return std::unexpected(name.error());
      const std::string& word = name->text;
      if (word == "ff" && p_.current_is_symbol('(')) {
        if (cell.ff) return std::unexpected(DirectCellMapError::duplicate_cell_field(cell.name, "ff"));
        auto args = p_.simple_arguments();
        if (!args) return std::unexpected(args.error());
        if (args->size() != 2 || (*args)[0].empty() || (*args)[1].empty() || (*args)[0] == (*args)[1]) {
          return std::unexpected(parse_error(name->offset, "ff requires two distinct state variables"));
        }
        QUOR_TRY(p_.expect_symbol('{'));
        ParsedFf ff;
        ff.state_variable = (*args)[0];
        QUOR_TRY(read_ff_body(ff));
        cell.ff = std::move(ff);
      } else if (word == "pin" && p_.current_is_symbol('(')) {
        auto pin_name = read_header(*name, "pin");
        if (!pin_name) return std::unexpected(pin_name.error());
        if (!pin_names.insert(*pin_name).second) {
          return std::unexpected(DirectCellMapError::duplicate_pin(cell.name, *pin_name));
        }
        ParsedPin pin;
        pin.name = std::move(*pin_name);
        QUOR_TRY(read_pin_body(cell, pin));
        cell.pins.push_back(std::move(pin));
        if (cell.pins.size() > kMaxPinsPerLibertyCell) {
          return std::unexpected(DirectCellMapError::resource_limit(kLimitPinsPerCell));
        }
      } else if (word == "area" && p_.current_is_symbol(':')) {
        if (cell.area) return std::unexpected(DirectCellMapError::duplicate_cell_field(cell.name, "area"));
        auto value = p_.attribute_value(name->offset);
        if (!value) return std::unexpected(value.error());
        auto area = LibertyArea::parse(*value);
        if (!area) return std::unexpected(area.error());
        cell.area = *area;
      } else if (word == "dont_use" && p_.current_is_symbol(':')) {
        if (cell.dont_use_seen) {
          return std::unexpected(DirectCellMapError::duplicate_cell_field(cell.name, "dont_use"));
        }
        auto value = p_.attribute_value(name->offset);
        if (!value) return std::unexpected(value.error());
        if (*value == "true" || *value == "1") {
          cell.dont_use = true;
        } else if (*value == "false" || *value == "0") {
          cell.dont_use = false;
        } else {
          return std::unexpected(parse_error(name->offset, "dont_use must be true, false, 1, or 0"));
        }
        cell.dont_use_seen = true;
      } else if (word == "latch" || word == "ff_bank" || word == "latch_bank" || word == "statetable") {
        QUOR_TRY(p_.skip_construct(name->offset));
        cell.has_unsupported_state_group = true;
      } else {
        QUOR_TRY(p_.skip_construct(name->offset));
      }
    }
  }

  Void read_pin_body(const ParsedCell& cell, ParsedPin& pin) {
    for (;;) {
      if (p_.at_end()) return std::unexpected(unterminated("pin"));
      if (closes_body()) return {};
      auto name = p_.take_name();
      if (!name) return std::unexpected(name.error());
      const std::string& word = name->text;
      const bool simple = p_.current_is_symbol(':');
      auto duplicate = [&](std::string_view field) {
        return std::unexpected(DirectCellMapError::duplicate_pin_field(cell.name, pin.name, field));
      };
      if (simple && word == "direction") {
        if (pin.direction) return duplicate("direction");
        auto value = p_.attribute_value(name->offset);
        if (!value) return std::unexpected(value.error());
        pin.direction = std::move(*value);
      } else if (simple && word == "function") {
        if (pin.function) return duplicate("function");
        auto value = p_.attribute_value(name->offset);
        if (!value) return std::unexpected(value.error());
        pin.function = std::move(*value);
      } else if (simple && word == "three_state") {
        if (pin.three_state) return duplicate("three_state");
        auto value = p_.attribute_value(name->offset);
        if (!value) return std::unexpected(value.error());
        pin.three_state = true;
      } else {
        QUOR_TRY(p_.skip_construct(name->offset));
      }
    }
  }

  Void read_ff_body(ParsedFf& ff) {
    for (;;) {
      if (p_.at_end()) return std::unexpected(unterminated("ff"));
      if (closes_body()) return {};
      auto name = p_.take_name();
      if (!name) return std::unexpected(name.error());
      const std::string& word = name->text;
      if (!p_.current_is_symbol(':')) {
        QUOR_TRY(p_.skip_construct(name->offset));
        ff.has_other_statements = true;
        continue;
      }
      std::optional<std::string>* slot = nullptr;
      if (word == "clocked_on") {
        slot = &ff.clocked_on;
      } else if (word == "next_state") {
        slot = &ff.next_state;
      } else if (word == "clear") {
        slot = &ff.clear;
      } else if (word == "preset") {
        slot = &ff.preset;
      }
      if (slot != nullptr && slot->has_value()) {
        return std::unexpected(parse_error(name->offset, "duplicate ff " + word));
      }
      auto value = p_.attribute_value(name->offset);
      if (!value) return std::unexpected(value.error());
      if (slot != nullptr) {
        *slot = std::move(*value);
      } else {
        ff.has_other_statements = true;
      }
    }
  }

  LibertyParser p_;
};

#undef QUOR_TRY

// ---------------------------------------------------------------------------
// Classification of one parsed cell.

struct PrimitiveClass {
  LibertyPrimitiveKind kind;
  std::vector<PinBinding> bindings;
  std::string output_pin;
};
struct AsyncClass {
  AsyncResetCellKind kind;
  std::vector<PinBinding> bindings;
  std::string output_pin;
};
using ClassifiedCell = std::variant<std::monostate, PrimitiveClass, AsyncClass>;

bool is_input(const ParsedPin& p) { return p.direction && *p.direction == "input"; }
bool is_output(const ParsedPin& p) { return p.direction && *p.direction == "output"; }

std::vector<std::string> sorted_inputs(const ParsedCell& cell) {
  std::vector<std::string> out;
  for (const ParsedPin& p : cell.pins) {
    if (is_input(p)) out.push_back(p.name);
  }
  std::stable_sort(out.begin(), out.end());
  return out;
}

bool only_inputs_and_outputs(const ParsedCell& cell) {
  return std::all_of(cell.pins.begin(), cell.pins.end(),
                     [](const ParsedPin& p) { return is_input(p) || is_output(p); });
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string pin_field(const ParsedPin& pin) { return "pin(" + pin.name + ").function"; }

Result<BoolExpression> parse_function(const ParsedCell& cell, const std::string& text, std::string field) {
  auto expr = FunctionParser::parse(text);
  if (!expr) return std::unexpected(DirectCellMapError::invalid_function(cell.name, std::move(field)));
  return std::move(*expr);
}

// The three-input multiplexer: the first role assignment (select in input
// order, then when_false) on which the function agrees on all eight rows.
std::optional<std::array<std::size_t, 3>> match_mux(const BoolExpression& expr,
                                                    const std::vector<std::string>& inputs) {
  for (std::size_t s = 0; s < 3; ++s) {
    for (std::size_t f = 0; f < 3; ++f) {
      if (f == s) continue;
      const std::size_t t = 3 - s - f;
      bool all = true;
      for (unsigned row = 0; row < 8 && all; ++row) {
        bool values[3] = {(row & 1U) != 0, (row & 2U) != 0, (row & 4U) != 0};
        auto got = evaluate_expression(expr, inputs, values);
        bool want = values[s] ? values[t] : values[f];
        all = got.has_value() && *got == want;
      }
      if (all) return std::array<std::size_t, 3>{s, f, t};
    }
  }
  return std::nullopt;
}

Result<ClassifiedCell> classify_combinational(const ParsedCell& cell) {
  const std::vector<std::string> inputs = sorted_inputs(cell);
  const ParsedPin* output = nullptr;
  std::size_t outputs = 0;
  for (const ParsedPin& p : cell.pins) {
    if (is_output(p)) {
      output = &p;
      ++outputs;
    }
  }
  if (inputs.empty() || inputs.size() > 3 || outputs != 1 || !only_inputs_and_outputs(cell)) {
    return ClassifiedCell{};
  }
  if (!output->function) return ClassifiedCell{};
  auto expr = parse_function(cell, *output->function, pin_field(*output));
  if (!expr) return std::unexpected(expr.error());
  for (std::string_view var : expr->variables()) {
    if (!contains(inputs, var)) return ClassifiedCell{};
  }

  struct Try {
    TruthReference ref;
    LibertyPrimitiveKind kind;
  };
  static constexpr Try kOneInput[] = {{TruthReference::Buffer, LibertyPrimitiveKind::Buf},
                                      {TruthReference::Inverter, LibertyPrimitiveKind::Not}};
  static constexpr Try kTwoInputs[] = {
      {TruthReference::And, LibertyPrimitiveKind::And},   {TruthReference::Or, LibertyPrimitiveKind::Or},
      {TruthReference::Xor, LibertyPrimitiveKind::Xor},   {TruthReference::Nand, LibertyPrimitiveKind::Nand},
      {TruthReference::Nor, LibertyPrimitiveKind::Nor},   {TruthReference::Xnor, LibertyPrimitiveKind::Xnor},
  };
  if (inputs.size() == 1) {
    for (const Try& t : kOneInput) {
      if (truth_matches(*expr, inputs, t.ref)) {
        return ClassifiedCell{PrimitiveClass{t.kind, {{"a", inputs[0]}}, output->name}};
      }
    }
    return ClassifiedCell{};
  }
  if (inputs.size() == 2) {
    for (const Try& t : kTwoInputs) {
      if (truth_matches(*expr, inputs, t.ref)) {
        return ClassifiedCell{PrimitiveClass{t.kind, {{"a", inputs[0]}, {"b", inputs[1]}}, output->name}};
      }
    }
    return ClassifiedCell{};
  }
  auto roles = match_mux(*expr, inputs);
  if (!roles) return ClassifiedCell{};
  return ClassifiedCell{PrimitiveClass{LibertyPrimitiveKind::Mux,
                                       {{"select", inputs[(*roles)[0]]},
                                        {"when_false", inputs[(*roles)[1]]},
                                        {"when_true", inputs[(*roles)[2]]}},
                                       output->name}};
}

Result<ClassifiedCell> classify_dff(const ParsedCell& cell) {
  const ParsedFf& ff = *cell.ff;
  if (ff.has_other_statements) return ClassifiedCell{};
  if (ff.clear && ff.preset) return ClassifiedCell{};
  const bool has_async = ff.clear || ff.preset;
  const std::vector<std::string> inputs = sorted_inputs(cell);
  if (inputs.size() != (has_async ? 3U : 2U) || !only_inputs_and_outputs(cell)) return ClassifiedCell{};
  if (!ff.clocked_on || !ff.next_state) return ClassifiedCell{};

  auto clocked_on = parse_function(cell, *ff.clocked_on, "ff.clocked_on");
  if (!clocked_on) return std::unexpected(clocked_on.error());
  auto next_state = parse_function(cell, *ff.next_state, "ff.next_state");
  if (!next_state) return std::unexpected(next_state.error());

  // Only a plain, non-inverted clock pin is a rising-edge flip-flop.
  auto clock = clocked_on->as_var();
  if (!clock || !contains(inputs, *clock)) return ClassifiedCell{};

  std::optional<AsyncResetCellKind> async_kind;
  std::string async_pin;
  if (has_async) {
    const bool is_clear = ff.clear.has_value();
    auto control = parse_function(cell, is_clear ? *ff.clear : *ff.preset, is_clear ? "ff.clear" : "ff.preset");
    if (!control) return std::unexpected(control.error());
    auto high = control->as_var();
    auto low = control->as_not_var();
    std::optional<std::string_view> pin = high ? high : low;
    if (!pin || !contains(inputs, *pin) || *pin == *clock) return ClassifiedCell{};
    async_pin = std::string(*pin);
    if (is_clear) {
      async_kind = high ? AsyncResetCellKind::DffPosedgeAsyncClearActiveHigh
                        : AsyncResetCellKind::DffPosedgeAsyncClearActiveLow;
    } else {
      async_kind = high ? AsyncResetCellKind::DffPosedgeAsyncPresetActiveHigh
                        : AsyncResetCellKind::DffPosedgeAsyncPresetActiveLow;
    }
  }

  auto data = next_state->as_var();
  if (!data || !contains(inputs, *data) || *data == *clock || (async_kind && *data == async_pin)) {
    return ClassifiedCell{};
  }

  std::vector<std::string> state_outputs;
  for (const ParsedPin& p : cell.pins) {
    if (!is_output(p) || !p.function) continue;
    auto expr = parse_function(cell, *p.function, pin_field(p));
    if (!expr) return std::unexpected(expr.error());
    auto var = expr->as_var();
    if (var && *var == ff.state_variable) state_outputs.push_back(p.name);
  }
  std::stable_sort(state_outputs.begin(), state_outputs.end());
  if (state_outputs.size() >= 2) return std::unexpected(DirectCellMapError::ambiguous_dff_state_output(cell.name));
  if (state_outputs.empty()) return ClassifiedCell{};

  std::vector<PinBinding> bindings{{"clock", std::string(*clock)}, {"d", std::string(*data)}};
  if (!async_kind) {
    return ClassifiedCell{PrimitiveClass{LibertyPrimitiveKind::DffPosedge, std::move(bindings), state_outputs[0]}};
  }
  bindings.push_back({std::string(async_role(*async_kind)), async_pin});
  return ClassifiedCell{AsyncClass{*async_kind, std::move(bindings), state_outputs[0]}};
}

template <class Candidate>
std::strong_ordering compare_any(const Candidate& a, const Candidate& b) {
  if (auto c = static_cast<std::uint8_t>(a.kind) <=> static_cast<std::uint8_t>(b.kind); c != 0) return c;
  if (auto c = LibertyArea::compare(a.area, b.area); c != 0) return c;
  if (auto c = a.library_cell <=> b.library_cell; c != 0) return c;
  if (auto c = a.output_pin <=> b.output_pin; c != 0) return c;
  const std::size_t n = std::min(a.pin_bindings.size(), b.pin_bindings.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = a.pin_bindings[i].role <=> b.pin_bindings[i].role; c != 0) return c;
    if (auto c = a.pin_bindings[i].pin <=> b.pin_bindings[i].pin; c != 0) return c;
  }
  return a.pin_bindings.size() <=> b.pin_bindings.size();
}

}  // namespace

std::string_view async_role(AsyncResetCellKind kind) {
  switch (kind) {
    case AsyncResetCellKind::DffPosedgeAsyncClearActiveHigh: return "async_clear_active_high";
    case AsyncResetCellKind::DffPosedgeAsyncClearActiveLow: return "async_clear_active_low";
    case AsyncResetCellKind::DffPosedgeAsyncPresetActiveHigh: return "async_preset_active_high";
    case AsyncResetCellKind::DffPosedgeAsyncPresetActiveLow: return "async_preset_active_low";
  }
  return {};
}

std::strong_ordering compare_candidates(const LibertyCellCandidate& a, const LibertyCellCandidate& b) {
  return compare_any(a, b);
}

std::strong_ordering compare_async_reset_candidates(const AsyncResetLibertyCellCandidate& a,
                                                    const AsyncResetLibertyCellCandidate& b) {
  return compare_any(a, b);
}

std::expected<LibertyCatalog, DirectCellMapError> parse_liberty_catalog(quor_base::ByteView liberty) {
  if (liberty.size() > kMaxLibertyBytes) return std::unexpected(DirectCellMapError::liberty_too_large());
  if (!quor_base::text::valid_utf8(liberty)) return std::unexpected(DirectCellMapError::liberty_utf8());
  auto tokens = Lexer(liberty).lex();
  if (!tokens) return std::unexpected(tokens.error());
  if (tokens->empty()) return std::unexpected(DirectCellMapError::library_cardinality());

  auto library = Walker(*tokens).walk();
  if (!library) return std::unexpected(library.error());
  tokens->clear();

  LibertyCatalog catalog;
  catalog.library_name = library->name;
  catalog.liberty_sha256 = quor_base::hash::sha256_hex(liberty);
  for (const ParsedCell& cell : library->cells) {
    const bool unusable = cell.dont_use || cell.has_unsupported_state_group ||
                          std::any_of(cell.pins.begin(), cell.pins.end(),
                                      [](const ParsedPin& p) { return p.three_state; });
    if (unusable) continue;
    auto classified = cell.ff ? classify_dff(cell) : classify_combinational(cell);
    if (!classified) return std::unexpected(classified.error());
    if (auto* prim = std::get_if<PrimitiveClass>(&*classified)) {
      if (!cell.area) {
        // Inverted two-input gates are catalogued only for completeness, so
        // one without an area is no reason to reject the library.
        if (prim->kind == LibertyPrimitiveKind::Nand || prim->kind == LibertyPrimitiveKind::Nor ||
            prim->kind == LibertyPrimitiveKind::Xnor) {
          continue;
        }
        return std::unexpected(DirectCellMapError::missing_area(cell.name));
      }
      catalog.candidates.push_back(
          {*cell.area, cell.name, std::move(prim->output_pin), std::move(prim->bindings), prim->kind});
    } else if (auto* async = std::get_if<AsyncClass>(&*classified)) {
      if (!cell.area) return std::unexpected(DirectCellMapError::missing_area(cell.name));
      catalog.async_reset_candidates.push_back(
          {*cell.area, cell.name, std::move(async->output_pin), std::move(async->bindings), async->kind});
    }
  }
  std::stable_sort(catalog.candidates.begin(), catalog.candidates.end(),
                   [](const auto& a, const auto& b) { return compare_candidates(a, b) < 0; });
  std::stable_sort(catalog.async_reset_candidates.begin(), catalog.async_reset_candidates.end(),
                   [](const auto& a, const auto& b) { return compare_async_reset_candidates(a, b) < 0; });
  return catalog;
}

}  // namespace quor_rtl_engine::mapping
