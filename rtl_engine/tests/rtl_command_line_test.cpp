// The quor-rtl command line as a user meets it: usage errors in the order
// the checks run, the help words, and what each success prints.
#include <gtest/gtest.h>

#include "rtl_engine/synth/pipeline.hpp"
#include "rtl_engine/tests/rtl_program_run.hpp"

namespace {

using quor_rtl_testing::failure_text;
using quor_rtl_testing::run_rtl;

constexpr std::string_view kAndTop = "module top(input a, input b, output y);\n  assign y = a & b;\nendmodule\n";

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;
};

TEST(RtlCommandLine, UsageErrorsPrintTheMessageAndTheUsageAndExitTwo) {
  const std::vector<UsageCase> cases = {
      {"no arguments", {}, "missing operation, analysis, synth, simulate, map, or artifact command"},
      {"empty command", {""}, "unknown command ``"},
      {"unknown command", {"synthesize"}, "unknown command `synthesize`"},
      {"help word later is an option", {"synth", "--help"}, "unknown option `--help`"},
      {"operation without word", {"operation"}, "operation requires analyze, synthesize, or map"},
      {"operation with an argument", {"operation", "bogus", "x"},
       "operation bogus accepts no arguments and reads one typed request from stdin"},
      {"analysis without path", {"analysis"}, "analysis requires at least one path"},
      {"synth without top", {"synth", "a.sv", "--bogus"}, "unknown option `--bogus`"},
      {"synth files without top", {"synth", "a.sv"}, "synth requires --top <module>"},
      {"synth top twice", {"synth", "--top", "a", "--top", "b"}, "--top may be specified only once"},
      {"synth top without name", {"synth", "--top"}, "--top requires a module name"},
      {"synth netlist-only twice", {"synth", "--top", "t", "--netlist-only", "--netlist-only"},
       "--netlist-only may be specified only once"},
      {"synth pretty with netlist-only", {"synth", "--top", "t", "--pretty", "--pretty", "--netlist-only", "a.sv"},
       "--pretty may not be combined with --netlist-only"},
      {"synth without files", {"synth", "--top", "t"}, "synth requires at least one SystemVerilog file"},
      {"synth positional then source", {"synth", "--top", "t", "a.sv", "--source", "b.sv", "b.sv"},
       "positional synth inputs may not be mixed with --source"},
      {"synth source then positional", {"synth", "--top", "t", "--source", "b.sv", "b.sv", "a.sv"},
       "positional synth inputs may not be mixed with --source"},
      {"synth source without values", {"synth", "--top", "t", "--source"},
       "--source requires <logical-path> <disk-path>"},
      {"synth source without disk path", {"synth", "--top", "t", "--source", "a.sv"},
       "--source requires <logical-path> <disk-path>"},
      {"synth bad logical path before missing disk path", {"synth", "--top", "t", "--source", "../a.sv"},
       "--source logical path must be a nonempty normalized relative path: `../a.sv`"},
      {"simulate without word", {"simulate"}, "simulate requires admit, preflight, or run"},
      {"simulate unknown word", {"simulate", "go"}, "unknown simulate command `go`"},
      {"simulate without request", {"simulate", "run"}, "simulate run requires one request JSON path or -"},
      {"simulate two requests", {"simulate", "admit", "a", "b"},
       "simulate admit accepts exactly one request JSON path or -"},
      {"simulate-v2 without word", {"simulate-v2"}, "simulate-v2 requires capabilities, admit, preflight, or run"},
      {"simulate-v2 capabilities with argument", {"simulate-v2", "capabilities", "x"},
       "simulate-v2 capabilities accepts no arguments"},
      {"simulate-v2 unknown word", {"simulate-v2", "go"}, "unknown simulate-v2 command `go`"},
      {"simulate-v2 without request", {"simulate-v2", "preflight"},
       "simulate-v2 preflight requires one request JSON path or -"},
      {"simulate-v2 two requests", {"simulate-v2", "run", "-", "-"},
       "simulate-v2 run accepts exactly one request JSON path or -"},
      {"map pretty twice", {"map", "--pretty", "--pretty"}, "--pretty may be specified only once"},
      {"map netlist twice", {"map", "--netlist", "a", "--netlist", "b"}, "--netlist may be specified only once"},
      {"map netlist followed by option", {"map", "--netlist", "--liberty", "x"}, "--netlist requires a path"},
      {"map liberty at end", {"map", "--liberty"}, "--liberty requires a path"},
      {"map empty argument", {"map", ""}, "unexpected map argument ``"},
      {"map positional", {"map", "n.json"}, "unexpected map argument `n.json`"},
      {"map unknown option", {"map", "--fast"}, "unknown option `--fast`"},
      {"map without netlist", {"map", "--liberty", "l.lib"}, "map requires --netlist <path>"},
      {"map without liberty", {"map", "--netlist", ""}, "map requires --liberty <path>"},
      {"artifact without word", {"artifact"}, "artifact requires store, list, or show"},
      {"artifact workspace twice", {"artifact", "list", "--workspace", "a", "--workspace", "b"},
       "--workspace may be specified only once"},
      {"artifact workspace without path", {"artifact", "list", "--workspace"}, "--workspace requires a path"},
      {"artifact schematic twice", {"artifact", "list", "--schematic", "--schematic"},
       "--schematic may be specified only once"},
      {"artifact unknown option", {"artifact", "show", "--all"}, "unknown artifact option `--all`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_rtl(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, failure_text(c.message));
  }
}

TEST(RtlCommandLine, TopNameIsCheckedBySynthesiserAfterTheScan) {
  // "--pretty" right after "--top" is the top name, and fails the name check.
  auto expected = quor_rtl_engine::synth::validate_synth_top("--pretty");
  ASSERT_FALSE(expected.has_value());
  auto r = run_rtl({"synth", "--top", "--pretty", "a.sv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, failure_text(expected.error().text()));
}

TEST(RtlCommandLine, HelpWordsPrintUsageOnStandardOutput) {
  for (const char* word : {"-h", "help", "--help"}) {
    SCOPED_TRACE(word);
    auto r = run_rtl({word, "ignored", "--bogus"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(quor_rtl::usage_text()) + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(RtlCommandLine, UsageHasSeventeenLines) {
  const std::string_view u = quor_rtl::usage_text();
  EXPECT_EQ(std::count(u.begin(), u.end(), '\n'), 16);
  EXPECT_TRUE(u.starts_with("quor-rtl operation <analyze|synthesize|map> < tessavirn.rtl.operation-request.v1.json\n"));
  EXPECT_FALSE(u.ends_with("\n"));
}

TEST(RtlCommandLine, ArgumentsThatAreNotUtf8AreRefusedBeforeAnyCommand) {
  for (std::vector<std::string> args : {std::vector<std::string>{"\xff"},
                                        std::vector<std::string>{"synth", "--top", "t", "a\xc3.sv"},
                                        std::vector<std::string>{"help", "\xc0\xaf"}}) {
    auto r = run_rtl(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, failure_text("command-line arguments must be valid UTF-8"));
  }
}

TEST(RtlCommandLine, LogicalPathsOfSourcePairs) {
  struct Case {
    std::string path;
    bool accepted;
    std::string shown;  // escaped form in the refusal
  };
  const std::vector<Case> cases = {
      {"", false, ""},           {"/abs.sv", false, "/abs.sv"}, {"a\\b.sv", false, "a\\\\b.sv"},
      {"a\tb.sv", false, "a\\tb.sv"}, {"a\x7f.sv", false, "a\\u{7f}.sv"}, {"a\xc2\x85.sv", false, "a\\u{85}.sv"},
      {"C:x.sv", false, "C:x.sv"}, {"a//b.sv", false, "a//b.sv"},  {"a/", false, "a/"},
      {"./a.sv", false, "./a.sv"}, {"a/../b.sv", false, "a/../b.sv"}, {"C", true, ""},
      {".hidden/..x/a.sv", true, ""}, {"rtl/top.sv", true, ""},
  };
  quor_testing::TempWorkspace ws;
  ws.write("top.sv", kAndTop);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = run_rtl({"synth", "--top", "top", "--netlist-only", "--source", c.path, ws.file("top.sv")});
    if (c.accepted) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, failure_text("--source logical path must be a nonempty normalized relative path: `" + c.shown +
                                    "`"));
    }
  }
}

quor_rtl_engine::synth::SynthRunResult synthesize_in_process(std::vector<quor_rtl_engine::synth::SvSource> sources) {
  quor_rtl_engine::synth::SynthRequest request{"top", std::move(sources)};
  auto result = quor_rtl_engine::synth::synthesize(request);
  EXPECT_TRUE(result.has_value());
  return *result;
}

TEST(RtlCommandLine, SynthPrintsTheResultInEachForm) {
  quor_testing::TempWorkspace ws;
  ws.write("top.sv", kAndTop);
  const std::string file = ws.file("top.sv");
  auto expected = synthesize_in_process({{file, std::string(kAndTop)}});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"compact", {"synth", "--top", "top", file}, quor_json::to_compact(expected)},
      {"pretty", {"synth", "--pretty", "--top", "top", file}, quor_json::to_indented(expected)},
      {"netlist only", {"synth", "--top", "top", "--netlist-only", file}, quor_json::to_compact(expected.netlist)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_rtl(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out + "\n");
  }
}

TEST(RtlCommandLine, SynthSortsSourcesByLogicalPath) {
  quor_testing::TempWorkspace ws;
  const std::string leaf = "module leaf(input a, output y);\n  assign y = ~a;\nendmodule\n";
  const std::string top = "module top(input a, output y);\n  leaf u(.a(a), .y(y));\nendmodule\n";
  ws.write("leaf.sv", leaf);
  ws.write("top.sv", top);
  auto expected = synthesize_in_process({{"a/leaf.sv", leaf}, {"b/top.sv", top}});
  auto r = run_rtl({"synth", "--top", "top", "--source", "b/top.sv", ws.file("top.sv"), "--source", "a/leaf.sv",
                    ws.file("leaf.sv")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, quor_json::to_compact(expected) + "\n");

  // The first in byte order is read first, although it came second.
  auto missing = run_rtl({"synth", "--top", "top", "--source", "b/top.sv", ws.file("gone-b.sv"), "--source",
                          "a/leaf.sv", ws.file("gone-a.sv")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.err.starts_with("quor-rtl: failed to open SystemVerilog source \"" + ws.file("gone-a.sv") +
                                      "\": No such file or directory"))
      << missing.err;
}

TEST(RtlCommandLine, SynthRefusesDuplicateLogicalPathsBeforeReading) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"source pairs", {"synth", "--top", "t", "--source", "x.sv", "/no/1", "--source", "x.sv", "/no/2"},
       "duplicate source path `x.sv`"},
      {"positional twice", {"synth", "--top", "t", "/no/a.sv", "/no/a.sv"}, "duplicate source path `/no/a.sv`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_rtl(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, failure_text(c.message));
  }
}

TEST(RtlCommandLine, SynthRefusesMoreThanFourThousandNinetySixSourcesBeforeOpeningAny) {
  std::vector<std::string> args = {"synth", "--top", "t"};
  for (int i = 0; i < 4097; ++i) args.push_back("/no/such/" + std::to_string(i) + ".sv");
  auto r = run_rtl(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, failure_text("synthesis source count 4097 exceeds 4096"));
}

TEST(RtlCommandLine, SynthesisErrorsAreReportedWithTheSynthesiserText) {
  quor_testing::TempWorkspace ws;
  ws.write("top.sv", kAndTop);
  quor_rtl_engine::synth::SynthRequest request{"other", {{ws.file("top.sv"), std::string(kAndTop)}}};
  auto expected = quor_rtl_engine::synth::synthesize(request);
  ASSERT_FALSE(expected.has_value());
  auto r = run_rtl({"synth", "--top", "other", ws.file("top.sv")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, failure_text(expected.error().text()));
}

}  // namespace
