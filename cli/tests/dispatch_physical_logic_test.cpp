// The source logic netlist re-validation, and the logic-netlist readback that
// binds the runner's receipt to the netlist quor itself streamed to it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/hash/sha256.hpp"
#include "cli/dispatch/physical_netlist.hpp"
#include "cli/tests/dispatch_support.hpp"
#include "cli/tests/physical_receipt_fixture.hpp"

namespace {

using namespace quor_cli::dispatch::physical_readback;
using quor_cli::dispatch::physical::compact_json;
using physical_test::h;
using physical_test::kJob;
using physical_test::kSet;

const std::string kInput = std::string(64, '9');

std::string port(const std::string& name, const std::string& dir, const std::string& bits) {
  return "{\"name\":\"" + name + "\",\"direction\":\"" + dir + "\",\"bits_lsb0\":[" + bits + "]}";
}
std::string net(int id) { return "{\"id\":" + std::to_string(id) + "}"; }
std::string cell(int id, const std::string& name, int output, const std::string& kind) {
  return "{\"id\":" + std::to_string(id) + ",\"name\":\"" + name + "\",\"output\":" + std::to_string(output) +
         ",\"kind\":" + kind + "}";
}
std::string netlist(const std::string& schema, const std::string& ports, const std::string& nets,
                    const std::string& cells) {
  return "{\"schema\":\"" + schema + "\",\"top\":\"t\",\"input_sha256\":\"" + kInput + "\",\"ports\":[" + ports +
         "],\"nets\":[" + nets + "],\"cells\":[" + cells + "]}";
}

// Input x on net 0, output y on net 1, one inverter.
const std::string kPorts = port("x", "input", "{\"net\":0}") + "," + port("y", "output", "{\"net\":1}");
const std::string kInverter = netlist("logic-netlist-0", kPorts, net(0) + "," + net(1),
                                      cell(0, "n0", 1, "{\"op\":\"not\",\"a\":{\"net\":0}}"));

TEST(DispatchPhysicalLogic, TheInverterProjectsFourEndpoints) {
  auto r = revalidate_source_logic_netlist(kInverter);
  ASSERT_TRUE(r.has_value()) << r.error();
  const std::string source = "{\"schema\":\"logic-netlist-0\",\"top\":\"t\",\"input_sha256\":\"" + kInput +
                             "\",\"content_sha256\":\"" + quor_base::hash::sha256_hex(kInverter) +
                             "\",\"size_bytes\":" + std::to_string(kInverter.size()) +
                             ",\"port_count\":2,\"port_bit_count\":2,\"net_count\":2,\"cell_count\":1}";
  EXPECT_EQ(compact_json(r->source), source);
  EXPECT_EQ(r->endpoints, 4u);
  const std::string projection =
      "{\"schema\":\"tessavirn.physical.routed-layout-ir-source-endpoint-projection.v0\",\"source_logic_netlist\":" +
      source +
      ",\"nets\":[{\"logic_net\":0,\"endpoints\":[{\"kind\":\"top_port\",\"port_name\":\"x\",\"bit_index\":0},"
      "{\"kind\":\"instance_pin\",\"logic_cell\":0,\"pin\":\"a\"}]},{\"logic_net\":1,\"endpoints\":[{\"kind\":"
      "\"top_port\",\"port_name\":\"y\",\"bit_index\":0},{\"kind\":\"instance_pin\",\"logic_cell\":0,\"pin\":"
      "\"output\"}]}]}";
  EXPECT_EQ(r->projection_sha256, quor_base::hash::sha256_hex(projection));
}

TEST(DispatchPhysicalLogic, ReValidationRules) {
  const std::string two = net(0) + "," + net(1);
  const std::string not0 = "{\"op\":\"not\",\"a\":{\"net\":0}}";
  const std::string clk_ports = port("clk", "input", "{\"net\":0}") + "," + port("d", "input", "{\"net\":1}") + "," +
                                port("q", "output", "{\"net\":2}");
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // prefix of the error
  } cases[] = {
      {"empty", "", "invalid Physical source LogicNetlist size"},
      {"a final line feed", kInverter + "\n", "noncanonical Physical source LogicNetlist"},
      {"op not first",
       netlist("logic-netlist-0", kPorts, two, cell(0, "n0", 1, "{\"a\":{\"net\":0},\"op\":\"not\"}")),
       "noncanonical Physical source LogicNetlist"},
      {"a null net name", netlist("logic-netlist-0", kPorts, "{\"id\":0,\"name\":null}," + net(1),
                                  cell(0, "n0", 1, not0)),
       "noncanonical Physical source LogicNetlist"},
      {"an extra member", kInverter.substr(0, kInverter.size() - 1) + ",\"version\":1}", "unknown field `version`"},
      {"an unknown op", netlist("logic-netlist-0", kPorts, two, cell(0, "n0", 1, "{\"op\":\"nand\",\"a\":\"one\"}")),
       "unknown variant `nand`"},
      {"another schema", netlist("logic-netlist-3", kPorts, two, cell(0, "n0", 1, not0)),
       "invalid Physical source LogicNetlist identity or size"},
      {"nets out of order", netlist("logic-netlist-0", kPorts, net(1) + "," + net(0), cell(0, "n0", 1, not0)),
       "invalid Physical source LogicNetlist net declaration"},
      {"no output port", netlist("logic-netlist-0", port("x", "input", "{\"net\":0}"), net(0), ""),
       "Physical source LogicNetlist has no output port"},
      {"a constant input bit",
       netlist("logic-netlist-0", port("x", "input", "\"zero\"") + "," + port("y", "output", "{\"net\":0}"), net(0),
               ""),
       "invalid constant Physical source input port"},
      {"a port bit beyond the nets",
       netlist("logic-netlist-0", port("x", "input", "{\"net\":5}") + "," + port("y", "output", "{\"net\":0}"),
               net(0), ""),
       "invalid Physical source LogicNetlist endpoint net"},
      {"a cell output beyond the nets", netlist("logic-netlist-0", kPorts, two, cell(0, "n0", 5, not0)),
       "invalid Physical source LogicNetlist net reference"},
      {"a cell driving an input net", netlist("logic-netlist-0", kPorts, two, cell(0, "n0", 0, not0)),
       "invalid multiply-driven Physical source LogicNetlist net"},
      {"a cell reading its own output",
       netlist("logic-netlist-0", kPorts, two, cell(0, "n0", 1, "{\"op\":\"not\",\"a\":{\"net\":1}}")),
       "invalid nontopological Physical source LogicNetlist input"},
      {"a flip-flop in the combinational schema",
       netlist("logic-netlist-0", clk_ports, net(0) + "," + net(1) + "," + net(2),
               cell(0, "r", 2, "{\"op\":\"dff_posedge\",\"clock\":{\"net\":0},\"d\":{\"net\":1}}")),
       "invalid Physical source LogicNetlist cell declaration"},
      {"a clock from a cell",
       netlist("logic-netlist-1", clk_ports, net(0) + "," + net(1) + "," + net(2) + "," + net(3),
               cell(0, "b", 3, "{\"op\":\"buf\",\"a\":{\"net\":0}}") + "," +
                   cell(1, "r", 2, "{\"op\":\"dff_posedge\",\"clock\":{\"net\":3},\"d\":{\"net\":1}}")),
       "invalid Physical source DFF clock"},
      {"an undriven net", netlist("logic-netlist-0", kPorts, two + "," + net(2), cell(0, "n0", 1, not0)),
       "invalid undriven Physical source LogicNetlist net"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = revalidate_source_logic_netlist(c.bytes);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with(c.message)) << r.error();
  }
  // A flip-flop clocked from a one-bit input port is sound.
  auto dff = revalidate_source_logic_netlist(
      netlist("logic-netlist-1", clk_ports, net(0) + "," + net(1) + "," + net(2),
              cell(0, "r", 2, "{\"op\":\"dff_posedge\",\"clock\":{\"net\":0},\"d\":{\"net\":1}}")));
  EXPECT_TRUE(dff.has_value()) << dff.error();
}

const std::string kRunner = R"SH(#!/bin/sh
[ "$1 $2 $3 $4 $6" = "routed-layout-ir-logic-netlist-verify --workspace-root . --job-sha256 --set-sha256" ] || exit 9
cat > got.json
[ -f status ] && { printf 'refused' >&2; exit "$(cat status)"; }
cat receipt.txt
)SH";

struct Fixture {
  dispatch_test::Installation inst;
  std::string project;
  Fixture() {
    const std::string runner = inst.bin() + "/quor-physical-runner";
    std::ofstream(runner) << kRunner;
    ::chmod(runner.c_str(), 0755);
    project = inst.root() + "/project";
    std::filesystem::create_directory(project);
  }
  void put(const std::string& name, const std::string& bytes) const { std::ofstream(project + "/" + name) << bytes; }
  std::string get(const std::string& name) const {
    std::ifstream in(project + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0 logic_receipt() {
  auto computed = revalidate_source_logic_netlist(kInverter);
  PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0 r;
  r.schema = "tessavirn.physical.local-routed-layout-ir-logic-netlist-verification.v0";
  r.semantic_verification = physical_test::receipt();
  auto& logic = r.semantic_verification.input_logic;
  logic = {"logic-netlist-0", "t", computed->source.content_sha256, 2, 1};
  r.semantic_verification.counts.nets = 2;
  r.semantic_verification.counts.projected_nets = 2;
  r.source_logic_netlist = computed->source;
  r.source_endpoint_count = computed->endpoints;
  r.source_endpoint_projection_sha256 = computed->projection_sha256;
  for (std::size_t i = 0; i < 6; ++i) r.authority.flags[i] = true;
  return r;
}

TEST(DispatchPhysicalLogic, ReadbackBindsTheStreamedNetlist) {
  static const Fixture f;
  auto verify = [&](const PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0& r, const std::string& in) {
    f.put("receipt.txt", compact_json(r) + "\n");
    return f.inst.quor({"physical", "routed-layout-ir-logic-netlist-verify", "--project", f.project, "--job-sha256",
                        kJob, "--set-sha256", kSet},
                       in);
  };
  auto ok = verify(logic_receipt(), kInverter);
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, compact_json(logic_receipt()) + "\n");
  EXPECT_EQ(f.get("got.json"), kInverter);

  struct Case {
    const char* name;
    std::function<void(PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0&)> change;
    std::string message;
  } cases[] = {
      {"the semantic authority only", [](auto& r) { r.authority.flags[5] = false; },
       "invalid Physical routed LayoutIR LogicNetlist verification receipt"},
      {"an upper-case projection digest", [](auto& r) { r.source_endpoint_projection_sha256 = std::string(64, 'A'); },
       "invalid Physical routed LayoutIR LogicNetlist verification receipt"},
      {"another job in the semantic receipt", [](auto& r) { r.semantic_verification.job_sha256 = h('f'); },
       "invalid Physical routed LayoutIR semantic verification receipt"},
      {"a size one too large", [](auto& r) { r.source_logic_netlist.size_bytes += 1; },
       "invalid Physical routed LayoutIR LogicNetlist source binding"},
      {"one endpoint too few", [](auto& r) { r.source_endpoint_count -= 1; },
       "invalid Physical routed LayoutIR LogicNetlist source binding"},
      {"the layout names another top", [](auto& r) { r.semantic_verification.input_logic.top = "u"; },
       "invalid Physical routed LayoutIR LogicNetlist source binding"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = logic_receipt();
    c.change(r);
    auto run = verify(r, kInverter);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: " + c.message + "\n");
  }
  // The receipt's own checks pass first; then the streamed bytes are judged.
  auto empty = verify(logic_receipt(), "");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "error: invalid Physical source LogicNetlist size\n");

  f.put("status", "2");
  auto failed = verify(logic_receipt(), kInverter);
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "refused\n");
  std::filesystem::remove(f.project + "/status");
}

}  // namespace
