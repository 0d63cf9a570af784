#include "rtl_engine/synth/synth_report.hpp"

#include <algorithm>

namespace quor_rtl_engine::synth {

namespace la = quor_eda_artifacts;

std::string_view cell_kind_text(const la::LogicCellKind& kind) {
  static constexpr std::string_view kTexts[] = {"buf", "not", "and", "or", "xor", "mux", "dff_posedge",
                                                "dff_posedge_async_reset"};
  return kTexts[kind.index()];
}

SynthStats synth_stats(const la::LogicNetlist& netlist, std::uint64_t source_count, std::uint64_t assignment_count) {
  SynthStats s;
  s.source_files = source_count;
  s.assignments = assignment_count;
  for (const auto& p : netlist.ports) {
    (p.direction == la::LogicPortDirection::Input ? s.input_bits : s.output_bits) += p.bits_lsb0.size();
  }
  s.net_count = netlist.nets.size();
  s.cell_count = netlist.cells.size();
  std::vector<std::uint64_t> depth(netlist.nets.size(), 0);
  for (const auto& c : netlist.cells) {
    ++s.cells_by_kind[std::string(cell_kind_text(c.kind))];
    if (c.output >= depth.size()) continue;
    if (la::is_sequential(c.kind)) {
      depth[c.output] = 0;
      continue;
    }
    std::uint64_t deepest = 0;
    for (const auto& in : la::input_bits(c.kind)) {
      if (!in) continue;
      if (auto net = la::net_of(*in); net && *net < depth.size()) deepest = std::max(deepest, depth[*net]);
    }
    depth[c.output] = deepest + 1;
    s.max_logic_depth = std::max(s.max_logic_depth, deepest + 1);
  }
  return s;
}

std::string synth_result_compact_json(const SynthRunResult& result) { return quor_json::to_compact(result); }
std::string synth_result_indented_json(const SynthRunResult& result) { return quor_json::to_indented(result); }
quor_json::Result<SynthRunResult> read_synth_result(quor_base::ByteView bytes) {
  return quor_json::read<SynthRunResult>(bytes);
}
quor_json::Result<SynthReport> read_synth_report(quor_base::ByteView bytes) { return quor_json::read<SynthReport>(bytes); }
quor_json::Result<SynthStats> read_synth_stats(quor_base::ByteView bytes) { return quor_json::read<SynthStats>(bytes); }

}  // namespace quor_rtl_engine::synth
