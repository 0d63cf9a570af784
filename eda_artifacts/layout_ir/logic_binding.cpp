// The binding of a layout to its logic netlist: the input_logic block and
// the proof that every net's endpoints are those the netlist implies.
#include <algorithm>

#include "base/num/checked.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"

namespace quor_eda_artifacts::layout_ir {

LayoutIrResult<LogicNetlistBindingV0> LogicNetlistBindingV0::from_logic_netlist(const LogicNetlist& netlist) {
  if (netlist.nets.size() > limits::kNetCount) {
    return std::unexpected(LayoutIrError::limit_exceeded("input_logic.nets", netlist.nets.size(), limits::kNetCount));
  }
  if (netlist.cells.size() > limits::kCellCount) {
    return std::unexpected(
        LayoutIrError::limit_exceeded("input_logic.cells", netlist.cells.size(), limits::kCellCount));
  }
  std::uint64_t total = 0;
  for (const auto& port : netlist.ports) {
    const std::uint64_t bits = port.bits_lsb0.size();
    if (bits > limits::kPortBits) {
      return std::unexpected(LayoutIrError::limit_exceeded("input_logic.port_bits", bits, limits::kPortBits));
    }
    total += bits;  // at most 2^16 per port after the test above: no wrap before the limit fires
    if (total > limits::kPortBitsTotal) {
      return std::unexpected(
          LayoutIrError::limit_exceeded("input_logic.port_bits_total", total, limits::kPortBitsTotal));
    }
  }
  if (auto v = netlist.validate(); !v) return std::unexpected(LayoutIrError::input_logic_error(std::move(v.error())));
  LogicNetlistBindingV0 b;
  b.schema = netlist.schema;
  b.top = netlist.top;
  b.content_sha256 = netlist.content_sha256();
  b.net_count = static_cast<std::uint32_t>(netlist.nets.size());
  b.cell_count = static_cast<std::uint32_t>(netlist.cells.size());
  return b;
}

LayoutIrResult<void> push_expected_endpoint(std::vector<std::vector<LayoutEndpointV0>>& expected,
                                            std::uint64_t& count, std::uint32_t net, LayoutEndpointV0 endpoint) {
  if (count >= limits::kEndpoints) {
    return std::unexpected(LayoutIrError::limit_exceeded("endpoints", count + 1, limits::kEndpoints));
  }
  if (net >= expected.size()) return std::unexpected(LayoutIrError::invalid_logic_net(net));
  expected[net].push_back(std::move(endpoint));
  ++count;
  return {};
}

namespace {

// The input pins of a cell kind, in the order of its bits.
struct InputPins {
  std::array<LogicPinV0, 3> pins{};
  std::size_t count = 0;
};
InputPins input_pins(const LogicCellKind& kind) {
  using P = LogicPinV0;
  struct Visitor {
    InputPins operator()(const logic_cell::Buf&) const { return {{P::A}, 1}; }
    InputPins operator()(const logic_cell::Not&) const { return {{P::A}, 1}; }
    InputPins operator()(const logic_cell::And&) const { return {{P::A, P::B}, 2}; }
    InputPins operator()(const logic_cell::Or&) const { return {{P::A, P::B}, 2}; }
    InputPins operator()(const logic_cell::Xor&) const { return {{P::A, P::B}, 2}; }
    InputPins operator()(const logic_cell::Mux&) const { return {{P::Select, P::WhenFalse, P::WhenTrue}, 3}; }
    InputPins operator()(const logic_cell::DffPosedge&) const { return {{P::Clock, P::D}, 2}; }
    InputPins operator()(const logic_cell::DffPosedgeAsyncReset&) const { return {{P::Clock, P::D, P::Reset}, 3}; }
  };
  return std::visit(Visitor{}, kind);
}

}  // namespace

LayoutIrResult<void> LayoutIrV0::validate_logic_binding(const LogicNetlist& netlist) const {
  auto binding = LogicNetlistBindingV0::from_logic_netlist(netlist);
  if (!binding) return std::unexpected(std::move(binding.error()));
  if (!(input_logic == *binding)) return std::unexpected(LayoutIrError::input_logic_mismatch());

  std::vector<std::vector<LayoutEndpointV0>> expected(netlist.nets.size());
  std::uint64_t count = 0;
  for (const auto& port : netlist.ports) {
    for (std::size_t i = 0; i < port.bits_lsb0.size(); ++i) {
      auto net = net_of(port.bits_lsb0[i]);
      if (!net) continue;
      auto r = push_expected_endpoint(expected, count, *net, top_port_endpoint(port.name, static_cast<std::uint32_t>(i)));
      if (!r) return r;
    }
  }
  for (const auto& cell : netlist.cells) {
    auto r = push_expected_endpoint(expected, count, cell.output, instance_pin_endpoint(cell.id, LogicPinV0::Output));
    if (!r) return r;
    const auto bits = input_bits(cell.kind);
    const auto pins = input_pins(cell.kind);
    for (std::size_t k = 0; k < pins.count; ++k) {
      auto net = bits[k] ? net_of(*bits[k]) : std::nullopt;
      if (!net) continue;
      r = push_expected_endpoint(expected, count, *net, instance_pin_endpoint(cell.id, pins.pins[k]));
      if (!r) return r;
    }
  }
  for (std::size_t k = 0; k < expected.size(); ++k) {
    auto& want = expected[k];
    std::stable_sort(want.begin(), want.end(), endpoint_less);
    const auto net_id = static_cast<std::uint32_t>(k);
    if (k >= nets.size() || nets[k].endpoints != want) {
      return std::unexpected(LayoutIrError::net_endpoint_mismatch(net_id));
    }
  }
  return {};
}

}  // namespace quor_eda_artifacts::layout_ir
