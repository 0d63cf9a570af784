// The placed pin access and its pin-track qualification: rules in order,
// agreement with the layout and with the process targets, tampering and
// reading.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "eda_artifacts/physical_pin_access.hpp"
#include "eda_artifacts/physical_pin_track_access.hpp"
#include "eda_artifacts/tests/layout_ir_fixture.hpp"
#include "eda_artifacts/tests/physical_preflight_fixture.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace lir = quor_eda_artifacts::layout_ir;
namespace fx = preflight_fixture;
using Access = PhysicalSyntheticPlacedStandardCellPinAccessV0;
using Qualification = PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0;
using Pin = lir::LogicPinV0;
using Dir = lir::RoutingDirectionV0;

template <class T, class E>
std::string describe(const std::expected<T, E>& r) {
  return r ? "<ok>" : r.error().message();
}

lir::LayoutIrV0 sealed_layout(const LogicNetlist& n) {
  auto s = lir::LayoutIrV0::seal(layout_ir_fixture::built(n), n);
  EXPECT_TRUE(s) << s.error().message();
  return *s;
}

// The placed pin access of the layout fixture, naming the target fixture.
Access access_for(const lir::LayoutIrV0& layout) {
  Access a;
  a.schema = "physical-synthetic-placed-standard-cell-pin-access.v0";
  a.producer = {"quor_physical_synthetic_standard_cell_pin_access_projection", "0.1.0",
                "north_oriented_master_local_pin_access_translation", "0"};
  a.deterministic_seed = 7;
  a.layout_ir_sha256 = hash_bytes(*layout.canonical_json_bytes());
  a.logic_netlist_sha256 = layout.input_logic.content_sha256;
  a.constraints_sha256 = std::string(64, 'c');
  a.source_library_sha256 = fx::track_via_target().standard_cell_pin_access_library_sha256;
  a.process_target_sha256 = fx::identity(fx::routing_target());
  using N = lir::InstanceOrientationV0;
  using S = lir::InstancePlacementStatusV0;
  a.instances = {
      {0,
       "AND2",
       {100, 100, 140, 200},
       N::North,
       S::Legalized,
       {{Pin::Output, "Y", "m1", {120, 140, 125, 160}, {120, 150}},
        {Pin::A, "A", "m1", {100, 140, 105, 160}, {100, 150}},
        {Pin::B, "B", "m2", {110, 140, 115, 160}, {110, 145}}}},
      {1,
       "INV",
       {140, 100, 160, 200},
       N::North,
       S::Legalized,
       {{Pin::Output, "Y", "m1", {155, 110, 160, 130}, {160, 120}}, {Pin::A, "A", "m2", {140, 110, 145, 130}, {140, 125}}}},
  };
  return a;
}

TEST(PhysicalPinAccess, FixtureAgreesWithItsLayoutAndRoundTrips) {
  auto n = layout_ir_fixture::netlist();
  auto layout = sealed_layout(n);
  auto a = access_for(layout);
  EXPECT_EQ(describe(a.validate_against_layout(layout)), "<ok>");
  auto bytes = a.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"physical-synthetic-placed-standard-cell-pin-access.v0","producer":{"id":"quor_physical_synthetic_standard_cell_pin_access_projection","version":"0.1.0","algorithm_id":"north_oriented_master_local_pin_access_translation","algorithm_version":"0"},"deterministic_seed":7,"layout_ir_sha256":")"));
  EXPECT_NE(bytes->find(R"({"logic_cell":1,"master_id":"INV","bounds":{"x_min":140,"y_min":100,"x_max":160,"y_max":200},"orientation":"north","status":"legalized","pins":[{"logic_pin":"output","pin_name":"Y","layer_id":"m1",)"),
            std::string::npos);
  auto back = Access::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, a);
  EXPECT_EQ(*back->canonical_json_bytes(), *bytes);
}

TEST(PhysicalPinAccess, RulesInOrder) {
  struct Case {
    const char* name;
    std::function<void(Access&)> edit;
    std::string expected;
  };
  auto layout = sealed_layout(layout_ir_fixture::netlist());
  const std::vector<Case> cases = {
      {"schema in capitals", [](Access& a) { a.schema[0] = 'P'; },
       "SchemaMismatch(Physical-synthetic-placed-standard-cell-pin-access.v0)"},
      {"256-byte producer id", [](Access& a) { a.producer.id = std::string(256, 'p'); }, "<ok>"},
      {"257-byte producer id", [](Access& a) { a.producer.id = std::string(257, 'p'); }, "InvalidField(producer.id)"},
      {"empty algorithm version", [](Access& a) { a.producer.algorithm_version = ""; },
       "InvalidField(producer.algorithm_version)"},
      {"punctuation", [](Access& a) { a.producer.version = "+/:"; }, "<ok>"},
      {"a comma", [](Access& a) { a.producer.algorithm_id = "a,b"; }, "InvalidField(producer.algorithm_id)"},
      {"uppercase digest", [](Access& a) { a.constraints_sha256[9] = 'C'; }, "InvalidSha256(constraints_sha256)"},
      {"63-character digest", [](Access& a) { a.process_target_sha256.pop_back(); },
       "InvalidSha256(process_target_sha256)"},
      {"first failure wins",
       [](Access& a) {
         a.producer.version = "";
         a.constraints_sha256 = "";
       },
       "InvalidField(producer.version)"},
      {"no instance", [](Access& a) { a.instances.clear(); }, "InvalidInstanceCount(0, 4096)"},
      {"4097 instances", [](Access& a) { a.instances.resize(4097, a.instances[0]); },
       "InvalidInstanceCount(4097, 4096)"},
      {"cells 0, 2", [](Access& a) { a.instances[1].logic_cell = 2; }, "InstanceOrderMismatch"},
      {"master id", [](Access& a) { a.instances[1].master_id = "I NV"; }, "InvalidField(instances.master_id)"},
      {"flat instance", [](Access& a) { a.instances[0].bounds.y_max = 100; }, "InvalidRectangle(instances.bounds)"},
      {"flipped", [](Access& a) { a.instances[0].orientation = lir::InstanceOrientationV0::FlipNorth; },
       "UnsupportedOrientation"},
      {"fixed", [](Access& a) { a.instances[0].status = lir::InstancePlacementStatusV0::Fixed; },
       "UnsupportedPlacementStatus"},
      {"no pin", [](Access& a) { a.instances[1].pins.clear(); }, "InvalidPinCount(0, 4)"},
      {"five pins", [](Access& a) { a.instances[0].pins.resize(5, a.instances[0].pins[0]); }, "InvalidPinCount(5, 4)"},
      {"a then a", [](Access& a) { a.instances[0].pins[1].logic_pin = Pin::Output; }, "UnsortedPins"},
      {"b then a", [](Access& a) { std::swap(a.instances[0].pins[1], a.instances[0].pins[2]); }, "UnsortedPins"},
      {"output then reset", [](Access& a) { a.instances[1].pins[1].logic_pin = Pin::Reset; }, "<ok>"},
      {"pin name", [](Access& a) { a.instances[0].pins[0].pin_name = ""; }, "InvalidField(instances.pins.pin_name)"},
      {"layer id", [](Access& a) { a.instances[0].pins[0].layer_id = "m 1"; },
       "InvalidField(instances.pins.layer_id)"},
      {"a name twice in one instance", [](Access& a) { a.instances[0].pins[2].pin_name = "A"; }, "DuplicatePinName"},
      {"a name in two instances", [](Access& a) { a.instances[1].pins[1].pin_name = "B"; }, "<ok>"},
      {"flat pin", [](Access& a) { a.instances[0].pins[0].bounds.x_max = 120; },
       "InvalidRectangle(instances.pins.bounds)"},
      {"pin equal to its instance",
       [](Access& a) {
         a.instances[1].pins[0].bounds = a.instances[1].bounds;
       },
       "<ok>"},
      {"pin one unit outside", [](Access& a) { a.instances[1].pins[0].bounds.x_max = 161; }, "PinOutsideInstance"},
      {"access point on a corner", [](Access& a) { a.instances[0].pins[0].access_point = {125, 160}; }, "<ok>"},
      {"access point one unit outside", [](Access& a) { a.instances[0].pins[0].access_point = {126, 160}; },
       "AccessPointOutsidePin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = access_for(layout);
    c.edit(a);
    EXPECT_EQ(describe(a.validate()), c.expected);
    EXPECT_EQ(a.canonical_json_bytes().has_value(), c.expected == "<ok>");
  }
  // 4096 instances of four pins: exactly 16384 pins pass the counts.
  auto full = access_for(layout);
  full.instances.clear();
  for (std::uint32_t i = 0; i < 4096; ++i) {
    full.instances.push_back({i, "DFFR", {0, 0, 10, 10}, lir::InstanceOrientationV0::North,
                              lir::InstancePlacementStatusV0::Legalized,
                              {{Pin::Output, "Q", "m1", {0, 0, 1, 1}, {0, 0}},
                               {Pin::Clock, "C", "m1", {0, 0, 1, 1}, {0, 0}},
                               {Pin::D, "D", "m1", {0, 0, 1, 1}, {0, 0}},
                               {Pin::Reset, "R", "m1", {0, 0, 1, 1}, {0, 0}}}});
  }
  EXPECT_EQ(describe(full.validate()), "<ok>");
}

TEST(PhysicalPinAccess, AgainstTheLayout) {
  auto n = layout_ir_fixture::netlist();
  auto layout = sealed_layout(n);
  struct Case {
    const char* name;
    std::function<void(Access&, lir::LayoutIrV0&)> edit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a connected pin left out", [](Access& a, auto&) { a.instances[0].pins.pop_back(); }, "LayoutMismatch"},
      {"an unknown layer", [](Access& a, auto&) { a.instances[0].pins[0].layer_id = "m9"; }, "LayoutMismatch"},
      {"another master", [](Access& a, auto&) { a.instances[1].master_id = "INVX2"; }, "LayoutMismatch"},
      {"other bounds", [](Access& a, auto&) { a.instances[1].bounds.x_max = 161; }, "LayoutMismatch"},
      {"another layout", [](Access& a, auto&) { a.layout_ir_sha256 = std::string(64, 'e'); }, "LayoutMismatch"},
      {"another netlist", [](Access& a, auto&) { a.logic_netlist_sha256 = std::string(64, 'e'); }, "LayoutMismatch"},
      {"one instance", [](Access& a, auto&) { a.instances.pop_back(); }, "LayoutMismatch"},
      {"a layout without routing layers",
       [](Access& a, lir::LayoutIrV0& l) {
         l.routing_layers.clear();
         a.layout_ir_sha256 = "0";
       },
       "InvalidSha256(layout_ir_sha256)"},
      {"an invalid layout", [](Access&, lir::LayoutIrV0& l) { l.schema = "layout-ir-9"; },
       "LayoutIr(unsupported layout IR schema `layout-ir-9`)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = layout;
    auto a = access_for(layout);
    c.edit(a, l);
    EXPECT_EQ(describe(a.validate_against_layout(l)), c.expected);
  }
  // One instance pin as the endpoint of two nets: structurally the layout
  // still validates, the pin access refuses it.
  auto twice = layout;
  twice.nets[3].endpoints.push_back(lir::instance_pin_endpoint(0, Pin::A));
  twice.normalize();
  twice.connectivity_sha256 = *twice.computed_connectivity_sha256();
  ASSERT_EQ(describe(twice.validate()), "<ok>");
  auto a = access_for(twice);
  EXPECT_EQ(describe(a.validate_against_layout(twice)), "LayoutMismatch");
}

TEST(PhysicalPinAccess, OnlyConnectedPinsAreListed) {
  // The AND's second input tied to a constant: no net reaches pin b, so the
  // instance lists output and a only.
  auto n = layout_ir_fixture::netlist();
  std::get<logic_cell::And>(n.cells[0].kind).b = logic_one();
  auto built = layout_ir_fixture::built(n);
  built.nets[1].endpoints.pop_back();
  auto sealed = lir::LayoutIrV0::seal(built, n);
  ASSERT_TRUE(sealed) << sealed.error().message();
  auto a = access_for(*sealed);
  auto with_b = a;
  EXPECT_EQ(describe(with_b.validate_against_layout(*sealed)), "LayoutMismatch");
  a.instances[0].pins.pop_back();
  EXPECT_EQ(describe(a.validate_against_layout(*sealed)), "<ok>");
}

TEST(PhysicalPinAccess, ReadingForms) {
  auto a = access_for(sealed_layout(layout_ir_fixture::netlist()));
  auto value = quor_json::to_compact(quor_json::to_value(a));
  auto sorted = Access::read_json(value);
  ASSERT_TRUE(sorted);
  EXPECT_EQ(*sorted, a);
  auto extra = Access::read_json(R"({"schema":"s","x":1})");
  EXPECT_EQ(extra.error().message.substr(0, 18), "unknown field `x`,");
  auto eight = Access::read_json(R"(["s",["i","v","a","0"],1,"l","n","c","s","p"])");
  EXPECT_EQ(eight.error().message,
            "invalid length 8, expected struct PhysicalSyntheticPlacedStandardCellPinAccessV0 with 9 elements");
  auto pin = quor_json::read<PhysicalPlacedStandardCellPinAccessV0>(R"(["q","Y","m1",[0,0,1,1],[0,0]])");
  EXPECT_EQ(pin.error().message,
            "unknown variant `q`, expected one of `output`, `a`, `b`, `select`, `when_false`, `when_true`, `clock`, "
            "`d`, `reset`");
  auto cell = quor_json::read<PhysicalPlacedStandardCellInstancePinAccessV0>(R"([4294967296,"m",[0,0,1,1],"north","legalized",[]])");
  EXPECT_EQ(cell.error().message, "invalid value: integer `4294967296`, expected u32");
}

// ---------------------------------------------------------- qualification

PhysicalPinTrackAccessQualificationProducerV0 qualifier() {
  return {"quor_physical_synthetic_standard_cell_pin_track_access_qualification", "0.1.0",
          "preferred_direction_orthogonal_exact_bounded_track_alignment", "0"};
}

TEST(PhysicalPinTrackAccess, QualifiesEveryPinOntoItsTrack) {
  auto a = access_for(sealed_layout(layout_ir_fixture::netlist()));
  auto t = fx::track_via_target();
  auto q = Qualification::qualify(a, t, qualifier());
  ASSERT_TRUE(q) << q.error().message();
  ASSERT_EQ(q->track_patterns.size(), 3u);
  EXPECT_EQ(q->track_patterns[1], (PhysicalQualifiedRoutingTrackPatternV0{"m2", 1, Dir::Vertical, 0, 5, 200}));
  EXPECT_EQ(q->instances[0].pins[0],
            (PhysicalPlacedStandardCellPinTrackAccessV0{Pin::Output, "Y", "m1", Dir::Horizontal, {120, 150}, 15, 150}));
  EXPECT_EQ(q->instances[0].pins[2],
            (PhysicalPlacedStandardCellPinTrackAccessV0{Pin::B, "B", "m2", Dir::Vertical, {110, 145}, 22, 110}));
  EXPECT_EQ(q->deterministic_seed, 7u);
  EXPECT_EQ(q->placed_pin_access_sha256, hash_bytes(*a.canonical_json_bytes()));
  EXPECT_EQ(q->routing_layer_process_target_sha256, fx::identity(t.base));
  EXPECT_EQ(q->track_via_process_target_sha256, fx::identity(t));
  auto bytes = q->canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->starts_with(
      R"({"schema":"physical-synthetic-placed-standard-cell-pin-track-access-qualification.v0","producer":{"id":"quor_physical_synthetic_standard_cell_pin_track_access_qualification","version":"0.1.0","algorithm_id":"preferred_direction_orthogonal_exact_bounded_track_alignment","algorithm_version":"0"},"deterministic_seed":7,"placed_pin_access_sha256":")"));
  auto back = Qualification::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *q);
  EXPECT_EQ(*back->content_sha256(), hash_bytes(*bytes));
  EXPECT_EQ(describe(back->validate_against_inputs(a, t)), "<ok>");
}

TEST(PhysicalPinTrackAccess, ExactTrackOrdinals) {
  const PhysicalQualifiedRoutingTrackPatternV0 m2{"M2", 1, Dir::Horizontal, 100, 200, 5};
  struct Case {
    std::int64_t v;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{{500, "2"},
                                         {100, "0"},
                                         {900, "4"},
                                         {450, "TrackAlignmentMismatch"},
                                         {1100, "TrackAlignmentMismatch"},
                                         {0, "TrackAlignmentMismatch"},
                                         {std::numeric_limits<std::int64_t>::min(), "TrackAlignmentMismatch"}}) {
    SCOPED_TRACE(c.v);
    auto r = exact_track_ordinal(m2, c.v);
    EXPECT_EQ(r ? std::to_string(*r) : r.error().message(), c.expected);
  }
  const PhysicalQualifiedRoutingTrackPatternV0 vertical{"V", 0, Dir::Vertical, -300, 150, 4};
  EXPECT_EQ(*exact_track_ordinal(vertical, 0), 2u);
  EXPECT_EQ(*exact_track_ordinal({"o", 0, Dir::Vertical, 7, 3, 1}, 7), 0u);
  EXPECT_EQ(exact_track_ordinal({"o", 0, Dir::Vertical, 7, 3, 1}, 10).error().kind,
            PhysicalPinTrackAccessQualificationErrorKind::TrackAlignmentMismatch);
  constexpr std::int64_t B = 1000000000000000;
  using K = PhysicalPinTrackAccessQualificationErrorKind;
  EXPECT_TRUE(exact_track_ordinal({"o", 0, Dir::Vertical, B, 1, 1}, B));
  EXPECT_EQ(exact_track_ordinal({"o", 0, Dir::Vertical, B, 1, 2}, B).error().kind, K::ArithmeticOverflow);
  EXPECT_EQ(exact_track_ordinal({"o", 0, Dir::Vertical, -B - 1, 1, 1}, 0).error().kind, K::InvalidTrackPattern);
  EXPECT_EQ(exact_track_ordinal({"o", 0, Dir::Vertical, 0, 0, 1}, 0).error().kind, K::InvalidTrackPattern);
  EXPECT_EQ(exact_track_ordinal({"o", 0, Dir::Vertical, 0, 1, 0}, 0).error().kind, K::InvalidTrackPattern);
  EXPECT_EQ(exact_track_ordinal({"o", 0, Dir::Vertical, 0, 1, 1048577}, 0).error().kind, K::InvalidTrackPattern);
}

TEST(PhysicalPinTrackAccess, RulesAndTampering) {
  auto a = access_for(sealed_layout(layout_ir_fixture::netlist()));
  auto t = fx::track_via_target();
  auto q = *Qualification::qualify(a, t, qualifier());
  struct Case {
    const char* name;
    std::function<void(Qualification&)> edit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"schema", [](Qualification& d) { d.schema = "x"; }, "SchemaMismatch(x)"},
      {"producer", [](Qualification& d) { d.producer.id = "a b"; }, "InvalidField(producer.id)"},
      {"digest", [](Qualification& d) { d.track_via_process_target_sha256[0] = 'F'; },
       "InvalidSha256(track_via_process_target_sha256)"},
      {"no pattern", [](Qualification& d) { d.track_patterns.clear(); }, "InvalidTrackPatternCount"},
      {"pattern layer id", [](Qualification& d) { d.track_patterns[2].layer_id = ""; },
       "InvalidField(track_patterns.layer_id)"},
      {"ordinal", [](Qualification& d) { d.track_patterns[2].layer_ordinal = 3; }, "TrackPatternOrdinalMismatch"},
      {"a layer twice", [](Qualification& d) { d.track_patterns[2].layer_id = "m1"; }, "DuplicateTrackPatternLayer"},
      {"zero pitch", [](Qualification& d) { d.track_patterns[2].pitch_dbu = 0; }, "InvalidTrackPattern"},
      {"no instance", [](Qualification& d) { d.instances.clear(); }, "InvalidInstanceCount"},
      {"cells out of order", [](Qualification& d) { d.instances[0].logic_cell = 1; }, "InstanceOrderMismatch"},
      {"master id with a space", [](Qualification& d) { d.instances[0].master_id = "A ND2"; },
       "InvalidField(instances.master_id)"},
      {"five pins", [](Qualification& d) { d.instances[0].pins.resize(5, d.instances[0].pins[0]); },
       "InvalidPinCount"},
      {"b before a", [](Qualification& d) { std::swap(d.instances[0].pins[1], d.instances[0].pins[2]); },
       "UnsortedPins"},
      {"a name twice", [](Qualification& d) { d.instances[0].pins[2].pin_name = "Y"; }, "DuplicatePinName"},
      {"a layer without pattern", [](Qualification& d) { d.instances[0].pins[0].layer_id = "m7"; },
       "MissingTrackPattern"},
      {"another direction", [](Qualification& d) { d.instances[0].pins[0].preferred_direction = Dir::Vertical; },
       "PreferredDirectionMismatch"},
      {"the other coordinate", [](Qualification& d) { d.instances[0].pins[0].track_coordinate_dbu = 120; },
       "TrackAlignmentMismatch"},
      {"another ordinal", [](Qualification& d) { d.instances[0].pins[0].track_ordinal = 14; },
       "TrackAlignmentMismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = q;
    c.edit(d);
    EXPECT_EQ(describe(d.validate()), c.expected);
    EXPECT_FALSE(d.canonical_json_bytes());
  }
  auto seed = q;
  seed.deterministic_seed = 8;
  EXPECT_EQ(describe(seed.validate()), "<ok>");
  EXPECT_EQ(describe(seed.validate_against_placed_pin_access(a)), "InputMismatch");
  auto moved = a;
  moved.instances[0].pins[0].access_point.x += 1;
  EXPECT_EQ(describe(q.validate_against_placed_pin_access(moved)), "InputMismatch");
  auto broken = a;
  broken.schema = "";
  EXPECT_EQ(describe(q.validate_against_placed_pin_access(broken)), "PlacedPinAccess(SchemaMismatch)");
}

TEST(PhysicalPinTrackAccess, QualificationFailures) {
  auto a = access_for(sealed_layout(layout_ir_fixture::netlist()));
  auto t = fx::track_via_target();
  auto off_track = a;
  off_track.instances[0].pins[0].access_point.y = 151;
  EXPECT_EQ(describe(Qualification::qualify(off_track, t, qualifier())), "TrackAlignmentMismatch");
  auto other_layer = a;
  other_layer.instances[0].pins[0].layer_id = "m4";
  EXPECT_EQ(describe(Qualification::qualify(other_layer, t, qualifier())), "MissingTrackPattern");
  auto other_target = a;
  other_target.process_target_sha256 = std::string(64, '9');
  EXPECT_EQ(describe(Qualification::qualify(other_target, t, qualifier())), "InputMismatch");
  auto other_library = a;
  other_library.source_library_sha256 = std::string(64, '9');
  EXPECT_EQ(describe(Qualification::qualify(other_library, t, qualifier())), "InputMismatch");
  auto bad_target = t;
  bad_target.dbu_per_micron = 0;
  EXPECT_EQ(describe(Qualification::qualify(a, bad_target, qualifier())),
            "Preflight(InvalidTrackViaTarget(dbu_per_micron))");
  auto bad_access = a;
  bad_access.instances.clear();
  EXPECT_EQ(describe(Qualification::qualify(bad_access, t, qualifier())),
            "PlacedPinAccess(InvalidInstanceCount(0, 4096))");
  // Another pattern in the target than the document records.
  auto q = *Qualification::qualify(a, t, qualifier());
  auto shifted = t;
  shifted.track_patterns[0].count = 99;
  EXPECT_EQ(describe(q.validate_against_inputs(a, shifted)), "InputMismatch");
  auto read = Qualification::read_json(R"(["s",["i","v","a","0"],1,"p","r","t",[]])");
  EXPECT_EQ(read.error().message,
            "invalid length 7, expected struct PhysicalSyntheticPlacedStandardCellPinTrackAccessQualificationV0 with 8 "
            "elements");
  auto layer = quor_json::read<PhysicalQualifiedRoutingTrackPatternV0>(R"(["m",65536,"horizontal",0,1,1])");
  EXPECT_EQ(layer.error().message, "invalid value: integer `65536`, expected u16");
}

}  // namespace
