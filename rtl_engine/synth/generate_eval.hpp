#pragma once
// Generate constant evaluation, the effective constants of a module
// occurrence, deferred packed widths and constant bit indices, and the
// rewriting of expressions under generate bindings.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/constant_eval.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxGenerateEvaluationDepth = 256;

struct GenvarBinding {
  Bits bits;
};
struct AliasBinding {
  std::string scoped;
};
using GenerateBinding = std::variant<GenvarBinding, AliasBinding>;
using BindingScope = std::map<std::string, GenerateBinding, std::less<>>;

using OverrideMap = std::map<std::string, NamedParameterOverrideValue, std::less<>>;

SynthResult<Bits> evaluate_generate_constant_expr(const LocalparamExpr& e, const ConstantMap& constants,
                                                  const BindingScope& scope, const SourceLocation& at,
                                                  std::string_view context, std::uint64_t depth);

struct EffectiveModule {
  ModuleAst module;
  ConstantMap constants;
};
SynthResult<EffectiveModule> resolve_effective_module_constants(const ModuleAst& module, const OverrideMap* overrides,
                                                                const ConstantMap* parent, const SourceLocation& at);

SynthResult<std::uint64_t> resolved_parameterized_packed_width(const DeferredPackedWidth& deferred,
                                                               const ConstantMap& constants);
SynthStatus resolve_module_packed_widths(ModuleAst& module, const ConstantMap& constants);
SynthStatus resolve_generate_construct_packed_widths(GenerateConstruct& construct, const ConstantMap& constants);
SynthStatus resolve_generate_block_packed_widths(GenerateBlock& block, const ConstantMap& constants);
std::expected<std::uint64_t, std::string> resolved_parameter_localparam_bit_index(std::string_view name,
                                                                                  const ConstantMap& constants);

LocalparamExpr rewrite_generate_constant_expr(const LocalparamExpr& e, const BindingScope& scope);
Expr rewrite_generate_expr(const Expr& e, const BindingScope& scope);
// The first name bound to a genvar that would survive into run-time logic.
std::optional<std::string> unsupported_runtime_genvar_reference(const Expr& e, const BindingScope& scope);

bool module_has_deferred_identifier_bit_select(const ModuleAst& module);
bool module_has_deferred_packed_width(const ModuleAst& module);
bool generate_construct_has_deferred_packed_width(const GenerateConstruct& construct);

}  // namespace quor_rtl_engine::synth
