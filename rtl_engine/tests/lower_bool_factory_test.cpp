#include "rtl_engine/synth/bool_factory.hpp"

#include <gtest/gtest.h>

namespace quor_rtl_engine::synth {
namespace {

const Value x = Value::input(0, 0);
const Value y = Value::input(0, 1);
const Value z = Value::input(1, 0);

TEST(BoolFactory, TrivialRequestsCreateNoNode) {
  ExprFactory f;
  Value nx = f.not_(x);
  ASSERT_EQ(f.size(), 1u);
  struct Case {
    const char* name;
    Value got;
    Value want;
  };
  const Case cases[] = {
      {"and(x,x)", f.and_(x, x), x},
      {"or(x,x)", f.or_(x, x), x},
      {"xor(x,x)", f.xor_(x, x), Value::zero()},
      {"and(x,~x)", f.and_(x, nx), Value::zero()},
      {"or(x,~x)", f.or_(x, nx), Value::one()},
      {"xor(x,~x)", f.xor_(x, nx), Value::one()},
      {"not(not x)", f.not_(nx), x},
      {"not(0)", f.not_(Value::zero()), Value::one()},
      {"and(1,x)", f.and_(Value::one(), x), x},
      {"or(0,x)", f.or_(x, Value::zero()), x},
      {"xor(1,1)", f.xor_(Value::one(), Value::one()), Value::zero()},
      {"xor(1,0)", f.xor_(Value::one(), Value::zero()), Value::one()},
      {"mux(s,0,1)", f.mux(x, Value::zero(), Value::one()), x},
      {"mux(0,a,b)", f.mux(Value::zero(), y, z), y},
      {"mux(s,a,a)", f.mux(x, y, y), y},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  EXPECT_EQ(f.size(), 1u);
}

TEST(BoolFactory, CommutativeRequestsShareOneNode) {
  ExprFactory f;
  EXPECT_EQ(f.and_(x, y), f.and_(y, x));
  EXPECT_EQ(f.or_(x, y), f.or_(y, x));
  EXPECT_EQ(f.xor_(x, y), f.xor_(y, x));
  EXPECT_EQ(f.size(), 3u);
  EXPECT_NE(f.mux(z, x, y), f.mux(z, y, x));
  EXPECT_EQ(f.size(), 5u);
  // Operands are stored lower first.
  EXPECT_EQ(f.nodes()[0].a, x);
  EXPECT_EQ(f.nodes()[0].b, y);
}

TEST(BoolFactory, AbsorptionAndContainmentRules) {
  ExprFactory f;
  Value xy = f.and_(x, y);
  Value x_or_y = f.or_(x, y);
  Value nx = f.not_(x);
  std::uint64_t before = f.size();
  EXPECT_EQ(f.and_(x, xy), xy);
  EXPECT_EQ(f.and_(x, x_or_y), x);
  EXPECT_EQ(f.or_(x, xy), x);
  EXPECT_EQ(f.size(), before);
  Value nxy = f.and_(nx, y);
  EXPECT_EQ(f.and_(x, nxy), Value::zero());
  Value nx_or_y = f.or_(nx, y);
  EXPECT_EQ(f.or_(x, nx_or_y), Value::one());
}

TEST(BoolFactory, ComplementaryCofactors) {
  ExprFactory f;
  Value c = x;
  Value d = y;
  Value nd = f.not_(d);
  EXPECT_EQ(f.or_(f.and_(c, d), f.and_(c, nd)), c);
  EXPECT_EQ(f.and_(f.or_(c, d), f.or_(c, nd)), c);
  EXPECT_EQ(f.or_(f.and_(c, d), f.and_(nd, c)), c);
}

TEST(BoolFactory, MuxRewrites) {
  ExprFactory f;
  Value s = z;
  Value ns = f.not_(s);
  Value na = f.not_(x);
  EXPECT_EQ(f.mux(s, Value::one(), Value::zero()), ns);
  EXPECT_EQ(f.mux(s, x, s), f.or_(s, x));
  EXPECT_EQ(f.mux(s, s, y), f.and_(s, y));
  EXPECT_EQ(f.mux(ns, x, y), f.mux(s, y, x));
  EXPECT_EQ(f.mux(s, x, na), f.xor_(s, x));
  EXPECT_EQ(f.mux(s, na, x), f.not_(f.xor_(s, x)));
}

TEST(BoolFactory, SameRequestsGiveSameTable) {
  auto build = [] {
    ExprFactory f;
    Value acc = Value::zero();
    for (std::uint64_t i = 0; i < 8; ++i) acc = f.xor_(f.mux(Value::input(2, i), acc, Value::input(3, i)), f.not_(acc));
    return f.take_nodes();
  };
  EXPECT_EQ(build(), build());
}

}  // namespace
}  // namespace quor_rtl_engine::synth
