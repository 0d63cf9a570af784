#include "rtl_engine/operation/execution.hpp"

#include "rtl_engine/mapping/direct_cell_map.hpp"
#include "rtl_engine/simulation/simulation.hpp"
#include "rtl_engine/simulation_v2/execute.hpp"
#include "rtl_engine/synth/pipeline.hpp"

namespace quor_rtl_engine::operation {

OperationResult<SynthOperationResult> execute_synth_v1(RtlOperationRequestV1<RtlSynthRequestV1> request) {
  if (auto ok = check_envelope(request, RtlOperationIdV1::Synth); !ok) return std::unexpected(ok.error());
  std::string digest = request_digest(request);

  synth::SynthRequest synth_request;
  synth_request.top = std::move(request.request.top);
  synth_request.sources.reserve(request.request.sources.size());
  for (RtlSourceV1& s : request.request.sources) {
    synth_request.sources.push_back(synth::SvSource{std::move(s.path), std::move(s.source)});
  }
  auto run = synth::synthesize(synth_request);
  if (!run) return std::unexpected(RtlOperationError{std::move(run.error())});
  return assemble_result(RtlOperationIdV1::Synth, std::move(digest), std::move(*run));
}

OperationResult<MapOperationResult> execute_map_v1(RtlOperationRequestV1<RtlMapRequestV1> request) {
  if (auto ok = check_envelope(request, RtlOperationIdV1::Map); !ok) return std::unexpected(ok.error());
  std::string digest = request_digest(request);

  const auto& netlist = request.request.logic_netlist_bytes;
  const auto& liberty = request.request.liberty_bytes;
  auto report = mapping::map_logic_netlist_bytes(
      quor_base::ByteView(reinterpret_cast<const char*>(netlist.data()), netlist.size()),
      quor_base::ByteView(reinterpret_cast<const char*>(liberty.data()), liberty.size()));
  if (!report) return std::unexpected(RtlOperationError{std::move(report.error())});
  return assemble_result(RtlOperationIdV1::Map, std::move(digest), std::move(*report));
}

OperationResult<simulation::RtlSimulationAdmissionV1> admit_simulation_v1(SimulationRequest request) {
  if (auto ok = check_envelope(request, RtlOperationIdV1::Simulate); !ok) return std::unexpected(ok.error());
  auto admission = simulation::admit(request.request);
  if (!admission) return std::unexpected(RtlOperationError{std::move(admission.error())});
  return std::move(*admission);
}

OperationResult<simulation::RtlSimulationPreflightV1> preflight_simulation_v1(SimulationRequest request) {
  if (auto ok = check_envelope(request, RtlOperationIdV1::Simulate); !ok) return std::unexpected(ok.error());
  auto prepared = simulation::prepare(std::move(request.request));
  if (!prepared) return std::unexpected(RtlOperationError{std::move(prepared.error())});
  return simulation::preflight_from(*prepared);
}

OperationResult<SimulationOperationResult> execute_simulation_v1(SimulationRequest request) {
  if (auto ok = check_envelope(request, RtlOperationIdV1::Simulate); !ok) return std::unexpected(ok.error());
  std::string digest = request_digest(request);
  auto receipt = simulation::execute(std::move(request.request));
  if (!receipt) return std::unexpected(RtlOperationError{std::move(receipt.error())});
  return assemble_result(RtlOperationIdV1::Simulate, std::move(digest), std::move(*receipt));
}

OperationResult<simulation_v2::RtlSimulationAdmissionV2> admit_simulation_v2(SimulationV2Request request) {
  if (auto ok = check_envelope(request, RtlOperationIdV1::SimulateV2); !ok) return std::unexpected(ok.error());
  auto admission = simulation_v2::admit(request.request);
  if (!admission) return std::unexpected(RtlOperationError{std::move(admission.error())});
  return std::move(*admission);
}

OperationResult<simulation_v2::RtlSimulationPreflightV2> preflight_simulation_v2(SimulationV2Request request) {
  if (auto ok = check_envelope(request, RtlOperationIdV1::SimulateV2); !ok) return std::unexpected(ok.error());
  auto prepared = simulation_v2::prepare(std::move(request.request));
  if (!prepared) return std::unexpected(RtlOperationError{std::move(prepared.error())});
  return simulation_v2::preflight_from(*prepared);
}

OperationResult<SimulationV2OperationResult> execute_simulation_v2(SimulationV2Request request) {
  if (auto ok = check_envelope(request, RtlOperationIdV1::SimulateV2); !ok) return std::unexpected(ok.error());
  std::string digest = request_digest(request);
  auto receipt = simulation_v2::execute(std::move(request.request));
  if (!receipt) return std::unexpected(RtlOperationError{std::move(receipt.error())});
  return assemble_result(RtlOperationIdV1::SimulateV2, std::move(digest), std::move(*receipt));
}

}  // namespace quor_rtl_engine::operation
