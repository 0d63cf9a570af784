#include "rtl_engine/synth/constant_eval.hpp"

namespace quor_rtl_engine::synth {

namespace {

SynthError semantic(std::string_view module, ConstantDeclRef decl, const std::string& rest) {
  return SynthError::semantic(std::string(module), std::string(constant_kind_word(decl.kind)) + " `" +
                                                       std::string(decl.name) + "` " + rest);
}

// Compares from the most significant bit: -1, 0 or 1.
int compare_unsigned(const Bits& a, const Bits& b) {
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace

std::optional<std::uint64_t> bits_to_index(const Bits& bits) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (!bits[i]) continue;
    if (i >= 64) return std::nullopt;
    value |= std::uint64_t{1} << i;
  }
  return value;
}

SynthResult<Bits> evaluate_constant_unary(std::string_view module, ConstantDeclRef decl, bool logical,
                                          const Bits& operand) {
  if (!logical) {
    Bits out(operand.size());
    for (std::size_t i = 0; i < operand.size(); ++i) out[i] = operand[i] ? 0 : 1;
    return out;
  }
  if (operand.size() != 1) {
    return std::unexpected(
        semantic(module, decl, "logical-not operand must have width 1, got " + std::to_string(operand.size())));
  }
  return Bits{static_cast<std::uint8_t>(operand[0] ? 0 : 1)};
}

SynthResult<Bits> evaluate_constant_binary(std::string_view module, ConstantDeclRef decl, ConstantBinaryOp op,
                                           const Bits& left, const Bits& right) {
  if (left.size() != right.size()) {
    return std::unexpected(semantic(module, decl,
                                    "constant operand width mismatch: " + std::to_string(left.size()) + " versus " +
                                        std::to_string(right.size())));
  }
  const std::size_t w = left.size();
  if (w == 0) return std::unexpected(semantic(module, decl, "constant operands must have positive width"));
  auto flag = [](bool b) { return Bits{static_cast<std::uint8_t>(b ? 1 : 0)}; };
  switch (op) {
    case ConstantBinaryOp::Add: {
      Bits out(w);
      unsigned carry = 0;
      for (std::size_t i = 0; i < w; ++i) {
        unsigned s = left[i] + right[i] + carry;
        out[i] = static_cast<std::uint8_t>(s & 1U);
        carry = s >> 1;
      }
      if (carry) return std::unexpected(semantic(module, decl, "unsigned constant addition overflows width " + std::to_string(w)));
      return out;
    }
    case ConstantBinaryOp::Sub: {
      Bits out(w);
      int borrow = 0;
      for (std::size_t i = 0; i < w; ++i) {
        int d = static_cast<int>(left[i]) - static_cast<int>(right[i]) - borrow;
        borrow = d < 0 ? 1 : 0;
        out[i] = static_cast<std::uint8_t>(d & 1);
      }
      if (borrow) {
        return std::unexpected(semantic(module, decl, "unsigned constant subtraction underflows width " + std::to_string(w)));
      }
      return out;
    }
    case ConstantBinaryOp::Lt: return flag(compare_unsigned(left, right) < 0);
    case ConstantBinaryOp::Le: return flag(compare_unsigned(left, right) <= 0);
    case ConstantBinaryOp::Gt: return flag(compare_unsigned(left, right) > 0);
    case ConstantBinaryOp::Ge: return flag(compare_unsigned(left, right) >= 0);
    case ConstantBinaryOp::Eq: return flag(left == right);
    case ConstantBinaryOp::Ne: return flag(left != right);
    case ConstantBinaryOp::BitAnd:
    case ConstantBinaryOp::BitXor:
    case ConstantBinaryOp::BitOr: {
      Bits out(w);
      for (std::size_t i = 0; i < w; ++i) {
        if (op == ConstantBinaryOp::BitAnd) out[i] = left[i] & right[i];
        else if (op == ConstantBinaryOp::BitXor) out[i] = left[i] ^ right[i];
        else out[i] = left[i] | right[i];
      }
      return out;
    }
    case ConstantBinaryOp::LogicalAnd:
    case ConstantBinaryOp::LogicalOr:
      if (w != 1) {
        return std::unexpected(
            semantic(module, decl, "logical constant operands must have width 1, got " + std::to_string(w)));
      }
      return op == ConstantBinaryOp::LogicalAnd ? flag(left[0] && right[0]) : flag(left[0] || right[0]);
  }
  return Bits{};
}

SynthResult<Bits> evaluate_constant_mux(std::string_view module, ConstantDeclRef decl, const Bits& condition,
                                        const Bits& when_true, const Bits& when_false) {
  if (condition.size() != 1) {
    return std::unexpected(semantic(module, decl,
                                    "conditional select must have width 1, got " + std::to_string(condition.size())));
  }
  if (when_true.size() != when_false.size()) {
    return std::unexpected(semantic(module, decl,
                                    "conditional branch width mismatch: " + std::to_string(when_true.size()) +
                                        " versus " + std::to_string(when_false.size())));
  }
  return condition[0] ? when_true : when_false;
}

SynthResult<Bits> evaluate_constant_select(ConstantDeclRef decl, const Bits& operand, const ConstantSelect& select) {
  SourceLocation at{select.source ? *select.source : std::string(), select.line, select.column};
  std::string prefix = std::string(constant_kind_word(decl.kind)) + " `" + std::string(decl.name) + "` ";
  if (select.msb < select.lsb) {
    return std::unexpected(SynthError::elaboration(at, prefix + "constant part-select msb " + std::to_string(select.msb) +
                                                           " is below lsb " + std::to_string(select.lsb)));
  }
  if (select.msb >= operand.size()) {
    std::string sel = select.msb == select.lsb
                          ? "[" + std::to_string(select.msb) + "]"
                          : "[" + std::to_string(select.msb) + ":" + std::to_string(select.lsb) + "]";
    return std::unexpected(SynthError::elaboration(
        at, prefix + "constant select " + sel + " is outside width " + std::to_string(operand.size())));
  }
  return Bits(operand.begin() + static_cast<std::ptrdiff_t>(select.lsb),
              operand.begin() + static_cast<std::ptrdiff_t>(select.msb) + 1);
}

SynthStatus validate_constant_result_width(std::string_view module, ConstantDeclRef decl, std::uint64_t declared,
                                           std::uint64_t evaluated) {
  if (declared == evaluated) return {};
  return std::unexpected(semantic(module, decl,
                                  "has declared width " + std::to_string(declared) + ", initializer has width " +
                                      std::to_string(evaluated) + "; implicit constant coercion is unsupported"));
}

}  // namespace quor_rtl_engine::synth
