#pragma once
// Two-state event-step simulation of a gate-level logic netlist: one byte per
// bit in a flat net state, combinational cells settled in levelised order
// over the fan-out of what changed (validation guarantees every cell reads
// only earlier drivers), and positive-edge registers whose asynchronous
// reset dominates the clock.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/gate_eval/levelised_netlist.hpp"

namespace quor_rtl_engine::event_sim {

inline constexpr std::string_view kTraceReportSchema = "rtl-event-step-trace-report-0";
inline constexpr std::string_view kImplementationId = "rtl-engine-event-step-r1";
inline constexpr std::string_view kSemanticsId = "two-state-discrete-input-event-step-async-reset-dominant-v1";

inline constexpr std::uint64_t kMaxNets = 1000000;
inline constexpr std::uint64_t kMaxCells = 1000000;
inline constexpr std::uint64_t kMaxPortBits = 1000000;
inline constexpr std::uint64_t kMaxTraceSteps = 65536;
inline constexpr std::uint64_t kMaxTraceStoredBits = 268435456;

// One byte per bit, always 0 or 1.
using BitVector = std::vector<std::uint8_t>;

struct EventSimError {
  enum class Kind : std::uint8_t {
    UnsupportedSchema,
    InvalidNetlist,
    LimitExceeded,
    ArithmeticOverflow,
    InputWidthMismatch,
    RegisterWidthMismatch,
    AllocationFailed,
    EmptyTrace,
    TraceStepLimit,
    TraceStoredBitLimit,
    TraceSampleWidthMismatch,
  };
  Kind kind = Kind::EmptyTrace;
  std::string text;  // schema, validation message, or the label of the quantity
  std::uint64_t given = 0;
  std::uint64_t expected = 0;
  std::uint64_t index = 0;

  std::string message() const;
  bool operator==(const EventSimError&) const = default;
};

template <class T>
using EventSimResult = std::expected<T, EventSimError>;

// The combinational cells are held as a levelised netlist (see
// gate_eval/levelised_netlist.hpp): the net state is in its slot order, and
// the layouts and sequential ops below name slots of it.
struct EventSimSequentialOp {
  std::uint32_t clock = 0;
  std::uint32_t d = 0;
  std::uint32_t output = 0;
  bool has_reset = false;
  std::uint32_t reset = 0;
  // The reset signal value that makes the reset active (1 for active high).
  std::uint8_t reset_active_level = 1;
  std::uint8_t reset_value = 0;
};

class EventSimState;
struct EventSimTraceReport;

class EventSimProgram {
 public:
  [[nodiscard]] static EventSimResult<EventSimProgram> compile(const quor_eda_artifacts::LogicNetlist& netlist);
  // The same for a netlist of any schema: "logic-netlist-0" and "-1" hold
  // only cell kinds that "logic-netlist-2" admits too. Synthesis labels a
  // design with the lowest schema that fits it, so this is the entry for
  // netlists that come straight from synthesis.
  [[nodiscard]] static EventSimResult<EventSimProgram> compile_any_schema(
      const quor_eda_artifacts::LogicNetlist& netlist);

  [[nodiscard]] EventSimResult<EventSimState> initialize(const BitVector& initial_inputs,
                                                         const BitVector& initial_registers) const;
  [[nodiscard]] EventSimResult<EventSimTraceReport> trace(const BitVector& initial_inputs,
                                                          const BitVector& initial_registers,
                                                          const std::vector<BitVector>& samples) const;

  std::uint64_t input_bit_count() const { return input_layout.size(); }
  std::uint64_t output_bit_count() const { return output_layout.size(); }
  std::uint64_t register_count() const { return sequential_program.size(); }

  std::uint64_t combinational_count() const { return combinational.cell_count(); }

  std::string netlist_content_sha256;
  std::vector<std::uint32_t> input_layout;   // net slot of every input bit
  std::vector<std::uint32_t> output_layout;  // slot of every output bit (constants use the constant slots)
  std::vector<std::uint32_t> register_layout;  // cell id of every register
  gate_eval::LevelisedNetlist combinational;
  std::vector<EventSimSequentialOp> sequential_program;
  std::uint64_t net_count = 0;
  // Whether the input bits (the register outputs) hold consecutive slots,
  // from the first one's on, so that a step moves them as one run.
  bool inputs_in_a_run = false;
  bool registers_in_a_run = false;
};

class EventSimState {
 public:
  // Applies one input sample; a failure leaves the state unchanged.
  [[nodiscard]] EventSimResult<void> step(const std::uint8_t* sample, std::uint64_t length);
  [[nodiscard]] EventSimResult<void> step(const BitVector& sample) { return step(sample.data(), sample.size()); }
  void refresh_observable_state();

  const EventSimProgram* program = nullptr;
  BitVector net_state;  // one entry per slot of the program's levelised netlist
  gate_eval::Activity activity;  // what the next settle has to evaluate
  BitVector clock_state;
  BitVector register_state;
  BitVector next_register_state;
  BitVector output_state;
};

struct EventSimTraceReport {
  std::string schema;
  std::string implementation_id;
  std::string semantics_id;
  std::string netlist_content_sha256;
  std::uint64_t step_count = 0;
  std::uint64_t input_bit_count = 0;
  std::uint64_t register_count = 0;
  std::uint64_t output_bit_count = 0;
  std::uint64_t stored_bit_count = 0;
  BitVector initial_inputs;
  BitVector initial_register_values;
  BitVector ordered_inputs;
  BitVector register_values_after;
  BitVector output_values_after;
  bool operator==(const EventSimTraceReport&) const = default;
};

// Settles the combinational cells: evaluates every cell in the fan-out of
// the sources written since the last settle (every cell after initialise),
// with the result of one pass over the cells in netlist order.
void evaluate_combinational(EventSimState& state);

// A zero-filled bit list, or AllocationFailed naming `label`.
[[nodiscard]] EventSimResult<BitVector> false_vec(std::uint64_t length, std::string_view label);

}  // namespace quor_rtl_engine::event_sim
