#include "rtl_engine/synth/bool_factory.hpp"

#include <utility>

namespace quor_rtl_engine::synth {

using K = NodeOp::Kind;

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

std::uint64_t mix_value(std::uint64_t h, const Value& v) {
  return mix(mix(mix(h, static_cast<std::uint64_t>(v.kind)), v.a), v.b);
}

std::uint64_t hash_op(const NodeOp& op) {
  std::uint64_t h = mix_value(mix_value(mix_value(static_cast<std::uint64_t>(op.kind), op.a), op.b), op.c);
  // Final avalanche so the low bits used as the slot index depend on every input bit.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

}  // namespace

void ExprFactory::grow_slots() {
  std::vector<std::uint64_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  const std::uint64_t mask = slots.size() - 1;
  for (std::uint64_t id = 0; id < nodes_.size(); ++id) {
    std::uint64_t i = hash_op(nodes_[id]) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = id + 1;
  }
  slots_ = std::move(slots);
}

Value ExprFactory::intern(const NodeOp& op) {
  // Keep the load at most one half, so probe runs stay short.
  if ((nodes_.size() + 1) * 2 > slots_.size()) grow_slots();
  const std::uint64_t mask = slots_.size() - 1;
  std::uint64_t i = hash_op(op) & mask;
  while (slots_[i] != 0) {
    if (nodes_[slots_[i] - 1] == op) return Value::node(slots_[i] - 1);
    i = (i + 1) & mask;
  }
  slots_[i] = nodes_.size() + 1;
  nodes_.push_back(op);
  return Value::node(nodes_.size() - 1);
}

bool ExprFactory::complementary(Value x, Value y) const { return is_not_of(x, y) || is_not_of(y, x); }

bool ExprFactory::contains(K kind, Value v, Value p) const {
  const NodeOp* op = op_of(v);
  return op && op->kind == kind && (op->a == p || op->b == p);
}
bool ExprFactory::contains_complement(K kind, Value v, Value p) const {
  const NodeOp* op = op_of(v);
  return op && op->kind == kind && (complementary(op->a, p) || complementary(op->b, p));
}
bool ExprFactory::and_contains(Value v, Value p) const { return contains(K::And, v, p); }
bool ExprFactory::or_contains(Value v, Value p) const { return contains(K::Or, v, p); }
bool ExprFactory::and_contains_complement(Value v, Value p) const { return contains_complement(K::And, v, p); }
bool ExprFactory::or_contains_complement(Value v, Value p) const { return contains_complement(K::Or, v, p); }

std::optional<Value> ExprFactory::common_complementary_cofactor(Value a1, Value a2, Value b1, Value b2) const {
  if (a1 == b1 && complementary(a2, b2)) return a1;
  if (a1 == b2 && complementary(a2, b1)) return a1;
  if (a2 == b1 && complementary(a1, b2)) return a2;
  if (a2 == b2 && complementary(a1, b1)) return a2;
  return std::nullopt;
}

std::optional<Value> ExprFactory::cofactor_of(K kind, Value x, Value y) const {
  const NodeOp* ox = op_of(x);
  const NodeOp* oy = op_of(y);
  if (!ox || !oy || ox->kind != kind || oy->kind != kind) return std::nullopt;
  return common_complementary_cofactor(ox->a, ox->b, oy->a, oy->b);
}
std::optional<Value> ExprFactory::complementary_and_cofactor(Value x, Value y) const {
  return cofactor_of(K::And, x, y);
}
std::optional<Value> ExprFactory::complementary_or_cofactor(Value x, Value y) const {
  return cofactor_of(K::Or, x, y);
}

Value ExprFactory::not_(Value a) {
  if (a.kind == Value::Kind::Zero) return Value::one();
  if (a.kind == Value::Kind::One) return Value::zero();
  if (const NodeOp* op = op_of(a); op && op->kind == K::Not) return op->a;
  return intern({K::Not, a, {}, {}});
}

Value ExprFactory::and_(Value a, Value b) {
  Value lo = a < b ? a : b;
  Value hi = a < b ? b : a;
  if (lo.kind == Value::Kind::Zero) return Value::zero();
  if (lo.kind == Value::Kind::One) return hi;
  if (lo == hi) return lo;
  if (complementary(lo, hi)) return Value::zero();
  if (and_contains(hi, lo)) return hi;
  if (and_contains(lo, hi)) return lo;
  if (and_contains_complement(hi, lo)) return Value::zero();
  if (and_contains_complement(lo, hi)) return Value::zero();
  if (or_contains(hi, lo)) return lo;
  if (or_contains(lo, hi)) return hi;
  if (auto c = complementary_or_cofactor(lo, hi)) return *c;
  return intern({K::And, lo, hi, {}});
}

Value ExprFactory::or_(Value a, Value b) {
  Value lo = a < b ? a : b;
  Value hi = a < b ? b : a;
  if (lo.kind == Value::Kind::Zero) return hi;
  if (lo.kind == Value::Kind::One) return Value::one();
  if (lo == hi) return lo;
  if (complementary(lo, hi)) return Value::one();
  if (or_contains(hi, lo)) return hi;
  if (or_contains(lo, hi)) return lo;
  if (or_contains_complement(hi, lo)) return Value::one();
  if (or_contains_complement(lo, hi)) return Value::one();
  if (and_contains(hi, lo)) return lo;
  if (and_contains(lo, hi)) return hi;
  if (auto c = complementary_and_cofactor(lo, hi)) return *c;
  return intern({K::Or, lo, hi, {}});
}

Value ExprFactory::xor_(Value a, Value b) {
  Value lo = a < b ? a : b;
  Value hi = a < b ? b : a;
  if (lo.kind == Value::Kind::Zero) return hi;
  if (lo.kind == Value::Kind::One) return not_(hi);
  if (lo == hi) return Value::zero();
  if (complementary(lo, hi)) return Value::one();
  return intern({K::Xor, lo, hi, {}});
}

Value ExprFactory::mux(Value s, Value x0, Value x1) {
  if (s.kind == Value::Kind::Zero) return x0;
  if (s.kind == Value::Kind::One) return x1;
  if (x0 == x1) return x0;
  if (x0.kind == Value::Kind::Zero) return x1.kind == Value::Kind::One ? s : and_(s, x1);
  if (x0.kind == Value::Kind::One && x1.kind == Value::Kind::Zero) return not_(s);
  if (x1.kind == Value::Kind::One) return or_(s, x0);
  if (x1 == s) return or_(s, x0);
  if (x0 == s) return and_(s, x1);
  if (const NodeOp* op = op_of(s); op && op->kind == K::Not) return mux(op->a, x1, x0);
  if (is_not_of(x1, x0)) return xor_(s, x0);
  if (is_not_of(x0, x1)) return not_(xor_(s, x1));
  return intern({K::Mux, s, x0, x1});
}

}  // namespace quor_rtl_engine::synth
