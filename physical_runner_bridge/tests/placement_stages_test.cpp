#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "physical_runner_bridge/pin_access_stages.hpp"
#include "physical_runner_bridge/placement_stages.hpp"
#include "physical_runner_bridge/row_placement.hpp"
#include "physical_runner_bridge/tests/placement_fixture.hpp"

namespace br = quor_physical_runner_bridge;
namespace ea = quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace fx = placement_fixture;
using K = br::PhysicalRunnerBridgeErrorKind;
using fx::Kind;

namespace {

// The layout IR output of any kind, or the error.
br::BridgeResult<std::vector<br::PhysicalBridgeOutputV0>> execute(Kind k, const fx::Run& run) {
  auto one = [](auto r) -> br::BridgeResult<std::vector<br::PhysicalBridgeOutputV0>> {
    if (!r) return std::unexpected(r.error());
    std::vector<br::PhysicalBridgeOutputV0> out;
    out.push_back(std::move(*r));
    return out;
  };
  const auto in = run.inputs();
  switch (k) {
    case Kind::FixedFloorplan: return one(br::execute_fixed_floorplan(run.job, in));
    case Kind::UnitSite: return one(br::execute_synthetic_unit_site_placement(run.job, in));
    case Kind::BlockageAware: return one(br::execute_blockage_aware_synthetic_unit_site_placement(run.job, in));
    case Kind::MultiRowMacro: return one(br::execute_synthetic_multi_row_macro_reservation_placement(run.job, in));
    case Kind::IoEdge: return one(br::execute_synthetic_io_edge_reservation_placement(run.job, in));
    case Kind::IoTerminal: return one(br::execute_synthetic_io_terminal_placement(run.job, in));
    case Kind::IoPad: return one(br::execute_synthetic_io_pad_placement(run.job, in));
    case Kind::PinAccess: {
      auto r = br::execute_synthetic_standard_cell_pin_access_projection(run.job, in);
      if (!r) return std::unexpected(r.error());
      std::vector<br::PhysicalBridgeOutputV0> out;
      out.push_back(std::move(r->layout_ir));
      out.push_back(std::move(r->placed_pin_access));
      return out;
    }
    case Kind::PinTrack: {
      auto r = br::execute_synthetic_standard_cell_pin_track_access_qualification(run.job, in);
      if (!r) return std::unexpected(r.error());
      std::vector<br::PhysicalBridgeOutputV0> out;
      out.push_back(std::move(r->layout_ir));
      out.push_back(std::move(r->placed_pin_access));
      out.push_back(std::move(r->pin_track_access_qualification));
      return out;
    }
  }
  return br::bridge_fail(K::OperationMismatch);
}

lir::LayoutIrV0 layout_of(const br::PhysicalBridgeOutputV0& out) { return lir::LayoutIrV0::read_json(out.bytes).value(); }

}  // namespace

TEST(PlacementStages, EveryKindProducesASealedLayout) {
  for (Kind k : fx::kAllKinds) {
    SCOPED_TRACE(static_cast<int>(k));
    const fx::Run run = fx::run(k);
    auto out = execute(k, run);
    ASSERT_TRUE(out) << static_cast<int>(out.error().kind);
    const lir::LayoutIrV0 layout = layout_of(out->front());
    EXPECT_TRUE(layout.validate_against_logic_netlist(fx::pf::netlist()));
    EXPECT_EQ(out->front().sha256, br::sha256_hex(out->front().bytes));
  }
}

namespace {

template <class F>
fx::Run edited_job(fx::Run run, F f) {
  f(run.job);
  return run;
}

br::PhysicalRunnerBridgeError floorplan_error(const fx::Run& run) {
  auto out = br::execute_fixed_floorplan(run.job, run.inputs());
  EXPECT_FALSE(out);
  return out ? br::PhysicalRunnerBridgeError{} : out.error();
}

}  // namespace

TEST(ImplementationJob, ChecksRunInTheirFixedOrder) {
  namespace ec = quor_engine_contracts;
  const fx::Run base = fx::run(Kind::FixedFloorplan);
  auto roles = [&](std::vector<std::string> names) {
    return edited_job(base, [&](ec::EngineJobV1& j) {
      j.inputs.resize(names.size(), j.inputs[0]);
      for (std::size_t i = 0; i < names.size(); ++i) j.inputs[i].role = names[i];
      for (std::size_t i = 0; i < names.size(); ++i) j.inputs[i].artifact_id = "id" + std::to_string(i);
    });
  };
  struct Case {
    const char* name;
    fx::Run run;
    K kind;
    std::string_view role;
  };
  const std::vector<Case> cases = {
      {"a CPU request falling back to the CPU reference breaks the job contract",
       edited_job(base, [](auto& j) { j.device_preference.fallback = ec::DeviceFallbackPolicyV1::AllowCpuReference; }),
       K::InvalidEngineJob, ""},
      {"another operation", edited_job(base, [](auto& j) { j.operation.operation_id = "implements"; }),
       K::OperationMismatch, ""},
      {"automatic device selection",
       edited_job(base, [](auto& j) { j.device_preference.selection = ec::DeviceSelectionAuto{}; }),
       K::UnsupportedDeviceRequest, ""},
      {"four inputs", roles({"physical_request", "logic_netlist", "constraints", "library"}),
       K::InputRoleSetMismatch, ""},
      {"six inputs",
       roles({"physical_request", "logic_netlist", "constraints", "library", "process_target", "extra"}),
       K::InputRoleSetMismatch, ""},
      {"a repeated role comes before the missing one",
       roles({"library", "library", "constraints", "logic_netlist", "physical_request"}), K::DuplicateInputRole,
       "library"},
      {"roles are case-sensitive",
       roles({"physical_request", "logic_netlist", "constraints", "Library", "process_target"}),
       K::UnknownInputRole, ""},
      {"the request schema is checked first", edited_job(base, [](auto& j) {
         j.inputs[0].artifact_schema = "x";
         j.inputs[1].artifact_schema = "y";
       }),
       K::InputSchemaMismatch, "physical_request"},
      {"another netlist generation",
       edited_job(base, [](auto& j) { j.inputs[1].artifact_schema = "logic-netlist-3"; }), K::InputSchemaMismatch,
       "logic_netlist"},
      {"constraints before library", edited_job(base, [](auto& j) {
         j.inputs[3].artifact_schema = "physical-unit-site-cell-library.v0";
         j.inputs[2].artifact_schema = "physical-cell-library.v0";
       }),
       K::InputSchemaMismatch, "constraints"},
      {"an upper-case digest", edited_job(base, [](auto& j) {
         for (char& c : j.inputs[2].sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       }),
       K::InvalidEngineJob, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = floorplan_error(c.run);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.role, c.role);
  }
  EXPECT_EQ(floorplan_error(roles({"physical_request", "logic_netlist", "constraints", "Library",
                                   "process_target"}))
                .text,
            "Library");
  // The engine job contract refuses the upper-case digest; the raw digest
  // check refuses it on its own too.
  auto ref = base.job.inputs[2];
  for (char& c : ref.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(br::validate_raw_digest(ref, base.bytes[2]).error().kind, K::InputDigestMismatch);
  EXPECT_EQ(br::validate_raw_digest(base.job.inputs[2], base.bytes[2]).value(), base.job.inputs[2].sha256);
  ea::PhysicalArtifactIdentityV0 identity{"other", "other", ""};
  EXPECT_EQ(br::validate_artifact_binding(base.job.inputs[3], identity, "library").error().kind,
            K::ArtifactIdBindingMismatch);
}

TEST(ImplementationInputs, BytesAreCheckedBeforeTheyAreRead) {
  const fx::Run base = fx::run(Kind::FixedFloorplan);
  auto with_bytes = [&](std::size_t role, std::string bytes, bool rebind_digest = true) {
    fx::Run r = base;
    r.bytes[role] = std::move(bytes);
    if (rebind_digest) r.job.inputs[role].sha256 = br::sha256_hex(r.bytes[role]);
    return r;
  };
  auto indented = [](std::string s) {
    std::string out;
    for (char c : s) {
      out += c;
      if (c == ',') out += "\n  ";
    }
    return out;
  };
  struct Case {
    const char* name;
    fx::Run run;
    K kind;
    std::string_view role;
  };
  fx::Run oversized_constraints = with_bytes(2, std::string(67108865, ' '));
  oversized_constraints.bytes[3].clear();
  const std::vector<Case> cases = {
      {"an oversized request", with_bytes(0, std::string(65537, ' ')), K::InputTooLarge, "physical_request"},
      {"an oversized input before an empty later one", oversized_constraints, K::InputTooLarge, "constraints"},
      {"an empty target", with_bytes(4, ""), K::EmptyInput, "process_target"},
      {"a netlist at its own limit overflows the bundle", with_bytes(1, std::string(268435456, ' ')),
       K::InputBundleTooLarge, ""},
      {"bytes that differ from the job's digest", with_bytes(2, base.bytes[2] + " ", false), K::InputDigestMismatch,
       "constraints"},
      {"a request with a final newline", with_bytes(0, base.bytes[0] + "\n"), K::NonCanonicalPhysicalRequest, ""},
      {"a request that is not JSON", with_bytes(0, "{"), K::PhysicalRequestJson, ""},
      {"a library named by another id",
       edited_job(base, [](auto& j) { j.inputs[3].artifact_id = "library-2"; }), K::ArtifactIdBindingMismatch,
       "library"},
      {"a netlist that is not JSON", with_bytes(1, "[1]"), K::LogicNetlistJson, ""},
      {"constraints the request does not name", with_bytes(2, indented(base.bytes[2])),
       K::ContentDigestBindingMismatch, "constraints"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = floorplan_error(c.run);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.role, c.role);
  }
  const auto too_large = floorplan_error(with_bytes(0, std::string(65537, ' ')));
  EXPECT_EQ(too_large.limit, 65536u);
  EXPECT_EQ(too_large.actual, 65537u);

  // Indented documents the request does name are refused as not canonical;
  // a netlist need not be canonical.
  const auto pf_netlist = fx::pf::netlist();
  struct Doc {
    std::size_t role;
    K kind;
    std::string_view role_name;
  };
  for (const Doc& d : {Doc{2, K::NonCanonicalInput, "constraints"}, Doc{3, K::NonCanonicalInput, "library"},
                       Doc{4, K::NonCanonicalInput, "process_target"}}) {
    std::array<std::string, 5> b = base.bytes;
    b[d.role] = indented(b[d.role]);
    const fx::Run r = fx::bind(b[1], b[2], b[3], b[4]);
    const auto e = floorplan_error(r);
    EXPECT_EQ(e.kind, d.kind);
    EXPECT_EQ(e.role, d.role_name);
  }
  const fx::Run loose_netlist = fx::bind(indented(base.bytes[1]), base.bytes[2], base.bytes[3], base.bytes[4]);
  EXPECT_TRUE(br::execute_fixed_floorplan(loose_netlist.job, loose_netlist.inputs()));
}

TEST(ImplementationInputs, EachStageAcceptsItsOwnSchemas) {
  const fx::Run unit_site = fx::run(Kind::UnitSite);
  EXPECT_TRUE(br::validate_synthetic_unit_site_placement_inputs(unit_site.job, unit_site.inputs()));
  EXPECT_EQ(br::validate_fixed_floorplan_inputs(unit_site.job, unit_site.inputs()).error().role, "library");
  const fx::Run track = fx::run(Kind::PinTrack);
  EXPECT_TRUE(br::validate_synthetic_standard_cell_pin_track_access_qualification_inputs(track.job, track.inputs()));
  // A track target naming another pin access library.
  auto target = fx::pf::track_via_target();
  target.standard_cell_pin_access_library_sha256 = std::string(64, 'c');
  const fx::Run other = fx::bind(track.bytes[1], track.bytes[2], track.bytes[3], fx::canonical(target));
  auto e = br::validate_synthetic_standard_cell_pin_track_access_qualification_inputs(other.job, other.inputs());
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().kind, K::Preflight);
  EXPECT_EQ(std::get<ea::PhysicalPreflightError>(e.error().cause).kind,
            ea::PhysicalPreflightErrorKind::PinAccessLibrarySha256Mismatch);
}

TEST(PlacementStages, TheFloorplanStageProjectsRowsAndNets) {
  const fx::Run run = fx::run(Kind::FixedFloorplan, 9);
  const auto out = br::execute_fixed_floorplan(run.job, run.inputs()).value();
  EXPECT_EQ(out.numeric_policy_id, "physical-fixed-floorplan-exact.v0");
  const lir::LayoutIrV0 layout = layout_of(out);
  EXPECT_EQ(layout.producer.id, "quor_physical_fixed_floorplan");
  EXPECT_EQ(layout.declared_capabilities, std::vector<std::string>{"integer_dbu_2d"});
  EXPECT_EQ(layout.rows, fx::pf::floorplan().rows);
  EXPECT_TRUE(layout.instances.empty());
  ASSERT_EQ(layout.stage_evidence.size(), 1u);
  const auto& ev = layout.stage_evidence[0];
  EXPECT_EQ(ev.algorithm_id, "fixed_outline_row_site_projection");
  EXPECT_EQ(ev.input_sha256, fx::pf::netlist().content_sha256());
  EXPECT_EQ(ev.output_sha256, br::stage_input_bundle_sha256("physical-fixed-floorplan-stage-output.v0",
                                                            run.bytes[0], run.bytes[2], run.bytes[3], run.bytes[4]));
  EXPECT_EQ(ev.deterministic_seed, 9u);
  EXPECT_EQ(ev.granted, (lir::PhysicalStageResourceBudgetV0{1, 0, 1073741824}));

  fx::Run slots = run;
  slots.job.resources.cpu_slots = 65536;
  EXPECT_EQ(br::execute_fixed_floorplan(slots.job, slots.inputs()).error().kind, K::CpuSlotsOutOfRange);
  slots.job.resources.cpu_slots = 65535;
  // Within 16 bits the budget is recorded, and the layout's own limit on
  // threads decides.
  EXPECT_EQ(br::execute_fixed_floorplan(slots.job, slots.inputs()).error().kind, K::LayoutIr);
}

TEST(PlacementStages, TheBundleIdentityFramesEachPart) {
  const std::string a = br::stage_input_bundle_sha256("L", "ab", "c", "d", "e");
  EXPECT_NE(a, br::stage_input_bundle_sha256("L", "a", "bc", "d", "e"));
  EXPECT_NE(a, br::stage_input_bundle_sha256("M", "ab", "c", "d", "e"));
  std::string stream = "L";
  for (std::string_view part : {"ab", "c", "d", "e"}) {
    stream += std::string(7, '\0') + static_cast<char>(part.size());
    stream += part;
  }
  EXPECT_EQ(a, br::sha256_hex(stream));
}

TEST(PlacementStages, UnroutedNetsListPortBitsThenCellPins) {
  auto n = fx::pf::netlist();
  n.cells[0].kind = ea::logic_cell::And{ea::logic_net(0), ea::logic_net(0)};
  n.ports.push_back({"k", ea::LogicPortDirection::Input, {ea::logic_zero(), ea::logic_net(1)}});
  const auto nets = br::build_unrouted_layout_nets(n);
  using P = lir::LogicPinV0;
  ASSERT_EQ(nets.size(), 4u);
  const std::vector<lir::LayoutEndpointV0> net0{lir::top_port_endpoint("a", 0), lir::instance_pin_endpoint(0, P::A),
                                                lir::instance_pin_endpoint(0, P::B)};
  EXPECT_EQ(nets[0].endpoints, net0);
  const std::vector<lir::LayoutEndpointV0> net1{lir::top_port_endpoint("b", 0), lir::top_port_endpoint("k", 1)};
  EXPECT_EQ(nets[1].endpoints, net1);
  const std::vector<lir::LayoutEndpointV0> net3{lir::top_port_endpoint("y", 0),
                                                lir::instance_pin_endpoint(1, P::Output)};
  EXPECT_EQ(nets[3].endpoints, net3);
  for (const auto& net : nets) {
    EXPECT_EQ(net.role, lir::LayoutNetRoleV0::Signal);
    EXPECT_TRUE(net.routed_segments.empty());
  }
}

TEST(PlacementStages, EachStageWritesItsBlockagesTerminalsAndEvidence) {
  struct Expect {
    Kind kind;
    std::string producer;
    std::vector<std::string> blockages;
    std::size_t terminals;
    std::size_t layers;
  };
  const std::vector<std::string> all{"blockage/b0", "io/io_a", "io/io_b", "io/io_y", "macro/m0"};
  const std::vector<Expect> expects = {
      {Kind::UnitSite, "quor_physical_synthetic_unit_site_placement", {}, 0, 0},
      {Kind::BlockageAware, "quor_physical_blockage_aware_synthetic_unit_site_placement", {"b0"}, 0, 0},
      {Kind::MultiRowMacro, "quor_physical_synthetic_multi_row_macro_reservation_placement",
       {"blockage/b0", "macro/m0"}, 0, 0},
      {Kind::IoEdge, "quor_physical_synthetic_io_edge_reservation_placement", all, 0, 0},
      {Kind::IoTerminal, "quor_physical_synthetic_io_terminal_placement", all, 3, 0},
      {Kind::IoPad, "quor_physical_synthetic_io_pad_placement", all, 3, 2},
  };
  for (const Expect& x : expects) {
    SCOPED_TRACE(x.producer);
    const fx::Run run = fx::run(x.kind);
    const auto out = execute(x.kind, run).value();
    const lir::LayoutIrV0 layout = layout_of(out[0]);
    EXPECT_EQ(layout.producer.id, x.producer);
    std::vector<std::string> ids;
    for (const auto& b : layout.blockages) ids.push_back(b.id);
    EXPECT_EQ(ids, x.blockages);
    EXPECT_EQ(layout.io_terminals.size(), x.terminals);
    EXPECT_EQ(layout.routing_layers.size(), x.layers);
    ASSERT_EQ(layout.stage_evidence.size(), 2u);
    EXPECT_EQ(layout.stage_evidence[1].input_sha256, layout.stage_evidence[0].output_sha256);
    // AND2 takes sites [0, 3) and INV [3, 5) of the first row in every stage.
    ASSERT_EQ(layout.instances.size(), 2u);
    EXPECT_EQ(layout.instances[0].bounds, (lir::DbuRectV0{100, 100, 130, 200}));
    EXPECT_EQ(layout.instances[1].bounds, (lir::DbuRectV0{130, 100, 150, 200}));
  }
  const auto plain = layout_of(execute(Kind::UnitSite, fx::run(Kind::UnitSite)).value()[0]);
  EXPECT_EQ(plain.stage_evidence[1].output_sha256,
            br::placement_digest("physical-synthetic-unit-site-placement-stage-output.v0",
                                 *plain.stage_evidence[0].output_sha256, 0, plain.instances));

  const auto pads = layout_of(execute(Kind::IoPad, fx::run(Kind::IoPad)).value()[0]);
  using E = lir::LayoutIoTerminalEdgeV0;
  ASSERT_EQ(pads.io_terminals.size(), 3u);
  const auto& y = pads.io_terminals[2];
  EXPECT_EQ(y.reservation_id, "io_y");
  EXPECT_EQ(y.edge, E::Right);
  EXPECT_EQ(y.logic_net, 3u);
  ASSERT_TRUE(y.physical_pad);
  EXPECT_EQ(y.physical_pad->id, "pad/io_y");
  EXPECT_EQ(y.physical_pad->bounds, y.bounds);
  EXPECT_EQ(y.physical_pad->pin.bounds, (lir::DbuRectV0{895, 240, 900, 260}));
  EXPECT_EQ(pads.routing_layers[1].id, "m2");
  const auto terminals = layout_of(execute(Kind::IoTerminal, fx::run(Kind::IoTerminal)).value()[0]);
  EXPECT_EQ(terminals.io_terminals[0].edge, E::Left);
  EXPECT_FALSE(terminals.io_terminals[0].physical_pad);
  EXPECT_EQ(terminals.instances, pads.instances);
  EXPECT_NE(terminals.stage_evidence[1].output_sha256, pads.stage_evidence[1].output_sha256);
}

TEST(PlacementStages, TheMacroBudgetIsTheKernelsBudget) {
  // Seed 0: each of the two cells costs a row visit and a candidate.
  for (std::uint64_t budget : {4u, 3u}) {
    auto m = fx::pf::macro();
    m.max_placement_work_units = budget;
    const fx::Run base = fx::run(Kind::MultiRowMacro);
    const fx::Run run = fx::bind(base.bytes[1], fx::canonical(m), base.bytes[3], base.bytes[4]);
    auto out = br::execute_synthetic_multi_row_macro_reservation_placement(run.job, run.inputs());
    EXPECT_EQ(out.has_value(), budget == 4u);
    if (!out) {
      EXPECT_EQ(out.error().kind, K::PlacementWorkLimitExceeded);
      EXPECT_EQ(out.error().limit, 3u);
    }
  }
}

TEST(PlacementStages, PinAccessMovesConnectedMasterPinsOntoInstances) {
  const fx::Run run = fx::run(Kind::PinAccess, 4);
  const auto out = execute(Kind::PinAccess, run).value();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].numeric_policy_id, "physical-synthetic-io-pad-placement-exact.v0");
  const auto layout = layout_of(out[0]);
  const auto placed = ea::PhysicalSyntheticPlacedStandardCellPinAccessV0::read_json(out[1].bytes).value();
  EXPECT_EQ(placed.layout_ir_sha256, out[0].sha256);
  EXPECT_EQ(placed.deterministic_seed, 4u);
  EXPECT_EQ(placed.process_target_sha256, run.request.process_target.content_sha256);
  EXPECT_EQ(placed.logic_netlist_sha256, fx::pf::netlist().content_sha256());
  ASSERT_EQ(placed.instances.size(), 2u);
  // Seed 4 of two cells places as seed 0.
  const auto& and2 = placed.instances[0];
  EXPECT_EQ(and2.bounds, (lir::DbuRectV0{100, 100, 130, 200}));
  ASSERT_EQ(and2.pins.size(), 3u);
  EXPECT_EQ(and2.pins[0].bounds, (lir::DbuRectV0{120, 140, 125, 160}));
  EXPECT_EQ(and2.pins[0].access_point, (lir::DbuPointV0{120, 150}));
  EXPECT_EQ(and2.pins[2].layer_id, "m2");
  EXPECT_EQ(out[1].bytes, placed.canonical_json_bytes().value());

  // A pin no net reaches is left out: tie the AND's b input to one.
  auto n = fx::pf::netlist();
  n.cells[0].kind = ea::logic_cell::And{ea::logic_net(0), ea::logic_one()};
  auto constraints = fx::pf::io_pad();
  constraints.base.base.base.base.base.logic_netlist_sha256 = n.content_sha256();
  const fx::Run tied = fx::bind(quor_json::to_compact(n), fx::canonical(constraints), run.bytes[3], run.bytes[4]);
  const auto tied_out = execute(Kind::PinAccess, tied);
  ASSERT_TRUE(tied_out) << static_cast<int>(tied_out.error().kind);
  const auto tied_placed =
      ea::PhysicalSyntheticPlacedStandardCellPinAccessV0::read_json((*tied_out)[1].bytes).value();
  ASSERT_EQ(tied_placed.instances[0].pins.size(), 2u);
  EXPECT_EQ(tied_placed.instances[0].pins[1].logic_pin, lir::LogicPinV0::A);
  EXPECT_EQ(tied_placed.instances[1].pins.size(), 2u);
}

TEST(PlacementStages, PinTrackQualifiesOnTheRoutingLayerIdentity) {
  const fx::Run run = fx::run(Kind::PinTrack);
  const auto out = execute(Kind::PinTrack, run).value();
  ASSERT_EQ(out.size(), 3u);
  const auto placed = ea::PhysicalSyntheticPlacedStandardCellPinAccessV0::read_json(out[1].bytes).value();
  EXPECT_EQ(placed.process_target_sha256, br::sha256_hex(fx::canonical(fx::pf::routing_target())));
  const auto track =
      ea::PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0::read_json(out[2].bytes).value();
  EXPECT_EQ(track.placed_pin_access_sha256, out[1].sha256);
  EXPECT_EQ(track.track_via_process_target_sha256, run.request.process_target.content_sha256);
  ASSERT_EQ(track.instances.size(), 2u);
  // The AND2 output pin's access point y 150 on m1 (pitch 10 from 0).
  EXPECT_EQ(track.instances[0].pins[0].track_ordinal, 15u);
  EXPECT_EQ(out[2].numeric_policy_id, "physical-synthetic-standard-cell-pin-track-access-qualification-exact.v0");
}

TEST(PlacementStages, ATerminalTakesTheCoreEdgeItsReservationTouches) {
  auto t = fx::pf::io_terminal();
  t.base.io_edge_reservations[2].bounds = {500, 800, 520, 900};  // on the core's top edge only
  const fx::Run base = fx::run(Kind::IoTerminal);
  const fx::Run run = fx::bind(base.bytes[1], fx::canonical(t), base.bytes[3], base.bytes[4]);
  auto out = br::execute_synthetic_io_terminal_placement(run.job, run.inputs());
  ASSERT_TRUE(out) << static_cast<int>(out.error().kind);
  const auto layout = layout_of(*out);
  ASSERT_EQ(layout.io_terminals.size(), 3u);
  EXPECT_EQ(layout.io_terminals[0].edge, lir::LayoutIoTerminalEdgeV0::Left);
  EXPECT_EQ(layout.io_terminals[2].edge, lir::LayoutIoTerminalEdgeV0::Top);
  EXPECT_EQ(layout.io_terminals[2].bounds, (lir::DbuRectV0{500, 800, 520, 900}));
}

TEST(PlacementStages, APinOffEveryTrackFailsTheQualification) {
  auto target = fx::pf::track_via_target();
  target.track_patterns[0].origin_dbu = 3;  // m1 tracks at 3, 13, ...: the pins sit at y 150 and 120
  const fx::Run base = fx::run(Kind::PinTrack);
  const fx::Run run = fx::bind(base.bytes[1], base.bytes[2], base.bytes[3], fx::canonical(target));
  auto out = br::execute_synthetic_standard_cell_pin_track_access_qualification(run.job, run.inputs());
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind, K::PinTrackAccessQualification);
}
