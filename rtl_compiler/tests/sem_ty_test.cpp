#include <gtest/gtest.h>

#include "rtl_compiler/sem/ty.hpp"

namespace {

using namespace quor_rtl_compiler::sem;

Type logic_vec(std::vector<std::uint32_t> dims, Signedness s = Signedness::Unsigned) {
  Type t = Type::integral(Width::known(1), s);
  for (auto d : dims) {
    t.packed.push_back(Width::known(d));
    t.packed_ranges.push_back(Range{static_cast<i128>(d) - 1, 0});
  }
  return t;
}

Type with_unpacked(Type t, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) t.unpacked_ranges.push_back(Range{0, 3});
  t.unpacked_count += n;
  return t;
}

TEST(SemTypeWidth, CountsThroughPackedDimensionsWithinTheLimit) {
  struct Case {
    const char* name;
    Type t;
    std::optional<std::uint32_t> want;
  };
  Type unknown_dim = logic_vec({4});
  unknown_dim.packed.insert(unknown_dim.packed.begin(), Width::unknown());
  Type real_t = Type::non_integral();
  Type atom = Type::integral(Width::known(32), Signedness::Signed);
  atom.integer_atom = true;
  const std::vector<Case> cases = {
      {"logic", logic_vec({}), 1},
      {"int", atom, 32},
      {"logic [3:0][7:0]", logic_vec({4, 8}), 32},
      {"unpacked array has no width", with_unpacked(logic_vec({8}), 1), std::nullopt},
      {"real", real_t, std::nullopt},
      {"unknown outer dimension", unknown_dim, std::nullopt},
      {"product past the limit", logic_vec({2048, 1024}), std::nullopt},
      {"product at the limit", logic_vec({1024, 1024}), 1048576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.t.width().get(), c.want);
  }
}

TEST(SemTypeIndex, RemovesUnpackedThenPackedDimensions) {
  Type m = with_unpacked(logic_vec({8}), 1);
  Type elem = m.index();
  EXPECT_EQ(elem.unpacked_count, 0u);
  EXPECT_TRUE(elem.unpacked_ranges.empty());
  EXPECT_EQ(elem.width().get(), 8u);
  Type bit = elem.index();
  EXPECT_EQ(bit, Type::one_bit());

  Type atom = Type::integral(Width::known(32), Signedness::Signed);
  atom.integer_atom = true;
  EXPECT_EQ(atom.index(), Type::one_bit());
  EXPECT_EQ(Type::integral(Width::unknown(), Signedness::Unsigned).index(), Type::unknown());
  EXPECT_EQ(Type::non_integral().index(), Type::unknown());

  Type s = logic_vec({4, 8}, Signedness::Signed);
  Type row = s.index();
  EXPECT_EQ(row.signedness, Signedness::Unsigned);
  EXPECT_EQ(row.width().get(), 8u);
  ASSERT_EQ(row.packed_ranges.size(), 1u);
  EXPECT_EQ(row.packed_ranges[0], (Range{7, 0}));
}

TEST(SemTypeIndex, KeepsTheStructOnlyWhilePackedDimensionsRemain) {
  Type st = Type::integral(Width::known(5), Signedness::Unsigned);
  st.struct_id = 2;
  Type one = st;
  one.packed = {Width::known(3)};
  Type e = one.index();
  EXPECT_EQ(e.width().get(), 5u);
  EXPECT_FALSE(e.struct_id);
  Type two = st;
  two.packed = {Width::known(3), Width::known(2)};
  EXPECT_EQ(two.index().struct_id, std::optional<StructId>(2));
}

TEST(SemTypePartSelect, MultipliesByTheElementWidth) {
  Type t = logic_vec({4, 8}, Signedness::Signed);
  Type p = t.part_select(Width::known(4));
  EXPECT_EQ(p, Type::integral(Width::known(32), Signedness::Unsigned));
  EXPECT_EQ(logic_vec({8}).part_select(Width::known(4)).width().get(), 4u);
  for (Width w : {Width::known(0), Width::unknown()}) {
    Type bad = t.part_select(w);
    EXPECT_EQ(bad.type_class, TypeClass::Integral);
    EXPECT_FALSE(bad.base.is_known());
  }
  EXPECT_EQ(with_unpacked(logic_vec({8}), 1).part_select(Width::known(2)), Type::unknown());
}

TEST(SemStructInfo, DuplicatedMemberNeverResolves) {
  StructInfo s;
  s.members = {{"a", logic_vec({4})}, {"b", logic_vec({})}, {"a", logic_vec({2})}};
  s.member_declarations = {{"a", {0, 1, 2}}, {"b", {0, 3, 4}}, {"a", {0, 5, 6}}};
  EXPECT_FALSE(s.member("a"));
  EXPECT_FALSE(s.member_declaration("a"));
  EXPECT_EQ(s.member("b"), logic_vec({}));
  EXPECT_EQ(s.member_declaration("b")->start, 3u);
  EXPECT_FALSE(s.member("c"));
}

TEST(SemTypeKeywords, AtomTable) {
  struct Case {
    const char* kw;
    std::optional<std::uint32_t> bits;
    Signedness sign;
    bool atom;
    bool non_integral;
  };
  const std::vector<Case> cases = {
      {"byte", 8, Signedness::Signed, true, false},      {"shortint", 16, Signedness::Signed, true, false},
      {"int", 32, Signedness::Signed, true, false},      {"integer", 32, Signedness::Signed, true, false},
      {"longint", 64, Signedness::Signed, true, false},  {"time", 64, Signedness::Unsigned, true, false},
      {"logic", 1, Signedness::Unsigned, false, false},  {"supply1", 1, Signedness::Unsigned, false, false},
      {"realtime", std::nullopt, Signedness::Unknown, false, true},
      {"chandle", std::nullopt, Signedness::Unknown, false, true},
      {"foo", std::nullopt, Signedness::Unknown, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kw);
    auto a = ty::atom_type(c.kw);
    EXPECT_EQ(a.has_value(), c.bits.has_value());
    if (a) {
      EXPECT_EQ(a->first.get(), c.bits);
      EXPECT_EQ(a->second, c.sign);
    }
    EXPECT_EQ(ty::is_integer_atom(c.kw), c.atom);
    EXPECT_EQ(ty::is_non_integral_type(c.kw), c.non_integral);
  }
}

}  // namespace
