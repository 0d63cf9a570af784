#pragma once
// One simulate v2 run: prepare, evaluate the compiled netlist over 0, 1, X
// and Z at every planned time with all registers of one time committing
// together, then assemble and validate the receipt.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rtl_engine/gate_eval/levelised_netlist.hpp"
#include "rtl_engine/simulation_v2/documents.hpp"
#include "rtl_engine/simulation_v2/prepare.hpp"

namespace quor_rtl_engine::simulation_v2 {

// The program as the run evaluates it: its combinational cells as a
// levelised netlist (see gate_eval/levelised_netlist.hpp), and the input,
// output and register operands as slots of it.
struct FourStateLayoutV2 {
  struct Register {
    std::uint32_t clock = 0;
    std::uint32_t d = 0;
    std::uint32_t output = 0;
    bool has_reset = false;
    std::uint32_t reset = 0;
    RtlLogicValueV2 asserted = RtlLogicValueV2::One;  // the reset level that asserts it
    RtlLogicValueV2 value = RtlLogicValueV2::Zero;
  };
  gate_eval::LevelisedNetlist cells;
  std::vector<std::uint32_t> input_slots;
  std::vector<std::uint32_t> output_slots;
  std::vector<Register> registers;
  // Whether the input bits (the register outputs) hold consecutive slots,
  // so that a time moves them as one run.
  bool inputs_in_a_run = false;
  bool registers_in_a_run = false;

  static SimResult<FourStateLayoutV2> compile(const FourStateProgramV2& program);
};

struct FourStateStateV2 {
  ValueList net_values;  // one per slot of the layout's levelised netlist
  ValueList clock_state;
  ValueList register_state;
  ValueList next_register_state;
  ValueList output_state;
  const FourStateLayoutV2* layout = nullptr;
  gate_eval::Activity activity;  // what the next settle has to evaluate

  void refresh();
};

// What a run hands to the receipt assembly.
struct RunOutputsV2 {
  std::vector<RtlSimulationTraceSampleV2> samples;
  NamedValueLists initial_inputs;
  NamedValues initial_register_values;
  NamedValueLists initial_outputs;
  std::map<std::string, std::uint64_t> per_clock_rising;
};

// One settle pass over the cells in program order, over values indexed by
// net: the plain form of what a run does, kept as its reference.
void evaluate_combinational(ValueList& nets, const std::vector<FourStateCellV2>& cells);

// Initialisation of a run: the state after the initial frame and register
// values, settled and refreshed, with the clock state taken.
SimResult<FourStateStateV2> initial_state(const PreparedSimulationV2& prepared, const FourStateLayoutV2& layout);
// One plan time after its events are in `frame`: inputs, settle, the
// register rule, commit, settle, refresh. Each settle evaluates only the
// fan-out of what changed.
void advance(FourStateStateV2& state, const ValueList& frame);

// Every plan time of a prepared run, without the receipt.
SimResult<RunOutputsV2> run_prepared(const PreparedSimulationV2& prepared);
SimResult<RtlSimulationReceiptV2> assemble_receipt(const PreparedSimulationV2& prepared, RunOutputsV2 run);
SimResult<RtlSimulationReceiptV2> execute(RtlSimulationRequestV2 request);

}  // namespace quor_rtl_engine::simulation_v2
