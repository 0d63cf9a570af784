#include "rtl_engine/gate_eval/levelised_netlist.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace quor_rtl_engine::gate_eval {

namespace {

constexpr std::uint32_t kNoGate = std::numeric_limits<std::uint32_t>::max();

// Operands each kind reads: a; a and b; select, when_false and when_true.
constexpr unsigned operand_count(GateKind k) {
  switch (k) {
    case GateKind::Buf:
    case GateKind::Not:
      return 1;
    case GateKind::And:
    case GateKind::Or:
    case GateKind::Xor:
      return 2;
    case GateKind::Mux:
      return 3;
  }
  return 3;
}

// Four-state results over the codes 0, 1, X = 2 and Z = 3: Z on a logic
// input counts as X; only buf and the data inputs of a mux pass Z on.
constexpr bool known(unsigned v) { return v < 2; }
constexpr std::uint8_t four_not(unsigned a) { return known(a) ? static_cast<std::uint8_t>(a ^ 1U) : 2; }
constexpr std::uint8_t four_and(unsigned a, unsigned b) {
  if (a == 0 || b == 0) return 0;
  return a == 1 && b == 1 ? 1 : 2;
}
constexpr std::uint8_t four_or(unsigned a, unsigned b) {
  if (a == 1 || b == 1) return 1;
  return a == 0 && b == 0 ? 0 : 2;
}
constexpr std::uint8_t four_xor(unsigned a, unsigned b) {
  return known(a) && known(b) ? static_cast<std::uint8_t>(a ^ b) : 2;
}
constexpr std::uint8_t four_mux(unsigned s, unsigned f, unsigned t) {
  if (s == 0) return static_cast<std::uint8_t>(f);
  if (s == 1) return static_cast<std::uint8_t>(t);
  return f == t ? static_cast<std::uint8_t>(f) : 2;
}

// Tables indexed by (a << 2) | b, and by (s << 4) | (f << 2) | t for the mux.
template <class F>
constexpr std::array<std::uint8_t, 16> table2(F f) {
  std::array<std::uint8_t, 16> t{};
  for (unsigned a = 0; a < 4; ++a)
    for (unsigned b = 0; b < 4; ++b) t[(a << 2) | b] = f(a, b);
  return t;
}
constexpr std::array<std::uint8_t, 4> kFourNot = {four_not(0), four_not(1), four_not(2), four_not(3)};
constexpr auto kFourAnd = table2(four_and);
constexpr auto kFourOr = table2(four_or);
constexpr auto kFourXor = table2(four_xor);
constexpr std::array<std::uint8_t, 64> kFourMux = [] {
  std::array<std::uint8_t, 64> t{};
  for (unsigned s = 0; s < 4; ++s)
    for (unsigned f = 0; f < 4; ++f)
      for (unsigned v = 0; v < 4; ++v) t[(s << 4) | (f << 2) | v] = four_mux(s, f, v);
  return t;
}();

// Turns (list, reader block) pairs into begin offsets per list and the
// reader blocks in list order, without repeats.
void group_pairs(std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs, std::uint32_t lists,
                 std::vector<std::uint32_t>& begins, std::vector<std::uint32_t>& readers) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  begins.assign(static_cast<std::size_t>(lists) + 1, 0);
  for (const auto& [list, reader] : pairs) ++begins[list + 1];
  for (std::uint32_t k = 0; k < lists; ++k) begins[k + 1] += begins[k];
  for (auto& b : begins) b += static_cast<std::uint32_t>(readers.size());
  for (const auto& [list, reader] : pairs) readers.push_back(reader);
}

}  // namespace

std::expected<LevelisedNetlist, BuildFault> LevelisedNetlist::build(std::uint64_t net_count,
                                                                    std::span<const Gate> gates) {
  if (net_count >= (std::uint64_t{1} << 31) || gates.size() >= (std::uint64_t{1} << 31)) {
    return std::unexpected(BuildFault::InvalidGate);
  }
  const auto nets = static_cast<std::uint32_t>(net_count);
  const auto n = static_cast<std::uint32_t>(gates.size());
  try {
    LevelisedNetlist p;
    // The gate driving each net, and each gate's level: one more than the
    // highest level among its operands' drivers (sources are level 0).
    std::vector<std::uint32_t> driver(nets, kNoGate);
    std::vector<std::uint32_t> level(n, 0);
    std::uint32_t top_level = 0;
    for (std::uint32_t g = 0; g < n; ++g) {
      const Gate& gate = gates[g];
      if (gate.output >= nets || driver[gate.output] != kNoGate) return std::unexpected(BuildFault::InvalidGate);
      const std::uint32_t ops[3] = {gate.a, gate.b, gate.c};
      std::uint32_t lv = 0;
      for (unsigned k = 0; k < operand_count(gate.kind); ++k) {
        const std::uint32_t o = ops[k];
        if (o == kConstZero || o == kConstOne) continue;
        if (o >= nets) return std::unexpected(BuildFault::InvalidGate);
        // A net driven later would be read before it is computed; the
        // driver check below catches one driven by this very gate.
        const std::uint32_t d = driver[o];
        if (d != kNoGate) lv = std::max(lv, level[d]);
      }
      level[g] = lv + 1;
      top_level = std::max(top_level, level[g]);
      driver[gate.output] = g;
    }
    // A gate whose operand is driven by a later gate (or by itself) was
    // levelled as if that operand were a source; refuse such an order.
    for (std::uint32_t g = 0; g < n; ++g) {
      const Gate& gate = gates[g];
      const std::uint32_t ops[3] = {gate.a, gate.b, gate.c};
      for (unsigned k = 0; k < operand_count(gate.kind); ++k) {
        const std::uint32_t o = ops[k];
        if (o == kConstZero || o == kConstOne) continue;
        if (driver[o] != kNoGate && driver[o] >= g) return std::unexpected(BuildFault::InvalidGate);
      }
    }

    // Levelised order: by level, then kind, then netlist order.
    std::vector<std::uint32_t> order(n);
    {
      constexpr std::uint32_t kinds = static_cast<std::uint32_t>(GateKind::Mux) + 1;
      std::vector<std::uint32_t> start(static_cast<std::size_t>(top_level + 1) * kinds + 1, 0);
      auto key = [&](std::uint32_t g) { return level[g] * kinds + static_cast<std::uint32_t>(gates[g].kind); };
      for (std::uint32_t g = 0; g < n; ++g) ++start[key(g) + 1];
      for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
      for (std::uint32_t g = 0; g < n; ++g) order[start[key(g)]++] = g;
    }

    // Slots: undriven nets in net order, the two constants, then the cells.
    p.slot_of_net_.assign(nets, 0);
    p.net_of_slot_.reserve(static_cast<std::size_t>(nets) + 2);
    for (std::uint32_t net = 0; net < nets; ++net) {
      if (driver[net] != kNoGate) continue;
      p.slot_of_net_[net] = static_cast<std::uint32_t>(p.net_of_slot_.size());
      p.net_of_slot_.push_back(net);
    }
    p.zero_slot_ = static_cast<std::uint32_t>(p.net_of_slot_.size());
    p.net_of_slot_.push_back(kConstZero);
    p.net_of_slot_.push_back(kConstOne);
    const std::uint32_t first_cell = p.zero_slot_ + 2;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t net = gates[order[k]].output;
      p.slot_of_net_[net] = first_cell + k;
      p.net_of_slot_.push_back(net);
    }

    p.op_a_.resize(n);
    p.op_b_.resize(n);
    p.op_c_.resize(n);
    std::vector<std::uint32_t> block_of(n);
    for (std::uint32_t k = 0; k < n; ++k) {
      const Gate& gate = gates[order[k]];
      // Unused operands read the constant 0, which never changes.
      const unsigned used = operand_count(gate.kind);
      p.op_a_[k] = p.slot_of(gate.a);
      p.op_b_[k] = used >= 2 ? p.slot_of(gate.b) : p.zero_slot_;
      p.op_c_[k] = used >= 3 ? p.slot_of(gate.c) : p.zero_slot_;
      if (k == 0 || gate.kind != p.blocks_.back().kind || k - p.blocks_.back().begin >= kBlockCells) {
        p.blocks_.push_back({k, k, 0, 0, gate.kind});
      }
      p.blocks_.back().end = k + 1;
      block_of[k] = static_cast<std::uint32_t>(p.blocks_.size() - 1);
    }

    // Who reads what: a block's readers are the other blocks with a cell
    // that reads one of its outputs; a source slot's, the blocks reading it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> from_blocks;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> from_sources;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t ops[3] = {p.op_a_[k], p.op_b_[k], p.op_c_[k]};
      for (const std::uint32_t o : ops) {
        if (o >= first_cell) {
          const std::uint32_t producer = block_of[o - first_cell];
          if (producer != block_of[k]) from_blocks.emplace_back(producer, block_of[k]);
        } else if (o < p.zero_slot_) {
          from_sources.emplace_back(o, block_of[k]);
        }
      }
    }
    std::vector<std::uint32_t> block_begins;
    group_pairs(from_blocks, static_cast<std::uint32_t>(p.blocks_.size()), block_begins, p.readers_);
    for (std::size_t b = 0; b < p.blocks_.size(); ++b) {
      p.blocks_[b].readers_begin = block_begins[b];
      p.blocks_[b].readers_end = block_begins[b + 1];
    }
    group_pairs(from_sources, p.zero_slot_, p.source_readers_begin_, p.readers_);
    return p;
  } catch (const std::bad_alloc&) {
    return std::unexpected(BuildFault::Allocation);
  } catch (const std::length_error&) {
    return std::unexpected(BuildFault::Allocation);
  }
}

std::expected<Activity, BuildFault> LevelisedNetlist::activity() const {
  try {
    Activity a;
    a.dirty.assign((blocks_.size() + 63) / 64, 0);
    return a;
  } catch (const std::bad_alloc&) {
    return std::unexpected(BuildFault::Allocation);
  } catch (const std::length_error&) {
    return std::unexpected(BuildFault::Allocation);
  }
}

void LevelisedNetlist::mark_all(Activity& activity) const {
  std::fill(activity.dirty.begin(), activity.dirty.end(), ~std::uint64_t{0});
  if (const std::size_t tail = blocks_.size() % 64; tail != 0 && !activity.dirty.empty()) {
    activity.dirty.back() = (std::uint64_t{1} << tail) - 1;
  }
}

template <Logic L>
void LevelisedNetlist::settle_as(std::uint8_t* values, Activity& activity) const {
  const std::uint32_t* const a = op_a_.data();
  const std::uint32_t* const b = op_b_.data();
  const std::uint32_t* const c = op_c_.data();
  std::uint8_t* const out = values + zero_slot_ + 2;
  const std::uint8_t* const s = values;
  std::uint64_t* const dirty = activity.dirty.data();
  const std::size_t words = activity.dirty.size();
  for (std::size_t w = 0; w < words; ++w) {
    // Blocks only mark blocks further on, so this word is re-read until it
    // has no dirty block left.
    while (const std::uint64_t bits = dirty[w]) {
      dirty[w] = bits & (bits - 1);
      const Block& blk = blocks_[(w << 6) | static_cast<std::size_t>(__builtin_ctzll(bits))];
      const std::uint32_t end = blk.end;
      std::uint8_t diff = 0;
      // One loop per kind, so the cells of a block run without a branch.
      auto run = [&](auto f) {
        for (std::uint32_t k = blk.begin; k < end; ++k) {
          const std::uint8_t v = f(k);
          diff |= static_cast<std::uint8_t>(v ^ out[k]);
          out[k] = v;
        }
      };
      if constexpr (L == Logic::TwoState) {
        switch (blk.kind) {
          case GateKind::Buf: run([&](std::uint32_t k) { return s[a[k]]; }); break;
          case GateKind::Not: run([&](std::uint32_t k) { return static_cast<std::uint8_t>(s[a[k]] ^ 1U); }); break;
          case GateKind::And: run([&](std::uint32_t k) { return static_cast<std::uint8_t>(s[a[k]] & s[b[k]]); }); break;
          case GateKind::Or: run([&](std::uint32_t k) { return static_cast<std::uint8_t>(s[a[k]] | s[b[k]]); }); break;
          case GateKind::Xor: run([&](std::uint32_t k) { return static_cast<std::uint8_t>(s[a[k]] ^ s[b[k]]); }); break;
          case GateKind::Mux:
            run([&](std::uint32_t k) {
              const auto m = static_cast<std::uint8_t>(0U - s[a[k]]);
              return static_cast<std::uint8_t>((s[b[k]] & ~m) | (s[c[k]] & m));
            });
            break;
        }
      } else {
        switch (blk.kind) {
          case GateKind::Buf: run([&](std::uint32_t k) { return s[a[k]]; }); break;
          case GateKind::Not: run([&](std::uint32_t k) { return kFourNot[s[a[k]]]; }); break;
          case GateKind::And: run([&](std::uint32_t k) { return kFourAnd[(s[a[k]] << 2) | s[b[k]]]; }); break;
          case GateKind::Or: run([&](std::uint32_t k) { return kFourOr[(s[a[k]] << 2) | s[b[k]]]; }); break;
          case GateKind::Xor: run([&](std::uint32_t k) { return kFourXor[(s[a[k]] << 2) | s[b[k]]]; }); break;
          case GateKind::Mux:
            run([&](std::uint32_t k) { return kFourMux[(s[a[k]] << 4) | (s[b[k]] << 2) | s[c[k]]]; });
            break;
        }
      }
      if (diff != 0) mark(activity, blk.readers_begin, blk.readers_end);
    }
  }
}

void LevelisedNetlist::settle(Logic logic, std::uint8_t* values, Activity& activity) const {
  if (logic == Logic::TwoState) {
    settle_as<Logic::TwoState>(values, activity);
  } else {
    settle_as<Logic::FourState>(values, activity);
  }
}

}  // namespace quor_rtl_engine::gate_eval
