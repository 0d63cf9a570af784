#pragma once
// Folding of constant expressions to exact 128-bit values. Anything outside
// what is modelled exactly is not constant, and callers stay silent.
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/sem/ty.hpp"

namespace quor_rtl_compiler::sem {

struct ConstValue {
  i128 value = 0;
  Width width = Width::unknown();
  Signedness signedness = Signedness::Unknown;
};

struct LiteralInfo {
  std::optional<i128> value;
  Width width = Width::unknown();
  Signedness signedness = Signedness::Unknown;
};

struct EvalState {
  std::vector<std::map<SymbolId, ConstValue>> frames;
  std::vector<SymbolId> active;
};

namespace const_eval {

// Nesting deeper than this is not folded.
inline constexpr std::uint32_t kMaxDepth = 32;
// No value is ever fitted to more bits than this.
inline constexpr std::uint32_t kMaxFitBits = 100;
// The code op_of gives a node without a punctuator.
inline constexpr std::uint8_t kNoOperator = 81;

LiteralInfo literal(lex::NumberKind kind, std::string_view text);
std::optional<ConstValue> eval(const SemView& view, NodeId node, std::uint32_t depth);
std::optional<ConstValue> eval_with(const SemView& view, NodeId node, std::uint32_t depth, EvalState& state);
std::optional<ConstValue> fit_to_type(const ConstValue& v, const Type& ty);
std::uint8_t op_of(const SemView& view, NodeId node);

// A member of a packed-struct parameter: from its stored member values, or by
// following its initializer through names, parentheses and keyed patterns.
std::optional<ConstValue> struct_member_of(const SemView& view, SymbolId symbol, std::string_view member,
                                           std::uint32_t depth);
std::optional<ConstValue> follow_to_member(const SemView& view, NodeId node, std::string_view member,
                                           std::uint32_t depth);
std::optional<ConstValue> pattern_member(const SemView& view, NodeId pattern, std::string_view member,
                                         std::uint32_t depth);

// A call of a user function on constant arguments, folded by running its
// body: locals, blocking assignments, if, case, blocks and return only.
std::optional<ConstValue> user_function_const(const SemView& view, NodeId call, std::string_view name,
                                              const CallArgs& args, std::uint32_t depth, EvalState& state);
// The scope of a function body that may be executed: input formals only and
// nothing the parser did not understand.
std::optional<ScopeId> constant_function_body_scope(const SemView& view, NodeId decl, NodeId body);

// Labels collected over one case statement of a constant function.
inline constexpr std::size_t kMaxCaseLabels = 256;

// The low w bits of v (1 <= w <= 100), sign-extended when asked.
i128 fit(i128 v, std::uint32_t w, bool sign_extend);

}  // namespace const_eval

}  // namespace quor_rtl_compiler::sem
