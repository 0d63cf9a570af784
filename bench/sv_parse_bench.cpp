// Throughput of the whole SystemVerilog front end (preprocess, lex, parse)
// over a generated corpus of more than 20 MB: register-transfer modules with
// macros and includes, and verification classes with constraints; and the
// register-transfer corpus at one to four copies, stage by stage per MB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench/sv_corpus.hpp"
#include "rtl_compiler/lex/lexer.hpp"
#include "rtl_compiler/parse/parser.hpp"
#include "rtl_compiler/preproc/driver.hpp"

namespace {

namespace src = quor_rtl_compiler::source;
namespace pp = quor_rtl_compiler::preproc;
namespace lx = quor_rtl_compiler::lex;
namespace dg = quor_rtl_compiler::diag;
namespace ps = quor_rtl_compiler::parse;

constexpr std::size_t kCorpusBytes = 21u << 20;

const char* const kHeader =
    "`ifndef DEFS_SVH\n"
    "`define DEFS_SVH\n"
    "`define REG(name, w = 8) logic [(w)-1:0] name\n"
    "`define FF(clk, q, d) always_ff @(posedge clk) q <= d\n"
    "`define WIDTH 32\n"
    "`define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
    "`endif\n";

std::string unit_text(std::size_t i) {
  const std::string n = std::to_string(i);
  std::string s;
  s += "// Slice " + n + ": registers, an ALU, a small FSM and checks.\n";
  s += "`include \"defs.svh\"\n";
  s += "module slice_" + n + " #(parameter int W = `WIDTH, parameter int D = 4) (\n";
  s += "  input  logic clk, rst_n,\n  input  logic [W-1:0] a_i, b_i,\n  input  logic [2:0] op_i,\n";
  s += "  output logic [W-1:0] y_o\n);\n";
  s += "  typedef enum logic [1:0] {IDLE, RUN, DONE} state_e;\n";
  s += "  state_e state_q, state_d;\n  `REG(acc_q, W);\n  logic [W-1:0] mem [D];\n";
  s += "  always_comb begin\n    state_d = state_q;\n    unique case (op_i)\n";
  s += "      3'd0: y_o = a_i + b_i;\n      3'd1: y_o = a_i - b_i;\n      3'd2: y_o = a_i & b_i;\n";
  s += "      3'd3: y_o = {a_i[W/2-1:0], b_i[W-1:W/2]};\n      3'd4: y_o = `MAX(a_i, b_i);\n";
  s += "      default: y_o = a_i ^ (b_i << 1);\n    endcase\n";
  s += "    if (state_q == IDLE && a_i != '0) state_d = RUN;\n    else if (state_q == RUN) state_d = DONE;\n";
  s += "  end\n";
  s += "  always_ff @(posedge clk or negedge rst_n) begin\n";
  s += "    if (!rst_n) begin state_q <= IDLE; acc_q <= '0; end\n";
  s += "    else begin state_q <= state_d; acc_q <= acc_q + y_o; mem[acc_q[1:0]] <= y_o; end\n  end\n";
  s += "  for (genvar g = 0; g < 2; g++) begin : g_sub\n    adder #(.W(W)) u_add (.a(a_i), .b(mem[g]), .y());\n  end\n";
  s += "  a_state: assert property (@(posedge clk) disable iff (!rst_n) state_q == DONE |=> state_q == IDLE);\n";
  s += "endmodule : slice_" + n + "\n\n";
  s += "class item_" + n + " extends base_item;\n";
  s += "  rand bit [15:0] addr;\n  rand int unsigned len;\n  local int id;\n";
  s += "  constraint c_len { len inside {[1:16]}; addr[1:0] == 0; }\n";
  s += "  function new(string name = \"item\");\n    super.new(name);\n    id = next_id++;\n  endfunction\n";
  s += "  virtual function int total(int q[$]);\n    int sum = 0;\n    foreach (q[k]) sum += q[k] * len;\n";
  s += "    return sum;\n  endfunction\nendclass\n\n";
  return s;
}

using sv_bench::Corpus;

Corpus& corpus() {
  static Corpus* c = sv_bench::build_corpus(kCorpusBytes, unit_text, kHeader);
  return *c;
}

src::UnitId preprocess_once(src::SourceMap& map, src::FileId root, dg::DiagSink& sink) {
  pp::PreprocOptions o;
  o.max_output_bytes = 256u << 20;
  pp::MacroTable table;
  pp::PreprocRun run;
  run.bundle = true;
  return pp::preprocess_with_into(map, root, o, table, sink, run);
}

void BM_Parse(benchmark::State& state) {
  Corpus& c = corpus();
  dg::DiagSink sink;
  const src::UnitId u = preprocess_once(c.map, c.root, sink);
  const lx::TokenStream ts = lx::lex(c.map, u, sink);
  std::size_t nodes = 0, tree_bytes = 0;
  for (auto _ : state) {
    dg::DiagSink s;
    quor_rtl_compiler::cst::Cst tree = ps::parse_tokens(c.map, ts, s);
    nodes = tree.nodes.size();
    tree_bytes = tree.nodes.capacity() * sizeof(quor_rtl_compiler::cst::Node) +
                 tree.children.capacity() * sizeof(quor_rtl_compiler::cst::Child);
    benchmark::DoNotOptimize(tree.nodes.data());
    if (!s.diagnostics.empty()) state.SkipWithError("the corpus has syntax errors");
  }
  const std::size_t text = c.map.unit(u).text.size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text));
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["tree_MB"] = static_cast<double>(tree_bytes) / 1e6;
  state.counters["tokens"] = static_cast<double>(ts.tokens.size());
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_PreprocessLexParse(benchmark::State& state) {
  Corpus& c = corpus();
  for (auto _ : state) {
    dg::DiagSink sink;
    const src::UnitId u = preprocess_once(c.map, c.root, sink);
    const lx::TokenStream ts = lx::lex(c.map, u, sink);
    quor_rtl_compiler::cst::Cst tree = ps::parse_tokens(c.map, ts, sink);
    benchmark::DoNotOptimize(tree.nodes.data());
    if (!sink.diagnostics.empty()) state.SkipWithError("the corpus has findings");
    state.PauseTiming();
    c.map.replace_unit(u, c.root, {}, {}, {}, {}, {}, false);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c.root_bytes));
}
BENCHMARK(BM_PreprocessLexParse)->Unit(benchmark::kMillisecond);

// The register-transfer corpus at 1 to 4 copies in one file, each front-end
// stage timed on its own and reported per MB: flat figures across the copies
// say the stage is linear in its input.
void BM_CorpusStages(benchmark::State& state) {
  const std::size_t copies = static_cast<std::size_t>(state.range(0));
  static std::map<std::size_t, Corpus*> corpora;
  Corpus*& c = corpora[copies];
  if (c == nullptr) {
    const std::vector<std::string> modules = sv_bench::rtl_corpus_modules(copies);
    c = sv_bench::build_corpus(1, [&](std::size_t) {
      std::string all;
      for (const std::string& m : modules) all += m;
      return all;
    }, "");
  }
  using Clock = std::chrono::steady_clock;
  double pre = 0, lex = 0, parse = 0;
  for (auto _ : state) {
    dg::DiagSink sink;
    const auto t0 = Clock::now();
    const src::UnitId u = preprocess_once(c->map, c->root, sink);
    const auto t1 = Clock::now();
    const lx::TokenStream ts = lx::lex(c->map, u, sink);
    const auto t2 = Clock::now();
    quor_rtl_compiler::cst::Cst tree = ps::parse_tokens(c->map, ts, sink);
    const auto t3 = Clock::now();
    benchmark::DoNotOptimize(tree.nodes.data());
    if (!sink.diagnostics.empty()) state.SkipWithError("the corpus has findings");
    pre += std::chrono::duration<double, std::milli>(t1 - t0).count();
    lex += std::chrono::duration<double, std::milli>(t2 - t1).count();
    parse += std::chrono::duration<double, std::milli>(t3 - t2).count();
    state.PauseTiming();
    c->map.replace_unit(u, c->root, {}, {}, {}, {}, {}, false);
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  const double mb = static_cast<double>(c->root_bytes) / 1e6;
  state.counters["design_MB"] = mb;
  state.counters["preproc_ms_per_MB"] = pre / runs / mb;
  state.counters["lex_ms_per_MB"] = lex / runs / mb;
  state.counters["parse_ms_per_MB"] = parse / runs / mb;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c->root_bytes));
}
BENCHMARK(BM_CorpusStages)->DenseRange(1, 4)->ArgName("copies")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
