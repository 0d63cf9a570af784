#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "rtl_engine/synth/detail/try.hpp"
#include "rtl_engine/synth/expr_widths.hpp"
#include "rtl_engine/synth/lower_resolver.hpp"

namespace quor_rtl_engine::synth {

namespace {

std::unexpected<SynthError> internal(std::string message) {
  return std::unexpected(SynthError::netlist_validation(std::move(message)));
}

Value bit_value(std::uint8_t b) { return b ? Value::one() : Value::zero(); }

template <class Op>
Value reduce_levels(std::vector<Value> level, Op op) {
  while (level.size() > 1) {
    std::vector<Value> next;
    for (std::size_t i = 0; i + 1 < level.size(); i += 2) next.push_back(op(level[i], level[i + 1]));
    if (level.size() % 2) next.push_back(level.back());
    level = std::move(next);
  }
  return level.empty() ? Value::zero() : level[0];
}

// Leaves cost one lookup each way; keeping them would only cost memory.
bool is_leaf(const Expr& e) {
  return e.is<expr::Literal>() || e.is<expr::Ident>() || e.is<expr::PartSelect>() || e.is<expr::IndexedPartSelect>();
}

}  // namespace

SynthResult<Value> Resolver::lower_expr_bit(const Expr& e, std::uint64_t bit, std::uint64_t depth, std::uint64_t dep) {
  if (is_leaf(e)) return lower_expr_bit_fresh(e, bit, depth, dep);
  if (auto it = lowered_bits_.find(&e); it != lowered_bits_.end() && bit < it->second.size()) {
    const LoweredBit& known = it->second[bit];
    if (known.known && known.depth == depth && dep <= known.dep) return known.value;
  }
  SynthResult<Value> v = lower_expr_bit_fresh(e, bit, depth, dep);
  if (!v) return v;
  // Looked up afresh: requests nested in this one may have grown the list.
  std::vector<LoweredBit>& bits = lowered_bits_[&e];
  if (bit >= bits.size()) bits.resize(bit + 1);
  LoweredBit& slot = bits[bit];
  if (!slot.known || slot.depth != depth || slot.dep < dep) slot = {*v, depth, dep, true};
  return v;
}

SynthResult<Value> Resolver::lower_expr_bit_fresh(const Expr& root, std::uint64_t root_bit, std::uint64_t root_depth,
                                                  std::uint64_t dep) {
  const Expr* e = &root;
  std::uint64_t i = root_bit;
  std::uint64_t depth = root_depth;
  ExprFactory& f = factory_;
  for (;;) {
    if (depth > kMaxLoweringDepth) {
      return std::unexpected(
          semantic("expression lowering depth exceeds native limit " + std::to_string(kMaxLoweringDepth)));
    }
    // Transparent nodes continue the loop with their operand one level deeper.
    const Expr* next = nullptr;
    std::uint64_t next_bit = i;
    auto sub = [&](const Expr& x, std::uint64_t k) { return lower_expr_bit(x, k, depth + 1, dep); };
    auto signal_bit = [&](const std::string& name, std::uint64_t b) -> SynthResult<Value> {
      const NameMeaning& named = meaning(name);
      if (!named.signal) return internal("identifier reached lowering undeclared");
      return resolve_signal_bit(*named.signal, b, dep);
    };
    SynthResult<Value> out = std::visit(
        [&](const auto& n) -> SynthResult<Value> {
          using N = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<N, expr::Literal>) {
            if (i >= n.bits.size()) return internal("literal bit lowering index is out of range");
            return bit_value(n.bits[i]);
          } else if constexpr (std::is_same_v<N, expr::BareConstantDivisor>) {
            return internal("bare constant divisor reached netlist lowering");
          } else if constexpr (std::is_same_v<N, expr::RejectedDivisor>) {
            return internal("rejected divisor reached netlist lowering");
          } else if constexpr (std::is_same_v<N, expr::Ident>) {
            if (const auto* c = meaning(n.name).constant) {
              if (n.bit) return internal("constant bit-select lowering is unsupported");
              if (i >= c->bits.size()) return internal("constant lowering index is out of range");
              return bit_value(c->bits[i]);
            }
            if (n.bit) {
              if (i != 0) return internal("selected signal bit lowering index is out of range");
              return signal_bit(n.name, *n.bit);
            }
            return signal_bit(n.name, i);
          } else if constexpr (std::is_same_v<N, expr::IdentIndexSelect>) {
            return internal("generate-for bit index escaped elaboration");
          } else if constexpr (std::is_same_v<N, expr::PartSelect>) {
            if (!n.width) return internal("part-select width metadata is incomplete");
            if (i >= *n.width) return internal("part-select lowering index is out of range");
            return signal_bit(n.name, n.lsb + i);
          } else if constexpr (std::is_same_v<N, expr::IndexedPartSelect>) {
            if (!n.low_bit) return internal("indexed part-select bound metadata is incomplete");
            if (i >= n.width) return internal("indexed part-select lowering index is out of range");
            return signal_bit(n.name, *n.low_bit + i);
          } else if constexpr (std::is_same_v<N, expr::BitNot>) {
            std::uint64_t count = 0;
            const Expr* o = e;
            while (const auto* bn = o->as<expr::BitNot>()) {
              o = bn->operand.get();
              ++count;
            }
            SYNTH_TRY(v, lower_expr_bit(*o, i, depth + count, dep));
            for (std::uint64_t k = 0; k < count; ++k) v = f.not_(v);
            return v;
          } else if constexpr (std::is_same_v<N, expr::LogicalNot>) {
            if (!n.operand_width) return internal("logical-not operand width metadata is incomplete");
            SYNTH_TRY(t, lower_truthiness(*n.operand, *n.operand_width, depth + 1, dep));
            return f.not_(t);
          } else if constexpr (std::is_same_v<N, expr::UnaryPlus>) {
            next = n.operand.get();
            return Value::zero();
          } else if constexpr (std::is_same_v<N, expr::Negate>) {
            if (i == 0) {
              next = n.operand.get();
              return Value::zero();
            }
            SYNTH_TRY(acc0, sub(*n.operand, 0));
            Value acc = acc0;
            for (std::uint64_t j = 1; j < i; ++j) {
              SYNTH_TRY(xj, sub(*n.operand, j));
              acc = f.or_(acc, xj);
            }
            SYNTH_TRY(xi, sub(*n.operand, i));
            return f.xor_(xi, acc);
          } else if constexpr (std::is_same_v<N, expr::Cast>) {
            if (!n.operand_width) return internal("cast width metadata is incomplete");
            std::uint64_t w = *n.operand_width;
            if (i < w) {
              next = n.operand.get();
            } else if (n.to_unsigned) {
              return Value::zero();
            } else {
              next = n.operand.get();
              next_bit = w - 1;
            }
            return Value::zero();
          } else if constexpr (std::is_same_v<N, expr::Reduce>) {
            if (!n.operand_width) return internal("reduction operand width metadata is incomplete");
            std::vector<Value> bits;
            for (std::uint64_t k = 0; k < *n.operand_width; ++k) {
              SYNTH_TRY(v, sub(*n.operand, k));
              bits.push_back(v);
            }
            Value r = reduce_levels(std::move(bits), [&](Value a, Value b) {
              switch (n.op) {
                case expr::ReduceOp::And: return f.and_(a, b);
                case expr::ReduceOp::Or: return f.or_(a, b);
                case expr::ReduceOp::Xor: return f.xor_(a, b);
              }
              return f.xor_(a, b);
            });
            return n.inverted ? f.not_(r) : r;
          } else if constexpr (std::is_same_v<N, expr::Eq> || std::is_same_v<N, expr::Ne>) {
            if (!n.operand_width) return internal("equality operand width metadata is incomplete");
            std::vector<Value> diffs;
            for (std::uint64_t k = 0; k < *n.operand_width; ++k) {
              SYNTH_TRY(a, sub(*n.left, k));
              SYNTH_TRY(b, sub(*n.right, k));
              diffs.push_back(f.xor_(a, b));
            }
            Value any = reduce_levels(std::move(diffs), [&](Value a, Value b) { return f.or_(a, b); });
            return std::is_same_v<N, expr::Eq> ? f.not_(any) : any;
          } else if constexpr (std::is_same_v<N, expr::Lt> || std::is_same_v<N, expr::Le> ||
                               std::is_same_v<N, expr::Gt> || std::is_same_v<N, expr::Ge>) {
            if (!n.operand_width) return internal("relational operand width metadata is incomplete");
            std::uint64_t w = *n.operand_width;
            bool is_signed = !signedness::kind(*n.left) && !signedness::kind(*n.right);
            constexpr bool swapped = std::is_same_v<N, expr::Gt> || std::is_same_v<N, expr::Le>;
            Value eq = Value::one();
            Value lt = Value::zero();
            for (std::uint64_t j = w; j-- > 0;) {
              SYNTH_TRY(a0, sub(*n.left, j));
              SYNTH_TRY(b0, sub(*n.right, j));
              Value a = a0;
              Value b = b0;
              if (is_signed && j == w - 1) {
                a = f.not_(a);
                b = f.not_(b);
              }
              Value p = swapped ? b : a;
              Value q = swapped ? a : b;
              Value t = f.and_(f.not_(p), q);
              Value u = f.and_(eq, t);
              lt = f.or_(lt, u);
              if (j > 0) eq = f.and_(eq, f.not_(f.xor_(a, b)));
            }
            constexpr bool negate = std::is_same_v<N, expr::Le> || std::is_same_v<N, expr::Ge>;
            return negate ? f.not_(lt) : lt;
          } else if constexpr (std::is_same_v<N, expr::Shift>) {
            if (!n.widths) return internal("logical shift operand width metadata is incomplete");
            auto [w, m] = *n.widths;
            Value fill = Value::zero();
            if (n.sign_fill) {
              SYNTH_TRY(top, sub(*n.left, w - 1));
              fill = top;
            }
            if (const auto* lit = n.right->template as<expr::Literal>()) {
              std::uint64_t k = 0;
              bool out_of_range = false;
              for (std::uint64_t p = 0; p < lit->bits.size() && !out_of_range; ++p) {
                if (!lit->bits[p]) continue;
                if (p > 63) {
                  out_of_range = true;
                  break;
                }
                std::uint64_t add = std::uint64_t{1} << p;
                if (k > UINT64_MAX - add) {
                  out_of_range = true;
                  break;
                }
                k += add;
                if (k >= w) out_of_range = true;
              }
              if (out_of_range) return fill;
              if (!n.to_left) {
                if (i <= UINT64_MAX - k && i + k < w) return sub(*n.left, i + k);
                return fill;
              }
              if (i >= k) return sub(*n.left, i - k);
              return fill;
            }
            // Every bit of a shift by a run-time amount comes out of the same
            // mux network; it is built once per lowering context.
            const auto key = std::tuple{e, depth, dep};
            if (auto it = shift_memo_.find(key); it != shift_memo_.end()) {
              if (i >= it->second.size()) return internal("shift lowering index is out of range");
              return it->second[i];
            }
            std::vector<Value> v;
            for (std::uint64_t p = 0; p < w; ++p) {
              SYNTH_TRY(x, sub(*n.left, p));
              v.push_back(x);
            }
            for (std::uint64_t s = 0; s < m; ++s) {
              SYNTH_TRY(sel, sub(*n.right, s));
              std::vector<Value> nv;
              for (std::uint64_t p = 0; p < w; ++p) {
                Value src = fill;
                if (s < 64) {
                  std::uint64_t d = std::uint64_t{1} << s;
                  if (!n.to_left) {
                    if (p <= UINT64_MAX - d && p + d < w) src = v[p + d];
                  } else if (p >= d) {
                    src = v[p - d];
                  }
                }
                nv.push_back(f.mux(sel, v[p], src));
              }
              v = std::move(nv);
            }
            Value out = v[i];
            shift_memo_.emplace(key, std::move(v));
            return out;
          } else if constexpr (std::is_same_v<N, expr::Add> || std::is_same_v<N, expr::Sub>) {
            return lower_add_sub_bit(*n.left, *n.right, i, std::is_same_v<N, expr::Sub>, depth + 1, dep);
          } else if constexpr (std::is_same_v<N, expr::Mul>) {
            if (n.width_plan) return lower_sized_mul_bit(*e, i, depth + 1, dep);
            const auto* ll = n.left->template as<expr::Literal>();
            const auto* rl = n.right->template as<expr::Literal>();
            if (ll && !rl) return lower_literal_multiplication_bit(*n.right, ll->bits, i, depth + 1, dep);
            if (rl && !ll) return lower_literal_multiplication_bit(*n.left, rl->bits, i, depth + 1, dep);
            return lower_array_mul_bit(*n.left, *n.right, i, depth + 1, dep);
          } else if constexpr (std::is_same_v<N, expr::Div> || std::is_same_v<N, expr::Mod>) {
            return lower_div_mod(*e, i, std::is_same_v<N, expr::Mod>, depth, dep, next, next_bit);
          } else if constexpr (std::is_same_v<N, expr::Pow>) {
            SYNTH_TRY(a, sub(*n.left, i));
            SYNTH_TRY(b, sub(*n.right, i));
            return f.or_(a, f.not_(b));
          } else if constexpr (std::is_same_v<N, expr::BitAnd> || std::is_same_v<N, expr::BitOr> ||
                               std::is_same_v<N, expr::BitXor>) {
            SYNTH_TRY(a, sub(*n.left, i));
            SYNTH_TRY(b, sub(*n.right, i));
            if constexpr (std::is_same_v<N, expr::BitAnd>) return f.and_(a, b);
            if constexpr (std::is_same_v<N, expr::BitOr>) return f.or_(a, b);
            return f.xor_(a, b);
          } else if constexpr (std::is_same_v<N, expr::LogicalAnd> || std::is_same_v<N, expr::LogicalOr>) {
            if (!n.widths) return internal("logical operand width metadata is incomplete");
            SYNTH_TRY(l, lower_truthiness(*n.left, n.widths->first, depth + 1, dep));
            SYNTH_TRY(r, lower_truthiness(*n.right, n.widths->second, depth + 1, dep));
            return std::is_same_v<N, expr::LogicalAnd> ? f.and_(l, r) : f.or_(l, r);
          } else if constexpr (std::is_same_v<N, expr::Conditional>) {
            if (!n.condition_width) {
              return std::unexpected(semantic("conditional select width metadata is incomplete"));
            }
            SYNTH_TRY(s, lower_truthiness(*n.condition, *n.condition_width, depth + 1, dep));
            SYNTH_TRY(t, sub(*n.when_true, i));
            SYNTH_TRY(fv, sub(*n.when_false, i));
            return f.mux(s, fv, t);
          } else if constexpr (std::is_same_v<N, expr::Concat>) {
            if (n.part_bounds.size() != n.parts.size()) return internal("concatenation width metadata is incomplete");
            // The bounds are cumulative, so the first one above i names the part.
            const auto k = static_cast<std::uint64_t>(
                std::upper_bound(n.part_bounds.begin(), n.part_bounds.end(), i) - n.part_bounds.begin());
            if (k >= n.parts.size()) return internal("concatenation bit lowering index is out of range");
            std::uint64_t base = k == 0 ? 0 : n.part_bounds[k - 1];
            next = &n.parts[n.parts.size() - 1 - k];
            next_bit = i - base;
            return Value::zero();
          } else if constexpr (std::is_same_v<N, expr::Replicate>) {
            if (!n.value_width || *n.value_width == 0) return internal("replication value width metadata is incomplete");
            next = n.value.get();
            next_bit = i % *n.value_width;
            return Value::zero();
          }
        },
        e->node);
    if (!out || !next) return out;
    e = next;
    i = next_bit;
    ++depth;
  }
}

}  // namespace quor_rtl_engine::synth
