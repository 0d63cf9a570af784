// The target ladder: process target, routing-layer target and track and via
// target, with their identity bindings to the libraries.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "eda_artifacts/physical_preflight.hpp"
#include "eda_artifacts/tests/physical_preflight_fixture.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace fx = preflight_fixture;
using Dir = layout_ir::RoutingDirectionV0;

std::string describe(const PreflightResult<void>& r) { return r ? "<ok>" : r.error().message(); }

template <class Doc>
struct Case {
  const char* name;
  std::function<void(Doc&)> edit;
  std::string expected;
};

template <class Doc, class Check>
void run_cases(const Doc& valid, const std::vector<Case<Doc>>& cases, Check check) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d = valid;
    c.edit(d);
    EXPECT_EQ(describe(check(d)), c.expected);
  }
}

template <class Doc>
void expect_round_trip(const Doc& doc) {
  auto bytes = doc.canonical_json_bytes();
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto back = Doc::read_json(*bytes);
  ASSERT_TRUE(back) << back.error().describe();
  EXPECT_EQ(*back, doc);
  EXPECT_EQ(*back->canonical_json_bytes(), *bytes);
}

std::vector<layout_ir::RoutingLayerV0> layers(int count, std::uint64_t width = 2, std::uint64_t spacing = 2) {
  std::vector<layout_ir::RoutingLayerV0> out;
  for (int i = 0; i < count; ++i) {
    out.push_back({"L" + std::to_string(i), static_cast<std::uint16_t>(i), i % 2 ? Dir::Vertical : Dir::Horizontal,
                   width, spacing});
  }
  return out;
}

TEST(PhysicalPreflightTarget, FixturesAreValidBoundAndRoundTrip) {
  EXPECT_EQ(describe(fx::process_target().validate_against_library(fx::cell_library())), "<ok>");
  EXPECT_EQ(describe(fx::routing_target().validate_against_library(fx::io_pad_library())), "<ok>");
  EXPECT_EQ(describe(fx::track_via_target().validate_against_library_and_constraints(fx::pin_access_library(),
                                                                                      fx::io_pad())),
            "<ok>");
  expect_round_trip(fx::process_target());
  expect_round_trip(fx::routing_target());
  expect_round_trip(fx::track_via_target());
  EXPECT_EQ(*fx::process_target().canonical_json_bytes(),
            R"({"schema":"physical-process-target.v0","target_id":"synthetic-target","target_kind":"synthetic","cell_library_sha256":")" +
                fx::identity(fx::cell_library()) + "\"}");
  auto id = fx::routing_target().content_sha256();
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, hash_bytes(*fx::routing_target().canonical_json_bytes()));
  EXPECT_EQ(hash_bytes(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_NE(hash_bytes("a"), hash_bytes("b"));
}

TEST(PhysicalPreflightTarget, ProcessTargetRules) {
  using T = PhysicalProcessTargetV0;
  const std::vector<Case<T>> cases = {
      {"schema", [](T& t) { t.schema = "x"; }, "SchemaMismatch(process_target: x)"},
      {"256-byte id", [](T& t) { t.target_id = std::string(256, 't'); }, "<ok>"},
      {"257-byte id", [](T& t) { t.target_id = std::string(257, 't'); }, "InvalidField(process_target.target_id)"},
      {"empty id", [](T& t) { t.target_id = ""; }, "InvalidField(process_target.target_id)"},
      {"non-ASCII id", [](T& t) { t.target_id = "t\xc3\xa9"; }, "InvalidField(process_target.target_id)"},
      {"uppercase digest", [](T& t) { t.cell_library_sha256[0] = 'A'; },
       "InvalidSha256(process_target.cell_library_sha256)"},
  };
  run_cases(fx::process_target(), cases, [](const T& t) { return t.validate(); });

  auto invalid_library = fx::cell_library();
  invalid_library.masters.clear();
  EXPECT_EQ(describe(fx::process_target().validate_against_library(invalid_library)), "InvalidMasterCount(0, 256)");
  auto renamed = fx::cell_library();
  renamed.library_id = "lib2";
  EXPECT_EQ(describe(fx::process_target().validate_against_library(renamed)), "CellLibrarySha256Mismatch");
}

TEST(PhysicalPreflightTarget, RoutingLayerTargetRules) {
  using T = PhysicalSyntheticRoutingLayerProcessTargetV0;
  const std::vector<Case<T>> cases = {
      {"schema", [](T& t) { t.schema = "x"; }, "SchemaMismatch(synthetic_routing_layer_process_target: x)"},
      {"the base's schema", [](T& t) { t.base.schema = "y"; }, "SchemaMismatch(process_target: y)"},
      {"pad library digest", [](T& t) { t.io_pad_library_sha256 = "abc"; },
       "InvalidSha256(synthetic_routing_layer_process_target.io_pad_library_sha256)"},
      {"no layer", [](T& t) { t.routing_layers.clear(); }, "InvalidRoutingLayerTarget(routing_layers.count)"},
      {"256 layers", [](T& t) { t.routing_layers = layers(256); }, "<ok>"},
      {"257 layers", [](T& t) { t.routing_layers = layers(257); }, "InvalidRoutingLayerTarget(routing_layers.count)"},
      {"layer id", [](T& t) { t.routing_layers[1].id = "m 2"; },
       "InvalidField(synthetic_routing_layer_process_target.routing_layers.id)"},
      {"ordinals 1, 0", [](T& t) { t.routing_layers[0].ordinal = 1; t.routing_layers[1].ordinal = 0; },
       "InvalidRoutingLayerTarget(routing_layers.ordinal)"},
      {"repeated id", [](T& t) { t.routing_layers[2].id = "m1"; }, "InvalidRoutingLayerTarget(routing_layers.id)"},
      {"ids differing in case", [](T& t) { t.routing_layers[2].id = "M1"; }, "<ok>"},
      {"zero width", [](T& t) { t.routing_layers[1].minimum_width_dbu = 0; },
       "InvalidRoutingLayerTarget(routing_layers.geometry)"},
      {"spacing beyond the bound", [](T& t) { t.routing_layers[1].minimum_spacing_dbu = 1000000000000001; },
       "InvalidRoutingLayerTarget(routing_layers.geometry)"},
      {"width at the bound", [](T& t) { t.routing_layers[1].minimum_width_dbu = 1000000000000000; }, "<ok>"},
  };
  run_cases(fx::routing_target(), cases, [](const T& t) { return t.validate(); });

  auto other = fx::io_pad_library();
  other.pad_masters[0].pin_name = "Q";
  EXPECT_EQ(describe(fx::routing_target().validate_against_library(other)), "IoPadLibrarySha256Mismatch");
  auto renamed = fx::io_pad_library();
  renamed.base.base.library_id = "lib2";
  EXPECT_EQ(describe(fx::routing_target().validate_against_library(renamed)), "CellLibrarySha256Mismatch");
  EXPECT_EQ(fx::routing_target().find_layer("m2")->ordinal, 1);
  EXPECT_EQ(fx::routing_target().find_layer("m"), nullptr);
}

TEST(PhysicalPreflightTarget, TrackViaTargetRules) {
  using T = PhysicalSyntheticTrackViaProcessTargetV0;
  constexpr std::int64_t B = 1000000000000000;
  using Rule = PhysicalSyntheticAdjacentViaRuleV0;
  auto rule = [](std::string id, std::string lower, std::string upper) {
    return Rule{std::move(id), std::move(lower), std::move(upper), 2, 2, 2, 2, 1, 1, 1, 1};
  };
  auto sixteen_layers = [](T& t) {
    t.base.routing_layers = layers(16);
    t.track_patterns.clear();
    for (int i = 0; i < 16; ++i) t.track_patterns.push_back({"L" + std::to_string(i), 0, 4, 1048576});
    t.via_rules.clear();
  };
  const std::vector<Case<T>> cases = {
      {"schema", [](T& t) { t.schema = "x"; }, "SchemaMismatch(synthetic_track_via_process_target: x)"},
      {"base", [](T& t) { t.base.routing_layers.clear(); }, "InvalidRoutingLayerTarget(routing_layers.count)"},
      {"library digest", [](T& t) { t.standard_cell_pin_access_library_sha256 = ""; },
       "InvalidSha256(synthetic_track_via_process_target.standard_cell_pin_access_library_sha256)"},
      {"0 DBU per micron", [](T& t) { t.dbu_per_micron = 0; }, "InvalidTrackViaTarget(dbu_per_micron)"},
      {"1000001 DBU per micron", [](T& t) { t.dbu_per_micron = 1000001; }, "InvalidTrackViaTarget(dbu_per_micron)"},
      {"1 DBU per micron", [](T& t) { t.dbu_per_micron = 1; }, "<ok>"},
      {"one pattern short", [](T& t) { t.track_patterns.pop_back(); }, "InvalidTrackViaTarget(track_patterns.count)"},
      {"pattern layer id", [](T& t) { t.track_patterns[0].layer_id = "m 1"; },
       "InvalidField(synthetic_track_via_process_target.track_patterns.layer_id)"},
      {"patterns in another order", [](T& t) { std::swap(t.track_patterns[0], t.track_patterns[1]); },
       "InvalidTrackViaTarget(track_patterns.layer_order)"},
      {"origin -10^15", [&](T& t) { t.track_patterns[0] = {"m1", -B, 10, 1}; }, "<ok>"},
      {"origin 10^15", [&](T& t) { t.track_patterns[0] = {"m1", B, 10, 1}; }, "<ok>"},
      {"origin -10^15 - 1", [&](T& t) { t.track_patterns[0] = {"m1", -B - 1, 10, 1}; },
       "InvalidTrackViaTarget(track_patterns.geometry)"},
      {"origin 10^15 + 1", [&](T& t) { t.track_patterns[0] = {"m1", B + 1, 10, 1}; },
       "InvalidTrackViaTarget(track_patterns.geometry)"},
      {"most negative origin",
       [](T& t) { t.track_patterns[0] = {"m1", std::numeric_limits<std::int64_t>::min(), 10, 1}; },
       "InvalidTrackViaTarget(track_patterns.geometry)"},
      {"no track", [](T& t) { t.track_patterns[0].count = 0; }, "InvalidTrackViaTarget(track_patterns.geometry)"},
      {"2^20 + 1 tracks", [](T& t) { t.track_patterns[0] = {"m1", 0, 4, 1048577}; },
       "InvalidTrackViaTarget(track_patterns.geometry)"},
      {"zero pitch", [](T& t) { t.track_patterns[0].pitch_dbu = 0; }, "InvalidTrackViaTarget(track_patterns.geometry)"},
      {"pitch of width plus spacing", [](T& t) { t.track_patterns[0].pitch_dbu = 4; }, "<ok>"},
      {"pitch one below", [](T& t) { t.track_patterns[0].pitch_dbu = 3; },
       "InvalidTrackViaTarget(track_patterns.minimum_pitch)"},
      {"width plus spacing beyond the bound",
       [&](T& t) {
         t.base.routing_layers[0].minimum_width_dbu = B;
         t.base.routing_layers[0].minimum_spacing_dbu = 1;
       },
       "InvalidTrackViaTarget(track_patterns.geometry)"},
      {"last track at 10^15", [&](T& t) { t.track_patterns[0] = {"m1", 0, static_cast<std::uint64_t>(B), 2}; },
       "<ok>"},
      {"last track beyond 10^15", [&](T& t) { t.track_patterns[0] = {"m1", 0, static_cast<std::uint64_t>(B), 3}; },
       "InvalidTrackViaTarget(track_patterns.geometry)"},
      {"16 patterns of 2^20 tracks", [&](T& t) { sixteen_layers(t); }, "<ok>"},
      {"one track more",
       [&](T& t) {
         sixteen_layers(t);
         t.base.routing_layers.push_back({"L16", 16, Dir::Horizontal, 2, 2});
         t.track_patterns.push_back({"L16", 0, 4, 1});
       },
       "InvalidTrackViaTarget(track_patterns.total_count)"},
      {"one layer and no via",
       [](T& t) {
         t.base.routing_layers.resize(1);
         t.track_patterns.resize(1);
         t.via_rules.clear();
       },
       "<ok>"},
      {"one layer and a via",
       [](T& t) {
         t.base.routing_layers.resize(1);
         t.track_patterns.resize(1);
         t.via_rules.resize(1);
       },
       "InvalidTrackViaTarget(via_rules.count)"},
      {"255 vias on 256 layers",
       [&](T& t) {
         t.base.routing_layers = layers(256);
         t.track_patterns.clear();
         t.via_rules.clear();
         for (int i = 0; i < 256; ++i) t.track_patterns.push_back({"L" + std::to_string(i), 0, 4, 10});
         for (int i = 0; i < 255; ++i) {
           t.via_rules.push_back(rule("v" + std::to_string(i), "L" + std::to_string(i), "L" + std::to_string(i + 1)));
         }
       },
       "<ok>"},
      {"via id", [](T& t) { t.via_rules[0].id = ""; }, "InvalidField(synthetic_track_via_process_target.via_rules.id)"},
      {"lower layer id", [](T& t) { t.via_rules[0].lower_layer_id = "m 1"; },
       "InvalidField(synthetic_track_via_process_target.via_rules.lower_layer_id)"},
      {"upper layer id", [](T& t) { t.via_rules[0].upper_layer_id = ""; },
       "InvalidField(synthetic_track_via_process_target.via_rules.upper_layer_id)"},
      {"repeated id before the pair", [&](T& t) { t.via_rules[1] = rule("v12", "m1", "m2"); },
       "InvalidTrackViaTarget(via_rules.id)"},
      {"two rules on one pair", [&](T& t) { t.via_rules[1] = rule("v12b", "m1", "m2"); },
       "InvalidTrackViaTarget(via_rules.order)"},
      {"top pair first", [](T& t) { std::swap(t.via_rules[0], t.via_rules[1]); },
       "InvalidTrackViaTarget(via_rules.order)"},
      {"unknown lower layer", [&](T& t) { t.via_rules[0] = rule("v", "m0", "m1"); },
       "InvalidTrackViaTarget(via_rules.layers)"},
      {"from the top layer", [&](T& t) { t.via_rules[1] = rule("v3", "m3", "m1"); },
       "InvalidTrackViaTarget(via_rules.adjacency)"},
      {"skipping a layer", [&](T& t) { t.via_rules[1] = rule("v13", "m1", "m3"); },
       "InvalidTrackViaTarget(via_rules.adjacency)"},
      {"zero cut", [](T& t) { t.via_rules[0].cut_width_dbu = 0; }, "InvalidTrackViaTarget(via_rules.geometry)"},
      {"cut pitch beyond the bound",
       [&](T& t) {
         t.via_rules[0].cut_width_dbu = B;
         t.via_rules[0].cut_spacing_x_dbu = 1;
       },
       "InvalidTrackViaTarget(via_rules.geometry)"},
      {"landing pad beyond the bound", [&](T& t) { t.via_rules[0].upper_enclosure_y_dbu = B / 2; },
       "InvalidTrackViaTarget(via_rules.geometry)"},
      {"pad exactly the minimum width", [](T& t) {
         t.base.routing_layers[1].minimum_width_dbu = 4;
         t.track_patterns[1].pitch_dbu = 10;
       },
       "<ok>"},
      {"pad one unit narrower", [](T& t) {
         t.base.routing_layers[1].minimum_width_dbu = 5;
         t.track_patterns[1].pitch_dbu = 10;
       },
       "InvalidTrackViaTarget(via_rules.minimum_width)"},
  };
  run_cases(fx::track_via_target(), cases, [](const T& t) { return t.validate(); });
  // An overflowing track span.
  auto t = fx::track_via_target();
  t.track_patterns[0] = {"m1", 0, 1000000000000000, 1048576};
  EXPECT_EQ(describe(t.validate()), "InvalidTrackViaTarget(track_patterns.geometry)");
}

TEST(PhysicalPreflightTarget, TrackViaTargetAgainstItsLibraryAndFloorplan) {
  auto target = fx::track_via_target();
  auto library = fx::pin_access_library();
  auto constraints = fx::io_pad();
  EXPECT_EQ(describe(target.validate_against_library_and_constraints(library, constraints)), "<ok>");
  // A pin coordinate changes the library's identity.
  library.master_pins[1].pins[0].rect.y_min = 11;
  EXPECT_EQ(describe(target.validate_against_library_and_constraints(library, constraints)),
            "PinAccessLibrarySha256Mismatch");
  library = fx::pin_access_library();
  constraints.base.base.base.base.dbu_per_micron = 2000;
  EXPECT_EQ(describe(target.validate_against_library_and_constraints(library, constraints)),
            "InvalidTrackViaTarget(dbu_per_micron_binding)");
  constraints = fx::io_pad();
  library.master_pins[0].pins[0].layer_id = "m3";
  EXPECT_EQ(describe(target.validate_against_library_and_constraints(library, constraints)),
            "InvalidPinAccessLibrary(master_pins.pins.layer_budget)");
}

TEST(PhysicalPreflightTarget, ReadersOfTheTargetLadder) {
  struct ReadCase {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::vector<ReadCase> cases = {
      {"array form", R"(["s","t","synthetic","d"])", "<ok>"},
      {"kind as an object", R"(["s","t",{"synthetic":null},"d"])", "<ok>"},
      {"kind in capitals", R"(["s","t","Synthetic","d"])",
       "unknown variant `Synthetic`, expected `synthetic` at line 1 column 20"},
      {"three values", R"(["s","t","synthetic"])",
       "invalid length 3, expected struct PhysicalProcessTargetV0 with 4 elements at line 1 column 21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = PhysicalProcessTargetV0::read_json(c.input);
    EXPECT_EQ(r ? std::string("<ok>") : r.error().describe(), c.expected);
  }
  auto pattern = quor_json::read<PhysicalSyntheticRoutingTrackPatternV0>(R"(["m1",-9223372036854775808,3,4294967295])");
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->origin_dbu, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(quor_json::read<PhysicalSyntheticRoutingTrackPatternV0>(R"(["m1",-0,3,4])").error().message,
            "invalid type: floating point `-0.0`, expected i64");
  EXPECT_EQ(quor_json::read<PhysicalSyntheticRoutingTrackPatternV0>(R"(["m1",0,3,4294967296])").error().message,
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(quor_json::read<PhysicalSyntheticAdjacentViaRuleV0>(R"(["v","a","b",1,2,3])").error().message,
            "invalid length 6, expected struct PhysicalSyntheticAdjacentViaRuleV0 with 11 elements");
  // A process target where a routing-layer target belongs.
  auto wrong_level = PhysicalSyntheticTrackViaProcessTargetV0::read_json(
      R"({"schema":"s","base":{"schema":"s","target_id":"t"}})");
  ASSERT_FALSE(wrong_level);
  EXPECT_EQ(wrong_level.error().message,
            "unknown field `target_id`, expected one of `schema`, `base`, `io_pad_library_sha256`, `routing_layers`");
  auto null_base = PhysicalSyntheticTrackViaProcessTargetV0::read_json(R"({"schema":"s","base":null})");
  EXPECT_EQ(null_base.error().message,
            "invalid type: null, expected struct PhysicalSyntheticRoutingLayerProcessTargetV0");
}

}  // namespace
