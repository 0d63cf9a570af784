// Ripple-carry addition and subtraction, the three multipliers and the
// literal and run-time dividers, all bit-sliced over the node factory.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "base/num/checked.hpp"
#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/expr_widths.hpp"
#include "rtl_engine/synth/lower_resolver.hpp"

namespace quor_rtl_engine::synth {

namespace {

std::unexpected<SynthError> internal(std::string message) {
  return std::unexpected(SynthError::netlist_validation(std::move(message)));
}

std::uint64_t saturating_work(std::uint64_t cost, std::uint64_t nodes) {
  return quor_base::num::add_saturating<std::uint64_t>(cost, nodes);
}

// Adds `pp` into column p of the running partial sums; the carry chain of a
// row starts absent and is only requested below the top column.
void accumulate(ExprFactory& f, std::vector<Value>& sums, std::uint64_t p, Value pp, std::optional<Value>& carry,
                std::uint64_t top) {
  Value old = sums[p];
  Value x = f.xor_(old, pp);
  if (!carry) {
    sums[p] = x;
    if (p < top) carry = f.and_(old, pp);
    return;
  }
  Value c = *carry;
  sums[p] = f.xor_(x, c);
  if (p < top) {
    Value g = f.and_(old, pp);
    Value t = f.and_(x, c);
    carry = f.or_(g, t);
  }
}

// Runs one row of a product array over columns from..top, recording its
// step at the top column so that a wider request can resume the row there.
template <class PartialProduct>
void run_row(ExprFactory& f, std::vector<Value>& sums, std::uint64_t from, std::uint64_t top,
             std::optional<Value> carry, PartialProduct&& partial_product, ArrayRowStep& step) {
  for (std::uint64_t p = from; p <= top; ++p) {
    Value pp = partial_product(p);
    if (p == top) step = {sums[p], pp, f.xor_(sums[p], pp), carry};
    accumulate(f, sums, p, pp, carry, top);
  }
}

// The carry out of a row's former top column, which the narrower array left
// out: exactly the calls `accumulate` makes there below the top.
std::optional<Value> resume_carry(ExprFactory& f, const ArrayRowStep& s) {
  if (!s.carry) return f.and_(s.old, s.pp);
  Value g = f.and_(s.old, s.pp);
  Value t = f.and_(s.x, *s.carry);
  return f.or_(g, t);
}

// Two's complement of `x` when `s` is 1, `x` itself when it is 0.
std::vector<Value> cneg(ExprFactory& f, const std::vector<Value>& x, Value s) {
  std::vector<Value> y;
  Value c = s;
  for (Value xk : x) {
    Value t = f.xor_(xk, s);
    y.push_back(f.xor_(t, c));
    c = f.and_(t, c);
  }
  return y;
}

}  // namespace

SynthResult<Value> Resolver::lower_add_sub_bit(const Expr& left, const Expr& right, std::uint64_t i, bool subtract,
                                               std::uint64_t depth, std::uint64_t dep) {
  auto key = std::tuple{&left, &right, subtract};
  if (auto it = add_sub_memo_.find(key); it != add_sub_memo_.end() && i < it->second.size()) return it->second[i].sum;
  ExprFactory& f = factory_;
  std::uint64_t start = 0;
  Value c = Value::zero();
  if (auto it = add_sub_memo_.find(key); it != add_sub_memo_.end() && !it->second.empty()) {
    start = it->second.size();
    c = it->second.back().carry;
  }
  for (std::uint64_t k = start; k <= i; ++k) {
    SYNTH_TRY(a, lower_expr_bit(left, k, depth, dep));
    SYNTH_TRY(b, lower_expr_bit(right, k, depth, dep));
    Value x = f.xor_(a, b);
    Value s = f.xor_(x, c);
    if (!subtract) {
      Value g = f.and_(a, b);
      Value t = f.and_(x, c);
      c = f.or_(g, t);
    } else {
      Value na = f.not_(a);
      Value g = f.and_(na, b);
      Value nx = f.not_(x);
      Value t = f.and_(nx, c);
      c = f.or_(g, t);
    }
    add_sub_memo_[key].push_back({s, c});
  }
  return add_sub_memo_[key][i].sum;
}

namespace {

// Keeps the wider of the stored and the new array of one product. A request
// may nest inside another for the same product (through its own operand
// bits), so the stored array can have grown since the caller looked.
template <class Key>
void keep_wider(std::map<Key, ProductColumns>& memo, const Key& key, ProductColumns next) {
  ProductColumns& slot = memo[key];
  if (slot.sums.empty() || slot.top < next.top) slot = std::move(next);
}

}  // namespace

// Bit i of a product is column i of the shift-and-add array i + 1 columns
// wide. The array of a wider bit repeats every cell of a narrower one (the
// factory hands back the same nodes), except for the carries out of the
// narrower top column, so each product keeps its widest array and a request
// only adds what is new, in the order the full array would create it. The
// operand bits are still lowered in full order per request: their lowering
// may fail at this request's depth even where an earlier one succeeded.
SynthResult<Value> Resolver::lower_literal_multiplication_bit(const Expr& x, const Bits& lit, std::uint64_t i,
                                                              std::uint64_t depth, std::uint64_t dep) {
  auto bit_at = [&](std::uint64_t p) { return p < lit.size() && lit[p] == 1; };
  std::optional<std::uint64_t> first;
  for (std::uint64_t s = 0; s <= i && s < lit.size(); ++s) {
    if (bit_at(s)) {
      first = s;
      break;
    }
  }
  if (!first) return Value::zero();
  // The literal belongs to the multiplication node, so with the operand it names the product.
  const auto key = std::pair{&x, &lit};
  auto known = literal_mul_memo_.find(key);
  const bool ready = known != literal_mul_memo_.end() && i <= known->second.top;
  ProductColumns before;
  if (known != literal_mul_memo_.end() && !ready) before = known->second;
  const bool resumed = !before.sums.empty();
  std::vector<Value> xs;
  for (std::uint64_t k = *first; k <= i; ++k) {
    SYNTH_TRY(v, lower_expr_bit(x, k - *first, depth, dep));
    xs.push_back(v);
  }
  if (ready) return known->second.sums[i];
  ProductColumns next;
  next.top = i;
  next.sums = before.sums;
  for (std::uint64_t k = next.sums.size(); k <= i; ++k) next.sums.push_back(k < *first ? Value::zero() : xs[k - *first]);
  std::uint64_t row = 0;
  for (std::uint64_t t = *first + 1; t <= i; ++t) {
    if (!bit_at(t)) continue;
    std::optional<Value> carry;
    std::uint64_t from = t;
    if (resumed && t <= before.top) {
      carry = resume_carry(factory_, before.steps[row]);
      from = before.top + 1;
    }
    next.steps.emplace_back();
    run_row(factory_, next.sums, from, i, carry, [&](std::uint64_t p) { return xs[p - t]; }, next.steps.back());
    ++row;
  }
  Value out = next.sums[i];
  keep_wider(literal_mul_memo_, key, std::move(next));
  return out;
}

SynthResult<Value> Resolver::lower_array_mul_bit(const Expr& left, const Expr& right, std::uint64_t i,
                                                 std::uint64_t depth, std::uint64_t dep) {
  ExprFactory& f = factory_;
  const auto key = std::pair{&left, &right};
  auto known = array_mul_memo_.find(key);
  const bool ready = known != array_mul_memo_.end() && i <= known->second.top;
  ProductColumns before;
  if (known != array_mul_memo_.end() && !ready) before = known->second;
  const bool resumed = !before.sums.empty();
  SYNTH_TRY(b0, lower_expr_bit(right, 0, depth, dep));
  ProductColumns next;
  next.top = i;
  next.sums = before.sums;
  std::vector<Value> a;
  for (std::uint64_t j = 0; j <= i; ++j) {
    SYNTH_TRY(aj, lower_expr_bit(left, j, depth, dep));
    a.push_back(aj);
    if (!ready && j >= next.sums.size()) next.sums.push_back(f.and_(aj, b0));
  }
  for (std::uint64_t h = 1; h <= i; ++h) {
    SYNTH_TRY(bh, lower_expr_bit(right, h, depth, dep));
    if (ready) continue;
    std::optional<Value> carry;
    std::uint64_t from = h;
    if (resumed && h <= before.top) {
      carry = resume_carry(f, before.steps[h - 1]);
      from = before.top + 1;
    }
    next.steps.emplace_back();
    run_row(f, next.sums, from, i, carry, [&](std::uint64_t p) { return f.and_(a[p - h], bh); }, next.steps.back());
  }
  if (ready) return known->second.sums[i];
  Value out = next.sums[i];
  keep_wider(array_mul_memo_, key, std::move(next));
  return out;
}

SynthResult<Value> Resolver::lower_sized_mul_bit(const Expr& node, std::uint64_t i, std::uint64_t depth,
                                                 std::uint64_t dep) {
  if (auto it = mul_memo_.find(&node); it != mul_memo_.end()) return it->second[i];
  const auto* m = node.as<expr::Mul>();
  if (!m || !m->width_plan) return internal("multiplication width metadata is incomplete");
  const auto& plan = *m->width_plan;
  const std::uint64_t r = plan.result_width;
  auto extend = [&](const Expr& operand, std::uint64_t width) -> SynthResult<std::vector<Value>> {
    std::vector<Value> bits;
    for (std::uint64_t k = 0; k < std::min(width, r); ++k) {
      SYNTH_TRY(v, lower_expr_bit(operand, k, depth, dep));
      bits.push_back(v);
    }
    while (bits.size() < r) bits.push_back(plan.unsigned_operands || bits.empty() ? Value::zero() : bits.back());
    return bits;
  };
  SYNTH_TRY(a, extend(*m->left, plan.left_width));
  SYNTH_TRY(b, extend(*m->right, plan.right_width));
  std::uint64_t cost = quor_base::num::mul<std::uint64_t>(8, quor_base::num::mul<std::uint64_t>(r, r).value_or(UINT64_MAX))
                           .value_or(UINT64_MAX);
  std::uint64_t work = saturating_work(cost, factory_.size());
  if (work > kMaxDynamicArithmeticGateWork) {
    return std::unexpected(SynthError::resource_limit(SynthResourceKind::DynamicArithmeticGateWork, design_.module.name,
                                                      work, kMaxDynamicArithmeticGateWork));
  }
  ExprFactory& f = factory_;
  std::vector<Value> p(r, Value::zero());
  for (std::uint64_t row = 0; row < r; ++row) {
    Value c = Value::zero();
    for (std::uint64_t col = row; col < r; ++col) {
      Value pp = f.and_(a[col - row], b[row]);
      Value y = f.xor_(p[col], pp);
      Value z = f.and_(p[col], pp);
      Value t = f.and_(y, c);
      p[col] = f.xor_(y, c);
      c = f.or_(z, t);
    }
  }
  Value out = p[i];
  mul_memo_.emplace(&node, std::move(p));
  return out;
}

SynthResult<Value> Resolver::lower_div_mod(const Expr& node, std::uint64_t i, bool remainder, std::uint64_t depth,
                                           std::uint64_t dep, const Expr*& next, std::uint64_t& next_bit) {
  const Expr* left = nullptr;
  const Expr* right = nullptr;
  bool runtime = false;
  if (const auto* d = node.as<expr::Div>()) {
    left = d->left.get();
    right = d->right.get();
    runtime = d->slot.has_value();
  } else if (const auto* m = node.as<expr::Mod>()) {
    left = m->left.get();
    right = m->right.get();
    runtime = m->slot.has_value();
  }
  if (runtime) return lower_dynamic_div_rem_bit(node, i, remainder, depth + 1, dep);
  const std::string word = remainder ? "modulo" : "division";
  const auto* lit = right->as<expr::Literal>();
  if (!lit) return internal(word + " divisor is not a sized literal");
  const Bits& l = lit->bits;
  std::uint64_t ones = static_cast<std::uint64_t>(std::count(l.begin(), l.end(), std::uint8_t{1}));
  if (ones == 0) return internal(word + " literal divisor is zero");
  if (ones == 1) {
    std::uint64_t k = static_cast<std::uint64_t>(std::find(l.begin(), l.end(), std::uint8_t{1}) - l.begin());
    if (!remainder) {
      if (i <= UINT64_MAX - k && i + k < l.size()) {
        next = left;
        next_bit = i + k;
      }
      return Value::zero();
    }
    if (i < k) {
      next = left;
      next_bit = i;
    }
    return Value::zero();
  }
  return lower_general_literal_div_rem_bit(*left, l, i, remainder, depth + 1, dep);
}

namespace {

struct LiteralDivStep {
  std::vector<Value> t;
  std::vector<Value> diff;
  Value q;
};

// One step of restoring division by the literal `l`: the remainder shifted
// up with dividend bit `xs`, the trial difference and the quotient bit.
LiteralDivStep literal_div_step(ExprFactory& f, const Bits& l, const std::vector<Value>& r, Value xs) {
  const std::uint64_t n = l.size();
  LiteralDivStep step;
  step.t.reserve(n + 1);
  step.t.push_back(xs);
  step.t.insert(step.t.end(), r.begin(), r.end());
  Value b = Value::zero();
  for (std::uint64_t k = 0; k <= n; ++k) {
    bool one = k < n && l[k] == 1;
    if (one) {
      Value nt = f.not_(step.t[k]);
      step.diff.push_back(f.xor_(nt, b));
      b = f.or_(nt, b);
    } else {
      step.diff.push_back(f.xor_(step.t[k], b));
      if (b.kind == Value::Kind::Zero) {
        b = Value::zero();
      } else if (b.kind == Value::Kind::One) {
        b = f.not_(step.t[k]);
      } else {
        b = f.and_(f.not_(step.t[k]), b);
      }
    }
  }
  step.q = f.not_(b);
  return step;
}

void literal_div_update(ExprFactory& f, std::vector<Value>& r, const LiteralDivStep& step) {
  for (std::uint64_t k = 0; k < r.size(); ++k) r[k] = f.mux(step.q, step.t[k], step.diff[k]);
}

}  // namespace

// Every bit of a division by a literal runs the same steps from the top: a
// remainder bit all of them, quotient bit i those down to step i. The steps
// are kept per division and a request only runs the ones no earlier request
// ran, in the same order, so the factory sees the same new nodes. Dividend
// bits are still lowered in full order per request, since their lowering may
// fail at this request's depth. A request nested inside another for the same
// division runs all its steps afresh, as the steps kept are in use.
SynthResult<Value> Resolver::lower_general_literal_div_rem_bit(const Expr& x, const Bits& l, std::uint64_t i,
                                                               bool remainder, std::uint64_t depth, std::uint64_t dep) {
  ExprFactory& f = factory_;
  const std::uint64_t n = l.size();
  const std::uint64_t low = remainder ? 0 : i;
  LiteralDivisionSteps& st = literal_div_memo_[std::pair{&x, &l}];
  if (st.busy) {
    std::vector<Value> r(n, Value::zero());
    for (std::uint64_t s = n; s-- > low;) {
      SYNTH_TRY(xs, lower_expr_bit(x, s, depth, dep));
      LiteralDivStep step = literal_div_step(f, l, r, xs);
      if (!remainder && s == i) return step.q;
      literal_div_update(f, r, step);
    }
    if (i >= r.size()) return internal("literal division bit is out of range");
    return r[i];
  }
  if (st.r.empty() && st.q.empty()) {
    st.lo = n;
    st.r.assign(n, Value::zero());
    st.q.assign(n, Value::zero());
  }
  st.busy = true;
  struct Release {
    LiteralDivisionSteps& st;
    ~Release() { st.busy = false; }
  } release{st};
  // Steps at or above `covered` have their quotient already.
  const std::uint64_t covered = st.pending ? st.lo - 1 : st.lo;
  for (std::uint64_t s = n; s-- > std::max(low, covered);) {
    SYNTH_TRY(xs, lower_expr_bit(x, s, depth, dep));
    (void)xs;
  }
  if (!remainder && i >= covered) {
    if (i >= st.q.size()) return internal("literal division bit is out of range");
    return st.q[i];
  }
  if (st.pending) {
    literal_div_update(f, st.r, {std::move(st.t), std::move(st.diff), st.q[st.lo - 1]});
    st.pending = false;
    st.t.clear();
    st.diff.clear();
    --st.lo;
  }
  for (std::uint64_t s = st.lo; s-- > low;) {
    SYNTH_TRY(xs, lower_expr_bit(x, s, depth, dep));
    LiteralDivStep step = literal_div_step(f, l, st.r, xs);
    st.q[s] = step.q;
    if (!remainder && s == i) {
      st.pending = true;
      st.t = std::move(step.t);
      st.diff = std::move(step.diff);
      return st.q[s];
    }
    literal_div_update(f, st.r, step);
    st.lo = s;
  }
  if (i >= st.r.size()) return internal("literal division bit is out of range");
  return st.r[i];
}

SynthResult<Value> Resolver::lower_dynamic_div_rem_bit(const Expr& node, std::uint64_t i, bool remainder,
                                                       std::uint64_t depth, std::uint64_t dep) {
  if (auto it = div_rem_memo_.find(&node); it != div_rem_memo_.end()) {
    return remainder ? it->second.remainder[i] : it->second.quotient[i];
  }
  const Expr* left = nullptr;
  const Expr* right = nullptr;
  std::optional<expr::DivSlot> slot;
  if (const auto* d = node.as<expr::Div>()) {
    left = d->left.get();
    right = d->right.get();
    slot = d->slot;
  } else if (const auto* m = node.as<expr::Mod>()) {
    left = m->left.get();
    right = m->right.get();
    slot = m->slot;
  }
  if (!slot) return internal("dynamic division metadata is incomplete");
  const std::uint64_t n = slot->runtime_divisor_width;
  const bool is_signed = !slot->unsigned_operands;
  std::vector<Value> num;
  std::vector<Value> den;
  for (std::uint64_t k = 0; k < n; ++k) {
    SYNTH_TRY(a, lower_expr_bit(*left, k, depth, dep));
    num.push_back(a);
    SYNTH_TRY(b, lower_expr_bit(*right, k, depth, dep));
    den.push_back(b);
  }
  std::uint64_t cost =
      quor_base::num::mul<std::uint64_t>(
          quor_base::num::add_saturating<std::uint64_t>(quor_base::num::mul<std::uint64_t>(16, n).value_or(UINT64_MAX), 80), n)
          .value_or(UINT64_MAX);
  std::uint64_t work = saturating_work(cost, factory_.size());
  if (work > kMaxDynamicArithmeticGateWork) {
    return std::unexpected(SynthError::resource_limit(SynthResourceKind::DynamicArithmeticGateWork, design_.module.name,
                                                      work, kMaxDynamicArithmeticGateWork));
  }
  ExprFactory& f = factory_;
  Value acc = Value::zero();
  for (Value d : den) acc = f.or_(acc, d);
  Value zero_divisor = f.not_(acc);
  Value sn = Value::zero();
  Value sd = Value::zero();
  if (is_signed) {
    sn = num[n - 1];
    sd = den[n - 1];
    num = cneg(f, num, sn);
    den = cneg(f, den, sd);
  }
  std::vector<Value> r(n, Value::zero());
  std::vector<Value> q(n, Value::zero());
  for (std::uint64_t s = n; s-- > 0;) {
    std::vector<Value> t;
    t.push_back(num[s]);
    t.insert(t.end(), r.begin(), r.end());
    std::vector<Value> e;
    Value b = Value::zero();
    for (std::uint64_t k = 0; k <= n; ++k) {
      Value d = k < n ? den[k] : Value::zero();
      Value x = f.xor_(t[k], d);
      if (k < n) e.push_back(f.xor_(x, b));
      Value nt = f.not_(t[k]);
      Value g = f.and_(nt, d);
      Value nx = f.not_(x);
      Value h = f.and_(nx, b);
      b = f.or_(g, h);
    }
    Value qs = f.not_(b);
    q[s] = qs;
    for (std::uint64_t k = 0; k < n; ++k) r[k] = f.mux(qs, t[k], e[k]);
  }
  if (is_signed) {
    Value qsign = f.xor_(sn, sd);
    q = cneg(f, q, qsign);
    r = cneg(f, r, sn);
  }
  Value nsn = f.not_(sn);
  for (std::uint64_t k = 0; k < n; ++k) {
    Value fill = Value::one();
    if (is_signed) fill = k == n - 1 ? sn : nsn;
    q[k] = f.mux(zero_divisor, q[k], fill);
    r[k] = f.mux(zero_divisor, r[k], Value::zero());
  }
  Value out = remainder ? r[i] : q[i];
  div_rem_memo_.emplace(&node, DivRemBits{std::move(q), std::move(r)});
  return out;
}

}  // namespace quor_rtl_engine::synth
