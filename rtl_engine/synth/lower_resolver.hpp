#pragma once
// Demand-driven lowering of a checked design to single-bit values: every
// output bit and every register's next state is resolved through drivers,
// plain copy chains and bit-sliced expression lowering into one node factory.
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "rtl_engine/synth/bool_factory.hpp"
#include "rtl_engine/synth/lower_design.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxDependencyDepth = 256;
inline constexpr std::uint64_t kMaxLoweringDepth = 256;

struct OutputBits {
  PortDecl port;
  std::vector<Value> bits;
};

struct RegisterBit {
  Value q;
  Value clock;
  Value next;
  std::optional<Value> reset;
  bool reset_active_low = false;
  bool reset_value = false;
  std::uint64_t target_signal = 0;
  std::uint64_t target_bit = 0;
};

struct AddSubStep {
  Value sum;
  Value carry;
};

struct DivRemBits {
  std::vector<Value> quotient;
  std::vector<Value> remainder;
};

class Resolver {
 public:
  enum class Visit : std::uint8_t { Unvisited, Visiting, Done };

  explicit Resolver(const CheckedDesign& design);

  SynthResult<std::vector<OutputBits>> resolve_outputs();
  SynthResult<std::vector<RegisterBit>> resolve_registers();
  SynthResult<Value> resolve_signal_bit(std::uint64_t signal, std::uint64_t bit, std::uint64_t dep);
  SynthResult<Value> resolve_assignment_bit(std::uint64_t assignment, std::uint64_t bit, std::uint64_t dep);
  SynthResult<Value> lower_truthiness(const Expr& e, std::uint64_t width, std::uint64_t depth, std::uint64_t dep);
  SynthResult<Value> lower_expr_bit(const Expr& e, std::uint64_t bit, std::uint64_t depth, std::uint64_t dep);

  SynthResult<Value> lower_add_sub_bit(const Expr& left, const Expr& right, std::uint64_t bit, bool subtract,
                                       std::uint64_t depth, std::uint64_t dep);
  SynthResult<Value> lower_literal_multiplication_bit(const Expr& other, const Bits& literal, std::uint64_t bit,
                                                      std::uint64_t depth, std::uint64_t dep);
  SynthResult<Value> lower_array_mul_bit(const Expr& left, const Expr& right, std::uint64_t bit, std::uint64_t depth,
                                         std::uint64_t dep);
  SynthResult<Value> lower_sized_mul_bit(const Expr& node, std::uint64_t bit, std::uint64_t depth, std::uint64_t dep);
  SynthResult<Value> lower_general_literal_div_rem_bit(const Expr& dividend, const Bits& divisor, std::uint64_t bit,
                                                       bool remainder, std::uint64_t depth, std::uint64_t dep);
  SynthResult<Value> lower_dynamic_div_rem_bit(const Expr& node, std::uint64_t bit, bool remainder, std::uint64_t depth,
                                               std::uint64_t dep);

  ExprFactory& factory() { return factory_; }
  const CheckedDesign& design() const { return design_; }

 private:
  SynthResult<Value> lower_div_mod(const Expr& node, std::uint64_t bit, bool remainder, std::uint64_t depth,
                                   std::uint64_t dep, const Expr*& next, std::uint64_t& next_bit);
  SynthResult<Value> lower_expr_bit_once(const Expr& e, std::uint64_t bit, std::uint64_t depth, std::uint64_t dep);
  SynthResult<Value> lower_truthiness_once(const Expr& e, std::uint64_t width, std::uint64_t depth, std::uint64_t dep);
  SynthError semantic(std::string message) const;
  std::uint64_t target_width(std::uint64_t assignment) const;

  const CheckedDesign& design_;
  std::vector<std::vector<Visit>> visit_;
  std::vector<std::vector<std::optional<Value>>> memo_;
  ExprFactory factory_;
  std::map<std::tuple<const Expr*, const Expr*, bool>, std::vector<AddSubStep>> add_sub_memo_;
  std::map<const Expr*, std::vector<Value>> mul_memo_;
  std::map<const Expr*, DivRemBits> div_rem_memo_;
  // Answers to requests that read whole operands, kept per exact request
  // (node, bit or width, expression depth, dependency depth). Repeating a
  // request repeats the same factory requests and yields the same value, so
  // the answer is reused; without this a wide condition, comparison,
  // reduction or shifter would be rebuilt for every bit that reads it, at a
  // cost quadratic in the width.
  using Request = std::tuple<const Expr*, std::uint64_t, std::uint64_t, std::uint64_t>;
  std::map<Request, Value> whole_operand_memo_;
  std::map<Request, Value> truthiness_memo_;
  std::map<std::tuple<const Expr*, std::uint64_t, std::uint64_t>, std::vector<Value>> shifter_memo_;
};

}  // namespace quor_rtl_engine::synth
