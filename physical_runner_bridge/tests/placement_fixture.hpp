#pragma once
// Canonical inputs of the nine placement run kinds, built from one consistent
// document set (an AND feeding an inverter on eight rows with a macro, a
// blockage and three IO reservations), with the request and the job bound to
// their exact bytes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_request.hpp"
#include "eda_artifacts/tests/physical_preflight_fixture.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/implementation_inputs.hpp"

namespace placement_fixture {

namespace ec = quor_engine_contracts;
namespace ea = quor_eda_artifacts;
namespace pf = preflight_fixture;

// The nine kinds in run-kind order.
enum class Kind : std::uint8_t {
  FixedFloorplan,
  UnitSite,
  BlockageAware,
  MultiRowMacro,
  IoEdge,
  IoTerminal,
  IoPad,
  PinAccess,
  PinTrack,
};
inline constexpr std::array<Kind, 9> kAllKinds{Kind::FixedFloorplan, Kind::UnitSite, Kind::BlockageAware,
                                               Kind::MultiRowMacro,  Kind::IoEdge,   Kind::IoTerminal,
                                               Kind::IoPad,          Kind::PinAccess, Kind::PinTrack};

inline ea::PhysicalSyntheticPlacementBlockageConstraintsV0 blockage_constraints() {
  return {"physical-synthetic-placement-blockage-constraints.v0", pf::floorplan(), {{"b0", {600, 100, 700, 200}}}};
}

// The five documents of one run, as bytes in role order, and their job.
struct Run {
  std::array<std::string, 5> bytes;
  ea::PhysicalImplementationRequestV0 request;
  ec::EngineJobV1 job;

  quor_physical_runner_bridge::PhysicalImplementationInputBytes inputs() const {
    return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]};
  }
};

inline std::string canonical(const auto& doc) { return doc.canonical_json_bytes().value(); }

inline std::string constraints_bytes(Kind k) {
  switch (k) {
    case Kind::FixedFloorplan:
    case Kind::UnitSite: return canonical(pf::floorplan());
    case Kind::BlockageAware: return canonical(blockage_constraints());
    case Kind::MultiRowMacro: return canonical(pf::macro());
    case Kind::IoEdge: return canonical(pf::io_edge());
    case Kind::IoTerminal: return canonical(pf::io_terminal());
    default: return canonical(pf::io_pad());
  }
}
inline std::string library_bytes(Kind k) {
  switch (k) {
    case Kind::FixedFloorplan: return canonical(pf::cell_library());
    case Kind::IoPad: return canonical(pf::io_pad_library());
    case Kind::PinAccess:
    case Kind::PinTrack: return canonical(pf::pin_access_library());
    default: return canonical(pf::unit_site_library());
  }
}
inline std::string target_bytes(Kind k) {
  switch (k) {
    case Kind::IoPad:
    case Kind::PinAccess: return canonical(pf::routing_target());
    case Kind::PinTrack: return canonical(pf::track_via_target());
    default: return canonical(pf::process_target());
  }
}
inline std::string_view schema_of(std::string_view bytes) {
  const auto at = bytes.find("\"schema\":\"");
  const auto from = at + 10;
  return bytes.substr(from, bytes.find('"', from) - from);
}

// The job and request bound to the given bytes; `uri_prefix` names where a
// workspace keeps them ("workspace://inputs/<role>.json").
inline Run bind(std::string netlist, std::string constraints, std::string library, std::string target,
                std::uint64_t seed = 0) {
  Run run;
  run.bytes[1] = std::move(netlist);
  run.bytes[2] = std::move(constraints);
  run.bytes[3] = std::move(library);
  run.bytes[4] = std::move(target);
  auto netlist_doc = ea::LogicNetlist::read_json(run.bytes[1]).value();
  ea::PhysicalImplementationRequestV0& r = run.request;
  r.schema = "physical-implementation-request.v0";
  r.logic_netlist = {"logic-netlist", netlist_doc.schema, netlist_doc.content_sha256()};
  r.constraints = {"constraints", std::string(schema_of(run.bytes[2])), quor_base::hash::sha256_hex(run.bytes[2])};
  r.library = {"library", std::string(schema_of(run.bytes[3])), quor_base::hash::sha256_hex(run.bytes[3])};
  r.process_target = {"process-target", std::string(schema_of(run.bytes[4])),
                      quor_base::hash::sha256_hex(run.bytes[4])};
  r.deterministic_seed = seed;
  run.bytes[0] = canonical(r);

  ec::EngineJobV1& j = run.job;
  j.schema = std::string(ec::kEngineJobSchema);
  j.job_id = "job-1";
  j.operation = {"physical-implementation", "implement", "physical-implementation-request.v0"};
  j.execution_placement = ec::ExecutionPlacementV1::Local;
  j.device_preference = {ec::DeviceClassV1::Cpu, ec::DeviceFallbackPolicyV1::Deny};
  j.resources = {1, 1073741824, 0, 0, 60000};
  const std::array<std::string_view, 5> roles{"physical_request", "logic_netlist", "constraints", "library",
                                              "process_target"};
  const std::array<std::string, 5> ids{"physical-request", "logic-netlist", "constraints", "library",
                                       "process-target"};
  const std::array<std::string, 5> schemas{r.schema, r.logic_netlist.artifact_schema, r.constraints.artifact_schema,
                                           r.library.artifact_schema, r.process_target.artifact_schema};
  for (std::size_t i = 0; i < 5; ++i) {
    j.inputs.push_back({ids[i], std::string(roles[i]), schemas[i],
                        "workspace://inputs/" + std::string(roles[i]) + ".json",
                        quor_base::hash::sha256_hex(run.bytes[i])});
  }
  j.cancellation = {"cancel-1", std::nullopt};
  return run;
}

inline Run run(Kind k, std::uint64_t seed = 0) {
  return bind(quor_json::to_compact(pf::netlist()), constraints_bytes(k), library_bytes(k), target_bytes(k), seed);
}

}  // namespace placement_fixture
