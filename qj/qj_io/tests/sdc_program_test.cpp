// The SDC paths of the inspector program: the receipt of `inspect --format
// sdc`, its admission to the store, and `sdc-bind` (direct and through
// `quor eda`) with its failure categories.
#include <gtest/gtest.h>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"

namespace {

using quor_testing::run_program;
using quor_testing::RunOptions;
using quor_testing::TempWorkspace;

constexpr const char* kProgram = "quor-eda-artifact-inspect";

std::string err_line(std::string_view category, std::string_view message) {
  return quor_eda_artifact_inspect::error_line({0, category, std::string(message)});
}

quor_testing::ProgramRun run_in(const TempWorkspace& ws, const std::vector<std::string>& args) {
  RunOptions o;
  o.cwd = ws.path();
  return run_program(kProgram, args, {}, o);
}

const std::string kSdc =
    "# constraints\n"
    "create_clock -name core -period 2.50 [get_ports {clk}]\n"
    "set_input_delay 0.4 -clock core [all_inputs]\n"
    "set_clock_uncertainty 0.050 [get_clocks core]\n"
    "set_false_path -from [all_inputs] -to [all_outputs]\n";
const std::string kCanonical =
    "create_clock -name core -period 2.5 [get_ports {clk}]\n"
    "set_clock_uncertainty 0.05 [get_clocks core]\n"
    "set_input_delay 0.4 -clock core [all_inputs]\n"
    "set_false_path -from [all_inputs] -to [all_outputs]\n";

const std::string kNetlist =
    "{\"schema\":\"logic-netlist-2\",\"top\":\"t\",\"input_sha256\":\"" + std::string(64, '0') +
    "\",\"ports\":[{\"name\":\"clk\",\"direction\":\"input\",\"bits_lsb0\":[{\"net\":0}]},{\"name\":\"y\","
    "\"direction\":\"output\",\"bits_lsb0\":[{\"net\":0},\"one\"]}],\"nets\":[{\"id\":0,\"name\":\"clk\"}],"
    "\"cells\":[]}\n";

TEST(SdcProgram, InspectPrintsTheSetAndItsIdentity) {
  TempWorkspace ws;
  ws.write("c/a.sdc", kSdc);
  auto r = run_in(ws, {"inspect", "--workspace-root", ".", "--format", "sdc", "--input", "c/a.sdc"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string summary =
      "\"normalized_summary\":{\"summary_kind\":\"sdc_literal_constraint_set\",\"name\":null,"
      "\"referenced_content_sha256\":null,\"counts\":{\"canonical_byte_length\":" + std::to_string(kCanonical.size()) +
      ",\"clock_count\":1,\"clock_transition_count\":0,\"clock_uncertainty_count\":1,\"false_path_count\":1,"
      "\"input_delay_count\":1,\"max_delay_count\":0,\"min_delay_count\":0,\"multicycle_hold_count\":0,"
      "\"multicycle_setup_count\":0,\"output_delay_count\":0},\"properties\":{\"canonical_round_trip\":\"verified\","
      "\"canonical_sdc_sha256\":\"" + quor_base::hash::sha256_hex(kCanonical) +
      "\",\"subset\":\"literal-clock-and-whole-interface-timing.v1\",\"time_unit\":\"decimal_ns_exact_to_fs\"},"
      "\"sdc_constraints\":{\"schema\":\"tessavirn.sdc.constraint-set.v1\",\"subset_id\":"
      "\"literal-clock-and-whole-interface-timing.v1\",\"clocks\":[{\"name\":\"core\",\"port\":\"clk\","
      "\"port_bit_index\":0,\"edge\":\"positive\",\"period_fs\":2500000}],\"clock_uncertainties\":[{\"clock\":"
      "\"core\",\"uncertainty_fs\":50000}],\"whole_interface_delays\":[{\"direction\":\"input\",\"clock\":\"core\","
      "\"delay_fs\":400000}],\"whole_interface_paths\":[{\"kind\":\"false_path\"}]}},\"diagnostics\":[{\"severity\":"
      "\"warning\",\"code\":\"sdc_literal_bounded_subset\",\"message\":\"Literal primary clocks, clock "
      "uncertainty/transition, whole-interface I/O delays, and fixed all-inputs to all-outputs path constraints only; "
      "no Tcl evaluation, variable substitution, general object resolution, timing closure, or signoff authority.\"}],"
      "\"parser\":{\"engine\":\"qj_io\",\"engine_version\":\"0.1.0\",\"parser_id\":\"qj_io::sdc::parse_sdc_subset_v1\","
      "\"parser_version\":\"sdc-literal-r2\",\"implementation_source\":\"qj/qj_io/sdc\"";
  EXPECT_NE(r.out.find(summary), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"semantic_authority_level\":\"partial_bounded\""), std::string::npos);

  // The store re-derives the receipt; a count off by one is refused.
  ws.write("r.json", r.out);
  auto stored = run_in(ws, {"artifact", "store", "--workspace", ".", "--input", "r.json"});
  EXPECT_EQ(stored.status, 0) << stored.err;
  std::string tampered = r.out;
  const std::string len = "\"canonical_byte_length\":" + std::to_string(kCanonical.size());
  tampered.replace(tampered.find(len), len.size(), "\"canonical_byte_length\":" + std::to_string(kCanonical.size() + 1));
  ws.write("bad.json", tampered);
  auto refused = run_in(ws, {"artifact", "store", "--workspace", ".", "--input", "bad.json"});
  EXPECT_EQ(refused.status, 5);
  EXPECT_EQ(refused.err, err_line("artifact_store", "EDA inspect receipt is invalid: normalized inventory keys do not "
                                                    "match the selected format"));

  // A flow SDC with a Tcl variable is refused at its line.
  ws.write("flow.sdc", "create_clock -name core -period 2 [get_ports {clk}]\nset period 10\n");
  auto flow = run_in(ws, {"inspect", "--workspace-root", ".", "--format", "sdc", "--input", "flow.sdc"});
  EXPECT_EQ(flow.status, 5);
  EXPECT_EQ(flow.out, "");
  EXPECT_EQ(flow.err, err_line("inspect_failed", "SDC inspection failed: SDC subset line 2 uses unsupported syntax: "
                                                 "command `set` is outside the literal bounded subset"));
}

TEST(SdcProgram, SdcBindPrintsTheDocumentAndMapsFailures) {
  TempWorkspace ws;
  ws.write("a.sdc", kSdc);
  ws.write("n.json", kNetlist);
  auto plain = run_in(ws, {"sdc-bind", "--constraints", ws.file("a.sdc"), "--logic-netlist", ws.file("n.json")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  const std::string clk =
      "{\"stable_id\":\"port/clk[0]\",\"port\":\"clk\",\"bit_index\":0,\"direction\":\"input\",\"net_id\":0}";
  const std::string y =
      "{\"stable_id\":\"port/y[0]\",\"port\":\"y\",\"bit_index\":0,\"direction\":\"output\",\"net_id\":0}";
  const std::string netlist_sha = quor_base::hash::sha256_hex(kNetlist.substr(0, kNetlist.size() - 1));
  EXPECT_EQ(plain.out,
            "{\"schema\":\"tessavirn.sdc.resolved-bindings.v1\",\"subset_id\":\"literal-clock-and-whole-interface-"
            "timing.v1\",\"top\":\"t\",\"constraint_set_sha256\":\"" + quor_base::hash::sha256_hex(kCanonical) +
            "\",\"logic_netlist_content_sha256\":\"" + netlist_sha + "\",\"clocks\":[{\"name\":\"core\",\"period_fs\":"
            "2500000,\"target\":" + clk + "}],\"clock_uncertainties\":[{\"clock\":\"core\",\"clock_target_id\":"
            "\"port/clk[0]\",\"value_fs\":50000}],\"clock_transitions\":[],\"whole_interface_delays\":[{\"direction\":"
            "\"input\",\"clock\":\"core\",\"clock_target_id\":\"port/clk[0]\",\"delay_fs\":400000,\"targets\":[" + clk +
            "]}],\"whole_interface_paths\":[{\"constraint\":{\"kind\":\"false_path\"},\"from\":[" + clk + "],\"to\":[" +
            y + "]}],\"authority\":{\"object_resolution\":true,\"timing_analysis\":false,\"signoff\":false}}\n");
  auto pinned = run_in(ws, {"sdc-bind", "--workspace-root", ".", "--constraints", "a.sdc", "--logic-netlist", "n.json"});
  EXPECT_EQ(pinned.status, 0) << pinned.err;
  EXPECT_EQ(pinned.out, plain.out);
  RunOptions o;
  o.env.push_back({"QUOR_ALLOW_UNSIGNED_LOCAL_ENGINES", "1"});
  auto quor = run_program("quor", {"eda", "sdc-bind", "--project", ws.path(), "--constraints", "a.sdc",
                                   "--logic-netlist", "n.json"},
                          {}, o);
  EXPECT_EQ(quor.status, 0) << quor.err;
  EXPECT_EQ(quor.out, plain.out);

  ws.write("bad.sdc", "create_clock -name core -period 0 [get_ports {clk}]\n");
  ws.write("other.sdc", "create_clock -name core -period 1 [get_ports {y}]\n");
  ws.write("two.json", kNetlist + "{}");
  ws.write("invalid.json", "{\"schema\":\"logic-netlist-9\",\"top\":\"t\",\"input_sha256\":\"\",\"ports\":[],"
                           "\"nets\":[],\"cells\":[]}");
  ws.write("big.sdc", std::string(1048577, '#'));
  struct Case {
    const char* sdc;
    const char* netlist;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"bad.sdc", "two.json", 5,
       err_line("sdc_parse_failed", "SDC subset line 1 contains invalid nanosecond value `0`")},
      {"a.sdc", "two.json", 5, ""},
      {"a.sdc", "invalid.json", 5,
       err_line("sdc_bind_failed", "SDC LogicNetlist snapshot is invalid: unsupported logic netlist schema "
                                   "`logic-netlist-9`")},
      {"other.sdc", "n.json", 5, err_line("sdc_bind_failed", "SDC clock `core` port `y` is not an input")},
      {"big.sdc", "n.json", 3, err_line("input_path_invalid", "input exceeds 1048576 bytes")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sdc + std::string(" ") + c.netlist);
    auto r = run_in(ws, {"sdc-bind", "--workspace-root", ".", "--constraints", c.sdc, "--logic-netlist", c.netlist});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    } else {
      EXPECT_NE(r.err.find("\"category\":\"logic_netlist_parse_failed\""), std::string::npos) << r.err;
    }
  }
  auto big = run_in(ws, {"sdc-bind", "--constraints", ws.file("big.sdc"), "--logic-netlist", ws.file("n.json")});
  EXPECT_EQ(big.status, 4);
  EXPECT_EQ(big.err, err_line("input_too_large", "constraints exceeds 1048576 bytes"));
}

}  // namespace
