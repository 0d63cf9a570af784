// The levelised netlist settles to exactly what one pass over the cells in
// netlist order gives, whatever changed since the last settle.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rtl_engine/gate_eval/levelised_netlist.hpp"

namespace quor_rtl_engine::gate_eval {
namespace {

struct Rng {
  std::uint64_t s;
  std::uint32_t below(std::uint32_t n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((s >> 33) % n);
  }
};

// The plain evaluation the levelised one must agree with: every gate once,
// in the given order, over values indexed by net.
std::uint8_t reference_gate(Logic logic, GateKind kind, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  auto known = [](std::uint8_t v) { return v < 2; };
  if (logic == Logic::TwoState) {
    switch (kind) {
      case GateKind::Buf: return a;
      case GateKind::Not: return a ^ 1;
      case GateKind::And: return a & b;
      case GateKind::Or: return a | b;
      case GateKind::Xor: return a ^ b;
      case GateKind::Mux: return a ? c : b;
    }
  }
  switch (kind) {
    case GateKind::Buf: return a;
    case GateKind::Not: return known(a) ? a ^ 1 : 2;
    case GateKind::And:
      if (a == 0 || b == 0) return 0;
      return a == 1 && b == 1 ? 1 : 2;
    case GateKind::Or:
      if (a == 1 || b == 1) return 1;
      return a == 0 && b == 0 ? 0 : 2;
    case GateKind::Xor: return known(a) && known(b) ? a ^ b : 2;
    case GateKind::Mux:
      if (a == 0) return b;
      if (a == 1) return c;
      return b == c ? b : 2;
  }
  return 2;
}

void reference_pass(Logic logic, const std::vector<Gate>& gates, std::vector<std::uint8_t>& net) {
  auto v = [&](std::uint32_t o) -> std::uint8_t { return o == kConstZero ? 0 : o == kConstOne ? 1 : net[o]; };
  for (const Gate& g : gates) net[g.output] = reference_gate(logic, g.kind, v(g.a), v(g.b), v(g.c));
}

// `sources` undriven nets spread among the driven ones, and gates reading
// earlier nets, mostly near ones, sometimes constants or far ones.
struct RandomNetlist {
  std::uint64_t nets = 0;
  std::vector<Gate> gates;
  std::vector<std::uint32_t> sources;
};

RandomNetlist random_netlist(Rng& rng, std::uint32_t gate_count) {
  RandomNetlist r;
  std::vector<std::uint32_t> ready;  // nets readable so far
  auto pick = [&]() -> std::uint32_t {
    const std::uint32_t k = rng.below(16);
    if (k == 0) return kConstZero;
    if (k == 1) return kConstOne;
    if (k < 5) return ready[rng.below(static_cast<std::uint32_t>(ready.size()))];
    const auto near = std::min<std::uint32_t>(8, static_cast<std::uint32_t>(ready.size()));
    return ready[ready.size() - 1 - rng.below(near)];
  };
  for (std::uint32_t k = 0; k < gate_count; ++k) {
    if (ready.empty() || rng.below(6) == 0) {
      r.sources.push_back(static_cast<std::uint32_t>(r.nets));
      ready.push_back(static_cast<std::uint32_t>(r.nets++));
    }
    Gate g;
    g.kind = static_cast<GateKind>(rng.below(6));
    g.a = pick();
    g.b = pick();
    g.c = pick();
    g.output = static_cast<std::uint32_t>(r.nets++);
    r.gates.push_back(g);
    ready.push_back(g.output);
  }
  r.nets += 3;  // undriven and unread nets at the end
  return r;
}

// Rows of one kind over rows of earlier nets, the shape of synthesised
// datapaths: operands in consecutive nets, one net shared by a whole row,
// or scattered, so that every operand layout a block can have occurs.
RandomNetlist row_netlist(Rng& rng, std::uint32_t rows) {
  RandomNetlist r;
  constexpr std::uint32_t width = 37;  // not a multiple of the word
  std::vector<std::uint32_t> row_start;
  for (std::uint32_t k = 0; k < 3; ++k) {
    row_start.push_back(static_cast<std::uint32_t>(r.nets));
    for (std::uint32_t i = 0; i < width; ++i) r.sources.push_back(static_cast<std::uint32_t>(r.nets++));
  }
  for (std::uint32_t row = 0; row < rows; ++row) {
    const auto kind = static_cast<GateKind>(rng.below(6));
    std::uint32_t from[3];
    std::uint32_t layout[3];
    for (unsigned o = 0; o < 3; ++o) {
      from[o] = row_start[rng.below(static_cast<std::uint32_t>(row_start.size()))];
      layout[o] = rng.below(3);
    }
    row_start.push_back(static_cast<std::uint32_t>(r.nets));
    for (std::uint32_t i = 0; i < width; ++i) {
      auto operand = [&](unsigned o) -> std::uint32_t {
        if (layout[o] == 0) return from[o] + i;
        if (layout[o] == 1) return from[o] + (i * 7) % width;
        return from[o] + width / 2;
      };
      r.gates.push_back({kind, operand(0), operand(1), operand(2), static_cast<std::uint32_t>(r.nets++)});
    }
  }
  return r;
}

TEST(LevelisedNetlist, SettlesLikeOnePassInNetlistOrderAfterAnyChanges) {
  for (const Logic logic : {Logic::TwoState, Logic::FourState}) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
      SCOPED_TRACE(testing::Message() << (logic == Logic::TwoState ? "two-state" : "four-state") << " seed " << seed);
      Rng rng{seed};
      const RandomNetlist r = seed % 2 ? random_netlist(rng, 400 + 300 * static_cast<std::uint32_t>(seed))
                                       : row_netlist(rng, 30 + 10 * static_cast<std::uint32_t>(seed));
      auto p = LevelisedNetlist::build(r.nets, r.gates);
      ASSERT_TRUE(p.has_value());
      ASSERT_EQ(p->cell_count(), r.gates.size());
      const std::uint8_t values = logic == Logic::TwoState ? 2 : 4;
      std::vector<std::uint8_t> net(r.nets, 0);
      std::vector<std::uint8_t> slots(p->state_size(), 0);
      slots[p->one_slot()] = 1;
      auto activity = p->activity();
      ASSERT_TRUE(activity.has_value());
      p->mark_all(*activity);
      for (int round = 0; round < 40; ++round) {
        // From a few changed sources to all of them; round 0 settles all.
        const std::uint32_t changes = round % 5 == 4 ? static_cast<std::uint32_t>(r.sources.size()) : rng.below(4);
        for (std::uint32_t k = 0; k < changes; ++k) {
          const std::uint32_t src = r.sources[rng.below(static_cast<std::uint32_t>(r.sources.size()))];
          const auto v = static_cast<std::uint8_t>(rng.below(values));
          net[src] = v;
          p->write_source(slots.data(), *activity, p->slot_of_net(src), v);
        }
        reference_pass(logic, r.gates, net);
        p->settle(logic, slots.data(), *activity);
        for (std::uint32_t n = 0; n < r.nets; ++n) {
          ASSERT_EQ(slots[p->slot_of_net(n)], net[n]) << "round " << round << " net " << n;
        }
        for (std::uint8_t d : activity->dirty) ASSERT_EQ(d, 0u);
      }
    }
  }
}

TEST(LevelisedNetlist, SlotsHoldSourcesThenConstantsThenCellsByLevel) {
  // Net 2 = not(net 0); net 3 = and(net 2, net 1); net 4 = buf(net 0).
  const std::vector<Gate> gates = {{GateKind::Not, 0, kConstZero, kConstZero, 2},
                                   {GateKind::And, 2, 1, kConstZero, 3},
                                   {GateKind::Buf, 0, kConstZero, kConstZero, 4}};
  auto p = LevelisedNetlist::build(6, gates);
  ASSERT_TRUE(p.has_value());
  // Sources 0, 1 and 5; constants; level 1 (buf before not by kind), level 2.
  const std::uint32_t expected[] = {0, 1, 6, 7, 5, 2};
  for (std::uint32_t n = 0; n < 6; ++n) EXPECT_EQ(p->slot_of_net(n), expected[n]) << n;
  EXPECT_EQ(p->zero_slot(), 3u);
  EXPECT_EQ(p->slot_of(kConstOne), 4u);
  EXPECT_EQ(p->slot_count(), 8u);
}

TEST(LevelisedNetlist, RefusesOrdersItCannotSettleInOnePass) {
  struct Case {
    const char* name;
    std::vector<Gate> gates;
  };
  const Case cases[] = {
      {"reads a net driven later",
       {{GateKind::Not, 2, kConstZero, kConstZero, 1}, {GateKind::Not, 0, kConstZero, kConstZero, 2}}},
      {"reads its own output", {{GateKind::And, 0, 1, kConstZero, 1}}},
      {"drives a net twice",
       {{GateKind::Not, 0, kConstZero, kConstZero, 1}, {GateKind::Buf, 0, kConstZero, kConstZero, 1}}},
      {"operand beyond the nets", {{GateKind::Not, 7, kConstZero, kConstZero, 1}}},
      {"output beyond the nets", {{GateKind::Not, 0, kConstZero, kConstZero, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = LevelisedNetlist::build(3, c.gates);
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error(), BuildFault::InvalidGate);
  }
}

}  // namespace
}  // namespace quor_rtl_engine::gate_eval
