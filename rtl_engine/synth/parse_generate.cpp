#include <string>

#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/expr_predicates.hpp"
#include "rtl_engine/synth/parser.hpp"

namespace quor_rtl_engine::synth {

namespace {
constexpr std::string_view kBlockItems =
    "generate blocks support only r39 combinational declarations, localparams, assignments, explicit instances, and "
    "nested bounded generate constructs";
constexpr std::string_view kNamedOverrides = "module instances require explicit named parameter overrides";
constexpr std::string_view kNamedPorts = "module instances require explicit named-port connections";
constexpr std::string_view kOverrideGrammar =
    "named parameter override must use the bounded constant expression grammar over parent parameters or localparams";
}  // namespace

SynthResult<GenerateConstruct> Parser::parse_generate_construct(std::uint64_t depth) {
  const Token* t = peek();
  if (!t) return std::unexpected(parse_here("expected generate construct"));
  const Token& at = *t;
  if (depth > kMaxGenerateDepth) {
    return std::unexpected(SynthError::resource_limit(SynthResourceKind::GenerateDepth,
                                                      "generate construct at `" + location_text(at.location()) + "`",
                                                      depth, kMaxGenerateDepth));
  }
  if (next_generate_ordinal == UINT64_MAX) {
    return std::unexpected(parse_at(at, "generate ordinal overflows host index range"));
  }
  GenerateConstruct construct;
  construct.location = at.location();
  construct.ordinal = next_generate_ordinal++;
  if (at.is_word("if")) {
    ++pos_;
    SYNTH_CHECK(expect_symbol('('));
    SYNTH_TRY(condition, parse_localparam_ternary(1, ConstantKind::GenerateConstant));
    SYNTH_CHECK(expect_symbol(')'));
    SYNTH_TRY(then_block, parse_generate_block(depth));
    GenerateIf g{std::move(condition), std::move(then_block), std::nullopt};
    if (peek_word("else")) {
      ++pos_;
      SYNTH_TRY(else_block, parse_generate_block(depth));
      g.else_block = std::move(else_block);
    }
    construct.kind = std::move(g);
  } else if (at.is_word("case")) {
    ++pos_;
    SYNTH_CHECK(expect_symbol('('));
    SYNTH_TRY(selector, parse_localparam_ternary(1, ConstantKind::GenerateConstant));
    SYNTH_CHECK(expect_symbol(')'));
    GenerateCase g{std::move(selector), {}};
    while (true) {
      if (at_end()) return std::unexpected(parse_here("missing `endcase` in generate-case"));
      if (peek_word("endcase")) {
        ++pos_;
        break;
      }
      GenerateCaseArm arm;
      arm.location = peek()->location();
      if (peek_word("default")) {
        ++pos_;
        arm.is_default = true;
      } else {
        while (true) {
          SYNTH_TRY(label, parse_localparam_ternary(1, ConstantKind::GenerateConstant));
          arm.labels.push_back(std::move(label));
          if (!peek_symbol(',')) break;
          ++pos_;
        }
      }
      SYNTH_CHECK(expect_symbol(':'));
      SYNTH_TRY(block, parse_generate_block(depth));
      arm.block = std::move(block);
      g.arms.push_back(std::move(arm));
    }
    construct.kind = std::move(g);
  } else if (at.is_word("for")) {
    ++pos_;
    SYNTH_CHECK(expect_symbol('('));
    if (!peek_word("genvar")) return std::unexpected(unsupported_here("generate-for requires an inline `genvar` declaration"));
    ++pos_;
    SYNTH_TRY(genvar, take_identifier());
    SYNTH_CHECK(expect_symbol('='));
    SYNTH_TRY(init, parse_localparam_ternary(1, ConstantKind::GenerateConstant));
    SYNTH_CHECK(expect_symbol(';'));
    SYNTH_TRY(condition, parse_localparam_ternary(1, ConstantKind::GenerateConstant));
    SYNTH_CHECK(expect_symbol(';'));
    SYNTH_TRY(stepped, take_identifier());
    if (stepped != genvar) return std::unexpected(unsupported_here("generate-for step must assign the declared genvar"));
    SYNTH_CHECK(expect_symbol('='));
    SYNTH_TRY(step, parse_localparam_ternary(1, ConstantKind::GenerateConstant));
    SYNTH_CHECK(expect_symbol(')'));
    SYNTH_TRY(body, parse_generate_block(depth));
    construct.kind = GenerateFor{std::move(genvar), std::move(init), std::move(condition), std::move(step), std::move(body)};
  } else {
    return std::unexpected(unsupported_at(
        at, "generate regions support only constant if/else, case, and inline-genvar for constructs"));
  }
  return construct;
}

SynthResult<GenerateBlock> Parser::parse_generate_block(std::uint64_t depth) {
  const Token* t = peek();
  if (!t) return std::unexpected(parse_here("expected generate block"));
  if (!t->is_word("begin")) {
    return std::unexpected(unsupported_at(*t, "generate branches and loop bodies require `begin`/`end` blocks"));
  }
  GenerateBlock block;
  block.location = t->location();
  ++pos_;
  if (peek_symbol(':')) {
    ++pos_;
    SYNTH_TRY(label, take_identifier());
    block.label = std::move(label);
  }
  const std::size_t body_start = pos_;
  while (true) {
    const Token* item = peek();
    if (!item) return std::unexpected(parse_here("missing `end` in generate block"));
    if (item->is_word("end")) break;
    if (item->is_symbol(';')) {
      ++pos_;
    } else if (item->is_word("logic") || item->is_word("wire")) {
      SYNTH_TRY(signals, parse_internal_declaration());
      block.items.emplace_back(GenItemDeclarations{std::move(signals)});
    } else if (item->is_word("localparam")) {
      SYNTH_TRY(decl, parse_scalar_constant_declaration(true, ';'));
      block.items.emplace_back(GenItemLocalparam{std::move(decl)});
    } else if (item->is_word("assign")) {
      SYNTH_TRY(a, parse_assignment());
      std::vector<Assignment> one;
      one.push_back(std::move(a));
      block.items.emplace_back(GenItemAssignments{std::move(one)});
    } else if (item->is_word("always_comb")) {
      SYNTH_TRY(list, parse_always_comb());
      block.items.emplace_back(GenItemAssignments{std::move(list)});
    } else if (item->is_word("always_ff")) {
      SYNTH_TRY(list, parse_always_ff());
      block.items.emplace_back(GenItemAssignments{std::move(list)});
    } else if (item->is_word("if") || item->is_word("case") || item->is_word("for")) {
      SYNTH_TRY(nested, parse_generate_construct(depth + 1));
      block.items.emplace_back(GenItemGenerate{Box<GenerateConstruct>(std::move(nested))});
    } else if (peek_identifier() && (symbol_at(pos_ + 1, '#') ||
                                     (pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == TokenKind::Identifier &&
                                      is_supported_identifier(tokens_[pos_ + 1].text)))) {
      SYNTH_TRY(instance, parse_instance());
      block.items.emplace_back(GenItemInstance{std::move(instance)});
    } else {
      return std::unexpected(unsupported_at(*item, std::string(kBlockItems)));
    }
  }
  block.token_span = pos_ - body_start + 1;
  ++pos_;  // `end`
  if (peek_symbol(':')) {
    ++pos_;
    SYNTH_TRY(end_label, take_identifier());
    if (!block.label || *block.label != end_label) {
      return std::unexpected(parse_here("generate block end label does not match begin label"));
    }
  }
  return block;
}

SynthResult<NamedParameterOverrideValue> Parser::parse_override_value() {
  const std::size_t start = pos_;
  const Token& first = *peek();
  if (first.is_symbol(')')) return std::unexpected(unsupported_at(first, "open named parameter overrides are unsupported"));
  if (first.kind == TokenKind::Symbol && !first.is_symbol('!') && !first.is_symbol('(') && !first.is_symbol('~')) {
    return std::unexpected(unsupported_at(first, std::string(kOverrideGrammar)));
  }
  if (first.kind == TokenKind::Number && (first.text == "1'b0" || first.text == "1'b1")) {
    ++pos_;
    if (peek_symbol(')')) return OverrideBit{first.text == "1'b1"};
  } else if (first.kind == TokenKind::Identifier) {
    SYNTH_TRY(name, take_identifier());
    if (peek_symbol(')')) return OverrideName{std::move(name)};
  }
  pos_ = start;
  SYNTH_TRY(value, parse_localparam_ternary(1, ConstantKind::Parameter));
  if (!peek_symbol(')')) return std::unexpected(unsupported_here(std::string(kOverrideGrammar)));
  return OverrideConstant{std::move(value)};
}

SynthResult<ModuleInstance> Parser::parse_instance() {
  if (at_end()) return std::unexpected(parse_here("expected module instance"));
  ModuleInstance inst;
  inst.location = peek()->location();
  SYNTH_TRY(module_name, take_identifier());
  inst.module_name = std::move(module_name);
  if (peek_symbol('#')) {
    ++pos_;
    if (at_end()) return std::unexpected(parse_here("expected instance parameter override list"));
    SYNTH_CHECK(expect_symbol('('));
    if (at_end()) return std::unexpected(unsupported_here(std::string(kNamedOverrides)));
    if (peek_symbol(')')) {
      const Token& open = tokens_[pos_ - 1];
      ++pos_;
      return std::unexpected(unsupported_at(open, "module instance parameter override list must not be empty"));
    }
    while (true) {
      if (!peek_symbol('.')) return std::unexpected(unsupported_here(std::string(kNamedOverrides)));
      ++pos_;
      if (at_end()) return std::unexpected(parse_here("expected named parameter override"));
      const Token& name_tok = *peek();
      SYNTH_TRY(name, take_identifier());
      if (!peek_symbol('(')) return std::unexpected(unsupported_at(name_tok, "implicit named parameter overrides are unsupported"));
      ++pos_;
      if (at_end()) return std::unexpected(parse_here("expected parameter override value"));
      SYNTH_TRY(value, parse_override_value());
      ++pos_;  // ')'
      inst.parameters.push_back(NamedParameterOverride{std::move(name), std::move(value), name_tok.location()});
      if (peek_symbol(')')) {
        ++pos_;
        break;
      }
      SYNTH_CHECK(expect_symbol(','));
      if (peek_symbol(')')) return std::unexpected(unsupported_here("trailing module instance parameter override comma"));
      if (at_end()) return std::unexpected(unsupported_here(std::string(kNamedOverrides)));
    }
  }
  SYNTH_TRY(instance_name, take_identifier());
  inst.instance_name = std::move(instance_name);
  SYNTH_CHECK(expect_symbol('('));
  if (at_end()) return std::unexpected(unsupported_here(std::string(kNamedPorts)));
  if (peek_symbol(')')) {
    ++pos_;
  } else {
    while (true) {
      if (!peek_symbol('.')) return std::unexpected(unsupported_here(std::string(kNamedPorts)));
      ++pos_;
      if (at_end()) return std::unexpected(parse_here("expected named port"));
      const Token& port_tok = *peek();
      SYNTH_TRY(port, take_identifier());
      if (!peek_symbol('(')) return std::unexpected(unsupported_at(port_tok, "implicit named-port connections are unsupported"));
      ++pos_;
      if (peek_symbol(')')) return std::unexpected(unsupported_at(port_tok, "open named-port connections are unsupported"));
      SYNTH_TRY(connection, parse_ternary(1));
      bool deferred = expr_has_deferred_divisor_candidate(connection);
      SYNTH_CHECK(expect_symbol(')'));
      inst.connections.push_back(NamedPortConnection{std::move(port), port_tok.location(), std::move(connection), deferred});
      if (peek_symbol(')')) {
        ++pos_;
        break;
      }
      SYNTH_CHECK(expect_symbol(','));
      if (peek_symbol(')')) return std::unexpected(unsupported_here("trailing module instance connection comma"));
      if (at_end()) return std::unexpected(unsupported_here(std::string(kNamedPorts)));
    }
  }
  SYNTH_CHECK(expect_symbol(';'));
  return inst;
}

}  // namespace quor_rtl_engine::synth
