// Wall time of a whole check run (front end, semantic models, design index,
// lint rules and coverage) over a generated design, stage by stage. The design
// has a package, a few classes and modules with registers, combinational
// blocks, generate loops and instances of each other. The arguments are the
// module count and the modules per file, so runs at several sizes show
// whether time grows linearly in either. A second case checks one long
// operator chain. A third checks the shared register-transfer corpus at one
// to four copies, in one file and split over many, and reports each stage's
// time per MB of input: a stage that walks the whole design per module or per
// instance shows as a figure that grows with the copies.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/sv_corpus.hpp"
#include "rtl_compiler/lib.hpp"

namespace {

namespace rc = quor_rtl_compiler;

constexpr std::size_t kSignalsPerModule = 20;

const char* const kPackage =
    "package chip_pkg;\n"
    "  parameter int WIDTH = 16;\n"
    "  typedef logic [WIDTH-1:0] word_t;\n"
    "  typedef enum logic [1:0] {IDLE, LOAD, RUN, DONE} state_e;\n"
    "  typedef struct packed { logic valid; word_t data; } beat_t;\n"
    "  function automatic word_t mix(word_t a, word_t b);\n"
    "    return a ^ {b[WIDTH-2:0], b[WIDTH-1]};\n"
    "  endfunction\n"
    "endpackage\n";

std::string class_text(std::size_t i) {
  const std::string n = std::to_string(i);
  std::string s;
  s += "class txn_" + n + (i == 0 ? "" : " extends txn_" + std::to_string(i - 1)) + ";\n";
  s += "  rand bit [15:0] addr_" + n + ";\n  rand int unsigned len_" + n + ";\n  local int id_" + n + ";\n";
  s += "  constraint c_len_" + n + " { len_" + n + " inside {[1:16]}; addr_" + n + "[1:0] == 0; }\n";
  s += "  function new();\n" + std::string(i == 0 ? "" : "    super.new();\n") + "    id_" + n + " = 0;\n  endfunction\n";
  s += "  virtual function int total_" + n + "(int q[$]);\n    int sum = 0;\n";
  s += "    foreach (q[k]) sum += q[k] * len_" + n + ";\n    return sum;\n  endfunction\nendclass\n\n";
  return s;
}

// Module i instantiates modules 2i+1 and 2i+2 when they exist, so the
// modules form one binary tree of instances under m_0.
std::string module_text(std::size_t i, std::size_t modules) {
  const std::string n = std::to_string(i);
  std::string s;
  s += "module m_" + n + " import chip_pkg::*; #(parameter int W = WIDTH, parameter int N = 4) (\n";
  s += "  input  logic clk,\n  input  logic rst_n,\n  input  logic [W-1:0] d_i,\n";
  s += "  output logic [W-1:0] q_o\n);\n";
  for (std::size_t k = 0; k < kSignalsPerModule; ++k) s += "  logic [W-1:0] s" + std::to_string(k) + ";\n";
  s += "  state_e state_q, state_d;\n  beat_t beat_q;\n  logic [W-1:0] c0_q, c1_q;\n";
  s += "  always_comb begin\n    s0 = d_i;\n";
  for (std::size_t k = 1; k < kSignalsPerModule; ++k) {
    const std::string a = std::to_string(k), b = std::to_string(k - 1);
    s += (k % 3 == 0) ? "    s" + a + " = s" + b + " ^ d_i;\n" : "    s" + a + " = s" + b + " + d_i;\n";
  }
  s += "    state_d = state_q;\n";
  s += "    case (state_q)\n      IDLE: if (d_i[0]) state_d = LOAD;\n      LOAD: state_d = RUN;\n";
  s += "      RUN: if (s3 == '0) state_d = DONE;\n      default: state_d = IDLE;\n    endcase\n  end\n";
  s += "  always_ff @(posedge clk or negedge rst_n) begin\n";
  s += "    if (!rst_n) begin\n      state_q <= IDLE;\n      beat_q <= '0;\n    end else begin\n";
  s += "      state_q <= state_d;\n      beat_q.valid <= state_q == RUN;\n      beat_q.data <= s" +
       std::to_string(kSignalsPerModule - 1) + ";\n    end\n  end\n";
  s += "  for (genvar g = 0; g < N; g++) begin : g_lane\n    logic [W-1:0] lane;\n";
  s += "    assign lane = s1 ^ W'(g);\n  end\n";
  const std::size_t l = 2 * i + 1, r = 2 * i + 2;
  if (l < modules) {
    s += "  m_" + std::to_string(l) + " #(.W(W)) u_l (.clk(clk), .rst_n(rst_n), .d_i(s2), .q_o(c0_q));\n";
  } else {
    s += "  assign c0_q = s2;\n";
  }
  if (r < modules) {
    s += "  m_" + std::to_string(r) + " #(.W(W), .N(2)) u_r (.clk, .rst_n, .d_i(s4), .q_o(c1_q));\n";
  } else {
    s += "  assign c1_q = s4;\n";
  }
  s += "  assign q_o = c0_q ^ c1_q ^ beat_q.data;\nendmodule\n\n";
  return s;
}

// A fresh directory of design files, removed when the process ends.
struct Design {
  std::filesystem::path dir;
  std::vector<std::string> paths;
  std::size_t bytes = 0;
  ~Design() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

void write_file(Design& d, const std::string& name, const std::string& text) {
  const std::filesystem::path p = d.dir / name;
  std::ofstream(p, std::ios::binary) << text;
  d.paths.push_back(p.string());
  d.bytes += text.size();
}

Design& design(std::size_t modules, std::size_t per_file) {
  static std::map<std::pair<std::size_t, std::size_t>, Design> designs;
  auto [it, fresh] = designs.try_emplace({modules, per_file});
  Design& d = it->second;
  if (!fresh) return d;
  std::string tmpl = (std::filesystem::temp_directory_path() / "sv_check_bench.XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return d;
  d.dir = tmpl;
  write_file(d, "chip_pkg.sv", kPackage);
  std::string classes;
  for (std::size_t i = 0; i < 4; ++i) classes += class_text(i);
  write_file(d, "txn.sv", classes);
  for (std::size_t first = 0; first < modules; first += per_file) {
    std::string text;
    for (std::size_t i = first; i < modules && i < first + per_file; ++i) text += module_text(i, modules);
    write_file(d, "m_" + std::to_string(first / per_file) + ".sv", text);
  }
  return d;
}

// One module whose single assignment is a left-associative chain of `terms`
// additions, so the expression tree is `terms` deep.
Design& chain_design(std::size_t terms) {
  static std::map<std::size_t, Design> designs;
  auto [it, fresh] = designs.try_emplace(terms);
  Design& d = it->second;
  if (!fresh) return d;
  std::string tmpl = (std::filesystem::temp_directory_path() / "sv_check_bench.XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return d;
  d.dir = tmpl;
  std::string text = "module chain (\n  input  logic [15:0] x,\n  output logic [15:0] y\n);\n  assign y = x";
  for (std::size_t i = 1; i < terms; ++i) text += i % 16 == 0 ? "\n      + x" : " + x";
  text += ";\nendmodule\n";
  write_file(d, "chain.sv", text);
  return d;
}

void run_check(benchmark::State& state, Design& d, bool per_mb = false) {
  if (d.paths.empty()) {
    state.SkipWithError("cannot write the design");
    return;
  }
  rc::timing::StageTimings sum;
  std::size_t findings = 0;
  for (auto _ : state) {
    auto r = rc::check_files(d.paths, rc::CheckOptions{});
    if (!r) {
      state.SkipWithError(r.error().text.c_str());
      return;
    }
    findings = r->diagnostics.size();
    const rc::timing::StageTimings& t = r->timings;
    for (auto [into, from] : {std::pair{&sum.preproc, &t.preproc}, {&sum.lex, &t.lex}, {&sum.parse, &t.parse},
                              {&sum.packages, &t.packages}, {&sum.interfaces, &t.interfaces}, {&sum.scopes, &t.scopes},
                              {&sum.design_index, &t.design_index}, {&sum.model, &t.model},
                              {&sum.rules, &t.rules}, {&sum.coverage, &t.coverage}}) {
      into->add(*from);
    }
  }
  const double runs = static_cast<double>(state.iterations());
  const double mb = static_cast<double>(d.bytes) / 1e6;
  auto ms = [&](const rc::timing::Duration& x) { return x.millis() / runs; };
  const std::pair<const char*, double> stages[] = {
      {"preproc", ms(sum.preproc)},
      {"lex", ms(sum.lex)},
      {"parse", ms(sum.parse)},
      {"sem", ms(sum.packages) + ms(sum.interfaces) + ms(sum.scopes)},
      {"index", ms(sum.design_index)},
      {"model", ms(sum.model)},
      {"rules", ms(sum.rules)},
      {"coverage", ms(sum.coverage)},
  };
  for (const auto& [name, t] : stages) {
    state.counters[std::string(name) + "_ms"] = t;
    // Flat across sizes when the stage is linear in its input.
    if (per_mb) state.counters[std::string(name) + "_ms_per_MB"] = mb > 0 ? t / mb : 0;
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["design_MB"] = static_cast<double>(d.bytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.bytes));
}

void BM_Check(benchmark::State& state) {
  const std::size_t modules = static_cast<std::size_t>(state.range(0));
  const std::size_t per_file = static_cast<std::size_t>(state.range(1));
  run_check(state, design(modules, per_file));
}
BENCHMARK(BM_Check)
    ->Args({250, 20})
    ->Args({500, 20})
    ->Args({1000, 20})
    ->Args({2000, 20})
    ->Args({2000, 2000})
    ->ArgNames({"modules", "per_file"})
    ->Unit(benchmark::kMillisecond);

// The register-transfer corpus at `copies` copies, in one file when
// `per_file` is 0, else `per_file` modules a file.
Design& corpus_design(std::size_t copies, std::size_t per_file) {
  static std::map<std::pair<std::size_t, std::size_t>, Design> designs;
  auto [it, fresh] = designs.try_emplace({copies, per_file});
  Design& d = it->second;
  if (!fresh) return d;
  std::string tmpl = (std::filesystem::temp_directory_path() / "sv_check_bench.XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return d;
  d.dir = tmpl;
  const std::vector<std::string> modules = sv_bench::rtl_corpus_modules(copies);
  const std::size_t step = per_file == 0 ? modules.size() : per_file;
  for (std::size_t first = 0; first < modules.size(); first += step) {
    std::string text;
    for (std::size_t i = first; i < modules.size() && i < first + step; ++i) text += modules[i];
    write_file(d, "corpus_" + std::to_string(first / step) + ".sv", text);
  }
  return d;
}

void BM_CheckCorpus(benchmark::State& state) {
  const std::size_t copies = static_cast<std::size_t>(state.range(0));
  const std::size_t per_file = static_cast<std::size_t>(state.range(1));
  run_check(state, corpus_design(copies, per_file), true);
}
BENCHMARK(BM_CheckCorpus)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({1, 40})
    ->Args({4, 40})
    ->ArgNames({"copies", "per_file"})
    ->Unit(benchmark::kMillisecond);

// Long operator chains: time per term should stay flat as the chain grows.
void BM_CheckChain(benchmark::State& state) {
  run_check(state, chain_design(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_CheckChain)->Arg(2000)->Arg(8000)->Arg(32000)->ArgName("terms")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
