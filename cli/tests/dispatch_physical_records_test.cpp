// Canonical compact bytes of the physical readback records, and the
// readers of logic bits and cell kinds.
#include <gtest/gtest.h>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "cli/dispatch/physical_records.hpp"

namespace {

using namespace quor_cli::dispatch::physical;

quor_json::Value json(std::string_view text) {
  auto v = quor_json::parse_value(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : quor_json::Value();
}

TEST(DispatchPhysicalRecords, PortsAndCells) {
  PublicPhysicalLogicPort empty{"clk", LogicPortDirection::Input, {}};
  EXPECT_EQ(compact_json(empty), "{\"name\":\"clk\",\"direction\":\"input\",\"bits_lsb0\":[]}");
  PublicPhysicalLogicPort bus{"q", LogicPortDirection::Output, {{LogicBit::Kind::Net, 7}, {LogicBit::Kind::One, 0}}};
  EXPECT_EQ(compact_json(bus), "{\"name\":\"q\",\"direction\":\"output\",\"bits_lsb0\":[{\"net\":7},\"one\"]}");
  PublicPhysicalLogicCellKind::DffPosedgeAsyncReset dff;
  dff.clock = {LogicBit::Kind::Net, 1};
  dff.d = {LogicBit::Kind::Net, 2};
  dff.reset = {LogicBit::Kind::Net, 3};
  dff.reset_polarity = PublicPhysicalAsyncResetPolarity::ActiveLow;
  PublicPhysicalLogicCell cell{4, "r", 5, {dff}};
  const std::string bytes = compact_json(cell);
  EXPECT_EQ(bytes,
            "{\"id\":4,\"name\":\"r\",\"output\":5,\"kind\":{\"op\":\"dff_posedge_async_reset\",\"clock\":{\"net\":1},"
            "\"d\":{\"net\":2},\"reset\":{\"net\":3},\"reset_polarity\":\"active_low\",\"reset_value\":\"zero\"}}");
  EXPECT_EQ(compact_json(cell), bytes);
  auto back = PublicPhysicalLogicCellKind::read(json(bytes.substr(bytes.find("{\"op\""), bytes.size() - 1 - bytes.find("{\"op\""))));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(compact_json(*back), compact_json(cell.kind));
}

TEST(DispatchPhysicalRecords, Readers) {
  EXPECT_TRUE(read_logic_bit(json("{\"net\":0}")).has_value());
  EXPECT_TRUE(read_logic_bit(json("\"zero\"")).has_value());
  EXPECT_TRUE(read_logic_bit(json("{\"one\":null}")).has_value());
  EXPECT_FALSE(read_logic_bit(json("\"net\"")).has_value());
  EXPECT_FALSE(read_logic_bit(json("{\"net\":-1}")).has_value());
  EXPECT_FALSE(read_logic_bit(json("{\"net\":4294967296}")).has_value());
  EXPECT_FALSE(read_reset_polarity(json("\"active-low\"")).has_value());
  EXPECT_FALSE(PublicPhysicalLogicCellKind::read(json("{\"op\":\"buf\",\"a\":\"one\",\"x\":1}")).has_value());
}

TEST(DispatchPhysicalRecords, BufferedCellKindRefusesRepeatedKeys) {
  auto content = [](std::string_view text) {
    auto c = quor_json::read<quor_json::Content>(text);
    EXPECT_TRUE(c.has_value()) << text;
    return c ? *c : quor_json::Content();
  };
  struct Case {
    const char* text;
    std::string error;  // empty: accepted
  } cases[] = {
      {R"({"a":{"net":3},"op":"not"})", ""},
      {R"({"op":"buf","a":"zero","a":"one"})", "duplicate field `a`"},
      {R"({"op":"and","a":{"net":1,"net":2},"b":"one"})", "duplicate field `net`"},
      {R"({"op":"xor","op":"buf","a":"one"})", "duplicate field `op`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto kind = PublicPhysicalLogicCellKind::read(content(c.text));
    if (c.error.empty()) {
      ASSERT_TRUE(kind.has_value()) << kind.error();
      EXPECT_EQ(compact_json(*kind), "{\"op\":\"not\",\"a\":{\"net\":3}}");
    } else {
      ASSERT_FALSE(kind.has_value());
      EXPECT_EQ(kind.error(), c.error);
    }
  }
}

TEST(DispatchPhysicalRecords, WideCountsAndIdentities) {
  PublicPhysicalRoutedLayoutIrSourceLogicNetlistV0 s{"s", "top", "i", "c", 1, 2, 5000000000ull, 3, 4};
  EXPECT_EQ(compact_json(s),
            "{\"schema\":\"s\",\"top\":\"top\",\"input_sha256\":\"i\",\"content_sha256\":\"c\",\"size_bytes\":1,"
            "\"port_count\":2,\"port_bit_count\":5000000000,\"net_count\":3,\"cell_count\":4}");
  PublicPhysicalSourceEndpointProjectionNet net{
      9, {{PublicPhysicalSourceEndpoint::TopPort{"q", 0}}, {PublicPhysicalSourceEndpoint::InstancePin{2, PublicPhysicalLogicPin::WhenTrue}}}};
  EXPECT_EQ(source_endpoint_projection_json(s, {net}),
            "{\"schema\":\"tessavirn.physical.routed-layout-ir-source-endpoint-projection.v0\",\"source_logic_netlist\":" +
                compact_json(s) +
                ",\"nets\":[{\"logic_net\":9,\"endpoints\":[{\"kind\":\"top_port\",\"port_name\":\"q\",\"bit_index\":0},"
                "{\"kind\":\"instance_pin\",\"logic_cell\":2,\"pin\":\"when_true\"}]}]}");
  std::vector<PublicPhysicalMaterializationInput> inputs{{"r", "s", "h"}};
  const std::string id = quor_base::hash::sha256_hex(materialization_input_identity_json(inputs));
  EXPECT_TRUE(check_materialization_input_identity(inputs, id).has_value());
  auto wrong = check_materialization_input_identity(inputs, std::string(64, '0'));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error(), "invalid Physical routed LayoutIR materialization input identity");
  PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 a;
  a.flags[0] = true;
  const std::string authority = compact_json(a);
  EXPECT_EQ(authority.rfind("{\"read_only_output_set_verification\":true,\"strict_layout_ir_semantics\":false", 0), 0u);
  EXPECT_TRUE(authority.ends_with("\"commercial\":false,\"foundry\":false}"));
}

}  // namespace
