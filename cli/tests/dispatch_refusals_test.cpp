// Commands that quor refuses before any engine starts: each with its exact
// message and exit status, and nothing run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/tests/dispatch_support.hpp"

namespace {

using dispatch_test::installation;

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string stdin_bytes;
  std::string err;
  int status = 1;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  auto r = installation().quor(c.args, c.stdin_bytes);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.status == 1 ? "error: " + c.err + "\n" : c.err);
}

// A project tree: a real directory, a link to it, a directory below a link.
class Tree {
 public:
  Tree() {
    root_ = std::filesystem::canonical(ws_.path()).string();
    std::filesystem::create_directories(root_ + "/real/sub");
    std::filesystem::create_directory_symlink(root_ + "/real", root_ + "/link");
  }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  void write(const std::string& rel, const std::string& bytes) const {
    std::ofstream(path(rel), std::ios::binary) << bytes;
  }

 private:
  quor_testing::TempWorkspace ws_;
  std::string root_;
};

TEST(DispatchRefusals, RtlCompileOptionsBeforeTheSubcommand) {
  auto r = installation().quor({"rtl", "compile", "--project", "/p", "check"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "error: RTL compiler execution options must follow the explicit subcommand");
}

TEST(DispatchRefusals, SchematicLimitsAndPaths) {
  std::vector<std::string> many{"rtl", "schematic"};
  for (int i = 0; i < 257; ++i) many.push_back("/abs" + std::to_string(i) + ".sv");
  std::vector<std::string> includes{"rtl", "schematic"};
  for (int i = 0; i < 129; ++i) {
    includes.push_back("-I");
    includes.push_back("i");
  }
  for (int i = 0; i < 300; ++i) {
    includes.push_back("-D");
    includes.push_back("X");
  }
  includes.push_back("a.sv");
  const Case cases[] = {
      {"257 files before any path", many, "", "rtl schematic accepts at most 256 source files"},
      {"include directories before defines", includes, "", "rtl schematic accepts at most 128 include directories"},
      {"parent traversal", {"rtl", "schematic", "rtl/../top.sv"}, "",
       "rtl schematic source file must be relative to the selected project and cannot contain '..'"},
      {"absolute", {"rtl", "schematic", "/abs/top.sv"}, "",
       "rtl schematic source file must be relative to the selected project and cannot contain '..'"},
      {"long component", {"rtl", "schematic", std::string(256, 'a')}, "",
       "rtl schematic source file components must not exceed 255 bytes"},
      {"include directory label", {"rtl", "schematic", "-I", "/inc", "a.sv"}, "",
       "rtl schematic include directory must be relative to the selected project and cannot contain '..'"},
  };
  for (const auto& c : cases) check(c);
}

TEST(DispatchRefusals, ProjectPinning) {
  Tree t;
  const Case cases[] = {
      {"eda inspect relative project", {"eda", "inspect", "--project", "p", "--format", "sdc", "a"}, "",
       "EDA inspection project must be absolute"},
      {"eda inspect link project", {"eda", "inspect", "--project", t.path("link"), "--format", "sdc", "a"},
       "", "EDA inspection project must be a real directory"},
      {"eda inspect below a link", {"eda", "inspect", "--project", t.path("link/sub"), "--format", "sdc", "a"},
       "", "EDA inspection project must be canonical and contain no symlink boundary"},
      {"eda inspect missing project",
       {"eda", "inspect", "--project", t.path("none"), "--format", "sdc", "a"}, "",
       "cannot inspect EDA inspection project: No such file or directory (os error 2)"},
      {"sdc-bind reports the constraints first",
       {"eda", "sdc-bind", "--project", t.path("real"), "--constraints", "a//b", "--logic-netlist", "/n"}, "",
       "EDA SDC binding constraints path must contain only nonempty normal components"},
      {"gds store portable receipt",
       {"eda", "artifact", "store", "--project", t.path("real"), "--input", "c:/r.json", "--gds-source", "g.gds"}, "",
       "EDA GDS artifact store receipt path must use portable project-relative syntax"},
      {"zodu relative project", {"zodu", "list", "--project", "rel"}, "", "ZODU project must be absolute"},
      {"zodu link with a trailing slash fails as not canonical", {"zodu", "list", "--project", t.path("link") + "/"}, "",
       "ZODU project must be canonical and contain no symlink boundary"},
      {"zodu project rule before the cursor",
       {"zodu", "export-list-v2", "--project", t.path("link"), "--cursor", "bad"}, "",
       "ZODU project must be a real directory"},
      {"zodu uppercase cursor",
       {"zodu", "export-list-v2", "--project", t.path("real"), "--cursor", "owned-r1-" + std::string(64, 'A')}, "",
       "ZODU export-list-v2 cursor must be an exact owned-r1 key with 64 lowercase hexadecimal digits"},
      {"zodu short cursor",
       {"zodu", "export-list-v2", "--project", t.path("real"), "--cursor", "owned-r1-" + std::string(63, 'a')}, "",
       "ZODU export-list-v2 cursor must be an exact owned-r1 key with 64 lowercase hexadecimal digits"},
      {"sv rename apply link project",
       {"sv", "frontend", "rename-apply", "--project", t.path("link"), "a.sv", "1", "1", "x",
        std::string(64, 'a')},
       "", "SV rename apply project must be a real directory"},
  };
  for (const auto& c : cases) check(c);
}

TEST(DispatchRefusals, LabsDescriptor) {
  Tree t;
  t.write("real/d.json", "{}");
  t.write("real/big.json", std::string(1048577, ' '));
  t.write("real/edge.json", std::string(1048576, ' '));
  std::filesystem::create_symlink(t.path("real/d.json"), t.path("real/l.json"));
  std::filesystem::create_directory_symlink(t.path("real/sub"), t.path("real/sublink"));
  t.write("real/sub/x.json", "{}");
  auto v = [&](const std::string& d) {
    return std::vector<std::string>{"labs", "validate", "--project", t.path("real"), d};
  };
  const Case cases[] = {
      {"relative project", {"labs", "validate", "--project", "r", "d.json"}, "",
       "Labs validation project must be absolute"},
      {"traversal", v("../b.json"), "", "Labs descriptor must be a bounded workspace-relative path without traversal"},
      {"leading dot component", v("./d.json"), "",
       "Labs descriptor must be a bounded workspace-relative path without traversal"},
      {"extension is case-sensitive", v("a/b.JSON"), "", "Labs descriptor must use the .json extension"},
      {"a link is not a real file", v("l.json"), "", "Labs descriptor must be a real regular file"},
      {"a linked directory is a boundary", v("sublink/x.json"), "", "Labs descriptor path contains a symlink boundary"},
      {"one byte over the limit", v("big.json"), "", "Labs descriptor exceeds the 1048576-byte limit"},
  };
  for (const auto& c : cases) check(c);

  const auto& inst = installation();
  inst.engine("quor-lab");
  auto ok = inst.quor(v("edge.json"));
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, dispatch_test::record("quor-lab",
                                          {"json-boundary-health-summary", t.path("real/edge.json"), "--format", "json"},
                                          inst.work()));
}

TEST(DispatchRefusals, RequestBoundsAndShapes) {
  Tree t;
  const std::string k16 = std::string(16384, 'x');
  const Case cases[] = {
      {"xls empty standard input", {"xls", "check", "--request", "-"}, "", "XLS request must contain 1..=16384 bytes"},
      {"xls one byte over", {"xls", "check", "--request", "-"}, k16 + "y", "XLS request must contain 1..=16384 bytes"},
      {"xls directory request", {"xls", "check", "--request", t.path("real")}, "", "XLS request must be an ordinary file"},
      {"xls uppercase artifact id", {"xls", "artifact", "show", std::string(64, 'A')}, "",
       "XLS artifact id must be 64 lowercase hexadecimal characters"},
      {"xls relative toolchain", {"xls", "upstream", "capabilities", "--toolchain-config", "cfg.json"}, "",
       "upstream host paths must be absolute"},
      {"xls upstream run reads the request first",
       {"xls", "upstream", "run", "--toolchain-config", "rel", "--work-root", "/w", "--request", t.path("none")}, "",
       "No such file or directory (os error 2)"},
      {"compute empty request names its bound", {"compute", "rtl-simulate", "--request", "-"}, "",
       "packed input must contain 1..=4194304 bytes"},
      {"compute directory request", {"compute", "rtl-verify", "--request", t.path("real")}, "",
       "packed input must be an ordinary file"},
      {"isa disassembler for sv", {"isa", "export-decoder", "--language", "sv", "--disassembler"}, "src",
       "disassembler export supports C and Rust"},
      {"isa empty source", {"isa", "export-reference", "--format", "md"}, "", "CX source must contain 1..=1048576 bytes"},
      {"qj numerical input", {"qj", "fft-convolution", "--backend", "cpu", "a/./b.json"}, "",
       "QJ numerical input must be a file below workspace inputs/"},
      {"qj analyze allowlist", {"qj", "analyze", "--", "run"}, "", ""},
      {"rodero module starting with a hyphen", {"rodero", "analyze", "--top", "t", "--", "-m.sv"}, "",
       "rtl schematic saved RTL source must not start with '-' or contain control bytes"},
      {"rodero companion inner dot", {"rodero", "analyze", "m.sv", "--top", "t", "--source", "rtl/./a.sv"}, "",
       "Rodero companion source must be a normalized project-relative path"},
      {"rodero trace traversal", {"rodero", "analyze", "m.sv", "--top", "t", "--trace", "../t"}, "",
       "Rodero roofline trace must be a normalized project-relative path"},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) == "qj analyze allowlist") {
      auto r = installation().quor(c.args);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("run"), std::string::npos) << r.err;
      continue;
    }
    check(c);
  }
}

TEST(DispatchRefusals, SimulationRequestAdmission) {
  Tree t;
  const std::string root = t.path("real");
  auto envelope = [](const std::string& op, const std::string& extra = "") {
    return "{\"schema\":\"tessavirn.rtl.operation-request.v1\",\"version\":1,\"operationId\":\"" + op +
           "\",\"request\":{}" + extra + "}";
  };
  t.write("real/ok.json", envelope("tessavirn.rtl.simulate.v1"));
  t.write("real/v2.json", envelope("tessavirn.rtl.simulate.v1"));
  t.write("real/extra.json", envelope("tessavirn.rtl.simulate.v1", ",\"x\":1"));
  t.write("real/arr.json", "[]");
  // The last of the repeated members holds the right value.
  t.write("real/repeat.json",
          "{\"schema\":\"tessavirn.rtl.operation-request.v1\",\"version\":2,\"version\":1,\"operationId\":"
          "\"tessavirn.rtl.simulate.v1\",\"request\":{}}");
  std::filesystem::create_symlink(t.path("real/ok.json"), t.path("real/link.json"));
  auto sim = [&](const std::string& word, const std::string& req) {
    return std::vector<std::string>{"rtl", word, "run", "--project", root, req};
  };
  const Case cases[] = {
      {"leading dot component", sim("simulate", "./ok.json"), "",
       "RTL simulation request must be a normalized project-relative path"},
      {"a link on the way", sim("simulate", "link.json"), "", "RTL simulation request path cannot cross a symlink"},
      {"a directory", sim("simulate", "sub"), "", "RTL simulation request must be a regular file"},
      {"not an object", sim("simulate", "arr.json"), "", "RTL simulation request must be a JSON object"},
      {"a fifth member", sim("simulate", "extra.json"), "",
       "RTL simulation request must be the exact tessavirn.rtl.simulate.v1 envelope"},
      {"a repeated member", sim("simulate", "repeat.json"), "",
       "RTL simulation request must be the exact tessavirn.rtl.simulate.v1 envelope"},
      {"v2 names its own operation", sim("simulate-v2", "v2.json"), "",
       "RTL simulation request must be the exact tessavirn.rtl.simulate.v2 envelope"},
      {"project given as a link", {"rtl", "simulate", "admit", "--project", t.path("link"), "ok.json"}, "",
       "RTL simulation project must be a real directory, not a symlink"},
  };
  for (const auto& c : cases) check(c);

  const auto& inst = installation();
  inst.engine("quor-rtl");
  auto r = inst.quor({"rtl", "simulate", "admit", "--project", root, "sub//../ok.json"});
  EXPECT_EQ(r.status, 1);
  auto ok = inst.quor({"rtl", "simulate", "preflight", "--project", root, "ok.json"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, dispatch_test::record("quor-rtl", {"simulate", "preflight", "ok.json"}, root));
  EXPECT_EQ(ok.err, dispatch_test::summary("rtl", "simulate-preflight", "quor-rtl", "simulate", root));
}

TEST(DispatchRefusals, JobCommandsRefuseLocalRunners) {
  const Case cases[] = {
      {"status with a local runner", {"job", "status", "--runner", "local", "J"}, "",
       "Local and Private Engine Job execution is unavailable; use --runner cloud."},
      {"result download flag first",
       {"job", "result", "--runner", "cloud", "--artifact-id", "a", "J"}, "",
       "Cloud Engine Job artifact download is disabled; pass --allow-artifact-download explicitly."},
      {"submit needs the upload flag", {"job", "submit", "--runner", "cloud", "--job", "-"}, "",
       "Cloud Engine Job source upload is disabled; pass --allow-source-upload explicitly."},
  };
  for (const auto& c : cases) check(c);
  auto r = installation().quor({"--json", "job", "status", "--runner", "private", "J"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "{\"schema\":\"tessavirn.cli.error.v1\",\"error\":{\"code\":\"ENGINE_JOB_COMMAND_FAILED\",\"message\":"
            "\"The engine job command failed.\",\"retryable\":false}}\n");
}

TEST(DispatchRefusals, JobReadinessIsConstant) {
  auto text = installation().quor({"job", "readiness"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out,
            "Product job host unavailable: authority, admission, dispatcher, executor, and artifact readback are not "
            "configured.\n");
  auto json = installation().quor({"--json", "job", "readiness"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out,
            "{\"schema\":\"tessavirn.engine-product-host-readiness.v1\",\"product_id\":\"tessavirn-cli\","
            "\"authority\":{\"configured\":false,\"ready\":false},\"admission\":{\"configured\":false,\"ready\":false},"
            "\"dispatcher\":{\"configured\":false,\"ready\":false},\"executor\":{\"configured\":false,\"ready\":false},"
            "\"artifact_readback\":{\"configured\":false,\"ready\":false},\"ready\":false,\"blockers\":["
            "\"authority_unavailable\",\"admission_unavailable\",\"dispatcher_unavailable\",\"executor_unavailable\","
            "\"artifact_readback_unavailable\"]}\n");
}

}  // namespace
