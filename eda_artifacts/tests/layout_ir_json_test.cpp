#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/tests/layout_ir_fixture.hpp"

namespace {

namespace lir = quor_eda_artifacts::layout_ir;
namespace json = quor_json;
using namespace lir;

template <class T>
std::string read_message(std::string_view text) {
  auto r = json::read<T>(text);
  return r ? "<ok>" : r.error().message;
}

struct Case {
  const char* input;
  const char* message;
};

template <class T>
void expect_messages(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(read_message<T>(c.input), c.message);
  }
}

// Replaces the first occurrence of `from` in `text`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(LayoutIrJson, WriteReadWriteGivesTheSameBytes) {
  auto doc = layout_ir_fixture::built(layout_ir_fixture::netlist());
  doc.nets[3].routed_segments = {{"m1", {140, 150}, {890, 150}, 2}};
  doc.stage_evidence.push_back({PhysicalImplementationStageV0::Routing, PhysicalStageStatusV0::Unavailable, "p", "a",
                                "v", std::string(64, '2'), std::nullopt,
                                PhysicalStageUnavailableReasonV0::BackendUnavailable, 0, {0, 0, 0}});
  const std::string bytes = doc.write_json();
  auto back = LayoutIrV0::read_json(bytes);
  ASSERT_TRUE(back) << back.error().describe();
  EXPECT_EQ(*back, doc);
  EXPECT_EQ(back->write_json(), bytes);
  EXPECT_TRUE(json::read_exact<LayoutIrV0>(bytes));
  // The array form of the same document reads to the same value.
  auto as_value = json::to_value(doc);
  EXPECT_EQ(json::read_value<LayoutIrV0>(as_value).value(), doc);
}

TEST(LayoutIrJson, IoTerminalsAreLeftOutWhenEmpty) {
  auto doc = layout_ir_fixture::built(layout_ir_fixture::netlist());
  const std::string with = doc.write_json();
  EXPECT_NE(with.find(R"(}}],"io_terminals":[{"reservation_id":"t_a")"), std::string::npos);
  EXPECT_NE(with.find(R"(}}],"routing_layers":[)"), std::string::npos);
  doc.io_terminals.clear();
  const std::string without = doc.write_json();
  EXPECT_EQ(without.find("io_terminals"), std::string::npos);
  EXPECT_NE(without.find(R"("bounds":{"x_min":500,"y_min":800,"x_max":600,"y_max":850}}],"routing_layers":)"),
            std::string::npos);
  auto back = LayoutIrV0::read_json(without);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->io_terminals.empty());
  EXPECT_EQ(back->write_json(), without);

  // Given as an empty list it reads, and is written back without the key;
  // null is no list.
  const std::string listed = replaced(without, R"("routing_layers":)", R"("io_terminals":[],"routing_layers":)");
  auto from_listed = LayoutIrV0::read_json(listed);
  ASSERT_TRUE(from_listed);
  EXPECT_EQ(from_listed->write_json(), without);
  EXPECT_FALSE(json::read_exact<LayoutIrV0>(listed));
  const std::string null_list = replaced(without, R"("routing_layers":)", R"("io_terminals":null,"routing_layers":)");
  auto refused = LayoutIrV0::read_json(null_list);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid type: null, expected a sequence");
}

TEST(LayoutIrJson, AnExplicitNullPadReadsAsNoPadButIsNotCanonical) {
  const std::string bare = R"({"reservation_id":"t","port_name":"p","bit_index":0,"logic_net":1,"edge":"left",)"
                           R"("bounds":{"x_min":0,"y_min":0,"x_max":1,"y_max":1}})";
  const std::string with_null = replaced(bare, "}}", R"(},"physical_pad":null})");
  for (const std::string& text :
       {bare, with_null, std::string(R"(["t","p",0,1,"left",[0,0,1,1]])"), std::string(R"(["t","p",0,1,"left",[0,0,1,1],null])")}) {
    SCOPED_TRACE(text);
    auto t = json::read<LayoutIoTerminalV0>(text);
    ASSERT_TRUE(t) << t.error().describe();
    EXPECT_FALSE(t->physical_pad);
    EXPECT_EQ(json::to_compact(*t), bare);
  }
  EXPECT_TRUE(json::read_exact<LayoutIoTerminalV0>(bare));
  EXPECT_FALSE(json::read_exact<LayoutIoTerminalV0>(with_null));
  expect_messages<LayoutIoTerminalV0>({
      {R"(["t","p",0,1,"left"])", "invalid length 5, expected struct LayoutIoTerminalV0 with 7 elements"},
      {R"(["t","p",0,1,"left",[0,0,1,1],null,1])", "trailing characters"},
      {R"({"physical_pad":null,"physical_pad":null})", "duplicate field `physical_pad`"},
      {R"({"bit_index":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"logic_net":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"physical_pad":nul})", "expected ident"},
      {"null", "invalid type: null, expected struct LayoutIoTerminalV0"},
  });
  expect_messages<LayoutIoPhysicalPadV0>({
      {R"({"id":"p","master_id":"m","bounds":[0,0,1,1]})", "missing field `pin`"},
      {R"({"id":"p","master_id":"m","bounds":[0,0,1,1],"pin":null})",
       "invalid type: null, expected struct LayoutPhysicalPinRectV0"},
  });
}

TEST(LayoutIrJson, StageEvidenceWritesItsOptionalMembersOnlyWhenPresent) {
  PhysicalStageEvidenceV0 e{PhysicalImplementationStageV0::Placement, PhysicalStageStatusV0::Requested, "p", "a", "v",
                            "in", std::nullopt, std::nullopt, 3, {1, 2, 4}};
  EXPECT_EQ(json::to_compact(e),
            R"({"stage":"placement","status":"requested","producer_id":"p","algorithm_id":"a",)"
            R"("algorithm_version":"v","input_sha256":"in","deterministic_seed":3,)"
            R"("granted":{"cpu_threads":1,"gpu_devices":2,"memory_bytes":4}})");
  e.status = PhysicalStageStatusV0::Completed;
  e.output_sha256 = "out";
  EXPECT_NE(json::to_compact(e).find(R"("input_sha256":"in","output_sha256":"out","deterministic_seed")"),
            std::string::npos);
  e.status = PhysicalStageStatusV0::Unavailable;
  e.output_sha256.reset();
  e.unavailable_reason = PhysicalStageUnavailableReasonV0::ResourceDenied;
  EXPECT_NE(json::to_compact(e).find(R"("unavailable_reason":"resource_denied","deterministic_seed")"),
            std::string::npos);

  auto nulls = json::read<PhysicalStageEvidenceV0>(
      R"(["placement","requested","p","a","v","in",null,null,3,[1,2,4]])");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->output_sha256);
  EXPECT_FALSE(nulls->unavailable_reason);
  expect_messages<PhysicalStageEvidenceV0>({
      {R"(["placement","requested","p","a","v","in"])",
       "invalid length 8, expected struct PhysicalStageEvidenceV0 with 10 elements"},
      {R"({"output_sha256":null,"output_sha256":"x"})", "duplicate field `output_sha256`"},
      {R"({"stage":"floorplan","status":"requested","producer_id":"p","algorithm_id":"a","algorithm_version":"v",)"
       R"("input_sha256":"i","granted":[1,1,1]})",
       "missing field `deterministic_seed`"},
      {R"({"stage":"Routing"})",
       "unknown variant `Routing`, expected one of `floorplan`, `pdn`, `placement`, `clock_tree`, `routing`, "
       "`extraction`"},
      {R"({"unavailable_reason":"none"})",
       "unknown variant `none`, expected one of `not_implemented`, `missing_input`, `unsupported_capability`, "
       "`resource_denied`, `backend_unavailable`"},
      {R"({"granted":{"cpu_threads":65536}})", "invalid value: integer `65536`, expected u16"},
      {R"({"granted":{"gpu_devices":256}})", "invalid value: integer `256`, expected u8"},
  });
  auto routing = json::read<PhysicalImplementationStageV0>(R"({"routing":null})");
  ASSERT_TRUE(routing);
  EXPECT_EQ(*routing, PhysicalImplementationStageV0::Routing);
  EXPECT_TRUE(json::read<PhysicalStageResourceBudgetV0>(R"({"cpu_threads":65535,"gpu_devices":255,"memory_bytes":0})"));
}

TEST(LayoutIrJson, EndpointsReadTheirTagAnywhereAndWriteItFirst) {
  const auto top = top_port_endpoint("p", 0);
  for (const char* text : {R"({"port_name":"p","bit_index":0,"kind":"top_port"})",
                           R"({"kind":"top_port","port_name":"p","bit_index":0})", R"(["top_port","p",0])",
                           R"({"port_name":"p","kind":"top_port","bit_index":0})"}) {
    SCOPED_TRACE(text);
    auto e = json::read<LayoutEndpointV0>(text);
    ASSERT_TRUE(e) << e.error().describe();
    EXPECT_EQ(*e, top);
    EXPECT_EQ(json::to_compact(*e), R"({"kind":"top_port","port_name":"p","bit_index":0})");
  }
  auto pin = json::read<LayoutEndpointV0>(R"(["instance_pin",4,"d"])");
  ASSERT_TRUE(pin);
  EXPECT_EQ(*pin, instance_pin_endpoint(4, LogicPinV0::D));
  EXPECT_EQ(json::read<LayoutEndpointV0>(R"(["instance_pin",3,"when_true"])").value(),
            instance_pin_endpoint(3, LogicPinV0::WhenTrue));
  // After the tag the pin is buffered content, where {"a": {}} names a pin;
  // read directly from text a pin takes only {"a": null}.
  EXPECT_EQ(json::read<LayoutEndpointV0>(R"({"kind":"instance_pin","logic_cell":1,"pin":{"a":{}}})").value(),
            instance_pin_endpoint(1, LogicPinV0::A));
  EXPECT_EQ(json::read<LayoutEndpointV0>(R"({"kind":"instance_pin","logic_cell":1,"pin":{"a":null}})").value(),
            instance_pin_endpoint(1, LogicPinV0::A));
  EXPECT_EQ(read_message<LogicPinV0>(R"({"a":{}})"), "invalid type: map, expected unit");
  EXPECT_EQ(json::read<LogicPinV0>(R"({"a":null})").value(), LogicPinV0::A);

  expect_messages<LayoutEndpointV0>({
      {"[]", "missing field `kind`"},
      {R"(["top_port"])", "invalid length 0, expected struct variant LayoutEndpointV0::TopPort with 2 elements"},
      {R"(["top_port","p",0,1])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"kind":"top_port","port_name":"p","bit_index":0,"logic_cell":1})",
       "unknown field `logic_cell`, expected `port_name` or `bit_index`"},
      {R"({"kind":"instance_pin","logic_cell":1,"pin":"d","x":0})",
       "unknown field `x`, expected `logic_cell` or `pin`"},
      {R"({"kind":"port"})", "unknown variant `port`, expected `top_port` or `instance_pin`"},
      {R"({"kind":1})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"kind":"top_port","kind":"top_port"})", "duplicate field `kind`"},
      {R"({"port_name":"p","bit_index":0})", "missing field `kind`"},
      {R"({"net":1})", "missing field `kind`"},
      {R"("top_port")", "invalid type: string \"top_port\", expected internally tagged enum LayoutEndpointV0"},
      {R"({"kind":"instance_pin","logic_cell":1,"pin":"D"})",
       "unknown variant `D`, expected one of `output`, `a`, `b`, `select`, `when_false`, `when_true`, `clock`, `d`, "
       "`reset`"},
      {R"({"kind":"instance_pin","logic_cell":1,"pin":{}})", "invalid value: map, expected map with a single key"},
      {R"({"kind":"instance_pin","logic_cell":1,"pin":{"a":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"kind":"instance_pin","logic_cell":4294967296,"pin":"a"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"top_port","port_name":"p","bit_index":-1})", "invalid value: integer `-1`, expected u32"},
  });
}

TEST(LayoutIrJson, RecordsRefuseWhatTheirWidthsAndNamesDoNotAllow) {
  expect_messages<RoutingLayerV0>({
      {R"(["m1",65535,"vertical",1,1])", "<ok>"},
      {R"(["m1",65536,"vertical",1,1])", "invalid value: integer `65536`, expected u16"},
      {R"(["m1",0,"Vertical",1,1])", "unknown variant `Vertical`, expected `horizontal` or `vertical`"},
      {R"(["m1",0,"vertical",18446744073709551616,1])",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"(["m1",0,"vertical",-1,1])", "invalid value: integer `-1`, expected u64"},
  });
  expect_messages<LayoutNetV0>({
      {R"({"logic_net":0,"role":"clock","endpoints":[],"routed_segments":[]})", "<ok>"},
      {R"({"logic_net":0,"role":{"clock":null},"endpoints":[],"routed_segments":[]})", "<ok>"},
      {R"({"logic_net":0,"role":"Clock"})", "unknown variant `Clock`, expected one of `signal`, `clock`, `special`"},
      {R"({"logic_net":0,"role":{"clock":{}}})", "invalid type: map, expected unit"},
      {R"({"logic_net":0,"role":{}})", "expected value"},
      {R"({"logic_net":0,"role":null})", "expected value"},
      {R"({"logic_net":0,"role":["clock"]})", "expected value"},
      {R"({"logic_net":0,"role":"clock","endpoints":[]})", "missing field `routed_segments`"},
      {R"({"logic_net":0,"role":"clock","endpoints":null})", "invalid type: null, expected a sequence"},
      {"{}", "missing field `logic_net`"},
  });
  expect_messages<PlacementRowV0>({
      {R"(["r","s",[0,0,1,1],18446744073709551615,4294967295])", "<ok>"},
      {R"(["r","s",[0,0,1,1],1,4294967296])", "invalid value: integer `4294967296`, expected u32"},
      {R"(["r","s",[0,0,1,1],1.5,1])", "invalid type: floating point `1.5`, expected u64"},
      {R"(["r","s",[0,0,1,1],1e3,1])", "invalid type: floating point `1000.0`, expected u64"},
      {R"(["r","s",[0,0,1,1],"1",1])", "invalid type: string \"1\", expected u64"},
      {R"({"id":"r","extra":1})",
       "unknown field `extra`, expected one of `id`, `site_id`, `bounds`, `site_width_dbu`, `site_count`"},
      {R"(["","",[0,0,1,1],0,0])", "<ok>"},
  });
  expect_messages<LayoutBlockageV0>({
      {R"(["b",{"routing":null},[0,0,1,1]])", "<ok>"},
      {R"(["b","Routing",[0,0,1,1]])", "unknown variant `Routing`, expected `placement` or `routing`"},
      {R"(["b",{"routing":0},[0,0,1,1]])", "invalid type: integer `0`, expected unit"},
      {R"(["b",{},[0,0,1,1]])", "expected value"},
      {R"(["b",{"routing":null,"placement":null},[0,0,1,1]])", "expected value"},
      {R"(["b",["routing"],[0,0,1,1]])", "expected value"},
  });
  expect_messages<PlacedInstanceV0>({
      {R"([0,"m",[0,0,1,1],"flip_west","fixed"])", "<ok>"},
      {R"([0,"m",[0,0,1,1],"Flip_west","fixed"])",
       "unknown variant `Flip_west`, expected one of `north`, `south`, `east`, `west`, `flip_north`, `flip_south`, "
       "`flip_east`, `flip_west`"},
      {R"([0,"m",[0,0,1,1],"flipwest","fixed"])",
       "unknown variant `flipwest`, expected one of `north`, `south`, `east`, `west`, `flip_north`, `flip_south`, "
       "`flip_east`, `flip_west`"},
      {R"([0,"m",[0,0,1,1],"flip_west ","fixed"])",
       "unknown variant `flip_west `, expected one of `north`, `south`, `east`, `west`, `flip_north`, `flip_south`, "
       "`flip_east`, `flip_west`"},
      {R"([0,"m",[0,0,1,1],{"north":null},"fixed"])", "<ok>"},
      {R"([0,"m",[0,0,1,1],"north"])", "invalid length 4, expected struct PlacedInstanceV0 with 5 elements"},
  });
  expect_messages<std::vector<PlacedInstanceV0>>({{"[]", "<ok>"}, {"[null]", "invalid type: null, expected struct PlacedInstanceV0"}});
  expect_messages<LayoutProducerV0>({
      {R"({"id":"x"})", "missing field `version`"},
      {R"({"id":"x","version":"1","name":"y"})", "unknown field `name`, expected `id` or `version`"},
  });
}

TEST(LayoutIrJson, DocumentReaderNamesItsSixteenKeys) {
  const std::string doc = layout_ir_fixture::built(layout_ir_fixture::netlist()).write_json();
  struct DocCase {
    std::string input;
    std::string message;
  };
  const DocCase cases[] = {
      {replaced(doc, R"("schema":"layout-ir-0",)", R"("schema":"layout-ir-0","version":1,)"),
       "unknown field `version`, expected one of `schema`, `producer`, `dbu_per_micron`, `input_logic`, "
       "`declared_capabilities`, `die`, `core`, `rows`, `blockages`, `io_terminals`, `routing_layers`, `instances`, "
       "`nets`, `stage_evidence`, `geometry_sha256`, `connectivity_sha256`"},
      {R"({"schema":"layout-ir-0"})", "missing field `producer`"},
      {replaced(doc, R"("schema":"layout-ir-0")", R"("schema":"layout-ir-9")"), "<ok>"},
      {replaced(doc, R"("dbu_per_micron":1000)", R"("dbu_per_micron":4294967295)"), "<ok>"},
      {replaced(doc, R"("dbu_per_micron":1000)", R"("dbu_per_micron":4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {replaced(doc, R"("dbu_per_micron":1000)", R"("dbu_per_micron":1000.0)"),
       "invalid type: floating point `1000.0`, expected u32"},
      {R"(["layout-ir-0",["p","1"],1000,["s","t","c",0,0],[],[0,0,1,1],[0,0,1,1],[],[]])",
       "invalid length 10, expected struct LayoutIrV0 with 16 elements"},
      {R"(["layout-ir-0",["p","1"],1000,["s","t","c",0,0],[],[0,0,1,1],[0,0,1,1],[],[],[],[],[],[],[],"g","c",1])",
       "trailing characters"},
      {doc + " {}", "trailing characters"},
      {"\xEF\xBB\xBF" + doc, "expected value"},
      {doc + " \t\r\n", "<ok>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 80));
    EXPECT_EQ(read_message<LayoutIrV0>(c.input), c.message);
  }
  // Positions are carried through.
  auto r = LayoutIrV0::read_json(R"({"schema":"layout-ir-0"})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().describe(), "missing field `producer` at line 1 column 24");
}

TEST(LayoutIrJson, NestingIsBoundedAcrossTheWholeDocument) {
  // Document, nets, net, endpoints and endpoint hold five levels; the
  // endpoint's buffered members count on.
  auto doc_with_depth = [](int arrays) {
    return R"({"nets":[{"endpoints":[{"port_name":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}]}]}";
  };
  auto ok = LayoutIrV0::read_json(doc_with_depth(122));
  ASSERT_FALSE(ok);
  EXPECT_EQ(ok.error().message, "missing field `kind`");
  auto deep = LayoutIrV0::read_json(doc_with_depth(123));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
}

TEST(LayoutIrJson, EqualityComparesEveryMemberOfAPad) {
  auto a = layout_ir_fixture::built(layout_ir_fixture::netlist()).io_terminals;
  auto b = a;
  EXPECT_EQ(a, b);
  b[2].physical_pad->pin.layer_id = "m2";
  EXPECT_NE(a, b);
}

TEST(LayoutIrNormalize, SortsEveryListButRoutedSegments) {
  LayoutIrV0 d;
  d.declared_capabilities = {"placed_instances", "integer_dbu_2d"};
  d.rows = {{"r2", "s", {}, 1, 1}, {"r10", "s", {}, 1, 1}, {"r1", "s", {}, 1, 1}};
  d.routing_layers = {{"m3", 2, {}, 1, 1}, {"b", 0, {}, 1, 1}, {"m2", 1, {}, 1, 1}, {"a", 0, {}, 1, 1}};
  d.instances = {{3, "x", {}, {}, {}}, {1, "y", {}, {}, {}}};
  d.io_terminals = {layout_ir_fixture::terminal("z", "p", 0, {}, {}), layout_ir_fixture::terminal("a", "p", 0, {}, {})};
  d.blockages = {{"k", {}, {}}, {"c", {}, {}}};
  d.nets = {{2, {}, {}, {}},
            {0,
             {},
             {instance_pin_endpoint(3, LogicPinV0::A), top_port_endpoint("b", 0), instance_pin_endpoint(1, LogicPinV0::Clock),
              instance_pin_endpoint(1, LogicPinV0::A), instance_pin_endpoint(1, LogicPinV0::Output),
              top_port_endpoint("ab", 0), top_port_endpoint("a", 3)},
             {{"m2", {0, 0}, {0, 9}, 1}, {"m1", {0, 0}, {9, 0}, 1}}}};
  auto evidence = [](PhysicalImplementationStageV0 s, std::string producer) {
    PhysicalStageEvidenceV0 e;
    e.stage = s;
    e.producer_id = std::move(producer);
    return e;
  };
  d.stage_evidence = {evidence(PhysicalImplementationStageV0::Routing, "1"),
                      evidence(PhysicalImplementationStageV0::Floorplan, "2"),
                      evidence(PhysicalImplementationStageV0::Routing, "3")};
  const auto segments = d.nets[1].routed_segments;
  d.normalize();
  EXPECT_EQ(d.declared_capabilities, (std::vector<std::string>{"integer_dbu_2d", "placed_instances"}));
  EXPECT_EQ(d.rows[0].id, "r1");
  EXPECT_EQ(d.rows[1].id, "r10");
  EXPECT_EQ(d.rows[2].id, "r2");
  EXPECT_EQ(d.routing_layers[0].id, "a");
  EXPECT_EQ(d.routing_layers[1].id, "b");
  EXPECT_EQ(d.routing_layers[2].id, "m2");
  EXPECT_EQ(d.routing_layers[3].id, "m3");
  EXPECT_EQ(d.instances[0].logic_cell, 1u);
  EXPECT_EQ(d.io_terminals[0].reservation_id, "a");
  EXPECT_EQ(d.blockages[0].id, "c");
  EXPECT_EQ(d.nets[0].logic_net, 0u);
  EXPECT_EQ(d.nets[0].endpoints,
            (std::vector<LayoutEndpointV0>{top_port_endpoint("a", 3), top_port_endpoint("ab", 0),
                                           top_port_endpoint("b", 0), instance_pin_endpoint(1, LogicPinV0::Output),
                                           instance_pin_endpoint(1, LogicPinV0::A),
                                           instance_pin_endpoint(1, LogicPinV0::Clock),
                                           instance_pin_endpoint(3, LogicPinV0::A)}));
  EXPECT_EQ(d.nets[0].routed_segments, segments);
  ASSERT_EQ(d.stage_evidence.size(), 3u);
  EXPECT_EQ(d.stage_evidence[0].producer_id, "2");
  EXPECT_EQ(d.stage_evidence[1].producer_id, "1");
  EXPECT_EQ(d.stage_evidence[2].producer_id, "3");
  auto again = d;
  again.normalize();
  EXPECT_EQ(again, d);
}

}  // namespace
