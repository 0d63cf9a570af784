// The literal SDC subset: parser refusals with their lines, exact times,
// the canonical text and its identity, the strict JSON form, the binding to
// a netlist with its budgets, and the bounded canonical JSON of the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/hash/sha256.hpp"
#include "qj/qj_io/sdc/sdc.hpp"

namespace {

using namespace qj_io::sdc;
using quor_eda_artifacts::LogicBit;
using quor_eda_artifacts::LogicNet;
using quor_eda_artifacts::LogicNetlist;
using quor_eda_artifacts::LogicPort;
using quor_eda_artifacts::LogicPortDirection;

std::string parse_error(std::string_view text) {
  auto r = parse_sdc_subset_v1(text);
  if (r) return "<accepted>";
  return r.error().display();
}

constexpr std::string_view kClock = "create_clock -name clk -period 10 [get_ports {clk}]\n";

TEST(SdcParser, RefusesOutsideTheSubsetAtItsLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string u = "SDC subset line 2 uses unsupported syntax: ";
  const std::string pre = std::string(kClock);
  const Case cases[] = {
      {"", "SDC subset input is empty"},
      {std::string("\xff\0", 2), "SDC subset input contains a NUL byte"},
      {"\xff\n", "SDC subset input is not valid UTF-8"},
      {"create_clock -name clk -period 10 [get_ports clk]\n",
       "SDC subset line 1 uses unsupported syntax: clock port must be one scalar `{PORT}` selector without Tcl "
       "substitution"},
      {"create_clock -period 10 -name clk [get_ports {clk}]\n",
       "SDC subset line 1 uses unsupported syntax: expected `create_clock -name NAME -period NS [get_ports {PORT}]`"},
      {"create_clock -name clk -period 10 [get_ports {clk[0]}]\n",
       "SDC subset line 1 contains invalid identifier `clk[0]`"},
      {pre + "set_clock_uncertainty 0.05 [get_clocks clk] ;# note\n",
       u + "inline comments, command separators, and continuations are not accepted"},
      {pre + "set_load 1 [all_outputs]\n", u + "command `set_load` is outside the literal bounded subset"},
      {pre + "Create_clock -name c -period 1 [get_ports {p}]\n",
       u + "command `Create_clock` is outside the literal bounded subset"},
      {"\xef\xbb\xbf" + pre, "SDC subset line 1 uses unsupported syntax: command `\xef\xbb\xbf" "create_clock` is "
                             "outside the literal bounded subset"},
      {pre + "set v 10\n", u + "command `set` is outside the literal bounded subset"},
      {pre + "current_design top\n", u + "command `current_design` is outside the literal bounded subset"},
      {pre + "set_clock_uncertainty 0.1 [get_clocks clk\n", u + "clock selector is not closed"},
      {pre + "set_clock_uncertainty 0.1 clk\n", u + "expected `set_clock_uncertainty NS [get_clocks CLOCK]`"},
      {pre + "set_clock_transition 0.1 clk x\n", u + "expected `set_clock_transition NS [get_clocks CLOCK]`"},
      {pre + "set_input_delay 0.2 -clock clk [all_outputs]\n",
       u + "expected a literal delay, `-clock CLOCK`, and the matching whole-interface selector"},
      {pre + "set_max_delay 1 -from [all_inputs] -to [all_outputs] extra\n",
       u + "path constraint must select exactly `-from [all_inputs] -to [all_outputs]`"},
      {pre + "set_false_path -from [get_ports a] -to [all_outputs]\n",
       u + "path constraint must select exactly `-from [all_inputs] -to [all_outputs]`"},
      {pre + "set_multicycle_path 0 -both -from [all_inputs] -to [all_outputs]\n",
       u + "multicycle count must be from 1 to 1000000"},
      {pre + "set_multicycle_path 1000001 -setup -from [all_inputs] -to [all_outputs]\n",
       u + "multicycle count must be from 1 to 1000000"},
      {pre + "set_multicycle_path + -setup -from [all_inputs] -to [all_outputs]\n",
       u + "multicycle count must be from 1 to 1000000"},
      {pre + "set_multicycle_path 2 -both -from [all_inputs] -to [all_outputs]\n",
       u + "multicycle path requires exactly one of `-setup` or `-hold`"},
      {pre + "set_multicycle_path 2 -from [all_inputs] -to [all_outputs]\n",
       u + "expected `set_multicycle_path CYCLES <-setup|-hold> -from [all_inputs] -to [all_outputs]`"},
      {"# only a comment\n", "SDC subset exceeds the bounded clock or constraint count"},
      {pre + "set_clock_uncertainty 0.1 [get_clocks c2]\n", "SDC subset references unknown clock `c2`"},
      {pre + pre, "SDC subset defines duplicate clock `clk`"},
      {pre + "set_input_delay 1 -clock c\\x [all_inputs]\n", u + "inline comments, command separators, and continuations are not accepted"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(SdcParser, TimeLiteralsAreExactFemtoseconds) {
  struct Case {
    const char* token;
    std::uint64_t fs;  // 0: refused
  };
  const Case cases[] = {
      {"2.5", 2500000}, {"0.000001", 1}, {"007", 7000000}, {"10", 10000000},
      {"18446744073709.551615", 18446744073709551615ULL}, {"18446744073709.551616", 0}, {"1.0000001", 0},
      {"1e3", 0}, {"+1", 0}, {"-1", 0}, {".5", 0}, {"5.", 0}, {"1.2.3", 0}, {"0", 0}, {"0.000000", 0},
      {"99999999999999999999", 0}, {"000000000000000000000000000000001", 0}, {"00000000000000000000000000000001", 1000000},
  };
  for (const auto& c : cases) {
    std::string text = "create_clock -name c -period " + std::string(c.token) + " [get_ports {p}]";
    auto r = parse_sdc_subset_v1(text);
    if (c.fs == 0) {
      ASSERT_FALSE(r) << c.token;
      EXPECT_EQ(r.error().display(), "SDC subset line 1 contains invalid nanosecond value `" + std::string(c.token) + "`");
    } else {
      ASSERT_TRUE(r) << c.token << ": " << r.error().display();
      EXPECT_EQ(r->clocks[0].period_fs, c.fs) << c.token;
    }
  }
}

TEST(SdcParser, ReadsEveryCommandInOrderWithLayoutNoise) {
  const std::string text =
      "\t create_clock -name clk -period 10 [get_ports {clk}]  \r\n"
      "\n"
      "   # note\r\n"
      "set_clock_uncertainty 0.05 [get_clocks late]\n"
      "set_output_delay 1 -clock clk [all_outputs]\n"
      "set_input_delay 0.2 -clock clk [all_inputs]\n"
      "set_clock_transition 0.1 [get_clocks clk]\n"
      "set_multicycle_path +2 -hold -from [all_inputs] -to [all_outputs]\n"
      "set_max_delay 3 -from [all_inputs] -to [all_outputs]\n"
      "set_min_delay 0.5 -from [all_inputs] -to [all_outputs]\n"
      "set_multicycle_path 3 -setup -from [all_inputs] -to [all_outputs]\n"
      "set_false_path -from [all_inputs] -to [all_outputs]\n"
      "create_clock -name late -period 4 [get_ports {clk}]";
  auto r = parse_sdc_subset_v1(text);
  ASSERT_TRUE(r) << r.error().display();
  ASSERT_EQ(r->clocks.size(), 2u);
  EXPECT_EQ(r->clocks[0], (SdcPrimaryClockV1{"clk", "clk", 0, SdcClockEdgeV1::Positive, 10000000}));
  EXPECT_EQ(r->clock_uncertainties[0].clock, "late");
  ASSERT_EQ(r->whole_interface_delays.size(), 2u);
  EXPECT_EQ(r->whole_interface_delays[0].direction, SdcIoDelayDirectionV1::Output);
  ASSERT_EQ(r->whole_interface_paths.size(), 5u);
  EXPECT_EQ(r->whole_interface_paths[0], SdcWholeInterfacePathConstraintV1{path::MulticycleHold{2}});
  EXPECT_EQ(r->whole_interface_paths[4], SdcWholeInterfacePathConstraintV1{path::FalsePath{}});
  auto canonical = verify_sdc_subset_round_trip_v1(*r);
  ASSERT_TRUE(canonical);
  EXPECT_EQ(*canonical,
            "create_clock -name clk -period 10 [get_ports {clk}]\n"
            "create_clock -name late -period 4 [get_ports {clk}]\n"
            "set_clock_uncertainty 0.05 [get_clocks late]\n"
            "set_clock_transition 0.1 [get_clocks clk]\n"
            "set_output_delay 1 -clock clk [all_outputs]\n"
            "set_input_delay 0.2 -clock clk [all_inputs]\n"
            "set_multicycle_path 2 -hold -from [all_inputs] -to [all_outputs]\n"
            "set_max_delay 3 -from [all_inputs] -to [all_outputs]\n"
            "set_min_delay 0.5 -from [all_inputs] -to [all_outputs]\n"
            "set_multicycle_path 3 -setup -from [all_inputs] -to [all_outputs]\n"
            "set_false_path -from [all_inputs] -to [all_outputs]\n");
  // The canonical text reads back to the same set and writes the same bytes.
  auto again = parse_sdc_subset_v1(*canonical);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *r);
  EXPECT_EQ(*export_canonical_sdc_subset_v1(*again), *canonical);
}

TEST(SdcCanonical, WorkedExampleTextAndIdentity) {
  const std::string a =
      "# constraints\n"
      "create_clock -name core -period 2.50 [get_ports {clk}]\n"
      "set_input_delay 0.4 -clock core [all_inputs]\n"
      "set_clock_uncertainty 0.050 [get_clocks core]\n"
      "set_false_path -from [all_inputs] -to [all_outputs]\n";
  const std::string expected =
      "create_clock -name core -period 2.5 [get_ports {clk}]\n"
      "set_clock_uncertainty 0.05 [get_clocks core]\n"
      "set_input_delay 0.4 -clock core [all_inputs]\n"
      "set_false_path -from [all_inputs] -to [all_outputs]\n";
  auto set = parse_sdc_subset_v1(a);
  ASSERT_TRUE(set);
  auto text = verify_sdc_subset_round_trip_v1(*set);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, expected);
  EXPECT_EQ(sdc_subset_sha256(*text), quor_base::hash::sha256_hex(expected));
  // Comments, CRLF, spacing, redundant zeros and group interleaving do not
  // change the identity; swapping two commands of one group does.
  const std::string b =
      "set_clock_uncertainty   0.05 [get_clocks core]\r\n"
      "create_clock -name core -period 0002.5 [get_ports {clk}]\r\n"
      "set_false_path -from [all_inputs] -to [all_outputs]\r\n"
      "set_input_delay 0.400 -clock core [all_inputs]\r\n";
  EXPECT_EQ(*export_canonical_sdc_subset_v1(*parse_sdc_subset_v1(b)), expected);
  const std::string swapped = std::string(kClock) + "set_max_delay 1 -from [all_inputs] -to [all_outputs]\n" +
                              "set_false_path -from [all_inputs] -to [all_outputs]\n";
  const std::string ordered = std::string(kClock) + "set_false_path -from [all_inputs] -to [all_outputs]\n" +
                              "set_max_delay 1 -from [all_inputs] -to [all_outputs]\n";
  EXPECT_NE(*export_canonical_sdc_subset_v1(*parse_sdc_subset_v1(swapped)),
            *export_canonical_sdc_subset_v1(*parse_sdc_subset_v1(ordered)));
}

TEST(SdcCanonical, NanosecondNotation) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {10000000, "10"}, {2500000, "2.5"}, {1000, "0.001"}, {1, "0.000001"}, {1000000000000ULL, "1000000"},
      {18446744073709551615ULL, "18446744073709.551615"}, {123456789, "123.456789"}};
  for (const auto& [fs, text] : cases) EXPECT_EQ(format_fs_as_ns(fs), text);
}

TEST(SdcParser, InputAndCountBoundsAtTheLimitAndOnePast) {
  // 1048576 bytes pass the size check, one more fails.
  std::string big(kClock);
  big += std::string(kMaxInputBytes - big.size() - 1, '#');
  big += "\n";
  // One long comment line keeps the line count low.
  big[kClock.size()] = '#';
  ASSERT_EQ(big.size(), kMaxInputBytes);
  EXPECT_TRUE(parse_sdc_subset_v1(big));
  EXPECT_EQ(parse_error(big + "x"), "SDC subset input exceeds 1048576 bytes");

  // 4096 lines pass; one "\n" after line 4096 makes no line 4097; "\n\n" does.
  std::string lines(kClock);
  for (int i = 1; i < 4096; ++i) lines += "#\n";
  EXPECT_TRUE(parse_sdc_subset_v1(lines));
  lines.pop_back();
  EXPECT_TRUE(parse_sdc_subset_v1(lines));
  EXPECT_EQ(parse_error(lines + "\n\n"), "SDC subset input exceeds 4096 lines");

  // 64 clocks and 4096 entries pass; the 65th clock stops the parse at its
  // line; the 4097th entry too.
  std::string clocks;
  for (int i = 0; i < 64; ++i) clocks += "create_clock -name c" + std::to_string(i) + " -period 1 [get_ports {p}]\n";
  EXPECT_TRUE(parse_sdc_subset_v1(clocks));
  EXPECT_EQ(parse_error(clocks + "create_clock -name c64 -period 1 [get_ports {p}]\nbogus\n"),
            "SDC subset exceeds the bounded clock or constraint count");
  std::string entries(kClock);
  for (int i = 0; i < 4095; ++i) entries += "set_false_path -from [all_inputs] -to [all_outputs]\n";
  EXPECT_TRUE(parse_sdc_subset_v1(entries));
  EXPECT_EQ(parse_error(entries + "set_false_path -from [all_inputs] -to [all_outputs]\n"),
            "SDC subset input exceeds 4096 lines");

  // Identifiers: 128 bytes pass, 129 fail.
  const std::string n128(128, 'a');
  EXPECT_TRUE(parse_sdc_subset_v1("create_clock -name " + n128 + " -period 1 [get_ports {p}]"));
  EXPECT_EQ(parse_error("create_clock -name " + n128 + "b -period 1 [get_ports {p}]"),
            "SDC subset line 1 contains invalid identifier `" + n128 + "b`");
}

SdcConstraintSetV1 one_clock() {
  SdcConstraintSetV1 s;
  s.schema = std::string(kConstraintSetSchema);
  s.subset_id = std::string(kSubsetId);
  s.clocks.push_back({"core", "clk", 0, SdcClockEdgeV1::Positive, 2500000});
  return s;
}

std::string validate_error(const SdcConstraintSetV1& s) {
  auto r = validate_constraint_set(s);
  return r ? "<valid>" : r.error().display();
}

TEST(SdcConstraintSet, ValidationOrderAndBounds) {
  const std::string count = "SDC subset exceeds the bounded clock or constraint count";
  const std::string zero = "SDC constraint set contains a zero time value";
  auto s = one_clock();
  EXPECT_EQ(validate_error(s), "<valid>");
  s.clocks.clear();
  EXPECT_EQ(validate_error(s), count);
  for (int i = 0; i < 64; ++i) s.clocks.push_back({"c" + std::to_string(i), "p", 0, SdcClockEdgeV1::Positive, 1});
  s.whole_interface_paths.assign(4096, path::FalsePath{});
  EXPECT_EQ(validate_error(s), "<valid>");
  // 64 clocks and 4096 entries export 4160 lines that the re-parse refuses.
  auto text = export_canonical_sdc_subset_v1(s);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 4160);
  EXPECT_EQ(verify_sdc_subset_round_trip_v1(s).error().display(), "SDC subset input exceeds 4096 lines");
  s.whole_interface_paths.push_back(path::FalsePath{});
  EXPECT_EQ(validate_error(s), count);
  s.whole_interface_paths.pop_back();
  s.clocks.push_back({"c64", "p", 0, SdcClockEdgeV1::Positive, 1});
  EXPECT_EQ(validate_error(s), count);
  s.schema = "x";
  EXPECT_EQ(validate_error(s), "SDC constraint set schema or subset identity is invalid");

  struct Case {
    std::function<void(SdcConstraintSetV1&)> change;
    std::string error;
  };
  const Case cases[] = {
      {[](auto& s) { s.clocks[0].port_bit_index = 1; }, zero},
      {[](auto& s) { s.clocks[0].period_fs = 0; }, zero},
      {[](auto& s) { s.whole_interface_paths.push_back(path::MulticycleHold{1000001}); }, zero},
      {[](auto& s) { s.whole_interface_paths.push_back(path::MulticycleSetup{0}); }, zero},
      {[](auto& s) { s.whole_interface_paths.push_back(path::MaxDelay{0}); }, zero},
      {[](auto& s) { s.clocks[0].name = "clk[0]"; }, "SDC subset line 0 contains invalid identifier `clk[0]`"},
      {[](auto& s) { s.clocks[0].port = std::string(129, 'p'); },
       "SDC subset line 0 contains invalid identifier `" + std::string(129, 'p') + "`"},
      {[](auto& s) { s.clocks[0].name = std::string(128, 'n'); }, "<valid>"},
      {[](auto& s) { s.clocks.push_back({"CORE", "clk", 0, SdcClockEdgeV1::Positive, 1}); }, "<valid>"},
      {[](auto& s) { s.clocks.push_back({"core", "x", 0, SdcClockEdgeV1::Positive, 1}); },
       "SDC subset defines duplicate clock `core`"},
      {[](auto& s) { s.clock_uncertainties.push_back({"c2", 1}); }, "SDC subset references unknown clock `c2`"},
      {[](auto& s) { s.clock_transitions.push_back({"core", 0}); }, zero},
      {[](auto& s) { s.whole_interface_delays.push_back({SdcIoDelayDirectionV1::Output, "x y", 1}); },
       "SDC subset line 0 contains invalid identifier `x y`"},
  };
  for (const auto& c : cases) {
    auto set = one_clock();
    c.change(set);
    EXPECT_EQ(validate_error(set), c.error);
  }
}

TEST(SdcConstraintSet, JsonFormWrittenAndReadStrictly) {
  const std::string smallest =
      "{\"schema\":\"tessavirn.sdc.constraint-set.v1\",\"subset_id\":\"literal-clock-and-whole-interface-timing.v1\","
      "\"clocks\":[{\"name\":\"core\",\"port\":\"clk\",\"port_bit_index\":0,\"edge\":\"positive\",\"period_fs\":"
      "2500000}],\"clock_uncertainties\":[],\"whole_interface_delays\":[]}";
  EXPECT_EQ(one_clock().write_json(), smallest);
  EXPECT_EQ(*SdcConstraintSetV1::read_json(smallest), one_clock());
  auto with_paths = one_clock();
  with_paths.whole_interface_paths = {path::MaxDelay{2000000}, path::MulticycleSetup{2}, path::FalsePath{}};
  with_paths.clock_transitions.push_back({"core", 5});
  const std::string written = with_paths.write_json();
  EXPECT_NE(written.find("\"clock_transitions\":[{\"clock\":\"core\",\"transition_fs\":5}]"), std::string::npos);
  EXPECT_NE(written.find("\"whole_interface_paths\":[{\"kind\":\"max_delay\",\"delay_fs\":2000000},{\"kind\":"
                         "\"multicycle_setup\",\"cycles\":2},{\"kind\":\"false_path\"}]"),
            std::string::npos);
  EXPECT_EQ(*SdcConstraintSetV1::read_json(written), with_paths);

  auto path_of = [](std::string p) {
    return "{\"schema\":\"s\",\"subset_id\":\"i\",\"clocks\":[],\"clock_uncertainties\":[],"
           "\"whole_interface_delays\":[],\"whole_interface_paths\":[" + p + "]}";
  };
  struct Case {
    std::string json;
    bool ok;
  };
  const Case cases[] = {
      {path_of("{\"kind\":\"false_path\",\"delay_fs\":5}"), true},
      {path_of("{\"delay_fs\":5,\"kind\":\"max_delay\"}"), true},
      {path_of("[\"min_delay\",5]"), true},
      {path_of("{\"kind\":\"max_delay\"}"), false},
      {path_of("{\"kind\":\"max_delay\",\"delay_fs\":5,\"cycles\":1}"), false},
      {path_of("{\"kind\":\"max_delay\",\"delay_fs\":1.5}"), false},
      {path_of("{\"kind\":\"max_delay\",\"delay_fs\":\"5\"}"), false},
      {path_of("{\"kind\":\"multicycle_hold\",\"cycles\":4294967296}"), false},
      {path_of("{\"kind\":\"other\"}"), false},
      {"{\"schema\":\"s\",\"subset_id\":\"i\",\"clocks\":[[\"c\",\"p\",0,\"positive\",1000000]],"
       "\"clock_uncertainties\":[],\"clock_transitions\":[],\"whole_interface_delays\":[]}",
       true},
      {"{\"schema\":\"s\",\"subset_id\":\"i\",\"clocks\":[[\"c\",\"p\",0,{\"positive\":null},1000000]],"
       "\"clock_uncertainties\":[],\"whole_interface_delays\":[]}",
       true},
      {"{\"schema\":\"s\",\"subset_id\":\"i\",\"clocks\":[{\"name\":\"c\",\"port\":\"p\",\"port_bit_index\":0,"
       "\"edge\":\"positive\",\"period_fs\":1,\"waveform\":[]}],\"clock_uncertainties\":[],"
       "\"whole_interface_delays\":[]}",
       false},
      {"[\"s\",\"i\",[],[],[],[]]", true},
      {"[\"s\",\"i\",[],[],[],[],[]]", true},
      {"[\"s\",\"i\",[],[],[]]", false},
      {"[\"s\",\"i\",[],[],[],[],[],[]]", false},
      {"{\"schema\":\"s\",\"schema\":\"s\",\"subset_id\":\"i\",\"clocks\":[],\"clock_uncertainties\":[],"
       "\"whole_interface_delays\":[]}",
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(SdcConstraintSetV1::read_json(c.json).has_value(), c.ok) << c.json;
  auto unknown = SdcConstraintSetV1::read_json(path_of("{\"kind\":\"other\"}"));
  EXPECT_NE(unknown.error().message.find("`false_path`, `max_delay`, `min_delay`, `multicycle_setup`"),
            std::string::npos)
      << unknown.error().message;
}

// ---------- binding ----------

LogicPort port(std::string name, LogicPortDirection d, std::vector<LogicBit> bits) {
  return LogicPort{std::move(name), d, std::move(bits)};
}

LogicNetlist netlist(std::vector<LogicPort> ports, std::uint32_t nets) {
  LogicNetlist n;
  n.schema = "logic-netlist-2";
  n.top = "top";
  n.input_sha256 = std::string(64, '0');
  n.ports = std::move(ports);
  for (std::uint32_t i = 0; i < nets; ++i) n.nets.push_back(LogicNet{i, std::nullopt});
  return n;
}

constexpr auto In = LogicPortDirection::Input;
constexpr auto Out = LogicPortDirection::Output;

TEST(SdcBinding, ResolvedDocumentExactly) {
  auto set = parse_sdc_subset_v1(
      "create_clock -name core -period 2.5 [get_ports {clk}]\n"
      "set_clock_uncertainty 0.05 [get_clocks core]\n"
      "set_output_delay 0.3 -clock core [all_outputs]\n"
      "set_max_delay 2 -from [all_inputs] -to [all_outputs]\n");
  ASSERT_TRUE(set);
  auto n = netlist({port("clk", In, {quor_eda_artifacts::logic_net(7)}),
                    port("y", Out, {quor_eda_artifacts::logic_net(1), quor_eda_artifacts::logic_one(),
                                    quor_eda_artifacts::logic_net(2)}),
                    port("a", In, {quor_eda_artifacts::logic_net(1), quor_eda_artifacts::logic_net(2)})},
                   8);
  for (std::uint32_t i : {0u, 3u, 4u, 5u, 6u}) n.ports.push_back(port("u" + std::to_string(i), In, {quor_eda_artifacts::logic_net(i)}));
  auto doc = resolve_sdc_against_logic_netlist_v1(*set, n);
  ASSERT_TRUE(doc) << doc.error().display();
  auto json = canonical_sdc_resolved_bindings_json_v1(*doc);
  ASSERT_TRUE(json);
  auto bit = [](std::string port, int i, const char* dir, int net) {
    return "{\"stable_id\":\"port/" + port + "[" + std::to_string(i) + "]\",\"port\":\"" + port +
           "\",\"bit_index\":" + std::to_string(i) + ",\"direction\":\"" + dir + "\",\"net_id\":" +
           std::to_string(net) + "}";
  };
  const std::string inputs = "[" + bit("a", 0, "input", 1) + "," + bit("a", 1, "input", 2) + "," +
                             bit("clk", 0, "input", 7) + "," + bit("u0", 0, "input", 0) + "," +
                             bit("u3", 0, "input", 3) + "," + bit("u4", 0, "input", 4) + "," +
                             bit("u5", 0, "input", 5) + "," + bit("u6", 0, "input", 6) + "]";
  // The constant bit 1 of y is listed nowhere; bit 2 keeps its index.
  const std::string outputs = "[" + bit("y", 0, "output", 1) + "," + bit("y", 2, "output", 2) + "]";
  const std::string expected =
      "{\"schema\":\"tessavirn.sdc.resolved-bindings.v1\",\"subset_id\":\"literal-clock-and-whole-interface-timing.v1\","
      "\"top\":\"top\",\"constraint_set_sha256\":\"" + sdc_subset_sha256(*export_canonical_sdc_subset_v1(*set)) +
      "\",\"logic_netlist_content_sha256\":\"" + n.content_sha256() + "\",\"clocks\":[{\"name\":\"core\",\"period_fs\":"
      "2500000,\"target\":" + bit("clk", 0, "input", 7) + "}],\"clock_uncertainties\":[{\"clock\":\"core\","
      "\"clock_target_id\":\"port/clk[0]\",\"value_fs\":50000}],\"clock_transitions\":[],\"whole_interface_delays\":"
      "[{\"direction\":\"output\",\"clock\":\"core\",\"clock_target_id\":\"port/clk[0]\",\"delay_fs\":300000,"
      "\"targets\":" + outputs + "}],\"whole_interface_paths\":[{\"constraint\":{\"kind\":\"max_delay\",\"delay_fs\":"
      "2000000},\"from\":" + inputs + ",\"to\":" + outputs + "}],\"authority\":{\"object_resolution\":true,"
      "\"timing_analysis\":false,\"signoff\":false}}";
  EXPECT_EQ(*json, expected);
}

TEST(SdcBinding, StableIdsSortAsText) {
  std::vector<LogicBit> bits;
  for (std::uint32_t i = 0; i < 11; ++i) bits.push_back(quor_eda_artifacts::logic_net(i + 1));
  auto n = netlist({port("clk", In, {quor_eda_artifacts::logic_net(0)}), port("a", In, bits),
                    port("y", Out, {quor_eda_artifacts::logic_net(0)})},
                   12);
  auto set = parse_sdc_subset_v1(std::string(kClock) + "set_input_delay 1 -clock clk [all_inputs]\n");
  auto doc = resolve_sdc_against_logic_netlist_v1(*set, n);
  ASSERT_TRUE(doc) << doc.error().display();
  const auto& t = doc->whole_interface_delays[0].targets;
  ASSERT_EQ(t.size(), 12u);
  EXPECT_EQ(t[0].stable_id, "port/a[0]");
  EXPECT_EQ(t[1].stable_id, "port/a[10]");
  EXPECT_EQ(t[2].stable_id, "port/a[1]");
  EXPECT_EQ(t[11].stable_id, "port/clk[0]");  // [all_inputs] includes the clock's bit
  EXPECT_EQ(doc->clocks[0].target, (SdcResolvedPortBitV1{"port/clk[0]", "clk", 0, SdcResolvedPortDirectionV1::Input, 0}));
}

TEST(SdcBinding, RefusalsInStepOrder) {
  auto ok_netlist = [] {
    return netlist({port("clk", In, {quor_eda_artifacts::logic_net(0)}),
                    port("bus", In, {quor_eda_artifacts::logic_net(1), quor_eda_artifacts::logic_net(2)}),
                    port("y", Out, {quor_eda_artifacts::logic_net(1)})},
                   3);
  };
  auto only_clock = [] {
    return netlist({port("clk", In, {quor_eda_artifacts::logic_net(0)}), port("y", Out, {quor_eda_artifacts::logic_zero()})}, 1);
  };
  struct Case {
    std::string sdc;
    LogicNetlist n;
    std::string error;
  };
  const std::string clk(kClock);
  Case cases[] = {
      {"create_clock -name c -period 1 [get_ports {nope}]\n", ok_netlist(),
       "SDC clock `c` references missing port `nope`"},
      {"create_clock -name c -period 1 [get_ports {y}]\n", ok_netlist(), "SDC clock `c` port `y` is not an input"},
      {"create_clock -name c -period 1 [get_ports {bus}]\n", ok_netlist(),
       "SDC clock `c` port `bus` is not one scalar net bit"},
      {clk + "set_clock_uncertainty 1 [get_clocks clk]\nset_output_delay 1 -clock clk [all_outputs]\n", only_clock(),
       "SDC whole-interface selector resolved to zero output bits"},
      {clk + "set_false_path -from [all_inputs] -to [all_outputs]\n", only_clock(),
       "SDC whole-interface selector resolved to zero output bits"},
      {clk, [] {
         auto n = netlist({port("clk", In, {quor_eda_artifacts::logic_net(0)})}, 1);
         return n;
       }(),
       "SDC LogicNetlist snapshot is invalid: logic netlist must contain an output port"},
      {clk, [] {
         auto n = netlist({port("clk", In, {quor_eda_artifacts::logic_net(0), quor_eda_artifacts::logic_one()}),
                           port("y", Out, {quor_eda_artifacts::logic_net(0)})},
                          1);
         return n;
       }(),
       "SDC LogicNetlist snapshot is invalid: input port `clk` contains a constant bit"},
  };
  for (auto& c : cases) {
    auto set = parse_sdc_subset_v1(c.sdc);
    ASSERT_TRUE(set) << c.sdc;
    auto r = resolve_sdc_against_logic_netlist_v1(*set, c.n);
    ASSERT_FALSE(r) << c.sdc;
    EXPECT_EQ(r.error().display(), c.error);
  }
}

// A netlist with `inputs` one-bit input ports (the first named clk) and one
// output port of `outputs` bits.
LogicNetlist wide(std::uint32_t inputs, std::uint32_t outputs) {
  LogicNetlist n = netlist({}, inputs);
  n.ports.reserve(inputs + 1);
  for (std::uint32_t i = 0; i < inputs; ++i)
    n.ports.push_back(port(i == 0 ? "clk" : "i" + std::to_string(i), In, {quor_eda_artifacts::logic_net(i)}));
  std::vector<LogicBit> bits(outputs, quor_eda_artifacts::logic_net(0));
  n.ports.push_back(port("y", Out, std::move(bits)));
  return n;
}

TEST(SdcBinding, PortBitAndReferenceBudgetsAtTheLimitAndOnePast) {
  auto set = parse_sdc_subset_v1(kClock);
  ASSERT_TRUE(set);
  EXPECT_TRUE(resolve_sdc_against_logic_netlist_v1(*set, wide(1, kMaxPortBits - 1)));
  EXPECT_EQ(resolve_sdc_against_logic_netlist_v1(*set, wide(1, kMaxPortBits)).error().display(),
            "SDC design snapshot exceeds 262144 port bits");

  // Four paths over 4 + 262140 bits make exactly 1048576 references: the
  // reference budget passes them (the copied-string budget, checked next,
  // is what stops this design); four more references fail it.
  std::string four(kClock);
  for (int i = 0; i < 4; ++i) four += "set_false_path -from [all_inputs] -to [all_outputs]\n";
  const auto design = wide(4, kMaxPortBits - 4);
  EXPECT_EQ(resolve_sdc_against_logic_netlist_v1(*parse_sdc_subset_v1(four), design).error().display(),
            "SDC resolved binding exceeds 16777216 retained cloned-string bytes");
  EXPECT_EQ(resolve_sdc_against_logic_netlist_v1(
                *parse_sdc_subset_v1(four + "set_input_delay 1 -clock clk [all_inputs]\n"), design)
                .error()
                .display(),
            "SDC resolved binding exceeds 1048576 object references");
}

TEST(SdcBinding, ClonedStringBudgetIsCheckedBeforeCopying) {
  // 1024 input ports with 100-byte names, bound by 64 false paths: about
  // 14 MB of copied names pass; 80 paths exceed 16 MiB.
  LogicNetlist n = netlist({}, 1024);
  for (std::uint32_t i = 0; i < 1024; ++i) {
    std::string name = i == 0 ? std::string("clk") : std::string(96, 'p') + std::to_string(1000 + i);
    n.ports.push_back(port(name, In, {quor_eda_artifacts::logic_net(i)}));
  }
  n.ports.push_back(port("y", Out, {quor_eda_artifacts::logic_net(0)}));
  auto paths = [](int k) {
    std::string s(kClock);
    for (int i = 0; i < k; ++i) s += "set_false_path -from [all_inputs] -to [all_outputs]\n";
    return *parse_sdc_subset_v1(s);
  };
  EXPECT_TRUE(resolve_sdc_against_logic_netlist_v1(paths(64), n));
  EXPECT_EQ(resolve_sdc_against_logic_netlist_v1(paths(80), n).error().display(),
            "SDC resolved binding exceeds 16777216 retained cloned-string bytes");
}

TEST(SdcBinding, CountingWriterAcceptsTheLimitExactly) {
  BoundedJsonCountingWriter w(10);
  w.append("12345");
  w.append("67890");
  EXPECT_FALSE(w.exceeded());
  EXPECT_EQ(w.count(), 10u);
  w.append("1");
  EXPECT_TRUE(w.exceeded());
  EXPECT_EQ(w.failure(), "SDC resolved result exceeds bounded size");
  EXPECT_EQ(w.count(), 10u);
  BoundedJsonCountingWriter huge(UINT64_MAX);
  huge.append("x");
  EXPECT_EQ(stable_port_bit_id_bytes(3, 0), 11u);
  EXPECT_EQ(stable_port_bit_id_bytes(1, 10), 10u);
  EXPECT_EQ(stable_port_bit_id_bytes(UINT64_MAX - 7, 0), std::nullopt);
}

}  // namespace
