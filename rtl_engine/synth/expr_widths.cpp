#include "rtl_engine/synth/expr_widths.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/num/checked.hpp"
#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/elab_helpers.hpp"
#include "rtl_engine/synth/expr_predicates.hpp"
#include "rtl_engine/synth/generate_eval.hpp"

namespace quor_rtl_engine::synth {

namespace {

using std::to_string;

std::unexpected<SynthError> sem(const WidthScope& s, std::string message) {
  return std::unexpected(SynthError::semantic(std::string(s.module), std::move(message)));
}
std::unexpected<SynthError> netlist(std::string message) {
  return std::unexpected(SynthError::netlist_validation(std::move(message)));
}

std::string undeclared(std::string_view name) { return "identifier `" + std::string(name) + "` is undeclared"; }

const Expr& strip_casts(const Expr& e) {
  const Expr* cur = &e;
  while (const auto* c = cur->as<expr::Cast>()) cur = c->operand.get();
  return *cur;
}

std::uint64_t popcount(const Bits& bits) {
  return static_cast<std::uint64_t>(std::count(bits.begin(), bits.end(), std::uint8_t{1}));
}

std::string bit_outside_constant(std::uint64_t b, const ResolvedScalarConstant& c, std::string_view name) {
  return "bit " + to_string(b) + " is outside " + std::string(constant_kind_word(c.kind)) + " `" + std::string(name) +
         "` width " + to_string(c.bits.size());
}
std::string bit_outside_signal(std::uint64_t b, std::string_view name, std::uint64_t w) {
  return "bit " + to_string(b) + " is outside `" + std::string(name) + "` width " + to_string(w);
}

SynthResult<std::uint64_t> shift_width(expr::Shift& s, const WidthScope& scope, std::uint64_t depth) {
  for (auto [operand, word] : {std::pair{s.left.get(), "data"}, std::pair{s.right.get(), "amount"}}) {
    auto cls = operand_admission_class(*operand, scope.constants);
    if (cls == OperandAdmissionClass::ConstantReferencing) {
      return sem(scope, std::string("shift ") + word + " must not reference a localparam or header parameter");
    }
    if (cls == OperandAdmissionClass::Other) {
      return sem(scope, std::string("shift ") + word + " must be a runtime expression or an exact directly sized literal");
    }
  }
  SYNTH_TRY(l, expr_width(*s.left, scope, depth + 1));
  SYNTH_TRY(r, expr_width(*s.right, scope, depth + 1));
  if (l == 0 || r == 0) {
    return sem(scope, "logical shift operands must have known positive widths, got " + to_string(l) + " and " + to_string(r));
  }
  s.widths = std::pair{l, r};
  return l;
}

SynthResult<std::uint64_t> mul_width(expr::Mul& m, const WidthScope& scope, std::uint64_t depth) {
  using C = OperandAdmissionClass;
  C a = operand_admission_class(*m.left, scope.constants);
  C b = operand_admission_class(*m.right, scope.constants);
  if (a == C::ConstantReferencing || b == C::ConstantReferencing) {
    return sem(scope, "multiplication operands must not reference a localparam or header parameter");
  }
  bool admitted = (a == C::SizedLiteral && b == C::RuntimeDependent) || (a == C::RuntimeDependent && b == C::SizedLiteral) ||
                  (a == C::RuntimeDependent && b == C::RuntimeDependent);
  if (!admitted) {
    return sem(scope,
               "multiplication requires two runtime-dependent operands or one exact directly sized literal and one "
               "runtime-dependent operand");
  }
  SYNTH_TRY(l, expr_width(*m.left, scope, depth + 1));
  SYNTH_TRY(r, expr_width(*m.right, scope, depth + 1));
  if (l == 0 || r == 0) {
    return sem(scope, "multiplication operands must have known positive widths, got " + to_string(l) + " and " + to_string(r));
  }
  if (m.width_plan) return m.width_plan->result_width;
  if (l != r) return sem(scope, "multiplication operands must have equal widths, got " + to_string(l) + " and " + to_string(r));
  // The array and shift-and-add multipliers build on the order of w^3 gate
  // requests over all result bits and are not counted by the gate-work
  // budget, so their width has the planned multiplier's bound.
  if (l > kMaxArithmeticWidth) {
    return std::unexpected(SynthError::resource_limit(SynthResourceKind::DynamicArithmeticWidth,
                                                      std::string(scope.module), l, kMaxArithmeticWidth));
  }
  return l;
}

template <int Tag>
SynthResult<std::uint64_t> div_width(expr::Divide<Tag>& d, bool modulo, const WidthScope& scope, std::uint64_t depth) {
  const std::string word = modulo ? "modulo" : "division";
  if (auto name = div_rem::runtime_signal(*d.right); name && scope.signals.contains(*name)) {
    SYNTH_TRY(n, div_rem::admit_width(*d.left, *d.right, scope, depth + 1));
    d.slot = expr::DivSlot{n, true};
    return n;
  }
  SYNTH_TRY(bare, resolve_bare_constant_divisor(*d.right, scope.constants));
  auto cls = operand_admission_class(*d.left, scope.constants);
  if (cls == OperandAdmissionClass::ConstantReferencing) {
    return sem(scope, word + " dividend must not reference a localparam or header parameter");
  }
  if (cls == OperandAdmissionClass::SizedLiteral || cls == OperandAdmissionClass::Other) {
    return sem(scope, word + " dividend must be a variable expression");
  }
  SYNTH_TRY(l, expr_width(*d.left, scope, depth + 1));
  std::uint64_t r = 0;
  if (bare) {
    r = bare->second.size();
  } else {
    SYNTH_TRY(rw, expr_width(*d.right, scope, depth + 1));
    r = rw;
  }
  if (l == 0 || r == 0) {
    return sem(scope, word + " operands must have known positive widths, got " + to_string(l) + " and " + to_string(r));
  }
  if (l != r) return sem(scope, word + " operands must have equal widths, got " + to_string(l) + " and " + to_string(r));
  if (bare) {
    std::uint64_t p = popcount(bare->second);
    if (p == 0) return sem(scope, word + " bare constant divisor `" + bare->first + "` must resolve to a nonzero value");
    if (p >= 2 && r > kMaxBareConstantDivisorWidth) {
      return sem(scope, "non-power-of-two bare constant " + word + " supports widths up to " +
                            to_string(kMaxBareConstantDivisorWidth) + ", got " + to_string(r));
    }
    d.right->node = expr::Literal{std::move(bare->second)};
    return l;
  }
  const auto* lit = d.right->template as<expr::Literal>();
  if (!lit) return netlist(word + " divisor escaped parser admission");
  std::uint64_t p = popcount(lit->bits);
  if (p == 0) return sem(scope, word + " literal divisor must be nonzero");
  if (p >= 2 && r > kMaxLiteralDivisorWidth) {
    return sem(scope, "non-power-of-two literal " + word + " supports widths up to " + to_string(kMaxLiteralDivisorWidth) +
                          ", got " + to_string(r));
  }
  return r;
}

SynthResult<std::uint64_t> indexed_width(expr::IndexedPartSelect& s, std::uint64_t w, const WidthScope& scope) {
  std::uint64_t k = s.width;
  std::uint64_t b = s.base;
  if (k == 0) return sem(scope, "indexed part-select width must be positive");
  if (k > kMaxNativeWidth) {
    return sem(scope, "indexed part-select width " + to_string(k) + " exceeds native limit " + to_string(kMaxNativeWidth));
  }
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  if (!s.descending) {
    auto h = quor_base::num::add<std::uint64_t>(b, k - 1);
    if (!h) return sem(scope, "indexed part-select bounds exceed native limit");
    high = *h;
    low = b;
  } else {
    if (b < k - 1) {
      return sem(scope, "indexed part-select [" + to_string(b) + " -: " + to_string(k) + "] is outside `" + s.name +
                            "` width " + to_string(w));
    }
    low = b - (k - 1);
    high = b;
  }
  if (high >= w || low >= w) {
    return sem(scope, "indexed part-select [" + to_string(b) + " " + (s.descending ? "-" : "+") + ": " + to_string(k) +
                          "] is outside `" + s.name + "` width " + to_string(w));
  }
  s.low_bit = low;
  return k;
}

template <class T>
SynthResult<std::pair<std::uint64_t, std::uint64_t>> both(T& n, const WidthScope& scope, std::uint64_t depth) {
  SYNTH_TRY(l, expr_width(*n.left, scope, depth + 1));
  SYNTH_TRY(r, expr_width(*n.right, scope, depth + 1));
  return std::pair{l, r};
}

}  // namespace

SynthResult<std::uint64_t> expr_width(Expr& e, const WidthScope& scope, std::uint64_t depth) {
  if (depth > kMaxExprWidthDepth) {
    return sem(scope, "expression width depth exceeds native limit " + to_string(kMaxExprWidthDepth));
  }
  if (e.is<expr::BitNot>()) {
    Expr* cur = &e;
    std::uint64_t d = depth;
    while (auto* n = cur->as<expr::BitNot>()) {
      cur = n->operand.get();
      d = d == std::numeric_limits<std::uint64_t>::max() ? d : d + 1;
    }
    return expr_width(*cur, scope, d);
  }
  return std::visit(
      [&](auto& n) -> SynthResult<std::uint64_t> {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, expr::Literal>) {
          return n.bits.size();
        } else if constexpr (std::is_same_v<N, expr::BareConstantDivisor>) {
          return netlist("bare constant divisor escaped its division or modulo RHS");
        } else if constexpr (std::is_same_v<N, expr::RejectedDivisor>) {
          return netlist("rejected divisor escaped frontend preflight");
        } else if constexpr (std::is_same_v<N, expr::Ident>) {
          if (auto it = scope.signals.find(n.name); it != scope.signals.end()) {
            if (!n.bit) return it->second;
            if (*n.bit >= it->second) return sem(scope, bit_outside_signal(*n.bit, n.name, it->second));
            return std::uint64_t{1};
          }
          if (auto it = scope.constants.find(n.name); it != scope.constants.end()) {
            if (!n.bit) return it->second.bits.size();
            if (*n.bit >= it->second.bits.size()) return sem(scope, bit_outside_constant(*n.bit, it->second, n.name));
            std::uint8_t bit = it->second.bits[*n.bit];
            e.node = expr::Literal{Bits{bit}};
            return std::uint64_t{1};
          }
          return sem(scope, undeclared(n.name));
        } else if constexpr (std::is_same_v<N, expr::IdentIndexSelect>) {
          auto index = resolved_parameter_localparam_bit_index(n.index, scope.constants);
          if (!index) return sem(scope, index.error());
          std::uint64_t i = *index;
          if (auto it = scope.signals.find(n.name); it != scope.signals.end()) {
            if (i >= it->second) return sem(scope, bit_outside_signal(i, n.name, it->second));
            std::string name = n.name;
            e.node = expr::Ident{std::move(name), i};
            return std::uint64_t{1};
          }
          if (auto it = scope.constants.find(n.name); it != scope.constants.end()) {
            if (i >= it->second.bits.size()) return sem(scope, bit_outside_constant(i, it->second, n.name));
            std::uint8_t bit = it->second.bits[i];
            e.node = expr::Literal{Bits{bit}};
            return std::uint64_t{1};
          }
          return sem(scope, undeclared(n.name));
        } else if constexpr (std::is_same_v<N, expr::PartSelect>) {
          if (auto it = scope.signals.find(n.name); it != scope.signals.end()) {
            if (n.msb < n.lsb) return sem(scope, "part-select msb " + to_string(n.msb) + " is below lsb " + to_string(n.lsb));
            if (n.msb >= it->second) {
              return sem(scope, "part-select [" + to_string(n.msb) + ":" + to_string(n.lsb) + "] is outside `" + n.name +
                                    "` width " + to_string(it->second));
            }
            n.width = n.msb - n.lsb + 1;
            return *n.width;
          }
          if (scope.constants.contains(n.name)) {
            return sem(scope, "constant `" + n.name + "` part-select references are unsupported");
          }
          return sem(scope, undeclared(n.name));
        } else if constexpr (std::is_same_v<N, expr::IndexedPartSelect>) {
          if (auto it = scope.signals.find(n.name); it != scope.signals.end()) return indexed_width(n, it->second, scope);
          if (scope.constants.contains(n.name)) {
            return sem(scope, "constant `" + n.name + "` indexed part-select references are unsupported");
          }
          return sem(scope, undeclared(n.name));
        } else if constexpr (std::is_same_v<N, expr::BitNot>) {
          return expr_width(*n.operand, scope, depth + 1);  // not reached: chains are walked above
        } else if constexpr (std::is_same_v<N, expr::LogicalNot> || std::is_same_v<N, expr::Reduce>) {
          SYNTH_TRY(w, expr_width(*n.operand, scope, depth + 1));
          n.operand_width = w;
          return std::uint64_t{1};
        } else if constexpr (std::is_same_v<N, expr::UnaryPlus> || std::is_same_v<N, expr::Negate>) {
          SYNTH_TRY(w, expr_width(*n.operand, scope, depth + 1));
          if (w == 0) return sem(scope, "unary arithmetic operand must have known positive width");
          return w;
        } else if constexpr (std::is_same_v<N, expr::Cast>) {
          return signedness::cast_width(n, scope, depth);
        } else if constexpr (std::is_same_v<N, expr::Eq> || std::is_same_v<N, expr::Ne>) {
          SYNTH_TRY(lr, both(n, scope, depth));
          if (lr.first != lr.second) {
            return sem(scope, "equality operands must have equal widths, got " + to_string(lr.first) + " and " +
                                  to_string(lr.second));
          }
          n.operand_width = lr.first;
          return std::uint64_t{1};
        } else if constexpr (std::is_same_v<N, expr::Lt> || std::is_same_v<N, expr::Le> ||
                             std::is_same_v<N, expr::Gt> || std::is_same_v<N, expr::Ge>) {
          SYNTH_TRY(lr, both(n, scope, depth));
          if (lr.first != lr.second) {
            return sem(scope, "relational operands must have equal widths, got " + to_string(lr.first) + " and " +
                                  to_string(lr.second));
          }
          n.operand_width = lr.first;
          return std::uint64_t{1};
        } else if constexpr (std::is_same_v<N, expr::Shift>) {
          return shift_width(n, scope, depth);
        } else if constexpr (std::is_same_v<N, expr::Add> || std::is_same_v<N, expr::Sub>) {
          SYNTH_TRY(lr, both(n, scope, depth));
          auto [l, r] = lr;
          if (!(l >= 1 && l <= kMaxArithmeticWidth && l == r)) {
            return sem(scope, "arithmetic operands must have equal widths in 1..=64, got " + to_string(l) + " and " +
                                  to_string(r));
          }
          return l;
        } else if constexpr (std::is_same_v<N, expr::Mul>) {
          return mul_width(n, scope, depth);
        } else if constexpr (std::is_same_v<N, expr::Div>) {
          return div_width(n, false, scope, depth);
        } else if constexpr (std::is_same_v<N, expr::Mod>) {
          return div_width(n, true, scope, depth);
        } else if constexpr (std::is_same_v<N, expr::Pow>) {
          SYNTH_TRY(lr, both(n, scope, depth));
          if (lr.first != 1 || lr.second != 1) {
            return sem(scope, "exponentiation operands must both have width 1, got " + to_string(lr.first) + " and " +
                                  to_string(lr.second));
          }
          return std::uint64_t{1};
        } else if constexpr (std::is_same_v<N, expr::BitAnd> || std::is_same_v<N, expr::BitOr> ||
                             std::is_same_v<N, expr::BitXor>) {
          SYNTH_TRY(lr, both(n, scope, depth));
          if (lr.first != lr.second) {
            return sem(scope, "binary operand width mismatch: " + to_string(lr.first) + " versus " + to_string(lr.second));
          }
          return lr.first;
        } else if constexpr (std::is_same_v<N, expr::LogicalAnd> || std::is_same_v<N, expr::LogicalOr>) {
          SYNTH_TRY(lr, both(n, scope, depth));
          n.widths = lr;
          return std::uint64_t{1};
        } else if constexpr (std::is_same_v<N, expr::Conditional>) {
          SYNTH_TRY(c, expr_width(*n.condition, scope, depth + 1));
          if (c == 0) return sem(scope, "mux select must be one bit");
          SYNTH_TRY(t, expr_width(*n.when_true, scope, depth + 1));
          SYNTH_TRY(f, expr_width(*n.when_false, scope, depth + 1));
          if (t != f) return sem(scope, "mux branch width mismatch: " + to_string(t) + " versus " + to_string(f));
          n.condition_width = c;
          return t;
        } else if constexpr (std::is_same_v<N, expr::Concat>) {
          std::vector<std::uint64_t> widths;
          std::uint64_t total = 0;
          for (auto& part : n.parts) {
            SYNTH_TRY(w, expr_width(part, scope, depth + 1));
            auto sum = quor_base::num::add<std::uint64_t>(total, w);
            if (!sum || *sum > kMaxNativeWidth) return sem(scope, "concatenation exceeds native width limit");
            total = *sum;
            widths.push_back(w);
          }
          n.part_bounds.clear();
          std::uint64_t acc = 0;
          for (auto it = widths.rbegin(); it != widths.rend(); ++it) {
            acc += *it;
            n.part_bounds.push_back(acc);
          }
          return total;
        } else if constexpr (std::is_same_v<N, expr::Replicate>) {
          SYNTH_TRY(w, expr_width(*n.value, scope, depth + 1));
          auto product = quor_base::num::mul<std::uint64_t>(w, n.count);
          if (!product || *product > kMaxNativeWidth) return sem(scope, "replication exceeds native width limit");
          n.value_width = w;
          return *product;
        }
      },
      e.node);
}

OperandAdmissionClass operand_admission_class(const Expr& e, const ConstantMap& constants) {
  if (e.is<expr::Literal>()) return OperandAdmissionClass::SizedLiteral;
  bool runtime = false;
  bool constant = false;
  std::vector<const Expr*> stack{&e};
  while (!stack.empty()) {
    const Expr* n = stack.back();
    stack.pop_back();
    const std::string* name = nullptr;
    if (const auto* x = n->as<expr::Ident>()) name = &x->name;
    if (const auto* x = n->as<expr::PartSelect>()) name = &x->name;
    if (const auto* x = n->as<expr::IndexedPartSelect>()) name = &x->name;
    if (const auto* x = n->as<expr::IdentIndexSelect>()) name = &x->name;
    if (name) {
      (constants.contains(*name) ? constant : runtime) = true;
    } else if (const auto* b = n->as<expr::BareConstantDivisor>()) {
      if (constants.contains(b->name)) constant = true;
    }
    for_each_operand(*n, [&](const Expr& c) { stack.push_back(&c); });
  }
  if (runtime) return OperandAdmissionClass::RuntimeDependent;
  if (constant) return OperandAdmissionClass::ConstantReferencing;
  return OperandAdmissionClass::Other;
}

SynthResult<std::optional<std::pair<std::string, Bits>>> resolve_bare_constant_divisor(const Expr& divisor,
                                                                                      const ConstantMap& constants) {
  const auto* b = divisor.as<expr::BareConstantDivisor>();
  if (!b) return std::nullopt;
  auto it = constants.find(b->name);
  if (it != constants.end() &&
      (it->second.kind == ConstantKind::Parameter || it->second.kind == ConstantKind::Localparam)) {
    return std::optional{std::pair{b->name, it->second.bits}};
  }
  return std::unexpected(SynthError::unsupported(b->location, std::string(kDivisorLiteralMessage)));
}

namespace signedness {

bool kind(const Expr& e) {
  return std::visit(
      [&](const auto& n) -> bool {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, expr::BitNot> || std::is_same_v<N, expr::UnaryPlus> ||
                      std::is_same_v<N, expr::Negate>) {
          return kind(*n.operand);
        } else if constexpr (std::is_same_v<N, expr::Pow> || std::is_same_v<N, expr::Shift>) {
          return kind(*n.left);
        } else if constexpr (std::is_same_v<N, expr::Cast>) {
          return n.to_unsigned;
        } else if constexpr (std::is_same_v<N, expr::Add> || std::is_same_v<N, expr::Sub> ||
                             std::is_same_v<N, expr::Mul> || std::is_same_v<N, expr::Div> ||
                             std::is_same_v<N, expr::Mod> || std::is_same_v<N, expr::BitAnd> ||
                             std::is_same_v<N, expr::BitOr> || std::is_same_v<N, expr::BitXor>) {
          return kind(*n.left) || kind(*n.right);
        } else if constexpr (std::is_same_v<N, expr::Conditional>) {
          return kind(*n.when_true) || kind(*n.when_false);
        } else {
          return true;
        }
      },
      e.node);
}

SynthStatus resolve_as(Expr& e, bool ctx, std::string_view module) {
  auto fail = [&](std::string m) { return std::unexpected(SynthError::semantic(std::string(module), std::move(m))); };
  return std::visit(
      [&](auto& n) -> SynthStatus {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, expr::BitNot> || std::is_same_v<N, expr::UnaryPlus> ||
                      std::is_same_v<N, expr::Negate>) {
          return resolve_as(*n.operand, ctx, module);
        } else if constexpr (std::is_same_v<N, expr::LogicalNot> || std::is_same_v<N, expr::Cast> ||
                             std::is_same_v<N, expr::Reduce>) {
          return resolve_as(*n.operand, kind(*n.operand), module);
        } else if constexpr (std::is_same_v<N, expr::Replicate>) {
          return resolve_as(*n.value, kind(*n.value), module);
        } else if constexpr (std::is_same_v<N, expr::Eq> || std::is_same_v<N, expr::Ne> ||
                             std::is_same_v<N, expr::Lt> || std::is_same_v<N, expr::Le> ||
                             std::is_same_v<N, expr::Gt> || std::is_same_v<N, expr::Ge>) {
          bool c = kind(*n.left) || kind(*n.right);
          SYNTH_CHECK(resolve_as(*n.left, c, module));
          return resolve_as(*n.right, c, module);
        } else if constexpr (std::is_same_v<N, expr::Shift>) {
          n.sign_fill = !ctx && n.arithmetic;
          if (n.sign_fill) {
            bool ok = n.widths && n.widths->first >= 1 && n.widths->first <= 64 && n.widths->second >= 1 &&
                      n.widths->second <= 64;
            if (!ok) return fail("signed shift operand widths must be in 1..=64");
          }
          SYNTH_CHECK(resolve_as(*n.left, ctx, module));
          return resolve_as(*n.right, kind(*n.right), module);
        } else if constexpr (std::is_same_v<N, expr::Add> || std::is_same_v<N, expr::Sub> ||
                             std::is_same_v<N, expr::BitAnd> || std::is_same_v<N, expr::BitOr> ||
                             std::is_same_v<N, expr::BitXor>) {
          SYNTH_CHECK(resolve_as(*n.left, ctx, module));
          return resolve_as(*n.right, ctx, module);
        } else if constexpr (std::is_same_v<N, expr::Mul>) {
          if (n.width_plan) n.width_plan->unsigned_operands = ctx;
          SYNTH_CHECK(resolve_as(*n.left, ctx, module));
          return resolve_as(*n.right, ctx, module);
        } else if constexpr (std::is_same_v<N, expr::Div> || std::is_same_v<N, expr::Mod>) {
          if (n.slot) {
            n.slot->unsigned_operands = ctx;
          } else if (!ctx) {
            return fail("signed division/remainder is unsupported");
          }
          SYNTH_CHECK(resolve_as(*n.left, ctx, module));
          return resolve_as(*n.right, ctx, module);
        } else if constexpr (std::is_same_v<N, expr::Pow>) {
          if (!kind(*n.right)) return fail("signed exponent is unsupported");
          SYNTH_CHECK(resolve_as(*n.left, ctx, module));
          return resolve_as(*n.right, true, module);
        } else if constexpr (std::is_same_v<N, expr::LogicalAnd> || std::is_same_v<N, expr::LogicalOr>) {
          SYNTH_CHECK(resolve_as(*n.left, kind(*n.left), module));
          return resolve_as(*n.right, kind(*n.right), module);
        } else if constexpr (std::is_same_v<N, expr::Conditional>) {
          SYNTH_CHECK(resolve_as(*n.condition, kind(*n.condition), module));
          SYNTH_CHECK(resolve_as(*n.when_true, ctx, module));
          return resolve_as(*n.when_false, ctx, module);
        } else if constexpr (std::is_same_v<N, expr::Concat>) {
          for (auto& p : n.parts) SYNTH_CHECK(resolve_as(p, kind(p), module));
          return {};
        } else {
          return {};
        }
      },
      e.node);
}

SynthResult<std::uint64_t> cast_width(expr::Cast& cast, const WidthScope& scope, std::uint64_t depth) {
  SYNTH_TRY(w, expr_width(*cast.operand, scope, depth + 1));
  if (w < 1 || w > 64) return sem(scope, "cast operand width must be in 1..=64");
  cast.operand_width = w;
  return w;
}

}  // namespace signedness

namespace mul {

SynthStatus prepare_assignment(Expr& rhs, std::uint64_t e, const WidthScope& scope) {
  auto* m = rhs.as<expr::Mul>();
  if (!m) return {};
  auto plain = [](const Expr& x) {
    const Expr& s = strip_casts(x);
    return s.is<expr::Literal>() || s.is<expr::Ident>();
  };
  if (!plain(*m->left) || !plain(*m->right)) return {};
  SYNTH_TRY(a, expr_width(*m->left, scope, 2));
  SYNTH_TRY(c, expr_width(*m->right, scope, 2));
  if (a == e && c == e) return {};
  std::uint64_t top = std::max({a, c, e});
  if (top > kMaxArithmeticWidth) {
    return std::unexpected(SynthError::resource_limit(SynthResourceKind::DynamicArithmeticWidth,
                                                      std::string(scope.module), top, kMaxArithmeticWidth));
  }
  if (a != 0 && c != 0 && e != 0) m->width_plan = expr::MulWidthPlan{a, c, e, true};
  return {};
}

}  // namespace mul

namespace div_rem {

std::optional<std::string> runtime_signal(const Expr& e) {
  const auto* id = strip_casts(e).as<expr::Ident>();
  if (id && !id->bit) return id->name;
  return std::nullopt;
}

void admit_runtime_signals(ModuleAst& module) {
  std::set<std::string, std::less<>> names;
  for (const auto& s : module.signals) names.insert(s.name);
  for (const auto& p : module.ports) names.insert(p.name);
  for (auto& a : module.assignments) {
    if (std::holds_alternative<DriveRegister>(a.drive)) continue;
    std::vector<Expr*> stack{&a.value};
    while (!stack.empty()) {
      Expr* n = stack.back();
      stack.pop_back();
      auto admit = [&](auto& d) {
        Expr& divisor = *d.right;
        if (auto* r = divisor.as<expr::RejectedDivisor>()) {
          if (auto name = runtime_signal(*r->divisor); name && names.contains(*name)) {
            Expr copy = *r->divisor;
            divisor = std::move(copy);
          }
        } else if (auto* b = divisor.as<expr::BareConstantDivisor>()) {
          if (names.contains(b->name)) {
            std::string name = b->name;
            divisor.node = expr::Ident{std::move(name), std::nullopt};
          }
        }
      };
      if (auto* d = n->as<expr::Div>()) admit(*d);
      if (auto* d = n->as<expr::Mod>()) admit(*d);
      if (n->is<expr::BareConstantDivisor>() || n->is<expr::RejectedDivisor>()) continue;
      for_each_operand(*n, [&](Expr& c) { stack.push_back(&c); });
    }
  }
}

SynthResult<std::uint64_t> admit_width(Expr& dividend, Expr& divisor, const WidthScope& scope, std::uint64_t depth) {
  SYNTH_TRY(e, expr_width(dividend, scope, depth));
  SYNTH_TRY(f, expr_width(divisor, scope, depth));
  std::uint64_t top = std::max(e, f);
  if (top > kMaxArithmeticWidth) {
    return std::unexpected(SynthError::resource_limit(SynthResourceKind::DynamicArithmeticWidth,
                                                      std::string(scope.module), top, kMaxArithmeticWidth));
  }
  if (e == f && e != 0) return e;
  return sem(scope, "dynamic division/remainder operands must have equal widths in 1..=64, got " + to_string(e) +
                        " and " + to_string(f));
}

SynthStatus check_budget(const ModuleAst& module) {
  std::uint64_t total = 0;
  for (const auto& a : module.assignments) {
    if (expr_exceeds_dynamic_arithmetic_work(a.value, total)) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::DynamicArithmeticGateWork, module.name, total,
                                                        kMaxDynamicArithmeticGateWork));
    }
  }
  return {};
}

}  // namespace div_rem

}  // namespace quor_rtl_engine::synth
