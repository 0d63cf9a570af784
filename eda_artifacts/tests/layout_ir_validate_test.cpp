#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/tests/layout_ir_fixture.hpp"

namespace quor_eda_artifacts::layout_ir {
void PrintTo(const LayoutIrError& e, std::ostream* os) { *os << e.message(); }
}  // namespace quor_eda_artifacts::layout_ir

namespace {

namespace lir = quor_eda_artifacts::layout_ir;
using namespace lir;
using quor_eda_artifacts::LogicNetlist;
using Err = LayoutIrError;
using S = PhysicalImplementationStageV0;

LayoutIrV0 sealed() {
  auto n = layout_ir_fixture::netlist();
  auto s = LayoutIrV0::seal(layout_ir_fixture::built(n), n);
  EXPECT_TRUE(s) << s.error().message();
  return *s;
}

// The fixture with one routed segment on net 3 (from the inverter's output
// to the right edge), resealed.
LayoutIrV0 routed() {
  auto d = sealed();
  d.nets[3].routed_segments = {{"m1", {160, 150}, {890, 150}, 2}};
  d.declared_capabilities.push_back("manhattan_routes");
  d.stage_evidence.push_back(layout_ir_fixture::completed(S::Routing, std::string(64, '2'), std::string(64, '3')));
  auto r = LayoutIrV0::reseal_after_routed_materialization(std::move(d));
  EXPECT_TRUE(r) << r.error().message();
  return *r;
}

std::string describe(const LayoutIrResult<void>& r) { return r ? "<ok>" : r.error().message(); }

TEST(LayoutIrValidate, SealedAndRoutedFixturesAreValid) {
  auto n = layout_ir_fixture::netlist();
  auto d = sealed();
  EXPECT_EQ(describe(d.validate()), "<ok>");
  EXPECT_EQ(describe(d.validate_against_logic_netlist(n)), "<ok>");
  EXPECT_TRUE(quor_base::hash::is_lower_sha256_hex(d.geometry_sha256));
  EXPECT_TRUE(quor_base::hash::is_lower_sha256_hex(d.connectivity_sha256));
  auto r = routed();
  EXPECT_EQ(describe(r.validate()), "<ok>");
  EXPECT_EQ(describe(r.validate_against_logic_netlist(n)), "<ok>");
}

struct Broken {
  const char* name;
  std::function<void(LayoutIrV0&)> edit;
  Err error;
};

void expect_first_failures(const LayoutIrV0& base, const std::vector<Broken>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutIrV0 d = base;
    c.edit(d);
    auto r = d.validate();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error) << r.error().message();
  }
}

LayoutBlockageV0 blockage(std::string id, LayoutBlockageKindV0 kind, DbuRectV0 r) { return {std::move(id), kind, r}; }

TEST(LayoutIrValidate, EachRuleHasItsOwnError) {
  using BK = LayoutBlockageKindV0;
  std::vector<Broken> cases = {
      {"schema", [](auto& d) { d.schema = "layout-ir-1"; }, Err::unsupported_schema("layout-ir-1")},
      {"instance count", [](auto& d) { d.input_logic.cell_count = 3; }, Err::count_mismatch("instances", 3, 2)},
      {"net count", [](auto& d) { d.input_logic.net_count = 5; }, Err::count_mismatch("nets", 5, 4)},
      {"producer id", [](auto& d) { d.producer.id = " x"; }, Err::invalid_identifier("producer.id")},
      {"content hash", [](auto& d) { d.input_logic.content_sha256.pop_back(); },
       Err::invalid_sha256("input_logic.content_sha256")},
      {"upper-case geometry hash",
       [](auto& d) { std::transform(d.geometry_sha256.begin(), d.geometry_sha256.end(), d.geometry_sha256.begin(), ::toupper); },
       Err::invalid_sha256("geometry_sha256")},
      {"dbu per micron 0", [](auto& d) { d.dbu_per_micron = 0; }, Err::invalid_dbu_per_micron(0)},
      {"dbu per micron too large", [](auto& d) { d.dbu_per_micron = 1000001; }, Err::invalid_dbu_per_micron(1000001)},
      {"die coordinate", [](auto& d) { d.die.x_min = -1000000000000001; },
       Err::coordinate_out_of_range("die", -1000000000000001)},
      {"most negative coordinate", [](auto& d) { d.die.y_min = INT64_MIN; },
       Err::coordinate_out_of_range("die", INT64_MIN)},
      {"empty core", [](auto& d) { d.core.x_max = d.core.x_min; }, Err::empty_rect("core")},
      {"core outside die", [](auto& d) { d.core.x_max = 1001; }, Err::outside_bounds("core")},
      {"too many rows", [](auto& d) { d.rows.resize(4097, d.rows[0]); }, Err::limit_exceeded("rows", 4097, 4096)},
      {"unknown capability", [](auto& d) { d.declared_capabilities.push_back("zz"); }, Err::unsupported_capability("zz")},
      {"no capabilities", [](auto& d) { d.declared_capabilities.clear(); }, Err::missing_capability("integer_dbu_2d")},
      {"repeated capability", [](auto& d) { d.declared_capabilities.push_back("integer_dbu_2d"); },
       Err::duplicate_capability("integer_dbu_2d")},
      {"duplicate row", [](auto& d) { d.rows[1].id = "r0"; }, Err::duplicate_id("r0", "row")},
      {"row sites", [](auto& d) { d.rows[0].site_count = 79; }, Err::invalid_row_sites("r0")},
      {"row site overflow",
       [](auto& d) {
         d.rows[0].site_width_dbu = 1000000000000000;
         d.rows[0].site_count = 4294967295u;
       },
       Err::invalid_row_sites("r0")},
      {"layer ordinal", [](auto& d) { d.routing_layers[1].ordinal = 2; }, Err::layer_ordinal_mismatch(2)},
      {"layer rule", [](auto& d) { d.routing_layers[1].minimum_spacing_dbu = 0; }, Err::invalid_layer_rule("m2")},
      {"instance cell", [](auto& d) { d.instances[1].logic_cell = 5; }, Err::invalid_logic_cell(5)},
      {"endpoint cell", [](auto& d) { d.nets[2].endpoints.push_back(instance_pin_endpoint(2, LogicPinV0::A)); },
       Err::invalid_logic_cell(2)},
      {"net number", [](auto& d) { d.nets[3].logic_net = 7; }, Err::invalid_logic_net(7)},
      {"empty net", [](auto& d) { d.nets[2].endpoints.clear(); }, Err::empty_net(2)},
      {"repeated endpoint", [](auto& d) { d.nets[2].endpoints.push_back(d.nets[2].endpoints[1]); },
       Err::duplicate_endpoint(2)},
      {"terminal edge", [](auto& d) { d.io_terminals[0].edge = LayoutIoTerminalEdgeV0::Right; },
       Err::invalid_io_terminal("io_terminals.edge")},
      {"instance overlap",
       [](auto& d) {
         d.instances[1].bounds.x_min = 130;
         d.instances[1].bounds.x_max = 150;
       },
       Err::instance_overlap(0, 1)},
      {"instance on placement blockage",
       [](auto& d) { d.blockages.push_back(blockage("zz", BK::Placement, {150, 150, 170, 170})); },
       Err::instance_blockage_overlap("zz", 1)},
      {"legalized instance off the grid",
       [](auto& d) {
         d.instances[1].bounds.x_min = 145;
         d.instances[1].bounds.x_max = 165;
       },
       Err::instance_off_site_grid(1)},
      {"no stage evidence, and no capability either",
       [](auto& d) {
         d.stage_evidence.clear();
         d.declared_capabilities.clear();
       },
       Err::missing_stage_evidence()},
      {"duplicate blockage", [](auto& d) { d.blockages[3].id = "io/t_y"; }, Err::duplicate_id("io/t_y", "blockage")},
      {"duplicate layer", [](auto& d) { d.routing_layers[1].id = "m1"; }, Err::duplicate_id("m1", "routing_layer")},
      {"two floorplan records", [](auto& d) { d.stage_evidence.push_back(d.stage_evidence[0]); },
       Err::duplicate_stage_evidence(S::Floorplan)},
      {"gpu budget", [](auto& d) { d.stage_evidence[1].granted.gpu_devices = 17; },
       Err::invalid_stage_budget(S::Placement)},
      {"completed without memory", [](auto& d) { d.stage_evidence[1].granted.memory_bytes = 0; },
       Err::inconsistent_stage_status(S::Placement)},
      {"broken chain", [](auto& d) { d.stage_evidence[1].input_sha256 = std::string(64, '9'); },
       Err::broken_stage_chain(S::Placement)},
      {"placement not completed",
       [](auto& d) {
         d.stage_evidence[1].status = PhysicalStageStatusV0::Requested;
         d.stage_evidence[1].output_sha256.reset();
       },
       Err::missing_completed_stage(S::Placement)},
  };
  expect_first_failures(sealed(), cases);

  auto d = sealed();
  d.instances[0].orientation = InstanceOrientationV0::FlipSouth;
  auto stale = d.validate();
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, LayoutIrErrorKind::IdentityMismatch);
  EXPECT_EQ(stale.error().path, "geometry_sha256");
  EXPECT_EQ(stale.error().text, d.geometry_sha256);
  EXPECT_EQ(stale.error().computed, *d.computed_geometry_sha256());
}

TEST(LayoutIrValidate, RoutedSegmentsAreCheckedAgainstLayersDieAndBlockages) {
  using BK = LayoutBlockageKindV0;
  auto seg = [](LayoutIrV0& d) -> RoutedSegmentV0& { return d.nets[3].routed_segments[0]; };
  std::vector<Broken> cases = {
      {"unknown layer", [&](auto& d) { seg(d).layer_id = "m9"; }, Err::unknown_routing_layer("m9")},
      {"end coordinate", [&](auto& d) { seg(d).end.y = 1000000000000001; },
       Err::coordinate_out_of_range("routed_segment.end", 1000000000000001)},
      {"point outside the die", [&](auto& d) { seg(d).end.x = 1001; }, Err::outside_bounds("routed_segment")},
      {"diagonal", [&](auto& d) { seg(d).end.y = 151; }, Err::invalid_route_segment(3)},
      {"a point, not a segment", [&](auto& d) { seg(d).end = seg(d).start; }, Err::invalid_route_segment(3)},
      {"below the layer's width", [&](auto& d) { seg(d).width_dbu = 1; }, Err::invalid_route_segment(3)},
      {"footprint leaves the die",
       [&](auto& d) {
         seg(d).start.y = 1000;
         seg(d).end.y = 1000;
       },
       Err::outside_bounds("routed_segment")},
      {"over a routing blockage", [](auto& d) { d.blockages.push_back(blockage("zz", BK::Routing, {500, 150, 510, 160})); },
       Err::route_blockage_overlap("zz", 3)},
      {"no manhattan capability",
       [](auto& d) { std::erase(d.declared_capabilities, std::string(kCapabilityManhattanRoutes)); },
       Err::missing_capability("manhattan_routes")},
      {"routing not completed", [](auto& d) { d.stage_evidence.pop_back(); }, Err::missing_completed_stage(S::Routing)},
  };
  expect_first_failures(routed(), cases);

  // Touching a routing blockage's edge, or crossing a placement blockage, is no obstacle.
  for (auto b : {blockage("zz", BK::Routing, {500, 151, 510, 160}), blockage("zz", BK::Placement, {500, 150, 510, 160})}) {
    auto d = routed();
    d.blockages.push_back(b);
    d.nets[3].routed_segments[0].width_dbu = 2;  // footprint y 149..151
    auto r = LayoutIrV0::reseal_after_routed_materialization(std::move(d));
    EXPECT_TRUE(r) << r.error().message();
  }
}

TEST(LayoutIrValidate, TerminalsAndPadsMatchTheirReservationsEndpointsAndEdges) {
  using BK = LayoutBlockageKindV0;
  auto pad = [](LayoutIrV0& d) -> LayoutIoPhysicalPadV0& { return *d.io_terminals[2].physical_pad; };
  std::vector<Broken> cases = {
      {"an extra reservation", [](auto& d) { d.blockages.push_back(blockage("io/t_z", BK::Placement, {100, 600, 110, 610})); },
       Err::invalid_io_terminal("io_terminals.count")},
      {"an extra top port endpoint", [](auto& d) { d.nets[2].endpoints.insert(d.nets[2].endpoints.begin(), top_port_endpoint("z", 0)); },
       Err::invalid_io_terminal("io_terminals.count")},
      {"one port bit on two nets",
       [](auto& d) {
         d.nets[2].endpoints.insert(d.nets[2].endpoints.begin(), top_port_endpoint("a", 0));
         d.blockages.push_back(blockage("io/t_z", BK::Placement, {100, 600, 110, 610}));
         d.io_terminals.push_back(layout_ir_fixture::terminal("t_z", "z", 2, LayoutIoTerminalEdgeV0::Left, {100, 600, 110, 610}));
       },
       Err::invalid_io_terminal("io_terminals.endpoint")},
      {"terminal on another net", [](auto& d) { d.io_terminals[0].logic_net = 1; },
       Err::invalid_io_terminal("io_terminals.endpoint")},
      {"terminal net out of range", [](auto& d) { d.io_terminals[0].logic_net = 9; }, Err::invalid_logic_net(9)},
      {"terminal in a corner",
       [](auto& d) {
         d.io_terminals[0].bounds = {100, 100, 110, 110};
       },
       Err::invalid_io_terminal("io_terminals.edge")},
      {"terminal touching no side", [](auto& d) { d.io_terminals[0].bounds = {101, 400, 111, 410}; },
       Err::invalid_io_terminal("io_terminals.edge")},
      {"terminal outside the core", [](auto& d) { d.io_terminals[0].bounds = {90, 400, 110, 410}; },
       Err::outside_bounds("io_terminal")},
      {"routing reservation", [](auto& d) { d.blockages[0].kind = BK::Routing; },
       Err::invalid_io_terminal("io_terminals.reservation")},
      {"reservation one unit off", [](auto& d) { d.blockages[0].bounds.y_max = 411; },
       Err::invalid_io_terminal("io_terminals.reservation")},
      {"reservation id too long",
       [](auto& d) { d.io_terminals[0].reservation_id = std::string(254, 'r'); },
       Err::limit_exceeded("io_terminal.reservation_id", 254, 253)},
      {"pad named after another terminal", [&](auto& d) { pad(d).id = "pad/t_a"; },
       Err::invalid_io_terminal("io_terminals.physical_pad.id")},
      {"pad larger than its terminal", [&](auto& d) { pad(d).bounds.y_max = 411; },
       Err::invalid_io_terminal("io_terminals.physical_pad.geometry")},
      {"pin away from the core side", [&](auto& d) { pad(d).pin.bounds = {891, 402, 895, 408}; },
       Err::invalid_io_terminal("io_terminals.physical_pad.edge")},
      {"pin on an unknown layer", [&](auto& d) { pad(d).pin.layer_id = "m7"; }, Err::unknown_routing_layer("m7")},
      {"pin narrower than the layer", [&](auto& d) { d.routing_layers[0].minimum_width_dbu = 5; },
       Err::invalid_io_terminal("io_terminals.physical_pad.minimum_width")},
      {"pad master id", [&](auto& d) { pad(d).master_id = ""; },
       Err::invalid_identifier("io_terminal.physical_pad.master_id")},
      {"endpoint bit index", [](auto& d) { std::get<0>(d.nets[0].endpoints[0]).bit_index = 65536; },
       Err::limit_exceeded("endpoint.bit_index", 65536, 65535)},
  };
  expect_first_failures(sealed(), cases);

  // A 253-byte reservation id passes; its blockage id then has 256 bytes.
  auto d = sealed();
  const std::string id(253, 'r');
  d.io_terminals[0].reservation_id = id;
  d.blockages[0].id = "io/" + id;
  auto r = LayoutIrV0::seal(std::move(d), layout_ir_fixture::netlist());
  EXPECT_TRUE(r) << r.error().message();
  // Without terminals, "io/" blockages and top port endpoints need nothing.
  auto bare = sealed();
  bare.io_terminals.clear();
  EXPECT_TRUE(LayoutIrV0::reseal_after_routed_materialization(std::move(bare)));
}

TEST(LayoutIrValidate, WireBudgetRunsFirstAndSaturatesOverflow) {
  auto d = sealed();
  d.rows.resize(4096, d.rows[0]);
  EXPECT_EQ(describe(d.preflight_wire_budget()), "<ok>");
  // The budget fires before anything is looked at, even the schema.
  d.rows.resize(4097, d.rows[0]);
  d.schema = "nonsense";
  auto r = d.validate();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), Err::limit_exceeded("rows", 4097, 4096));

  auto checks = sealed();
  checks.blockages.resize(4096, checks.blockages[3]);
  checks.nets[0].routed_segments.resize(2048, {"m1", {0, 0}, {1, 0}, 2});
  EXPECT_EQ(describe(checks.preflight_wire_budget()), "<ok>");
  checks.nets[1].routed_segments.resize(1, {"m1", {0, 0}, {1, 0}, 2});
  auto over = checks.preflight_wire_budget();
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), Err::limit_exceeded("route_blockage_checks", 8392704, 8388608));

  auto names = sealed();
  names.stage_evidence[0].output_sha256 = std::string(65, 'a');
  EXPECT_EQ(names.preflight_wire_budget().error(), Err::limit_exceeded("stage_evidence.output_sha256", 65, 64));
}

TEST(LayoutIrValidate, StageEvidenceStatusRules) {
  using St = PhysicalStageStatusV0;
  auto base = sealed();
  // A third record for routing, appended to the chain.
  auto with = [&](std::function<void(PhysicalStageEvidenceV0&)> edit) {
    auto d = base;
    PhysicalStageEvidenceV0 e = layout_ir_fixture::completed(S::Routing, std::string(64, '2'), std::string(64, '3'));
    edit(e);
    d.stage_evidence.push_back(e);
    return d.validate_stage_evidence();
  };
  EXPECT_EQ(describe(with([](auto&) {})), "<ok>");
  EXPECT_EQ(with([](auto& e) { e.output_sha256.reset(); }).error(), Err::inconsistent_stage_status(S::Routing));
  EXPECT_EQ(with([](auto& e) { e.granted.cpu_threads = 0; }).error(), Err::inconsistent_stage_status(S::Routing));
  EXPECT_EQ(with([](auto& e) { e.status = St::Requested; }).error(), Err::inconsistent_stage_status(S::Routing));
  EXPECT_EQ(with([](auto& e) {
              e.status = St::Unavailable;
              e.output_sha256.reset();
            }).error(),
            Err::inconsistent_stage_status(S::Routing));
  EXPECT_EQ(describe(with([](auto& e) {
              e.status = St::Unavailable;
              e.output_sha256.reset();
              e.unavailable_reason = PhysicalStageUnavailableReasonV0::NotImplemented;
              e.granted = {0, 0, 0};
            })),
            "<ok>");
  EXPECT_EQ(with([](auto& e) { e.granted.memory_bytes = (std::uint64_t{1} << 50) + 1; }).error(),
            Err::invalid_stage_budget(S::Routing));
  EXPECT_EQ(with([](auto& e) { e.granted.cpu_threads = 1025; }).error(), Err::invalid_stage_budget(S::Routing));
  // A record without output leaves the chain where it was.
  EXPECT_EQ(describe(with([](auto& e) {
              e.status = St::Available;
              e.output_sha256.reset();
            })),
            "<ok>");
}

TEST(LayoutIrValidate, ValueRules) {
  struct Id {
    std::string text;
    bool ok;
  } ids[] = {
      {std::string(256, 'a'), true}, {std::string(257, 'a'), false}, {"", false},     {" a", false},
      {"a ", false},                 {"a b", true},                   {"a\tb", false}, {"a\x7f", false},
      {"\xC3\xA9t\xC3\xA9", true},  {"a\xC2\xA0", false},            {"\xE2\x80\x83x", false},
  };
  for (const auto& c : ids) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_layout_identifier(c.text), c.ok);
  }
  EXPECT_EQ(describe(validate_rect("r", {-1000000000000000, 0, 1000000000000000, 1})), "<ok>");
  EXPECT_EQ(validate_rect("r", {0, 0, 1000000000000001, 1}).error(), Err::coordinate_out_of_range("r", 1000000000000001));
  EXPECT_EQ(validate_rect("r", {0, 1, 1, 1}).error(), Err::empty_rect("r"));
  EXPECT_FALSE(rects_overlap({0, 0, 10, 10}, {10, 0, 20, 10}));
  EXPECT_FALSE(rects_overlap({0, 0, 10, 10}, {10, 10, 20, 20}));
  EXPECT_TRUE(rects_overlap({0, 0, 10, 10}, {9, 9, 20, 20}));

  // Footprints: half widths split low-down; overflow gives none.
  auto fp = [](DbuPointV0 a, DbuPointV0 b, std::uint64_t w) { return route_segment_footprint({"m", a, b, w}); };
  EXPECT_EQ(fp({0, 10}, {5, 10}, 1), (DbuRectV0{0, 10, 5, 11}));
  EXPECT_EQ(fp({5, 10}, {0, 10}, 2), (DbuRectV0{0, 9, 5, 11}));
  EXPECT_EQ(fp({0, 10}, {5, 10}, 3), (DbuRectV0{0, 9, 5, 12}));
  EXPECT_EQ(fp({3, 9}, {3, 1}, 2), (DbuRectV0{2, 1, 4, 9}));
  EXPECT_FALSE(fp({0, 0}, {1, 1}, 2));
  EXPECT_FALSE(fp({0, INT64_MAX}, {5, INT64_MAX}, 2));
  EXPECT_FALSE(fp({0, 0}, {5, 0}, UINT64_MAX));

  const DbuRectV0 core{0, 0, 100, 100};
  EXPECT_EQ(derive_io_terminal_edge(core, {0, 40, 10, 50}), LayoutIoTerminalEdgeV0::Left);
  EXPECT_EQ(derive_io_terminal_edge(core, {40, 90, 50, 100}), LayoutIoTerminalEdgeV0::Top);
  EXPECT_FALSE(derive_io_terminal_edge(core, {0, 0, 10, 10}));
  EXPECT_FALSE(derive_io_terminal_edge(core, {10, 10, 20, 20}));
  EXPECT_FALSE(derive_io_terminal_edge(core, {0, 40, 100, 50}));

  EXPECT_EQ(hash_bytes(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hash_bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Err::duplicate_capability("x").message(), "duplicate layout IR capability `x`");
  EXPECT_EQ(Err::serialization("boom").message(), "layout IR serialization failed: boom");
}

TEST(LayoutIrBinding, NetlistSizeLimitsComeBeforeItsValidation) {
  using namespace quor_eda_artifacts;
  auto n = layout_ir_fixture::netlist();
  auto binding = LogicNetlistBindingV0::from_logic_netlist(n);
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->content_sha256, n.content_sha256());
  EXPECT_EQ(binding->net_count, 4u);
  EXPECT_EQ(binding->cell_count, 2u);

  auto invalid = n;
  invalid.schema = "logic-netlist-9";
  auto r = LogicNetlistBindingV0::from_logic_netlist(invalid);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, LayoutIrErrorKind::InputLogic);
  EXPECT_EQ(r.error().input_logic, invalid.validate().error());

  auto many_nets = invalid;
  many_nets.nets.resize(65537);
  EXPECT_EQ(LogicNetlistBindingV0::from_logic_netlist(many_nets).error(),
            Err::limit_exceeded("input_logic.nets", 65537, 65536));
  auto many_cells = invalid;
  many_cells.cells.resize(4097);
  EXPECT_EQ(LogicNetlistBindingV0::from_logic_netlist(many_cells).error(),
            Err::limit_exceeded("input_logic.cells", 4097, 4096));
  auto wide = invalid;
  wide.ports.assign(3, {"p", LogicPortDirection::Output, std::vector<LogicBit>(65536, logic_one())});
  wide.ports.push_back({"q", LogicPortDirection::Output, std::vector<LogicBit>(65537, logic_one())});
  EXPECT_EQ(LogicNetlistBindingV0::from_logic_netlist(wide).error(),
            Err::limit_exceeded("input_logic.port_bits", 65537, 65536));
  wide.ports.back().bits_lsb0.resize(65536);
  wide.ports.push_back({"r", LogicPortDirection::Output, {logic_one()}});
  EXPECT_EQ(LogicNetlistBindingV0::from_logic_netlist(wide).error(),
            Err::limit_exceeded("input_logic.port_bits_total", 262145, 262144));
}

TEST(LayoutIrBinding, EndpointsMustBeExactlyThoseOfTheNetlist) {
  auto n = layout_ir_fixture::netlist();
  // A constant input gives no endpoint; adding one is a mismatch.
  auto extra = layout_ir_fixture::built(n);
  extra.nets[2].endpoints.push_back(instance_pin_endpoint(1, LogicPinV0::B));
  auto r = LayoutIrV0::seal(std::move(extra), n);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), Err::net_endpoint_mismatch(2));

  // Another netlist: the binding differs before any endpoint is compared.
  auto other = n;
  other.top = "other";
  auto d = sealed();
  EXPECT_EQ(d.validate_against_logic_netlist(other).error(), Err::input_logic_mismatch());
  auto rebound = layout_ir_fixture::built(n);
  rebound.input_logic.content_sha256 = std::string(64, 'f');
  rebound.stage_evidence[0].input_sha256 = rebound.input_logic.content_sha256;
  EXPECT_EQ(LayoutIrV0::seal(rebound, n).error(), Err::input_logic_mismatch());
  // Resealing compares with no netlist.
  EXPECT_TRUE(LayoutIrV0::reseal_after_routed_materialization(rebound));
  // An invalid netlist makes sealing fail through the binding.
  auto bad = n;
  bad.schema = "nope";
  EXPECT_EQ(LayoutIrV0::seal(layout_ir_fixture::built(n), bad).error().kind, LayoutIrErrorKind::InputLogic);
}

TEST(LayoutIrBinding, ExpectedEndpointsAreBudgeted) {
  using namespace quor_eda_artifacts;
  // One input bit read by 262,143 output bits: 262,144 port endpoints, then
  // the buffer's output is one too many.
  LogicNetlist n;
  n.schema = "logic-netlist-2";
  n.top = "wide";
  n.input_sha256 = std::string(64, 'a');
  n.ports = {{"i", LogicPortDirection::Input, {logic_net(0)}},
             {"o", LogicPortDirection::Output, std::vector<LogicBit>(65536, logic_net(0))},
             {"p", LogicPortDirection::Output, std::vector<LogicBit>(65536, logic_net(0))},
             {"q", LogicPortDirection::Output, std::vector<LogicBit>(65536, logic_net(0))},
             {"r", LogicPortDirection::Output, std::vector<LogicBit>(65535, logic_net(0))}};
  n.nets = {{0, "i"}, {1, "b"}};
  n.cells = {{0, "u", 1, logic_cell::Buf{logic_net(0)}}};
  ASSERT_TRUE(n.validate());
  LayoutIrV0 d;
  d.input_logic = *LogicNetlistBindingV0::from_logic_netlist(n);
  EXPECT_EQ(d.validate_logic_binding(n).error(), Err::limit_exceeded("endpoints", 262145, 262144));

  std::vector<std::vector<LayoutEndpointV0>> expected(2);
  std::uint64_t count = 0;
  EXPECT_EQ(push_expected_endpoint(expected, count, 2, top_port_endpoint("x", 0)).error(), Err::invalid_logic_net(2));
  EXPECT_TRUE(push_expected_endpoint(expected, count, 1, top_port_endpoint("x", 0)));
  EXPECT_EQ(count, 1u);
}

TEST(LayoutIrIdentity, ProjectionsCoverWhatTheyName) {
  const auto base = routed();
  const auto g0 = *base.computed_geometry_sha256();
  const auto c0 = *base.computed_connectivity_sha256();
  const auto id0 = *base.content_sha256();
  struct Change {
    const char* name;
    std::function<void(LayoutIrV0&)> edit;
    bool geometry, connectivity;
  } changes[] = {
      {"orientation", [](auto& d) { d.instances[0].orientation = InstanceOrientationV0::South; }, true, false},
      {"status", [](auto& d) { d.instances[0].status = InstancePlacementStatusV0::Fixed; }, true, false},
      {"master", [](auto& d) { d.instances[0].master_id = "AND2X2"; }, true, true},
      {"net role", [](auto& d) { d.nets[0].role = LayoutNetRoleV0::Clock; }, false, true},
      {"endpoints", [](auto& d) { d.nets[0].endpoints.pop_back(); }, false, true},
      {"segment", [](auto& d) { d.nets[3].routed_segments[0].width_dbu = 4; }, true, false},
      {"terminal", [](auto& d) { d.io_terminals[0].port_name = "aa"; }, true, true},
      {"stage evidence", [](auto& d) { d.stage_evidence[0].deterministic_seed = 9; }, false, false},
      {"producer", [](auto& d) { d.producer.version = "0.2.0"; }, false, false},
      {"capabilities", [](auto& d) { d.declared_capabilities.pop_back(); }, false, false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    auto d = base;
    c.edit(d);
    EXPECT_EQ(*d.computed_geometry_sha256() != g0, c.geometry);
    EXPECT_EQ(*d.computed_connectivity_sha256() != c0, c.connectivity);
    auto bytes = d.write_json();
    EXPECT_NE(hash_bytes(bytes), id0);
  }
  // Without terminals no projection names them.
  auto bare = base;
  bare.io_terminals.clear();
  EXPECT_EQ(bare.write_json().find("io_terminals"), std::string::npos);
}

TEST(LayoutIrIdentity, CanonicalBytesIgnoreListOrderAndNeverReorderTheCaller) {
  auto d = routed();
  const auto bytes = *d.canonical_json_bytes();
  EXPECT_EQ(bytes, d.write_json());
  EXPECT_EQ(*d.content_sha256(), hash_bytes(bytes));

  auto shuffled = d;
  std::reverse(shuffled.rows.begin(), shuffled.rows.end());
  std::reverse(shuffled.blockages.begin(), shuffled.blockages.end());
  std::reverse(shuffled.io_terminals.begin(), shuffled.io_terminals.end());
  std::reverse(shuffled.routing_layers.begin(), shuffled.routing_layers.end());
  std::reverse(shuffled.instances.begin(), shuffled.instances.end());
  std::reverse(shuffled.nets.begin(), shuffled.nets.end());
  std::reverse(shuffled.nets[0].endpoints.begin(), shuffled.nets[0].endpoints.end());
  std::reverse(shuffled.stage_evidence.begin(), shuffled.stage_evidence.end());
  std::reverse(shuffled.declared_capabilities.begin(), shuffled.declared_capabilities.end());
  const auto before = shuffled;
  EXPECT_EQ(describe(shuffled.validate()), "<ok>");
  EXPECT_EQ(describe(shuffled.validate_against_logic_netlist(layout_ir_fixture::netlist())), "<ok>");
  EXPECT_EQ(*shuffled.canonical_json_bytes(), bytes);
  EXPECT_EQ(*shuffled.content_sha256(), *d.content_sha256());
  EXPECT_EQ(shuffled, before);

  // A stale identity leaves no canonical bytes.
  auto stale = d;
  stale.nets[3].routed_segments[0].width_dbu = 4;
  auto r = stale.canonical_json_bytes();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, LayoutIrErrorKind::IdentityMismatch);
  EXPECT_EQ(stale.content_sha256().error(), r.error());
}

TEST(LayoutIrIdentity, SealingNormalisesStoresIdentitiesAndIsIdempotent) {
  auto n = layout_ir_fixture::netlist();
  auto built = layout_ir_fixture::built(n);
  std::reverse(built.nets.begin(), built.nets.end());
  built.nets[0].routed_segments = {{"m1", {890, 150}, {160, 150}, 2}, {"m2", {160, 150}, {160, 190}, 2}};
  built.declared_capabilities = {"placed_instances", "manhattan_routes", "integer_dbu_2d"};
  built.stage_evidence.push_back(layout_ir_fixture::completed(S::Routing, std::string(64, '2'), std::string(64, '3')));
  const auto segments = built.nets[0].routed_segments;
  auto once = LayoutIrV0::seal(built, n);
  ASSERT_TRUE(once) << once.error().message();
  EXPECT_EQ(once->nets[3].logic_net, 3u);
  EXPECT_EQ(once->nets[3].routed_segments, segments);
  EXPECT_EQ(once->geometry_sha256.size(), 64u);
  auto twice = LayoutIrV0::seal(*once, n);
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, *once);
  EXPECT_EQ(describe(once->validate()), "<ok>");
}

}  // namespace
