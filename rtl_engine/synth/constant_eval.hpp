#pragma once
// Constant values (bit vectors, least significant first, unsigned, exact
// width) and the operators on them that parameters, localparams and generate
// constants use. Nothing is coerced: a width mismatch is always an error.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "rtl_engine/synth/ast.hpp"
#include "rtl_engine/synth/error.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxConstantResolutionDepth = 256;

struct ResolvedScalarConstant {
  Bits bits;
  std::uint64_t resolution_depth = 1;
  std::uint64_t combined_depth = 1;
  ConstantKind kind = ConstantKind::Parameter;
  bool is_localparam() const { return kind != ConstantKind::Parameter; }
};

using ConstantMap = std::map<std::string, ResolvedScalarConstant, std::less<>>;

// The declaration a constant operation words its messages after.
struct ConstantDeclRef {
  ConstantKind kind = ConstantKind::Parameter;
  std::string_view name;
};

SynthResult<Bits> evaluate_constant_unary(std::string_view module, ConstantDeclRef decl, bool logical,
                                          const Bits& operand);
SynthResult<Bits> evaluate_constant_binary(std::string_view module, ConstantDeclRef decl, ConstantBinaryOp op,
                                           const Bits& left, const Bits& right);
SynthResult<Bits> evaluate_constant_mux(std::string_view module, ConstantDeclRef decl, const Bits& condition,
                                        const Bits& when_true, const Bits& when_false);
// Elaboration errors at the select's own location.
SynthResult<Bits> evaluate_constant_select(ConstantDeclRef decl, const Bits& operand, const ConstantSelect& select);
SynthStatus validate_constant_result_width(std::string_view module, ConstantDeclRef decl, std::uint64_t declared,
                                           std::uint64_t evaluated);

// A value as an unsigned machine index: absent when a bit at 64 or above is set.
std::optional<std::uint64_t> bits_to_index(const Bits& bits);

}  // namespace quor_rtl_engine::synth
