#include <string>

#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/elab_helpers.hpp"
#include "rtl_engine/synth/parser.hpp"

namespace quor_rtl_engine::synth {

namespace {
constexpr std::string_view kOnlyModuleItems =
    "only internal logic/wire declarations, scalar bit/logic localparams, continuous assign, exact always_comb, "
    "native always_ff, explicit named-port module instances, and bounded explicit generate regions are supported";
}  // namespace

SynthResult<std::vector<ModuleAst>> Parser::parse_modules_with_limit(std::uint64_t prior_module_count) {
  std::vector<ModuleAst> modules;
  while (!at_end()) {
    if (!peek_word("module")) return std::unexpected(unsupported_here("top-level construct; expected `module`"));
    if (prior_module_count + modules.size() > kMaxBundleModules - 1) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::SourceBundleModuleCount,
                                                        "source bundle at `" + path_ + "`",
                                                        prior_module_count + modules.size() + 1, kMaxBundleModules));
    }
    SYNTH_TRY(module, parse_module());
    modules.push_back(std::move(module));
  }
  return modules;
}

SynthResult<ModuleAst> Parser::parse_module() {
  ModuleAst m;
  next_generate_ordinal = 1;
  const std::size_t start = pos_;
  m.location = peek()->location();
  ++pos_;
  SYNTH_TRY(name, take_identifier());
  m.name = std::move(name);
  if (peek_symbol('#')) {
    ++pos_;
    SYNTH_CHECK(expect_symbol('('));
    if (peek_symbol(')')) {
      ++pos_;
      return std::unexpected(unsupported_here("parameter header must not be empty"));
    }
    if (!peek_word("parameter")) {
      return std::unexpected(
          unsupported_here("each parameter header entry must begin with `parameter bit` or `parameter logic`"));
    }
    while (true) {
      SYNTH_TRY(decl, parse_scalar_constant_declaration(false, ')'));
      m.parameters.push_back(std::move(decl));
      if (peek_symbol(')')) {
        ++pos_;
        break;
      }
      ++pos_;  // ',' (the declaration left only ',' or ')')
      if (peek_symbol(')')) return std::unexpected(unsupported_here("trailing parameter-header comma"));
      if (!peek_word("parameter")) {
        return std::unexpected(unsupported_here(
            "each comma-separated parameter header entry must repeat `parameter` and an explicit scalar bit or logic "
            "type"));
      }
    }
  }
  SYNTH_CHECK(expect_symbol('('));
  if (peek_symbol(')')) {
    ++pos_;
  } else {
    std::optional<PortDirection> direction;
    bool is_wire = true;
    std::uint64_t width = 1;
    std::optional<DeferredPackedWidth> deferred;
    while (true) {
      if (peek_word("input") || peek_word("output")) {
        direction = peek_word("input") ? PortDirection::Input : PortDirection::Output;
        ++pos_;
        is_wire = true;
        width = 1;
        deferred.reset();
      } else if (!direction) {
        return std::unexpected(parse_here("ANSI port declaration requires input/output"));
      }
      if (peek_word("wire")) {
        is_wire = true;
        ++pos_;
      } else if (peek_word("logic")) {
        is_wire = false;
        ++pos_;
      } else if (peek_word("reg") || peek_word("signed")) {
        return std::unexpected(unsupported_here("reg/signed port types"));
      }
      if (peek_symbol('[')) {
        SYNTH_TRY(range, parse_signal_range_width());
        width = range.first;
        deferred = std::move(range.second);
      }
      SYNTH_TRY(port, take_identifier());
      m.ports.push_back(SignalDecl{std::move(port), width, deferred, is_wire, *direction});
      if (peek_symbol(')')) {
        ++pos_;
        break;
      }
      SYNTH_CHECK(expect_symbol(','));
    }
  }
  SYNTH_CHECK(expect_symbol(';'));
  m.signals = m.ports;
  while (true) {
    const Token* t = peek();
    if (!t) return std::unexpected(parse_here("missing `endmodule`"));
    if (t->is_symbol(';')) {
      ++pos_;
    } else if (t->is_word("wire") || t->is_word("logic")) {
      SYNTH_TRY(signals, parse_internal_declaration());
      for (auto& s : signals) m.signals.push_back(std::move(s));
    } else if (t->is_word("localparam")) {
      SYNTH_TRY(decl, parse_scalar_constant_declaration(true, ';'));
      m.localparams.push_back(std::move(decl));
    } else if (t->is_word("assign")) {
      SYNTH_TRY(a, parse_assignment());
      m.assignments.push_back(std::move(a));
    } else if (t->is_word("always_comb")) {
      SYNTH_TRY(list, parse_always_comb());
      for (auto& a : list) m.assignments.push_back(std::move(a));
    } else if (t->is_word("always_ff")) {
      SYNTH_TRY(list, parse_always_ff());
      SYNTH_CHECK(checked_flattened_total(m.assignments.size(), list.size(), kMaxFlattenedCount, "assignment",
                                         list.front().location));
      for (auto& a : list) m.assignments.push_back(std::move(a));
    } else if (t->is_word("generate")) {
      ++pos_;
      while (true) {
        if (at_end()) return std::unexpected(parse_here("missing `endgenerate`"));
        if (peek_word("endgenerate")) {
          ++pos_;
          break;
        }
        if (peek_symbol(';')) {
          ++pos_;
          continue;
        }
        SYNTH_TRY(construct, parse_generate_construct(1));
        m.generates.push_back(std::move(construct));
      }
    } else if (t->is_word("endmodule")) {
      ++pos_;
      if (peek_symbol(':')) {
        ++pos_;
        SYNTH_TRY(label, take_identifier());
        if (label != m.name) return std::unexpected(parse_here("endmodule label does not match module name"));
      }
      m.token_span = pos_ - start;
      return m;
    } else if (peek_identifier() && (symbol_at(pos_ + 1, '#') ||
                                     (pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == TokenKind::Identifier &&
                                      is_supported_identifier(tokens_[pos_ + 1].text)))) {
      SYNTH_TRY(instance, parse_instance());
      m.instances.push_back(std::move(instance));
    } else {
      return std::unexpected(unsupported_here(std::string(kOnlyModuleItems)));
    }
  }
}

SynthResult<std::vector<SignalDecl>> Parser::parse_internal_declaration() {
  bool is_wire = peek_word("wire");
  ++pos_;
  std::uint64_t width = 1;
  std::optional<DeferredPackedWidth> deferred;
  if (peek_symbol('[')) {
    SYNTH_TRY(range, parse_signal_range_width());
    width = range.first;
    deferred = std::move(range.second);
  } else if (peek_word("signed")) {
    return std::unexpected(unsupported_here("signed internal signals"));
  }
  std::vector<SignalDecl> out;
  while (true) {
    SYNTH_TRY(name, take_identifier());
    if (peek_symbol('=')) return std::unexpected(unsupported_here("declaration initializers"));
    out.push_back(SignalDecl{std::move(name), width, deferred, is_wire, PortDirection::Internal});
    if (peek_symbol(';')) {
      ++pos_;
      return out;
    }
    SYNTH_CHECK(expect_symbol(','));
  }
}

SynthResult<ScalarConstantDecl> Parser::parse_scalar_constant_declaration(bool is_localparam, char terminator) {
  const std::string keyword = is_localparam ? "localparam" : "parameter";
  SYNTH_CHECK(expect_word(keyword));
  if (!peek_word("logic") && !peek_word("bit")) {
    return std::unexpected(unsupported_here(keyword + " requires an explicit bit or logic type"));
  }
  ++pos_;
  std::uint64_t width = 1;
  if (peek_symbol('[')) {
    ++pos_;
    SYNTH_TRY(w, parse_static_range_width_after_open());
    if (w > kMaxConstantWidth) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::ConstantWidth, keyword + " declaration", w,
                                                        kMaxConstantWidth));
    }
    width = w;
  } else if (peek_word("signed")) {
    return std::unexpected(unsupported_here("signed " + keyword + " declarations are unsupported"));
  }
  SYNTH_TRY(name, take_identifier());
  if (!peek_symbol('=')) {
    return std::unexpected(unsupported_here(keyword + " `" + name + "` requires an explicit initializer"));
  }
  ++pos_;
  const ConstantKind kind = is_localparam ? ConstantKind::Localparam : ConstantKind::Parameter;
  SYNTH_TRY(value, parse_localparam_ternary(1, kind));
  bool ended = terminator == ';' ? peek_symbol(';') : (peek_symbol(',') || peek_symbol(terminator));
  if (!ended) {
    return std::unexpected(unsupported_here(
        keyword +
        " initializer supports only bounded explicitly sized unsigned two-state literals, bare constant references "
        "or their unsized-decimal bit/descending part-selects, parentheses, !, ~, +, -, <, <=, >, >=, ==, !=, &, ^, "
        "|, &&, ||, and ?:"));
  }
  if (terminator == ';') ++pos_;
  return ScalarConstantDecl{std::move(name), width, std::move(value), kind};
}

SynthResult<std::pair<std::uint64_t, std::optional<DeferredPackedWidth>>> Parser::parse_signal_range_width() {
  SYNTH_CHECK(expect_symbol('['));
  const Token* t = peek();
  if (!t) return std::unexpected(parse_here("expected packed width parameter"));
  if (t->kind == TokenKind::Number) {
    SYNTH_TRY(w, parse_static_range_width_after_open());
    return std::pair{w, std::optional<DeferredPackedWidth>{}};
  }
  const Token& param_tok = *t;
  SYNTH_TRY(param, take_identifier());
  if (!peek_symbol('-')) {
    return std::unexpected(unsupported_at(param_tok, "parameterized packed range requires exact `[WIDTH-1:0]` form"));
  }
  ++pos_;
  SYNTH_TRY(one, take_usize_literal());
  if (one != 1) {
    return std::unexpected(unsupported_at(param_tok, "parameterized packed range requires exact `[WIDTH-1:0]` form"));
  }
  SYNTH_CHECK(expect_symbol(':'));
  SYNTH_TRY(zero, take_usize_literal());
  if (zero != 0) {
    return std::unexpected(
        unsupported_at(param_tok, "parameterized packed ranges require a zero least-significant index"));
  }
  SYNTH_CHECK(expect_symbol(']'));
  return std::pair{std::uint64_t{1}, std::optional<DeferredPackedWidth>{DeferredPackedWidth{param, param_tok.location()}}};
}

SynthResult<std::uint64_t> Parser::parse_static_range_width_after_open() {
  SYNTH_TRY(msb, take_usize_literal());
  SYNTH_CHECK(expect_symbol(':'));
  SYNTH_TRY(lsb, take_usize_literal());
  SYNTH_CHECK(expect_symbol(']'));
  if (msb < lsb) return std::unexpected(unsupported_here("ascending packed ranges"));
  if (lsb != 0) return std::unexpected(unsupported_here("packed ranges with a non-zero least-significant index"));
  if (msb == UINT64_MAX) return std::unexpected(parse_here("packed range width overflow"));
  if (msb + 1 > kMaxPackedWidth) return std::unexpected(parse_here("packed range exceeds native width limit"));
  return msb + 1;
}

}  // namespace quor_rtl_engine::synth
