#pragma once
// One simulate v2 run: prepare, evaluate the compiled netlist over 0, 1, X
// and Z at every planned time with all registers of one time committing
// together, then assemble and validate the receipt.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rtl_engine/simulation_v2/documents.hpp"
#include "rtl_engine/simulation_v2/prepare.hpp"

namespace quor_rtl_engine::simulation_v2 {

struct FourStateStateV2 {
  ValueList net_values;
  ValueList clock_state;
  ValueList register_state;
  ValueList next_register_state;
  ValueList output_state;
  const FourStateProgramV2* program = nullptr;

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

// One settle pass over the cells in program order.
void evaluate_combinational(ValueList& nets, const std::vector<FourStateCellV2>& cells);

// Every plan time of a prepared run, without the receipt.
SimResult<RunOutputsV2> run_prepared(const PreparedSimulationV2& prepared);
SimResult<RtlSimulationReceiptV2> assemble_receipt(const PreparedSimulationV2& prepared, RunOutputsV2 run);
SimResult<RtlSimulationReceiptV2> execute(RtlSimulationRequestV2 request);

}  // namespace quor_rtl_engine::simulation_v2
