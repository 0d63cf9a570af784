#pragma once
// Combinational cells of a gate netlist laid out for fast repeated settling,
// shared by the two-state and the four-state simulators.
//
// Every value is one byte in a flat slot array. The slots are the nets that
// no combinational cell drives (input bits, register outputs, undriven nets),
// then the constants 0 and 1, then one slot per combinational cell in
// levelised order, so that a cell's output slot is implicit and the outputs
// of one level are written one after another.
//
// Cells are sorted by level and, within a level, by kind; within each such
// group they are ordered for their readers, so that readers lying in a row
// find their operands in a row. Groups are cut into blocks of at most
// kBlockCells cells. A block is evaluated eight cells at a time,
// bit-parallel: the eight values of one operand position are one 64-bit
// word (one load where the operands are consecutive slots, as synthesised
// datapaths mostly are, one byte repeated where they are one slot, else
// gathered byte by byte), the eight results come from a few word operations
// without any branch on the kind or on the values, and are stored as one
// word. Blocks are cut so that such runs fill whole blocks where they can.
//
// Settling visits only dirty segments (runs of blocks of one level), in
// order: a source that changes marks the segments that read it, and a
// segment whose outputs change marks the segments that read them, which
// always lie further on. So a settle evaluates the fan-out cone of the
// changed nets, each cell of it at most once, and a settle with nothing
// changed costs nothing. The result is the one a full pass over the cells
// in netlist order gives, because every cell whose operands changed is
// evaluated after all of its operands.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace quor_rtl_engine::gate_eval {

enum class GateKind : std::uint8_t { Buf, Not, And, Or, Xor, Mux };

// Operand codes of a gate as given to `build`: a net id, or one of these.
inline constexpr std::uint32_t kConstZero = 0xFFFFFFFEu;
inline constexpr std::uint32_t kConstOne = 0xFFFFFFFFu;

// One combinational cell in netlist terms. Operands a kind does not use are
// ignored (use kConstZero). Mux: a = select, b = when_false, c = when_true.
struct Gate {
  GateKind kind = GateKind::Buf;
  std::uint32_t a = kConstZero;
  std::uint32_t b = kConstZero;
  std::uint32_t c = kConstZero;
  std::uint32_t output = 0;  // net id
};

// How the two simulators compute a cell: bytes 0 and 1 only, or the
// four-state codes 0, 1, X (2) and Z (3).
enum class Logic : std::uint8_t { TwoState, FourState };

inline constexpr std::uint32_t kBlockCells = 256;
inline constexpr std::uint64_t kMaxGatesAndNets = std::uint64_t{1} << 28;
inline constexpr std::uint32_t kWordCells = 8;  // cells evaluated together, one byte each in a word

enum class BuildFault : std::uint8_t { Allocation, InvalidGate };

// The dirty segments of one state, one byte per segment (plain stores mark
// a segment, with no read-modify-write chain through shared words).
struct Activity {
  std::vector<std::uint8_t> dirty;
  // Source slots written with a new value since the last settle, by group
  // of kSourceGroup consecutive slots: settling marks the readers of each
  // such group first, so that many changed sources mark each reader once.
  std::vector<std::uint8_t> changed_sources;
};

inline constexpr std::uint32_t kSourceGroup = 64;

class LevelisedNetlist {
 public:
  // `gates` in an order where every gate reads only nets that no gate drives
  // or that earlier gates drive, each net driven at most once, every net id
  // below `net_count`; at most kMaxGatesAndNets nets and gates. The undriven nets in
  // `leading` take the first slots in that order (say the input bits, then
  // the register outputs, so that those are runs of slots); the other
  // undriven nets follow in net order.
  [[nodiscard]] static std::expected<LevelisedNetlist, BuildFault> build(
      std::uint64_t net_count, std::span<const Gate> gates, std::span<const std::uint32_t> leading = {});

  std::uint32_t slot_of_net(std::uint32_t net) const { return slot_of_net_[net]; }
  // The slot of an operand code (net id or constant).
  std::uint32_t slot_of(std::uint32_t operand) const {
    if (operand == kConstZero) return zero_slot_;
    if (operand == kConstOne) return zero_slot_ + 1;
    return slot_of_net_[operand];
  }
  std::uint32_t zero_slot() const { return zero_slot_; }
  std::uint32_t one_slot() const { return zero_slot_ + 1; }
  std::uint64_t slot_count() const { return static_cast<std::uint64_t>(zero_slot_) + 2 + cell_count(); }
  // The length of a value array: the slots and a few bytes past them, which
  // settling reads a word at a time but never changes.
  std::uint64_t state_size() const { return slot_count() + kStatePadding; }
  static constexpr std::uint64_t kStatePadding = 8;
  std::uint64_t cell_count() const { return cell_count_; }
  std::uint64_t block_count() const { return blocks_.size(); }
  std::uint64_t segment_count() const { return segments_.size(); }
  // The net each slot holds, for slots below zero_slot() and from
  // one_slot() + 1 on; the constants hold no net.
  std::uint32_t net_of_slot(std::uint32_t slot) const { return net_of_slot_[slot]; }

  // A fresh activity with nothing dirty.
  [[nodiscard]] std::expected<Activity, BuildFault> activity() const;
  // Marks every segment dirty: the next settle evaluates every cell.
  void mark_all(Activity& activity) const;

  // Writes `value` to a source slot (below zero_slot()); when it changes,
  // the segments that read the slot become dirty.
  void write_source(std::uint8_t* values, Activity& activity, std::uint32_t slot, std::uint8_t value) const {
    if (values[slot] == value) return;
    values[slot] = value;
    activity.changed_sources[slot / kSourceGroup] = 1;
  }

  // The same for `count` consecutive source slots from `first` on.
  void write_sources(std::uint8_t* values, Activity& activity, std::uint32_t first, const std::uint8_t* source,
                     std::uint32_t count) const;

  // Evaluates the dirty segments in order until none is left. `values` holds
  // state_size() bytes.
  void settle(Logic logic, std::uint8_t* values, Activity& activity) const;

 private:
  struct Block {
    std::uint32_t begin = 0;  // cell index
    std::uint32_t end = 0;
    // The kind times 27, plus the layout of operands a, b and c (times 1, 3
    // and 9): 0 scattered, 1 consecutive slots, 2 one slot for all cells.
    // Operands the kind does not read count as one slot.
    std::uint8_t variant = 0;
  };
  // The unit of activity: consecutive blocks of one level, at least
  // kSegmentCells cells unless the level ends first. Coarser than blocks,
  // so that a change marks few readers.
  struct Segment {
    std::uint32_t first_block = 0;
    std::uint32_t end_block = 0;
    std::uint32_t readers_begin = 0;  // into readers_
    std::uint32_t readers_end = 0;
  };
  static constexpr std::uint32_t kSegmentCells = 128;

  void mark(Activity& activity, std::uint32_t begin, std::uint32_t end) const {
    std::uint8_t* dirty = activity.dirty.data();
    for (std::uint32_t k = begin; k < end; ++k) dirty[readers_[k]] = 1;
  }
  template <Logic L>
  void settle_as(std::uint8_t* values, Activity& activity) const;

  std::uint32_t zero_slot_ = 0;  // also the number of source slots
  std::uint32_t cell_count_ = 0;
  std::vector<std::uint32_t> slot_of_net_;
  std::vector<std::uint32_t> net_of_slot_;
  // Operand slots of cell k; cell k writes slot first_cell_slot() + k.
  // Each list has kWordCells entries of padding (slot 0) past the cells, as
  // the last word of a block reads eight operands even when it has fewer.
  std::vector<std::uint32_t> op_a_;
  std::vector<std::uint32_t> op_b_;
  std::vector<std::uint32_t> op_c_;
  std::vector<Block> blocks_;
  std::vector<Segment> segments_;
  // Segment lists: the readers of each segment's outputs, then of each
  // group of source slots (source_readers_begin_ has one entry per group
  // and one more, into readers_).
  std::vector<std::uint32_t> readers_;
  std::vector<std::uint32_t> source_readers_begin_;
};

}  // namespace quor_rtl_engine::gate_eval
