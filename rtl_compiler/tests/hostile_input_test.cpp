// The checker on hostile input: mutated and pathological SystemVerilog must
// end every subcommand with a status or a message, never a crash, a hang or
// unbounded memory. The sanitizers of the test build turn any memory fault
// into a failure; ctest's timeout turns a hang into one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/testing/mutate.hpp"
#include "base/testing/testing.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"

namespace {

using quor_testing::repeat;

// Fragments that stress the bounds of the analyses when spliced in anywhere.
std::vector<std::string> hostile_fragments() {
  return {
      "{1000000000{a}}", "{4294967296{1'b1}}", "[2**40:0]", "[4294967295:0]", "[-2147483648:2147483647]",
      "'h" + std::string(200, 'F'), "1 << 100000", "2**64", "(1/0)", "{0{a}}",
      "begin", "end", "(", ")", "[", "]", "{", "}", "#(", "::", ".*", "'{", "`", "`define A `A\n`A",
      "module", "endmodule", "class c extends c; endclass", "function", "endfunction", "generate", "endgenerate",
      "for (genvar i = 0; i >= 0; i++) begin : g end", "typedef", "interface", "package p; endpackage", "import p::*;",
      "parameter P = P + 1;", "localparam Q = R; localparam R = Q;", "m u(.*);", "if (1)", "else", "case (a)",
      "endcase", "assign", "always_comb", "@(posedge", "##", "|->", "property", "endproperty",
      "module r; r u(); endmodule", "function automatic int f(int n); return f(n + 1); endfunction localparam F = f(0);",
      "function automatic int g(); int s = 0; for (int i = 0; i < 2000000000; i++) s += i; return s; endfunction "
      "localparam G = g();",
      "class k #(type T = k#(T)); T t; endclass", repeat("if (1) begin ", 100), repeat("class c; ", 100),
      repeat("(", 600), repeat("a + ", 2000) + "a", repeat("begin ", 600), std::string(5000, 'x'),
  };
}

std::vector<std::string> seed_sources() {
  std::vector<std::string> out;
  const std::filesystem::path data = QUOR_TEST_DATA_DIR;
  const std::filesystem::path dirs[] = {data / "riru", data / "coverage", data / "schematic", data / "parse",
                                        data / "sem", quor_testing::source_path("examples/rtl")};
  for (const auto& dir : dirs) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() == ".sv") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::string text;
      {
        std::FILE* fp = std::fopen(f.c_str(), "rb");
        if (fp == nullptr) continue;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
        std::fclose(fp);
      }
      out.push_back(std::move(text));
    }
  }
  return out;
}

// Runs one subcommand in-process with its documents captured in a file of
// the workspace and the error text sent to /dev/null.
struct CommandRun {
  quor_riru::Outcome outcome;
  std::string out;
};

CommandRun run_riru(const quor_testing::TempWorkspace& ws, const std::vector<std::string>& args) {
  quor_riru::Streams s;
  s.out_fd = ::open(ws.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  s.err_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  CommandRun r{quor_riru::run_args(args, s), {}};
  if (r.outcome) {
    if (auto w = s.flush(); !w) r.outcome = std::unexpected(std::move(w.error()));
  }
  ::close(s.out_fd);
  ::close(s.err_fd);
  r.out = ws.read("out");
  return r;
}

void expect_ends_cleanly(const CommandRun& r) {
  if (r.outcome) {
    EXPECT_TRUE(*r.outcome == 0 || *r.outcome == 1) << *r.outcome;
  } else {
    EXPECT_FALSE(r.outcome.error().empty());
  }
}

const std::vector<std::vector<std::string>> kCommands = {
    {"check", "--include-unknown", "--format", "json"},
    {"hierarchy", "--format", "json"},
    {"coverage", "--format", "json"},
    {"schematic", "--format", "json"},
};

TEST(HostileInput, MutatedSourcesEndEveryCommandCleanlyAndDeterministically) {
  const std::vector<std::string> seeds = seed_sources();
  ASSERT_GE(seeds.size(), 10u);
  const std::vector<std::string> fragments = hostile_fragments();
  quor_testing::TempWorkspace ws;
  const std::string path = ws.file("m.sv");
  quor_testing::SplitMix rng(0x5EED0F4057ull);
  constexpr int kIterations = 600;
  for (int i = 0; i < kIterations; ++i) {
    const std::string text = quor_testing::mutate_source(seeds, fragments, rng);
    ws.write("m.sv", text);
    std::vector<std::string> args = kCommands[static_cast<std::size_t>(i) % kCommands.size()];
    args.insert(args.begin() + 1, path);
    SCOPED_TRACE("iteration " + std::to_string(i) + ": " + args[0]);
    const CommandRun first = run_riru(ws, args);
    expect_ends_cleanly(first);
    if (i % 8 == 0) {
      const CommandRun again = run_riru(ws, args);
      EXPECT_EQ(again.out, first.out);
      EXPECT_EQ(again.outcome, first.outcome);
    }
    if (HasFailure()) break;   // the iteration number reproduces the input
  }
}

// Modules m0 .. m(n-1), each instantiating the next; the last is empty.
std::string instance_chain(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    out += "module m" + std::to_string(i) + "(input x); m" + std::to_string(i + 1) + " u(.x(x)); endmodule\n";
  }
  out += "module m" + std::to_string(n - 1) + "(input x); endmodule\n";
  return out;
}

std::string joined(std::string_view item, std::string_view sep, std::size_t n) {
  std::string out(item);
  for (std::size_t i = 1; i < n; ++i) {
    out += sep;
    out += item;
  }
  return out;
}

// Shapes that once cost time quadratic in their size, and shapes that probe
// the bounds of the analyses, with the status each subcommand ends with.
TEST(HostileInput, PathologicalShapesEndWithTheirStatus) {
  struct Case {
    std::string name;
    std::string source;
    std::array<int, 4> statuses;   // check, hierarchy, coverage, schematic
  };
  const std::vector<Case> cases = {
      // A left-associative chain makes the tree as deep as the chain is long.
      {"long sum", "module top(input x, output y);\n assign y = " + joined("x", " + ", 3000) + ";\nendmodule\n",
       {0, 0, 0, 0}},
      {"long select chain", "module top(input [7:0] x, output y);\n assign y = x" + repeat("[0]", 3000) + ";\nendmodule\n",
       {0, 0, 0, 0}},
      {"long procedural or", "module top(input x, output logic y);\n always_comb y = " + joined("x", " | ", 3000) +
       ";\nendmodule\n", {0, 0, 0, 0}},
      {"huge replication and widths",
       "module top(input logic a, output logic [7:0] y);\n logic [1000000000:0] big;\n logic [2**40:0] w;\n"
       " logic [63:0] m [0:2**40];\n assign big = {1000000000{a}};\n assign y = {4294967296{a}};\nendmodule\n",
       {0, 0, 0, 0}},
      {"recursive instantiation",
       "module a(input x); b u(.x(x)); endmodule\nmodule b(input x); a u(.x(x)); endmodule\n"
       "module top(input x); a u(.x(x)); top t(.x(x)); endmodule\n",
       {0, 0, 0, 0}},
      {"recursive parameters",
       "module top #(parameter A = B, parameter B = A, parameter C = C + 1) (input x);\n"
       " localparam D = E; localparam E = D;\n logic [A:0] w; logic [C:0] v; logic [D:0] z;\nendmodule\n",
       {0, 0, 0, 0}},
      {"recursive and endless constant functions",
       "module top(input x);\n"
       " function automatic int f(int n); return g(n + 1); endfunction\n"
       " function automatic int g(int n); return f(n + 1); endfunction\n"
       " function automatic int h(int n); int s = 0; for (int i = 0; i < 2000000000; i++) s += i; return s; endfunction\n"
       " localparam P = f(1); localparam Q = h(1);\n logic [P:0] a; logic [Q:0] b;\nendmodule\n",
       {0, 0, 0, 0}},
      {"recursive classes",
       "class A extends B; endclass\nclass B extends A; endclass\nclass C extends C; endclass\n"
       "class D #(type T = D#(T)); T x; endclass\nmodule top; A a; D d; endmodule\n",
       {0, 0, 0, 0}},
      {"endless generate loop", "module top(input x);\n for (genvar i = 0; i >= 0; i = i) begin : g wire w; end\nendmodule\n",
       {0, 0, 0, 0}},
      {"deep generate nesting",
       "module top(input x);\n" + repeat("if (1) begin\n", 3000) + "wire y;\n" + repeat("end\n", 3000) + "endmodule\n",
       {1, 1, 0, 0}},
      // Each nested unnamed block once rescanned the module for the implicit
      // names of all its enclosing blocks.
      {"unnamed generate blocks 100 deep",
       "module top(input x);\n" + repeat("if (1) begin\n", 100) + "wire y;\n" + repeat("end\n", 100) + "endmodule\n",
       {0, 0, 0, 0}},
      // Error recovery nests each case item's statement in the one before, as
      // deep as the parser's nesting bound; the scope walk recursed with a
      // frame too large for that depth.
      {"case items without colons 1000 deep",
       "module top(input x, output reg y);\n always_comb begin\n y = x;\n" + repeat("case (x)\n 1 y;\n", 1000) +
           " endcase\n end\nendmodule\n",
       {1, 1, 0, 0}},
      {"self-expanding macro", "`define A `A\nmodule top; `A endmodule\n", {1, 1, 0, 0}},
      {"instance array of 2**40", "module leaf(input x); endmodule\nmodule top(input x); leaf v[2**40:0](.x(x)); endmodule\n",
       {0, 0, 0, 0}},
      {"instance chain 600 deep",
       instance_chain(600) + "module top(input x); m0 u(.x(x)); endmodule\n",
       {0, 0, 0, 0}},
  };
  quor_testing::TempWorkspace ws;
  const std::string path = ws.file("case.sv");
  for (const Case& c : cases) {
    ws.write("case.sv", c.source);
    for (std::size_t k = 0; k < kCommands.size(); ++k) {
      std::vector<std::string> args = kCommands[k];
      args.insert(args.begin() + 1, path);
      SCOPED_TRACE(c.name + ": " + args[0]);
      const CommandRun r = run_riru(ws, args);
      ASSERT_TRUE(r.outcome.has_value()) << r.outcome.error();
      EXPECT_EQ(*r.outcome, c.statuses[k]);
    }
  }
}

}  // namespace
