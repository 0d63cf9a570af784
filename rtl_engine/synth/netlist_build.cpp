#include "rtl_engine/synth/netlist_build.hpp"

#include "rtl_engine/synth/detail/try.hpp"

namespace quor_rtl_engine::synth {

namespace la = quor_eda_artifacts;

namespace {
std::unexpected<SynthError> fail(std::string message) {
  return std::unexpected(SynthError::netlist_validation(std::move(message)));
}

std::optional<std::uint32_t> lookup(const MaterializedTable& table, std::uint64_t a, std::uint64_t b) {
  if (a >= table.size() || b >= table[a].size()) return std::nullopt;
  return table[a][b];
}

// Records the first net made for a key, as a map emplace would.
void record(MaterializedTable& table, std::uint64_t a, std::uint64_t b, std::uint32_t id) {
  if (a >= table.size()) table.resize(a + 1);
  auto& row = table[a];
  if (b >= row.size()) row.resize(b + 1);
  if (!row[b]) row[b] = id;
}

}  // namespace

SynthResult<la::LogicBit> materialized_bit(Value v, const MaterializeMaps& maps) {
  switch (v.kind) {
    case Value::Kind::Zero: return la::logic_zero();
    case Value::Kind::One: return la::logic_one();
    case Value::Kind::Input: {
      auto id = lookup(maps.inputs, v.a, v.b);
      if (!id) return fail("missing materialized primary input");
      return la::logic_net(*id);
    }
    case Value::Kind::Register: {
      auto id = lookup(maps.registers, v.a, v.b);
      if (!id) return fail("missing materialized register output");
      return la::logic_net(*id);
    }
    case Value::Kind::Node:
      if (v.a >= maps.nodes.size() || !maps.nodes[v.a]) return fail("node materialization order violated");
      return la::logic_net(*maps.nodes[v.a]);
  }
  return fail("node materialization order violated");
}

SynthResult<la::LogicNetlist> materialize_netlist(const CheckedDesign& design, std::vector<OutputBits> outputs,
                                                  const std::vector<RegisterBit>& registers, std::vector<NodeOp> nodes,
                                                  std::string input_sha256) {
  std::vector<bool> reachable(nodes.size(), false);
  std::vector<Value> work;
  for (const auto& o : outputs) work.insert(work.end(), o.bits.begin(), o.bits.end());
  for (const auto& r : registers) work.push_back(r.next);
  while (!work.empty()) {
    Value v = work.back();
    work.pop_back();
    if (!v.is_node() || reachable[v.a]) continue;
    reachable[v.a] = true;
    const NodeOp& op = nodes[v.a];
    work.push_back(op.a);
    if (op.kind != NodeOp::Kind::Not) work.push_back(op.b);
    if (op.kind == NodeOp::Kind::Mux) work.push_back(op.c);
  }

  la::LogicNetlist n;
  MaterializeMaps maps;
  maps.nodes.resize(nodes.size());
  auto add_net = [&](std::optional<std::string> name) -> SynthResult<std::uint32_t> {
    if (n.nets.size() >= kMaxLogicIds) return fail("logic net count exceeds u32 ID space");
    auto id = static_cast<std::uint32_t>(n.nets.size());
    n.nets.push_back({id, std::move(name)});
    return id;
  };
  auto next_cell = [&]() -> SynthResult<std::uint32_t> {
    if (n.cells.size() >= kMaxLogicIds) return fail("logic cell count exceeds u32 ID space");
    return static_cast<std::uint32_t>(n.cells.size());
  };

  std::vector<la::LogicPort> inputs;
  for (const auto& p : design.module.ports) {
    if (p.direction != PortDirection::Input) continue;
    auto sit = design.signal_index.find(p.name);
    if (sit == design.signal_index.end()) return fail("missing materialized primary input");
    la::LogicPort port{p.name, la::LogicPortDirection::Input, {}};
    for (std::uint64_t i = 0; i < p.width; ++i) {
      SYNTH_TRY(id, add_net(p.width == 1 ? p.name : p.name + "[" + std::to_string(i) + "]"));
      record(maps.inputs, sit->second, i, id);
      port.bits_lsb0.push_back(la::logic_net(id));
    }
    inputs.push_back(std::move(port));
  }
  for (const auto& r : registers) {
    const SignalDecl& s = design.module.signals[r.target_signal];
    SYNTH_TRY(id, add_net(s.width == 1 ? s.name : s.name + "[" + std::to_string(r.target_bit) + "]"));
    record(maps.registers, r.q.a, r.q.b, id);
  }
  for (std::uint64_t i = 0; i < nodes.size(); ++i) {
    if (!reachable[i]) continue;
    SYNTH_TRY(id, add_net(std::nullopt));
    maps.nodes[i] = id;
  }
  for (const auto& r : registers) {
    SYNTH_TRY(q, materialized_bit(r.q, maps));
    SYNTH_TRY(id, next_cell());
    SYNTH_TRY(clock, materialized_bit(r.clock, maps));
    SYNTH_TRY(d, materialized_bit(r.next, maps));
    la::LogicCell cell;
    cell.id = id;
    cell.output = *la::net_of(q);
    if (r.reset) {
      SYNTH_TRY(reset, materialized_bit(*r.reset, maps));
      cell.name = "dff_posedge_async_reset_" + std::to_string(id);
      cell.kind = la::logic_cell::DffPosedgeAsyncReset{
          clock, d, reset, r.reset_active_low ? la::AsyncResetPolarity::ActiveLow : la::AsyncResetPolarity::ActiveHigh,
          r.reset_value ? la::logic_one() : la::logic_zero()};
    } else {
      cell.name = "dff_posedge_" + std::to_string(id);
      cell.kind = la::logic_cell::DffPosedge{clock, d};
    }
    n.cells.push_back(std::move(cell));
  }
  for (std::uint64_t i = 0; i < nodes.size(); ++i) {
    if (!reachable[i]) continue;
    if (!maps.nodes[i]) return fail("reachable node has no net");
    const NodeOp& op = nodes[i];
    SYNTH_TRY(a, materialized_bit(op.a, maps));
    la::LogicCell cell;
    const char* text = "not";
    if (op.kind == NodeOp::Kind::Not) {
      cell.kind = la::logic_cell::Not{a};
    } else {
      SYNTH_TRY(b, materialized_bit(op.b, maps));
      switch (op.kind) {
        case NodeOp::Kind::And: cell.kind = la::logic_cell::And{a, b}; text = "and"; break;
        case NodeOp::Kind::Or: cell.kind = la::logic_cell::Or{a, b}; text = "or"; break;
        case NodeOp::Kind::Xor: cell.kind = la::logic_cell::Xor{a, b}; text = "xor"; break;
        case NodeOp::Kind::Mux: {
          SYNTH_TRY(c, materialized_bit(op.c, maps));
          cell.kind = la::logic_cell::Mux{a, b, c};
          text = "mux";
          break;
        }
        case NodeOp::Kind::Not: break;
      }
    }
    SYNTH_TRY(id, next_cell());
    cell.id = id;
    cell.name = std::string(text) + "_" + std::to_string(id);
    cell.output = *maps.nodes[i];
    n.cells.push_back(std::move(cell));
  }
  n.ports = std::move(inputs);
  for (const auto& o : outputs) {
    la::LogicPort port{o.port.name, la::LogicPortDirection::Output, {}};
    for (Value v : o.bits) {
      SYNTH_TRY(b, materialized_bit(v, maps));
      port.bits_lsb0.push_back(b);
    }
    n.ports.push_back(std::move(port));
  }
  bool any_reset = false;
  for (const auto& r : registers) any_reset = any_reset || r.reset.has_value();
  n.schema = any_reset ? la::kLogicNetlistSchemaV2
             : registers.empty() ? la::kLogicNetlistSchemaV0
                                 : la::kLogicNetlistSchemaV1;
  n.top = design.module.name;
  n.input_sha256 = std::move(input_sha256);
  return n;
}

}  // namespace quor_rtl_engine::synth
