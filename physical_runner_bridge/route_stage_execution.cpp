#include "physical_runner_bridge/route_stage_execution.hpp"

namespace quor_physical_runner_bridge::detail {

std::expected<void, InputRefusal> check_input_bytes(
    std::span<const quor_base::ByteView> inputs, std::span<const std::uint64_t> limits, std::uint64_t bundle_limit,
    std::span<const quor_engine_contracts::EngineArtifactRefV1* const> refs) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::uint64_t size = inputs[i].size();
    if (size == 0 || size > limits[i]) return std::unexpected(InputRefusal{InputCheck::Size, i});
    total += size;  // each size is bounded by its limit: no overflow
  }
  if (bundle_limit != 0 && total > bundle_limit) return std::unexpected(InputRefusal{InputCheck::BundleSize, 0});
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (refs[i] == nullptr || sha256_hex(inputs[i]) != refs[i]->sha256) {
      return std::unexpected(InputRefusal{InputCheck::Digest, i});
    }
  }
  return {};
}

std::expected<quor_eda_artifacts::LogicNetlist, DecodeFailure<quor_eda_artifacts::LogicNetlistError>>
decode_logic_netlist(quor_base::ByteView bytes) {
  using E = quor_eda_artifacts::LogicNetlistError;
  auto netlist = quor_eda_artifacts::LogicNetlist::read_json(bytes);
  if (!netlist) return std::unexpected(DecodeFailure<E>{DecodeStep::Malformed, std::nullopt});
  if (auto ok = netlist->validate(); !ok) {
    return std::unexpected(DecodeFailure<E>{DecodeStep::Document, std::move(ok.error())});
  }
  if (netlist->write_json() != bytes) return std::unexpected(DecodeFailure<E>{DecodeStep::Noncanonical, std::nullopt});
  return std::move(*netlist);
}

std::string_view code_word(StageKindWord word) {
  switch (word) {
    case StageKindWord::InputSize: return "input_size";
    case StageKindWord::InputBundleSize: return "input_bundle_size";
    case StageKindWord::InputDigest: return "input_digest";
    case StageKindWord::MalformedInput: return "malformed_input";
    case StageKindWord::NoncanonicalInput: return "noncanonical_input";
    case StageKindWord::QualificationInput: return "qualification_input";
    case StageKindWord::ProcessTargetInput: return "process_target_input";
    case StageKindWord::LogicNetlistInput: return "logic_netlist_input";
    case StageKindWord::RouteDemandTrackGraphInput: return "route_demand_track_graph_input";
    case StageKindWord::LayoutInput: return "layout_input";
    case StageKindWord::NetDemandCommodityGraphInput: return "net_demand_commodity_graph_input";
    case StageKindWord::NetTerminalAnchorGraphInput: return "net_terminal_anchor_graph_input";
    case StageKindWord::ProblemInput: return "problem_input";
    case StageKindWord::Projection: return "projection";
    case StageKindWord::OutputTooLarge: return "output";
  }
  return "";
}

PhysicalBridgeOutputV0 make_output(std::string bytes, const OutputTexts& texts) {
  PhysicalBridgeOutputV0 out;
  out.sha256 = sha256_hex(bytes);
  out.bytes = std::move(bytes);
  out.artifact_id = texts.artifact_id;
  out.role = texts.role;
  out.artifact_schema = texts.artifact_schema;
  out.numeric_policy_id = texts.numeric_policy_id;
  return out;
}

}  // namespace quor_physical_runner_bridge::detail
