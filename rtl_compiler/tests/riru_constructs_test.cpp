// Valid SystemVerilog that the checker does not model must not read as an
// error: it is either parsed into the tree or kept as an unmodelled region
// that `coverage` lists as not analysed. What the checker skips is still
// checked for the faults that make it invalid: unbalanced delimiters and a
// missing end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "base/testing/mutate.hpp"
#include "base/testing/testing.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"

namespace {

using quor_testing::repeat;

struct CommandRun {
  int status = -1;
  std::string out;
};

CommandRun riru(const quor_testing::TempWorkspace& ws, const std::vector<std::string>& args) {
  quor_riru::Streams s;
  s.out_fd = ::open(ws.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  s.err_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  quor_riru::Outcome o = quor_riru::run_args(args, s);
  if (o) {
    if (auto w = s.flush(); !w) o = std::unexpected(std::move(w.error()));
  }
  ::close(s.out_fd);
  ::close(s.err_fd);
  return CommandRun{o ? *o : -1, ws.read("out")};
}

// The messages of the error diagnostics of a check.
std::vector<std::string> errors_of(const CommandRun& r) {
  std::vector<std::string> out;
  const auto doc = quor_json::parse_value(r.out);
  if (!doc) return {"unreadable output: " + r.out.substr(0, 400)};
  if (const auto* diags = (*doc)["diagnostics"].as_array()) {
    for (const auto& d : *diags) {
      if (const std::string* sev = d["severity"].as_string(); sev != nullptr && *sev == "error") {
        out.push_back(*d["code"].as_string() + " " + *d["message"].as_string());
      }
    }
  }
  return out;
}

// The constructs of the regions coverage lists as not analysed.
std::vector<std::string> regions_of(const CommandRun& r) {
  std::vector<std::string> out;
  const auto doc = quor_json::parse_value(r.out);
  if (!doc) return {"unreadable output"};
  if (const auto* rows = (*doc)["region_detail"].as_array()) {
    for (const auto& row : *rows) {
      const auto* reasons = row["suppressed_by"].as_array();
      const bool has_reason = reasons != nullptr && !reasons->empty() &&
                              *(*reasons)[0]["reason"].as_string() == "unsupported-construct";
      out.push_back(*row["construct"].as_string() + (has_reason ? "" : " (no reason)"));
    }
  }
  return out;
}

std::string in_module(std::string_view items) { return "module top;\n" + std::string(items) + "\nendmodule\n"; }

struct Case {
  std::string name;
  std::string source;
  // The constructs coverage must list as not analysed, in order of their
  // place in the source; empty when everything is modelled.
  std::vector<std::string> regions;
};

// An if statement with that many "else if" arms.
std::string else_if_chain(int arms) {
  std::string s = "module t(input logic [15:0] a, output logic y);\n always_comb begin\n  if (a == 0) y = 0;\n";
  for (int i = 1; i <= arms; ++i) s += "  else if (a == " + std::to_string(i) + ") y = 1;\n";
  return s + "  else y = 0;\n end\nendmodule\n";
}

std::string generate_else_if_chain(int arms) {
  std::string s = "module t #(parameter int P = 3) (output logic y);\n  if (P == 0) begin : g0 assign y = 0; end\n";
  for (int i = 1; i <= arms; ++i) {
    s += "  else if (P == " + std::to_string(i) + ") begin : g" + std::to_string(i) + " assign y = 1; end\n";
  }
  return s + "  else begin : ge assign y = 0; end\nendmodule\n";
}

TEST(RiruConstructs, ValidConstructsAreNoErrorAndSkippedOnesAreListed) {
  const std::vector<Case> cases = {
      {"user type with packed dimensions in ports",
       "typedef logic [3:0] nib_t;\nmodule top (input nib_t [1:0] a, output nib_t [1:0] y);\n  assign y = a;\nendmodule\n",
       {}},
      {"user type with packed dimensions in typedefs, parameters and members",
       "package p;\n  typedef logic [3:0] nib_t;\n  typedef nib_t [1:0] pair_t;\n  localparam nib_t [1:0] P = '0;\n"
       "  typedef struct packed { nib_t [1:0] x; logic y; } s_t;\n  function automatic nib_t [1:0] f(); return '0; "
       "endfunction\nendpackage\nmodule top;\n  import p::*;\n  p::nib_t [1:0] q;\n  parameter nib_t [1:0] R = '1;\n"
       "endmodule\n",
       {}},
      {"attributes on statements",
       "module top (input logic [1:0] s, input logic c, output logic y);\n  always_comb begin\n"
       "    (* parallel_case *) case (s)\n      2'd0: y = 1'b0;\n      default: y = 1'b1;\n    endcase\n"
       "    if (c) y = 1'b0;\n    else (* full_case, parallel_case *) case (s) default: y = 1'b1; endcase\n"
       "  end\nendmodule\n",
       {}},
      {"attributes on port connections",
       "module leaf (input logic a, input logic b);\nendmodule\nmodule top (input logic x);\n"
       "  leaf u ((* async *) .a(x), (* keep = 1 *) .b(x));\n  leaf v ((* async *) x, x);\nendmodule\n",
       {}},
      {"compilation-unit declarations",
       "string label = \"x\";\nlogic [3:0] unit_var;\nlocalparam int UW = 4;\n"
       "function automatic int add1(int v);\n  return v + 1;\nendfunction\ntask automatic t1(input int v);\nendtask\n"
       "module top (output int y);\n  assign y = add1(3);\nendmodule\n",
       {}},
      {"instance arrays with overrides or empty port lists",
       "module leaf #(parameter int W = 1) ();\nendmodule\nmodule top;\n  leaf #(.W(8)) u [1:0] ();\n"
       "  leaf v [3:0] ();\n  leaf #(8) w [1:0] (), z ();\nendmodule\n",
       {}},
      {"elaboration system tasks",
       "module top #(parameter int N = 2) ();\n  if (N < 1) $error(\"N must be positive\");\n"
       "  if (N > 100) begin : g\n    $warning(\"big N %0d\", N);\n  end\n  $info(\"module info\");\nendmodule\n",
       {"$error", "$warning", "$info"}},
      {"gate and switch primitives, net delays and strengths",
       in_module("  wire a, b, en, y, z;\n  and g1 (y, a, b);\n  bufif0 #(1:2:3) b1 (z, a, en);\n  pullup (y);\n"
                 "  wire #1 dw;\n  wire (strong0, weak1) [1:0] sw;\n  assign #(1:2:3) dw = a;"),
       {"and", "bufif0", "pullup", "delay", "strength", "delay"}},
      {"user-defined primitive and its instance",
       "primitive mux2 (out, sel, a, b);\n  output out;\n  input sel, a, b;\n  table\n    0 0 ? : 0;\n"
       "    1 ? 1 : 1;\n  endtable\nendprimitive\nmodule top (input wire s, a, b, output wire y);\n"
       "  mux2 m (y, s, a, b);\nendmodule\n",
       {"primitive"}},
      {"tagged unions and pattern matching",
       in_module("  typedef union tagged { void Invalid; int Valid; } vi_t;\n  vi_t v;\n  int n;\n"
                 "  always_comb begin\n    v = tagged Valid 5;\n    case (v) matches\n      tagged Invalid : n = 0;\n"
                 "      tagged Valid .x &&& x > 0 : n = x;\n    endcase\n"
                 "    if (v matches tagged Valid .k) n = k;\n  end"),
       {"tagged", "tagged", "tagged", "matches"}},
      {"assignments inside expressions",
       in_module("  int a, b;\n  initial begin\n    if ((a += 1) > 2) b = 1;\n    b = (a = 3) + 1;\n  end"),
       {"expression", "expression"}},
      {"intra-assignment event controls",
       in_module("  logic clk, d, a;\n  initial begin\n    a = @(posedge clk) d;\n    a <= repeat (2) @(posedge clk) d;\n"
                 "  end"),
       {"event control", "repeat"}},
      {"forward typedefs", "typedef struct s_t;\ntypedef enum e_t;\ntypedef union u_t;\ntypedef interface class ic_t;\n"
                           "typedef struct { int a; } s_t;\ntypedef enum { E0 } e_t;\ntypedef union { int a; } u_t;\n"
                           "interface class ic_t; endclass\nmodule top; endmodule\n",
       {}},
      {"out-of-class constraints",
       "class c;\n  rand int x;\n  extern constraint cons;\nendclass\nconstraint c::cons { x < 5; }\nmodule top; endmodule\n",
       {"constraint"}},
      {"nonblocking event trigger", in_module("  event ev;\n  initial begin\n    ->> ev;\n    -> ev;\n  end"),
       {"->>", "->"}},
      {"type of an expression",
       in_module("  logic [3:0] a;\n  var type(a) b;\n  localparam type T = type(a);\n  T c;"), {"type", "type"}},
      {"let declarations", "let maxv(x, y) = (x > y) ? x : y;\nmodule top (input logic a, b, output logic y);\n"
                           "  let both(p, q) = p & q;\n  assign y = both(a, b);\nendmodule\n",
       {"let", "let"}},
      {"randcase", in_module("  int x;\n  initial begin\n    randcase\n      1: x = 1;\n      2: x = 2;\n    endcase\n  end"),
       {"randcase"}},
      {"randsequence",
       in_module("  int x;\n  initial begin\n    randsequence (main)\n      main : first second;\n"
                 "      first : { x = 1; };\n      second : { begin x = 2; end };\n    endsequence\n  end"),
       {"randsequence"}},
      {"wait_order and wait with a statement",
       in_module("  event a, b;\n  int x;\n  initial begin\n    wait_order (a, b) else $display(\"bad\");\n"
                 "    wait (x > 0) begin x = 0; x = 1; end\n  end"),
       {"wait_order", "wait"}},
      {"expect", in_module("  logic clk, a, b;\n  initial begin\n    expect (@(posedge clk) a ##1 b) else $error(\"no\");\n"
                           "  end"),
       {"expect"}},
      {"global clocking", in_module("  logic clk;\n  global clocking gclk @(posedge clk); endclocking"), {"global"}},
      {"for with two loop variables of their own types",
       in_module("  int s;\n  initial begin\n    for (int i = 0, int j = 3; i < j; i++, j--) s = i;\n"
                 "    for (int i = 0, j = 0; i < 4; i++, j += 2) s = i + j;\n  end"),
       {}},
      {"begin_keywords", "`begin_keywords \"1800-2017\"\nmodule top;\nendmodule\n`end_keywords\n", {}},
      {"program block", "program automatic prog (input logic clk);\n  initial begin\n    @(posedge clk);\n  end\n"
                        "endprogram\nmodule top; endmodule\n",
       {"program"}},
      {"checker", "checker chk (logic a, b, event clk);\n  assert property (@clk a |-> b);\nendchecker\nmodule top; endmodule\n",
       {"checker"}},
      {"covergroup", in_module("  logic clk;\n  logic [3:0] a;\n  covergroup cg @(posedge clk);\n"
                               "    coverpoint a { bins lo = {[0:7]}; bins hi = {[8:15]}; }\n  endgroup"),
       {"covergroup"}},
      {"specify", in_module("  wire a, y;\n  specify\n    (a => y) = (1, 2);\n    $setup(a, posedge y, 1);\n  endspecify"),
       {"specify"}},
      {"config", "module top; endmodule\nconfig cfg;\n  design work.top;\n  default liblist work;\nendconfig\n",
       {"config"}},
      {"clocking", in_module("  logic clk, a;\n  clocking cb @(posedge clk);\n    input a;\n  endclocking"), {"clocking"}},
      {"property and sequence declarations",
       "module top (input logic clk, a, b);\n  sequence s1(x, y); x ##[1:2] y; endsequence\n"
       "  property p1; @(posedge clk) disable iff (!a) if (a) b else s1(a, b); endproperty\n"
       "  assert property (p1);\nendmodule\n",
       {"sequence", "property"}},
      {"an else-if chain of 506 arms", else_if_chain(506), {}},
      {"a generate else-if chain of 600 arms", generate_else_if_chain(600), {}},
      {"unpacked-array concatenations and initialised variables",
       "module top #(parameter int Q [2] = {3, 4}) (output int y, output logic z);\n  int s [] = {10, 20};\n"
       "  int u [2];\n  int r [4] = '{2{1, 2}};\n  logic a = 1'b1;\n  initial u = {5, 6};\n  assign y = Q[1];\n"
       "  assign z = a;\nendmodule\n",
       {}},
      {"virtual interface types",
       "interface bus; logic a; modport mp (input a); endinterface\ntypedef virtual bus vbus_t;\n"
       "class c #(type V = virtual bus.mp); V v; endclass\nmodule top; endmodule\n",
       {"virtual"}},
  };
  quor_testing::TempWorkspace ws;
  const std::string path = ws.file("case.sv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ws.write("case.sv", c.source);
    const CommandRun check = riru(ws, {"check", path, "--format", "json"});
    EXPECT_EQ(errors_of(check), std::vector<std::string>{});
    EXPECT_EQ(check.out.find("\"SV6301\""), std::string::npos);
    EXPECT_EQ(check.out.find("\"SV6004\""), std::string::npos);
    const CommandRun coverage = riru(ws, {"coverage", path, "--format", "json"});
    EXPECT_EQ(regions_of(coverage), c.regions);
  }
}

TEST(RiruConstructs, AMacroNamesAnIncludeFile) {
  quor_testing::TempWorkspace ws;
  ws.write("inc/x.svh", "localparam int INC_P = 3;\n");
  ws.write("top.sv", "`define INCF \"x.svh\"\nmodule top;\n`include `INCF\nendmodule\n");
  const CommandRun r = riru(ws, {"check", ws.file("top.sv"), "-I", ws.file("inc"), "--format", "json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(errors_of(r), std::vector<std::string>{});
}

TEST(RiruConstructs, GarbageInASkippedBodyAndAnUnterminatedOneAreErrors) {
  struct Bad {
    std::string name;
    std::string source;
    std::string first_error;
  };
  const std::vector<Bad> cases = {
      {"program without endprogram", "program p;\n  initial x = 1;\nmodule top; endmodule\n",
       "SV1001 unexpected 'module', expected endprogram"},
      {"program at the end of the file", "module top; endmodule\nprogram p;\n  initial x = 1;\n",
       "SV1001 unexpected end of file, expected endprogram"},
      {"stray delimiter in a program", "program p;\n  initial x = f(1));\nendprogram\n",
       "SV1001 unexpected ')', expected endprogram"},
      {"checker without endchecker", "checker c;\nendmodule\n", "SV1001 unexpected 'endmodule', expected endchecker"},
      {"stray bracket in a checker", "checker c (logic a);\n  assert property (a]);\nendchecker\n",
       "SV1001 unexpected ']', expected )"},
      {"covergroup without endgroup", in_module("  covergroup cg;\n    coverpoint a;"),
       "SV1001 unexpected 'endmodule', expected endgroup"},
      {"unclosed brace in a covergroup", in_module("  covergroup cg;\n    coverpoint a { bins b = {1};\n  endgroup"),
       "SV1005 '{' opened here has no matching '}'"},
      {"specify without endspecify", in_module("  specify\n    (a => y) = 1;"),
       "SV1001 unexpected 'endmodule', expected endspecify"},
      {"config without endconfig", "config cfg;\n  design work.top;\nmodule top; endmodule\n",
       "SV1001 unexpected 'module', expected endconfig"},
      {"stray parenthesis in a primitive",
       "primitive p (o, a);\n  output o;\n  input a);\n  table 0 : 0; endtable\nendprimitive\n",
       "SV1001 unexpected ')', expected endprimitive"},
      {"clocking without endclocking", in_module("  clocking cb @(posedge clk);\n    input a;"),
       "SV1001 unexpected 'endmodule', expected endclocking"},
      {"property without endproperty", in_module("  property p;\n    a |-> b;"),
       "SV1001 unexpected 'endmodule', expected endproperty"},
      {"stray bracket in a property", in_module("  property p;\n    a |-> ] b;\n  endproperty"),
       "SV1001 unexpected ']', expected a property expression"},
      {"sequence without endsequence", in_module("  sequence s;\n    a ##1 b;"),
       "SV1001 unexpected 'endmodule', expected endsequence"},
      {"randsequence without endsequence", in_module("  initial begin\n    randsequence (m)\n      m : { x = 1; };\n"
                                                     "  end"),
       "SV1001 unexpected 'endmodule', expected endsequence"},
      {"unclosed gate terminal list", in_module("  and g (y, a, b;"), "SV1005 '(' opened here has no matching ')'"},
      {"elaboration task without its semicolon", in_module("  $error(\"x\")"),
       "SV1001 unexpected 'endmodule', expected ;"},
      {"unclosed out-of-class constraint", "constraint c::k { x < 1;\nmodule top; endmodule\n",
       "SV1005 '{' opened here has no matching '}'"},
      {"real nesting past the bound",
       "module top;\n  logic a, y;\n  initial begin\n" + repeat("if (a) begin\n", 600) + "y = 1;\n" +
           repeat("end\n", 600) + "  end\nendmodule\n",
       "SV1001 unexpected 'a', expected a less deeply nested construct"},
  };
  quor_testing::TempWorkspace ws;
  const std::string path = ws.file("case.sv");
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    ws.write("case.sv", c.source);
    const CommandRun check = riru(ws, {"check", path, "--format", "json"});
    EXPECT_EQ(check.status, 1);
    const std::vector<std::string> errors = errors_of(check);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), c.first_error);
  }
}

}  // namespace
