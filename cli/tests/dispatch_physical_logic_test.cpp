// The source logic netlist re-validation, and the logic-netlist readback that
// binds the runner's receipt to the netlist quor itself streamed to it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/hash/sha256.hpp"
#include "base/proc/proc.hpp"
#include "base/testing/testing.hpp"
#include "cli/dispatch/physical_netlist.hpp"
#include "cli/tests/dispatch_support.hpp"
#include "cli/tests/physical_runner_fixture.hpp"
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
if [ -f early ]; then head -c 10 > /dev/null; code=$(cat early); [ "$code" = 0 ] || printf 'stopped' >&2; exit "$code"; fi
cat > got.json
[ -f status ] && { printf 'refused' >&2; exit "$(cat status)"; }
cat receipt.txt
)SH";

struct Fixture : physical_test::RunnerProject {
  Fixture() : RunnerProject(kRunner) {}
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

  // A runner that stops reading its input: a failure is its own, a success
  // is the forwarding's failure.
  const std::string big(4194304, ' ');
  f.put("early", "1");
  auto stopped = verify(logic_receipt(), big);
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err, "stopped\n");
  f.put("early", "0");
  auto cut = verify(logic_receipt(), big);
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "error: Broken pipe (os error 32)\n");
  std::filesystem::remove(f.project + "/early");
}

// A launch refused before the runner starts (here: no project) ends at once,
// though quor's standard input is a pipe nobody ever closes or writes.
TEST(DispatchPhysicalLogic, RefusedLaunchNeverWaitsOnTheNetlist) {
  quor_base::proc::Command command;
  command.program = quor_testing::bin_dir() + "/quor";
  for (const char* a : {"physical", "routed-layout-ir-logic-netlist-verify", "--project", "/nonexistent/quor-project",
                        "--job-sha256"})
    command.args.emplace_back(a);
  command.args.push_back(kJob);
  command.args.emplace_back("--set-sha256");
  command.args.push_back(kSet);
  command.in = quor_base::proc::Stdio::Pipe;
  command.out = quor_base::proc::Stdio::Null;
  command.err = quor_base::proc::Stdio::Null;
  auto child = quor_base::proc::spawn(command);
  ASSERT_TRUE(child.has_value());
  auto held_open = child->take_stdin();
  std::optional<int> status;
  for (int i = 0; i < 3000 && !status; ++i) {
    auto polled = child->try_reap();
    ASSERT_TRUE(polled.has_value());
    status = *polled;
    if (!status) ::usleep(10000);
  }
  if (!status) child->kill_and_reap();
  ASSERT_TRUE(status.has_value()) << "quor waited on its standard input";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
}

}  // namespace

namespace {

// The terminal-anchor receipt as the runner would print it, from parts a
// test may change.
struct Anchor {
  PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0 logic;
  std::vector<std::array<std::string, 5>> sources;  // role, path, schema, size, sha256
  std::vector<std::pair<std::string, std::uint64_t>> counts;
  std::string binding = std::string(64, '5');
  std::vector<bool> authority;
  std::string json() const {
    std::string s = "{\"schema\":\"tessavirn.physical.local-routed-layout-ir-terminal-anchor-verification.v0\","
                    "\"logic_netlist_verification\":" +
                    compact_json(logic) + ",\"sources\":[";
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const auto& x = sources[i];
      s += (i ? "," : "") + std::string("{\"role\":\"") + x[0] + "\",\"path\":\"" + x[1] + "\",\"artifact_schema\":\"" +
           x[2] + "\",\"size_bytes\":" + x[3] + ",\"sha256\":\"" + x[4] + "\"}";
    }
    s += "],\"counts\":{";
    for (std::size_t i = 0; i < counts.size(); ++i)
      s += (i ? "," : "") + std::string("\"") + counts[i].first + "\":" + std::to_string(counts[i].second);
    s += "},\"terminal_anchor_binding_sha256\":\"" + binding + "\",\"authority\":{";
    const char* names[] = {"read_only_output_set_verification", "source_logic_netlist_equivalence",
                           "route_demand_track_graph_equivalence", "route_tree_equivalence",
                           "route_tree_to_projection_equivalence", "projection_to_layout_ir_equivalence",
                           "routed_driver_sink_equivalence", "top_port_pad_pin_rectangle_equivalence",
                           "cell_pin_access_point_equivalence", "artifact_authenticity", "route_search",
                           "route_optimization", "full_netlist_routing", "pin_selection", "electrical_connectivity",
                           "via_routing", "multilayer_routing", "lef_pdk", "drc", "extraction", "timing", "signoff",
                           "product"};
    for (std::size_t i = 0; i < 23; ++i)
      s += (i ? "," : "") + std::string("\"") + names[i] + "\":" + (authority[i] ? "true" : "false");
    return s + "}}\n";
  }
  void set(const std::string& key, std::uint64_t v) {
    for (auto& c : counts)
      if (c.first == key) c.second = v;
  }
};

// Two nets, both routed, each with one driver and one sink; two top-port
// anchors and two pin-demand anchors; seven route-tree edges, nine nodes.
Anchor anchor() {
  Anchor a;
  a.logic = logic_receipt();
  auto& sc = a.logic.semantic_verification.counts;
  sc.endpoints = 4;
  sc.io_terminals = 2;
  const auto& n = a.logic.source_logic_netlist;
  a.sources = {{"logic_netlist", "src/n.json", "logic-netlist-0", std::to_string(n.size_bytes), n.content_sha256},
               {"route_demand_track_graph", "g.json", "physical-synthetic-route-demand-track-graph.v0", "10", h('7')},
               {"route_tree", "t.json", "physical-synthetic-route-tree.v0", "10", h('8')}};
  a.counts = {{"source_nets", 2},      {"routed_nets", 2},        {"unrouted_nets", 0},    {"source_endpoints", 4},
              {"routed_drivers", 2},   {"routed_sinks", 2},       {"top_port_anchors", 2}, {"pin_demand_anchors", 2},
              {"route_tree_nodes", 9}, {"route_tree_edges", 7},   {"binding_records", 4}};
  a.authority.assign(23, false);
  for (std::size_t i = 0; i < 9; ++i) a.authority[i] = true;
  return a;
}

const std::string kAnchorRunner = R"SH(#!/bin/sh
[ "$1 $2 $3 $4 $6 $8 ${10} ${12}" = "routed-layout-ir-terminal-anchor-verify --workspace-root . --job-sha256 --set-sha256 --source-logic-netlist --route-demand-track-graph --route-tree" ] || exit 9
[ -f status ] && { printf 'no anchors' >&2; exit "$(cat status)"; }
cat receipt.txt
)SH";

TEST(DispatchPhysicalAnchor, ReceiptsAreCheckedAndEveryRunReported) {
  dispatch_test::Installation inst;
  const std::string runner = inst.bin() + "/quor-physical-runner";
  std::ofstream(runner) << kAnchorRunner;
  ::chmod(runner.c_str(), 0755);
  const std::string project = inst.root() + "/project";
  std::filesystem::create_directory(project);
  auto put = [&](const std::string& name, const std::string& bytes) { std::ofstream(project + "/" + name) << bytes; };
  auto verify = [&](const std::string& receipt) {
    put("receipt.txt", receipt);
    return inst.quor({"physical", "routed-layout-ir-terminal-anchor-verify", "--project", project, "--job-sha256",
                      kJob, "--set-sha256", kSet, "--source-logic-netlist", "src/n.json",
                      "--route-demand-track-graph", "g.json", "--route-tree", "t.json"});
  };
  auto line = [&](const std::string& status, int code) {
    return "[" + status +
           "] physical.routed-layout-ir-terminal-anchor-verify runner=local engine=quor-physical-runner/"
           "routed-layout-ir-terminal-anchor-verify executable=" +
           inst.bin() + "/quor-physical-runner resolution=sibling exit=" + std::to_string(code) +
           " project=" + project + "\n";
  };

  const std::string good = anchor().json();
  auto ok = verify(good);
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, good);
  EXPECT_EQ(ok.err, line("completed", 0));

  struct Case {
    const char* name;
    std::function<void(Anchor&)> change;
    std::string message;
  } cases[] = {
      {"the sources out of order", [](Anchor& a) { std::swap(a.sources[1], a.sources[2]); },
       "invalid Physical terminal-anchor source identity"},
      {"the netlist under another path", [](Anchor& a) { a.sources[0][1] = "src/./n.json"; },
       "invalid Physical terminal-anchor source identity"},
      {"a netlist schema other than the receipt's", [](Anchor& a) { a.sources[0][2] = "logic-netlist-1"; },
       "invalid Physical terminal-anchor source identity"},
      {"a route tree that is not the layout's input", [](Anchor& a) { a.sources[2][4] = h('6'); },
       "invalid Physical terminal-anchor source binding"},
      {"routed and unrouted nets overflowing",
       [](Anchor& a) {
         a.set("routed_nets", 4294967295u);
         a.set("unrouted_nets", 1);
       },
       "invalid Physical terminal-anchor net count arithmetic"},
      {"nodes equal to edges", [](Anchor& a) { a.set("route_tree_nodes", 7); },
       "invalid Physical terminal-anchor verification counts"},
      {"drivers other than routed nets", [](Anchor& a) { a.set("routed_drivers", 1); },
       "invalid Physical terminal-anchor verification counts"},
      {"the logic receipt with the semantic claims only", [](Anchor& a) { a.logic.authority.flags[5] = false; },
       "invalid Physical terminal-anchor verification receipt"},
      {"a wider claim", [](Anchor& a) { a.authority[9] = true; },
       "invalid Physical terminal-anchor verification receipt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Anchor a = anchor();
    c.change(a);
    auto r = verify(a.json());
    EXPECT_EQ(r.status, 126);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: " + c.message + "\n" + line("failed", 126));
  }
  auto empty = verify("");
  EXPECT_EQ(empty.status, 126);
  EXPECT_EQ(empty.err, "error: invalid Physical terminal-anchor verification receipt size\n" + line("failed", 126));

  put("status", "1");
  auto failed = verify(good);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "no anchors\n" + line("failed", 1));
}

}  // namespace
