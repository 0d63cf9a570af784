// Throughput of the SystemVerilog front end over a generated corpus of more
// than 20 MB with macros, conditionals and includes.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/sv_corpus.hpp"
#include "rtl_compiler/lex/lexer.hpp"
#include "rtl_compiler/preproc/driver.hpp"

namespace {

namespace src = quor_rtl_compiler::source;
namespace pp = quor_rtl_compiler::preproc;
namespace lx = quor_rtl_compiler::lex;
namespace dg = quor_rtl_compiler::diag;

constexpr std::size_t kCorpusBytes = 21u << 20;

const char* const kHeader =
    "`ifndef DEFS_SVH\n"
    "`define DEFS_SVH\n"
    "`define REG(name, w = 8) logic [(w)-1:0] name\n"
    "`define FF(clk, q, d) always_ff @(posedge clk) q <= d\n"
    "`define WIDTH 32\n"
    "`define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
    "`define STR(x) `\"x`\"\n"
    "`endif\n";

std::string module_text(std::size_t i) {
  std::string n = std::to_string(i);
  std::string s;
  s += "// Module " + n + ": a register slice with a small ALU.\n";
  s += "`include \"defs.svh\"\n";
  s += "module slice_" + n + " #(parameter int W = `WIDTH) (\n";
  s += "  input  logic clk, rst_n,\n  input  logic [W-1:0] a_i, b_i,\n";
  s += "  output logic [W-1:0] y_o\n);\n";
  s += "  `REG(acc_q, W);\n  `REG(tmp);\n  logic [7:0] cnt_q = 8'hFF;\n";
  s += "  /* combinational part:\n     adds, shifts and compares */\n";
  s += "  always_comb begin\n";
  s += "    tmp = a_i[7:0] ^ b_i[15:8];\n";
  s += "    if (a_i <= b_i && cnt_q != 8'd0) y_o = `MAX(a_i, b_i) + 32'sd1;\n";
  s += "    else y_o = (a_i << 2) | {b_i[W-2:0], 1'b0} >>> 1;\n";
  s += "  end\n";
  s += "  `FF(clk, acc_q, acc_q + a_i * 3);\n";
  s += "`ifdef SIMULATION\n  initial $display(`STR(slice_" + n + "), \" ready at %0t\", 10.5ns);\n`else\n";
  s += "  assign unused = 1'b0; // synthesis only\n`endif\n";
  s += "endmodule : slice_" + n + "\n\n";
  return s;
}

using sv_bench::Corpus;

Corpus& corpus() {
  static Corpus* c = sv_bench::build_corpus(kCorpusBytes, module_text, kHeader);
  return *c;
}

pp::PreprocOptions options() {
  pp::PreprocOptions o;
  o.defines = {{"SIMULATION", std::nullopt}};
  o.max_output_bytes = 256u << 20;
  return o;
}

src::UnitId preprocess_once(src::SourceMap& map, src::FileId root, bool provenance) {
  dg::DiagSink sink;
  pp::MacroTable table;
  pp::PreprocRun run;
  run.bundle = true;
  run.provenance = provenance;
  return pp::preprocess_with_into(map, root, options(), table, sink, run);
}

void BM_Lex(benchmark::State& state) {
  Corpus& c = corpus();
  src::UnitId u = preprocess_once(c.map, c.root, false);
  const std::string& text = c.map.unit(u).text;
  for (auto _ : state) {
    dg::DiagSink sink;
    lx::TokenStream ts = lx::lex(c.map, u, sink);
    benchmark::DoNotOptimize(ts.tokens.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["unit_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_Lex)->Unit(benchmark::kMillisecond);

void BM_Preprocess(benchmark::State& state) {
  Corpus& c = corpus();
  const bool provenance = state.range(0) != 0;
  for (auto _ : state) {
    src::UnitId u = preprocess_once(c.map, c.root, provenance);
    benchmark::DoNotOptimize(c.map.unit(u).text.data());
    state.PauseTiming();
    // Drop the unit text so memory stays flat across iterations.
    c.map.replace_unit(u, c.root, {}, {}, {}, {}, {}, false);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c.root_bytes));
}
BENCHMARK(BM_Preprocess)->Arg(0)->Arg(1)->ArgName("provenance")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
