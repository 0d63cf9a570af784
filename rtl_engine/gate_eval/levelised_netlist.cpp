#include "rtl_engine/gate_eval/levelised_netlist.hpp"

#include <algorithm>
#include <array>
#include <cstring>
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
                                                                    std::span<const Gate> gates,
                                                                    std::span<const std::uint32_t> leading) {
  // Bounded well below 2^32 / 6, so that slot numbers and group keys fit.
  if (net_count > kMaxGatesAndNets || gates.size() > kMaxGatesAndNets) {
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
    // Within each group of one level and kind, cells are then ordered for
    // their readers, from the top level down: first the cells that some
    // reader takes as operand a, in the order of those readers, then those
    // read as b, then as c. Readers that lie in a row then find their
    // operands in a row too, so that one load fetches eight of them.
    {
      // Readers of each gate: (reader gate, operand position).
      std::vector<std::uint32_t> reader_begin(static_cast<std::size_t>(n) + 1, 0);
      auto each_read = [&](auto&& f) {
        for (std::uint32_t g = 0; g < n; ++g) {
          const Gate& gate = gates[g];
          const std::uint32_t ops[3] = {gate.a, gate.b, gate.c};
          for (unsigned k = 0; k < operand_count(gate.kind); ++k) {
            if (ops[k] == kConstZero || ops[k] == kConstOne || driver[ops[k]] == kNoGate) continue;
            f(driver[ops[k]], g, k);
          }
        }
      };
      each_read([&](std::uint32_t producer, std::uint32_t, unsigned) { ++reader_begin[producer + 1]; });
      for (std::uint32_t g = 0; g < n; ++g) reader_begin[g + 1] += reader_begin[g];
      std::vector<std::pair<std::uint32_t, std::uint32_t>> readers(reader_begin[n]);
      {
        std::vector<std::uint32_t> fill(reader_begin.begin(), reader_begin.end() - 1);
        each_read([&](std::uint32_t producer, std::uint32_t reader, unsigned k) {
          readers[fill[producer]++] = {reader, k};
        });
      }
      std::vector<std::uint32_t> position(n);
      for (std::uint32_t k = 0; k < n; ++k) position[order[k]] = k;
      std::vector<std::uint64_t> rank(n);
      const auto none = static_cast<std::uint64_t>(3) * n;
      for (std::uint32_t end = n; end > 0;) {
        std::uint32_t first = end - 1;
        while (first > 0 && level[order[first - 1]] == level[order[end - 1]] &&
               gates[order[first - 1]].kind == gates[order[end - 1]].kind) {
          --first;
        }
        for (std::uint32_t k = first; k < end; ++k) {
          const std::uint32_t g = order[k];
          std::uint64_t best = none + k;
          for (std::uint32_t r = reader_begin[g]; r < reader_begin[g + 1]; ++r) {
            best = std::min<std::uint64_t>(best, static_cast<std::uint64_t>(readers[r].second) * n + position[readers[r].first]);
          }
          rank[g] = best;
        }
        std::stable_sort(order.begin() + first, order.begin() + end,
                         [&](std::uint32_t x, std::uint32_t y) { return rank[x] < rank[y]; });
        for (std::uint32_t k = first; k < end; ++k) position[order[k]] = k;
        end = first;
      }
    }

    // Slots: undriven nets (the leading ones first), the two constants, then
    // the cells.
    p.slot_of_net_.assign(nets, kNoGate);
    p.net_of_slot_.reserve(static_cast<std::size_t>(nets) + 2);
    auto place_source = [&](std::uint32_t net) {
      if (net >= nets || driver[net] != kNoGate || p.slot_of_net_[net] != kNoGate) return;
      p.slot_of_net_[net] = static_cast<std::uint32_t>(p.net_of_slot_.size());
      p.net_of_slot_.push_back(net);
    };
    for (const std::uint32_t net : leading) place_source(net);
    for (std::uint32_t net = 0; net < nets; ++net) place_source(net);
    p.zero_slot_ = static_cast<std::uint32_t>(p.net_of_slot_.size());
    p.net_of_slot_.push_back(kConstZero);
    p.net_of_slot_.push_back(kConstOne);
    const std::uint32_t first_cell = p.zero_slot_ + 2;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t net = gates[order[k]].output;
      p.slot_of_net_[net] = first_cell + k;
      p.net_of_slot_.push_back(net);
    }

    p.cell_count_ = n;
    p.op_a_.assign(static_cast<std::size_t>(n) + kWordCells, 0);
    p.op_b_.assign(static_cast<std::size_t>(n) + kWordCells, 0);
    p.op_c_.assign(static_cast<std::size_t>(n) + kWordCells, 0);
    for (std::uint32_t k = 0; k < n; ++k) {
      const Gate& gate = gates[order[k]];
      // Unused operands read the constant 0, which never changes.
      const unsigned used = operand_count(gate.kind);
      p.op_a_[k] = p.slot_of(gate.a);
      p.op_b_[k] = used >= 2 ? p.slot_of(gate.b) : p.zero_slot_;
      p.op_c_[k] = used >= 3 ? p.slot_of(gate.c) : p.zero_slot_;
    }
    // Blocks: each group of one level and kind is taken a word of cells at a
    // time from its start; the layout of each operand over a word is one of
    // consecutive slots (1), one slot (2) or scattered (0), and consecutive
    // words with the same layouts form a block.
    auto same_group = [&](std::uint32_t x, std::uint32_t y) {
      return level[order[x]] == level[order[y]] && gates[order[x]].kind == gates[order[y]].kind;
    };
    auto word_variant = [&](std::uint32_t first, std::uint32_t end) {
      const GateKind kind = gates[order[first]].kind;
      const unsigned used = operand_count(kind);
      auto layout = [&](const std::vector<std::uint32_t>& op, unsigned position) -> unsigned {
        if (position >= used) return 2;
        bool run = true;
        bool same = true;
        for (std::uint32_t x = first + 1; x < end; ++x) {
          run = run && op[x] == op[first] + (x - first);
          same = same && op[x] == op[first];
        }
        return same ? 2 : run ? 1 : 0;
      };
      return static_cast<std::uint8_t>(static_cast<unsigned>(kind) * 27 + layout(p.op_a_, 0) +
                                       3 * layout(p.op_b_, 1) + 9 * layout(p.op_c_, 2));
    };
    for (std::uint32_t group = 0; group < n;) {
      std::uint32_t group_end = group + 1;
      while (group_end < n && same_group(group, group_end)) ++group_end;
      for (std::uint32_t k = group; k < group_end;) {
        const std::uint32_t word_end = std::min(k + kWordCells, group_end);
        const std::uint8_t variant = word_variant(k, word_end);
        if (!p.blocks_.empty() && p.blocks_.back().end == k && p.blocks_.back().begin >= group &&
            p.blocks_.back().variant == variant && k - p.blocks_.back().begin < kBlockCells) {
          p.blocks_.back().end = word_end;
        } else {
          p.blocks_.push_back({k, word_end, variant});
        }
        k = word_end;
      }
      group = group_end;
    }
    // The blocks of one level are independent of each other, so they are
    // evaluated in order of their variant: one after another, blocks of one
    // variant then take the same branch. Segments follow that order.
    std::vector<std::uint32_t> block_of(n);
    for (std::size_t first = 0; first < p.blocks_.size();) {
      std::size_t end = first + 1;
      const std::uint32_t lv = level[order[p.blocks_[first].begin]];
      while (end < p.blocks_.size() && level[order[p.blocks_[end].begin]] == lv) ++end;
      std::stable_sort(p.blocks_.begin() + static_cast<std::ptrdiff_t>(first),
                       p.blocks_.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const Block& x, const Block& y) { return x.variant < y.variant; });
      std::uint32_t cells = kSegmentCells;
      for (std::size_t bi = first; bi < end; ++bi) {
        const Block& blk = p.blocks_[bi];
        if (cells >= kSegmentCells) {
          p.segments_.push_back({static_cast<std::uint32_t>(bi), static_cast<std::uint32_t>(bi), 0, 0});
          cells = 0;
        }
        cells += blk.end - blk.begin;
        p.segments_.back().end_block = static_cast<std::uint32_t>(bi + 1);
        for (std::uint32_t x = blk.begin; x < blk.end; ++x) {
          block_of[x] = static_cast<std::uint32_t>(p.segments_.size() - 1);
        }
      }
      first = end;
    }

    // Who reads what: a segment's readers are the other segments with a
    // cell that reads one of its outputs; a source slot's, the segments
    // reading it. (block_of holds each cell's segment.)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> from_blocks;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> from_sources;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t ops[3] = {p.op_a_[k], p.op_b_[k], p.op_c_[k]};
      for (const std::uint32_t o : ops) {
        if (o >= first_cell) {
          const std::uint32_t producer = block_of[o - first_cell];
          if (producer != block_of[k]) from_blocks.emplace_back(producer, block_of[k]);
        } else if (o < p.zero_slot_) {
          from_sources.emplace_back(o / kSourceGroup, block_of[k]);
        }
      }
    }
    std::vector<std::uint32_t> segment_begins;
    group_pairs(from_blocks, static_cast<std::uint32_t>(p.segments_.size()), segment_begins, p.readers_);
    for (std::size_t g = 0; g < p.segments_.size(); ++g) {
      p.segments_[g].readers_begin = segment_begins[g];
      p.segments_[g].readers_end = segment_begins[g + 1];
    }
    group_pairs(from_sources, (p.zero_slot_ + kSourceGroup - 1) / kSourceGroup, p.source_readers_begin_, p.readers_);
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
    // Whole words, so that a scan can skip eight clean blocks at a time.
    a.dirty.assign((segments_.size() + 7) / 8 * 8, 0);
    a.changed_sources.assign((zero_slot_ + kSourceGroup - 1) / kSourceGroup, 0);
    return a;
  } catch (const std::bad_alloc&) {
    return std::unexpected(BuildFault::Allocation);
  } catch (const std::length_error&) {
    return std::unexpected(BuildFault::Allocation);
  }
}

void LevelisedNetlist::write_sources(std::uint8_t* values, Activity& activity, std::uint32_t first,
                                     const std::uint8_t* source, std::uint32_t count) const {
  // Group by group: a group whose bytes differ is copied and marked.
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t slot = first + done;
    const std::uint32_t take = std::min(count - done, kSourceGroup - slot % kSourceGroup);
    if (std::memcmp(values + slot, source + done, take) != 0) {
      std::memcpy(values + slot, source + done, take);
      activity.changed_sources[slot / kSourceGroup] = 1;
    }
    done += take;
  }
}

void LevelisedNetlist::mark_all(Activity& activity) const {
  std::fill(activity.dirty.begin(), activity.dirty.begin() + static_cast<std::ptrdiff_t>(segments_.size()), 1);
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

std::uint64_t load_word(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
void store_word(std::uint8_t* p, std::uint64_t w) { std::memcpy(p, &w, 8); }

// The values of eight operands, one byte each: one load when they are the
// consecutive slots from slot[0] on, one byte copied eight times when they
// are all one slot, else one byte per operand.
template <unsigned Layout>
std::uint64_t operands(const std::uint8_t* s, const std::uint32_t* slot) {
  if constexpr (Layout == 1) {
    return load_word(s + slot[0]);
  } else if constexpr (Layout == 2) {
    return s[slot[0]] * kOnes;
  } else {
    std::uint64_t w = 0;
    for (unsigned i = 0; i < kWordCells; ++i) w |= static_cast<std::uint64_t>(s[slot[i]]) << (8 * i);
    return w;
  }
}

// Each byte 0 or 1 becomes 0x00 or 0xFF (no carry crosses a byte).
constexpr std::uint64_t byte_mask(std::uint64_t bits) { return bits * 0xFF; }

// The kinds on words of eight values. Two-state bytes are 0 or 1; four-state
// bytes are 0, 1, X = 2 and Z = 3, bit 1 marking the unknown ones, so that
// Z on a logic input counts as X.
template <Logic L, GateKind K>
std::uint64_t apply(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  if constexpr (K == GateKind::Buf) {
    return a;
  } else if constexpr (L == Logic::TwoState) {
    if constexpr (K == GateKind::Not) return a ^ kOnes;
    if constexpr (K == GateKind::And) return a & b;
    if constexpr (K == GateKind::Or) return a | b;
    if constexpr (K == GateKind::Xor) return a ^ b;
    if constexpr (K == GateKind::Mux) {
      const std::uint64_t m = byte_mask(a);
      return (b & ~m) | (c & m);
    }
  } else {
    // Values are mostly known: with no X or Z among the operands the
    // two-state rule gives the same bytes, at a fraction of the work.
    constexpr std::uint64_t kUnknownBits = kOnes << 1;
    if (((a | b | c) & kUnknownBits) == 0) return apply<Logic::TwoState, K>(a, b, c);
    auto unknown = [](std::uint64_t v) { return (v >> 1) & kOnes; };
    auto zero = [](std::uint64_t v) { return ~(v | (v >> 1)) & kOnes; };
    auto one = [](std::uint64_t v) { return v & ~(v >> 1) & kOnes; };
    auto x_where = [](std::uint64_t decided) { return (~decided & kOnes) << 1; };
    if constexpr (K == GateKind::Not) {
      const std::uint64_t u = unknown(a);
      return (u << 1) | ((a ^ kOnes) & ~u & kOnes);
    }
    if constexpr (K == GateKind::And) {
      const std::uint64_t o = one(a) & one(b);
      return o | x_where(o | zero(a) | zero(b));
    }
    if constexpr (K == GateKind::Or) {
      const std::uint64_t o = one(a) | one(b);
      return o | x_where(o | (zero(a) & zero(b)));
    }
    if constexpr (K == GateKind::Xor) {
      const std::uint64_t known = ~(unknown(a) | unknown(b)) & kOnes;
      return (known & (a ^ b)) | x_where(known);
    }
    if constexpr (K == GateKind::Mux) {
      // Select 0 or 1 picks a data input; an unknown select keeps the data
      // where both agree (Z with Z, X with X) and gives X elsewhere.
      const std::uint64_t zs = zero(a);
      const std::uint64_t os = one(a);
      const std::uint64_t us = ~(zs | os) & kOnes;
      const std::uint64_t d = b ^ c;
      const std::uint64_t differ = (d | (d >> 1)) & kOnes;
      const std::uint64_t agreed = (byte_mask(differ ^ kOnes) & b) | (byte_mask(differ) & (kOnes << 1));
      return (byte_mask(zs) & b) | (byte_mask(os) & c) | (byte_mask(us) & agreed);
    }
  }
  return a;
}

// Evaluates the cells [begin, begin + n) of one block, a word at a time,
// and says whether any output changed. The last word keeps the bytes past
// the block as they were.
template <Logic L, GateKind K, unsigned RunA, unsigned RunB, unsigned RunC>
bool run_block(const std::uint8_t* s, std::uint8_t* out, const std::uint32_t* a, const std::uint32_t* b,
               const std::uint32_t* c, std::uint32_t n) {
  constexpr unsigned used = operand_count(K);
  std::uint64_t diff = 0;
  for (std::uint32_t j = 0; j < n; j += kWordCells) {
    const std::uint64_t va = operands<RunA>(s, a + j);
    const std::uint64_t vb = used >= 2 ? operands<RunB>(s, b + j) : 0;
    const std::uint64_t vc = used >= 3 ? operands<RunC>(s, c + j) : 0;
    std::uint64_t r = apply<L, K>(va, vb, vc);
    const std::uint64_t old = load_word(out + j);
    if (n - j < kWordCells) {
      const std::uint64_t keep = ~std::uint64_t{0} << (8 * (n - j));
      r = (r & ~keep) | (old & keep);
    }
    diff |= r ^ old;
    store_word(out + j, r);
  }
  return diff != 0;
}

using RunFn = bool (*)(const std::uint8_t*, std::uint8_t*, const std::uint32_t*, const std::uint32_t*,
                      const std::uint32_t*, std::uint32_t);

// Every variant of a logic: kind * 27 + the layouts of operands a, b, c.
constexpr std::size_t kVariantCount = 6 * 27;
template <Logic L, GateKind K, unsigned V>
constexpr void add_variant(std::array<RunFn, kVariantCount>& t) {
  t[static_cast<unsigned>(K) * 27 + V] = run_block<L, K, V % 3, V / 3 % 3, V / 9>;
  if constexpr (V + 1 < 27) add_variant<L, K, V + 1>(t);
}
template <Logic L>
constexpr std::array<RunFn, kVariantCount> variants() {
  std::array<RunFn, kVariantCount> t{};
  add_variant<L, GateKind::Buf, 0>(t);
  add_variant<L, GateKind::Not, 0>(t);
  add_variant<L, GateKind::And, 0>(t);
  add_variant<L, GateKind::Or, 0>(t);
  add_variant<L, GateKind::Xor, 0>(t);
  add_variant<L, GateKind::Mux, 0>(t);
  return t;
}
template <Logic L>
constexpr std::array<RunFn, kVariantCount> kVariants = variants<L>();

}  // namespace

template <Logic L>
void LevelisedNetlist::settle_as(std::uint8_t* values, Activity& activity) const {
  std::uint8_t* const cells_out = values + zero_slot_ + 2;
  const std::uint8_t* const s = values;
  std::uint8_t* const dirty = activity.dirty.data();
  for (std::size_t g = 0; g < activity.changed_sources.size(); ++g) {
    if (activity.changed_sources[g] == 0) continue;
    activity.changed_sources[g] = 0;
    mark(activity, source_readers_begin_[g], source_readers_begin_[g + 1]);
  }
  const std::size_t count = segments_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Eight clean segments at a time; segments only mark segments further
    // on, so one forward scan sees every segment that becomes dirty.
    if (i % 8 == 0 && load_word(dirty + i) == 0) {
      i += 7;
      continue;
    }
    if (dirty[i] == 0) continue;
    dirty[i] = 0;
    const Segment& seg = segments_[i];
    bool changed = false;
    for (std::uint32_t bi = seg.first_block; bi < seg.end_block; ++bi) {
      const Block& blk = blocks_[bi];
      const std::uint32_t n = blk.end - blk.begin;
      const std::uint32_t* const a = op_a_.data() + blk.begin;
      const std::uint32_t* const b = op_b_.data() + blk.begin;
      const std::uint32_t* const c = op_c_.data() + blk.begin;
      changed |= kVariants<L>[blk.variant](s, cells_out + blk.begin, a, b, c, n);
    }
    if (changed) mark(activity, seg.readers_begin, seg.readers_end);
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
