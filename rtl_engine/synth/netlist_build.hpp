#pragma once
// Turns resolved outputs, register bits and the node table into a logic
// netlist with deterministic nets, cells, names and schema.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/synth/lower_resolver.hpp"

namespace quor_rtl_engine::synth {

inline constexpr std::uint64_t kMaxLogicIds = 4294967296ull;  // ids must fit in 32 bits

// Net ids by (signal, bit) of a primary input and by (assignment, bit) of a
// register output, indexed directly: every cell operand is looked up here.
using MaterializedTable = std::vector<std::vector<std::optional<std::uint32_t>>>;

struct MaterializeMaps {
  MaterializedTable inputs;
  MaterializedTable registers;
  std::vector<std::optional<std::uint32_t>> nodes;
};

SynthResult<quor_eda_artifacts::LogicBit> materialized_bit(Value v, const MaterializeMaps& maps);

SynthResult<quor_eda_artifacts::LogicNetlist> materialize_netlist(const CheckedDesign& design,
                                                                  std::vector<OutputBits> outputs,
                                                                  const std::vector<RegisterBit>& registers,
                                                                  std::vector<NodeOp> nodes, std::string input_sha256);

}  // namespace quor_rtl_engine::synth
