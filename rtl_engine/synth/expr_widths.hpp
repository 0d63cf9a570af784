#pragma once
// The width pass over run-time expressions: every operator's width rule and
// operand admission, the annotation slots that bit lowering reads, and the
// admission of run-time multiplication and division within their width and
// gate-work budgets. Also the signedness analysis of right-hand sides.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/constant_eval.hpp"
#include "rtl_engine/synth/error.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxExprWidthDepth = 256;
inline constexpr std::uint64_t kMaxNativeWidth = 65536;
inline constexpr std::uint64_t kMaxArithmeticWidth = 64;
inline constexpr std::uint64_t kMaxBareConstantDivisorWidth = 256;
inline constexpr std::uint64_t kMaxLiteralDivisorWidth = 512;
inline constexpr std::uint64_t kMaxDynamicArithmeticGateWork = 1048576;

using SignalWidths = std::map<std::string, std::uint64_t, std::less<>>;

// What a width computation needs besides the expression.
struct WidthScope {
  std::string_view module;
  const SignalWidths& signals;
  const ConstantMap& constants;
};

enum class OperandAdmissionClass : std::uint8_t { SizedLiteral, RuntimeDependent, ConstantReferencing, Other };

SynthResult<std::uint64_t> expr_width(Expr& e, const WidthScope& scope, std::uint64_t depth);
OperandAdmissionClass operand_admission_class(const Expr& e, const ConstantMap& constants);

// The constant a bare-name divisor stands for: nothing when `divisor` is no
// such marker, else the name and its value bits.
SynthResult<std::optional<std::pair<std::string, Bits>>> resolve_bare_constant_divisor(const Expr& divisor,
                                                                                      const ConstantMap& constants);

namespace signedness {
// True when the expression is unsigned in its own right.
bool kind(const Expr& e);
SynthStatus resolve_as(Expr& e, bool unsigned_context, std::string_view module);
SynthResult<std::uint64_t> cast_width(expr::Cast& cast, const WidthScope& scope, std::uint64_t depth);
}  // namespace signedness

namespace mul {
SynthStatus prepare_assignment(Expr& rhs, std::uint64_t target_width, const WidthScope& scope);
}  // namespace mul

namespace div_rem {
std::optional<std::string> runtime_signal(const Expr& e);
void admit_runtime_signals(ModuleAst& module);
SynthResult<std::uint64_t> admit_width(Expr& dividend, Expr& divisor, const WidthScope& scope, std::uint64_t depth);
SynthStatus check_budget(const ModuleAst& module);
}  // namespace div_rem

}  // namespace quor_rtl_engine::synth
