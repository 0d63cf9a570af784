#include "physical_runner_bridge/implementation_inputs.hpp"

#include <optional>

#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge {

namespace ec = quor_engine_contracts;
using K = PhysicalRunnerBridgeErrorKind;
using quor_base::ByteView;

namespace {

constexpr std::array<std::string_view, 5> kRoles{kRolePhysicalRequest, kRoleLogicNetlist, kRoleConstraints,
                                                 kRoleLibrary, kRoleProcessTarget};

// The static name of a role text, or "unknown".
std::string_view static_role(std::string_view role) {
  for (std::string_view r : kRoles) {
    if (r == role) return r;
  }
  return "unknown";
}

template <class Doc>
BridgeResult<Doc> read_canonical(ByteView bytes, K json_kind, std::string_view role) {
  auto doc = Doc::read_json(bytes);
  if (!doc) return bridge_fail_cause(json_kind, std::move(doc.error()));
  auto canonical = doc->canonical_json_bytes();
  if (!canonical) return bridge_fail_cause(K::Preflight, std::move(canonical.error()));
  if (*canonical != bytes) return bridge_fail_role(K::NonCanonicalInput, role);
  return std::move(*doc);
}

template <class Doc>
BridgeResult<Doc> decode_against_netlist(ByteView bytes, const ea::LogicNetlist& netlist, K json_kind,
                                         std::string_view role) {
  auto doc = read_canonical<Doc>(bytes, json_kind, role);
  if (!doc) return doc;
  if (auto ok = doc->validate_against_logic_netlist(netlist); !ok) {
    return bridge_fail_cause(K::Preflight, std::move(ok.error()));
  }
  return doc;
}

template <class Doc>
BridgeResult<Doc> decode_constraints(ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_against_netlist<Doc>(bytes, netlist, K::ConstraintsJson, kRoleConstraints);
}
template <class Doc>
BridgeResult<Doc> decode_library(ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_against_netlist<Doc>(bytes, netlist, K::LibraryJson, kRoleLibrary);
}

BridgeResult<void> preflight(const ea::PreflightResult<void>& r) {
  if (!r) return bridge_fail_cause(K::Preflight, r.error());
  return {};
}

// Steps shared by every validator up to the decoders: the request and the
// netlist, both bound.
struct BoundRequest {
  ea::PhysicalImplementationRequestV0 request;
  ea::LogicNetlist netlist;
};

BridgeResult<BoundRequest> validate_request_and_netlist(const ec::EngineJobV1& job,
                                                        const PhysicalImplementationInputBytes& bytes,
                                                        std::string_view constraints_schema,
                                                        std::string_view library_schema,
                                                        std::string_view process_target_schema) {
  auto refs = validate_physical_implementation_job_with_all_schemas(job, constraints_schema, library_schema,
                                                                    process_target_schema);
  if (!refs) return std::unexpected(std::move(refs.error()));
  const std::array<ByteView, 5> views{bytes.physical_request, bytes.logic_netlist, bytes.constraints, bytes.library,
                                      bytes.process_target};
  const std::array<const ec::EngineArtifactRefV1*, 5> by_role{refs->physical_request, refs->logic_netlist,
                                                              refs->constraints, refs->library,
                                                              refs->process_target};
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (views[i].empty()) return bridge_fail_role(K::EmptyInput, kRoles[i]);
    if (views[i].size() > kInputByteLimits[i]) {
      PhysicalRunnerBridgeError e = PhysicalRunnerBridgeError::of_role(K::InputTooLarge, kRoles[i]);
      e.limit = kInputByteLimits[i];
      e.actual = views[i].size();
      return std::unexpected(std::move(e));
    }
    total += views[i].size();  // five sizes each below 2^29: no overflow
  }
  if (total > kInputBundleByteLimit) {
    PhysicalRunnerBridgeError e = PhysicalRunnerBridgeError::of(K::InputBundleTooLarge);
    e.limit = kInputBundleByteLimit;
    e.actual = total;
    return std::unexpected(std::move(e));
  }
  std::array<std::string, 5> digests;
  for (std::size_t i = 0; i < views.size(); ++i) {
    auto digest = validate_raw_digest(*by_role[i], views[i]);
    if (!digest) return std::unexpected(std::move(digest.error()));
    digests[i] = std::move(*digest);
  }

  auto request = ea::PhysicalImplementationRequestV0::read_json(bytes.physical_request);
  if (!request) return bridge_fail_cause(K::PhysicalRequestJson, std::move(request.error()));
  if (auto ok = request->validate(); !ok) return bridge_fail_cause(K::PhysicalRequest, std::move(ok.error()));
  auto canonical = request->canonical_json_bytes();
  if (!canonical) return bridge_fail_cause(K::PhysicalRequest, std::move(canonical.error()));
  if (*canonical != bytes.physical_request) return bridge_fail(K::NonCanonicalPhysicalRequest);

  const std::array<const ea::PhysicalArtifactIdentityV0*, 4> identities{
      &request->logic_netlist, &request->constraints, &request->library, &request->process_target};
  for (std::size_t i = 0; i < identities.size(); ++i) {
    if (auto ok = validate_artifact_binding(*by_role[i + 1], *identities[i], kRoles[i + 1]); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
  }

  auto netlist = ea::LogicNetlist::read_json(bytes.logic_netlist);
  if (!netlist) return bridge_fail_cause(K::LogicNetlistJson, std::move(netlist.error()));
  if (auto ok = request->validate_against_logic_netlist(*netlist); !ok) {
    return bridge_fail_cause(K::PhysicalRequest, std::move(ok.error()));
  }
  for (std::size_t i = 1; i < identities.size(); ++i) {
    if (digests[i + 1] != identities[i]->content_sha256) {
      return bridge_fail_role(K::ContentDigestBindingMismatch, kRoles[i + 1]);
    }
  }
  return BoundRequest{std::move(*request), std::move(*netlist)};
}

// The decoders of one validator and its last cross-check. `target_decoder`
// takes the decoded library; `final_check` the three decoded documents.
template <class Validated, class DecodeConstraints, class DecodeLibrary, class DecodeTarget, class FinalCheck>
BridgeResult<Validated> validate_stage(const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& bytes,
                                       std::string_view constraints_schema, std::string_view library_schema,
                                       std::string_view process_target_schema, DecodeConstraints decode_constraints,
                                       DecodeLibrary decode_library, DecodeTarget decode_target,
                                       FinalCheck final_check) {
  auto bound =
      validate_request_and_netlist(job, bytes, constraints_schema, library_schema, process_target_schema);
  if (!bound) return std::unexpected(std::move(bound.error()));
  auto constraints = decode_constraints(bytes.constraints, bound->netlist);
  if (!constraints) return std::unexpected(std::move(constraints.error()));
  auto library = decode_library(bytes.library, bound->netlist);
  if (!library) return std::unexpected(std::move(library.error()));
  auto target = decode_target(bytes.process_target, *library);
  if (!target) return std::unexpected(std::move(target.error()));
  if (auto ok = final_check(*constraints, *library, *target); !ok) return std::unexpected(std::move(ok.error()));
  return Validated{std::move(bound->request), std::move(bound->netlist), std::move(*constraints),
                   std::move(*library), std::move(*target)};
}

// The process target of a unit-site stage is checked against the library's
// plain cell library.
BridgeResult<ea::PhysicalProcessTargetV0> target_of_unit_site(ByteView bytes,
                                                              const ea::PhysicalUnitSiteCellLibraryV0& library) {
  return decode_process_target_against_cell_library(bytes, library.base);
}

// The unit-site library against the fixed floorplan at the root of the
// constraints' base chain.
template <class Constraints>
BridgeResult<void> rows_fit_library(const Constraints&, const ea::PhysicalUnitSiteCellLibraryV0& library,
                                    const ea::PhysicalFixedFloorplanConstraintsV0& floorplan) {
  return preflight(library.validate_against_fixed_floorplan(floorplan));
}

}  // namespace

// ------------------------------------------------------------- job validation

BridgeResult<PhysicalImplementationJobInputRefsV0> validate_physical_implementation_job_with_all_schemas(
    const ec::EngineJobV1& job, std::string_view constraints_schema, std::string_view library_schema,
    std::string_view process_target_schema) {
  if (auto ok = job.validate(); !ok) return bridge_fail_cause(K::InvalidEngineJob, std::move(ok.error()));
  const ec::EngineOperationV1 want = physical_implementation_operation_v0();
  if (job.operation.engine_id != want.engine_id || job.operation.operation_id != want.operation_id ||
      job.operation.contract_id != want.contract_id) {
    return bridge_fail(K::OperationMismatch);
  }
  const auto cls = ec::selected_class(job.device_preference.selection);
  if (cls != ec::DeviceClassV1::Cpu || job.device_preference.fallback != ec::DeviceFallbackPolicyV1::Deny ||
      job.resources.device_slots != 0 || job.resources.device_memory_bytes != 0) {
    return bridge_fail(K::UnsupportedDeviceRequest);
  }
  if (job.inputs.size() != kRoles.size()) return bridge_fail(K::InputRoleSetMismatch);
  std::array<const ec::EngineArtifactRefV1*, 5> slots{};
  for (const ec::EngineArtifactRefV1& in : job.inputs) {
    std::optional<std::size_t> slot;
    for (std::size_t i = 0; i < kRoles.size(); ++i) {
      if (in.role == kRoles[i]) slot = i;
    }
    if (!slot) {
      PhysicalRunnerBridgeError e = PhysicalRunnerBridgeError::of(K::UnknownInputRole);
      e.text = in.role;
      return std::unexpected(std::move(e));
    }
    if (slots[*slot] != nullptr) return bridge_fail_role(K::DuplicateInputRole, kRoles[*slot]);
    slots[*slot] = &in;
  }
  for (const auto* s : slots) {
    if (s == nullptr) return bridge_fail(K::InputRoleSetMismatch);
  }
  if (slots[0]->artifact_schema != kImplementContractId) return bridge_fail_role(K::InputSchemaMismatch, kRoles[0]);
  if (!is_logic_netlist_schema(slots[1]->artifact_schema)) return bridge_fail_role(K::InputSchemaMismatch, kRoles[1]);
  const std::array<std::string_view, 3> schemas{constraints_schema, library_schema, process_target_schema};
  for (std::size_t i = 0; i < schemas.size(); ++i) {
    if (slots[i + 2]->artifact_schema != schemas[i]) return bridge_fail_role(K::InputSchemaMismatch, kRoles[i + 2]);
  }
  return PhysicalImplementationJobInputRefsV0{slots[0], slots[1], slots[2], slots[3], slots[4]};
}

BridgeResult<std::string> validate_raw_digest(const ec::EngineArtifactRefV1& ref, ByteView bytes) {
  std::string digest = sha256_hex(bytes);
  if (digest != ref.sha256) return bridge_fail_role(K::InputDigestMismatch, static_role(ref.role));
  return digest;
}

BridgeResult<void> validate_artifact_binding(const ec::EngineArtifactRefV1& ref,
                                             const ea::PhysicalArtifactIdentityV0& identity, std::string_view role) {
  if (ref.artifact_id != identity.artifact_id) return bridge_fail_role(K::ArtifactIdBindingMismatch, role);
  if (ref.artifact_schema != identity.artifact_schema) return bridge_fail_role(K::ArtifactSchemaBindingMismatch, role);
  return {};
}

// ------------------------------------------------------------------ decoders

BridgeResult<ea::PhysicalFixedFloorplanConstraintsV0> decode_fixed_floorplan_constraints(
    ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_constraints<ea::PhysicalFixedFloorplanConstraintsV0>(bytes, netlist);
}
BridgeResult<ea::PhysicalSyntheticPlacementBlockageConstraintsV0> decode_synthetic_placement_blockage_constraints(
    ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_constraints<ea::PhysicalSyntheticPlacementBlockageConstraintsV0>(bytes, netlist);
}
BridgeResult<ea::PhysicalSyntheticMultiRowMacroPlacementConstraintsV0>
decode_synthetic_multi_row_macro_placement_constraints(ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_constraints<ea::PhysicalSyntheticMultiRowMacroPlacementConstraintsV0>(bytes, netlist);
}
BridgeResult<ea::PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0>
decode_synthetic_io_edge_reservation_placement_constraints(ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_constraints<ea::PhysicalSyntheticIoEdgeReservationPlacementConstraintsV0>(bytes, netlist);
}
BridgeResult<ea::PhysicalSyntheticIoTerminalPlacementConstraintsV0> decode_synthetic_io_terminal_placement_constraints(
    ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_constraints<ea::PhysicalSyntheticIoTerminalPlacementConstraintsV0>(bytes, netlist);
}
BridgeResult<ea::PhysicalSyntheticIoPadPlacementConstraintsV0> decode_synthetic_io_pad_placement_constraints(
    ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_constraints<ea::PhysicalSyntheticIoPadPlacementConstraintsV0>(bytes, netlist);
}
BridgeResult<ea::PhysicalCellLibraryV0> decode_cell_library(ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_library<ea::PhysicalCellLibraryV0>(bytes, netlist);
}
BridgeResult<ea::PhysicalUnitSiteCellLibraryV0> decode_unit_site_cell_library(ByteView bytes,
                                                                              const ea::LogicNetlist& netlist) {
  return decode_library<ea::PhysicalUnitSiteCellLibraryV0>(bytes, netlist);
}
BridgeResult<ea::PhysicalSyntheticIoPadCellLibraryV0> decode_synthetic_io_pad_cell_library(
    ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_library<ea::PhysicalSyntheticIoPadCellLibraryV0>(bytes, netlist);
}
BridgeResult<ea::PhysicalSyntheticStandardCellPinAccessLibraryV0> decode_synthetic_standard_cell_pin_access_library(
    ByteView bytes, const ea::LogicNetlist& netlist) {
  return decode_library<ea::PhysicalSyntheticStandardCellPinAccessLibraryV0>(bytes, netlist);
}

BridgeResult<ea::PhysicalProcessTargetV0> decode_process_target_against_cell_library(
    ByteView bytes, const ea::PhysicalCellLibraryV0& library) {
  auto doc = read_canonical<ea::PhysicalProcessTargetV0>(bytes, K::ProcessTargetJson, kRoleProcessTarget);
  if (!doc) return doc;
  if (auto ok = preflight(doc->validate_against_library(library)); !ok) return std::unexpected(std::move(ok.error()));
  return doc;
}

BridgeResult<ea::PhysicalSyntheticRoutingLayerProcessTargetV0> decode_synthetic_routing_layer_process_target(
    ByteView bytes, const ea::PhysicalSyntheticIoPadCellLibraryV0& library) {
  auto doc = read_canonical<ea::PhysicalSyntheticRoutingLayerProcessTargetV0>(bytes, K::ProcessTargetJson,
                                                                              kRoleProcessTarget);
  if (!doc) return doc;
  if (auto ok = preflight(doc->validate_against_library(library)); !ok) return std::unexpected(std::move(ok.error()));
  return doc;
}

BridgeResult<ea::PhysicalSyntheticTrackViaProcessTargetV0>
decode_synthetic_track_via_process_target_for_standard_cell_pin_access(
    ByteView bytes, const ea::PhysicalSyntheticStandardCellPinAccessLibraryV0& library) {
  auto doc =
      read_canonical<ea::PhysicalSyntheticTrackViaProcessTargetV0>(bytes, K::ProcessTargetJson, kRoleProcessTarget);
  if (!doc) return doc;
  if (auto ok = preflight(doc->base.validate_against_library(library.base)); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  auto identity = library.content_sha256();
  if (!identity) return bridge_fail_cause(K::Preflight, std::move(identity.error()));
  if (*identity != doc->standard_cell_pin_access_library_sha256) {
    return bridge_fail_cause(K::Preflight, ea::PhysicalPreflightError::of(
                                               ea::PhysicalPreflightErrorKind::PinAccessLibrarySha256Mismatch,
                                               "standard_cell_pin_access_library_sha256"));
  }
  return doc;
}

// ---------------------------------------------------------------- validators

namespace schema = ea::preflight_schema;

BridgeResult<ValidatedPhysicalFloorplanInputsV0> validate_fixed_floorplan_inputs(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& bytes) {
  return validate_stage<ValidatedPhysicalFloorplanInputsV0>(
      job, bytes, schema::kFixedFloorplan, schema::kCellLibrary, schema::kProcessTarget,
      decode_fixed_floorplan_constraints, decode_cell_library, decode_process_target_against_cell_library,
      [](const auto&, const auto&, const auto&) -> BridgeResult<void> { return {}; });
}

BridgeResult<ValidatedPhysicalUnitSitePlacementInputsV0> validate_synthetic_unit_site_placement_inputs(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& bytes) {
  return validate_stage<ValidatedPhysicalUnitSitePlacementInputsV0>(
      job, bytes, schema::kFixedFloorplan, schema::kUnitSiteLibrary, schema::kProcessTarget,
      decode_fixed_floorplan_constraints, decode_unit_site_cell_library, target_of_unit_site,
      [](const auto& c, const auto& l, const auto&) { return rows_fit_library(c, l, c); });
}

BridgeResult<ValidatedPhysicalBlockageAwareUnitSitePlacementInputsV0>
validate_blockage_aware_synthetic_unit_site_placement_inputs(const ec::EngineJobV1& job,
                                                             const PhysicalImplementationInputBytes& bytes) {
  return validate_stage<ValidatedPhysicalBlockageAwareUnitSitePlacementInputsV0>(
      job, bytes, schema::kPlacementBlockage, schema::kUnitSiteLibrary, schema::kProcessTarget,
      decode_synthetic_placement_blockage_constraints, decode_unit_site_cell_library, target_of_unit_site,
      [](const auto& c, const auto& l, const auto&) { return rows_fit_library(c, l, c.base); });
}

BridgeResult<ValidatedPhysicalSyntheticMultiRowMacroPlacementInputsV0>
validate_synthetic_multi_row_macro_reservation_placement_inputs(const ec::EngineJobV1& job,
                                                                const PhysicalImplementationInputBytes& bytes) {
  return validate_stage<ValidatedPhysicalSyntheticMultiRowMacroPlacementInputsV0>(
      job, bytes, schema::kMultiRowMacro, schema::kUnitSiteLibrary, schema::kProcessTarget,
      decode_synthetic_multi_row_macro_placement_constraints, decode_unit_site_cell_library, target_of_unit_site,
      [](const auto& c, const auto& l, const auto&) { return rows_fit_library(c, l, c.base); });
}

BridgeResult<ValidatedPhysicalSyntheticIoEdgeReservationPlacementInputsV0>
validate_synthetic_io_edge_reservation_placement_inputs(const ec::EngineJobV1& job,
                                                        const PhysicalImplementationInputBytes& bytes) {
  return validate_stage<ValidatedPhysicalSyntheticIoEdgeReservationPlacementInputsV0>(
      job, bytes, schema::kIoEdgeReservation, schema::kUnitSiteLibrary, schema::kProcessTarget,
      decode_synthetic_io_edge_reservation_placement_constraints, decode_unit_site_cell_library, target_of_unit_site,
      [](const auto& c, const auto& l, const auto&) { return rows_fit_library(c, l, c.base.base); });
}

BridgeResult<ValidatedPhysicalSyntheticIoTerminalPlacementInputsV0> validate_synthetic_io_terminal_placement_inputs(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& bytes) {
  return validate_stage<ValidatedPhysicalSyntheticIoTerminalPlacementInputsV0>(
      job, bytes, schema::kIoTerminal, schema::kUnitSiteLibrary, schema::kProcessTarget,
      decode_synthetic_io_terminal_placement_constraints, decode_unit_site_cell_library, target_of_unit_site,
      [](const auto& c, const auto& l, const auto&) { return rows_fit_library(c, l, c.base.base.base); });
}

BridgeResult<ValidatedPhysicalSyntheticIoPadPlacementInputsV0> validate_synthetic_io_pad_placement_inputs(
    const ec::EngineJobV1& job, const PhysicalImplementationInputBytes& bytes) {
  return validate_stage<ValidatedPhysicalSyntheticIoPadPlacementInputsV0>(
      job, bytes, schema::kIoPad, schema::kIoPadLibrary, schema::kRoutingLayerTarget,
      decode_synthetic_io_pad_placement_constraints, decode_synthetic_io_pad_cell_library,
      decode_synthetic_routing_layer_process_target, [](const auto& c, const auto& l, const auto& t) {
        return preflight(c.validate_against_library_and_process_target(l, t));
      });
}

BridgeResult<ValidatedPhysicalSyntheticStandardCellPinAccessProjectionInputsV0>
validate_synthetic_standard_cell_pin_access_projection_inputs(const ec::EngineJobV1& job,
                                                              const PhysicalImplementationInputBytes& bytes) {
  return validate_stage<ValidatedPhysicalSyntheticStandardCellPinAccessProjectionInputsV0>(
      job, bytes, schema::kIoPad, schema::kPinAccessLibrary, schema::kRoutingLayerTarget,
      decode_synthetic_io_pad_placement_constraints, decode_synthetic_standard_cell_pin_access_library,
      [](ByteView b, const ea::PhysicalSyntheticStandardCellPinAccessLibraryV0& l) {
        return decode_synthetic_routing_layer_process_target(b, l.base);
      },
      [](const auto& c, const auto& l, const auto& t) {
        return preflight(l.validate_against_constraints_and_process_target(c, t));
      });
}

BridgeResult<ValidatedPhysicalSyntheticStandardCellPinTrackAccessQualificationInputsV0>
validate_synthetic_standard_cell_pin_track_access_qualification_inputs(const ec::EngineJobV1& job,
                                                                       const PhysicalImplementationInputBytes& bytes) {
  return validate_stage<ValidatedPhysicalSyntheticStandardCellPinTrackAccessQualificationInputsV0>(
      job, bytes, schema::kIoPad, schema::kPinAccessLibrary, schema::kTrackViaTarget,
      decode_synthetic_io_pad_placement_constraints, decode_synthetic_standard_cell_pin_access_library,
      decode_synthetic_track_via_process_target_for_standard_cell_pin_access,
      [](const auto& c, const auto& l, const auto& t) {
        return preflight(t.validate_against_library_and_constraints(l, c));
      });
}

}  // namespace quor_physical_runner_bridge
