#include "rtl_engine/operation/envelope.hpp"

namespace quor_rtl_engine::operation {
namespace {

struct ArtifactRow {
  std::string_view id;
  std::string_view schema;
};

// Indexed by the operation id: the artifact never takes its identity from
// the payload.
constexpr std::array<ArtifactRow, 5> kArtifacts{{
    {"rtl-analysis-symbols", "sv-symbols.v2"},
    {"rtl-synthesis-result", "tessavirn.rtl.synth-result.v1"},
    {"rtl-mapping-report", "tessavirn.rtl.direct-cell-map-report.v1"},
    {"rtl-simulation-receipt", "tessavirn.rtl.simulation-receipt.v1"},
    {"rtl-simulation-v2-receipt", "tessavirn.rtl.simulation-receipt.v2"},
}};

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

std::vector<std::uint8_t> byte_values(quor_base::ByteView bytes) {
  std::vector<std::uint8_t> out(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<std::uint8_t>(bytes[i]);
  return out;
}

template <class P>
RtlOperationRequestV1<P> envelope(RtlOperationIdV1 id, P payload) {
  return RtlOperationRequestV1<P>{std::string(kRequestSchema), kContractVersion, id, std::move(payload)};
}

}  // namespace

std::string_view operation_id_text(RtlOperationIdV1 id) { return quor_base::enum_row(id).name; }
std::string_view artifact_id(RtlOperationIdV1 id) { return kArtifacts[static_cast<std::size_t>(id)].id; }
std::string_view artifact_schema(RtlOperationIdV1 id) { return kArtifacts[static_cast<std::size_t>(id)].schema; }

std::string RtlOperationError::text() const {
  return std::visit(
      Overload{
          [](const SchemaMismatch& e) {
            return "operation request schema must be `" + e.expected + "`, got `" + e.actual + "`";
          },
          [](const VersionMismatch& e) {
            return "operation contract version must be " + std::to_string(e.expected) + ", got " +
                   std::to_string(e.actual);
          },
          [](const OperationMismatch& e) {
            return "operation id must be `" + std::string(operation_id_text(e.expected)) + "`, got `" +
                   std::string(operation_id_text(e.actual)) + "`";
          },
          [](const synth::SynthError& e) { return e.text(); },
          [](const mapping::DirectCellMapError& e) { return e.fmt(); },
          [](const simulation::RtlSimulationError& e) { return e.message(); },
          [](const simulation_v2::RtlSimulationV2Error& e) { return e.message(); },
          [](const JsonFailure& e) { return "RTL operation JSON serialization failed: " + e.message; },
      },
      value);
}

RtlOperationRequestV1<RtlSynthRequestV1> synth_request_v1(std::string top, std::vector<RtlSourceV1> sources) {
  return envelope(RtlOperationIdV1::Synth, RtlSynthRequestV1{std::move(top), std::move(sources)});
}

RtlOperationRequestV1<RtlMapRequestV1> map_request_v1(quor_base::ByteView logic_netlist,
                                                      quor_base::ByteView liberty) {
  return envelope(RtlOperationIdV1::Map, RtlMapRequestV1{byte_values(logic_netlist), byte_values(liberty)});
}

quor_json::Result<RtlOperationRequestV1<RtlAnalysisRequestV1>> read_analysis_request(quor_base::ByteView bytes) {
  return quor_json::read<RtlOperationRequestV1<RtlAnalysisRequestV1>>(bytes);
}
quor_json::Result<RtlOperationRequestV1<RtlSynthRequestV1>> read_synth_request(quor_base::ByteView bytes) {
  return quor_json::read<RtlOperationRequestV1<RtlSynthRequestV1>>(bytes);
}
quor_json::Result<RtlOperationRequestV1<RtlMapRequestV1>> read_map_request(quor_base::ByteView bytes) {
  return quor_json::read<RtlOperationRequestV1<RtlMapRequestV1>>(bytes);
}

quor_json::Result<RtlOperationRequestV1<simulation::RtlSimulationRequestV1>> read_simulation_request_v1(
    quor_base::ByteView bytes) {
  return quor_json::read<RtlOperationRequestV1<simulation::RtlSimulationRequestV1>>(bytes);
}

quor_json::Result<RtlOperationRequestV1<simulation_v2::RtlSimulationRequestV2>> read_simulation_request_v2(
    quor_base::ByteView bytes) {
  return quor_json::read<RtlOperationRequestV1<simulation_v2::RtlSimulationRequestV2>>(bytes);
}

}  // namespace quor_rtl_engine::operation
