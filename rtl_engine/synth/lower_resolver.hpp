#pragma once
// Demand-driven lowering of a checked design to single-bit values: every
// output bit and every register's next state is resolved through drivers,
// plain copy chains and bit-sliced expression lowering into one node factory.
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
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

// One row of a shift-and-add array at its highest column so far: the column
// sum before the row, the row's partial product, their xor and the row's
// carry into that column.
struct ArrayRowStep {
  Value old;
  Value pp;
  Value x;
  std::optional<Value> carry;
};

// A product array lowered up to column `top`, kept between bit requests: a
// request for a higher bit adds only the cells the array of that width has
// beyond this one, in the order that array would create them.
struct ProductColumns {
  std::uint64_t top = 0;
  std::vector<Value> sums;          // final sums of columns 0..top
  std::vector<ArrayRowStep> steps;  // per row in row order, its step at column top
};

// Restoring division by one literal divisor, run from the top step down as
// far as any request has needed. Steps lo..n-1 are done and `r` holds their
// remainder; a quotient request stops right after its own step's quotient,
// so that step may be pending, its remainder update not yet made.
struct LiteralDivisionSteps {
  std::uint64_t lo = 0;
  std::vector<Value> r;
  std::vector<Value> q;  // q[s] for every step computed
  bool pending = false;  // step lo - 1 has its quotient only
  std::vector<Value> t;  // the pending step's shifted remainder
  std::vector<Value> diff;
  bool busy = false;  // a request for this division is in progress
};

// What a name in the design's expressions stands for during lowering.
// A bit of an expression node that has been lowered, with the expression
// depth it was met at and the deepest dependency depth it was lowered at.
// Lowering is deterministic and the node factory hash-conses, so lowering
// the bit again at that depth and at no greater dependency depth could
// only give the same value, add no node and fail no check: every assignment
// bit it reached is resolved by then, and the depth checks it passed are
// the same or looser. Such a request is answered from here; a deeper one
// is lowered again, so the dependency limit still holds on every path.
struct LoweredBit {
  Value value;
  std::uint64_t depth = 0;
  std::uint64_t dep = 0;
  bool known = false;
};

struct NameMeaning {
  const ResolvedScalarConstant* constant = nullptr;
  std::optional<std::uint64_t> signal;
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
  // Bit `bit` of `e`, lowered once per node and bit: a repeated request
  // answers from what the first one built (see LoweredBit).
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
  SynthResult<Value> lower_expr_bit_fresh(const Expr& e, std::uint64_t bit, std::uint64_t depth, std::uint64_t dep);
  SynthResult<Value> lower_div_mod(const Expr& node, std::uint64_t bit, bool remainder, std::uint64_t depth,
                                   std::uint64_t dep, const Expr*& next, std::uint64_t& next_bit);
  SynthError semantic(std::string message) const;
  const NameMeaning& meaning(const std::string& name);
  std::uint64_t target_width(std::uint64_t assignment) const;

  const CheckedDesign& design_;
  std::vector<std::vector<Visit>> visit_;
  std::vector<std::vector<std::optional<Value>>> memo_;
  ExprFactory factory_;
  std::map<std::tuple<const Expr*, const Expr*, bool>, std::vector<AddSubStep>> add_sub_memo_;
  std::map<const Expr*, std::vector<Value>> mul_memo_;
  std::map<const Expr*, DivRemBits> div_rem_memo_;
  std::map<std::pair<const Expr*, const Expr*>, ProductColumns> array_mul_memo_;
  std::map<std::pair<const Expr*, const Bits*>, ProductColumns> literal_mul_memo_;
  std::map<std::pair<const Expr*, const Bits*>, LiteralDivisionSteps> literal_div_memo_;
  // Keyed by node, lowering depth and dependency depth: a node met again at
  // other depths is lowered again, so depth limits hold on every path.
  std::map<std::tuple<const Expr*, std::uint64_t, std::uint64_t, std::uint64_t>, Value> truthiness_memo_;
  std::map<std::tuple<const Expr*, std::uint64_t, std::uint64_t>, std::vector<Value>> shift_memo_;
  // Lowering meets the same identifiers once per bit; their names are looked
  // up once, keyed by the address of the name in the expression tree, which
  // outlives the resolver and never moves.
  std::unordered_map<const std::string*, NameMeaning> meanings_;
  // Products, quotients and negations read many bits of an operand for each
  // bit of their own, so chained ones would re-lower each operand bit once
  // per bit that reads it, level upon level; each node's bits are kept here
  // instead, indexed by bit. Keyed by node address like the names above.
  std::unordered_map<const Expr*, std::vector<LoweredBit>> lowered_bits_;
};

}  // namespace quor_rtl_engine::synth
