// Each command reaches the right engine program with the exact operation
// word, arguments, standard input and working directory, and its run is
// reported in text and JSON form.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/tests/dispatch_support.hpp"

namespace {

using dispatch_test::installation;
using dispatch_test::record;
using dispatch_test::summary;

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string stdin_bytes;
  std::string program;                  // engine file name
  std::vector<std::string> engine_args; // what the engine receives
  std::string domain, operation, engine_operation;
  bool sealed = false;
  std::string project = ".";            // as the receipt shows it; "." is none
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  const auto& inst = installation();
  inst.engine(c.program);
  auto r = inst.quor(c.args, c.stdin_bytes);
  std::string cwd = c.project == "." ? inst.work() : c.project;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, record(c.sealed ? "sealed" : c.program, c.engine_args, cwd, c.stdin_bytes));
  EXPECT_EQ(r.err, summary(c.domain, c.operation, c.program, c.engine_operation, c.project));
}

TEST(DispatchEngineRuns, TclDescriptorsAlwaysAskForJson) {
  for (const char* w : {"capabilities", "environment", "commands", "readiness"}) {
    check({"tcl descriptor", {"tcl", w}, "", "quor-tcl", {w, "--format", "json"}, "tcl", w, w});
  }
}

TEST(DispatchEngineRuns, RtlCommandsSendTheirWords) {
  const std::string p = installation().root();
  const Case cases[] = {
      {"compatibility compile", {"rtl", "compile", "--", "a.sv"}, "", "quor-riru", {"check", "a.sv"}, "rtl", "compile", "check"},
      {"explicit checker subcommand with its own project",
       {"rtl", "compile", "coverage", "--project", p, "--", "x.sv"}, "", "quor-riru", {"coverage", "x.sv"}, "rtl",
       "compile-coverage", "coverage", false, p},
      {"schematic keeps . components and defines unchanged",
       {"rtl", "schematic", "--top", "t", "-I", "inc", "-D", "A=1", "./rtl/top.sv"}, "", "quor-riru",
       {"schematic", "--top", "t", "--format", "json", "-I", "inc", "-D", "A=1", "./rtl/top.sv"}, "rtl", "schematic",
       "schematic"},
      {"target analysis readiness", {"rtl", "target-analysis", "readiness"}, "", "quor-rtl",
       {"target-analysis", "readiness"}, "rtl", "target-analysis", "target-analysis"},
      {"map", {"rtl", "map", "--netlist", "n.json", "--liberty", "l.lib", "--pretty"}, "", "quor-rtl",
       {"map", "--netlist", "n.json", "--liberty", "l.lib", "--pretty"}, "rtl", "map", "map"},
      {"artifact list with the schematic store", {"rtl", "artifact", "list", "--schematic"}, "", "quor-rtl",
       {"artifact", "list", "--workspace", ".", "--schematic"}, "rtl", "artifact-list", "artifact"},
      {"artifact store puts the flag right after the workspace",
       {"rtl", "artifact", "store", "--schematic", "r.json"}, "", "quor-rtl",
       {"artifact", "store", "--workspace", ".", "--schematic", "r.json"}, "rtl", "artifact-store", "artifact"},
      {"simulate-v2 capabilities", {"rtl", "simulate-v2", "capabilities"}, "", "quor-rtl",
       {"simulate-v2", "capabilities"}, "rtl", "simulate-v2-capabilities", "simulate-v2"},
      {"committed identity read", {"rtl", "fanout-free-committed-identities", "read", "--entry-id", std::string(64, 'a')},
       "", "quor-rtl-runner",
       {"fanout-free-committed-identity", "--workspace-root", ".", "--entry-id", std::string(64, 'a')}, "rtl",
       "fanout-free-committed-identities-read", "fanout-free-committed-identity"},
      {"committed identity list", {"rtl", "mapped-register-timing-committed-identities", "list"}, "",
       "quor-rtl-runner", {"mapped-register-timing-committed-identities", "--workspace-root", "."}, "rtl",
       "mapped-register-timing-committed-identities-list", "mapped-register-timing-committed-identities"},
      {"synthesize passes its words through", {"rtl", "synthesize", "--", "--top", "t"}, "", "quor-rtl",
       {"synth", "--top", "t"}, "rtl", "synthesize", "synth"},
  };
  for (const auto& c : cases) check(c);
}

TEST(DispatchEngineRuns, VerificationTraceAndLabs) {
  const Case cases[] = {
      {"golden-diff check in text form", {"verification", "golden-diff", "check", "r.qt", "t.qt"},
       "", "quor-golden-diff", {"--check", "r.qt", "t.qt"}, "verification", "golden-diff", "--check"},
      {"golden-diff check json-v1",
       {"verification", "golden-diff", "check", "r.qt", "t.qt", "--format", "json-v1"}, "",
       "quor-golden-diff", {"--check", "r.qt", "t.qt", "--json-v1"}, "verification", "golden-diff", "--check"},
      {"emit-profile writes the shortest tolerance",
       {"verification", "golden-diff", "emit-profile", "t.qt", "--tolerance-pct", "1.5"}, "",
       "quor-golden-diff", {"--emit-profile", "t.qt", "--tolerance-pct", "1.5"}, "verification", "golden-diff",
       "--emit-profile"},
      {"whole tolerance has no fraction",
       {"verification", "golden-diff", "emit-profile", "t.qt", "--tolerance-pct", "5.0"}, "",
       "quor-golden-diff", {"--emit-profile", "t.qt", "--tolerance-pct", "5"}, "verification", "golden-diff",
       "--emit-profile"},
      {"trace export chrome", {"trace", "export", "chrome", "t.qt", "o.json"}, "", "quor-trace",
       {"export-chrome", "t.qt", "o.json"}, "trace", "export", "export-chrome"},
      {"review materialize keeps reference order",
       {"trace", "review", "materialize", "T", "--reference", "R2", "--reference", "R1"}, "", "quor-trace",
       {"review", "materialize", "T", "--reference", "R2", "--reference", "R1"}, "trace", "review", "review"},
      {"labs inspect asks for workflows", {"labs", "inspect"}, "", "quor-lab", {"workflows", "--format", "json"},
       "labs", "inspect", "workflows"},
  };
  for (const auto& c : cases) check(c);
}

TEST(DispatchEngineRuns, ZoduRodero) {
  const std::string p = installation().root();
  const std::string cursor = "owned-r1-" + std::string(64, 'f');
  const Case cases[] = {
      {"zodu capabilities runs without a project", {"zodu", "capabilities"}, "", "quor-zodu-local-runner",
       {"capabilities"}, "zodu", "capabilities", "capabilities"},
      {"zodu create without a label passes three arguments",
       {"zodu", "create", "--project", p + "/", "--source-artifact-ref", "a/b.json"}, "", "quor-zodu-local-runner",
       {"create", "--source-artifact-ref", "a/b.json"}, "zodu", "create", "create", false, p},
      {"zodu export-list-v2 with a cursor", {"zodu", "export-list-v2", "--project", p, "--cursor", cursor}, "",
       "quor-zodu-local-runner", {"export-list-v2", "--cursor", cursor}, "zodu", "export-list-v2", "export-list-v2",
       false, p},
      {"rodero run reads the document from standard input", {"rodero", "run", "--request", "-"}, "{}", "quor-rodero",
       {"run", "--request", "-"}, "rodero", "run", "run"},
      {"rodero measured-ppa preflight", {"rodero", "measured-ppa", "preflight"}, "", "quor-rodero",
       {"measured-ppa", "preflight"}, "rodero", "measured-ppa", "measured-ppa"},
      {"rodero artifact show", {"rodero", "artifact", "show", "E"}, "", "quor-rodero",
       {"artifact", "show", "--workspace", ".", "E"}, "rodero", "artifact-show", "artifact"},
      {"rodero analyze orders its arguments",
       {"rodero", "analyze", "m.sv", "--top", "t", "--target", "xc7-fpga", "--source", "a.sv", "--source", "b/c.sv",
        "--trace", "t.trace", "--pretty"},
       "", "quor-rtl-analyze",
       {"m.sv", "--top", "t", "--target", "xc7-fpga", "--logical-path", "m.sv", "--source", "a.sv", "--source",
        "b/c.sv", "--trace", "t.trace", "--pretty"},
       "rodero", "analyze", "analyze"},
  };
  for (const auto& c : cases) check(c);
}

TEST(DispatchEngineRuns, SvCommands) {
  const Case cases[] = {
      {"definition", {"sv", "frontend", "definition", "a.sv", "3", "7", "b.sv", "c.sv"}, "",
       "quor-sv-frontend", {"definition", "a.sv", "3", "7", "b.sv", "c.sv"}, "sv", "definition", "definition"},
      {"library sva list without filters", {"sv", "library", "sva", "list"}, "", "quor-sv-frontend",
       {"library", "sva", "list", "--limit", "64"}, "sv", "library", "library"},
      {"review immediate has no arguments", {"sv", "review", "immediate"}, "x", "quor-sv-immediate-review", {}, "sv",
       "review-immediate", "review-immediate"},
      {"uvm abi", {"sv", "uvm", "abi"}, "", "quor-sv-frontend", {"uvm", "abi"}, "sv", "uvm-abi", "uvm"},
  };
  for (const auto& c : cases) check(c);
}

TEST(DispatchEngineRuns, QjIsaXlsCompute) {
  const Case cases[] = {
      {"fft convolution is sealed and bounded",
       {"qj", "fft-convolution", "--backend", "cuda", "a/b.json", "--timeout-ms", "500"}, "",
       "quor-qj-runner",
       {"fft-convolution", "execute", "--backend", "cuda", "--workspace-root", ".", "--input", "a/b.json",
        "--timeout-ms", "500"},
       "qj", "fft-convolution", "fft-convolution", true},
      {"heat pinn fixture runs the thermal family", {"qj", "heat-pinn-jtr", "--backend", "auto"}, "", "quor-qj-runner",
       {"thermal", "heat-pinn-jtr", "execute", "--backend", "auto"}, "qj", "heat-pinn-jtr", "thermal", true},
      {"csr gmres runs the linear family", {"qj", "csr-gmres", "--backend", "cpu"}, "", "quor-qj-runner",
       {"linear", "csr-gmres", "execute", "--backend", "cpu"}, "qj", "csr-gmres", "linear", true},
      {"static timing never checks its input", {"qj", "static-timing", "../x?"}, "", "quor-qj-runner",
       {"static-timing", "--workspace-root", ".", "--input", "../x?"}, "qj", "static-timing", "static-timing"},
      {"sta graph check gets no arguments", {"qj", "sta-graph-check"}, "req", "quor-qj-sta-graph-check", {}, "qj",
       "sta-graph-check", "sta-graph-check", true},
      {"qj analyze passes capabilities first", {"qj", "analyze", "--", "capabilities"}, "", "quor-qj-runner",
       {"capabilities"}, "qj", "analyze", "capabilities"},
      {"isa assemble reads the source from quor's input", {"isa", "assemble", "--text", "add x1"}, "cx", "quor-cx",
       {"asm", "assemble", "--text", "add x1", "--source", "-"}, "isa", "assemble", "asm"},
      {"isa disassemble writes the bit length in decimal", {"isa", "disassemble", "--bits", "0x13", "--bit-len", "32"},
       "", "quor-cx", {"asm", "disassemble", "--bits", "0x13", "--bit-len", "32", "--source", "-"}, "isa",
       "disassemble", "asm"},
      {"isa export reference is sealed with the source on its input", {"isa", "export-reference", "--format", "md"},
       "isa src", "quor-cx", {"export-reference", "--format", "md"}, "isa", "export-reference", "export-reference",
       true},
      {"xls check sends the request whole", {"xls", "check", "--request", "-"}, "{\"r\":1}", "quor-xls", {"check"},
       "xls", "check", "check", true},
      {"compute rtl-simulate sends the request", {"compute", "rtl-simulate", "--request=-/"}, "sim", "quor-rtl-cuda",
       {"simulate"}, "compute", "simulate", "simulate", true},
  };
  for (const auto& c : cases) check(c);
}

TEST(DispatchEngineRuns, ComputeRtlCapabilitiesGetsAnEmptyInput) {
  const auto& inst = installation();
  inst.engine("quor-rtl-cuda");
  auto r = inst.quor({"compute", "rtl-capabilities"}, "ignored");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, record("sealed", {"capabilities"}, inst.work(), ""));
}

TEST(DispatchEngineRuns, JsonFormPrintsOnlyTheReceipt) {
  const auto& inst = installation();
  inst.engine("quor-tcl");
  auto r = inst.quor({"--json", "tcl", "commands"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string out = record("quor-tcl", {"commands", "--format", "json"}, inst.work());
  std::string escaped;
  for (char ch : out) escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  EXPECT_EQ(r.out, "{\n  \"schema\": \"tessavirn.local-engine-execution.v1\",\n  \"status\": \"completed\",\n"
                   "  \"domain\": \"tcl\",\n  \"operation\": \"commands\",\n  \"runner\": \"local\",\n"
                   "  \"binary\": \"quor-tcl\",\n  \"engineOperation\": \"commands\",\n"
                   "  \"resolution\": \"sibling\",\n  \"executable\": \"" +
                       inst.bin() + "/quor-tcl\",\n  \"project\": null,\n  \"exitCode\": 0,\n  \"stdout\": \"" +
                       escaped + "\",\n  \"stderr\": \"\"\n}\n");
}

TEST(DispatchEngineRuns, EngineStatusAndStderrReachTheUser) {
  const auto& inst = installation();
  inst.engine("quor-trace");
  auto r = inst.quor({"trace", "review", "list"}, "", {{"STANDIN_EXIT", "3"}, {"STANDIN_STDERR", "bad"}});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "bad\n" + summary("trace", "review", "quor-trace", "review", ".", 3));
}

TEST(DispatchEngineRuns, MissingEngineIsUnavailableWith127) {
  // No test installs the report parser.
  auto r = installation().quor({"reports", "parse", "--format", "power", "--input", "/abs/r.txt"}, "", {{"PATH", "/nonexistent"}});
  EXPECT_EQ(r.status, 127);
  EXPECT_NE(r.err.find("[unavailable] reports.parse runner=local engine=quor-reports/parse executable=quor-reports "
                       "resolution=path exit=127 project=.\n"),
            std::string::npos)
      << r.err;
}

TEST(DispatchEngineRuns, NonLocalRunnerPrintsThePlanOnlyReceipt) {
  auto r = installation().quor({"rtl", "compile", "check", "--runner", "cloud"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("[scaffold] rtl.compile-check runner=Cloud"), std::string::npos) << r.out;
  auto refused = installation().quor({"rtl", "compile", "check", "--runner", "cloud", "--", "a.sv"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "error: passthrough engine arguments are available only with --runner local\n");
}

}  // namespace
